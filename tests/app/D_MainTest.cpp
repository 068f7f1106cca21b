// The main data module on real files: opening with the schema check and the upgrade steps, refusals,
// failed steps, the id generator, the shared update path and the settings table.
#include "app/data/D_Main.h"

#include "controls/MemoryData.h"
#include "odbc/ODBCComponents.h"
#include "odbc/ODBCErrors.h"
#include "platform/classes/StringList.h"
#include "platform/db/Fields.h"
#include "platform/rtl/DateTime.h"
#include "tests/app/AppFixture.h"
#include "tests/odbc/OdbcFixture.h"

#include <fstream>
#include <set>
#include <sys/stat.h>

namespace app_test {
namespace {

namespace fs = std::filesystem;

// Opens real files of several schema versions, and files that are no such database, through the
// main data module, then checks the messages, the connect and disconnect counts and what is left
// in the file. The usual path is MakeDatabase, Populate, Open, then SetActive(false) before the
// file's catalog or rows are compared. boxes, connects and disconnects add up across opens, so
// loops reset those they check. The later tests share a fixture with one open 1.3 file and cover
// ids, parameter binding, settings and roster queries.
const char* const conversionText =
    "The database you are trying to open was made with version %s. In order to use this database you must "
    "convert it to version 1.3 first. Please go to the TavrolinkLite program group and use the conversion "
    "program (TVConvert.exe) to convert this database first.";

// Builds the refusal text for one version by replacing the two characters of %s in a copy of the
// pattern, so "1.4" gives "made with version 1.4". The pattern must keep its %s: without it find
// returns npos and replace throws.
std::string Conversion(const std::string& version) {
    std::string text = conversionText;
    return text.replace(text.find("%s"), 2, version);
}

// The rows an upgrade must keep, as text.
Rows KeptRows(const fs::path& file) {
    // Roster, RosterType and RosterResource are read by named columns because the upgrade adds
    // columns to them, and SELECT * would then differ before and after. The tables read with *
    // must come through with their columns unchanged as well.
    Rows rows;
    for (const char* sql :
         {"SELECT * FROM RosterSlot ORDER BY idRosterSlot", "SELECT * FROM Person", "SELECT * FROM Asset",
          "SELECT idRoster, idRosterType, DateBegin, TimeEnd FROM Roster",
          "SELECT idRosterType, Name, DurationRosterSlot FROM RosterType",
          "SELECT idRosterResource, idAsset, idPerson FROM RosterResource",
          "SELECT * FROM TableId ORDER BY TableName"})
        for (auto& row : Query(file, sql))
            rows.push_back(row);
    return rows;
}

using MainOpenTest = MainTest;

TEST_F(MainOpenTest, OlderFilesAreUpgradedStepByStepToTheNewSchema) {
    // A new file as the program has it once opened (with the queries' indexes).
    const fs::path reference = File("new.db");
    MakeDatabase(reference, "1.3");
    Open(reference);
    // Closed before the catalog is read, as the upgraded files are further down, so both sides are
    // compared in the same state.
    dm->SetActive(false);
    const std::string newCatalog = CatalogOf(reference);
    // version selects the file that is made, and named is the version the message gives. They
    // differ for a file without SysVar, which counts as 1.0.
    struct Case {
        const char* version;
        const char* named;
    };
    for (const Case& c :
         {Case{"1.0 without SysVar", "1.0"}, Case{"1.0", "1.0"}, Case{"1.1", "1.1"}, Case{"1.2", "1.2"}}) {
        SCOPED_TRACE(c.version);
        const fs::path file = File(std::string(c.version) + ".db");
        MakeDatabase(file, c.version);
        Populate(file, c.version);
        const Rows kept = KeptRows(file);
        boxes.clear();
        connects = 0;
        Open(file);
        // One message covers the whole chain: a 1.0 file passes through several steps but reports
        // only its first and last version.
        EXPECT_EQ(boxes,
                  std::vector<std::string>{"Datebase upgraded from " + std::string(c.named) + " to 1.3"});
        EXPECT_EQ(connects, 1);
        EXPECT_TRUE(dm->GetActive());
        // An upgraded file is left in manual-commit mode, unlike a file that was at 1.3 already,
        // which opens in auto-commit mode.
        EXPECT_TRUE(dm->Hdbc->GetInTransaction());
        EXPECT_EQ(dm->GetSchemaVersion(), "1.3");
        dm->SetActive(false);
        EXPECT_EQ(KeptRows(file), kept);
        // Roster types from before the upgrade get N for ConstrainResources and null limits; the
        // two rows are the two types in the file.
        EXPECT_EQ(
            Query(file,
                  "SELECT ConstrainResources, LimitHours, LimitHoursBegin, LimitHoursEnd FROM RosterType"),
            (Rows{{"N", "<null>", "<null>", "<null>"}, {"N", "<null>", "<null>", "<null>"}}));
        // DISTINCT folds equal rows, so a single row of nulls proves that no existing roster was
        // given a limit.
        EXPECT_EQ(Query(file, "SELECT DISTINCT LimitHours, LimitHoursBegin, LimitHoursEnd FROM Roster"),
                  (Rows{{"<null>", "<null>", "<null>"}}));
        EXPECT_EQ(Query(file, "SELECT DISTINCT Rate, RateScale FROM RosterResource"),
                  (Rows{{"<null>", "<null>"}}));
        // Compares the whole catalog, so an upgraded file must end with the same tables, columns
        // and indexes as one made new at 1.3.
        EXPECT_EQ(CatalogOf(file), newCatalog);
    }
}

TEST_F(MainOpenTest, CurrentFileOpensWithoutStepsInAutoCommitMode) {
    // After an upgrade left the connection in manual-commit mode, the next file starts afresh.
    // Characters of a connection string's syntax in the path are passed on braced.
    const fs::path old = File("old.db"), current = File("current;{x}=y.db");
    MakeDatabase(old, "1.2");
    MakeDatabase(current, "1.3");
    // The upgrade of this file puts the connection into manual-commit mode, the state that must
    // not carry over to the next file.
    Open(old);
    boxes.clear();
    connects = 0;
    Open(current);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(connects, 1);
    EXPECT_TRUE(dm->GetActive());
    EXPECT_FALSE(dm->Hdbc->GetInTransaction());
    // The name cannot be changed while a database is open; the call raises and the old name stays.
    EXPECT_THROW(dm->SetDatabaseName(old.string()), Exception);
    EXPECT_EQ(dm->GetDatabaseName(), current.string());
}

// The indexes the queries need come with the first open, change no row and no version, and a second open
// finds them there.
TEST_F(MainOpenTest, OpeningGivesAFileTheQueryIndexesOnce) {
    const fs::path file = File("current.db");
    MakeDatabase(file, "1.3");
    Populate(file, "1.3");
    const Rows kept = KeptRows(file);
    const std::string before = CatalogOf(file);
    // The first pass creates the indexes and the second meets them already there, which must cause
    // neither an error nor a message.
    for (int open = 0; open < 2; ++open) {
        SCOPED_TRACE(open);
        boxes.clear();
        Open(file);
        EXPECT_TRUE(boxes.empty());
        EXPECT_EQ(dm->GetSchemaVersion(), "1.3");
        dm->SetActive(false);
        const std::string after = CatalogOf(file);
        // Shows that the file was made without the index, so finding it afterwards proves that the
        // open added it.
        EXPECT_EQ(before.find("ixSlotDays"), std::string::npos);
        // ixSlotDays is built on the expression DateEnd - DateBegin and not on a column, so the
        // catalog line carries the expression's text.
        for (const char* line : {"|tavrolink|RosterSlot|1|<null>|ixSlotDays|3|1|DateEnd - DateBegin|",
                                 "|tavrolink|RosterSlot|1|<null>|ixSlotRosteredBegin|3|2|DateBegin|",
                                 "|tavrolink|RosterSlot|1|<null>|ixSlotStandInBegin|3|1|idResource_StandIn|"})
            EXPECT_NE(after.find(line), std::string::npos) << line;
        EXPECT_EQ(KeptRows(file), kept);
    }
}

TEST_F(MainOpenTest, UnknownVersionsAreRefusedAndLeftAlone) {
    // An empty version table is refused though the message names 1.0, whereas a file with no
    // SysVar at all is taken as 1.0 and upgraded.
    for (const auto& [version, named] : {std::pair<std::string, std::string>{"1.4", "1.4"},
                                         std::pair<std::string, std::string>{"no version row", "1.0"}}) {
        SCOPED_TRACE(version);
        const fs::path file = File(version + ".db");
        MakeDatabase(file, version);
        const std::string bytes = Contents(file);
        boxes.clear();
        connects = disconnects = 0;
        Open(file);
        // This refusal comes as a message box and not as an exception, so Open returns normally
        // and the module is simply not active.
        EXPECT_EQ(boxes, std::vector<std::string>{Conversion(named)});
        EXPECT_FALSE(dm->GetActive());
        EXPECT_EQ(connects, 0);
        // The version can be read only over a connection, so one is made and closed again: one
        // disconnect is counted, but no connect, since the open never completed.
        EXPECT_EQ(disconnects, 1);
        EXPECT_EQ(Contents(file), bytes);
    }
}

TEST_F(MainOpenTest, BadFilesFailWithTheirMessageAndStayUnchanged) {
    const fs::path text = File("text.db"), empty = File("empty.db"), foreign = File("foreign.db"),
                   password = File("password.db");
    std::ofstream(text) << "not a database\n";
    // The braces matter: with parentheses the statement would declare a variable named empty
    // instead of creating the file.
    std::ofstream{empty};
    // Makes a plain SQLite database that lacks what the engine expects. This needs the sqlite3
    // command on the path, and the assertion ends the test if it fails.
    ASSERT_EQ(
        std::system(
            ("sqlite3 '" + foreign.string() + "' 'CREATE TABLE t (a); INSERT INTO t VALUES (1);'").c_str()),
        0);
    odbc_test::CreateDatabase(password);
    // The file is a proper database of the engine, but its login has a password the application
    // does not use, so the failure is -103 and not the -82 of files the engine cannot take.
    RunSql(password, "sp_addlogin 'tavrolink', 'other'", true);
    struct Case {
        fs::path file;
        int native;
    };
    for (const Case& c : {Case{text, -82}, Case{empty, -82}, Case{foreign, -82}, Case{password, -103}}) {
        SCOPED_TRACE(c.file.filename().string());
        const std::string bytes = Contents(c.file);
        try {
            Open(c.file);
            ADD_FAILURE() << "opened";
        } catch (EODBC& error) {
            EXPECT_EQ(error.GetNativeError(), c.native) << error.GetMessage();
        }
        EXPECT_FALSE(dm->GetActive());
        // The count is not reset between cases because no case may ever raise it.
        EXPECT_EQ(connects, 0);
        EXPECT_EQ(Contents(c.file), bytes);
    }
    const fs::path missing = File("missing.db"), pipe = File("pipe.db");
    // A pipe or a device is named for what it is, and nothing opens it: a pipe would hold a reader.
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    struct Refusal {
        fs::path file;
        std::string message;
    };
    // These refusals come as an Exception with the program's own text, so the whole message is
    // compared and not an engine error number.
    for (const Refusal& r :
         {Refusal{missing, "Database '" + missing.string() + "' does not exist."},
          Refusal{pipe, "'" + pipe.string() + "' is not a regular file, so it cannot be a database file."},
          Refusal{"/dev/null", "'/dev/null' is not a regular file, so it cannot be a database file."}}) {
        SCOPED_TRACE(r.file.string());
        try {
            Open(r.file);
            ADD_FAILURE() << "opened";
        } catch (Exception& error) {
            EXPECT_EQ(error.GetMessage(), r.message);
        }
        EXPECT_FALSE(dm->GetActive());
    }
    // Trying to open a missing file must not create it, which SQLite by itself may do.
    EXPECT_FALSE(fs::exists(missing));
    EXPECT_TRUE(fs::is_fifo(pipe));
    for (const char* beside : {"-wal", "-shm", "-journal"})
        EXPECT_FALSE(fs::exists(pipe.string() + beside)) << beside;
}

// A database of the engine with the application's login but not its tables is another program's: it is
// refused before anything is written, with or without a version table.
TEST_F(MainOpenTest, AFileWithoutTheApplicationsTablesIsRefusedUnwritten) {
    struct Case {
        const char* name;
        const char* sql;
        const char* missing;
    };
    // The message names the table found missing. The second case has a SysVar that says 1.0, so
    // the version alone would let it into the upgrade; the third is a real 1.0 file that has lost
    // one table.
    for (const Case& c : {Case{"another program", "CREATE TABLE Invoice (id integer)", "TableId"},
                          Case{"version table only",
                               "CREATE TABLE SysVar(SchemaVersion CHAR(15));\r\nINSERT INTO SysVar VALUES "
                               "('1.0');\r\n",
                               "TableId"},
                          Case{"one table short", "DROP TABLE RosterSlot", "RosterSlot"}}) {
        SCOPED_TRACE(c.name);
        const fs::path file = File(std::string(c.name) + ".db");
        if (std::string(c.missing) == "RosterSlot") {
            MakeDatabase(file, "1.0 without SysVar");
        } else {
            // The application's login is added so that the connection succeeds and the refusal
            // comes from the table check, not from the password as in the test above.
            odbc_test::CreateDatabase(file);
            RunSql(file, "sp_addlogin 'tavrolink', 'quillnest'", true);
            RunSql(file, "GRANT RESOURCE TO tavrolink", true);
        }
        RunSql(file, c.sql);
        const std::string bytes = Contents(file);
        const std::string catalog = CatalogOf(file);
        boxes.clear();
        connects = disconnects = 0;
        try {
            Open(file);
            ADD_FAILURE() << "opened";
        } catch (Exception& error) {
            EXPECT_EQ(error.GetMessage(), "'" + file.string() +
                                              "' is not a database of TavrolinkLite: it has no table " +
                                              c.missing + ".");
        }
        EXPECT_TRUE(boxes.empty());
        EXPECT_FALSE(dm->GetActive());
        EXPECT_EQ(connects, 0);
        // As with an unknown version, the connection made for the check is closed again without
        // the open being reported as a connect.
        EXPECT_EQ(disconnects, 1);
        EXPECT_EQ(Contents(file), bytes);
        EXPECT_EQ(CatalogOf(file), catalog);
    }
}

TEST_F(MainOpenTest, AFailingStepIsUndoneWholeAndTheNextOpenGoesOn) {
    // An object the step creates is there already, so a statement inside the step fails.
    struct Case {
        // blocker creates an object that the next upgrade step also creates; removal takes it away
        // again, or is null where that cannot be done.
        const char* version;
        const char* blocker;
        const char* removal;
        const char* named;
    };
    // The engine has no DROP COLUMN, so the column that blocks the first step stays: that file is only
    // checked for the failure.
    for (const Case& c :
         {Case{"1.0", "ALTER TABLE Roster ADD LimitHoursEnd TIME", nullptr, "1.0"},
          Case{"1.1", "create table ResourceConstraint (x integer)", "drop table ResourceConstraint", "1.1"},
          Case{"1.2", "create table Registry (x integer)", "drop table Registry", "1.2"}}) {
        SCOPED_TRACE(c.version);
        const fs::path file = File(std::string(c.version) + ".db");
        MakeDatabase(file, c.version);
        Populate(file, c.version);
        RunSql(file, c.blocker);
        const std::string catalog = CatalogOf(file);
        const Rows kept = KeptRows(file);
        boxes.clear();
        connects = 0;
        // The name and the activation are set here directly, and the module is left as the failed
        // open leaves it, for the checks of its state below.
        dm->SetDatabaseName(file.string());
        try {
            dm->SetActive(true);
            ADD_FAILURE() << "opened";
        } catch (EODBC& error) {
            EXPECT_EQ(error.GetNativeError(), -110) << error.GetMessage();
        }
        EXPECT_TRUE(boxes.empty());
        EXPECT_EQ(connects, 0);
        // Still connected at the version before the step, as the window's Close expects.
        EXPECT_TRUE(dm->Hdbc->GetConnected());
        // The version still reads as it did before the step, so the next open starts again at the
        // same step.
        EXPECT_EQ(dm->GetSchemaVersion(), c.version);
        dm->SetActive(false);
        // The catalog was taken after the blocker was added, so equality means that nothing the
        // failed step did before its error has remained.
        EXPECT_EQ(CatalogOf(file), catalog);
        EXPECT_EQ(KeptRows(file), kept);

        if (!c.removal) continue;
        RunSql(file, c.removal);
        // With the blocker gone the same file upgrades all the way to 1.3, which a half-done step
        // would prevent.
        Open(file);
        EXPECT_EQ(boxes,
                  std::vector<std::string>{"Datebase upgraded from " + std::string(c.named) + " to 1.3"});
        EXPECT_EQ(connects, 1);
        dm->SetActive(false);
    }
}

class MainServicesTest : public MainTest {
protected:
    // The file is at 1.3 already, so it opens in auto-commit mode and the tests call StartTransact
    // themselves for their manual-commit pass.
    void SetUp() override {
        file = File("current.db");
        MakeDatabase(file, "1.3");
        Populate(file, "1.3");
        Open(file);
    }
    fs::path file;
};

TEST_F(MainServicesTest, TableIdsCountFromOneInEitherCommitMode) {
    for (bool manual : {false, true}) {
        SCOPED_TRACE(manual ? "manual commit" : "auto-commit");
        if (manual) dm->Hdbc->StartTransact();
        // Each pass takes a table not counted before, so both can expect ids from 1.
        const std::string table = manual ? "Person" : "Asset";
        EXPECT_EQ(dm->GetNextTableId(table), 1);
        // The row holds the next id to hand out, not the last one used: after id 1 it holds 2.
        EXPECT_EQ(Query(dm->Hdbc, "SELECT NextTableId FROM TableId WHERE TableName = '" + table + "'"),
                  (Rows{{"2"}}));
        EXPECT_EQ(dm->GetNextTableId(table), 2);
        // This counter is shared by both passes: the first takes 4 and commits, so the second gets
        // 5.
        EXPECT_EQ(dm->GetNextTableId("RosterSlot"), manual ? 5 : 4);
        // Needed on the manual pass, where the new counter is not yet committed and the next query
        // reads by file.
        dm->Commit();
        EXPECT_EQ(Query(file, "SELECT NextTableId FROM TableId WHERE TableName = '" + table + "'"),
                  (Rows{{"3"}}));
    }
}

TEST_F(MainServicesTest, TableIdsEndAtTheLargest32BitNumber) {
    RunSql(file, "UPDATE TableId SET NextTableId = 2147483647 WHERE TableName = 'Roster'");
    // The largest 32-bit number is still handed out, and the row moves on to 2147483648. That no
    // longer fits the result, so the next call raises and leaves the row as it is.
    EXPECT_EQ(dm->GetNextTableId("Roster"), 2147483647);
    EXPECT_THROW(dm->GetNextTableId("Roster"), Exception);
    EXPECT_EQ(Query(file, "SELECT NextTableId FROM TableId WHERE TableName = 'Roster'"),
              (Rows{{"2147483648"}}));
}

TEST_F(MainServicesTest, TwoProgramsOnOneFileNeverShareAnId) {
    // The other program takes an id between this one's read of the id row and its increment.
    std::unique_ptr<TDMain, TObjectFree> other(new TDMain(nullptr));
    other->SetDatabaseName(file.string());
    other->SetActive(true);
    // Sets the global DMain to the fixture's module once the second one has been made, so code
    // that goes through DMain reaches dm.
    DMain = dm.get();
    for (bool manual : {false, true}) {
        for (const std::string table : {"Roster", manual ? "Asset" : "Person"}) {
            SCOPED_TRACE(table + (manual ? ", manual commit" : ", auto-commit"));
            if (manual) dm->Hdbc->StartTransact();
            int first = 0;
            // Runs after dm has read the id row and before it increments it. The other program
            // takes its id only the first time, so if dm has to read again, nothing disturbs it.
            // If the other gets 3, dm must return 4.
            dm->qryGetNextTableId->AfterOpen = [&](TDataSet*) {
                if (!first) first = other->GetNextTableId(table);
            };
            const int second = dm->GetNextTableId(table);
            // The handler refers to the local variable first, so it is removed before that
            // variable goes out of scope.
            dm->qryGetNextTableId->AfterOpen = nullptr;
            // On the manual pass dm's increment is still uncommitted; it has to be visible to the
            // other connection before that takes the third id.
            dm->Commit();
            const int third = other->GetNextTableId(table);
            EXPECT_EQ(second, first + 1);
            EXPECT_EQ(third, second + 1);
        }
    }
}

TEST_F(MainServicesTest, SharedUpdatePathBindsFieldsAsTheEngineKeepsThem) {
    RunSql(file,
           "create table Probe (Txt char(10), Stamp timestamp, At time, Day date, Amount double, idRoster "
           "numeric(10), idPerson numeric(10))");
    std::unique_ptr<TqmMemoryData, TObjectFree> source(new TqmMemoryData(nullptr));
    // The source fields bear the names of the parameters in the INSERT below, which is how
    // BindParameters pairs them. idRoster is an integer and idPerson a float, so both kinds of id
    // are tried.
    source->GetFieldDefs()->Add("Txt", ftString, 10);
    source->GetFieldDefs()->Add("Stamp", ftDateTime);
    source->GetFieldDefs()->Add("At", ftTime);
    source->GetFieldDefs()->Add("Day", ftDate);
    source->GetFieldDefs()->Add("Amount", ftFloat);
    source->GetFieldDefs()->Add("idRoster", ftInteger);
    source->GetFieldDefs()->Add("idPerson", ftFloat);
    source->Open();
    source->Append();
    // An empty string is bound as null, as the <null> read back for Txt shows.
    source->FieldByName("Txt")->SetAsString("");
    const TDateTime moment = EncodeDate(2024, 5, 6) + EncodeTime(10, 15, 42, 0);
    source->FieldByName("Stamp")->SetAsDateTime(moment);
    source->FieldByName("At")->SetAsDateTime(EncodeTime(10, 15, 42, 0));
    source->FieldByName("Day")->SetAsDateTime(EncodeDate(2024, 5, 6));
    source->FieldByName("Amount")->SetAsFloat(2.5);
    source->FieldByName("idRoster")->SetAsInteger(0);
    source->FieldByName("idPerson")->SetAsFloat(7);
    source->Post();

    std::unique_ptr<TOdQuery, TObjectFree> write(new TOdQuery(nullptr));
    write->SethDbc(dm->Hdbc);
    write->GetSQL()->SetText(
        "INSERT INTO Probe VALUES (:Txt, :Stamp, :At, :Day, :Amount, :idRoster, :idPerson)");
    dm->BindParameters(source.get(), write.get());
    // Follows BindParameters because it works on the values already bound: idRoster holds 0 and
    // becomes null, idPerson holds 7 and stays, and a name that is not a parameter is ignored.
    dm->NullZeroParam(write.get(), "idRoster");
    dm->NullZeroParam(write.get(), "idPerson");
    dm->NullZeroParam(write.get(), "idNothing");
    write->ExecSQL();
    // The 42 seconds are gone from both values: Stamp reads 10:15:00 and At reads 10:15:00.050.
    // DATETIME shows the date kept with the bare time, 1899-12-30, which is day zero of TDateTime.
    EXPECT_EQ(Query(dm->Hdbc, "SELECT Txt, Stamp, DATETIME(At), Day, Amount, idRoster, idPerson FROM Probe"),
              (Rows{{"<null>", "2024-05-06 10:15:00", "1899-12-30 10:15:00.050", "2024-05-06", "2.5",
                     "<null>", "7"}}));

    // The prefix is not stripped: the source has a field Txt but none called OLD_Txt, so binding
    // raises and names the parameter.
    write->GetSQL()->SetText("DELETE FROM Probe WHERE Txt = :OLD_Txt");
    try {
        dm->BindParameters(source.get(), write.get());
        ADD_FAILURE() << "bound";
    } catch (Exception& error) {
        EXPECT_EQ(error.GetMessage(),
                  "TDMain.BindParameters : cannot find source field for parameter 'OLD_Txt'");
    }
}

TEST_F(MainServicesTest, SettingsKeepOneRowPerNameAndDeleteByExactPrefix) {
    dm->SetRegistryValue("\\System\\Reports\\Header", "first");
    dm->SetRegistryValue("\\System\\Reports\\Header", "second");
    EXPECT_EQ(dm->GetRegistryValue("\\System\\Reports\\Header", "none"), "second");
    EXPECT_EQ(dm->GetRegistryValue("\\System\\Reports\\Footer", "none"), "none");
    // Setting the same name twice leaves one row, so the second write replaced the first instead
    // of adding to it.
    EXPECT_EQ(Query(file, "SELECT COUNT(*) FROM Registry"), (Rows{{"1"}}));

    // Too long for the table: refused before the old row goes.
    EXPECT_THROW(dm->SetRegistryValue("\\System\\Reports\\Header", std::string(256, 'x')), Exception);
    EXPECT_THROW(dm->SetRegistryValue(std::string(256, 'n'), "v"), Exception);
    EXPECT_EQ(dm->GetRegistryValue("\\System\\Reports\\Header", "none"), "second");

    // Prefixes holding the characters LIKE and literals treat specially delete only their own names.
    const std::vector<std::string> names = {"a'b\\1", "a'b\\2", "aXb\\1", "a%b1",      "a%b2",
                                            "aZZb1",  "a_c1",   "abc1",   "\\Grid\\x", "\\Grid\\y"};
    for (const std::string& name : names)
        dm->SetRegistryValue(name, "v");
    struct Case {
        const char* prefix;
        std::vector<std::string> deleted;
    };
    for (const Case& c : {Case{"a'b\\", {"a'b\\1", "a'b\\2"}}, Case{"a%b", {"a%b1", "a%b2"}},
                          Case{"a_c", {"a_c1"}}, Case{"\\Grid\\", {"\\Grid\\x", "\\Grid\\y"}}}) {
        SCOPED_TRACE(c.prefix);
        dm->DeleteRegistryValues(c.prefix);
        for (const std::string& name : c.deleted)
            EXPECT_EQ(dm->GetRegistryValue(name, "gone"), "gone") << name;
    }
    for (const char* name : {"aXb\\1", "aZZb1", "abc1"})
        EXPECT_EQ(dm->GetRegistryValue(name, "gone"), "v") << name;
}

TEST_F(MainServicesTest, ResourceDisplayNamesAndRosterTypeQueries) {
    std::unique_ptr<TqmMemoryData, TObjectFree> rows(new TqmMemoryData(nullptr));
    // CalcResourceDisplay gets the ending _R as an argument and finds its fields by it, so one
    // dataset can hold several resources side by side.
    for (const char* name : {"Name_R", "NameFamily_R", "NameFirstGiven_R", "NameSecondGiven_R", "Display_R"})
        rows->GetFieldDefs()->Add(name, ftString, 40);
    rows->Open();
    struct Case {
        const char *name, *family, *first, *second, *display;
    };
    // A resource's own name wins over the person's names. Otherwise the comma appears only between
    // a family and a first name, and the brackets only around a second name, so missing parts
    // leave no stray marks.
    for (const Case& c :
         {Case{"Truck", "Smith", "", "", "Truck"}, Case{"", "Smith", "Anna", "Maria", "Smith, Anna (Maria)"},
          Case{"", "", "Anna", "Maria", "Anna (Maria)"}, Case{"", "", "", "Maria", "(Maria)"},
          Case{"", "Smith", "", "", "Smith"}}) {
        rows->Append();
        rows->FieldByName("Name_R")->SetAsString(c.name);
        rows->FieldByName("NameFamily_R")->SetAsString(c.family);
        rows->FieldByName("NameFirstGiven_R")->SetAsString(c.first);
        rows->FieldByName("NameSecondGiven_R")->SetAsString(c.second);
        // Called while the appended row is still being edited, because it writes the Display
        // field; Post comes after it.
        dm->CalcResourceDisplay(rows.get(), "_R");
        EXPECT_EQ(rows->FieldByName("Display_R")->GetAsString(), c.display);
        rows->Post();
    }
    EXPECT_EQ(dm->GetLastRosterEnd(1), EncodeDate(2024, 1, 7) + EncodeTime(17, 0, 0, 0));
    // Durations are in days: 6.375 is 6 days and 9 hours, as 0.375 * 24 = 9.
    EXPECT_DOUBLE_EQ(dm->GetMaxRosterDuration(1), 6.375);
    // A roster type without rosters gives 0 from both queries and raises nothing.
    EXPECT_EQ(dm->GetLastRosterEnd(99), 0);
    EXPECT_EQ(dm->GetMaxRosterDuration(99), 0);
}

} // namespace
} // namespace app_test
