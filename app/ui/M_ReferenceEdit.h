// The dialog that edits one reference row's name and description, bound to the reference tree's data
// source; its caption and help page follow the row's table.
#pragma once

#include "platform/forms/Forms.h"

class TButton;
class TDataSet;
class TDataSource;
class TDBEdit;
class TFormStorage;
class TLabel;

class TMReferenceEdit : public TForm {
    TL_CLASS(TMReferenceEdit, TForm)
    explicit TMReferenceEdit(TComponent* owner);

    void SetDataSource(TDataSource* value);
    // Shows the help page of the edited row's table; what the help routine answers.
    bool FormHelp();

    TLabel* lblName = nullptr;
    TLabel* lblDescription = nullptr;
    TDBEdit* dbeName = nullptr;
    TDBEdit* dbeDescription = nullptr;
    TButton* btnOK = nullptr;
    TButton* btnCancel = nullptr;
    TFormStorage* fms = nullptr;

    // The dataset of the edited row.
    TDataSet* GetDataSet() const;
};

// Edits the data source's current row in a TMReferenceEdit captioned with the row's table; OK posts,
// anything else cancels the row's changes. The dialog is freed on every path.
void EditReference(TDataSource* dataSource);
