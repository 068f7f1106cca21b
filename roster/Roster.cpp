// The roster chart's model: slots, their resources and the rows they sit in, ruler units, change
// counting and validity. Nothing here needs a window; what a window would show is announced
// through the model's hooks, which the chart control overrides.
#include "roster/Roster.h"

#include "controls/Common.h"
#include "platform/classes/StringList.h"
#include "platform/rtl/Strings.h"

#include <cmath>
#include <map>
#include <vector>

namespace {

// Holds slots and ruler units in two collections whose items reach back to the model: an item's
// setter stores its value, then asks the model to update shapes, validity or drawing. A slot's row
// follows from its first resource. The model maps resource ids to sorted rows, and a generation
// number tells slots when their cached row is stale. UpdateShapes does nothing during an update,
// and the last EndUpdate catches up. Slots call the model from their destructor, so it must
// outlive them.
struct ValidityColors {
    TColor Color;
    TColor SelectedColor;
};
// A new slot starts with this pair; SetValid switches pairs when the slot's validity changes.
constexpr ValidityColors invalidColors{clMaroon, clRed};
constexpr ValidityColors validColors{clNavy, clBlue};

// Returns its argument so that it can run inside a constructor's initializer list: a missing or
// wrong collection throws before the base class is built, and the casts to Wanted made later rely
// on this check.
template <typename Wanted> TCollection* RequireCollection(TCollection* collection, const char* message) {
    if (!collection || !collection->InheritsFrom(Wanted::StaticClass())) throw Exception(message);
    return collection;
}

TRosterModel* RequireChart(TRosterModel* chart, const char* message) {
    if (!chart) throw Exception(message);
    return chart;
}

} // namespace

// The function-local static is built on the first call, and later calls return the same object.
const TEnumInfo& EnumInfoOf(TRosterDisplayItem) {
    static const TEnumInfo info("TRosterDisplayItem", {"diNone", "diTimes", "diDuration", "diResource",
                                                       "diType", "diStatus", "diStandIn", "diReason"});
    return info;
}

const TEnumInfo& EnumInfoOf(TRosterShapeDim) {
    static const TEnumInfo info("TRosterShapeDim",
                                {"rsdLeft", "rsdTop", "rsdWidth", "rsdHeight", "rsdValid"});
    return info;
}

const TEnumInfo& EnumInfoOf(TRosterZoomFactor) {
    static const TEnumInfo info("TRosterZoomFactor",
                                {"rzfMinute", "rzfMinute2", "rzfMinute5", "rzfMinute10", "rzfMinute15",
                                 "rzfMinute20", "rzfMinute30", "rzfHour"});
    return info;
}

const TEnumInfo& EnumInfoOf(TRosterUnitCaptionAlignment) {
    static const TEnumInfo info("TRosterUnitCaptionAlignment", {"rucaCenter", "rucaFill"});
    return info;
}

const TEnumInfo& EnumInfoOf(TRosterUnitCaptionLocation) {
    static const TEnumInfo info("TRosterUnitCaptionLocation", {"ruclTop", "ruclBottom"});
    return info;
}

// The table is indexed by the enumerator's value, so its order must match the enumeration:
// rzfMinute15 is the fifth name and 15 the fifth entry. A new zoom factor needs an entry here at
// the same place.
int MinutesPerPixelOf(TRosterZoomFactor zoomFactor) {
    static constexpr int minutes[] = {1, 2, 5, 10, 15, 20, 30, 60};
    return minutes[zoomFactor];
}

// ---- TRosterResource ----

TRosterResource::TRosterResource(TCollection* collection) : TCollectionItem(collection) {}

// Takes over id and name only. A source of another type goes to the base class, which decides what
// to do with it.
void TRosterResource::Assign(TPersistent* source) {
    if (auto* resource = dynamic_cast<TRosterResource*>(source)) {
        id_ = resource->id_;
        name_ = resource->name_;
        return;
    }
    TCollectionItem::Assign(source);
}

TRosterResources::TRosterResources(TPersistent* owner)
    : TOwnedCollection(owner, TCollectionItemClass::Of<TRosterResource>()) {}

TRosterResource* TRosterResources::GetItem(int index) const {
    return static_cast<TRosterResource*>(GetItems(index));
}

// ---- TRosterSlot ----

TRosterSlot::TRosterSlot(TCollection* collection)
    : TCollectionItem(RequireCollection<TRosterSlots>(
          collection, "TRosterSlot.Create needs a valid TRosterSlots parameter")),
      chart_(static_cast<TRosterSlots*>(collection)->GetChart()), color_(invalidColors.Color),
      selectedColor_(invalidColors.SelectedColor) {
    // Two entries are made up front because SetResource ignores an index that does not exist. The
    // first one decides the slot's row.
    resources_ = new TRosterResources(this);
    resources_->Add();
    resources_->Add();
    shape_.reset(chart_->CreateSlotShape(this));
    // Marks row_ as current, so GetRow does not look it up until a row is next inserted.
    rowsGeneration_ = chart_->rowsGeneration_;
}

TRosterSlot::~TRosterSlot() {
    // Comes first so that the OnSlotFree handler still finds the slot's resources and shape in
    // place.
    chart_->DoSlotFree(this);
    // Freeing a changed slot takes it out of the count, so ChangeCount stays the number of
    // changed slots that exist.
    if (isChanged_) chart_->AdjustChangeCount(-1);
    resources_->Free();
    shape_.reset();
}

// Moves of up to a second are ignored. The end is pushed along if less than one snap step would
// remain: with a step of 15 minutes and an end of 10:00, a new begin of 11:00 moves the end to
// 11:15. Times are in days, hence the division by MinsPerDay.
void TRosterSlot::SetDTBegin(TDateTime value) {
    TDateTime begin = TruncSeconds(value);
    if (std::fabs(begin - dtBegin_) <= OneSecond) return;
    dtBegin_ = begin;
    dtEnd_ = std::max(dtEnd_, begin + chart_->GetMinutesSnapTo() / double(MinsPerDay));
    chart_->UpdateSlotShape(this, {rsdLeft, rsdWidth}, true);
    // Asking for rsdValid alone leaves the geometry untouched but checks all slots again, since
    // moving this one can create or resolve an overlap with others.
    chart_->UpdateShapes({rsdValid}, true);
}

// The mirror of SetDTBegin: an end set too early pulls the begin back, so at least one snap step
// remains between them.
void TRosterSlot::SetDTEnd(TDateTime value) {
    TDateTime end = TruncSeconds(value);
    if (std::fabs(end - dtEnd_) <= OneSecond) return;
    dtEnd_ = end;
    dtBegin_ = std::min(dtBegin_, end - chart_->GetMinutesSnapTo() / double(MinsPerDay));
    chart_->UpdateSlotShape(this, {rsdLeft, rsdWidth}, true);
    chart_->UpdateShapes({rsdValid}, true);
}

void TRosterSlot::SetSelectedColor(TColor value) {
    if (value == selectedColor_) return;
    selectedColor_ = value;
    Invalidate();
}

// The model's count moves only on a real change of the flag; setting true twice adds one. The
// redraw is requested either way.
void TRosterSlot::SetIsChanged(bool value) {
    if (value != isChanged_) {
        chart_->AdjustChangeCount(value ? 1 : -1);
        isChanged_ = value;
    }
    Invalidate();
}

// A selected slot goes to the front and takes the focus to the chart; a deselected one goes to the
// back. Setting the same state again does neither, so the stacking order stays.
void TRosterSlot::SetSelected(bool value) {
    if (value == selected_) return;
    selected_ = value;
    if (value) {
        chart_->OrderSlotShape(this, rsoFront);
        chart_->TakeFocus();
    } else {
        chart_->OrderSlotShape(this, rsoBack);
    }
    Invalidate();
}

// Replaces both colors, so a color given through SetSelectedColor lasts only until the validity
// next changes.
void TRosterSlot::SetValid(bool value) {
    if (value == valid_) return;
    valid_ = value;
    const ValidityColors& colors = value ? validColors : invalidColors;
    color_ = colors.Color;
    selectedColor_ = colors.SelectedColor;
    Invalidate();
}

void TRosterSlot::SetResources(TRosterResources* value) {
    resources_->Assign(value);
}

// An index outside the list is ignored. Only index 0 affects the row and thereby the validity;
// other resources just cause a redraw.
void TRosterSlot::SetResource(int index, const std::string& name, int id) {
    if (index < 0 || index >= resources_->GetCount()) return;
    TRosterResource* resource = resources_->GetItem(index);
    resource->SetName(name);
    resource->SetId(id);
    if (index == 0) {
        // The new id is already stored at this point, so a GetRow call made while the row is being
        // inserted finds the right row. The generation is copied afterwards because the insertion
        // may raise it.
        row_ = chart_->AddResourceRow(name, id);
        rowsGeneration_ = chart_->rowsGeneration_;
        chart_->UpdateSlotShape(this, {rsdTop}, true);
        chart_->UpdateShapes({rsdValid}, true);
    }
    Invalidate();
}

// Looks the row up only when rows have been inserted since the last read, and otherwise returns
// the cached one. The result is -1 if the first resource's id has no row.
int TRosterSlot::GetRow() const {
    if (rowsGeneration_ != chart_->rowsGeneration_) {
        row_ = chart_->RowOfResource(resources_->GetItem(0)->GetId());
        rowsGeneration_ = chart_->rowsGeneration_;
    }
    return row_;
}

// Moving a slot to a row means giving it that row's resource. The id is already in the map, so
// SetResource finds this very row and inserts none. Rows out of range and the present row are
// ignored.
void TRosterSlot::SetRow(int row) {
    if (row == GetRow() || row < 0 || row >= chart_->GetRowCount() || resources_->GetCount() == 0) return;
    const TStringList* rows = chart_->GetResourceRows();
    SetResource(0, rows->GetStrings(row), ObjectToId(rows->GetObjects(row)));
}

void TRosterSlot::Invalidate() {
    chart_->InvalidateSlotShape(this);
}

void TRosterSlot::MakeVisible() {
    chart_->MakeSlotVisible(this);
}

TRosterSlots::TRosterSlots(TRosterModel* chart)
    : TCollection(TCollectionItemClass::Of<TRosterSlot>()),
      chart_(RequireChart(chart, "TRosterSlots.Create needs a valid TRoster parameter")) {}

TPersistent* TRosterSlots::GetOwner() const {
    return chart_->GetChartObject();
}

// ---- TRosterUnit ----

const TPublished<TRosterUnit> rosterUnitProperties{
    {"CaptionAlignment", &TRosterUnit::GetCaptionAlignment, &TRosterUnit::SetCaptionAlignment},
    {"CaptionLocation", &TRosterUnit::GetCaptionLocation, &TRosterUnit::SetCaptionLocation},
    {"CaptionZoomFactors", &TRosterUnit::GetCaptionZoomFactors, &TRosterUnit::SetCaptionZoomFactors},
    {"Color", &TRosterUnit::GetColor, &TRosterUnit::SetColor},
    {"Format", &TRosterUnit::GetFormat, &TRosterUnit::SetFormat},
    {"Height", &TRosterUnit::GetHeight, &TRosterUnit::SetHeight},
    {"MarkZoomFactors", &TRosterUnit::GetMarkZoomFactors, &TRosterUnit::SetMarkZoomFactors},
    {"Minutes", &TRosterUnit::GetMinutes, &TRosterUnit::SetMinutes},
    {"Name", &TRosterUnit::GetName, &TRosterUnit::SetName},
    {"Visible", &TRosterUnit::GetVisible, &TRosterUnit::SetVisible},
    {"Width", &TRosterUnit::GetWidth, &TRosterUnit::SetWidth},
};

TRosterUnit::TRosterUnit(TCollection* collection)
    : TCollectionItem(RequireCollection<TRosterUnits>(
          collection, "TRosterUnit.Create needs a valid TRosterUnits parameter")) {}

// The cast relies on the constructor having accepted nothing but a TRosterUnits collection.
TRosterModel* TRosterUnit::Chart() const {
    return static_cast<TRosterUnits*>(GetCollection())->GetChart();
}

void TRosterUnit::InvalidateRuler() {
    Chart()->InvalidateAreas({raRuler}, rpLater);
}

// Shared body of the property setters; an equal value causes no redraw. The field has to be
// written before UpdateVisibility, which reads the visible flag and the zoom sets from the unit
// itself.
template <typename T> void TRosterUnit::Store(T& field, const T& value, bool visibility) {
    if (field == value) return;
    field = value;
    if (visibility) UpdateVisibility();
    InvalidateRuler();
}

void TRosterUnit::SetCaptionAlignment(TRosterUnitCaptionAlignment value) {
    Store(captionAlignment_, value, false);
}
void TRosterUnit::SetCaptionLocation(TRosterUnitCaptionLocation value) {
    Store(captionLocation_, value, false);
}
void TRosterUnit::SetCaptionZoomFactors(TRosterZoomFactors value) {
    Store(captionZoomFactors_, value, true);
}
void TRosterUnit::SetColor(TColor value) {
    Store(color_, value, false);
}
void TRosterUnit::SetFormat(const std::string& value) {
    Store(format_, value, false);
}
void TRosterUnit::SetHeight(int value) {
    Store(height_, value, false);
}
void TRosterUnit::SetMarkZoomFactors(TRosterZoomFactors value) {
    Store(markZoomFactors_, value, true);
}
void TRosterUnit::SetMinutes(double value) {
    // Raised to at least one minute before the comparison, so setting 0 on a unit that already has
    // 1 changes nothing.
    Store(minutes_, std::max(1.0, value), true);
}
void TRosterUnit::SetName(const std::string& value) {
    Store(name_, value, false);
}
void TRosterUnit::SetVisible(bool value) {
    Store(visible_, value, true);
}
void TRosterUnit::SetWidth(int value) {
    Store(width_, value, false);
}

// Caches whether marks and captions show at the chart's present zoom. The result goes stale when
// the zoom changes, so UpdateUnits has to run then. A hidden unit shows neither, whatever its zoom
// sets hold.
void TRosterUnit::UpdateVisibility() {
    TRosterZoomFactor zoom = Chart()->GetZoomFactor();
    markShown_ = visible_ && markZoomFactors_.Contains(zoom);
    captionShown_ = visible_ && captionZoomFactors_.Contains(zoom);
}

std::string TRosterUnit::GetDisplayName() const {
    return name_.empty() ? ClassName() : name_;
}

void TRosterUnit::Assign(TPersistent* source) {
    auto* unit = dynamic_cast<TRosterUnit*>(source);
    if (!unit) {
        TCollectionItem::Assign(source);
        return;
    }
    // Copies the fields directly instead of calling the setters, so the visibility is worked out
    // and the ruler redrawn once rather than for each property.
    captionAlignment_ = unit->captionAlignment_;
    captionLocation_ = unit->captionLocation_;
    captionZoomFactors_ = unit->captionZoomFactors_;
    color_ = unit->color_;
    format_ = unit->format_;
    height_ = unit->height_;
    markZoomFactors_ = unit->markZoomFactors_;
    minutes_ = unit->minutes_;
    name_ = unit->name_;
    visible_ = unit->visible_;
    width_ = unit->width_;
    // The shown flags are computed, not copied, because the source may belong to a chart with
    // another zoom.
    UpdateVisibility();
    InvalidateRuler();
}

TRosterUnits::TRosterUnits(TRosterModel* chart)
    : TCollection(TCollectionItemClass::Of<TRosterUnit>()),
      chart_(RequireChart(chart, "TRosterUnits.Create needs a valid TRoster parameter")) {}

TPersistent* TRosterUnits::GetOwner() const {
    return chart_->GetChartObject();
}

// ---- TRosterModel ----

TRosterModel::TRosterModel()
    : dtBegin_(Now()), dtEnd_(dtBegin_ + 7), dtBeginView_(dtBegin_), slotReason_(new TStringList),
      slotStatus_(new TStringList), slotType_(new TStringList), resourceRows_(new TStringList) {
    slots_ = new TRosterSlots(this);
    units_ = new TRosterUnits(this);
    // Row 0 has an empty name and id 0 and exists from the start, so a slot whose first resource
    // has id 0 finds a row. AddResourceRow inserts from row 1 on, which keeps this one in place.
    resourceRows_->AddObject("", IdToObject(0));
    rowOfId_[0] = 0;
    CalcViewRange(0);
}

TRosterModel::~TRosterModel() {
    // Units first, then slots (whose destruction still reports OnSlotFree to the chart).
    units_->Free();
    units_ = nullptr;
    slots_->Free();
    slots_ = nullptr;
}

void TRosterModel::SetDisplay1(TRosterDisplayItem value) {
    if (value == display1_) return;
    display1_ = value;
    InvalidateAreas(raAll, rpNow);
    InvalidateSlots();
}

void TRosterModel::SetDisplay2(TRosterDisplayItem value) {
    if (value == display2_) return;
    display2_ = value;
    InvalidateAreas(raAll, rpNow);
    InvalidateSlots();
}

int TRosterModel::GetRowCount() const {
    return resourceRows_->GetCount();
}

// Rows are identified by id alone: for a known id the existing row is returned and the given name
// ignored. Two ids with the same name get a row each.
int TRosterModel::AddResourceRow(const std::string& name, int id) {
    if (const auto found = rowOfId_.find(id); found != rowOfId_.end()) return found->second;
    // Rows after row 0 are sorted as a sorted string list would keep them; a new name goes after
    // its equals, and never before row 0, whatever it compares to.
    int index = 1;
    // Searches for the first row whose name sorts after the new one. With "", Adams, Baker, Clark
    // in rows 0 to 3, a second Baker tries row 2, moves past its equal to 3, stops before Clark
    // and is inserted at 3.
    for (int end = resourceRows_->GetCount(); index < end;) {
        const int middle = index + (end - index) / 2;
        if (AnsiCompareText(name, resourceRows_->GetStrings(middle)) < 0)
            end = middle;
        else
            index = middle + 1;
    }
    resourceRows_->InsertObject(index, name, IdToObject(id));
    // The insertion moved each later row down by one, so their map entries are rewritten along
    // with the new row's.
    for (int row = index; row < resourceRows_->GetCount(); ++row)
        rowOfId_[ObjectToId(resourceRows_->GetObjects(row))] = row;
    // Every slot's row is found again from its rostered resource when it is next read, so a chart
    // filled under an update lock costs its slots plus its rows, not their product.
    ++rowsGeneration_;
    // The map and the generation must be up to date before this, since a slot asked for its row
    // now looks it up through both.
    UpdateShapes({rsdTop}, true);
    UpdateVertScrollBar();
    InvalidateAreas(raAll, rpLater);
    return index;
}

int TRosterModel::RowOfResource(int id) const {
    const auto found = rowOfId_.find(id);
    return found == rowOfId_.end() ? -1 : found->second;
}

void TRosterModel::InvalidateSlots() {
    for (int i = 0; i < slots_->GetCount(); ++i)
        slots_->GetItem(i)->Invalidate();
}

void TRosterModel::DeselectAll() {
    for (int i = 0; i < slots_->GetCount(); ++i)
        slots_->GetItem(i)->SetSelected(false);
}

void TRosterModel::SelectAll() {
    for (int i = 0; i < slots_->GetCount(); ++i)
        slots_->GetItem(i)->SetSelected(true);
}

// Refreshes the flags that each unit caches for the current zoom, then redraws the ruler once for
// all of them.
void TRosterModel::UpdateUnits() {
    for (int i = 0; i < units_->GetCount(); ++i)
        units_->GetItem(i)->UpdateVisibility();
    InvalidateAreas({raRuler}, rpLater);
}

// Ties BeginUpdate to a scope, so the matching EndUpdate also runs on an early return or an
// exception. The chart must outlive the lock.
TRosterUpdateLock::TRosterUpdateLock(TRosterModel& chart) : chart_(chart) {
    chart_.BeginUpdate();
}

TRosterUpdateLock::~TRosterUpdateLock() {
    chart_.EndUpdate();
}

void TRosterModel::BeginUpdate() {
    ++updateCount_;
}

// Updates nest: going from 2 to 1 does nothing more, and only reaching 0 refreshes the chart. A
// call without a matching BeginUpdate is ignored, so the count does not drop below zero. Shapes
// are updated before the redraw is requested.
void TRosterModel::EndUpdate() {
    if (updateCount_ == 0) return;
    if (--updateCount_ > 0) return;
    UpdateShapes(rsdAll, true);
    InvalidateAreas(raAll, rpNow);
    InvalidateSlots();
}

// Validity is not a shape measure, so it is taken out of the set passed to each slot and
// calculated once after the loop. During an update nothing is done or noted; EndUpdate refreshes
// everything instead.
void TRosterModel::UpdateShapes(TRosterShapeDims dims, bool all) {
    if (IsUpdating()) return;
    TRosterShapeDims geometry = dims - rsdValid;
    if (!geometry.Empty())
        for (int i = 0; i < slots_->GetCount(); ++i)
            UpdateSlotShape(slots_->GetItem(i), geometry, all);
    if (dims.Contains(rsdValid)) CalcValidity();
}

// Works in three passes: mark all slots valid, unmark those that overlap, then apply the result.
// The interim mark is kept apart from the real flag so that SetValid gets only the final answer
// and a slot that stays valid or invalid is not recolored or redrawn.
void TRosterModel::CalcValidity() {
    const int count = slots_->GetCount();
    for (int i = 0; i < count; ++i)
        slots_->GetItem(i)->markedValid_ = true;
    // Slots of one row must not overlap by more than a second. Only slots of the same row are
    // compared, so a large roster costs the sum of its rows' squares, not the square of all.
    std::map<int, std::vector<TRosterSlot*>> rows;
    // Slots without a row all come under -1 and are therefore compared with one another too.
    for (int i = 0; i < count; ++i)
        rows[slots_->GetItem(i)->GetRow()].push_back(slots_->GetItem(i));
    for (const auto& [row, slots] : rows) {
        for (std::size_t i = 0; i < slots.size(); ++i) {
            TRosterSlot* a = slots[i];
            for (std::size_t j = i + 1; j < slots.size(); ++j) {
                TRosterSlot* b = slots[j];
                // Slots that merely touch do not clash: 8:00 to 10:00 and 10:00 to 12:00 fail the
                // test because 10:00:01 is not before 10:00. If the first ended at 10:00:05, both
                // conditions would hold and both slots would be marked.
                if (a->dtBegin_ + OneSecond < b->dtEnd_ && b->dtBegin_ + OneSecond < a->dtEnd_)
                    a->markedValid_ = b->markedValid_ = false;
            }
        }
    }
    for (int i = 0; i < count; ++i) {
        TRosterSlot* slot = slots_->GetItem(i);
        if (limitHours_ && CrossesLimitHours(false, slot->dtBegin_, slot->dtEnd_)) slot->markedValid_ = false;
        // The slot must also lie within the chart's own period, give or take a second. A slot
        // beginning at 10:00:00 thus still fits a chart that begins at 10:00:00.7.
        slot->SetValid(slot->markedValid_ && slot->dtBegin_ + OneSecond >= dtBegin_ &&
                       slot->dtEnd_ - OneSecond <= dtEnd_);
    }
}

// Runs from the slot's destructor, so a handler may read the slot but must not keep the pointer.
void TRosterModel::DoSlotFree(TRosterSlot* slot) {
    if (OnSlotFree) OnSlotFree(slot);
}
void TRosterModel::DoSlotNew(TRosterSlot* slot) {
    if (OnSlotNew) OnSlotNew(slot);
}
void TRosterModel::DoBeforeSlotDelete(TRosterSlot* slot) {
    if (BeforeSlotDelete) BeforeSlotDelete(slot);
}
void TRosterModel::DoEditSelectedSlots(TRosterSlot* slot) {
    if (OnEditSelectedSlots) OnEditSelectedSlots(slot);
}
