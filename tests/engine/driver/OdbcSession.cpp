// ODBC handles for the driver tests, released by their owners on every path out of a test.

#include "tests/engine/driver/OdbcSession.h"

namespace vemra::test {

// Wraps ODBC environment, connection and statement handles in owning objects and turns results and
// diagnostics into strings a test can compare. A handle is allocated from its parent's, so an
// Environment has to outlive its Connections and a Connection its Statements. Open, OpenWide and
// ExecDirect hand the ODBC return code back, and the caller decides whether a failure is expected;
// ODBC_OK and Query add the diagnostic text to a test failure. That text has to be read before the
// next call on the same handle, because ODBC then discards the old records. The DatabaseTest
// fixture builds on these parts: it creates a database over a temporary utility connection, opens
// its own connection, and gives every Run or Query a fresh statement.
std::vector<Diagnostic> Diagnostics(SQLSMALLINT handleType, SQLHANDLE handle) {
    std::vector<Diagnostic> result;
    // Records are numbered from 1, and the first call that does not succeed ends the list, so a
    // handle without records gives an empty vector.
    for (SQLSMALLINT record = 1;; ++record) {
        SQLCHAR state[6] = {};
        SQLCHAR message[1024] = {};
        Diagnostic diagnostic;
        SQLSMALLINT length = 0;
        // A message too long for the buffer comes back cut with SQL_SUCCESS_WITH_INFO, which still
        // counts as success, so its record is kept.
        if (!SQL_SUCCEEDED(SQLGetDiagRec(handleType, handle, record, state, &diagnostic.native, message,
                                         sizeof message, &length)))
            break;
        diagnostic.state = reinterpret_cast<char*>(state);
        diagnostic.message = reinterpret_cast<char*>(message);
        result.push_back(diagnostic);
    }
    return result;
}

std::string DescribeDiagnostics(SQLSMALLINT handleType, SQLHANDLE handle) {
    std::string text;
    for (const auto& diagnostic : Diagnostics(handleType, handle))
        text +=
            diagnostic.state + " (" + std::to_string(diagnostic.native) + ") " + diagnostic.message + "\n";
    return text;
}

Environment::Environment() {
    SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &handle_);
    // ODBC requires the version before a connection can be allocated from this handle. It also
    // decides which SQLSTATEs are reported: version 3 gives the HY codes the tests compare with.
    SQLSetEnvAttr(handle_, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
}

Environment::~Environment() {
    SQLFreeHandle(SQL_HANDLE_ENV, handle_);
}

Connection::Connection(const Environment& environment) {
    SQLAllocHandle(SQL_HANDLE_DBC, environment.Handle(), &handle_);
}

Connection::~Connection() {
    // The disconnect has to come first, since a handle that is still connected cannot be freed.
    Close();
    SQLFreeHandle(SQL_HANDLE_DBC, handle_);
}

SQLRETURN Connection::Open(const std::string& connectionString) {
    SQLCHAR out[1024];
    SQLSMALLINT length = 0;
    const SQLRETURN result = SQLDriverConnect(
        handle_, nullptr, reinterpret_cast<SQLCHAR*>(const_cast<char*>(connectionString.c_str())), SQL_NTS,
        out, sizeof out, &length, SQL_DRIVER_NOPROMPT);
    // Remembered for Close, which must disconnect after SQL_SUCCESS_WITH_INFO as well as after
    // SQL_SUCCESS.
    open_ = SQL_SUCCEEDED(result);
    return result;
}

SQLRETURN Connection::OpenWide(const std::u16string& connectionString) {
    std::u16string text = connectionString;
    SQLWCHAR out[1024];
    SQLSMALLINT length = 0;
    // The output size is given in characters here, not in bytes, so sizeof would overstate it.
    const SQLRETURN result = SQLDriverConnectW(handle_, nullptr, reinterpret_cast<SQLWCHAR*>(text.data()),
                                               SQL_NTS, out, 1024, &length, SQL_DRIVER_NOPROMPT);
    open_ = SQL_SUCCEEDED(result);
    return result;
}

void Connection::Close() {
    // The flag lets the destructor follow an explicit Close, or an Open that failed, without a
    // second or needless disconnect.
    if (open_) SQLDisconnect(handle_);
    open_ = false;
}

Statement::Statement(const Connection& connection) {
    SQLAllocHandle(SQL_HANDLE_STMT, connection.Handle(), &handle_);
}

Statement::~Statement() {
    SQLFreeHandle(SQL_HANDLE_STMT, handle_);
}

SQLRETURN Statement::ExecDirect(const std::string& sql) {
    return SQLExecDirect(handle_, reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql.c_str())), SQL_NTS);
}

std::vector<std::vector<std::string>> Statement::Rows() {
    std::vector<std::vector<std::string>> rows;
    SQLSMALLINT columns = 0;
    SQLNumResultCols(handle_, &columns);
    while (SQL_SUCCEEDED(SQLFetch(handle_))) {
        std::vector<std::string> row;
        for (SQLUSMALLINT column = 1; column <= columns; ++column) {
            char buffer[4096];
            SQLLEN indicator = 0;
            SQLGetData(handle_, column, SQL_C_CHAR, buffer, sizeof buffer, &indicator);
            // For NULL only the indicator is set and the buffer is not filled, so the indicator
            // has to be looked at before the buffer is read.
            row.push_back(indicator == SQL_NULL_DATA ? "<null>" : std::string(buffer));
        }
        rows.push_back(row);
    }
    // With the cursor closed, the same statement can be executed again.
    SQLCloseCursor(handle_);
    return rows;
}

std::string ConnectionString(const std::filesystem::path& database, const std::string& user,
                             const std::string& password) {
    // The braces keep a semicolon inside the path from ending the DATABASE value.
    return "DRIVER={Vemra ASA 6.0};UID=" + user + ";PWD=" + password + ";DATABASE={" + database.string() +
           "};";
}

// ODBC_OK asserts, and a failed assertion returns only from this function. Callers need
// ASSERT_NO_FATAL_FAILURE to stop as well, as SetUp does.
void CreateDatabase(const Environment& environment, const std::filesystem::path& database) {
    Connection utility(environment);
    ODBC_OK(SQL_HANDLE_DBC, utility.Handle(),
            utility.Open("DRIVER={Vemra ASA 6.0};UID=DBA;PWD=WQZ;DBN=utility_db;"));
    Statement create(utility);
    ODBC_OK(SQL_HANDLE_STMT, create.Handle(),
            create.ExecDirect("CREATE DATABASE '" + database.string() + "'"));
}

// The fixture's members are destroyed in reverse order: the connection closes before its
// environment is freed, and both go before the temporary folder.
void DatabaseTest::SetUp() {
    database = folder.Path() / "test.db";
    ASSERT_NO_FATAL_FAILURE(CreateDatabase(environment, database));
    ODBC_OK(SQL_HANDLE_DBC, connection.Handle(), connection.Open(ConnectionString(database)));
}

void DatabaseTest::Run(const std::string& sql) {
    Statement statement(connection);
    ODBC_OK(SQL_HANDLE_STMT, statement.Handle(), statement.ExecDirect(sql));
}

std::vector<std::vector<std::string>> DatabaseTest::Query(const std::string& sql) {
    Statement statement(connection);
    const SQLRETURN result = statement.ExecDirect(sql);
    // An ASSERT cannot be used in a function that returns a value, hence EXPECT.
    EXPECT_TRUE(SQL_SUCCEEDED(result))
        << sql << ": " << DescribeDiagnostics(SQL_HANDLE_STMT, statement.Handle());
    return statement.Rows();
}

} // namespace vemra::test
