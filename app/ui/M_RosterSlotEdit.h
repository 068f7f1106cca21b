// The slot properties dialog: times, resources, alternate-resource reason, allocation type and status of
// one roster slot or of several selected slots at once. A control whose value differs between the slots
// shows the mixed colour until the user changes it; only controls without it are applied.
#pragma once

#include "platform/forms/Forms.h"

#include <string>
#include <vector>

class TButton;
class TComboBox;
class TDateTimeSpin;
class TDRoster;
class TFormStorage;
class TLabel;
class TOdQuery;
class TRoster;
class TRosterSlot;
class TStrings;

class TMRosterSlotEdit : public TForm {
    TL_CLASS(TMRosterSlotEdit, TForm)
    explicit TMRosterSlotEdit(TComponent* owner);

    // The five lists from the data module: the resources it offers (see LoadResourceItems) and the three
    // lookups with their display texts.
    void LoadLists(TDRoster* dRoster);
    // Shows one slot's values.
    void LoadSlot(TRosterSlot* slot);
    // Shows the values the chart's selected slots share; the others empty and in MixedColor.
    void LoadSelectedSlots();
    // Writes the dialog into the slots it was loaded with, under one update lock of the chart: every value
    // into one slot; into several, each control not in MixedColor. A slot given a value is marked changed.
    void ApplyToSlots();
    bool IsMixed(const TControl* control) const;
    const std::vector<TRosterSlot*>& GetSlots() const { return slots_; }

    TLabel* lblFrom = nullptr;
    TDateTimeSpin* dtsDateBegin = nullptr;
    TDateTimeSpin* dtsTimeBegin = nullptr;
    TLabel* lblTo = nullptr;
    TDateTimeSpin* dtsDateEnd = nullptr;
    TDateTimeSpin* dtsTimeEnd = nullptr;
    TLabel* lblResourceRostered = nullptr;
    TComboBox* cmbResourceRostered = nullptr;
    TLabel* lblResourceStandIn = nullptr;
    TComboBox* cmbResourceStandIn = nullptr;
    TLabel* lblStandInReasonType = nullptr;
    TComboBox* cmbStandInReasonType = nullptr;
    TLabel* lblResourceAllocationType = nullptr;
    TComboBox* cmbResourceAllocationType = nullptr;
    TLabel* lblResourceAllocationStatus = nullptr;
    TComboBox* cmbResourceAllocationStatus = nullptr;
    TButton* btnOk = nullptr;
    TButton* btnCancel = nullptr;
    TFormStorage* fms = nullptr;

    TRoster* RosterChart = nullptr;
    TColor MixedColor = 0xDDDDDD;

private:
    void ControlChange(TObject* sender);
    void ComboKeyDown(TObject* sender, WORD& key, TShiftState shift);
    void btnOkClick();
    void Refuse(TWinControl* control, const std::string& message);
    // Whether the begin (end) pair is applied to the slots, and the value it gives.
    bool BeginApplied() const;
    bool EndApplied() const;
    TDateTime DialogBegin() const;
    TDateTime DialogEnd() const;

    std::vector<TRosterSlot*> slots_;
};

// The text and id of the combo's selected item; nothing selected or the "(none)" item give "" and 0.
int ComboSelectedId(const TComboBox* combo);
std::string ComboSelectedText(const TComboBox* combo);
// Selects the item holding id; nothing when no item holds it.
void SelectComboId(TComboBox* combo, int id);
// The resources a slot may be given: ResourceInclusiveList while the data module constrains resources,
// else ResourceList.
void LoadResourceItems(TStrings* items, TDRoster* dRoster);
// The display texts of a lookup query's rows with their ids.
void LoadLookupItems(TStrings* items, TOdQuery* query);

// The roster editor's dialog for one slot: loaded from the slot, and on OK the slot takes its values, the
// chart revalidates its shapes and brings the slot into view when it moved out of it, and a slot row still
// in edit is posted. The dialog is owned by owner and freed on every path. True on OK.
bool EditRosterSlot(TComponent* owner, TDRoster* dRoster, TRoster* chart, TRosterSlot* slot);
// The same for every selected slot of the chart at once.
bool EditSelectedRosterSlots(TComponent* owner, TDRoster* dRoster, TRoster* chart);
