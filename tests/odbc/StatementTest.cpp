// Statements: named parameters, binding by every C type the layer uses, NULLs, parameter arrays,
// long data in pieces, events, and counting rows.

#include "platform/rtl/Streams.h"
#include "tests/odbc/OdbcFixture.h"

#include <cstring>
#include <sql.h>
#include <sqlext.h>

namespace odbc_test {
namespace {

using Rows = std::vector<std::vector<std::string>>;

// Exercises statements first without a connection, for their defaults and the parsing of named
// parameters, and then against a new database. A parameter test prepares a statement, binds its
// own variables by marker number, executes and reads the result back as text. Binding passes
// addresses, so those variables must stay alive until the statement has run. Statements from
// NewStatement belong to the fixture's root, and some tests free theirs early.
TEST(OdbcStatement, Defaults) {
    std::unique_ptr<THstmt, TObjectFree> statement(new THstmt(nullptr));
    EXPECT_TRUE(statement->GetSQLParsing());
    EXPECT_EQ(statement->GetConcurrencyType(), 1u);
    EXPECT_EQ(statement->GetCursorType(), 0u);
    EXPECT_EQ(statement->GetRowSetSize(), 1u);
    EXPECT_EQ(statement->GetBlobSize(), 32768);
    EXPECT_EQ(statement->GetBlobPlacement(), bpDetect);
    EXPECT_EQ(statement->GetEmptyStringToNull(), enNever);
    EXPECT_EQ(statement->GetStringTrimming(), stTrimTrailing);
    EXPECT_EQ(statement->GetRowCountMethod(), rcFunction);
    EXPECT_EQ(statement->GetNoRowsAffected(), TNoRowsAffected{nrByUpdate});
    // A size of 1000 is too small and is ignored without an error, leaving the old value, while
    // 2000 is accepted.
    statement->SetBlobSize(1000);
    EXPECT_EQ(statement->GetBlobSize(), 32768);
    statement->SetBlobSize(2000);
    EXPECT_EQ(statement->GetBlobSize(), 2000);
    // A row set has at least one row, so zero still gives 1.
    statement->SetRowSetSize(0);
    EXPECT_EQ(statement->GetRowSetSize(), 1u);
    try {
        statement->Execute();
        FAIL();
    } catch (const EODBCUsage& error) {
        // The statement has no name, which leaves the gap between "of" and "not" in the message.
        EXPECT_STREQ(error.what(), "Property Hdbc of  not set.");
    }
}

TEST(OdbcStatement, NamedParametersBecomeMarkers) {
    struct Case {
        const char* sql;
        const char* parsed;
        std::vector<std::string> names;
    };
    // Each token becomes one ? and adds one name, so a repeated :v gives two markers and two
    // entries. Text in single quotes is left alone, and a doubled quote does not end it. Double
    // quotes give no such protection: "a:b" becomes "a?" with the name b. A name may contain an
    // underscore, digits and @.
    const Case cases[] = {
        {"SELECT * FROM T WHERE A = :A AND B = 'x:y' AND C = :c_1",
         "SELECT * FROM T WHERE A = ? AND B = 'x:y' AND C = ?",
         {"A", "c_1"}},
        {"'It''s' = :p", "'It''s' = ?", {"p"}},
        {"INSERT INTO T VALUES (:id, :v, :v)", "INSERT INTO T VALUES (?, ?, ?)", {"id", "v", "v"}},
        {"SELECT \"a:b\" FROM T", "SELECT \"a?\" FROM T", {"b"}},
        {"SELECT ':x', '' FROM T WHERE @a=:@b", "SELECT ':x', '' FROM T WHERE @a=?", {"@b"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        std::unique_ptr<THstmt, TObjectFree> statement(new THstmt(nullptr));
        statement->SetSQL(c.sql);
        EXPECT_EQ(statement->ParseSQL(), c.parsed);
        EXPECT_EQ(statement->ParamNames(), c.names);
    }
    // A colon must be followed directly by a name. The end of the text or a blank after it is an
    // error.
    for (const char* bad : {"SELECT * FROM T WHERE A = :", "SELECT * FROM T WHERE A = : A"}) {
        SCOPED_TRACE(bad);
        std::unique_ptr<THstmt, TObjectFree> statement(new THstmt(nullptr));
        statement->SetSQL(bad);
        try {
            statement->ParseSQL();
            FAIL();
        } catch (const EODBCUsage& error) {
            EXPECT_STREQ(error.what(), "Invalid parameter token in SQL statement.");
        }
    }
    std::unique_ptr<THstmt, TObjectFree> statement(new THstmt(nullptr));
    // First and first differ only in case and the lookup ignores case, so FIRST matches markers 1
    // and 3 and the first one is returned.
    statement->SetSQL("SELECT :First, :second, :first");
    statement->ParamNames();
    EXPECT_EQ(statement->ParamByName("FIRST"), 1);
    EXPECT_EQ(statement->ParamByName("Second"), 2);
    try {
        statement->ParamByName("third");
        FAIL();
    } catch (const EODBCUsage& error) {
        // The message shows the name in upper case, not as the caller wrote it.
        EXPECT_STREQ(error.what(), "Token THIRD not found in SQL statement.");
    }
    // With parsing off, the text comes back unchanged and :kept is not replaced.
    statement->SetSQLParsing(false);
    statement->SetSQL("SELECT :kept");
    EXPECT_EQ(statement->ParseSQL(), "SELECT :kept");
}

// Adds nothing to the fixture but gives these tests a suite name of their own.
class OdbcStatementTest : public DatabaseTest {};

// One value per C type, written through a named parameter into a column and read back as text.
TEST_F(OdbcStatementTest, ParametersOfEveryCType) {
    struct Case {
        const char* declared;
        short cType;
        short sqlType;
        std::vector<char> value;
        const char* expected;
    };
    // Copies the value's bytes as they lie in memory, so values of different types fit in one
    // table and can be bound through a plain pointer.
    auto bytes = [](const auto& value) {
        std::vector<char> result(sizeof value);
        std::memcpy(result.data(), &value, sizeof value);
        return result;
    };
    // The extra 1 keeps the terminating zero. BindParam is given no length, so the text must mark
    // its own end.
    auto text = [](const char* value) { return std::vector<char>(value, value + std::strlen(value) + 1); };
    // The SQL type describes the parameter and need not match the column: 65535 is sent as
    // SQL_SMALLINT into an integer column, which has room for it. The timestamp's last field
    // counts nanoseconds, so 250000000 reads back as .250.
    const Case cases[] = {
        {"integer", SQL_C_SLONG, SQL_INTEGER, bytes(std::int32_t{-123456}), "-123456"},
        {"integer", SQL_C_ULONG, SQL_INTEGER, bytes(std::uint32_t{123456}), "123456"},
        {"integer", SQL_C_SSHORT, SQL_SMALLINT, bytes(std::int16_t{-12}), "-12"},
        {"integer", SQL_C_USHORT, SQL_SMALLINT, bytes(std::uint16_t{65535}), "65535"},
        {"numeric(10)", SQL_C_SBIGINT, SQL_BIGINT, bytes(std::int64_t{1234567890}), "1234567890"},
        {"integer", SQL_C_STINYINT, SQL_TINYINT, bytes(std::int8_t{-7}), "-7"},
        {"integer", SQL_C_BIT, SQL_BIT, bytes(std::uint8_t{1}), "1"},
        {"double", SQL_C_DOUBLE, SQL_DOUBLE, bytes(2.5), "2.5"},
        {"double", SQL_C_FLOAT, SQL_REAL, bytes(0.25f), "0.25"},
        {"varchar(20)", SQL_C_CHAR, SQL_VARCHAR, text("h\xC3\xA9llo"), "h\xC3\xA9llo"},
        {"date", SQL_C_TYPE_DATE, SQL_TYPE_DATE, bytes(TDateRec{2004, 3, 7}), "2004-03-07"},
        {"time", SQL_C_TYPE_TIME, SQL_TYPE_TIME, bytes(TTimeRec{9, 5, 1}), "09:05:01"},
        {"timestamp", SQL_C_TYPE_TIMESTAMP, SQL_TYPE_TIMESTAMP,
         bytes(TTimestampRec{2004, 3, 7, 9, 5, 1, 250000000}), "2004-03-07 09:05:01.250"},
    };
    int id = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.declared + std::string(" from C type ") + std::to_string(c.cType));
        // Each case gets its own table, P1, P2 and so on, because the column type differs from
        // case to case.
        ++id;
        Run("CREATE TABLE P" + std::to_string(id) + " (V " + c.declared + ")");
        auto* insert = NewStatement("INSERT INTO P" + std::to_string(id) + " (V) VALUES (:Value)");
        insert->Prepare();
        // A copy, because the cases are const and the binding takes a pointer to writable data. It
        // lives until the end of the round, after Execute.
        std::vector<char> value = c.value;
        // The SQL says :Value and the lookup says "value", which works because case is ignored.
        insert->BindParam(insert->ParamByName("value"), c.cType, c.sqlType, value.data());
        insert->Execute();
        EXPECT_EQ(insert->NumRowsAffected(), 1);
        // The engine formats the value, so one text comparison serves all the types.
        EXPECT_EQ(Query("SELECT CAST(V AS varchar(40)) FROM P" + std::to_string(id)), Rows{{c.expected}});
    }
}

TEST_F(OdbcStatementTest, NullsAndRepeatedNames) {
    Run("CREATE TABLE T (ID numeric(10), A varchar(10), B varchar(10))");
    auto* insert = NewStatement("INSERT INTO T (ID, A, B) VALUES (:id, :v, :v)");
    insert->Prepare();
    std::int32_t id = 1;
    char value[] = "same";
    insert->BindParam(1, SQL_C_SLONG, SQL_INTEGER, &id);
    // A name used twice still has two markers, and each is bound by itself. That lets the second
    // row treat them differently.
    insert->BindParam(2, SQL_C_CHAR, SQL_VARCHAR, value);
    insert->BindParam(3, SQL_C_CHAR, SQL_VARCHAR, value);
    insert->Execute();
    // The binding holds the variable's address, so the next Execute sends 2 without binding again.
    id = 2;
    insert->SetParamSize(2, -1);                            // NULL by its length
    insert->BindParam(3, SQL_C_CHAR, SQL_VARCHAR, nullptr); // NULL by having no value
    insert->Execute();
    // The numeric column reads back in exponent form with a leading blank. The match must be
    // exact, since Query trims nothing.
    EXPECT_EQ(Query("SELECT ID, A, B FROM T ORDER BY ID"),
              (Rows{{" 1.0000000000000000E+0000", "same", "same"},
                    {" 2.0000000000000000E+0000", "<null>", "<null>"}}));
}

TEST_F(OdbcStatementTest, ParameterArraysInsertOneRowPerElement) {
    Run("CREATE TABLE T (ID integer)");
    auto* insert = NewStatement("INSERT INTO T VALUES (:id)");
    insert->Prepare();
    std::int32_t ids[3] = {7, 8, 9};
    // The third argument is the number of elements, so a single Execute inserts 7, 8 and 9 as
    // three rows.
    insert->BindParamMain(1, SQL_C_SLONG, 3, SQL_NULLABLE, 0, 10, SQL_INTEGER, ids);
    insert->Execute();
    EXPECT_EQ(Query("SELECT ID FROM T ORDER BY ID"), (Rows{{"7"}, {"8"}, {"9"}}));
    try {
        // Long data cannot be bound as an array. The call is refused while binding, before
        // anything is executed.
        insert->BindParamMain(2, SQL_C_CHAR, 2, SQL_NULLABLE, 0, 100, SQL_LONGVARCHAR, ids);
        FAIL();
    } catch (const EODBCUsage& error) {
        EXPECT_STREQ(error.what(), "Cannot insert bulk blobs.");
    }
}

TEST_F(OdbcStatementTest, LongDataInPieces) {
    Run("CREATE TABLE T (ID integer, B long binary, M long varchar)");
    TMemoryStream binary;
    std::vector<char> bytes(70000);
    // Since 7 and 256 share no factor, the pattern runs through all 256 byte values. It includes
    // zeros, which would cut the data short if it were handled as text.
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i * 7);
    binary.WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
    TMemoryStream memo;
    const std::string text(5000, 'm');
    memo.WriteBuffer(text.data(), static_cast<std::int64_t>(text.size()));

    for (TBlobPlacement placement : {bpByParts, bpByExec, bpDetect}) {
        SCOPED_TRACE(placement);
        // Leaves the table with just the row of this round, so the select below cannot read an
        // earlier one.
        Run("DELETE FROM T");
        auto* insert = NewStatement("INSERT INTO T VALUES (1, :b, :m)");
        insert->SetBlobPlacement(placement);
        // Both values are larger than this, so neither fits in one piece: 70000 bytes make 35
        // pieces of 2000, and 5000 bytes make two full pieces and one of 1000.
        insert->SetBlobSize(2000);
        insert->Prepare();
        // The last argument tells binary data from text: true for the long binary column, false
        // for the long varchar one.
        insert->BindBlobParam(1, &binary, true);
        insert->BindBlobParam(2, &memo, false);
        EXPECT_EQ(insert->GetParamSize(1), 70000);
        insert->Execute();

        auto* select = NewStatement("SELECT B, M FROM T");
        // The column is still more than twice this size, so reading it back also takes more than
        // one buffer.
        select->SetBlobSize(32768);
        select->Execute();
        ASSERT_TRUE(select->FetchNext());
        TMemoryStream* read = select->ColMemory(1);
        // ASSERT, because the comparison below reads 70000 bytes and must not run on a shorter
        // stream.
        ASSERT_EQ(read->GetSize(), 70000);
        EXPECT_EQ(std::memcmp(read->GetMemory(), bytes.data(), bytes.size()), 0);
        EXPECT_EQ(select->ColSize(1), 70000);
        EXPECT_EQ(select->ColString(2), text);
        // Frees both statements before the next round deletes the rows. Otherwise root would keep
        // them until TearDown.
        insert->Free();
        select->Free();
    }

    // An empty stream is written as NULL.
    TMemoryStream empty;
    auto* insert = NewStatement("INSERT INTO T VALUES (2, :b, NULL)");
    insert->Prepare();
    insert->BindBlobParam(1, &empty, true);
    // A length of -1 marks NULL, the same value that NullsAndRepeatedNames sets by hand.
    EXPECT_EQ(insert->GetParamSize(1), -1);
    insert->Execute();
    EXPECT_EQ(Query("SELECT Count(*) FROM T WHERE B IS NULL"), Rows{{"1"}});
}

TEST_F(OdbcStatementTest, EventsInOrder) {
    Run("CREATE TABLE T (ID integer)");
    Run("INSERT INTO T VALUES (1)");
    auto* statement = NewStatement("SELECT ID FROM T");
    std::vector<std::string> log;
    // Builds one handler per event. The log is captured by reference so that all handlers append
    // to the same list, and the label by value because it is a parameter of the outer lambda.
    auto note = [&](const char* what) { return [&log, what](TObject*) { log.push_back(what); }; };
    statement->BeforePrepare = note("before prepare");
    statement->AfterPrepare = note("after prepare");
    statement->BeforeExecute = note("before execute");
    statement->AfterExecute = note("after execute");
    statement->BeforeFetch = note("before fetch");
    statement->AfterFetch = note("after fetch");
    // Prepares at once. The later Execute finds the statement prepared, so the two prepare events
    // are logged a single time.
    statement->SetPrepared(true);
    EXPECT_TRUE(statement->GetPrepared());
    statement->Execute();
    EXPECT_TRUE(statement->GetExecuted());
    EXPECT_TRUE(statement->FetchNext());
    EXPECT_FALSE(statement->FetchNext()); // past the end: no AfterFetch
    // The count belongs to the latest fetch, which found nothing, and not to the whole result.
    EXPECT_EQ(statement->NumRowsFetched(), 0u);
    EXPECT_EQ(log,
              (std::vector<std::string>{"before prepare", "after prepare", "before execute", "after execute",
                                        "before fetch", "after fetch", "before fetch"}));
    // New SQL makes the earlier preparation and result invalid, so both states are reset.
    statement->SetSQL("SELECT 2");
    EXPECT_FALSE(statement->GetPrepared());
    EXPECT_FALSE(statement->GetExecuted());
}

TEST_F(OdbcStatementTest, CountingRows) {
    Run("CREATE TABLE T (A integer, X integer)");
    // X holds 1, 1, 2 and NULL, so X = 1 matches two rows and grouping by X gives three groups, as
    // NULL forms one of its own.
    Run("INSERT INTO T VALUES (1, 1); INSERT INTO T VALUES (2, 1); INSERT INTO T VALUES (3, 2); "
        "INSERT INTO T VALUES (4, NULL)");
    struct Case {
        TRowCountMethod method;
        unsigned cursorType;
        const char* sql;
        int count;
    };
    // The counts follow from those rows. The UNION gives 1, 2 and a single 9, because duplicates
    // are removed, so 3. The case with a nested SELECT has two FROMs, and its count of 2 must come
    // from the outer one.
    const Case cases[] = {
        {rcFunction, SQL_CURSOR_STATIC, "SELECT A FROM T WHERE X = :X", 2},
        {rcFunction, SQL_CURSOR_FORWARD_ONLY, "SELECT A FROM T WHERE X = :X",
         2}, // -1 from the driver: derived
        {rcSelect, SQL_CURSOR_FORWARD_ONLY, "SELECT A, X\nFROM T\nWHERE X = :X\nORDER BY A", 2},
        {rcSelect, SQL_CURSOR_FORWARD_ONLY, "SELECT A FROM T WHERE X = :X UNION SELECT 9 FROM T", 3},
        {rcSelect, SQL_CURSOR_FORWARD_ONLY, "SELECT X, Count(*) FROM T GROUP BY X HAVING Count(*) > 0", 3},
        {rcTraverse, SQL_CURSOR_FORWARD_ONLY, "SELECT A FROM T WHERE X = :X", 2},
        {rcSelect, SQL_CURSOR_FORWARD_ONLY, "SELECT (SELECT Max(A) FROM T) FROM T WHERE X = :X", 2},
        // One aggregate row tells the ways apart: the derived COUNT sees the two matching rows,
        // traversal the single result row. Any white space around FROM must still derive.
        {rcSelect, SQL_CURSOR_FORWARD_ONLY, "SELECT Max(A)\nFROM T\nWHERE X = :X", 2},
        {rcSelect, SQL_CURSOR_FORWARD_ONLY, "SELECT Max(A)\r\nFROM T WHERE X = :X", 2},
        {rcSelect, SQL_CURSOR_FORWARD_ONLY, "SELECT Max(A)\tFROM\tT WHERE X = :X", 2},
        {rcTraverse, SQL_CURSOR_FORWARD_ONLY, "SELECT Max(A)\nFROM T\nWHERE X = :X", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        auto* statement = NewStatement(c.sql);
        statement->SetRowCountMethod(c.method);
        statement->SetCursorType(c.cursorType);
        statement->Prepare();
        // Must outlive RowCount as well as Execute, because a derived count has the same :X
        // condition and needs its value again.
        std::int32_t x = 1;
        // The GROUP BY case has no parameters, so there is nothing to bind.
        if (!statement->ParamNames().empty()) statement->BindParam(1, SQL_C_SLONG, SQL_INTEGER, &x);
        statement->Execute();
        EXPECT_EQ(statement->RowCount(), c.count);
        statement->Free();
    }
    auto* custom = NewStatement("SELECT A FROM T");
    custom->SetRowCountMethod(rcCustom);
    // The table holds four rows, so 42 can come only from the event.
    custom->OnRowCount = [](TObject*) { return 42; };
    custom->Execute();
    EXPECT_EQ(custom->RowCount(), 42);
}

} // namespace
} // namespace odbc_test

namespace odbc_test {
namespace {

TEST_F(OdbcStatementTest, AsynchronousExecutionAndBindingByName) {
    Run("CREATE TABLE T (ID integer, NAME varchar(10))");
    auto* insert = NewStatement("INSERT INTO T VALUES (:id, :name)");
    insert->SetExecAsync(true); // the driver answers synchronously; the mode is off again after
    // Binding by name changes nothing for the caller here: the parameters are still bound by
    // marker number, 1 for :id and 2 for :name.
    insert->SetBindByName(true);
    insert->Prepare();
    std::int32_t id = 5;
    char name[] = "five";
    insert->BindParam(1, SQL_C_SLONG, SQL_INTEGER, &id);
    insert->BindParam(2, SQL_C_CHAR, SQL_VARCHAR, name);
    insert->Execute();
    // Checked after Execute, when the request for asynchronous execution must no longer be in
    // force.
    EXPECT_FALSE(insert->GetAsyncMode());
    EXPECT_EQ(Query("SELECT ID, NAME FROM T"), (Rows{{"5", "five"}}));
}

} // namespace
} // namespace odbc_test
