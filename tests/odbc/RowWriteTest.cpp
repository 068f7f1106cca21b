// Writing rows back through generated SQL by key columns (the driver offers no positioned writes):
// insert, update, delete and refresh, with the statements they generate and their failures.

#include "tests/odbc/OdbcFixture.h"

#include <sql.h>
#include <sqlext.h>

namespace odbc_test {
namespace {

using Rows = std::vector<std::vector<std::string>>;

// Checks how a statement writes its current row back to a table by key. The fixture fills T with
// rows 1 and 2, and a test opens a statement on the first row, changes column values in its
// buffers and calls a write or refresh method. The generated SQL collects in a list through the
// OnStatement event, while Query reads the table through a separate statement on the same
// connection. Together they show both what was sent and what it did.
class OdbcRowWriteTest : public DatabaseTest {
protected:
    void SetUp() override {
        // The base class must connect first, because Run works on its connection.
        DatabaseTest::SetUp();
        Run("CREATE TABLE T (ID integer PRIMARY KEY, NAME varchar(20), NOTE long varchar)");
        Run("INSERT INTO T VALUES (1, 'one', 'first'); INSERT INTO T VALUES (2, 'two', NULL)");
    }

    // A statement over T, on its first row, that logs the SQL it generates.
    THstmt* OpenRows(const std::string& sql = "SELECT ID, NAME, NOTE FROM T ORDER BY ID",
                     unsigned rowSetSize = 1) {
        THstmt* statement = NewStatement(sql);
        statement->SetSkipByPosition(true);
        statement->SetSkipByCursor(true);
        statement->SetCursorType(SQL_CURSOR_STATIC);
        statement->SetRowSetSize(rowSetSize);
        // Set before Execute so that nothing generated is missed. The operation number goes in
        // front of the text: the expected lists below show 1 for an update, 2 for a delete, 4 for
        // a refresh and 8 for an insert.
        statement->OnStatement = [this](TObject*, int operation, std::string& text) {
            generated.push_back(std::to_string(operation) + " " + text);
        };
        statement->Execute();
        // EXPECT rather than ASSERT, because the ASSERT macros need a function that returns void.
        // A test goes on after a failure here.
        EXPECT_TRUE(statement->FetchNext());
        return statement;
    }

    // Gains an entry when a statement is generated, not on each write, so its length also shows
    // whether a prepared statement was used again.
    std::vector<std::string> generated;
};

TEST_F(OdbcRowWriteTest, UpdateByKeyColumns) {
    THstmt* statement = OpenRows();
    EXPECT_EQ(statement->GetTargetTable(), "T");
    // The list ends in a semicolon even with a single key column.
    EXPECT_EQ(statement->GetPrimaryCols(), "ID;");
    statement->SetColString(2, "uno");
    statement->SetColString(3, "premier");
    statement->UpdateRows();
    statement->SetColString(2, "eins");
    statement->UpdateRows(); // prepared already: only the values go again
    // ID has two markers, one in the SET list and one in the WHERE clause, so the key's value is
    // sent along with the others although it did not change.
    EXPECT_EQ(generated,
              (std::vector<std::string>{"1 UPDATE T SET ID = ?, NAME = ?, NOTE = ? WHERE ID = ?"}));
    EXPECT_EQ(Query("SELECT ID, NAME, NOTE FROM T ORDER BY ID"),
              (Rows{{"1", "eins", "premier"}, {"2", "two", "<null>"}}));
}

TEST_F(OdbcRowWriteTest, WithoutPositionedWritesTheKeysServeEveryCursor) {
    // The driver claims neither SQLSetPos writes nor WHERE CURRENT OF, so the skip flags change nothing.
    THstmt* statement = OpenRows();
    // OpenRows turned both skips on. With them off, the statement is free to use the driver's own
    // writes if the driver claims them, and the two masks below show that it does not.
    statement->SetSkipByPosition(false);
    statement->SetSkipByCursor(false);
    EXPECT_EQ(statement->PositionAttributes() & (SQL_CA1_POS_UPDATE | SQL_CA1_POS_DELETE | SQL_CA1_BULK_ADD),
              0u);
    EXPECT_EQ(statement->CursorAttributes() & (SQL_CA1_POSITIONED_UPDATE | SQL_CA1_POSITIONED_DELETE), 0u);
    statement->SetColString(2, "uno");
    statement->UpdateRows();
    EXPECT_EQ(generated,
              (std::vector<std::string>{"1 UPDATE T SET ID = ?, NAME = ?, NOTE = ? WHERE ID = ?"}));
    EXPECT_EQ(Query("SELECT NAME FROM T WHERE ID = 1"), Rows{{"uno"}});
}

TEST_F(OdbcRowWriteTest, InsertLeavesIgnoredColumnsOut) {
    THstmt* statement = OpenRows();
    // An insert sends what the current row's buffers hold, so overwriting the ID turns the fetched
    // row 1 into a new row 3.
    statement->SetColInteger(1, 3);
    statement->SetColString(2, "three");
    // Takes NOTE out of both the column list and the values. Otherwise the text 'first', still in
    // the buffer from row 1, would be inserted too.
    statement->SetColIgnore(3, true);
    statement->InsertRows();
    statement->SetColInteger(1, 4);
    // A NULL value keeps its column and marker, unlike an ignored column, so the statement
    // prepared for row 3 also serves row 4 and one entry is logged.
    statement->SetColNull(2, true);
    statement->InsertRows();
    EXPECT_EQ(generated, (std::vector<std::string>{"8 INSERT INTO T (ID, NAME) VALUES (?, ?)"}));
    EXPECT_EQ(Query("SELECT ID, NAME, NOTE FROM T WHERE ID > 2 ORDER BY ID"),
              (Rows{{"3", "three", "<null>"}, {"4", "<null>", "<null>"}}));
}

TEST_F(OdbcRowWriteTest, DeleteAndRowsThatAreGone) {
    THstmt* statement = OpenRows();
    statement->DeleteRows();
    EXPECT_EQ(generated, (std::vector<std::string>{"2 DELETE FROM T WHERE ID = ?"}));
    EXPECT_NO_THROW(statement->DeleteRows()); // nothing to delete: fine by default
    // By default a missing row is an error for updates but not for deletes. Both are named here so
    // that both calls below must throw.
    statement->SetNoRowsAffected({nrByDelete, nrByUpdate});
    struct Case {
        const char* name;
        std::function<void()> write;
    };
    // Both writes use key 1, still in the buffers although its row is gone, so each of them
    // affects no rows.
    const Case cases[] = {{"delete", [&] { statement->DeleteRows(); }},
                          {"update", [&] { statement->UpdateRows(); }}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            c.write();
            FAIL();
        } catch (const EODBC& error) {
            EXPECT_EQ(error.GetReturnCode(), SQL_NO_DATA);
            EXPECT_EQ(error.GetErrorMessage(), "No Data Found");
            EXPECT_EQ(error.GetOwner(), statement);
        }
    }
    // Row 2 is still there, so none of the repeated writes reached beyond its own key.
    EXPECT_EQ(Query("SELECT ID FROM T"), Rows{{"2"}});
}

TEST_F(OdbcRowWriteTest, RefreshReadsTheRowAgain) {
    THstmt* statement = OpenRows();
    Run("UPDATE T SET NAME = 'changed', NOTE = 'new note' WHERE ID = 1");
    // The change was made by another statement, and the buffers keep the fetched value until
    // RefreshRows reads the row by its key.
    EXPECT_EQ(statement->ColString(2), "one");
    statement->RefreshRows();
    EXPECT_EQ(generated, (std::vector<std::string>{"4 SELECT ID, NAME, NOTE FROM T WHERE ID = ?"}));
    EXPECT_EQ(statement->ColString(2), "changed");
    EXPECT_EQ(statement->ColString(3), "new note");
    Run("DELETE FROM T WHERE ID = 1");
    // As with deletes, a refresh that finds no row passes quietly until nrByRefresh is in the set.
    EXPECT_NO_THROW(statement->RefreshRows());
    statement->SetNoRowsAffected({nrByRefresh});
    EXPECT_THROW(statement->RefreshRows(), EODBC);
}

TEST_F(OdbcRowWriteTest, ARefreshThatMeetsAValueTooLongKeepsTheRowAsItWas) {
    // The rows are read from T, whose NAME holds 20 bytes, and refreshed and written through T2, whose
    // NAME holds 40; the long note before it changed as well.
    Run("CREATE TABLE T2 (ID integer PRIMARY KEY, NAME varchar(40), NOTE long varchar)");
    Run("INSERT INTO T2 VALUES (1, 'a name longer than twenty', 'new note')");
    // NOTE is selected ahead of NAME, so its new value comes before the one that does not fit.
    // This shows that a failure at column 3 leaves column 2 unchanged as well.
    THstmt* statement = OpenRows("SELECT ID, NOTE, NAME FROM T ORDER BY ID");
    // Sends the refresh and the later update to T2, though the rows were fetched from T. Both
    // tables have a row with ID 1.
    statement->SetTargetTable("T2");
    try {
        statement->RefreshRows();
        FAIL() << "refreshed to " << statement->ColString(3);
    } catch (const EODBCUsage& error) {
        // The new name has 25 bytes and the buffer takes 20, so the refresh throws instead of
        // cutting the value short.
        EXPECT_STREQ(error.what(), "Value too long for column NAME (at most 20 bytes).");
    }
    EXPECT_EQ(statement->ColString(2), "first");
    EXPECT_EQ(statement->ColString(3), "one");
    // The stored length must go back with the text: 3 for "one", not the 25 of the refused value.
    EXPECT_EQ(statement->ColSize(3), 3);
    // Writes the kept row to T2, which shows that the buffers still hold a complete row after the
    // failure.
    statement->UpdateRows();
    EXPECT_EQ(Query("SELECT NAME, NOTE FROM T2"), (Rows{{"one", "first"}}));
    // A name that fits lets the same statement refresh again, so the failed attempt did not block
    // later ones.
    Run("UPDATE T2 SET NAME = 'uno' WHERE ID = 1");
    statement->RefreshRows();
    EXPECT_EQ(statement->ColString(3), "uno");
}

TEST_F(OdbcRowWriteTest, ConfirmEventsCanRefuse) {
    THstmt* statement = OpenRows();
    std::vector<std::string> asked;
    // Returning false calls the operation off. The four methods then simply return, without an
    // exception.
    auto refuse = [&](TObject*, const std::string& message) {
        asked.push_back(message);
        return false;
    };
    statement->OnInsert = statement->OnUpdate = statement->OnDelete = statement->OnRefresh = refuse;
    statement->InsertRows();
    statement->UpdateRows();
    statement->DeleteRows();
    statement->RefreshRows();
    EXPECT_EQ(asked, (std::vector<std::string>{"Insert row(s)?", "Update row(s)?", "Delete row(s)?",
                                               "Refresh row(s)?"}));
    // The question comes before any SQL is generated, so a refusal leaves no entry.
    EXPECT_TRUE(generated.empty());
    EXPECT_EQ(Query("SELECT Count(*) FROM T"), Rows{{"2"}});
}

TEST_F(OdbcRowWriteTest, RowSetsWriteTheFlaggedRows) {
    // One fetch brings both rows into the buffers, so each row can be changed and flagged without
    // moving the cursor.
    THstmt* statement = OpenRows("SELECT ID, NAME FROM T ORDER BY ID", 2);
    statement->SetCellString(2, 2, "zwei");
    // The flag picks the row to write. Row 1 has no flag and keeps its name.
    statement->SetRowFlag(2, rfUpdate);
    statement->UpdateRows();
    EXPECT_EQ(Query("SELECT NAME FROM T ORDER BY ID"), (Rows{{"one"}, {"zwei"}}));
    statement->SetRowFlag(1, rfDelete);
    statement->DeleteRows();
    EXPECT_EQ(Query("SELECT NAME FROM T ORDER BY ID"), (Rows{{"zwei"}}));
}

TEST_F(OdbcRowWriteTest, AWidenedColumnPreparesItsRowStatementsAgain) {
    // The engine describes CONVERT(CHAR(4), ...) as 4 bytes; the longer value of row 2 widens the
    // column's buffer, so the INSERT prepared on row 1 must not send the old buffer's cells.
    Run("UPDATE T SET NAME = 'a longer name' WHERE ID = 2");
    THstmt* statement = OpenRows("SELECT ID, CONVERT(CHAR(4), NAME) AS NAME FROM T ORDER BY ID");
    statement->SetColInteger(1, 3);
    // Three characters fit the 4 bytes first described, so this insert is prepared on the narrow
    // buffer.
    statement->SetColString(2, "tri");
    statement->InsertRows();
    ASSERT_TRUE(statement->FetchNext());
    // The value has 13 characters, so reading it whole shows that the buffer grew during the
    // fetch.
    EXPECT_EQ(statement->ColString(2), "a longer name");
    statement->SetColInteger(1, 4);
    statement->SetColString(2, "four, longer");
    statement->InsertRows();
    // The same text twice means it was prepared twice. With unchanged buffers the second insert
    // would add no entry, as in InsertLeavesIgnoredColumnsOut.
    EXPECT_EQ(generated, (std::vector<std::string>{"8 INSERT INTO T (ID, NAME) VALUES (?, ?)",
                                                   "8 INSERT INTO T (ID, NAME) VALUES (?, ?)"}));
    EXPECT_EQ(Query("SELECT NAME FROM T WHERE ID > 2 ORDER BY ID"), (Rows{{"tri"}, {"four, longer"}}));
}

TEST_F(OdbcRowWriteTest, EveryColumnLeftOut) {
    THstmt* statement = OpenRows("SELECT ID, NAME FROM T ORDER BY ID");
    statement->SetColIgnore(1, true);
    statement->SetColIgnore(2, true);
    // The key is named by hand, so the update has a row to address but no column to set.
    statement->SetColPrimary(1, true);
    EXPECT_NO_THROW(statement->UpdateRows()); // nothing to write
    // Unlike the update, an insert without columns is a usage error and not a quiet no-op.
    EXPECT_THROW(statement->InsertRows(), EODBCUsage);
    EXPECT_TRUE(generated.empty());
}

TEST_F(OdbcRowWriteTest, TargetTableAndKeyDetection) {
    Run("CREATE TABLE T2 (K integer, V varchar(5))");
    struct Case {
        const char* sql;
        const char* table;
    };
    // The table is the first name after FROM, whether a comma or a JOIN follows, and a newline or
    // tab may stand around FROM.
    const Case cases[] = {{"SELECT 1 AS X FROM T, T2", "T"},
                          {"SELECT 1 AS X\nFROM\tT2 JOIN T ON T.ID = T2.K", "T2"},
                          {"SELECT V FROM T2", "T2"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        THstmt* statement = NewStatement(c.sql);
        statement->Execute();
        EXPECT_EQ(statement->GetTargetTable(), c.table);
        statement->Free();
    }
    THstmt* noTable = NewStatement("SELECT 1 AS X");
    noTable->Execute();
    try {
        noTable->GetTargetTable();
        FAIL();
    } catch (const EODBCUsage& error) {
        EXPECT_STREQ(error.what(), "Unable to determine table name:  set TargetTable property.");
    }
    // Setting the property settles what the SQL could not, and the blanks around the name are
    // dropped.
    noTable->SetTargetTable(" T2 ");
    EXPECT_EQ(noTable->GetTargetTable(), "T2");

    // T2 was created without a primary key, so there is none to detect and PrimaryWhere must throw
    // until a column is marked.
    THstmt* noKey = NewStatement("SELECT K, V FROM T2");
    noKey->Execute();
    try {
        noKey->PrimaryWhere();
        FAIL();
    } catch (const EODBCUsage& error) {
        EXPECT_STREQ(error.what(), "Unable to determine primary columns:  set PrimaryCols property.");
    }
    noKey->SetColPrimary(1, true);
    // The result is the bare condition with a marker, without the word WHERE.
    EXPECT_EQ(noKey->PrimaryWhere(), "K = ?");
}

TEST_F(OdbcRowWriteTest, NamesThatNeedQuotes) {
    Run("CREATE TABLE \"Order Lines\" (\"Line No\" integer PRIMARY KEY, \"Cost$\" double)");
    Run("INSERT INTO \"Order Lines\" VALUES (1, 2.5)");
    // The blank and the $ make these names invalid without quotes, so the generated SQL must quote
    // the table and the columns, in the WHERE clause too.
    THstmt* statement = OpenRows("SELECT \"Line No\", \"Cost$\" FROM \"Order Lines\"");
    statement->SetColDouble(2, 3.75);
    statement->UpdateRows();
    EXPECT_EQ(generated,
              (std::vector<std::string>{
                  "1 UPDATE \"Order Lines\" SET \"Line No\" = ?, \"Cost$\" = ? WHERE \"Line No\" = ?"}));
    // The cast has the engine turn the double into text, so the comparison does not depend on how
    // a double column is read.
    EXPECT_EQ(Query("SELECT CAST(\"Cost$\" AS varchar(10)) FROM \"Order Lines\""), Rows{{"3.75"}});
}

} // namespace
} // namespace odbc_test
