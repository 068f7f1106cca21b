// Statement texts nobody here would write, through unixODBC as any client sends them: each is answered
// with a clear error of the engine (or runs as written), and the connection stays usable.

#include "tests/engine/driver/OdbcSession.h"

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

} // namespace
} // namespace vemra::test
