// Dragging nodes: the class library's drag and drop with the tree list's additions. The dragged
// node shows as a small picture, Ctrl turns the cursor into a copy cursor when the control
// allows copies, hovering over an expand button expands the node after a while, hovering near
// the edges scrolls, and the keypad's plus and minus expand or collapse the node under the pointer.
#include "platform/forms/WinApi.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/ImgList.h"
#include "treelist/qmTL.h"

namespace {

// Timer ids of the control's window: the drag scroll and the drag expand.
constexpr UINT_PTR DragScrollTimerId = 1;
constexpr UINT_PTR DragExpandTimerId = 101;
constexpr UINT DragScrollInterval = 100;
constexpr int DragScrollEdge = 12;
constexpr int DragScrollStep = 32;

// The drag object of a node drag: its cursor follows the selection and the Ctrl key.
class TqmNodeDragObject : public TDragControlObject {
    TL_CLASS(TqmNodeDragObject, TDragControlObject)
    explicit TqmNodeDragObject(TCustomqmTreeList* list) : TDragControlObject(list), list_(list) {}
    TCursor GetDragCursor(bool accepted, int x, int y) const override {
        return accepted ? list_->GetNodeDragCursor() : crNoDrop;
    }

private:
    TCustomqmTreeList* list_;
};

} // namespace

void TCustomqmTreeList::DoBeginDragNode(TqmTreeListNode* node) {
    if (OnBeginDragNode) OnBeginDragNode(this, node);
}

TCursor TCustomqmTreeList::GetNodeDragCursor() const {
    const bool several = GetSelectedCount() > 1;
    if (IsAutoDragDropCopy() && GetKeyState(VK_CONTROL) < 0)
        return several ? crQmtlMultiDragCopy : crQmtlDragCopy;
    return several ? crMultiDrag : crDrag;
}

TDragImageList* TCustomqmTreeList::GetDragImages() {
    return state_ == tsNodeDrag ? dragImages_.get() : nullptr;
}

void TCustomqmTreeList::StopDragTimers() {
    StopDragScroll();
    if (HandleAllocated()) KillTimer(GetHandle(), DragExpandTimerId);
    expandCandidate_ = nullptr;
}

void TCustomqmTreeList::StopDragScroll() {
    if (HandleAllocated()) KillTimer(GetHandle(), DragScrollTimerId);
    dragScrollHorz_ = dragScrollVert_ = 0;
}

// One scroll timer serves both directions: a vertical scroll replaces a horizontal one.
void TCustomqmTreeList::StartDragScroll(int horizontal, int vertical) {
    if (horizontal == 0 && vertical == 0) return;
    dragScrollHorz_ = vertical != 0 ? 0 : horizontal;
    dragScrollVert_ = vertical;
    SetTimer(GetHandle(), DragScrollTimerId, DragScrollInterval);
}

// Near the scroll area's left or right edge (the fixed bands' inner edges) the rows scroll sideways.
void TCustomqmTreeList::CheckDragScrollEdges(int x, const TqmTreeListDrawInfo& info) {
    const int left = info.FixedLeftIndex >= 0 ? info.FixedLeftBand.Right : info.Nodes.Left;
    const int right = info.FixedRightIndex >= 0 ? info.FixedRightBand.Left : info.Nodes.Right;
    if (x > left && x < left + DragScrollEdge)
        StartDragScroll(-1, 0);
    else if (x > right - DragScrollEdge && x <= right)
        StartDragScroll(1, 0);
}

// The picture of a dragged node: three nested focus frames holding its images and text.
void TCustomqmTreeList::CreateNodeDragImage(TqmTreeListNode* node, int header) {
    const int width = GetNodeDragTextWidth() + 26;
    const int height = rowHeight_ + 6;
    std::unique_ptr<TBitmap, TObjectFree> picture(new TBitmap);
    picture->SetSize(width, height);
    TCanvas* canvas = picture->GetCanvas();
    canvas->GetBrush()->SetColor(GetColor());
    canvas->FillRect(Rect(0, 0, width, height));
    HDC dc = canvas->GetHandle();
    TRect frame(20, 0, width, height);
    for (int i = 0; i < 3; ++i) {
        DrawFocusRect(dc, frame);
        InflateRect(frame, -1, -1);
    }
    int x = frame.Left + 1;
    auto image = [&](TCustomImageList* list, int index) {
        if (!list || index < 0) return;
        DrawImageCentered(canvas, TRect(x, frame.Top, x + list->GetWidth(), frame.Bottom), list, index);
        x += list->GetWidth();
    };
    image(stateImages_, GetNodeStateIndex(node));
    image(images_, GetNodeImageIndex(node));
    canvas->SetFont(GetFont());
    SetTextColor(dc, ColorToRGB(GetFont()->GetColor()));
    SetBkMode(dc, TRANSPARENT);
    TRect text(x + 2, frame.Top, frame.Right - 1, frame.Bottom);
    DrawText(dc, GetNodeDragText(node, header), text,
             DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX | DT_EXPANDTABS);
    dragImages_.reset(new TDragImageList(width, height, nullptr));
    dragImages_->AddMasked(picture.get(), GetColor());
    dragImages_->SetDragImage(0, 0, 0);
}

void TCustomqmTreeList::DoStartDrag(TDragObject*& dragObject) {
    HideEditor();
    KillShowEditorTimer();
    StopDragTimers();
    SetDragCursor(GetNodeDragCursor());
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
    CreateNodeDragImage(node, GetFocusedAbsoluteIndex());
    if (!dragObject) {
        nodeDragObject_.reset(new TqmNodeDragObject(this));
        dragObject = nodeDragObject_.get();
    }
}

void TCustomqmTreeList::DragOver(TObject* source, int x, int y, TDragState state, bool& accept) {
    TCustomqmContainer::DragOver(source, x, y, state, accept);
    const bool own = state_ == tsNodeDrag;
    // Another control's drag marks the node under it as the drop target.
    if (!own && OnDragOver) {
        TqmTreeListNode* target = state == dsDragLeave ? nullptr : GetNodeAt(x, y);
        if (target != dropTarget_) {
            if (dropTarget_) InvalidateNode(dropTarget_, false);
            dropTarget_ = target;
            if (target) InvalidateNode(target, false);
        }
    }
    if (!own && !GetDragObject()) return;
    StopDragTimers();
    if (state == dsDragLeave) return;
    TqmTreeListHitInfo hit;
    CalcHitInfo(Point(x, y), hit);
    const bool dragScroll = IsDragScrollEnabled();
    if (hit.Node && hit.HitTest == htButton && IsDragExpand()) {
        expandCandidate_ = hit.Node;
        SetTimer(GetHandle(), DragExpandTimerId, static_cast<UINT>(waitForExpandNodeTime_));
    }
    if (dragScroll) {
        TqmTreeListDrawInfo info;
        CalcAreaRects(info);
        CheckDragScrollEdges(x, info);
    }
    if (!hit.Node) return;
    const int column = hit.Header >= 0 ? GetHeaderVisibleIndex(hit.Header) : focusedColumn_;
    SetFocusedNodeColumn(hit.Node, !IsRowSelect() && dragScroll ? column : focusedColumn_, false);
    if (!dragScroll) return;
    const int position = GetAbsoluteIndex(hit.Node);
    if (hit.Node == top_ && !IsFirstNode(hit.Node))
        StartDragScroll(0, -1);
    else if (position >= GetTopIndex() + pageRowCount_ - 1 && !IsLastNode(hit.Node))
        StartDragScroll(0, 1);
}

void TCustomqmTreeList::DragDrop(TObject* source, int x, int y) {
    if (dropTarget_) InvalidateNode(dropTarget_, false);
    dropTarget_ = nullptr;
    TCustomqmContainer::DragDrop(source, x, y);
}

void TCustomqmTreeList::DoEndDrag(TObject* target, int x, int y) {
    TCustomqmContainer::DoEndDrag(target, x, y);
    StopDragTimers();
    dragNode_ = nullptr;
    dropTarget_ = nullptr;
    if (state_ == tsNodeDrag) {
        SetState(tsNormal);
        dragImages_.reset();
    }
}

// A drag timer's tick; false when the id is not one of them.
bool TCustomqmTreeList::DragTimer(UINT_PTR id) {
    if (id == DragScrollTimerId && (dragScrollHorz_ != 0 || dragScrollVert_ != 0)) {
        const bool dragging = state_ == tsHeaderDragging || state_ == tsBandDragging ||
                              state_ == tsNodeDrag || GetDragObject() != nullptr;
        if (dragScrollVert_ != 0) {
            if (!dragging || FindDragTarget(Mouse->GetCursorPos(), true) != this) {
                StopDragScroll();
                return true;
            }
            SetFocusedNodeAbsoluteIndex(GetFocusedNodeAbsoluteIndex() + dragScrollVert_);
        } else {
            const int limit = GetScrollableWidth() - GetScrollAreaWidth();
            const bool room = dragScrollHorz_ < 0 ? leftCoord_ > 0 : leftCoord_ < limit;
            if (!dragging || !room) {
                StopDragScroll();
                return true;
            }
            SetLeftCoord(leftCoord_ + dragScrollHorz_ * DragScrollStep);
        }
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
    if (IsDragCollapse()) {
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
