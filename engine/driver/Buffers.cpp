// Texts handed in by the application: lengths, SQL_NTS and null pointers in one place.

#include "engine/driver/Buffers.h"

namespace vemra::driver {

std::string TextArgument(const SQLCHAR* text, SQLINTEGER length) {
    if (!text) return {};
    const char* chars = reinterpret_cast<const char*>(text);
    if (length == SQL_NTS) return std::string(chars);
    if (length < 0) return {};
    return std::string(chars, static_cast<size_t>(length));
}

} // namespace vemra::driver
