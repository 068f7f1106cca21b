// Dragging nodes: the class library's drag and drop with the tree list's additions. Hovering over
// an expand button expands the node after a while, hovering at the top or bottom row scrolls,
// and the keypad's plus and minus expand or collapse the node under the pointer.
#include "platform/forms/WinApi.h"
#include "treelist/qmTL.h"

namespace {

// Timer ids of the control's window: the drag scroll and the drag expand.
constexpr UINT_PTR DragScrollTimerId = 1;
constexpr UINT_PTR DragExpandTimerId = 101;
constexpr UINT DragScrollInterval = 100;

} // namespace

void TCustomqmTreeList::DoBeginDragNode(TqmTreeListNode* node) {
    if (OnBeginDragNode) OnBeginDragNode(this, node);
}

void TCustomqmTreeList::StopDragTimers() {
    if (!HandleAllocated()) return;
    KillTimer(GetHandle(), DragScrollTimerId);
    KillTimer(GetHandle(), DragExpandTimerId);
    dragScrollDirection_ = 0;
    expandCandidate_ = nullptr;
}

void TCustomqmTreeList::DoStartDrag(TDragObject*& dragObject) {
    HideEditor();
    KillShowEditorTimer();
    StopDragTimers();
    SetDragCursor(GetSelectedCount() > 1 ? crMultiDrag : crDrag);
    TCustomqmContainer::DoStartDrag(dragObject);
    TqmTreeListNode* node = dragNode_;
    if (!node) {
        const TPoint point = ScreenToClient(Mouse->GetCursorPos());
        node = GetNodeAt(point.X, point.Y);
    }
    if (!node) return;
    dragNode_ = node;
    DoBeginDragNode(node);
    SetFocusedNodeColumn(node, focusedColumn_, false);
    SetState(tsNodeDrag);
}

void TCustomqmTreeList::DragOver(TObject* source, int x, int y, TDragState state, bool& accept) {
    TCustomqmContainer::DragOver(source, x, y, state, accept);
    if (state_ != tsNodeDrag && !GetDragObject()) return;
    StopDragTimers();
    if (state == dsDragLeave) return;
    TqmTreeListHitInfo hit;
    CalcHitInfo(Point(x, y), hit);
    if (!hit.Node) return;
    if (hit.HitTest == htButton && optionsEx_.Contains(tlxDragExpand)) {
        expandCandidate_ = hit.Node;
        SetTimer(GetHandle(), DragExpandTimerId, static_cast<UINT>(waitForExpandNodeTime_));
    }
    const int column = hit.Header >= 0 ? GetHeaderVisibleIndex(hit.Header) : focusedColumn_;
    SetFocusedNodeColumn(
        hit.Node, !IsRowSelect() && optionsEx_.Contains(tlxDragScroll) ? column : focusedColumn_, false);
    if (!optionsEx_.Contains(tlxDragScroll)) return;
    const int position = GetAbsoluteIndex(hit.Node);
    const int top = GetTopIndex();
    if (hit.Node == top_ && !IsFirstNode(hit.Node))
        dragScrollDirection_ = -1;
    else if (position >= top + pageRowCount_ - 1 && !IsLastNode(hit.Node))
        dragScrollDirection_ = 1;
    if (dragScrollDirection_ != 0) SetTimer(GetHandle(), DragScrollTimerId, DragScrollInterval);
}

void TCustomqmTreeList::DoEndDrag(TObject* target, int x, int y) {
    TCustomqmContainer::DoEndDrag(target, x, y);
    StopDragTimers();
    dragNode_ = nullptr;
    SetState(tsNormal);
}

// A drag timer's tick; false when the id is not one of them.
bool TCustomqmTreeList::DragTimer(UINT_PTR id) {
    if (id == DragScrollTimerId && dragScrollDirection_ != 0) {
        const TPoint cursor = Mouse->GetCursorPos();
        if ((state_ != tsNodeDrag && !GetDragObject()) || FindDragTarget(cursor, true) != this) {
            StopDragTimers();
            return true;
        }
        SetFocusedNodeAbsoluteIndex(GetFocusedNodeAbsoluteIndex() + dragScrollDirection_);
        UpdateNow();
        return true;
    }
    if (id != DragExpandTimerId) return false;
    KillTimer(GetHandle(), DragExpandTimerId);
    const TPoint point = ScreenToClient(Mouse->GetCursorPos());
    TqmTreeListHitInfo hit;
    CalcHitInfo(point, hit);
    TqmTreeListNode* node = expandCandidate_;
    if (!node || hit.Node != node || hit.HitTest != htButton) return true;
    if (optionsEx_.Contains(tlxDragCollapse)) {
        node->SetExpanded(!node->GetExpanded());
        SetTimer(GetHandle(), DragExpandTimerId, static_cast<UINT>(2 * waitForExpandNodeTime_));
    } else {
        node->SetExpanded(true);
    }
    return true;
}

// Keys during a drag the class library runs: the keypad's plus and minus expand or collapse the
// node under the pointer.
bool TCustomqmTreeList::DragKey(WORD key) {
    if (!GetDragObject() || (key != VK_ADD && key != VK_SUBTRACT)) return false;
    const TPoint point = ScreenToClient(Mouse->GetCursorPos());
    TqmTreeListNode* node = GetNodeAt(point.X, point.Y);
    if (node && node->GetHasChildren()) node->SetExpanded(key == VK_ADD);
    return true;
}
