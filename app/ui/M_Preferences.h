// The preferences dialog: the header and footer texts of printed reports, kept in the settings table.
#pragma once

#include "platform/forms/Forms.h"

class TButton;
class TEdit;
class TGroupBox;
class TLabel;

class TMPreferences : public TForm {
    TL_CLASS(TMPreferences, TForm)
    explicit TMPreferences(TComponent* owner);

    TGroupBox* grpReports = nullptr;
    TEdit* edtReportsHeader = nullptr;
    TEdit* edtReportsFooter = nullptr;
    TButton* btnOk = nullptr;
    TButton* btnCancel = nullptr;
};

inline constexpr const char* ReportsHeaderKey = "\\System\\Reports\\Header";
inline constexpr const char* ReportsFooterKey = "\\System\\Reports\\Footer";

// Edits the settings of the open database; OK writes both, Cancel nothing.
void ShowPreferences();
