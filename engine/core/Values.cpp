// Values crossing the engine's boundary, and the day-number form of dates and times.
// Everything is rounded to the millisecond, so a value written and read back compares equal.
#include "engine/core/Engine.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>

namespace vemra {

// The message goes to std::runtime_error, so what() returns it, while the SQLSTATE and the native
// code travel beside it as separate fields for callers that report all three.
Error::Error(std::string sqlState, int nativeCode, const std::string& message)
    : std::runtime_error(message), sqlState_(std::move(sqlState)), nativeCode_(nativeCode) {}

// Shares SQLSTATE 22008 and the native code with RaiseTimeOutOfRange; only the message tells the
// two apart.
void RaiseDateOutOfRange() {
    throw Error("22008", native::Conversion, DateOutOfRangeMessage);
}

void RaiseTimeOutOfRange() {
    throw Error("22008", native::Conversion, TimeOutOfRangeMessage);
}

namespace {

constexpr std::int64_t MillisecondsPerDay = 86'400'000;
// Days from 1 Jan 1970 back to the day numbers' origin, 30 Dec 1899.
constexpr std::int64_t EpochOffset = 25'569;

// Days since 1 Jan 1970 of a proleptic Gregorian date (H. Hinnant's algorithm).
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    // Years are counted from March, so January and February belong to the year before and a leap
    // day falls at the very end. For 1 Jan 1970, y becomes 1969.
    y -= m <= 2;
    // An era is 400 years, or 146097 days. Division truncates toward zero, so negative years are
    // shifted by 399 first to round down: year -1 gives era -1, not 0, which keeps yoe within 0 to
    // 399.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // The term (153 * n + 2) / 5 is the number of days before the n-th month after March: 0 for
    // March, 31 for April, 61 for May. January is n = 10, so 1 Jan gives 306.
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 719468 moves day zero to 1 Jan 1970. That date has era 4, yoe 369 and doe 135080, and 4 *
    // 146097 + 135080 - 719468 is 0.
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

bool IsLeap(int y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

// Reads digits at `pos`; at least `minDigits`, at most `maxDigits`.
bool ReadNumber(std::string_view text, std::size_t& pos, int minDigits, int maxDigits, int& out) {
    int count = 0, value = 0;
    while (pos < text.size() && count < maxDigits && text[pos] >= '0' && text[pos] <= '9') {
        value = value * 10 + (text[pos] - '0');
        ++pos;
        ++count;
    }
    out = value;
    return count >= minDigits;
}

// The year needs exactly four digits, month and day one or two, and the second separator must
// equal the first: 2024/3/1 is read, 2024-3/1 is not. Text after the day is left at pos for the
// caller to judge.
bool ReadDate(std::string_view text, std::size_t& pos, DateTimeParts& parts) {
    if (!ReadNumber(text, pos, 4, 4, parts.year)) return false;
    if (pos >= text.size() || (text[pos] != '-' && text[pos] != '/')) return false;
    const char separator = text[pos++];
    if (!ReadNumber(text, pos, 1, 2, parts.month) || pos >= text.size() || text[pos++] != separator)
        return false;
    if (!ReadNumber(text, pos, 1, 2, parts.day)) return false;
    // The month range is tested before DaysInMonth is called, because that function indexes its
    // table with the month unchecked.
    return parts.month >= 1 && parts.month <= 12 && parts.day >= 1 &&
           parts.day <= DaysInMonth(parts.year, parts.month);
}

// Hours take one or two digits, minutes and seconds exactly two. Seconds and fraction may be
// absent, in which case those fields of parts stay untouched. Second 60 and hour 24 are refused.
bool ReadTime(std::string_view text, std::size_t& pos, DateTimeParts& parts) {
    if (!ReadNumber(text, pos, 1, 2, parts.hour) || pos >= text.size() || text[pos++] != ':') return false;
    if (!ReadNumber(text, pos, 2, 2, parts.minute)) return false;
    if (pos < text.size() && text[pos] == ':') {
        ++pos;
        if (!ReadNumber(text, pos, 2, 2, parts.second)) return false;
        if (pos < text.size() && text[pos] == '.') {
            ++pos;
            std::uint32_t fraction = 0;
            int digits = 0;
            while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
                // Digits past the ninth are consumed but dropped, which keeps the fraction below
                // 10^9 and inside 32 bits.
                if (digits < 9) fraction = fraction * 10 + static_cast<std::uint32_t>(text[pos] - '0');
                ++digits;
                ++pos;
            }
            if (digits == 0) return false;
            // Scales a short fraction up to nanoseconds: ".25" is read as 25 with two digits, and
            // seven more factors of ten make it 250,000,000.
            for (int i = digits; i < 9; ++i)
                fraction *= 10;
            parts.nanosecond = fraction;
        }
    }
    return parts.hour < 24 && parts.minute < 60 && parts.second < 60;
}

// Strips the space character only; tabs and line breaks stay and make the later parse fail or
// stop.
std::string_view WithoutLeadingSpaces(std::string_view text) {
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    return text;
}

std::string_view WithoutSpaces(std::string_view text) {
    text = WithoutLeadingSpaces(text);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    return text;
}

[[noreturn]] void NotNumeric(const std::string& text) {
    throw Error("07006", native::Conversion, "Cannot convert '" + text + "' to a numeric");
}

} // namespace

// The month must be 1 to 12, since it indexes the table directly. The year matters only for
// February.
int DaysInMonth(int y, int m) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsLeap(y) ? 29 : days[m - 1];
}

// The inverse of DaysFromCivil: z counts days from 1 Jan 1970 and the same March-based eras are
// undone step by step. For z = 0 the values are era 4, doe 135080, yoe 369, doy 306 and mp 10,
// which gives 1 January 1970.
void FarCivilFromDays(std::int64_t z, int& year, int& month, int& day) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // Takes the leap days out of the day count so that dividing by 365 gives the year of the era,
    // even on the last day of a leap year.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = static_cast<int>(yoe + era * 400 + (month <= 2));
}

// Returns a whole number counted from 30 Dec 1899: 1 Jan 1970 becomes 25569, and earlier dates
// than the origin are negative. The parts are not validated here.
double EncodeDate(int year, int month, int day) {
    return static_cast<double>(DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) +
                               EpochOffset);
}

// Gives the time as a fraction of a day, so 06:00 is 0.25. Nanoseconds are rounded half up to a
// millisecond: 1,500,000 counts as 2 ms.
double EncodeTime(int hour, int minute, int second, std::uint32_t nanosecond) {
    const std::int64_t ms = (static_cast<std::int64_t>(hour) * 3600 + minute * 60 + second) * 1000 +
                            (nanosecond + 500'000) / 1'000'000;
    return static_cast<double>(ms) / MillisecondsPerDay;
}

double EncodeDateTime(const DateTimeParts& p) {
    return EncodeDate(p.year, p.month, p.day) + EncodeTime(p.hour, p.minute, p.second, p.nanosecond);
}

DateTimeParts DecodeDateTime(double days) {
    // Rounding to whole milliseconds comes before the split into day and time. Otherwise a
    // fraction stored slightly low would decode 06:00 as 05:59:59.999.
    const auto total = static_cast<std::int64_t>(std::llround(days * MillisecondsPerDay));
    std::int64_t day = total / MillisecondsPerDay;
    std::int64_t ms = total % MillisecondsPerDay;
    // The remainder of a negative total is negative, so a day is borrowed. For -0.25 the total is
    // -21,600,000 ms, which becomes day -1 with 64,800,000 ms: 29 Dec 1899, 18:00.
    if (ms < 0) {
        ms += MillisecondsPerDay;
        --day;
    }
    DateTimeParts parts;
    CivilFromDays(day - EpochOffset, parts.year, parts.month, parts.day);
    parts.hour = static_cast<int>(ms / 3'600'000);
    parts.minute = static_cast<int>(ms / 60'000 % 60);
    parts.second = static_cast<int>(ms / 1000 % 60);
    parts.nanosecond = static_cast<std::uint32_t>(ms % 1000) * 1'000'000;
    return parts;
}

DateTimeParts DecodeDate(double days) {
    DateTimeParts parts;
    DecodeDate(days, parts.year, parts.month, parts.day);
    return parts;
}

// Whole numbers below 1e15 are written without exponent or decimal point, and the bound keeps the
// cast to a 64-bit integer in range. The rest, infinities and NaN included, go through %g with the
// given significant digits.
std::string FormatNumber(double value, int digits) {
    if (std::isfinite(value) && value == std::floor(value) && std::fabs(value) < 1e15)
        return std::to_string(static_cast<std::int64_t>(value));
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.*g", digits, value);
    return buffer;
}

std::string FormatDate(double days) {
    // Flooring drops the time of day toward the earlier date for negative values too: -0.25
    // belongs to day -1.
    const DateTimeParts p = DecodeDateTime(std::floor(days));
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", p.year, p.month, p.day);
    return buffer;
}

std::string FormatTime(double days) {
    const DateTimeParts p = DecodeDateTime(days);
    char buffer[32];
    // DecodeDateTime leaves whole milliseconds in nanosecond, so the division below is exact, and
    // the fraction is printed only when there is one.
    if (p.nanosecond != 0)
        std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d.%03u", p.hour, p.minute, p.second,
                      p.nanosecond / 1'000'000);
    else
        std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d", p.hour, p.minute, p.second);
    return buffer;
}

std::string FormatTimestamp(double days) {
    return FormatDate(std::floor(days)) + " " + FormatTime(days);
}

// Returns nothing for text that is malformed or has anything left over. "2024-03-01 06:00" gives
// 45352.25 as a timestamp, 45352 as a date and 0.25 as a time.
std::optional<double> ParseDateTimeText(std::string_view text, SqlType as) {
    text = WithoutSpaces(text);
    DateTimeParts parts;
    std::size_t pos = 0;
    // A time alone is taken for a TIME; anything else starts with a date.
    const bool timeOnly =
        text.find(':') != std::string_view::npos && text.find_first_of("-/") == std::string_view::npos;
    if (timeOnly) {
        if (!ReadTime(text, pos, parts) || pos != text.size()) return std::nullopt;
        const double time = EncodeTime(parts.hour, parts.minute, parts.second, parts.nanosecond);
        // A time without a date cannot become a DATE. For a TIMESTAMP it is returned as the bare
        // fraction, which lies on day zero, 30 Dec 1899.
        return as == SqlType::TypeDate ? std::nullopt : std::optional<double>(time);
    }
    if (!ReadDate(text, pos, parts)) return std::nullopt;
    if (pos < text.size()) {
        if (text[pos] != ' ' && text[pos] != 'T') return std::nullopt;
        while (pos < text.size() && (text[pos] == ' ' || text[pos] == 'T'))
            ++pos;
        if (!ReadTime(text, pos, parts) || pos != text.size()) return std::nullopt;
    }
    const double value = EncodeDateTime(parts);
    if (as == SqlType::TypeDate) return std::floor(value);
    // Subtracting the floor keeps the time positive for days before the origin: -0.75 gives 0.25.
    if (as == SqlType::TypeTime) return value - std::floor(value);
    return value;
}

namespace {

// Into the room the value keeps, without the general replace: a value bound at every execution copies
// its text and nothing more. Bytes that lie in the text itself take the general way.
void AssignBytes(std::string& into, std::string_view bytes) {
    // std::less_equal gives a total order over pointers; the built-in comparison promises none for
    // pointers into unrelated buffers.
    const std::less_equal<const char*> notAfter;
    if (bytes.size() > into.capacity() ||
        (notAfter(into.data(), bytes.data()) && notAfter(bytes.data(), into.data() + into.size()))) {
        into.assign(bytes);
        return;
    }
    into.resize(bytes.size());
    // An empty view may hold a null pointer, which memcpy must not be given even for zero bytes.
    if (!bytes.empty()) std::memcpy(into.data(), bytes.data(), bytes.size());
}

} // namespace

// Text and blobs share text_, so kind_ alone tells them apart afterwards.
void Value::AssignText(std::string_view text) {
    kind_ = Text;
    AssignBytes(text_, text);
}

void Value::AssignBlob(std::string_view bytes) {
    kind_ = Blob;
    AssignBytes(text_, bytes);
}

void Value::Assign(const Datum& datum) {
    switch (datum.kind) {
    case Null:
        AssignNull();
        break;
    case Integer:
        AssignInteger(datum.integer);
        break;
    case Text:
        AssignText(datum.bytes);
        break;
    case Blob:
        AssignBlob(datum.bytes);
        break;
    case Double:
    case Date:
    case Time:
    case Timestamp:
        // Dates, times and timestamps are held as day numbers in the same field as a double; the
        // kind passed along decides how they are later formatted.
        AssignNumber(datum.kind, datum.number);
        break;
    }
}

Value Datum::ToValue() const {
    Value value;
    value.Assign(*this);
    return value;
}

// Null reads as 0, so a caller that must tell the two apart has to look at the kind first.
std::int64_t Value::AsInteger() const {
    switch (kind_) {
    case Integer:
        return integer_;
    case Null:
        return 0;
    case Text: {
        const std::string_view t = WithoutLeadingSpaces(text_);
        std::int64_t result = 0;
        const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), result);
        // An integer followed by a point or a space is cut there: "12.7" gives 12. Text such as
        // "1e3" stops at the e and goes on to the floating-point reading below, which gives 1000.
        if (ec == std::errc() && (end == t.data() + t.size() || *end == '.' || *end == ' ')) return result;
        double d = 0;
        const auto [end2, ec2] = std::from_chars(t.data(), t.data() + t.size(), d);
        if (ec2 == std::errc()) return static_cast<std::int64_t>(std::llround(d));
        NotNumeric(text_);
    }
    case Blob:
        throw Error("07006", native::Conversion, "Cannot convert a binary value to a numeric");
    default:
        // Doubles and day numbers are rounded to the nearest integer with halves away from zero,
        // so 2.5 gives 3 and -2.5 gives -3.
        return static_cast<std::int64_t>(std::llround(number_));
    }
}

double Value::AsDouble() const {
    switch (kind_) {
    case Integer:
        return static_cast<double>(integer_);
    case Null:
        return 0;
    case Text: {
        const std::string_view t = WithoutSpaces(text_);
        double d = 0;
        const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), d);
        // The whole text must be a number once the outer spaces are gone; AsInteger is more
        // lenient about what follows the digits.
        if (ec == std::errc() && end == t.data() + t.size() && !t.empty()) return d;
        if (ec == std::errc::result_out_of_range && end == t.data() + t.size()) {
            // Too small to hold reads as the nearest double (or zero); too large is refused.
            const double nearest = std::strtod(std::string(t).c_str(), nullptr);
            if (std::isinf(nearest))
                throw Error("22003", native::Conversion, "Value " + std::string(t) + " out of range");
            return nearest;
        }
        NotNumeric(text_);
    }
    case Blob:
        throw Error("07006", native::Conversion, "Cannot convert a binary value to a numeric");
    default:
        return number_;
    }
}

// Null gives an empty string, the same as empty text, and a blob gives its raw bytes without any
// encoding.
std::string Value::AsText() const {
    switch (kind_) {
    case Null:
        return {};
    case Integer:
        return std::to_string(integer_);
    case Double:
        return FormatNumber(number_);
    case Text:
    case Blob:
        return text_;
    case Date:
        return FormatDate(number_);
    case Time:
        return FormatTime(number_);
    case Timestamp:
        return FormatTimestamp(number_);
    }
    return {};
}

} // namespace vemra
