// An ODBC connection for the engine's benches, through unixODBC to the engine's driver or another, and
// the check of a call's result that turns a failure into an exception carrying its diagnostic.
#pragma once

#include <cstdlib>
#include <sql.h>
#include <sqlext.h>
#include <stdexcept>
#include <string>

// The driver manager finds the driver in the build's own driver list (VEMRA_ODBC_FOLDER, given by the
// build), before any connection is made.
inline const bool driverListed =
    setenv("ODBCSYSINI", VEMRA_ODBC_FOLDER, 0) == 0 && setenv("ODBCINSTINI", "odbcinst.ini", 0) == 0;

inline void Check(SQLRETURN result, SQLSMALLINT type, SQLHANDLE handle, const char* what) {
    if (SQL_SUCCEEDED(result) || result == SQL_NO_DATA) return;
    SQLCHAR state[6] = {}, message[512] = {};
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    SQLGetDiagRec(type, handle, 1, state, &native, message, sizeof message, &length);
    throw std::runtime_error(std::string(what) + ": " + reinterpret_cast<char*>(state) + " " +
                             reinterpret_cast<char*>(message));
}

// One ODBC connection, its environment included.
class Odbc {
public:
    explicit Odbc(const std::string& connectionString) {
        SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &environment);
        SQLSetEnvAttr(environment, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
        SQLAllocHandle(SQL_HANDLE_DBC, environment, &connection);
        Check(SQLDriverConnect(connection, nullptr,
                               reinterpret_cast<SQLCHAR*>(const_cast<char*>(connectionString.c_str())),
                               SQL_NTS, nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT),
              SQL_HANDLE_DBC, connection, "connect");
    }
    ~Odbc() {
        SQLDisconnect(connection);
        SQLFreeHandle(SQL_HANDLE_DBC, connection);
        SQLFreeHandle(SQL_HANDLE_ENV, environment);
    }
    Odbc(const Odbc&) = delete;
    Odbc& operator=(const Odbc&) = delete;
    void Run(const char* sql) {
        SQLHSTMT statement;
        SQLAllocHandle(SQL_HANDLE_STMT, connection, &statement);
        Check(SQLExecDirect(statement, reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql)), SQL_NTS),
              SQL_HANDLE_STMT, statement, sql);
        SQLFreeHandle(SQL_HANDLE_STMT, statement);
    }
    SQLHENV environment = SQL_NULL_HENV;
    SQLHDBC connection = SQL_NULL_HDBC;
};
