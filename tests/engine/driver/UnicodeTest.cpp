// Text between UTF-16 clients and the engine's UTF-8: the wide entry points, each counting its lengths
// in characters or bytes as ODBC defines them; values read back as SQL_C_WCHAR whatever bytes were
// stored, and wide values sent in.

#include "tests/engine/driver/OdbcSession.h"

#include <cstring>

namespace vemra::test {
namespace {

// Sends text through the ODBC driver and compares what comes out in UTF-16 or UTF-8 with
// hand-written values. Set-up moves the database to a non-ASCII path, reconnects through the wide
// call and creates the Note table that the tests fill. One test takes a single statement handle
// through the wide calls in turn; another stores raw bytes with StoreBytes and reads them back as
// UTF-16 with ReadWide; the last sends wide text in and checks the UTF-8 result. Notes are found
// by id, the primary key, so each one stored within a test needs its own.
class UnicodeTest : public DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        // A Unicode client connects with the wide call; the path holds letters past ASCII.
        connection.Close();
        // The name mixes two-byte letters with a four-byte character, which becomes a surrogate
        // pair in the UTF-16 connection string.
        const auto path = folder.Path() / "\xc3\xa9t\xc3\xa9 \xf0\x9f\x8c\x9e.db";
        std::filesystem::rename(database, path);
        // The connection string below is built from this member, so it has to follow the rename.
        database = path;
        const std::u16string text =
            u"DRIVER={Vemra ASA 6.0};UID=DBA;PWD=WQZ;DATABASE={" + database.u16string() + u"};";
        ODBC_OK(SQL_HANDLE_DBC, connection.Handle(), connection.OpenWide(text));
        ASSERT_NO_FATAL_FAILURE(Run("CREATE TABLE Note (id numeric(10) PRIMARY KEY, body long varchar)"));
    }

    // Stores the bytes as they are, as a client with a one-byte code page sends them.
    void StoreBytes(int id, const std::string& bytes) {
        Statement statement(connection);
        SQLINTEGER key = id;
        // Binding keeps only the addresses: key, length and the bytes are read at execution and
        // must live until then. The explicit length means no terminator is looked for.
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
        // These checks are EXPECT because ASSERT returns without a value, which a function
        // returning a string can't do.
        EXPECT_TRUE(
            SQL_SUCCEEDED(statement.ExecDirect("SELECT body FROM Note WHERE id = " + std::to_string(id))));
        EXPECT_TRUE(SQL_SUCCEEDED(SQLFetch(statement.Handle())));
        // Room for 63 units and the terminator. The body must be non-null and fit, because the
        // indicator, a byte count halved below, decides how much of the buffer is copied.
        SQLWCHAR buffer[64] = {};
        SQLLEN indicator = 0;
        EXPECT_TRUE(
            SQL_SUCCEEDED(SQLGetData(statement.Handle(), 1, SQL_C_WCHAR, buffer, sizeof buffer, &indicator)));
        return std::u16string(reinterpret_cast<const char16_t*>(buffer), static_cast<size_t>(indicator) / 2);
    }
};

// The ODBC calls take a non-const pointer. It stays good only while the string lives and isn't
// resized.
SQLWCHAR* Wide(std::u16string& text) {
    return reinterpret_cast<SQLWCHAR*>(text.data());
}

// Copies exactly the given number of units, so zeros inside the range are kept and can be
// compared.
std::u16string WideText(const SQLWCHAR* text, size_t units) {
    return std::u16string(reinterpret_cast<const char16_t*>(text), units);
}

TEST_F(UnicodeTest, WideCallsCountCharactersOrBytesAsEachCallDefines) {
    Statement statement(connection);
    SQLHSTMT handle = statement.Handle();
    std::u16string insert = u"INSERT INTO Note VALUES (1, 'Zo\u00eb \U0001F600')";
    ODBC_OK(SQL_HANDLE_STMT, handle, SQLExecDirectW(handle, Wide(insert), SQL_NTS));
    // The alias is 8 units long: six letters and a surrogate pair. The length passed below is in
    // units too and takes in the final ?; a byte count would run past the end of the text.
    std::u16string select = u"SELECT body AS \"Pr\u00e9nom\U0001F464\" FROM Note WHERE body = ?";
    // The length of a wide statement counts characters: the last one is left out here.
    ODBC_OK(SQL_HANDLE_STMT, handle,
            SQLPrepareW(handle, Wide(select), static_cast<SQLINTEGER>(select.size())));
    std::u16string value = u"zo\u00cb \U0001F600";
    SQLLEN valueLength = static_cast<SQLLEN>(value.size() * 2);
    ODBC_OK(SQL_HANDLE_STMT, handle,
            SQLBindParameter(handle, 1, SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_WVARCHAR, 40, 0, Wide(value), 0,
                             &valueLength));
    ODBC_OK(SQL_HANDLE_STMT, handle, SQLExecute(handle));

    // Column names: SQLDescribeColW in characters, SQLColAttributeW in bytes; a cut never splits a pair.
    SQLWCHAR name[16] = {};
    SQLSMALLINT nameLength = 0;
    ODBC_OK(SQL_HANDLE_STMT, handle,
            SQLDescribeColW(handle, 1, name, 16, &nameLength, nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(WideText(name, static_cast<size_t>(nameLength)), u"Pr\u00e9nom\U0001F464");
    // Room for 8 leaves 7 units beside the terminator, and the seventh would be the first half of
    // the pair. It is dropped, so six letters and a zero are written, while the reported length
    // remains the full 8.
    EXPECT_EQ(SQLDescribeColW(handle, 1, name, 8, &nameLength, nullptr, nullptr, nullptr, nullptr),
              SQL_SUCCESS_WITH_INFO);
    EXPECT_EQ(nameLength, 8);
    EXPECT_EQ(WideText(name, 7), std::u16string(u"Pr\u00e9nom\0", 7));
    SQLSMALLINT labelBytes = 0;
    ODBC_OK(SQL_HANDLE_STMT, handle,
            SQLColAttributeW(handle, 1, SQL_DESC_LABEL, name, sizeof name, &labelBytes, nullptr));
    // The same 8 units, counted in bytes.
    EXPECT_EQ(labelBytes, 16);

    // The row found through the wide parameter (compared without case) reads back whole.
    ODBC_OK(SQL_HANDLE_STMT, handle, SQLFetch(handle));
    SQLWCHAR body[16] = {};
    SQLLEN bodyBytes = 0;
    ODBC_OK(SQL_HANDLE_STMT, handle, SQLGetData(handle, 1, SQL_C_WCHAR, body, sizeof body, &bodyBytes));
    EXPECT_EQ(WideText(body, static_cast<size_t>(bodyBytes) / 2), u"Zo\u00eb \U0001F600");
    // The handle can't execute another statement while its cursor is open.
    SQLCloseCursor(handle);

    // Messages in characters, with the name as written.
    std::u16string missing = u"SELECT * FROM \"T\u00e4bl\u00eb\"";
    EXPECT_EQ(SQLExecDirectW(handle, Wide(missing), SQL_NTS), SQL_ERROR);
    // Five characters of state and the terminator.
    SQLWCHAR state[6] = {}, message[256] = {};
    SQLINTEGER native = 0;
    SQLSMALLINT messageLength = 0;
    ODBC_OK(SQL_HANDLE_STMT, handle,
            SQLGetDiagRecW(SQL_HANDLE_STMT, handle, 1, state, &native, message, 256, &messageLength));
    EXPECT_EQ(WideText(state, 5), u"42S02");
    const std::u16string text = WideText(message, static_cast<size_t>(messageLength));
    EXPECT_NE(text.find(u"Table 'T\u00e4bl\u00eb' not found"), std::u16string::npos)
        << std::string(text.begin(), text.end());

    // Info in bytes; cursor names in characters, both ways.
    SQLWCHAR dbms[64] = {};
    SQLSMALLINT dbmsBytes = 0;
    ODBC_OK(SQL_HANDLE_DBC, connection.Handle(),
            SQLGetInfoW(connection.Handle(), SQL_DBMS_NAME, dbms, sizeof dbms, &dbmsBytes));
    EXPECT_EQ(WideText(dbms, static_cast<size_t>(dbmsBytes) / 2), u"Adaptive Server Anywhere");
    // A cursor name can't be set while a cursor is open; the failed query above left none.
    std::u16string cursor = u"C\u00fcrsor\U0001F600";
    ODBC_OK(SQL_HANDLE_STMT, handle, SQLSetCursorNameW(handle, Wide(cursor), SQL_NTS));
    SQLWCHAR cursorName[16] = {};
    SQLSMALLINT cursorLength = 0;
    ODBC_OK(SQL_HANDLE_STMT, handle, SQLGetCursorNameW(handle, cursorName, 16, &cursorLength));
    EXPECT_EQ(WideText(cursorName, static_cast<size_t>(cursorLength)), cursor);

    // Catalog patterns arrive as text.
    std::u16string table = u"NOTE";
    ODBC_OK(SQL_HANDLE_STMT, handle,
            SQLTablesW(handle, nullptr, 0, nullptr, 0, Wide(table), SQL_NTS, nullptr, 0));
    EXPECT_EQ(statement.Rows().size(), 1u);
}

TEST_F(UnicodeTest, EachByteThatBeginsNoValidSequenceReadsAsOneReplacement) {
    struct Case {
        const char* what;
        std::string stored;
        std::u16string read;
    };
    // Decoding resumes at the very next byte after a bad one. E2 82 at the end therefore gives two
    // replacements, not one for the cut sequence as some decoders do, and F4 90 80 80, which would
    // be U+110000, gives four. The literal before "a" is split because a is a hex digit and would
    // join the escape.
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
        // A fatal failure inside the helper returns only from the helper; the wrapper ends the
        // test too. The comparison below is an EXPECT, so one wrong case doesn't hide the others.
        ASSERT_NO_FATAL_FAILURE(StoreBytes(++id, c.stored));
        EXPECT_EQ(ReadWide(id), c.read);
    }
}

TEST_F(UnicodeTest, UnpairedSurrogateSentInIsStoredAsReplacement) {
    Statement statement(connection);
    // D800 is followed by a letter and DC00 by a high surrogate, so neither has a partner; D83D
    // DE00 is a proper pair. The closing zero is needed because the length is given as SQL_NTS.
    SQLWCHAR body[] = {u'a', 0xD800, u'b', 0xDC00, 0xD83D, 0xDE00, 0};
    SQLLEN nts = SQL_NTS;
    SQLINTEGER key = 1;
    SQLBindParameter(statement.Handle(), 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_NUMERIC, 10, 0, &key, 0,
                     nullptr);
    SQLBindParameter(statement.Handle(), 2, SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_WLONGVARCHAR, 0, 0, body, 0,
                     &nts);
    ODBC_OK(SQL_HANDLE_STMT, statement.Handle(),
            statement.ExecDirect("INSERT INTO Note (id, body) VALUES (?, ?)"));
    // Each lone surrogate has become EF BF BD, the UTF-8 form of U+FFFD, and the pair one
    // four-byte character. The literal is split so that b isn't read as part of the hex escape.
    EXPECT_EQ(Query("SELECT body FROM Note"),
              (std::vector<std::vector<std::string>>{{"a\xEF\xBF\xBD"
                                                      "b\xEF\xBF\xBD\xF0\x9F\x98\x80"}}));
}

} // namespace
} // namespace vemra::test
