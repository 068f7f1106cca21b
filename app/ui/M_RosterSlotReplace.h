// The slot replacement dialog: for each of five slot values a value searched for and its replacement,
// switched on separately, applied to every slot of the roster chart.
#pragma once

#include "platform/forms/Forms.h"

class TButton;
class TCheckBox;
class TComboBox;
class TDRoster;
class TFormStorage;
class TLabel;
class TRoster;

class TMRosterSlotReplace : public TForm {
    TL_CLASS(TMRosterSlotReplace, TForm)
    explicit TMRosterSlotReplace(TComponent* owner);

    // The From lists from the data module (the resources it offers, the three lookups); each To list a
    // copy of its From list.
    void LoadLists(TDRoster* dRoster);
    // For every slot of the chart and every checked group: a slot holding the From id takes the To id (a
    // resource also the To text) and is marked changed; all under one update lock of the chart. Raises
    // "No TRoster assigned" without a chart.
    void ReplaceSlots();
    // Each check box enables its combos and labels.
    void ApplyChecks();

    TCheckBox* chkResource = nullptr;
    TCheckBox* chkType = nullptr;
    TCheckBox* chkStatus = nullptr;
    TCheckBox* chkStandIn = nullptr;
    TCheckBox* chkReason = nullptr;
    TComboBox* cmbResourceFrom = nullptr;
    TComboBox* cmbResourceTo = nullptr;
    TComboBox* cmbTypeFrom = nullptr;
    TComboBox* cmbTypeTo = nullptr;
    TComboBox* cmbStatusFrom = nullptr;
    TComboBox* cmbStatusTo = nullptr;
    TComboBox* cmbStandInFrom = nullptr;
    TComboBox* cmbStandInTo = nullptr;
    TComboBox* cmbReasonFrom = nullptr;
    TComboBox* cmbReasonTo = nullptr;
    TButton* btnReplace = nullptr;
    TButton* btnCancel = nullptr;
    TFormStorage* fms = nullptr;

    TRoster* RosterChart = nullptr;

    // The id of the selected item; 0 when nothing is selected.
    static int ComboSelectedId(const TComboBox* combo);

protected:
    void DoShow() override;
};

// The roster editor's Replace: the dialog owned by owner, filled from the data module; on Replace the
// chart recomputes the rows and validity of its shapes. The dialog is freed on every path. True on Replace.
bool ReplaceRosterSlots(TComponent* owner, TDRoster* dRoster, TRoster* chart);
