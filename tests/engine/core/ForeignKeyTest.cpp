// The foreign-key checks of inserted rows, whichever way the rows come: one row, several, a query, a
// key left to its default, a key to its own table, a transaction that goes on after a refusal, and a
// file whose keys still check inserts with triggers.
#include "tests/engine/core/EngineFixture.h"

#include <chrono>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <thread>

namespace vemra::test {
namespace {

constexpr const char* KeySchema = R"sql(
CREATE TABLE Parent (id numeric(10) not null, code char(4) not null, primary key (id), unique (code));
CREATE TABLE Child (id numeric(10) not null, idParent numeric(10), idOther numeric(10) default 7,
  code char(4), primary key (id));
CREATE TABLE Node (id numeric(10), idUp numeric(10));
CREATE TABLE Defaulted (id numeric(10), idParent numeric(10) default 3);
CREATE TABLE Coded (id numeric(10) not null, code char(4), primary key (id), unique (code));
CREATE TABLE ByCode (id numeric(10), code char(4));
CREATE TABLE Branch (id numeric(10) not null, kind numeric(10) not null, idUp numeric(10) default 1,
  kindUp numeric(10), primary key (id, kind));
ALTER TABLE Child ADD FOREIGN KEY fkChild_Parent (idParent) REFERENCES Parent;
ALTER TABLE Child ADD FOREIGN KEY fkChild_Other (idOther) REFERENCES Parent;
ALTER TABLE Child ADD FOREIGN KEY fkChild_Code (idParent, code) REFERENCES Parent (id, code);
ALTER TABLE Node ADD FOREIGN KEY fkNode_Up (idUp) REFERENCES Node (id);
ALTER TABLE Defaulted ADD FOREIGN KEY fkDefaulted_Parent (idParent) REFERENCES Parent;
ALTER TABLE ByCode ADD FOREIGN KEY fkByCode_Coded (code) REFERENCES Coded (code);
ALTER TABLE Branch ADD FOREIGN KEY fkBranch_Up (idUp, kindUp) REFERENCES Branch (id, kind);
INSERT INTO Parent VALUES (1, 'one');
INSERT INTO Parent VALUES (7, 'sev');
INSERT INTO Coded VALUES (1, NULL);
INSERT INTO Coded VALUES (2, 'ab');
)sql";

class ForeignKeyTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        Execute(*db, KeySchema);
    }
    std::string Count(const char* table) {
        return Query(*db, std::string("SELECT count(*) FROM ") + table)[0][0];
    }
};

std::string OrphanText(const char* key, const char* table) {
    return std::string("No primary key value for foreign key '") + key + "' in table '" + table + "'";
}

TEST_F(ForeignKeyTest, InsertsAreRefusedWithTheKeysNameHoweverTheRowsCome) {
    struct Case {
        const char* sql;
        std::vector<Value> parameters;
        const char* key; // nullptr: the rows go in
        const char* table = "Child";
    };
    const Case cases[] = {
        {"INSERT INTO Child (id, idParent) VALUES (1, 2)", {}, "fkChild_Parent"},
        {"INSERT INTO Child VALUES (?, ?, ?, ?)",
         {Value::FromInteger(1), Value::FromInteger(1), Value::FromInteger(9), Value::FromText("one")},
         "fkChild_Other"},
        {"INSERT INTO Child VALUES (?, ?, ?, ?)",
         {Value::FromInteger(1), Value::FromInteger(1), Value(), Value::FromText("ONE")},
         nullptr},
        // The unnamed column takes its default, which must find its parent too.
        {"INSERT INTO Child (id, idParent, code) VALUES (2, 7, 'sev')", {}, nullptr},
        {"INSERT INTO Defaulted (id) VALUES (1)", {}, "fkDefaulted_Parent", "Defaulted"},
        {"INSERT INTO Defaulted (id) SELECT id FROM Parent", {}, "fkDefaulted_Parent", "Defaulted"},
        // A key of two columns: the pair must be there, unless one of them is NULL.
        {"INSERT INTO Child (id, idParent, code) VALUES (3, 7, 'one')", {}, "fkChild_Code"},
        {"INSERT INTO Child (id, idParent, code) VALUES (3, NULL, 'xxx')", {}, nullptr},
        // A row breaking two keys names the one added last, as before.
        {"INSERT INTO Child (id, idParent, idOther) VALUES (4, 5, 6)", {}, "fkChild_Other"},
        // Several rows: the statement is refused whole, whichever row breaks the key.
        {"INSERT INTO Child (id, idParent) SELECT id + 10, id + 1 FROM Parent", {}, "fkChild_Parent"},
        {"INSERT INTO Child (id, idParent) SELECT id + 10, id * 2 - 1 FROM Parent", {}, "fkChild_Parent"},
        {"INSERT INTO Child (id, idParent) SELECT id + 10, id FROM Parent", {}, nullptr},
        // A key to its own table finds parents written by earlier rows of the statement, not later ones.
        {"INSERT INTO Node SELECT id, CASE WHEN id = 1 THEN NULL ELSE 1 END FROM Parent ORDER BY id DESC",
         {},
         "fkNode_Up",
         "Node"},
        {"INSERT INTO Node SELECT id, CASE WHEN id = 1 THEN NULL ELSE 1 END FROM Parent ORDER BY id",
         {},
         nullptr},
        {"INSERT INTO Node VALUES (6, 6)", {}, "fkNode_Up", "Node"},
        {"INSERT INTO Node SELECT id + 10, id FROM Node", {}, nullptr},
        // A text key compares as text does; a parent whose key is NULL is no parent of anything.
        {"INSERT INTO ByCode VALUES (1, 'AB')", {}, nullptr},
        {"INSERT INTO ByCode VALUES (2, 'zz')", {}, "fkByCode_Coded", "ByCode"},
        {"INSERT INTO ByCode VALUES (?, ?)",
         {Value::FromInteger(3), Value::FromText("x")},
         "fkByCode_Coded",
         "ByCode"},
        {"INSERT INTO ByCode VALUES (4, NULL)", {}, nullptr},
        // A numeric default compares as the number it is written as, with an earlier row's key too.
        {"INSERT INTO Branch (id, kind, kindUp) SELECT id * 1, id + 4, CASE WHEN id = 1 THEN NULL ELSE 5 END "
         "FROM Parent ORDER BY id",
         {},
         nullptr},
        {"INSERT INTO Branch (id, kind, kindUp) SELECT id, 6, 6 FROM Parent", {}, "fkBranch_Up", "Branch"},
        {"INSERT INTO Branch (id, kind, kindUp) VALUES (2, 6, 5)", {}, nullptr},
        {"INSERT INTO Branch (id, kind, kindUp) VALUES (3, 6, 6)", {}, "fkBranch_Up", "Branch"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        const std::string before = Count(c.table);
        const Failure failure = ExecuteFailure(*db, c.sql, c.parameters);
        if (!c.key) {
            EXPECT_EQ(failure.nativeCode, 0) << failure.message;
            continue;
        }
        EXPECT_EQ(failure.sqlState, "23000");
        EXPECT_EQ(failure.nativeCode, -194);
        EXPECT_EQ(failure.message, OrphanText(c.key, c.table));
        EXPECT_EQ(Count(c.table), before);
    }
    EXPECT_EQ(Query(*db, "SELECT id, idUp FROM Node ORDER BY id"),
              (Rows{{"1", "NULL"}, {"7", "1"}, {"11", "1"}, {"17", "7"}}));
    EXPECT_EQ(Query(*db, "SELECT id, idUp, kindUp FROM Branch ORDER BY id"),
              (Rows{{"1", "1", "NULL"}, {"2", "1", "5"}, {"7", "1", "5"}}));
}

TEST_F(ForeignKeyTest, ARefusedInsertInsideATransactionUndoesOnlyItself) {
    db->SetAutoCommit(false);
    Execute(*db, "INSERT INTO Child (id, idParent) VALUES (1, 1)");
    EXPECT_EQ(ExecuteFailure(*db, "INSERT INTO Child (id, idParent) VALUES (2, 99)").nativeCode, -194);
    EXPECT_EQ(ExecuteFailure(*db, "INSERT INTO Child (id, idParent) SELECT id + 2, id * 14 - 13 FROM Parent")
                  .nativeCode,
              -194);
    Execute(*db, "INSERT INTO Child (id, idParent) VALUES (5, 7)");
    db->Commit();
    EXPECT_EQ(Query(*db, "SELECT id FROM Child ORDER BY id"), (Rows{{"1"}, {"5"}}));
}

// Files made before inserts checked their own keys keep a trigger for it, which goes on checking.
TEST_F(ForeignKeyTest, AKeyWhoseInsertTriggerIsInTheFileIsCheckedByIt) {
    db.reset();
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &raw), SQLITE_OK);
    const char* trigger =
        "CREATE TRIGGER \"vemra_fk/Node/fkNode_Up/insert\" BEFORE INSERT ON \"Node\" FOR EACH ROW WHEN "
        "NEW.\"idUp\" IS NOT NULL AND NOT EXISTS (SELECT 1 FROM \"Node\" WHERE \"id\" = NEW.\"idUp\") BEGIN "
        "SELECT RAISE(ABORT, 'vemra:-194:23000:No primary key value for foreign key ''fkNode_Up'' in table "
        "''Node'''); END";
    EXPECT_EQ(sqlite3_exec(raw, trigger, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(raw);
    sqlite3_close(raw);
    db = Connect(file);

    EXPECT_EQ(db->Prepare("INSERT INTO Node VALUES (1, NULL)")->TranslatedText().find("vemra_refuse"),
              std::string::npos);
    Execute(*db, "INSERT INTO Node VALUES (1, NULL)");
    Execute(*db, "INSERT INTO Node VALUES (2, 1)");
    const Failure failure = ExecuteFailure(*db, "INSERT INTO Node VALUES (3, 9)");
    EXPECT_EQ(failure.nativeCode, -194);
    EXPECT_EQ(failure.message, OrphanText("fkNode_Up", "Node"));
    // The other table's keys are checked by its inserts.
    EXPECT_EQ(ExecuteFailure(*db, "INSERT INTO Child (id, idParent) VALUES (1, 9)").message,
              OrphanText("fkChild_Parent", "Child"));
    EXPECT_EQ(Count("Node"), "2");
}

// A key another connection adds while an insert waits for its write lock checks that insert: the
// insert reads the catalog once it holds the lock, not before (SQLite would run a text translated
// without the key on the new schema).
TEST_F(ForeignKeyTest, AKeyAddedWhileAnInsertWaitsChecksIt) {
    Execute(*db, "CREATE TABLE Late (id numeric(10), idParent numeric(10))");
    auto other = Connect(file);
    other->SetAutoCommit(false);
    Execute(*other, "ALTER TABLE Late ADD FOREIGN KEY fkLate_Parent (idParent) REFERENCES Parent");
    Failure refused;
    std::thread inserting([&] { refused = ExecuteFailure(*db, "INSERT INTO Late VALUES (1, 9)"); });
    // A pause for the insert to reach the lock; however far it got, the key must hold.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    other->Commit();
    inserting.join();
    EXPECT_EQ(refused.message, OrphanText("fkLate_Parent", "Late"));
    EXPECT_EQ(Count("Late"), "0");
}

} // namespace
} // namespace vemra::test
