// Hostile inputs through unixODBC, as any client sends them. Statement texts nobody here would write,
// and values and bindings no careful client would send: each is answered with a clear error (or runs as
// written, storing what was sent), nothing crashes or reads past a buffer, and the connection stays
// usable.

#include "tests/engine/driver/OdbcSession.h"

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <chrono>
#include <ctime>
#include <fstream>
#include <functional>
#include <poll.h>
#include <pthread.h>
#include <stdexcept>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace vemra::test {
namespace {

using Rows = std::vector<std::vector<std::string>>;

std::string Repeat(std::string_view text, int times) {
    std::string result;
    result.reserve(text.size() * static_cast<std::size_t>(times));
    for (int i = 0; i < times; ++i)
        result += text;
    return result;
}

// `count` terms of the form `<term><i>` joined by `separator`.
std::string Joined(int count, std::string_view term, std::string_view separator) {
    std::string result;
    for (int i = 1; i <= count; ++i) {
        if (i > 1) result += separator;
        result += term;
        result += std::to_string(i);
    }
    return result;
}

// A text with the NULs written inside it.
template <std::size_t N> std::string Whole(const char (&text)[N]) {
    return std::string(text, N - 1);
}

// A join of `count` tables, all of them Q.
std::string JoinOf(int count) {
    return "SELECT q1.x FROM " + Joined(count, "Q q", ", ");
}

std::string NestedIf(int depth) {
    return Repeat("IF EXISTS (SELECT * FROM Q) THEN ", depth) + "SELECT 1 FROM Q" + Repeat(" END IF", depth);
}

class HostileInputTest : public DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(Run("CREATE TABLE Q (x integer, inf integer, d date, t varchar(20))"));
        ASSERT_NO_FATAL_FAILURE(Run("INSERT INTO Q VALUES (1, 7, '2024-01-01', 'a')"));
        ASSERT_NO_FATAL_FAILURE(Run("CREATE TABLE W (" + Joined(1000, "c", " integer, ") + " integer)"));
    }
};

// Each text either runs with the rows given or fails with the state, native code and message given.
TEST_F(HostileInputTest, EachTextGetsItsClearAnswer) {
    const std::string fifo = (folder.Path() / "fifo").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string longLine = (folder.Path() / "long.txt").string();
    std::ofstream(longLine, std::ios::binary) << std::string((64 << 20) + 1, '7');
    struct Case {
        std::string what;
        std::string sql;
        Rows rows;              // when it runs
        std::string state = {}; // when it fails
        int native = 0;
        std::string message = {};
    };
    const Case cases[] = {
        {"300 OR terms", "SELECT x FROM Q WHERE " + Joined(300, "x = ", " OR "), {{"1"}}},
        {"300 AND terms", "SELECT x FROM Q WHERE " + Joined(300, "x < 1000 + ", " AND "), {{"1"}}},
        // A chain of terms is as deep as it is long, and SQLite takes up to 1000 of them.
        {"100 + terms", "SELECT 1" + Repeat("+1", 99) + " FROM Q", {{"100"}}},
        {"500 + terms", "SELECT 1" + Repeat("+1", 499) + " FROM Q", {{"500"}}},
        {"1,000 + terms", "SELECT 1" + Repeat("+1", 999) + " FROM Q", {{"1000"}}},
        {"1,000 - and + terms", "SELECT 1" + Repeat(" - 1 + 2", 499) + " - 1 FROM Q", {{"499"}}},
        {"1,000 * terms", "SELECT 1" + Repeat(" * 1", 999) + " FROM Q", {{"1"}}},
        // A column is qualified on the way, and SQLite counts "Q"."x" as two levels.
        {"a column and 998 terms", "SELECT x" + Repeat(" + 1", 998) + " FROM Q", {{"999"}}},
        {"500 products in a sum", "SELECT x" + Repeat(" + x * 2", 499) + " FROM Q", {{"999"}}},
        {"1,001 + terms",
         "SELECT 1" + Repeat("+1", 1000) + " FROM Q",
         {},
         "42000",
         -890,
         "an expression nested more than 1000 deep"},
        {"100,000 + terms",
         "SELECT 1" + Repeat("+1", 99'999) + " FROM Q",
         {},
         "42000",
         -890,
         "an expression nested more than 1000 deep"},
        {"100 OR terms", "SELECT x FROM Q WHERE " + Joined(100, "x = ", " OR "), {{"1"}}},
        {"500 OR terms", "SELECT x FROM Q WHERE " + Joined(500, "x = ", " OR "), {{"1"}}},
        {"1,000 OR terms", "SELECT x FROM Q WHERE " + Joined(1000, "x = ", " OR "), {{"1"}}},
        {"100,000 nested IF", NestedIf(100'000), {}, "42000", -131, "Syntax error near"},
        {"201 nested IF", NestedIf(201), {}, "42000", -131, "Syntax error near"},
        // An owner must be a user: temp.X is neither SQLite's temporary table nor a user's.
        {"CREATE TABLE temp.X",
         "CREATE TABLE temp.X (a integer)",
         {},
         "42000",
         -140,
         "User ID 'temp' does not exist"},
        {"CREATE VIEW temp.V",
         "CREATE VIEW temp.V AS SELECT x FROM Q",
         {},
         "42000",
         -140,
         "User ID 'temp' does not exist"},
        {"a DBA names a user", "CREATE TABLE dba.Y (a integer)", {}},
        // LOAD reads regular files only, never blocking or without end, and lines of bounded length.
        {"LOAD from /dev/zero",
         "LOAD TABLE Q FROM '/dev/zero'",
         {},
         "HY000",
         -1,
         "Cannot load '/dev/zero': not a regular file"},
        {"LOAD from a FIFO", "LOAD TABLE Q FROM '" + fifo + "'", {}, "HY000", -1, "not a regular file"},
        {"LOAD of a line past 64 MB",
         "LOAD TABLE Q FROM '" + longLine + "'",
         {},
         "HY000",
         -1,
         "Error in line 1 of file '" + longLine + "': longer than 67108864 bytes"},
        // SQLite's limits in the engine's words, decided before translation.
        {"64 joined tables", JoinOf(64), {{"1"}}},
        {"65 joined tables", JoinOf(65), {}, "42000", -890, "more than 64 tables in a join"},
        {"100,000 joined tables", JoinOf(100'000), {}, "42000", -890, "more than 64 tables in a join"},
        {"501 selects in a UNION",
         Joined(501, "SELECT x FROM Q WHERE x = ", " UNION "),
         {},
         "42000",
         -890,
         "more than 500 selects in a UNION"},
        {"2001 columns",
         "SELECT " + Joined(2001, "x + ", ", ") + " FROM Q",
         {},
         "42000",
         -890,
         "more than 2000 columns in a select list"},
        {"3000 columns behind stars",
         "SELECT a.*, b.*, c.* FROM W a, W b, W c",
         {},
         "42000",
         -890,
         "more than 2000 columns"},
        // Literals that would change meaning on the way to SQLite ("inf" is a name there; a NUL ends
        // its text).
        {"1e999", "SELECT 1e999 FROM Q", {}, "22003", -157, "Value 1e999 out of range"},
        {"-1e999", "SELECT x FROM Q WHERE x > -1e999", {}, "22003", -157, "Value 1e999 out of range"},
        {"a whole number past a double",
         "SELECT " + std::string(400, '9') + " FROM Q",
         {},
         "22003",
         -157,
         "out of range"},
        {"text of a number past a double", "UPDATE Q SET x = '1e999'", {}, "22003", -157, "out of range"},
        {"NUL by escape", "INSERT INTO Q (x, t) VALUES (2, 'a\\x00b')", {}},
        {"NUL kept whole", "SELECT x FROM Q WHERE t = 'a\\x00b'", {{"2"}}},
        {"NUL written in the text", Whole("SELECT x FROM Q WHERE t = 'a\0b'"), {{"2"}}},
        {"NUL in a name", Whole("SELECT \"x\0\" FROM Q"), {}, "42000", -131, "Syntax error near '\\x00'"},
        // Date arithmetic outside 0001-01-01 to 9999-12-31.
        {"DATEADD past 9999",
         "SELECT DATEADD(DAY, 2147483647, d) FROM Q",
         {},
         "22008",
         -157,
         "Date value out of range"},
        {"date plus 1e9", "SELECT d + 1e9 FROM Q", {}, "22008", -157, "Date value out of range"},
        {"date before 0001", "SELECT d - 1000000 FROM Q", {}, "22008", -157, "Date value out of range"},
        {"number as a date past 9999",
         "SELECT CONVERT(date, 3000000) FROM Q",
         {},
         "22008",
         -157,
         "Date value out of range"},
        {"the last day",
         "SELECT DATEADD(DAY, 1, CONVERT(date, '9999-12-30')) FROM Q WHERE x = 1",
         {{"9999-12-31 00:00:00"}}},
        {"40,000-character identifier",
         "SELECT x FROM " + std::string(40000, 'T'),
         {},
         "42000",
         -250,
         "Identifier 'TTT"},
        {"40,000-character quoted alias",
         "SELECT x AS \"" + std::string(40000, 'a') + "\" FROM Q",
         {},
         "42000",
         -250,
         "...' too long"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Statement statement(connection);
        // With its length: a NUL inside is part of the text.
        SQLRETURN result =
            SQLExecDirect(statement.Handle(), reinterpret_cast<SQLCHAR*>(const_cast<char*>(c.sql.data())),
                          static_cast<SQLINTEGER>(c.sql.size()));
        if (c.state.empty()) {
            ASSERT_TRUE(SQL_SUCCEEDED(result)) << DescribeDiagnostics(SQL_HANDLE_STMT, statement.Handle());
            EXPECT_EQ(statement.Rows(), c.rows);
            continue;
        }
        // An error of the values comes with the first row.
        if (SQL_SUCCEEDED(result)) result = SQLFetch(statement.Handle());
        ASSERT_EQ(result, SQL_ERROR);
        const auto errors = statement.Errors();
        ASSERT_FALSE(errors.empty());
        EXPECT_EQ(errors[0].state, c.state);
        EXPECT_EQ(errors[0].native, c.native);
        EXPECT_NE(errors[0].message.find(c.message), std::string::npos) << errors[0].message;
    }
    // Nothing above broke the connection.
    EXPECT_EQ(Query("SELECT x FROM Q ORDER BY x"), (Rows{{"1"}, {"2"}}));
}

// What a hostile input got: "ok" or the first diagnostic as "<state> <native>".
using Outcome = std::string;

Outcome OutcomeOf(SQLRETURN result, SQLSMALLINT handleType, SQLHANDLE handle) {
    if (SQL_SUCCEEDED(result)) return "ok";
    const auto errors = Diagnostics(handleType, handle);
    if (errors.empty()) return "code " + std::to_string(result);
    return errors[0].state + " " + std::to_string(errors[0].native);
}

// Holds the thread that creates it at its first write to a file after that, runs an action on a
// watching thread while it is held, then lets it go on: the action then comes at that point of the
// work, whatever the machine's speed.
class ThreadHold {
public:
    ThreadHold(const std::string& file, std::function<void()> action) : thread_(pthread_self()) {
        watch_ = inotify_init1(IN_CLOEXEC);
        if (watch_ < 0 || inotify_add_watch(watch_, file.c_str(), IN_MODIFY) < 0 || pipe(stop_) != 0 ||
            pipe(held_) != 0 || pipe(release_) != 0)
            throw std::runtime_error("cannot watch " + file);
        heldWrite = held_[1];
        releaseRead = release_[0];
        struct sigaction hold {};
        hold.sa_handler = &ThreadHold::Hold;
        hold.sa_flags = SA_RESTART;
        sigaction(SIGUSR1, &hold, &previous_);
        watcher_ = std::thread([this, action = std::move(action)] {
            pollfd ready[] = {{watch_, POLLIN, 0}, {stop_[0], POLLIN, 0}};
            while (poll(ready, 2, -1) < 0 && errno == EINTR) {}
            if (!(ready[0].revents & POLLIN)) return;
            pthread_kill(thread_, SIGUSR1);
            char byte;
            while (read(held_[0], &byte, 1) < 0 && errno == EINTR) {}
            action();
            (void)!write(release_[1], "", 1);
        });
    }
    ~ThreadHold() {
        (void)!write(stop_[1], "", 1);
        watcher_.join();
        sigaction(SIGUSR1, &previous_, nullptr);
        for (int fd : {stop_[0], stop_[1], held_[0], held_[1], release_[0], release_[1], watch_})
            close(fd);
    }
    ThreadHold(const ThreadHold&) = delete;
    ThreadHold& operator=(const ThreadHold&) = delete;

private:
    // Only async-signal-safe calls here.
    static void Hold(int) {
        (void)!write(heldWrite, "", 1);
        char byte;
        while (read(releaseRead, &byte, 1) < 0 && errno == EINTR) {}
    }
    static inline int heldWrite = -1, releaseRead = -1;
    pthread_t thread_;
    int watch_ = -1;
    int stop_[2] = {-1, -1}, held_[2] = {-1, -1}, release_[2] = {-1, -1};
    struct sigaction previous_ {};
    std::thread watcher_;
};

// A join of a billion rows, stopped by the query timeout wherever it runs (the first fetch of a
// forward-only cursor, the execution of a static one) and by a cancel; the statement runs again.
TEST_F(HostileInputTest, QueryTimeoutAndCancelStopALongCrossJoin) {
    Run("CREATE TABLE N (n integer)");
    Run("INSERT INTO N VALUES (0); INSERT INTO N VALUES (1); INSERT INTO N VALUES (2); "
        "INSERT INTO N VALUES (3); INSERT INTO N VALUES (4); INSERT INTO N VALUES (5); "
        "INSERT INTO N VALUES (6); INSERT INTO N VALUES (7); INSERT INTO N VALUES (8); "
        "INSERT INTO N VALUES (9)");
    Run("CREATE TABLE Big (n integer)");
    Run("INSERT INTO Big SELECT a.n * 100 + b.n * 10 + c.n FROM N a, N b, N c");
    const std::string join = "SELECT COUNT(*) FROM Big a, Big b, Big c";

    Statement statement(connection);
    SQLHSTMT handle = statement.Handle();
    ODBC_OK(SQL_HANDLE_STMT, handle,
            SQLSetStmtAttr(handle, SQL_ATTR_QUERY_TIMEOUT, reinterpret_cast<SQLPOINTER>(1), 0));
    ODBC_OK(SQL_HANDLE_STMT, handle, statement.ExecDirect(join));
    EXPECT_EQ(OutcomeOf(SQLFetch(handle), SQL_HANDLE_STMT, handle), "HYT00 -299");
    SQLCloseCursor(handle);
    ODBC_OK(SQL_HANDLE_STMT, handle,
            SQLSetStmtAttr(handle, SQL_ATTR_CURSOR_TYPE, reinterpret_cast<SQLPOINTER>(SQL_CURSOR_STATIC), 0));
    EXPECT_EQ(OutcomeOf(statement.ExecDirect(join), SQL_HANDLE_STMT, handle), "HYT00 -299");

    // The statement is usable afterwards.
    ODBC_OK(SQL_HANDLE_STMT, handle, statement.ExecDirect("SELECT COUNT(*) FROM Big"));
    EXPECT_EQ(statement.Rows(), (Rows{{"1000"}}));

    // A cancel from another thread. The driver manager clears the diagnostics of a statement that
    // is cancelled when idle, so there is one cancel, once the executing thread has spent a fifth of
    // a second of processor time, which only the join takes; a query timeout far beyond it ends the
    // join should the cancel ever come too early to count.
    ODBC_OK(SQL_HANDLE_STMT, handle,
            SQLSetStmtAttr(handle, SQL_ATTR_QUERY_TIMEOUT, reinterpret_cast<SQLPOINTER>(60), 0));
    clockid_t executing{};
    ASSERT_EQ(pthread_getcpuclockid(pthread_self(), &executing), 0);
    const auto spent = [executing] {
        timespec time{};
        clock_gettime(executing, &time);
        return std::chrono::seconds(time.tv_sec) + std::chrono::nanoseconds(time.tv_nsec);
    };
    const auto before = spent();
    std::thread canceller([&] {
        while (spent() - before < std::chrono::milliseconds(200))
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        SQLCancel(handle);
    });
    const SQLRETURN result = statement.ExecDirect(join);
    canceller.join();
    EXPECT_EQ(OutcomeOf(result, SQL_HANDLE_STMT, handle), "HY008 -299");
    ODBC_OK(SQL_HANDLE_STMT, handle, statement.ExecDirect("SELECT COUNT(*) FROM Big"));
    EXPECT_EQ(statement.Rows(), (Rows{{"1000"}}));

    // LOAD stops between rows too, and keeps none of the file: a cancel made while its thread is held
    // at its first write to the log, far inside the file, stops it at the next row. The load runs on a
    // connection whose page cache the start line sets to 2 MB.
    const std::string rows = (folder.Path() / "rows.txt").string();
    {
        std::ofstream out(rows, std::ios::binary);
        // Some twenty times the rows that fill that page cache, which then goes to the log.
        for (int i = 0; i < 5'000'000; ++i)
            out << "5\n";
    }
    {
        Connection small(environment);
        ODBC_OK(SQL_HANDLE_DBC, small.Handle(),
                small.Open(ConnectionString(database) + "Start=dbeng6 -c 2M;"));
        Statement load(small);
        SQLHSTMT loading = load.Handle();
        const ThreadHold hold(database.string() + "-wal", [loading] { SQLCancel(loading); });
        EXPECT_EQ(OutcomeOf(load.ExecDirect("LOAD TABLE N FROM '" + rows + "'"), SQL_HANDLE_STMT, loading),
                  "HY008 -299");
    }
    EXPECT_EQ(Query("SELECT COUNT(*) FROM N"), (Rows{{"10"}}));

    // SQLite undoes the whole transaction of a write it stops, and the error says so.
    ODBC_OK(SQL_HANDLE_DBC, connection.Handle(),
            SQLSetConnectAttr(connection.Handle(), SQL_ATTR_AUTOCOMMIT,
                              reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0));
    Run("INSERT INTO Q VALUES (2, 0, NULL, NULL)");
    ODBC_OK(SQL_HANDLE_STMT, handle,
            SQLSetStmtAttr(handle, SQL_ATTR_QUERY_TIMEOUT, reinterpret_cast<SQLPOINTER>(1), 0));
    ASSERT_EQ(
        OutcomeOf(statement.ExecDirect("DELETE FROM Big WHERE n < (" + join + ")"), SQL_HANDLE_STMT, handle),
        "HYT00 -299");
    EXPECT_NE(statement.Errors()[0].message.find("the transaction was rolled back"), std::string::npos);
    EXPECT_EQ(Query("SELECT x FROM Q"), (Rows{{"1"}}));
}

// Values and bindings sent through calls rather than statement text.
class HostileBindingTest : public DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(Run("CREATE TABLE Item (id numeric(10) PRIMARY KEY, name varchar(20))"));
        // Every row is undone after its check (and 10,000 sets are not 10,000 commits).
        ODBC_OK(SQL_HANDLE_DBC, connection.Handle(),
                SQLSetConnectAttr(connection.Handle(), SQL_ATTR_AUTOCOMMIT,
                                  reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0));
    }

public:
    // The senders of the table's rows.
    std::string Count() { return Query("SELECT COUNT(*) FROM Item").at(0).at(0); }

    // Inserts `sets` rows of (id, name) bound row-wise at addresses relative to a row, through a bind
    // offset that skips the first row of the buffer; the outcome and the rows the table then holds.
    Outcome InsertArray(size_t sets) {
        struct Row {
            SQLLEN header;
            SQLINTEGER id;
            char name[12];
            SQLLEN nameLength;
        };
        std::vector<Row> rows(sets + 1, Row{0, -1, "garbage", 99});
        for (size_t set = 0; set < sets; ++set) {
            Row& row = rows[set + 1];
            row.id = static_cast<SQLINTEGER>(set + 1);
            row.nameLength = snprintf(row.name, sizeof row.name, "n%zu", set);
        }
        Statement statement(connection);
        SQLHSTMT handle = statement.Handle();
        SQLLEN offset = reinterpret_cast<SQLLEN>(&rows[1]);
        const char* sql = "INSERT INTO Item (id, name) VALUES (?, ?)";
        SQLRETURN result = SQLPrepare(handle, reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql)), SQL_NTS);
        if (SQL_SUCCEEDED(result))
            result = SQLSetStmtAttr(handle, SQL_ATTR_PARAM_BIND_TYPE,
                                    reinterpret_cast<SQLPOINTER>(sizeof(Row)), 0);
        if (SQL_SUCCEEDED(result))
            result = SQLSetStmtAttr(handle, SQL_ATTR_PARAM_BIND_OFFSET_PTR, &offset, 0);
        if (SQL_SUCCEEDED(result))
            result = SQLSetStmtAttr(handle, SQL_ATTR_PARAMSET_SIZE, reinterpret_cast<SQLPOINTER>(sets), 0);
        if (SQL_SUCCEEDED(result))
            result = SQLBindParameter(handle, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_NUMERIC, 10, 0,
                                      reinterpret_cast<SQLPOINTER>(offsetof(Row, id)), 0, nullptr);
        if (SQL_SUCCEEDED(result))
            result = SQLBindParameter(handle, 2, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 20, 0,
                                      reinterpret_cast<SQLPOINTER>(offsetof(Row, name)), sizeof(Row::name),
                                      reinterpret_cast<SQLLEN*>(offsetof(Row, nameLength)));
        if (SQL_SUCCEEDED(result)) result = SQLExecute(handle);
        return OutcomeOf(result, SQL_HANDLE_STMT, handle) + ", " + Count() + " rows";
    }

    // Runs a statement through SQLExecDirectW; the name then stored, as UTF-8.
    Outcome ExecuteWideReadNarrow(std::u16string sql) {
        Statement statement(connection);
        const SQLRETURN result =
            SQLExecDirectW(statement.Handle(), reinterpret_cast<SQLWCHAR*>(sql.data()), SQL_NTS);
        if (!SQL_SUCCEEDED(result)) return OutcomeOf(result, SQL_HANDLE_STMT, statement.Handle());
        return "ok, " + Query("SELECT name FROM Item").at(0).at(0);
    }

    // Stores the bytes through a narrow parameter, as a Latin-1 client sends them, and reads them back
    // as UTF-16, written out with every unit past ASCII as U+XXXX.
    Outcome StoreNarrowReadWide(const std::string& bytes) {
        Statement statement(connection);
        SQLLEN length = static_cast<SQLLEN>(bytes.size());
        SQLBindParameter(statement.Handle(), 1, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 20, 0,
                         const_cast<char*>(bytes.data()), length, &length);
        SQLRETURN result = statement.ExecDirect("INSERT INTO Item (id, name) VALUES (1, ?)");
        if (!SQL_SUCCEEDED(result)) return OutcomeOf(result, SQL_HANDLE_STMT, statement.Handle());
        Statement reading(connection);
        SQLWCHAR wide[32] = {};
        SQLLEN indicator = 0;
        result = reading.ExecDirect("SELECT name FROM Item");
        if (SQL_SUCCEEDED(result)) result = SQLFetch(reading.Handle());
        if (SQL_SUCCEEDED(result))
            result = SQLGetData(reading.Handle(), 1, SQL_C_WCHAR, wide, sizeof wide, &indicator);
        if (!SQL_SUCCEEDED(result)) return OutcomeOf(result, SQL_HANDLE_STMT, reading.Handle());
        std::string text;
        for (SQLLEN unit = 0; unit < indicator / 2; ++unit) {
            char written[8];
            snprintf(written, sizeof written, wide[unit] < 0x80 ? "%c" : "U+%04X", wide[unit]);
            text += written;
        }
        return "ok, " + text;
    }
};

TEST_F(HostileBindingTest, EachInputGetsItsClearAnswer) {
    struct Case {
        const char* input;
        std::function<Outcome(HostileBindingTest&)> send;
        const char* answer;
    };
    const Case cases[] = {
        {"parameter array of 0 rows", [](auto& test) { return test.InsertArray(0); }, "HY024 0, 0 rows"},
        {"parameter array of 1 row with an offset", [](auto& test) { return test.InsertArray(1); },
         "ok, 1 rows"},
        {"parameter array of 10,000 rows with an offset", [](auto& test) { return test.InsertArray(10000); },
         "ok, 10000 rows"},
        {"non-ASCII and non-BMP statement text through a wide call in the C locale",
         [](auto& test) {
             return test.ExecuteWideReadNarrow(u"INSERT INTO Item VALUES (1, '\u00c9mile \U0001F600')");
         },
         "ok, \xc3\x89mile \xf0\x9f\x98\x80"},
        {"invalid UTF-8 stored through a Latin-1 client",
         [](auto& test) { return test.StoreNarrowReadWide("\xC9mile \xED\xA0\x80"); },
         "ok, U+FFFDmile U+FFFDU+FFFDU+FFFD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(c.send(*this), c.answer);
        ODBC_OK(SQL_HANDLE_DBC, connection.Handle(),
                SQLEndTran(SQL_HANDLE_DBC, connection.Handle(), SQL_ROLLBACK));
    }
}

} // namespace
} // namespace vemra::test
