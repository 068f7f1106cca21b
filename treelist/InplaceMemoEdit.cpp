// The memo editor. Its capacity is the cell's length limit: a longer text is not loaded, and the
// editor shows the error in brackets instead, read-only, so the message never becomes the value.
#include "treelist/InplaceMemoEdit.h"

#include "platform/rtl/Format.h"
#include "platform/rtl/Strings.h"

// Runs a multi-line edit window whose wrapping and scroll bars follow two fields, touched only
// when a value changes. InitEditor either loads the text or sets loadFailed_, and that flag then
// decides what GetReadOnly, CanModify, GetEditText and Reset answer until the next InitEditor.
TqmInplaceMemoEdit::TqmInplaceMemoEdit(TComponent* owner) : TqmInplaceTextEdit(owner) {
    EditWindow().SetMultiLine(true);
    EditWindow().SetWordWrap(wordWrap_);
    EditWindow().SetScrollBars(scrollBars_);
}

int TqmInplaceMemoEdit::GetScrollBars() {
    return 0;
}

bool TqmInplaceMemoEdit::GetWordWrap() {
    return true;
}

void TqmInplaceMemoEdit::SetScrollBarsShown(int value) {
    if (value == scrollBars_) return;
    scrollBars_ = value;
    EditWindow().SetScrollBars(value);
}

void TqmInplaceMemoEdit::SetWordWrapping(bool value) {
    if (value == wordWrap_) return;
    wordWrap_ = value;
    EditWindow().SetWordWrap(value);
}

void TqmInplaceMemoEdit::InitEditor() {
    // Cleared before the inherited call, because the overrides consult the flag and must not
    // answer for the previous cell.
    loadFailed_ = false;
    unloadedText_.clear();
    TqmInplaceTextEdit::InitEditor();
    SetScrollBarsShown(GetScrollBars());
    SetWordWrapping(GetWordWrap());
    const std::string text = AdjustLineBreaks(GetEditingText());
    const int capacity = TqmInplaceEdit::GetMaxLength();
    // Measured after the line breaks are adjusted, as the window would hold it; a capacity of 0 or
    // less sets no limit.
    if (capacity > 0 && static_cast<int>(text.size()) > capacity) {
        loadFailed_ = true;
        // The text before adjustment, so GetEditText hands it back unaltered.
        unloadedText_ = GetEditingText();
        SetText(Format("(%s)", {"Text exceeds memo capacity"}));
        return;
    }
    SetText(text);
}

void TqmInplaceMemoEdit::Reset() {
    if (!loadFailed_) TqmInplaceTextEdit::Reset();
}

bool TqmInplaceMemoEdit::GetReadOnly() {
    return loadFailed_ || TqmInplaceTextEdit::GetReadOnly();
}

bool TqmInplaceMemoEdit::CanModify() {
    return !loadFailed_ && TqmInplaceTextEdit::CanModify();
}

std::string TqmInplaceMemoEdit::GetEditText() {
    return loadFailed_ ? unloadedText_ : TqmInplaceTextEdit::GetEditText();
}

void TqmInplaceMemoEdit::KeyDown(WORD& key, TShiftState shift) {
    switch (key) {
    case VK_RETURN:
        if (GetReadOnly() || shift.Contains(ssCtrl)) break;
        if (CanModify()) {
            EditWindow().SetSelText("\r\n");
            SetModified(true);
        }
        // Takes the queued character of this Enter away, since the break is already inserted.
        KillMessage(GetHandle(), WM_CHAR);
        key = 0;
        return;
    case VK_PRIOR:
    case VK_NEXT:
    case VK_UP:
    case VK_DOWN:
        // The caret moves between the lines; the container is only told.
        if (TCustomqmContainer* container = GetContainer()) container->DoEditKeyDown(key, shift);
        // Goes straight to TWinControl, bypassing the inherited editor's handling of these keys.
        if (key != 0) TWinControl::KeyDown(key, shift);
        return;
    default:
        break;
    }
    TqmInplaceTextEdit::KeyDown(key, shift);
}
