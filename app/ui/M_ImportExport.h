// The import and export window: the tables of the open database with their files and statuses, the
// options of the transfer, and the Export, Import, Reset and Close actions.
#pragma once

#include "app/data/TableTransfer.h"
#include "platform/forms/Forms.h"
#include "platform/rtl/Variant.h"

#include <string>
#include <vector>

class TAction;
class TActionList;
class TButton;
class TCheckBox;
class TComboBox;
class TDirectoryEdit;
class TEdit;
class TFormStorage;
class THdbc;
class TLabel;
class TListBox;

class TMImportExport : public TForm {
    TL_CLASS(TMImportExport, TForm)
    explicit TMImportExport(TComponent* owner);

    THdbc* GetConnection() const { return transfer->GetConnection(); }
    void SetConnection(THdbc* value);
    // (Re)builds the list; also the Reset action.
    void FillTableList();
    // Takes the options from the controls and runs the selected tables.
    void RunTransfer(TTransferDirection direction);
    // Shows the error text of a row (double-click on its status).
    void ShowRowError(int row);
    // Toggles a row's Selected (a click on its check box, or Space).
    void ToggleRow(int row);

    // One row of the list as shown.
    struct TRow {
        bool Selected;
        std::string TableName, FileName, Status, ErrorText;
    };
    const std::vector<TRow>& GetRows() const { return rows_; }

    TTableTransfer* transfer = nullptr;
    TListBox* lstTables = nullptr;
    TEdit* edtFileName = nullptr;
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

    // Column edges of the list (check box, table, file, status).
    static constexpr int CheckWidth = 22;
    static constexpr int TableRight = 200;
    static constexpr int FileRight = 440;

private:
    void ReadRows();
    void DrawRow(int index, TRect rect, bool selected);
    void SetRowField(int row, const char* field, const Variant& value);
    void RowChosen();

    std::vector<TRow> rows_;
};

// Creates the window owned by the main window, hands it the connection, shows it modally and frees it.
void ShowImportExport(THdbc* connection);
