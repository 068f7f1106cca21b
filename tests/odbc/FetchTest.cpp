// Result columns and fetching: every orientation, bookmarks, row sets, long columns, cut values,
// and the typed cells with their trimming and NULL rules.

#include "platform/rtl/Streams.h"
#include "tests/odbc/OdbcFixture.h"

#include <cstring>
#include <sql.h>
#include <sqlext.h>

namespace odbc_test {
namespace {

// Fetches rows from a small table and checks what the statement's column and cell accessors answer
// for them. SetUp fills table T with five rows whose NULLs, trailing blanks, empty text and
// fractional seconds the tests rely on. Open creates a statement, sets its cursor type and row set
// size, executes it and leaves it before the first row, so a test must fetch before it reads
// cells. Tests that need other settings, such as bookmarks or blob deferral, build the statement
// themselves and set those before Execute.
class OdbcFetchTest : public DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        // Tests address these columns by position in their own SELECT, and several rely on NAME
        // holding ten characters and on ID being the only column that refuses NULL.
        Run("CREATE TABLE T (ID integer PRIMARY KEY, NAME varchar(10), AMOUNT double, DAY date, AT time, "
            "STAMP timestamp, NOTE long varchar)");
        Run("INSERT INTO T VALUES (1, 'one', 1.5, '2004-03-07', '09:05:00', '2004-03-07 09:05:00', 'first')");
        // The two blanks after the word are stored, so reading back "two" shows that trimming
        // happens on the way out of the statement.
        Run("INSERT INTO T VALUES (2, 'two  ', -2.25, NULL, NULL, NULL, NULL)");
        // NOTE is an empty text here and NULL in row 2, which lets TypedCells tell the two apart.
        // The half second in STAMP tests the fraction.
        Run("INSERT INTO T VALUES (3, 'three', 3, '2026-12-31', '23:59:59', '2026-12-31 23:59:59.5', '')");
        Run("INSERT INTO T VALUES (4, NULL, NULL, NULL, NULL, NULL, NULL)");
        Run("INSERT INTO T VALUES (5, 'five', 5, NULL, NULL, NULL, NULL)");
    }

    // The default is a static cursor because most callers scroll or read several rows at once.
    // Both settings are made before Execute, which opens the cursor with them.
    THstmt* Open(const std::string& sql, unsigned cursorType = SQL_CURSOR_STATIC, unsigned rowSetSize = 1) {
        THstmt* statement = NewStatement(sql);
        statement->SetCursorType(cursorType);
        statement->SetRowSetSize(rowSetSize);
        statement->Execute();
        return statement;
    }
};

TEST_F(OdbcFetchTest, EveryOrientation) {
    THstmt* statement = Open("SELECT ID FROM T ORDER BY ID");
    struct Step {
        const char* name;
        std::function<bool()> fetch;
        int id; // 0: no row
    };
    // The steps share one cursor, so each starts where the one before it stopped, and reordering
    // them changes the expected ids. Relative +2 gives 4 only because absolute 2 came just before,
    // and absolute -1 counts from the end, giving 5. Running off the end leaves the cursor after
    // the last row, from where prior returns to 5.
    const Step steps[] = {
        {"first", [&] { return statement->FetchFirst(); }, 1},
        {"next", [&] { return statement->FetchNext(); }, 2},
        {"last", [&] { return statement->FetchLast(); }, 5},
        {"prior", [&] { return statement->FetchPrior(); }, 4},
        {"absolute 2", [&] { return statement->FetchAbsolute(2); }, 2},
        {"relative +2", [&] { return statement->Fetch(SQL_FETCH_RELATIVE, 2); }, 4},
        {"absolute -1", [&] { return statement->FetchAbsolute(-1); }, 5},
        {"next past the end", [&] { return statement->FetchNext(); }, 0},
        {"prior from after the end", [&] { return statement->FetchPrior(); }, 5},
        {"absolute 9", [&] { return statement->FetchAbsolute(9); }, 0},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        // A fetch that finds no row answers false and does not throw; the count of fetched rows
        // then drops to 0.
        EXPECT_EQ(step.fetch(), step.id != 0);
        if (step.id) {
            EXPECT_EQ(statement->ColInteger(1), step.id);
            EXPECT_EQ(statement->NumRowsFetched(), 1u);
        } else {
            EXPECT_EQ(statement->NumRowsFetched(), 0u);
        }
    }
}

TEST_F(OdbcFetchTest, ForwardOnlyRefusesScrolling) {
    THstmt* statement = Open("SELECT ID FROM T ORDER BY ID", SQL_CURSOR_FORWARD_ONLY);
    EXPECT_TRUE(statement->FetchNext());
    try {
        statement->FetchPrior();
        FAIL();
    } catch (const EODBC& error) {
        // HY106 is the ODBC state for a fetch type the cursor does not support.
        EXPECT_EQ(error.GetSqlState(), "HY106");
    }
}

TEST_F(OdbcFetchTest, Bookmarks) {
    for (bool bound : {false, true}) {
        SCOPED_TRACE(bound ? "bound bookmarks" : "bookmarks read with SQLGetData");
        THstmt* statement = NewStatement("SELECT ID FROM T ORDER BY ID");
        statement->SetCursorType(SQL_CURSOR_STATIC);
        // Both ways of obtaining a bookmark must give the same four bytes and lead back to the
        // same row.
        statement->SetBindBookmarks(bound);
        statement->Execute();
        EXPECT_EQ(statement->GetBindBookmarks(), bound);
        ASSERT_TRUE(statement->FetchAbsolute(3));
        // Kept as a copy of its own, because the fetch of the first row replaces the statement's
        // current bookmark.
        const std::vector<char> third = statement->GetBookmark();
        ASSERT_EQ(third.size(), 4u);
        EXPECT_EQ(statement->GetBookmarkLength(), 4);
        // Leaves row 3, so that the bookmark fetch has to move the cursor to pass.
        ASSERT_TRUE(statement->FetchFirst());
        ASSERT_TRUE(statement->FetchBookmark(third));
        EXPECT_EQ(statement->ColInteger(1), 3);
        statement->Free();
    }
    THstmt* forward = Open("SELECT ID FROM T", SQL_CURSOR_FORWARD_ONLY);
    ASSERT_TRUE(forward->FetchNext());
    EXPECT_TRUE(forward->GetBookmark().empty()); // a forward-only cursor has none
}

TEST_F(OdbcFetchTest, RowSets) {
    // Five rows in sets of three arrive as a full set, rows 1 to 3, and then a partial one, rows 4
    // and 5.
    THstmt* statement = Open("SELECT NAME, ID FROM T ORDER BY ID", SQL_CURSOR_STATIC, 3);
    EXPECT_EQ(statement->NumCols(), 2);
    EXPECT_EQ(statement->ColPrecision(1), 10u);
    EXPECT_EQ(statement->ColType(1), SQL_C_CHAR);
    EXPECT_EQ(statement->ColType(2), SQL_C_SLONG);
    // Cell accessors take the column first and then the row, both counted from 1. The cells of one
    // column lie one after another, so the distance between rows is the cell width: ten characters
    // of NAME plus a terminator.
    EXPECT_EQ(static_cast<char*>(statement->CellValue(1, 2)) - static_cast<char*>(statement->CellValue(1, 1)),
              11);
    ASSERT_TRUE(statement->FetchNext());
    EXPECT_EQ(statement->NumRowsFetched(), 3u);
    EXPECT_EQ(statement->CellString(1, 1), "one");
    EXPECT_EQ(statement->CellString(1, 2), "two"); // trailing blanks trimmed
    EXPECT_EQ(statement->CellInteger(2, 3), 3);
    // Next advances by a whole row set, so row 1 of the set is now ID 4, whose NAME is NULL, and
    // row 2 is ID 5.
    ASSERT_TRUE(statement->FetchNext());
    EXPECT_EQ(statement->NumRowsFetched(), 2u);
    EXPECT_TRUE(statement->CellNull(1, 1));
    EXPECT_EQ(statement->CellString(1, 2), "five");
    EXPECT_TRUE(statement->RowValid(2));
    // Row 3 still lies inside the set of three but received nothing from this fetch, so it counts
    // as not valid.
    EXPECT_FALSE(statement->RowValid(3));
    // These are the nearest rows outside 1 to 3. Accessors answer them with an empty value or a
    // null pointer and do not throw, so callers of CellValue and RowFlags must check for null.
    for (int outside : {0, 4}) {
        SCOPED_TRACE(outside);
        EXPECT_EQ(statement->RowStatus(outside), SQL_ROW_NOROW);
        EXPECT_EQ(statement->RowFlags(outside), nullptr);
        EXPECT_EQ(statement->CellString(1, outside), "");
        EXPECT_EQ(statement->CellValue(1, outside), nullptr);
    }
    // The result has two columns; an unknown column is answered just as mildly as an unknown row.
    EXPECT_EQ(statement->CellString(9, 1), "");
    EXPECT_EQ(statement->ColNullable(9), SQL_NULLABLE_UNKNOWN);
}

TEST_F(OdbcFetchTest, RowFlags) {
    THstmt* statement = Open("SELECT ID FROM T", SQL_CURSOR_STATIC, 2);
    ASSERT_TRUE(statement->FetchNext());
    *statement->RowFlags(1) = 0x0130;
    // The setter replaces only the bits that belong to row flags: 0x0130 becomes 0x0131, and
    // setting 0 later restores 0x0130. The other bits of the word survive both calls.
    statement->SetRowFlag(1, rfUpdate);
    EXPECT_EQ(*statement->RowFlags(1), 0x0131);
    EXPECT_EQ(statement->RowFlag(1), rfUpdate);
    statement->SetRowFlag(1, 0);
    EXPECT_EQ(*statement->RowFlags(1), 0x0130);
    // 0x0200 is not a row flag, so RowFlag reports rfDelete alone.
    statement->SetRowFlag(2, rfDelete | 0x0200);
    EXPECT_EQ(statement->RowFlag(2), rfDelete);
    ASSERT_TRUE(statement->FetchNext());
    EXPECT_EQ(statement->RowFlag(2), 0); // cleared at every fetch
}

TEST_F(OdbcFetchTest, TypedCells) {
    THstmt* statement = Open("SELECT ID, NAME, AMOUNT, DAY, AT, STAMP, NOTE FROM T ORDER BY ID");
    ASSERT_TRUE(statement->FetchNext());
    EXPECT_EQ(statement->ColInteger(1), 1);
    EXPECT_EQ(statement->ColSmallint(1), 1);
    EXPECT_EQ(statement->CellInt64(1, 1), 1);
    EXPECT_EQ(statement->ColString(2), "one");
    EXPECT_EQ(statement->ColType(3), SQL_C_DOUBLE);
    EXPECT_DOUBLE_EQ(statement->CellDouble(3, 1), 1.5);
    EXPECT_EQ(statement->ColInteger(3), 2); // 1.5 rounds to the even 2
    // The text has a blank where a negative number has its sign, so 1.5 and -2.25 come out equally
    // long, with sixteen decimals and a four-digit exponent.
    EXPECT_EQ(statement->ColString(3), " 1.5000000000000000E+0000");
    EXPECT_EQ(statement->ColString(4), "2004-03-07");
    EXPECT_EQ(statement->ColString(5), "09:05:00");
    // A date cell becomes midnight of that day, while a time cell below takes 1899-12-30 as its
    // day, the zero date of TDateTime.
    EXPECT_EQ(statement->CellTimestamp(4, 1), (TTimestampRec{2004, 3, 7, 0, 0, 0, 0}));
    EXPECT_EQ(statement->CellTimestamp(5, 1), (TTimestampRec{1899, 12, 30, 9, 5, 0, 0}));
    EXPECT_EQ(statement->CellTimestamp(6, 1), (TTimestampRec{2004, 3, 7, 9, 5, 0, 0}));
    EXPECT_TRUE(statement->ColIsBlob(7));
    EXPECT_EQ(statement->ColString(7), "first");
    EXPECT_EQ(statement->ColSize(7), 5);
    ASSERT_TRUE(statement->FetchNext());
    EXPECT_EQ(statement->ColString(3), "-2.2500000000000000E+0000");
    // NULL reads as an empty text, zero or a cleared timestamp, depending on the accessor, so only
    // ColNull tells it from a real value of that kind.
    for (int column : {4, 5, 6, 7}) {
        SCOPED_TRACE(column);
        EXPECT_TRUE(statement->ColNull(column));
        EXPECT_EQ(statement->ColString(column), "");
        EXPECT_EQ(statement->CellDouble(column, 1), 0);
        EXPECT_EQ(statement->CellTimestamp(column, 1), ClearTimestamp());
    }
    ASSERT_TRUE(statement->FetchNext());
    // The fraction counts billionths of a second, so .5 is 500000000.
    EXPECT_EQ(statement->CellTimestamp(6, 1), (TTimestampRec{2026, 12, 31, 23, 59, 59, 500000000}));
    // An empty long text has size 0 but is not NULL.
    EXPECT_FALSE(statement->ColNull(7));
    EXPECT_EQ(statement->ColSize(7), 0);
}

TEST_F(OdbcFetchTest, WritingCells) {
    THstmt* statement = Open("SELECT ID, NAME, AMOUNT, DAY, AT, STAMP, NOTE FROM T ORDER BY ID");
    ASSERT_TRUE(statement->FetchNext());
    // Trimming applies on writing too: five characters go in and the recorded size is 3.
    statement->SetColString(2, "abc  ");
    EXPECT_EQ(statement->ColSize(2), 3);
    EXPECT_EQ(statement->ColString(2), "abc");
    statement->SetColDouble(3, 0.1);
    // Compared exactly, since a double written to a double column must come back bit for bit,
    // without a detour through text.
    EXPECT_EQ(statement->CellDouble(3, 1), 0.1);
    EXPECT_EQ(statement->ColSize(3), 8);
    statement->SetColInteger(1, -7);
    EXPECT_EQ(statement->ColInteger(1), -7);
    // The same moment goes into three column types, and each keeps only the part it can hold: the
    // day, the time, or both with nine fraction digits.
    statement->SetColTimestamp(4, {2026, 3, 2, 14, 5, 9, 0});
    statement->SetColTimestamp(5, {2026, 3, 2, 14, 5, 9, 0});
    statement->SetColTimestamp(6, {2026, 3, 2, 14, 5, 9, 0});
    EXPECT_EQ(statement->ColString(4), "2026-03-02");
    EXPECT_EQ(statement->ColString(5), "14:05:09");
    EXPECT_EQ(statement->ColString(6), "2026-03-02 14:05:09.000000000");
    statement->SetColInteger(7, 5); // numeric setters leave long columns alone
    EXPECT_EQ(statement->ColString(7), "first");
    statement->SetColString(7, "memo text ");
    EXPECT_EQ(statement->ColString(7), "memo text");
    EXPECT_EQ(statement->ColSize(7), 9);
    TStringStream source("from a stream");
    // Replaces the whole long value with the stream's content.
    statement->SetColMemory(7, &source);
    EXPECT_EQ(statement->ColString(7), "from a stream");

    // Values that do not fit or do not parse are refused and change nothing.
    EXPECT_THROW(statement->SetColString(2, "eleven char"), EODBCUsage);
    // The refused text has 11 characters against the 10 of NAME.
    EXPECT_EQ(statement->ColString(2), "abc");
    // The whole text must be a number; the leading 12 is not taken on its own.
    EXPECT_THROW(statement->SetColString(1, "12x"), EConvertError);
    EXPECT_EQ(statement->ColInteger(1), -7);
    // A text of megabytes is named by its head.
    try {
        statement->SetColString(1, std::string(1'000'000, '9') + "x");
        ADD_FAILURE() << "converted";
    } catch (const EConvertError& error) {
        // The message quotes the first 60 characters and then an ellipsis, so its length does not
        // grow with the value.
        EXPECT_EQ(error.GetMessage(),
                  "'" + std::string(60, '9') + "...' is not a valid value for column ID.");
    }

    // Empty texts as NULL: always, or when the column is nullable (NAME is; ID, the key, is not).
    statement->SetEmptyStringToNull(enIfNullable);
    EXPECT_EQ(statement->ColNullable(2), SQL_NULLABLE);
    statement->SetColString(2, "");
    EXPECT_TRUE(statement->ColNull(2));
    statement->SetEmptyStringToNull(enNever);
    // The cell is NULL from the step before, so this also shows that writing an empty text clears
    // the NULL mark.
    statement->SetColString(2, "");
    EXPECT_FALSE(statement->ColNull(2));
    EXPECT_EQ(statement->ColSize(2), 0);
    statement->SetEmptyStringToNull(enAlways);
    statement->SetColString(2, "");
    EXPECT_TRUE(statement->ColNull(2));

    statement->SetStringTrimming(stTrimNone);
    statement->SetColString(2, " x ");
    EXPECT_EQ(statement->ColString(2), " x ");
}

TEST_F(OdbcFetchTest, LongColumns) {
    Run("CREATE TABLE B (ID integer, DATA long binary)");
    // The bytes repeat every 251, a prime, so pieces of a round size never start at the same point
    // of the pattern and a lost or swapped piece shows in the comparison.
    std::string bytes(70000, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i % 251);
    {
        auto* insert = NewStatement("INSERT INTO B VALUES (1, :data)");
        insert->Prepare();
        TMemoryStream stream;
        stream.WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
        insert->BindBlobParam(1, &stream, true);
        insert->Execute();
        insert->Free();
    }
    Run("INSERT INTO B VALUES (2, NULL)");
    THstmt* statement = NewStatement("SELECT ID, DATA FROM B ORDER BY ID");
    // With deferral, fetching a row leaves its long column unread until ColMemory asks for it.
    statement->SetBlobDeferral(true);
    statement->Execute();
    ASSERT_TRUE(statement->FetchNext());
    EXPECT_TRUE(statement->ColNull(2)); // not read yet
    // Reads the value now; the size and the NULL mark are reliable only from here on.
    TMemoryStream* data = statement->ColMemory(2);
    ASSERT_EQ(data->GetSize(), 70000);
    EXPECT_EQ(std::string(static_cast<char*>(data->GetMemory()), 70000), bytes);
    EXPECT_EQ(statement->ColSize(2), 70000);
    ASSERT_TRUE(statement->FetchNext());
    // The read is needed before the check, because an unread column also reports NULL.
    statement->ColMemory(2);
    EXPECT_TRUE(statement->ColNull(2));
}

TEST_F(OdbcFetchTest, LongValuesLargerThanTheBlobSizeArriveWholeInPieces) {
    // The driver hands a long value over in pieces of BlobSize bytes; a text piece needs one byte more
    // for its terminator. Lengths around the piece size and its multiples.
    Run("CREATE TABLE L (ID integer PRIMARY KEY, B long binary, M long varchar)");
    const auto bytes = [](int length, bool binary) {
        std::string value(static_cast<std::size_t>(length), '\0');
        for (int i = 0; i < length; ++i)
            value[static_cast<std::size_t>(i)] =
                binary ? static_cast<char>(i % 251) : static_cast<char>('a' + i % 26);
        return value;
    };
    // A length doubles as the row's ID, so the values must be distinct, and ascending to match the
    // ORDER BY below. 6500 bytes of binary take three full pieces of 2000 and one of 500.
    const int lengths[] = {1, 1999, 2000, 2001, 4000, 4001, 6500};
    auto* insert = NewStatement("INSERT INTO L VALUES (:id, :b, :m)");
    insert->Prepare();
    int id = 0;
    // Bound once by address: each Execute picks up what id holds at that moment, so id must
    // outlive the last one.
    insert->BindParam(1, SQL_C_SLONG, SQL_INTEGER, &id);
    for (int length : lengths) {
        id = length;
        TMemoryStream binary, text;
        for (auto [stream, value] : {std::pair{&binary, bytes(length, true)}, {&text, bytes(length, false)}})
            stream->WriteBuffer(value.data(), static_cast<std::int64_t>(value.size()));
        insert->BindBlobParam(2, &binary, true);
        insert->BindBlobParam(3, &text, false);
        insert->Execute();
    }
    THstmt* statement = Open("SELECT ID, B, M FROM L ORDER BY ID");
    // Takes effect although the statement is already executed, as long as it comes before the
    // first fetch.
    statement->SetBlobSize(2000);
    for (int length : lengths) {
        SCOPED_TRACE(length);
        ASSERT_TRUE(statement->FetchNext());
        ASSERT_EQ(statement->ColInteger(1), length);
        for (int column : {2, 3}) {
            SCOPED_TRACE(column);
            TMemoryStream* value = statement->ColMemory(column);
            // Compared inside EXPECT_TRUE so that a failure does not print thousands of bytes.
            EXPECT_TRUE(std::string(static_cast<const char*>(value->GetMemory()),
                                    static_cast<std::size_t>(value->GetSize())) ==
                        bytes(length, column == 2));
            EXPECT_EQ(statement->ColSize(column), length);
        }
    }
}

TEST_F(OdbcFetchTest, AValueLongerThanItsDescribedSizeArrivesWhole) {
    // The engine describes CONVERT(CHAR(4), ...) with size 4 but hands the value over whole:
    // five two-byte letters arrive as 10 bytes in a column described as 4.
    const std::string wide = "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9";
    Run("INSERT INTO T (ID, NAME) VALUES (6, '" + wide + "')");
    for (unsigned rowSetSize : {1u, 4u}) {
        SCOPED_TRACE(rowSetSize);
        THstmt* statement = Open("SELECT CONVERT(CHAR(4), NAME), ID FROM T WHERE ID >= 5 ORDER BY ID",
                                 SQL_CURSOR_STATIC, rowSetSize);
        ASSERT_TRUE(statement->FetchNext());
        // Rows 5 and 6 match the query. One at a time, the long value is row 1 of the second
        // fetch; in a set of four, it is row 2 of the first.
        const int row = rowSetSize == 1 ? 1 : 2;
        if (rowSetSize == 1) {
            ASSERT_TRUE(statement->FetchNext());
        }
        EXPECT_EQ(statement->CellString(1, row), wide);
        EXPECT_EQ(statement->CellSize(1, row), 10);
        // The neighbouring column, and below it the row before, must be untouched by the value
        // that outgrew its cell.
        EXPECT_EQ(statement->CellInteger(2, row), 6);
        if (rowSetSize > 1) {
            EXPECT_EQ(statement->CellString(1, 1), "five");
        }
        statement->Free();
    }
}

TEST_F(OdbcFetchTest, ColumnsByName) {
    THstmt* statement = Open("SELECT ID, NAME AS Label FROM T");
    // The lookup ignores case and goes by the alias, while ColNames keeps the spelling of the
    // query.
    EXPECT_EQ(statement->ColByName("label"), 2);
    EXPECT_EQ(statement->ColNames(), (std::vector<std::string>{"ID", "Label"}));
    try {
        statement->ColByName("Other");
        FAIL();
    } catch (const EODBCUsage& error) {
        EXPECT_STREQ(error.what(), "Identifier Other not found in result set.");
    }
    THstmt* insert = NewStatement("INSERT INTO T (ID) VALUES (10)");
    insert->Execute();
    // A statement without a result set has no columns, even after it was executed.
    EXPECT_EQ(insert->NumCols(), 0);
}

} // namespace
} // namespace odbc_test
