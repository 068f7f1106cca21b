// Statement texts nobody here would write, through unixODBC as any client sends them: each is answered
// with a clear error of the engine (or runs as written), and the connection stays usable.

#include "tests/engine/driver/OdbcSession.h"

#include <thread>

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

std::string NestedIf(int depth) {
    return Repeat("IF EXISTS (SELECT * FROM Q) THEN ", depth) + "SELECT 1 FROM Q" + Repeat(" END IF", depth);
}

class HostileInputTest : public DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(Run("CREATE TABLE Q (x integer, inf integer, d date)"));
        ASSERT_NO_FATAL_FAILURE(Run("INSERT INTO Q VALUES (1, 7, '2024-01-01')"));
    }
};

// Each text either runs with the rows given or fails with the state, native code and message given.
TEST_F(HostileInputTest, EachTextGetsItsClearAnswer) {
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
        {"100,000 nested IF", NestedIf(100'000), {}, "42000", -131, "Syntax error near"},
        {"201 nested IF", NestedIf(201), {}, "42000", -131, "Syntax error near"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Statement statement(connection);
        const SQLRETURN result = statement.ExecDirect(c.sql);
        if (c.state.empty()) {
            ASSERT_TRUE(SQL_SUCCEEDED(result)) << DescribeDiagnostics(SQL_HANDLE_STMT, statement.Handle());
            EXPECT_EQ(statement.Rows(), c.rows);
            continue;
        }
        ASSERT_EQ(result, SQL_ERROR);
        const auto errors = statement.Errors();
        ASSERT_FALSE(errors.empty());
        EXPECT_EQ(errors[0].state, c.state);
        EXPECT_EQ(errors[0].native, c.native);
        EXPECT_NE(errors[0].message.find(c.message), std::string::npos) << errors[0].message;
    }
    // Nothing above broke the connection.
    EXPECT_EQ(Query("SELECT x FROM Q"), (Rows{{"1"}}));
}

// The state of the first diagnostic of a failed call, or "" when it did not fail.
std::string FailureState(SQLRETURN result, const Statement& statement) {
    if (result != SQL_ERROR) return "";
    const auto errors = statement.Errors();
    return errors.empty() ? "?" : errors[0].state;
}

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
    EXPECT_EQ(FailureState(SQLFetch(handle), statement), "HYT00");
    SQLCloseCursor(handle);
    ODBC_OK(SQL_HANDLE_STMT, handle,
            SQLSetStmtAttr(handle, SQL_ATTR_CURSOR_TYPE, reinterpret_cast<SQLPOINTER>(SQL_CURSOR_STATIC), 0));
    EXPECT_EQ(FailureState(statement.ExecDirect(join), statement), "HYT00");

    // The statement is usable afterwards.
    ODBC_OK(SQL_HANDLE_STMT, handle, statement.ExecDirect("SELECT COUNT(*) FROM Big"));
    EXPECT_EQ(statement.Rows(), (Rows{{"1000"}}));

    // A cancel from another thread. The driver manager clears the diagnostics of a statement that
    // is cancelled when idle, so there is one cancel, well after the execution began; a query
    // timeout far beyond it ends the join should the cancel ever come too early to count.
    ODBC_OK(SQL_HANDLE_STMT, handle,
            SQLSetStmtAttr(handle, SQL_ATTR_QUERY_TIMEOUT, reinterpret_cast<SQLPOINTER>(60), 0));
    std::thread canceller([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        SQLCancel(handle);
    });
    const SQLRETURN result = statement.ExecDirect(join);
    canceller.join();
    EXPECT_EQ(FailureState(result, statement), "HY008");
    ODBC_OK(SQL_HANDLE_STMT, handle, statement.ExecDirect("SELECT COUNT(*) FROM Big"));
    EXPECT_EQ(statement.Rows(), (Rows{{"1000"}}));

    // SQLite undoes the whole transaction of a write it stops, and the error says so.
    ODBC_OK(SQL_HANDLE_DBC, connection.Handle(),
            SQLSetConnectAttr(connection.Handle(), SQL_ATTR_AUTOCOMMIT,
                              reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0));
    Run("INSERT INTO Q VALUES (2, 0, NULL)");
    ODBC_OK(SQL_HANDLE_STMT, handle,
            SQLSetStmtAttr(handle, SQL_ATTR_QUERY_TIMEOUT, reinterpret_cast<SQLPOINTER>(1), 0));
    ASSERT_EQ(FailureState(statement.ExecDirect("DELETE FROM Big WHERE n < (" + join + ")"), statement),
              "HYT00");
    EXPECT_NE(statement.Errors()[0].message.find("the transaction was rolled back"), std::string::npos);
    EXPECT_EQ(Query("SELECT x FROM Q"), (Rows{{"1"}}));
}

} // namespace
} // namespace vemra::test
