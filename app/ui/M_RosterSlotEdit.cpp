// The slot properties dialog. It only validates; loading and applying run on the chart's slots. Several
// slots are applied together under one chart update lock, and OK refuses a begin or end that would not
// leave every one of them with its begin before its end (the chart would move the other end silently).
#include "app/ui/M_RosterSlotEdit.h"

#include "app/data/D_Roster.h"
#include "app/ui/EditDialog.h"
#include "app/ui/HelpTopics.h"
#include "controls/Common.h"
#include "controls/DateTimeSpin.h"
#include "odbc/ODBCComponents.h"
#include "platform/classes/StringList.h"
#include "platform/db/Fields.h"
#include "platform/forms/Messages.h"
#include "platform/stdctrls/StdCtrls.h"
#include "roster/RosterChart.h"

#include <cmath>
#include <memory>

namespace {

// Begins and ends that differ by less than this count as the same.
constexpr double sameTime = 0.5 / SecsPerDay;

// Ids live in the items' object slots, so an id is found through its item. An index below 0 means
// no selection and must be caught before the list is read.
int IdOfItem(const TComboBox* combo, int index) {
    return index < 0 ? 0 : ObjectToId(combo->GetItems()->GetObjects(index));
}

bool IsEmpty(const TDateTimeSpin* spin) {
    return spin->GetIsNull();
}

// The five values a slot's combos show, in the order of the dialog.
struct TSlotIds {
    // IdsOf fills this by position, so the order of the fields has to match the order of its
    // initialiser. LoadSelectedSlots picks single fields through member pointers.
    int Rostered, StandIn, Reason, Type, Status;
};

// Resource 0 of a slot is the rostered one and resource 1 the alternate; ApplyToSlots writes them
// back under the same indexes.
TSlotIds IdsOf(const TRosterSlot* slot) {
    return {slot->GetResources()->GetItem(0)->GetId(), slot->GetResources()->GetItem(1)->GetId(),
            slot->GetStandInReasonType(), slot->GetResourceAllocationType(),
            slot->GetResourceAllocationStatus()};
}

// Keeps a resource the list does not offer (outside the roster's dates, or another workgroup's): OK
// without a change must not take it from the slot.
void OfferResource(TComboBox* combo, const TRosterResource* resource) {
    // Id 0 stands for no resource, so there is nothing to offer. The search below goes by id and
    // not by name, so a resource already listed is not added twice.
    if (resource->GetId() == 0) return;
    TStrings* items = combo->GetItems();
    for (int i = 0; i < items->GetCount(); ++i)
        if (ObjectToId(items->GetObjects(i)) == resource->GetId()) return;
    items->AddObject(resource->GetName(), IdToObject(resource->GetId()));
}

// Splits one moment over a date box and a time box, to the second; DialogBegin and DialogEnd put
// the two halves together again. The null flag is cleared too, because the constructor leaves the
// boxes empty and an empty box counts as no value.
void ShowDateTime(TDateTimeSpin* date, TDateTimeSpin* time, TDateTime value) {
    const TDateTimeParts parts = SplitDateTime(value, spSecond);
    date->SetDateTime(parts.Date);
    date->SetIsNull(false);
    time->SetDateTime(parts.Time);
    time->SetIsNull(false);
}

} // namespace

// ---- lists ----------------------------------------------------------------------------------

int ComboSelectedId(const TComboBox* combo) {
    // Goes through the text so that the "(none)" item gives 0 whatever id its object slot holds.
    return ComboSelectedText(combo).empty() ? 0 : IdOfItem(combo, combo->GetItemIndex());
}

std::string ComboSelectedText(const TComboBox* combo) {
    const int index = combo->GetItemIndex();
    if (index < 0) return "";
    // "(none)" is only a display text. Turning it into "" here keeps it from being written to a
    // slot as a resource's name.
    const std::string text = combo->GetItems()->GetStrings(index);
    return text == "(none)" ? "" : text;
}

// Takes the first match. The combos are sorted, so positions shift as items are added, and
// selection has to go by id. Clearing the selection when nothing matches keeps an earlier choice
// from being taken for this id.
void SelectComboId(TComboBox* combo, int id) {
    TStrings* items = combo->GetItems();
    for (int i = 0; i < items->GetCount(); ++i)
        if (ObjectToId(items->GetObjects(i)) == id) {
            combo->SetItemIndex(i);
            return;
        }
    combo->SetItemIndex(-1);
}

void LoadResourceItems(TStrings* items, TDRoster* dRoster) {
    items->Assign(dRoster->GetConstrainResources() ? dRoster->ResourceInclusiveList()
                                                   : dRoster->ResourceList());
}

// The id is read from the query's first field, whatever its name, so the query must select its id
// first and also have a "Display" field.
void LoadLookupItems(TStrings* items, TOdQuery* query) {
    LoadStringsFromDataSet(items, query, query->GetFields()->GetFields(0)->GetFieldName(), "Display");
}

// ---- the dialog -----------------------------------------------------------------------------

TMRosterSlotEdit::TMRosterSlotEdit(TComponent* owner) : TForm(owner) {
    SetName("MRosterSlotEdit");
    SetCaption("Roster Slot");
    SetBorderIcons({biSystemMenu});
    SetPosition(poScreenCenter);
    // Room for a 12-hour time beside its date and a long name in the combos.
    SetClientWidth(432);
    SetClientHeight(245);
    // The combos stretch with the form, while the time boxes and buttons keep to its right edge.
    // All of them end at 424 (200 + 224, 316 + 108, 349 + 75), which leaves a margin of 8 in the
    // width of 432.
    const TAnchors widening{akLeft, akTop, akRight};
    const TAnchors right{akTop, akRight};
    dtsDateBegin = PlaceControl<TDateTimeSpin>(this, "dtsDateBegin", 200, 8, 112, 21, {akLeft, akTop});
    dtsTimeBegin = PlaceControl<TDateTimeSpin>(this, "dtsTimeBegin", 316, 8, 108, 21, right);
    lblFrom = PlaceLabel(this, "lblFrom", "&From", 8, dtsDateBegin);
    dtsDateEnd = PlaceControl<TDateTimeSpin>(this, "dtsDateEnd", 200, 36, 112, 21, {akLeft, akTop});
    dtsTimeEnd = PlaceControl<TDateTimeSpin>(this, "dtsTimeEnd", 316, 36, 108, 21, right);
    lblTo = PlaceLabel(this, "lblTo", "&To", 36, dtsDateEnd);
    for (TDateTimeSpin* date : {dtsDateBegin, dtsDateEnd})
        date->SetDTFormat(dtfShortDate);
    for (TDateTimeSpin* time : {dtsTimeBegin, dtsTimeEnd})
        time->SetDTFormat(dtfShortTime);
    // The boxes start empty, and the handler is attached only after that. From then on a change
    // takes the mixed colour off the box that raised it.
    for (TDateTimeSpin* spin : {dtsDateBegin, dtsTimeBegin, dtsDateEnd, dtsTimeEnd}) {
        spin->SetIsNull(true);
        spin->OnChange = [this](TObject* sender) { ControlChange(sender); };
    }

    // Holds references to the form's own pointers, so the loop below fills in the members
    // themselves and not copies.
    struct Combo {
        TComboBox*& combo;
        TLabel*& label;
        const char *name, *labelName, *caption;
    };
    // Rows are 28 apart: the five combos start at 64, 92, 120, 148 and 176, and the last ends at
    // 197, above the buttons at 212. A sixth row would run into them.
    int top = 64;
    for (const Combo& each :
         {Combo{cmbResourceRostered, lblResourceRostered, "cmbResourceRostered", "lblResourceRostered",
                "&Resource"},
          Combo{cmbResourceStandIn, lblResourceStandIn, "cmbResourceStandIn", "lblResourceStandIn",
                "&Alternate Resource"},
          Combo{cmbStandInReasonType, lblStandInReasonType, "cmbStandInReasonType", "lblStandInReasonType",
                "Alternate Resource R&eason Type"},
          Combo{cmbResourceAllocationType, lblResourceAllocationType, "cmbResourceAllocationType",
                "lblResourceAllocationType", "Resource Allocation T&ype"},
          Combo{cmbResourceAllocationStatus, lblResourceAllocationStatus, "cmbResourceAllocationStatus",
                "lblResourceAllocationStatus", "Resource Allocation &Status"}}) {
        each.combo = PlaceControl<TComboBox>(this, each.name, 200, top, 224, 21, widening);
        each.combo->SetStyle(csDropDownList);
        each.combo->SetSorted(true);
        each.combo->SetDropDownCount(16);
        each.combo->OnChange = [this](TObject* sender) { ControlChange(sender); };
        each.combo->OnKeyDown = [this](TObject* sender, WORD& key, TShiftState shift) {
            ComboKeyDown(sender, key, shift);
        };
        each.label = PlaceLabel(this, each.labelName, each.caption, top, each.combo);
        top += 28;
    }

    btnOk = PlaceControl<TButton>(this, "btnOk", 268, 212, 75, 25, right);
    btnOk->SetCaption("&OK");
    // OK gets no modal result of its own, unlike Cancel: btnOkClick sets it once every check has
    // passed, so a refused entry keeps the dialog open.
    btnOk->SetDefault(true);
    btnOk->OnClick = [this](TObject*) { btnOkClick(); };
    btnCancel = PlaceControl<TButton>(this, "btnCancel", 349, 212, 75, 25, right);
    btnCancel->SetCaption("&Cancel");
    btnCancel->SetCancel(true);
    btnCancel->SetModalResult(mrCancel);
    fms = CreateEditDialogStorage(this, {fpPosition});
    SetHelpKey(this, [] { ShowHelpTopic("HowREEditingSlots.html"); });
}

// Has to run before a slot is loaded, since SelectComboId can only select ids that are already in
// the lists.
void TMRosterSlotEdit::LoadLists(TDRoster* dRoster) {
    LoadResourceItems(cmbResourceRostered->GetItems(), dRoster);
    LoadResourceItems(cmbResourceStandIn->GetItems(), dRoster);
    LoadLookupItems(cmbResourceAllocationStatus->GetItems(), dRoster->qryResourceAllocationStatus);
    LoadLookupItems(cmbResourceAllocationType->GetItems(), dRoster->qryResourceAllocationType);
    LoadLookupItems(cmbStandInReasonType->GetItems(), dRoster->qryStandInReasonType);
}

// Makes this slot the only one the dialog applies to. Each resource is offered before it is
// selected; in the other order, one missing from the list would leave its combo empty, and OK
// would clear it from the slot.
void TMRosterSlotEdit::LoadSlot(TRosterSlot* slot) {
    slots_ = {slot};
    ShowDateTime(dtsDateBegin, dtsTimeBegin, slot->GetDTBegin());
    ShowDateTime(dtsDateEnd, dtsTimeEnd, slot->GetDTEnd());
    OfferResource(cmbResourceRostered, slot->GetResources()->GetItem(0));
    OfferResource(cmbResourceStandIn, slot->GetResources()->GetItem(1));
    const TSlotIds ids = IdsOf(slot);
    SelectComboId(cmbResourceRostered, ids.Rostered);
    SelectComboId(cmbResourceStandIn, ids.StandIn);
    SelectComboId(cmbStandInReasonType, ids.Reason);
    SelectComboId(cmbResourceAllocationType, ids.Type);
    // A type that no item holds falls back to the first item. The combo is not marked mixed by
    // this, so OK writes that item's id to the slot.
    if (cmbResourceAllocationType->GetItemIndex() < 0 &&
        cmbResourceAllocationType->GetItems()->GetCount() > 0)
        cmbResourceAllocationType->SetItemIndex(0);
    SelectComboId(cmbResourceAllocationStatus, ids.Status);
}

// Loads the first selected slot as if it were alone, then empties and colours each control whose
// value differs in another slot. With no chart or no selection the slot list stays empty, and
// RunSlotDialog returns without showing the dialog.
void TMRosterSlotEdit::LoadSelectedSlots() {
    slots_.clear();
    if (RosterChart)
        for (int i = 0; i < RosterChart->GetSlots()->GetCount(); ++i)
            if (TRosterSlot* slot = RosterChart->GetSlots()->GetItem(i); slot->GetSelected())
                slots_.push_back(slot);
    if (slots_.empty()) return;
    // LoadSlot replaces slots_ with the one slot it is given, so the selection is kept aside and
    // put back afterwards.
    const std::vector<TRosterSlot*> selected = slots_;
    LoadSlot(selected.front());
    slots_ = selected;

    // Compares with a tolerance of half a second, because times are fractions of a day and equal
    // clock times may differ in their last digits. 08:00:00 and 08:00:01 still count as different.
    const auto sameTimes = [&](auto time) {
        for (const TRosterSlot* slot : slots_)
            if (std::fabs(time(slot) - time(slots_.front())) >= sameTime) return false;
        return true;
    };
    // Marks the pair as a whole: begins of 08:00 on two different days empty the time box too,
    // although the time is shared. The colour is set last, so that a change event raised by
    // emptying the box could not wipe it.
    const auto markTimes = [&](TDateTimeSpin* date, TDateTimeSpin* time) {
        for (TDateTimeSpin* spin : {date, time}) {
            spin->SetIsNull(true);
            spin->SetColor(MixedColor);
        }
    };
    if (!sameTimes([](const TRosterSlot* slot) { return slot->GetDTBegin(); }))
        markTimes(dtsDateBegin, dtsTimeBegin);
    if (!sameTimes([](const TRosterSlot* slot) { return slot->GetDTEnd(); }))
        markTimes(dtsDateEnd, dtsTimeEnd);

    const TSlotIds first = IdsOf(slots_.front());
    // The member pointer names the field to compare, so one lambda serves all five combos. The
    // first slot that differs from the front one settles it.
    const auto markIds = [&](TComboBox* combo, int TSlotIds::*id) {
        for (const TRosterSlot* slot : slots_)
            if (IdsOf(slot).*id != first.*id) {
                combo->SetItemIndex(-1);
                combo->SetColor(MixedColor);
                return;
            }
    };
    // Offers the resources of all the slots, so the user can pick any of them for the whole
    // selection. A shared resource was already offered by LoadSlot; where they differ, markIds
    // clears the selection anyway.
    for (const TRosterSlot* slot : slots_) {
        OfferResource(cmbResourceRostered, slot->GetResources()->GetItem(0));
        OfferResource(cmbResourceStandIn, slot->GetResources()->GetItem(1));
    }
    markIds(cmbResourceRostered, &TSlotIds::Rostered);
    markIds(cmbResourceStandIn, &TSlotIds::StandIn);
    markIds(cmbStandInReasonType, &TSlotIds::Reason);
    markIds(cmbResourceAllocationType, &TSlotIds::Type);
    markIds(cmbResourceAllocationStatus, &TSlotIds::Status);
}

// The colour is the only record of the mixed state, with no flag beside it. MixedColor must
// therefore stay the same once slots are loaded, and must differ from clWindow, which
// ControlChange sets.
bool TMRosterSlotEdit::IsMixed(const TControl* control) const {
    return control->GetColor() == MixedColor;
}

// Needs both halves. An untouched mixed pair is not applied, and each slot then keeps its own
// begin.
bool TMRosterSlotEdit::BeginApplied() const {
    return !IsMixed(dtsDateBegin) && !IsMixed(dtsTimeBegin) && !IsEmpty(dtsDateBegin) &&
           !IsEmpty(dtsTimeBegin);
}

bool TMRosterSlotEdit::EndApplied() const {
    return !IsMixed(dtsDateEnd) && !IsMixed(dtsTimeEnd) && !IsEmpty(dtsDateEnd) && !IsEmpty(dtsTimeEnd);
}

// Takes only the date from one box and only the time from the other, so a stray time in the date
// box or a stray date in the time box does no harm. A date of 45000 with a time of 0.5 gives
// 45000.5, noon of that day.
TDateTime TMRosterSlotEdit::DialogBegin() const {
    return DateOfRounded(dtsDateBegin->GetDateTime()) + TimeOfRounded(dtsTimeBegin->GetDateTime());
}

TDateTime TMRosterSlotEdit::DialogEnd() const {
    return DateOfRounded(dtsDateEnd->GetDateTime()) + TimeOfRounded(dtsTimeEnd->GetDateTime());
}

// Relies on btnOkClick having accepted the values, as it does not check them again. The lock lasts
// until the function returns, so it covers the changes to all the slots.
void TMRosterSlotEdit::ApplyToSlots() {
    std::unique_ptr<TRosterUpdateLock> lock(RosterChart ? new TRosterUpdateLock(*RosterChart) : nullptr);
    const bool single = slots_.size() == 1;
    const bool begin = BeginApplied(), end = EndApplied();
    // An empty combo that is not mixed still counts as a value: it writes "" and 0, which is how a
    // resource or type is taken away.
    const auto combo = [&](const TComboBox* each) { return single || !IsMixed(each); };
    for (TRosterSlot* slot : slots_) {
        bool changed = single;
        // The end first: the begin then keeps its value, and the end moves only to keep the chart's
        // shortest length.
        if (end) {
            slot->SetDTEnd(DialogEnd());
            changed = true;
        }
        if (begin) {
            slot->SetDTBegin(DialogBegin());
            changed = true;
        }
        if (combo(cmbResourceRostered)) {
            slot->SetResource(0, ComboSelectedText(cmbResourceRostered),
                              ComboSelectedId(cmbResourceRostered));
            changed = true;
        }
        if (combo(cmbResourceStandIn)) {
            slot->SetResource(1, ComboSelectedText(cmbResourceStandIn), ComboSelectedId(cmbResourceStandIn));
            changed = true;
        }
        if (combo(cmbStandInReasonType)) {
            slot->SetStandInReasonType(ComboSelectedId(cmbStandInReasonType));
            changed = true;
        }
        if (combo(cmbResourceAllocationType)) {
            slot->SetResourceAllocationType(ComboSelectedId(cmbResourceAllocationType));
            changed = true;
        }
        if (combo(cmbResourceAllocationStatus)) {
            slot->SetResourceAllocationStatus(ComboSelectedId(cmbResourceAllocationStatus));
            changed = true;
        }
        // A single slot is marked even if the user changed nothing; one of several only if at
        // least one control was applied.
        if (changed) slot->SetIsChanged(true);
    }
}

void TMRosterSlotEdit::ControlChange(TObject* sender) {
    // A user's change: the control is applied from now on.
    if (auto* control = dynamic_cast<TControl*>(sender)) control->SetColor(clWindow);
}

void TMRosterSlotEdit::ComboKeyDown(TObject* sender, WORD& key, TShiftState shift) {
    // Only plain Delete clears the combo; with Shift, Ctrl or Alt the key passes on untouched.
    if (key != VK_DELETE || !shift.Empty()) return;
    // The "(none)" item, wherever the sorting put it.
    auto* combo = static_cast<TComboBox*>(sender);
    // Without an item of id 0 the selection is simply cleared, which reads as 0 as well.
    // ControlChange is called directly so that a mixed combo is applied as cleared, and zeroing
    // the key marks it as handled.
    SelectComboId(combo, 0);
    ControlChange(combo);
    key = 0;
}

// Does not return: the exception leaves btnOkClick before it sets the modal result, so callers
// need no return after it.
void TMRosterSlotEdit::Refuse(TWinControl* control, const std::string& message) {
    if (control->CanFocus()) control->SetFocus();
    throw Exception(message);
}

void TMRosterSlotEdit::btnOkClick() {
    const char* const validDate = "You must specify a valid date.";
    const char* const validTime = "You must specify a valid time.";
    // An empty box passes only while it is mixed, where it means that the slots keep their own
    // times.
    const auto refuseEmpty = [&](TDateTimeSpin* spin, const char* message) {
        if (IsEmpty(spin) && !IsMixed(spin)) Refuse(spin, message);
    };
    refuseEmpty(dtsDateBegin, validDate);
    refuseEmpty(dtsTimeBegin, validTime);
    refuseEmpty(dtsDateEnd, validDate);
    refuseEmpty(dtsTimeEnd, validTime);
    const char* const bothParts = "You must specify both date and time.";
    // Catches a mixed pair of which the user filled in only one half; the check above lets its
    // other half through.
    if (IsEmpty(dtsDateBegin) != IsEmpty(dtsTimeBegin)) Refuse(dtsDateBegin, bothParts);
    if (IsEmpty(dtsDateEnd) != IsEmpty(dtsTimeEnd)) Refuse(dtsDateEnd, bothParts);
    const char* const endBeforeBegin = "The end date and time cannot be before the start date and time.";
    const bool begin = BeginApplied(), end = EndApplied();
    // Equal begin and end are refused too, as a slot must have some length.
    if (begin && end && DialogBegin() >= DialogEnd()) Refuse(dtsDateBegin, endBeforeBegin);
    // Each slot with what the dialog gives it: an applied begin against the slot's own end, and so on.
    for (const TRosterSlot* slot : slots_) {
        // With slots ending at 16:00 and 20:00 and only a begin of 17:00 applied, the second would
        // be valid, but the first refuses the whole entry. No slot has been written at this point,
        // so a refusal leaves nothing half applied.
        const TDateTime slotBegin = begin ? DialogBegin() : slot->GetDTBegin();
        const TDateTime slotEnd = end ? DialogEnd() : slot->GetDTEnd();
        if (slotBegin >= slotEnd) Refuse(begin ? dtsDateBegin : dtsDateEnd, endBeforeBegin);
    }
    SetModalResult(mrOk);
}

// ---- the editor's entry points ----------------------------------------------------------------

namespace {

// Runs in a fixed order: lists, slots, dialog, apply, redraw. The shapes are updated after
// ApplyToSlots has returned and released its lock. The chart must not be null, while a null data
// module only leaves the lists unloaded.
bool RunSlotDialog(TComponent* owner, TDRoster* dRoster, TRoster* chart,
                   const std::function<void(TMRosterSlotEdit&)>& load) {
    std::unique_ptr<TMRosterSlotEdit, TObjectFree> dialog(new TMRosterSlotEdit(owner));
    dialog->RosterChart = chart;
    if (dRoster) dialog->LoadLists(dRoster);
    load(*dialog);
    if (dialog->GetSlots().empty() || dialog->ShowModal() != mrOk) return false;
    dialog->ApplyToSlots();
    chart->UpdateShapes({rsdValid}, true);
    return true;
}

void PostSlotRow(TDRoster* dRoster) {
    // Post is valid only in edit or insert state, so a row that is merely being browsed is left
    // alone.
    if (dRoster && IsEditing(dRoster->qryRosterSlot)) dRoster->qryRosterSlot->Post();
}

} // namespace

// Centres the view if either end of the slot lies outside it, keeping the view's length. For a
// view one day long and a slot from 10:00 to 14:00 the next day, the middle is 12:00 and the view
// starts half a day earlier, at 00:00.
bool EditRosterSlot(TComponent* owner, TDRoster* dRoster, TRoster* chart, TRosterSlot* slot) {
    if (!RunSlotDialog(owner, dRoster, chart, [slot](TMRosterSlotEdit& dialog) { dialog.LoadSlot(slot); }))
        return false;
    // A slot moved out of view comes back to its middle.
    if (slot->GetDTBegin() < chart->GetDTBeginView() || slot->GetDTEnd() > chart->GetDTEndView())
        chart->SetDTBeginView((slot->GetDTBegin() + slot->GetDTEnd()) / 2 -
                              (chart->GetDTEndView() - chart->GetDTBeginView()) / 2);
    PostSlotRow(dRoster);
    slot->Invalidate();
    return true;
}

// Unlike EditRosterSlot it does not scroll the view, and it redraws all the slots instead of one.
bool EditSelectedRosterSlots(TComponent* owner, TDRoster* dRoster, TRoster* chart) {
    if (!RunSlotDialog(owner, dRoster, chart, [](TMRosterSlotEdit& dialog) { dialog.LoadSelectedSlots(); }))
        return false;
    PostSlotRow(dRoster);
    chart->InvalidateSlots();
    return true;
}
