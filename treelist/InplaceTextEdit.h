// The plain text in-place editor, and the base of every editor that edits text: the system's
// edit window over the cell, loaded from the container, remembering the loaded text for Esc.
#pragma once

#include "platform/stdctrls/EditWindow.h"
#include "treelist/InplaceEdit.h"

#include <memory>
#include <string>

class TqmInplaceTextEdit : public TqmInplaceEdit {
    TL_CLASS(TqmInplaceTextEdit, TqmInplaceEdit)
    explicit TqmInplaceTextEdit(TComponent* owner);
    ~TqmInplaceTextEdit() override;

    // The editor's own length limit and character case; TqmInplaceEdit::GetMaxLength and
    // TqmInplaceEdit::GetCharCase are the container's answers it loads them from.
    int GetMaxLength() const { return edit_->GetMaxLength(); }
    void SetMaxLength(int value);
    TEditCharCase GetCharCase() const { return edit_->GetCharCase(); }
    void SetCharCase(TEditCharCase value) { edit_->SetCharCase(value); }
    char GetPasswordChar() const { return edit_->GetPasswordChar(); }
    void SetPasswordChar(char value) { edit_->SetPasswordChar(value); }
    bool GetModified() const { return edit_->GetModified(); }
    void SetModified(bool value) { edit_->SetModified(value); }
    // The text loaded at the last opening, which Esc restores.
    const std::string& GetLoadedText() const { return loadedText_; }
    void CopyToClipboard();

    virtual void SetMaxLengthWindow(int value);
    virtual int GetSelStart();
    // The caret at value, nothing selected.
    virtual void SetSelStart(int value);
    virtual int GetSelLength();
    virtual void SetSelLength(int value);
    virtual std::string GetSelText();
    // The window text becomes the loaded text.
    virtual void Reset();
    // Copies at most bufferSize - 1 selected characters (and a terminating zero); answers their count.
    virtual int GetSelTextBuf(char* buffer, int bufferSize);
    virtual bool IsEditClass() { return true; }

    void UpdateEditRect() override;
    int GetBorderStyle() override { return borderStyle_; }
    void SetBorderStyle(int value) override;
    bool GetReadOnly() override { return edit_->GetReadOnly(); }
    void SetReadOnly(bool value) override { edit_->SetReadOnly(value); }
    void Deselect() override;
    void SelectAll() override;
    bool HasTextArea() override { return true; }
    void InitEditor() override;

    void DefaultHandler(TMessage& message) override;

protected:
    void CreateParams(TCreateParams& params) override;
    QWidget* CreateNativeWidget(QWidget* host) override;
    void DestroyWnd() override;
    std::string GetTextValue() const override;
    void SetTextValue(const std::string& value) override;
    void KeyDown(WORD& key, TShiftState shift) override;
    void KeyPress(char& key) override;
    void FontChanged() override;
    void ColorChanged() override;
    // Every change of the text, the program's included.
    virtual void Change() {}
    TEditWindow& EditWindow() const { return *edit_; }

private:
    // Pastes the clipboard's text with its line breaks as blanks: a cell holds one line.
    void PasteLine();

    std::unique_ptr<TEditWindow> edit_;
    std::string loadedText_;
    int borderStyle_ = 0;
};
