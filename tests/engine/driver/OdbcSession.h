#pragma once
// Test support: ODBC handles that free themselves, a database file in a temporary folder, and the
// diagnostics of a failed call in the failure message. Everything goes through unixODBC's driver
// manager to the driver registered as "Vemra ASA 6.0".

#include "tests/support/TempFolder.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sql.h>
#include <sqlext.h>
#include <string>
#include <vector>

namespace vemra::test {

struct Diagnostic {
    std::string state;
    SQLINTEGER native = 0;
    std::string message;
};

// Every diagnostic record of a handle.
std::vector<Diagnostic> Diagnostics(SQLSMALLINT handleType, SQLHANDLE handle);
std::string DescribeDiagnostics(SQLSMALLINT handleType, SQLHANDLE handle);

// Fails the test (with the driver's messages) when the code is not SQL_SUCCESS or SQL_SUCCESS_WITH_INFO.
#define ODBC_OK(handleType, handle, call)                                                                    \
    do {                                                                                                     \
        const SQLRETURN odbcResult_ = (call);                                                                \
        ASSERT_TRUE(SQL_SUCCEEDED(odbcResult_)) << #call << " returned " << odbcResult_ << ": "              \
                                                << ::vemra::test::DescribeDiagnostics(handleType, handle);   \
    } while (0)

class Environment {
public:
    Environment();
    ~Environment();
    Environment(const Environment&) = delete;
    Environment& operator=(const Environment&) = delete;
    SQLHENV Handle() const { return handle_; }

private:
    SQLHENV handle_ = SQL_NULL_HENV;
};

class Connection {
public:
    explicit Connection(const Environment& environment);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    SQLHDBC Handle() const { return handle_; }
    // SQLDriverConnect with the text as it is; the code it returned.
    SQLRETURN Open(const std::string& connectionString);
    // SQLDriverConnectW, as a Unicode client connects: the driver manager then asks the driver for its
    // diagnostics through the wide calls too.
    SQLRETURN OpenWide(const std::u16string& connectionString);
    void Close();

private:
    SQLHDBC handle_ = SQL_NULL_HDBC;
    bool open_ = false;
};

class Statement {
public:
    explicit Statement(const Connection& connection);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    SQLHSTMT Handle() const { return handle_; }
    SQLRETURN ExecDirect(const std::string& sql);
    std::vector<Diagnostic> Errors() const { return Diagnostics(SQL_HANDLE_STMT, handle_); }
    // Every row as text (NULL as "<null>"), through SQLGetData.
    std::vector<std::vector<std::string>> Rows();

private:
    SQLHSTMT handle_ = SQL_NULL_HSTMT;
};

using TemporaryFolder = tavrolink::test::TempFolder;

// The driver's connection string for a database file, logged in as DBA.
std::string ConnectionString(const std::filesystem::path& database, const std::string& user = "DBA",
                             const std::string& password = "WQZ");
// Creates a new database file through the utility database.
void CreateDatabase(const Environment& environment, const std::filesystem::path& database);

// A new database in a temporary folder with an open connection to it.
class DatabaseTest : public ::testing::Test {
protected:
    void SetUp() override;
    // Runs statements that must succeed.
    void Run(const std::string& sql);
    std::vector<std::vector<std::string>> Query(const std::string& sql);

    TemporaryFolder folder;
    std::filesystem::path database;
    Environment environment;
    Connection connection{environment};
};

} // namespace vemra::test
