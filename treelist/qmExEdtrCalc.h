// The calculator in-place editor: a number in the editor's text, with the calculator as its
// drop-down. The calculator takes the focus and edits the text directly; closing it with F4,
// Alt+arrows or Esc leaves the text it made, and a following Esc in the editor returns to the text
// the editor opened with.
#pragma once

#include "treelist/InplaceDropDownEdit.h"
#include "treelist/qmCalc.h"

class TqmInplaceCalcEdit : public TqmInplaceDropDownEdit {
    TL_CLASS(TqmInplaceCalcEdit, TqmInplaceDropDownEdit)
    explicit TqmInplaceCalcEdit(TComponent* owner);

    // Made on the first drop-down, owned by the editor.
    TqmPopupCalculator* GetCalculator() const { return calculator_; }
    // The text when the editor opened.
    const std::string& GetOpenText() const { return openText_; }

    virtual TqmButtonStyle GetButtonStyle() { return bsStandard; }
    virtual bool GetShowButtonFrame() { return false; }
    virtual int GetPrecision() { return 13; }
    virtual bool GetQuickClose() { return false; }

    void InitEditor() override;
    void DropDown() override;

protected:
    void KeyDown(WORD& key, TShiftState shift) override;

private:
    TqmPopupCalculator* calculator_ = nullptr;
    std::string openText_;
};
