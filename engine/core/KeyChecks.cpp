// Foreign-key checks inside the INSERT statements the engine writes. Keys are checked newest first, as
// their triggers fired in files made before; a key whose insert trigger is still in the file is left to it.
#include "engine/core/KeyChecks.h"

#include "engine/core/Lexer.h"
#include "engine/core/Schema.h"
#include "engine/core/Sqlite.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace vemra::keys {

namespace {

using sqlite::Quote;
using sqlite::QuoteText;

// The rows of a statement of several rows while they are checked; named as the keys' triggers are, out of
// the way of the application's tables, which its query may read.
const std::string rowsName = "\"vemra_fk/rows\"";

// The keys of the table that its inserts check themselves, newest first.
std::vector<const ForeignKeyDef*> KeysToCheck(const Catalog& catalog, const TableDef& table) {
    std::vector<const ForeignKeyDef*> keys;
    const auto& all = catalog.ForeignKeys();
    for (auto key = all.rbegin(); key != all.rend(); ++key)
        if (EqualsNoCase(key->table, table.name) && !key->insertTrigger) keys.push_back(&*key);
    return keys;
}

// A column's default as SQL, as the row will hold it: a number for a numeric or date column (a text
// there would not equal the number a row written earlier in the statement holds).
std::string DefaultSql(const ColumnDef& column) {
    if (!column.defaultText) return "NULL";
    const std::string& text = *column.defaultText;
    const Category category = CategoryOf(column.info);
    if (IsDateTimeCategory(category))
        if (const auto days = ParseDateTimeText(text, column.info.type))
            return Value::FromDouble(*days).AsText();
    if (category == Category::Integer || category == Category::Double) {
        double number = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
        if (error == std::errc() && end == text.data() + text.size() && std::isfinite(number)) return text;
    }
    return QuoteText(text);
}

// The value a row gives a column: `valueOf(i)` for target i, the column's default otherwise.
template <typename ValueOf>
std::string ValueSql(const TableDef& table, const std::vector<const ColumnDef*>& targets,
                     const std::string& name, const ValueOf& valueOf) {
    for (std::size_t i = 0; i < targets.size(); ++i)
        if (EqualsNoCase(targets[i]->name, name)) return valueOf(i);
    const ColumnDef* column = table.FindColumn(name);
    return column ? DefaultSql(*column) : "NULL";
}

// True for a row whose key has no NULL and no parent. With `earlierRows`, a key that refers to its own
// table also finds its parent among the statement's rows before it (`rowsName`).
template <typename ValueOf>
std::string Missing(const TableDef& table, const std::vector<const ColumnDef*>& targets,
                    const ForeignKeyDef& key, const ValueOf& valueOf, bool earlierRows = false) {
    const bool ownTable = earlierRows && EqualsNoCase(key.referencedTable, table.name);
    const auto inEarlier = [](std::size_t t) { return "e.\"vemra_" + std::to_string(t + 1) + "\""; };
    std::string present, match, earlierMatch;
    for (std::size_t i = 0; i < key.columns.size(); ++i) {
        const std::string value = "(" + ValueSql(table, targets, key.columns[i], valueOf) + ")";
        const std::string joint = i ? " AND " : "";
        present += value + " IS NOT NULL AND ";
        match += joint + "p." + Quote(key.referencedColumns[i]) + " = " + value;
        if (ownTable)
            earlierMatch +=
                joint + "(" + ValueSql(table, targets, key.referencedColumns[i], inEarlier) + ") = " + value;
    }
    std::string missing =
        present + "NOT EXISTS (SELECT 1 FROM " + Quote(key.referencedTable) + " AS p WHERE " + match + ")";
    if (ownTable)
        missing += " AND NOT EXISTS (SELECT 1 FROM " + rowsName +
                   " AS e WHERE e.\"vemra_row\" < r.\"vemra_row\" AND " + earlierMatch + ")";
    return missing;
}

// True when the parent is found by an index that begins with the key's one column.
bool FoundByIndex(const Catalog& catalog, const ForeignKeyDef& key) {
    if (key.referencedColumns.size() != 1) return false;
    const auto indexes = catalog.IndexesOf(key.referencedTable);
    return std::any_of(indexes.begin(), indexes.end(), [&](const IndexDef* index) {
        return EqualsNoCase(index->columns.front(), key.referencedColumns.front());
    });
}

// The same for the values of a one-row insert. A key of one column whose parent has an index for it is
// looked up there with IN: SQLite seeks the index with the value directly, where EXISTS runs a
// subquery of its own (a limit, a result, a return) around the same seek. IN is NULL for a value not
// found among parents of which one has a NULL key, so only TRUE counts as found.
template <typename ValueOf>
std::string MissingInRow(const Catalog& catalog, const TableDef& table,
                         const std::vector<const ColumnDef*>& targets, const ForeignKeyDef& key,
                         const ValueOf& valueOf) {
    if (!FoundByIndex(catalog, key)) return Missing(table, targets, key, valueOf);
    const std::string value = "(" + ValueSql(table, targets, key.columns.front(), valueOf) + ")";
    return value + " IS NOT NULL AND (" + value + " IN (SELECT " + Quote(key.referencedColumns.front()) +
           " FROM " + Quote(key.referencedTable) + ")) IS NOT TRUE";
}

std::string Refusal(const ForeignKeyDef& key) {
    return "vemra_refuse(" +
           QuoteText(schema::EncodedError(native::ForeignKeyOrphan, "23000",
                                          "No primary key value for foreign key '" + key.name +
                                              "' in table '" + key.table + "'")) +
           ")";
}

std::string Head(const TableDef& table, const std::vector<const ColumnDef*>& targets) {
    std::string sql = "INSERT INTO " + Quote(table.name) + " (";
    for (std::size_t i = 0; i < targets.size(); ++i)
        sql += (i ? ", " : "") + Quote(targets[i]->name);
    return sql + ") ";
}

// The rows of `rowsSql` (a VALUES list or a query), checked before the first is written.
std::string CheckedRows(const Catalog& catalog, const TableDef& table,
                        const std::vector<const ColumnDef*>& targets, const std::string& rowsSql) {
    const auto keys = KeysToCheck(catalog, table);
    if (keys.empty()) return rowsSql;
    // Rows are numbered only for a key to their own table, which looks among the earlier ones: the
    // number is a column more, and a table may have as many as SQLite allows a result.
    const bool numbered = std::any_of(keys.begin(), keys.end(), [&](const ForeignKeyDef* key) {
        return EqualsNoCase(key->referencedTable, table.name);
    });
    std::string columns;
    for (std::size_t i = 0; i < targets.size(); ++i)
        columns += (i ? ", \"vemra_" : "\"vemra_") + std::to_string(i + 1) + "\"";
    const std::string names = numbered ? "\"vemra_row\", " + columns : columns;
    const auto inRow = [](std::size_t t) { return "r.\"vemra_" + std::to_string(t + 1) + "\""; };
    std::string refusal = "CASE", any;
    for (std::size_t k = 0; k < keys.size(); ++k) {
        const std::string missing = Missing(table, targets, *keys[k], inRow, true);
        refusal += " WHEN " + missing + " THEN " + Refusal(*keys[k]);
        any += (k ? " OR (" : "(") + missing + ")";
    }
    return "WITH " + rowsName + " (" + names + ") AS MATERIALIZED (SELECT " +
           (numbered ? "row_number() OVER (), " : "") + "* FROM (" + rowsSql + ")) SELECT " + columns +
           " FROM " + rowsName + " WHERE (SELECT " + refusal + " END FROM " + rowsName + " AS r WHERE " +
           any + " LIMIT 1) IS NULL";
}

} // namespace

std::string InsertRows(const Catalog& catalog, const TableDef& table,
                       const std::vector<const ColumnDef*>& targets,
                       const std::vector<std::vector<std::string>>& rows) {
    if (rows.size() != 1) {
        std::string values = "VALUES ";
        for (std::size_t r = 0; r < rows.size(); ++r) {
            values += r ? ", (" : "(";
            for (std::size_t i = 0; i < rows[r].size(); ++i)
                values += (i ? ", " : "") + rows[r][i];
            values += ")";
        }
        return Head(table, targets) + CheckedRows(catalog, table, targets, values);
    }
    // SQLite computes a row's values in the table's column order, then writes it: the checks go with
    // the value computed last, so that a value that fails to compute fails first, as it did before a
    // key's trigger fired.
    std::vector<std::string> values = rows.front();
    const auto keys = KeysToCheck(catalog, table);
    if (!keys.empty()) {
        std::size_t last = 0;
        for (std::size_t i = 1; i < targets.size(); ++i)
            if (targets[i]->ordinal > targets[last]->ordinal) last = i;
        const auto valueOf = [&](std::size_t t) { return rows.front()[t]; };
        std::string checked = "CASE";
        for (const ForeignKeyDef* key : keys)
            checked +=
                " WHEN " + MissingInRow(catalog, table, targets, *key, valueOf) + " THEN " + Refusal(*key);
        values[last] = checked + " ELSE " + values[last] + " END";
    }
    std::string sql = Head(table, targets) + "VALUES (";
    for (std::size_t i = 0; i < values.size(); ++i)
        sql += (i ? ", " : "") + values[i];
    return sql + ")";
}

std::string InsertSelect(const Catalog& catalog, const TableDef& table,
                         const std::vector<const ColumnDef*>& targets, const std::string& select) {
    return Head(table, targets) + CheckedRows(catalog, table, targets, select);
}

} // namespace vemra::keys
