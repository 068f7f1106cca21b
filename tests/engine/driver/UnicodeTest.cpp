// Text between UTF-16 clients and the engine's UTF-8: values read back as SQL_C_WCHAR whatever bytes
// were stored, and wide values sent in.

#include "tests/engine/driver/OdbcSession.h"

namespace vemra::test {
namespace {

class UnicodeTest : public DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(Run("CREATE TABLE Note (id numeric(10) PRIMARY KEY, body long varchar)"));
    }

    // Stores the bytes as they are, as a client with a one-byte code page sends them.
    void StoreBytes(int id, const std::string& bytes) {
        Statement statement(connection);
        SQLINTEGER key = id;
        SQLLEN length = static_cast<SQLLEN>(bytes.size());
        SQLBindParameter(statement.Handle(), 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_NUMERIC, 10, 0, &key, 0,
                         nullptr);
        SQLBindParameter(statement.Handle(), 2, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_LONGVARCHAR, 0, 0,
                         const_cast<char*>(bytes.data()), length, &length);
        ODBC_OK(SQL_HANDLE_STMT, statement.Handle(),
                statement.ExecDirect("INSERT INTO Note (id, body) VALUES (?, ?)"));
    }

    // The body of a note read as UTF-16.
    std::u16string ReadWide(int id) {
        Statement statement(connection);
        EXPECT_TRUE(
            SQL_SUCCEEDED(statement.ExecDirect("SELECT body FROM Note WHERE id = " + std::to_string(id))));
        EXPECT_TRUE(SQL_SUCCEEDED(SQLFetch(statement.Handle())));
        SQLWCHAR buffer[64] = {};
        SQLLEN indicator = 0;
        EXPECT_TRUE(
            SQL_SUCCEEDED(SQLGetData(statement.Handle(), 1, SQL_C_WCHAR, buffer, sizeof buffer, &indicator)));
        return std::u16string(reinterpret_cast<const char16_t*>(buffer), static_cast<size_t>(indicator) / 2);
    }
};

TEST_F(UnicodeTest, EachByteThatBeginsNoValidSequenceReadsAsOneReplacement) {
    struct Case {
        const char* what;
        std::string stored;
        std::u16string read;
    };
    const Case cases[] = {
        {"Latin-1 lead byte before ASCII", "\xC9mile", u"\uFFFDmile"},
        {"stray continuation byte", "a\x80z", u"a\uFFFDz"},
        {"overlong slash", "\xC0\xAF", u"\uFFFD\uFFFD"},
        {"overlong three bytes", "\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD"},
        {"encoded surrogate", "\xED\xA0\x80x", u"\uFFFD\uFFFD\uFFFDx"},
        {"past U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"sequence cut by the end", "ok\xE2\x82", u"ok\uFFFD\uFFFD"},
        {"sequence cut by ASCII",
         "\xF0\x9F\x98"
         "a",
         u"\uFFFD\uFFFD\uFFFDa"},
        {"valid text beside invalid", "\xC3\xA9\xFF\xF0\x9F\x98\x80", u"\u00E9\uFFFD\U0001F600"},
    };
    int id = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(StoreBytes(++id, c.stored));
        EXPECT_EQ(ReadWide(id), c.read);
    }
}

TEST_F(UnicodeTest, UnpairedSurrogateSentInIsStoredAsReplacement) {
    Statement statement(connection);
    SQLWCHAR body[] = {u'a', 0xD800, u'b', 0xDC00, 0xD83D, 0xDE00, 0};
    SQLLEN nts = SQL_NTS;
    SQLINTEGER key = 1;
    SQLBindParameter(statement.Handle(), 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_NUMERIC, 10, 0, &key, 0,
                     nullptr);
    SQLBindParameter(statement.Handle(), 2, SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_WLONGVARCHAR, 0, 0, body, 0,
                     &nts);
    ODBC_OK(SQL_HANDLE_STMT, statement.Handle(),
            statement.ExecDirect("INSERT INTO Note (id, body) VALUES (?, ?)"));
    EXPECT_EQ(Query("SELECT body FROM Note"),
              (std::vector<std::vector<std::string>>{{"a\xEF\xBF\xBD"
                                                      "b\xEF\xBF\xBD\xF0\x9F\x98\x80"}}));
}

} // namespace
} // namespace vemra::test
