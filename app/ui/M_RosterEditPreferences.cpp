// The roster editor's preferences. OK checks the snap interval and the default slot length before the
// dialog closes, so a refused value leaves the dialog open and the chart as it was.
#include "app/ui/M_RosterEditPreferences.h"

#include "app/data/D_Roster.h"
#include "app/ui/EditDialog.h"
#include "app/ui/HelpTopics.h"
#include "controls/DateTimeSpin.h"
#include "platform/classes/StringList.h"
#include "platform/rtl/Strings.h"
#include "platform/stdctrls/StdCtrls.h"
#include "roster/RosterChart.h"

#include <cmath>
#include <memory>

namespace {

// Every caption gets the same 124 by 16 box: one at left 8 ends at 132, just short of the controls
// that start at 136.
TLabel* PlaceCaption(TForm* form, const char* name, int left, int top, const char* caption) {
    auto* label = PlaceControl<TLabel>(form, name, left, top, 124, 16);
    label->SetCaption(caption);
    return label;
}

// In the order of TRosterDisplayItem.
const char* const displayItems[] = {"(none)",
                                    "Begin/End Times",
                                    "Duration",
                                    "Resource",
                                    "Resource Allocation Type",
                                    "Resource Allocation Status",
                                    "Alternate Resource",
                                    "Alternate Resource Reason Type"};

// The combos use an item's position as its TRosterDisplayItem value, so this check must pass
// before an index is cast. A combo with nothing selected reports -1, which fails it.
bool IsDisplayItem(int value) {
    return value >= diNone && value <= diReason;
}

// A TDateTime counts days, so 8:00 is 1/3 and comes out as 480. Rounding, not truncating, keeps a
// fraction that lands just under a whole minute from losing that minute.
int WholeMinutes(TDateTime value) {
    return static_cast<int>(std::lround(value * MinsPerDay));
}

} // namespace

TMRosterEditPreferences::TMRosterEditPreferences(TComponent* owner) : TForm(owner) {
    SetName("MRosterEditPreferences");
    SetCaption("Roster Edit Preferences");
    SetBorderIcons({biSystemMenu});
    SetPosition(poScreenCenter);
    SetClientWidth(304);
    SetClientHeight(179);
    cmbMinutesSnapTo = PlaceControl<TComboBox>(this, "cmbMinutesSnapTo", 136, 8, 64, 21);
    // This style lets the user type an interval that is not in the list, such as 7, which is why
    // SnapMinutes parses the text and does not look at the item index.
    cmbMinutesSnapTo->SetStyle(csDropDown);
    for (const char* minutes : {"1", "5", "10", "15", "20", "30", "60"})
        cmbMinutesSnapTo->GetItems()->Add(minutes);
    lblMinutesSnapTo = PlaceCaption(this, "lblMinutesSnapTo", 8, 12, "&Snap times to :");
    lblMinutesSnapTo->SetFocusControl(cmbMinutesSnapTo);
    lblMinutes = PlaceCaption(this, "lblMinutes", 206, 12, "Minutes");
    lblDisplay = PlaceCaption(this, "lblDisplay", 8, 40, "Display :");
    cmbDisplay1 = PlaceControl<TComboBox>(this, "cmbDisplay1", 136, 56, 160, 21);
    cmbDisplay2 = PlaceControl<TComboBox>(this, "cmbDisplay2", 136, 84, 160, 21);
    for (TComboBox* combo : {cmbDisplay1, cmbDisplay2}) {
        // Only listed lines can be chosen here, and the items go in by enum order so that
        // LoadFromChart and ApplyToChart can use the index as the value.
        combo->SetStyle(csDropDownList);
        combo->SetDropDownCount(8);
        for (const char* item : displayItems)
            combo->GetItems()->Add(item);
    }
    lblDisplay1 = PlaceCaption(this, "lblDisplay1", 24, 60, "Line &1");
    lblDisplay1->SetFocusControl(cmbDisplay1);
    lblDisplay2 = PlaceCaption(this, "lblDisplay2", 24, 88, "Line &2");
    lblDisplay2->SetFocusControl(cmbDisplay2);
    dtsDefaultSlotLength = PlaceControl<TDateTimeSpin>(this, "dtsDefaultSlotLength", 136, 112, 64, 21);
    dtsDefaultSlotLength->SetDTFormat(dtfCustom);
    dtsDefaultSlotLength->SetDTCustomFormat("h:nn");
    lblDefaultSlotLength = PlaceCaption(this, "lblDefaultSlotLength", 8, 116, "&Default Slot Length :");
    lblDefaultSlotLength->SetFocusControl(dtsDefaultSlotLength);
    btnOk = PlaceControl<TButton>(this, "btnOk", 140, 146, 75, 25);
    btnOk->SetCaption("&OK");
    btnOk->SetDefault(true);
    // OK is given no modal result of its own, unlike Cancel, so the dialog closes only when
    // btnOkClick has got through its checks.
    btnOk->OnClick = [this](TObject*) { btnOkClick(); };
    btnCancel = PlaceControl<TButton>(this, "btnCancel", 221, 146, 75, 25);
    btnCancel->SetCaption("&Cancel");
    btnCancel->SetCancel(true);
    btnCancel->SetModalResult(mrCancel);
    fms = CreateEditDialogStorage(this, {fpPosition});
    SetHelpKey(this, [] { ShowHelpTopic("HowREEditingSlots.html"); });
}

void TMRosterEditPreferences::LoadFromChart(const TRoster* chart) {
    cmbMinutesSnapTo->SetText(IntToStr(chart->GetMinutesSnapTo()));
    cmbDisplay1->SetItemIndex(chart->GetDisplay1());
    cmbDisplay2->SetItemIndex(chart->GetDisplay2());
    dtsDefaultSlotLength->SetDateTime(chart->GetDefaultSlotLength());
    // While the control is null, SlotLength returns 0 and OK would refuse the length just loaded.
    dtsDefaultSlotLength->SetIsNull(false);
}

// Text that is no whole number, such as "7.5" or an empty box, gives 0. That lies below
// MinSnapMinutes, so the range check in btnOkClick refuses it without a separate error path.
// Surrounding spaces are allowed: " 15 " gives 15.
int TMRosterEditPreferences::SnapMinutes() const {
    int minutes = 0;
    return TryStrToInt(Trim(cmbMinutesSnapTo->GetText()), minutes) ? minutes : 0;
}

// The length is rounded to whole minutes and turned back into days, so 20 seconds becomes 0 and is
// refused, while 40 seconds becomes one minute. A null control counts as 0 too.
TDateTime TMRosterEditPreferences::SlotLength() const {
    return dtsDefaultSlotLength->GetIsNull()
               ? 0
               : WholeMinutes(dtsDefaultSlotLength->GetDateTime()) / double(MinsPerDay);
}

// Each refusal throws before the modal result is set, and that keeps the dialog open. The focus
// moves to the offending control first, if it can take it, because nothing after the throw runs.
void TMRosterEditPreferences::btnOkClick() {
    const int minutes = SnapMinutes();
    if (minutes < MinSnapMinutes || minutes > MaxSnapMinutes) {
        if (cmbMinutesSnapTo->CanFocus()) cmbMinutesSnapTo->SetFocus();
        throw Exception("Snap times to must be a whole number of minutes from 1 to 1440.");
    }
    if (SlotLength() <= 0) {
        if (dtsDefaultSlotLength->CanFocus()) dtsDefaultSlotLength->SetFocus();
        throw Exception("The default slot length must be at least 0:01.");
    }
    SetModalResult(mrOk);
}

// Call this only after btnOkClick has accepted the values: the snap minutes are not checked again,
// and unreadable text would reach the chart as 0.
void TMRosterEditPreferences::ApplyToChart(TRoster* chart, TDRoster* dRoster) const {
    chart->SetMinutesSnapTo(SnapMinutes());
    // With no item selected the chart keeps the line it had.
    if (IsDisplayItem(cmbDisplay1->GetItemIndex()))
        chart->SetDisplay1(static_cast<TRosterDisplayItem>(cmbDisplay1->GetItemIndex()));
    if (IsDisplayItem(cmbDisplay2->GetItemIndex()))
        chart->SetDisplay2(static_cast<TRosterDisplayItem>(cmbDisplay2->GetItemIndex()));
    chart->SetDefaultSlotLength(SlotLength());
    chart->InvalidateSlots();
    // The length is read back from the chart, so the module's new rows get what the chart really
    // holds.
    if (dRoster) dRoster->DefaultSlotLength = chart->GetDefaultSlotLength();
}

// The dialog works on its own copies of the settings, so leaving it by anything but OK returns
// before the chart or the module is touched.
bool EditRosterPreferences(TComponent* owner, TDRoster* dRoster, TRoster* chart) {
    std::unique_ptr<TMRosterEditPreferences, TObjectFree> dialog(new TMRosterEditPreferences(owner));
    dialog->LoadFromChart(chart);
    if (dialog->ShowModal() != mrOk) return false;
    dialog->ApplyToChart(chart, dRoster);
    return true;
}

void KeepRosterPreferencesInRange(TRoster* chart) {
    if (chart->GetMinutesSnapTo() < MinSnapMinutes || chart->GetMinutesSnapTo() > MaxSnapMinutes)
        chart->SetMinutesSnapTo(DefaultSnapMinutes);
    // Times 1440, a stored 8:00 gives 480 and stays, while a length of 1.0 fails the upper bound.
    // The 1e-6 lets a one-minute length pass when 1/1440 times 1440 comes out slightly under 1.
    // The whole test is negated because not-a-number fails every comparison and so also ends at
    // the default; turning the comparisons round would let it through.
    const TDateTime length = chart->GetDefaultSlotLength();
    // A length the dialog could not show either (a day or more, or not a number).
    if (!(length * MinsPerDay >= 1 - 1e-6 && length < 1)) chart->SetDefaultSlotLength(DefaultSlotLengthDays);
    // Each line is checked by itself, so one bad value does not reset the other. A value outside
    // the enum has no entry in the dialog's combos.
    if (!IsDisplayItem(chart->GetDisplay1())) chart->SetDisplay1(diTimes);
    if (!IsDisplayItem(chart->GetDisplay2())) chart->SetDisplay2(diStandIn);
}
