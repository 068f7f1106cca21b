// The database error dialog. Walking the diagnostics leaves the error's index one step outside
// the list at either end; the dialog steps back at once, so the fields it reads always exist.
#include "odbc/OCLError.h"

#include "odbc/ODBCErrors.h"
#include "platform/classes/StringList.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/GraphicsObjects.h"
#include "platform/stdctrls/ExtControls.h"
#include "platform/stdctrls/StdCtrls.h"

#include <memory>

namespace {

TButton* PlaceButton(TOdErrorDialog* dialog, const char* name, const char* caption, int left, int top) {
    TButton* button = PlaceControl<TButton>(dialog, dialog, name, left, top, 75, 25);
    button->SetCaption(caption);
    return button;
}

// Both edits sit at 188, below the bevel, so they show only while the details are open.
TEdit* PlaceReadOnlyEdit(TOdErrorDialog* dialog, const char* name, int left) {
    TEdit* edit = PlaceControl<TEdit>(dialog, dialog, name, left, 188, 61, 21);
    edit->SetReadOnly(true);
    return edit;
}

} // namespace

// The face colour is filled first because the disc leaves the corners of the square bare. The pen
// is widened to 3 only after the ellipse, so the rim keeps the thinner line and just the cross is
// thick.
void DrawErrorPicture(TBitmap& bitmap) {
    bitmap.SetSize(32, 32);
    TCanvas* canvas = bitmap.GetCanvas();
    canvas->GetBrush()->SetColor(clBtnFace);
    canvas->FillRect(TRect{0, 0, 32, 32});
    canvas->GetBrush()->SetColor(clRed);
    canvas->GetPen()->SetColor(clMaroon);
    canvas->Ellipse(1, 1, 31, 31);
    canvas->GetPen()->SetColor(clWhite);
    canvas->GetPen()->SetWidth(3);
    canvas->MoveTo(11, 11);
    canvas->LineTo(21, 21);
    canvas->MoveTo(21, 11);
    canvas->LineTo(11, 21);
}

// Lays out the dialog at full height with the details in place. The two heights used later are
// derived from Bevel1 and Button4, so moving either of them changes where the form is cut. The
// client height set here lasts only until FormShow folds the details away.
TOdErrorDialog::TOdErrorDialog(TComponent* owner) : TForm(owner) {
    SetName("OdErrorDialog");
    SetCaption("Error");
    SetBorderStyle(bsSingle);
    SetBorderIcons({biSystemMenu});
    SetPosition(poScreenCenter);
    GetFont()->SetName("MS Sans Serif");
    GetFont()->SetSize(8);
    SetClientWidth(291);
    SetClientHeight(244);

    Image1 = PlaceControl<TImage>(this, this, "Image1", 12, 12, 32, 32);
    DrawErrorPicture(*Image1->GetPicture()->GetBitmap());
    Label1 = PlaceControl<TLabel>(this, this, "Label1", 56, 12, 225, 41);
    Label1->SetWordWrap(true);
    Button1 = PlaceButton(this, "Button1", "OK", 108, 56);
    Button1->SetDefault(true);
    Button2 = PlaceButton(this, "Button2", "Details >>", 212, 56);
    Bevel1 = PlaceControl<TBevel>(this, this, "Bevel1", 8, 88, 277, 2);
    Bevel1->SetShape(bsTopLine);
    Memo1 = PlaceControl<TMemo>(this, this, "Memo1", 8, 100, 277, 81);
    Memo1->SetReadOnly(true);
    Label2 = PlaceControl<TLabel>(this, this, "Label2", 8, 192, 70, 13);
    Label2->SetCaption("ODBC Error");
    Edit1 = PlaceReadOnlyEdit(this, "Edit1", 80);
    Label3 = PlaceControl<TLabel>(this, this, "Label3", 148, 192, 74, 13);
    Label3->SetCaption("Database Error");
    Edit2 = PlaceReadOnlyEdit(this, "Edit2", 224);
    Button3 = PlaceButton(this, "Button3", "Prev", 108, 216);
    Button4 = PlaceButton(this, "Button4", "Next", 212, 216);

    Button1->OnClick = [this](TObject* sender) { Button1Click(sender); };
    Button2->OnClick = [this](TObject* sender) { Button2Click(sender); };
    Button3->OnClick = [this](TObject* sender) { Button3Click(sender); };
    Button4->OnClick = [this](TObject* sender) { Button4Click(sender); };
}

// FormShow runs before the inherited DoShow, so the caption, height and first diagnostic are
// already set when the base class handles the show.
void TOdErrorDialog::DoShow() {
    FormShow(this);
    TForm::DoShow();
}

// Heading and error are read here, so they must be set before the dialog is shown. Each show
// starts again with the details folded and the error back at its first diagnostic.
void TOdErrorDialog::FormShow(TObject*) {
    SetCaption("Database Error: " + (Application ? Application->GetTitle() : std::string()));
    Label1->SetCaption(heading_);
    HideDetails();
    if (error_) {
        error_->FirstError();
        ShowError();
    }
    // The walk starts at the first diagnostic, so Prev has nowhere to go. Next is enabled without
    // counting the diagnostics; Walk turns it off once a step finds nothing.
    Button3->SetEnabled(false);
    Button4->SetEnabled(true);
}

// Reads the diagnostic the error's index stands on, so the index must be inside the list when this
// is called. With no error the fields keep what they held.
void TOdErrorDialog::ShowError() {
    if (!error_) return;
    Memo1->SetText(error_->GetErrorMessage());
    Edit1->SetText(error_->GetSqlState());
    Edit2->SetText(std::to_string(error_->GetNativeError()));
}

// The height ends 4 below the Prev/Next row: 216 + 25 + 4 = 245.
void TOdErrorDialog::ShowDetails() {
    SetClientHeight(Button4->GetTop() + Button4->GetHeight() + 4);
    detailsShown_ = true;
    Button2->SetCaption("Details <<");
}

// The details are not hidden one by one; the form is cut off just above the bevel, at 88 - 2 = 86,
// which still leaves room for the OK row ending at 81.
void TOdErrorDialog::HideDetails() {
    SetClientHeight(Bevel1->GetTop() - 2);
    detailsShown_ = false;
    Button2->SetCaption("Details >>");
}

void TOdErrorDialog::Button1Click(TObject*) {
    SetModalResult(mrCancel);
}

void TOdErrorDialog::Button2Click(TObject*) {
    if (detailsShown_)
        HideDetails();
    else
        ShowDetails();
}

// Each walk enables the button that leads back where it came from only when a diagnostic lies that
// way: with a single diagnostic, Next has nothing to step past and Prev nothing to go back to.
void TOdErrorDialog::Walk(bool forward) {
    // Onward is the button just pressed, back is the opposite one.
    TButton* onward = forward ? Button4 : Button3;
    TButton* back = forward ? Button3 : Button4;
    if (!error_) {
        onward->SetEnabled(true);
        back->SetEnabled(false);
        return;
    }
    const auto step = [this](bool next) { return next ? error_->NextError() : error_->PrevError(); };
    const bool moved = step(forward);
    // A failed step has left the index outside the list, so the opposite step brings it back and
    // the fields stay as they are.
    if (moved)
        ShowError();
    else
        step(!forward);
    onward->SetEnabled(moved);
    // The index is read after any step back. With three diagnostics, Next from 0 gives 1 and
    // enables Prev; a Next from 2 fails, returns to 2 and disables only Next. With one diagnostic,
    // Next fails, the index is 0 again and both buttons end up disabled.
    const int index = error_->GetErrorIndex();
    back->SetEnabled(forward ? index > 0 : index + 1 < static_cast<int>(error_->GetErrors().size()));
}

void TOdErrorDialog::Button4Click(TObject*) {
    Walk(true);
}

void TOdErrorDialog::Button3Click(TObject*) {
    Walk(false);
}

// The error is only borrowed and must live until this returns. Walking moves the error's own
// index, so the caller may find it on another diagnostic afterwards. The smart pointer frees the
// dialog even when ShowModal throws, and the modal result is ignored.
void ShowODBCError(EODBC* error, const std::string& heading) {
    std::unique_ptr<TOdErrorDialog, TObjectFree> dialog(new TOdErrorDialog(nullptr));
    dialog->SetHeading(heading);
    dialog->SetError(error);
    dialog->ShowModal();
}
