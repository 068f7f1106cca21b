// Values bound to a statement's markers: converted to the marker's type, then handed to SQLite
// (private to engine/core). The common cases are inline, as every binding and execution runs them.
#pragma once

#include "engine/core/Catalog.h"
#include "engine/core/Engine.h"
#include "engine/core/Sqlite.h"

#include <sqlite3.h>

namespace vemra {

// The conversion of a value (not NULL) of another kind than the marker's, or to a marker of no kind. A
// value `written` into a date, time or timestamp column is refused where it would not read back.
void ConvertToOtherKind(const Datum& value, const ParameterInfo& parameter, Category category, bool written,
                        Value& into);

// A value bound to a marker, converted to the marker's type (of `category`) into the value the statement
// keeps for it, which keeps the room of its text from one execution to the next. Read as a datum, the
// caller's text is copied once, into that value.
inline void ConvertForParameter(const Datum& value, const ParameterInfo& parameter, Category category,
                                bool written, Value& into) {
    // A value of the marker's own kind, as a client binds it most often, needs no conversion.
    switch (value.kind) {
    case Value::Null:
        return into.AssignNull();
    case Value::Integer:
        if (category == Category::Integer) return into.AssignInteger(value.integer);
        break;
    case Value::Double:
        if (category == Category::Double) return into.AssignDouble(value.number);
        break;
    case Value::Text:
        if (category == Category::Text) return into.AssignText(value.bytes);
        break;
    case Value::Date:
        if (category == Category::Date) return into.AssignDate(value.number);
        break;
    case Value::Time:
        if (category == Category::Time) return into.AssignTime(value.number);
        break;
    default:
        break;
    }
    ConvertToOtherKind(value, parameter, category, written, into);
}

// Text and bytes are copied by SQLite unless `kept`: the value then stays as it is until the statement
// has run to its end (a data change is stepped to its end before the values can change).
inline void BindToSqlite(sqlite3* db, sqlite3_stmt* stmt, int position, const Value& value, bool kept) {
    const Datum datum = Datum::Of(value); // its number read in place
    const int size = static_cast<int>(datum.bytes.size());
    int rc = SQLITE_OK;
    switch (datum.kind) {
    case Value::Null:
        rc = sqlite3_bind_null(stmt, position);
        break;
    case Value::Integer:
        rc = sqlite3_bind_int64(stmt, position, datum.integer);
        break;
    case Value::Date:
        // A query's day may be any number (a written one is a calendar day): one no int64 holds (NaN, the
        // infinities, beyond 9.2e18) is bound as the double it is, which SQLite compares as it should (NaN
        // as NULL, as a double's).
        if (datum.number >= -9.2e18 && datum.number <= 9.2e18) {
            rc = sqlite3_bind_int64(stmt, position, static_cast<sqlite3_int64>(datum.number));
            break;
        }
        [[fallthrough]];
    case Value::Double:
    case Value::Time:
    case Value::Timestamp:
        rc = sqlite3_bind_double(stmt, position, datum.number);
        break;
    case Value::Text:
        rc = sqlite3_bind_text(stmt, position, datum.bytes.data(), size,
                               kept ? SQLITE_STATIC : SQLITE_TRANSIENT);
        break;
    case Value::Blob:
        rc = sqlite3_bind_blob(stmt, position, datum.bytes.data(), size,
                               kept ? SQLITE_STATIC : SQLITE_TRANSIENT);
        break;
    }
    sqlite::Check(db, rc);
}

} // namespace vemra
