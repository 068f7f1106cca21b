// The main data module. The application connection runs in auto-commit mode until an upgrade step
// switches it to manual commit; from then on Save and closing commit, and nothing is ever rolled back
// except a failing upgrade step.
#include "app/data/D_Main.h"

#include "app/data/DataFields.h"
#include "app/data/Schema.h"
#include "controls/Common.h"
#include "odbc/ODBCComponents.h"
#include "odbc/ODBCErrors.h"
#include "platform/classes/StringList.h"
#include "platform/db/Fields.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Strings.h"
#include "platform/stdctrls/Dialogs.h"

#include <initializer_list>

TDMain* DMain = nullptr;

namespace {

constexpr int maxTableId = 2147483647;
// Rounds a GetNextTableId may lose to other programs before it gives up.
constexpr int idAttempts = 100;
// Native code of a duplicate key.
constexpr int duplicateKey = -196;
constexpr int itemExists = -110;
constexpr int readOnly = -757;
constexpr int locked = -210;
// Names and values of the settings table are varchar(255).
constexpr std::size_t registryRoom = 255;

THdbc* NewConnection(TComponent* owner, const char* name, const char* userName, const char* password) {
    auto* connection = new THdbc(owner);
    connection->SetName(name);
    connection->SetDriver(EngineDriver);
    connection->SetUserName(userName);
    connection->SetPassword(password);
    connection->SetConnectionPooling(cpDefault);
    return connection;
}

void SetText(TOdQuery* query, const std::string& sql) {
    query->Close();
    query->GetSQL()->SetText(sql);
}

} // namespace

TDMain::TDMain(TComponent* owner) : TDataModule(owner) {
    SetName("DMain");
    Hdbc = NewConnection(this, "Hdbc", "tavrolink", "quillnest");
    Hdbc->AfterConnect = [this](TObject* sender) { HdbcAfterConnect(sender); };
    Hdbc->AfterDisconnect = [this](TObject* sender) { HdbcAfterDisconnect(sender); };
    HdbcDBA = NewConnection(this, "HdbcDBA", "dba", "wqz");
    HdbcUtil = NewConnection(this, "HdbcUtil", "DBA", "WQZ");
    HdbcUtil->GetAttributes()->Add("DBN=utility_db");
    HdbcUtil->GetAttributes()->Add("Start=dbeng6 -n Utility");

    oec = new TOdCatalog(this);
    oec->SetName("oec");
    oec->SethDbc(Hdbc);
    oec->SetTableOwner("tavrolink");
    oec->SetTableName("%");
    oec->SetProcedureName("%");

    qryGetNextTableId = NewQuery(this, "qryGetNextTableId", Hdbc,
                                 {"SELECT NextTableId", "FROM TableId", "WHERE (TableName = :TableName)"});
    // A block of ids is taken in one step: the row then holds the id after the block.
    qryInsertTableId =
        NewQuery(this, "qryInsertTableId", Hdbc,
                 {"INSERT INTO TableId (TableName, NextTableId)", "VALUES (:TableName, :NextTableId)"});
    // The increment only takes when nobody moved the value since it was read.
    qryUpdateNextTableId = NewQuery(this, "qryUpdateNextTableId", Hdbc,
                                    {"UPDATE TableId", "SET NextTableId = :NewNextTableId",
                                     "WHERE (TableName = :TableName) AND (NextTableId = :NextTableId)"});
    qryGetSchemaVersion =
        NewQuery(this, "qryGetSchemaVersion", Hdbc, {"SELECT SchemaVersion", "FROM SysVar"});
    qryRegistry = NewQuery(this, "qryRegistry", Hdbc);
    qry = NewQuery(this, "qry", Hdbc);
    qryDBA = NewQuery(this, "qryDBA", HdbcDBA);
    qryUtil = NewQuery(this, "qryUtil", HdbcUtil);
}

TDMain::~TDMain() {
    // The connections go with the owned components, after this object has stopped being a TDMain.
    Hdbc->AfterConnect = nullptr;
    Hdbc->AfterDisconnect = nullptr;
    if (DMain == this) DMain = nullptr;
}

void TDMain::CheckDatabaseFile(const std::string& fileName) {
    // The engine's own words ("unable to open database file") do not say what is wrong.
    if (DirectoryExists(fileName))
        throw Exception(Format("'%s' is a folder, not a database file.", {fileName}));
    if (!FileExists(fileName)) throw Exception(Format("Database '%s' does not exist.", {fileName}));
    // A device or a pipe would be opened, read or waited on as if it were a file.
    if (!FileIsRegular(fileName))
        throw Exception(Format("'%s' is not a regular file, so it cannot be a database file.", {fileName}));
    if (!FileIsReadable(fileName))
        throw Exception(Format("You have no permission to read the database file '%s'.", {fileName}));
    // A file the program may write needs its folder writable too, for the journal of every change.
    const std::string folder = ExtractFileDir(ExpandFileName(fileName));
    if (FileIsWritable(fileName) && !FileIsWritable(folder))
        throw Exception(
            Format("You have no permission to write in the folder '%s' of the database file '%s'.",
                   {folder, fileName}));
}

bool TDMain::OpenDatabase(const std::string& fileName) {
    CloseDatabase();
    CheckDatabaseFile(fileName);
    databaseName_ = fileName;
    // The ODBC layer braces a path holding ';', '{' or '}', so any absolute path can be handed over.
    Hdbc->GetAttributes()->Clear();
    Hdbc->GetAttributes()->Add("DATABASE=" + ExpandFileName(fileName));
    Hdbc->Connect();
    return true;
}

bool TDMain::CloseDatabase() {
    // A failed commit raises with the connection still open: disconnecting would drop what the
    // transaction holds.
    Commit();
    Hdbc->Disconnect();
    // A new handle for the next file, so it starts in auto-commit mode again.
    Hdbc->Terminate();
    return true;
}

bool TDMain::GetActive() const {
    return !databaseName_.empty() && Hdbc->GetConnected();
}

void TDMain::SetActive(bool value) {
    if (value == GetActive()) return;
    if (value)
        OpenDatabase(databaseName_);
    else
        CloseDatabase();
}

void TDMain::SetDatabaseName(const std::string& value) {
    if (GetActive()) throw Exception("Cannot change the database name while it is still active.");
    databaseName_ = value;
}

void TDMain::Commit() {
    if (Hdbc->GetConnected() && Hdbc->GetInTransaction()) Hdbc->Commit();
}

void TDMain::HdbcAfterConnect(TObject* sender) {
    // Decided from what the file holds before anything is written: another program's database with
    // our login would otherwise get a version table before the first upgrade step fails.
    if (const std::string missing = MissingApplicationTable(); !missing.empty()) {
        Hdbc->Disconnect();
        throw Exception(
            Format("'%s' is not a database of TavrolinkLite: it has no table %s.", {databaseName_, missing}));
    }
    UpgradeSchema();
    const std::string version = GetSchemaVersion();
    if (version != CurrentSchemaVersion) {
        MessageDlg(
            Format("The database you are trying to open was made with version %s. In order to use this "
                   "database you must convert it to version %s first. Please go to the TavrolinkLite "
                   "program group and use the conversion program (TVConvert.exe) to convert this "
                   "database first.",
                   {version, CurrentSchemaVersion}),
            mtInformation, TMsgDlgButtons{mbOK}, 0);
        Hdbc->Disconnect();
        return;
    }
    AddQueryIndexes();
    DoAfterConnect();
}

void TDMain::AddQueryIndexes() {
    // Made over the whole slot table at a file's first open, which takes seconds on a large file.
    RunShowingProgress("Adding the query indexes to the file (this happens once)...", [this] {
        for (const std::string& index : QueryIndexes()) {
            try {
                SetText(qry, index);
                qry->ExecSQL();
            } catch (EODBC& error) {
                // One the file has already, a file that cannot be written, or another program writing
                // now: the queries run without it, only slower.
                const int native = error.GetNativeError();
                if (native != itemExists && native != readOnly && native != locked) throw;
            }
        }
    });
}

void TDMain::HdbcAfterDisconnect(TObject* sender) {
    DoAfterDisconnect();
}

void TDMain::DoAfterConnect() {
    if (AfterConnect) AfterConnect(Hdbc);
}

void TDMain::DoAfterDisconnect() {
    if (AfterDisconnect) AfterDisconnect(this);
}

bool TDMain::ReadSysVar(std::string& version) {
    version.clear();
    oec->Refresh();
    if (!oec->FindTable("tavrolink", "SysVar")) return false;
    qryGetSchemaVersion->Close();
    qryGetSchemaVersion->Open();
    if (!qryGetSchemaVersion->GetEof())
        version = qryGetSchemaVersion->FieldByName("SchemaVersion")->GetAsString();
    qryGetSchemaVersion->Close();
    return true;
}

std::string TDMain::MissingApplicationTable() {
    oec->Refresh();
    for (const std::string& table : ApplicationTables())
        if (!oec->FindTable("tavrolink", table)) return table;
    return {};
}

std::string TDMain::GetSchemaVersion() {
    std::string version;
    ReadSysVar(version);
    return version.empty() ? "1.0" : version;
}

void TDMain::RunStep(const std::string& batch) {
    Hdbc->StartTransact();
    try {
        SetText(qry, batch);
        qry->ExecSQL();
        Hdbc->Commit();
    } catch (...) {
        // The step's own error is the one to report; a failing rollback leaves the engine's
        // transaction to end with the connection, which keeps nothing of it either.
        try {
            Hdbc->Rollback();
        } catch (const Exception&) {}
        throw;
    }
}

void TDMain::UpgradeSchema() {
    std::string version;
    if (!ReadSysVar(version)) {
        RunStep(SysVarCreationStep());
    } else if (version.empty()) {
        // No step can move a version table without a row, and the first would commit before that shows:
        // the file is left as it is, and refused as an unknown version.
        return;
    }
    const std::string startVersion = GetSchemaVersion();
    for (const TSchemaStep& step : SchemaUpgradeSteps())
        if (GetSchemaVersion() == step.From) RunStep(step.Batch);
    const std::string finalVersion = GetSchemaVersion();
    if (finalVersion != startVersion)
        MessageDlg(Format("Datebase upgraded from %s to %s", {startVersion, finalVersion}), mtInformation,
                   TMsgDlgButtons{mbOK}, 0);
}

int TDMain::GetNextTableId(const std::string& tableName) {
    return GetNextTableIds(tableName, 1);
}

int TDMain::GetNextTableIds(const std::string& tableName, int count) {
    if (count < 1) throw Exception(Format("Cannot take %d record ids for table '%s'.", {count, tableName}));
    for (int attempt = 0; attempt < idAttempts; ++attempt) {
        qryGetNextTableId->Close();
        qryGetNextTableId->ParamByName("TableName")->SetAsString(tableName);
        qryGetNextTableId->Open();
        const bool noRow = qryGetNextTableId->GetEof();
        const double nextId = noRow ? 1 : qryGetNextTableId->FieldByName("NextTableId")->GetAsFloat();
        qryGetNextTableId->Close();
        if (nextId - 1 + count > maxTableId)
            throw Exception(
                Format("Table '%s' has no more record ids: they end at %d.", {tableName, maxTableId}));
        if (noRow) {
            qryInsertTableId->ParamByName("TableName")->SetAsString(tableName);
            qryInsertTableId->ParamByName("NextTableId")->SetAsFloat(1.0 + count);
            try {
                qryInsertTableId->ExecSQL();
            } catch (EODBC& error) {
                // Another program gave the table its row first: take the ids from that row.
                if (error.GetNativeError() == duplicateKey) continue;
                throw;
            }
            return 1;
        }
        qryUpdateNextTableId->ParamByName("TableName")->SetAsString(tableName);
        qryUpdateNextTableId->ParamByName("NextTableId")->SetAsFloat(nextId);
        qryUpdateNextTableId->ParamByName("NewNextTableId")->SetAsFloat(nextId + count);
        qryUpdateNextTableId->ExecSQL();
        if (qryUpdateNextTableId->GetStatement()->NumRowsAffected() > 0) return static_cast<int>(nextId);
    }
    throw Exception(
        Format("Could not take a record id for table '%s': other programs keep taking them.", {tableName}));
}

void TDMain::BindParameters(TDataSet* source, TOdQuery* query) {
    TOdParams* params = query->GetParams();
    for (int i = 0; i < params->GetCount(); ++i) {
        TParam* param = params->GetItems(i);
        TField* field = source->FindField(param->GetName());
        if (!field)
            throw Exception(
                std::string(ClassName()) +
                Format(".BindParameters : cannot find source field for parameter '%s'", {param->GetName()}));
        if (field->IsNull() || field->GetAsString().empty()) {
            param->Clear();
            continue;
        }
        switch (field->GetDataType()) {
        case ftDateTime:
            param->SetAsDateTime(TruncSeconds(field->GetAsDateTime()));
            break;
        case ftTime:
            // 50 ms past the minute, so that the stored time never reads as a minute too early.
            param->SetAsDateTime(TruncSeconds(field->GetAsDateTime()) + 1.0 / 1728000.0);
            break;
        case ftDate:
            param->SetAsDateTime(DateOfRounded(field->GetAsDateTime()));
            break;
        default:
            param->AssignFieldValue(field, field->GetAsVariant());
            break;
        }
    }
}

void TDMain::NullZeroParam(TOdQuery* query, const std::string& paramName) {
    TParam* param = query->GetParams()->FindParam(paramName);
    if (!param) return;
    switch (param->GetDataType()) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc:
    case ftLargeint:
    case ftFloat:
        if (param->GetAsInteger() == 0) param->Clear();
        break;
    default:
        break;
    }
}

std::string TDMain::GetRegistryValue(const std::string& name, const std::string& defaultValue) {
    SetText(qryRegistry, "SELECT Value FROM Registry WHERE (Name = :Name)");
    qryRegistry->ParamByName("Name")->SetAsString(name);
    qryRegistry->Open();
    const std::string value =
        qryRegistry->GetEof() ? defaultValue : qryRegistry->FieldByName("Value")->GetAsString();
    qryRegistry->Close();
    return value;
}

void TDMain::ExecRegistry(const std::string& sql, const std::string& name, const std::string* value) {
    SetText(qryRegistry, sql);
    qryRegistry->ParamByName("Name")->SetAsString(name);
    if (value) qryRegistry->ParamByName("Value")->SetAsString(*value);
    qryRegistry->ExecSQL();
}

void TDMain::SetRegistryValue(const std::string& name, const std::string& value) {
    // Checked before the old row goes, so that an insert the engine would refuse cannot lose it.
    if (name.size() > registryRoom || value.size() > registryRoom)
        throw Exception(Format("The setting '%s' cannot be stored: names and values hold at most %d bytes.",
                               {name, static_cast<int>(registryRoom)}));
    ExecRegistry("DELETE FROM Registry WHERE (Name = :Name)", name, nullptr);
    ExecRegistry("INSERT INTO Registry VALUES (:Name, :Value)", name, &value);
}

std::vector<std::pair<std::string, std::string>> TDMain::ReadRegistryValues(const std::string& prefix) {
    // LIKE has no escape character here, so '%' and '_' in the prefix match more than themselves: the
    // candidates are narrowed to the names that really begin with the prefix.
    SetText(qryRegistry, "SELECT Name, Value FROM Registry WHERE (Name LIKE :Pattern) ORDER BY Name");
    qryRegistry->ParamByName("Pattern")->SetAsString(prefix + "%");
    qryRegistry->Open();
    std::vector<std::pair<std::string, std::string>> rows;
    TField* value = qryRegistry->FieldByName("Value");
    for (TField* name = qryRegistry->FieldByName("Name"); !qryRegistry->GetEof(); qryRegistry->Next())
        if (const std::string text = name->GetAsString();
            SameText(std::string_view(text).substr(0, prefix.size()), prefix))
            rows.emplace_back(text, value->GetAsString());
    qryRegistry->Close();
    return rows;
}

void TDMain::DeleteRegistryValues(const std::string& prefix) {
    for (const auto& [name, value] : ReadRegistryValues(prefix))
        ExecRegistry("DELETE FROM Registry WHERE (Name = :Name)", name, nullptr);
}

void TDMain::CalcResourceDisplay(TDataSet* dataSet, const std::string& suffix) {
    TField* name = dataSet->FindField("Name" + suffix);
    TField* family = dataSet->FindField("NameFamily" + suffix);
    TField* firstGiven = dataSet->FindField("NameFirstGiven" + suffix);
    TField* secondGiven = dataSet->FindField("NameSecondGiven" + suffix);
    TField* display = dataSet->FindField("Display" + suffix);
    if (!display) return;
    if (name && !name->GetAsString().empty()) {
        display->SetAsString(name->GetAsString());
        return;
    }
    if (!family || !firstGiven || !secondGiven) return;
    std::string text = family->GetAsString();
    if (const std::string first = firstGiven->GetAsString(); !first.empty())
        text += text.empty() ? first : ", " + first;
    if (const std::string second = secondGiven->GetAsString(); !second.empty())
        text += (text.empty() ? "(" : " (") + second + ")";
    display->SetAsString(text);
}

TDateTime TDMain::GetLastRosterEnd(int idRosterType) {
    SetText(qry,
            Format("SELECT MAX(DateEnd + TimeEnd) FROM Roster WHERE (idRosterType = %d)", {idRosterType}));
    qry->Open();
    TField* field = qry->GetFields()->GetFields(0);
    const TDateTime value = field->IsNull() ? 0 : field->GetAsDateTime();
    qry->Close();
    return value;
}

double TDMain::GetMaxRosterDuration(int idRosterType) {
    SetText(qry, Format("SELECT MAX(DateEnd + TimeEnd - (DateBegin + TimeBegin)) FROM Roster WHERE "
                        "(idRosterType = %d)",
                        {idRosterType}));
    qry->Open();
    TField* field = qry->GetFields()->GetFields(0);
    const double value = field->IsNull() ? 0 : field->GetAsFloat();
    qry->Close();
    return value;
}
