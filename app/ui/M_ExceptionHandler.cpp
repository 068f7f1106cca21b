// The application error dialog. The engine's messages name the index, column or table of a violation
// between quotes or, for unnamed keys, between brackets; the driver's prefix holds neither, so the name
// can be taken from the whole message. A message may quote a whole file or clipboard: the memos lay out
// only its head, as laying out megabytes would stall the program.
#include "app/ui/M_ExceptionHandler.h"

#include "controls/Common.h"
#include "odbc/OCLError.h"
#include "odbc/ODBCCore.h"
#include "odbc/ODBCErrors.h"
#include "platform/forms/ExtCtrls.h"
#include "platform/forms/MessageLog.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/Gdi.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "platform/stdctrls/ExtControls.h"
#include "platform/stdctrls/StdCtrls.h"

// Turns an exception into a modal box that grows when details are asked for.
// InstallExceptionHandler routes the application's exception event to the one dialog, which
// HandleException refills for each error: it resets the panels, picks the sentence, fills the ODBC
// fields if the error has them, lays out, logs and shows. detailsPanel_ carries the state between
// these steps and the Details button, and null means there is nothing to unfold.
// CreateExceptionHandler has to run before InstallExceptionHandler, which does nothing without a
// dialog.
TMExceptionHandler* MExceptionHandler = nullptr;

namespace {

constexpr int margin = 7;
// Between a memo's client edge and its text: its sunken edge and the text's own margin.
constexpr int memoTextInset = 6;

// Shows the text in a memo, with a scroll bar only where the text needs more lines than there is room
// for.
void ShowInMemo(TMemo* memo, const std::string& text) {
    // The shortened text is both shown and measured, so the scroll bar fits what the memo really
    // holds.
    const std::string shown = ShownMessageHead(text);
    memo->SetText(shown);
    TBitmap measure;
    TCanvas* canvas = measure.GetCanvas();
    canvas->SetFont(memo->GetFont());
    TRect rect = Rect(0, 0, memo->GetClientWidth() - 2 * memoTextInset, 0);
    // DT_CALCRECT draws nothing: it wraps at the given width and writes the height needed into
    // rect. DT_EDITCONTROL measures as an edit control does, and DT_NOPREFIX keeps an ampersand as
    // a character.
    DrawText(canvas->GetHandle(), shown, rect, DT_CALCRECT | DT_WORDBREAK | DT_EDITCONTROL | DT_NOPREFIX);
    // A client height of 56 leaves 56 - 2 * 6 = 44 pixels for text, so a text 45 pixels high
    // brings the scroll bar.
    memo->SetScrollBars(rect.Height() > memo->GetClientHeight() - 2 * memoTextInset ? ssVertical : ssNone);
}

TStaticText* PlaceField(TMExceptionHandler* dialog, TPanel* panel, const char* caption, const char* name,
                        int top) {
    // The label's name swaps the three-letter prefix: sttODBCState gives lblODBCState.
    PlaceControl<TLabel>(dialog, panel, (std::string("lbl") + (name + 3)).c_str(), 8, top + 2, 80, 16)
        ->SetCaption(caption);
    auto* text = PlaceControl<TStaticText>(dialog, panel, name, 92, top, 280, 19);
    text->SetAutoSize(false);
    text->SetBorderStyle(sbsSunken);
    return text;
}

} // namespace

TMExceptionHandler::TMExceptionHandler(TComponent* owner) : TForm(owner) {
    SetName("MExceptionHandler");
    SetCaption("Error");
    SetBorderStyle(bsDialog);
    SetBorderIcons({biSystemMenu});
    SetPosition(poScreenCenter);
    SetClientWidth(394);
    SetClientHeight(200);

    pnlSimple = PlaceControl<TPanel>(this, this, "pnlSimple", margin, margin, 380, 110);
    pnlSimple->SetCaption("");
    imgSimple = PlaceControl<TImage>(this, pnlSimple, "imgSimple", 8, 8, 32, 32);
    DrawErrorPicture(*imgSimple->GetPicture()->GetBitmap());
    memSimple = PlaceControl<TMemo>(this, pnlSimple, "memSimple", 48, 8, 324, 60);
    memSimple->SetAlignment(taCenter);
    memSimple->SetParentColor(true);
    memSimple->SetReadOnly(true);
    btnDetails = PlaceControl<TButton>(this, pnlSimple, "btnDetails", 8, 76, 90, 25);
    btnDetails->SetCaption("&Details");
    btnDetails->OnClick = [this](TObject* sender) { btnDetailsClick(sender); };

    // The tops given here for this panel and for OK are provisional; ArrangePanels sets them
    // before each showing.
    pnlODBC = PlaceControl<TPanel>(this, this, "pnlODBC", margin, 124, 380, 190);
    pnlODBC->SetCaption("");
    sttODBCException = PlaceField(this, pnlODBC, "Exception :", "sttODBCException", 8);
    sttODBCOwner = PlaceField(this, pnlODBC, "Owner :", "sttODBCOwner", 31);
    sttODBCState = PlaceField(this, pnlODBC, "State :", "sttODBCState", 54);
    sttODBCNative = PlaceField(this, pnlODBC, "Native :", "sttODBCNative", 77);
    sttODBCReturnCode = PlaceField(this, pnlODBC, "Return Code :", "sttODBCReturnCode", 100);
    PlaceControl<TLabel>(this, pnlODBC, "lblODBCMessage", 8, 125, 80, 16)->SetCaption("Message :");
    memODBCMessage = PlaceControl<TMemo>(this, pnlODBC, "memODBCMessage", 92, 123, 280, 59);
    memODBCMessage->SetReadOnly(true);

    btnOk = PlaceControl<TButton>(this, this, "btnOk", 160, 110, 75, 25);
    btnOk->SetCaption("&OK");
    btnOk->SetDefault(true);
    btnOk->SetModalResult(mrOk);
    // Its only button, OK answers Escape too, as in every message box.
    btnOk->SetCancel(true);
    // The read-only memos would keep Enter and Esc from OK.
    memSimple->SetTabStop(false);
    memODBCMessage->SetTabStop(false);
    // Done at each showing, because the form is reused and the focus may have stayed on Details.
    OnShow = [this](TObject*) { SetActiveControl(btnOk); };
}

std::string TMExceptionHandler::FriendlyODBCMessage(EODBC& error) {
    const std::string& message = error.GetErrorMessage();
    switch (error.GetNativeError()) {
    case -198:
        return Format("Cannot delete this '%s' record because it is still referenced elsewhere.",
                      {FieldNameToCaption(ExtractBetween(message, "'", "'"))});
    case -196: {
        // Brackets are tried first, so a message holding both takes the bracketed name: text with
        // (Name) yields Name.
        std::string name = ExtractBetween(message, "(", ")");
        if (name.empty()) name = ExtractBetween(message, "'", "'");
        return Format("There is already a record with the same '%s'. You need to choose another value.",
                      {FieldNameToCaption(name)});
    }
    case -195:
        return Format("You need to enter a value for '%s'",
                      {FieldNameToCaption(ExtractBetween(message, "'", "'"))});
    default:
        // Other errors keep the engine's own words, so both memos then show the same text.
        return message;
    }
}

void TMExceptionHandler::HandleException(TObject* sender, Exception* e) {
    // The form still holds the last error's state; without this reset a plain exception after a
    // database error would offer the old details.
    detailsPanel_ = nullptr;
    btnDetails->SetEnabled(false);
    pnlSimple->SetVisible(false);
    pnlODBC->SetVisible(false);
    ShowInMemo(memSimple, e->GetMessage());
    pnlSimple->SetVisible(true);
    if (auto* error = dynamic_cast<EODBC*>(e)) {
        ShowInMemo(memSimple, FriendlyODBCMessage(*error));
        sttODBCException->SetCaption(error->ClassName());
        sttODBCOwner->SetCaption(error->GetOwner() ? error->GetOwner()->ClassName() : "");
        sttODBCState->SetCaption(error->GetSqlState());
        sttODBCNative->SetCaption(std::to_string(error->GetNativeError()));
        ShowInMemo(memODBCMessage, error->GetErrorMessage());
        sttODBCReturnCode->SetCaption(std::to_string(error->GetReturnCode()));
        // The panel stays hidden; naming it here only lets ArrangePanels enable the button.
        detailsPanel_ = pnlODBC;
    }
    ArrangePanels();
    // Logged before ShowModal, which returns only once the box is closed. The log gets the text as
    // shown, so a friendly sentence rather than the raw message.
    LogShownMessage(GetCaption(), memSimple->GetText());
    ShowModal();
}

void TMExceptionHandler::ArrangePanels() {
    int y = margin;
    // With the sizes set in the constructor, the simple panel alone spans 7 to 117, OK goes to 124
    // and the client height becomes 25 + 124 + 7 = 156. With the details open, OK goes to 124 +
    // 190 + 7 = 321 and the height becomes 353.
    for (TPanel* panel : {pnlSimple, pnlODBC}) {
        if (!panel->GetVisible()) continue;
        panel->SetBounds(margin, y, GetClientWidth() - 2 * margin, panel->GetHeight());
        y += panel->GetHeight() + margin;
    }
    btnDetails->SetCaption(detailsPanel_ && detailsPanel_->GetVisible() ? "Hide Details" : "Show Details");
    btnDetails->SetEnabled(detailsPanel_ != nullptr);
    btnOk->SetTop(y);
    SetClientHeight(btnOk->GetHeight() + y + margin);
}

void TMExceptionHandler::btnDetailsClick(TObject* sender) {
    if (!detailsPanel_) return;
    // Flipped first, because ArrangePanels derives the caption, the place of OK and the form's
    // height from the visibility.
    detailsPanel_->SetVisible(!detailsPanel_->GetVisible());
    ArrangePanels();
}

void CreateExceptionHandler() {
    if (!MExceptionHandler) MExceptionHandler = new TMExceptionHandler(nullptr);
}

void FreeExceptionHandler() {
    FreeAndNil(MExceptionHandler);
}

void InstallExceptionHandler() {
    if (MExceptionHandler)
        Application->OnException = [](TObject* sender, Exception* e) {
            MExceptionHandler->HandleException(sender, e);
        };
}
