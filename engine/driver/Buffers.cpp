// Texts handed in and out across the ODBC boundary: lengths, SQL_NTS, null pointers and the wide calls'
// UTF-16 in one place.

#include "engine/driver/Buffers.h"

#include "engine/driver/Conversions.h"

#include <limits>

namespace vemra::driver {

std::string TextArgument(const SQLCHAR* text, SQLINTEGER length) {
    if (!text) return {};
    const char* chars = reinterpret_cast<const char*>(text);
    if (length == SQL_NTS) return std::string(chars);
    if (length < 0) return {};
    return std::string(chars, static_cast<size_t>(length));
}

std::string WideTextArgument(const SQLWCHAR* text, SQLINTEGER length) {
    if (!text || (length < 0 && length != SQL_NTS)) return {};
    const size_t units = length == SQL_NTS ? WideLength(text, std::numeric_limits<size_t>::max())
                                           : static_cast<size_t>(length);
    return Utf16ToUtf8(text, units);
}

void TextOut::SetLength(SQLLEN value) const {
    if (smallLength) *smallLength = static_cast<SQLSMALLINT>(value);
    if (length) *length = static_cast<SQLINTEGER>(value);
}

namespace {

// How many of the first `count` units may be kept without cutting a character: a UTF-8 sequence or a
// surrogate pair is kept whole or not at all.
size_t WholeCharacters(std::string_view bytes, size_t count) {
    while (count > 0 && count < bytes.size() && (static_cast<unsigned char>(bytes[count]) & 0xC0) == 0x80)
        --count;
    return count;
}

size_t WholeCharacters(std::u16string_view units, size_t count) {
    if (count > 0 && count < units.size() && units[count] >= 0xDC00 && units[count] < 0xE000) --count;
    return count;
}

// Writes the units, cut to what the buffer and the length's type allow.
template <class Text> bool PutUnits(Text text, const TextOut& out) {
    using Unit = typename Text::value_type;
    // The length counts bytes or characters; capacity is counted the same way.
    const size_t scale = out.encoding == TextOut::wideBytes ? sizeof(Unit) : 1;
    size_t units = text.size();
    bool cut = false;
    const size_t lengthLimit = static_cast<size_t>(out.smallLength ? std::numeric_limits<SQLSMALLINT>::max()
                                                                   : std::numeric_limits<SQLINTEGER>::max());
    if (units * scale > lengthLimit) {
        units = WholeCharacters(text, lengthLimit / scale);
        cut = true;
    }
    out.SetLength(static_cast<SQLLEN>(units * scale));
    if (!out.buffer) return false;
    if (out.capacity <= 0) return units > 0 || cut;
    const size_t room = static_cast<size_t>(out.capacity) / scale;
    if (room == 0) return units > 0 || cut;
    size_t count = units < room - 1 ? units : room - 1;
    if (count < units) count = WholeCharacters(text, count);
    std::memcpy(out.buffer, text.data(), count * sizeof(Unit));
    const Unit terminator = 0;
    std::memcpy(static_cast<char*>(out.buffer) + count * sizeof(Unit), &terminator, sizeof terminator);
    return cut || count < units;
}

} // namespace

bool PutText(std::string_view text, const TextOut& out) {
    if (out.encoding == TextOut::narrow) return PutUnits(text, out);
    const std::u16string wide = Utf8ToUtf16(text);
    return PutUnits(std::u16string_view(wide), out);
}

} // namespace vemra::driver
