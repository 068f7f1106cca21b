// The roster chart control: its child controls and their layout, the model's window hooks, the
// slot shapes' geometry, vertical scrolling and the horizontal jog bar. Painting, mouse work and
// the slot actions live in RosterPaint.cpp, RosterMouse.cpp and RosterActions.cpp.
#include "roster/RosterChart.h"

#include "controls/Common.h"
#include "platform/forms/Forms.h"
#include "platform/forms/Timer.h"
#include "platform/rtl/Math.h"
#include "platform/stdctrls/ExtControls.h"
#include "platform/stdctrls/StdCtrls.h"

#include <algorithm>
#include <cmath>

namespace {

// Builds the chart out of nested panels and turns input from its scroll bars into moves of the
// view. A vertical move goes through the bar's change handler into vertPosition_, from which rows
// and shape tops are then computed; a horizontal jog becomes a pixel offset, then a time, then the
// model's new left edge. Slot shapes take their left and width from the model's time axis and
// their top from the slot's row. The layout and size methods test for null controls, because they
// can be reached before CreateControls has finished.
const TPublished<TRoster> rosterProperties{
    {"DefaultSlotLength", &TRoster::GetDefaultSlotLength, &TRoster::SetDefaultSlotLength},
    {"Display1", &TRoster::GetDisplay1, &TRoster::SetDisplay1},
    {"Display2", &TRoster::GetDisplay2, &TRoster::SetDisplay2},
    {"DTBegin", &TRoster::GetDTBegin, &TRoster::SetDTBegin},
    {"DTEnd", &TRoster::GetDTEnd, &TRoster::SetDTEnd},
    {"DTBeginView", &TRoster::GetDTBeginView, &TRoster::SetDTBeginView},
    {"FixedColWidth", &TRoster::GetFixedColWidth, &TRoster::SetFixedColWidth},
    {"HintWindows", &TRoster::GetHintWindows, &TRoster::SetHintWindows},
    {"LimitHours", &TRoster::GetLimitHours, &TRoster::SetLimitHours},
    {"LimitHoursBegin", &TRoster::GetLimitHoursBegin, &TRoster::SetLimitHoursBegin},
    {"LimitHoursCollapse", &TRoster::GetLimitHoursCollapse, &TRoster::SetLimitHoursCollapse},
    {"LimitHoursEnd", &TRoster::GetLimitHoursEnd, &TRoster::SetLimitHoursEnd},
    {"MinutesSnapTo", &TRoster::GetMinutesSnapTo, &TRoster::SetMinutesSnapTo},
    {"Slots", &TRoster::GetSlots,
     [](TRoster& chart, TRosterSlots* slots) { chart.GetSlots()->Assign(slots); }},
    {"SlotReason", &TRoster::GetSlotReason,
     [](TRoster& chart, TStringList* list) { chart.GetSlotReason()->Assign(list); }},
    {"SlotStatus", &TRoster::GetSlotStatus,
     [](TRoster& chart, TStringList* list) { chart.GetSlotStatus()->Assign(list); }},
    {"SlotType", &TRoster::GetSlotType,
     [](TRoster& chart, TStringList* list) { chart.GetSlotType()->Assign(list); }},
    {"Units", &TRoster::GetUnits,
     [](TRoster& chart, TRosterUnits* units) { chart.GetUnits()->Assign(units); }},
    {"ZoomFactor", &TRoster::GetZoomFactor, &TRoster::SetZoomFactor},
};

const TPublished<TRosterShape> shapeProperties{
    {"InvalidDims", &TRosterShape::GetInvalidDims, &TRosterShape::SetInvalidDims},
    {"ShowTimes", &TRosterShape::GetShowTimes, &TRosterShape::SetShowTimes},
};

constexpr int rowHeight = TRosterModel::RowHeight;
constexpr int shapeHeight = TRosterModel::ShapeHeight;
constexpr int rulerHeight = TRosterModel::RulerHeight;
// The fixed column and the chart area start two pixels below the ruler.
constexpr int chartTop = rulerHeight + 2;
// In milliseconds, so auto-scrolling ticks five times a second while the timer is enabled.
constexpr int autoScrollInterval = 200;

// A frame around one of the three canvases: a lowered inner bevel and a border of one pixel.
TPanel* MakeFrame(TComponent* owner, TWinControl* parent) {
    auto* frame = new TPanel(owner);
    frame->SetParent(parent);
    frame->SetBevelOuter(bvNone);
    frame->SetBevelInner(bvLowered);
    frame->SetBorderWidth(1);
    return frame;
}

TPanel* MakePlainPanel(TComponent* owner, TWinControl* parent, TAlign align) {
    auto* panel = new TPanel(owner);
    panel->SetParent(parent);
    panel->SetBevelOuter(bvNone);
    panel->SetAlign(align);
    return panel;
}

// The canvases call this in their initializer lists, so a canvas that finishes construction has a
// non-null chart_. A null owner fails the cast as well and throws the same message.
TRoster* RequireRoster(TComponent* owner, const char* message) {
    auto* chart = dynamic_cast<TRoster*>(owner);
    if (!chart) throw Exception(message);
    return chart;
}

} // namespace

// ---- TRosterShape geometry ----

TRosterShape::TRosterShape(TRoster* chart, TRosterSlot* slot)
    : TGraphicControl(nullptr), chart_(chart), slot_(slot) {
    // The base class gets a null owner, so no component frees the shape through ownership; its
    // lifetime is tied to the slot's.
    if (!chart) throw Exception("TRosterShape.Create needs a TRoster");
    if (!slot) throw Exception("TRosterShape.Create needs a TRosterSlot");
    // Without csOpaque the parent also paints the area behind the shape, which is needed wherever
    // the shape does not fill its whole rectangle.
    SetControlStyle(GetControlStyle() - csOpaque);
    // The width stays zero until UpdateWidth runs, so a new shape does not show at a wrong place
    // first.
    SetBounds(0, 0, 0, shapeHeight);
    SetParent(chart->GetRosterCanvas());
}

void TRosterShape::SetShowTimes(bool value) {
    if (value == showTimes_) return;
    showTimes_ = value;
    Invalidate();
}

// Changes one bound and keeps the other three as they are. The part leaves invalidDims_ first, so
// a part that has been placed no longer counts as pending. A width below zero, from a slot ending
// before it begins, becomes zero.
void TRosterShape::SetPart(TRosterShapeDim part, int value) {
    invalidDims_ -= part;
    switch (part) {
    case rsdLeft:
        SetBounds(value, GetTop(), GetWidth(), GetHeight());
        break;
    case rsdTop:
        SetBounds(GetLeft(), value, GetWidth(), GetHeight());
        break;
    case rsdWidth:
        SetBounds(GetLeft(), GetTop(), std::max(0, value), GetHeight());
        break;
    case rsdHeight:
        SetBounds(GetLeft(), GetTop(), GetWidth(), value);
        break;
    default:
        break;
    }
}

// The pixel is counted from the view's left edge, so an earlier begin gives a negative left. At 5
// minutes per pixel on an uncollapsed axis, a slot beginning an hour after the edge lands on 12,
// one beginning half an hour before it on -6.
void TRosterShape::UpdateLeft() {
    SetPart(rsdLeft, chart_->DateTimeToX(slot_->GetDTBegin()));
}

void TRosterShape::UpdateTop() {
    // Centres the shape in its row, then shifts it by the scroll position. With a row height of 20
    // and a shape height of 14, row 1 has its centre at 30 and its top at 23 before scrolling.
    const int centre = static_cast<int>(Round((slot_->GetRow() + 0.5) * rowHeight));
    SetPart(rsdTop, centre - shapeHeight / 2 - chart_->GetVertPosition());
}

void TRosterShape::UpdateWidth() {
    // Measured from the current left, so UpdateLeft must run first when both change. Converting
    // the end time itself, not the duration, puts the right edge on the pixel where a slot
    // beginning at that time starts.
    SetPart(rsdWidth, chart_->DateTimeToX(slot_->GetDTEnd()) - GetLeft());
}

void TRosterShape::UpdateHeight() {
    SetPart(rsdHeight, shapeHeight);
}

// Returns 0 outside the shape, 1 on the left grip, 2 on the right grip and 3 between them. With a
// width of 100 and a grip of 4, x from 0 to 4 gives 1, 5 to 95 gives 3 and 96 to 99 gives 2. The
// left grip is tested first, so it wins on a shape too narrow for both.
int TRosterShape::HitZone(int x, int y) const {
    if (x < 0 || y < 0 || x >= GetWidth() || y >= GetHeight()) return 0;
    if (x <= TRosterModel::GripWidth) return 1;
    if (std::abs(GetWidth() - x) > TRosterModel::GripWidth) return 3;
    return 2;
}

// Takes shape coordinates and compares them with the bands last set by UpdateSlotShape. Both edges
// of a band count as inside; a point on the frame or in the gap between bands gives -1.
int TRosterShape::ResourceAt(int x, int y) const {
    TRosterResources* resources = slot_->GetResources();
    for (int i = 0; i < resources->GetCount(); ++i) {
        const TRect& band = resources->GetItem(i)->GetRect();
        if (x >= band.Left && x <= band.Right && y >= band.Top && y <= band.Bottom) return i;
    }
    return -1;
}

// ---- The canvases ----

TRulerCanvas::TRulerCanvas(TComponent* owner)
    : TCustomPanel(owner), chart_(RequireRoster(owner, "TRulerCanvas.Create needs a TRoster as Owner")) {
    SetBevelOuter(bvNone);
}

void TRulerCanvas::Resize() {
    // The ruler's width decides the visible time range, so the range and the bands are renewed
    // before the repaint that uses them.
    chart_->CalcViewRange(GetClientWidth());
    CalcBands();
    Invalidate();
    TCustomPanel::Resize();
}

// Splits the ruler into three bands with one pixel between them: a height of 30 gives 0 to 10, 11
// to 20 and 21 to 30.
void TRulerCanvas::CalcBands() {
    const int height = GetClientHeight();
    const int width = GetClientWidth();
    bands_[0] = Rect(0, 0, width, height / 3);
    bands_[1] = Rect(0, height / 3 + 1, width, (2 * height) / 3);
    bands_[2] = Rect(0, (2 * height) / 3 + 1, width, height);
}

TFixedCanvas::TFixedCanvas(TComponent* owner)
    : TCustomPanel(owner), chart_(RequireRoster(owner, "TFixedCanvas.Create needs a TRoster as Owner")) {
    SetBevelOuter(bvNone);
}

TRosterCanvas::TRosterCanvas(TComponent* owner)
    : TCustomPanel(owner), chart_(RequireRoster(owner, "TRosterCanvas.Create needs a TRoster as Owner")) {
    SetBevelOuter(bvNone);
    SetControlStyle(GetControlStyle() + csDisplayDragImage);
    // The label belongs to the chart but sits on the canvas, and stays hidden until it is needed.
    timeLabel_ = new TStaticText(owner);
    timeLabel_->SetParent(this);
    timeLabel_->SetBorderStyle(sbsSingle);
    timeLabel_->SetColor(clYellow);
    timeLabel_->SetCaption("...");
    timeLabel_->SetVisible(false);
}

// ---- TRoster ----

TRoster::TRoster(TComponent* owner) : TCustomPanel(owner) {
    SetBevelOuter(bvNone);
    SetBevelInner(bvNone);
    timer_ = new TTimer(this);
    // A timer starts enabled by default, so it is switched off before it gets an interval and a
    // handler.
    timer_->SetEnabled(false);
    timer_->SetInterval(autoScrollInterval);
    timer_->OnTimer = [this](TObject*) { AutoScrollTick(); };
    CreateActions();
    CreateControls();
    InitHorzScrollBar();
}

TRoster::~TRoster() {
    // The model frees the slots (and their shapes) next; nothing of the control may be reached
    // from there.
    StopAutoScroll();
    // The timer is a component of the chart and outlives this destructor's body, so its handler
    // must not call back into the chart.
    timer_->OnTimer = nullptr;
    alignSlot_ = nullptr;
    if (rosterCanvas_) rosterCanvas_->creating_ = nullptr;
    // Cleared here, while the object is still a TRoster: virtual calls made from a base class
    // destructor would no longer reach the overrides in this class.
    GetSlots()->Clear();
}

void TRoster::CreateControls() {
    leftPanel_ = MakePlainPanel(this, this, alLeft);
    leftPanel_->SetWidth(120);
    fixedFrame_ = MakeFrame(this, leftPanel_);
    fixedCanvas_ = new TFixedCanvas(this);
    fixedCanvas_->SetParent(fixedFrame_);
    fixedCanvas_->SetAlign(alClient);

    // The user resizes the fixed column with the splitter, down to the width FixedColWidth
    // allows.
    splitter_ = new TSplitter(this);
    splitter_->SetParent(this);
    // Controls aligned to the same side are ordered by their position, so this places the splitter
    // to the right of the panel.
    splitter_->SetLeft(leftPanel_->GetWidth());
    splitter_->SetAlign(alLeft);
    splitter_->SetMinSize(50);

    rightPanel_ = MakePlainPanel(this, this, alClient);
    rulerFrame_ = MakeFrame(this, rightPanel_);
    ruler_ = new TRulerCanvas(this);
    ruler_->SetParent(rulerFrame_);
    ruler_->SetAlign(alClient);
    chartFrame_ = MakeFrame(this, rightPanel_);
    rosterCanvas_ = new TRosterCanvas(this);
    rosterCanvas_->SetParent(chartFrame_);
    rosterCanvas_->SetAlign(alClient);

    vertScrollBar_ = new TScrollBar(this);
    vertScrollBar_->SetKind(sbVertical);
    vertScrollBar_->SetParent(rightPanel_);
    vertScrollBar_->SetTabStop(false);
    vertScrollBar_->SetSmallChange(rowHeight);
    vertScrollBar_->OnChange = [this](TObject*) { VertScrollChange(); };
    horzScrollBar_ = new TScrollBar(this);
    horzScrollBar_->SetKind(sbHorizontal);
    horzScrollBar_->SetParent(rightPanel_);
    horzScrollBar_->SetTabStop(false);
    horzScrollBar_->OnChange = [this](TObject*) { HorzScrollChange(); };
    horzScrollBar_->OnScroll = [this](TObject*, TScrollCode code, int& position) {
        HorzScroll(code, position);
    };

    // The resize handlers are attached once all the controls exist, and both layouts are then run
    // by hand for the sizes set before that.
    leftPanel_->OnResize = [this](TObject*) { LayoutFixedColumn(); };
    rightPanel_->OnResize = [this](TObject*) { LayoutChart(); };
    LayoutFixedColumn();
    LayoutChart();
}

int TRoster::GetFixedColWidth() const {
    return leftPanel_ ? leftPanel_->GetWidth() : 0;
}

void TRoster::SetFixedColWidth(int value) {
    // The same minimum as the splitter's, so code and user are held to one limit.
    value = std::max(50, value);
    if (leftPanel_ && value != leftPanel_->GetWidth()) leftPanel_->SetWidth(value);
}

int TRoster::GetRosterWidth() const {
    return rosterCanvas_ ? rosterCanvas_->GetClientWidth() : 0;
}

int TRoster::GetRulerWidth() const {
    return ruler_ ? ruler_->GetClientWidth() : 0;
}

// Uses the same top and the same bar height as LayoutChart, so the fixed column ends level with
// the chart area and the rows line up.
void TRoster::LayoutFixedColumn() {
    if (!fixedFrame_) return;
    const int barHeight = horzScrollBar_ ? horzScrollBar_->GetHeight() : 0;
    fixedFrame_->SetBounds(0, chartTop, leftPanel_->GetClientWidth(),
                           std::max(0, GetClientHeight() - chartTop - barHeight));
}

void TRoster::LayoutChart() {
    if (!horzScrollBar_ || !vertScrollBar_) return;
    const int barWidth = vertScrollBar_->GetWidth();
    const int barHeight = horzScrollBar_->GetHeight();
    const int width = std::max(0, rightPanel_->GetClientWidth() - barWidth);
    const int height = std::max(0, GetClientHeight() - chartTop - barHeight);
    rulerFrame_->SetBounds(0, 0, width, rulerHeight);
    chartFrame_->SetBounds(0, chartTop, width, height);
    horzScrollBar_->SetBounds(0, chartTop + height, width, barHeight);
    vertScrollBar_->SetBounds(width, chartTop, barWidth, height);
    // The new height changes how far the rows can scroll, so the bar's range is renewed last.
    UpdateVertScrollBar();
}

TRect TRoster::RowRect(const TRect& clientRect, int row) const {
    const int top = clientRect.Top + row * rowHeight - GetVertPosition();
    return Rect(clientRect.Left, top, clientRect.Right, top + rowHeight);
}

// A point below the last row gives the last row, and a chart without rows gives -1 for a point
// inside the area, so callers must check the result before using it as an index.
int TRoster::RowAt(int y) const {
    return std::min(GetRowCount() - 1, (y + GetVertPosition()) / rowHeight);
}

int TRoster::GetVertPosition() const {
    return vertPosition_;
}

void TRoster::SetVertPosition(int value) {
    // Only the bar is moved here; its change handler then updates vertPosition_, the shapes and
    // the canvases, which keeps bar and chart in step.
    if (vertScrollBar_) vertScrollBar_->SetPosition(value);
}

void TRoster::UpdateVertScrollBar() {
    if (!vertScrollBar_ || !chartFrame_) return;
    // The range is the height of the rows that does not fit: 20 rows of 24 pixels in a frame of
    // 300 leave 180. When rows disappear, the position is cut back to the new maximum.
    const int maximum = std::max(0, GetRowCount() * rowHeight - chartFrame_->GetClientHeight());
    vertScrollBar_->SetParams(std::min(vertScrollBar_->GetPosition(), maximum), 0, maximum);
    // A chart area of less than two rows would give no page at all.
    const int areaHeight = rosterCanvas_ ? rosterCanvas_->GetClientHeight() : 0;
    // A page is one row less than the full rows in view, so one row stays visible as a landmark:
    // 250 pixels with rows of 24 hold 10 rows and page by 216.
    vertScrollBar_->SetLargeChange(std::max(1, rowHeight * (areaHeight / rowHeight - 1)));
    vertScrollBar_->SetSmallChange(rowHeight);
}

void TRoster::VertScrollChange() {
    const int position = vertScrollBar_->GetPosition();
    if (position == vertPosition_) return;
    // Must be stored before the shapes are updated, since UpdateTop reads it.
    vertPosition_ = position;
    UpdateShapes({rsdTop}, true);
    InvalidateAreas({raFixedColumn, raChartArea}, rpLater);
}

// The bar rests at 50 and shows a direction, not a place in time. A small step leaves it at 49 or
// 51 and a large one at 48 or 52, which are the limits JogBy tests. jogging_ keeps this setup from
// being taken for a jog.
void TRoster::InitHorzScrollBar() {
    jogging_ = true;
    horzScrollBar_->SetParams(50, 0, 99);
    horzScrollBar_->SetLargeChange(2);
    horzScrollBar_->SetSmallChange(1);
    jogging_ = false;
}

void TRoster::HorzScrollChange() {
    if (jogging_ || jogTracking_) return;
    const int position = horzScrollBar_->GetPosition();
    // Putting the bar back to 50 raises another change; the flag makes that nested call return at
    // once, so one click moves the view once.
    jogging_ = true;
    horzScrollBar_->SetPosition(50);
    jogging_ = false;
    JogBy(position);
}

void TRoster::HorzScroll(int code, int& position) {
    // Dragging the thumb moves the view once, where the thumb is let go.
    if (code == scTrack) {
        jogTracking_ = true;
    } else if (code == scPosition && jogTracking_) {
        jogTracking_ = false;
        JogBy(position);
        // Written back through the reference so the thumb returns to rest. A change reported for
        // 50 moves nothing, since JogBy finds no offset for it.
        position = 50;
    } else if (code == scEndScroll) {
        // Ends a drag that brought no final position, as otherwise HorzScrollChange would go on
        // ignoring the bar.
        jogTracking_ = false;
    }
}

void TRoster::JogBy(int position) {
    const double width = rosterCanvas_->GetClientWidth();
    int offset = 0;
    if (position <= 48)
        offset = -static_cast<int>(Round(0.8 * width));
    else if (position == 49)
        offset = -static_cast<int>(Round(0.04 * width));
    else if (position == 51)
        offset = static_cast<int>(Round(0.04 * width));
    else if (position >= 52)
        offset = static_cast<int>(Round(0.4 * width));
    if (offset == 0) return;
    // The time at that pixel becomes the new left edge. With a width of 500 and 5 minutes per
    // pixel, position 51 gives 20 pixels and moves an uncollapsed view 100 minutes later. On a
    // collapsed axis the hidden hours are skipped.
    SetDTBeginView(XToDateTime(offset));
    InvalidateAreas({raRuler, raChartArea}, rpLater);
}

// The cast relies on CreateSlotShape, which makes a TRosterShape. A null slot and a slot without a
// shape both give null, which callers test for.
TRosterShape* TRoster::ShapeOf(const TRosterSlot* slot) const {
    return slot ? static_cast<TRosterShape*>(slot->GetShape()) : nullptr;
}

// ---- The model's window hooks ----

void TRoster::InvalidateAreas(TRosterAreas areas, TRosterRepaint when) {
    if (GetComponentState().Contains(csDestroying)) return;
    // The two arrays run in parallel, so their order must match. A canvas may still be null while
    // the controls are being created.
    TControl* canvases[] = {ruler_, fixedCanvas_, rosterCanvas_};
    const TRosterArea kinds[] = {raRuler, raFixedColumn, raChartArea};
    for (int i = 0; i < 3; ++i) {
        if (!canvases[i] || !areas.Contains(kinds[i])) continue;
        if (when == rpNow)
            canvases[i]->Repaint();
        else
            canvases[i]->Invalidate();
    }
}

TObject* TRoster::CreateSlotShape(TRosterSlot* slot) {
    return new TRosterShape(this, slot);
}

void TRoster::InvalidateSlotShape(TRosterSlot* slot) {
    if (TRosterShape* shape = ShapeOf(slot)) shape->Invalidate();
}

void TRoster::UpdateSlotShape(TRosterSlot* slot, TRosterShapeDims dims, bool all) {
    TRosterShape* shape = ShapeOf(slot);
    if (!shape) return;
    // With all set, the requested parts are taken as they are; otherwise only those also marked
    // invalid. Asking for left and width when width and top are invalid leaves just width.
    // rsdValid is dropped because it has no geometry to place.
    const TRosterShapeDims wanted = (all ? dims : dims * shape->GetInvalidDims()) - rsdValid;
    // While updating, the parts are only remembered; the last EndUpdate places them.
    if (IsUpdating()) {
        shape->SetInvalidDims(shape->GetInvalidDims() + wanted);
        return;
    }
    // Left goes before width, because UpdateWidth subtracts the current left.
    if (wanted.Contains(rsdLeft)) shape->UpdateLeft();
    if (wanted.Contains(rsdTop)) shape->UpdateTop();
    if (wanted.Contains(rsdWidth)) shape->UpdateWidth();
    if (wanted.Contains(rsdHeight)) shape->UpdateHeight();
    if (wanted.Contains(rsdWidth) || wanted.Contains(rsdHeight)) {
        // The resource bands: the client rectangle inset by the frame and the margin, split in
        // two with two pixels between them.
        TRect inner = Rect(0, 0, shape->GetWidth(), shape->GetHeight());
        InflateRect(inner, -3, -3);
        TRosterResources* resources = slot->GetResources();
        // Adding the gap once before dividing makes the last band end at the inner edge. A shape
        // 26 high has 20 inside, so two resources get 11 each and bands from 3 to 12 and 14 to 23.
        // The lower limit of 1 avoids dividing by zero when there are no resources.
        const int bandHeight = (inner.Height() + 2) / std::max(1, resources->GetCount());
        for (int i = 0; i < resources->GetCount(); ++i) {
            const int top = inner.Top + i * bandHeight;
            resources->GetItem(i)->SetRect(Rect(inner.Left, top, inner.Right, top + bandHeight - 2));
        }
    }
}

void TRoster::OrderSlotShape(TRosterSlot* slot, TRosterShapeOrder order) {
    TRosterShape* shape = ShapeOf(slot);
    if (!shape) return;
    if (order == rsoFront)
        shape->BringToFront();
    else
        shape->SendToBack();
}

void TRoster::TakeFocus() {
    // SetFocus raises an error on a control that cannot take the focus, hence the CanFocus test.
    if (!Focused() && CanFocus()) SetFocus();
}

// Scrolls just far enough to show the slot's row. With rows of 24 in 250 pixels, 10.4 rows fit:
// from the top, row 9 needs no move, while row 10 scrolls to 24 and becomes the last full row.
void TRoster::MakeSlotVisible(TRosterSlot* slot) {
    if (!rosterCanvas_) return;
    const int first = vertPosition_ / rowHeight;
    const double visibleRows = rosterCanvas_->GetClientHeight() / double(rowHeight);
    const int row = slot->GetRow();
    if (row < first)
        SetVertPosition(row * rowHeight);
    else if (row + 1 > first + visibleRows)
        SetVertPosition(rowHeight * (row - static_cast<int>(visibleRows) + 1));
}

void TRoster::DoSlotFree(TRosterSlot* slot) {
    // No freed slot may stay referenced by the mouse work or the align actions.
    if (slot == alignSlot_) alignSlot_ = nullptr;
    for (TRosterSlotWatch* watch : slotWatches_)
        if (watch->slot_ == slot) watch->slot_ = nullptr;
    if (slot == autoScrollSlot_) StopAutoScroll();
    if (rosterCanvas_) rosterCanvas_->SlotFreed(slot);
    // The model's own handling comes last, when the references kept here are already gone.
    TRosterModel::DoSlotFree(slot);
}

void TRoster::DoEnter() {
    EnableShortCuts();
    TCustomPanel::DoEnter();
}

// Leaving the chart drops the selection and switches off the shortcuts that DoEnter enabled.
void TRoster::DoExit() {
    DeselectAll();
    DisableShortCuts();
    TCustomPanel::DoExit();
}

// Registers itself so that DoSlotFree can set slot_ to null when the slot is freed. Code holding a
// watch across a call that may free the slot can then test for null instead of using a dangling
// pointer.
TRosterSlotWatch::TRosterSlotWatch(TRoster* chart, TRosterSlot* slot) : chart_(chart), slot_(slot) {
    chart_->slotWatches_.push_back(this);
}

TRosterSlotWatch::~TRosterSlotWatch() {
    // Reaches into the chart, so a watch must not outlive it.
    std::erase(chart_->slotWatches_, this);
}
