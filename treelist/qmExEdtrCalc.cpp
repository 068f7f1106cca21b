// The calculator editor: it opens the calculator below itself and hands it the focus; the
// calculator reads and writes the number as the editor's text.
#include "treelist/qmExEdtrCalc.h"

#include "platform/graphics/GraphicsObjects.h"
#include "treelist/qmExEdtrDate.h"

TqmInplaceCalcEdit::TqmInplaceCalcEdit(TComponent* owner) : TqmInplaceDropDownEdit(owner) {
    // The calculator takes the focus and its keys.
    SetHandleDropDownKeys(false);
}

void TqmInplaceCalcEdit::InitEditor() {
    TqmInplaceDropDownEdit::InitEditor();
    openText_ = GetText();
}

void TqmInplaceCalcEdit::DropDown() {
    if (GetDroppedDown() || GetReadOnly()) return;
    DoEditButtonClick();
    if (!calculator_) {
        calculator_ = new TqmPopupCalculator(this);
        calculator_->SetEditor(this);
        calculator_->SetPopupMode(true);
        // Closed without "=": Esc in the editor afterwards still returns to the opening text.
        calculator_->OnCancel = [this](TObject*) {
            SetOpeningText(openText_);
            SetModified(true);
        };
    }
    SetPopupWindow(calculator_);
    calculator_->SetFlat(IsPopupFlat());
    calculator_->SetNoFocusOnPress(true);
    calculator_->SetQuickClose(GetQuickClose());
    calculator_->GetFont()->Assign(GetFont());
    calculator_->SetShowFocus(false);
    calculator_->SetButtonStyle(GetButtonStyle());
    calculator_->SetShowButtonFrame(GetShowButtonFrame());
    calculator_->SetPrecision(GetPrecision());
    calculator_->LayoutButtons();
    PlacePopup(calculator_);
    SetDroppedDown(true);
    ShowPopupWindow(calculator_);
    calculator_->SetFocus();
}

void TqmInplaceCalcEdit::KeyDown(WORD& key, TShiftState shift) {
    if (IsDropDownKey(key, shift)) {
        DropDown();
        key = 0;
        return;
    }
    TqmInplaceDropDownEdit::KeyDown(key, shift);
}
