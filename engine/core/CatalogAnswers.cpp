// The catalog answers of a connection (tables, columns, keys, indexes, types), as the driver's catalog
// functions ask them: only what the user may see.
#include "engine/core/Catalog.h"
#include "engine/core/ConnectionState.h"
#include "engine/core/Engine.h"
#include "engine/core/Lexer.h"

#include <algorithm>
#include <string_view>

namespace vemra {

namespace {

// Matches the whole text, not a part of it, in one forward pass that remembers only the latest
// '%'. Going back further is never needed, because a later '%' can absorb whatever an earlier one
// would have.
bool MatchesPattern(std::string_view text, std::string_view pattern) {
    // An empty pattern means no filter here, where plain LIKE would match only empty text with it.
    if (pattern.empty()) return true;
    // '%' any run, '_' one character; compared without case.
    std::size_t t = 0, p = 0, starP = std::string_view::npos, starT = 0;
    // Folds only a to z, whatever the locale; bytes outside ASCII must be equal to match.
    auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
    while (t < text.size()) {
        if (p < pattern.size() && (pattern[p] == '_' || upper(pattern[p]) == upper(text[t]))) {
            ++t;
            ++p;
        } else if (p < pattern.size() && pattern[p] == '%') {
            // The run starts out empty; starP and starT record where to resume if what follows
            // fails.
            starP = p++;
            starT = t;
        } else if (starP != std::string_view::npos) {
            // Lets the last '%' swallow one more character and tries the rest again. With "aab"
            // against "%ab", the first 'a' matches, the second fails against 'b', so t goes back
            // to 1 and "ab" then matches.
            p = starP + 1;
            t = ++starT;
        } else {
            return false;
        }
    }
    // The text is used up, so what remains of the pattern may only be '%', each matching an empty
    // run.
    while (p < pattern.size() && pattern[p] == '%')
        ++p;
    return p == pattern.size();
}

} // namespace

// Both names are patterns, so a caller that wants one exact table has to compare the names again.
// Columns, PrimaryKey and Indexes all start from this list and so inherit its visibility rule.
std::vector<TableEntry> Connection::Tables(std::string_view ownerPattern, std::string_view namePattern,
                                           bool tables, bool views) const {
    std::vector<TableEntry> result;
    // Those callers also rely on this check: with no database open they get an empty list and
    // never reach the catalog.
    if (!d->db) return result;
    const Principal principal = d->CurrentPrincipal();
    for (const auto& [key, table] : d->catalog.Tables()) {
        if (table.kind == TableKind::Table ? !tables : !views) continue;
        if (!MatchesPattern(table.owner, ownerPattern) || !MatchesPattern(table.name, namePattern)) continue;
        // A login without DBA rights sees only what it owns, even when the patterns name another
        // owner.
        if (!principal.dba && !EqualsNoCase(table.owner, principal.name)) continue;
        result.push_back({table.owner, table.name, table.kind});
    }
    // The catalog's map is ordered by name alone, so tables before views, then owner, then name
    // needs a sort of its own.
    std::sort(result.begin(), result.end(), [](const TableEntry& a, const TableEntry& b) {
        if (a.kind != b.kind) return a.kind == TableKind::Table;
        if (!EqualsNoCase(a.owner, b.owner)) return ToUpper(a.owner) < ToUpper(b.owner);
        return ToUpper(a.name) < ToUpper(b.name);
    });
    return result;
}

std::vector<ColumnEntry> Connection::Columns(std::string_view ownerPattern, std::string_view tablePattern,
                                             std::string_view columnPattern) const {
    std::vector<ColumnEntry> result;
    for (const TableEntry& entry : Tables(ownerPattern, tablePattern)) {
        // Used without a null check because the entry was just copied from this same catalog, with
        // no refresh in between.
        const TableDef* table = d->catalog.FindTable(entry.name);
        for (const ColumnDef& column : table->columns) {
            if (!MatchesPattern(column.name, columnPattern)) continue;
            result.push_back({table->owner, table->name, column.info, column.ordinal, column.defaultText});
        }
    }
    return result;
}

// Empty when the table has no primary key, and equally when it is a view, is unknown or is hidden
// from the user.
std::vector<std::string> Connection::PrimaryKey(std::string_view owner, std::string_view table) const {
    for (const TableEntry& entry : Tables(owner, table, true, false))
        if (EqualsNoCase(entry.name, table))
            if (const IndexDef* index = d->catalog.PrimaryKeyOf(entry.name)) return index->columns;
    return {};
}

std::vector<IndexEntry> Connection::Indexes(std::string_view owner, std::string_view table,
                                            bool uniqueOnly) const {
    std::vector<IndexEntry> result;
    for (const TableEntry& entry : Tables(owner, table, true, false)) {
        // The same exact comparison as in PrimaryKey; an empty table name therefore yields nothing
        // instead of every index.
        if (!EqualsNoCase(entry.name, table)) continue;
        for (const IndexDef* index : d->catalog.IndexesOf(entry.name)) {
            if (uniqueOnly && !index->unique) continue;
            result.push_back(
                {entry.owner, entry.name, index->name, index->unique, index->primary, index->columns});
        }
    }
    return result;
}

// Unlike the other answers, names are compared whole, so '%' and '_' are ordinary characters, and
// an empty argument leaves that side open. Giving only the referenced table lists the keys that
// point to it; giving only the table lists the keys it declares.
std::vector<ForeignKeyEntry> Connection::ForeignKeys(std::string_view referencedOwner,
                                                     std::string_view referencedTable, std::string_view owner,
                                                     std::string_view table) const {
    std::vector<ForeignKeyEntry> result;
    if (!d->db) return result;
    const Principal principal = d->CurrentPrincipal();
    for (const ForeignKeyDef& key : d->catalog.ForeignKeys()) {
        const TableDef* child = d->catalog.FindTable(key.table);
        const TableDef* parent = d->catalog.FindTable(key.referencedTable);
        // Both ends are dereferenced below, so a key with an end that the catalog cannot find is
        // left out.
        if (!child || !parent) continue;
        if (!referencedTable.empty() && !EqualsNoCase(parent->name, referencedTable)) continue;
        if (!referencedOwner.empty() && !EqualsNoCase(parent->owner, referencedOwner)) continue;
        if (!table.empty() && !EqualsNoCase(child->name, table)) continue;
        if (!owner.empty() && !EqualsNoCase(child->owner, owner)) continue;
        // Visibility follows the owner of the referencing table alone: a user sees their own key
        // into another owner's table, with that table's name and owner.
        if (!principal.dba && !EqualsNoCase(child->owner, principal.name)) continue;
        result.push_back({key.name, child->owner, child->name, key.columns, parent->owner, parent->name,
                          key.referencedColumns, key.onUpdate, key.onDelete});
    }
    return result;
}

const std::vector<TypeInfoEntry>& Connection::TypeInfo() {
    // Built on the first call and shared by all later ones, so the returned reference stays valid
    // after the call.
    static const std::vector<TypeInfoEntry> types = {
        {"long binary", SqlType::LongVarBinary, 2147483647, "0x", "", "", false, false, 0, 0},
        {"long varchar", SqlType::LongVarChar, 2147483647, "'", "'", "", false, false, 0, 0},
        {"char", SqlType::Char, 32767, "'", "'", "max length", false, false, 0, 0},
        {"numeric", SqlType::Numeric, 127, "", "", "precision,scale", false, false, 0, 127},
        {"integer", SqlType::Integer, 10, "", "", "", false, false, 0, 0},
        {"double", SqlType::Double, 15, "", "", "", false, false, 0, 0},
        {"varchar", SqlType::VarChar, 32767, "'", "'", "max length", false, false, 0, 0},
        {"date", SqlType::TypeDate, 10, "'", "'", "", false, false, 0, 0},
        {"time", SqlType::TypeTime, 8, "'", "'", "", false, false, 0, 0},
        {"timestamp", SqlType::TypeTimestamp, 23, "'", "'", "", false, false, 3, 3},
    };
    return types;
}

} // namespace vemra
