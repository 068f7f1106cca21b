// Conversions between engine values and the C types of ODBC buffers. Character and binary values may
// be handed out in pieces; every cut is reported (01004) with the full remaining length.
// Dates and times travel as the engine's days since 30 Dec 1899 and are split into records here.

#include "engine/driver/Conversions.h"

#include "engine/driver/Diagnostics.h"
#include "engine/driver/Writers.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <utility>

namespace vemra::driver {

using namespace detail;

namespace {

// Trims every byte up to and including the space, so tabs, line ends and other control characters
// go too. The unsigned comparison keeps bytes from 0x80 up, which are parts of UTF-8 characters,
// from counting as negative and being cut. The result is a view into the caller's text.
std::string_view TrimBlanks(std::string_view text) {
    while (!text.empty() && static_cast<unsigned char>(text.front()) <= ' ')
        text.remove_prefix(1);
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ')
        text.remove_suffix(1);
    return text;
}

[[noreturn]] void InvalidCharacter(std::string_view text) {
    throw DriverError("22018", "Invalid character value for cast: '" + std::string(text) + "'");
}

[[noreturn]] void Restricted() {
    throw DriverError("07006", "Restricted data type attribute violation");
}

double TextToDouble(std::string_view text) {
    // strtod needs a terminated string, which a view does not promise, hence the copy.
    const std::string trimmed(TrimBlanks(text));
    if (trimmed.empty()) InvalidCharacter(text);
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod(trimmed.c_str(), &end);
    // The number must use up the whole trimmed text, so "12abc" is refused rather than read as 12.
    if (end != trimmed.c_str() + trimmed.size()) InvalidCharacter(text);
    // ERANGE is also how strtod may report a number too small for a double. Only overflow is
    // refused: "1e400" raises 22003, while "1e-400" passes as zero or nearly zero.
    if (errno == ERANGE && std::isinf(value)) OutOfRange();
    return value;
}

// Days since 30 Dec 1899 of a value that is to become a date, time or timestamp.
double ToDays(const Datum& value, vemra::SqlType as) {
    switch (value.kind) {
    case vemra::Value::Text: {
        const std::string_view text = TrimBlanks(value.bytes);
        // The wanted type is tried first, so the other formats matter only for a text that does
        // not fit it.
        if (auto days = vemra::ParseDateTimeText(text, as)) return *days;
        // A timestamp text read as a date or time, or a date read as a timestamp.
        for (auto other : {vemra::SqlType::TypeTimestamp, vemra::SqlType::TypeDate, vemra::SqlType::TypeTime})
            if (auto days = vemra::ParseDateTimeText(text, other)) return *days;
        throw DriverError("22007", "Invalid datetime format: '" + std::string(text) + "'");
    }
    case vemra::Value::Blob:
        Restricted();
    default:
        // Numbers are taken directly as a count of days, the same scale that dates and timestamps
        // use.
        return value.AsDouble();
    }
}

// The days of a value that becomes a date or timestamp record, refused when the record's day lies
// outside the calendar (NaN and the infinities are outside too).
double CalendarDays(double days) {
    if (!vemra::InCalendar(days)) DateOutOfRange();
    return days;
}

// The bytes of a text or blob as the value holds them (no copy); other values as text in scratch.
std::string_view BytesOf(const Datum& value, std::string& scratch) {
    // The view borrows from the value or from scratch, so the caller must keep both alive and
    // unchanged while using it.
    if (HoldsBytes(value)) return value.bytes;
    scratch = value.ToValue().AsText();
    return scratch;
}

// A record's date as the calendar has it: the 31st of a shorter month is no day after its last.
void CheckDate(int year, int month, int day) {
    // The order matters: the month is checked before DaysInMonth is called, so a month such as 13
    // never gets there.
    if (month < 1 || month > 12 || day < 1 || day > vemra::DaysInMonth(year, month) || year < 1 ||
        year > 9999)
        throw DriverError("22008", "Datetime field overflow");
}

void CheckTime(int hour, int minute, int second) {
    // Seconds 60 and 61 are let through as leap seconds; ReadTime brings a time that thereby
    // passes midnight back into one day.
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 61)
        throw DriverError("22008", "Datetime field overflow");
}

// The mantissa is an unsigned number with its lowest byte first, so the loop runs from the highest
// byte down. With val starting 0x39, 0x30 and the rest zero, it is 48 * 256 + 57 = 12345, and
// scale 2 makes that 123.45. A negative scale multiplies instead. A sign of 0 means negative.
// Mantissas beyond 53 bits are rounded to what a double holds.
double NumericStructToDouble(const SQL_NUMERIC_STRUCT& number) {
    double mantissa = 0;
    for (int byte = SQL_MAX_NUMERIC_LEN - 1; byte >= 0; --byte)
        mantissa = mantissa * 256 + number.val[byte];
    const double value = mantissa / std::pow(10.0, number.scale);
    return number.sign ? value : -value;
}

} // namespace

namespace detail {

[[noreturn]] void OutOfRange() {
    throw DriverError("22003", "Numeric value out of range");
}

[[noreturn]] void DateOutOfRange() {
    throw DriverError("22008", vemra::DateOutOfRangeMessage);
}

// Only text needs parsing. A blob has no numeric reading and raises 07006; the remaining kinds
// give their number through AsDouble, dates as their days.
double OtherToDouble(const Datum& value) {
    switch (value.kind) {
    case vemra::Value::Text:
        return TextToDouble(value.bytes);
    case vemra::Value::Blob:
        Restricted();
    default:
        return value.AsDouble();
    }
}

// Whole numbers of a value that is not an integer: the value and whether a fraction was dropped.
std::int64_t OtherToInteger(const Datum& value, bool* fraction) {
    *fraction = false;
    // Text is tried as an integer first to keep all its digits: "9007199254740993" would come out
    // one lower by way of a double. Texts such as "1.5" or "1e3" are not consumed whole here and
    // go on to the double path below.
    if (value.kind == vemra::Value::Text) {
        const std::string_view text = TrimBlanks(value.bytes);
        std::int64_t whole = 0;
        // from_chars accepts a leading '-' but no '+', so a plus sign is stepped over.
        const auto [end, error] = std::from_chars(text.data() + (!text.empty() && text[0] == '+'),
                                                  text.data() + text.size(), whole);
        if (error == std::errc() && end == text.data() + text.size() && !text.empty()) return whole;
        // An integer text too long for 64 bits is refused here, before the double path could round
        // it.
        if (error == std::errc::result_out_of_range) OutOfRange();
    }
    if (value.kind == vemra::Value::Date || value.kind == vemra::Value::Time ||
        value.kind == vemra::Value::Timestamp)
        Restricted();
    const double number = ToDouble(value);
    // The upper bound is exclusive because 2^63 is itself a double but one more than the largest
    // int64. Writing the test as a negated range also refuses NaN, for which both comparisons are
    // false. The cast below depends on this check, being undefined outside the range.
    if (!(number >= -9223372036854775808.0 && number < 9223372036854775808.0)) OutOfRange();
    // Truncation goes toward zero: -2.7 gives -2 with the fraction flag set, and -2.0 gives -2
    // without it.
    const double truncated = std::trunc(number);
    *fraction = truncated != number;
    return static_cast<std::int64_t>(truncated);
}

} // namespace detail

// Resolves SQL_C_DEFAULT for both directions, in PutValue and ReadDatum. Date and time types are
// listed under their older codes as well as the SQL_TYPE_ ones, and a type not listed travels as
// characters.
SQLSMALLINT DefaultCType(SQLSMALLINT sqlType) {
    switch (sqlType) {
    case SQL_INTEGER:
        return SQL_C_SLONG;
    case SQL_SMALLINT:
        return SQL_C_SSHORT;
    case SQL_TINYINT:
        return SQL_C_STINYINT;
    case SQL_BIGINT:
        return SQL_C_SBIGINT;
    case SQL_BIT:
        return SQL_C_BIT;
    case SQL_REAL:
        return SQL_C_FLOAT;
    case SQL_FLOAT:
    case SQL_DOUBLE:
        return SQL_C_DOUBLE;
    case SQL_TYPE_DATE:
    case SQL_DATE:
        return SQL_C_TYPE_DATE;
    case SQL_TYPE_TIME:
    case SQL_TIME:
        return SQL_C_TYPE_TIME;
    case SQL_TYPE_TIMESTAMP:
    case SQL_TIMESTAMP:
        return SQL_C_TYPE_TIMESTAMP;
    case SQL_BINARY:
    case SQL_VARBINARY:
    case SQL_LONGVARBINARY:
        return SQL_C_BINARY;
    case SQL_WCHAR:
    case SQL_WVARCHAR:
    case SQL_WLONGVARCHAR:
        return SQL_C_WCHAR;
    default:
        return SQL_C_CHAR; // CHAR, VARCHAR, LONGVARCHAR, NUMERIC, DECIMAL
    }
}

// Zero stands for a type whose length varies as well as for an unknown one. IsKnownCType therefore
// names the variable-length types itself and takes any other nonzero size as known.
SQLLEN FixedCTypeSize(SQLSMALLINT cType) {
    switch (cType) {
    case SQL_C_LONG:
    case SQL_C_SLONG:
    case SQL_C_ULONG:
        return 4;
    case SQL_C_SHORT:
    case SQL_C_SSHORT:
    case SQL_C_USHORT:
        return 2;
    case SQL_C_TINYINT:
    case SQL_C_STINYINT:
    case SQL_C_UTINYINT:
    case SQL_C_BIT:
        return 1;
    case SQL_C_SBIGINT:
    case SQL_C_UBIGINT:
        return 8;
    case SQL_C_FLOAT:
        return sizeof(SQLREAL);
    case SQL_C_DOUBLE:
        return sizeof(SQLDOUBLE);
    case SQL_C_TYPE_DATE:
    case SQL_C_DATE:
        return sizeof(SQL_DATE_STRUCT);
    case SQL_C_TYPE_TIME:
    case SQL_C_TIME:
        return sizeof(SQL_TIME_STRUCT);
    case SQL_C_TYPE_TIMESTAMP:
    case SQL_C_TIMESTAMP:
        return sizeof(SQL_TIMESTAMP_STRUCT);
    case SQL_C_NUMERIC:
        return sizeof(SQL_NUMERIC_STRUCT);
    default:
        return 0;
    }
}

bool IsKnownCType(SQLSMALLINT cType) {
    return cType == SQL_C_CHAR || cType == SQL_C_WCHAR || cType == SQL_C_BINARY || cType == SQL_C_DEFAULT ||
           FixedCTypeSize(cType) != 0;
}

namespace {

PutOutcome WriteWideChar(const Datum& value, SQLPOINTER target, SQLLEN capacity, SQLLEN* indicator,
                         size_t* offset) {
    std::string scratch;
    // The whole value is converted on every call, so reading it in pieces repeats the conversion
    // for each piece. The string must outlive the byte view taken of it on the next line.
    const std::u16string wide = Utf8ToUtf16(BytesOf(value, scratch));
    // PutBytes works in bytes, hence two per UTF-16 unit.
    const std::string_view bytes(reinterpret_cast<const char*>(wide.data()), wide.size() * 2);
    return PutBytes<2>(bytes, target, capacity, indicator, offset);
}

PutOutcome WriteBit(const Datum& value, SQLPOINTER target, SQLLEN, SQLLEN* indicator, size_t*) {
    const double number = ToDouble(value);
    // Anything from 0 up to but not including 2 fits a bit. 1.5 stores 1 and 0.3 stores 0, both
    // reported as putFraction; 2 and -1 raise 22003.
    if (number < 0 || number >= 2) OutOfRange();
    const SQLCHAR bit = number >= 1 ? 1 : 0;
    // A null target is allowed and leaves only the indicator to be set. The copy goes through
    // memcpy because the application's buffer need not be aligned; the other writers here do the
    // same.
    if (target) std::memcpy(target, &bit, 1);
    if (indicator) *indicator = 1;
    return number != bit ? putFraction : putDone;
}

PutOutcome WriteFloat(const Datum& value, SQLPOINTER target, SQLLEN, SQLLEN* indicator, size_t*) {
    const double wide = ToDouble(value);
    // Infinities and NaN have a float form and pass. A finite double beyond the float range, such
    // as 1e39, must be stopped before the cast, which is undefined for it.
    if (std::isfinite(wide) && std::fabs(wide) > std::numeric_limits<float>::max()) OutOfRange();
    const SQLREAL number = static_cast<SQLREAL>(wide);
    if (target) std::memcpy(target, &number, sizeof number);
    if (indicator) *indicator = sizeof number;
    return putDone;
}

PutOutcome WriteTimestamp(const Datum& value, SQLPOINTER target, SQLLEN, SQLLEN* indicator, size_t*) {
    // The calendar check has to come before decoding, so that a day outside it raises 22008
    // instead of being split into fields.
    const auto parts = vemra::DecodeDateTime(CalendarDays(ToDays(value, vemra::SqlType::TypeTimestamp)));
    SQL_TIMESTAMP_STRUCT record{};
    record.year = static_cast<SQLSMALLINT>(parts.year);
    record.month = static_cast<SQLUSMALLINT>(parts.month);
    record.day = static_cast<SQLUSMALLINT>(parts.day);
    record.hour = static_cast<SQLUSMALLINT>(parts.hour);
    record.minute = static_cast<SQLUSMALLINT>(parts.minute);
    record.second = static_cast<SQLUSMALLINT>(parts.second);
    // The record's fraction counts nanoseconds, the unit the decoded parts already use.
    record.fraction = parts.nanosecond;
    if (target) std::memcpy(target, &record, sizeof record);
    if (indicator) *indicator = sizeof record;
    return putDone;
}

} // namespace

namespace detail {

// The writers of the other C types, and the other kinds of values for the common ones (Writers.h).
PutOutcome WriteAsText(const Datum& value, SQLPOINTER target, SQLLEN capacity, SQLLEN* indicator,
                       size_t* offset, bool terminated) {
    const std::string text = value.ToValue().AsText();
    // Character targets get room for one terminating byte, binary targets none.
    return terminated ? PutBytes<1>(text, target, capacity, indicator, offset)
                      : PutBytes<0>(text, target, capacity, indicator, offset);
}

PutOutcome WriteOtherDate(const Datum& value, SQLPOINTER target, SQLLEN* indicator) {
    const auto parts = vemra::DecodeDateTime(CalendarDays(ToDays(value, vemra::SqlType::TypeDate)));
    const SQL_DATE_STRUCT record = DateRecord(parts.year, parts.month, parts.day);
    if (target) std::memcpy(target, &record, sizeof record);
    if (indicator) *indicator = sizeof record;
    const bool timeLost = parts.hour || parts.minute || parts.second || parts.nanosecond;
    // A dropped time of day is reported only for a value that is a timestamp. A text or number
    // with a time part becomes its date and counts as done.
    return timeLost && value.kind == vemra::Value::Timestamp ? putFraction : putDone;
}

double OtherTimeFraction(const Datum& value) {
    const double days = ToDays(value, vemra::SqlType::TypeTime);
    // Subtracting the floor leaves a fraction from 0 up to 1 for days before the epoch too: -1.25
    // gives 0.75, where cutting toward zero would give -0.25.
    return days - std::floor(days);
}

} // namespace detail

// The choice depends on the C type alone, so one lookup can serve many values of a column. Callers
// must check for nullptr, as PutValue does when it raises HY003, and must resolve SQL_C_DEFAULT
// beforehand. The common output is optional.
Writer WriterFor(SQLSMALLINT cType, CommonWrite* common) {
    if (common) *common = CommonWriteOf(cType);
    switch (cType) {
    case SQL_C_CHAR:
        return WriteBytes<1>;
    case SQL_C_WCHAR:
        return WriteWideChar;
    case SQL_C_BINARY:
        return WriteBytes<0>;
    case SQL_C_LONG:
    case SQL_C_SLONG:
        return WriteWhole<SQLINTEGER>;
    case SQL_C_ULONG:
        return WriteWhole<SQLUINTEGER>;
    case SQL_C_SHORT:
    case SQL_C_SSHORT:
        return WriteWhole<SQLSMALLINT>;
    case SQL_C_USHORT:
        return WriteWhole<SQLUSMALLINT>;
    case SQL_C_TINYINT:
    case SQL_C_STINYINT:
        return WriteWhole<SQLSCHAR>;
    case SQL_C_UTINYINT:
        return WriteWhole<SQLCHAR>;
    case SQL_C_SBIGINT:
        return WriteWhole<SQLBIGINT>;
    case SQL_C_UBIGINT:
        return WriteWhole<SQLUBIGINT>;
    case SQL_C_BIT:
        return WriteBit;
    case SQL_C_DOUBLE:
        return WriteDouble<>;
    case SQL_C_FLOAT:
        return WriteFloat;
    case SQL_C_TYPE_DATE:
    case SQL_C_DATE:
        return WriteDate<>;
    case SQL_C_TYPE_TIME:
    case SQL_C_TIME:
        return WriteTime<>;
    case SQL_C_TYPE_TIMESTAMP:
    case SQL_C_TIMESTAMP:
        return WriteTimestamp;
    default:
        return nullptr;
    }
}

PutOutcome PutValue(const Datum& value, SQLSMALLINT sqlType, SQLSMALLINT cType, SQLPOINTER target,
                    SQLLEN capacity, SQLLEN* indicator, size_t* offset) {
    // This must come before the test for fixed types below: SQL_C_DEFAULT on a character column
    // would otherwise count as fixed and be handed out only once.
    if (cType == SQL_C_DEFAULT) cType = DefaultCType(sqlType);
    // A null has no bytes to write, so it is settled here for all C types and no writer sees it.
    // The target is left untouched and the indicator carries the result.
    if (value.kind == vemra::Value::Null) {
        // For a null the offset serves as a flag: 0 means not yet reported, and the first report
        // sets it to 1. A missing indicator raises 22002 before that, so the null can still be
        // fetched by a later call that supplies one.
        if (offset && *offset > 0) return putNoMoreData;
        if (!indicator) throw DriverError("22002", "Indicator variable required but not supplied");
        *indicator = SQL_NULL_DATA;
        if (offset) *offset = 1;
        return putDone;
    }
    // Fixed-size values are handed out once; a second SQLGetData finds no more data.
    const bool fixed = cType != SQL_C_CHAR && cType != SQL_C_WCHAR && cType != SQL_C_BINARY;
    // For fixed types the offset is the same kind of flag, while for character and binary types it
    // goes on to the writer untouched to track the pieces. Without an offset, nothing is
    // remembered between calls.
    if (fixed && offset) {
        if (*offset > 0) return putNoMoreData;
        *offset = 1;
    }
    const Writer write = WriterFor(cType);
    if (!write) throw DriverError("HY003", "Program type out of range");
    return write(value, target, capacity, indicator, offset);
}

namespace {

Datum IntegerDatum(std::int64_t value) {
    Datum datum;
    datum.kind = vemra::Value::Integer;
    datum.integer = value;
    return datum;
}

// Doubles, dates, times and timestamps share the number field; the kind alone tells how it is to
// be read.
Datum NumberDatum(vemra::Value::Kind kind, double value) {
    Datum datum;
    datum.kind = kind;
    datum.number = value;
    return datum;
}

// Copies instead of dereferencing a cast pointer, since a parameter buffer bound by the
// application may not be aligned for T.
template <class T> T Load(const void* data) {
    T value;
    std::memcpy(&value, data, sizeof value);
    return value;
}

// The readers of the fixed-size C types.
template <class T> Datum ReadWhole(const void* data) {
    // The types used with this reader all fit a signed 64-bit integer, unsigned 32-bit ones
    // included. SQLUBIGINT does not, which is why it has its own reader.
    return IntegerDatum(Load<T>(data));
}

Datum ReadBit(const void* data) {
    // Any nonzero byte counts as 1, so the engine sees only 0 or 1.
    return IntegerDatum(Load<SQLCHAR>(data) ? 1 : 0);
}

Datum ReadUnsignedBig(const void* data) {
    const auto value = Load<SQLUBIGINT>(data);
    // Values from 2^63 up would turn negative in the signed integer, so they raise 22003.
    if (value > static_cast<SQLUBIGINT>(std::numeric_limits<std::int64_t>::max())) OutOfRange();
    return IntegerDatum(static_cast<std::int64_t>(value));
}

template <class T> Datum ReadReal(const void* data) {
    return NumberDatum(vemra::Value::Double, Load<T>(data));
}

Datum ReadNumeric(const void* data) {
    const double value = NumericStructToDouble(Load<SQL_NUMERIC_STRUCT>(data));
    // Whole values become integers, but only below 9.0e15. That lies under 2^53, up to which a
    // double holds every whole number exactly. Mantissa 12300 with scale 2 gives the integer 123,
    // and 12345 gives the double 123.45.
    if (value == std::trunc(value) && std::fabs(value) < 9.0e15)
        return IntegerDatum(static_cast<std::int64_t>(value));
    return NumberDatum(vemra::Value::Double, value);
}

Datum ReadDate(const void* data) {
    const auto record = Load<SQL_DATE_STRUCT>(data);
    // EncodeDate is given only dates that exist: 30 February raises 22008 here.
    CheckDate(record.year, record.month, record.day);
    return NumberDatum(vemra::Value::Date, vemra::EncodeDate(record.year, record.month, record.day));
}

Datum ReadTime(const void* data) {
    const auto record = Load<SQL_TIME_STRUCT>(data);
    CheckTime(record.hour, record.minute, record.second);
    // A time of day: a leap second at midnight is the next day's first second.
    const double time = vemra::EncodeTime(record.hour, record.minute, record.second);
    // 23:59:60 encodes as 1, a whole day, and becomes 0, which is 00:00:00.
    return NumberDatum(vemra::Value::Time, time < 1 ? time : time - 1);
}

Datum ReadTimestamp(const void* data) {
    const auto record = Load<SQL_TIMESTAMP_STRUCT>(data);
    CheckDate(record.year, record.month, record.day);
    CheckTime(record.hour, record.minute, record.second);
    // The fraction is in nanoseconds, so a billion would be a full second, which belongs in the
    // seconds field.
    if (record.fraction >= 1000000000u) throw DriverError("22008", "Datetime field overflow");
    vemra::DateTimeParts parts;
    parts.year = record.year;
    parts.month = record.month;
    parts.day = record.day;
    parts.hour = record.hour;
    parts.minute = record.minute;
    parts.second = record.second;
    parts.nanosecond = record.fraction;
    return NumberDatum(vemra::Value::Timestamp, vemra::EncodeDateTime(parts));
}

} // namespace

// Covers only types whose size the type itself fixes. Character, wide and binary data need a
// length and are handled in ReadDatum, so they get nullptr here, as unknown types do.
Reader ReaderFor(SQLSMALLINT cType) {
    switch (cType) {
    case SQL_C_LONG:
    case SQL_C_SLONG:
        return ReadWhole<SQLINTEGER>;
    case SQL_C_ULONG:
        return ReadWhole<SQLUINTEGER>;
    case SQL_C_SHORT:
    case SQL_C_SSHORT:
        return ReadWhole<SQLSMALLINT>;
    case SQL_C_USHORT:
        return ReadWhole<SQLUSMALLINT>;
    case SQL_C_TINYINT:
    case SQL_C_STINYINT:
        return ReadWhole<SQLSCHAR>;
    case SQL_C_UTINYINT:
        return ReadWhole<SQLCHAR>;
    case SQL_C_BIT:
        return ReadBit;
    case SQL_C_SBIGINT:
        return ReadWhole<SQLBIGINT>;
    case SQL_C_UBIGINT:
        return ReadUnsignedBig;
    case SQL_C_DOUBLE:
        return ReadReal<SQLDOUBLE>;
    case SQL_C_FLOAT:
        return ReadReal<SQLREAL>;
    case SQL_C_NUMERIC:
        return ReadNumeric;
    case SQL_C_TYPE_DATE:
    case SQL_C_DATE:
        return ReadDate;
    case SQL_C_TYPE_TIME:
    case SQL_C_TIME:
        return ReadTime;
    case SQL_C_TYPE_TIMESTAMP:
    case SQL_C_TIMESTAMP:
        return ReadTimestamp;
    default:
        return nullptr;
    }
}

Datum ReadDatum(SQLSMALLINT cType, SQLSMALLINT sqlType, const void* data, SQLLEN length,
                std::string& converted) {
    // Has to be resolved first, since neither the switch below nor ReaderFor knows SQL_C_DEFAULT.
    if (cType == SQL_C_DEFAULT) cType = DefaultCType(sqlType);
    Datum datum;
    switch (cType) {
    case SQL_C_CHAR:
    case SQL_C_BINARY:
        datum.kind = cType == SQL_C_CHAR ? vemra::Value::Text : vemra::Value::Blob;
        // The Datum borrows the application's buffer without copying, so that buffer must stay
        // valid while the Datum is used. The length must already be a real byte count: a marker
        // such as SQL_NTS is negative and would become a huge size.
        datum.bytes = std::string_view(static_cast<const char*>(data), static_cast<size_t>(length));
        return datum;
    case SQL_C_WCHAR:
        // The length is in bytes while Utf16ToUtf8 counts units. The Datum then points into
        // converted, so the caller must neither change nor destroy that string before it is done
        // with the value.
        converted = Utf16ToUtf8(data, static_cast<size_t>(length) / sizeof(SQLWCHAR));
        datum.kind = vemra::Value::Text;
        datum.bytes = converted;
        return datum;
    default:
        // Fixed-size types ignore the length; the C type says how many bytes are read.
        if (const Reader read = ReaderFor(cType)) return read(data);
        throw DriverError("HY003", "Program type out of range");
    }
}

namespace {

constexpr char32_t replacementCharacter = 0xFFFD;

// Expects a valid code point and does not check it; Utf16ToUtf8 replaces lone surrogates
// beforehand. Each byte after the first carries six bits: U+20AC splits into 2, 2 and 0x2C and is
// written E2 82 AC.
void AppendUtf8(std::string& result, char32_t code) {
    if (code < 0x80) {
        result += static_cast<char>(code);
    } else if (code < 0x800) {
        result += static_cast<char>(0xC0 | (code >> 6));
        result += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        result += static_cast<char>(0xE0 | (code >> 12));
        result += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        result += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        result += static_cast<char>(0xF0 | (code >> 18));
        result += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        result += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        result += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// The character of the well-formed UTF-8 sequence at text[at] and its length in bytes; length 0 when
// no valid sequence begins there (a stray continuation byte, a cut or overlong sequence, a surrogate, a
// code point past U+10FFFF).
std::pair<char32_t, size_t> DecodeUtf8(std::string_view text, size_t at) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[at + i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80) return {lead, 1};
    size_t length;
    char32_t code;
    unsigned char low = 0x80, high = 0xBF; // the range of the second byte
    // Leads C0 and C1 could begin only overlong forms, so two-byte sequences start at C2. Those
    // two, stray continuation bytes and leads above F4 end in the last branch.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, code = lead & 0x0F;
        if (lead == 0xE0) low = 0xA0;  // overlong
        if (lead == 0xED) high = 0x9F; // surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, code = lead & 0x07;
        if (lead == 0xF0) low = 0x90;  // overlong
        if (lead == 0xF4) high = 0x8F; // past U+10FFFF
    } else {
        return {0, 0};
    }
    // Checked before the loop, so that a sequence cut off at the end of the text is refused
    // without reading past it.
    if (at + length > text.size()) return {0, 0};
    for (size_t i = 1; i < length; ++i) {
        const unsigned char next = byte(i);
        // Only the second byte has a narrowed range; it alone decides whether the sequence is
        // overlong, a surrogate or past the last code point. Later bytes may be anything from 0x80
        // to 0xBF.
        if (next < (i == 1 ? low : 0x80) || next > (i == 1 ? high : 0xBF)) return {0, 0};
        // For E2 82 AC the code grows from 2 to 0x82 and then to 0x20AC.
        code = (code << 6) | (next & 0x3F);
    }
    return {code, length};
}

char16_t WideUnit(const void* text, size_t at) {
    char16_t unit;
    // Copied bytewise because the text may begin at an odd address.
    std::memcpy(&unit, static_cast<const char*>(text) + at * sizeof unit, sizeof unit);
    return unit;
}

} // namespace

// Counts units, not bytes, and leaves the terminating zero out. The limit is tested before the
// unit is read, so text without a zero is not read beyond it.
size_t WideLength(const void* text, size_t limit) {
    size_t units = 0;
    while (units < limit && WideUnit(text, units))
        ++units;
    return units;
}

std::string Utf16ToUtf8(const void* text, size_t units) {
    std::string result;
    result.reserve(units);
    for (size_t at = 0; at < units; ++at) {
        char32_t code = WideUnit(text, at);
        if (code >= 0xD800 && code < 0xE000) {
            // A surrogate counts only in a pair; one alone has no UTF-8 form.
            const char16_t next = at + 1 < units ? WideUnit(text, at + 1) : 0;
            // Only a high surrogate followed by a low one makes a pair. A high one at the end of
            // the text sees next as 0 and is replaced, as is a low one standing first.
            if (code < 0xDC00 && next >= 0xDC00 && next < 0xE000) {
                // Each half gives ten bits above 0x10000: D83D DE00 becomes 0x10000 + 0xF400 +
                // 0x200 = 0x1F600. The extra step of at then passes over the low half, which would
                // otherwise be read again as a lone surrogate.
                code = 0x10000 + ((code - 0xD800) << 10) + (next - 0xDC00);
                ++at;
            } else {
                code = replacementCharacter;
            }
        }
        AppendUtf8(result, code);
    }
    return result;
}

std::u16string Utf8ToUtf16(std::string_view text) {
    std::u16string result;
    // Enough for any input: no sequence yields more units than it has bytes, four bytes giving two
    // units and an invalid byte one.
    result.reserve(text.size());
    for (size_t at = 0; at < text.size();) {
        auto [code, length] = DecodeUtf8(text, at);
        if (length == 0) {
            // Each byte that begins no valid sequence stands for one replacement character.
            code = replacementCharacter;
            // Moving on by one byte keeps the loop from standing still and lets a valid character
            // right after a bad byte be found. A text cut to E2 82 gives two replacement
            // characters.
            length = 1;
        }
        at += length;
        if (code >= 0x10000) {
            // The reverse of the pairing in Utf16ToUtf8: 0x1F600 less 0x10000 is 0xF600, whose
            // upper ten bits give D83D and lower ten DE00.
            code -= 0x10000;
            result += static_cast<char16_t>(0xD800 + (code >> 10));
            result += static_cast<char16_t>(0xDC00 + (code & 0x3FF));
        } else {
            result += static_cast<char16_t>(code);
        }
    }
    return result;
}

SQLULEN ColumnSize(const vemra::ColumnInfo& column) {
    // A declared size wins; the switch only supplies defaults by type. They are digits for numbers
    // and characters for dates and times, 23 being the length of "yyyy-mm-dd hh:mm:ss.fff".
    if (column.size > 0) return static_cast<SQLULEN>(column.size);
    switch (SqlTypeCode(column.type)) {
    case SQL_INTEGER:
        return 10;
    case SQL_SMALLINT:
        return 5;
    case SQL_DOUBLE:
        return 15;
    case SQL_TYPE_DATE:
        return 10;
    case SQL_TYPE_TIME:
        return 8;
    case SQL_TYPE_TIMESTAMP:
        return 23;
    case SQL_LONGVARCHAR:
    case SQL_LONGVARBINARY:
        return 2147483647;
    default:
        return 255;
    }
}

SQLSMALLINT DecimalDigits(const vemra::ColumnInfo& column) {
    return static_cast<SQLSMALLINT>(column.decimalDigits);
}

SQLLEN DisplaySize(const vemra::ColumnInfo& column) {
    const auto size = static_cast<SQLLEN>(ColumnSize(column));
    switch (SqlTypeCode(column.type)) {
    case SQL_NUMERIC:
    case SQL_DECIMAL:
        // Two more than the digits, for a sign and a decimal point.
        return size + 2;
    case SQL_INTEGER:
        // The length of "-2147483648"; the 6 below is that of "-32768".
        return 11;
    case SQL_SMALLINT:
        return 6;
    case SQL_DOUBLE:
        // Room for the longest usual form with 17 digits, such as "-2.2250738585072014E-308".
        return 24;
    case SQL_LONGVARBINARY:
        return size;
    default:
        return size;
    }
}

// Gives the bytes of a value in its default C type: the record or number size for fixed types.
// NUMERIC and DECIMAL travel as characters, so they count digits plus sign and point.
SQLLEN OctetLength(const vemra::ColumnInfo& column) {
    switch (SqlTypeCode(column.type)) {
    case SQL_NUMERIC:
    case SQL_DECIMAL:
        return static_cast<SQLLEN>(ColumnSize(column)) + 2;
    case SQL_INTEGER:
        return 4;
    case SQL_SMALLINT:
        return 2;
    case SQL_DOUBLE:
        return 8;
    case SQL_TYPE_DATE:
        return sizeof(SQL_DATE_STRUCT);
    case SQL_TYPE_TIME:
        return sizeof(SQL_TIME_STRUCT);
    case SQL_TYPE_TIMESTAMP:
        return sizeof(SQL_TIMESTAMP_STRUCT);
    default:
        // Other types use the column's own byte length when it has one, and otherwise fall back on
        // its size.
        return column.octetLength > 0 ? static_cast<SQLLEN>(column.octetLength)
                                      : static_cast<SQLLEN>(ColumnSize(column));
    }
}

} // namespace vemra::driver
