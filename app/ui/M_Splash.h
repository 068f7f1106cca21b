// The splash window of start-up: the picture "LOGO16", shaped to its outline, with the product's name.
#pragma once

#include "platform/forms/Forms.h"

class TImage;
class TqmfShapedForm;

class TMSplash : public TForm {
    TL_CLASS(TMSplash, TForm)
    explicit TMSplash(TComponent* owner);
    ~TMSplash() override;

    TqmfShapedForm* shf = nullptr;
    TImage* img = nullptr;
};

// The one splash, while it shows.
extern TMSplash* MSplash;
// Creates the splash when there is none, shows it and processes pending messages.
void ShowSplash();
// Closes and frees the splash when there is one.
void HideSplash();
// Draws the product's name and version onto a copy of "LOGO16" (splash and about box).
void DrawProductPicture(TBitmap& picture);
