// The drop-down protocol. The popup never takes the focus from the editor: while it is open the
// editor routes the keys to it (or, typing while dropped, keeps the characters and tells the popup
// the new text), and a press on the button that is dragged into the popup carries on there.
#include "treelist/InplaceDropDownEdit.h"

#include "platform/forms/Forms.h"
#include "platform/forms/WinApi.h"
#include "treelist/InplaceButtonEdit.h"

TqmInplaceDropDownEdit::TqmInplaceDropDownEdit(TComponent* owner) : TqmInplaceMaskEdit(owner) {
    // The arrow is as wide as a vertical scroll bar; UpdateEditRect reads the width again at each
    // placement, as the system setting can change meanwhile.
    buttonWidth_ = GetSystemMetrics(SM_CXVSCROLL);
}

// Alt+Up, Alt+Down and F4 open the popup or close it accepting its value; Enter accepts and Esc
// cancels, but only while it is open. Alt+F4 is left alone, so it can still close the window. A
// key set to 0 tells DropDownKeyMessage that it was used up.
void TqmInplaceDropDownEdit::DropDownKeyDown(WORD& key, TShiftState shift) {
    const bool alt = shift.Contains(ssAlt);
    if (((key == VK_UP || key == VK_DOWN) && alt) || (key == VK_F4 && !alt)) {
        if (droppedDown_)
            CloseUp(true);
        else
            DropDown();
        key = 0;
    } else if ((key == VK_RETURN || key == VK_ESCAPE) && !alt && droppedDown_) {
        const bool accept = key == VK_RETURN;
        CloseUp(accept);
        // The Enter that closed the popup is no character for the editor or the container.
        if (accept) KillMessage(GetHandle(), WM_CHAR);
        key = 0;
    }
}

bool TqmInplaceDropDownEdit::IsButtonAt(int x, int y) {
    return IsEditButtonAt(*this, x, y);
}

TqmPopupBorder TqmInplaceDropDownEdit::GetPopupBorder() {
    return pbDefault;
}

bool TqmInplaceDropDownEdit::GetImmediatePopup() {
    return false;
}

TRect TqmInplaceDropDownEdit::GetButtonRect() {
    return EditButtonRect(*this, buttonWidth_);
}

bool TqmInplaceDropDownEdit::IsButtonHit(const TPoint& point) {
    return PtInRect(GetButtonRect(), point);
}

TRect TqmInplaceDropDownEdit::GetNativeRect() const {
    TRect rect = GetClientRect();
    // The button's place depends on the border, answered by (non-const) virtual operations.
    rect.Right = std::max(const_cast<TqmInplaceDropDownEdit*>(this)->GetButtonRect().Left, 0);
    return rect;
}

void TqmInplaceDropDownEdit::UpdateEditRect() {
    buttonWidth_ = GetSystemMetrics(SM_CXVSCROLL);
    // The order matters: the width fixes where the button strip lies, the native window is then
    // fitted beside it, and the text rectangle is set last within those bounds.
    SetWidth(CalcEditWidth(buttonWidth_));
    UpdateNativeRect();
    SetTextRectBesideButton(*this, buttonWidth_);
}

void TqmInplaceDropDownEdit::ActivateByMouseDown(int x, int y) {
    if (!IsButtonAt(x, y) || droppedDown_) return;
    // The press arrived at the container, so it is moved into the editor's coordinates (x 150 with
    // the editor at 100 becomes 50) and replayed as the editor's own press. It then takes the same
    // way through WndProc and PressButton as a direct one.
    const TPoint point = Point(x - GetLeft(), y - GetTop());
    Perform(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(static_cast<WORD>(point.X), static_cast<WORD>(point.Y)));
}

void TqmInplaceDropDownEdit::ActivateByClick() {
    if (GetWholeAreaIsButton() && !droppedDown_) DropDown();
}

// The editor's own choice of border wins; only pbDefault falls back to the container's look.
bool TqmInplaceDropDownEdit::IsPopupFlat() {
    switch (GetPopupBorder()) {
    case pbSingle:
        return true;
    case pbFrame3D:
        return false;
    default:
        return TqmInplaceMaskEdit::IsPopupFlat();
    }
}

// Asks the window itself and not droppedDown_, because the popup can be hidden before the flag is
// cleared, for instance until CM_POPUPCLOSED arrives.
bool TqmInplaceDropDownEdit::IsPopupShowing() const {
    return popupWindow_ && popupWindow_->HandleAllocated() && IsWindowVisible(popupWindow_->GetHandle());
}

bool TqmInplaceDropDownEdit::IsFocused() {
    // Focus inside the showing popup still counts as the editor's.
    return Focused() || (IsPopupShowing() && popupWindow_->Focused());
}

void TqmInplaceDropDownEdit::AfterShowEdit() {
    // Posted and not called, so the popup opens after SetEditBounds has finished placing the
    // editor.
    if (GetImmediatePopup()) PostMessage(GetHandle(), CM_IMMEDIATEPOPUP, 0, 0);
}

void TqmInplaceDropDownEdit::ShowEdit() {
    droppedDown_ = false;
    TqmInplaceMaskEdit::ShowEdit();
}

void TqmInplaceDropDownEdit::HideEdit() {
    // The popup is only asked to close, without CloseUp, so nothing is accepted from it here. A
    // TqmInplacePopupControl in popup mode answers WM_CLOSE by hiding and keeps its window for the
    // next opening.
    if (droppedDown_ && popupWindow_ && popupWindow_->HandleAllocated())
        PostMessage(popupWindow_->GetHandle(), WM_CLOSE, 0, 0);
    droppedDown_ = false;
    TqmInplaceMaskEdit::HideEdit();
}

void TqmInplaceDropDownEdit::PlacePopup(TWinControl* popup) {
    TRect editor;
    GetWindowRect(GetHandle(), editor);
    TRect area;
    SystemParametersInfo(SPI_GETWORKAREA, 0, &area, 0);
    const int width = popup->GetWidth(), height = popup->GetHeight();
    int x = editor.Left, y = editor.Bottom;
    // The right edge is checked last and so wins over the left one. With a work area ending at
    // 1920, a popup 200 wide at x 1850 moves to 1720.
    if (x < area.Left) x = area.Left;
    if (x + width > area.Right) x = area.Right - width;
    // With the work area ending at 1040 and the editor from 1000 to 1020, a popup 200 high would
    // reach 1220, so it goes above, at 800.
    if (y + height > area.Bottom) y = editor.Top - height;
    popup->SetBounds(x, y, width, height);
}

void TqmInplaceDropDownEdit::ShowPopupWindow(TWinControl* popup) {
    if (auto* control = dynamic_cast<TqmInplacePopupControl*>(popup)) {
        control->ShowPopup();
        return;
    }
    popup->HandleNeeded();
    ShowWindow(popup->GetHandle(), SW_SHOWNA);
    // Keeps the form's title bar drawn as active while the popup shows; ShowPopup does the same
    // for the controls handled above.
    if (TCustomForm* form = GetParentForm(this)) SendMessage(form->GetHandle(), WM_NCACTIVATE, 1, 0);
}

void TqmInplaceDropDownEdit::SetPressed(bool value) {
    if (value == pressed_) return;
    pressed_ = value;
    if (HandleAllocated()) {
        const TRect button = GetButtonRect();
        // Only the button strip is repainted, and without erasing, so the text does not flicker.
        InvalidateRect(GetHandle(), &button, false);
    }
}

void TqmInplaceDropDownEdit::StopTracking() {
    if (!tracking_) return;
    // Cleared before the capture is released: ReleaseCapture sends WM_CAPTURECHANGED, which comes
    // back here and must find nothing left to do.
    tracking_ = false;
    if (GetCapture() == GetHandle()) ReleaseCapture();
    SetPressed(false);
}

void TqmInplaceDropDownEdit::PressButton(const TPoint& point) {
    if (!Focused() && CanFocus()) ::SetFocus(GetHandle());
    if (popupWindow_ && droppedDown_) {
        // A second press closes the popup without accepting. When the popup handles its own keys
        // and focus, the press leaves it as it is.
        if (handleDropDownKeys_) CloseUp(false);
        return;
    }
    // Capture and the pressed look come before DropDown, so that a drag from the button towards
    // the opened popup already reaches TrackMouse.
    SetCapture(GetHandle());
    tracking_ = true;
    SetPressed(IsClickArea(point));
    DropDown();
}

void TqmInplaceDropDownEdit::TrackMouse(const TPoint& point) {
    SetPressed(IsClickArea(point));
    if (!IsPopupShowing()) return;
    // Dragged from the button into the popup: the popup takes over as if pressed there.
    const TPoint inPopup = popupWindow_->ScreenToClient(ClientToScreen(point));
    if (!PtInRect(popupWindow_->GetClientRect(), inPopup)) return;
    // The editor gives up the capture first, leaving the popup free to take it on the press sent
    // next.
    StopTracking();
    SendMessage(popupWindow_->GetHandle(), WM_LBUTTONDOWN, 0,
                MAKELPARAM(static_cast<WORD>(inPopup.X), static_cast<WORD>(inPopup.Y)));
}

// The drop-down keys come first, whether the popup is open or not. With no popup showing, the rest
// goes back to the ordinary handling; otherwise nothing more reaches the editor except the edits
// made here.
bool TqmInplaceDropDownEdit::DropDownKeyMessage(TMessage& message) {
    const bool keyDown = message.Msg == WM_KEYDOWN || message.Msg == WM_SYSKEYDOWN;
    if (keyDown) {
        WORD key = static_cast<WORD>(message.WParam);
        DropDownKeyDown(key, KeyDataToShiftState(message.LParam));
        if (key == 0) return true;
    }
    if (!droppedDown_ || !IsPopupShowing()) return false;
    if (!typeWhileDropped_) {
        message.Result = SendMessage(popupWindow_->GetHandle(), message.Msg, message.WParam, message.LParam);
        return true;
    }
    if (message.Msg == WM_CHAR || (keyDown && (message.WParam == VK_BACK || message.WParam == VK_DELETE))) {
        // The editor changes its text first, so that the popup is told the result and not the
        // state before the key.
        TqmInplaceMaskEdit::WndProc(message);
        PopupTextChanged(GetText());
    } else if (keyDown && message.WParam >= VK_PRIOR && message.WParam <= VK_DOWN) {
        message.Result = SendMessage(popupWindow_->GetHandle(), message.Msg, message.WParam, message.LParam);
    }
    // Keys of neither group, such as Tab, are swallowed too. The key-down of a letter ends here
    // without harm, since its WM_CHAR arrives separately.
    return true;
}

void TqmInplaceDropDownEdit::WndProc(TMessage& message) {
    switch (message.Msg) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_CHAR:
        if (handleDropDownKeys_ && DropDownKeyMessage(message)) return;
        break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        if (!IsClickArea(MessagePoint(message))) break;
        // The inherited handler, which normally resets this time, is not reached for a press on
        // the button.
        SetActivationTime(0);
        PressButton(MessagePoint(message));
        return;
    case WM_MOUSEMOVE:
        if (!tracking_) break;
        TrackMouse(MessagePoint(message));
        return;
    case WM_LBUTTONUP:
        if (!tracking_) break;
        StopTracking();
        return;
    case WM_CANCELMODE:
    case WM_CAPTURECHANGED:
        // Whoever takes the capture away ends the press, so the button does not stay drawn as
        // pushed.
        StopTracking();
        break;
    case CM_POPUPCLOSED:
        // Posted by the popup's ClosePopup; without it the next press would take the popup for
        // open.
        droppedDown_ = false;
        return;
    case CM_IMMEDIATEPOPUP:
        DropDown();
        return;
    case CM_CANCELMODE: {
        auto* sender = reinterpret_cast<TControl*>(message.LParam);
        // Mouse activity in the editor or its own popup keeps the popup open; any other sender
        // closes it without accepting.
        if (sender != this && sender != popupWindow_) CloseUp(false);
        break;
    }
    case WM_KILLFOCUS:
        TqmInplaceMaskEdit::WndProc(message);
        CloseUp(false);
        return;
    case WM_ERASEBKGND:
        // The strip is left out because PaintWindow draws the whole button itself; the result of 1
        // tells Windows that the background is done.
        EraseBesideButton(*this, reinterpret_cast<HDC>(message.WParam), GetButtonRect());
        message.Result = 1;
        return;
    case WM_SETCURSOR:
        if (SetButtonCursor(*this, GetButtonRect(), false)) {
            message.Result = 1;
            return;
        }
        break;
    default:
        break;
    }
    TqmInplaceMaskEdit::WndProc(message);
}

void TqmInplaceDropDownEdit::PaintWindow(HDC dc) {
    TRect button = GetButtonRect();
    DrawFrameControl(dc, button, DFC_SCROLL,
                     DFCS_SCROLLCOMBOBOX | (pressed_ ? UINT{DFCS_PUSHED | DFCS_FLAT} : UINT{0}));
    // With the strip cut out of the clipping region, the inherited painting cannot cover the
    // button just drawn.
    ExcludeClipRect(dc, button.Left, button.Top, button.Right, button.Bottom);
    TqmInplaceMaskEdit::PaintWindow(dc);
}
