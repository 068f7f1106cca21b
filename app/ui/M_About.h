// The about box: the product's picture, name and version, build, credits and acknowledgements.
#pragma once

#include "platform/forms/Forms.h"

class TButton;
class TImage;
class TLabel;
class TMemo;

class TMAbout : public TForm {
    TL_CLASS(TMAbout, TForm)
    explicit TMAbout(TComponent* owner);

    TImage* img = nullptr;
    TLabel* lblProduct = nullptr;
    TLabel* lblBuild = nullptr;
    TLabel* lblCredits = nullptr;
    TLabel* lblContact = nullptr;
    TMemo* memAcknowledgements = nullptr;
    TButton* btnOk = nullptr;
};

// Shows the about box modally, owned by the main window, and frees it.
void ShowAbout();
