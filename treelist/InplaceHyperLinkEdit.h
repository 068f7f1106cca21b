// The hyperlink editor: the cell's text shown as a link (blue, underlined) that a click or the
// start key opens. Only web and mail links open (platform/forms' OpenUrl).
#pragma once

#include "treelist/InplaceTextEdit.h"

// The screen cursor number of the program's own hand ("QM_HANDPOINT"), shown over the editor.
constexpr TCursor crQmHandPoint = -1125;

class TqmInplaceHyperLinkEdit : public TqmInplaceTextEdit {
    TL_CLASS(TqmInplaceHyperLinkEdit, TqmInplaceTextEdit)
    using TqmInplaceTextEdit::TqmInplaceTextEdit;

    // Opens the link the text names.
    virtual void DoStart();
    virtual TColor GetEditFontColor();
    virtual TColor GetEditBackgroundColor();
    // The click that opens an immediate editor opens the link too.
    virtual bool GetSingleClick();
    virtual TShortCut GetStartKey();

    void InitEditor() override;
    void ActivateByClick() override;
    // The caret never selects the link.
    void SelectAll() override {}

    void WndProc(TMessage& message) override;

protected:
    void KeyDown(WORD& key, TShiftState shift) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
};
