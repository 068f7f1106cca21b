// The slot replacement dialog. Nothing is replaced until Re&place; the five groups are applied slot by
// slot inside one update lock of the chart, so the shapes are placed once.
#include "app/ui/M_RosterSlotReplace.h"

#include "app/data/D_Roster.h"
#include "app/ui/EditDialog.h"
#include "app/ui/HelpTopics.h"
#include "app/ui/M_RosterSlotEdit.h"
#include "controls/Common.h"
#include "platform/classes/StringList.h"
#include "platform/forms/Messages.h"
#include "platform/stdctrls/StdCtrls.h"
#include "roster/RosterChart.h"

#include <memory>

// Builds a modal form with five alike groups, each a check box with a From and a To list, and uses
// them to swap values in the slots of a roster chart. ReplaceRosterSlots drives it: it hands over
// the chart, fills the lists, shows the form and refreshes the chart afterwards. The constructor
// names the controls of a group from one shared word, and ApplyChecks finds the partners of a
// check box through those names. ReplaceSlots reads the lists through ComboSelectedId, so an empty
// selection counts as id 0 on either side.
TMRosterSlotReplace::TMRosterSlotReplace(TComponent* owner) : TForm(owner) {
    SetName("MRosterSlotReplace");
    SetCaption("Replace");
    SetBorderIcons({biSystemMenu});
    SetPosition(poScreenCenter);
    SetClientWidth(384);
    SetClientHeight(381);
    // The first three fields are references to the form's own pointers, so assigning through a row
    // of the table sets the member itself.
    struct Spec {
        TCheckBox*& check;
        TComboBox*& from;
        TComboBox*& to;
        const char* name;
        const char* caption;
    };
    int top = 8;
    for (const Spec& spec :
         {Spec{chkResource, cmbResourceFrom, cmbResourceTo, "Resource", "&Resource"},
          Spec{chkType, cmbTypeFrom, cmbTypeTo, "Type", "Resource Allocation &Type"},
          Spec{chkStatus, cmbStatusFrom, cmbStatusTo, "Status", "Resource Allocation &Status"},
          Spec{chkStandIn, cmbStandInFrom, cmbStandInTo, "StandIn", "&Alternate Resource"},
          Spec{chkReason, cmbReasonFrom, cmbReasonTo, "Reason", "Alternate Resource R&eason Type"}}) {
        // The names follow a fixed pattern that ApplyChecks depends on: "StandIn" gives
        // chkStandIn, cmbStandInFrom, cmbStandInTo, lblStandInFrom and lblStandInTo.
        const std::string name = spec.name;
        spec.check = PlaceControl<TCheckBox>(this, ("chk" + name).c_str(), 8, top, 368, 17);
        spec.check->SetCaption(spec.caption);
        spec.check->OnClick = [this](TObject*) { ApplyChecks(); };
        auto* fromLabel = PlaceControl<TLabel>(this, ("lbl" + name + "From").c_str(), 24, top + 22, 168, 16);
        fromLabel->SetCaption("Search for :");
        auto* toLabel = PlaceControl<TLabel>(this, ("lbl" + name + "To").c_str(), 204, top + 22, 172, 16);
        toLabel->SetCaption("..replace with :");
        spec.from = PlaceControl<TComboBox>(this, ("cmb" + name + "From").c_str(), 24, top + 38, 172, 21);
        spec.to = PlaceControl<TComboBox>(this, ("cmb" + name + "To").c_str(), 204, top + 38, 172, 21);
        fromLabel->SetFocusControl(spec.from);
        toLabel->SetFocusControl(spec.to);
        for (TComboBox* combo : {spec.from, spec.to}) {
            combo->SetStyle(csDropDownList);
            combo->SetDropDownCount(16);
            // A drop-down list has no text to erase, so plain Delete takes the selection back to
            // none. Zeroing the key keeps the combo from handling it as well.
            combo->OnKeyDown = [](TObject* sender, WORD& key, TShiftState shift) {
                if (key != VK_DELETE || !shift.Empty()) return;
                static_cast<TComboBox*>(sender)->SetItemIndex(-1);
                key = 0;
            };
        }
        // The combos end 59 below the group's top, which leaves a gap of 9. Five groups move top
        // from 8 to 348, so the buttons stand at 356 and end at 381, the client height.
        top += 68;
    }
    btnReplace = PlaceControl<TButton>(this, "btnReplace", 220, top + 8, 75, 25);
    btnReplace->SetCaption("Re&place");
    btnReplace->SetDefault(true);
    // The modal result is set last, so an exception from ReplaceSlots skips it and the dialog does
    // not close as replaced.
    btnReplace->OnClick = [this](TObject*) {
        ReplaceSlots();
        SetModalResult(mrOk);
    };
    btnCancel = PlaceControl<TButton>(this, "btnCancel", 301, top + 8, 75, 25);
    btnCancel->SetCaption("&Cancel");
    btnCancel->SetCancel(true);
    btnCancel->SetModalResult(mrCancel);
    // Runs after the loop because it goes through all five check boxes, which must exist by then.
    ApplyChecks();
    fms = CreateEditDialogStorage(this);
    SetHelpKey(this, [] { ShowHelpTopic("HowREReplace.html"); });
}

// The boxes may have been set since the constructor ran, so the enabled state is worked out again
// before the form appears.
void TMRosterSlotReplace::DoShow() {
    ApplyChecks();
    TForm::DoShow();
}

void TMRosterSlotReplace::ApplyChecks() {
    for (TCheckBox* check : {chkResource, chkType, chkStatus, chkStandIn, chkReason}) {
        // Cutting the three letters "chk" leaves the group's word. A part that FindComponent does
        // not find, or that is no control, is skipped.
        const std::string name = check->GetName().substr(3);
        for (const std::string& part :
             {"cmb" + name + "From", "cmb" + name + "To", "lbl" + name + "From", "lbl" + name + "To"})
            if (auto* control = dynamic_cast<TControl*>(FindComponent(part)))
                control->SetEnabled(check->GetChecked());
    }
}

int TMRosterSlotReplace::ComboSelectedId(const TComboBox* combo) {
    const int index = combo->GetItemIndex();
    return index < 0 ? 0 : ObjectToId(combo->GetItems()->GetObjects(index));
}

// Needs a data module; the caller tests for null. The From lists must be filled first, since the
// loop at the end copies them as they stand, items and ids together.
void TMRosterSlotReplace::LoadLists(TDRoster* dRoster) {
    LoadResourceItems(cmbResourceFrom->GetItems(), dRoster);
    LoadResourceItems(cmbStandInFrom->GetItems(), dRoster);
    LoadLookupItems(cmbTypeFrom->GetItems(), dRoster->qryResourceAllocationType);
    LoadLookupItems(cmbStatusFrom->GetItems(), dRoster->qryResourceAllocationStatus);
    LoadLookupItems(cmbReasonFrom->GetItems(), dRoster->qryStandInReasonType);
    for (auto [from, to] : {std::pair{cmbResourceFrom, cmbResourceTo}, std::pair{cmbTypeFrom, cmbTypeTo},
                            std::pair{cmbStatusFrom, cmbStatusTo}, std::pair{cmbStandInFrom, cmbStandInTo},
                            std::pair{cmbReasonFrom, cmbReasonTo}})
        to->GetItems()->Assign(from->GetItems());
}

void TMRosterSlotReplace::ReplaceSlots() {
    if (!RosterChart) throw Exception("No TRoster assigned");
    const auto id = [](const TComboBox* combo) { return ComboSelectedId(combo); };
    const auto text = [](const TComboBox* combo) {
        const int index = combo->GetItemIndex();
        return index < 0 ? std::string() : combo->GetItems()->GetStrings(index);
    };
    // Taken after the chart test and held to the end of the method, so it is also released when a
    // slot raises.
    TRosterUpdateLock lock(*RosterChart);
    for (int i = 0; i < RosterChart->GetSlots()->GetCount(); ++i) {
        TRosterSlot* slot = RosterChart->GetSlots()->GetItem(i);
        // Item 0 of a slot's resources is the resource and item 1 the alternate.
        for (const int item : {0, 1}) {
            TCheckBox* check = item == 0 ? chkResource : chkStandIn;
            const TComboBox* from = item == 0 ? cmbResourceFrom : cmbStandInFrom;
            const TComboBox* to = item == 0 ? cmbResourceTo : cmbStandInTo;
            // With From 12 and To 30, a slot holding 12 takes 30 and one holding 15 is left alone.
            // An empty From matches slots whose id is 0, and an empty To writes id 0 with an empty
            // text.
            if (check->GetChecked() && slot->GetResources()->GetItem(item)->GetId() == id(from)) {
                slot->SetResource(item, text(to), id(to));
                slot->SetIsChanged(true);
            }
        }
        struct Value {
            TCheckBox* check;
            const TComboBox *from, *to;
            int (TRosterSlot::*get)() const;
            void (TRosterSlot::*set)(int);
        };
        // These three values are plain ids without a text, so a getter and a setter per row are
        // enough for one shared test. Each group compares only its own value, whatever the other
        // groups found.
        for (const Value& value :
             {Value{chkType, cmbTypeFrom, cmbTypeTo, &TRosterSlot::GetResourceAllocationType,
                    &TRosterSlot::SetResourceAllocationType},
              Value{chkStatus, cmbStatusFrom, cmbStatusTo, &TRosterSlot::GetResourceAllocationStatus,
                    &TRosterSlot::SetResourceAllocationStatus},
              Value{chkReason, cmbReasonFrom, cmbReasonTo, &TRosterSlot::GetStandInReasonType,
                    &TRosterSlot::SetStandInReasonType}})
            if (value.check->GetChecked() && (slot->*value.get)() == id(value.from)) {
                (slot->*value.set)(id(value.to));
                slot->SetIsChanged(true);
            }
    }
}

bool ReplaceRosterSlots(TComponent* owner, TDRoster* dRoster, TRoster* chart) {
    // The pointer frees the dialog on return or exception, so it does not linger with its owner.
    std::unique_ptr<TMRosterSlotReplace, TObjectFree> dialog(new TMRosterSlotReplace(owner));
    dialog->RosterChart = chart;
    if (dRoster) dialog->LoadLists(dRoster);
    if (dialog->ShowModal() != mrOk) return false;
    // Reached only after ReplaceSlots has run through, which requires a chart; without one it
    // raises and mrOk is never set.
    chart->UpdateShapes({rsdTop, rsdValid}, true);
    return true;
}
