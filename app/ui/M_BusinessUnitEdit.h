// The dialog that edits one workgroup: its name, description and type, bound to the workgroups data
// module's data sources.
#pragma once

#include "platform/forms/Forms.h"

class TButton;
class TDataSet;
class TDBEdit;
class TDBLookupComboBox;
class TDBusinessUnit;
class TFormStorage;
class TLabel;

class TMBusinessUnitEdit : public TForm {
    TL_CLASS(TMBusinessUnitEdit, TForm)
    explicit TMBusinessUnitEdit(TComponent* owner);

    // Binds the edits and the type combo to the module's workgroup row, the combo's list to its types.
    void SetDataModule(TDBusinessUnit* value);
    // The dataset of the edited row.
    TDataSet* GetDataSet() const;

    TLabel* lblName = nullptr;
    TLabel* lblDescription = nullptr;
    TLabel* lblType = nullptr;
    TDBEdit* dbeName = nullptr;
    TDBEdit* dbeDescription = nullptr;
    TDBLookupComboBox* dlcType = nullptr;
    TButton* btnOK = nullptr;
    TButton* btnCancel = nullptr;
    TFormStorage* fms = nullptr;
};

// Edits the module's current workgroup row in a TMBusinessUnitEdit; OK posts (which writes the row),
// anything else cancels the row's changes. The dialog is freed on every path.
void ShowBusinessUnitEdit(TDBusinessUnit* dataModule);
