// Conversions between ODBC value buffers, text, numbers and date-time values.
// Every parse goes into a temporary first, so a refused text never leaves a half-written buffer, and
// numbers are read and written without the locale, as the driver exchanges them.

#include "odbc/ODBCConvert.h"

#include "odbc/ODBCPrivate.h"
#include "platform/rtl/Math.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/Strings.h"

#include <charconv>
#include <cstring>
#include <limits>
#include <sql.h>
#include <sqlext.h>
#include <type_traits>

// Moves single values between typed ODBC buffers and three other forms: text, C++ numbers and
// date-time values. TextToValue trims the text, picks a parser by C type and writes the buffer
// last, while ValueToText goes the other way with the formatters RealToText, DateRecToText,
// TimeRecToText and TimestampToText. Numeric reads share VisitNumber, which loads the buffer in
// its own type and hands it to a lambda. Dates and times meet in TTimestampRec, with
// ClearTimestamp filling the fields that a date or a time alone lacks. No state is kept between
// calls, so the functions need no order among themselves.
static_assert(sizeof(TDateRec) == sizeof(SQL_DATE_STRUCT));
// These checks compare sizes only; the order and types of the fields must be kept in step with the
// ODBC structures by hand.
static_assert(sizeof(TTimeRec) == sizeof(SQL_TIME_STRUCT));
static_assert(sizeof(TTimestampRec) == sizeof(SQL_TIMESTAMP_STRUCT));

namespace {

// The cast matters where char is signed: a byte of 128 or more would be negative there and count
// as blank, so accented letters would be trimmed away.
bool IsBlank(char c) {
    return static_cast<unsigned char>(c) <= 32;
}

// Leading blanks and a sign are accepted; anything after the number refuses it.
template <typename Whole> bool ParseWhole(std::string_view text, Whole& value) {
    std::size_t at = 0;
    while (at < text.size() && IsBlank(text[at]))
        ++at;
    // std::from_chars takes no plus sign, so it is skipped here. A minus is left to from_chars,
    // which accepts it for signed types only; "-1" is refused when Whole is unsigned.
    if (at < text.size() && text[at] == '+') ++at;
    const char* first = text.data() + at;
    const char* last = text.data() + text.size();
    if (first == last) return false;
    auto [end, error] = std::from_chars(first, last, value);
    // A number too large for Whole gives an error code, and a leftover such as the "x" in "12x"
    // leaves end short of last. Trailing blanks count as leftover too, so callers trim them
    // beforehand if they are to be accepted.
    return error == std::errc() && end == last;
}

bool ParseInt64(std::string_view text, std::int64_t& value) {
    return ParseWhole(text, value);
}

// The sign is taken off by hand and put back at the end, since from_chars knows no plus. " -2.5"
// skips the blank, notes the minus, parses 2.5 and yields -2.5. On failure value keeps what it
// held, which ValueToDouble relies on.
bool ParseReal(std::string_view text, double& value) {
    std::size_t at = 0;
    while (at < text.size() && IsBlank(text[at]))
        ++at;
    const bool negative = at < text.size() && text[at] == '-';
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
    const char* first = text.data() + at;
    const char* last = text.data() + text.size();
    // from_chars would accept a minus of its own, so without this test "--5" would pass and come
    // out as 5.
    if (first == last || *first == '-' || *first == '+') return false;
    double parsed = 0;
    // The general format takes both "1500" and "1.5E+3", so it reads the exponent form RealToText
    // writes.
    auto [end, error] = std::from_chars(first, last, parsed, std::chars_format::general);
    if (error != std::errc() || end != last) return false;
    value = negative ? -parsed : parsed;
    return true;
}

// Bounds are inclusive, and value is set only on success.
bool ParseInRange(std::string_view text, std::int64_t low, std::int64_t high, std::int64_t& value) {
    std::int64_t parsed = 0;
    if (!ParseInt64(text, parsed) || parsed < low || parsed > high) return false;
    value = parsed;
    return true;
}

// A fixed part of a date or time text (1-based position and length, as written).
bool ParsePart(std::string_view text, std::size_t position, std::size_t length, std::int64_t& value) {
    // substr throws when position - 1 lies beyond the end of the text, so callers check the
    // minimum length first. A blank in front of a digit is accepted: " 5" reads as 5.
    return ParseInt64(text.substr(position - 1, length), value);
}

// The text ends at the first zero byte or at capacity, whichever comes first, so a full buffer
// without a terminator is not overrun. With the default capacity of SIZE_MAX the terminator must
// be there.
std::string CharText(const void* buffer, std::size_t capacity) {
    const char* text = static_cast<const char*>(buffer);
    return std::string(text, strnlen(text, capacity));
}

// Hands the buffer's number to visit in its own C type; false where the type holds no number.
template <typename Visit> bool VisitNumber(const void* buffer, short cType, Visit&& visit) {
    // visit is instantiated once for each C++ type loaded here, so a generic lambda can choose its
    // handling at compile time. For other types, such as dates and characters, visit is not called
    // and the caller's preset result stands.
    switch (cType) {
    case SQL_C_FLOAT:
        visit(Load<float>(buffer));
        return true;
    case SQL_C_DOUBLE:
        visit(Load<double>(buffer));
        return true;
    case SQL_C_SLONG:
        visit(Load<std::int32_t>(buffer));
        return true;
    case SQL_C_ULONG:
        visit(Load<std::uint32_t>(buffer));
        return true;
    case SQL_C_SSHORT:
        visit(Load<std::int16_t>(buffer));
        return true;
    case SQL_C_USHORT:
        visit(Load<std::uint16_t>(buffer));
        return true;
    case SQL_C_STINYINT:
        visit(Load<std::int8_t>(buffer));
        return true;
    case SQL_C_UTINYINT:
    case SQL_C_BIT:
        visit(Load<std::uint8_t>(buffer));
        return true;
    case SQL_C_SBIGINT:
        visit(Load<std::int64_t>(buffer));
        return true;
    case SQL_C_UBIGINT:
        visit(Load<std::uint64_t>(buffer));
        return true;
    default:
        return false;
    }
}

// A whole number is parsed within low..high, then narrowed to the buffer's type.
template <typename Stored>
bool StoreWhole(std::string_view text, void* buffer, std::int64_t low, std::int64_t high) {
    std::int64_t whole = 0;
    if (!ParseInRange(text, low, high, whole)) return false;
    Store(buffer, static_cast<Stored>(whole));
    return true;
}

} // namespace

// The date, time and timestamp sizes must agree with the records asserted at the top;
// ArrayElement-style addressing by these sizes would otherwise land between elements.
int SqlCTypeSize(short cType) {
    switch (cType) {
    case SQL_C_CHAR:
    case SQL_C_BINARY:
        return 256;
    case SQL_C_FLOAT:
    case SQL_C_SLONG:
    case SQL_C_ULONG:
        return 4;
    case SQL_C_DOUBLE:
    case SQL_C_SBIGINT:
    case SQL_C_UBIGINT:
        return 8;
    case SQL_C_SSHORT:
    case SQL_C_USHORT:
        return 2;
    case SQL_C_STINYINT:
    case SQL_C_UTINYINT:
    case SQL_C_BIT:
        return 1;
    case SQL_C_TYPE_DATE:
    case SQL_C_TYPE_TIME:
        return 6;
    case SQL_C_TYPE_TIMESTAMP:
        return 16;
    default:
        return 0;
    }
}

short SqlCToSqlType(short cType) {
    switch (cType) {
    case SQL_C_CHAR:
        return SQL_CHAR;
    case SQL_C_BINARY:
        return SQL_BINARY;
    // A C float has four bytes and matches SQL_REAL; SQL_FLOAT is a double precision type in ODBC.
    case SQL_C_FLOAT:
        return SQL_REAL;
    case SQL_C_DOUBLE:
        return SQL_DOUBLE;
    case SQL_C_SLONG:
    case SQL_C_ULONG:
        return SQL_INTEGER;
    case SQL_C_SSHORT:
    case SQL_C_USHORT:
        return SQL_SMALLINT;
    case SQL_C_SBIGINT:
    case SQL_C_UBIGINT:
        return SQL_BIGINT;
    case SQL_C_STINYINT:
    case SQL_C_UTINYINT:
        return SQL_TINYINT;
    case SQL_C_BIT:
        return SQL_BIT;
    case SQL_C_TYPE_DATE:
        return SQL_TYPE_DATE;
    case SQL_C_TYPE_TIME:
        return SQL_TYPE_TIME;
    case SQL_C_TYPE_TIMESTAMP:
        return SQL_TYPE_TIMESTAMP;
    default:
        return 99;
    }
}

std::string ZeroPad(std::int64_t number, int width) {
    std::string text = IntToStr(number);
    // The padded length is width + 1, not width: ZeroPad(5, 1) has one character, gets 1 + 1 - 1 =
    // 1 zero and gives "05". Longer numbers are never cut, so ZeroPad(123, 1) stays "123".
    if (static_cast<int>(text.size()) <= width)
        text.insert(0, static_cast<std::size_t>(width) + 1 - text.size(), '0');
    return text;
}

int IndexOfText(std::string_view text, const std::vector<std::string>& list) {
    for (std::size_t i = 0; i < list.size(); ++i)
        if (SameText(list[i], text)) return static_cast<int>(i);
    return -1;
}

std::string QuoteName(std::string_view identifier) {
    const std::string upper = UpperCase(identifier);
    // This test has to come before the one for blanks: "Price AS P" also holds blanks and would
    // otherwise be quoted as if it were one name. Searching the upper-case copy finds " as " and
    // "{fn " as well.
    if (upper.find(" AS ") != std::string::npos || upper.find("{FN ") != std::string::npos ||
        identifier.find('"') != std::string_view::npos)
        return std::string(identifier);
    if (identifier.find(' ') != std::string_view::npos || identifier.find('$') != std::string_view::npos)
        return "\"" + std::string(identifier) + "\"";
    return std::string(identifier);
}

// A null or empty stream gives empty text. The memory is read directly, without going through the
// stream's read position.
std::string StreamToText(TMemoryStream* stream) {
    if (!stream || stream->GetSize() == 0) return {};
    return CharText(stream->GetMemory(), static_cast<std::size_t>(stream->GetSize()));
}

std::string TrimString(std::string_view text, TStringTrimming mode) {
    std::size_t first = 0;
    std::size_t last = text.size();
    // Both loops stop where first and last meet, so a text of blanks alone gives an empty string
    // in whichever mode trims it.
    if (mode == stTrimLeading || mode == stTrimBoth)
        while (first < last && IsBlank(text[first]))
            ++first;
    if (mode == stTrimTrailing || mode == stTrimBoth)
        while (last > first && IsBlank(text[last - 1]))
            --last;
    return std::string(text.substr(first, last - first));
}

// Rows count from 1: row 1 is base itself, and row 3 with size 256 lies 512 bytes further on.
void* ArrayElement(void* base, int row, std::size_t size) {
    return static_cast<char*>(base) + size * static_cast<std::size_t>(row - 1);
}

const void* ArrayElement(const void* base, int row, std::size_t size) {
    return static_cast<const char*>(base) + size * static_cast<std::size_t>(row - 1);
}

void* OffsetPointer(void* address, std::ptrdiff_t offset) {
    return static_cast<char*>(address) + offset;
}

bool TextToValue(std::string_view text, void* buffer, short cType, TStringTrimming mode,
                 std::size_t capacity) {
    const std::string value = TrimString(text, mode);
    switch (cType) {
    case SQL_C_CHAR:
        // The terminator needs a byte of its own: "abc" fits a capacity of 4 but not of 3. Binary
        // values below are copied without one and may fill the buffer completely.
        if (value.size() + 1 > capacity) return false;
        std::memcpy(buffer, value.c_str(), value.size() + 1);
        return true;
    case SQL_C_BINARY:
        if (value.size() > capacity) return false;
        std::memcpy(buffer, value.data(), value.size());
        return true;
    case SQL_C_FLOAT:
    case SQL_C_DOUBLE: {
        double real = 0;
        if (!ParseReal(value, real)) return false;
        if (cType == SQL_C_FLOAT)
            Store(buffer, static_cast<float>(real));
        else
            Store(buffer, real);
        return true;
    }
    case SQL_C_SLONG:
        return StoreWhole<std::int32_t>(value, buffer, INT32_MIN, INT32_MAX);
    case SQL_C_SSHORT:
    case SQL_C_USHORT:
        // Parsing in the 32-bit range lets an unsigned short above 32767 through. 40000 is stored
        // with the bits of the int16 value -25536, which VisitNumber loads back as 40000 for
        // SQL_C_USHORT.
        return StoreWhole<std::int16_t>(value, buffer, INT32_MIN, INT32_MAX);
    case SQL_C_STINYINT:
    case SQL_C_UTINYINT:
    case SQL_C_BIT:
        return StoreWhole<std::int8_t>(value, buffer, INT32_MIN, INT32_MAX);
    case SQL_C_ULONG:
        return StoreWhole<std::uint32_t>(value, buffer, INT64_MIN, INT64_MAX);
    case SQL_C_SBIGINT:
        return StoreWhole<std::int64_t>(value, buffer, INT64_MIN, INT64_MAX);
    // StoreWhole works through a signed 64-bit value and cannot hold the upper half of this type,
    // so the text is parsed straight into an unsigned one.
    case SQL_C_UBIGINT: {
        std::uint64_t unsignedWhole = 0;
        if (!ParseWhole(value, unsignedWhole)) return false;
        Store(buffer, unsignedWhole);
        return true;
    }
    case SQL_C_TYPE_DATE: {
        std::int64_t year, month, day;
        // Parts are taken by position as in "2024-03-15": year at 1, month at 6, day at 9. The
        // rest of the text is not looked at, so the text of a whole timestamp gives its date.
        if (value.size() < 10 || !ParsePart(value, 1, 4, year) || !ParsePart(value, 6, 2, month) ||
            !ParsePart(value, 9, 2, day))
            return false;
        Store(buffer, TDateRec{static_cast<short>(year), static_cast<unsigned short>(month),
                               static_cast<unsigned short>(day)});
        return true;
    }
    case SQL_C_TYPE_TIME: {
        std::int64_t hour, minute, second;
        if (value.size() < 8 || !ParsePart(value, 1, 2, hour) || !ParsePart(value, 4, 2, minute) ||
            !ParsePart(value, 7, 2, second))
            return false;
        Store(buffer, TTimeRec{static_cast<unsigned short>(hour), static_cast<unsigned short>(minute),
                               static_cast<unsigned short>(second)});
        return true;
    }
    case SQL_C_TYPE_TIMESTAMP: {
        std::int64_t year, month, day, hour, minute, second, fraction;
        // The shortest text accepted is 19 characters of date and time, a separator and one digit.
        // What follows the separator is read as a whole count of nanoseconds, in line with the
        // nine digits TimestampToText writes: ".500000000" is half a second.
        if (value.size() < 21 || !ParsePart(value, 1, 4, year) || !ParsePart(value, 6, 2, month) ||
            !ParsePart(value, 9, 2, day) || !ParsePart(value, 12, 2, hour) ||
            !ParsePart(value, 15, 2, minute) || !ParsePart(value, 18, 2, second) ||
            !ParseInt64(std::string_view(value).substr(20), fraction))
            return false;
        Store(buffer, TTimestampRec{static_cast<short>(year), static_cast<unsigned short>(month),
                                    static_cast<unsigned short>(day), static_cast<unsigned short>(hour),
                                    static_cast<unsigned short>(minute), static_cast<unsigned short>(second),
                                    static_cast<unsigned>(fraction)});
        return true;
    }
    default:
        return false;
    }
}

std::string RealToText(double value) {
    char digits[64];
    auto [end, error] =
        std::to_chars(digits, digits + sizeof digits, value, std::chars_format::scientific, 16);
    if (error != std::errc()) return {};
    std::string_view text(digits, static_cast<std::size_t>(end - digits));
    const std::size_t e = text.find('e');
    if (e == std::string_view::npos) return std::string(text); // nan, inf
    std::string mantissa(text.substr(0, e));
    // The blank takes the place of a minus sign, so positive and negative numbers have the same
    // width. ParseReal skips it when reading back.
    if (mantissa[0] != '-') mantissa.insert(0, 1, ' ');
    const std::string_view exponent = text.substr(e + 1);
    std::int64_t power = 0;
    ParseInt64(exponent, power);
    // The exponent is rebuilt because to_chars writes as few as two digits: -0.25 comes as
    // "-2.5000000000000000e-01" and leaves as "-2.5000000000000000E-0001".
    return mantissa + "E" + (power < 0 ? "-" : "+") + ZeroPad(power < 0 ? -power : power, 3);
}

std::string DateRecToText(const TDateRec& value) {
    // Four digits of year, as the reading side expects: the year 1 is "0001", not "01".
    return ZeroPad(value.Year, 3) + "-" + ZeroPad(value.Month, 1) + "-" + ZeroPad(value.Day, 1);
}

std::string TimeRecToText(const TTimeRec& value) {
    return ZeroPad(value.Hour, 1) + ":" + ZeroPad(value.Minute, 1) + ":" + ZeroPad(value.Second, 1);
}

std::string TimestampToText(const TTimestampRec& value) {
    // ZeroPad with 8 gives nine digits, so 5000000 nanoseconds become "005000000" and the reading
    // side gets the same count back.
    return DateRecToText(TimestampToDate(value)) + " " + TimeRecToText(TimestampToTime(value)) + "." +
           ZeroPad(value.Fraction, 8);
}

std::string ValueToText(const void* buffer, short cType, TStringTrimming mode, std::size_t capacity) {
    std::string text;
    switch (cType) {
    case SQL_C_CHAR:
        text = CharText(buffer, capacity);
        break;
    case SQL_C_TYPE_DATE:
        text = DateRecToText(Load<TDateRec>(buffer));
        break;
    case SQL_C_TYPE_TIME:
        text = TimeRecToText(Load<TTimeRec>(buffer));
        break;
    case SQL_C_TYPE_TIMESTAMP:
        text = TimestampToText(Load<TTimestampRec>(buffer));
        break;
    default:
        // An unsigned 64-bit number goes through std::to_string, so that values above the signed
        // range stay positive. A type VisitNumber does not know, such as SQL_C_BINARY, leaves the
        // text empty.
        VisitNumber(buffer, cType, [&text](auto number) {
            if constexpr (std::is_floating_point_v<decltype(number)>)
                text = RealToText(number);
            else if constexpr (std::is_same_v<decltype(number), std::uint64_t>)
                text = std::to_string(number);
            else
                text = IntToStr(number);
        });
        break;
    }
    return TrimString(text, mode);
}

double ValueToDouble(const void* buffer, short cType, std::size_t capacity) {
    double result = 0;
    // Text that is no number gives 0, as does a C type without a number. Trimming both ends is
    // needed because ParseReal refuses trailing blanks.
    if (cType == SQL_C_CHAR)
        return ParseReal(TrimString(CharText(buffer, capacity), stTrimBoth), result) ? result : 0;
    VisitNumber(buffer, cType, [&result](auto number) { result = static_cast<double>(number); });
    return result;
}

int ValueToInteger(const void* buffer, short cType, std::size_t capacity) {
    if (cType == SQL_C_CHAR) {
        std::int64_t value = 0;
        // Text must be a whole number within 32 bits: "3.7" and "3000000000" both give 0.
        return ParseInRange(TrimString(CharText(buffer, capacity), stTrimBoth), INT32_MIN, INT32_MAX, value)
                   ? static_cast<int>(value)
                   : 0;
    }
    int result = 0;
    VisitNumber(buffer, cType, [&result](auto number) {
        if constexpr (std::is_floating_point_v<decltype(number)>) {
            // Out of the 64-bit range (or not a number) there is no whole value to keep.
            if (number > -9.2e18 && number < 9.2e18)
                result = static_cast<int>(static_cast<std::uint32_t>(Round(number)));
        } else {
            // Going through the unsigned type keeps the low 32 bits: an unsigned 4294967295
            // becomes -1.
            result = static_cast<int>(static_cast<std::uint32_t>(number));
        }
    });
    return result;
}

std::int64_t ValueToInt64(const void* buffer, short cType, std::size_t capacity) {
    // The 64-bit types are loaded directly, since ValueToInteger would cut them to 32 bits. An
    // unsigned value above the signed maximum comes back negative, with the same bits.
    if (cType == SQL_C_SBIGINT || cType == SQL_C_UBIGINT) return Load<std::int64_t>(buffer);
    return ValueToInteger(buffer, cType, capacity);
}

// A date gets midnight as its time, a time gets 30 Dec 1899 as its date, and other C types give
// the cleared timestamp, not an error.
TTimestampRec ValueToTimestamp(const void* buffer, short cType) {
    switch (cType) {
    case SQL_C_TYPE_DATE:
        return DateToTimestamp(Load<TDateRec>(buffer));
    case SQL_C_TYPE_TIME:
        return TimeToTimestamp(Load<TTimeRec>(buffer));
    case SQL_C_TYPE_TIMESTAMP:
        return Load<TTimestampRec>(buffer);
    default:
        return ClearTimestamp();
    }
}

TDateTime TimestampToDateTime(const TTimestampRec& value) {
    const TDateTime date = EncodeDate(value.Year, value.Month, value.Day);
    // Nanoseconds are cut down to whole milliseconds: 123456789 / 1000000 gives 123. For 29 Dec
    // 1899 06:00 the date is -1 and the time 0.25, so the result is -1.25; adding them would give
    // -0.75, which stands for 18:00 on 30 Dec.
    const TDateTime time =
        EncodeTime(value.Hour, value.Minute, value.Second, static_cast<int>(value.Fraction / 1000000));
    // The time of day counts forward from midnight also on days before 30 Dec 1899.
    return date < 0 ? date - time : date + time;
}

// The fraction is a multiple of 1000000 nanoseconds, at most 999000000, which fits the unsigned
// field. Digits finer than a millisecond do not survive a trip through TDateTime.
TTimestampRec DateTimeToTimestamp(TDateTime value) {
    unsigned short year, month, day, hour, minute, second, millisecond;
    DecodeDate(value, year, month, day);
    DecodeTime(value, hour, minute, second, millisecond);
    return TTimestampRec{static_cast<short>(year),
                         month,
                         day,
                         hour,
                         minute,
                         second,
                         static_cast<unsigned>(millisecond) * 1000000u};
}

TTimestampRec ClearTimestamp() {
    // DateTimeToTimestamp(0), written out: every date or time cell read starts from it.
    return TTimestampRec{1899, 12, 30, 0, 0, 0, 0};
}

TDateRec TimestampToDate(const TTimestampRec& value) {
    return {value.Year, value.Month, value.Day};
}

// The fraction is lost here because TTimeRec has no field for it; TimeOfDayTimestamp is the way to
// keep it.
TTimeRec TimestampToTime(const TTimestampRec& value) {
    return {value.Hour, value.Minute, value.Second};
}

TTimestampRec DateToTimestamp(const TDateRec& value) {
    TTimestampRec result = ClearTimestamp();
    result.Year = value.Year;
    result.Month = value.Month;
    result.Day = value.Day;
    return result;
}

TTimestampRec TimeToTimestamp(const TTimeRec& value) {
    TTimestampRec result = ClearTimestamp();
    result.Hour = value.Hour;
    result.Minute = value.Minute;
    result.Second = value.Second;
    return result;
}

TTimestampRec TimeOfDayTimestamp(const TTimestampRec& value) {
    // Passing through TTimeRec resets the date to 30 Dec 1899 but also drops the fraction, so it
    // is copied over afterwards.
    TTimestampRec result = TimeToTimestamp(TimestampToTime(value));
    result.Fraction = value.Fraction;
    return result;
}
