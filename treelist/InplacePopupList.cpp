// The drop-down lists' popup behaviour. The editor keeps the focus, so the list never lets its
// native widget take a press on an item (that would move the focus and close the popup); it
// selects the item itself.
#include "treelist/InplacePopupList.h"

#include "platform/forms/WinApi.h"
#include "treelist/InplaceDropDownEdit.h"

#include <algorithm>

// The list starts out as a child control style. WS_CHILD must go because a window cannot be child
// and popup at once, and as a child the list would be cut off at its parent's edges.
void TPopupListHandling::AddStyles(TCreateParams& params, bool flat) {
    params.Style =
        (params.Style & ~static_cast<DWORD>(WS_CHILD)) | WS_POPUP | (flat ? WS_BORDER : WS_DLGFRAME);
    params.ExStyle |= WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE;
    if (!flat) params.ExStyle |= WS_EX_CLIENTEDGE;
    params.WindowClassStyle |= CS_SAVEBITS;
}

// Works out a target index and clamps it, so keys stop at the ends. With nothing selected (-1),
// Down gives 0, and Up gives -2, which the clamp also turns into 0.
void TPopupListHandling::MoveSelection(TCustomListBox& list, WORD key) {
    const int count = list.GetCount();
    if (count == 0) return;
    // A page is one row less than fits, to keep a row in common: 100 pixels at 16 a row is 6, so
    // 5. Both max calls keep the divisor and the step at 1 or more.
    const int page = std::max(list.GetClientHeight() / std::max(list.GetItemHeight(), 1) - 1, 1);
    const int current = list.GetItemIndex();
    int next = current;
    switch (key) {
    case VK_UP:
    case VK_LEFT:
        next = current - 1;
        break;
    case VK_DOWN:
    case VK_RIGHT:
        next = current + 1;
        break;
    case VK_PRIOR:
        next = current - page;
        break;
    case VK_NEXT:
        next = current + page;
        break;
    case VK_HOME:
        next = 0;
        break;
    case VK_END:
        next = count - 1;
        break;
    default:
        return;
    }
    list.SetItemIndex(std::clamp(next, 0, count - 1));
}

// A point on no item leaves the selection alone, so dragging off the items keeps the last one
// reached.
void TPopupListHandling::SelectAt(TCustomListBox& list, const TPoint& point) {
    if (const int index = list.ItemAtPos(point, true); index >= 0) list.SetItemIndex(index);
}

bool TPopupListHandling::Dispatch(TCustomListBox& list, TMessage& message) {
    const TPoint point = Point(message.LParamLo(), message.LParamHi());
    switch (message.Msg) {
    case WM_MOUSEACTIVATE:
        message.Result = MA_NOACTIVATE;
        return true;
    case WM_CLOSE:
        if (list.HandleAllocated()) ShowWindow(list.GetHandle(), SW_HIDE);
        return true;
    case WM_KEYDOWN:
        MoveSelection(list, static_cast<WORD>(message.WParam));
        return true;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        // A press beside the items (the scroll bar) goes to the native widget, without the focus.
        if (list.ItemAtPos(point, true) < 0) {
            list.DefaultHandler(message);
            return true;
        }
        tracking_ = true;
        SelectAt(list, point);
        // Capture keeps the moves and the release coming here after the pointer has left the list.
        SetCapture(list.GetHandle());
        return true;
    case WM_MOUSEMOVE:
        if (!tracking_) return false;
        SelectAt(list, point);
        return true;
    case WM_LBUTTONUP: {
        if (!tracking_) return false;
        // Cleared before the capture is released and the editor called, so neither can find a
        // press still in progress.
        tracking_ = false;
        if (GetCapture() == list.GetHandle()) ReleaseCapture();
        if (editor_) editor_->CloseUp(PtInRect(list.GetClientRect(), point));
        return true;
    }
    // Losing the capture ends the drag without closing the popup. The answer is false so the
    // message still gets its normal handling.
    case WM_CAPTURECHANGED:
        tracking_ = false;
        return false;
    default:
        return false;
    }
}
