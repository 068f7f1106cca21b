// The in-place text editor with an edit mask (platform/stdctrls' TEditMask reads it): typing
// overwrites the character at the caret, which shows as a one-character selection, literals are
// skipped, and the editor refuses to close while a required position is empty.
#pragma once

#include "platform/stdctrls/Mask.h"
#include "treelist/InplaceTextEdit.h"

#include <string>

class TqmInplaceMaskEdit : public TqmInplaceTextEdit {
    TL_CLASS(TqmInplaceMaskEdit, TqmInplaceTextEdit)
    explicit TqmInplaceMaskEdit(TComponent* owner);

    bool IsMasked() const { return !mask_.Empty(); }
    const TEditMask& GetMask() const { return mask_; }
    // Keeps the value, shown with the new mask.
    void SetEditMask(const std::string& mask);
    // The edit position of the caret.
    int GetCaretPosition() const { return caretPosition_; }
    // When set, GetEditText answers the window text unchanged and a blank in a required position
    // counts as filled.
    bool GetRawText() const { return rawText_; }
    void SetRawText(bool value) { rawText_ = value; }
    // The value of the text: literals removed unless saved, blanks trimmed and turned into spaces.
    std::string GetValue();

    virtual void GetSel(int& start, int& stop);
    // The text Esc returns to (the text on entry).
    const std::string& GetOpeningText() const { return valueOnEntry_; }
    void SetOpeningText(const std::string& text) { valueOnEntry_ = text; }
    // Selects [start, stop); one character selected is the caret on it.
    void SetSel(int start, int stop);
    std::string GetEditMask() override;
    bool IsMaskedInputPending() override;
    // Raises EDBEditError when a required position of a changed text is empty.
    void ValidateEdit() override;
    std::string GetEditText() override;
    // The value shown with the mask (merged with its literals when they are saved).
    void SetEditText(const std::string& value) override;
    void InitEditor() override;
    // Restores the value on entry when the text changed.
    void Reset() override;
    void DoSetFocus() override;

    void WndProc(TMessage& message) override;
    void DefaultHandler(TMessage& message) override;

protected:
    void SetTextValue(const std::string& value) override;
    void KeyDown(WORD& key, TShiftState shift) override;
    void KeyPress(char& key) override;
    void KeyUp(WORD& key, TShiftState shift) override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;

private:
    // The caret at an edit position: the character there selected (nothing past the end).
    void SetCaret(int position);
    // The caret as a one-character selection again when nothing is selected.
    void CheckCaret();
    int CaretNext(int position, int step) const;
    int CaretPrev(int position) const;
    void ArrowKeys(WORD key, TShiftState shift);
    void DeleteKeys(WORD key);
    void Type(char key);
    // Blanks the edit positions of [start, end), literals staying.
    void BlankRange(int start, int end);
    // Puts text over the selection through the window, marking it modified.
    void ReplaceSelection(const std::string& text);
    void Cut();
    void Paste();
    void ClearText();

    std::string editMask_;
    TEditMask mask_;
    bool reEntering_ = false;
    int caretPosition_ = 0;
    int pressX_ = 0;
    std::string valueOnEntry_;
    bool rawText_ = false;
};
