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

// Where a call hands back a text: the application's buffer and capacity and the length it is told.
// Narrow calls get UTF-8 bytes; wide calls get UTF-16, their capacity and length counted in characters
// or in bytes as each call defines. A length the application reads as SQLSMALLINT never exceeds 32,767.
struct TextOut {
    enum Encoding { narrow, wideCharacters, wideBytes };
    SQLPOINTER buffer = nullptr;
    SQLLEN capacity = 0;
    Encoding encoding = narrow;
    SQLSMALLINT* smallLength = nullptr;
    SQLINTEGER* length = nullptr;

    TextOut(SQLPOINTER buffer, SQLLEN capacity, SQLSMALLINT* length, Encoding encoding = narrow)
        : buffer(buffer), capacity(capacity), encoding(encoding), smallLength(length) {}
    TextOut(SQLPOINTER buffer, SQLLEN capacity, SQLINTEGER* length, Encoding encoding = narrow)
        : buffer(buffer), capacity(capacity), encoding(encoding), length(length) {}
    // The length a fixed-size answer written to the buffer reports.
    void SetLength(SQLLEN value) const;
};

// Copies text (UTF-8) into the buffer, terminated, and writes its length. Returns true when the text was
// cut (the caller reports 01004): for want of room, or to keep a SQLSMALLINT length from overflowing.
// A text is never cut inside a character.
bool PutText(std::string_view text, const TextOut& out);

// The text a wide call passed with its length in characters, as UTF-8.
std::string WideTextArgument(const SQLWCHAR* text, SQLINTEGER length);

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
