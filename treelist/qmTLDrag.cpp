// Dragging headers and bands to a new place: the drag picture follows the pointer, drop arrows
// point at the place the drop would take, the rows scroll sideways near the scroll area's edges,
// and the drop asks the column control to move, show or hide what was dragged. The picture and
// the arrows are the layer's drag image windows, not drawing on the screen.
#include "platform/forms/WinApi.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/ImgList.h"
#include "platform/stdctrls/ComCtrls.h"
#include "treelist/qmTL.h"

#include <algorithm>

namespace {

// These fit the polygons in SetDropArrows: both tips lie at x = 5 of the 11 pixel box, so
// ArrowsLeft puts them on the drop edge, and ArrowsAbove leaves 9 pixels over the row for the down
// arrow.
constexpr int ArrowsWidth = 11;
constexpr int ArrowsAbove = 9;
constexpr int ArrowsLeft = 5;
constexpr int DeleteCursorShift = 16;

} // namespace

// Changes the cursor in two cases, over the customizing form and when no band is visible, and
// otherwise leaves the caller's choice. DragMove reads crQmtlDelete as a refusal, so this also
// decides whether the drop is accepted by default.
void TCustomqmTreeList::GetHeaderDragCursor(TPoint point, TCursor& cursor) {
    if (IsPointInCustomizingForm(point)) {
        // The last header shown cannot go; one coming from the list is not shown yet.
        const bool onlyShown =
            draggedHeader_ >= 0 && IsHeaderBandVisible(draggedHeader_) && GetVisibleHeaderCount() == 1;
        const bool refused =
            onlyShown || (draggedHeader_ >= 0 && GetHeaderDisableCustomizing(draggedHeader_));
        cursor = refused ? TCursor{crQmtlDelete} : TCursor{crDrag};
    }
    // Without a visible band a header has no place to go, so this overrides the answer for the
    // customizing form too.
    if (draggedHeader_ >= 0 && GetVisibleBandCount() == 0) cursor = crQmtlDelete;
}

void TCustomqmTreeList::GetHeaderDropPosition(TPoint screenPoint, TqmHeaderPosInfo& info, int dragged,
                                              bool isBand) {
    // Outside the panel, and over the customizing form, info stays as constructed. Inside it, Code
    // -2 means that a drop changes nothing and -3 marks a header place, while for bands a Code of
    // 0 or more is the new visible index.
    info = TqmHeaderPosInfo();
    // (-100, -100) means no arrows; DragMove tests for exactly this pair.
    dropArrows_ = Point(-100, -100);
    if (IsPointInCustomizingForm(screenPoint)) return;
    const TPoint point = ScreenToClient(screenPoint);
    TqmTreeListDrawInfo draw;
    CalcDrawInfo(draw);
    if (isBand) {
        const TRect& panel = draw.BandPanel;
        if (point.Y < panel.Top || point.Y >= panel.Bottom) return;
        info.Code = -2;
        if (GetVisibleBandCount() == 0) {
            info.Code = 0;
            dropArrows_ = Point(panel.Left - ArrowsLeft, panel.Top - ArrowsAbove);
            return;
        }
        // Stays -1 for a band coming from the customizing list, which takes up no place among the
        // visible ones.
        const int draggedVisible = dragged >= 0 && !IsBandHidden(dragged) ? GetBandVisibleIndex(dragged) : -1;
        for (const TqmTreeListDrawBand& band : draw.Bands) {
            // The last band also takes points to the right of it, which then count as its right
            // half.
            const bool last = &band == &draw.Bands.back();
            if (point.X < band.ClipRect.Left || (point.X >= band.ClipRect.Right && !last)) continue;
            const int f = band.Index;
            if (f == draggedVisible) return;
            const bool before =
                point.X <= (band.Rect.Left + band.Rect.Right) / 2 && point.X < band.ClipRect.Right;
            // The left half of the next band and the right half of the previous one are the place
            // the band already has, so Code stays -2 and no arrows show.
            if (draggedVisible >= 0 &&
                ((before && f == draggedVisible + 1) || (!before && draggedVisible == f + 1)))
                return;
            if ((before && f == draw.FixedLeftIndex) || (!before && f == draw.FixedRightIndex)) return;
            // The index is the one after the dragged band has left its old place. Dragging band 1
            // before band 4 gives 3, and after it 4; dragging band 5, or a hidden one, after band
            // 2 gives 3.
            if (before)
                info.Code = draggedVisible >= 0 && draggedVisible < f ? f - 1 : f;
            else
                info.Code = draggedVisible < 0 || draggedVisible > f ? f + 1 : f;
            const int edge = before ? band.ClipRect.Left : band.ClipRect.Right;
            dropArrows_ = Point(std::clamp(edge - ArrowsLeft, panel.Left - ArrowsLeft, panel.Right),
                                band.Rect.Top - ArrowsAbove);
            return;
        }
        return;
    }
    const TRect& panel = draw.HeaderPanel;
    if (point.Y < panel.Top || point.Y >= panel.Bottom || GetVisibleBandCount() == 0) return;
    info.Code = -2;
    // For a hidden header the three places below are -1, so it matches no row and no neighbour.
    // ownBand is still read for it, because the rule about own columns holds for hidden headers as
    // well.
    const bool shown = dragged >= 0 && IsHeaderBandVisible(dragged);
    const int draggedBand = shown ? GetHeaderBandIndex(dragged) : -1;
    const int draggedRow = shown ? GetHeaderRowIndex(dragged) : -1;
    const int draggedCol = shown ? GetHeaderColIndex(dragged) : -1;
    const int ownBand = dragged >= 0 ? GetHeaderBandIndex(dragged) : -1;
    // A header may not change bands when either the band it leaves or the one it enters takes only
    // its own columns.
    auto incompatible = [&](int band) {
        return ownBand >= 0 && band != ownBand &&
               (GetBandOnlyOwnColumns(GetBandAbsoluteIndex(band)) ||
                GetBandOnlyOwnColumns(GetBandAbsoluteIndex(ownBand)));
    };
    auto arrowsAt = [&](int x, int top) {
        dropArrows_ =
            Point(std::clamp(x - ArrowsLeft, panel.Left - ArrowsLeft, panel.Right), top - ArrowsAbove);
    };
    const TqmTreeListDrawHeader* target = nullptr;
    bool after = false;
    for (const TqmTreeListDrawHeader& header : draw.Headers)
        if (PtInRect(header.ClipRect, point)) target = &header;
    const int lastRight = draw.Bands.empty() ? panel.Left : draw.Bands.back().ClipRect.Right;
    // Right of the last band the drop goes after the header at that band's right edge, at the
    // pointer's height. If none is there, the last header drawn is used.
    if (!target && point.X >= lastRight && !draw.Headers.empty()) {
        target = &draw.Headers.back();
        for (const TqmTreeListDrawHeader& header : draw.Headers)
            if (PtInRect(header.ClipRect, Point(lastRight - 1, point.Y))) target = &header;
        after = true;
    } else if (!target) {
        // Below the last row of a band: a new row under the header above the point.
        for (auto it = draw.Headers.rbegin(); it != draw.Headers.rend(); ++it)
            if (point.X >= it->ClipRect.Left && point.X < it->ClipRect.Right && !incompatible(it->Band)) {
                // The search runs backwards through the drawn headers, so the last one in this
                // column of pixels decides. Under a header in row 0 the result is row 1, with the
                // arrows one header row height further down.
                info = TqmHeaderPosInfo{it->Band, it->Row + 1, it->Position, -3};
                arrowsAt(it->ClipRect.Left, it->Rect.Top + headerRowHeight_);
                return;
            }
        // A band without headers there: its first place.
        for (const TqmTreeListDrawBand& band : draw.Bands)
            if (point.X >= band.ClipRect.Left && point.X < band.ClipRect.Right && !incompatible(band.Index)) {
                info = TqmHeaderPosInfo{band.Index, 0, 0, -3};
                arrowsAt(band.ClipRect.Left, panel.Bottom);
                return;
            }
        return;
    } else {
        after = point.X > (target->Rect.Left + target->Rect.Right) / 2;
    }
    // No arrows here, and the -2 keeps EndHeaderDragging from moving or hiding the header.
    if (target->Index == dragged || incompatible(target->Band)) {
        info = TqmHeaderPosInfo{target->Band, target->Row, target->Position, -2};
        return;
    }
    const bool sameRow = target->Band == draggedBand && target->Row == draggedRow;
    if (sameRow &&
        ((!after && target->Position == draggedCol + 1) || (after && target->Position == draggedCol - 1)))
        return;
    // Taking the header out shifts the later ones in its row down by one. Dragging position 1
    // before position 4 therefore gives 3, and after it 4; coming from position 5 or another row,
    // before position 2 gives 2 and after it 3.
    const bool draggedEarlier = sameRow && draggedCol < target->Position;
    int col = target->Position;
    if (!after && draggedEarlier) --col;
    if (after && !draggedEarlier && dragged >= 0) ++col;
    info = TqmHeaderPosInfo{target->Band, target->Row, col, -3};
    arrowsAt(after ? target->ClipRect.Right : target->ClipRect.Left, target->Rect.Top);
}

// --- Pictures and arrows -----------------------------------------------------------------------

void TCustomqmTreeList::CreateDragImage(bool band, int index) {
    // The 20 is a fallback for items whose width comes out below 1.
    int width = 20;
    const int height = band ? bandRowHeight_ : headerRowHeight_;
    std::string caption;
    TAlignment alignment = taCenter;
    if (band) {
        // A hidden band (dragged out of the customizing list) has only its absolute index.
        const int visible = IsBandHidden(index) ? -1 : GetBandVisibleIndex(index);
        if (visible >= 0) {
            // The group indent is added for visible band 0 alone.
            width = GetBandDisplayWidth(visible) + (visible == 0 ? GetGroupIndentWidth() : 0);
            caption = GetVisibleBandCaption(visible);
            alignment = GetVisibleBandAlignment(visible);
        } else {
            width = GetBandWidth(index);
            caption = GetBandCaption(index);
            alignment = GetBandAlignment(index);
        }
    } else {
        width = IsHeaderBandVisible(index) ? GetHeaderDisplayWidth(index) : GetHeaderWidth(index);
        caption = GetHeaderCaption(index);
        alignment = GetHeaderAlignment(index);
    }
    if (width < 1) width = 20;
    // A very wide column would otherwise make a picture wider than the screen.
    width = std::min(width, GetSystemMetrics(SM_CXSCREEN));
    std::unique_ptr<TBitmap, TObjectFree> picture(new TBitmap);
    picture->SetSize(width, height);
    TCanvas* canvas = picture->GetCanvas();
    canvas->SetFont(band ? bandFont_.get() : headerFont_.get());
    SetTextColor(canvas->GetHandle(), ColorToRGB((band ? bandFont_ : headerFont_)->GetColor()));
    HBRUSH brush = CreateSolidBrush(ColorToRGB(band ? bandColor_ : headerColor_));
    DrawHeaderBuffered(canvas->GetHandle(), Rect(0, 0, width, height), brush, 0,
                       !band && HasHeaderGlyph(index) ? GetHeaderGlyph(index) : nullptr,
                       band ? csNone : GetHeaderSorted(index), alignment, band && bandRowCount_ > 1, false,
                       lookAndFeel_ == lfFlat, caption);
    DeleteObject(brush);
    dragImages_.reset(new TDragImageList(width, height, nullptr));
    dragImages_->Add(picture.get(), nullptr);
    dragImages_->SetDragImage(0, width / 2, height / 2);
}

// Restarts the drag picture with another hot spot: the running drag is ended, the hot spot set,
// and the drag begun again at the pointer. While feedback is hidden for painting, a picture that
// was not yet dragging is not begun, and one that was is hidden again at once.
void TCustomqmTreeList::BeginDragPicture(int hotX, int hotY) {
    if (!dragImages_) return;
    const bool wasDragging = dragImages_->GetDragging();
    const TPoint cursor = Mouse->GetCursorPos();
    dragImages_->EndDrag();
    dragImages_->SetDragImage(0, hotX, hotY);
    if (wasDragging || feedbackHidden_ == 0) dragImages_->BeginDrag(nullptr, cursor.X, cursor.Y);
    if (feedbackHidden_ > 0) dragImages_->HideDragImage();
}

// The arrows box: a down arrow at the top and an up arrow at the bottom, lime with a black
// outline by default, on a transparent ground.
void TCustomqmTreeList::SetDropArrows(TPoint pos, int rowHeight) {
    // The 18 gives 9 pixels above and 9 below the row. For a row of 20 the box is 38 high: the
    // down tip is at y = 8, the row covers 9 to 28 and the up tip is at 29. The picture is kept
    // until the height differs.
    const int height = rowHeight + 18;
    if (!arrows_ || arrowsHeight_ != height) {
        std::unique_ptr<TBitmap, TObjectFree> picture(new TBitmap);
        picture->SetSize(ArrowsWidth, height);
        TCanvas* canvas = picture->GetCanvas();
        // Fuchsia is the mask colour given to AddMasked below, so the ground left in it turns
        // transparent.
        canvas->GetBrush()->SetColor(clFuchsia);
        canvas->FillRect(Rect(0, 0, ArrowsWidth, height));
        canvas->GetBrush()->SetColor(arrowsColor_);
        canvas->GetPen()->SetColor(clBlack);
        const int h = height;
        canvas->Polygon({{5, 8}, {0, 3}, {3, 3}, {3, 0}, {7, 0}, {7, 3}, {10, 3}});
        canvas->Polygon(
            {{5, h - 9}, {10, h - 4}, {7, h - 4}, {7, h - 1}, {3, h - 1}, {3, h - 4}, {0, h - 4}});
        arrows_.reset(new TDragImageList(ArrowsWidth, height, nullptr));
        arrows_->AddMasked(picture.get(), clFuchsia);
        arrows_->SetDragImage(0, 0, 0);
        arrowsHeight_ = height;
    }
    // pos is in client coordinates and is stored that way in arrowsPos_, so that DragMove can
    // compare it with dropArrows_. The drag image itself needs screen coordinates.
    const TPoint screen = ClientToScreen(pos);
    if (!arrows_->GetDragging()) arrows_->BeginDrag(nullptr, screen.X, screen.Y);
    arrows_->DragMove(screen.X, screen.Y);
    // Painting may run meanwhile: the arrows stay hidden until it is over.
    if (feedbackHidden_ > 0)
        arrows_->HideDragImage();
    else
        arrows_->ShowDragImage();
    arrowsPos_ = pos;
    arrowsShown_ = true;
}

// Ends the arrows' drag but keeps their picture, so SetDropArrows can use it again at the same row
// height.
void TCustomqmTreeList::HideDropArrows() {
    if (arrows_) arrows_->EndDrag();
    arrowsShown_ = false;
    arrowsPos_ = Point(-100, -100);
}

void TCustomqmTreeList::SetArrowsColor(TColor value) {
    if (arrowsColor_ == value) return;
    arrowsColor_ = value;
    // The arrows' picture is made again for the next drag.
    if (!arrowsShown_) arrows_.reset();
}

bool TCustomqmTreeList::GetDropArrowsVisible() const {
    return arrows_ && arrows_->GetDragVisible();
}

// Calls nest through feedbackHidden_: the first one hides, and each needs its own
// ShowDragFeedback. After two hides and one show the count is 1 and everything is still hidden.
void TCustomqmTreeList::HideDragFeedback() {
    if (feedbackHidden_++ > 0) return;
    // ShowDragFeedback makes the same call at the same place, so drawing the line has to work as a
    // toggle: one call takes it away, the next brings it back.
    if (sizingLineShown_) DrawSizingLineAt(sizingPos_);
    if (dragImages_) dragImages_->HideDragImage();
    if (arrows_ && (state_ == tsHeaderDragging || state_ == tsBandDragging)) arrows_->HideDragImage();
    // The drag object may carry dragImages_ itself, which is already hidden above, so just a
    // different list is handled here.
    if (TDragObject* drag = GetDragObject())
        if (TDragImageList* images = drag->GetDragImages(); images && images != dragImages_.get())
            images->HideDragImage();
}

void TCustomqmTreeList::ShowDragFeedback() {
    // A show without a matching hide is ignored, which keeps the count from going below zero.
    if (feedbackHidden_ == 0 || --feedbackHidden_ > 0) return;
    if (sizingLineShown_) DrawSizingLineAt(sizingPos_);
    // In a node drag the picture returns only if this tree list is the target under the pointer.
    if (dragImages_ && dragImages_->GetDragging() &&
        (state_ != tsNodeDrag || FindDragTarget(Mouse->GetCursorPos(), false) == this))
        dragImages_->ShowDragImage();
    if (arrows_ && arrowsShown_) arrows_->ShowDragImage();
    if (TDragObject* drag = GetDragObject())
        if (TDragImageList* images = drag->GetDragImages(); images && images != dragImages_.get())
            images->ShowDragImage();
}

// --- Header and band drags ----------------------------------------------------------------------

namespace {

// The open customizing form shows the list the drag belongs to.
void ShowCustomizingPage(TForm* form, bool bands) {
    // The simple form has no page control; FindComponent then yields nothing to cast and the form
    // stays as it is.
    if (!form) return;
    auto* pages = dynamic_cast<TPageControl*>(form->FindComponent("PageControl"));
    if (pages && pages->GetPageCount() > 0) pages->SetActivePageIndex(bands ? 0 : pages->GetPageCount() - 1);
}

} // namespace

// The picture must exist before BeginDragPicture, which reads its size and starts it at the
// pointer. Setting the state comes after that, and it is what the customizing list checks to go on
// driving the drag.
void TCustomqmTreeList::StartHeaderDragging(int header) {
    Application->CancelHint();
    draggedHeader_ = header;
    CreateDragImage(false, header);
    HideDropArrows();
    // Goes with the centred hot spot below: the flag records whether the picture now stands in its
    // shifted place.
    dragDeleteCursor_ = false;
    BeginDragPicture(dragImages_->GetWidth() / 2, dragImages_->GetHeight() / 2);
    SetState(tsHeaderDragging);
    ShowCustomizingPage(customizingForm_, false);
}

void TCustomqmTreeList::StartBandDragging(int visibleBand) {
    Application->CancelHint();
    // A band coming from the customizing list has no visible index: the list named it already.
    if (visibleBand >= 0) draggedBand_ = GetBandAbsoluteIndex(visibleBand);
    // No band was named, so no drag starts and the state is left alone.
    if (draggedBand_ < 0) return;
    CreateDragImage(true, draggedBand_);
    HideDropArrows();
    dragDeleteCursor_ = false;
    BeginDragPicture(dragImages_->GetWidth() / 2, dragImages_->GetHeight() / 2);
    SetState(tsBandDragging);
    ShowCustomizingPage(customizingForm_, true);
}

// One drag step: arrows at the drop place, the cursor, the picture under the pointer, and the
// sideways scrolling near the scroll area's edges.
void TCustomqmTreeList::DragMove(bool band) {
    // Scrolling is stopped at every step and set going again at the end if the pointer is still
    // near an edge.
    StopDragScroll();
    const TPoint screen = Mouse->GetCursorPos();
    const TPoint point = ScreenToClient(screen);
    TqmHeaderPosInfo position;
    GetHeaderDropPosition(screen, position, band ? draggedBand_ : draggedHeader_, band);
    if (dropArrows_.X == -100 && dropArrows_.Y == -100)
        HideDropArrows();
    else if (!arrowsShown_ || dropArrows_ != arrowsPos_)
        SetDropArrows(dropArrows_, band ? bandRowHeight_ : headerRowHeight_);
    TqmTreeListDrawInfo draw;
    CalcAreaRects(draw);
    const TRect strip = band ? draw.BandPanel : draw.HeaderPanel;
    // Off the strip of bands or headers the delete cursor is the starting point; for headers
    // GetHeaderDragCursor may then replace it over the customizing form.
    TCursor cursor = point.Y >= strip.Top && point.Y < strip.Bottom ? GetCursor() : crQmtlDelete;
    if (!band) GetHeaderDragCursor(screen, cursor);
    // The cursor gives the default answer, and the drag-over handlers have the last word on it.
    bool accept = cursor != crQmtlDelete;
    if (band)
        DoDragOverBand(point, draggedBand_, accept);
    else
        DoDragOverHeader(point, draggedHeader_, accept);
    // Accepted: the cursor worked out (the drag cursor over the customizing form), else the
    // control's own.
    if (accept && cursor == crQmtlDelete) cursor = GetCursor();
    ::SetCursor(Screen->GetCursors(accept ? cursor : crQmtlDelete));
    if (dragImages_) {
        // Beside the delete cursor the picture stands half a cursor to the left.
        if (dragDeleteCursor_ == accept) {
            // The flag should be the opposite of accept, so being equal means the answer has
            // changed since the last step, and the picture is restarted just then. For a width of
            // 100 the hot spot goes from 50 to 66 on refusal, which moves the picture 16 pixels to
            // the left.
            dragDeleteCursor_ = !accept;
            BeginDragPicture(dragImages_->GetWidth() / 2 + (accept ? 0 : DeleteCursorShift),
                             dragImages_->GetHeight() / 2);
        }
        if (!dragImages_->GetDragging()) dragImages_->BeginDrag(nullptr, screen.X, screen.Y);
        dragImages_->DragMove(screen.X, screen.Y);
    }
    // The form may lie over the scroll area's edges; hovering over it must not scroll the rows.
    if (!IsPointInCustomizingForm(screen)) CheckDragScrollEdges(point.X, draw);
}

// The drag is taken down completely, state, picture, arrows and draggedHeader_, before the drop is
// worked out, so a cancelled drag needs nothing more and the drop works from the local copy of the
// index.
void TCustomqmTreeList::EndHeaderDragging(bool drop) {
    const int header = draggedHeader_;
    StopDragTimers();
    SetState(tsNormal);
    if (dragImages_) dragImages_->EndDrag();
    dragImages_.reset();
    HideDropArrows();
    draggedHeader_ = -1;
    RepaintArea(2);
    if (!drop || header < 0) return;
    TqmHeaderPosInfo info;
    // Worked out afresh from the pointer at the release, not taken from the last DragMove. It sets
    // dropArrows_ again but shows no arrows.
    GetHeaderDropPosition(Mouse->GetCursorPos(), info, header, false);
    bool accept = true;
    DoDragEndHeader(header, info, accept);
    if (!accept) return;
    // A hidden header is shown if the customizing form is open and there is a place for it. A
    // visible one moves to its place, or is hidden for Code -1 while customizing, unless it is
    // barred from that or is the last one. Code -2 changes nothing.
    if (!IsHeaderBandVisible(header)) {
        if (customizingForm_ && info.Code != -1 && info.Code != -2)
            ShowHeader(info.Band, info.Row, header, info.Col);
    } else if (info.Code != -1 && info.Code != -2) {
        // Mind the argument order: MoveHeader takes the column before the row, ShowHeader the row
        // before the column.
        MoveHeader(header, info.Band, info.Col, info.Row);
        RepaintArea(2);
    } else if ((customizingForm_ || IsExtCustomizing()) && info.Code == -1 &&
               !GetHeaderDisableCustomizing(header) && GetVisibleHeaderCount() > 1) {
        HideHeader(header);
    }
}

// Works like EndHeaderDragging, with Code itself as the new visible index.
void TCustomqmTreeList::EndBandDragging(bool drop) {
    const int band = draggedBand_;
    StopDragTimers();
    SetState(tsNormal);
    if (dragImages_) dragImages_->EndDrag();
    dragImages_.reset();
    HideDropArrows();
    draggedBand_ = -1;
    RepaintArea(0);
    if (!drop || band < 0) return;
    TqmHeaderPosInfo info;
    GetHeaderDropPosition(Mouse->GetCursorPos(), info, band, true);
    int newIndex = info.Code;
    bool accept = true;
    DoDragEndBand(band, newIndex, accept);
    if (!accept) return;
    // Has a use only in the branches for a visible band; a hidden one is caught by the first test.
    const int oldIndex = GetBandVisibleIndex(band);
    if (IsBandHidden(band)) {
        if (customizingForm_ && newIndex >= 0) ShowBand(newIndex, band);
    } else if (newIndex >= 0 && newIndex != oldIndex) {
        MoveBand(oldIndex, newIndex);
        RepaintArea(0);
    } else if ((customizingForm_ || IsExtCustomizing()) && newIndex == -1 &&
               !GetBandDisableCustomizing(band)) {
        HideBand(band);
    }
}
