// Connecting, logins and their errors, SQLGetInfo, SQLGetFunctions, attributes and transactions.

#include "tests/engine/driver/OdbcSession.h"
#include "tests/support/LocaleScope.h"

#include <csignal>
#include <cstring>
#include <fstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vemra::test {
namespace {

// Exercises a connection through the driver manager, from opening it to ending its transactions.
// The fixture supplies an environment, an open connection and a database file; tests that need
// another login, file or reader open further connections beside it. Errors are judged by SQLSTATE,
// native code and message, and data by what a second connection or a later query sees. Tests of
// manual commit create their tables before switching auto-commit off, so that a later rollback
// touches just the rows under test. The crash test closes the fixture's connection and forks a
// writer, so it depends on its order of steps.
class ConnectTest : public DatabaseTest {};

TEST_F(ConnectTest, LoginsCompareWithoutCaseAndKeysToo) {
    const std::string path = database.string();
    // The same login and file in three spellings. The second also braces the path, and the third
    // adds DBN and Start items, which must not disturb the connect.
    const std::string cases[] = {
        "DRIVER={Vemra ASA 6.0};UID=dba;PWD=wqz;DATABASE=" + path + ";",
        "driver={Vemra ASA 6.0};uid=DBA;pwd=WQZ;database={" + path + "}",
        "Driver={Vemra ASA 6.0};Uid=Dba;Pwd=Wqz;DataBase=" + path + ";DBN=test;Start=dbeng6 -c8m",
    };
    for (const auto& text : cases) {
        SCOPED_TRACE(text);
        Connection second(environment);
        ODBC_OK(SQL_HANDLE_DBC, second.Handle(), second.Open(text));
    }
}

TEST_F(ConnectTest, DataSourceEntriesFillTheConnection) {
    // A user data source naming the driver and the file; SQLConnect gives the login.
    const auto ini = folder.Path() / "odbc.ini";
    {
        // The inner block closes the stream, so the entry is on disk before the driver manager
        // looks for it.
        std::ofstream out(ini);
        out << "[Rostering]\nDriver = Vemra ASA 6.0\nDatabase = " << database.string() << "\n";
    }
    // unixODBC reads user data sources from the file named by ODBCINI, so this must come before
    // the connect. The 1 overwrites a value already set, and the variable stays set for the rest
    // of the process.
    setenv("ODBCINI", ini.c_str(), 1);
    Connection second(environment);
    ODBC_OK(SQL_HANDLE_DBC, second.Handle(),
            SQLConnect(second.Handle(), reinterpret_cast<SQLCHAR*>(const_cast<char*>("Rostering")), SQL_NTS,
                       reinterpret_cast<SQLCHAR*>(const_cast<char*>("dba")), SQL_NTS,
                       reinterpret_cast<SQLCHAR*>(const_cast<char*>("wqz")), SQL_NTS));
    char name[64] = {};
    // The name comes back although SQLConnect received no connection string: the driver has to
    // keep the data source name it was opened with.
    ODBC_OK(SQL_HANDLE_DBC, second.Handle(),
            SQLGetInfo(second.Handle(), SQL_DATA_SOURCE_NAME, name, sizeof name, nullptr));
    EXPECT_STREQ(name, "Rostering");
    SQLDisconnect(second.Handle());
}

TEST_F(ConnectTest, UtilityDatabaseCreatesFilesAsTheApplicationAsks) {
    // The connection strings exactly as the ODBC layer builds them from the application's settings.
    Connection utility(environment);
    // No DATABASE item is given; DBN=utility_db alone selects the utility database, so no file has
    // to exist yet.
    ODBC_OK(SQL_HANDLE_DBC, utility.Handle(),
            utility.Open("UID=DBA;PWD=WQZ;DRIVER=Vemra ASA 6.0;DBN=utility_db;Start=dbeng6 -n Utility;"));
    const auto file = folder.Path() / "created.db";
    {
        Statement create(utility);
        ODBC_OK(SQL_HANDLE_STMT, create.Handle(),
                create.ExecDirect("CREATE DATABASE '" + file.string() +
                                  "' COLLATION '850' JAVA OFF JCONNECT OFF"));
    }
    EXPECT_TRUE(std::filesystem::exists(file));
    Connection opened(environment);
    // Opening the new file with the same login shows that it is a usable database and not just a
    // file of that name.
    ODBC_OK(SQL_HANDLE_DBC, opened.Handle(),
            opened.Open("UID=DBA;PWD=WQZ;DRIVER=Vemra ASA 6.0;DATABASE=" + file.string() + ";"));
    // The utility database holds nothing else.
    Statement other(utility);
    EXPECT_EQ(other.ExecDirect("CREATE TABLE T (id integer)"), SQL_ERROR);
}

// An unbraced value ends at the first semicolon, so without braces the path would be cut at "a"
// and the file not found.
TEST_F(ConnectTest, BracedPathMayHoldSemicolons) {
    const auto folderWithSemicolon = folder.Path() / "a;b";
    std::filesystem::create_directories(folderWithSemicolon);
    const auto file = folderWithSemicolon / "x.db";
    // An ASSERT inside a helper returns from the helper alone. The wrapper ends this test as well,
    // instead of letting it connect to a file that was not made.
    ASSERT_NO_FATAL_FAILURE(CreateDatabase(environment, file));
    Connection second(environment);
    ODBC_OK(SQL_HANDLE_DBC, second.Handle(), second.Open(ConnectionString(file)));
}

TEST_F(ConnectTest, RefusedLoginsAndFilesSayWhy) {
    struct Case {
        std::string text;
        const char* state;
        int native;
        const char* says;
    };
    // This path is not created here, and the check after the loop makes sure that a refused
    // connect did not create it either.
    const auto missing = folder.Path() / "missing.db";
    // A pipe is never opened: a reader would wait on it for ever.
    const auto pipe = folder.Path() / "pipe.db";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    // A wrong password and an unknown user give the same answer, so the message does not tell
    // which was wrong. A missing file and a folder both count as not found (-83), while a pipe and
    // a device exist but are not regular files (-82).
    const Case cases[] = {
        {ConnectionString(database, "DBA", "wrong"), "28000", -103, "Invalid user ID or password"},
        {ConnectionString(database, "nobody", "WQZ"), "28000", -103, "Invalid user ID or password"},
        {ConnectionString(missing), "08001", -83, "Specified database not found"},
        {ConnectionString(folder.Path()), "08001", -83, "Specified database not found"},
        {ConnectionString(pipe), "08001", -82, "is not a regular file"},
        {ConnectionString("/dev/null"), "08001", -82, "'/dev/null' is not a regular file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Connection second(environment);
        EXPECT_EQ(second.Open(c.text), SQL_ERROR);
        const auto errors = Diagnostics(SQL_HANDLE_DBC, second.Handle());
        ASSERT_FALSE(errors.empty());
        EXPECT_EQ(errors[0].state, c.state);
        EXPECT_EQ(errors[0].native, c.native);
        // rfind with start 0 can match at position 0 alone, so this asks whether the message
        // begins with the prefix without searching the rest.
        EXPECT_EQ(errors[0].message.rfind("[Vemra][ODBC Driver][Engine]", 0), 0u) << errors[0].message;
        EXPECT_NE(errors[0].message.find(c.says), std::string::npos) << errors[0].message;
    }
    EXPECT_FALSE(std::filesystem::exists(missing));
    // SQLite puts such files beside a database it works on. One next to the pipe would mean that
    // the engine had gone further than looking at the file's kind.
    for (const char* beside : {"-wal", "-shm", "-journal"})
        EXPECT_FALSE(std::filesystem::exists(pipe.string() + beside)) << beside;
}

// A failed connect's records are kept by unixODBC: a wide connect's as the driver gave them, a narrow
// connect's in UCS-2 converted through the locale, where a character beyond U+FFFF comes as U+FFFD and
// every other letter of the path whole (a failing conversion would turn them all into mojibake).
TEST_F(ConnectTest, AFailedConnectNamesANonAsciiPath) {
    const tavrolink::test::LocaleScope locale("C.UTF-8");
    // Without a UTF-8 locale the narrow message would be converted differently and the comparison
    // below would mean nothing, so the test stops here.
    ASSERT_TRUE(locale.Applied());
    const auto inner = folder.Path() / "r\xc3\xb4ster \xe2\x82\xac \xf0\x9f\x93\x85";
    std::filesystem::create_directory(inner);
    const auto junk = inner / "x.db";
    // Two hundred bytes of one letter are no database, so the connect fails with a message that
    // names the path. The temporary stream closes at the end of the statement.
    std::ofstream(junk) << std::string(200, 'j');
    std::string narrowPath = junk.string();
    // Builds the path as the narrow call reports it: the four UTF-8 bytes of the character beyond
    // U+FFFF become the three bytes of U+FFFD. The two letters within U+FFFF, of two and three
    // bytes, stay as they are.
    narrowPath.replace(narrowPath.find("\xf0\x9f\x93\x85"), 4, "\xef\xbf\xbd");

    Connection narrow(environment);
    EXPECT_EQ(narrow.Open(ConnectionString(junk)), SQL_ERROR);
    const auto errors = Diagnostics(SQL_HANDLE_DBC, narrow.Handle());
    ASSERT_FALSE(errors.empty());
    EXPECT_NE(errors[0].message.find("'" + narrowPath + "'"), std::string::npos) << errors[0].message;

    Connection wide(environment);
    const std::u16string text =
        u"DRIVER={Vemra ASA 6.0};UID=DBA;PWD=WQZ;DATABASE={" + junk.u16string() + u"};";
    EXPECT_EQ(wide.OpenWide(text), SQL_ERROR);
    // The wide call counts its buffer in characters, not bytes, so 512 is passed and not sizeof
    // message. The state takes five characters and a terminator.
    SQLWCHAR state[6] = {}, message[512] = {};
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    ASSERT_TRUE(SQL_SUCCEEDED(
        SQLGetDiagRecW(SQL_HANDLE_DBC, wide.Handle(), 1, state, &native, message, 512, &length)));
    // The length is in characters too and leaves out the terminator, so it can size the string
    // directly.
    const std::u16string read(reinterpret_cast<const char16_t*>(message), static_cast<size_t>(length));
    // Here the path must come back unchanged, the character beyond U+FFFF included, because the
    // driver's own wide record is returned.
    EXPECT_NE(read.find(u"'" + junk.u16string() + u"'"), std::u16string::npos);
}

TEST_F(ConnectTest, DamagedFileIsRefusedAndLeftAlone) {
    const auto junk = folder.Path() / "junk.db";
    {
        std::ofstream out(junk, std::ios::binary);
        out << "this is not a database file at all, just some text that is long enough to look like a header";
    }
    // The size is taken before the connect and compared afterwards, so a driver that wrote a
    // header or new pages into a foreign file would be noticed.
    const auto before = std::filesystem::file_size(junk);
    Connection second(environment);
    EXPECT_EQ(second.Open(ConnectionString(junk)), SQL_ERROR);
    const auto errors = Diagnostics(SQL_HANDLE_DBC, second.Handle());
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors[0].state, "08001");
    EXPECT_EQ(std::filesystem::file_size(junk), before);
}

TEST_F(ConnectTest, InfoAnswersTheLayerReads) {
    struct TextCase {
        SQLUSMALLINT type;
        const char* expected;
    };
    // Texts that a caller may branch on, so they are compared exactly. The user name is DBA in
    // capitals, and the database name is the bare name without folder or extension.
    const TextCase texts[] = {
        {SQL_DBMS_NAME, "Adaptive Server Anywhere"},
        {SQL_DRIVER_NAME, "dbodbc6w.dll"},
        {SQL_NEED_LONG_DATA_LEN, "N"},
        {SQL_IDENTIFIER_QUOTE_CHAR, "\""},
        {SQL_USER_NAME, "DBA"},
        {SQL_DATABASE_NAME, "test"},
    };
    for (const auto& c : texts) {
        SCOPED_TRACE(c.type);
        char buffer[256] = {};
        SQLSMALLINT length = 0;
        ODBC_OK(SQL_HANDLE_DBC, connection.Handle(),
                SQLGetInfo(connection.Handle(), c.type, buffer, sizeof buffer, &length));
        EXPECT_STREQ(buffer, c.expected);
        // The returned length leaves out the terminator, hence strlen and not the buffer's size.
        EXPECT_EQ(length, static_cast<SQLSMALLINT>(std::strlen(c.expected)));
    }
    struct NumberCase {
        SQLUSMALLINT type;
        SQLUINTEGER mask;   // bits that must be set
        SQLUINTEGER absent; // bits that must not be
    };
    // The ways of moving that a scrollable cursor must offer, including bookmarks and positioning
    // within a rowset.
    const SQLUINTEGER cursor =
        SQL_CA1_NEXT | SQL_CA1_ABSOLUTE | SQL_CA1_RELATIVE | SQL_CA1_BOOKMARK | SQL_CA1_POS_POSITION;
    // The ways of changing data through a cursor. The first four rows of the table below require
    // these bits to be clear, so that a caller does not try to write through a cursor.
    const SQLUINTEGER writes = SQL_CA1_POS_UPDATE | SQL_CA1_POS_DELETE | SQL_CA1_BULK_ADD |
                               SQL_CA1_POSITIONED_UPDATE | SQL_CA1_POSITIONED_DELETE;
    // Keyset and dynamic cursors answer like static ones, because a request for either yields a
    // static cursor. The scroll options still name just forward-only and static as what the driver
    // has.
    const NumberCase numbers[] = {
        {SQL_STATIC_CURSOR_ATTRIBUTES1, cursor, writes},
        {SQL_KEYSET_CURSOR_ATTRIBUTES1, cursor, writes},
        {SQL_DYNAMIC_CURSOR_ATTRIBUTES1, cursor, writes},
        {SQL_FORWARD_ONLY_CURSOR_ATTRIBUTES1, SQL_CA1_NEXT | SQL_CA1_POS_POSITION, SQL_CA1_BOOKMARK | writes},
        {SQL_SCROLL_OPTIONS, SQL_SO_FORWARD_ONLY | SQL_SO_STATIC, SQL_SO_KEYSET_DRIVEN | SQL_SO_DYNAMIC},
        {SQL_GETDATA_EXTENSIONS, SQL_GD_ANY_COLUMN | SQL_GD_ANY_ORDER | SQL_GD_BLOCK | SQL_GD_BOUND, 0},
        {SQL_POS_OPERATIONS, SQL_POS_POSITION, SQL_POS_UPDATE | SQL_POS_DELETE | SQL_POS_ADD},
    };
    for (const auto& c : numbers) {
        SCOPED_TRACE(c.type);
        SQLUINTEGER value = 0;
        ODBC_OK(SQL_HANDLE_DBC, connection.Handle(),
                SQLGetInfo(connection.Handle(), c.type, &value, sizeof value, nullptr));
        // Bits outside both masks are ignored. For the scroll options the mask is 1 | 16 = 17 and
        // the absent bits are 2 | 4 = 6: a value of 17 passes both checks, while 19 passes this
        // one and fails the next with 19 & 6 = 2.
        EXPECT_EQ(value & c.mask, c.mask);
        EXPECT_EQ(value & c.absent, 0u);
    }
    // These answers are 16 bits wide, unlike the 32-bit masks above, so they need a buffer of
    // their own size.
    struct SmallCase {
        SQLUSMALLINT type;
        SQLUSMALLINT expected;
    };
    // PRESERVE promises that an open cursor outlives a commit and a rollback;
    // OpenCursorSurvivesRollback holds the driver to the second.
    const SmallCase smalls[] = {
        {SQL_TXN_CAPABLE, SQL_TC_ALL},
        {SQL_CURSOR_COMMIT_BEHAVIOR, SQL_CB_PRESERVE},
        {SQL_CURSOR_ROLLBACK_BEHAVIOR, SQL_CB_PRESERVE},
    };
    for (const auto& c : smalls) {
        SCOPED_TRACE(c.type);
        SQLUSMALLINT value = 0;
        ODBC_OK(SQL_HANDLE_DBC, connection.Handle(),
                SQLGetInfo(connection.Handle(), c.type, &value, sizeof value, nullptr));
        EXPECT_EQ(value, c.expected);
    }
}

TEST_F(ConnectTest, FunctionsIncludeDescribeParamAndScrolling) {
    for (SQLUSMALLINT function : {SQL_API_SQLDESCRIBEPARAM, SQL_API_SQLFETCHSCROLL, SQL_API_SQLEXTENDEDFETCH,
                                  SQL_API_SQLSETPOS, SQL_API_SQLFOREIGNKEYS, SQL_API_SQLPUTDATA}) {
        SCOPED_TRACE(function);
        // Starts as false, so a call that succeeds without writing its answer fails the
        // comparison.
        SQLUSMALLINT supported = SQL_FALSE;
        ODBC_OK(SQL_HANDLE_DBC, connection.Handle(),
                SQLGetFunctions(connection.Handle(), function, &supported));
        EXPECT_EQ(supported, SQL_TRUE);
    }
}

TEST_F(ConnectTest, AsyncIsRefusedWithOptionValueChanged) {
    Statement statement(connection);
    // The request is answered with a warning and not an error: the driver puts its own value in
    // place of the one asked for, and a caller that ignores the warning goes on synchronously.
    EXPECT_EQ(SQLSetStmtAttr(statement.Handle(), SQL_ATTR_ASYNC_ENABLE,
                             reinterpret_cast<SQLPOINTER>(SQL_ASYNC_ENABLE_ON), 0),
              SQL_SUCCESS_WITH_INFO);
    EXPECT_EQ(statement.Errors().at(0).state, "01S02");
    // 99 is neither on nor off, so the value compared below must have been written by the driver.
    SQLULEN value = 99;
    ODBC_OK(SQL_HANDLE_STMT, statement.Handle(),
            SQLGetStmtAttr(statement.Handle(), SQL_ATTR_ASYNC_ENABLE, &value, 0, nullptr));
    EXPECT_EQ(value, SQLULEN(SQL_ASYNC_ENABLE_OFF));
}

TEST_F(ConnectTest, KeysetAndDynamicCursorsBecomeStatic) {
    struct Case {
        SQLULEN requested, obtained;
        SQLRETURN result;
    };
    // A keyset or dynamic request is granted as static with a warning. The two types the driver
    // has are taken silently, so a warning there would fail as well.
    const Case cases[] = {
        {SQL_CURSOR_FORWARD_ONLY, SQL_CURSOR_FORWARD_ONLY, SQL_SUCCESS},
        {SQL_CURSOR_STATIC, SQL_CURSOR_STATIC, SQL_SUCCESS},
        {SQL_CURSOR_KEYSET_DRIVEN, SQL_CURSOR_STATIC, SQL_SUCCESS_WITH_INFO},
        {SQL_CURSOR_DYNAMIC, SQL_CURSOR_STATIC, SQL_SUCCESS_WITH_INFO},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.requested);
        Statement statement(connection);
        EXPECT_EQ(SQLSetStmtAttr(statement.Handle(), SQL_ATTR_CURSOR_TYPE,
                                 reinterpret_cast<SQLPOINTER>(c.requested), 0),
                  c.result);
        // The diagnostic is read before the next call on the handle, which would clear it.
        if (c.result == SQL_SUCCESS_WITH_INFO) {
            EXPECT_EQ(statement.Errors().at(0).state, "01S02");
        }
        SQLULEN value = 99;
        SQLGetStmtAttr(statement.Handle(), SQL_ATTR_CURSOR_TYPE, &value, 0, nullptr);
        EXPECT_EQ(value, c.obtained);
    }
}

TEST_F(ConnectTest, IsolationReadsBack) {
    // The level is set and read back through the driver manager; the test checks the stored
    // attribute, not how transactions behave under it.
    ODBC_OK(SQL_HANDLE_DBC, connection.Handle(),
            SQLSetConnectAttr(connection.Handle(), SQL_ATTR_TXN_ISOLATION,
                              reinterpret_cast<SQLPOINTER>(SQL_TXN_READ_COMMITTED), 0));
    SQLUINTEGER value = 0;
    ODBC_OK(SQL_HANDLE_DBC, connection.Handle(),
            SQLGetConnectAttr(connection.Handle(), SQL_ATTR_TXN_ISOLATION, &value, 0, nullptr));
    EXPECT_EQ(value, SQLUINTEGER(SQL_TXN_READ_COMMITTED));
}

TEST_F(ConnectTest, ManualCommitKeepsOrDropsTheWork) {
    // Runs under auto-commit, so the table is committed before the manual transaction starts and
    // the rollback cannot take it away.
    Run("CREATE TABLE T (id numeric(10) PRIMARY KEY, name varchar(20))");
    ODBC_OK(SQL_HANDLE_DBC, connection.Handle(),
            SQLSetConnectAttr(connection.Handle(), SQL_ATTR_AUTOCOMMIT,
                              reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0));
    SQLUINTEGER autoCommit = 99;
    SQLGetConnectAttr(connection.Handle(), SQL_ATTR_AUTOCOMMIT, &autoCommit, 0, nullptr);
    EXPECT_EQ(autoCommit, SQLUINTEGER(SQL_AUTOCOMMIT_OFF));

    // This row is committed by the next call. The row after it opens a new transaction without a
    // call to begin one, as manual commit does.
    Run("INSERT INTO T VALUES (1, 'kept')");
    ODBC_OK(SQL_HANDLE_DBC, connection.Handle(), SQLEndTran(SQL_HANDLE_DBC, connection.Handle(), SQL_COMMIT));
    Run("INSERT INTO T VALUES (2, 'dropped')");
    // A second connection sees committed data only, while the first holds its transaction.
    Connection reader(environment);
    // The reader opens while row 2 is uncommitted. It must neither wait for the writer nor see
    // that row.
    ODBC_OK(SQL_HANDLE_DBC, reader.Handle(), reader.Open(ConnectionString(database)));
    {
        Statement statement(reader);
        ODBC_OK(SQL_HANDLE_STMT, statement.Handle(), statement.ExecDirect("SELECT name FROM T ORDER BY id"));
        EXPECT_EQ(statement.Rows(), (std::vector<std::vector<std::string>>{{"kept"}}));
    }
    ODBC_OK(SQL_HANDLE_DBC, connection.Handle(),
            SQLEndTran(SQL_HANDLE_DBC, connection.Handle(), SQL_ROLLBACK));
    // Row 2 is gone for the connection that wrote it too, and row 1 stays because its commit came
    // before the rollback.
    EXPECT_EQ(Query("SELECT name FROM T ORDER BY id"), (std::vector<std::vector<std::string>>{{"kept"}}));
}

TEST_F(ConnectTest, OpenCursorSurvivesRollback) {
    Run("CREATE TABLE T (id numeric(10) PRIMARY KEY)");
    // The five rows are committed one by one under auto-commit, so the rollback below has none of
    // them to undo and can affect the cursor alone.
    for (int id = 1; id <= 5; ++id)
        Run("INSERT INTO T VALUES (" + std::to_string(id) + ")");
    ODBC_OK(SQL_HANDLE_DBC, connection.Handle(),
            SQLSetConnectAttr(connection.Handle(), SQL_ATTR_AUTOCOMMIT,
                              reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0));
    Statement reading(connection);
    ODBC_OK(SQL_HANDLE_STMT, reading.Handle(), reading.ExecDirect("SELECT id FROM T ORDER BY id"));
    // One row is read before the rollback, which puts the cursor in the middle of its result when
    // the transaction ends.
    ODBC_OK(SQL_HANDLE_STMT, reading.Handle(), SQLFetch(reading.Handle()));
    ODBC_OK(SQL_HANDLE_DBC, connection.Handle(),
            SQLEndTran(SQL_HANDLE_DBC, connection.Handle(), SQL_ROLLBACK));
    // Starts at 1 for the row fetched before the rollback, so a cursor that goes on reaches 5 and
    // one that was closed stays at 1.
    int fetched = 1;
    while (SQL_SUCCEEDED(SQLFetch(reading.Handle())))
        ++fetched;
    EXPECT_EQ(fetched, 5);
}

TEST_F(ConnectTest, AutoCommitChangeCommitsWhileAnotherCursorIsHalfRead) {
    Run("CREATE TABLE T (id numeric(10) PRIMARY KEY)");
    for (int id = 1; id <= 5; ++id)
        Run("INSERT INTO T VALUES (" + std::to_string(id) + ")");
    Statement reading(connection);
    ODBC_OK(SQL_HANDLE_STMT, reading.Handle(), reading.ExecDirect("SELECT id FROM T ORDER BY id"));
    SQLINTEGER id = 0;
    SQLLEN indicator = 0;
    // The variable is bound once and every later fetch of this cursor writes into it, so the
    // closing loop can simply collect id.
    ODBC_OK(SQL_HANDLE_STMT, reading.Handle(),
            SQLBindCol(reading.Handle(), 1, SQL_C_SLONG, &id, 0, &indicator));
    ODBC_OK(SQL_HANDLE_STMT, reading.Handle(), SQLFetch(reading.Handle()));
    ODBC_OK(SQL_HANDLE_STMT, reading.Handle(), SQLFetch(reading.Handle()));

    // One change deletes a row the cursor has yet to reach, the other adds one behind its end.
    // Both go through the connection that holds the half-read cursor.
    Run("DELETE FROM T WHERE id = 4");
    Run("INSERT INTO T VALUES (6)");
    // Another connection sees both changes and may write at once: nothing holds the write lock.
    Connection other(environment);
    ODBC_OK(SQL_HANDLE_DBC, other.Handle(), other.Open(ConnectionString(database)));
    {
        Statement statement(other);
        ODBC_OK(SQL_HANDLE_STMT, statement.Handle(), statement.ExecDirect("SELECT id FROM T ORDER BY id"));
        EXPECT_EQ(statement.Rows(),
                  (std::vector<std::vector<std::string>>{{"1"}, {"2"}, {"3"}, {"5"}, {"6"}}));
        // The insert succeeds only if the first connection's changes were really committed and its
        // open cursor left no write transaction behind.
        ODBC_OK(SQL_HANDLE_STMT, statement.Handle(), statement.ExecDirect("INSERT INTO T VALUES (7)"));
    }
    // The half-read cursor goes on with the rows it had before the changes.
    std::vector<SQLINTEGER> rest;
    while (SQL_SUCCEEDED(SQLFetch(reading.Handle())))
        rest.push_back(id);
    // Rows 1 and 2 were fetched before the changes. Row 4 still comes although it is deleted, and
    // 6 and 7 do not, so the cursor shows the table as it was when it was opened.
    EXPECT_EQ(rest, (std::vector<SQLINTEGER>{3, 4, 5}));
}

TEST_F(ConnectTest, KilledWriterLeavesCommittedRowsOnly) {
    Run("CREATE TABLE T (id numeric(10) PRIMARY KEY)");
    // Closed before the fork: an open SQLite connection must not be carried into a child process,
    // where both copies would share its file handles and locks.
    connection.Close();
    const std::string text = ConnectionString(database);
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    // The child leaves through _exit or the signal, so it does not run the rest of the test
    // program or the parent's clean-up. The exit codes 2 to 5 tell which step failed.
    if (child == 0) {
        // The writer: two rows committed, two more in an open transaction when it dies.
        Environment writerEnvironment;
        Connection writer(writerEnvironment);
        if (!SQL_SUCCEEDED(writer.Open(text))) _exit(2);
        Statement statement(writer);
        for (const char* sql : {"INSERT INTO T VALUES (1)", "INSERT INTO T VALUES (2)"})
            if (!SQL_SUCCEEDED(statement.ExecDirect(sql))) _exit(3);
        // The first two inserts ran under auto-commit and are committed by now. The next two stay
        // in one open transaction.
        SQLSetConnectAttr(writer.Handle(), SQL_ATTR_AUTOCOMMIT,
                          reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0);
        for (const char* sql : {"INSERT INTO T VALUES (3)", "INSERT INTO T VALUES (4)"})
            if (!SQL_SUCCEEDED(statement.ExecDirect(sql))) _exit(4);
        // SIGKILL cannot be caught, so no destructor, disconnect or rollback runs. What remains on
        // disk is what a crash would leave.
        raise(SIGKILL);
        _exit(5);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // A child that ended by itself did not get as far as the signal, and its exit code names the
    // step.
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer ended with " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), SIGKILL);
    Connection again(environment);
    ODBC_OK(SQL_HANDLE_DBC, again.Handle(), again.Open(text));
    Statement statement(again);
    ODBC_OK(SQL_HANDLE_STMT, statement.Handle(), statement.ExecDirect("SELECT id FROM T ORDER BY id"));
    // Opening the file again has to recover from the dead writer: rows 1 and 2 survive, and 3 and
    // 4 vanish with their transaction.
    EXPECT_EQ(statement.Rows(), (std::vector<std::vector<std::string>>{{"1"}, {"2"}}));
}

TEST_F(ConnectTest, OdbcTwoApplicationsSeeTheOldDateCodes) {
    Run("CREATE TABLE T (day date, at time, stamp timestamp)");
    SQLHENV oldEnvironment = SQL_NULL_HENV;
    SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &oldEnvironment);
    // The version has to be set before a connection is allocated from the environment. It decides
    // which date codes the application is given, so the test makes handles of its own instead of
    // using the fixture's.
    SQLSetEnvAttr(oldEnvironment, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC2), 0);
    SQLHDBC oldConnection = SQL_NULL_HDBC;
    SQLAllocHandle(SQL_HANDLE_DBC, oldEnvironment, &oldConnection);
    const std::string text = ConnectionString(database);
    EXPECT_TRUE(SQL_SUCCEEDED(SQLDriverConnect(oldConnection, nullptr,
                                               reinterpret_cast<SQLCHAR*>(const_cast<char*>(text.c_str())),
                                               SQL_NTS, nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT)));
    SQLHSTMT statement = SQL_NULL_HSTMT;
    SQLAllocHandle(SQL_HANDLE_STMT, oldConnection, &statement);
    // Prepared but not executed: the column types must be known from the statement alone, and the
    // table is empty anyway.
    EXPECT_TRUE(SQL_SUCCEEDED(SQLPrepare(
        statement, reinterpret_cast<SQLCHAR*>(const_cast<char*>("SELECT day, at, stamp FROM T")), SQL_NTS)));
    // The old codes are 9, 10 and 11 where an ODBC 3 application gets 91, 92 and 93. Columns count
    // from 1 and the array from 0, hence column - 1 below.
    const SQLSMALLINT expected[] = {SQL_DATE, SQL_TIME, SQL_TIMESTAMP};
    for (SQLUSMALLINT column = 1; column <= 3; ++column) {
        SQLSMALLINT type = 0;
        SQLDescribeCol(statement, column, nullptr, 0, nullptr, &type, nullptr, nullptr, nullptr);
        EXPECT_EQ(type, expected[column - 1]);
    }
    // Handles are released from the inside out: the statement, then the open link, the connection
    // and last the environment, which cannot be freed while a connection belongs to it.
    SQLFreeHandle(SQL_HANDLE_STMT, statement);
    SQLDisconnect(oldConnection);
    SQLFreeHandle(SQL_HANDLE_DBC, oldConnection);
    SQLFreeHandle(SQL_HANDLE_ENV, oldEnvironment);
}

} // namespace
} // namespace vemra::test
