// Mouse work on the roster chart: selecting slots (click, Ctrl+click, rubber band), moving and
// resizing the selected slots, Alt+drag creation, dragging the roster's range lines, resource
// drops, and the auto-scroll that runs every 200 ms while the pointer is past an edge.
// Code that hands control to the application or a popup menu watches the slots it holds, since
// either may free them.
#include "controls/Common.h"
#include "platform/forms/Timer.h"
#include "platform/forms/WinApi.h"
#include "platform/graphics/Canvas.h"
#include "platform/rtl/Clock.h"
#include "platform/rtl/Locale.h"
#include "platform/stdctrls/Menus.h"
#include "platform/stdctrls/StdCtrls.h"
#include "roster/RosterChart.h"

#include <algorithm>
#include <cmath>

namespace {

// A range line can be grabbed from 2 pixels on either side, a strip 5 pixels wide.
constexpr int lineTolerance = 2;
// A pressed shape starts to drag once the pointer is more than dragDistance pixels away on either
// axis, or once the press has lasted longer than dragHoldMSecs; 10 pixels after half a second is
// still a click, 11 is a drag.
constexpr int dragDistance = 10;
constexpr unsigned dragHoldMSecs = 1000;

TCursor DragCursor(TRosterDragKind kind) {
    switch (kind) {
    case rdkResizeBegin:
    case rdkResizeEnd:
        return crSizeWE;
    case rdkMove:
        return crDrag;
    default:
        return crDefault;
    }
}

} // namespace

// ---- Chart area ----

bool TRosterCanvas::NearLine(int x, TDateTime time) const {
    return std::abs(x - chart_->DateTimeToX(time)) <= lineTolerance;
}

// Inverts the outline, so a second call with the same corners erases it. Callers must therefore
// erase the band before they change anchor_ or freeCorner_, and keep the calls paired.
void TRosterCanvas::DrawRubberBand() {
    // Pending paints first, so that drawing the band twice restores exactly what was there.
    Update();
    TRect band = Rect(anchor_.X, anchor_.Y, freeCorner_.X, freeCorner_.Y);
    // Only the copy is normalized; anchor_ stays the press point when the pointer goes above or
    // left of it.
    NormalizeRect(band);
    GetCanvas()->DrawFocusRect(band);
}

void TRosterCanvas::ShowLineTime() {
    // The end line's label lies left of the line, the begin line's right of it.
    const bool rightAligned = lineDrag_ == ldEnd;
    const TDateTime time = rightAligned ? chart_->GetDTEnd() : chart_->GetDTBegin();
    const int x = chart_->DateTimeToX(time);
    const std::string text = FormatDateTime(ShortTimeFormat, time);
    timeLabel_->SetCaption(text);
    TCanvas* canvas = timeLabel_->GetCanvas();
    // The canvas measures with its own font, so it needs the label's font before the text is
    // sized.
    canvas->SetFont(timeLabel_->GetFont());
    const int width = canvas->TextWidth(text) + 6;
    const int height = canvas->TextHeight(text) + 4;
    // The label is kept inside the chart at the edge it could cross: with a width of 46 and the
    // end line at X 300 it starts at 254, and an end line beyond the client width puts its right
    // edge at that width.
    const int left = rightAligned ? std::min(GetClientWidth(), x) - width : std::max(0, x);
    timeLabel_->SetBounds(left, 0, width, height);
    timeLabel_->Show();
    timeLabel_->BringToFront();
}

void TRosterCanvas::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    chart_->TakeFocus();
    chart_->SetAlignSlot(nullptr);
    lastPoint_ = Point(x, y);
    lastShift_ = shift;
    const bool isDouble = shift.Contains(ssDouble);
    if (button == mbRight && chart_->GetRosterPopupMenu()) {
        // The band is erased and ended before the menu opens, so no outline stays behind and moves
        // after the menu do not continue it.
        if (rubberBand_) {
            DrawRubberBand();
            rubberBand_ = false;
        }
        chart_->PopupAt(this, x, y);
    }
    if (button == mbLeft && shift.Contains(ssAlt) && !isDouble) {
        chart_->DeselectAll();
        // A slot still being created from an earlier press is used again, so a press whose release
        // never arrived does not lead to a second slot.
        if (!creating_) creating_ = chart_->GetSlots()->Add();
        TRosterSlot* slot = creating_;
        chart_->ShapeOf(slot)->SetShowTimes(true);
        slot->SetRow(chart_->RowAt(y));
        const TDateTime time = chart_->SnapTime(chart_->XToDateTime(x));
        // The slot starts with no length at the snapped press time; from here FollowPointer moves
        // its end and leaves the begin alone.
        slot->SetDTBegin(time);
        slot->SetDTEnd(time);
        slot->SetIsChanged(true);
        slot->SetSelected(true);
        slot->MakeVisible();
        return;
    }
    // Only a plain left press takes a range line; a press of another button would leave the
    // drag running after its menu closed.
    const bool plainLeft = button == mbLeft && !shift.Contains(ssAlt);
    if (plainLeft && (NearLine(x, chart_->GetDTBegin()) || NearLine(x, chart_->GetDTEnd()))) {
        SetCursor(crHSplit);
        // When both range lines are within reach, the begin line wins.
        lineDrag_ = NearLine(x, chart_->GetDTBegin()) ? ldBegin : ldEnd;
        ShowLineTime();
    } else if (button == mbLeft && !shift.Contains(ssRight) && !rubberBand_) {
        rubberBand_ = true;
        // Both corners start at the press, and this first drawing is the one that the next step
        // erases.
        anchor_ = freeCorner_ = Point(x, y);
        DrawRubberBand();
    }
}

// Works from lastPoint_ instead of parameters, because the auto-scroll timer runs it too, while
// the mouse rests outside the chart and sends no moves.
void TRosterCanvas::FollowPointer() {
    const int x = lastPoint_.X;
    if (rubberBand_) {
        // Erase with the old corner, move the corner, draw with the new one; any other order
        // leaves a stale outline.
        DrawRubberBand();
        freeCorner_ = lastPoint_;
        DrawRubberBand();
    } else if (creating_) {
        creating_->SetDTEnd(chart_->SnapTime(chart_->XToDateTime(x)));
        creating_->SetIsChanged(true);
    } else if (lineDrag_ != ldNone) {
        const TDateTime time = chart_->SnapTime(chart_->XToDateTime(x));
        const bool end = lineDrag_ == ldEnd;
        if (end)
            chart_->SetDTEnd(time);
        else
            chart_->SetDTBegin(time);
        ShowLineTime();
        const TNotifyEvent& changed = end ? chart_->OnChangeDTEnd : chart_->OnChangeDTBegin;
        // The handler comes last, when the new time is set and the label shows it. It is called at
        // every step, also when snapping gave the same time as before.
        if (changed) changed(this);
    }
}

void TRosterCanvas::MouseMove(TShiftState shift, int x, int y) {
    // Stored before anything else, since FollowPointer reads the position from here, now and in
    // later timer steps.
    lastPoint_ = Point(x, y);
    lastShift_ = shift;
    if (rubberBand_ || creating_ || lineDrag_ != ldNone) {
        FollowPointer();
        CheckAutoScroll(x, y, [this] { FollowPointer(); });
        return;
    }
    const bool nearLine = NearLine(x, chart_->GetDTBegin()) || NearLine(x, chart_->GetDTEnd());
    SetCursor(nearLine ? crHSplit : crDefault);
}

void TRosterCanvas::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    timeLabel_->Hide();
    lineDrag_ = ldNone;
    // Stopped before the work is finished below, so no timer step can run on a band or slot that
    // is already done.
    chart_->StopAutoScroll();
    if (rubberBand_) {
        // Erased at the corner it was last drawn with, before the release point replaces that
        // corner.
        DrawRubberBand();
        rubberBand_ = false;
        freeCorner_ = Point(x, y);
        SelectInRect(Rect(anchor_.X, anchor_.Y, freeCorner_.X, freeCorner_.Y), shift.Contains(ssCtrl));
    } else if (creating_) {
        TRosterSlot* slot = creating_;
        // Cleared first, so that the slot counts as finished while its last changes go through.
        creating_ = nullptr;
        slot->SetDTEnd(chart_->SnapTime(chart_->XToDateTime(x)));
        slot->SetIsChanged(true);
        chart_->ShapeOf(slot)->SetShowTimes(false);
    } else if (button == mbLeft) {
        // The release of the button that opened a popup menu deselects nothing.
        chart_->DeselectAll();
    }
    SetCursor(crDefault);
}

void TRosterCanvas::SelectInRect(TRect rect, bool ctrl) {
    NormalizeRect(rect);
    TRosterSlots* slots = chart_->GetSlots();
    for (int i = 0; i < slots->GetCount(); ++i) {
        TRosterSlot* slot = slots->GetItem(i);
        // Without ctrl this clears the slot, so the toggle below selects whatever the rectangle
        // meets. With ctrl the old state survives: a selected slot inside the rectangle becomes
        // deselected, one outside stays selected.
        slot->SetSelected(ctrl && slot->GetSelected());
        TRosterShape* shape = chart_->ShapeOf(slot);
        const TRect bounds = Rect(shape->GetLeft(), shape->GetTop(), shape->GetLeft() + shape->GetWidth(),
                                  shape->GetTop() + shape->GetHeight());
        if (RectsIntersect(bounds, rect)) slot->SetSelected(!slot->GetSelected());
    }
}

// Turns the distance past an edge into the scroll step, so the scroll gets faster the farther out
// the pointer is. In a chart 600 wide, X 615 gives 15, X -8 gives -8, and 0 to 600 give 0.
void TRosterCanvas::CheckAutoScroll(int x, int y, std::function<void()> callback) {
    const int width = GetClientWidth();
    const int height = GetClientHeight();
    const int position = chart_->GetVertPosition();
    const int maximum = chart_->GetVertScrollBar()->GetMax();
    const int dx = x > width ? x - width : (x < 0 ? x : 0);
    int dy = 0;
    // Vertical steps need room left in that direction; without it a pointer below or above the
    // chart starts nothing unless it is also past a side. The horizontal step has no such limit,
    // as time has no last pixel.
    if (y > height && position < maximum)
        dy = y - height;
    else if (y < 0 && position > 0)
        dy = y;
    if (dx != 0 || dy != 0)
        chart_->StartAutoScroll(dx, dy, std::move(callback));
    else
        chart_->timer_->SetEnabled(false);
}

// Forgets a slot that is freed while Alt+drag is still creating it; otherwise the next move or the
// release would write to a dead slot.
void TRosterCanvas::SlotFreed(TRosterSlot* slot) {
    if (slot == creating_) creating_ = nullptr;
}

void TRosterCanvas::DragOver(TObject* source, int x, int y, TDragState state, bool& accept) {
    accept = chart_->IsDraggingResource();
}

void TRosterCanvas::DragDrop(TObject* source, int x, int y) {
    if (!chart_->IsDraggingResource()) return;
    TRosterSlot* slot = chart_->GetSlots()->Add();
    const TDateTime begin = chart_->SnapTime(chart_->XToDateTime(x));
    slot->SetDTBegin(begin);
    // The end is measured from the snapped begin, not from the pointer, and is then snapped
    // itself.
    slot->SetDTEnd(chart_->SnapTime(begin + chart_->GetDefaultSlotLength()));
    slot->SetResource(0, chart_->DragResourceName, chart_->DragResourceId);
    slot->SetIsChanged(true);
    slot->MakeVisible();
}

// ---- Auto-scroll ----

void TRoster::StartAutoScroll(int dx, int dy, TAutoScrollCallback callback) {
    // The offsets are stored before the callback runs, because a shape's callback reads them.
    autoScrollDx_ = dx;
    autoScrollDy_ = dy;
    autoScrollCallback_ = std::move(callback);
    // With the timer idle the first step is applied at once instead of after a full interval. With
    // the timer running, this just swaps in new offsets and a new callback for the next tick, so
    // fast mouse moves do not add extra steps.
    if (!timer_->GetEnabled() && autoScrollCallback_) autoScrollCallback_();
    timer_->SetEnabled(true);
}

void TRoster::StopAutoScroll() {
    timer_->SetEnabled(false);
    // Dropped together with the slot, so nothing refers to the finished drag any longer.
    autoScrollCallback_ = nullptr;
    autoScrollSlot_ = nullptr;
}

bool TRoster::IsAutoScrolling() const {
    return timer_->GetEnabled();
}

void TRoster::AutoScrollTick() {
    // Remembered because the callback may end the band; it is erased here before the content
    // scrolls under it and is drawn again at the end only if it is still running.
    const bool band = rosterCanvas_->rubberBand_;
    if (band) {
        rosterCanvas_->DrawRubberBand();
        // The anchor is a canvas point, so it is shifted against the scroll: a step of 12 takes it
        // from X 100 to 88.
        rosterCanvas_->anchor_.X -= autoScrollDx_;
        rosterCanvas_->anchor_.Y -= autoScrollDy_;
    }
    if (autoScrollCallback_) {
        {
            TRosterUpdateLock lock(*this);
            const int before = vertPosition_;
            SetVertPosition(vertPosition_ + autoScrollDy_);
            // The limits follow the distance really scrolled, not the one asked for. They count
            // from the press position on the canvas, and after scrolling down by 20 the same
            // pointer offset reaches 20 pixels further down the rows: limits of -40 and 60 become
            // -60 and 40.
            const int change = vertPosition_ - before;
            moveUpLimit_ -= change;
            moveDownLimit_ -= change;
            // The mapped time, so that a collapsed view steps over hidden hours to the left too.
            if (autoScrollDx_ != 0) SetDTBeginView(XToDateTime(autoScrollDx_));
            // A copy is called, since the callback can lead to StopAutoScroll, which empties the
            // member while it would still be running.
            TAutoScrollCallback callback = autoScrollCallback_;
            callback();
        }
        // Done after the lock is released; the geometry changes made under it were deferred.
        UpdateShapes(rsdAll, true);
    }
    if (band && rosterCanvas_->rubberBand_) rosterCanvas_->DrawRubberBand();
}

// ---- Dragging the selected slots ----

void TRoster::ForEachSelectedShape(const std::function<void(TRosterShape*)>& apply) {
    // Walks the list by index, so apply must not add, remove or reorder slots, or one could be
    // missed or passed twice.
    TRosterSlots* slots = GetSlots();
    for (int i = 0; i < slots->GetCount(); ++i)
        if (slots->GetItem(i)->GetSelected()) apply(ShapeOf(slots->GetItem(i)));
}

void TRoster::StartDragSelected(TRosterDragKind kind, const TPoint& screenPoint) {
    // Every selected shape records its own bases against the same press point, which lets one
    // pixel offset drive the whole group.
    ForEachSelectedShape([&](TRosterShape* shape) { shape->StartSlotDrag(kind, screenPoint); });
}

void TRoster::EndDragSelected() {
    TRosterUpdateLock lock(*this);
    TRosterSlots* slots = GetSlots();
    for (int i = 0; i < slots->GetCount(); ++i) {
        TRosterShape* shape = ShapeOf(slots->GetItem(i));
        // Goes by the drag kind, not the selection, so a shape deselected during the drag is ended
        // as well.
        if (shape->GetDragKind() != rdkNone) shape->EndSlotDrag();
    }
}

// Finds how far the selection can move before its topmost or bottommost slot leaves the rows. With
// 10 rows and slots selected in rows 2 and 5, the limits are 2 rows up (negative) and 4 rows down.
void TRoster::CalcMoveLimits() {
    int lowest = GetRowCount();
    int highest = -1;
    TRosterSlots* slots = GetSlots();
    for (int i = 0; i < slots->GetCount(); ++i) {
        TRosterSlot* slot = slots->GetItem(i);
        if (!slot->GetSelected()) continue;
        lowest = std::min(lowest, slot->GetRow());
        highest = std::max(highest, slot->GetRow());
    }
    // The start value -1 survives when nothing is selected, and then no vertical move is allowed.
    if (highest < 0) {
        moveUpLimit_ = moveDownLimit_ = 0;
        return;
    }
    moveUpLimit_ = -std::max(0, lowest) * RowHeight;
    moveDownLimit_ = std::max(0, GetRowCount() - 1 - highest) * RowHeight;
}

void TRoster::MoveSelected(int dx, int dy) {
    TRosterUpdateLock lock(*this);
    // Clamped once for the group, so slots keep their row distances at the edge: with 4 rows of
    // room, a pull of 6 rows moves them all by 4. The inner max is there because std::clamp needs
    // an upper bound not below the lower one.
    dy = std::clamp(dy, moveUpLimit_, std::max(moveUpLimit_, moveDownLimit_));
    ForEachSelectedShape([&](TRosterShape* shape) { shape->MoveBy(dx, dy); });
}

void TRoster::ResizeSelectedBegin(int dx) {
    TRosterUpdateLock lock(*this);
    ForEachSelectedShape([&](TRosterShape* shape) { shape->ResizeBeginBy(dx); });
}

void TRoster::ResizeSelectedEnd(int dx) {
    TRosterUpdateLock lock(*this);
    ForEachSelectedShape([&](TRosterShape* shape) { shape->ResizeEndBy(dx); });
}

void TRoster::Dispatch(TMessage& message) {
    // The popup menu opens on the right button's press on the chart area or a slot; the context
    // menu message that follows the release (from any child) opens nothing more.
    if (message.Msg == WM_CONTEXTMENU) {
        message.Result = 1;
        return;
    }
    TCustomPanel::Dispatch(message);
}

void TRoster::PopupAt(TControl* control, int x, int y) {
    if (!popupMenu_) return;
    const TPoint screen = control->ClientToScreen(Point(x, y));
    // Set before the menu opens, so its handlers can tell which control it was opened on.
    popupMenu_->SetPopupComponent(control);
    popupMenu_->Popup(screen.X, screen.Y);
}

// ---- Shapes ----

void TRosterShape::StartSlotDrag(TRosterDragKind kind, const TPoint& screenPoint) {
    dragKind_ = kind;
    dragStarted_ = false;
    pressPoint_ = screenPoint;
    pressTicks_ = GetTickCount();
    // The right base is the pixel of the end, so a drag by nothing keeps the times.
    leftBase_ = GetLeft();
    rightBase_ = GetLeft() + GetWidth();
    topBase_ = GetTop();
    bottomBase_ = GetTop() + GetHeight() - 1;
    beginAtPress_ = slot_->GetDTBegin();
    // The length is fixed at the press; MoveBy rebuilds the far end from it, so snapping at each
    // step cannot stretch or shrink the slot.
    durationAtPress_ = slot_->GetDTEnd() - slot_->GetDTBegin();
    lastOffset_ = Point(0, 0);
    if (!chart_->IsCollapsed()) return;
    // A slot end in hidden hours sits on the pixel of its gap; the bases are moved so that a
    // move keeps the time it lies inside the gap.
    const TDateTime visible = chart_->LimitHoursLength();
    // Times count in days, so 1.0 is 24 hours: 10 visible hours a day leave 14 hidden.
    const TDateTime hidden = 1.0 - visible;
    const TDateTime begin = slot_->GetDTBegin();
    const TDateTime end = slot_->GetDTEnd();
    // The base of the edge being resized stays on its drawn pixel, under the pointer; the shift is
    // for the other kinds of drag.
    if (kind != rdkResizeBegin && chart_->IsOutsideLimitHours(false, begin)) {
        const TDateTime next = chart_->NextVisibleTime(true, begin);
        // Steps back one hidden stretch for each started visible day between begin and next. With
        // hours 8:00 to 18:00, a begin at 20:00 is 12 hours before the next visible time; 12 / 10
        // gives 1 step, and 2 * 14 hours back is 16:00 the day before. That point lies 12 visible
        // hours left of the gap, the same distance.
        const double steps = std::trunc((next - begin) / visible);
        leftBase_ = chart_->DateTimeToX(begin - (steps + 1) * hidden);
    }
    if (kind != rdkResizeEnd && chart_->IsOutsideLimitHours(false, end)) {
        const TDateTime previous = chart_->PrevVisibleTime(true, end);
        // The mirror image to the right: an end at 20:00 is 2 hours past 18:00, so steps is 0 and
        // the base is 14 hours later, at 10:00 the next day, 2 visible hours right of the gap.
        const double steps = std::trunc((end - previous) / visible);
        rightBase_ = chart_->DateTimeToX(end + (steps + 1) * hidden);
    }
}

void TRosterShape::EndSlotDrag() {
    dragKind_ = rdkNone;
    dragStarted_ = false;
    SetCursor(crDefault);
    Invalidate();
}

// Computes the position from the bases of the press plus the full offset, not from the last step,
// so rounding and snapping do not add up over a long drag.
void TRosterShape::MoveBy(int dx, int dy) {
    const bool collapsed = chart_->IsCollapsed();
    const TDateTime oldBegin = slot_->GetDTBegin();
    const TDateTime oldEnd = slot_->GetDTEnd();
    const int oldRow = slot_->GetRow();
    if (dx != 0) {
        TDateTime begin, end;
        // The leading edge is the one snapped and kept in visible time, and the other follows by
        // the length at the press. A slot from 9:00 to 11:00 dragged one hour right gets begin
        // 10:00 and then end 12:00; dragged left, end 10:00 and then begin 8:00.
        if (dx < 0) {
            end = chart_->PrevVisibleTime(collapsed, chart_->SnapTime(chart_->XToDateTime(rightBase_ + dx)));
            begin = end - durationAtPress_;
        } else {
            begin = chart_->NextVisibleTime(collapsed, chart_->SnapTime(chart_->XToDateTime(leftBase_ + dx)));
            end = begin + durationAtPress_;
        }
        slot_->SetDTBegin(begin);
        slot_->SetDTEnd(end);
    }
    // The middle of the shape picks the row, so a small vertical shake does not change it.
    slot_->SetRow(chart_->RowAt(topBase_ + TRosterModel::ShapeHeight / 2 + dy));
    // Compared with what the slot reports after the setters, so a step that snaps back to the old
    // place marks nothing as changed. slotsMoved_ tells MouseUp that this press was a drag, not a
    // click.
    if (slot_->GetDTBegin() != oldBegin || slot_->GetDTEnd() != oldEnd || slot_->GetRow() != oldRow) {
        slot_->SetIsChanged(true);
        chart_->slotsMoved_ = true;
    }
}

void TRosterShape::ResizeBeginBy(int dx) {
    if (dx == 0) return;
    const TDateTime old = slot_->GetDTBegin();
    // A begin that lands in hidden hours of a collapsed view goes forward to the next visible
    // time.
    slot_->SetDTBegin(chart_->NextVisibleTime(chart_->IsCollapsed(),
                                              chart_->SnapTime(chart_->XToDateTime(leftBase_ + dx))));
    if (slot_->GetDTBegin() == old) return;
    slot_->SetIsChanged(true);
    chart_->slotsMoved_ = true;
}

void TRosterShape::ResizeEndBy(int dx) {
    if (dx == 0) return;
    const TDateTime old = slot_->GetDTEnd();
    // An end that lands in hidden hours goes back to the previous visible time, the opposite way
    // from the begin.
    slot_->SetDTEnd(chart_->PrevVisibleTime(chart_->IsCollapsed(),
                                            chart_->SnapTime(chart_->XToDateTime(rightBase_ + dx))));
    if (slot_->GetDTEnd() == old) return;
    slot_->SetIsChanged(true);
    chart_->slotsMoved_ = true;
}

// Goes through the chart, so the pressed shape's offset is applied to every selected slot, this
// one included.
void TRosterShape::ApplyDrag(int dx, int dy) {
    switch (dragKind_) {
    case rdkResizeBegin:
        chart_->ResizeSelectedBegin(dx);
        break;
    case rdkResizeEnd:
        chart_->ResizeSelectedEnd(dx);
        break;
    case rdkMove:
        chart_->MoveSelected(dx, dy);
        break;
    default:
        break;
    }
}

void TRosterShape::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    // Kept in locals because the shape can be gone after the edit handler, when the chart is still
    // needed.
    TRoster* chart = chart_;
    TRosterSlot* slot = slot_;
    const bool edit = doubleClicked_;
    // Cleared at once, so one double click leads to one edit.
    doubleClicked_ = false;
    chart->SetAlignSlot(nullptr);
    const bool isDouble = shift.Contains(ssDouble);
    const bool ctrl = shift.Contains(ssCtrl);
    if (button == mbRight && chart->GetRosterPopupMenu()) {
        if (!slot->GetSelected()) {
            chart->DeselectAll();
            slot->SetSelected(true);
        }
        chart->SetAlignSlot(slot);
        // The menu's action may free this slot, and this shape with it.
        TRosterSlotWatch watch(chart, slot);
        chart->PopupAt(this, x, y);
        if (!watch.Alive()) return;
    }
    // A press on a slot that is already selected keeps the others selected, so the group can be
    // dragged; if nothing moves, MouseUp narrows the selection to this slot.
    if (!ctrl && !isDouble && !slot->GetSelected()) chart->DeselectAll();
    slot->SetSelected(ctrl ? !slot->GetSelected() : true);
    chart->slotsMoved_ = false;
    pressDouble_ = isDouble;
    if (edit) {
        // Last, since the application's handler may free the slot and this shape.
        slot->SetSelected(true);
        chart->DoEditSelectedSlots(slot);
        chart->InvalidateAreas(raAll, rpLater);
        return;
    }
    if (button != mbLeft || isDouble) return;
    // HitZone's numbers equal the enumerators' values (0 none, 1 begin, 2 end, 3 move), so neither
    // order may change alone.
    const auto kind = static_cast<TRosterDragKind>(HitZone(x, y));
    // The press is kept in screen coordinates: the shape moves under the pointer during the drag,
    // so its own coordinates would shift with it.
    chart->StartDragSelected(kind, ClientToScreen(Point(x, y)));
    SetCursor(DragCursor(kind));
    if (kind == rdkMove) chart->CalcMoveLimits();
    SetShowTimes(true);
}

void TRosterShape::MouseMove(TShiftState shift, int x, int y) {
    if (dragKind_ == rdkNone) {
        const int zone = HitZone(x, y);
        SetCursor(zone == 1 || zone == 2 ? crSizeWE : crDefault);
        return;
    }
    const TPoint screen = ClientToScreen(Point(x, y));
    // The pointer on the chart area, taken before the drag moves this shape.
    const TPoint onChart = Point(GetLeft() + x, GetTop() + y);
    const int dx = screen.X - pressPoint_.X;
    const int dy = screen.Y - pressPoint_.Y;
    // The unsigned difference stays right when the tick counter wraps around to zero. A move of 4
    // pixels after 300 ms is ignored; the same move after 1200 ms starts the drag.
    if (!dragStarted_ && std::abs(dx) <= dragDistance && std::abs(dy) <= dragDistance &&
        GetTickCount() - pressTicks_ <= dragHoldMSecs)
        return;
    // While the auto-scroll runs, a move just records its offset below and the timer applies it;
    // doing both would apply the drag twice per step.
    if (!chart_->IsAutoScrolling()) {
        // Every dragged shape starts with this one, so the slots are walked once per drag, not
        // on every move.
        if (!dragStarted_) {
            TRosterSlots* slots = chart_->GetSlots();
            for (int i = 0; i < slots->GetCount(); ++i) {
                TRosterShape* shape = chart_->ShapeOf(slots->GetItem(i));
                if (shape->dragKind_ != rdkNone && !shape->dragStarted_) {
                    shape->dragStarted_ = true;
                    shape->Invalidate();
                }
            }
        }
        ApplyDrag(dx, dy);
    }
    lastOffset_ = Point(dx, dy);
    TRoster* chart = chart_;
    TRosterSlot* slot = slot_;
    // The callback holds the chart and the slot and looks the shape up at each step. It adds the
    // distance past the edge to the last offset: 150 pixels from the press and 20 past the right
    // edge apply 170.
    chart->GetRosterCanvas()->CheckAutoScroll(onChart.X, onChart.Y, [chart, slot] {
        TRosterShape* shape = chart->ShapeOf(slot);
        shape->ApplyDrag(chart->autoScrollDx_ + shape->lastOffset_.X,
                         chart->autoScrollDy_ + shape->lastOffset_.Y);
    });
    // Recorded only while the timer runs; CheckAutoScroll may have left it off.
    if (chart->IsAutoScrolling()) chart->autoScrollSlot_ = slot;
}

void TRosterShape::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    TRoster* chart = chart_;
    // Comes before the drag ends, so no timer step applies a drag whose kind is already reset.
    chart->StopAutoScroll();
    SetShowTimes(false);
    chart->EndDragSelected();
    // Only the left button's release decides the selection; a right button's comes after its
    // popup menu did its work.
    if (button != mbLeft || shift.Contains(ssCtrl) || pressDouble_ || chart->slotsMoved_) return;
    TRosterSlots* slots = chart->GetSlots();
    for (int i = 0; i < slots->GetCount(); ++i)
        if (slots->GetItem(i) != slot_) slots->GetItem(i)->SetSelected(false);
    slot_->SetSelected(true);
}

void TRosterShape::DblClick() {
    // The press that follows raises OnEditSelectedSlots.
    doubleClicked_ = chart_->OnEditSelectedSlots != nullptr;
}

void TRosterShape::DragOver(TObject* source, int x, int y, TDragState state, bool& accept) {
    accept = chart_->IsDraggingResource() && ResourceAt(x, y) >= 0;
}

void TRosterShape::DragDrop(TObject* source, int x, int y) {
    // The band under the pointer decides which resource is replaced: 0 the rostered one, 1 the
    // alternate. A point outside both bands changes nothing, not even the selection.
    const int index = ResourceAt(x, y);
    if (index < 0 || !chart_->IsDraggingResource()) return;
    chart_->DeselectAll();
    slot_->SetSelected(true);
    slot_->SetResource(index, chart_->DragResourceName, chart_->DragResourceId);
    slot_->SetIsChanged(true);
}
