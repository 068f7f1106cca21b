// Connections, logins, permissions, transactions, constraint errors and backups of the engine, on real
// files in a temporary folder.
#include "tests/engine/core/EngineFixture.h"
#include "tests/engine/core/FileFaults.h"
#include "tests/support/ChildProcess.h"

#include <atomic>
#include <csignal>
#include <fstream>
#include <gtest/gtest.h>
#include <random>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace vemra::test {
namespace {

namespace fs = std::filesystem;

TEST(EngineOpen, RefusesMissingFilesWrongLoginsAndForeignFiles) {
    TempFolder folder;
    const fs::path file = folder.Path() / "a.db";
    CreateDatabase(file);
    std::ofstream(folder.Path() / "text.db") << "this is not a database, and stays as it is";

    struct Case {
        const char* name;
        fs::path file;
        std::string uid, pwd;
        std::string sqlState;
        int nativeCode;
    };
    const Case cases[] = {
        {"missing file", folder.Path() / "missing.db", "DBA", "WQZ", "08001", -83},
        {"wrong password", file, "DBA", "nope", "28000", -103},
        {"unknown user", file, "nobody", "WQZ", "28000", -103},
        {"foreign file", folder.Path() / "text.db", "DBA", "WQZ", "08001", -82},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Connection connection;
        try {
            connection.Open(ConnectOptions{c.file.string(), c.uid, c.pwd, "", ""});
            ADD_FAILURE() << "connected";
        } catch (const Error& error) {
            EXPECT_EQ(error.SqlState(), c.sqlState);
            EXPECT_EQ(error.NativeCode(), c.nativeCode);
        }
        EXPECT_FALSE(connection.IsOpen());
    }
    EXPECT_FALSE(fs::exists(folder.Path() / "missing.db"));
    EXPECT_EQ(ReadFile(folder.Path() / "text.db"), "this is not a database, and stays as it is");
    EXPECT_EQ(Connect(file, "dba", "wqz")->UserName(), "DBA");
}

// The start line's switch -c sets the page cache (whose effect the want-of-room test below shows); the
// line's other switches are taken and mean nothing. A size that is none refuses the connection.
TEST(EngineOpen, TheStartLineGivesThePageCache) {
    TempFolder folder;
    const fs::path file = folder.Path() / "a.db";
    CreateDatabase(file);
    for (const char* start : {"", "dbeng6", "dbeng6 -n Utility", "dbeng6 -c 8M", "dbeng6 -c8m -n x",
                              "dbeng6\t-c\t512k", "-c 1G", "dbeng6 -c 3000000", "dbeng6 -ch 9P"}) {
        SCOPED_TRACE(start);
        EXPECT_TRUE(Connect(file, "DBA", "WQZ", start)->IsOpen());
    }
    struct Case {
        const char* start;
        const char* size;
    };
    for (const Case c :
         {Case{"dbeng6 -c", ""}, Case{"dbeng6 -c 10P", "10P"}, Case{"dbeng6 -c 8MB", "8MB"},
          Case{"dbeng6 -c -8M", "-8M"}, Case{"dbeng6 -c 2048G", "2048G"}, Case{"dbeng6 -c M", "M"}}) {
        SCOPED_TRACE(c.start);
        Connection connection;
        try {
            connection.Open(ConnectOptions{file.string(), "DBA", "WQZ", "", c.start});
            ADD_FAILURE() << "connected";
        } catch (const Error& error) {
            EXPECT_EQ(error.SqlState(), "08001");
            EXPECT_EQ(error.Message(),
                      "Unable to start specified database: invalid cache size '" + std::string(c.size) + "'");
        }
        EXPECT_FALSE(connection.IsOpen());
    }
}

TEST(EngineOpen, UtilityDatabaseOnlyCreatesDatabases) {
    TempFolder folder;
    Connection utility;
    utility.Open(ConnectOptions{"", "dba", "wqz", "UTILITY_DB", ""});
    EXPECT_TRUE(utility.IsUtility());
    EXPECT_EQ(ExecuteFailure(utility, "SELECT 1").nativeCode, -121);
    const fs::path file = folder.Path() / "new.db";
    Execute(utility, "CREATE DATABASE '" + file.string() + "' COLLATION '850' JAVA OFF JCONNECT OFF");
    EXPECT_TRUE(fs::exists(file));
    EXPECT_EQ(ExecuteFailure(utility, "CREATE DATABASE '" + file.string() + "'").nativeCode, -110);
    EXPECT_TRUE(Connect(file)->IsOpen());
}

constexpr const char* Schema = R"sql(
CREATE TABLE TableId (TableName char(30) not null, NextTableId numeric(10) not null, primary key (TableName));
CREATE TABLE Asset (idAsset numeric(10) not null, Name char(30), Identifier char(15), DateAcquisition date,
  DateDisposal date, primary key (idAsset));
CREATE UNIQUE INDEX uqAssetName ON Asset (Name ASC);
CREATE UNIQUE INDEX uqIdentifier ON Asset (Identifier ASC);
CREATE TABLE ResourceType (idResourceType numeric(10) not null, Name char(30) not null, Description char(120),
  primary key (idResourceType), unique (Name));
CREATE TABLE RosterResource (idRosterResource numeric(10) not null, idResourceType numeric(10),
  idAsset numeric(10), Rate double, RateScale integer, primary key (idRosterResource));
CREATE TABLE Roster (idRoster numeric(10) not null, DateBegin date not null, TimeBegin time not null,
  DateEnd date not null, TimeEnd time not null, primary key (idRoster));
CREATE TABLE ResourceConstraint (idResourceConstraint numeric(10) not null, idRosterResource numeric(10) not null);
ALTER TABLE RosterResource ADD FOREIGN KEY fkResource_ResourceType (idResourceType) REFERENCES ResourceType
  ON UPDATE RESTRICT ON DELETE SET NULL;
ALTER TABLE RosterResource ADD FOREIGN KEY fkResource_Asset (idAsset) REFERENCES Asset (idAsset)
  ON UPDATE RESTRICT ON DELETE CASCADE;
ALTER TABLE ResourceConstraint ADD FOREIGN KEY fkRC_RosterResource (idRosterResource) REFERENCES RosterResource
  ON UPDATE RESTRICT ON DELETE RESTRICT;
)sql";

class EngineSchemaTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        Execute(*db, Schema);
        Execute(*db, "INSERT INTO ResourceType VALUES (1, 'Ops', 'Operations')");
        Execute(*db, "INSERT INTO Asset (idAsset, Name, Identifier) VALUES (1, 'Crane', 'C1')");
        Execute(*db, "INSERT INTO Asset (idAsset, Name, Identifier) VALUES (2, 'Truck', NULL)");
        Execute(*db,
                "INSERT INTO RosterResource (idRosterResource, idResourceType, idAsset) VALUES (10, 1, 1)");
        Execute(*db,
                "INSERT INTO RosterResource (idRosterResource, idResourceType, idAsset) VALUES (11, 1, 2)");
        Execute(*db, "INSERT INTO ResourceConstraint VALUES (100, 11)");
    }
};

TEST_F(EngineSchemaTest, ConstraintViolationsGiveTheNativeCodesAndNames) {
    struct Case {
        const char* sql;
        int nativeCode;
        const char* message;
    };
    const Case cases[] = {
        {"INSERT INTO ResourceType (idResourceType, Name) VALUES (2, 'ops')", -196,
         "Index 'ResourceType UNIQUE (Name)' for table 'ResourceType' would not be unique"},
        {"INSERT INTO ResourceType (idResourceType, Name) VALUES (1, 'Other')", -196,
         "Index 'ResourceType PRIMARY KEY (idResourceType)' for table 'ResourceType' would not be unique"},
        {"INSERT INTO Asset (idAsset, Name) VALUES (3, 'CRANE')", -196,
         "Index 'uqAssetName' for table 'Asset' would not be unique"},
        {"INSERT INTO ResourceType (idResourceType) VALUES (3)", -195,
         "Column 'Name' in table 'ResourceType' cannot be NULL"},
        {"INSERT INTO Asset (Name) VALUES ('Barge')", -195,
         "Column 'idAsset' in table 'Asset' cannot be NULL"},
        {"INSERT INTO RosterResource (idRosterResource, idAsset) VALUES (12, 99)", -194,
         "No primary key value for foreign key 'fkResource_Asset' in table 'RosterResource'"},
        {"UPDATE RosterResource SET idResourceType = 7 WHERE idRosterResource = 10", -194,
         "No primary key value for foreign key 'fkResource_ResourceType' in table 'RosterResource'"},
        // A key added over rows already there that have no parent.
        {"ALTER TABLE ResourceConstraint ADD FOREIGN KEY fkRC_Asset (idRosterResource) REFERENCES Asset",
         -194, "No primary key value for foreign key 'fkRC_Asset' in table 'ResourceConstraint'"},
        {"DELETE FROM RosterResource WHERE idRosterResource = 11", -198,
         "Primary key for row in table 'RosterResource' is referenced in another table"},
        {"UPDATE ResourceType SET idResourceType = 5", -198,
         "Primary key for row in table 'ResourceType' is referenced in another table"},
        {"DELETE FROM Asset", -198,
         "Primary key for row in table 'RosterResource' is referenced in another table"},
        {"SELECT * FROM Nowhere", -141, "Table 'Nowhere' not found"},
        {"SELECT Nothing FROM Asset", -143, "Column 'Nothing' not found"},
        {"SELECT Name FROM Asset WHERE", -131, "Syntax error near end of statement"},
        {"SELECT Name FROM Asset; PRAGMA writable_schema=1", -131, "Syntax error near 'PRAGMA'"},
        {"ATTACH DATABASE 'x.db' AS x", -131, "Syntax error near 'ATTACH'"},
        {"SELECT load_extension('x') FROM Asset", -265, "Procedure 'LOAD_EXTENSION' not found"},
        {"SELECT * FROM vemra_sys_user", -141, "Table 'vemra_sys_user' not found"},
        {"SELECT * FROM sqlite_schema", -141, "Table 'sqlite_schema' not found"},
        {"SELECT Name FROM Asset WHERE COUNT(*) > 1", -150, "Invalid use of an aggregate function"},
        {"SELECT Name + 1 FROM Asset", -157, "Cannot convert between the operand types of '+'"},
        {"SELECT MINUTES(idAsset * 1e300) FROM Asset", -157, "Value out of range"},
        {"CREATE TABLE Asset (x integer)", -110, "Item 'Asset' already exists"},
        {"CREATE TABLE vemra_sys_user (x integer)", -110, "Item 'vemra_sys_user' already exists"},
        {"CREATE INDEX uqAssetName ON Asset (Identifier)", -110, "Item 'uqAssetName' already exists"},
        {"INSERT INTO Asset (idAsset, Name) VALUES (5, 'a name much longer than thirty characters')", -638,
         "Right truncation of string data"},
        // Sizes count bytes: sixteen two-byte letters do not fit thirty.
        {"INSERT INTO Asset (idAsset, Name) VALUES (5, 'éééééééééééééééé')", -638,
         "Right truncation of string data"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        const Failure failure = ExecuteFailure(*db, c.sql);
        EXPECT_EQ(failure.nativeCode, c.nativeCode);
        EXPECT_EQ(failure.message, c.message);
    }
    // Nothing of a failed statement stays, and the index name may repeat on another table.
    EXPECT_EQ(Query(*db, "SELECT count(*) FROM Asset"), (Rows{{"2"}}));
    Execute(*db, "INSERT INTO Asset (idAsset, Name) VALUES (5, 'ééééééééééééééé')");
    Execute(*db, "DELETE FROM Asset WHERE idAsset = 5");
    Execute(*db, "CREATE TABLE Person (idPerson numeric(10) not null primary key, Identifier char(15))");
    Execute(*db, "CREATE UNIQUE INDEX uqIdentifier ON Person (Identifier)");
    Execute(*db, "INSERT INTO Person VALUES (1, 'C1')");
}

TEST_F(EngineSchemaTest, ForeignKeyActionsCascadeAndSetNull) {
    Execute(*db, "DELETE FROM ResourceConstraint");
    Execute(*db, "DELETE FROM ResourceType WHERE idResourceType = 1");
    EXPECT_EQ(Query(*db, "SELECT idRosterResource, idResourceType FROM RosterResource ORDER BY 1"),
              (Rows{{"10", "NULL"}, {"11", "NULL"}}));
    Execute(*db, "DELETE FROM Asset WHERE idAsset = 1");
    EXPECT_EQ(Query(*db, "SELECT idRosterResource FROM RosterResource"), (Rows{{"11"}}));
}

TEST_F(EngineTest, OwnersAndPermissions) {
    Execute(*db, "sp_addlogin ?, ?", {Value::FromText("tavrolink"), Value::FromText("quillnest")});
    auto user = Connect(file, "TAVROLINK", "QUILLNEST");
    EXPECT_EQ(ExecuteFailure(*user, "CREATE TABLE T (a integer)").nativeCode, -121);
    Execute(*db, "GRANT RESOURCE TO tavrolink");
    Execute(*user, "CREATE TABLE SysVar (SchemaVersion CHAR(15))");
    Execute(*user, "INSERT INTO SysVar (SchemaVersion) VALUES ('1.3')");
    Execute(*db, "CREATE TABLE Secret (a integer)");
    EXPECT_EQ(ExecuteFailure(*user, "SELECT * FROM Secret").nativeCode, -121);
    EXPECT_EQ(ExecuteFailure(*user, "sp_addlogin 'x', 'y'").nativeCode, -121);
    EXPECT_EQ(ExecuteFailure(*user, "BACKUP DATABASE DIRECTORY 'b'").nativeCode, -121);
    EXPECT_EQ(Query(*db, "SELECT SchemaVersion FROM SysVar"), (Rows{{"1.3"}}));

    const auto tables = db->Tables("tavrolink", "%");
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_EQ(tables[0].owner, "tavrolink");
    EXPECT_EQ(tables[0].name, "SysVar");
    EXPECT_EQ(user->Tables("", "%").size(), 1u);
    EXPECT_EQ(db->Tables("", "%").size(), 2u);
    EXPECT_EQ(ExecuteFailure(*db, "sp_addlogin 'TAVROLINK', 'x'").nativeCode, -110);
}

// A TIME keeps the fraction of its day to the millisecond; what a file holds beyond that (noise below
// the millisecond, a fraction that rounds up to midnight, a day part) reads as that time of day.
TEST_F(EngineTest, TimesReadAsTheirTimeOfDayToTheMillisecond) {
    Execute(*db, "CREATE TABLE Clock (id integer, at time)");
    constexpr double ms = 1.0 / 86'400'000;
    struct Case {
        double stored, read;
    };
    const Case cases[] = {
        {0.5, 0.5},   {0.25 + 0.4 * ms, 0.25},       {0.25 + 0.6 * ms, 0.25 + ms}, {1 - 0.4 * ms, 0},
        {1.75, 0.75}, {-0.25 + 0.6 * ms, 0.75 + ms},
    };
    db.reset();
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &raw), SQLITE_OK);
    sqlite3_stmt* insert = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(raw, "INSERT INTO \"Clock\" VALUES (?, ?)", -1, &insert, nullptr), SQLITE_OK)
        << sqlite3_errmsg(raw);
    for (int id = 0; id < static_cast<int>(std::size(cases)); ++id) {
        sqlite3_bind_int(insert, 1, id);
        sqlite3_bind_double(insert, 2, cases[id].stored);
        EXPECT_EQ(sqlite3_step(insert), SQLITE_DONE) << sqlite3_errmsg(raw);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_close(raw);
    db = Connect(file);
    auto select = db->Prepare("SELECT at FROM Clock ORDER BY id");
    select->Execute();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        ASSERT_TRUE(select->Step());
        const Value value = select->Column(0);
        EXPECT_EQ(value.GetKind(), Value::Time);
        EXPECT_DOUBLE_EQ(value.AsDouble(), c.read);
    }
}

TEST_F(EngineTest, ManualCommitRollsBackDataAndSchema) {
    Execute(*db, "CREATE TABLE Kept (a integer)");
    db->SetAutoCommit(false);
    Execute(*db, "INSERT INTO Kept VALUES (1)");
    Execute(*db, "CREATE TABLE Dropped (a integer)");
    EXPECT_TRUE(db->InTransaction());
    db->Rollback();
    EXPECT_EQ(Query(*db, "SELECT count(*) FROM Kept"), (Rows{{"0"}}));
    EXPECT_EQ(ExecuteFailure(*db, "SELECT * FROM Dropped").nativeCode, -141);
    Execute(*db, "INSERT INTO Kept VALUES (2)");
    db->Commit();
    EXPECT_EQ(Query(*Connect(file), "SELECT a FROM Kept"), (Rows{{"2"}}));
}

// A prepared change run again while a query of the connection holds its read snapshot is still part of
// the manual-commit transaction, and a rollback undoes it.
TEST_F(EngineTest, APreparedChangeBesideAnOpenQueryStaysInTheTransaction) {
    Execute(*db, "CREATE TABLE T (id integer)");
    Execute(*db, "INSERT INTO T VALUES (1)");
    db->SetAutoCommit(false);
    auto insert = db->Prepare("INSERT INTO T VALUES (?)");
    insert->Bind(0, Value::FromInteger(2));
    insert->Execute();
    db->Commit();
    auto select = db->Prepare("SELECT id FROM T");
    select->Execute();
    ASSERT_TRUE(select->Step());
    insert->Bind(0, Value::FromInteger(10));
    insert->Execute();
    EXPECT_TRUE(db->InTransaction());
    select->CloseCursor();
    db->Rollback();
    EXPECT_EQ(Query(*db, "SELECT count(*) FROM T"), (Rows{{"2"}}));
}

// A query prepared before a commit of its own connection runs once when executed again: its first
// step, which sorts the whole result, is not taken and then thrown away over the catalog check.
TEST_F(EngineTest, AQueryAfterACommitSortsItsRowsOnce) {
    Execute(*db, "CREATE TABLE T (id integer, name varchar(10))");
    Execute(*db, "INSERT INTO T VALUES (1, 'b')");
    Execute(*db, "INSERT INTO T VALUES (2, 'a')");
    auto select = db->Prepare("SELECT id FROM T UNION SELECT id + 10 FROM T ORDER BY 1 DESC");
    // SQLite counts each sort of the statement, from its preparation on.
    const auto sorts = [&] { return sqlite3_stmt_status(select->CurrentRow(), SQLITE_STMTSTATUS_SORT, 0); };
    select->Execute();
    ASSERT_TRUE(select->Step());
    const int first = sorts();
    ASSERT_GT(first, 0);
    select->CloseCursor();
    Execute(*db, "INSERT INTO T VALUES (3, 'c')");
    select->Execute();
    ASSERT_TRUE(select->Step());
    EXPECT_EQ(select->Column(0).AsText(), "13");
    EXPECT_EQ(sorts(), 2 * first);
}

TEST_F(EngineTest, SavepointsUndoPartOfAManualCommitTransaction) {
    Execute(*db, "CREATE TABLE T (a integer PRIMARY KEY)");
    db->SetAutoCommit(false);
    Execute(*db, "INSERT INTO T VALUES (1)");
    Execute(*db, "SAVEPOINT apply");
    Execute(*db, "INSERT INTO T VALUES (2)");
    Execute(*db, "CREATE TABLE Later (a integer)");
    EXPECT_EQ(ExecuteFailure(*db, "INSERT INTO T VALUES (1)").nativeCode, -196);
    Execute(*db, "ROLLBACK TO SAVEPOINT apply");
    EXPECT_TRUE(db->InTransaction()); // the work before the savepoint is still open
    EXPECT_EQ(Query(*db, "SELECT a FROM T"), (Rows{{"1"}}));
    EXPECT_EQ(ExecuteFailure(*db, "SELECT * FROM Later").nativeCode, -141);
    Execute(*db, "INSERT INTO T VALUES (3)");
    Execute(*db, "release savepoint APPLY"); // keeps what followed the savepoint
    db->Commit();
    EXPECT_EQ(Query(*Connect(file), "SELECT a FROM T ORDER BY a"), (Rows{{"1"}, {"3"}}));

    struct Case {
        bool autoCommit;
        const char* sql;
        const char* state;
        int nativeCode;
        const char* message;
    };
    const Case cases[] = {
        {false, "ROLLBACK TO SAVEPOINT apply", "3B001", -220, "Savepoint 'apply' not found"},
        {false, "RELEASE SAVEPOINT never", "3B001", -220, "Savepoint 'never' not found"},
        {false, "SAVEPOINT second; INSERT INTO T VALUES (4)", "0A000", -1,
         "A savepoint statement cannot be part of a batch"},
        // In auto-commit mode a savepoint ends with its own statement.
        {true, "ROLLBACK TO SAVEPOINT apply", "3B001", -220, "Savepoint 'apply' not found"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        db->SetAutoCommit(c.autoCommit);
        Execute(*db, "SAVEPOINT apply");
        if (!c.autoCommit) Execute(*db, "RELEASE SAVEPOINT apply");
        const Failure failure = ExecuteFailure(*db, c.sql);
        EXPECT_EQ(failure.sqlState, c.state);
        EXPECT_EQ(failure.nativeCode, c.nativeCode);
        EXPECT_EQ(failure.message, c.message);
        db->Rollback();
    }
    EXPECT_EQ(Query(*db, "SELECT a FROM T ORDER BY a"), (Rows{{"1"}, {"3"}}));
}

// A savepoint set before the transaction's first write is its start: going back to it is rolling back,
// and it stays for a second time; releasing it ends the savepoints set after it.
TEST_F(EngineTest, SavepointAtTheStartOfATransaction) {
    Execute(*db, "CREATE TABLE T (a integer PRIMARY KEY)");
    db->SetAutoCommit(false);
    auto rows = [&] { return Query(*db, "SELECT a FROM T ORDER BY a"); };
    Execute(*db, "SAVEPOINT apply");
    Execute(*db, "INSERT INTO T VALUES (1)");
    Execute(*db, "SAVEPOINT part");
    Execute(*db, "INSERT INTO T VALUES (2)");
    Execute(*db, "ROLLBACK TO SAVEPOINT part");
    EXPECT_EQ(rows(), (Rows{{"1"}}));
    Execute(*db, "CREATE TABLE Later (a integer)");
    Execute(*db, "ROLLBACK TO SAVEPOINT apply");
    EXPECT_EQ(rows(), Rows{});
    EXPECT_EQ(ExecuteFailure(*db, "SELECT * FROM Later").nativeCode, -141);
    EXPECT_EQ(ExecuteFailure(*db, "ROLLBACK TO SAVEPOINT part").nativeCode, -220);
    Execute(*db, "INSERT INTO T VALUES (3)");
    Execute(*db, "rollback to savepoint APPLY");
    EXPECT_EQ(rows(), Rows{});
    Execute(*db, "INSERT INTO T VALUES (4)");
    Execute(*db, "SAVEPOINT twice");
    Execute(*db, "INSERT INTO T VALUES (5)");
    Execute(*db, "SAVEPOINT twice");
    Execute(*db, "RELEASE SAVEPOINT apply"); // and both set after it
    for (const char* name : {"twice", "apply"})
        EXPECT_EQ(ExecuteFailure(*db, std::string("ROLLBACK TO SAVEPOINT ") + name).nativeCode, -220);
    db->Commit();
    EXPECT_EQ(Query(*Connect(file), "SELECT a FROM T ORDER BY a"), (Rows{{"4"}, {"5"}}));

    // A commit ends a savepoint that never saw a write.
    db->SetAutoCommit(false);
    Execute(*db, "SAVEPOINT idle");
    db->Commit();
    EXPECT_EQ(ExecuteFailure(*db, "RELEASE SAVEPOINT idle").nativeCode, -220);
    db->Rollback();
}

TEST_F(EngineTest, ReaderSeesCommittedDataWhileAWriterHoldsItsTransaction) {
    Execute(*db, "CREATE TABLE T (a integer)");
    Execute(*db, "INSERT INTO T VALUES (1)");
    db->SetAutoCommit(false);
    Execute(*db, "INSERT INTO T VALUES (2)");

    auto reader = Connect(file, "dba", "wqz");
    EXPECT_EQ(Query(*reader, "SELECT a FROM T"), (Rows{{"1"}}));
    Execute(*reader, "BACKUP DATABASE DIRECTORY '" + (folder.Path() / "backup").string() + "'");
    auto copy = Connect(folder.Path() / "backup" / "roster.db");
    EXPECT_EQ(Query(*copy, "SELECT a FROM T"), (Rows{{"1"}}));

    db->Commit();
    EXPECT_EQ(Query(*reader, "SELECT a FROM T ORDER BY a"), (Rows{{"1"}, {"2"}}));

    // A writer commits batch after batch on another thread while the reader backs up: each copy opens,
    // passes SQLite's integrity check and holds whole batches from the first on, at least those
    // committed before it began and none begun after it ended.
    Execute(*db, "CREATE TABLE B (batch integer, a integer)");
    db->Commit();
    constexpr int rowsPerBatch = 20;
    std::atomic<int> begun{0}, committed{0};
    std::atomic<bool> stop{false};
    std::thread writing([&] {
        auto writer = Connect(file);
        writer->SetAutoCommit(false);
        auto insert = writer->Prepare("INSERT INTO B VALUES (?, ?)");
        for (int batch = 1; !stop; ++batch) {
            begun = batch;
            for (int a = 0; a < rowsPerBatch; ++a) {
                insert->Bind(0, Value::FromInteger(batch));
                insert->Bind(1, Value::FromInteger(a));
                insert->Execute();
            }
            writer->Commit();
            committed = batch;
        }
    });
    for (int copy = 0; copy < 5; ++copy) {
        SCOPED_TRACE("copy " + std::to_string(copy));
        const fs::path directory = folder.Path() / ("copy" + std::to_string(copy));
        const int committedBefore = committed;
        Execute(*reader, "BACKUP DATABASE DIRECTORY '" + directory.string() + "'");
        const int begunAfter = begun;
        EXPECT_EQ(IntegrityCheck(directory / "roster.db"), "ok");
        const Rows batches = Query(*Connect(directory / "roster.db"),
                                   "SELECT batch, COUNT(*) FROM B GROUP BY batch ORDER BY batch");
        const int copied = static_cast<int>(batches.size());
        EXPECT_GE(copied, committedBefore);
        EXPECT_LE(copied, begunAfter);
        for (int batch = 1; batch <= copied; ++batch)
            EXPECT_EQ(batches[batch - 1],
                      (std::vector<std::string>{std::to_string(batch), std::to_string(rowsPerBatch)}));
    }
    stop = true;
    writing.join();
}

TEST_F(EngineTest, BatchRunsInOrderAndFailsWhole) {
    Execute(*db, "CREATE TABLE A (x integer);\r\n"
                 "INSERT INTO A VALUES (1);\r\n"
                 "INSERT INTO A VALUES (2);\n");
    EXPECT_EQ(Query(*db, "SELECT x FROM A ORDER BY x"), (Rows{{"1"}, {"2"}}));

    db->SetAutoCommit(false);
    Execute(*db, "INSERT INTO A VALUES (3)");
    const Failure failure = ExecuteFailure(*db, "CREATE TABLE B (x integer);\r\n"
                                                "INSERT INTO A VALUES (4);\r\n"
                                                "INSERT INTO Missing VALUES (5);\r\n"
                                                "INSERT INTO A VALUES (6);\r\n");
    EXPECT_EQ(failure.nativeCode, -141);
    // The batch left nothing; what the transaction did before it stays until the caller decides.
    EXPECT_EQ(Query(*db, "SELECT x FROM A ORDER BY x"), (Rows{{"1"}, {"2"}, {"3"}}));
    EXPECT_EQ(ExecuteFailure(*db, "SELECT * FROM B").nativeCode, -141);
    db->Commit();
}

TEST_F(EngineTest, ConditionalDropOfAView) {
    Execute(*db, "CREATE TABLE T (a integer)");
    const char* drop =
        "if exists(select 1 from sys.systable where table_name='vwT' and table_type='VIEW') then\r\n"
        "  drop view vwT\r\n"
        "end if;\r\n";
    Execute(*db, drop); // no view yet: nothing happens
    Execute(*db, "CREATE VIEW vwT AS SELECT a FROM T");
    Execute(*db, drop);
    EXPECT_EQ(ExecuteFailure(*db, "SELECT * FROM vwT").nativeCode, -141);
}

// What a connection to the file does, seen from a child process that may not write it (as root the
// child becomes "nobody", since root writes read-only files anyway).
std::string ReadOnlyOutcome(const fs::path& file) {
    return tavrolink::test::ReportFromChild([&]() -> std::string {
        if (!tavrolink::test::DropRoot()) return "cannot drop root";
        try {
            auto reader = Connect(file);
            return std::string(reader->IsReadOnly() ? "read-only" : "writable") + ", rows " +
                   std::to_string(Query(*reader, "SELECT a FROM T").size()) + ", insert " +
                   std::to_string(ExecuteFailure(*reader, "INSERT INTO T VALUES (2)").nativeCode);
        } catch (const Error& error) {
            return error.Message();
        }
    });
}

TEST_F(EngineTest, ReadOnlyFileReadsButRefusesWrites) {
    Execute(*db, "CREATE TABLE T (a integer)");
    Execute(*db, "INSERT INTO T VALUES (1)");
    db.reset();
    const std::string bytes = ReadFile(file);
    fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    // With a writable folder SQLite makes its -wal and -shm files; without one it cannot.
    const struct {
        const char* name;
        fs::perms folder;
    } cases[] = {
        {"writable folder", fs::perms::all},
        {"read-only folder", fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                 fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::permissions(folder.Path(), c.folder);
        EXPECT_EQ(ReadOnlyOutcome(file), "read-only, rows 1, insert -757");
        fs::permissions(folder.Path(), fs::perms::owner_all);
        EXPECT_EQ(ReadFile(file), bytes);
        // The reader could not remove them; the next case starts without them.
        fs::remove(file.string() + "-wal");
        fs::remove(file.string() + "-shm");
    }
}

// A process killed at any point of its write transactions leaves every batch it committed and nothing
// of the one it was writing, in a file that passes SQLite's integrity check and takes writes again:
// 200 writers, each killed after a number of commits drawn from a fixed seed, wherever it then is.
TEST_F(EngineTest, KilledWriterLosesOnlyItsOpenTransaction) {
    Execute(*db, "CREATE TABLE T (batch integer, a integer)");
    db.reset();
    constexpr int rowsPerBatch = 10;
    std::mt19937 random(26);
    int next = 1; // the first batch of the next writer
    for (int round = 0; round < 200 && !HasFailure(); ++round) {
        SCOPED_TRACE("writer " + std::to_string(round));
        int reports[2];
        ASSERT_EQ(pipe(reports), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(reports[0]);
            auto writer = Connect(file);
            writer->SetAutoCommit(false);
            auto insert = writer->Prepare("INSERT INTO T VALUES (?, ?)");
            for (int batch = next;; ++batch) {
                for (int a = 0; a < rowsPerBatch; ++a) {
                    insert->Bind(0, Value::FromInteger(batch));
                    insert->Bind(1, Value::FromInteger(a));
                    insert->Execute();
                }
                writer->Commit();
                (void)!write(reports[1], &batch, sizeof batch);
            }
        }
        close(reports[1]);
        int reported = next - 1;
        for (int commits = static_cast<int>(random() % 4); commits > 0; --commits)
            ASSERT_EQ(read(reports[0], &reported, sizeof reported), static_cast<ssize_t>(sizeof reported));
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        close(reports[0]);

        auto reopened = Connect(file);
        const Rows batches =
            Query(*reopened, "SELECT batch, COUNT(*) FROM T WHERE batch >= ? GROUP BY batch ORDER BY batch",
                  {Value::FromInteger(next)});
        // Whole batches, one after the other, every reported one among them (one more may have
        // committed before its report was written).
        ASSERT_GE(static_cast<int>(batches.size()), reported - next + 1);
        for (std::size_t i = 0; i < batches.size(); ++i)
            ASSERT_EQ(batches[i], (std::vector<std::string>{std::to_string(next + static_cast<int>(i)),
                                                            std::to_string(rowsPerBatch)}));
        next += static_cast<int>(batches.size());
        reopened.reset();
        ASSERT_EQ(IntegrityCheck(file), "ok");
    }
    auto reopened = Connect(file);
    Execute(*reopened, "INSERT INTO T VALUES (0, 0)");
}

// A disk that fills up in the middle of a transaction (here: a file size limit) fails that transaction
// with a clear error and leaves the committed rows readable.
TEST_F(EngineTest, FullDiskFailsTheTransactionAndKeepsTheFile) {
    Execute(*db, "CREATE TABLE T (a integer, b varchar(2000))");
    Execute(*db, "INSERT INTO T VALUES (1, 'committed')");
    db.reset();
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{256 * 1024, 256 * 1024};
        setrlimit(RLIMIT_FSIZE, &limit);
        int code = 1;
        try {
            auto writer = Connect(file);
            writer->SetAutoCommit(false);
            const std::string big(1500, 'x');
            for (int i = 0; i < 2000; ++i)
                Execute(*writer, "INSERT INTO T VALUES (?, ?)",
                        {Value::FromInteger(i + 2), Value::FromText(big)});
            writer->Commit();
        } catch (const Error& error) {
            // The limit shows as an I/O error (EFBIG), a full disk as "disk is full": both are -1.
            code = error.NativeCode() == -1 && error.Message().find("I/O error") != std::string::npos ? 0 : 2;
        }
        _exit(code);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    auto reopened = Connect(file);
    EXPECT_EQ(Query(*reopened, "SELECT a, b FROM T"), (Rows{{"1", "committed"}}));

    // A full disk and a failing device under a connection that lives on: the commit fails with -1 and
    // SQLite's word for it, the file keeps its committed rows and passes the integrity check, and the
    // transaction stays open as it was, so that once writes work again the same commit writes it. A
    // device that cannot read either cannot give the transaction back: it is lost, and the error says so.
    FaultyDisk disk;
    auto writer = Connect(file);
    writer->SetAutoCommit(false);
    struct Case {
        const char* name;
        int write, read;
        const char* message;
        bool kept;
    };
    const Case cases[] = {{"full disk", SQLITE_FULL, SQLITE_OK, "disk is full", true},
                          {"I/O error", SQLITE_IOERR_WRITE, SQLITE_OK, "I/O error", true},
                          {"unreadable", SQLITE_IOERR_WRITE, SQLITE_IOERR_READ, "I/O error", false}};
    const std::string lost = "; the changes since the last save could not be kept and are lost";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Execute(*writer, "INSERT INTO T VALUES (2, 'pending')");
        disk.FailWrites(c.write);
        disk.FailReads(c.read);
        Failure failure;
        try {
            writer->Commit();
        } catch (const Error& error) {
            failure = {error.NativeCode(), error.SqlState(), error.Message()};
        }
        disk.FailWrites(SQLITE_OK);
        disk.FailReads(SQLITE_OK);
        EXPECT_EQ(failure.nativeCode, -1);
        EXPECT_NE(failure.message.find(c.message), std::string::npos) << failure.message;
        EXPECT_EQ(failure.message.ends_with(lost), !c.kept) << failure.message;
        EXPECT_EQ(writer->InTransaction(), c.kept);
        EXPECT_EQ(IntegrityCheck(file), "ok");
        EXPECT_EQ(Query(*Connect(file), "SELECT a, b FROM T"), (Rows{{"1", "committed"}}));
        const Rows held = c.kept ? Rows{{"1"}, {"2"}} : Rows{{"1"}};
        EXPECT_EQ(Query(*writer, "SELECT a FROM T ORDER BY a"), held);
        writer->Commit();
        EXPECT_EQ(Query(*Connect(file), "SELECT a FROM T ORDER BY a"), held);
        Execute(*writer, "DELETE FROM T WHERE a = 2");
        writer->Commit();
    }
}

// A transaction is all there again after its commit failed: schema changes, rows written with bound
// values, with NOW(*), by a batch and by a LOAD whose file is gone since, what a savepoint undid stays
// undone and a savepoint still open is there again; a statement that failed stays out.
TEST_F(EngineTest, AFailedCommitKeepsTheTransactionAsItWas) {
    const fs::path rows = folder.Path() / "rows.txt";
    std::ofstream(rows) << "10,'loaded',\n11,'also loaded',\n";
    FaultyDisk disk;
    db = Connect(file); // through the faulty disk
    db->SetAutoCommit(false);
    Execute(*db, "CREATE TABLE T (a integer PRIMARY KEY, b varchar(20), t timestamp)");
    Execute(*db, "INSERT INTO T VALUES (?, ?, ?)",
            {Value::FromInteger(1), Value::FromText("bound"), Value::FromTimestamp(45000.123)});
    Execute(*db, "INSERT INTO T VALUES (2, 'now', NOW(*))");
    Execute(*db, "INSERT INTO T VALUES (3, 'batch', NULL); UPDATE T SET b = 'batch too' WHERE a = 1");
    EXPECT_EQ(ExecuteFailure(*db, "INSERT INTO T VALUES (5, 'failed', NULL); INSERT INTO T VALUES (3, "
                                  "'duplicate', NULL)")
                  .nativeCode,
              native::NotUnique);
    Execute(*db, "LOAD TABLE T FROM '" + rows.string() + "'");
    fs::remove(rows);
    Execute(*db, "SAVEPOINT edit");
    Execute(*db, "DELETE FROM T WHERE a = 10");
    Execute(*db, "CREATE TABLE Gone (x integer)");
    Execute(*db, "ROLLBACK TO SAVEPOINT edit");
    Execute(*db, "UPDATE T SET b = 'after savepoint' WHERE a = 11");
    Execute(*db, "SAVEPOINT open");
    Execute(*db, "INSERT INTO T VALUES (4, 'in open savepoint', NULL)");
    const std::string select = "SELECT a, b, t FROM T ORDER BY a";
    const Rows before = Query(*db, select);
    ASSERT_EQ(before.size(), 6u);
    // The clock moves on before the commit, and NOW(*) gives what it gave the first time.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));

    disk.FailWrites(SQLITE_FULL);
    EXPECT_THROW(db->Commit(), Error);
    disk.FailWrites(SQLITE_OK);
    EXPECT_TRUE(db->InTransaction());
    EXPECT_EQ(Query(*db, select), before);
    EXPECT_TRUE(db->Tables("", "Gone").empty());
    Execute(*db, "ROLLBACK TO SAVEPOINT open");
    db->Commit();
    Rows committed = before;
    committed.erase(committed.begin() + 3);
    EXPECT_EQ(Query(*Connect(file), select), committed);
}

// Savepoints open at a failed commit, one set before the transaction's first write and one inside it:
// a transaction kept has both again, each undoing what followed it; a transaction lost takes them with
// it, so that neither can undo the next transaction's work.
TEST_F(EngineTest, AFailedCommitKeepsOrEndsTheSavepointsWithItsTransaction) {
    FaultyDisk disk;
    db = Connect(file); // through the faulty disk
    Execute(*db, "CREATE TABLE T (a integer PRIMARY KEY)");
    db->SetAutoCommit(false);
    const auto rows = [&] { return Query(*db, "SELECT a FROM T ORDER BY a"); };
    struct Case {
        const char* name;
        int read;
        bool kept;
    };
    for (const Case& c : {Case{"kept", SQLITE_OK, true}, Case{"lost", SQLITE_IOERR_READ, false}}) {
        SCOPED_TRACE(c.name);
        Execute(*db, "SAVEPOINT start");
        Execute(*db, "INSERT INTO T VALUES (1)");
        Execute(*db, "SAVEPOINT part");
        Execute(*db, "INSERT INTO T VALUES (2)");
        disk.FailWrites(SQLITE_FULL);
        disk.FailReads(c.read);
        EXPECT_THROW(db->Commit(), Error);
        disk.FailWrites(SQLITE_OK);
        disk.FailReads(SQLITE_OK);
        EXPECT_EQ(db->InTransaction(), c.kept);
        if (c.kept) {
            EXPECT_EQ(rows(), (Rows{{"1"}, {"2"}}));
            Execute(*db, "ROLLBACK TO SAVEPOINT part");
            EXPECT_EQ(rows(), (Rows{{"1"}}));
            Execute(*db, "ROLLBACK TO SAVEPOINT start");
        } else {
            for (const char* name : {"part", "start"})
                EXPECT_EQ(ExecuteFailure(*db, std::string("ROLLBACK TO SAVEPOINT ") + name).nativeCode, -220);
        }
        EXPECT_EQ(rows(), Rows{});
        Execute(*db, "INSERT INTO T VALUES (3)");
        db->Commit();
        EXPECT_EQ(Query(*Connect(file), "SELECT a FROM T"), (Rows{{"3"}}));
        Execute(*db, "DELETE FROM T");
        db->Commit();
    }
    EXPECT_EQ(IntegrityCheck(file), "ok");
}

// A transaction whose log outgrows its first blocks, with texts of every length up to longer than a
// block, comes back whole after a failed commit.
TEST_F(EngineTest, AFailedCommitKeepsALongTransaction) {
    FaultyDisk disk;
    db = Connect(file); // through the faulty disk
    db->SetAutoCommit(false);
    Execute(*db, "CREATE TABLE T (a integer PRIMARY KEY, b varchar(9000), c double)");
    for (int a = 0; a < 600; ++a)
        Execute(*db, "INSERT INTO T VALUES (?, ?, ?)",
                {Value::FromInteger(a), Value::FromText(std::string(a * a % 9000, 'a' + a % 26)),
                 a % 3 ? Value::FromDouble(a / 4.0) : Value()});
    const std::string select = "SELECT a, b, c FROM T ORDER BY a";
    const Rows before = Query(*db, select);
    ASSERT_EQ(before.size(), 600u);

    disk.FailWrites(SQLITE_FULL);
    EXPECT_THROW(db->Commit(), Error);
    disk.FailWrites(SQLITE_OK);
    EXPECT_EQ(Query(*db, select), before);
    db->Commit();
    EXPECT_EQ(Query(*Connect(file), select), before);
}

// A statement that fails for want of room (its changes spill from the page cache to a disk that refuses
// them) is undone alone, as any failing statement: SQLite rolls back the whole transaction, and the
// engine opens it again without that statement while the disk still refuses writes. A query that cannot
// read ends the transaction the same way, but then it cannot be read back either, and the message says
// that it is lost. The load of 4.5 MB outgrows a cache of 2 MB (the start line's), and stays in the
// default cache until the commit.
TEST_F(EngineTest, AStatementThatFailsForWantOfRoomIsUndoneAlone) {
    Execute(*db, "CREATE TABLE T (a integer, b varchar(2000))");
    Execute(*db, "CREATE TABLE Other (a integer, b varchar(2000))");
    const fs::path rows = folder.Path() / "rows.txt";
    {
        std::ofstream out(rows);
        const std::string big(1500, 'x');
        for (int i = 0; i < 3000; ++i)
            out << i + 10 << ",'" << big << "'\n";
    }
    FaultyDisk disk;
    const std::string count = "SELECT COUNT(*), MAX(a) FROM T";
    db = Connect(file); // through the faulty disk
    db->SetAutoCommit(false);
    disk.FailWrites(SQLITE_FULL);
    Execute(*db, "LOAD TABLE T FROM '" + rows.string() + "'");
    EXPECT_THROW(db->Commit(), Error);
    disk.FailWrites(SQLITE_OK);
    db->Rollback();

    db = Connect(file, "DBA", "WQZ", "dbeng6 -c 2M");
    db->SetAutoCommit(false);
    for (const int code : {SQLITE_FULL, SQLITE_IOERR_WRITE}) {
        SCOPED_TRACE(code);
        Execute(*db, "INSERT INTO T VALUES (1, 'kept')");
        disk.FailWrites(code);
        const Failure failure = ExecuteFailure(*db, "LOAD TABLE T FROM '" + rows.string() + "'");
        EXPECT_EQ(failure.nativeCode, -1) << failure.message;
        EXPECT_TRUE(db->InTransaction());
        EXPECT_EQ(Query(*db, count), (Rows{{"1", "1"}}));
        disk.FailWrites(SQLITE_OK);
        db->Commit();
        EXPECT_EQ(Query(*Connect(file), count), (Rows{{"1", "1"}}));
        Execute(*db, "DELETE FROM T");
        db->Commit();
    }

    // Rows another connection wrote, which this one has not read yet.
    Execute(*Connect(file), "LOAD TABLE Other FROM '" + rows.string() + "'");
    Execute(*db, "INSERT INTO T VALUES (2, 'lost')");
    disk.FailReads(SQLITE_IOERR_READ);
    const Failure failure = ExecuteFailure(*db, "SELECT MAX(b) FROM Other");
    disk.FailReads(SQLITE_OK);
    EXPECT_TRUE(failure.message.ends_with("; the changes since the last save could not be kept and are lost"))
        << failure.message;
    EXPECT_FALSE(db->InTransaction());
    EXPECT_EQ(Query(*db, count), (Rows{{"0", "NULL"}}));
    EXPECT_EQ(IntegrityCheck(file), "ok");
}

TEST_F(EngineSchemaTest, CatalogAnswers) {
    const auto columns = db->Columns("", "Asset", "%");
    ASSERT_EQ(columns.size(), 5u);
    EXPECT_EQ(columns[0].column.name, "idAsset");
    EXPECT_EQ(columns[0].column.type, SqlType::Numeric);
    EXPECT_EQ(columns[0].column.size, 10);
    EXPECT_FALSE(columns[0].column.nullable);
    EXPECT_EQ(columns[1].column.type, SqlType::Char);
    EXPECT_EQ(columns[1].column.size, 30);
    EXPECT_EQ(columns[3].column.type, SqlType::TypeDate);
    EXPECT_EQ(columns[4].ordinal, 5);

    EXPECT_EQ(db->PrimaryKey("", "ResourceType"), (std::vector<std::string>{"idResourceType"}));
    const auto indexes = db->Indexes("", "Asset", true);
    std::vector<std::string> names;
    for (const IndexEntry& index : indexes)
        names.push_back(index.name);
    EXPECT_EQ(names,
              (std::vector<std::string>{"Asset PRIMARY KEY (idAsset)", "uqAssetName", "uqIdentifier"}));

    const auto keys = db->ForeignKeys("", "", "", "RosterResource");
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[0].name, "fkResource_ResourceType");
    EXPECT_EQ(keys[0].referencedTable, "ResourceType");
    EXPECT_EQ(keys[0].referencedColumns, (std::vector<std::string>{"idResourceType"}));
    EXPECT_EQ(keys[0].onDelete, ReferentialAction::SetNull);
    EXPECT_EQ(db->ForeignKeys("", "RosterResource", "", "").size(), 1u);

    Execute(*db, "CREATE VIEW vwAsset AS SELECT idAsset, Name FROM Asset");
    const auto views = db->Tables("", "%", false, true);
    ASSERT_EQ(views.size(), 1u);
    EXPECT_EQ(views[0].name, "vwAsset");
    EXPECT_EQ(db->Tables("", "vw%", true, true).size(), 1u);
}

// An index key may be an expression of the table's columns: a query then finds rows, or the largest
// value, by it. An index the table has already is refused at once, even while another connection writes.
TEST_F(EngineTest, IndexesOnExpressions) {
    Execute(*db, "CREATE TABLE P (id integer, b date, e date, primary key (id))");
    Execute(*db, "INSERT INTO P VALUES (1, '2024-01-01', '2024-01-03');\r\n"
                 "INSERT INTO P VALUES (2, '2024-01-05', '2024-02-04');\r\n"
                 "INSERT INTO P VALUES (3, '2024-03-01', '2024-03-01')");
    Execute(*db, "CREATE INDEX ixDays ON P (e - b DESC, id)");
    const auto indexes = db->Indexes("", "P", false);
    ASSERT_EQ(indexes.size(), 2u);
    EXPECT_EQ(indexes[1].name, "ixDays");
    EXPECT_EQ(indexes[1].columns, (std::vector<std::string>{"e - b", "id"}));
    EXPECT_EQ(Query(*db, "SELECT MAX(X.e - X.b) FROM P X"), (Rows{{"30"}}));
    EXPECT_EQ(Query(*db, "SELECT id FROM P WHERE e - b < 5 ORDER BY id"), (Rows{{"1"}, {"3"}}));
    Execute(*db, "INSERT INTO P VALUES (4, '2024-01-01', '2024-12-31')");
    EXPECT_EQ(Query(*db, "SELECT MAX(e - b) FROM P"), (Rows{{"365"}}));

    struct Case {
        const char* sql;
        int nativeCode;
    };
    for (const Case& c :
         {Case{"CREATE INDEX ixBad ON P (e - nothing)", -143},
          Case{"CREATE INDEX ixBad ON P (COALESCE(e, b))", -131},
          Case{"CREATE INDEX ixBad ON P (e - ?)", -131}, Case{"CREATE INDEX ixBad ON P (b + 'x')", -157}}) {
        SCOPED_TRACE(c.sql);
        EXPECT_EQ(ExecuteFailure(*db, c.sql).nativeCode, c.nativeCode);
    }
    EXPECT_EQ(db->Indexes("", "P", false).size(), 2u);

    auto writer = Connect(file);
    writer->SetAutoCommit(false);
    Execute(*writer, "INSERT INTO P VALUES (5, '2024-01-01', '2024-01-01')");
    EXPECT_EQ(ExecuteFailure(*db, "CREATE INDEX ixDays ON P (b)").nativeCode, -110);
    writer->Rollback();
}

// NOW(*) is read from the clock once an execution, when first asked: one value for every row of it,
// the time the statement ran.
TEST_F(EngineTest, NowIsOneTimeForAnExecution) {
    Execute(*db, "CREATE TABLE Tick (n integer)");
    Execute(*db, "INSERT INTO Tick VALUES (1)");
    Execute(*db, "INSERT INTO Tick SELECT n + 1 FROM Tick");
    Execute(*db, "INSERT INTO Tick SELECT n + 2 FROM Tick");
    const Rows rows = Query(*db, "SELECT NOW(*), DATEDIFF(DAY, '2020-01-01', NOW(*)) FROM Tick");
    ASSERT_EQ(rows.size(), 4u);
    for (const auto& row : rows)
        EXPECT_EQ(row, rows.front());
    EXPECT_GT(std::stoll(rows.front()[1]), 2000) << "NOW(*) is the clock's time, after 2025";
}

} // namespace
} // namespace vemra::test
