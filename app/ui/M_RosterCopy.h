// The Generate Roster dialog: a new roster of the selected roster's type and length, starting where the
// user says, with copies of all the selected roster's slots shifted by the distance between the two
// begins, optionally without their resource allocations. The new roster and its slots are written as one
// unit: a failure leaves neither, and the dialog stays open on the row so that OK can try again.
#pragma once

#include "platform/forms/Forms.h"
#include "platform/rtl/DateTime.h"

class TButton;
class TCheckBox;
class TDBDateTimeSpin;
class TADBLookupComboBox;
class TDRoster;
class TFormStorage;
class TGroupBox;

class TMRosterCopy : public TForm {
    TL_CLASS(TMRosterCopy, TForm)
    explicit TMRosterCopy(TComponent* owner);

    // Binds the roster controls to the module's tree row and its lists; nullptr unbinds them.
    void AssignRoster(TDRoster* roster);
    // Remembers the current roster as the source and starts the new roster's row after it.
    void PrepareNewRoster();

    TGroupBox* grpRosterProperties = nullptr;
    TADBLookupComboBox* lcmRosterType = nullptr;
    TADBLookupComboBox* lcmRosterStatus = nullptr;
    TDBDateTimeSpin* dtsDateBegin = nullptr;
    TDBDateTimeSpin* dtsTimeBegin = nullptr;
    TGroupBox* grpRosterSlotOptions = nullptr;
    TCheckBox* chkClearResourceRostered = nullptr;
    TCheckBox* chkClearResourceStandIn = nullptr;
    TButton* btnOk = nullptr;
    TButton* btnCancel = nullptr;
    TFormStorage* fms = nullptr;

private:
    void btnOkClick(TObject* sender);
    void btnCancelClick(TObject* sender);

    TDRoster* roster_ = nullptr;
    int idSourceRoster_ = 0;
    TDateTime sourceBegin_ = 0;
    TDateTime sourceEnd_ = 0;
    int idNewRoster_ = 0;
};
