// The resource dialog: one resource, person or asset, on the "Details" page and its constraints on the
// "Constraints" page, all held in a resources data module's caches until OK writes them.
#pragma once

#include "platform/forms/Forms.h"

class TAction;
class TActionList;
class TADBLookupComboBox;
class TButton;
class TDBDateTimeSpin;
class TDBEdit;
class TDBRadioGroup;
class TDRosterResource;
class TFormStorage;
class TGroupBox;
class TPageControl;
class TPanel;
class TPopupMenu;
class TqmDBComboBox;
class TqmDBGrid;
class TTabSheet;
class TToolBar;

class TMRosterResourceEdit : public TForm {
    TL_CLASS(TMRosterResourceEdit, TForm)
    explicit TMRosterResourceEdit(TComponent* owner);
    ~TMRosterResourceEdit() override;

    // Binds the controls to the module's sources and opens the resource's constraints; none clears
    // every source.
    void SetDataModule(TDRosterResource* value);
    TDRosterResource* GetDataModule() const { return dataModule_; }
    void BindControls();
    // Posts and writes the resource, then its constraints; an error leaves the dialog open.
    void btnOkClick();
    // Drops the pending edits and cached rows of both queries.
    void btnCancelClick();

    TPageControl* pgc = nullptr;
    TTabSheet* tbsDetails = nullptr;
    TTabSheet* tbsConstraints = nullptr;
    TADBLookupComboBox* cmbBusinessUnit = nullptr;
    TDBRadioGroup* rdgSubClass = nullptr;
    TDBEdit* edtIdentifier = nullptr;
    TADBLookupComboBox* cmbResourceType = nullptr;
    TDBEdit* edtRate = nullptr;
    TqmDBComboBox* cmbRateScale = nullptr;
    TPanel* pnlPerson = nullptr;
    TDBEdit* edtNameFamily = nullptr;
    TDBEdit* edtNameFirstGiven = nullptr;
    TDBEdit* edtNameSecondGiven = nullptr;
    TDBDateTimeSpin* dtsDateBeginEmployment = nullptr;
    TDBDateTimeSpin* dtsDateEndEmployment = nullptr;
    TGroupBox* grpPhone = nullptr;
    TDBEdit* edtPhHome = nullptr;
    TDBEdit* edtPhWork = nullptr;
    TDBEdit* edtPhMobile = nullptr;
    TDBEdit* edtFxHome = nullptr;
    TPanel* pnlAsset = nullptr;
    TDBEdit* edtName = nullptr;
    TDBDateTimeSpin* dtsDateAcquisition = nullptr;
    TDBDateTimeSpin* dtsDateDisposal = nullptr;
    TToolBar* tlbConstraint = nullptr;
    TqmDBGrid* dbg = nullptr;
    TPopupMenu* pmnConstraint = nullptr;
    TActionList* acl = nullptr;
    TAction* actDataSetInsert = nullptr;
    TAction* actDataSetDelete = nullptr;
    TButton* btnOk = nullptr;
    TButton* btnCancel = nullptr;
    TFormStorage* fms = nullptr;

protected:
    void DoShow() override;
    void DoClose(TCloseAction& action) override;

private:
    void CreateDetails();
    void CreateConstraints();
    // Binds the constraints grid to the module's constraint rows; makes its columns the first time.
    void BindConstraints();
    // Shows the panel of the resource's kind, neither for no kind.
    void ShowSubClassPanel();
    void InsertConstraint();
    void DeleteConstraint();

    TDRosterResource* dataModule_ = nullptr;
};

// Edits the resource the module's qrySelect stands on (the caller put it into insert or edit state, or
// positioned it) in a dialog made for this one call.
void ShowRosterResourceEdit(TDRosterResource* dataModule);
