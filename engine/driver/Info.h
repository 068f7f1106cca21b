#pragma once
// SQLGetInfo and SQLGetFunctions answers.

#include "engine/driver/Buffers.h"
#include "engine/driver/Diagnostics.h"

#include <sql.h>
#include <sqlext.h>
#include <string>

namespace vemra::driver {

// What the answers need from the connection.
struct InfoContext {
    std::string dataSource;
    std::string databaseName;
    std::string userName;
    bool readOnly = false;
};

// Raises DriverError HY096 for an information type the driver does not know.
// Texts go out as `out` says; numbers to its buffer.
SQLRETURN GetInfo(Diagnostics& diagnostics, const InfoContext& context, SQLUSMALLINT type,
                  const TextOut& out);
SQLRETURN GetFunctions(SQLUSMALLINT function, SQLUSMALLINT* supported);
bool FunctionSupported(SQLUSMALLINT function);

} // namespace vemra::driver
