#pragma once
// Moving texts and numbers across the ODBC boundary: application buffers, lengths, SQL_NTS.

#include <cstring>
#include <sql.h>
#include <sqlext.h>
#include <string>
#include <string_view>

namespace vemra::driver {

// The text an application passed with its length (SQL_NTS: up to the zero byte; a null pointer: empty).
std::string TextArgument(const SQLCHAR* text, SQLINTEGER length);

// Copies text into a buffer of capacity bytes, zero byte included; writes the full length when asked.
// Returns true when the text was cut (the caller reports 01004).
template <class Length>
bool PutText(std::string_view text, SQLPOINTER buffer, SQLLEN capacity, Length* length) {
    if (length) *length = static_cast<Length>(text.size());
    if (!buffer || capacity <= 0) return !text.empty() && buffer;
    const size_t room = static_cast<size_t>(capacity) - 1;
    const size_t count = text.size() < room ? text.size() : room;
    std::memcpy(buffer, text.data(), count);
    static_cast<char*>(buffer)[count] = '\0';
    return count < text.size();
}

// Writes a fixed-size value (an attribute, an info answer) when the buffer is given.
template <class T, class Length = SQLINTEGER>
void PutValue(T value, SQLPOINTER buffer, Length* length = nullptr) {
    if (buffer) std::memcpy(buffer, &value, sizeof value);
    if (length) *length = static_cast<Length>(sizeof value);
}

// Element `row` of an array the application bound: column-wise (bindType 0) elements of elementSize,
// row-wise (bindType the size of one row's structure), each moved by the bind offset when one is set.
template <class T>
T* ArrayElement(T* base, size_t row, SQLLEN elementSize, SQLULEN bindType, const SQLLEN* bindOffset) {
    if (!base) return nullptr;
    char* address = reinterpret_cast<char*>(base);
    address += row * (bindType == 0 ? static_cast<size_t>(elementSize) : bindType);
    if (bindOffset) address += *bindOffset;
    return reinterpret_cast<T*>(address);
}

} // namespace vemra::driver
