#pragma once
// What every exported entry point does around the driver's operation.

#include "engine/driver/Operations.h"

#include <new>

namespace vemra::driver {

// Checks the handle, clears its diagnostics and runs the body; every exception becomes a diagnostic
// record, so nothing but an ODBC return code leaves the library.
template <class Handle, class Body> SQLRETURN Run(Handle* handle, Body&& body) {
    if (!handle) return SQL_INVALID_HANDLE;
    handle->diagnostics.Clear();
    SQLRETURN result;
    try {
        result = body(*handle);
    } catch (const vemra::Error& error) {
        handle->diagnostics.Add(originEngine, error.SqlState(), error.NativeCode(), error.Message());
        result = SQL_ERROR;
    } catch (const DriverError& error) {
        handle->diagnostics.Add(originDriver, error.SqlState(), error.Native(), error.what());
        result = SQL_ERROR;
    } catch (const std::bad_alloc&) {
        handle->diagnostics.Add(originDriver, "HY001", 0, "Memory allocation error");
        result = SQL_ERROR;
    } catch (const std::exception& error) {
        handle->diagnostics.Add(originDriver, "HY000", 0, error.what());
        result = SQL_ERROR;
    }
    handle->diagnostics.returnCode = result;
    return result;
}

} // namespace vemra::driver
