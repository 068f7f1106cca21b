// The plain text in-place editor over the platform's edit window class. The window is one line;
// like the multi-line edit it stands for, it asks for every key, so Enter and Esc reach the editor
// (which hands them to the container), and its formatting rectangle places the text in the cell.
#include "treelist/InplaceTextEdit.h"

#include "platform/forms/Clipboard.h"

#include <algorithm>
#include <cstring>

TqmInplaceTextEdit::TqmInplaceTextEdit(TComponent* owner)
    : TqmInplaceEdit(owner), edit_(std::make_unique<TEditWindow>(this)) {
    SetControlStyle({csClickEvents, csSetCaption, csDoubleClicks});
    SetParentColor(false);
    edit_->SetBorder(false);
    edit_->OnChange = [this] { Change(); };
}

TqmInplaceTextEdit::~TqmInplaceTextEdit() = default;

void TqmInplaceTextEdit::CreateParams(TCreateParams& params) {
    TqmInplaceEdit::CreateParams(params);
    edit_->AddStyles(params);
}

QWidget* TqmInplaceTextEdit::CreateNativeWidget(QWidget* host) {
    return edit_->CreateWidget(host);
}

void TqmInplaceTextEdit::DestroyWnd() {
    edit_->DestroyWidget();
    TqmInplaceEdit::DestroyWnd();
}

std::string TqmInplaceTextEdit::GetTextValue() const {
    return edit_->GetText();
}

void TqmInplaceTextEdit::SetTextValue(const std::string& value) {
    edit_->SetText(value);
}

void TqmInplaceTextEdit::FontChanged() {
    edit_->ApplyFont();
    TqmInplaceEdit::FontChanged();
}

void TqmInplaceTextEdit::ColorChanged() {
    edit_->ApplyColor();
    TqmInplaceEdit::ColorChanged();
}

void TqmInplaceTextEdit::SetMaxLength(int value) {
    SetMaxLengthWindow(value);
}

void TqmInplaceTextEdit::SetMaxLengthWindow(int value) {
    edit_->SetMaxLength(value);
}

int TqmInplaceTextEdit::GetSelStart() {
    return edit_->GetSelStart();
}

void TqmInplaceTextEdit::SetSelStart(int value) {
    edit_->SetSelStart(value);
}

int TqmInplaceTextEdit::GetSelLength() {
    return edit_->GetSelLength();
}

void TqmInplaceTextEdit::SetSelLength(int value) {
    edit_->SetSelLength(value);
}

std::string TqmInplaceTextEdit::GetSelText() {
    return edit_->GetSelText();
}

void TqmInplaceTextEdit::Reset() {
    SetText(loadedText_);
}

int TqmInplaceTextEdit::GetSelTextBuf(char* buffer, int bufferSize) {
    if (!buffer || bufferSize <= 0) return 0;
    const std::string selected = GetSelText();
    const int count = std::min(static_cast<int>(selected.size()), bufferSize - 1);
    std::memcpy(buffer, selected.data(), static_cast<std::size_t>(count));
    buffer[count] = '\0';
    return count;
}

void TqmInplaceTextEdit::CopyToClipboard() {
    Perform(WM_COPY);
}

void TqmInplaceTextEdit::UpdateEditRect() {
    if (!HandleAllocated()) return;
    TRect rect =
        borderStyle_ == 1 ? Rect(1, 2, GetWidth() - 2, GetHeight()) : Rect(2, 1, GetWidth() - 2, GetHeight());
    Perform(EM_SETRECTNP, 0, reinterpret_cast<LPARAM>(&rect));
    Perform(EM_SCROLLCARET);
}

void TqmInplaceTextEdit::SetBorderStyle(int value) {
    if (value == borderStyle_) return;
    borderStyle_ = value;
    edit_->SetBorder(value == 1);
}

void TqmInplaceTextEdit::Deselect() {
    SetSelStart(static_cast<int>(GetText().size()));
}

void TqmInplaceTextEdit::SelectAll() {
    edit_->SelectAll();
}

void TqmInplaceTextEdit::InitEditor() {
    TqmInplaceEdit::InitEditor();
    // The new cell's limit and case first, so its text is never cut to the previous cell's limit.
    SetMaxLength(TqmInplaceEdit::GetMaxLength());
    SetCharCase(static_cast<TEditCharCase>(TqmInplaceEdit::GetCharCase()));
    SetText(GetEditingText());
    loadedText_ = GetText();
}

void TqmInplaceTextEdit::PasteLine() {
    if (edit_->GetReadOnly()) return;
    std::string text = Clipboard()->GetAsText();
    std::string line;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' || text[i] == '\n') {
            line += ' ';
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            line += text[i];
        }
    }
    edit_->SetSelText(line);
    edit_->SetModified(true);
}

void TqmInplaceTextEdit::KeyDown(WORD& key, TShiftState shift) {
    if (key == VK_ESCAPE) Reset();
    TqmInplaceEdit::KeyDown(key, shift);
    // Shift+Ins pastes through the editor, not the widget, so line breaks become blanks.
    if (key == VK_INSERT && shift == TShiftState{ssShift}) {
        Perform(WM_PASTE);
        key = 0;
    }
}

void TqmInplaceTextEdit::KeyPress(char& key) {
    TqmInplaceEdit::KeyPress(key);
    if (key == 22) {
        Perform(WM_PASTE);
        key = 0;
    }
    key = edit_->ConvertCase(key);
}

void TqmInplaceTextEdit::DefaultHandler(TMessage& message) {
    if (message.Msg == WM_PASTE) {
        PasteLine();
        return;
    }
    if (!edit_->DefaultHandler(message)) {
        TqmInplaceEdit::DefaultHandler(message);
        return;
    }
    // As the multi-line edit window: Enter and Esc are wanted too.
    if (message.Msg == WM_GETDLGCODE) message.Result |= DLGC_WANTALLKEYS;
}
