// The in-place editor base and its container. The editor hands every key that moves or closes
// (Tab, Enter, Esc, pages, Up, Down, Insert) to the container and asks the container's permission
// before any change, so a read-only cell stays unchanged whatever is typed, pasted or deleted.
#include "treelist/InplaceEdit.h"

#include "platform/forms/Forms.h"
#include "platform/forms/WinApi.h"
#include "platform/graphics/GraphicsObjects.h"
#include "platform/rtl/Locale.h"

#include <algorithm>
#include <cmath>

// ---------------------------------------------------------------------------------------------
// The container

TCustomqmContainer::TCustomqmContainer(TComponent* owner) : TCustomControl(owner) {}

int TCustomqmContainer::GetEditCharCase() {
    return 0;
}

TColor TCustomqmContainer::GetEditColor() {
    return GetColor();
}

TFont* TCustomqmContainer::GetEditFont() {
    return GetFont();
}

std::string TCustomqmContainer::GetEditMask() {
    return "";
}

std::string TCustomqmContainer::GetEditingText() {
    return "";
}

int TCustomqmContainer::GetEditMaxLength() {
    return 0;
}

// The event handler may set the key to 0, which the editor's KeyDown takes as the order to stop.
void TCustomqmContainer::DoEditKeyDown(WORD& key, TShiftState shift) {
    if (OnKeyDown) OnKeyDown(this, key, shift);
}

// Refusing is the default: until a descendant grants it, typing, pasting, cutting and SetEditText
// all leave the cell unchanged.
bool TCustomqmContainer::CanEditModify() {
    return false;
}

// A refusal makes AcceptCharacter beep and drop the character; it is asked for characters above 31
// only.
bool TCustomqmContainer::CanEditAcceptKey(char32_t key) {
    return false;
}

// While a descendant answers true, the editor drops its key messages.
bool TCustomqmContainer::IsEditColumnChanged() {
    return false;
}

bool TCustomqmContainer::IsFlatLook() {
    return true;
}

// True lets a press soon after the activation count as the second half of a double-click.
bool TCustomqmContainer::IsImmediateEditor() {
    return false;
}

bool TCustomqmContainer::IsShowButtonAlways() {
    return false;
}

bool TCustomqmContainer::WantTabs() {
    return false;
}

bool TCustomqmContainer::GetReadOnly() {
    return false;
}

// A style of 1 also makes SetEditBounds enlarge the editor by a pixel on each side.
int TCustomqmContainer::GetEditBorderStyle() {
    return 0;
}

bool TCustomqmContainer::KeepEditMinWidth() {
    return true;
}

bool TCustomqmContainer::IsHideFocusRect() {
    return false;
}

// ---------------------------------------------------------------------------------------------
// The editor base

TqmInplaceEdit::TqmInplaceEdit(TComponent* owner) : TWinControl(owner) {
    // The editor gets the focus when it is placed, not by tabbing through the form.
    SetTabStop(false);
}

TRect TqmInplaceEdit::GetButtonRect() {
    // An empty rectangle contains no point, so an editor without a button is never hit there.
    return Rect(-1, -1, -1, -1);
}

bool TqmInplaceEdit::CanModify() {
    // An editor without a container may change nothing.
    return container_ && container_->CanEditModify();
}

bool TqmInplaceEdit::GetReadOnly() {
    return container_ && container_->GetReadOnly();
}

void TqmInplaceEdit::DoKillFocus(TMessage& message) {
    if (!container_) return;
    // WParam names the window that gains the focus. A move back to the container is no departure,
    // so it is not reported. The popup calls this too when it loses the focus itself.
    if (reinterpret_cast<HWND>(message.WParam) != container_->GetHandle()) container_->EditorFocusChanged();
}

std::string TqmInplaceEdit::GetEditText() {
    return GetText();
}

void TqmInplaceEdit::SetEditText(const std::string& text) {
    // Asks for permission, unlike the plain SetText that InitEditor uses, so a read-only cell can
    // still be given its text to show.
    if (CanModify()) SetText(text);
}

void TqmInplaceEdit::InitEditor() {
    quietValidation_ = false;
    // Descendants that show the cell's text load it after this call.
    SetText("");
    // The screen shows every colour exactly, so the nearest solid colour is the colour itself.
    SetColor(GetEditColor());
    if (container_) GetFont()->Assign(container_->GetEditFont());
}

bool TqmInplaceEdit::IsPopupFlat() {
    return container_ && container_->IsFlatLook();
}

bool TqmInplaceEdit::IsFocused() {
    return Focused();
}

bool TqmInplaceEdit::IsShowButtonAlways() {
    return container_ && container_->IsShowButtonAlways();
}

bool TqmInplaceEdit::IsClickArea(const TPoint& point) {
    return IsButtonHit(point) || (wholeAreaIsButton_ && PtInRect(GetClientRect(), point));
}

void TqmInplaceEdit::ShowEdit() {
    ShowWindow(GetHandle(), SW_SHOWNORMAL);
    shown_ = true;
}

void TqmInplaceEdit::HideEdit() {
    // Cleared even when there is no window yet, so the next placement counts as a first one.
    shown_ = false;
    if (!HandleAllocated()) return;
    // Done while the window is still visible, so that the container repaints what the editor
    // covered.
    if (IsWindowVisible(GetHandle())) InvalidateEditorArea();
    ShowWindow(GetHandle(), SW_HIDE);
}

int TqmInplaceEdit::GetCharCase() {
    return container_ ? container_->GetEditCharCase() : 0;
}

std::string TqmInplaceEdit::GetEditMask() {
    return container_ ? container_->GetEditMask() : "";
}

std::string TqmInplaceEdit::GetEditingText() {
    return container_ ? container_->GetEditingText() : "";
}

int TqmInplaceEdit::GetMaxLength() {
    return container_ ? container_->GetEditMaxLength() : 0;
}

TColor TqmInplaceEdit::GetEditColor() {
    return container_ ? container_->GetEditColor() : TColor(0);
}

int TqmInplaceEdit::CalcEditWidth(int textWidth) {
    // Leaves at least 20 pixels beside the given width. For a button of 17 the minimum is 37: an
    // editor 30 wide grows to 37, one 120 wide stays as it is.
    if (container_ && container_->KeepEditMinWidth()) return std::max(GetWidth(), textWidth + 20);
    return GetWidth();
}

// Places, shows and focuses the editor over a cell; an empty rectangle hides it. The border is set
// before the bounds, since a change of it may rebuild the window, and UpdateEditRect needs both to
// lay out the text and the button.
void TqmInplaceEdit::SetEditBounds(const TRect& rect) {
    if (IsRectEmpty(rect)) {
        HideEdit();
        return;
    }
    const int border = container_ ? container_->GetEditBorderStyle() : 0;
    SetBorderStyle(border);
    TRect bounds = rect;
    // The border lies outside the cell: (10, 20, 110, 40) becomes (9, 19, 111, 41), so the text
    // area keeps the cell's size.
    if (border == 1) InflateRect(bounds, 1, 1);
    SetBounds(bounds.Left, bounds.Top, bounds.Width(), bounds.Height());
    UpdateEditRect();
    // Read before ShowEdit sets the flag. Moving an editor that already shows must not run
    // AfterShowEdit again, which could open its popup anew.
    const bool wasShown = shown_;
    ShowEdit();
    ::SetFocus(GetHandle());
    SelectAll();
    if (!wasShown && placementLock_ == 0) AfterShowEdit();
}

void TqmInplaceEdit::InvalidateEditorArea() {
    if (!HandleAllocated()) return;
    // Drops the pending partial updates, then asks for one repaint of the whole window with its
    // background.
    ValidateRect(GetHandle(), nullptr);
    InvalidateRect(GetHandle(), nullptr, true);
    if (container_ && container_->HandleAllocated()) {
        const TRect covered = GetBoundsRect();
        // The container repaints only the covered part, without erasing.
        InvalidateRect(container_->GetHandle(), &covered, false);
    }
}

void TqmInplaceEdit::KeyDown(WORD& key, TShiftState shift) {
    const auto toContainer = [&] {
        container_->KeyDown(key, shift);
        // The container has dealt with the key, so it is cleared whatever the container left in
        // it, and the test below the switch ends the handling.
        key = 0;
    };
    if (container_) {
        switch (key) {
        case VK_TAB:
            // Alt+Tab belongs to the system and is not passed on as a cell move.
            if (!shift.Contains(ssAlt)) toContainer();
            break;
        case VK_RETURN:
        case VK_ESCAPE:
        case VK_PRIOR:
        case VK_NEXT:
        case VK_UP:
        case VK_DOWN:
            toContainer();
            break;
        case VK_INSERT:
            // Insert alone is the container's. Shift+Insert pastes and so needs the permission,
            // while Ctrl+Insert only copies and passes.
            if (shift.Empty())
                toContainer();
            else if (shift == TShiftState{ssShift} && !container_->CanEditModify())
                key = 0;
            break;
        case VK_F2:
            // The handler sees F2 first. Only if it leaves the key unchanged does the editor drop
            // its selection, and the return keeps the handler from being called twice.
            container_->DoEditKeyDown(key, shift);
            if (key == VK_F2) {
                Deselect();
                return;
            }
            break;
        case VK_DELETE:
            // Without the permission Delete ends here, before the native control can act on it.
            if (!container_->CanEditModify()) key = 0;
            break;
        default:
            break;
        }
        if (key == 0) return;
        container_->DoEditKeyDown(key, shift);
        if (key == 0) return;
    }
    TWinControl::KeyDown(key, shift);
}

bool TqmInplaceEdit::AcceptCharacter(char32_t key) {
    // This asks whether the character suits the cell, and beeps if not; the permission to change
    // the cell is a separate question, refused in silence.
    if (key > 31 && container_ && !container_->CanEditAcceptKey(key)) {
        MessageBeep(0);
        return false;
    }
    // Every character from 32 up changes the text, so it needs the permission.
    if ((key == '\b' || key == 22 || key == 24 || key >= 32) && !CanModify()) return false;
    // Tab and Esc are commands and never become text. Of the control characters, Backspace, Ctrl+V
    // (22) and Ctrl+X (24) needed the permission above, while Ctrl+C (3) passes, so a read-only
    // cell can be copied.
    return key != '\t' && key != 27;
}

void TqmInplaceEdit::KeyPress(char& key) {
    if (container_) {
        // The container sees the character before any check and may use it up by setting it to 0.
        container_->KeyPress(key);
        if (key == 0) return;
    }
    // The cast keeps bytes from 128 up positive: 0xE9 must arrive as 233, not as a negative value
    // widened to a huge code.
    if (!AcceptCharacter(static_cast<unsigned char>(key))) {
        key = 0;
        return;
    }
    TWinControl::KeyPress(key);
}

void TqmInplaceEdit::KeyUp(WORD& key, TShiftState shift) {
    if (container_) container_->KeyUp(key, shift);
}

void TqmInplaceEdit::DblClick() {
    if (container_) container_->DblClick();
}

void TqmInplaceEdit::WndProc(TMessage& message) {
    switch (message.Msg) {
    case WM_SETFOCUS: {
        TCustomForm* form = GetParentForm(this);
        // The form is told that the container has the focus, so the editor stays invisible to the
        // form's own bookkeeping. If the form refuses, the native control does not get the
        // message.
        if (!form || !container_ || form->SetFocusedControl(container_)) DefaultHandler(message);
        if (container_) container_->EditorFocusChanged();
        DoSetFocus();
        return;
    }
    case WM_KILLFOCUS:
        DoKillFocus(message);
        DefaultHandler(message);
        return;
    case WM_LBUTTONDOWN:
        // The first press went to the container and opened the editor, so Windows sees the second
        // as a single press in a new window. Activated at 1000 ms and pressed at 1300, with a
        // double-click time of 500, the difference of 300 makes it a double-click.
        if (container_ && container_->IsImmediateEditor() &&
            GetMessageTime() - activationTime_ < GetDoubleClickTime())
            message.Msg = WM_LBUTTONDBLCLK;
        // One activation serves for one press; later ones are judged by Windows alone.
        activationTime_ = 0;
        break;
    case WM_MOUSEWHEEL:
        // The grid scrolls; the wheel goes no further (past the grid, it would scroll it again).
        if (container_) {
            // Ends a mouse operation still running in the container before the rows move under it.
            container_->Perform(WM_CANCELMODE);
            container_->Perform(WM_MOUSEWHEEL, message.WParam, message.LParam);
            return;
        }
        break;
    case WM_LBUTTONDBLCLK:
        // Quick clicks on the button each count as a full press.
        if (IsButtonHit(Point(message.LParamLo(), message.LParamHi()))) message.Msg = WM_LBUTTONDOWN;
        break;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_CHAR:
        if (container_ && container_->IsEditColumnChanged()) return;
        // The character of Tab or Enter is already queued behind the key-down; it is removed so
        // that it is not typed after the container has acted on the key.
        if (message.Msg == WM_KEYDOWN && (message.WParam == VK_TAB || message.WParam == VK_RETURN))
            KillMessage(GetHandle(), WM_CHAR);
        // Characters above 255 never reach KeyPress: they pass the same checks here.
        if (message.Msg == WM_CHAR && message.WParam > 0xFF &&
            !AcceptCharacter(static_cast<char32_t>(message.WParam)))
            return;
        break;
    case WM_CUT:
    case WM_PASTE:
    case WM_CLEAR:
        // These messages change the text without passing KeyDown or KeyPress, so they ask for the
        // permission here.
        if (!CanModify()) return;
        break;
    case WM_GETDLGCODE:
        TWinControl::WndProc(message);
        // The bits are added to the inherited answer. Tab is claimed only when the container wants
        // it; otherwise a dialog keeps it for moving between controls.
        message.Result |= DLGC_WANTCHARS;
        if (container_ && container_->WantTabs()) message.Result |= DLGC_WANTTAB;
        return;
    default:
        break;
    }
    TWinControl::WndProc(message);
}

// ---------------------------------------------------------------------------------------------
// Pop-ups

TqmInplacePopupControl::TqmInplacePopupControl(TComponent* owner) : TCustomControl(owner) {}

void TqmInplacePopupControl::CreateParams(TCreateParams& params) {
    TCustomControl::CreateParams(params);
    // Outside popup mode, or without an editor, this stays an ordinary child control.
    if (!popupMode_ || !editor_) return;
    // A child window would be clipped to its parent, and the two styles exclude each other. As a
    // popup owned by the editor's form it can reach beyond the form and stays above it.
    params.Style = (params.Style & ~WS_CHILD) | WS_POPUP;
    params.ExStyle |= WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE;
    if (TCustomForm* form = GetParentForm(editor_)) params.WndParent = form->GetHandle();
}

void TqmInplacePopupControl::ClosePopup() {
    if (HandleAllocated() && IsWindowVisible(GetHandle())) {
        ShowWindow(GetHandle(), SW_HIDE);
        // The focus goes back to the editor only while the application is active, so closing does
        // not pull it away from another program.
        if (editor_ && Application->GetActive() && editor_->CanFocus()) editor_->SetFocus();
    }
    // Sent even if the window was already hidden, so that the editor's dropped-down state is
    // cleared in either case.
    if (editor_ && editor_->HandleAllocated()) PostMessage(editor_->GetHandle(), CM_POPUPCLOSED, 0, 0);
}

void TqmInplacePopupControl::ShowPopup() {
    ShowWindow(GetHandle(), SW_SHOW);
    // Keeps the form's title bar drawn as active beside the open popup.
    if (TCustomForm* form = editor_ ? GetParentForm(editor_) : nullptr)
        SendMessage(form->GetHandle(), WM_NCACTIVATE, 1, 0);
}

void TqmInplacePopupControl::Dispatch(TMessage& message) {
    if (popupMode_) {
        TCustomForm* form = editor_ ? GetParentForm(editor_) : nullptr;
        switch (message.Msg) {
        case WM_ACTIVATE:
            // LParam is the window being activated. If it is not the editor's form, the title bar
            // kept active by ShowPopup is now drawn inactive.
            if (message.WParamLo() == WA_INACTIVE && form &&
                reinterpret_cast<HWND>(message.LParam) != form->GetHandle())
                SendMessage(form->GetHandle(), WM_NCACTIVATE, 0, 0);
            break;
        case WM_KILLFOCUS:
            ClosePopup();
            // The same message goes on to the editor, whose container learns of the loss unless it
            // is the one gaining the focus.
            if (editor_) editor_->DoKillFocus(message);
            break;
        case WM_MOUSEACTIVATE:
            // A click works inside the popup without activating it, so the editor's form stays the
            // active one.
            message.Result = MA_NOACTIVATE;
            return;
        case WM_CLOSE:
            // A hiding editor closes its open pop-up: hidden, kept for the next opening.
            if (HandleAllocated()) ShowWindow(GetHandle(), SW_HIDE);
            // Returns without the inherited handling, whose default for WM_CLOSE would destroy the
            // window.
            return;
        default:
            break;
        }
    }
    TCustomControl::Dispatch(message);
}

// ---------------------------------------------------------------------------------------------
// Module routines

void KillMessage(HWND window, UINT message) {
    TMsg msg;
    // PeekMessage returns WM_QUIT whatever the filter says. Removing it would keep the program
    // from ending, so it is posted again with its exit code.
    if (PeekMessage(msg, window, message, message, PM_REMOVE) && msg.message == WM_QUIT)
        PostQuitMessage(static_cast<int>(msg.wParam));
}

namespace {
// Full stops read as the locale's date separator, so "12.3.2026" reads in any locale.
std::string DotsAsDateSeparator(std::string text) {
    std::replace(text.begin(), text.end(), '.', DateSeparator);
    return text;
}
} // namespace

TDateTime TextToDateOrToday(const std::string& text) {
    TDateTime value = 0;
    // A date-time field's text opens the calendar on its day too.
    const std::string read = DotsAsDateSeparator(text);
    // The whole part of a TDateTime is the day, so 46000.75 becomes 46000. Text that reads neither
    // as a date nor as a date with time gives today.
    return TryStrToDate(read, value) || TryStrToDateTime(read, value) ? std::trunc(value) : Date();
}

TDateTime TextToDate(const std::string& text) {
    // Reads a plain date only and, unlike TextToDateOrToday, does not fall back to today.
    return StrToDate(DotsAsDateSeparator(text));
}
