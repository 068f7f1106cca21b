// The validation window: the chosen checks run over the current roster of a roster data module, the
// findings in a grid with the slot's and the finding's details beside it, and the printed report.
#pragma once

#include "app/data/RosterValidationSql.h"
#include "platform/forms/Forms.h"

class TAction;
class TActionList;
class TButton;
class TCheckBox;
class TDataSource;
class TDBEdit;
class TDRoster;
class TField;
class TFormStorage;
class TLabel;
class TPanel;
class TqmDBGrid;
class TqmDBGridColumn;

class TMRosterValidation : public TForm {
    TL_CLASS(TMRosterValidation, TForm)
    explicit TMRosterValidation(TComponent* owner);
    ~TMRosterValidation() override;

    // The roster data module whose current roster (qrySelect) is checked; not owned.
    TDRoster* GetRoster() const { return roster_; }
    void SetRoster(TDRoster* value);
    // The ticked checks.
    TValidationChecks GetChecks() const;
    // The validation query's lines for the roster.
    void BuildValidationSql(int idRoster);

    void actCheckExecute();
    void actPrintExecute();

    TCheckBox* chkSlotBoundaries = nullptr;
    TCheckBox* chkResourceConstraints = nullptr;
    TCheckBox* chkResourceAvailability = nullptr;
    TCheckBox* chkResourceCommitments = nullptr;
    TCheckBox* chkIncludeStandIn = nullptr;
    TButton* btnCheck = nullptr;
    TButton* btnPrint = nullptr;
    TButton* btnClose = nullptr;
    TActionList* acl = nullptr;
    TAction* actCheck = nullptr;
    TAction* actPrint = nullptr;
    TDataSource* dsc = nullptr;

    TPanel* pnlErrorList = nullptr;
    TqmDBGrid* dbg = nullptr;
    TPanel* pnlSlotDetails = nullptr;
    TPanel* pnlSlot = nullptr;
    TPanel* pnlErrorDetails = nullptr;
    TPanel* pnlErrorGeneral = nullptr;
    TPanel* pnlDetailArea = nullptr;
    TPanel* pnlBoundary = nullptr;
    TPanel* pnlConstraint = nullptr;
    TPanel* pnlCommitment = nullptr;
    TPanel* pnlAvailability = nullptr;
    TLabel* lblLimitHoursBetween = nullptr;
    TLabel* lblLimitHoursAnd = nullptr;
    TDBEdit* edtRosterLimitHoursBegin = nullptr;
    TDBEdit* edtRosterLimitHoursEnd = nullptr;
    TFormStorage* fms = nullptr;

protected:
    void Notification(TComponent* component, TOperation operation) override;

private:
    void CreateChecks();
    void CreateGrid();
    void CreateDetails();
    TPanel* CaptionedPanel(const char* name, const char* caption, int left, int top, int width, int height);
    // A read-only edit of a result field with its label on the parent, at left/top.
    TDBEdit* FieldEdit(TWinControl* parent, const char* field, const char* label, int left, int top,
                       int width);
    void dscDataChange(TField* field);
    void ShowResult(bool hasRows);

    TDRoster* roster_ = nullptr;
};

// Creates the window owned by owner for the current roster of roster, shows it modally and frees it.
void ShowRosterValidation(TComponent* owner, TDRoster* roster);
