// Table import and export. A LOAD TABLE fails whole (nothing of its file stays in the table) and undoes no
// earlier table; there is no transaction around a run, each statement runs in the connection's mode.
#include "app/data/TableTransfer.h"

#include "app/data/Schema.h"
#include "controls/MemoryData.h"
#include "odbc/ODBCComponents.h"
#include "platform/classes/StringList.h"
#include "platform/db/Fields.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Format.h"

#include <algorithm>

namespace {

// Referenced tables before the tables that refer to them.
constexpr const char* fixedOrder[] = {"Asset",
                                      "BusinessUnitType",
                                      "BusinessUnit",
                                      "Person",
                                      "ResourceAllocationStatus",
                                      "ResourceAllocationType",
                                      "ResourceType",
                                      "RosterType",
                                      "RosterStatus",
                                      "RosterResource",
                                      "ResourceConstraintType",
                                      "ResourceConstraint",
                                      "Roster",
                                      "StandInReasonType",
                                      "RosterSlot",
                                      "SysVar",
                                      "TableId"};

// Spells a flag as the statement's keyword; TransferStatement uses it for the QUOTES, ESCAPES and
// ORDER clauses.
const char* OnOff(bool value) {
    return value ? "ON" : "OFF";
}

} // namespace

// Builds the list's fields and the two engine components, all owned by this object. The list stays
// empty until SetConnection supplies a connection and fills it.
TTableTransfer::TTableTransfer(TComponent* owner) : TComponent(owner) {
    mmd = new TqmMemoryData(this);
    mmd->SetName("mmd");
    TFieldDefs* fields = mmd->GetFieldDefs();
    fields->Add("Selected", ftBoolean);
    fields->Add("TableName", ftString, 32);
    fields->Add("FileName", ftString, 255);
    fields->Add("FileExists", ftBoolean);
    fields->Add("Status", ftString, 32);
    fields->Add("ErrorText", ftMemo);
    fields->Add("Order", ftInteger);
    OdCatalog = new TOdCatalog(this);
    OdCatalog->SetName("OdCatalog");
    OdCatalog->SetTableOwner("tavrolink");
    // The "%" pattern matches every name, so owner and type alone narrow the list: tables only, no
    // views.
    OdCatalog->SetTableName("%");
    OdCatalog->SetTableType(TTableTypeSet{ttTable});
    qry = new TOdQuery(this);
    qry->SetName("qry");
}

// The catalog holds the connection for the whole object; SetConnection keeps the query on the same
// one, so statements run against the database the list was read from.
THdbc* TTableTransfer::GetConnection() const {
    return OdCatalog->GethDbc();
}

void TTableTransfer::SetConnection(THdbc* value) {
    // Setting the same connection again keeps the list, with its selections, file names and
    // statuses, as the user left it.
    if (OdCatalog->GethDbc() == value) return;
    OdCatalog->SethDbc(value);
    qry->SethDbc(value);
    FillTableList();
}

// Rebuilds the list from nothing: selections, changed file names and results of an earlier run are
// lost.
void TTableTransfer::FillTableList() {
    mmd->Close();
    mmd->Open();
    mmd->ClearRecords();
    mmd->FieldByName("TableName")->SetDisplayLabel("Table");
    mmd->FieldByName("Status")->SetAlignment(taCenter);
    OdCatalog->Refresh();
    TCatalogTables* tables = OdCatalog->GetTables();
    for (int i = 0; i < tables->GetCount(); ++i) {
        const std::string& name = tables->GetItems(i)->Name;
        mmd->Append();
        mmd->FieldByName("Selected")->SetAsBoolean(true);
        mmd->FieldByName("TableName")->SetAsString(name);
        mmd->FieldByName("FileName")->SetAsString(name + ".txt");
        mmd->FieldByName("Status")->SetAsString("");
        mmd->FieldByName("ErrorText")->SetAsString("");
        mmd->Post();
    }
    // Numbers go only to names the catalog returned, so a missing table leaves no gap: without
    // "Asset", "BusinessUnitType" gets 1. A table that fixedOrder doesn't name gets no number.
    int order = 1;
    for (const char* name : fixedOrder)
        if (mmd->Locate("TableName", Variant(std::string(name)), {})) {
            mmd->Edit();
            mmd->FieldByName("Order")->SetAsInteger(order++);
            mmd->Post();
        }
    // RunTransfer walks the rows as they lie, so this sort is what makes an import load referenced
    // tables first.
    mmd->SortByFields("Order", true);
    mmd->First();
}

std::string TTableTransfer::TableFile(const std::string& fileName) const {
    // Any path delimiter makes the name a path of its own, even a relative one. With "/" as
    // delimiter and the folder "/data", "Asset.txt" becomes "/data/Asset.txt", while
    // "old/Asset.txt" stays as it is.
    if (fileName.find(PathDelim) != std::string::npos) return fileName;
    return IncludeTrailingPathDelimiter(Options.Folder) + fileName;
}

void TTableTransfer::CheckOptions() const {
    const std::string& delimiter = Options.Delimiter;
    if (delimiter.empty()) throw Exception("You must specify a Delimiter");
    // One character, which UTF-8 may write in several bytes.
    const auto characters = std::count_if(delimiter.begin(), delimiter.end(), [](char c) {
        // Counts every byte except UTF-8 continuation bytes (10xxxxxx): "é" is C3 A9 and counts as
        // 1, "||" counts as 2 and is refused.
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    });
    // "Tab" counts as three characters, so it is let through by name; the comparison is
    // case-sensitive.
    if (delimiter != "Tab" && characters > 1)
        throw Exception(Format("The Delimiter must be Tab or a single character, not '%s'.", {delimiter}));
    if (Options.EscapeCharacter.empty()) throw Exception("You must specify an Escape character");
}

void TTableTransfer::RunTransfer(TTransferDirection direction) {
    // Runs before any row is touched: a refused option leaves the whole run as an exception, not
    // as a row's error.
    CheckOptions();
    ForceDirectories(Options.Folder);
    const bool import = direction == tdImport;
    TField* selected = mmd->FieldByName("Selected");
    TField* status = mmd->FieldByName("Status");
    for (mmd->First(); !mmd->GetEof(); mmd->Next()) {
        if (!selected->GetAsBoolean()) continue;
        mmd->Edit();
        // Posted before the statement runs, so the row already shows its state while the engine
        // works.
        status->SetAsString(import ? "Importing.." : "Exporting..");
        mmd->Post();
        try {
            TransferTable(direction, mmd->FieldByName("TableName")->GetAsString(),
                          TableFile(mmd->FieldByName("FileName")->GetAsString()));
            mmd->Edit();
            status->SetAsString(import ? "Imported" : "Exported");
            // Failed tables stay selected, so a second run repeats just those.
            if (Options.AutoDeselect) selected->SetAsBoolean(false);
            mmd->Post();
        } catch (const Exception& error) {
            // The "Importing.." or "Exporting.." edit was posted before the transfer, so a failed
            // statement finds the row out of edit mode and it is opened again here.
            mmd->Edit();
            status->SetAsString("Error");
            mmd->FieldByName("ErrorText")->SetAsString(error.GetMessage());
            mmd->Post();
        }
    }
    mmd->First();
}

std::string TTableTransfer::TransferStatement(TTransferDirection direction, const std::string& tableName,
                                              const std::string& fileName) const {
    const bool import = direction == tdImport;
    std::string text = (import ? "LOAD TABLE " : "UNLOAD TABLE ") + tableName + "\r\n";
    // The file name goes in as an argument, already quoted, so a "%" in it is not taken for a
    // format specifier.
    text += Format("%s %s\r\n", {import ? "FROM" : "TO", StringLiteral(fileName)});
    text += "FORMAT ASCII\r\n";
    // The engine's own escape for a tab, written as it stands.
    text += "DELIMITED BY " +
            (Options.Delimiter == "Tab" ? std::string("'\\x09'") : StringLiteral(Options.Delimiter)) + "\r\n";
    text += std::string("QUOTES ") + OnOff(Options.Quotes) + "\r\n";
    text += std::string("ESCAPES ") + OnOff(Options.Escapes) + "\r\n";
    if (!import) text += std::string("ORDER ") + OnOff(Options.Order) + "\r\n";
    // The default, a single backslash, is also the last character of its text, so StringLiteral
    // leaves it undoubled and the clause reads '\'.
    text += "ESCAPE CHARACTER " + StringLiteral(Options.EscapeCharacter) + "\r\n";
    return text;
}

// Checks no options and adds no folder: a direct caller runs CheckOptions first and passes the
// complete file name. An engine error leaves as an exception, which RunTransfer turns into the
// row's error.
void TTableTransfer::TransferTable(TTransferDirection direction, const std::string& tableName,
                                   const std::string& fileName) {
    qry->Close();
    qry->GetSQL()->SetText(TransferStatement(direction, tableName, fileName));
    qry->ExecSQL();
}
