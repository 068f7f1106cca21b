// Statements through the driver: parameters of every C type the layer binds, described from the
// statement's analysis; values read back in every C type; data at execution; errors and truncation.

#include "tests/engine/driver/OdbcSession.h"

#include <cstring>
#include <sqlite3.h>

namespace vemra::test {
namespace {

// Runs SQL through the ODBC calls against a table called Slot and checks return codes,
// diagnostics, and the values stored or fetched. SetUp creates Slot before each test body. A test
// usually takes a statement from Prepared, binds its own variables by address, executes, and
// compares the rows that Query returns as text. Binding is deferred: SQLExecute reads a variable
// as it stands then, so tests change a variable and execute again. The tests on schema changes
// share codeInsert and its buffers: PrepareCodeInsert must run first, as it creates the table Code
// that RecreateCode drops.
class StatementTest : public DatabaseTest {
protected:
    // The base class sets up first, because Run already needs a database to work on. Apart from
    // the key, only name is NOT NULL, so an insert in the tests has to give id and name and may
    // leave out the rest.
    void SetUp() override {
        DatabaseTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(Run("CREATE TABLE Slot (id numeric(10) PRIMARY KEY, name char(30) NOT NULL, "
                                    "note varchar(10), day date, at time, stamp timestamp, rate double, "
                                    "count integer, memo long varchar)"));
    }

    // Prepares a text on a new statement that the test owns.
    std::unique_ptr<Statement> Prepared(const std::string& sql) {
        // Each call makes a separate statement, so a test can hold several prepared texts at once
        // without one replacing another.
        auto statement = std::make_unique<Statement>(connection);
        // SQL_NTS lets the call find the end of the text by its terminator. The casts are there
        // because the ODBC prototype takes a non-const pointer to unsigned characters.
        const SQLRETURN result = SQLPrepare(
            statement->Handle(), reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql.c_str())), SQL_NTS);
        // A non-fatal check, since gtest's ASSERT macros cannot be used in a function that returns
        // a value. A failed prepare is reported with its diagnostics and the statement is still
        // returned, so the test goes on and may fail again later.
        EXPECT_TRUE(SQL_SUCCEEDED(result))
            << sql << ": " << DescribeDiagnostics(SQL_HANDLE_STMT, statement->Handle());
        return statement;
    }

    // INSERT INTO Code (id, code), Code's code an integer, prepared with codeId bound to the id and the
    // text "007" to the code.
    void PrepareCodeInsert() {
        // The table has to exist before the insert that names it is prepared. The assertion leaves
        // the helper if the creation fails; callers wrap the helper in the same macro so that they
        // stop too.
        ASSERT_NO_FATAL_FAILURE(Run("CREATE TABLE Code (id numeric(10) PRIMARY KEY, code integer)"));
        codeInsert = Prepared("INSERT INTO Code (id, code) VALUES (?, ?)");
        SQLHSTMT handle = codeInsert->Handle();
        // The buffers are fixture members, not locals, because the addresses bound here are read
        // at each later SQLExecute, after this helper has returned. A test raises codeId and
        // executes again with no new binding.
        ODBC_OK(SQL_HANDLE_STMT, handle,
                SQLBindParameter(handle, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_NUMERIC, 10, 0, &codeId, 0,
                                 &codeIdLength));
        // The code is sent as text although the column is an integer. That makes the column's
        // current type visible in what is stored: 7 in an integer column, 007 in a character one.
        ODBC_OK(SQL_HANDLE_STMT, handle,
                SQLBindParameter(handle, 2, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 10, 0, codeText,
                                 sizeof codeText, &codeTextLength));
    }
    // Code made again, by a connection, with its code of another type.
    static void RecreateCode(const Connection& by, const char* type) {
        // The connection is a parameter so that a test can choose whether the change comes from
        // the connection that owns codeInsert or from another.
        Statement recreate(by);
        // Dropping the table also drops its rows, so after the next execution of codeInsert a
        // query on Code finds just the one new row.
        ODBC_OK(SQL_HANDLE_STMT, recreate.Handle(),
                recreate.ExecDirect(std::string("DROP TABLE Code; CREATE TABLE Code (id numeric(10) PRIMARY "
                                                "KEY, code ") +
                                    type + ")"));
    }

    // Empty until PrepareCodeInsert fills it. The fixture owns it so that the prepared statement
    // outlives the helper and can meet schema changes made later in the test.
    std::unique_ptr<Statement> codeInsert;
    // Key of the next row. Tests raise it before each further execution, since id is the primary
    // key.
    SQLINTEGER codeId = 0;
    char codeText[4] = "007";
    // Zero is enough for the integer, whose size follows from its C type; the variable is there to
    // be bound as the indicator. SQL_NTS tells the driver that the text ends at its terminator.
    SQLLEN codeIdLength = 0, codeTextLength = SQL_NTS;
};

// Nothing is bound in this test: the types must come from preparing the text alone, for markers in
// a VALUES list and for markers in comparisons.
TEST_F(StatementTest, DescribeParamAnswersTheColumnsTypes) {
    auto statement = Prepared(
        "INSERT INTO Slot (id, name, note, day, at, stamp, rate, count) VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
    // What is expected of one marker. Numbers count from 1, as ODBC counts parameters, and a size
    // of 0 means that the size is not compared.
    struct Case {
        SQLUSMALLINT number;
        SQLSMALLINT type;
        SQLULEN size;
    };
    // The order follows the column list of the INSERT, not the table: memo is left out, so count
    // is marker 8. Sizes are given where the column declares one: numeric(10), char(30) and
    // varchar(10).
    const Case cases[] = {{1, SQL_NUMERIC, 10},  {2, SQL_CHAR, 30},     {3, SQL_VARCHAR, 10},
                          {4, SQL_TYPE_DATE, 0}, {5, SQL_TYPE_TIME, 0}, {6, SQL_TYPE_TIMESTAMP, 0},
                          {7, SQL_DOUBLE, 0},    {8, SQL_INTEGER, 0}};
    SQLSMALLINT count = 0;
    ODBC_OK(SQL_HANDLE_STMT, statement->Handle(), SQLNumParams(statement->Handle(), &count));
    EXPECT_EQ(count, 8);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        SQLSMALLINT type = 0, digits = -1, nullable = -1;
        SQLULEN size = 0;
        ODBC_OK(SQL_HANDLE_STMT, statement->Handle(),
                SQLDescribeParam(statement->Handle(), c.number, &type, &size, &digits, &nullable));
        EXPECT_EQ(type, c.type);
        if (c.size) {
            EXPECT_EQ(size, c.size);
        }
    }
    // Here a marker has no target column and takes its type from the column it is compared with:
    // day gives a date, id a numeric.
    auto compared = Prepared("SELECT name FROM Slot WHERE day = ? AND id > ?");
    SQLSMALLINT type = 0;
    // The null pointers leave out the outputs for size, digits and nullability; only the type is
    // asked for.
    ODBC_OK(SQL_HANDLE_STMT, compared->Handle(),
            SQLDescribeParam(compared->Handle(), 1, &type, nullptr, nullptr, nullptr));
    EXPECT_EQ(type, SQL_TYPE_DATE);
    ODBC_OK(SQL_HANDLE_STMT, compared->Handle(),
            SQLDescribeParam(compared->Handle(), 2, &type, nullptr, nullptr, nullptr));
    EXPECT_EQ(type, SQL_NUMERIC);
}

// Binds a different mix of C type and SQL type to each of eight markers, executes twice, and
// compares both rows in one query at the end.
TEST_F(StatementTest, ParametersOfEveryCTypeArriveAsWritten) {
    auto statement = Prepared(
        "INSERT INTO Slot (id, name, note, day, at, stamp, rate, count) VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
    SQLHSTMT handle = statement->Handle();
    SQLINTEGER id = 7;
    char name[] = "Ops";
    SQLWCHAR note[] = {u'n', u'\u00f6', u't', u'e', 0}; // a UTF-16 text, as pyodbc sends it
    SQL_DATE_STRUCT day{2004, 3, 7};
    SQL_TIMESTAMP_STRUCT at{1899, 12, 30, 9, 5, 30, 0}; // a timestamp into a TIME column keeps its time
    // The last field counts billionths of a second, so 250000000 is a quarter of a second and
    // reads back as .250.
    SQL_TIMESTAMP_STRUCT stamp{2004, 3, 7, 9, 5, 0, 250000000};
    double rate = 1.5;
    SQLSMALLINT count = -12;
    // Lengths are in bytes even for wide text: four characters times the size of SQLWCHAR, without
    // the terminating zero. The variable fixed serves as the indicator of each parameter whose C
    // type fixes its size.
    SQLLEN nts = SQL_NTS, noteLength = 4 * sizeof(SQLWCHAR), fixed = 0;
    ODBC_OK(SQL_HANDLE_STMT, handle,
            SQLBindParameter(handle, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_NUMERIC, 10, 0, &id, 0, &fixed));
    // The column is char(30), yet the text is expected back as plain Ops, without padding to 30
    // characters.
    ODBC_OK(
        SQL_HANDLE_STMT, handle,
        SQLBindParameter(handle, 2, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_CHAR, 30, 0, name, sizeof name, &nts));
    ODBC_OK(SQL_HANDLE_STMT, handle,
            SQLBindParameter(handle, 3, SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_WVARCHAR, 10, 0, note, sizeof note,
                             &noteLength));
    ODBC_OK(
        SQL_HANDLE_STMT, handle,
        SQLBindParameter(handle, 4, SQL_PARAM_INPUT, SQL_C_TYPE_DATE, SQL_TYPE_DATE, 10, 0, &day, 0, &fixed));
    ODBC_OK(SQL_HANDLE_STMT, handle,
            SQLBindParameter(handle, 5, SQL_PARAM_INPUT, SQL_C_TYPE_TIMESTAMP, SQL_TYPE_TIME, 8, 0, &at, 0,
                             &fixed));
    // The size 23 is the length of the written form with three decimals, as in 2004-03-07
    // 09:05:00.250, and 3 is the number of those decimals.
    ODBC_OK(SQL_HANDLE_STMT, handle,
            SQLBindParameter(handle, 6, SQL_PARAM_INPUT, SQL_C_TYPE_TIMESTAMP, SQL_TYPE_TIMESTAMP, 23, 3,
                             &stamp, 0, &fixed));
    ODBC_OK(SQL_HANDLE_STMT, handle,
            SQLBindParameter(handle, 7, SQL_PARAM_INPUT, SQL_C_DOUBLE, SQL_DOUBLE, 15, 0, &rate, 0, &fixed));
    // A 16-bit value going into a wider integer column. It is negative, so the sign has to survive
    // the widening.
    ODBC_OK(
        SQL_HANDLE_STMT, handle,
        SQLBindParameter(handle, 8, SQL_PARAM_INPUT, SQL_C_SSHORT, SQL_INTEGER, 10, 0, &count, 0, &fixed));
    ODBC_OK(SQL_HANDLE_STMT, handle, SQLExecute(handle));
    SQLLEN rows = 0;
    ODBC_OK(SQL_HANDLE_STMT, handle, SQLRowCount(handle, &rows));
    EXPECT_EQ(rows, 1);

    // The same statement again with other values, and a NULL.
    id = 8;
    // SQL_NULL_DATA in the indicator makes the value NULL whatever the buffer holds, so the note
    // text can stay bound.
    SQLLEN null = SQL_NULL_DATA;
    // Only parameter 3 is bound again. The other seven keep their bindings from the first run, and
    // the new id is picked up through the address already bound.
    ODBC_OK(SQL_HANDLE_STMT, handle,
            SQLBindParameter(handle, 3, SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_WVARCHAR, 10, 0, note, sizeof note,
                             &null));
    ODBC_OK(SQL_HANDLE_STMT, handle, SQLExecute(handle));

    // The wide ö comes back as the two UTF-8 bytes c3 b6, and Query shows a NULL as <null>. The
    // second row differs from the first in its id and its note alone.
    EXPECT_EQ(
        Query("SELECT id, name, note, day, at, stamp, rate, count FROM Slot ORDER BY id"),
        (std::vector<std::vector<std::string>>{
            {"7", "Ops", "n\xc3\xb6te", "2004-03-07", "09:05:30", "2004-03-07 09:05:00.250", "1.5", "-12"},
            {"8", "Ops", "<null>", "2004-03-07", "09:05:30", "2004-03-07 09:05:00.250", "1.5", "-12"}}));
}

// The time of day is dropped, not rounded: 23:59 on 31 December must stay on that day and not move
// to 1 January.
TEST_F(StatementTest, TimestampIntoDateKeepsTheDate) {
    auto statement = Prepared("INSERT INTO Slot (id, name, day) VALUES (1, 'x', ?)");
    SQL_TIMESTAMP_STRUCT stamp{2010, 12, 31, 23, 59, 0, 0};
    SQLLEN fixed = 0;
    ODBC_OK(SQL_HANDLE_STMT, statement->Handle(),
            SQLBindParameter(statement->Handle(), 1, SQL_PARAM_INPUT, SQL_C_TYPE_TIMESTAMP, SQL_TYPE_DATE, 10,
                             0, &stamp, 0, &fixed));
    ODBC_OK(SQL_HANDLE_STMT, statement->Handle(), SQLExecute(statement->Handle()));
    EXPECT_EQ(Query("SELECT day FROM Slot"), (std::vector<std::vector<std::string>>{{"2010-12-31"}}));
}

// One row is read many times over. The columns in the lambda's SELECT are numbered id 1, name 2,
// day 3, at 4, stamp 5, rate 6 and count 7, and the calls below use those numbers.
TEST_F(StatementTest, ValuesComeOutInEveryCType) {
    Run("INSERT INTO Slot (id, name, day, at, stamp, rate, count) VALUES (42, 'Ops', '2004-03-07', "
        "'09:05:30', "
        "'2004-03-07 09:05:00', 2.5, 300)");
    // Reads one column of the row into a buffer of a C type; a fixed-size value is handed out once per
    // row, so each case reads its row afresh.
    auto read = [&](SQLUSMALLINT column, SQLSMALLINT cType, void* target, SQLLEN capacity) {
        // The statement is local to the lambda, so its cursor goes away with it and the next call
        // starts on a fresh row.
        Statement statement(connection);
        ODBC_OK(SQL_HANDLE_STMT, statement.Handle(),
                statement.ExecDirect("SELECT id, name, day, at, stamp, rate, count FROM Slot"));
        ODBC_OK(SQL_HANDLE_STMT, statement.Handle(), SQLFetch(statement.Handle()));
        SQLLEN indicator = 0;
        ODBC_OK(SQL_HANDLE_STMT, statement.Handle(),
                SQLGetData(statement.Handle(), column, cType, target, capacity, &indicator));
        // Asking again for a column that was handed over whole must give SQL_NO_DATA, not the
        // value a second time. This holds for the text read as binary too.
        EXPECT_EQ(SQLGetData(statement.Handle(), column, cType, target, capacity, &indicator), SQL_NO_DATA);
    };
    SQLBIGINT big = 0;
    // A capacity of 0 is fine for C types of fixed size, as ODBC ignores the buffer length for
    // them and writes the full size of the type. The target must therefore be a variable of
    // exactly that type.
    read(1, SQL_C_SBIGINT, &big, 0);
    EXPECT_EQ(big, 42);
    SQLINTEGER whole = 0;
    read(7, SQL_C_LONG, &whole, 0);
    EXPECT_EQ(whole, 300);
    SQLSMALLINT small = 0;
    read(1, SQL_C_SHORT, &small, 0);
    EXPECT_EQ(small, 42);
    double number = 0;
    read(6, SQL_C_DOUBLE, &number, 0);
    EXPECT_EQ(number, 2.5);
    float single = 0;
    read(6, SQL_C_FLOAT, &single, 0);
    EXPECT_EQ(single, 2.5f);
    // A date as a double is its days since 30 Dec 1899.
    read(3, SQL_C_DOUBLE, &number, 0);
    // 1 January 2004 is day 37987; adding 31 for January, 29 for February in a leap year and 6
    // more days in March gives 38053.
    EXPECT_EQ(number, 38053.0);
    SQL_DATE_STRUCT day{};
    read(3, SQL_C_TYPE_DATE, &day, 0);
    EXPECT_EQ(day.year, 2004);
    EXPECT_EQ(day.month, 3);
    EXPECT_EQ(day.day, 7);
    SQL_TIME_STRUCT time{};
    read(4, SQL_C_TYPE_TIME, &time, 0);
    EXPECT_EQ(time.hour, 9);
    EXPECT_EQ(time.minute, 5);
    EXPECT_EQ(time.second, 30);
    SQL_TIMESTAMP_STRUCT stamp{};
    read(5, SQL_C_TYPE_TIMESTAMP, &stamp, 0);
    EXPECT_EQ(stamp.year, 2004);
    EXPECT_EQ(stamp.hour, 9);
    EXPECT_EQ(stamp.minute, 5);
    // SQL_C_DEFAULT follows the column: a date column gives a date record.
    SQL_DATE_STRUCT defaultDay{};
    read(3, SQL_C_DEFAULT, &defaultDay, sizeof defaultDay);
    EXPECT_EQ(defaultDay.day, 7);
    // SQL_ARD_TYPE takes the C type the column is bound as.
    {
        Statement statement(connection);
        SQL_DATE_STRUCT bound{}, got{};
        SQLLEN indicator = 0;
        // The column is bound before the statement is executed, and that binding is where
        // SQL_ARD_TYPE finds its C type. SQLFetch fills bound, and SQLGetData then reads the same
        // column into got.
        ODBC_OK(SQL_HANDLE_STMT, statement.Handle(),
                SQLBindCol(statement.Handle(), 3, SQL_C_TYPE_DATE, &bound, 0, &indicator));
        ODBC_OK(SQL_HANDLE_STMT, statement.Handle(), statement.ExecDirect("SELECT id, name, day FROM Slot"));
        ODBC_OK(SQL_HANDLE_STMT, statement.Handle(), SQLFetch(statement.Handle()));
        ODBC_OK(SQL_HANDLE_STMT, statement.Handle(),
                SQLGetData(statement.Handle(), 3, SQL_ARD_TYPE, &got, sizeof got, &indicator));
        EXPECT_EQ(got.year, 2004);
        EXPECT_EQ(got.month, 3);
        EXPECT_EQ(got.day, 7);
        // For a fixed-size type the indicator holds the size of the record written.
        EXPECT_EQ(indicator, static_cast<SQLLEN>(sizeof got));
    }
    // Binary data carries no terminator, so the check takes exactly three bytes instead of
    // treating the buffer as a C string.
    char text[8] = {};
    read(2, SQL_C_BINARY, text, sizeof text);
    EXPECT_EQ(std::string(text, 3), "Ops");
}

// The row is fetched without trouble, as nothing is bound. The failure belongs to SQLGetData,
// where the C type is first named.
TEST_F(StatementTest, OutOfRangeConversionIsAnError) {
    Run("INSERT INTO Slot (id, name, count) VALUES (1, 'x', 70000)");
    Statement statement(connection);
    ODBC_OK(SQL_HANDLE_STMT, statement.Handle(), statement.ExecDirect("SELECT count FROM Slot"));
    ODBC_OK(SQL_HANDLE_STMT, statement.Handle(), SQLFetch(statement.Handle()));
    SQLSMALLINT small = 0;
    SQLLEN indicator = 0;
    // 70000 does not fit a 16-bit integer, whose largest value is 32767. SQLSTATE 22003 means a
    // numeric value out of range; a silent cut would have given 4464.
    EXPECT_EQ(SQLGetData(statement.Handle(), 1, SQL_C_SSHORT, &small, 0, &indicator), SQL_ERROR);
    EXPECT_EQ(statement.Errors().at(0).state, "22003");
}

// A day outside 0001-01-01 to 9999-12-31 reaching a date or timestamp record is refused as the engine
// refuses such dates elsewhere, bound or read with SQLGetData, never written wrapped into the record's
// 16-bit year; the last and the first day come out whole. The engine refuses such a day written into a
// date or timestamp column, but a file written before that may hold one: put there through SQLite.
TEST_F(StatementTest, DaysOutsideTheCalendarAreRefusedByDateRecords) {
    // One stored number and how it should come out. The column decides whether a plain double or a
    // real date or timestamp column is converted.
    struct Case {
        const char* what;
        const char* column;
        double days; // since 30 Dec 1899
        SQLSMALLINT cType;
        int year; // 0: refused
    };
    // Day 2958465 is 9999-12-31 and day -693593 is 0001-01-01, so 2958466 and -693594 are the
    // nearest refused days. 2958465.75 is 18:00 on the last day and still belongs to it.
    const Case cases[] = {
        {"number past 9999 as a date", "rate", 2958466, SQL_C_TYPE_DATE, 0},
        {"number far past 9999 as a date", "rate", 1e9, SQL_C_TYPE_DATE, 0},
        {"number past 9999 as a timestamp", "rate", 2958466.5, SQL_C_TYPE_TIMESTAMP, 0},
        {"number before 0001 as a date", "rate", -693594, SQL_C_TYPE_DATE, 0},
        {"number far before 0001 as a timestamp", "rate", -1e12, SQL_C_TYPE_TIMESTAMP, 0},
        {"date column past 9999", "day", 3000000, SQL_C_TYPE_DATE, 0},
        {"timestamp column past 9999", "stamp", 3000000.5, SQL_C_TYPE_TIMESTAMP, 0},
        {"the last day", "rate", 2958465.75, SQL_C_TYPE_TIMESTAMP, 9999},
        {"the last day of a date column", "day", 2958465, SQL_C_TYPE_DATE, 9999},
        {"the first day", "rate", -693593, SQL_C_TYPE_DATE, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case reuses id 1, so the previous case's row must go first.
        Run("DELETE FROM Slot");
        // True for day and stamp, the columns in which the engine checks the day on writing; rate
        // takes any number.
        const bool dayColumn = std::string(c.column) != "rate";
        // A refused day for a date or timestamp column goes in as NULL and is filled in below. The
        // other cases insert their number directly, even the last valid day into the date column.
        Run("INSERT INTO Slot (id, name, " + std::string(c.column) + ") VALUES (1, 'x', " +
            (dayColumn && c.year == 0 ? "NULL" : std::to_string(c.days)) + ")");
        if (dayColumn && c.year == 0) {
            sqlite3* file = nullptr;
            // A second handle on the same database file, outside the engine, so the engine's check
            // on writing does not apply.
            ASSERT_EQ(sqlite3_open(database.c_str(), &file), SQLITE_OK);
            // No WHERE clause is needed, as the table holds a single row at this point.
            const std::string update =
                "UPDATE Slot SET " + std::string(c.column) + " = " + std::to_string(c.days);
            EXPECT_EQ(sqlite3_exec(file, update.c_str(), nullptr, nullptr, nullptr), SQLITE_OK)
                << sqlite3_errmsg(file);
            // The handle is closed before the driver reads, so it holds nothing open on the file
            // during the checks.
            sqlite3_close(file);
        }
        // A bound column is converted inside SQLFetch and an unbound one inside SQLGetData. Both
        // paths have to refuse the same days.
        for (bool bound : {false, true}) {
            SCOPED_TRACE(bound ? "bound" : "SQLGetData");
            Statement statement(connection);
            // The timestamp record is the larger of the two, and both begin with the year, so
            // record.year can be read whichever type was written.
            SQL_TIMESTAMP_STRUCT record{}; // room for either record
            SQLLEN indicator = 0;
            if (bound)
                ODBC_OK(SQL_HANDLE_STMT, statement.Handle(),
                        SQLBindCol(statement.Handle(), 1, c.cType, &record, sizeof record, &indicator));
            ODBC_OK(SQL_HANDLE_STMT, statement.Handle(),
                    statement.ExecDirect("SELECT " + std::string(c.column) + " FROM Slot"));
            SQLRETURN result = SQLFetch(statement.Handle());
            // After this, result comes from the call that did the conversion: SQLFetch when bound,
            // SQLGetData otherwise. A failed fetch is kept as it is and not hidden by a further
            // call.
            if (!bound && SQL_SUCCEEDED(result))
                result = SQLGetData(statement.Handle(), 1, c.cType, &record, sizeof record, &indicator);
            if (c.year == 0) {
                EXPECT_EQ(result, SQL_ERROR) << "year " << record.year;
                // Without an error there may be no diagnostic record, and at(0) would throw. The
                // loop goes on to the next way of reading instead.
                if (result != SQL_ERROR) continue;
                // SQLSTATE 22008 is ODBC's code for a datetime field overflow.
                EXPECT_EQ(statement.Errors().at(0).state, "22008");
                EXPECT_NE(statement.Errors().at(0).message.find("Date value out of range"),
                          std::string::npos);
            } else {
                ODBC_OK(SQL_HANDLE_STMT, statement.Handle(), result);
                EXPECT_EQ(record.year, c.year);
            }
        }
    }
}

// A whole number past an int64's range, bound as a double to an integer column, keeps its value
// instead of wrapping to a negative one.
TEST_F(StatementTest, WholeDoublePastIntegerRangeKeepsItsValue) {
    auto statement = Prepared("INSERT INTO Slot (id, name, count) VALUES (1, 'x', ?)");
    // An int64 ends near 9.22e18, so 1e19 is past it though it has no fraction. Wrapped to 64 bits
    // it would become about -8.4e18.
    double huge = 1e19;
    SQLLEN fixed = 0;
    ODBC_OK(SQL_HANDLE_STMT, statement->Handle(),
            SQLBindParameter(statement->Handle(), 1, SQL_PARAM_INPUT, SQL_C_DOUBLE, SQL_DOUBLE, 15, 0, &huge,
                             0, &fixed));
    ODBC_OK(SQL_HANDLE_STMT, statement->Handle(), SQLExecute(statement->Handle()));
    // The comparison is made in the database: a wrapped, negative value would fail the condition
    // and the count would be 0.
    EXPECT_EQ(Query("SELECT COUNT(*) FROM Slot WHERE count > 1e18"),
              (std::vector<std::vector<std::string>>{{"1"}}));
}

// Binding succeeds and execution fails, since the text is converted when the statement runs. The
// bound SQL type says CHAR; the clash is with the date column the marker belongs to.
TEST_F(StatementTest, ParameterThatDoesNotConvertIsRefused) {
    auto statement = Prepared("INSERT INTO Slot (id, name, day) VALUES (1, 'x', ?)");
    char text[] = "not a date";
    SQLLEN nts = SQL_NTS;
    ODBC_OK(SQL_HANDLE_STMT, statement->Handle(),
            SQLBindParameter(statement->Handle(), 1, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_CHAR, 20, 0, text, 0,
                             &nts));
    EXPECT_EQ(SQLExecute(statement->Handle()), SQL_ERROR);
    const auto errors = statement->Errors();
    // Stops the test here if there is no record, because errors[0] below would otherwise read past
    // the end.
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors[0].native, -157) << errors[0].message;
    // The refused execution must leave no row behind, not even one with a NULL day.
    EXPECT_EQ(Query("SELECT COUNT(*) FROM Slot"), (std::vector<std::vector<std::string>>{{"0"}}));
}

// The second marker has no binding. SQLExecute must report this with 07002, the state for a
// parameter count that does not match, and not store a NULL.
TEST_F(StatementTest, UnboundParameterIsAnError) {
    auto statement = Prepared("INSERT INTO Slot (id, name) VALUES (?, ?)");
    SQLINTEGER id = 1;
    SQLLEN fixed = 0;
    ODBC_OK(SQL_HANDLE_STMT, statement->Handle(),
            SQLBindParameter(statement->Handle(), 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_NUMERIC, 10, 0, &id, 0,
                             &fixed));
    EXPECT_EQ(SQLExecute(statement->Handle()), SQL_ERROR);
    EXPECT_EQ(statement->Errors().at(0).state, "07002");
}

// The order of calls matters: SQLExecute asks for data, SQLParamData names the parameter,
// SQLPutData sends its pieces, and another SQLParamData ends the value and completes the
// execution.
TEST_F(StatementTest, DataAtExecutionArrivesInPieces) {
    auto statement = Prepared("INSERT INTO Slot (id, name, memo) VALUES (?, ?, ?)");
    SQLHSTMT handle = statement->Handle();
    SQLINTEGER id = 1;
    // The macro encodes the announced length as a negative number, here -100100, which marks the
    // parameter as one whose data follows later. The 100000 is an announcement; 80004 characters
    // are actually sent.
    SQLLEN fixed = 0, atExecution = SQL_LEN_DATA_AT_EXEC(100000);
    // For such a parameter the bound pointer is a token and not an address. It is handed back by
    // SQLParamData so that the caller knows which value is wanted, and any number will do.
    SQLPOINTER memoToken = reinterpret_cast<SQLPOINTER>(3);
    char name[] = "blob";
    SQLLEN nts = SQL_NTS;
    ODBC_OK(SQL_HANDLE_STMT, handle,
            SQLBindParameter(handle, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_NUMERIC, 10, 0, &id, 0, &fixed));
    ODBC_OK(SQL_HANDLE_STMT, handle,
            SQLBindParameter(handle, 2, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_CHAR, 30, 0, name, 0, &nts));
    ODBC_OK(SQL_HANDLE_STMT, handle,
            SQLBindParameter(handle, 3, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_LONGVARCHAR, 100000, 0, memoToken, 0,
                             &atExecution));
    ASSERT_EQ(SQLExecute(handle), SQL_NEED_DATA);
    SQLPOINTER token = nullptr;
    ASSERT_EQ(SQLParamData(handle, &token), SQL_NEED_DATA);
    EXPECT_EQ(token, memoToken);
    const std::string piece(40000, 'a');
    std::string sent;
    // Two pieces of 40000 and a tail of 4 make 80004 characters, enough that reading back takes
    // several buffers.
    for (int count = 0; count < 2; ++count) {
        ODBC_OK(SQL_HANDLE_STMT, handle,
                SQLPutData(handle, const_cast<char*>(piece.data()), static_cast<SQLLEN>(piece.size())));
        sent += piece;
    }
    // The length is given as 4, so the terminator of the literal does not become part of the
    // value.
    ODBC_OK(SQL_HANDLE_STMT, handle, SQLPutData(handle, const_cast<char*>("tail"), 4));
    sent += "tail";
    // With no other parameter waiting for data, this call runs the insert and returns its result
    // in place of SQL_NEED_DATA.
    ODBC_OK(SQL_HANDLE_STMT, handle, SQLParamData(handle, &token));

    // Read back in pieces: each call says how much is still to come, never SQL_NO_TOTAL.
    Statement reading(connection);
    ODBC_OK(SQL_HANDLE_STMT, reading.Handle(), reading.ExecDirect("SELECT memo FROM Slot"));
    ODBC_OK(SQL_HANDLE_STMT, reading.Handle(), SQLFetch(reading.Handle()));
    std::string received;
    // Room for 32768 characters and a terminator, so each full piece advances by 32768.
    char buffer[32769];
    SQLLEN indicator = 0;
    SQLRETURN result;
    std::vector<SQLLEN> remaining;
    while ((result = SQLGetData(reading.Handle(), 1, SQL_C_CHAR, buffer, sizeof buffer, &indicator)) !=
           SQL_NO_DATA) {
        ASSERT_TRUE(SQL_SUCCEEDED(result));
        remaining.push_back(indicator);
        // Appending the buffer as a C string relies on each piece being terminated, including
        // those that were cut.
        received += buffer;
        // A cut piece is reported as a warning with state 01004. The last piece fits and gives
        // plain SQL_SUCCESS, and the call after it gives SQL_NO_DATA and ends the loop.
        if (result == SQL_SUCCESS_WITH_INFO) {
            EXPECT_EQ(reading.Errors().at(0).state, "01004");
        }
    }
    EXPECT_EQ(received, sent);
    // The indicator counts what was left before each call: 80004, then 47236, then 14468, which
    // fits the buffer. Exactly three entries also show that no extra empty piece was returned.
    EXPECT_EQ(remaining, (std::vector<SQLLEN>{80004, 80004 - 32768, 80004 - 65536}));
}

// Truncation on the path of bound columns, where the warning comes from SQLFetch itself.
TEST_F(StatementTest, BoundTextTooLongIsCutAndReported) {
    Run("INSERT INTO Slot (id, name) VALUES (1, 'abcdefghij')");
    Statement statement(connection);
    // Five bytes hold four characters and the terminator, so abcdefghij arrives as abcd.
    char name[5];
    SQLLEN indicator = 0;
    ODBC_OK(SQL_HANDLE_STMT, statement.Handle(),
            SQLBindCol(statement.Handle(), 1, SQL_C_CHAR, name, sizeof name, &indicator));
    ODBC_OK(SQL_HANDLE_STMT, statement.Handle(), statement.ExecDirect("SELECT name FROM Slot"));
    EXPECT_EQ(SQLFetch(statement.Handle()), SQL_SUCCESS_WITH_INFO);
    EXPECT_EQ(statement.Errors().at(0).state, "01004");
    EXPECT_STREQ(name, "abcd");
    // The indicator gives the full length of the value, not the length copied, so a caller can
    // tell how large a buffer it needs.
    EXPECT_EQ(indicator, 10);
}

// Each failing text is checked for four things: the SQLSTATE, the native code, the prefix of the
// message, and the name or wording that points to the cause.
TEST_F(StatementTest, EngineErrorsCarryStateNativeAndPrefix) {
    // This row gives the last case its duplicate key.
    Run("INSERT INTO Slot (id, name) VALUES (1, 'Ops')");
    struct Case {
        const char* sql;
        const char* state;
        int native;
        const char* text;
    };
    // Both constraint failures share state 23000. Only the native code and the text tell a missing
    // value, -195, from a duplicate key, -196.
    const Case cases[] = {
        {"SELECT * FROM Missing", "42S02", -141, "Missing"},
        {"SELECT nothing FROM Slot", "42S22", -143, "nothing"},
        {"SELEKT 1", "42000", -131, "SELEKT"},
        {"INSERT INTO Slot (id) VALUES (2)", "23000", -195, "Column 'name' in table 'Slot' cannot be NULL"},
        {"INSERT INTO Slot (id, name) VALUES (1, 'again')", "23000", -196,
         "Index 'Slot PRIMARY KEY (id)' for table 'Slot' would not be unique"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        // A new statement for each case, so the first record belongs to this text and not to the
        // one before.
        Statement statement(connection);
        EXPECT_EQ(statement.ExecDirect(c.sql), SQL_ERROR);
        const auto errors = statement.Errors();
        ASSERT_FALSE(errors.empty());
        EXPECT_EQ(errors[0].state, c.state);
        EXPECT_EQ(errors[0].native, c.native);
        // Calling rfind with position 0 can match only at the start, so a result of 0 means that
        // the message begins with the prefix.
        EXPECT_EQ(errors[0].message.rfind("[Vemra][ODBC Driver][Engine]", 0), 0u) << errors[0].message;
        EXPECT_NE(errors[0].message.find(c.text), std::string::npos) << errors[0].message;
    }
}

// One SQLExecute inserts three rows from arrays bound column by column, each parameter with its
// own array of values and of lengths.
TEST_F(StatementTest, ParameterArraysRunOncePerSet) {
    auto statement = Prepared("INSERT INTO Slot (id, name) VALUES (?, ?)");
    SQLHSTMT handle = statement->Handle();
    SQLINTEGER ids[3] = {1, 2, 3};
    char names[3][8] = {"a", "b", "c"};
    SQLLEN idLengths[3] = {0, 0, 0}, nameLengths[3] = {SQL_NTS, SQL_NTS, SQL_NTS};
    SQLUSMALLINT status[3] = {};
    SQLULEN processed = 0;
    // The attribute is a number passed in the pointer argument; nothing is read from address 3.
    ODBC_OK(SQL_HANDLE_STMT, handle,
            SQLSetStmtAttr(handle, SQL_ATTR_PARAMSET_SIZE, reinterpret_cast<SQLPOINTER>(3), 0));
    ODBC_OK(SQL_HANDLE_STMT, handle, SQLSetStmtAttr(handle, SQL_ATTR_PARAM_STATUS_PTR, status, 0));
    ODBC_OK(SQL_HANDLE_STMT, handle, SQLSetStmtAttr(handle, SQL_ATTR_PARAMS_PROCESSED_PTR, &processed, 0));
    ODBC_OK(SQL_HANDLE_STMT, handle,
            SQLBindParameter(handle, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_NUMERIC, 10, 0, ids, 0, idLengths));
    // The buffer length 8 is also the distance from one name to the next, so it must equal the
    // inner size of names. For the integers the step follows from the C type.
    ODBC_OK(SQL_HANDLE_STMT, handle,
            SQLBindParameter(handle, 2, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_CHAR, 7, 0, names, 8, nameLengths));
    ODBC_OK(SQL_HANDLE_STMT, handle, SQLExecute(handle));
    EXPECT_EQ(processed, 3u);
    SQLLEN rows = 0;
    SQLRowCount(handle, &rows);
    // The row count is the sum over the sets, one row from each of the three.
    EXPECT_EQ(rows, 3);
    EXPECT_EQ(Query("SELECT id, name FROM Slot ORDER BY id"),
              (std::vector<std::vector<std::string>>{{"1", "a"}, {"2", "b"}, {"3", "c"}}));
}

// The UPDATE changes a row that the first INSERT adds. Run out of order, it would find nothing and
// leave the name as a. The text also mixes CRLF and LF between statements and ends in a semicolon.
TEST_F(StatementTest, BatchRunsEveryStatementInOrder) {
    Run("INSERT INTO Slot (id, name) VALUES (1, 'a');\r\nINSERT INTO Slot (id, name) VALUES (2, 'b');\n"
        "UPDATE Slot SET name = 'c' WHERE id = 1;");
    EXPECT_EQ(Query("SELECT id, name FROM Slot ORDER BY id"),
              (std::vector<std::vector<std::string>>{{"1", "c"}, {"2", "b"}}));
}

// Goes through what each way of releasing a statement takes away and what it leaves: the cursor,
// the column bindings, then the parameter bindings.
TEST_F(StatementTest, FreeStmtOptionsMoreResultsAndCancel) {
    Run("INSERT INTO Slot (id, name) VALUES (1, 'a')");
    auto statement = Prepared("SELECT name FROM Slot WHERE id = ?");
    SQLHSTMT handle = statement->Handle();
    SQLINTEGER id = 1;
    SQLLEN fixed = 0, length = 0;
    char name[31] = {};
    ODBC_OK(SQL_HANDLE_STMT, handle,
            SQLBindParameter(handle, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_NUMERIC, 10, 0, &id, 0, &fixed));
    ODBC_OK(SQL_HANDLE_STMT, handle, SQLBindCol(handle, 1, SQL_C_CHAR, name, sizeof name, &length));
    // The second round runs without preparing or binding again, which shows that SQL_CLOSE leaves
    // the prepared text, the parameter and the column binding in place.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ODBC_OK(SQL_HANDLE_STMT, handle, SQLExecute(handle));
        ODBC_OK(SQL_HANDLE_STMT, handle, SQLFetch(handle));
        EXPECT_STREQ(name, "a");
        EXPECT_EQ(SQLMoreResults(handle), SQL_NO_DATA); // one result set; the cursor is closed
        EXPECT_EQ(SQLFetch(handle), SQL_ERROR);         // the driver manager already knows: no cursor
        // Closing through SQLFreeStmt succeeds even though no cursor is open here. SQLCloseCursor,
        // used further down, reports an error in the same situation.
        ODBC_OK(SQL_HANDLE_STMT, handle, SQLFreeStmt(handle, SQL_CLOSE));
    }
    // Unbound columns are left alone by a fetch; reset parameters must be bound again.
    ODBC_OK(SQL_HANDLE_STMT, handle, SQLFreeStmt(handle, SQL_UNBIND));
    // A marker text in the old buffer: the fetch that follows still finds its row but must no
    // longer write here.
    std::strcpy(name, "untouched");
    ODBC_OK(SQL_HANDLE_STMT, handle, SQLExecute(handle));
    ODBC_OK(SQL_HANDLE_STMT, handle, SQLFetch(handle));
    EXPECT_STREQ(name, "untouched");
    EXPECT_EQ(SQLCloseCursor(handle), SQL_SUCCESS);
    EXPECT_EQ(SQLCloseCursor(handle), SQL_ERROR); // no cursor open any more
    ODBC_OK(SQL_HANDLE_STMT, handle, SQLFreeStmt(handle, SQL_RESET_PARAMS));
    // The statement is still prepared, but its marker has lost its value, so this fails like a
    // parameter that was never bound.
    EXPECT_EQ(SQLExecute(handle), SQL_ERROR);
    EXPECT_EQ(statement->Errors().at(0).state, "07002");
    // Cancelling with nothing running must succeed and do no harm.
    EXPECT_EQ(SQLCancel(handle), SQL_SUCCESS);
}

// Reads one error field by field. SQLGetDiagField posts no diagnostics of its own, so the record
// stays in place through the whole series of calls.
TEST_F(StatementTest, DiagnosticFieldsOfARecord) {
    Statement statement(connection);
    ASSERT_EQ(statement.ExecDirect("SELECT * FROM Missing"), SQL_ERROR);
    SQLINTEGER number = 0, native = 0;
    char state[6] = {}, message[256] = {}, origin[32] = {};
    SQLSMALLINT length = 0;
    // Record 0 is the header, where the number of records is kept. The fields of the error itself
    // start at record 1.
    ODBC_OK(SQL_HANDLE_STMT, statement.Handle(),
            SQLGetDiagField(SQL_HANDLE_STMT, statement.Handle(), 0, SQL_DIAG_NUMBER, &number, 0, nullptr));
    EXPECT_EQ(number, 1);
    ODBC_OK(SQL_HANDLE_STMT, statement.Handle(),
            SQLGetDiagField(SQL_HANDLE_STMT, statement.Handle(), 1, SQL_DIAG_SQLSTATE, state, sizeof state,
                            &length));
    EXPECT_STREQ(state, "42S02");
    ODBC_OK(SQL_HANDLE_STMT, statement.Handle(),
            SQLGetDiagField(SQL_HANDLE_STMT, statement.Handle(), 1, SQL_DIAG_NATIVE, &native, 0, nullptr));
    EXPECT_EQ(native, -141);
    ODBC_OK(SQL_HANDLE_STMT, statement.Handle(),
            SQLGetDiagField(SQL_HANDLE_STMT, statement.Handle(), 1, SQL_DIAG_MESSAGE_TEXT, message,
                            sizeof message, &length));
    EXPECT_EQ(std::string(message).rfind("[Vemra][ODBC Driver][Engine]", 0), 0u) << message;
    // The length reported counts the characters of the message without its terminator.
    EXPECT_EQ(length, static_cast<SQLSMALLINT>(std::strlen(message)));
    ODBC_OK(SQL_HANDLE_STMT, statement.Handle(),
            SQLGetDiagField(SQL_HANDLE_STMT, statement.Handle(), 1, SQL_DIAG_SUBCLASS_ORIGIN, origin,
                            sizeof origin, &length));
    // The origin names the standard that defines the subclass; S02 in 42S02 comes from ODBC and
    // not from ISO.
    EXPECT_STREQ(origin, "ODBC 3.0");
    // One past the last record gives SQL_NO_DATA, which is how a client that walks the records
    // knows where to stop.
    EXPECT_EQ(SQLGetDiagField(SQL_HANDLE_STMT, statement.Handle(), 2, SQL_DIAG_SQLSTATE, state, sizeof state,
                              &length),
              SQL_NO_DATA);
}

// The driver translates nothing: even the marker stays as written, and the length counts the text
// without its terminator.
TEST_F(StatementTest, NativeSqlIsTheTextItself) {
    const char text[] = "SELECT id FROM Slot WHERE id = ?";
    char out[64];
    SQLINTEGER length = 0;
    ODBC_OK(SQL_HANDLE_DBC, connection.Handle(),
            SQLNativeSql(connection.Handle(), reinterpret_cast<SQLCHAR*>(const_cast<char*>(text)), SQL_NTS,
                         reinterpret_cast<SQLCHAR*>(out), sizeof out, &length));
    EXPECT_STREQ(out, text);
    EXPECT_EQ(length, static_cast<SQLINTEGER>(std::strlen(text)));
}

// Texts longer than a SQLSMALLINT length can count are cut to what it can, and reported as cut, so a
// client never reads a negative length.
TEST_F(StatementTest, TextsPastSmallLengthsAreCutWithLengthsThatFit) {
    const std::string longText(40000, 'a');
    Statement statement(connection);
    SQLHSTMT handle = statement.Handle();
    // The stray literal after the condition breaks the syntax, and the message that comes back is
    // long enough to be cut.
    ASSERT_EQ(statement.ExecDirect("SELECT name FROM Slot WHERE 1 = 1 '" + longText + "'"), SQL_ERROR);
    SQLCHAR state[6];
    SQLINTEGER native = 0;
    // The largest buffer a SQLSMALLINT can declare holds the cut text and its terminator.
    std::vector<SQLCHAR> message(32767);
    SQLSMALLINT messageLength = 0;
    EXPECT_EQ(
        SQLGetDiagRec(SQL_HANDLE_STMT, handle, 1, state, &native, message.data(), 32767, &messageLength),
        SQL_SUCCESS_WITH_INFO);
    // 32767 is the most a SQLSMALLINT can hold. A length of 40000 forced into it would read as
    // -25536. The text itself is one character shorter than the reported length, as the buffer
    // also needs its terminator.
    EXPECT_EQ(messageLength, 32767);
    EXPECT_EQ(std::strlen(reinterpret_cast<char*>(message.data())), 32766u);

    // The column has no alias, so its name is taken from the literal and is just as long. Slot is
    // empty, but a result can be described without any rows.
    ODBC_OK(SQL_HANDLE_STMT, handle, statement.ExecDirect("SELECT '" + longText + "' FROM Slot"));
    std::vector<SQLCHAR> name(32767);
    SQLSMALLINT nameLength = 0;
    EXPECT_EQ(SQLDescribeCol(handle, 1, name.data(), 32767, &nameLength, nullptr, nullptr, nullptr, nullptr),
              SQL_SUCCESS_WITH_INFO);
    EXPECT_EQ(nameLength, 32767);
    EXPECT_EQ(statement.Errors().at(0).state, "01004");
}

// A prepared statement reads the catalog's versions only when its snapshot may show a change: a change
// committed by another connection, or one of its own connection inside a transaction, is still seen.
TEST_F(StatementTest, PreparedQuerySeesCatalogChangesOfEitherConnection) {
    Run("INSERT INTO Slot (id, name) VALUES (1, 'Ops')");
    // With SELECT * the number of result columns follows the table, so it shows whether the
    // execution used the present schema.
    auto statement = Prepared("SELECT * FROM Slot WHERE id = 1");
    SQLHSTMT handle = statement->Handle();
    // Executes, counts the columns, checks that the row is there and closes the cursor, which must
    // be closed before the same statement can be executed again.
    auto columnsAfterExecute = [&] {
        SQLSMALLINT columns = 0;
        EXPECT_TRUE(SQL_SUCCEEDED(SQLExecute(handle))) << DescribeDiagnostics(SQL_HANDLE_STMT, handle);
        SQLNumResultCols(handle, &columns);
        EXPECT_TRUE(SQL_SUCCEEDED(SQLFetch(handle)));
        SQLCloseCursor(handle);
        return columns;
    };
    // Slot starts with nine columns. The second call covers an execution with no change in
    // between.
    EXPECT_EQ(columnsAfterExecute(), 9);
    EXPECT_EQ(columnsAfterExecute(), 9);

    Connection other(environment);
    ODBC_OK(SQL_HANDLE_DBC, other.Handle(), other.Open(ConnectionString(database)));
    {
        // In a block of its own, so the statement is gone before the prepared query runs on the
        // first connection.
        Statement alter(other);
        ODBC_OK(SQL_HANDLE_STMT, alter.Handle(), alter.ExecDirect("ALTER TABLE Slot ADD extra integer"));
    }
    EXPECT_EQ(columnsAfterExecute(), 10);

    ODBC_OK(SQL_HANDLE_DBC, connection.Handle(),
            SQLSetConnectAttr(connection.Handle(), SQL_ATTR_AUTOCOMMIT,
                              reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0));
    Run("UPDATE Slot SET note = 'held' WHERE id = 1"); // the transaction now holds its snapshot
    EXPECT_EQ(columnsAfterExecute(), 10);
    Run("ALTER TABLE Slot ADD more integer");
    EXPECT_EQ(columnsAfterExecute(), 11);
    // The rollback takes back the column more along with the note, so the count drops from 11 to
    // 10. The column extra stays, as the other connection committed it.
    ODBC_OK(SQL_HANDLE_DBC, connection.Handle(),
            SQLEndTran(SQL_HANDLE_DBC, connection.Handle(), SQL_ROLLBACK));
    EXPECT_EQ(columnsAfterExecute(), 10);
}

// A parameter bound again between executions of one prepared statement is read as it is bound now: its
// C type, and the buffer and length it names.
TEST_F(StatementTest, ParameterBoundAgainIsReadAsBoundNow) {
    auto statement = Prepared("INSERT INTO Slot (id, name, rate) VALUES (?, 'x', ?)");
    SQLHSTMT handle = statement->Handle();
    SQLINTEGER id = 0;
    SQLLEN fixed = 0;
    ODBC_OK(SQL_HANDLE_STMT, handle,
            SQLBindParameter(handle, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_NUMERIC, 10, 0, &id, 0, &fixed));
    double asDouble = 2.5;
    char asText[] = "3.75 and more";
    SQLSMALLINT asShort = -4;
    // A length of 4 takes just 3.75 from the longer text, so the same buffer is a valid number
    // here and not in the last entry.
    SQLLEN textLength = 4;
    // Neighbouring entries differ in C type, so anything kept from the previous binding would read
    // the new buffer wrongly and show in the stored value.
    const struct {
        SQLSMALLINT cType;
        SQLSMALLINT sqlType;
        void* data;
        SQLLEN bufferLength;
        SQLLEN* indicator;
        const char* stored; // null: refused
    } bindings[] = {
        {SQL_C_DOUBLE, SQL_DOUBLE, &asDouble, 0, &fixed, "2.5"},
        {SQL_C_CHAR, SQL_VARCHAR, asText, sizeof asText, &textLength, "3.75"},
        {SQL_C_SSHORT, SQL_SMALLINT, &asShort, 0, &fixed, "-4"},
        {SQL_C_DEFAULT, SQL_DOUBLE, &asDouble, 0, &fixed, "2.5"}, // the SQL type's C type: a double
        // Terminated, the whole text: no number, rather than the double bound before.
        {SQL_C_CHAR, SQL_VARCHAR, asText, sizeof asText, nullptr, nullptr},
    };
    std::vector<std::vector<std::string>> expected;
    for (const auto& binding : bindings) {
        // Raised before every execution, including the refused one, whose id 6 must then be
        // missing from the table.
        ++id;
        // Only the second parameter is bound again; the id keeps its binding from the start of the
        // test.
        ODBC_OK(SQL_HANDLE_STMT, handle,
                SQLBindParameter(handle, 2, SQL_PARAM_INPUT, binding.cType, binding.sqlType, 15, 0,
                                 binding.data, binding.bufferLength, binding.indicator));
        const SQLRETURN result = SQLExecute(handle);
        if (!binding.stored) {
            EXPECT_EQ(result, SQL_ERROR);
            // Nothing is added to expected, so the final comparison also checks that the refused
            // execution stored no row.
            continue;
        }
        ODBC_OK(SQL_HANDLE_STMT, handle, result);
        expected.push_back({std::to_string(id), binding.stored});
    }
    EXPECT_EQ(Query("SELECT id, rate FROM Slot ORDER BY id"), expected);
}

// The first execution of a prepared change after a schema change that retypes its marker converts the
// value to the new type, whichever connection made the change.
TEST_F(StatementTest, PreparedChangeConvertsToTheTypeOfASchemaChangeItMeets) {
    Connection other(environment);
    ODBC_OK(SQL_HANDLE_DBC, other.Handle(), other.Open(ConnectionString(database)));
    // Each entry switches the type, starting from the integer column of PrepareCodeInsert, so
    // every execution meets a type other than the last. Both connections make a change in each
    // direction.
    const struct {
        const Connection* changer;
        const char* type;
        const char* stored;
    } changes[] = {
        {&connection, "char(10)", "007"},
        {&other, "integer", "7"},
        {&other, "char(10)", "007"},
        {&connection, "integer", "7"},
    };
    ASSERT_NO_FATAL_FAILURE(PrepareCodeInsert());
    SQLHSTMT handle = codeInsert->Handle();
    codeId = 1;
    // The starting point: the text 007 goes into an integer column and loses its zeros.
    ODBC_OK(SQL_HANDLE_STMT, handle, SQLExecute(handle));
    EXPECT_EQ(Query("SELECT code FROM Code"), (std::vector<std::vector<std::string>>{{"7"}}));
    for (const auto& change : changes) {
        SCOPED_TRACE(std::string("code becomes ") + change.type);
        ASSERT_NO_FATAL_FAILURE(RecreateCode(*change.changer, change.type));
        ++codeId;
        // The same handle runs without a new prepare, and this first execution after the change
        // must already convert to the new type.
        ODBC_OK(SQL_HANDLE_STMT, handle, SQLExecute(handle));
        EXPECT_EQ(Query("SELECT code FROM Code"), (std::vector<std::vector<std::string>>{{change.stored}}));
    }
}

// The rows of one transaction skip the check of the catalog, as nothing else can commit meanwhile; once
// the transaction ends, committed or rolled back, another connection's schema change is met again.
TEST_F(StatementTest, PreparedChangeAfterItsTransactionMeetsAnotherConnectionsSchemaChange) {
    Connection other(environment);
    ODBC_OK(SQL_HANDLE_DBC, other.Handle(), other.Open(ConnectionString(database)));
    ASSERT_NO_FATAL_FAILURE(PrepareCodeInsert());
    SQLHSTMT handle = codeInsert->Handle();
    // Autocommit goes off after Code has been created, so the table is committed and visible to
    // the other connection. From here the inserts stay in a transaction until SQLEndTran.
    ODBC_OK(SQL_HANDLE_DBC, connection.Handle(),
            SQLSetConnectAttr(connection.Handle(), SQL_ATTR_AUTOCOMMIT,
                              reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0));
    // One round for each way of ending a transaction. The type goes from integer to char(10) and
    // back, so both rounds meet a real change.
    const struct {
        SQLSMALLINT end;
        const char* type;
        const char* stored;
    } rounds[] = {{SQL_COMMIT, "char(10)", "007"}, {SQL_ROLLBACK, "integer", "7"}};
    for (const auto& round : rounds) {
        SCOPED_TRACE(std::string("code becomes ") + round.type);
        // Two rows, because the first opens the transaction and the second runs inside it, where
        // the check of the catalog is skipped.
        for (int row = 0; row < 2; ++row) {
            ++codeId;
            ODBC_OK(SQL_HANDLE_STMT, handle, SQLExecute(handle));
        }
        // The transaction has to end before the other connection can replace the table these rows
        // were written to.
        ODBC_OK(SQL_HANDLE_DBC, connection.Handle(),
                SQLEndTran(SQL_HANDLE_DBC, connection.Handle(), round.end));
        ASSERT_NO_FATAL_FAILURE(RecreateCode(other, round.type));
        ++codeId;
        // The first execution of a new transaction. If the skipped check carried over from the old
        // one, the value would be converted to the former type.
        ODBC_OK(SQL_HANDLE_STMT, handle, SQLExecute(handle));
        // Ends this transaction as well, so that the next round begins with a new one and the
        // other connection can change the table again.
        ODBC_OK(SQL_HANDLE_DBC, connection.Handle(),
                SQLEndTran(SQL_HANDLE_DBC, connection.Handle(), SQL_COMMIT));
        // One row is left: the two from the start of the round were rolled back or went with the
        // dropped table.
        EXPECT_EQ(Query("SELECT code FROM Code"), (std::vector<std::vector<std::string>>{{round.stored}}));
    }
}

} // namespace
} // namespace vemra::test
