// SQLite's failures as the engine's errors: its result codes and texts, and the engine's own triggers'
// and functions' encoded errors, become a SQLSTATE, a native code and the engine's message.
#include "engine/core/SqliteErrors.h"

#include "engine/core/Catalog.h"
#include "engine/core/Sqlite.h"

#include <sqlite3.h>
#include <string>
#include <string_view>
#include <vector>

namespace vemra {

namespace {

// Cuts the list at each ", ": "t.a, t.b" gives "t.a" and "t.b", and an empty list gives no items.
std::vector<std::string> SplitColumns(std::string_view list) {
    std::vector<std::string> result;
    while (!list.empty()) {
        const std::size_t comma = list.find(", ");
        result.emplace_back(list.substr(0, comma));
        // The last item has no comma after it, and substr has already taken all of it. Going on
        // would add 2 to npos, which wraps round to 1, and the tail would be split off again and
        // again.
        if (comma == std::string_view::npos) break;
        list.remove_prefix(comma + 2);
    }
    return result;
}

// The tests run from the most specific to the least: an encoded error first, then extended codes,
// then the primary code. `message` comes apart from `failure` because MapFailure may have cut a
// second line off it.
Error MapMessage(const sqlite::SqliteFailure& failure, const std::string& message, const Catalog& catalog) {
    // Errors raised by the engine's own triggers and functions carry their code.
    const std::size_t encoded = message.find("vemra:");
    if (encoded != std::string::npos) {
        // After the marker come native code, SQLSTATE and message, parted by colons:
        // "-193:23000:Bad: x" gives -193, "23000" and "Bad: x", as colons after the second belong
        // to the message.
        const std::string rest = message.substr(encoded + 6);
        const std::size_t first = rest.find(':');
        // With no first colon, `first + 1` would wrap to 0, so npos is passed on instead. Text
        // with fewer than two colons is then mapped by its codes below.
        const std::size_t second = first == std::string::npos ? first : rest.find(':', first + 1);
        if (second != std::string::npos)
            return Error(rest.substr(first + 1, second - first - 1), std::stoi(rest.substr(0, first)),
                         rest.substr(second + 1));
    }
    const int extended = failure.extendedCode;
    auto afterColon = [&](std::string_view prefix) -> std::string {
        // rfind from position 0 tests only the start of the message. Text that begins otherwise
        // gives an empty string.
        return message.rfind(prefix, 0) == 0 ? message.substr(prefix.size()) : std::string();
    };
    if (extended == SQLITE_CONSTRAINT_NOTNULL) {
        const std::string where = afterColon("NOT NULL constraint failed: ");
        const std::size_t dot = where.find('.');
        std::string table = where.substr(0, dot),
                    column = dot == std::string::npos ? where : where.substr(dot + 1);
        // A table or column the catalog does not find keeps the name SQLite gave.
        if (const TableDef* def = catalog.FindTable(table)) {
            table = def->name;
            if (const ColumnDef* col = def->FindColumn(column)) column = col->name;
        }
        return Error("23000", native::NotNull,
                     "Column '" + column + "' in table '" + table + "' cannot be NULL");
    }
    // SQLite words both failures as "UNIQUE constraint failed", so one prefix serves for a primary
    // key too.
    if (extended == SQLITE_CONSTRAINT_UNIQUE || extended == SQLITE_CONSTRAINT_PRIMARYKEY) {
        std::string table;
        std::vector<std::string> columns;
        for (const std::string& item : SplitColumns(afterColon("UNIQUE constraint failed: "))) {
            const std::size_t dot = item.find('.');
            table = item.substr(0, dot);
            columns.push_back(dot == std::string::npos ? item : item.substr(dot + 1));
        }
        // The label for when the catalog has no matching index: columns a and b of t give "t
        // UNIQUE (a, b)".
        std::string index = table + " UNIQUE (" + [&] {
            std::string list;
            for (std::size_t i = 0; i < columns.size(); ++i)
                list += (i ? ", " : "") + columns[i];
            return list;
        }() + ")";
        if (const IndexDef* def = catalog.FindUniqueIndex(table, columns)) {
            index = def->name;
            table = def->table;
        }
        return Error("23000", native::NotUnique,
                     "Index '" + index + "' for table '" + table + "' would not be unique");
    }
    if (extended == SQLITE_CONSTRAINT_CHECK && message.find("vemra_length:") != std::string::npos)
        return Error("22001", -638, "Right truncation of string data");
    // Must come before the switch, where its primary code SQLITE_BUSY would advise trying later.
    // Waiting does not help here: the transaction's snapshot stays old until it is rolled back.
    if (extended == SQLITE_BUSY_SNAPSHOT)
        return Error("40001", native::General,
                     "Another connection has committed since this transaction began reading; roll back and "
                     "try again");
    switch (failure.code) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return Error("40001", -210, "The database is locked by another connection; try again later");
    case SQLITE_READONLY:
        return Error("HY000", native::ReadOnly, "Modifications not permitted for read-only database");
    case SQLITE_INTERRUPT:
        return CancelError();
    case SQLITE_FULL:
        return Error("HY000", native::General, "The disk is full: " + message);
    case SQLITE_IOERR:
        return Error("HY000", native::General, "I/O error: " + message);
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return Error("08001", native::NotADatabase, "The database file is damaged: " + message);
    case SQLITE_TOOBIG:
        return Error("22001", -638, "Right truncation of string data");
    // Takes the constraint failures not picked out above, such as a CHECK without the length
    // marker, with SQLite's own text.
    case SQLITE_CONSTRAINT:
        return Error("23000", native::General, message);
    // SQLite gives this one code to many unlike failures, so only the wording tells them apart.
    case SQLITE_ERROR: {
        if (message.rfind("misuse of aggregate", 0) == 0)
            return Error("42000", -150, "Invalid use of an aggregate function");
        // SQLite's limits that only the catalog reaches (a view's tables, the columns behind `*`).
        static const std::pair<std::string_view, std::string_view> limits[] = {
            {"at most 64 tables in a join", "more than 64 tables in a join"},
            {"too many columns", "more than 2000 columns"},
            {"too many terms in compound SELECT", "more than 500 selects in a UNION"},
            {"Expression tree is too large", "an expression nested more than 1000 deep"},
            {"parser stack overflow", "a statement nested too deeply"},
            {"too many SQL variables", "too many markers"},
        };
        // The text may stand anywhere in the message: "too many columns on t" is reported as "more
        // than 2000 columns".
        for (const auto& [sqlite, engine] : limits)
            if (message.find(sqlite) != std::string::npos)
                return Error("42000", native::TooComplex,
                             "Statement size or complexity exceeds server limits: " + std::string(engine));
        return Error("HY000", native::General, message);
    }
    default:
        return Error("HY000", native::General, message);
    }
}

} // namespace

Error CancelError() {
    return Error("HY008", -299, "Statement interrupted by user");
}

// A failure's text may carry a second line saying where (a line of a loaded file); it follows the message.
Error MapFailure(const sqlite::SqliteFailure& failure, const Catalog& catalog) {
    const std::string text = failure.what();
    const std::size_t newline = text.find('\n');
    if (newline == std::string::npos) return MapMessage(failure, text, catalog);
    // The place is cut off before mapping, or it would be taken as part of the last column's name
    // and the index would not be found.
    const Error error = MapMessage(failure, text.substr(0, newline), catalog);
    return Error(error.SqlState(), error.NativeCode(),
                 error.Message() + " (" + text.substr(newline + 1) + ")");
}

} // namespace vemra
