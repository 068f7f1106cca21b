// The roster type dialog: the current roster type row of the roster tree, new or existing, in bound
// controls. OK writes it through the roster data module (its checks refuse and keep the dialog open),
// Cancel and closing drop the changes.
#pragma once

#include "platform/forms/Forms.h"

class TButton;
class TDataSource;
class TDBCheckBox;
class TDBDateTimeSpin;
class TDBEdit;
class TADBLookupComboBox;
class TDRoster;
class TField;
class TFormStorage;

class TMRosterTypeEdit : public TForm {
    TL_CLASS(TMRosterTypeEdit, TForm)
    explicit TMRosterTypeEdit(TComponent* owner);

    // Binds every control to the module's tree row and the workgroup list; nullptr unbinds them.
    void AssignRoster(TDRoster* roster);

    TDBEdit* dbeName = nullptr;
    TDBEdit* dbeDescription = nullptr;
    TADBLookupComboBox* lcmBusinessUnit = nullptr;
    TDBCheckBox* dbcConstrainResources = nullptr;
    TDBDateTimeSpin* dtsDateBegin = nullptr;
    TDBDateTimeSpin* dtsTimeBegin = nullptr;
    TDBDateTimeSpin* dtsDateEnd = nullptr;
    TDBDateTimeSpin* dtsTimeEnd = nullptr;
    TDBCheckBox* dbcLimitHours = nullptr;
    TDBDateTimeSpin* dbdLimitHoursBegin = nullptr;
    TDBDateTimeSpin* dbdLimitHoursEnd = nullptr;
    TButton* btnOk = nullptr;
    TButton* btnCancel = nullptr;
    TDataSource* dsc = nullptr;
    TFormStorage* fms = nullptr;

private:
    void FormResize(TObject* sender);
    void FormActivate(TObject* sender);
    void dscDataChange(TObject* sender, TField* field);
    void lcmBusinessUnitChange(TObject* sender);
    void dtsTimeEndChange(TObject* sender);
    void dtsDateEndChange(TObject* sender);
    void btnOkClick(TObject* sender);
    void btnCancelClick(TObject* sender);
    // The constrain box follows the row's workgroup, the limit times follow the limit box.
    void EnableConstrainResources();
    void EnableLimitHours();

    TDRoster* roster_ = nullptr;
};

// Edits the current roster type row of the module in the dialog, modally; OK when it was written.
bool ShowRosterTypeEdit(TDRoster* roster);
