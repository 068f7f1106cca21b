// The SQL functions of the engine's dialect that SQLite does not have: conversions to and from the
// day numbers of dates and times, STR, DATEDIFF's units, the range check of date arithmetic, NOW(*),
// and the refusal that the foreign-key checks of an INSERT raise.
#include "engine/core/Functions.h"

#include "engine/core/Catalog.h"
#include "engine/core/Engine.h"
#include "engine/core/Schema.h"
#include "engine/core/Sqlite.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <string>

namespace vemra {

namespace {

void ResultDays(sqlite3_context* context, double days, bool wholeDays) {
    if (wholeDays)
        sqlite3_result_int64(context, static_cast<sqlite3_int64>(std::floor(days)));
    else
        sqlite3_result_double(context, days);
}

void ConversionError(sqlite3_context* context, const unsigned char* text, const char* type) {
    const std::string message = schema::EncodedError(
        native::Conversion, "22007",
        "Cannot convert '" + std::string(reinterpret_cast<const char*>(text)) + "' to a " + type);
    sqlite3_result_error(context, message.c_str(), -1);
}

// False (with the error set) for a date outside the calendar: it would read back wrapped.
bool DaysInRange(sqlite3_context* context, double days) {
    if (InCalendar(days)) return true;
    const std::string message = schema::EncodedError(native::Conversion, "22008", DateOutOfRangeMessage);
    sqlite3_result_error(context, message.c_str(), -1);
    return false;
}

// vemra_days(x): the result of date arithmetic, refused outside the calendar.
void CheckedDays(sqlite3_context* context, int, sqlite3_value** argv) {
    const int type = sqlite3_value_type(argv[0]);
    if ((type == SQLITE_INTEGER || type == SQLITE_FLOAT) &&
        !DaysInRange(context, sqlite3_value_double(argv[0])))
        return;
    sqlite3_result_value(context, argv[0]);
}

// vemra_to_date(x), vemra_to_time(x), vemra_to_timestamp(x): the type's day number.
template <SqlType type> void ToDateTime(sqlite3_context* context, int, sqlite3_value** argv) {
    sqlite3_value* value = argv[0];
    switch (sqlite3_value_type(value)) {
    case SQLITE_NULL:
        sqlite3_result_null(context);
        return;
    case SQLITE_TEXT: {
        const unsigned char* text = sqlite3_value_text(value);
        const auto days = ParseDateTimeText(reinterpret_cast<const char*>(text), type);
        if (!days) {
            ConversionError(context, text,
                            type == SqlType::TypeDate   ? "date"
                            : type == SqlType::TypeTime ? "time"
                                                        : "timestamp");
            return;
        }
        // Year 0 reads as a date, as does a time that rounds into year 10000.
        if (type != SqlType::TypeTime && !DaysInRange(context, *days)) return;
        ResultDays(context, *days, type == SqlType::TypeDate);
        return;
    }
    default: {
        const double days = sqlite3_value_double(value);
        if constexpr (type == SqlType::TypeTime) {
            if (!std::isfinite(days)) {
                const std::string message =
                    schema::EncodedError(native::Conversion, "22008", TimeOutOfRangeMessage);
                sqlite3_result_error(context, message.c_str(), -1);
                return;
            }
            const double rounded = std::round(days * 86'400'000.0) / 86'400'000.0;
            sqlite3_result_double(context, rounded - std::floor(rounded));
        } else if (DaysInRange(context, days)) {
            ResultDays(context, days, type == SqlType::TypeDate);
        }
    }
    }
}

// vemra_to_text(x, category): the text of a value as the engine shows it.
void ToText(sqlite3_context* context, int, sqlite3_value** argv) {
    sqlite3_value* value = argv[0];
    const auto category = static_cast<Category>(sqlite3_value_int(argv[1]));
    const int type = sqlite3_value_type(value);
    if (type == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    if (type == SQLITE_TEXT) {
        sqlite3_result_value(context, value); // already text: no copy
        return;
    }
    std::string text;
    if (type == SQLITE_BLOB) {
        text.assign(reinterpret_cast<const char*>(sqlite3_value_text(value)), sqlite3_value_bytes(value));
    } else if (category == Category::Date) {
        text = FormatDate(sqlite3_value_double(value));
    } else if (category == Category::Time) {
        text = FormatTime(sqlite3_value_double(value));
    } else if (category == Category::Timestamp) {
        text = FormatTimestamp(sqlite3_value_double(value));
    } else if (type == SQLITE_INTEGER) {
        text = std::to_string(sqlite3_value_int64(value));
    } else {
        text = FormatNumber(sqlite3_value_double(value));
    }
    sqlite3_result_text(context, text.c_str(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

// vemra_str(number, length, decimals): the number rounded and right-aligned in `length` characters,
// all '*' when it does not fit.
void Str(sqlite3_context* context, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    const int length = std::clamp(sqlite3_value_int(argv[1]), 1, 255);
    const int decimals = std::clamp(sqlite3_value_int(argv[2]), 0, 16);
    char buffer[400];
    std::string text;
    // A whole number a double holds exactly (every key) is written as it is, without printf's rounding.
    constexpr sqlite3_int64 exact = sqlite3_int64{1} << 53;
    const bool integer = sqlite3_value_type(argv[0]) == SQLITE_INTEGER;
    const sqlite3_int64 whole = integer ? sqlite3_value_int64(argv[0]) : 0;
    if (integer && whole >= -exact && whole <= exact) {
        text.assign(buffer, std::to_chars(buffer, buffer + sizeof buffer, whole).ptr);
        if (decimals > 0) text.append(".").append(static_cast<std::size_t>(decimals), '0');
    } else {
        std::snprintf(buffer, sizeof buffer, "%.*f", decimals, sqlite3_value_double(argv[0]));
        text = buffer;
        if (text == "-0") text = "0";
    }
    if (static_cast<int>(text.size()) > length)
        text.assign(static_cast<std::size_t>(length), '*');
    else
        text.insert(0, static_cast<std::size_t>(length) - text.size(), ' ');
    sqlite3_result_text(context, text.c_str(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

// NOW(*) is one time for the whole execution: every row of one statement sees the same value, so rows
// that differ only in it stay duplicates for UNION and DISTINCT.
void Now(sqlite3_context* context, int, sqlite3_value**) {
    sqlite3_result_double(context, static_cast<StatementClock*>(sqlite3_user_data(context))->Time());
}

// vemra_units(days, perDay): whole units (minutes, hours, days) since the day numbers' origin.
void Units(sqlite3_context* context, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    double days = sqlite3_value_double(argv[0]);
    if (sqlite3_value_type(argv[0]) == SQLITE_TEXT) {
        const auto parsed = ParseDateTimeText(reinterpret_cast<const char*>(sqlite3_value_text(argv[0])),
                                              SqlType::TypeTimestamp);
        if (!parsed) {
            ConversionError(context, sqlite3_value_text(argv[0]), "timestamp");
            return;
        }
        days = *parsed;
    }
    // Whole milliseconds first, so that 08:30 is exactly 510 minutes; doubles hold them exactly.
    const double millisecondsPerUnit = 86'400'000.0 / static_cast<double>(sqlite3_value_int64(argv[1]));
    const double units = std::floor(std::round(days * 86'400'000.0) / millisecondsPerUnit);
    if (!std::isfinite(units) || std::fabs(units) > 9e15) {
        const std::string message = schema::EncodedError(native::Conversion, "22003", "Value out of range");
        sqlite3_result_error(context, message.c_str(), -1);
        return;
    }
    sqlite3_result_int64(context, static_cast<sqlite3_int64>(units));
}

// vemra_refuse(error): fails the statement with the engine's encoded error, as a refused foreign key.
void Refuse(sqlite3_context* context, int, sqlite3_value** argv) {
    sqlite3_result_error(context, reinterpret_cast<const char*>(sqlite3_value_text(argv[0])), -1);
    sqlite3_result_error_code(context, SQLITE_CONSTRAINT_FOREIGNKEY);
}

} // namespace

double CurrentDateTime() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    std::tm local{};
    localtime_r(&now.tv_sec, &local);
    const DateTimeParts parts{local.tm_year + 1900,
                              local.tm_mon + 1,
                              local.tm_mday,
                              local.tm_hour,
                              local.tm_min,
                              local.tm_sec,
                              static_cast<std::uint32_t>(now.tv_nsec)};
    return EncodeDateTime(parts);
}

void RegisterFunctions(sqlite3* db, StatementClock* statementClock) {
    const int pure = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS;
    struct Definition {
        const char* name;
        int arguments;
        void (*function)(sqlite3_context*, int, sqlite3_value**);
        int flags;
        void* data = nullptr;
    };
    const Definition definitions[] = {
        {"vemra_to_date", 1, ToDateTime<SqlType::TypeDate>, pure},
        {"vemra_to_time", 1, ToDateTime<SqlType::TypeTime>, pure},
        {"vemra_to_timestamp", 1, ToDateTime<SqlType::TypeTimestamp>, pure},
        {"vemra_to_text", 2, ToText, pure},
        {"vemra_str", 3, Str, pure},
        {"vemra_units", 2, Units, pure},
        {"vemra_days", 1, CheckedDays, pure},
        {"vemra_now", 0, Now, SQLITE_UTF8 | SQLITE_INNOCUOUS, statementClock},
        // Not deterministic: SQLite would compute a call with a constant argument once, before any row.
        {"vemra_refuse", 1, Refuse, SQLITE_UTF8 | SQLITE_INNOCUOUS},
    };
    for (const Definition& d : definitions)
        sqlite::Check(db, sqlite3_create_function_v2(db, d.name, d.arguments, d.flags, d.data, d.function,
                                                     nullptr, nullptr, nullptr));
}

} // namespace vemra
