// Database creation. The engine refuses to create over an existing file, and a stale journal beside the
// target would be replayed into the new file, so the work happens on a temporary name in the same folder
// and the target's companions (log, journal, WAL, shared memory) go once the new file is in place.
#include "app/data/M_CreateDatabase.h"

#include "app/data/D_Main.h"
#include "app/data/DataFields.h"
#include "app/data/Schema.h"
#include "odbc/ODBCComponents.h"
#include "platform/classes/StringList.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Format.h"
#include "platform/stdctrls/ComCtrls.h"
#include "platform/stdctrls/StdCtrls.h"

#include <cstdio>
#include <memory>

namespace {

void DeleteWithJournals(const std::string& file) {
    DeleteFile(file);
    DeleteJournals(file);
}

} // namespace

TMCreateDatabase::TMCreateDatabase(TComponent* owner) : TForm(owner) {
    SetName("MCreateDatabase");
    SetCaption("New Database");
    SetBorderStyle(bsDialog);
    SetBorderIcons({});
    SetPosition(poScreenCenter);
    SetClientWidth(320);
    SetClientHeight(64);
    lbl = new TLabel(this);
    lbl->SetName("lbl");
    lbl->SetParent(this);
    lbl->SetBounds(8, 8, 304, 16);
    lbl->SetCaption("..");
    pbr = new TProgressBar(this);
    pbr->SetName("pbr");
    pbr->SetParent(this);
    pbr->SetBounds(8, 32, 304, 16);
    pbr->SetMin(0);
    pbr->SetMax(100);

    Hdbc = new THdbc(this);
    Hdbc->SetName("Hdbc");
    Hdbc->SetDriver(EngineDriver);
    Hdbc->SetUserName("DBA");
    Hdbc->SetPassword("WQZ");
    Hdbc->SetConnectionPooling(cpDefault);
    qryCreateUser = NewQuery(this, "qryCreateUser", Hdbc);
    qryCreateUser->GetSQL()->Add("sp_addlogin :UserName, :Password");
    qryGrant = NewQuery(this, "qryGrant", Hdbc);
    qryCreateSchema = NewQuery(this, "qryCreateSchema", Hdbc);
    qryCreateSchema->GetSQL()->SetText(SchemaCreationBatch());
}

void TMCreateDatabase::Progress(int position, const std::string& text) {
    BringToFront();
    lbl->SetCaption(text);
    pbr->SetMax(100);
    pbr->SetPosition(position);
    Repaint();
}

void TMCreateDatabase::ConnectAs(const std::string& file, const char* userName, const char* password) {
    Hdbc->Disconnect();
    Hdbc->GetAttributes()->Clear();
    Hdbc->GetAttributes()->Add("DATABASE=" + file);
    Hdbc->SetUserName(userName);
    Hdbc->SetPassword(password);
    Hdbc->Connect();
}

void TMCreateDatabase::Build(const std::string& building) {
    Progress(20, "Connecting to utility database..");
    try {
        DMain->HdbcUtil->Connect();
    } catch (const Exception&) {
        // Already connected by an earlier creation, or the engine starts with the next statement.
    }
    Progress(30, "Creating database..");
    DMain->qryUtil->Close();
    DMain->qryUtil->GetSQL()->SetText("CREATE DATABASE " + StringLiteral(building) +
                                      " COLLATION '850' JAVA OFF JCONNECT OFF");
    DMain->qryUtil->ExecSQL();
    if (!FileExists(building)) throw Exception("Database not created.");
    Progress(50, "Connecting to database..");
    ConnectAs(building, "DBA", "WQZ");
    Progress(60, "Creating users..");
    qryCreateUser->ParamByName("UserName")->SetAsString("tavrolink");
    qryCreateUser->ParamByName("Password")->SetAsString("quillnest");
    qryCreateUser->ExecSQL();
    Progress(70, "Configuring users..");
    qryGrant->GetSQL()->SetText(Format("GRANT RESOURCE TO %s", {"tavrolink"}));
    qryGrant->ExecSQL();
    Progress(80, "Checking users..");
    ConnectAs(building, "tavrolink", "quillnest");
    Progress(90, "Creating database schema..");
    qryCreateSchema->ExecSQL();
    Progress(100, "Disconnecting..");
    Hdbc->Disconnect();
}

void TMCreateDatabase::Execute() {
    const std::string building = fileName_ + ".new";
    Application->ProcessMessages();
    Progress(5, "Checking and deleting existing database file..");
    // Left over from a creation that was cut short.
    DeleteWithJournals(building);
    Progress(10, "Checking and deleting existing log file..");
    try {
        Build(building);
    } catch (...) {
        // The step's error is the one to report; the half-built file goes whatever the disconnect says.
        try {
            Hdbc->Disconnect();
        } catch (const Exception&) {}
        DeleteWithJournals(building);
        throw;
    }
    // A rename replaces the old file in one step, read-only or not; the old log and journals belong to it.
    if (std::rename(building.c_str(), fileName_.c_str()) != 0) {
        DeleteWithJournals(building);
        throw Exception(Format("Could not delete '%s'.", {fileName_}));
    }
    DeleteJournals(fileName_);
    DeleteFile(ChangeFileExt(fileName_, ".log"));
    Application->ProcessMessages();
}

void CreateNewDatabase(const std::string& fileName) {
    std::unique_ptr<TMCreateDatabase, TObjectFree> form(new TMCreateDatabase(Application));
    form->SetFileName(ExpandFileName(fileName));
    form->Show();
    form->Execute();
    form->Hide();
}
