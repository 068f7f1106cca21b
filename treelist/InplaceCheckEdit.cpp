// The check box editor. With a 3-D border the box fills a square of the cell's height; without
// it the box is the system check box's size with a flat frame in the button shadow colour,
// centred in that square.
#include "treelist/InplaceCheckEdit.h"

#include "platform/forms/WinApi.h"
#include "platform/graphics/GraphicsObjects.h"

#include <algorithm>

TqmInplaceCheckEdit::TqmInplaceCheckEdit(TComponent* owner) : TqmInplaceEdit(owner) {
    // Mouse capture keeps the moves and the release coming when the pointer leaves the box, and
    // MouseMove and MouseUp rely on that to follow a press to its end.
    SetControlStyle({csCaptureMouse, csClickEvents, csOpaque});
}

TColor TqmInplaceCheckEdit::GetCheckColor() {
    return GetColor();
}

// Without a descendant's answer each text counts as grayed, drawn in the style
// GetShowNullFieldStyle gives.
int TqmInplaceCheckEdit::GetStateByText(const std::string& text) {
    return 2;
}

bool TqmInplaceCheckEdit::GetBorder3D() {
    return false;
}

TqmShowNullFieldStyle TqmInplaceCheckEdit::GetShowNullFieldStyle() {
    return nsGrayedChecked;
}

void TqmInplaceCheckEdit::SetBorderStyle(int value) {
    // SetEditBounds sets the border at every placement, so an unchanged value must return here or
    // each move of the editor would rebuild its window.
    if (value == borderStyle_) return;
    borderStyle_ = value;
    RecreateWnd();
}

void TqmInplaceCheckEdit::InitEditor() {
    TqmInplaceEdit::InitEditor();
    // This has to follow the inherited call, which clears the text.
    SetText(GetEditingText());
}

void TqmInplaceCheckEdit::ActivateByClick() {
    ToggleUnlessReadOnly();
}

// Space, a finished click and the activating click all toggle through here. Read-only is this
// editor's own flag, not the container's answer as in the base, and Toggle does nothing until a
// descendant gives it a meaning.
void TqmInplaceCheckEdit::ToggleUnlessReadOnly() {
    if (!GetReadOnly()) Toggle();
    Invalidate();
}

void TqmInplaceCheckEdit::TextChanged() {
    TqmInplaceEdit::TextChanged();
    // The box is drawn from the text, so a new text may mean a new state.
    Invalidate();
}

void TqmInplaceCheckEdit::SetPressed(bool value) {
    if (value == pressed_) return;
    pressed_ = value;
    Invalidate();
}

void TqmInplaceCheckEdit::KeyDown(WORD& key, TShiftState shift) {
    if (key == VK_SPACE) {
        SetPressed(true);
        key = 0;
        return;
    }
    // The key is not cleared, so the arrow still goes through the inherited handling after the
    // column move.
    if (key == VK_LEFT || key == VK_RIGHT) MoveColumnFocus(key == VK_LEFT);
    TqmInplaceEdit::KeyDown(key, shift);
}

void TqmInplaceCheckEdit::KeyUp(WORD& key, TShiftState shift) {
    // Also a release whose press opened the editor: Space on a cell toggles it at once.
    if (key == VK_SPACE) {
        SetPressed(false);
        ToggleUnlessReadOnly();
        key = 0;
        return;
    }
    TqmInplaceEdit::KeyUp(key, shift);
}

void TqmInplaceCheckEdit::KeyPress(char& key) {
    // The Space of a toggle types nothing.
    if (key == ' ') {
        // Cleared before the inherited call, which would hand the Space to the container first.
        key = 0;
        return;
    }
    TqmInplaceEdit::KeyPress(key);
}

void TqmInplaceCheckEdit::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    if (button == mbLeft) {
        tracking_ = true;
        SetPressed(true);
    }
    TqmInplaceEdit::MouseDown(button, shift, x, y);
}

void TqmInplaceCheckEdit::MouseMove(TShiftState shift, int x, int y) {
    // While the button is held, the box looks pressed only with the pointer over it; pressed_ thus
    // also records whether a release now would toggle.
    if (tracking_) SetPressed(PtInRect(GetClientRect(), Point(x, y)));
    TqmInplaceEdit::MouseMove(shift, x, y);
}

void TqmInplaceCheckEdit::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    if (button == mbLeft && tracking_) {
        tracking_ = false;
        // Read before SetPressed(false) clears it: a release outside the box ends the tracking
        // without a toggle.
        const bool toggle = pressed_;
        SetPressed(false);
        if (toggle) ToggleUnlessReadOnly();
    }
    TqmInplaceEdit::MouseUp(button, shift, x, y);
}

void TqmInplaceCheckEdit::WndProc(TMessage& message) {
    switch (message.Msg) {
    case WM_GETDLGCODE:
        TqmInplaceEdit::WndProc(message);
        // The inherited answer is kept and only widened, so that a dialog leaves the arrows and
        // the other keys to KeyDown.
        message.Result |= DLGC_WANTARROWS | DLGC_WANTALLKEYS;
        return;
    case WM_CANCELMODE:
        // With tracking ended, a later release of the button no longer toggles.
        tracking_ = false;
        SetPressed(false);
        break;
    default:
        break;
    }
    TqmInplaceEdit::WndProc(message);
}

void TqmInplaceCheckEdit::PaintWindow(HDC dc) {
    TRect rect = GetClientRect();
    HBRUSH background = CreateSolidBrush(ColorToRGB(GetCheckColor()));
    FillRect(dc, rect, background);
    DeleteObject(background);
    InflateRect(rect, -1, -1);
    // The side is the height left inside a 1-pixel margin. A client area of 60 by 18 leaves 58 by
    // 16, so the square is 16 wide and starts at 1 + (58 - 16) / 2 = 22.
    const int side = std::max(rect.Height(), 0);
    const TRect square = Bounds(rect.Left + (rect.Width() - side) / 2, rect.Top, side, side);

    DrawCheckBox(dc, square, GetStateByText(GetText()), GetShowNullFieldStyle(), GetBorder3D(), pressed_);
}

void DrawCheckBox(HDC dc, const TRect& square, int state, TqmShowNullFieldStyle nullStyle, bool border3D,
                  bool pressed) {
    UINT flags = DFCS_BUTTONCHECK;
    switch (state) {
    case 1:
        flags |= DFCS_CHECKED;
        break;
    case 2:
        // DFCS_BUTTONCHECK has no bits of its own, so adding this flag turns the box into the
        // three-state kind. With nsUnchecked no further flag follows and the box stays empty.
        flags |= DFCS_BUTTON3STATE;
        if (nullStyle == nsInactive) flags |= DFCS_INACTIVE;
        if (nullStyle == nsGrayedChecked) flags |= DFCS_CHECKED;
        break;
    default:
        break;
    }
    if (pressed) flags |= DFCS_PUSHED;
    if (!border3D) flags |= DFCS_FLAT;

    if (border3D) {
        TRect whole = square;
        DrawFrameControl(dc, whole, DFC_BUTTON, flags);
        return;
    }
    // The system check box, centred in the square.
    const int width = std::min(GetSystemMetrics(SM_CXMENUCHECK), square.Width());
    const int height = std::min(GetSystemMetrics(SM_CYMENUCHECK), square.Height());
    // A 12-pixel system box in a 16-pixel square starts 2 pixels in on each side; the min above
    // keeps a larger system box within a small square.
    TRect box = Bounds(square.Left + (square.Width() - width) / 2,
                       square.Top + (square.Height() - height) / 2, width, height);
    DrawFrameControl(dc, box, DFC_BUTTON, flags);
    // Drawn after the box, so that the frame lies over its outermost pixels.
    FrameRect(dc, box, GetSysColorBrush(COLOR_BTNSHADOW));
}
