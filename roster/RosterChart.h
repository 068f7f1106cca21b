// The roster chart control: TRoster puts the model of Roster.h on screen. A fixed column of
// resource rows on the left, a time ruler on top and the chart area, in which every slot is a
// shape (TRosterShape) placed by its times and row; a vertical scroll bar over the rows and a
// horizontal jog bar that moves the visible time range. The mouse selects, moves, resizes and
// creates slots; the chart's actions and popup menu edit, copy, paste, align and delete them.
#pragma once

#include "platform/forms/Controls.h"
#include "platform/forms/ExtCtrls.h"
#include "roster/Roster.h"

#include <functional>
#include <string>
#include <vector>

class TAction;
class TActionList;
class TPanel;
class TPopupMenu;
class TScrollBar;
class TSplitter;
class TStaticText;
class TTimer;
class TRoster;
class TRosterCanvas;

// What the chart does to a slot's shape while the mouse drags it.
enum TRosterDragKind { rdkNone, rdkResizeBegin, rdkResizeEnd, rdkMove };

// The shape of one slot on the chart area: a raised frame with two resource bands, item 0 (the
// rostered resource) on top and item 1 (the alternate) below. Owned by its slot.
class TRosterShape : public TGraphicControl {
    TL_CLASS(TRosterShape, TGraphicControl)
    // Raises "TRosterShape.Create needs a TRoster" without a chart and "TRosterShape.Create
    // needs a TRosterSlot" without a slot. The parent is the chart area.
    TRosterShape(TRoster* chart, TRosterSlot* slot);

    TRoster* GetChart() const { return chart_; }
    TRosterSlot* GetSlot() const { return slot_; }

    // Parts still to recompute while the chart is updating; all five in a new shape.
    TRosterShapeDims GetInvalidDims() const { return invalidDims_; }
    void SetInvalidDims(TRosterShapeDims value) { invalidDims_ = value; }
    // Band 0 shows the times and band 1 the duration, whatever Display1 and Display2 say.
    bool GetShowTimes() const { return showTimes_; }
    void SetShowTimes(bool value);

    // Geometry from the slot's times and row (the chart defers them while it is updating).
    void UpdateLeft();
    void UpdateTop();
    void UpdateWidth();
    void UpdateHeight();

    // 0 outside, 1 left grip, 2 right grip, 3 body (shape coordinates).
    int HitZone(int x, int y) const;
    // The resource band under the point (0 rostered, 1 alternate), -1 for none.
    int ResourceAt(int x, int y) const;

    // The drag in progress (rdkNone when idle).
    TRosterDragKind GetDragKind() const { return dragKind_; }
    // Remembers the start state of a drag of this kind (bases, times, press point and time).
    void StartSlotDrag(TRosterDragKind kind, const TPoint& screenPoint);
    void EndSlotDrag();
    // Apply the drag from the start state, dx and dy pixels from the press.
    void MoveBy(int dx, int dy);
    void ResizeBeginBy(int dx);
    void ResizeEndBy(int dx);

    void DragOver(TObject* source, int x, int y, TDragState state, bool& accept) override;
    void DragDrop(TObject* source, int x, int y) override;

protected:
    void Paint() override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseMove(TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
    void DblClick() override;

private:
    friend class TRoster;
    void SetPart(TRosterShapeDim part, int value);
    void ApplyDrag(int dx, int dy);
    void PaintBand(TCanvas* canvas, const TRect& band, TRosterDisplayItem item);

    TRoster* chart_;
    TRosterSlot* slot_;
    TRosterShapeDims invalidDims_ = rsdAll;
    bool showTimes_ = false;
    // Drag state, from the press to the release.
    TRosterDragKind dragKind_ = rdkNone;
    bool dragStarted_ = false;
    bool pressDouble_ = false;
    bool doubleClicked_ = false;
    TPoint pressPoint_;
    unsigned pressTicks_ = 0;
    int leftBase_ = 0, rightBase_ = 0, topBase_ = 0, bottomBase_ = 0;
    TDateTime beginAtPress_ = 0;
    TDateTime durationAtPress_ = 0;
    TPoint lastOffset_;
};

// The time ruler: marks and captions of the chart's units in three bands.
class TRulerCanvas : public TCustomPanel {
    TL_CLASS(TRulerCanvas, TCustomPanel)
    // Raises "TRulerCanvas.Create needs a TRoster as Owner" for another owner.
    explicit TRulerCanvas(TComponent* owner);
    // Recomputes the three bands for the client height.
    void CalcBands();
    TRect GetBand(int index) const { return bands_[index]; }

protected:
    void Paint() override;
    void Resize() override;

private:
    void DrawUnit(TRosterUnit* unit, TDateTime time);
    TRoster* chart_;
    TRect bands_[3];
};

// The fixed column: the names of the resource rows.
class TFixedCanvas : public TCustomPanel {
    TL_CLASS(TFixedCanvas, TCustomPanel)
    // Raises "TFixedCanvas.Create needs a TRoster as Owner" for another owner.
    explicit TFixedCanvas(TComponent* owner);

protected:
    void Paint() override;

private:
    TRoster* chart_;
};

// The chart area: row bands, the roster's range and limit-hour lines, and the shapes. Mouse work
// on empty chart: rubber band, dragging the range lines, Alt+drag creation, resource drops.
class TRosterCanvas : public TCustomPanel {
    TL_CLASS(TRosterCanvas, TCustomPanel)
    // Raises "TRosterCanvas.Create needs a TRoster as Owner" for another owner.
    explicit TRosterCanvas(TComponent* owner);

    // Runs the auto-scroll while the pointer (chart-area coordinates) is past an edge.
    void CheckAutoScroll(int x, int y, std::function<void()> callback);
    // Selects the slots whose shapes meet rect; with ctrl toggles them instead.
    void SelectInRect(TRect rect, bool ctrl);
    TStaticText* GetTimeLabel() const { return timeLabel_; }
    // The slot an Alt+drag is creating (nullptr when none).
    TRosterSlot* GetCreatingSlot() const { return creating_; }

    void DragOver(TObject* source, int x, int y, TDragState state, bool& accept) override;
    void DragDrop(TObject* source, int x, int y) override;

protected:
    void Paint() override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseMove(TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;

private:
    friend class TRoster;
    enum TLineDrag { ldNone, ldBegin, ldEnd };
    void DrawRubberBand();
    // The time label at the range line being dragged.
    void ShowLineTime();
    void FollowPointer(); // the step of the running mouse work at the stored pointer
    void SlotFreed(TRosterSlot* slot);
    bool NearLine(int x, TDateTime time) const;

    TRoster* chart_;
    TStaticText* timeLabel_ = nullptr;
    bool rubberBand_ = false;
    TPoint anchor_, freeCorner_;
    TLineDrag lineDrag_ = ldNone;
    TRosterSlot* creating_ = nullptr;
    TPoint lastPoint_;
    TShiftState lastShift_;
};

// The slot actions, in the order the chart creates them.
enum TRosterSlotAction {
    rsaProperties,
    rsaNew,
    rsaCut,
    rsaCopy,
    rsaPaste,
    rsaDelete,
    rsaAlignAll,
    rsaAlignBegin,
    rsaAlignDuration,
    rsaAlignEnd,
    rsaSelectAll,
    rsaDeselectAll
};
constexpr int RosterSlotActionCount = rsaDeselectAll + 1;

// Tells whether a slot handed to code that may free it (an event handler, a popup menu's
// action) still exists afterwards.
class TRosterSlotWatch {
public:
    TRosterSlotWatch(TRoster* chart, TRosterSlot* slot);
    ~TRosterSlotWatch();
    TRosterSlotWatch(const TRosterSlotWatch&) = delete;
    TRosterSlotWatch& operator=(const TRosterSlotWatch&) = delete;
    bool Alive() const { return slot_ != nullptr; }

private:
    friend class TRoster;
    TRoster* chart_;
    TRosterSlot* slot_;
};

class TRoster : public TCustomPanel, public TRosterModel {
    TL_CLASS(TRoster, TCustomPanel)
    explicit TRoster(TComponent* owner);
    ~TRoster() override;

    // ---- Layout and scrolling ----
    // The fixed column's width (0 before it exists); at least 50.
    int GetFixedColWidth() const;
    void SetFixedColWidth(int value);
    // Width of the chart area in pixels.
    int GetRosterWidth() const;
    // The band of a row in the chart area or the fixed column (clientRect of that canvas).
    TRect RowRect(const TRect& clientRect, int row) const;
    int RowAt(int y) const;
    // The vertical scroll position in pixels.
    int GetVertPosition() const;
    void SetVertPosition(int value);
    void UpdateVertScrollBar() override;

    TRulerCanvas* GetRuler() const { return ruler_; }
    TFixedCanvas* GetFixedCanvas() const { return fixedCanvas_; }
    TRosterCanvas* GetRosterCanvas() const { return rosterCanvas_; }
    TScrollBar* GetVertScrollBar() const { return vertScrollBar_; }
    TScrollBar* GetHorzScrollBar() const { return horzScrollBar_; }
    TSplitter* GetSplitter() const { return splitter_; }
    TRosterShape* ShapeOf(const TRosterSlot* slot) const;

    // Frames kind 1 sunken, 2 raised (0 and 3 draw nothing).
    static void DrawFrame(TCanvas* canvas, int kind, const TRect& rect);

    // ---- Mouse work ----
    using TAutoScrollCallback = std::function<void()>;
    void StartAutoScroll(int dx, int dy, TAutoScrollCallback callback);
    void StopAutoScroll();
    bool IsAutoScrolling() const;
    void MoveSelected(int dx, int dy);
    void ResizeSelectedBegin(int dx);
    void ResizeSelectedEnd(int dx);
    void StartDragSelected(TRosterDragKind kind, const TPoint& screenPoint);
    void EndDragSelected();
    void CalcMoveLimits();
    // The slot the align actions measure against (nullptr: the first selected).
    TRosterSlot* GetAlignSlot() const { return alignSlot_; }
    void SetAlignSlot(TRosterSlot* slot) { alignSlot_ = slot; }
    // Opens the popup menu at a point of control.
    void PopupAt(TControl* control, int x, int y);

    // ---- Slot actions and the clipboard ----
    int SelectedCount() const;
    void CopySelectedSlots(bool cut);
    bool CanPaste() const;
    // Reads every slot of the clipboard text before adding any; text that does not read raises
    // EConvertError and adds nothing.
    void PasteSlots();
    void DeleteSelectedSlots(bool confirm);
    // Flags: 1 begin, 2 duration, 4 end.
    void AlignSelectedSlots(int flags);
    void NewSlot();
    void EnableShortCuts();
    void DisableShortCuts();
    TAction* GetSlotAction(TRosterSlotAction action) const { return actions_[action]; }
    TActionList* GetActionList() const { return actionList_; }
    TPopupMenu* GetRosterPopupMenu() const { return popupMenu_; }

    // Raised while the user drags the roster's begin or end line; the sender is the chart area.
    TNotifyEvent OnChangeDTBegin;
    TNotifyEvent OnChangeDTEnd;

    void DoSlotFree(TRosterSlot* slot) override;
    void Dispatch(TMessage& message) override;

protected:
    // Window hooks of the model.
    TPersistent* GetChartObject() const override { return const_cast<TRoster*>(this); }
    int GetRulerWidth() const override;
    void InvalidateAreas(TRosterAreas areas, TRosterRepaint when) override;
    TObject* CreateSlotShape(TRosterSlot* slot) override;
    void InvalidateSlotShape(TRosterSlot* slot) override;
    void UpdateSlotShape(TRosterSlot* slot, TRosterShapeDims dims, bool all) override;
    void OrderSlotShape(TRosterSlot* slot, TRosterShapeOrder order) override;
    void TakeFocus() override;
    void MakeSlotVisible(TRosterSlot* slot) override;

    void DoEnter() override;
    void DoExit() override;

private:
    friend class TRosterShape;
    friend class TRosterCanvas;
    friend class TRosterSlotWatch;
    void CreateControls();
    void CreateActions();
    void LayoutFixedColumn();
    void LayoutChart();
    void VertScrollChange();
    void InitHorzScrollBar();
    void HorzScrollChange();
    void HorzScroll(int code, int& position);
    void JogBy(int position);
    void AutoScrollTick();
    void ForEachSelectedShape(const std::function<void(TRosterShape*)>& apply);
    void UpdateActionStates(TRosterSlotAction action);
    void RunSlotAction(TRosterSlotAction action);

    TPanel* leftPanel_ = nullptr;
    TPanel* fixedFrame_ = nullptr;
    TFixedCanvas* fixedCanvas_ = nullptr;
    TSplitter* splitter_ = nullptr;
    TPanel* rightPanel_ = nullptr;
    TPanel* rulerFrame_ = nullptr;
    TRulerCanvas* ruler_ = nullptr;
    TPanel* chartFrame_ = nullptr;
    TRosterCanvas* rosterCanvas_ = nullptr;
    TScrollBar* vertScrollBar_ = nullptr;
    TScrollBar* horzScrollBar_ = nullptr;
    int vertPosition_ = 0;
    bool jogging_ = false;
    bool jogTracking_ = false;

    TTimer* timer_ = nullptr;
    int autoScrollDx_ = 0, autoScrollDy_ = 0;
    TAutoScrollCallback autoScrollCallback_;
    // The slot whose drag the callback applies; freeing it stops the auto-scroll.
    TRosterSlot* autoScrollSlot_ = nullptr;
    // Signed limits of a vertical move, in pixels (up is negative).
    int moveUpLimit_ = 0, moveDownLimit_ = 0;
    bool slotsMoved_ = false;
    TRosterSlot* alignSlot_ = nullptr;
    std::vector<TRosterSlotWatch*> slotWatches_;

    TActionList* actionList_ = nullptr;
    TAction* actions_[RosterSlotActionCount] = {};
    TPopupMenu* popupMenu_ = nullptr;
};
