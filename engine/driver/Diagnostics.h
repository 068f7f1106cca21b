#pragma once
// The diagnostic records of one ODBC handle and the errors the driver raises itself.

#include <sql.h>
#include <sqlext.h>
#include <stdexcept>
#include <string>
#include <vector>

namespace vemra::driver {

// A failure found by the driver rather than the engine (wrong argument, function sequence, ...).
class DriverError : public std::runtime_error {
public:
    DriverError(std::string sqlstate, std::string message, int native = 0)
        : std::runtime_error(message), sqlstate_(std::move(sqlstate)), native_(native) {}
    const std::string& SqlState() const { return sqlstate_; }
    int Native() const { return native_; }

private:
    std::string sqlstate_;
    int native_;
};

enum Origin { originDriver, originEngine };

struct DiagRecord {
    std::string sqlstate;
    int native = 0;
    std::string message; // with the bracketed prefixes
    SQLLEN rowNumber = SQL_NO_ROW_NUMBER;
    SQLINTEGER columnNumber = SQL_NO_COLUMN_NUMBER;
};

class Diagnostics {
public:
    // Every ODBC function but the diagnostic ones starts by forgetting the previous call's records.
    void Clear() {
        records_.clear();
        returnCode = SQL_SUCCESS;
    }
    void Add(Origin origin, std::string sqlstate, int native, std::string_view message);
    void AddWarning(std::string sqlstate, std::string_view message) {
        Add(originDriver, std::move(sqlstate), 0, message);
    }
    // SQL_SUCCESS_WITH_INFO once a record was added, else SQL_SUCCESS.
    SQLRETURN Success() const { return records_.empty() ? SQL_SUCCESS : SQL_SUCCESS_WITH_INFO; }

    const std::vector<DiagRecord>& Records() const { return records_; }
    SQLRETURN returnCode = SQL_SUCCESS;
    SQLLEN rowCount = 0;        // SQL_DIAG_ROW_COUNT
    SQLLEN cursorRowCount = -1; // SQL_DIAG_CURSOR_ROW_COUNT, -1 when unknown
    std::string dynamicFunction;
    SQLINTEGER dynamicFunctionCode = SQL_DIAG_UNKNOWN_STATEMENT;

private:
    std::vector<DiagRecord> records_;
};

// The texts the driver puts before its own messages and before the engine's.
inline constexpr const char* driverPrefix = "[Vemra][ODBC Driver]";
inline constexpr const char* enginePrefix = "[Vemra][ODBC Driver][Engine]";

} // namespace vemra::driver
