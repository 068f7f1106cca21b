// Cursors: static scrolling in every direction, bookmarks, row arrays bound row- and column-wise with
// status and rows fetched, SQLExtendedFetch, SQLSetPos, column descriptions and forward-only reading.

#include "tests/engine/driver/OdbcSession.h"

#include <cstring>
#include <string>
#include <vector>

namespace vemra::test {
namespace {

// Reads a table of ten numbered rows through ODBC cursors and checks what arrives in the caller's
// buffers. Most tests follow one path: set the statement's attributes, bind columns, execute,
// fetch, then compare values, lengths, status and diagnostics. OpenStatic does the first steps for
// the scrolling tests and binds the fixture's arrays, which the driver then fills on each fetch.
// The later tests compare forward-only with static cursors, execute one statement repeatedly, and
// change the data, the table or the bindings while a cursor is open or between executions.
class CursorTest : public DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        // The wrapper ends the set-up if the helper fails, so a missing table is reported once,
        // here, and not by every check that follows.
        ASSERT_NO_FATAL_FAILURE(Run("CREATE TABLE Item (id numeric(10) PRIMARY KEY, name varchar(20))"));
        for (int id = 1; id <= 10; ++id)
            ASSERT_NO_FATAL_FAILURE(Run("INSERT INTO Item VALUES (" + std::to_string(id) + ", 'item" +
                                        std::to_string(id) + "')"));
    }

    // A static cursor with bookmarks over the ten rows, ids bound as integers.
    void OpenStatic(Statement& statement, SQLULEN rowsetSize) {
        // The cursor type, bookmarks and bindings are in place before the statement is executed.
        // The type and bookmark use of a cursor that is already open cannot be changed.
        SQLHSTMT handle = statement.Handle();
        ODBC_OK(
            SQL_HANDLE_STMT, handle,
            SQLSetStmtAttr(handle, SQL_ATTR_CURSOR_TYPE, reinterpret_cast<SQLPOINTER>(SQL_CURSOR_STATIC), 0));
        ODBC_OK(
            SQL_HANDLE_STMT, handle,
            SQLSetStmtAttr(handle, SQL_ATTR_USE_BOOKMARKS, reinterpret_cast<SQLPOINTER>(SQL_UB_VARIABLE), 0));
        // The number travels in the pointer argument itself. The bound arrays have ten slots, so
        // rowsetSize must not exceed 10 or a fetch would write past them.
        ODBC_OK(SQL_HANDLE_STMT, handle,
                SQLSetStmtAttr(handle, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(rowsetSize), 0));
        // Unlike the size above, this and the next attribute are real addresses: the driver keeps
        // them and writes through them on later fetches.
        ODBC_OK(SQL_HANDLE_STMT, handle, SQLSetStmtAttr(handle, SQL_ATTR_ROW_STATUS_PTR, status, 0));
        ODBC_OK(SQL_HANDLE_STMT, handle, SQLSetStmtAttr(handle, SQL_ATTR_ROWS_FETCHED_PTR, &fetched, 0));
        // For a fixed-size C type the buffer length is ignored, so 0 is passed. With column-wise
        // binding row n of the rowset goes to ids[n] and idIndicators[n].
        ODBC_OK(SQL_HANDLE_STMT, handle, SQLBindCol(handle, 1, SQL_C_SLONG, ids, 0, idIndicators));
        ODBC_OK(SQL_HANDLE_STMT, handle, statement.ExecDirect("SELECT id, name FROM Item ORDER BY id"));
    }

    // Members and not locals, because the driver holds their addresses after OpenStatic returns.
    // They must live as long as the statement does.
    SQLINTEGER ids[10] = {};
    SQLLEN idIndicators[10] = {};
    SQLUSMALLINT status[10] = {};
    SQLULEN fetched = 0;
};

TEST_F(CursorTest, StaticCursorScrollsEveryWay) {
    Statement statement(connection);
    ASSERT_NO_FATAL_FAILURE(OpenStatic(statement, 3));
    struct Case {
        SQLSMALLINT orientation;
        SQLLEN offset;
        SQLRETURN result;
        SQLINTEGER firstId; // of the rowset
        SQLULEN rows;
    };
    // The order matters, as each fetch starts where the last one ended. From LAST (8 to 10) NEXT
    // runs off the end and PRIOR comes back to 8. Absolute -2 counts from the end, 10 - 2 + 1 = 9,
    // and leaves two rows; relative -3 then gives 6. From row 2 PRIOR would start at -1, so the
    // rowset is moved to row 1 and reported with a warning.
    const Case cases[] = {
        {SQL_FETCH_NEXT, 0, SQL_SUCCESS, 1, 3},
        {SQL_FETCH_NEXT, 0, SQL_SUCCESS, 4, 3},
        {SQL_FETCH_PRIOR, 0, SQL_SUCCESS, 1, 3},
        {SQL_FETCH_LAST, 0, SQL_SUCCESS, 8, 3},
        {SQL_FETCH_NEXT, 0, SQL_NO_DATA, 0, 0},
        {SQL_FETCH_PRIOR, 0, SQL_SUCCESS, 8, 3},
        {SQL_FETCH_ABSOLUTE, 9, SQL_SUCCESS, 9, 2},
        {SQL_FETCH_ABSOLUTE, -2, SQL_SUCCESS, 9, 2},
        {SQL_FETCH_RELATIVE, -3, SQL_SUCCESS, 6, 3},
        {SQL_FETCH_RELATIVE, 0, SQL_SUCCESS, 6, 3},
        {SQL_FETCH_FIRST, 0, SQL_SUCCESS, 1, 3},
        {SQL_FETCH_PRIOR, 0, SQL_NO_DATA, 0, 0},
        {SQL_FETCH_ABSOLUTE, 11, SQL_NO_DATA, 0, 0},
        {SQL_FETCH_ABSOLUTE, 2, SQL_SUCCESS, 2, 3},
        {SQL_FETCH_PRIOR, 0, SQL_SUCCESS_WITH_INFO, 1, 3}, // a cut rowset: 01S06
    };
    int step = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(++step);
        EXPECT_EQ(SQLFetchScroll(statement.Handle(), c.orientation, c.offset), c.result)
            << DescribeDiagnostics(SQL_HANDLE_STMT, statement.Handle());
        EXPECT_EQ(fetched, c.rows);
        // Without rows the bound buffers have no defined contents, so the id is compared for
        // filled rowsets alone.
        if (c.rows) {
            EXPECT_EQ(ids[0], c.firstId);
        }
        // All three slots are checked, also after a short or empty fetch. Absolute 9 fills two of
        // them and must mark the third as holding no row, or a caller would take old data for a
        // new row.
        for (SQLULEN row = 0; row < 3; ++row)
            EXPECT_EQ(status[row], row < c.rows ? SQL_ROW_SUCCESS : SQL_ROW_NOROW);
    }
}

TEST_F(CursorTest, BookmarksFindTheirRowsAgain) {
    Statement statement(connection);
    ASSERT_NO_FATAL_FAILURE(OpenStatic(statement, 1));
    SQLHSTMT handle = statement.Handle();
    // The bookmark column's length, as the layer reads it.
    SQLLEN length = 0;
    ODBC_OK(SQL_HANDLE_STMT, handle,
            SQLColAttribute(handle, 0, SQL_DESC_OCTET_LENGTH, nullptr, 0, nullptr, &length));
    // Stops the test if the length differs, since the buffer below has room for exactly four
    // bytes.
    ASSERT_EQ(length, 4);
    ODBC_OK(SQL_HANDLE_STMT, handle, SQLFetchScroll(handle, SQL_FETCH_ABSOLUTE, 7));
    // Read the bookmark by position and SQLGetData of column 0, as the layer does without bound bookmarks.
    ODBC_OK(SQL_HANDLE_STMT, handle, SQLSetPos(handle, 1, SQL_POSITION, SQL_LOCK_NO_CHANGE));
    unsigned char bookmark[4];
    SQLLEN indicator = 0;
    ODBC_OK(SQL_HANDLE_STMT, handle,
            SQLGetData(handle, 0, SQL_C_BINARY, bookmark, sizeof bookmark, &indicator));
    EXPECT_EQ(indicator, 4);
    // Moves away from row 7 first, so that finding it again is the bookmark's doing and not the
    // cursor's old position.
    ODBC_OK(SQL_HANDLE_STMT, handle, SQLFetchScroll(handle, SQL_FETCH_FIRST, 0));
    EXPECT_EQ(ids[0], 1);
    // Hands over the address of the saved bytes. The driver reads them when a bookmark fetch runs,
    // so the buffer has to keep its contents until the last one.
    ODBC_OK(SQL_HANDLE_STMT, handle, SQLSetStmtAttr(handle, SQL_ATTR_FETCH_BOOKMARK_PTR, bookmark, 0));
    ODBC_OK(SQL_HANDLE_STMT, handle, SQLFetchScroll(handle, SQL_FETCH_BOOKMARK, 0));
    EXPECT_EQ(ids[0], 7);
    // The offset counts rows from the bookmarked one: 7 + 2 = 9.
    ODBC_OK(SQL_HANDLE_STMT, handle, SQLFetchScroll(handle, SQL_FETCH_BOOKMARK, 2));
    EXPECT_EQ(ids[0], 9);
}

TEST_F(CursorTest, BoundBookmarksAndRowWiseBinding) {
    // One structure holds a whole row, with the bookmark, each value and its length side by side.
    // The driver finds row n by adding n * sizeof(Row) to each bound address, values and lengths
    // alike.
    struct Row {
        unsigned char bookmark[4];
        SQLLEN bookmarkLength;
        SQLINTEGER id;
        SQLLEN idIndicator;
        char name[21];
        SQLLEN nameLength;
    };
    Row rows[4] = {};
    Statement statement(connection);
    SQLHSTMT handle = statement.Handle();
    ODBC_OK(SQL_HANDLE_STMT, handle,
            SQLSetStmtAttr(handle, SQL_ATTR_CURSOR_TYPE, reinterpret_cast<SQLPOINTER>(SQL_CURSOR_STATIC), 0));
    ODBC_OK(SQL_HANDLE_STMT, handle,
            SQLSetStmtAttr(handle, SQL_ATTR_USE_BOOKMARKS, reinterpret_cast<SQLPOINTER>(SQL_UB_VARIABLE), 0));
    // A size other than 0 switches from column-wise to row-wise binding and is the step between
    // rows. It must be the size of the whole structure, padding included.
    ODBC_OK(SQL_HANDLE_STMT, handle,
            SQLSetStmtAttr(handle, SQL_ATTR_ROW_BIND_TYPE, reinterpret_cast<SQLPOINTER>(sizeof(Row)), 0));
    ODBC_OK(SQL_HANDLE_STMT, handle,
            SQLSetStmtAttr(handle, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(4), 0));
    ODBC_OK(SQL_HANDLE_STMT, handle, SQLSetStmtAttr(handle, SQL_ATTR_ROWS_FETCHED_PTR, &fetched, 0));
    // Column 0 is the bookmark column, and it can be bound because variable bookmarks were
    // switched on above. The addresses are those of the first row.
    ODBC_OK(SQL_HANDLE_STMT, handle,
            SQLBindCol(handle, 0, SQL_C_VARBOOKMARK, rows[0].bookmark, 4, &rows[0].bookmarkLength));
    ODBC_OK(SQL_HANDLE_STMT, handle,
            SQLBindCol(handle, 1, SQL_C_SLONG, &rows[0].id, 0, &rows[0].idIndicator));
    ODBC_OK(SQL_HANDLE_STMT, handle,
            SQLBindCol(handle, 2, SQL_C_CHAR, rows[0].name, sizeof rows[0].name, &rows[0].nameLength));
    // In descending order position p holds id 11 - p, so position and id differ and cannot be
    // mistaken for each other. Absolute 3 gives ids 8, 7, 6 and 5.
    ODBC_OK(SQL_HANDLE_STMT, handle, statement.ExecDirect("SELECT id, name FROM Item ORDER BY id DESC"));
    ODBC_OK(SQL_HANDLE_STMT, handle, SQLFetchScroll(handle, SQL_FETCH_ABSOLUTE, 3));
    // Stops the test when the rowset is short, because the loop below reads all four structures.
    ASSERT_EQ(fetched, 4u);
    for (int row = 0; row < 4; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(rows[row].id, 8 - row);
        EXPECT_EQ(std::string(rows[row].name), "item" + std::to_string(8 - row));
        EXPECT_EQ(rows[row].nameLength, static_cast<SQLLEN>(std::strlen(rows[row].name)));
        EXPECT_EQ(rows[row].bookmarkLength, 4);
    }
    // Copied out because the next fetch writes over the structures, bookmarks included.
    unsigned char third[4];
    std::memcpy(third, rows[2].bookmark, 4);
    // The last rowset holds ids 4 to 1, so id 6 is out of the buffers before the bookmark is used.
    ODBC_OK(SQL_HANDLE_STMT, handle, SQLFetchScroll(handle, SQL_FETCH_LAST, 0));
    ODBC_OK(SQL_HANDLE_STMT, handle, SQLSetStmtAttr(handle, SQL_ATTR_FETCH_BOOKMARK_PTR, third, 0));
    ODBC_OK(SQL_HANDLE_STMT, handle, SQLFetchScroll(handle, SQL_FETCH_BOOKMARK, 0));
    // The third row of the rowset was id 8 - 2 = 6. The bookmark makes it the first row of the new
    // one.
    EXPECT_EQ(rows[0].id, 6);
}

TEST_F(CursorTest, ColumnWiseRowsetReadsNameByPosition) {
    Statement statement(connection);
    ASSERT_NO_FATAL_FAILURE(OpenStatic(statement, 4));
    SQLHSTMT handle = statement.Handle();
    ODBC_OK(SQL_HANDLE_STMT, handle, SQLFetchScroll(handle, SQL_FETCH_NEXT, 0));
    EXPECT_EQ(std::vector<SQLINTEGER>(ids, ids + 4), (std::vector<SQLINTEGER>{1, 2, 3, 4}));
    // SQLGetData on the third row of the rowset after positioning there.
    ODBC_OK(SQL_HANDLE_STMT, handle, SQLSetPos(handle, 3, SQL_POSITION, SQL_LOCK_NO_CHANGE));
    char name[21];
    SQLLEN length = 0;
    // Column 2 is not bound. SQLGetData takes it from the row just positioned on, the third, and
    // not from the first row of the rowset.
    ODBC_OK(SQL_HANDLE_STMT, handle, SQLGetData(handle, 2, SQL_C_CHAR, name, sizeof name, &length));
    EXPECT_STREQ(name, "item3");
    // The rowset has four rows, so 5 lies outside it although the result itself has a fifth row.
    EXPECT_EQ(SQLSetPos(handle, 5, SQL_POSITION, SQL_LOCK_NO_CHANGE), SQL_ERROR);
    EXPECT_EQ(statement.Errors().at(0).state, "HY107");
}

// A static cursor keeps its rows in chunks of 1,024: rowsets across their ends, written with a bind
// offset, a double read as a time of day and a number read as text.
TEST_F(CursorTest, StaticRowsetsAcrossChunksWithABindOffset) {
    // Two full chunks of 1,024 rows and a third with 52, so rowsets can cross two chunk ends and
    // finish in a chunk that is partly filled.
    constexpr SQLINTEGER rowCount = 2100;
    ASSERT_NO_FATAL_FAILURE(Run("CREATE TABLE Many (id numeric(10) PRIMARY KEY, part double)"));
    // Day numbers a quarter of a day apart in their time; the last one rounds up to midnight.
    auto part = [](SQLINTEGER id) { return id == rowCount ? 0.9999999999 : -id + (id % 4) * 0.25; };
    {
        std::vector<SQLINTEGER> ids(rowCount);
        std::vector<double> parts(rowCount);
        for (SQLINTEGER id = 1; id <= rowCount; ++id) {
            ids[id - 1] = id;
            parts[id - 1] = part(id);
        }
        Statement insert(connection);
        SQLHSTMT handle = insert.Handle();
        // One execution runs the statement for every element of the bound arrays, so 2,100 rows
        // need a single call. The arrays must live until it returns.
        ODBC_OK(SQL_HANDLE_STMT, handle,
                SQLSetStmtAttr(handle, SQL_ATTR_PARAMSET_SIZE, reinterpret_cast<SQLPOINTER>(rowCount), 0));
        // The null last argument means that there are no indicators: no value is NULL and each has
        // the size of its type.
        ODBC_OK(SQL_HANDLE_STMT, handle,
                SQLBindParameter(handle, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_NUMERIC, 10, 0, ids.data(), 0,
                                 nullptr));
        ODBC_OK(SQL_HANDLE_STMT, handle,
                SQLBindParameter(handle, 2, SQL_PARAM_INPUT, SQL_C_DOUBLE, SQL_DOUBLE, 15, 0, parts.data(), 0,
                                 nullptr));
        // One transaction: each set committed on its own would take a sync of the file.
        const SQLHDBC link = connection.Handle();
        // Auto-commit stays off for the rest of the test; the commit below ends the insert, and
        // the reads after it need no transaction of their own.
        ODBC_OK(SQL_HANDLE_DBC, link,
                SQLSetConnectAttr(link, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF),
                                  0));
        ODBC_OK(SQL_HANDLE_STMT, handle, insert.ExecDirect("INSERT INTO Many VALUES (?, ?)"));
        ODBC_OK(SQL_HANDLE_DBC, link, SQLEndTran(SQL_HANDLE_DBC, link, SQL_COMMIT));
    }
    // With 8-byte lengths this is 40 bytes. The same byte offset is added to every bound address,
    // so it equals five texts of 8 bytes and five lengths, but no whole number of 6-byte time
    // structures.
    constexpr SQLLEN offset = 5 * sizeof(SQLLEN);
    constexpr SQLLEN textSize = 8;
    char texts[offset + 3 * textSize] = {};
    // Raw bytes, because the offset puts the structures at positions that are no multiple of their
    // size. They are copied out with memcpy below instead of being read in place.
    unsigned char times[offset + 3 * sizeof(SQL_TIME_STRUCT)] = {};
    SQLLEN textLengths[5 + 3] = {}, timeIndicators[5 + 3] = {};
    SQLLEN bindOffset = offset;
    Statement statement(connection);
    SQLHSTMT handle = statement.Handle();
    ODBC_OK(SQL_HANDLE_STMT, handle,
            SQLSetStmtAttr(handle, SQL_ATTR_CURSOR_TYPE, reinterpret_cast<SQLPOINTER>(SQL_CURSOR_STATIC), 0));
    ODBC_OK(SQL_HANDLE_STMT, handle,
            SQLSetStmtAttr(handle, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(3), 0));
    ODBC_OK(SQL_HANDLE_STMT, handle, SQLSetStmtAttr(handle, SQL_ATTR_ROWS_FETCHED_PTR, &fetched, 0));
    // The driver is given the address of the offset, not its value, and reads it when a rowset is
    // written.
    ODBC_OK(SQL_HANDLE_STMT, handle, SQLSetStmtAttr(handle, SQL_ATTR_ROW_BIND_OFFSET_PTR, &bindOffset, 0));
    // Bound at the start of the arrays, as if there were no offset. The values should land five
    // entries further on.
    ODBC_OK(SQL_HANDLE_STMT, handle, SQLBindCol(handle, 1, SQL_C_CHAR, texts, textSize, textLengths));
    ODBC_OK(SQL_HANDLE_STMT, handle, SQLBindCol(handle, 2, SQL_C_TYPE_TIME, times, 0, timeIndicators));
    ODBC_OK(SQL_HANDLE_STMT, handle, statement.ExecDirect("SELECT id, part FROM Many ORDER BY id"));
    // The first rowset covers rows 1023 to 1025 and crosses the chunk end after 1024. The second
    // covers 2047 to 2049 and crosses the one after 2048. LAST starts at 2098, and FIRST goes back
    // to the first chunk.
    const struct {
        SQLSMALLINT orientation;
        SQLLEN position;
        SQLINTEGER firstId;
    } cases[] = {
        {SQL_FETCH_ABSOLUTE, 1023, 1023},
        {SQL_FETCH_ABSOLUTE, 2047, 2047},
        {SQL_FETCH_LAST, 0, rowCount - 2},
        {SQL_FETCH_FIRST, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.firstId);
        ODBC_OK(SQL_HANDLE_STMT, handle, SQLFetchScroll(handle, c.orientation, c.position));
        // Stops the test on a short rowset, whose buffers would still hold values of the fetch
        // before.
        ASSERT_EQ(fetched, 3u);
        for (SQLINTEGER row = 0; row < 3; ++row) {
            const SQLINTEGER id = c.firstId + row;
            const std::string text = std::to_string(id);
            EXPECT_EQ(std::string(texts + offset + row * textSize), text);
            EXPECT_EQ(textLengths[5 + row], static_cast<SQLLEN>(text.size()));
            SQL_TIME_STRUCT time;
            std::memcpy(&time, times + offset + row * sizeof time, sizeof time);
            // Row 1025 holds -1025 + 0.25 = -1024.75. Its time is the part above the whole day
            // below it, a quarter of a day, so 1025 % 4 * 6 = 6 hours. The last row lies just
            // under a full day and rounds to midnight, which must read as hour 0 and not 24.
            EXPECT_EQ(time.hour, id == rowCount ? 0 : id % 4 * 6);
            EXPECT_EQ(time.minute + time.second, 0);
            EXPECT_EQ(timeIndicators[5 + row], static_cast<SQLLEN>(sizeof time));
        }
    }
    // Nothing was written where the buffers were bound.
    EXPECT_EQ(texts[0], 0);
    // The first length was left at zero too, so the offset was applied to the lengths as well as
    // to the data.
    EXPECT_EQ(textLengths[0], 0);
}

TEST_F(CursorTest, RefreshReadsTheRowAgain) {
    Statement statement(connection);
    ASSERT_NO_FATAL_FAILURE(OpenStatic(statement, 1));
    SQLHSTMT handle = statement.Handle();
    ODBC_OK(SQL_HANDLE_STMT, handle, SQLFetchScroll(handle, SQL_FETCH_ABSOLUTE, 2));
    // The change goes through the same connection while the cursor is open on that row.
    Run("UPDATE Item SET name = 'renamed' WHERE id = 2");
    char name[21];
    SQLLEN length = 0;
    ODBC_OK(SQL_HANDLE_STMT, handle, SQLGetData(handle, 2, SQL_C_CHAR, name, sizeof name, &length));
    EXPECT_STREQ(name, "item2"); // a static cursor keeps what it read
    // The row number counts within the rowset, which has one row here, so 1 means id 2. The
    // refresh fetches its values from the table anew.
    ODBC_OK(SQL_HANDLE_STMT, handle, SQLSetPos(handle, 1, SQL_REFRESH, SQL_LOCK_NO_CHANGE));
    // The column was already read to its end before the refresh. Reading it again must start over
    // with the new value instead of reporting that no data is left.
    ODBC_OK(SQL_HANDLE_STMT, handle, SQLGetData(handle, 2, SQL_C_CHAR, name, sizeof name, &length));
    EXPECT_STREQ(name, "renamed");
}

// A refresh after the table was made again with fewer or more columns closes the cursor with an error;
// the rows held are not read past their columns.
TEST_F(CursorTest, RefreshOfATableMadeAgainWithOtherColumnsCloses) {
    // The cursor holds three columns per row; the table comes back with one and then with four, so
    // a refresh meets both a shorter and a longer row.
    for (const char* columns :
         {"a varchar(20)", "a varchar(20), b varchar(20), c varchar(20), d varchar(20)"}) {
        SCOPED_TRACE(columns);
        Run("CREATE TABLE Wide (a varchar(20), b varchar(20), c varchar(20))");
        Run("INSERT INTO Wide VALUES ('a1', 'b1', 'c1')");
        Run("INSERT INTO Wide VALUES ('a2', 'b2', 'c2')");
        Statement statement(connection);
        SQLHSTMT handle = statement.Handle();
        ODBC_OK(
            SQL_HANDLE_STMT, handle,
            SQLSetStmtAttr(handle, SQL_ATTR_CURSOR_TYPE, reinterpret_cast<SQLPOINTER>(SQL_CURSOR_STATIC), 0));
        ODBC_OK(SQL_HANDLE_STMT, handle, statement.ExecDirect("SELECT * FROM Wide"));
        ODBC_OK(SQL_HANDLE_STMT, handle, SQLFetchScroll(handle, SQL_FETCH_ABSOLUTE, 1));
        // The static cursor must not block the drop although it is still open and positioned on a
        // row.
        Run("DROP TABLE Wide");
        Run(std::string("CREATE TABLE Wide (") + columns + ")");
        // Column a is in both new forms, so one statement fits either round. The row gives the
        // refresh something to find.
        Run("INSERT INTO Wide (a) VALUES ('new')");

        // Fails instead of mixing values of the new columns into a row with the old count.
        EXPECT_EQ(SQLSetPos(handle, 1, SQL_REFRESH, SQL_LOCK_NO_CHANGE), SQL_ERROR);
        ASSERT_FALSE(statement.Errors().empty());
        EXPECT_EQ(statement.Errors()[0].state, "HY000");
        char text[21];
        SQLLEN length = 0;
        // State 24000 is that of a statement without an open cursor, which shows that the failed
        // refresh closed it and did not just report an error.
        EXPECT_EQ(SQLGetData(handle, 1, SQL_C_CHAR, text, sizeof text, &length), SQL_ERROR);
        EXPECT_EQ(statement.Errors()[0].state, "24000");
        // Leaves the name free, since the next round creates the table again.
        Run("DROP TABLE Wide");
    }
}

TEST_F(CursorTest, RefreshedRowIsSeenFromEveryRowsetHoldingIt) {
    Statement statement(connection);
    ASSERT_NO_FATAL_FAILURE(OpenStatic(statement, 2));
    SQLHSTMT handle = statement.Handle();
    char name[21];
    SQLLEN length = 0;
    // Row 3 is read as the second row of one rowset, then refreshed as the first of the next.
    ODBC_OK(SQL_HANDLE_STMT, handle, SQLFetchScroll(handle, SQL_FETCH_ABSOLUTE, 2));
    // Rowset 2 to 3: its second row is id 3, and reading the name here makes the cursor fetch the
    // old value before it changes.
    ODBC_OK(SQL_HANDLE_STMT, handle, SQLSetPos(handle, 2, SQL_POSITION, SQL_LOCK_NO_CHANGE));
    ODBC_OK(SQL_HANDLE_STMT, handle, SQLGetData(handle, 2, SQL_C_CHAR, name, sizeof name, &length));
    EXPECT_STREQ(name, "item3");
    ODBC_OK(SQL_HANDLE_STMT, handle, SQLFetchScroll(handle, SQL_FETCH_ABSOLUTE, 3));
    Run("UPDATE Item SET name = 'renamed' WHERE id = 3");
    // The rowset now starts at id 3, so the same row has number 1.
    ODBC_OK(SQL_HANDLE_STMT, handle, SQLSetPos(handle, 1, SQL_REFRESH, SQL_LOCK_NO_CHANGE));
    // Back to the first rowset, where id 3 is the second row again. It has to show the new name,
    // so the refresh must have changed the row the cursor holds and not just a copy belonging to
    // one rowset.
    ODBC_OK(SQL_HANDLE_STMT, handle, SQLFetchScroll(handle, SQL_FETCH_ABSOLUTE, 2));
    ODBC_OK(SQL_HANDLE_STMT, handle, SQLSetPos(handle, 2, SQL_POSITION, SQL_LOCK_NO_CHANGE));
    ODBC_OK(SQL_HANDLE_STMT, handle, SQLGetData(handle, 2, SQL_C_CHAR, name, sizeof name, &length));
    EXPECT_STREQ(name, "renamed");
}

// A static cursor keeps its rows in a compact form of its own: every kind of value reads back from it
// as a forward-only cursor hands it out, whichever way the cursor scrolls.
TEST_F(CursorTest, StaticCursorKeepsEveryKindOfValue) {
    Run("CREATE TABLE Kinds (id numeric(10) PRIMARY KEY, short varchar(40), long long varchar, day date, "
        "at time, stamp timestamp, rate double)");
    // The other columns are left out and become NULL, which has to stay different from the empty
    // strings of the next row.
    Run("INSERT INTO Kinds (id) VALUES (1)");
    // Empty texts, a leap day, fractions of a second and a negative number: values that a compact
    // form could easily lose or change.
    Run("INSERT INTO Kinds VALUES (2, '', '', '2024-02-29', '23:59:59.999', '2024-02-29 12:34:56.789', "
        "-0.5)");
    Run("INSERT INTO Kinds VALUES (3, 'it''s short', '" + std::string(3000, 'x') +
        "', '1899-12-30', '00:00:00', '1900-01-01 00:00:00', 1e300)");
    // Texts of 4,000 to 40,000 characters. The letter changes from row to row, for example 'e' for
    // id 4 and 'a' for id 26, so a text taken from the wrong place would not compare equal.
    for (int id = 4; id <= 40; ++id) // long texts over several blocks of the cursor's storage
        Run("INSERT INTO Kinds VALUES (" + std::to_string(id) + ", 'row " + std::to_string(id) + "', '" +
            std::string(static_cast<size_t>(id) * 1000, static_cast<char>('a' + id % 26)) +
            "', '2024-01-01', '12:00:00', '2024-01-01 06:00:00', " + std::to_string(id) + ".25)");
    const std::string select = "SELECT id, short, long, day, at, stamp, rate FROM Kinds ORDER BY id";
    // Reads the seven columns of the current row as text, so both cursors can be compared without
    // regard to C types.
    auto readRow = [](SQLHSTMT handle) {
        std::vector<std::string> row;
        for (SQLUSMALLINT column = 1; column <= 7; ++column) {
            // 65,536 bytes hold the longest text, 40,000 characters, with its terminator, so
            // nothing is cut.
            std::vector<char> buffer(64 * 1024);
            SQLLEN indicator = 0;
            SQLGetData(handle, column, SQL_C_CHAR, buffer.data(), static_cast<SQLLEN>(buffer.size()),
                       &indicator);
            // NULL gets a mark of its own. Otherwise it would look like an empty text and the two
            // could be swapped unnoticed.
            row.push_back(indicator == SQL_NULL_DATA ? "<null>" : std::string(buffer.data()));
        }
        return row;
    };
    std::vector<std::vector<std::string>> forward;
    {
        Statement forwardOnly(connection);
        ODBC_OK(SQL_HANDLE_STMT, forwardOnly.Handle(), forwardOnly.ExecDirect(select));
        while (SQL_SUCCEEDED(SQLFetch(forwardOnly.Handle())))
            forward.push_back(readRow(forwardOnly.Handle()));
    }
    ASSERT_EQ(forward.size(), 40u);
    // Row index 2 is id 3 and column index 2 is the long text. One known value keeps the
    // comparison below from passing when both cursors are wrong alike.
    EXPECT_EQ(forward[2][2], std::string(3000, 'x'));

    Statement statement(connection);
    SQLHSTMT handle = statement.Handle();
    ODBC_OK(SQL_HANDLE_STMT, handle,
            SQLSetStmtAttr(handle, SQL_ATTR_CURSOR_TYPE, reinterpret_cast<SQLPOINTER>(SQL_CURSOR_STATIC), 0));
    ODBC_OK(SQL_HANDLE_STMT, handle, statement.ExecDirect(select));
    std::vector<std::vector<std::string>> backwards;
    // Walks from the last row to the first until PRIOR finds nothing. Rows are put in front, so
    // the list ends up ascending and can be compared with the forward one directly.
    for (SQLRETURN result = SQLFetchScroll(handle, SQL_FETCH_LAST, 0); SQL_SUCCEEDED(result);
         result = SQLFetchScroll(handle, SQL_FETCH_PRIOR, 0))
        backwards.insert(backwards.begin(), readRow(handle));
    EXPECT_EQ(backwards, forward);
    // A direct jump after the walk has run off the front. Row 3 is index 2 of the list.
    ODBC_OK(SQL_HANDLE_STMT, handle, SQLFetchScroll(handle, SQL_FETCH_ABSOLUTE, 3));
    EXPECT_EQ(readRow(handle), forward[2]);
}

TEST_F(CursorTest, ExtendedFetchUsesItsOwnArrays) {
    Statement statement(connection);
    SQLHSTMT handle = statement.Handle();
    ODBC_OK(SQL_HANDLE_STMT, handle,
            SQLSetStmtAttr(handle, SQL_ATTR_CURSOR_TYPE, reinterpret_cast<SQLPOINTER>(SQL_CURSOR_STATIC), 0));
    // SQLExtendedFetch takes its rowset size from this older attribute, not from
    // SQL_ATTR_ROW_ARRAY_SIZE, which is left unset here.
    ODBC_OK(SQL_HANDLE_STMT, handle,
            SQLSetStmtAttr(handle, SQL_ROWSET_SIZE, reinterpret_cast<SQLPOINTER>(2), 0));
    ODBC_OK(SQL_HANDLE_STMT, handle, SQLBindCol(handle, 1, SQL_C_SLONG, ids, 0, idIndicators));
    ODBC_OK(SQL_HANDLE_STMT, handle, statement.ExecDirect("SELECT id FROM Item ORDER BY id"));
    SQLULEN rows = 0;
    SQLUSMALLINT rowStatus[2] = {};
    // The count and the row status go to the arguments of this call instead of the statement's own
    // pointers. The last rowset of two is ids 9 and 10.
    ODBC_OK(SQL_HANDLE_STMT, handle, SQLExtendedFetch(handle, SQL_FETCH_LAST, 0, &rows, rowStatus));
    EXPECT_EQ(rows, 2u);
    EXPECT_EQ(ids[0], 9);
    EXPECT_EQ(ids[1], 10);
    EXPECT_EQ(rowStatus[1], SQL_ROW_SUCCESS);
}

TEST_F(CursorTest, ForwardOnlyReadsOnceAndRefusesToScroll) {
    Statement statement(connection);
    SQLHSTMT handle = statement.Handle();
    ODBC_OK(SQL_HANDLE_STMT, handle,
            SQLSetStmtAttr(handle, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(4), 0));
    ODBC_OK(SQL_HANDLE_STMT, handle, SQLSetStmtAttr(handle, SQL_ATTR_ROWS_FETCHED_PTR, &fetched, 0));
    ODBC_OK(SQL_HANDLE_STMT, handle, SQLSetStmtAttr(handle, SQL_ATTR_ROW_STATUS_PTR, status, 0));
    ODBC_OK(SQL_HANDLE_STMT, handle, SQLBindCol(handle, 1, SQL_C_SLONG, ids, 0, idIndicators));
    ODBC_OK(SQL_HANDLE_STMT, handle, statement.ExecDirect("SELECT id FROM Item ORDER BY id"));
    std::vector<SQLULEN> sizes;
    SQLRETURN result;
    // Ten rows in rowsets of four arrive as 4, 4 and 2. The short last rowset still counts as
    // success, and the end is reported by the call after it.
    while ((result = SQLFetch(handle)) == SQL_SUCCESS)
        sizes.push_back(fetched);
    EXPECT_EQ(result, SQL_NO_DATA);
    EXPECT_EQ(sizes, (std::vector<SQLULEN>{4, 4, 2}));
    // A forward-only cursor has dropped the rows it passed, so going back to the first is refused
    // as a fetch type out of range.
    EXPECT_EQ(SQLFetchScroll(handle, SQL_FETCH_FIRST, 0), SQL_ERROR);
    EXPECT_EQ(statement.Errors().at(0).state, "HY106");
    // The cursor row count is not known for a forward-only cursor; a static one knows it.
    SQLLEN count = 0;
    // The cursor has to be closed before its type can be changed, even though all its rows were
    // read.
    ODBC_OK(SQL_HANDLE_STMT, handle, SQLCloseCursor(handle));
    ODBC_OK(SQL_HANDLE_STMT, handle,
            SQLSetStmtAttr(handle, SQL_ATTR_CURSOR_TYPE, reinterpret_cast<SQLPOINTER>(SQL_CURSOR_STATIC), 0));
    ODBC_OK(SQL_HANDLE_STMT, handle, statement.ExecDirect("SELECT id FROM Item WHERE id > 3"));
    // Record 0 means the header of the diagnostics, where the row count lives. Ids 4 to 10 make
    // seven rows, known before any fetch.
    ODBC_OK(SQL_HANDLE_STMT, handle,
            SQLGetDiagField(SQL_HANDLE_STMT, handle, 0, SQL_DIAG_CURSOR_ROW_COUNT, &count, 0, nullptr));
    EXPECT_EQ(count, 7);
}

TEST_F(CursorTest, ColumnsAreDescribedFromTheStatement) {
    Run("CREATE TABLE Typed (id numeric(10) PRIMARY KEY, code char(8), day date, at time)");
    Statement statement(connection);
    SQLHSTMT handle = statement.Handle();
    // The statement is prepared and not executed, so the names, types and sizes have to come from
    // its text and the table's definition.
    ODBC_OK(SQL_HANDLE_STMT, handle,
            SQLPrepare(handle,
                       reinterpret_cast<SQLCHAR*>(const_cast<char*>(
                           "SELECT id, code AS Label, day, at, COALESCE(id, id) FROM Typed")),
                       SQL_NTS));
    SQLSMALLINT count = 0;
    ODBC_OK(SQL_HANDLE_STMT, handle, SQLNumResultCols(handle, &count));
    ASSERT_EQ(count, 5);
    struct Case {
        SQLUSMALLINT column;
        const char* name;
        SQLSMALLINT type;
        SQLULEN size;
        SQLSMALLINT digits;
        const char* baseTable;
    };
    // An alias replaces the column's name but not its base table. The fifth column is an
    // expression: it still has the type of its operands but belongs to no table, and its name is
    // left unchecked. The sizes of day and time are the lengths of their text forms, 10 and 8.
    const Case cases[] = {{1, "id", SQL_NUMERIC, 10, 0, "Typed"},
                          {2, "Label", SQL_CHAR, 8, 0, "Typed"},
                          {3, "day", SQL_TYPE_DATE, 10, 0, "Typed"},
                          {4, "at", SQL_TYPE_TIME, 8, 0, "Typed"},
                          {5, nullptr, SQL_NUMERIC, 10, 0, ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.column);
        char name[64] = {};
        // Digits starts at -1 because 0 is the expected answer, so a value that was not written
        // would be noticed.
        SQLSMALLINT nameLength = 0, type = 0, digits = -1, nullable = -1;
        SQLULEN size = 0;
        ODBC_OK(SQL_HANDLE_STMT, handle,
                SQLDescribeCol(handle, c.column, reinterpret_cast<SQLCHAR*>(name), sizeof name, &nameLength,
                               &type, &size, &digits, &nullable));
        if (c.name) {
            EXPECT_STREQ(name, c.name);
        }
        EXPECT_EQ(type, c.type);
        EXPECT_EQ(size, c.size);
        EXPECT_EQ(digits, c.digits);
        char table[64] = {};
        ODBC_OK(SQL_HANDLE_STMT, handle,
                SQLColAttribute(handle, c.column, SQL_DESC_BASE_TABLE_NAME, table, sizeof table, nullptr,
                                nullptr));
        EXPECT_STREQ(table, c.baseTable);
        SQLLEN concise = 0;
        ODBC_OK(SQL_HANDLE_STMT, handle,
                SQLColAttribute(handle, c.column, SQL_DESC_CONCISE_TYPE, nullptr, 0, nullptr, &concise));
        EXPECT_EQ(concise, c.type);
    }
    SQLLEN columns = 0;
    // The number of columns belongs to the whole result, so the column number is ignored and 0
    // works here without bookmarks.
    ODBC_OK(SQL_HANDLE_STMT, handle,
            SQLColAttribute(handle, 0, SQL_DESC_COUNT, nullptr, 0, nullptr, &columns));
    EXPECT_EQ(columns, 5);
}

TEST_F(CursorTest, ColumnAttributesTheLayerReads) {
    Run("CREATE TABLE Typed (id numeric(10) PRIMARY KEY, code char(8) NOT NULL)");
    Statement statement(connection);
    SQLHSTMT handle = statement.Handle();
    ODBC_OK(SQL_HANDLE_STMT, handle, statement.ExecDirect("SELECT code AS Label, id + 1 FROM Typed"));
    struct NumberCase {
        SQLUSMALLINT column, field;
        SQLLEN expected;
    };
    // The first column comes straight from the table, so it can be written and takes over NOT
    // NULL. The second is calculated and read-only. A text column counts as unsigned, while the
    // numeric expression has a sign.
    const NumberCase numbers[] = {
        {1, SQL_DESC_TYPE, SQL_CHAR},
        {1, SQL_DESC_LENGTH, 8},
        {1, SQL_DESC_PRECISION, 8},
        {1, SQL_DESC_SCALE, 0},
        {1, SQL_DESC_NULLABLE, SQL_NO_NULLS},
        {1, SQL_DESC_UPDATABLE, SQL_ATTR_WRITE},
        {2, SQL_DESC_UPDATABLE, SQL_ATTR_READONLY},
        {1, SQL_DESC_UNSIGNED, SQL_TRUE},
        {2, SQL_DESC_UNSIGNED, SQL_FALSE},
    };
    for (const auto& c : numbers) {
        SCOPED_TRACE(std::to_string(c.column) + "/" + std::to_string(c.field));
        // -99 is none of the expected answers, so a call that leaves the value alone is caught.
        SQLLEN value = -99;
        ODBC_OK(SQL_HANDLE_STMT, handle,
                SQLColAttribute(handle, c.column, c.field, nullptr, 0, nullptr, &value));
        EXPECT_EQ(value, c.expected);
    }
    struct TextCase {
        SQLUSMALLINT field;
        const char* expected;
    };
    // The alias shows up as label and name, while the base column and both table names still lead
    // back to where the data came from. A caller needs the latter to write an update.
    const TextCase texts[] = {{SQL_DESC_TABLE_NAME, "Typed"},
                              {SQL_DESC_BASE_TABLE_NAME, "Typed"},
                              {SQL_DESC_BASE_COLUMN_NAME, "code"},
                              {SQL_DESC_LABEL, "Label"},
                              {SQL_DESC_NAME, "Label"}};
    for (const auto& c : texts) {
        SCOPED_TRACE(c.field);
        char value[64] = {};
        SQLSMALLINT length = 0;
        ODBC_OK(SQL_HANDLE_STMT, handle,
                SQLColAttribute(handle, 1, c.field, value, sizeof value, &length, nullptr));
        EXPECT_STREQ(value, c.expected);
        EXPECT_EQ(length, static_cast<SQLSMALLINT>(std::strlen(c.expected)));
    }
    // Column 0 needs bookmarks switched on.
    SQLLEN value = 0;
    // Bookmarks are off for this statement, so column 0 does not exist and is refused as an
    // invalid column index.
    EXPECT_EQ(SQLColAttribute(handle, 0, SQL_DESC_OCTET_LENGTH, nullptr, 0, nullptr, &value), SQL_ERROR);
    EXPECT_EQ(statement.Errors().at(0).state, "07009");
}

// A forward-only cursor closed and executed again starts over with the new rows, whatever the
// earlier execution left in it (rows not read, longer texts, a rowset of several rows).
TEST_F(CursorTest, ForwardOnlyCursorExecutedAgainStartsOver) {
    Statement statement(connection);
    SQLHSTMT handle = statement.Handle();
    const char* sql = "SELECT name FROM Item WHERE id >= ? ORDER BY id";
    // Prepared once; the four executions below differ just in the parameter's value and in how
    // much is read.
    ODBC_OK(SQL_HANDLE_STMT, handle,
            SQLPrepare(handle, reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql)), SQL_NTS));
    SQLINTEGER from = 0;
    // The parameter is bound by address, so the driver reads the variable when the statement is
    // executed and a new key needs no new binding.
    ODBC_OK(SQL_HANDLE_STMT, handle,
            SQLBindParameter(handle, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &from, 0, nullptr));
    char names[2][32];
    SQLLEN lengths[2];
    SQLULEN fetched = 0;
    ODBC_OK(SQL_HANDLE_STMT, handle,
            SQLSetStmtAttr(handle, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(2), 0));
    ODBC_OK(SQL_HANDLE_STMT, handle, SQLSetStmtAttr(handle, SQL_ATTR_ROWS_FETCHED_PTR, &fetched, 0));
    // The element size, 32, is passed and not the size of the whole array: it is both the room for
    // one text and the step to the next row.
    ODBC_OK(SQL_HANDLE_STMT, handle, SQLBindCol(handle, 1, SQL_C_CHAR, names, sizeof names[0], lengths));
    // Executes the query for one key and returns the names read. With readAll false it stops after
    // the first rowset and so leaves an unfinished cursor for the next execution to start over
    // from.
    auto rows = [&](SQLINTEGER key, bool readAll) {
        from = key;
        std::vector<std::string> seen;
        EXPECT_TRUE(SQL_SUCCEEDED(SQLExecute(handle))) << DescribeDiagnostics(SQL_HANDLE_STMT, handle);
        while (SQL_SUCCEEDED(SQLFetch(handle))) {
            // Goes by the count of this fetch, because a short rowset leaves names of an earlier
            // one in the slots behind it.
            for (SQLULEN row = 0; row < fetched; ++row)
                seen.emplace_back(names[row]);
            if (!readAll) break;
        }
        // SQL_CLOSE drops the cursor and its unread rows but keeps the prepared text, the
        // parameter and the bound column, which the next execution needs.
        SQLFreeStmt(handle, SQL_CLOSE);
        return seen;
    };
    // Key 9 fills one rowset. Key 1 is then abandoned with eight rows unread, key 1000 finds
    // nothing, and the last run must still deliver all ten from the start.
    EXPECT_EQ(rows(9, true), (std::vector<std::string>{"item9", "item10"}));
    EXPECT_EQ(rows(1, false), (std::vector<std::string>{"item1", "item2"}));
    EXPECT_EQ(rows(1000, true), std::vector<std::string>{});
    const auto all = rows(1, true);
    ASSERT_EQ(all.size(), 10u);
    EXPECT_EQ(all.front(), "item1");
    EXPECT_EQ(all.back(), "item10");
}

// A statement executed again restarts its closed cursor, static or forward-only whatever the one before
// was, with the room of its rows: each execution reads its own rows, counts and scrolls as its type
// does, and an execution with another select list reads its own columns.
TEST_F(CursorTest, CursorOfEveryTypeExecutedAgainReadsItsOwnRows) {
    Statement statement(connection);
    SQLHSTMT handle = statement.Handle();
    SQLINTEGER from = 0;
    ODBC_OK(SQL_HANDLE_STMT, handle,
            SQLBindParameter(handle, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &from, 0, nullptr));
    char text[32];
    SQLLEN length = 0;
    ODBC_OK(SQL_HANDLE_STMT, handle, SQLBindCol(handle, 1, SQL_C_CHAR, text, sizeof text, &length));
    struct Case {
        SQLULEN cursorType;
        SQLINTEGER from;
        bool readAll;
        std::vector<std::string> rows; // read forward; a static cursor then scrolls to its last row
        SQLLEN count;                  // SQLRowCount's
    };
    // The order mixes the types, with growing, shrinking and empty results after one another, so
    // room kept from an earlier execution is both too large and too small. A static cursor knows
    // its count at once, 6 for ids 5 to 10 even if one row is read; a forward-only one reports -1.
    const Case cases[] = {
        {SQL_CURSOR_STATIC, 6, true, {"item6", "item7", "item8", "item9", "item10"}, 5},
        {SQL_CURSOR_STATIC, 8, true, {"item8", "item9", "item10"}, 3},
        {SQL_CURSOR_FORWARD_ONLY, 9, true, {"item9", "item10"}, -1},
        {SQL_CURSOR_STATIC, 5, false, {"item5"}, 6},
        {SQL_CURSOR_FORWARD_ONLY, 2, false, {"item2"}, -1},
        {SQL_CURSOR_STATIC, 1000, true, {}, 0},
        {SQL_CURSOR_STATIC, 10, true, {"item10"}, 1},
    };
    for (const Case& c : cases) {
        const bool scrollable = c.cursorType == SQL_CURSOR_STATIC;
        SCOPED_TRACE(std::to_string(c.from) + (scrollable ? " static" : " forward-only"));
        // Allowed between executions because the cursor was closed at the end of the round before.
        ODBC_OK(SQL_HANDLE_STMT, handle,
                SQLSetStmtAttr(handle, SQL_ATTR_CURSOR_TYPE, reinterpret_cast<SQLPOINTER>(c.cursorType), 0));
        from = c.from;
        ODBC_OK(SQL_HANDLE_STMT, handle,
                statement.ExecDirect("SELECT name FROM Item WHERE id >= ? ORDER BY id"));
        SQLLEN count = 0;
        ODBC_OK(SQL_HANDLE_STMT, handle, SQLRowCount(handle, &count));
        EXPECT_EQ(count, c.count);
        std::vector<std::string> seen;
        while (SQL_SUCCEEDED(SQLFetch(handle))) {
            seen.emplace_back(text);
            // Leaves the cursor in the middle, so the next execution also follows one that was not
            // read to its end.
            if (!c.readAll) break;
        }
        EXPECT_EQ(seen, c.rows);
        // The results run up to id 10, so the last row is item10 wherever the query started. An
        // empty result has no last row to scroll to.
        if (scrollable && !c.rows.empty()) {
            ODBC_OK(SQL_HANDLE_STMT, handle, SQLFetchScroll(handle, SQL_FETCH_LAST, 0));
            EXPECT_STREQ(text, "item10");
        }
        ODBC_OK(SQL_HANDLE_STMT, handle, SQLFreeStmt(handle, SQL_CLOSE));
    }
    // Two columns a row where the cursor kept cells of one.
    SQLINTEGER id = 0;
    SQLLEN idLength = 0;
    // Column 1 was bound as text for the names. It now carries the id, so it is bound again before
    // the execution with the other select list.
    ODBC_OK(SQL_HANDLE_STMT, handle, SQLBindCol(handle, 1, SQL_C_SLONG, &id, 0, &idLength));
    ODBC_OK(SQL_HANDLE_STMT, handle, SQLBindCol(handle, 2, SQL_C_CHAR, text, sizeof text, &length));
    from = 1;
    // The last round left the type static. The descending order makes the expected first and last
    // rows differ from those of the rounds before.
    ODBC_OK(SQL_HANDLE_STMT, handle,
            statement.ExecDirect("SELECT id, name FROM Item WHERE id >= ? ORDER BY id DESC"));
    std::vector<std::string> seen;
    while (SQL_SUCCEEDED(SQLFetch(handle)))
        seen.push_back(std::to_string(id) + " " + text);
    ASSERT_EQ(seen.size(), 10u);
    EXPECT_EQ(seen.front(), "10 item10");
    EXPECT_EQ(seen.back(), "1 item1");
}

// The executions of one prepared query share how its bound columns are filled only while its columns
// and the bindings stay as they are: a schema change that retypes the column, or the column bound again
// or unbound, between two executions, is written as it is now.
TEST_F(CursorTest, PreparedQueryFillsItsColumnsAsTheyAreNow) {
    Run("CREATE TABLE Shape (id numeric(10) PRIMARY KEY, v integer)");
    Run("INSERT INTO Shape VALUES (1, 7)");
    Statement statement(connection);
    SQLHSTMT handle = statement.Handle();
    const char* sql = "SELECT v FROM Shape WHERE id = ?";
    ODBC_OK(SQL_HANDLE_STMT, handle,
            SQLPrepare(handle, reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql)), SQL_NTS));
    SQLINTEGER id = 1;
    ODBC_OK(SQL_HANDLE_STMT, handle,
            SQLBindParameter(handle, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &id, 0, nullptr));
    char text[32];
    SQLINTEGER number = 0;
    SQLLEN length = 0;
    // The first two rounds differ in nothing, so the second can use what the first worked out.
    // Three rounds then change the column's type under the same binding, and the last three keep
    // the table and change the binding: to a number, to none and back to text.
    const struct {
        const char* type; // the column made again with this type and value; null: left as it is
        const char* value;
        SQLSMALLINT cType; // 0: unbound, read with SQLGetData
        const char* read;
    } rounds[] = {
        {nullptr, nullptr, SQL_C_CHAR, "7"},
        {nullptr, nullptr, SQL_C_CHAR, "7"},
        {"date", "'2024-03-05'", SQL_C_CHAR, "2024-03-05"},
        {"varchar(10)", "'abc'", SQL_C_CHAR, "abc"},
        {"integer", "42", SQL_C_CHAR, "42"},
        {nullptr, nullptr, SQL_C_SLONG, "42"},
        {nullptr, nullptr, 0, "42"},
        {nullptr, nullptr, SQL_C_CHAR, "42"},
    };
    // Remembers the binding in force, 0 for none, so the loop can tell whether a round changes it.
    SQLSMALLINT bound = 0;
    for (const auto& round : rounds) {
        SCOPED_TRACE(std::string(round.type ? round.type : "same column") + ", C type " +
                     std::to_string(round.cType));
        if (round.type) {
            // The table is replaced while the statement stays prepared, so the next execution has
            // to notice the new definition by itself.
            Run("DROP TABLE Shape");
            Run(std::string("CREATE TABLE Shape (id numeric(10) PRIMARY KEY, v ") + round.type + ")");
            Run(std::string("INSERT INTO Shape VALUES (1, ") + round.value + ")");
        }
        // Binds only on a change. Binding in every round would hide a driver that goes on using an
        // outdated way of filling the column.
        if (round.cType != bound) {
            if (round.cType == SQL_C_CHAR)
                ODBC_OK(SQL_HANDLE_STMT, handle,
                        SQLBindCol(handle, 1, SQL_C_CHAR, text, sizeof text, &length));
            else if (round.cType == SQL_C_SLONG)
                ODBC_OK(SQL_HANDLE_STMT, handle, SQLBindCol(handle, 1, SQL_C_SLONG, &number, 0, &length));
            else
                ODBC_OK(SQL_HANDLE_STMT, handle, SQLFreeStmt(handle, SQL_UNBIND));
            bound = round.cType;
        }
        // Both buffers are cleared so that a value left from the round before cannot pass for a
        // new one.
        text[0] = '\0';
        number = 0;
        ODBC_OK(SQL_HANDLE_STMT, handle, SQLExecute(handle));
        ODBC_OK(SQL_HANDLE_STMT, handle, SQLFetch(handle));
        // With the column unbound the fetch must leave the old buffer alone. The value is then
        // asked for by SQLGetData.
        if (round.cType == 0) {
            EXPECT_STREQ(text, "");
            ODBC_OK(SQL_HANDLE_STMT, handle, SQLGetData(handle, 1, SQL_C_CHAR, text, sizeof text, &length));
        }
        EXPECT_EQ(round.cType == SQL_C_SLONG ? std::to_string(number) : std::string(text), round.read);
        // Closes the cursor but keeps the statement prepared. The next round may also drop the
        // table, which an open cursor could hinder.
        ODBC_OK(SQL_HANDLE_STMT, handle, SQLFreeStmt(handle, SQL_CLOSE));
    }
}

// SQL_ATTR_MAX_ROWS ends either kind of cursor after that many rows; 0 reads them all.
TEST_F(CursorTest, MaxRowsEndsTheCursor) {
    // A limit below the ten rows cuts the result, one equal to or above them changes nothing, and
    // 0 means no limit. The count of a static cursor follows the limit, so 3 gives 3 and 50 gives
    // 10; a forward-only cursor reports -1 either way.
    const struct {
        SQLULEN cursorType;
        SQLULEN maxRows;
        SQLINTEGER lastId; // the rows read are 1 to lastId
        SQLLEN count;      // SQLRowCount's
    } cases[] = {
        {SQL_CURSOR_STATIC, 3, 3, 3},         {SQL_CURSOR_STATIC, 1, 1, 1},
        {SQL_CURSOR_STATIC, 10, 10, 10},      {SQL_CURSOR_STATIC, 0, 10, 10},
        {SQL_CURSOR_STATIC, 50, 10, 10},      {SQL_CURSOR_FORWARD_ONLY, 3, 3, -1},
        {SQL_CURSOR_FORWARD_ONLY, 0, 10, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.maxRows) +
                     (c.cursorType == SQL_CURSOR_STATIC ? " static" : " forward-only"));
        Statement statement(connection);
        SQLHSTMT handle = statement.Handle();
        ODBC_OK(SQL_HANDLE_STMT, handle,
                SQLSetStmtAttr(handle, SQL_ATTR_CURSOR_TYPE, reinterpret_cast<SQLPOINTER>(c.cursorType), 0));
        ODBC_OK(SQL_HANDLE_STMT, handle,
                SQLSetStmtAttr(handle, SQL_ATTR_MAX_ROWS, reinterpret_cast<SQLPOINTER>(c.maxRows), 0));
        SQLINTEGER id = 0;
        SQLLEN indicator = 0;
        ODBC_OK(SQL_HANDLE_STMT, handle, SQLBindCol(handle, 1, SQL_C_SLONG, &id, 0, &indicator));
        ODBC_OK(SQL_HANDLE_STMT, handle, statement.ExecDirect("SELECT id FROM Item ORDER BY id"));
        SQLLEN count = 0;
        ODBC_OK(SQL_HANDLE_STMT, handle, SQLRowCount(handle, &count));
        EXPECT_EQ(count, c.count);
        SQLINTEGER expected = 0;
        // The counter goes up with each row, so the ids must come as 1, 2, 3 without gaps. Where
        // it stops is the number of rows read.
        while (SQL_SUCCEEDED(SQLFetch(handle)))
            EXPECT_EQ(id, ++expected);
        EXPECT_EQ(expected, c.lastId);
    }
}

// A forward-only cursor hands out the text of its current row straight from the engine's row; another
// statement on the connection reads the rest of the cursor first, and the row keeps its text.
TEST_F(CursorTest, CurrentRowKeepsItsTextWhenAnotherStatementRuns) {
    Statement statement(connection);
    SQLHSTMT handle = statement.Handle();
    ODBC_OK(SQL_HANDLE_STMT, handle, statement.ExecDirect("SELECT id, name FROM Item ORDER BY id"));
    ODBC_OK(SQL_HANDLE_STMT, handle, SQLFetch(handle));
    ODBC_OK(SQL_HANDLE_STMT, handle, SQLFetch(handle));
    // Runs while the cursor stands on row 2 and eight rows are unread, which forces the driver to
    // fetch the rest before the insert.
    Run("INSERT INTO Item VALUES (11, 'item11')");
    char name[32] = {};
    SQLLEN length = 0;
    // The name was not asked for before the insert, so it has to come from a row that was kept and
    // not from an engine row that is gone by now.
    ODBC_OK(SQL_HANDLE_STMT, handle, SQLGetData(handle, 2, SQL_C_CHAR, name, sizeof name, &length));
    EXPECT_STREQ(name, "item2");
    std::vector<std::string> rest;
    while (SQL_SUCCEEDED(SQLFetch(handle))) {
        ODBC_OK(SQL_HANDLE_STMT, handle, SQLGetData(handle, 2, SQL_C_CHAR, name, sizeof name, &length));
        rest.emplace_back(name);
    }
    // Items 3 to 10 make eight. The new item11 is missing because the cursor's rows were read
    // before it was inserted.
    ASSERT_EQ(rest.size(), 8u);
    EXPECT_EQ(rest.front(), "item3");
    EXPECT_EQ(rest.back(), "item10");
}

// A forward-only walk row by row writes bound columns from the engine's current row: cut and NULL values
// report as from a held row, and SQLGetData reads the same row after it.
TEST_F(CursorTest, BoundColumnsOfAForwardWalk) {
    Run("UPDATE Item SET name = NULL WHERE id = 4");
    Run("UPDATE Item SET name = 'a much longer name' WHERE id = 5");
    Statement statement(connection);
    SQLHSTMT handle = statement.Handle();
    SQLINTEGER id = 0;
    // Room for seven characters and a terminator: item1 to item3 fit, and the longer name of row 5
    // does not.
    char name[8] = {};
    SQLLEN idLength = 0, nameLength = 0;
    ODBC_OK(SQL_HANDLE_STMT, handle, SQLBindCol(handle, 1, SQL_C_SLONG, &id, 0, &idLength));
    ODBC_OK(SQL_HANDLE_STMT, handle, SQLBindCol(handle, 2, SQL_C_CHAR, name, sizeof name, &nameLength));
    ODBC_OK(SQL_HANDLE_STMT, handle,
            statement.ExecDirect("SELECT id, name FROM Item WHERE id <= 5 ORDER BY id"));
    struct Expected {
        SQLRETURN result;
        const char* name; // the bound buffer's text
        SQLLEN length;
        const char* whole; // SQLGetData's, after the fetch
    };
    // The last name has 18 characters. The buffer gets the first seven, "a much " with its blank,
    // while the length still reports 18, so a caller can see how much room it needs.
    const Expected rows[] = {
        {SQL_SUCCESS, "item1", 5, "item1"},
        {SQL_SUCCESS, "item2", 5, "item2"},
        {SQL_SUCCESS, "item3", 5, "item3"},
        {SQL_SUCCESS, "", SQL_NULL_DATA, nullptr},
        {SQL_SUCCESS_WITH_INFO, "a much ", 18, "a much longer name"},
    };
    for (int row = 0; row < 5; ++row) {
        SCOPED_TRACE(row + 1);
        // A NULL sets just the indicator and leaves the buffer as it was, so it is cleared here to
        // make the expected empty text certain.
        std::memset(name, 0, sizeof name);
        ASSERT_EQ(SQLFetch(handle), rows[row].result);
        if (rows[row].result == SQL_SUCCESS_WITH_INFO) {
            EXPECT_EQ(statement.Errors().at(0).state, "01004");
        }
        EXPECT_EQ(id, row + 1);
        EXPECT_EQ(idLength, static_cast<SQLLEN>(sizeof id));
        EXPECT_STREQ(name, rows[row].name);
        EXPECT_EQ(nameLength, rows[row].length);
        char whole[32] = {};
        SQLLEN wholeLength = 0;
        // Reads the same column again although it is bound and was perhaps cut. The larger buffer
        // receives the text from its start, not from where the bound one ended.
        ODBC_OK(SQL_HANDLE_STMT, handle,
                SQLGetData(handle, 2, SQL_C_CHAR, whole, sizeof whole, &wholeLength));
        // For the NULL row there is no text to compare, and the indicator alone carries the
        // answer.
        if (rows[row].whole)
            EXPECT_STREQ(whole, rows[row].whole);
        else
            EXPECT_EQ(wholeLength, SQL_NULL_DATA);
    }
    EXPECT_EQ(SQLFetch(handle), SQL_NO_DATA);
}

// The common C types bound to columns of their own kinds are written from SQLite's current row by a
// forward-only cursor and from the cells a static cursor holds: the same buffers, indicators, warnings
// and errors either way, NULLs and cut text included.
TEST_F(CursorTest, BoundColumnsReadTheSameFromEitherCursor) {
    Run("CREATE TABLE Kinds (id numeric(10) PRIMARY KEY, name varchar(40), day date, at time, rate double)");
    // The rows cover one case each: plain values, NULL in all but the key, a text too long with
    // the earliest date, an empty text with the latest date, and a key that does not fit its C
    // type.
    Run("INSERT INTO Kinds VALUES (1, 'Ops', '2004-03-07', '09:05:30', 2.5)");
    Run("INSERT INTO Kinds VALUES (2, NULL, NULL, NULL, NULL)");
    Run("INSERT INTO Kinds VALUES (3, 'a name longer than its buffer', '0001-01-01', '23:59:59', -1e300)");
    Run("INSERT INTO Kinds VALUES (4, '', '9999-12-31', '00:00:00', 3)");
    // A 32-bit integer ends at 2,147,483,647, so this key cannot be written to the bound
    // SQL_C_SLONG and the fetch of its row must fail.
    Run("INSERT INTO Kinds VALUES (3000000000, 'too large a key', '2024-02-29', '12:00:00', 0)");
    struct Row {
        SQLRETURN result;
        std::string state; // of the first diagnostic, if any
        SQLINTEGER id;
        std::string name;
        SQL_DATE_STRUCT day;
        SQL_TIME_STRUCT at;
        double rate;
        SQLLEN lengths[5];
    };
    // Reads the whole table with a cursor of the given type and records for each fetch the result,
    // the first diagnostic and every buffer, so the two runs can be compared field by field.
    auto read = [&](SQLULEN cursorType, std::vector<Row>& rows) {
        Statement statement(connection);
        SQLHSTMT handle = statement.Handle();
        ODBC_OK(SQL_HANDLE_STMT, handle,
                SQLSetStmtAttr(handle, SQL_ATTR_CURSOR_TYPE, reinterpret_cast<SQLPOINTER>(cursorType), 0));
        Row row{};
        char name[8] = {};
        // The members of one local Row are the bound buffers. That object must stay where it is
        // while the cursor is open, so finished rows are copied into the vector.
        ODBC_OK(SQL_HANDLE_STMT, handle, SQLBindCol(handle, 1, SQL_C_SLONG, &row.id, 0, &row.lengths[0]));
        ODBC_OK(SQL_HANDLE_STMT, handle,
                SQLBindCol(handle, 2, SQL_C_CHAR, name, sizeof name, &row.lengths[1]));
        ODBC_OK(SQL_HANDLE_STMT, handle,
                SQLBindCol(handle, 3, SQL_C_TYPE_DATE, &row.day, 0, &row.lengths[2]));
        ODBC_OK(SQL_HANDLE_STMT, handle, SQLBindCol(handle, 4, SQL_C_TYPE_TIME, &row.at, 0, &row.lengths[3]));
        ODBC_OK(SQL_HANDLE_STMT, handle, SQLBindCol(handle, 5, SQL_C_DOUBLE, &row.rate, 0, &row.lengths[4]));
        ODBC_OK(SQL_HANDLE_STMT, handle,
                statement.ExecDirect("SELECT id, name, day, at, rate FROM Kinds ORDER BY id"));
        for (;;) {
            std::memset(name, 0, sizeof name);
            // Assigning resets the members in place and keeps their addresses, so the bindings
            // stay valid. It also clears values which a NULL or a failed fetch would leave
            // standing.
            row = Row{};
            row.result = SQLFetch(handle);
            if (row.result == SQL_NO_DATA) break;
            // The state is read right after the fetch, since the next call on the statement would
            // replace it. Warnings and errors are both recorded and the walk goes on.
            if (row.result != SQL_SUCCESS) row.state = statement.Errors().at(0).state;
            row.name = name;
            rows.push_back(row);
            // The table has five rows, so a sixth already means failure. The limit ends the loop
            // should a cursor stop moving forward or fail again and again.
            if (rows.size() > 5) break;
        }
    };
    std::vector<Row> forward, held;
    read(SQL_CURSOR_FORWARD_ONLY, forward);
    read(SQL_CURSOR_STATIC, held);
    // Both sizes are asserted, because the loop and the checks after it use fixed indexes.
    ASSERT_EQ(forward.size(), 5u);
    ASSERT_EQ(held.size(), forward.size());
    for (size_t index = 0; index < forward.size(); ++index) {
        SCOPED_TRACE(index + 1);
        const Row &a = forward[index], &b = held[index];
        EXPECT_EQ(a.result, b.result);
        EXPECT_EQ(a.state, b.state);
        EXPECT_EQ(a.name, b.name);
        // Comparing bytes works because the structures consist of 16-bit fields without gaps and
        // were zeroed before the fetch. A NULL row therefore compares equal as well.
        EXPECT_EQ(std::memcmp(&a.day, &b.day, sizeof a.day), 0);
        EXPECT_EQ(std::memcmp(&a.at, &b.at, sizeof a.at), 0);
        EXPECT_EQ(a.rate, b.rate);
        EXPECT_EQ(std::vector<SQLLEN>(a.lengths, a.lengths + 5),
                  std::vector<SQLLEN>(b.lengths, b.lengths + 5));
        // After an error the column that failed has no defined value, so the ids are compared for
        // rows that arrived.
        if (a.result != SQL_ERROR) EXPECT_EQ(a.id, b.id);
    }
    // The loop showed that the cursors agree; the checks from here on show that what they agree on
    // is right.
    const Row& first = forward[0];
    EXPECT_EQ(first.result, SQL_SUCCESS);
    EXPECT_EQ(first.id, 1);
    EXPECT_EQ(first.name, "Ops");
    EXPECT_EQ(first.day.year, 2004);
    EXPECT_EQ(first.day.month, 3);
    EXPECT_EQ(first.day.day, 7);
    EXPECT_EQ(first.at.hour, 9);
    EXPECT_EQ(first.at.minute, 5);
    EXPECT_EQ(first.at.second, 30);
    EXPECT_EQ(first.rate, 2.5);
    // Starts at 1 because index 0 is the key, the one column of that row which is not NULL.
    for (int column = 1; column < 5; ++column)
        EXPECT_EQ(forward[1].lengths[column], SQL_NULL_DATA);
    EXPECT_EQ(forward[2].result, SQL_SUCCESS_WITH_INFO);
    EXPECT_EQ(forward[2].state, "01004");
    // The buffer of 8 takes seven characters, "a name " with the blank, and the length below gives
    // the full 29. The columns after the cut one must still be filled.
    EXPECT_EQ(forward[2].name, "a name ");
    EXPECT_EQ(forward[2].lengths[1], 29);
    EXPECT_EQ(forward[2].day.year, 1);
    EXPECT_EQ(forward[2].at.hour, 23);
    EXPECT_EQ(forward[2].at.second, 59);
    EXPECT_EQ(forward[2].rate, -1e300);
    EXPECT_EQ(forward[3].name, "");
    EXPECT_EQ(forward[3].lengths[1], 0);
    EXPECT_EQ(forward[3].day.year, 9999);
    EXPECT_EQ(forward[3].rate, 3.0);
    // The key of 3,000,000,000 is out of range for the bound integer, which makes the whole fetch
    // an error and not a warning.
    EXPECT_EQ(forward[4].result, SQL_ERROR);
    EXPECT_EQ(forward[4].state, "22003");
}

// Bound buffers may move (a row-wise structure with a bind offset) and change between the fetches of a
// forward walk; a row another statement made the cursor read keeps its values.
TEST_F(CursorTest, BoundBuffersMoveAndChangeBetweenFetches) {
    Run("UPDATE Item SET name = NULL WHERE id = 4");
    Statement statement(connection);
    SQLHSTMT handle = statement.Handle();
    // Two structures for a rowset of one row: the second is reached through the bind offset, not
    // by fetching several rows at once.
    struct Row {
        SQLINTEGER id;
        SQLLEN idLength;
        char name[8];
        SQLLEN nameLength;
    } rows[2] = {};
    SQLLEN offset = 0;
    ODBC_OK(SQL_HANDLE_STMT, handle,
            SQLSetStmtAttr(handle, SQL_ATTR_ROW_BIND_TYPE, reinterpret_cast<SQLPOINTER>(sizeof(Row)), 0));
    // The address is handed over once. Changing the variable between two fetches moves every bound
    // value and indicator without binding again.
    ODBC_OK(SQL_HANDLE_STMT, handle, SQLSetStmtAttr(handle, SQL_ATTR_ROW_BIND_OFFSET_PTR, &offset, 0));
    ODBC_OK(SQL_HANDLE_STMT, handle, SQLBindCol(handle, 1, SQL_C_SLONG, &rows[0].id, 0, &rows[0].idLength));
    ODBC_OK(SQL_HANDLE_STMT, handle,
            SQLBindCol(handle, 2, SQL_C_CHAR, rows[0].name, sizeof rows[0].name, &rows[0].nameLength));
    ODBC_OK(SQL_HANDLE_STMT, handle, statement.ExecDirect("SELECT id, name FROM Item ORDER BY id"));
    ODBC_OK(SQL_HANDLE_STMT, handle, SQLFetch(handle));
    // One structure further: the next fetch adds this to the addresses of rows[0] and so fills
    // rows[1].
    offset = sizeof(Row);
    ODBC_OK(SQL_HANDLE_STMT, handle, SQLFetch(handle));
    // The first structure must still hold the first row, or the second fetch ignored the new
    // offset.
    EXPECT_EQ(rows[0].id, 1);
    EXPECT_STREQ(rows[0].name, "item1");
    EXPECT_EQ(rows[1].id, 2);
    EXPECT_STREQ(rows[1].name, "item2");
    EXPECT_EQ(rows[1].nameLength, 5);

    // The id rebound as text, the name unbound: the third row writes only the id.
    offset = 0;
    char idText[8] = {};
    SQLLEN idTextLength = 0;
    // The offset had to go back to 0 first, as it is added to every binding, this new one
    // included, and would point past idText.
    ODBC_OK(SQL_HANDLE_STMT, handle, SQLBindCol(handle, 1, SQL_C_CHAR, idText, sizeof idText, &idTextLength));
    // Null for both the buffer and the indicator removes the binding of this one column and leaves
    // the id bound.
    ODBC_OK(SQL_HANDLE_STMT, handle, SQLBindCol(handle, 2, SQL_C_CHAR, nullptr, 0, nullptr));
    ODBC_OK(SQL_HANDLE_STMT, handle, SQLFetch(handle));
    EXPECT_STREQ(idText, "3");
    EXPECT_EQ(idTextLength, 1);
    // Still the name from the first fetch: had the old binding been used, item3 would stand here.
    EXPECT_STREQ(rows[0].name, "item1");
    // Another statement makes the cursor read its rows into memory; the current row is still the third.
    Run("INSERT INTO Item VALUES (11, 'item11')");
    char name[16] = {};
    SQLLEN nameLength = 0;
    // Column 2 is unbound at this point, so its value comes from the row itself, which the insert
    // has moved into memory.
    ODBC_OK(SQL_HANDLE_STMT, handle, SQLGetData(handle, 2, SQL_C_CHAR, name, sizeof name, &nameLength));
    EXPECT_STREQ(name, "item3");

    // A NULL into a buffer bound without an indicator is refused for that row.
    ODBC_OK(SQL_HANDLE_STMT, handle, SQLBindCol(handle, 2, SQL_C_CHAR, name, sizeof name, nullptr));
    // Row 4 has a NULL name and there is no indicator to report it in, so the fetch fails with
    // 22002 instead of leaving an old name in the buffer.
    EXPECT_EQ(SQLFetch(handle), SQL_ERROR);
    EXPECT_EQ(statement.Errors().at(0).state, "22002");
    // The failed fetch has moved past row 4 all the same, so the walk goes on with row 5 and not
    // with the refused row again.
    ODBC_OK(SQL_HANDLE_STMT, handle, SQLFetch(handle));
    EXPECT_STREQ(idText, "5");
    EXPECT_STREQ(name, "item5");
}

} // namespace
} // namespace vemra::test
