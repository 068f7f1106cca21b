// The import and export window: the tables of the open database with their files and statuses, the
// options of the transfer, and the Export, Import, Reset and Close actions.
#pragma once

#include "app/data/TableTransfer.h"
#include "platform/forms/Forms.h"

class TAction;
class TActionList;
class TButton;
class TCheckBox;
class TComboBox;
class TDataSource;
class TDirectoryEdit;
class TEdit;
class TFormStorage;
class THdbc;
class TqmDBGrid;
class TqmDBGridCheckColumn;
class TqmDBTreeListColumn;

class TMImportExport : public TForm {
    TL_CLASS(TMImportExport, TForm)
    explicit TMImportExport(TComponent* owner);

    THdbc* GetConnection() const { return transfer->GetConnection(); }
    void SetConnection(THdbc* value);
    // (Re)builds the list; also the Reset action.
    void FillTableList();
    // Posts a pending edit of the list, takes the options from the controls and runs the selected tables.
    void RunTransfer(TTransferDirection direction);
    // Shows the error text of the current row (double-click on its status).
    void ShowRowError();
    // An import ran since the window was made: what the views show may have changed.
    bool GetImported() const { return imported_; }

    TTableTransfer* transfer = nullptr;
    TDataSource* das = nullptr;
    TqmDBGrid* dbg = nullptr;
    TqmDBGridCheckColumn* dbgSelected = nullptr;
    TqmDBTreeListColumn* dbgTableName = nullptr;
    TqmDBTreeListColumn* dbgFileName = nullptr;
    TqmDBTreeListColumn* dbgStatus = nullptr;
    TComboBox* cmbDelimiter = nullptr;
    TEdit* edtEscape = nullptr;
    TDirectoryEdit* dre = nullptr;
    TCheckBox* chkQuotes = nullptr;
    TCheckBox* chkEscapes = nullptr;
    TCheckBox* chkOrder = nullptr;
    TCheckBox* chkAutoDeselect = nullptr;
    TActionList* acl = nullptr;
    TAction* actReset = nullptr;
    TAction* actExport = nullptr;
    TAction* actImport = nullptr;
    TAction* actClose = nullptr;
    TFormStorage* fms = nullptr;

private:
    bool imported_ = false;
};

// Creates the window owned by the main window, hands it the connection, shows it modally and frees it;
// true when an import ran.
bool ShowImportExport(THdbc* connection);
