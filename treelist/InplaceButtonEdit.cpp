// The button editor. The text's native window covers only the part left of the button strip, so
// the editor paints the button itself and takes every press on it.
#include "treelist/InplaceButtonEdit.h"

#include "platform/forms/Forms.h"
#include "platform/forms/WinApi.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/GraphicsObjects.h"
#include "treelist/DrawUtils.h"

#include <algorithm>

// ---------------------------------------------------------------------------------------------
// The button strip

TRect EditButtonRect(TqmInplaceEdit& editor, int buttonWidth) {
    // The strip is aligned to the right of the client area. For a client of 100 x 20 and a button
    // of 16, border style 1 gives 83, 1, 99, 19, and other styles give 84, 0, 100, 20.
    TRect rect = editor.GetClientRect();
    if (editor.GetBorderStyle() == 1) InflateRect(rect, -1, -1);
    rect.Left = rect.Right - buttonWidth;
    return rect;
}

void SetTextRectBesideButton(TqmInplaceTextEdit& editor, int buttonWidth) {
    // The text rectangle belongs to the native edit window, so there is nothing to set before that
    // window exists.
    if (!editor.HandleAllocated()) return;
    const bool single = editor.GetBorderStyle() == 1;
    TRect rect =
        Rect(single ? 1 : 2, single ? 2 : 1, editor.GetWidth() - 2 - buttonWidth, editor.GetHeight());
    // EM_SETRECTNP sets the rectangle without redrawing the text, unlike EM_SETRECT. The caret may
    // end up outside the narrower area, so it is scrolled back into view afterwards.
    editor.Perform(EM_SETRECTNP, 0, reinterpret_cast<LPARAM>(&rect));
    editor.Perform(EM_SCROLLCARET);
}

// Takes the point in the coordinates of the editor's parent, hence the subtraction of the editor's
// own position, and refuses unless the button is always shown.
bool IsEditButtonAt(TqmInplaceEdit& editor, int x, int y) {
    if (!editor.IsShowButtonAlways()) return false;
    return PtInRect(editor.GetButtonRect(), Point(x - editor.GetLeft(), y - editor.GetTop()));
}

void EraseBesideButton(TqmInplaceEdit& editor, HDC dc, const TRect& button) {
    TRect rect = editor.GetClientRect();
    // Stops at the button so that it is not wiped before each repaint. A button covering the whole
    // client area leaves an empty rectangle.
    rect.Right = std::min(rect.Right, button.Left);
    HBRUSH brush = CreateSolidBrush(ColorToRGB(editor.GetColor()));
    FillRect(dc, rect, brush);
    DeleteObject(brush);
}

// Shows the arrow over the button, or anywhere when always is set. On true the caller has to
// report the message as handled, or the default handling would set the text cursor again.
bool SetButtonCursor(TqmInplaceEdit& editor, const TRect& button, bool always) {
    TPoint point;
    GetCursorPos(point);
    if (!always && !PtInRect(button, editor.ScreenToClient(point))) return false;
    SetCursor(Screen->GetCursors(crArrow));
    return true;
}

TPoint MessagePoint(const TMessage& message) {
    return Point(message.LParamLo(), message.LParamHi());
}

// ---------------------------------------------------------------------------------------------
// TqmInplaceButtonEdit

TqmInplaceButtonEdit::TqmInplaceButtonEdit(TComponent* owner) : TqmInplaceMaskEdit(owner) {
    // Only a starting value: UpdateEditRect reads the metric again, or takes the whole client
    // width in button-only mode.
    buttonWidth_ = GetSystemMetrics(SM_CXVSCROLL);
}

// For points in the parent's coordinates; IsButtonHit below answers the same question for points
// in the editor's own client area.
bool TqmInplaceButtonEdit::IsButtonAt(int x, int y) {
    return HasButton() && IsEditButtonAt(*this, x, y);
}

TShortCut TqmInplaceButtonEdit::GetClickKey() {
    return ShortCut(VK_RETURN, TShiftState{ssCtrl});
}

TqmEditButtonStyle TqmInplaceButtonEdit::GetEditButtonStyle() {
    return ebsEllipsis;
}

TBitmap* TqmInplaceButtonEdit::GetGlyph() {
    return nullptr;
}

bool TqmInplaceButtonEdit::GetHideEditCursor() {
    return false;
}

// What the editor asks for; buttonOnly_ is what is in force, set by InitEditor only if there is a
// button as well.
bool TqmInplaceButtonEdit::GetButtonOnly() {
    return false;
}

TRect TqmInplaceButtonEdit::GetButtonRect() {
    if (buttonOnly_) return GetClientRect();
    if (!HasButton()) return TqmInplaceMaskEdit::GetButtonRect();
    return EditButtonRect(*this, buttonWidth_);
}

bool TqmInplaceButtonEdit::IsButtonHit(const TPoint& point) {
    return HasButton() && PtInRect(GetButtonRect(), point);
}

TRect TqmInplaceButtonEdit::GetNativeRect() const {
    TRect rect = GetClientRect();
    // In button-only mode the text gets no room at all. Otherwise it ends where the button starts,
    // held at 0 when the editor is narrower than the button: a client 10 wide with a button of 16
    // would give -6.
    if (buttonOnly_) return Rect(0, 0, 0, 0);
    // The button's place depends on the border, which the editor answers through its (non-const)
    // virtual operations.
    if (HasButton()) rect.Right = std::max(const_cast<TqmInplaceButtonEdit*>(this)->GetButtonRect().Left, 0);
    return rect;
}

void TqmInplaceButtonEdit::UpdateEditRect() {
    if (HasButton() && !buttonOnly_) {
        buttonWidth_ = GetSystemMetrics(SM_CXVSCROLL);
        // The order matters: the new width moves the button's left edge, and both the native
        // window and the text rectangle are laid out from it.
        SetWidth(CalcEditWidth(buttonWidth_));
        UpdateNativeRect();
        SetTextRectBesideButton(*this, buttonWidth_);
    } else {
        buttonWidth_ = buttonOnly_ ? GetClientWidth() : GetSystemMetrics(SM_CXVSCROLL);
        UpdateNativeRect();
        TqmInplaceMaskEdit::UpdateEditRect();
    }
    // A hidden caret makes the text read-only too.
    Perform(EM_SETREADONLY, GetHideEditCursor() ? 1 : 0);
}

void TqmInplaceButtonEdit::ActivateByMouseDown(int x, int y) {
    if (!IsButtonAt(x, y)) return;
    const TPoint point = Point(x - GetLeft(), y - GetTop());
    // Replays the container's press as the editor's own, in client coordinates, so WndProc starts
    // the same tracking as for a direct press.
    Perform(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(static_cast<WORD>(point.X), static_cast<WORD>(point.Y)));
}

void TqmInplaceButtonEdit::InitEditor() {
    buttonStyle_ = GetEditButtonStyle();
    // Style and mode are settled before the inherited initialisation, since a change of mode
    // recreates the window.
    SetButtonOnly(GetButtonOnly() && HasButton());
    TqmInplaceMaskEdit::InitEditor();
}

void TqmInplaceButtonEdit::SetButtonOnly(bool value) {
    if (value == buttonOnly_) return;
    buttonOnly_ = value;
    RecreateWnd();
}

void TqmInplaceButtonEdit::SetPressed(bool value) {
    if (value == pressed_) return;
    pressed_ = value;
    if (HandleAllocated()) {
        const TRect button = GetButtonRect();
        // Only the button is repainted, and without erasing the background first.
        InvalidateRect(GetHandle(), &button, false);
    }
}

void TqmInplaceButtonEdit::StopTracking() {
    if (!tracking_) return;
    // Cleared before the capture is released, because ReleaseCapture sends WM_CAPTURECHANGED,
    // which comes back here and must find nothing to do. The capture is released only if this
    // window still holds it.
    tracking_ = false;
    if (GetCapture() == GetHandle()) ReleaseCapture();
    SetPressed(false);
}

void TqmInplaceButtonEdit::KeyDown(WORD& key, TShiftState shift) {
    // Before the editor hands Enter to the container: the click key is Ctrl+Enter.
    if (HasButton() && key != 0 && ShortCut(key, shift) == GetClickKey() && !GetReadOnly()) {
        DoButtonClick();
        // Removes the character message the key press has queued, so Ctrl+Enter does not also
        // arrive as typed input.
        KillMessage(GetHandle(), WM_CHAR);
        key = 0;
        return;
    }
    if (buttonOnly_ && (key == VK_LEFT || key == VK_RIGHT)) MoveColumnFocus(key == VK_LEFT);
    TqmInplaceMaskEdit::KeyDown(key, shift);
}

void TqmInplaceButtonEdit::KeyPress(char& key) {
    // Swallows printable characters, as there is no text to type into; control characters go on.
    // The cast keeps codes from 128 up from counting as negative where char is signed.
    if (buttonOnly_ && static_cast<unsigned char>(key) >= 32) {
        key = 0;
        return;
    }
    TqmInplaceMaskEdit::KeyPress(key);
}

// Button handling comes first: a case that returns has dealt with the message, one that breaks
// passes it on to the mask editor. Without a button everything goes straight there.
void TqmInplaceButtonEdit::WndProc(TMessage& message) {
    if (HasButton()) {
        switch (message.Msg) {
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
            if (!IsButtonHit(MessagePoint(message))) break;
            SetActivationTime(0);
            if (!Focused() && CanFocus()) ::SetFocus(GetHandle());
            // The capture brings moves and the release here even outside the editor, so the button
            // can pop up and down as the mouse leaves and returns.
            SetCapture(GetHandle());
            tracking_ = true;
            SetPressed(true);
            return;
        case WM_MOUSEMOVE:
            if (!tracking_) break;
            SetPressed(IsButtonHit(MessagePoint(message)));
            return;
        case WM_LBUTTONUP:
            if (!tracking_) break;
            {
                // Read before StopTracking, which resets pressed_. The click runs last, when the
                // capture is already released.
                const bool click = pressed_;
                StopTracking();
                if (click && !GetReadOnly()) DoButtonClick();
            }
            return;
        case WM_CANCELMODE:
        case WM_CAPTURECHANGED:
            // Losing the capture ends the press without a click.
            StopTracking();
            break;
        case WM_ERASEBKGND:
            EraseBesideButton(*this, reinterpret_cast<HDC>(message.WParam), GetButtonRect());
            message.Result = 1;
            return;
        case WM_SETCURSOR:
            if (SetButtonCursor(*this, GetButtonRect(), GetHideEditCursor())) {
                message.Result = 1;
                return;
            }
            break;
        case WM_PAINT:
            // Drops the selection before painting, so no highlight shows in text whose cursor is
            // hidden.
            if (GetHideEditCursor() && GetSelLength() > 0) Deselect();
            break;
        case WM_GETDLGCODE:
            // The inherited answer comes first because the arrow-key flag is added to its result.
            TqmInplaceMaskEdit::WndProc(message);
            message.Result |= DLGC_WANTARROWS;
            return;
        default:
            break;
        }
    }
    TqmInplaceMaskEdit::WndProc(message);
}

void TqmInplaceButtonEdit::PaintWindow(HDC dc) {
    if (HasButton()) {
        const TRect button = GetButtonRect();
        PaintButton(dc, button);
        // With the button painted, its area is cut out of the clip region so the inherited
        // painting cannot cover it.
        ExcludeClipRect(dc, button.Left, button.Top, button.Right, button.Bottom);
    }
    TqmInplaceMaskEdit::PaintWindow(dc);
}

void TqmInplaceButtonEdit::PaintButton(HDC dc, TRect rect) {
    if (buttonStyle_ == ebsDown) {
        DrawFrameControl(dc, rect, DFC_SCROLL,
                         DFCS_SCROLLCOMBOBOX | (pressed_ ? UINT{DFCS_PUSHED | DFCS_FLAT} : UINT{0}));
        return;
    }
    DrawEdge(dc, rect, EDGE_RAISED, BF_RECT | BF_MIDDLE | (pressed_ ? UINT{BF_FLAT} : UINT{0}));
    if (buttonStyle_ == ebsGlyph) {
        TBitmap* glyph = GetGlyph();
        if (!glyph) return;
        // Keeps the glyph inside the 2-pixel raised edge; a pressed button moves it one pixel
        // right and down.
        InflateRect(rect, -2, -2);
        if (pressed_) OffsetRect(rect, 1, 1);
        DrawTransparentBitmap(dc, GetSysColorBrush(COLOR_BTNFACE), rect, glyph);
        return;
    }
    // Three black squares, the middle one centred.
    const int side = std::clamp(rect.Width() / 8, 1, 2);
    const int shift = pressed_ ? 1 : 0;
    // For a button 16 wide at 0 the side is 2 and the middle square starts at 7, so the three
    // start at 3, 7 and 11 with gaps of 2 between them. Pressed, all move by one pixel.
    const int left = rect.Left + rect.Width() / 2 + shift - 1;
    const int top = rect.Top + rect.Height() / 2 + shift - 1;
    HBRUSH black = CreateSolidBrush(0);
    for (int i = -1; i <= 1; ++i)
        FillRect(dc, Bounds(left + i * 2 * side, top, side, side), black);
    DeleteObject(black);
}
