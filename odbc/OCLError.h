// The ODBC layer's own error dialog for an EODBC: a heading, the current diagnostic's message,
// SQLSTATE and native code, Prev/Next to walk the diagnostics, and the details behind a Details
// button. ShowODBCError shows it modally.
#pragma once

#include "platform/forms/Forms.h"

#include <string>

class EODBC;
class TBevel;
class TBitmap;
class TButton;
class TEdit;
class TLabel;
class TImage;
class TMemo;

// The error sign of the error dialogs: a red disc with a white cross, 32 by 32, on the face colour.
void DrawErrorPicture(TBitmap& bitmap);

class TOdErrorDialog : public TForm {
    TL_CLASS(TOdErrorDialog, TForm)
    explicit TOdErrorDialog(TComponent* owner);

    const std::string& GetHeading() const { return heading_; }
    void SetHeading(const std::string& value) { heading_ = value; }
    EODBC* GetError() const { return error_; }
    void SetError(EODBC* value) { error_ = value; }
    bool GetDetailsShown() const { return detailsShown_; }

    void FormShow(TObject* sender);
    void ShowError();
    void ShowDetails();
    void HideDetails();
    void Button1Click(TObject* sender);
    void Button2Click(TObject* sender);
    void Button3Click(TObject* sender);
    void Button4Click(TObject* sender);

    // The error picture, and the line below which the details begin.
    TImage* Image1;
    TLabel* Label1;
    TButton* Button1;
    TButton* Button2;
    TBevel* Bevel1;
    TMemo* Memo1;
    TLabel* Label2;
    TEdit* Edit1;
    TLabel* Label3;
    TEdit* Edit2;
    TButton* Button3;
    TButton* Button4;

protected:
    void DoShow() override;

private:
    // A step to the next (forward) or previous diagnostic, for Next and Prev.
    void Walk(bool forward);

    std::string heading_;
    EODBC* error_ = nullptr;
    bool detailsShown_ = false;
};

// Shows the dialog for error with the heading, modally, and frees it.
void ShowODBCError(EODBC* error, const std::string& heading);
