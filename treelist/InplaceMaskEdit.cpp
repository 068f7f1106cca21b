// The masked in-place editor. The mask's rules (positions, literals, case, blanks, the value) are
// platform/stdctrls' TEditMask; this editor adds the caret and the typing, deleting and pasting
// position by position. Positions are bytes: masked text is single-byte.
#include "treelist/InplaceMaskEdit.h"

#include "platform/forms/Clipboard.h"
#include "platform/forms/WinApi.h"

#include <algorithm>

// Edits masked text in place inside an edit window. Keys, mouse and clipboard messages read the
// selection with GetSel, change characters without changing the text's length, and finish in
// SetCaret, which selects the character that is edited next. Because the length stays, an index in
// the text is also an index in mask_. Two fields are shared by nearly all of this: caretPosition_
// remembers which end of a selection moves, and valueOnEntry_ is the text that Reset and a quiet
// ValidateEdit go back to. Without a mask, most handlers pass straight to the inherited editor.
TqmInplaceMaskEdit::TqmInplaceMaskEdit(TComponent* owner) : TqmInplaceTextEdit(owner) {}

std::string TqmInplaceMaskEdit::GetEditMask() {
    return TqmInplaceTextEdit::GetEditMask();
}

// The two ends come in order, so they don't tell which one is the caret; caretPosition_ holds
// that.
void TqmInplaceMaskEdit::GetSel(int& start, int& stop) {
    start = GetSelStart();
    stop = start + GetSelLength();
}

void TqmInplaceMaskEdit::SetSel(int start, int stop) {
    // A single character goes through SetCaret so that it is anchored on its right: [3, 4) is sent
    // to the window as 4, 3.
    if (IsMasked() && stop == start + 1) {
        SetCaret(start);
        return;
    }
    caretPosition_ = start;
    Perform(EM_SETSEL, start, stop);
}

bool TqmInplaceMaskEdit::IsMaskedInputPending() {
    return TqmInplaceTextEdit::IsMaskedInputPending() && GetModified();
}

void TqmInplaceMaskEdit::SetEditMask(const std::string& mask) {
    if (mask == editMask_) return;
    // Read through the old mask before mask_ is replaced; afterwards the old literals could not be
    // told from the value.
    const std::string value = IsMasked() ? mask_.Value(GetText()) : GetText();
    editMask_ = mask;
    mask_ = TEditMask(mask);
    // The limit first, so the text shown with the new mask is never cut to the old one.
    SetMaxLengthWindow(mask_.MaxChars());
    SetText(IsMasked() ? mask_.Format(value) : value);
    SetMasked(IsMasked());
    if (Focused()) SetCaret(caretPosition_);
}

void TqmInplaceMaskEdit::SetEditText(const std::string& value) {
    if (!IsMasked())
        SetText(value);
    else
        SetText(mask_.SaveLiterals() ? mask_.Merge(value, mask_.Blank()) : mask_.Format(value));
}

std::string TqmInplaceMaskEdit::GetValue() {
    return mask_.Value(GetText());
}

std::string TqmInplaceMaskEdit::GetEditText() {
    if (rawText_ || !IsMasked()) return GetText();
    return GetValue(); // the empty text (every position blank) has the value ""
}

void TqmInplaceMaskEdit::InitEditor() {
    TqmInplaceTextEdit::InitEditor();
    // Emptied first, so SetEditMask has no text of the previous cell to carry over into the new
    // mask.
    SetText("");
    SetEditMask(GetEditMask());
    // SetEditMask returns early when the mask is unchanged, so the limit is set here in either
    // case.
    SetMaxLength(IsMasked() ? mask_.MaxChars() : TqmInplaceEdit::GetMaxLength());
    SetEditText(GetEditingText());
    SetMasked(IsMasked());
}

void TqmInplaceMaskEdit::SetTextValue(const std::string& value) {
    TqmInplaceTextEdit::SetTextValue(value);
    // Taken back from the window after the inherited call, so it is the text as shown, literals
    // and blanks included.
    valueOnEntry_ = GetText();
    // A stored caret on a literal moves to the next edit position: with "(" at 0 and a digit at 1,
    // 0 becomes 1. Only the field changes here, not the window's selection.
    if (IsMasked() && caretPosition_ < mask_.MaxChars() &&
        mask_.Position(caretPosition_).Kind == TEditMask::pkLiteral)
        caretPosition_ = mask_.NextEditPosition(caretPosition_);
}

void TqmInplaceMaskEdit::Reset() {
    if (GetModified()) {
        SetText(valueOnEntry_);
        if (IsMasked() && Focused()) SetCaret(caretPosition_);
    }
    SetModified(false);
}

void TqmInplaceMaskEdit::ValidateEdit() {
    if (!IsMasked() || !GetModified()) return;
    // The index of the first required position still empty, negative when there is none.
    const int missing = mask_.FirstMissing(GetText(), rawText_);
    if (missing < 0) return;
    // Quiet validation drops the incomplete text for the one on entry instead of raising.
    if (GetQuietValidation()) {
        SetText(valueOnEntry_);
        return;
    }
    reEntering_ = true;
    // Focus and caret are placed before the exception, since nothing after the throw runs.
    if (GetVisible() && HandleAllocated() && !Focused()) ::SetFocus(GetHandle());
    SetCaret(missing);
    MessageBeep(0);
    throw EDBEditError("Invalid input value.  Use escape key to abandon changes");
}

void TqmInplaceMaskEdit::DoSetFocus() {
    if (IsMasked()) CheckCaret();
}

void TqmInplaceMaskEdit::SetCaret(int position) {
    if (!IsMasked()) {
        SetSelStart(std::clamp(position, 0, static_cast<int>(GetText().size())));
        return;
    }
    position = std::max(position, 0);
    // Past the last position there is no character to select, so the selection is empty at
    // MaxChars.
    if (position >= mask_.MaxChars()) {
        caretPosition_ = mask_.MaxChars();
        Perform(EM_SETSEL, caretPosition_, caretPosition_);
        return;
    }
    caretPosition_ = position;
    // The character at the caret selected, the caret on its left (anchored on the right).
    Perform(EM_SETSEL, position + 1, position);
}

void TqmInplaceMaskEdit::CheckCaret() {
    int start = 0, stop = 0;
    GetSel(start, stop);
    if (start == stop) SetCaret(start);
}

// When no edit position follows, the answer is the position itself, so typing at the last one
// keeps the caret there and the next character overwrites it.
int TqmInplaceMaskEdit::CaretNext(int position, int step) const {
    const int next = mask_.NextEditPosition(position + step);
    return next >= mask_.MaxChars() ? position : next;
}

// With no edit position further left the answer is the first one, which DeleteKeys recognises as
// nothing left to erase.
int TqmInplaceMaskEdit::CaretPrev(int position) const {
    const int previous = mask_.NextEditPosition(position - 1, true);
    return previous >= 0 ? previous : mask_.NextEditPosition(0);
}

void TqmInplaceMaskEdit::ReplaceSelection(const std::string& text) {
    Perform(EM_REPLACESEL, 1, reinterpret_cast<LPARAM>(text.c_str()));
    SetModified(true);
}

// Literals are written back over themselves so the length holds: with the mask positions of
// "12/34" and "_" as the blank, [1, 4) gives "1_/_4". Each index is looked up in the mask, so end
// must not exceed MaxChars. Callers set the caret afterwards, because the replacement leaves the
// window's own caret behind the blanks.
void TqmInplaceMaskEdit::BlankRange(int start, int end) {
    std::string blanks;
    for (int i = start; i < end; ++i)
        blanks += mask_.Position(i).Kind == TEditMask::pkLiteral ? mask_.Position(i).Char : mask_.Blank();
    Perform(EM_SETSEL, start, end);
    ReplaceSelection(blanks);
}

void TqmInplaceMaskEdit::ArrowKeys(WORD key, TShiftState shift) {
    int start = 0, stop = 0;
    GetSel(start, stop);
    const bool right = key == VK_RIGHT;
    if (shift.Contains(ssShift)) {
        // The moving end is the stored caret; a one-character caret grows either way.
        int anchor, caret;
        if (stop - start <= 1) {
            anchor = right ? start : stop;
            caret = right ? std::max(stop, start + 1) : start - 1;
        } else {
            // The end that is not the stored caret stays fixed: for [2, 5) with the caret at 2,
            // Left gives anchor 5 and caret 1, hence [1, 5).
            anchor = caretPosition_ == start ? stop : start;
            caret = caretPosition_ + (right ? 1 : -1);
        }
        caretPosition_ = std::clamp(caret, 0, mask_.MaxChars());
        Perform(EM_SETSEL, anchor, caretPosition_);
        return;
    }
    // Without Shift, an arrow on a wider selection only collapses it onto the stored caret and
    // does not move further.
    if (stop - start > 1)
        SetCaret(caretPosition_);
    else if (!right)
        SetCaret(CaretPrev(start));
    else if (start == stop)
        SetCaret(start);
    else
        SetCaret(mask_.NextEditPosition(start + 1));
}

void TqmInplaceMaskEdit::DeleteKeys(WORD key) {
    if (GetReadOnly()) return;
    int start = 0, stop = 0;
    GetSel(start, stop);
    // Backspace on a plain caret erases the edit position before it; on a wider selection it
    // blanks the range just as Delete does.
    if (key == VK_BACK && stop - start <= 1) {
        const int previous = CaretPrev(start);
        if (previous == start) return;
        start = previous;
        stop = previous + 1;
    }
    // An empty selection counts as one character. At the end of a five-position mask, start 5
    // gives stop min(6, 5) = 5, and nothing is blanked.
    stop = std::min(std::max(stop, start + 1), mask_.MaxChars());
    if (start >= stop) return;
    BlankRange(start, stop);
    // After a single blank the caret stays on it, so repeated Delete does not advance while
    // repeated Backspace walks left.
    SetCaret(stop - start == 1 ? start : mask_.NextEditPosition(start));
}

void TqmInplaceMaskEdit::Type(char key) {
    // Backspace has its effect in KeyDown, so its character is dropped here.
    if (key == '\b' || !CanModify() || GetReadOnly()) return;
    int start = 0, stop = 0;
    GetSel(start, stop);
    if (stop - start > 1) {
        BlankRange(start, stop);
        SetCaret(mask_.NextEditPosition(start));
        // SetCaret has just moved the selection, so the ends are read again before the character
        // is placed.
        GetSel(start, stop);
    }
    // The caret is the selection's start, wherever the program or the mouse put it.
    const int position = start;
    if (position >= mask_.MaxChars()) {
        MessageBeep(0);
        return;
    }
    char ch = key;
    const TEditMask::TPosition& at = mask_.Position(position);
    if (at.Kind == TEditMask::pkLiteral) {
        ch = at.Char;
    } else if (!mask_.Accepts(position, ch)) {
        // The separator the caret has just stepped over is taken as typed: a full value typed
        // with its separators stays in its sections.
        const int previous = position - 1;
        // With "/" at 2, typing "12" puts the caret on 3; a "/" typed there matches position 2 and
        // is swallowed without a beep.
        if (previous >= 0 && mask_.Position(previous).Kind == TEditMask::pkLiteral &&
            mask_.Position(previous).Char == ch)
            return;
        // A separator typed early moves on to the next section.
        const int literal = mask_.NextLiteral(position);
        // With the same mask, "1" followed by "/" finds the caret on 1; the next literal is at 2,
        // so the caret goes to 3 and position 1 stays as it was.
        if (literal >= 0 && mask_.Position(literal).Char == ch)
            SetCaret(mask_.NextEditPosition(literal + 1));
        else
            MessageBeep(0);
        return;
    } else {
        ch = mask_.Convert(position, ch);
    }
    Perform(EM_SETSEL, position, position + 1);
    ReplaceSelection(std::string(1, ch));
    SetCaret(CaretNext(position, 1));
}

void TqmInplaceMaskEdit::Cut() {
    int start = 0, stop = 0;
    GetSel(start, stop);
    if (stop <= start) return;
    // Copied before the deletion, which would blank it. In a read-only editor DeleteKeys returns
    // at once, so Cut only copies.
    Clipboard()->SetAsText(GetSelText());
    DeleteKeys(VK_DELETE);
}

void TqmInplaceMaskEdit::Paste() {
    if (GetReadOnly()) return;
    const std::string pasted = Clipboard()->GetAsText();
    const std::string before = GetText();
    int start = 0, stop = 0;
    GetSel(start, stop);
    std::string text = before;
    // Brought to exactly the mask's length, so every index below MaxChars is valid in the loops
    // that follow.
    text.resize(static_cast<std::size_t>(mask_.MaxChars()), mask_.Blank());
    for (int i = start; i < stop && i < mask_.MaxChars(); ++i)
        if (mask_.Position(i).Kind != TEditMask::pkLiteral) text[static_cast<std::size_t>(i)] = mask_.Blank();
    int position = start;
    // Pasting "1234" at 0 into digits with "/" at 2 puts 1 and 2 at 0 and 1, steps over the "/"
    // for 3, and gives "12/34"; pasting "12/34" matches the "/" and gives the same. A character
    // its position refuses leaves a blank there and still uses the position up.
    for (const char ch : pasted) {
        // A character that is not the literal at its place goes to the position after it.
        while (position < mask_.MaxChars() && mask_.Position(position).Kind == TEditMask::pkLiteral &&
               mask_.Position(position).Char != ch)
            ++position;
        if (position >= mask_.MaxChars()) break;
        if (mask_.Position(position).Kind != TEditMask::pkLiteral)
            text[static_cast<std::size_t>(position)] =
                mask_.Accepts(position, ch) ? mask_.Convert(position, ch) : mask_.Blank();
        ++position;
    }
    SetText(text);
    // From here on Reset and quiet validation return to the text just before the paste.
    valueOnEntry_ = before;
    // Must precede ValidateEdit, which skips unmodified text; an incomplete paste is thus reported
    // or undone at once.
    SetModified(true);
    SetCaret(position);
    ValidateEdit();
}

void TqmInplaceMaskEdit::ClearText() {
    const std::string before = GetText();
    BlankRange(0, mask_.MaxChars());
    valueOnEntry_ = before;
    SetCaret(mask_.NextEditPosition(0));
}

void TqmInplaceMaskEdit::KeyDown(WORD& key, TShiftState shift) {
    // Reset clears the modified flag, so the ValidateEdit below passes and Esc can leave an
    // incomplete value.
    if (key == VK_ESCAPE && GetModified()) Reset();
    switch (key) {
    case VK_TAB:
    case VK_RETURN:
    case VK_ESCAPE:
    case VK_PRIOR:
    case VK_NEXT:
    case VK_UP:
    case VK_DOWN:
    case VK_INSERT:
        if (IsMasked()) {
            // If this raises, the inherited KeyDown never sees the key, so it cannot take the user
            // out of an incomplete value.
            ValidateEdit();
            CheckCaret();
        }
        break;
    default:
        break;
    }
    TqmInplaceTextEdit::KeyDown(key, shift);
    // A key of 0 was used up by the inherited handler.
    if (!IsMasked() || key == 0 || shift.Contains(ssAlt)) return;
    switch (key) {
    case VK_LEFT:
    case VK_RIGHT:
        // Ctrl moves by words in the window; the caret is put right on the key's release.
        if (shift.Contains(ssCtrl)) return;
        ArrowKeys(key, shift);
        key = 0;
        return;
    case VK_UP:
    case VK_DOWN:
        key = 0;
        return;
    case VK_HOME:
    case VK_END: {
        const int target = key == VK_HOME ? 0 : mask_.MaxChars();
        if (shift.Contains(ssShift)) {
            Perform(EM_SETSEL, caretPosition_, target);
            caretPosition_ = target;
        } else {
            SetCaret(target);
        }
        key = 0;
        return;
    }
    case VK_DELETE:
        // Shift+Del cuts; any other Delete blanks, never shifting the positions.
        if (shift.Contains(ssShift))
            Perform(WM_CUT);
        else if (!shift.Contains(ssCtrl) && CanModify())
            DeleteKeys(key);
        key = 0;
        return;
    case VK_BACK:
        if (CanModify()) DeleteKeys(key);
        key = 0;
        return;
    default:
        CheckCaret();
        return;
    }
}

void TqmInplaceMaskEdit::KeyPress(char& key) {
    if (!IsMasked()) {
        TqmInplaceTextEdit::KeyPress(key);
        return;
    }
    // Calls TqmInplaceEdit directly, passing over the KeyPress that serves unmasked text.
    TqmInplaceEdit::KeyPress(key);
    switch (key) {
    case 0:
    case 3: // Ctrl+C copies in the window
        return;
    case 1:
        // Ctrl+A selects the whole text, as in the unmasked editors, so what is typed next
        // replaces it; the caret is at its end, where the window puts it.
        Perform(EM_SETSEL, 0, -1);
        caretPosition_ = mask_.MaxChars();
        break;
    case 22:
        Perform(WM_PASTE);
        break;
    case 24:
        Perform(WM_CUT);
        break;
    default:
        Type(key);
        break;
    }
    // The character has been dealt with above; left in place, the window would insert it as well
    // and shift the positions.
    key = 0;
}

void TqmInplaceMaskEdit::KeyUp(WORD& key, TShiftState shift) {
    // Copied because the inherited handler gets the key by reference and may clear it.
    const WORD released = key;
    TqmInplaceTextEdit::KeyUp(key, shift);
    if (IsMasked() && (released == VK_LEFT || released == VK_RIGHT) && shift.Contains(ssCtrl)) CheckCaret();
}

void TqmInplaceMaskEdit::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    if (button == mbLeft) pressX_ = x;
    TqmInplaceTextEdit::MouseDown(button, shift, x, y);
}

void TqmInplaceMaskEdit::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    TqmInplaceTextEdit::MouseUp(button, shift, x, y);
    if (!IsMasked() || button != mbLeft) return;
    int start = 0, stop = 0;
    GetSel(start, stop);
    // The direction of the drag decides the moving end: released to the right of the press it is
    // stop, otherwise start. Later Shift+arrows extend from there.
    caretPosition_ = stop - start > 1 && x > pressX_ ? stop : start;
    CheckCaret();
}

void TqmInplaceMaskEdit::WndProc(TMessage& message) {
    // The mask's positions are single bytes: a character above 255 fits none.
    if (message.Msg == WM_CHAR && message.WParam > 0xFF && IsMasked()) {
        if (CanModify()) MessageBeep(0);
        return;
    }
    TqmInplaceTextEdit::WndProc(message);
}

// Cut, paste and clear arrive here both from the key handlers' Perform calls and from outside; the
// window's own versions would insert or remove characters and push the rest out of their mask
// positions.
void TqmInplaceMaskEdit::DefaultHandler(TMessage& message) {
    if (IsMasked()) {
        switch (message.Msg) {
        case WM_CUT:
            Cut();
            return;
        case WM_PASTE:
            Paste();
            return;
        case WM_CLEAR:
            ClearText();
            return;
        default:
            break;
        }
    }
    TqmInplaceTextEdit::DefaultHandler(message);
}
