// The roster chart's model and time axis: slots with their rostered and alternate resources, the
// ruler units, the sorted resource rows, change and validity state, and the mapping between time
// and pixels with zoom, snapping and (collapsed) limit hours.
//
// TRosterModel has no window. What it would repaint, move or focus goes through the protected
// window hooks, which do nothing here; the chart control (TRoster) derives from TRosterModel and
// overrides them, so it owns the model without copying it and keeps every member's name.
#pragma once

#include "platform/classes/Collection.h"
#include "platform/classes/Properties.h"
#include "platform/graphics/Colors.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Sets.h"
#include "platform/rtl/Types.h"

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

class TStringList;
class TStrings;
class TRosterModel;
class TRosterSlot;

// The roster's tolerance: times less than a second apart are the same time.
constexpr TDateTime OneSecond = 1.0 / SecsPerDay;

enum TRosterDisplayItem { diNone, diTimes, diDuration, diResource, diType, diStatus, diStandIn, diReason };
const TEnumInfo& EnumInfoOf(TRosterDisplayItem);

// Parts of a slot's shape to recompute; as a bit mask 1, 2, 4, 8, 16.
enum TRosterShapeDim { rsdLeft, rsdTop, rsdWidth, rsdHeight, rsdValid };
const TEnumInfo& EnumInfoOf(TRosterShapeDim);
using TRosterShapeDims = TSet<TRosterShapeDim, 8>;
inline const TRosterShapeDims rsdAll{rsdLeft, rsdTop, rsdWidth, rsdHeight, rsdValid};

// Minutes per pixel 1, 2, 5, 10, 15, 20, 30, 60.
enum TRosterZoomFactor {
    rzfMinute,
    rzfMinute2,
    rzfMinute5,
    rzfMinute10,
    rzfMinute15,
    rzfMinute20,
    rzfMinute30,
    rzfHour
};
const TEnumInfo& EnumInfoOf(TRosterZoomFactor);
using TRosterZoomFactors = TSet<TRosterZoomFactor, 8>;
int MinutesPerPixelOf(TRosterZoomFactor zoomFactor);

enum TRosterUnitCaptionAlignment { rucaCenter, rucaFill };
const TEnumInfo& EnumInfoOf(TRosterUnitCaptionAlignment);
enum TRosterUnitCaptionLocation { ruclTop, ruclBottom };
const TEnumInfo& EnumInfoOf(TRosterUnitCaptionLocation);

using TRosterSlotEvent = std::function<void(TRosterSlot* slot)>;

// The areas of the chart that the window hooks repaint.
enum TRosterArea { raRuler, raFixedColumn, raChartArea };
using TRosterAreas = TSet<TRosterArea, 8>;
inline const TRosterAreas raAll{raRuler, raFixedColumn, raChartArea};
enum TRosterRepaint { rpLater, rpNow };
enum TRosterShapeOrder { rsoFront, rsoBack };

// A resource attached to a slot: item 0 rostered, item 1 alternate ("StandIn").
class TRosterResource : public TCollectionItem {
    TL_CLASS(TRosterResource, TCollectionItem)
    explicit TRosterResource(TCollection* collection);

    int GetId() const { return id_; }
    void SetId(int id) { id_ = id; }
    const std::string& GetName() const { return name_; }
    void SetName(const std::string& name) { name_ = name; }
    // The resource's band inside the slot's shape; not stored.
    const TRect& GetRect() const { return rect_; }
    void SetRect(const TRect& rect) { rect_ = rect; }

    void Assign(TPersistent* source) override;

private:
    int id_ = 0;
    std::string name_;
    TRect rect_;
};

class TRosterResources : public TOwnedCollection {
    TL_CLASS(TRosterResources, TOwnedCollection)
    explicit TRosterResources(TPersistent* owner);
    TRosterResource* GetItem(int index) const;
};

// One slot of the chart: an allocation of a resource between two times, in the row of its
// rostered resource. Times are kept without seconds and at least MinutesSnapTo apart.
class TRosterSlot : public TCollectionItem {
    TL_CLASS(TRosterSlot, TCollectionItem)
    // Raises "TRosterSlot.Create needs a valid TRosterSlots parameter" for another collection.
    explicit TRosterSlot(TCollection* collection);
    // Raises the chart's OnSlotFree first; a slot freed while changed leaves ChangeCount.
    ~TRosterSlot() override;

    TRosterModel* GetChart() const { return chart_; }

    // Free for the application: the bookmark of the slot's row and its record id.
    void* Bookmark = nullptr;
    int GetId() const { return id_; }
    void SetId(int id) { id_ = id; }

    TDateTime GetDTBegin() const { return dtBegin_; }
    void SetDTBegin(TDateTime value);
    TDateTime GetDTEnd() const { return dtEnd_; }
    void SetDTEnd(TDateTime value);

    TColor GetColor() const { return color_; }
    void SetColor(TColor value) { color_ = value; }
    TColor GetSelectedColor() const { return selectedColor_; }
    void SetSelectedColor(TColor value);

    bool GetIsChanged() const { return isChanged_; }
    void SetIsChanged(bool value);
    bool GetSelected() const { return selected_; }
    void SetSelected(bool value);
    bool GetValid() const { return valid_; }
    void SetValid(bool value);

    int GetResourceAllocationStatus() const { return resourceAllocationStatus_; }
    void SetResourceAllocationStatus(int value) { resourceAllocationStatus_ = value; }
    int GetResourceAllocationType() const { return resourceAllocationType_; }
    void SetResourceAllocationType(int value) { resourceAllocationType_ = value; }
    int GetStandInReasonType() const { return standInReasonType_; }
    void SetStandInReasonType(int value) { standInReasonType_ = value; }

    // Exactly two items: 0 rostered, 1 alternate. Writing copies the items.
    TRosterResources* GetResources() const { return resources_; }
    void SetResources(TRosterResources* value);
    // Stores name and id in item index (0 or 1, else nothing); item 0 also places the slot in that
    // resource's row, adding the row when the chart has none for the id.
    void SetResource(int index, const std::string& name, int id);

    // The row index in the chart's resource rows; -1 in a new slot.
    int GetRow() const;
    // Moves the slot to an existing row by giving it that row's resource; other rows are ignored.
    void SetRow(int row);

    // The control's shape of this slot, owned by the slot; none without a window.
    TObject* GetShape() const { return shape_.get(); }

    // Repaints the slot's shape.
    void Invalidate();
    // Scrolls the chart vertically so that the slot's row is in view.
    void MakeVisible();

    // The slot's nine lines of clipboard text: begin, end, rostered id and name, status, type,
    // alternate id and name, reason.
    void WriteToStrings(TStrings* list) const;
    // Reads the lines of one slot from position on (which moves past them), through the
    // writers; ids the chart does not know become none. Raises EConvertError for a line that is
    // not a date and time or a number, having changed nothing.
    void ReadFromStrings(const TStrings* list, int& position);

private:
    friend class TRosterModel;
    TRosterModel* chart_;
    int id_ = 0;
    TDateTime dtBegin_ = 0;
    TDateTime dtEnd_ = 0;
    TColor color_;
    TColor selectedColor_;
    bool isChanged_ = false;
    bool selected_ = false;
    bool valid_ = false;
    bool markedValid_ = false; // working flag while validity is recomputed
    int resourceAllocationStatus_ = 0;
    int resourceAllocationType_ = 0;
    int standInReasonType_ = 0;
    // The row, placed again from the rostered resource when the chart's rows changed since.
    mutable int row_ = -1;
    mutable int rowsGeneration_ = 0;
    TRosterResources* resources_ = nullptr;
    std::unique_ptr<TObject, TObjectFree> shape_;
};

class TRosterSlots : public TCollection {
    TL_CLASS(TRosterSlots, TCollection)
    // Raises "TRosterSlots.Create needs a valid TRoster parameter" without a chart.
    explicit TRosterSlots(TRosterModel* chart);
    TRosterModel* GetChart() const { return chart_; }
    TPersistent* GetOwner() const override;
    TRosterSlot* Add() { return static_cast<TRosterSlot*>(TCollection::Add()); }
    TRosterSlot* GetItem(int index) const { return static_cast<TRosterSlot*>(GetItems(index)); }

private:
    TRosterModel* chart_;
};

// One mark-and-caption series of the time ruler; its properties are published for stored layouts.
class TRosterUnit : public TCollectionItem {
    TL_CLASS(TRosterUnit, TCollectionItem)
    // Raises "TRosterUnit.Create needs a valid TRosterUnits parameter" for another collection.
    explicit TRosterUnit(TCollection* collection);

    TRosterUnitCaptionAlignment GetCaptionAlignment() const { return captionAlignment_; }
    void SetCaptionAlignment(TRosterUnitCaptionAlignment value);
    TRosterUnitCaptionLocation GetCaptionLocation() const { return captionLocation_; }
    void SetCaptionLocation(TRosterUnitCaptionLocation value);
    TRosterZoomFactors GetCaptionZoomFactors() const { return captionZoomFactors_; }
    void SetCaptionZoomFactors(TRosterZoomFactors value);
    TColor GetColor() const { return color_; }
    void SetColor(TColor value);
    // A date-time format pattern for the captions.
    const std::string& GetFormat() const { return format_; }
    void SetFormat(const std::string& value);
    // Length of the mark in pixels.
    int GetHeight() const { return height_; }
    void SetHeight(int value);
    TRosterZoomFactors GetMarkZoomFactors() const { return markZoomFactors_; }
    void SetMarkZoomFactors(TRosterZoomFactors value);
    // Spacing of the marks in minutes; kept at least 1.
    double GetMinutes() const { return minutes_; }
    void SetMinutes(double value);
    const std::string& GetName() const { return name_; }
    void SetName(const std::string& value);
    bool GetVisible() const { return visible_; }
    void SetVisible(bool value);
    // Pen width of the mark.
    int GetWidth() const { return width_; }
    void SetWidth(int value);

    // Computed by UpdateVisibility from Visible and the chart's zoom factor.
    bool GetMarkShown() const { return markShown_; }
    bool GetCaptionShown() const { return captionShown_; }
    void UpdateVisibility();

    // Name, or the class name when Name is empty.
    std::string GetDisplayName() const override;
    void Assign(TPersistent* source) override;

private:
    TRosterModel* Chart() const;
    void InvalidateRuler();
    template <typename T> void Store(T& field, const T& value, bool visibility);

    TRosterUnitCaptionAlignment captionAlignment_ = rucaCenter;
    TRosterUnitCaptionLocation captionLocation_ = ruclBottom;
    TRosterZoomFactors captionZoomFactors_;
    TColor color_ = clBlack;
    std::string format_;
    int height_ = 1;
    TRosterZoomFactors markZoomFactors_;
    double minutes_ = 1.0;
    std::string name_;
    bool visible_ = true;
    int width_ = 1;
    bool markShown_ = false;
    bool captionShown_ = false;
};

class TRosterUnits : public TCollection {
    TL_CLASS(TRosterUnits, TCollection)
    // Raises "TRosterUnits.Create needs a valid TRoster parameter" without a chart.
    explicit TRosterUnits(TRosterModel* chart);
    TRosterModel* GetChart() const { return chart_; }
    TPersistent* GetOwner() const override;
    TRosterUnit* Add() { return static_cast<TRosterUnit*>(TCollection::Add()); }
    TRosterUnit* GetItem(int index) const { return static_cast<TRosterUnit*>(GetItems(index)); }

private:
    TRosterModel* chart_;
};

// Holds a chart's update lock for a scope: shapes are placed once, when the last lock goes.
class TRosterUpdateLock {
public:
    explicit TRosterUpdateLock(TRosterModel& chart);
    ~TRosterUpdateLock();
    TRosterUpdateLock(const TRosterUpdateLock&) = delete;
    TRosterUpdateLock& operator=(const TRosterUpdateLock&) = delete;

private:
    TRosterModel& chart_;
};

class TRosterModel {
public:
    // Fixed geometry of the chart, in pixels.
    static constexpr int RowHeight = 42;
    static constexpr int ShapeHeight = 36;
    static constexpr int RulerHeight = 50;
    static constexpr int GripWidth = 5;

    // Defaults: the roster and the view begin now (local wall-clock time from the program's clock)
    // and the roster ends 7 days later; zoom 5 minutes per pixel; one row, row 0, for slots
    // without a rostered resource.
    TRosterModel();
    virtual ~TRosterModel();
    TRosterModel(const TRosterModel&) = delete;
    TRosterModel& operator=(const TRosterModel&) = delete;

    // ---- The model ----
    TDateTime GetDefaultSlotLength() const { return defaultSlotLength_; }
    void SetDefaultSlotLength(TDateTime value) { defaultSlotLength_ = value; }
    TRosterDisplayItem GetDisplay1() const { return display1_; }
    void SetDisplay1(TRosterDisplayItem value);
    TRosterDisplayItem GetDisplay2() const { return display2_; }
    void SetDisplay2(TRosterDisplayItem value);
    // Nothing in the chart reads it.
    bool GetHintWindows() const { return hintWindows_; }
    void SetHintWindows(bool value) { hintWindows_ = value; }
    // The number of changed slots.
    int GetChangeCount() const { return changeCount_; }

    TRosterSlots* GetSlots() const { return slots_; }
    TRosterUnits* GetUnits() const { return units_; }
    // Display texts with the entry's record id attached as its object (see IdToObject).
    TStringList* GetSlotReason() const { return slotReason_.get(); }
    TStringList* GetSlotStatus() const { return slotStatus_.get(); }
    TStringList* GetSlotType() const { return slotType_.get(); }
    // Row names sorted (ignoring case, duplicates kept) with the resource ids attached; row 0, empty
    // and id 0, stays first. Changed only through AddResourceRow.
    const TStringList* GetResourceRows() const { return resourceRows_.get(); }
    int GetRowCount() const;

    // The row of the resource with that id: the existing one, or a new row at its sorted place.
    int AddResourceRow(const std::string& name, int id);
    // The row of the resource with that id, or -1.
    int RowOfResource(int id) const;
    void InvalidateSlots();
    void DeselectAll();
    void SelectAll();
    // Recomputes every unit's shown flags, then repaints the ruler.
    void UpdateUnits();

    // Set by the application while the user drags a resource from its resource grid.
    int DragResourceId = 0;
    std::string DragResourceName;
    // A resource with an id and a name is being dragged; only such a resource can be dropped.
    bool IsDraggingResource() const { return DragResourceId > 0 && !DragResourceName.empty(); }

    // Names a resource the chart has no row for, for pasted slots: true, with its name, when the
    // application knows the id. Pasting refuses ids it does not know; without it, pasted ids the
    // chart does not know become no resource.
    std::function<bool(int id, std::string& name)> OnLookupResource;

    TRosterSlotEvent BeforeSlotDelete;
    TRosterSlotEvent OnEditSelectedSlots;
    TRosterSlotEvent OnSlotFree;
    TRosterSlotEvent OnSlotNew;

    // ---- The time axis ----
    TDateTime GetDTBegin() const { return dtBegin_; }
    void SetDTBegin(TDateTime value);
    TDateTime GetDTEnd() const { return dtEnd_; }
    void SetDTEnd(TDateTime value);
    // The time at pixel 0 of the chart area; written times move out of hidden hours.
    TDateTime GetDTBeginView() const { return dtBeginView_; }
    void SetDTBeginView(TDateTime value);
    TDateTime GetDTEndView() const { return dtEndView_; }
    TDateTime GetDTRange() const { return dtRange_; }
    bool GetLimitHours() const { return limitHours_; }
    void SetLimitHours(bool value);
    bool GetLimitHoursCollapse() const { return limitHoursCollapse_; }
    void SetLimitHoursCollapse(bool value);
    // Times of day, stored to the nearest second (1.0 becomes 0.0). Begin after end wraps past
    // midnight; begin equal to end is a whole day.
    TDateTime GetLimitHoursBegin() const { return limitHoursBegin_; }
    void SetLimitHoursBegin(TDateTime value);
    TDateTime GetLimitHoursEnd() const { return limitHoursEnd_; }
    void SetLimitHoursEnd(TDateTime value);
    TRosterZoomFactor GetZoomFactor() const { return zoomFactor_; }
    void SetZoomFactor(TRosterZoomFactor value);
    int GetMinutesPerPixel() const { return minutesPerPixel_; }
    // Snap interval in minutes; 0 snaps nothing, and a negative value is stored as 0.
    int GetMinutesSnapTo() const { return minutesSnapTo_; }
    void SetMinutesSnapTo(int value) { minutesSnapTo_ = value < 0 ? 0 : value; }

    // Limit hours and collapse both on: hidden hours are left out of the axis.
    bool IsCollapsed() const { return limitHours_ && limitHoursCollapse_; }
    bool IsWrapping() const { return limitHoursBegin_ > limitHoursEnd_; }
    // The daily limit-hours window in days; a whole day when its begin equals its end.
    TDateTime LimitHoursLength() const;

    // Time and pixel of the chart area; one mapping serves both directions, so every pixel maps
    // to a time that maps back to the same pixel.
    int DateTimeToX(TDateTime value) const;
    TDateTime XToDateTime(int x) const;
    TDateTime SnapTime(TDateTime value) const;
    // Recomputes DTRange and DTEndView for a chart width in pixels.
    void CalcViewRange(int width);
    bool IsOutsideLimitHours(bool strict, TDateTime value) const;
    bool CrossesLimitHours(bool strict, TDateTime begin, TDateTime end) const;
    TDateTime NextVisibleTime(bool collapsed, TDateTime value) const;
    TDateTime PrevVisibleTime(bool collapsed, TDateTime value) const;
    // Visible time (days) from `from` to value.
    TDateTime CollapsedSpan(TDateTime value, TDateTime from) const;
    void ZoomIn();
    void ZoomOut();

    // ---- Update lock and shapes ----
    void BeginUpdate();
    void EndUpdate();
    bool IsUpdating() const { return updateCount_ > 0; }
    // Nothing while updating. Else the geometry parts of dims for every shape (all false: only the
    // parts a shape has pending), then, with rsdValid, the validity of every slot.
    void UpdateShapes(TRosterShapeDims dims, bool all);

    // Raise the events when a handler is assigned.
    virtual void DoSlotFree(TRosterSlot* slot);
    virtual void DoSlotNew(TRosterSlot* slot);
    virtual void DoBeforeSlotDelete(TRosterSlot* slot);
    virtual void DoEditSelectedSlots(TRosterSlot* slot);

protected:
    // ---- Window hooks: nothing happens here without a window ----
    // The chart as the owner of its collections.
    virtual TPersistent* GetChartObject() const { return nullptr; }
    // Width of the ruler (and chart area); here, the width last given to CalcViewRange.
    virtual int GetRulerWidth() const { return viewWidth_; }
    virtual void InvalidateAreas(TRosterAreas areas, TRosterRepaint when) {}
    virtual TObject* CreateSlotShape(TRosterSlot* slot) { return nullptr; }
    virtual void InvalidateSlotShape(TRosterSlot* slot) {}
    // Recomputes the geometry parts (left, top, width, height) of one slot's shape.
    virtual void UpdateSlotShape(TRosterSlot* slot, TRosterShapeDims dims, bool all) {}
    virtual void OrderSlotShape(TRosterSlot* slot, TRosterShapeOrder order) {}
    virtual void TakeFocus() {}
    virtual void UpdateVertScrollBar() {}
    virtual void MakeSlotVisible(TRosterSlot* slot) {}

private:
    friend class TRosterSlot;
    friend class TRosterSlots;
    friend class TRosterUnit;
    friend class TRosterUnits;

    void AdjustChangeCount(int delta) { changeCount_ += delta; }
    void CalcValidity();
    // Limit hours on and a window shorter than a day.
    bool HidesHours() const;
    // The collapsed axis counts visible milliseconds from day 0; hidden hours add nothing.
    std::int64_t VisibleMSecsBefore(TDateTime value) const;
    void LimitHoursChanged();

    TDateTime defaultSlotLength_ = 1.0 / 3;
    TRosterDisplayItem display1_ = diTimes;
    TRosterDisplayItem display2_ = diStandIn;
    bool hintWindows_ = false;
    int changeCount_ = 0;
    TDateTime dtBegin_;
    TDateTime dtEnd_;
    TDateTime dtBeginView_;
    TDateTime dtEndView_ = 0;
    TDateTime dtRange_ = 0;
    bool limitHours_ = false;
    bool limitHoursCollapse_ = false;
    TDateTime limitHoursBegin_ = 0.0;
    TDateTime limitHoursEnd_ = 1.0;
    TRosterZoomFactor zoomFactor_ = rzfMinute5;
    int minutesPerPixel_ = 5;
    int minutesSnapTo_ = 1;
    int updateCount_ = 0;
    int viewWidth_ = 0;

    std::unique_ptr<TStringList, TObjectFree> slotReason_;
    std::unique_ptr<TStringList, TObjectFree> slotStatus_;
    std::unique_ptr<TStringList, TObjectFree> slotType_;
    std::unique_ptr<TStringList, TObjectFree> resourceRows_;
    std::unordered_map<int, int> rowOfId_; // the row of each id in resourceRows_
    int rowsGeneration_ = 0;               // counts the rows added, so slots know to place themselves again
    TRosterSlots* slots_ = nullptr;
    TRosterUnits* units_ = nullptr;
};
