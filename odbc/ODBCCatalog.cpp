// The catalog component: the tables and procedures of a connection, with their columns and
// parameters, read through the driver's catalog functions.
#include "odbc/ODBCComponents.h"
#include "odbc/ODBCPrivate.h"
#include "platform/classes/Filer.h"
#include "platform/classes/Properties.h"
#include "platform/classes/StringList.h"
#include "platform/rtl/Strings.h"

#include <algorithm>
#include <cstring>
#include <sql.h>
#include <sqlext.h>

namespace {

const TPublished<TOdCatalog> catalogProperties{
    {"hDbc", &TOdCatalog::GethDbc, &TOdCatalog::SethDbc},
    {"TableOwner", &TOdCatalog::GetTableOwner, &TOdCatalog::SetTableOwner},
    {"TableName", &TOdCatalog::GetTableName, &TOdCatalog::SetTableName},
    {"TableType", &TOdCatalog::GetTableType, &TOdCatalog::SetTableType},
    {"ProcedureOwner", &TOdCatalog::GetProcedureOwner, &TOdCatalog::SetProcedureOwner},
    {"ProcedureName", &TOdCatalog::GetProcedureName, &TOdCatalog::SetProcedureName},
};

} // namespace

// The unnamed parameter only selects this overload by its type. The info is built once, on the
// first call.
const TEnumInfo& EnumInfoOf(TTableType) {
    static const TEnumInfo info("TTableType", {"ttTable", "ttView", "ttSystem"});
    return info;
}

// ---- catalog -------------------------------------------------------------------------------

TTableType TableTypeOf(const std::string& text) {
    // Case and outer blanks do not matter: " view " gives ttView. A type not named here, such as
    // "LOCAL TEMPORARY", or an empty text counts as ttTable.
    const std::string type = UpperCase(Trim(text));
    if (type == "VIEW") return ttView;
    if (type == "SYSTEM TABLE") return ttSystem;
    return ttTable;
}

// "GetOrders;1" becomes "GetOrders". Without a semicolon find returns npos and substr keeps the
// whole name.
std::string CutProcedureSuffix(const std::string& name) {
    return Trim(name.substr(0, name.find(';')));
}

namespace {

// A catalog argument: none when the text is empty.
SQLCHAR* Pattern(std::string& text) {
    // ODBC takes a null argument as no restriction, while an empty string would match only objects
    // that have no such name. The pointer leads into the caller's string, which must stay alive
    // and unchanged during the call.
    return text.empty() ? nullptr : reinterpret_cast<SQLCHAR*>(text.data());
}

SQLSMALLINT PatternLength(const std::string& text) {
    return static_cast<SQLSMALLINT>(text.size());
}

// Raises the statement's error for a failed catalog call.
void CheckCatalogCall(THstmt* statement, SQLRETURN result) {
    // SQL_SUCCEEDED also accepts success with information, so a mere warning does not stop the
    // read.
    if (SQL_SUCCEEDED(result)) return;
    GlobalHenv()->GetErrorPolicy()->RaiseError(statement, result);
}

} // namespace

// Keeps a plain pointer to the catalog, whose statement ReadColumns uses later, so the catalog
// must outlive the procedure.
TCatalogProcedure::TCatalogProcedure(TOdCatalog* catalog)
    : catalog_(catalog), columnNames_(new TStringList) {}

TCatalogProcedure::~TCatalogProcedure() = default;

// The flag is cleared only after the read returns, so a read that throws is tried again on the
// next call.
TCatalogColumns* TCatalogProcedure::GetColumns() {
    if (columnsStale_) {
        ReadColumns();
        columnsStale_ = false;
    }
    return &columns_;
}

// The same list is refilled on each call, so a caller who keeps the pointer sees its contents
// change. It is emptied before the columns are read and stays empty if that read throws.
TStringList* TCatalogProcedure::GetColumnNames() {
    columnNames_->Clear();
    TCatalogColumns* columns = GetColumns();
    for (int i = 0; i < columns->GetCount(); ++i)
        columnNames_->Add(columns->GetItems(i)->ColumnName);
    return columnNames_.get();
}

// Runs on the catalog's one statement, shared with the table and procedure reads, so Terminate
// must first end what an earlier read left there. It does not connect by itself, unlike
// ReadProcedures, which creates these objects.
void TCatalogProcedure::ReadColumns() {
    THstmt* statement = catalog_->GetStatement();
    statement->Terminate();
    std::string owner = Owner;
    std::string name = Name;
    CheckCatalogCall(statement, SQLProcedureColumns(statement->GetHandle(), nullptr, 0, Pattern(owner),
                                                    PatternLength(owner), Pattern(name), PatternLength(name),
                                                    nullptr, 0));
    // Cleared only once the call has passed the check, so an error thrown there leaves the earlier
    // columns in place.
    columns_.Clear();
    while (statement->FetchNext()) {
        TCatalogColumn* column = columns_.Add();
        // The numbers are ODBC's fixed positions in this result set. Columns 1 to 3 repeat the
        // procedure's own identity and 9 is the buffer length; neither is kept.
        column->ColumnName = statement->ColString(4);
        column->ColumnType = statement->ColSmallint(5);
        column->DataType = statement->ColSmallint(6);
        column->TypeName = statement->ColString(7);
        column->Precision = statement->ColInteger(8);
        column->Scale = statement->ColSmallint(10);
        column->Radix = statement->ColSmallint(11);
        column->Nullable = statement->ColSmallint(12);
        column->Remarks = statement->ColString(13);
        column->DefaultValue = statement->ColString(14);
    }
}

TOdCatalog::TOdCatalog(TComponent* owner)
    : TComponent(owner), statement_(new THstmt(nullptr)), procedures_(this), tableNames_(new TStringList) {
    // Takes the first connection found among the owner's components. If none is there yet,
    // Notification can adopt one inserted later.
    if (owner)
        for (int i = 0; i < owner->GetComponentCount(); ++i)
            if (auto* connection = dynamic_cast<THdbc*>(owner->GetComponents(i))) {
                SethDbc(connection);
                break;
            }
}

TOdCatalog::~TOdCatalog() {
    // Without this the connection would later notify a catalog that no longer exists.
    if (hdbc_) hdbc_->RemoveFreeNotification(this);
}

// Moves the free notification from the old connection to the new one and points the statement at
// it. Nothing is read or connected here: both lists are only marked stale, even when the same
// connection is set again. Null detaches the catalog.
void TOdCatalog::SethDbc(THdbc* value) {
    if (hdbc_ && hdbc_ != value) hdbc_->RemoveFreeNotification(this);
    hdbc_ = value;
    if (hdbc_) hdbc_->FreeNotification(this);
    statement_->SethDbc(value);
    statement_->Terminate();
    tablesStale_ = true;
    proceduresStale_ = true;
}

void TOdCatalog::Notification(TComponent* component, TOperation operation) {
    TComponent::Notification(component, operation);
    if (operation == opInsert) {
        // A newly inserted connection is adopted only while the catalog has none, so one already
        // set is not replaced.
        if (auto* connection = dynamic_cast<THdbc*>(component); connection && !hdbc_) SethDbc(connection);
    } else if (component == hdbc_) {
        // Cleared directly, not through SethDbc, which would call back into the connection that is
        // going away.
        hdbc_ = nullptr;
        statement_->SethDbc(nullptr);
        tablesStale_ = true;
        proceduresStale_ = true;
    }
}

// An unchanged value keeps the list already read. The comparison is with the stored text, which
// ReadTables trims: after a read with "dba", setting "dba " counts as a change and causes one more
// read.
void TOdCatalog::SetTableOwner(const std::string& value) {
    if (value == tableOwner_) return;
    tableOwner_ = value;
    tablesStale_ = true;
}

void TOdCatalog::SetTableName(const std::string& value) {
    if (value == tableName_) return;
    tableName_ = value;
    tablesStale_ = true;
}

void TOdCatalog::SetTableType(TTableTypeSet value) {
    if (value == tableType_) return;
    tableType_ = value;
    tablesStale_ = true;
}

void TOdCatalog::SetProcedureOwner(const std::string& value) {
    if (value == procedureOwner_) return;
    procedureOwner_ = value;
    proceduresStale_ = true;
}

void TOdCatalog::SetProcedureName(const std::string& value) {
    if (value == procedureName_) return;
    procedureName_ = value;
    proceduresStale_ = true;
}

// Only marks the lists; the next GetTables or GetProcedures does the reading, and until then the
// old rows stay.
void TOdCatalog::Refresh() {
    tablesStale_ = true;
    proceduresStale_ = true;
}

TCatalogTables* TOdCatalog::GetTables() {
    if (tablesStale_) {
        ReadTables();
        tablesStale_ = false;
    }
    return &tables_;
}

TCatalogProcedures* TOdCatalog::GetProcedures() {
    if (proceduresStale_) {
        ReadProcedures();
        proceduresStale_ = false;
    }
    return &procedures_;
}

TStringList* TOdCatalog::GetTableNames() {
    // Fetched before the names are cleared, so a failed read leaves the earlier names in place.
    TCatalogTables* tables = GetTables();
    tableNames_->Clear();
    for (int i = 0; i < tables->GetCount(); ++i)
        tableNames_->Add(tables->GetItems(i)->Name);
    return tableNames_.get();
}

// Searches only the tables that pass the catalog's own filters: with TableType set to views, a
// plain table is not found. Case is ignored, and an empty owner matches any owner, so the first
// table of that name wins. Returns null when there is none.
TCatalogTable* TOdCatalog::FindTable(const std::string& owner, const std::string& name) {
    const std::string wantedOwner = UpperCase(Trim(owner));
    const std::string wantedName = UpperCase(Trim(name));
    TCatalogTables* tables = GetTables();
    for (int i = 0; i < tables->GetCount(); ++i) {
        TCatalogTable* table = tables->GetItems(i);
        if (UpperCase(table->Name) == wantedName &&
            (wantedOwner.empty() || UpperCase(table->Owner) == wantedOwner))
            return table;
    }
    return nullptr;
}

// Works as FindTable does, on the procedures. The listed names have lost their suffix, so a search
// for "GetOrders;1" finds nothing while "GetOrders" does.
TCatalogProcedure* TOdCatalog::FindProcedure(const std::string& owner, const std::string& name) {
    const std::string wantedOwner = UpperCase(Trim(owner));
    const std::string wantedName = UpperCase(Trim(name));
    TCatalogProcedures* procedures = GetProcedures();
    for (int i = 0; i < procedures->GetCount(); ++i) {
        TCatalogProcedure* procedure = procedures->GetItems(i);
        if (UpperCase(procedure->Name) == wantedName &&
            (wantedOwner.empty() || UpperCase(procedure->Owner) == wantedOwner))
            return procedure;
    }
    return nullptr;
}

// Must come before the reads touch hdbc_, which is null until a connection is set or after it has
// gone.
void TOdCatalog::CheckConnection() {
    if (!hdbc_) throw EODBCUsage("Property Hdbc of " + GetName() + " not set.");
}

void TOdCatalog::ReadTables() {
    CheckConnection();
    // The trimmed text is stored back, so the property itself reads trimmed from now on.
    tableOwner_ = Trim(tableOwner_);
    tableName_ = Trim(tableName_);
    hdbc_->Connect();
    // For this driver the type filter is dropped in the property itself, so TableType reads back
    // empty afterwards.
    if (hdbc_->IsDriver({"Excel;odbcjt32.dll"})) tableType_ = {};
    // Builds ODBC's comma-separated list: tables and views give 'TABLE', 'VIEW'. An empty set
    // leaves the text empty, which Pattern turns into null, so no type is excluded.
    std::string types;
    auto addType = [&](const char* type) {
        if (!types.empty()) types += ", ";
        types += std::string("'") + type + "'";
    };
    if (tableType_.Contains(ttTable)) addType("TABLE");
    if (tableType_.Contains(ttView)) addType("VIEW");
    if (tableType_.Contains(ttSystem)) addType("SYSTEM TABLE");
    statement_->Terminate();
    // Copies give the driver call writable buffers apart from the properties.
    std::string owner = tableOwner_;
    std::string name = tableName_;
    CheckCatalogCall(statement_.get(),
                     SQLTables(statement_->GetHandle(), nullptr, 0, Pattern(owner), PatternLength(owner),
                               Pattern(name), PatternLength(name), Pattern(types), PatternLength(types)));
    // The rows are replaced as a whole, so a table obtained before must be looked up again after a
    // new read.
    tables_.Clear();
    while (statement_->FetchNext()) {
        TCatalogTable* table = tables_.Add();
        table->Owner = statement_->ColString(2);
        table->Name = statement_->ColString(3);
        table->TableType = TableTypeOf(statement_->ColString(4));
        table->Remarks = statement_->ColString(5);
    }
}

void TOdCatalog::ReadProcedures() {
    CheckConnection();
    procedureOwner_ = Trim(procedureOwner_);
    procedureName_ = Trim(procedureName_);
    hdbc_->Connect();
    statement_->Terminate();
    std::string owner = procedureOwner_;
    std::string name = procedureName_;
    CheckCatalogCall(statement_.get(),
                     SQLProcedures(statement_->GetHandle(), nullptr, 0, Pattern(owner), PatternLength(owner),
                                   Pattern(name), PatternLength(name)));
    // The old procedures go together with the columns they had read; the new ones read theirs when
    // asked.
    procedures_.Clear();
    while (statement_->FetchNext()) {
        TCatalogProcedure* procedure = procedures_.Add();
        procedure->Owner = statement_->ColString(2);
        // ReadColumns later searches by this shortened name. "GetOrders;1" and "GetOrders;2"
        // become two entries of the same name, of which FindProcedure returns the first.
        procedure->Name = CutProcedureSuffix(statement_->ColString(3));
        // Positions 4 to 6 are reserved in ODBC's procedure list, so the type and remarks come
        // from 8 and 7.
        procedure->ProcedureType = static_cast<short>(statement_->ColInteger(8));
        procedure->Remarks = statement_->ColString(7);
    }
}
