// Dragging headers and bands to a new place: the drag picture follows the pointer, the drop
// place is worked out from the layout record, and the drop asks the column control to move,
// show or hide what was dragged. The pictures are the layer's drag image lists.
#include "platform/forms/WinApi.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/ImgList.h"
#include "treelist/qmTL.h"

#include <algorithm>

namespace {

constexpr TCursor crQmtlDelete = -1124;

} // namespace

void TCustomqmTreeList::GetHeaderDragCursor(TPoint point, TCursor& cursor) {
    if (IsPointInCustomizingForm(point)) {
        cursor = draggedHeader_ >= 0 && GetVisibleHeaderCount() == 1 ? crQmtlDelete : crDrag;
        if (draggedHeader_ >= 0 && GetHeaderDisableCustomizing(draggedHeader_)) cursor = crQmtlDelete;
    }
    if (draggedHeader_ >= 0 && GetVisibleBandCount() == 0) cursor = crQmtlDelete;
}

void TCustomqmTreeList::GetHeaderDropPosition(TPoint screenPoint, TqmHeaderPosInfo& info, int dragged,
                                              bool isBand) {
    info = TqmHeaderPosInfo();
    if (IsPointInCustomizingForm(screenPoint)) return;
    const TPoint point = ScreenToClient(screenPoint);
    TqmTreeListDrawInfo draw;
    CalcDrawInfo(draw);
    if (isBand) {
        if (point.Y < draw.BandPanel.Top || point.Y >= draw.BandPanel.Bottom) return;
        info.Code = -2;
        const int bands = GetVisibleBandCount();
        if (bands == 0) {
            info.Code = 0;
            return;
        }
        const int draggedVisible = dragged >= 0 ? GetBandVisibleIndex(dragged) : -1;
        for (const TqmTreeListDrawBand& band : draw.Bands) {
            const bool last = &band == &draw.Bands.back();
            if (point.X < band.ClipRect.Left || (point.X >= band.ClipRect.Right && !last)) continue;
            const int f = band.Index;
            if (f == draggedVisible) return;
            const bool before =
                point.X <= (band.Rect.Left + band.Rect.Right) / 2 && point.X < band.ClipRect.Right;
            if (draggedVisible >= 0 &&
                ((before && f == draggedVisible + 1) || (!before && draggedVisible == f + 1)))
                return;
            if ((before && f == draw.FixedLeftIndex) || (!before && f == draw.FixedRightIndex)) return;
            if (before)
                info.Code = draggedVisible >= 0 && draggedVisible < f ? f - 1 : f;
            else
                info.Code = draggedVisible < 0 || draggedVisible > f ? f + 1 : f;
            return;
        }
        return;
    }
    if (point.Y < draw.HeaderPanel.Top || point.Y >= draw.HeaderPanel.Bottom || GetVisibleBandCount() == 0)
        return;
    info.Code = -2;
    const int draggedBand = dragged >= 0 ? GetHeaderBandIndex(dragged) : -1;
    const int draggedRow = dragged >= 0 ? GetHeaderRowIndex(dragged) : -1;
    const int draggedCol = dragged >= 0 ? GetHeaderColIndex(dragged) : -1;
    auto incompatible = [&](int band) {
        return draggedBand >= 0 && band != draggedBand &&
               (GetBandOnlyOwnColumns(GetBandAbsoluteIndex(band)) ||
                GetBandOnlyOwnColumns(GetBandAbsoluteIndex(draggedBand)));
    };
    const TqmTreeListDrawHeader* target = nullptr;
    bool after = false;
    for (const TqmTreeListDrawHeader& header : draw.Headers)
        if (PtInRect(header.Rect, point) && PtInRect(header.ClipRect, point)) target = &header;
    if (!target && !draw.Bands.empty() && point.X >= draw.Bands.back().Rect.Right && !draw.Headers.empty()) {
        target = &draw.Headers.back();
        for (const TqmTreeListDrawHeader& header : draw.Headers)
            if (PtInRect(header.Rect, Point(draw.Bands.back().Rect.Right - 1, point.Y))) target = &header;
        after = true;
    } else if (!target) {
        // Below the last row of a band: a new row under the header above the point.
        for (auto it = draw.Headers.rbegin(); it != draw.Headers.rend(); ++it)
            if (point.X >= it->Rect.Left && point.X < it->Rect.Right && !incompatible(it->Band)) {
                info = TqmHeaderPosInfo{it->Band, it->Row + 1, it->Position, -3};
                return;
            }
        return;
    } else {
        after = point.X > (target->Rect.Left + target->Rect.Right) / 2;
    }
    if (target->Index == dragged || incompatible(target->Band)) {
        info = TqmHeaderPosInfo{target->Band, target->Row, target->Position, -2};
        return;
    }
    const bool sameRow = target->Band == draggedBand && target->Row == draggedRow;
    if (sameRow &&
        ((!after && target->Position == draggedCol + 1) || (after && target->Position == draggedCol - 1)))
        return;
    int col = target->Position;
    if (!after && target->Band == draggedBand && sameRow && draggedCol < target->Position) --col;
    if (after && !(sameRow && draggedCol < target->Position) && !(dragged < 0)) ++col;
    info = TqmHeaderPosInfo{target->Band, target->Row, col, -3};
}

void TCustomqmTreeList::CreateDragImage(bool band, int index) {
    int width = 20;
    int height = band ? bandRowHeight_ : headerRowHeight_;
    std::string caption;
    if (band) {
        width = GetBandDisplayWidth(index) + (index == 0 ? GetGroupIndentWidth() : 0);
        caption = GetVisibleBandCaption(index);
    } else {
        width = std::max(GetHeaderDisplayWidth(index), 1);
        caption = GetHeaderCaption(index);
    }
    width = std::min(width, GetSystemMetrics(SM_CXSCREEN));
    std::unique_ptr<TBitmap, TObjectFree> picture(new TBitmap);
    picture->SetSize(width, height);
    TCanvas* canvas = picture->GetCanvas();
    canvas->SetFont(band ? bandFont_.get() : headerFont_.get());
    HBRUSH brush = CreateSolidBrush(ColorToRGB(band ? bandColor_ : headerColor_));
    DrawHeaderBuffered(canvas->GetHandle(), Rect(0, 0, width, height), brush, 0, nullptr,
                       band ? csNone : GetHeaderSorted(index),
                       band ? GetVisibleBandAlignment(index) : GetHeaderAlignment(index), false, false,
                       lookAndFeel_ == lfFlat, caption);
    DeleteObject(brush);
    dragImages_.reset(new TDragImageList(width, height, nullptr));
    dragImages_->Add(picture.get(), nullptr);
    dragImages_->SetDragImage(0, width / 2, height / 2);
}

void TCustomqmTreeList::StartHeaderDragging(int header) {
    draggedHeader_ = header;
    CreateDragImage(false, header);
    const TPoint cursor = Mouse->GetCursorPos();
    dragImages_->BeginDrag(nullptr, cursor.X, cursor.Y);
    SetState(tsHeaderDragging);
}

void TCustomqmTreeList::StartBandDragging(int visibleBand) {
    draggedBand_ = GetBandAbsoluteIndex(visibleBand);
    CreateDragImage(true, visibleBand);
    const TPoint cursor = Mouse->GetCursorPos();
    dragImages_->BeginDrag(nullptr, cursor.X, cursor.Y);
    SetState(tsBandDragging);
}

// One drag step: the picture follows the pointer; outside the panel's strip it shows the delete
// cursor unless the descendant accepts.
void TCustomqmTreeList::DragMove(bool band) {
    const TPoint screen = Mouse->GetCursorPos();
    const TPoint point = ScreenToClient(screen);
    TqmTreeListDrawInfo draw;
    CalcAreaRects(draw);
    const TRect strip = band ? draw.BandPanel : draw.HeaderPanel;
    TCursor cursor = point.Y >= strip.Top && point.Y < strip.Bottom ? GetCursor() : crQmtlDelete;
    if (!band) GetHeaderDragCursor(screen, cursor);
    bool accept = cursor != crQmtlDelete;
    if (band)
        DoDragOverBand(point, draggedBand_, accept);
    else
        DoDragOverHeader(point, draggedHeader_, accept);
    ::SetCursor(Screen->GetCursors(accept ? GetCursor() : crQmtlDelete));
    if (dragImages_) dragImages_->DragMove(screen.X, screen.Y);
}

void TCustomqmTreeList::EndHeaderDragging(bool drop) {
    const int header = draggedHeader_;
    SetState(tsNormal);
    if (dragImages_) dragImages_->EndDrag();
    dragImages_.reset();
    draggedHeader_ = -1;
    RepaintArea(2);
    if (!drop || header < 0) return;
    TqmHeaderPosInfo info;
    GetHeaderDropPosition(Mouse->GetCursorPos(), info, header, false);
    bool accept = true;
    DoDragEndHeader(header, info, accept);
    if (!accept) return;
    if (!IsHeaderBandVisible(header)) {
        if (customizingForm_ && info.Code != -1 && info.Code != -2)
            ShowHeader(info.Band, info.Row, header, info.Col);
    } else if (info.Code != -1 && info.Code != -2) {
        MoveHeader(header, info.Band, info.Col, info.Row);
    } else if ((customizingForm_ || options_.Contains(tloExtCustomizing)) && info.Code == -1 &&
               !GetHeaderDisableCustomizing(header) && GetVisibleHeaderCount() > 1) {
        HideHeader(header);
    }
}

void TCustomqmTreeList::EndBandDragging(bool drop) {
    const int band = draggedBand_;
    SetState(tsNormal);
    if (dragImages_) dragImages_->EndDrag();
    dragImages_.reset();
    draggedBand_ = -1;
    RepaintArea(0);
    if (!drop || band < 0) return;
    TqmHeaderPosInfo info;
    GetHeaderDropPosition(Mouse->GetCursorPos(), info, band, true);
    int newIndex = info.Code;
    bool accept = true;
    DoDragEndBand(band, newIndex, accept);
    if (!accept) return;
    const int oldIndex = GetBandVisibleIndex(band);
    if (IsBandHidden(band)) {
        if (customizingForm_ && newIndex >= 0) ShowBand(newIndex, band);
    } else if (newIndex >= 0 && newIndex != oldIndex) {
        MoveBand(oldIndex, newIndex);
    } else if ((customizingForm_ || options_.Contains(tloExtCustomizing)) && newIndex == -1 &&
               !GetBandDisableCustomizing(band)) {
        HideBand(band);
    }
}
