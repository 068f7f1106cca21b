// Diagnostic records of a handle, as SQLGetDiagRec and SQLGetDiagField hand them out.
// Every message carries the driver's bracketed prefix, the engine's too when it came from there.

#include "engine/driver/Diagnostics.h"

namespace vemra::driver {

void Diagnostics::Add(Origin origin, std::string sqlstate, int native, std::string_view message) {
    DiagRecord record;
    record.sqlstate = std::move(sqlstate);
    record.sqlstate.resize(5, '0');
    record.native = native;
    record.message = std::string(origin == originEngine ? enginePrefix : driverPrefix) + std::string(message);
    records_.push_back(std::move(record));
}

} // namespace vemra::driver
