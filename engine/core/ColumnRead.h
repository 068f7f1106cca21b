#pragma once
// The reading of a column of SQLite's current row into a datum, as the engine's statements and the
// driver's bound columns both read them: inline, as every fetched row reads its columns through it.

#include "engine/core/Catalog.h"
#include "engine/core/Engine.h"

#include <cmath>
#include <cstdint>
#include <sqlite3.h>
#include <string_view>

namespace vemra {

// floor and round (half away from zero) of the numbers dates and times are read as, without the
// library's calls; beyond 2^52 (every value there is whole) and for NaN the library answers.
[[gnu::always_inline]] inline double FloorOf(double x) {
    if (!(std::fabs(x) < 4.5e15)) return std::floor(x);
    const double whole = static_cast<double>(static_cast<std::int64_t>(x));
    return std::copysign(whole > x ? whole - 1 : whole, x);
}

[[gnu::always_inline]] inline double RoundOf(double x) {
    if (!(std::fabs(x) < 4.5e15)) return std::round(x);
    const auto whole = static_cast<std::int64_t>(x);
    const double fraction = x - static_cast<double>(whole); // exact
    return std::copysign(static_cast<double>(whole + (fraction >= 0.5) - (fraction <= -0.5)), x);
}

[[gnu::always_inline]] inline double RoundToMillisecond(double days) {
    return RoundOf(days * 86'400'000.0) / 86'400'000.0;
}

// A column's value as sqlite3_column_value gives it, of SQLite's type `type`, into `cell`, with its text
// or bytes borrowed from SQLite (valid until the statement steps or resets). Only the member of the cell
// that its kind names is written, and the reading is made part of each caller: a row is read for every
// fetch.
[[gnu::always_inline]] inline void ReadSqliteValue(sqlite3_value* value, int type, Category category,
                                                   Datum& cell) {
    auto number = [&](Value::Kind kind, double number) {
        cell.kind = kind;
        cell.number = number;
    };
    auto integer = [&](std::int64_t integer) {
        cell.kind = Value::Integer;
        cell.integer = integer;
    };
    auto bytes = [&](Value::Kind kind, const void* data) {
        cell.kind = kind;
        cell.bytes = std::string_view(static_cast<const char*>(data),
                                      static_cast<std::size_t>(sqlite3_value_bytes(value)));
    };
    if (type == SQLITE_NULL) {
        cell.kind = Value::Null;
        return;
    }
    switch (category) {
    case Category::Text:
        return bytes(Value::Text, sqlite3_value_text(value));
    case Category::Integer:
    case Category::Boolean:
        if (type == SQLITE_INTEGER) return integer(sqlite3_value_int64(value));
        if (type == SQLITE_FLOAT) {
            const double d = sqlite3_value_double(value);
            if (d == std::floor(d) && std::fabs(d) < 9e18) return integer(static_cast<std::int64_t>(d));
            return number(Value::Double, d);
        }
        break;
    case Category::Double:
        if (type == SQLITE_FLOAT || type == SQLITE_INTEGER)
            return number(Value::Double, sqlite3_value_double(value));
        break;
    case Category::Date:
        // A whole day number is read as one, without a floating point detour.
        if (type == SQLITE_INTEGER)
            return number(Value::Date, static_cast<double>(sqlite3_value_int64(value)));
        if (type == SQLITE_FLOAT) return number(Value::Date, FloorOf(sqlite3_value_double(value)));
        break;
    // Arithmetic on day numbers leaves noise below the millisecond, which the values do not keep.
    case Category::Time:
        if (type == SQLITE_FLOAT || type == SQLITE_INTEGER)
            return number(Value::Time, MillisecondOfDay(sqlite3_value_double(value)) / 86'400'000.0);
        break;
    case Category::Timestamp:
        if (type == SQLITE_FLOAT || type == SQLITE_INTEGER)
            return number(Value::Timestamp, RoundToMillisecond(sqlite3_value_double(value)));
        break;
    case Category::Blob:
    case Category::Unknown:
        break;
    }
    switch (type) {
    case SQLITE_INTEGER:
        return integer(sqlite3_value_int64(value));
    case SQLITE_FLOAT:
        return number(Value::Double, sqlite3_value_double(value));
    case SQLITE_BLOB:
        return bytes(Value::Blob, sqlite3_value_blob(value));
    default:
        return bytes(Value::Text, sqlite3_value_text(value));
    }
}

// One column of the current row into `cell`. The column's value is taken once and read through the
// value routines, which cost less than one column routine each (a statement is used by one thread at a
// time).
[[gnu::always_inline]] inline void ReadSqliteColumn(sqlite3_stmt* stmt, int index, Category category,
                                                    Datum& cell) {
    sqlite3_value* value = sqlite3_column_value(stmt, index);
    ReadSqliteValue(value, sqlite3_value_type(value), category, cell);
}

} // namespace vemra
