// Days outside 0001-01-01 to 9999-12-31 put into date, time and timestamp columns by every way a value
// is written: refused with 22008 and the table left as it was (the statement's other rows too), so that
// no row is stored that cannot be read back. Values inside the calendar store and read back.

#include "tests/engine/driver/OdbcSession.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <optional>
#include <tuple>

namespace vemra::test {
namespace {

using Rows = std::vector<std::vector<std::string>>;

constexpr double firstDay = -693593; // 0001-01-01
constexpr double lastDay = 2958465;  // 9999-12-31

class DateRangeTest : public DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        // A key, so that the inserts check it as they write (a key to the table itself, the most of it).
        ASSERT_NO_FATAL_FAILURE(
            Run("CREATE TABLE D (id integer PRIMARY KEY, d date, ts timestamp, t time, up integer)"));
        ASSERT_NO_FATAL_FAILURE(Run("ALTER TABLE D ADD FOREIGN KEY Up (up) REFERENCES D (id)"));
        ASSERT_NO_FATAL_FAILURE(
            Run("INSERT INTO D VALUES (1, '2024-01-01', '2024-01-01 08:00', '08:00', NULL)"));
        ASSERT_NO_FATAL_FAILURE(
            Run("INSERT INTO D VALUES (2, '2024-06-30', '2024-06-30 17:30', '17:30', 1)"));
        // Manual commit: a failed statement must undo its own rows, not the transaction around it.
        ODBC_OK(SQL_HANDLE_DBC, connection.Handle(),
                SQLSetConnectAttr(connection.Handle(), SQL_ATTR_AUTOCOMMIT,
                                  reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0));
    }

    Rows Table() { return Query("SELECT id, d, ts, t, up FROM D ORDER BY id"); }

    // Runs the text (with one double bound to its marker, when given); the diagnostics when it fails.
    std::vector<Diagnostic> Write(const std::string& sql, std::optional<double> number) {
        Statement statement(connection);
        double value = number.value_or(0);
        if (number) {
            EXPECT_TRUE(SQL_SUCCEEDED(SQLBindParameter(statement.Handle(), 1, SQL_PARAM_INPUT, SQL_C_DOUBLE,
                                                       SQL_DOUBLE, 15, 0, &value, 0, nullptr)));
        }
        if (SQL_SUCCEEDED(statement.ExecDirect(sql))) return {};
        return statement.Errors();
    }

    // A refusal: 22008 with the message, and the table as it was.
    void ExpectRefused(const std::vector<Diagnostic>& errors, const Rows& before,
                       const std::string& message = "Date value out of range") {
        if (errors.empty()) {
            ADD_FAILURE() << "stored: " << ::testing::PrintToString(Table());
            return;
        }
        EXPECT_EQ(errors.front().state, "22008") << errors.front().message;
        EXPECT_EQ(errors.front().native, -157);
        EXPECT_NE(errors.front().message.find(message), std::string::npos) << errors.front().message;
        EXPECT_EQ(Table(), before);
    }

    // A value stored: a row's cell of the column begins with the text, and every row reads back.
    void ExpectStored(const std::vector<Diagnostic>& errors, std::size_t column, const std::string& text) {
        EXPECT_TRUE(errors.empty()) << (errors.empty() ? "" : errors.front().message);
        const Rows rows = Table();
        EXPECT_TRUE(std::any_of(rows.begin(), rows.end(), [&](const auto& row) {
            return row[column].rfind(text, 0) == 0;
        })) << ::testing::PrintToString(rows);
        ReadsBackAsRecords();
    }

    void RollBack() {
        ODBC_OK(SQL_HANDLE_DBC, connection.Handle(),
                SQLEndTran(SQL_HANDLE_DBC, connection.Handle(), SQL_ROLLBACK));
    }

    // Every row of the table read into date, timestamp and time records, as a client reads them.
    void ReadsBackAsRecords() {
        Statement statement(connection);
        ODBC_OK(SQL_HANDLE_STMT, statement.Handle(), statement.ExecDirect("SELECT d, ts, t FROM D"));
        while (SQL_SUCCEEDED(SQLFetch(statement.Handle()))) {
            SQL_DATE_STRUCT date{};
            SQL_TIMESTAMP_STRUCT timestamp{};
            SQL_TIME_STRUCT time{};
            SQLLEN indicator = 0;
            ODBC_OK(SQL_HANDLE_STMT, statement.Handle(),
                    SQLGetData(statement.Handle(), 1, SQL_C_TYPE_DATE, &date, sizeof date, &indicator));
            ODBC_OK(SQL_HANDLE_STMT, statement.Handle(),
                    SQLGetData(statement.Handle(), 2, SQL_C_TYPE_TIMESTAMP, &timestamp, sizeof timestamp,
                               &indicator));
            ODBC_OK(SQL_HANDLE_STMT, statement.Handle(),
                    SQLGetData(statement.Handle(), 3, SQL_C_TYPE_TIME, &time, sizeof time, &indicator));
        }
    }
};

// {c}: the column, {t}: its type, {v}: the value.
std::string Filled(std::string text, const std::string& column, const std::string& type,
                   const std::string& value) {
    for (const auto& [key, with] :
         {std::pair<std::string, std::string>{"{c}", column}, {"{t}", type}, {"{v}", value}})
        for (auto at = text.find(key); at != std::string::npos; at = text.find(key, at + with.size()))
            text.replace(at, key.size(), with);
    return text;
}

std::string Number(double value) {
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

TEST_F(DateRangeTest, NumbersOutsideTheCalendarAreRefusedByEveryWayOfWriting) {
    struct Way {
        std::string what;
        std::string sql;
        bool bound; // the value goes to the marker as a double
    };
    const std::vector<Way> ways = {
        {"INSERT of a literal", "INSERT INTO D (id, {c}, up) VALUES (9, {v}, 1)", false},
        {"INSERT of an expression", "INSERT INTO D (id, {c}) VALUES (9, {v} * 1)", false},
        {"INSERT ... SELECT",
         "INSERT INTO D (id, {c}, up) SELECT id + 10, IF id = 2 THEN {v} ELSE {c} ENDIF, id FROM D", false},
        {"INSERT ... SELECT of a UNION",
         "INSERT INTO D (id, {c}) SELECT 8, {c} FROM D WHERE id = 1 UNION SELECT 9, {v} FROM D WHERE id = 1",
         false},
        {"UPDATE of a literal", "UPDATE D SET {c} = {v} WHERE id = 2", false},
        {"UPDATE of its second row", "UPDATE D SET {c} = CASE WHEN id = 2 THEN {v} ELSE {c} END", false},
        {"CAST", "INSERT INTO D (id, {c}) VALUES (9, CAST({v} AS {t}))", false},
        {"INSERT of a marker", "INSERT INTO D (id, {c}, up) VALUES (9, ?, 2)", true},
        {"UPDATE of a marker", "UPDATE D SET {c} = ? WHERE id = 2", true},
        {"INSERT ... SELECT of a marker", "INSERT INTO D (id, {c}) SELECT 9, ? FROM D WHERE id = 1", true},
        {"a marker in a batch", "INSERT INTO D (id) VALUES (9);\nUPDATE D SET {c} = ? WHERE id = 9", true},
    };
    struct Day {
        double number;
        const char* date; // as it reads back; nullptr: refused
    };
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<Day> days = {
        {firstDay, "0001-01-01"},
        {lastDay, "9999-12-31"},
        {-5, "1899-12-25"},
        {lastDay + 0.5, "9999-12-31"},
        {lastDay + 0.999999995, nullptr}, // its time rounds into 10000-01-01
        {firstDay - 1, nullptr},
        {lastDay + 1, nullptr},
        {1e300, nullptr},
        {-1e9, nullptr},
        {std::numeric_limits<double>::quiet_NaN(), nullptr},
        {inf, nullptr},
        {-inf, nullptr},
    };
    for (const auto& [column, type, index] :
         {std::tuple<std::string, std::string, std::size_t>{"d", "date", 1}, {"ts", "timestamp", 2}}) {
        for (const Way& way : ways) {
            for (const Day& day : days) {
                // Literals cannot write NaN or infinities.
                if (!way.bound && !std::isfinite(day.number)) continue;
                const std::string sql = Filled(way.sql, column, type, Number(day.number));
                SCOPED_TRACE(way.what + ": " + sql + " with " + Number(day.number));
                const Rows before = Table();
                const auto errors = Write(sql, way.bound ? std::optional(day.number) : std::nullopt);
                if (day.date)
                    ExpectStored(errors, index, day.date);
                else
                    ExpectRefused(errors, before);
                RollBack();
            }
        }
    }
}

// Texts name days before the calendar by year 0, and past it by a time that rounds into year 10000.
TEST_F(DateRangeTest, TextsOutsideTheCalendarAreRefusedByEveryWayOfWriting) {
    const std::string file = (folder.Path() / "rows.txt").string();
    struct Way {
        std::string what;
        std::string sql;
    };
    const std::vector<Way> ways = {
        {"INSERT of a literal", "INSERT INTO D (id, {c}) VALUES (9, '{v}')"},
        {"UPDATE of a literal", "UPDATE D SET {c} = '{v}' WHERE id = 2"},
        {"CAST", "INSERT INTO D (id, {c}) VALUES (9, CAST('{v}' AS {t}))"},
        {"INSERT ... SELECT", "INSERT INTO D (id, {c}) SELECT 9, '{v}' FROM D WHERE id = 1"},
        {"LOAD", "LOAD TABLE D FROM '" + file + "'"},
    };
    struct Text {
        std::string column, type, text;
        bool stored;
    };
    const std::vector<Text> texts = {
        {"d", "date", "0001-01-01", true},
        {"d", "date", "9999-12-31", true},
        {"d", "date", "0000-12-31", false},
        {"ts", "timestamp", "0001-01-01 00:00:00", true},
        {"ts", "timestamp", "9999-12-31 23:59:59.999", true},
        {"ts", "timestamp", "0000-12-31 23:59:59", false},
        {"ts", "timestamp", "9999-12-31 23:59:59.9996", false},
    };
    for (const Way& way : ways) {
        for (const Text& text : texts) {
            const std::string sql = Filled(way.sql, text.column, text.type, text.text);
            SCOPED_TRACE(way.what + ": " + sql + " with " + text.text);
            // The file's rows: a good one first, so that a refusal must undo it.
            std::ofstream(file, std::ios::trunc)
                << "8,'2024-03-01','2024-03-01 10:00',,1\n"
                << (text.column == "d" ? "9," + text.text + ",,,8" : "9,," + text.text + ",,8") << "\n";
            const Rows before = Table();
            const auto errors = Write(sql, std::nullopt);
            if (text.stored)
                ExpectStored(errors, text.column == "d" ? 1 : 2, text.text.substr(0, 10));
            else
                ExpectRefused(errors, before);
            RollBack();
        }
    }
}

// A column's default is written into every row that leaves the column out: refused when it is declared.
TEST_F(DateRangeTest, DefaultsOutsideTheCalendarAreRefused) {
    for (const std::string declaration :
         {"date DEFAULT 2958466", "date DEFAULT '0000-12-31'", "timestamp DEFAULT -693594",
          "timestamp DEFAULT '9999-12-31 23:59:59.9999'"}) {
        SCOPED_TRACE(declaration);
        for (const std::string& sql :
             {"CREATE TABLE E (id integer, x " + declaration + ")", "ALTER TABLE D ADD x " + declaration}) {
            const Rows before = Table();
            const auto errors = Write(sql, std::nullopt);
            SCOPED_TRACE(sql);
            ExpectRefused(errors, before);
        }
        RollBack();
        EXPECT_FALSE(SQL_SUCCEEDED(Statement(connection).ExecDirect("SELECT * FROM E")));
    }
    ASSERT_NO_FATAL_FAILURE(Run("CREATE TABLE E (id integer, x date DEFAULT 2958465)"));
    ASSERT_NO_FATAL_FAILURE(Run("INSERT INTO E (id) VALUES (1)"));
    EXPECT_EQ(Query("SELECT x FROM E"), (Rows{{"9999-12-31"}}));
}

// A time is the fraction of its day, whichever way the number comes; a number that is none is refused.
TEST_F(DateRangeTest, TimesKeepTheFractionOfTheirDay) {
    for (const std::string sql :
         {"INSERT INTO D (id, t) VALUES (9, 3000000.25)", "UPDATE D SET t = 3000000.25 WHERE id = 2",
          "UPDATE D SET t = CASE WHEN id = 2 THEN -0.75 ELSE t END"}) {
        SCOPED_TRACE(sql);
        ASSERT_NO_FATAL_FAILURE(Run(sql));
        EXPECT_EQ(Query("SELECT id FROM D WHERE t = '06:00'").size(), 1u);
        RollBack();
    }
    for (const double number :
         {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
        SCOPED_TRACE(number);
        const Rows before = Table();
        const auto errors = Write("UPDATE D SET t = ? WHERE id = 2", number);
        ExpectRefused(errors, before, "Datetime field overflow");
    }
}

// A date or timestamp record sent as a parameter names a day of its month; so does a text.
TEST_F(DateRangeTest, DatesTheirMonthHasNotAreRefused) {
    struct Case {
        SQL_TIMESTAMP_STRUCT record; // sent as a date record too, without its time
        const char* text;
        bool stored;
    };
    const std::vector<Case> cases = {
        {{2024, 2, 31, 8, 0, 0, 0}, "2024-02-31", false}, {{2023, 2, 29, 8, 0, 0, 0}, "2023-02-29", false},
        {{2024, 4, 31, 8, 0, 0, 0}, "2024-04-31", false}, {{2024, 2, 29, 8, 0, 0, 0}, "2024-02-29", true},
        {{2024, 12, 31, 8, 0, 0, 0}, "2024-12-31", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        SQL_DATE_STRUCT date{c.record.year, c.record.month, c.record.day};
        SQL_TIMESTAMP_STRUCT timestamp = c.record;
        std::string text = c.text;
        SQLLEN textLength = SQL_NTS;
        struct Way {
            std::string what, sql;
            SQLSMALLINT cType, sqlType;
            SQLPOINTER buffer;
            SQLLEN* length;
        };
        for (const Way& way : {Way{"date record", "INSERT INTO D (id, d) VALUES (9, ?)", SQL_C_TYPE_DATE,
                                   SQL_TYPE_DATE, &date, nullptr},
                               Way{"timestamp record", "INSERT INTO D (id, ts) VALUES (9, ?)",
                                   SQL_C_TYPE_TIMESTAMP, SQL_TYPE_TIMESTAMP, &timestamp, nullptr},
                               Way{"text", "INSERT INTO D (id, d) VALUES (9, ?)", SQL_C_CHAR, SQL_CHAR,
                                   text.data(), &textLength},
                               Way{"date record in a query", "SELECT id FROM D WHERE d < ?", SQL_C_TYPE_DATE,
                                   SQL_TYPE_DATE, &date, nullptr}}) {
            SCOPED_TRACE(way.what);
            const Rows before = Table();
            Statement statement(connection);
            ODBC_OK(SQL_HANDLE_STMT, statement.Handle(),
                    SQLBindParameter(statement.Handle(), 1, SQL_PARAM_INPUT, way.cType, way.sqlType, 23, 3,
                                     way.buffer, 0, way.length));
            const bool succeeded = SQL_SUCCEEDED(statement.ExecDirect(way.sql));
            EXPECT_EQ(succeeded, c.stored);
            if (!succeeded) {
                const auto errors = statement.Errors();
                ASSERT_FALSE(errors.empty());
                // A record's date is checked by the driver, a text's by the engine, each with its state.
                EXPECT_EQ(errors.front().state, way.cType == SQL_C_CHAR ? "22007" : "22008")
                    << errors.front().message;
                EXPECT_EQ(Table(), before);
            } else if (way.sql.rfind("INSERT", 0) == 0) {
                const Rows rows = Table();
                EXPECT_EQ(rows.back()[way.sqlType == SQL_TYPE_TIMESTAMP ? 2 : 1].substr(0, 10), c.text);
            }
            RollBack();
        }
    }
}

// A number becomes a date or timestamp record when the day its record gets, its time rounded to the
// millisecond, lies in the calendar: half a day before the first one does not, nor a time that rounds
// into the day after the last; through SQLGetData and bound columns of either cursor.
TEST_F(DateRangeTest, NumbersBecomeRecordsWhenTheirRoundedDayIsInTheCalendar) {
    ASSERT_NO_FATAL_FAILURE(Run("CREATE TABLE N (id integer PRIMARY KEY, x double)"));
    struct Case {
        double number;
        SQL_TIMESTAMP_STRUCT record; // year 0: refused
    };
    const std::vector<Case> cases = {
        {firstDay - 0.5, {}},
        {firstDay - 1e-9, {1, 1, 1, 0, 0, 0, 0}}, // rounds to the first day's midnight
        {firstDay, {1, 1, 1, 0, 0, 0, 0}},
        {firstDay + 0.5, {1, 1, 1, 12, 0, 0, 0}},
        {lastDay + 0.999999995, {}}, // 0.43 ms before the end: rounds into year 10000
        {lastDay + 0.99999998, {9999, 12, 31, 23, 59, 59, 998'000'000}},
    };
    for (std::size_t at = 0; at < cases.size(); ++at) {
        Statement insert(connection);
        double number = cases[at].number;
        ODBC_OK(SQL_HANDLE_STMT, insert.Handle(),
                SQLBindParameter(insert.Handle(), 1, SQL_PARAM_INPUT, SQL_C_DOUBLE, SQL_DOUBLE, 15, 0,
                                 &number, 0, nullptr));
        ODBC_OK(SQL_HANDLE_STMT, insert.Handle(),
                insert.ExecDirect("INSERT INTO N VALUES (" + std::to_string(at) + ", ?)"));
    }
    enum class Read { getData, boundForwardOnly, boundStatic };
    for (const Read read : {Read::getData, Read::boundForwardOnly, Read::boundStatic}) {
        for (const SQLSMALLINT cType : {SQL_C_TYPE_TIMESTAMP, SQL_C_TYPE_DATE}) {
            for (std::size_t at = 0; at < cases.size(); ++at) {
                const Case& c = cases[at];
                SCOPED_TRACE(Number(c.number) + " read " + std::to_string(static_cast<int>(read)) + " as " +
                             std::to_string(cType));
                Statement statement(connection);
                if (read == Read::boundStatic)
                    ODBC_OK(SQL_HANDLE_STMT, statement.Handle(),
                            SQLSetStmtAttr(statement.Handle(), SQL_ATTR_CURSOR_TYPE,
                                           reinterpret_cast<SQLPOINTER>(SQL_CURSOR_STATIC), 0));
                SQL_TIMESTAMP_STRUCT timestamp{};
                SQL_DATE_STRUCT date{};
                SQLPOINTER buffer = cType == SQL_C_TYPE_DATE ? static_cast<SQLPOINTER>(&date) : &timestamp;
                SQLLEN indicator = 0;
                if (read != Read::getData)
                    ODBC_OK(SQL_HANDLE_STMT, statement.Handle(),
                            SQLBindCol(statement.Handle(), 1, cType, buffer, 0, &indicator));
                ODBC_OK(SQL_HANDLE_STMT, statement.Handle(),
                        statement.ExecDirect("SELECT x FROM N WHERE id = " + std::to_string(at)));
                SQLRETURN result = SQLFetch(statement.Handle());
                if (read == Read::getData && SQL_SUCCEEDED(result))
                    result = SQLGetData(statement.Handle(), 1, cType, buffer, 0, &indicator);
                if (c.record.year == 0) {
                    EXPECT_EQ(result, SQL_ERROR)
                        << "read as year " << (cType == SQL_C_TYPE_DATE ? date.year : timestamp.year);
                    const auto errors = statement.Errors();
                    if (!errors.empty()) {
                        EXPECT_EQ(errors.front().state, "22008") << errors.front().message;
                    }
                    continue;
                }
                ASSERT_TRUE(SQL_SUCCEEDED(result))
                    << DescribeDiagnostics(SQL_HANDLE_STMT, statement.Handle());
                if (cType == SQL_C_TYPE_DATE) {
                    EXPECT_EQ(std::tie(date.year, date.month, date.day),
                              std::tie(c.record.year, c.record.month, c.record.day));
                } else {
                    EXPECT_EQ(std::tie(timestamp.year, timestamp.month, timestamp.day, timestamp.hour,
                                       timestamp.minute, timestamp.second, timestamp.fraction),
                              std::tie(c.record.year, c.record.month, c.record.day, c.record.hour,
                                       c.record.minute, c.record.second, c.record.fraction));
                }
            }
        }
    }
}

// A query may compare a date with any number of days: one no whole number of 64 bits holds compares as
// the number it is, NaN as nothing (as a double's NaN does).
TEST_F(DateRangeTest, DaysBeyondWholeNumbersCompareInAQueryAsTheyAre) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* sql;
        double number;
        std::size_t rows;
    };
    for (const Case& c :
         {Case{"SELECT id FROM D WHERE d > ?", std::numeric_limits<double>::quiet_NaN(), 0},
          Case{"SELECT id FROM D WHERE d < ?", std::numeric_limits<double>::quiet_NaN(), 0},
          Case{"SELECT id FROM D WHERE d > ?", inf, 0}, Case{"SELECT id FROM D WHERE d < ?", inf, 2},
          Case{"SELECT id FROM D WHERE d > ?", 1e300, 0}, Case{"SELECT id FROM D WHERE d > ?", -inf, 2},
          Case{"SELECT id FROM D WHERE d < ?", -1e300, 0}, Case{"SELECT id FROM D WHERE d > ?", 45400, 1}}) {
        SCOPED_TRACE(std::string(c.sql) + " with " + Number(c.number));
        Statement statement(connection);
        double number = c.number;
        ODBC_OK(SQL_HANDLE_STMT, statement.Handle(),
                SQLBindParameter(statement.Handle(), 1, SQL_PARAM_INPUT, SQL_C_DOUBLE, SQL_DOUBLE, 15, 0,
                                 &number, 0, nullptr));
        ODBC_OK(SQL_HANDLE_STMT, statement.Handle(), statement.ExecDirect(c.sql));
        EXPECT_EQ(statement.Rows().size(), c.rows);
    }
}

} // namespace
} // namespace vemra::test
