// The engine's own catalog, kept in tables of the database file that application SQL cannot reach
// (private to engine/core): logins, tables and views with their owners, declared column types, indexes
// with the names the application sees, and named foreign keys.
#pragma once

#include "engine/core/Ast.h"
#include "engine/core/Engine.h"

#include <cstdint>
#include <map>
#include <optional>
#include <sqlite3.h>
#include <string>
#include <utility>
#include <vector>

namespace vemra {

// What a value of a type is, for the translator's rules.
enum class Category { Unknown, Integer, Double, Text, Date, Time, Timestamp, Blob, Boolean };

Category CategoryOf(SqlType type, int decimalDigits);
inline Category CategoryOf(const ColumnInfo& info) {
    return CategoryOf(info.type, info.decimalDigits);
}
// The description of a declared type: SQL type, name, size, digits.
ColumnInfo DescribeType(const ast::TypeSpec& type);
// The SQLite declaration (affinity and collation) of a declared type.
std::string SqliteDeclaration(const ast::TypeSpec& type);
bool IsDateTimeCategory(Category category);

struct ColumnDef {
    std::string name;
    ast::TypeSpec spec;
    ColumnInfo info; // name, type, size, digits, nullable, base table and column
    int ordinal = 0;
    std::optional<std::string> defaultText;
};

struct TableDef {
    std::string name, owner;
    std::string sqliteName; // the SQLite table or view behind it; the name itself for the application's
    TableKind kind = TableKind::Table;
    std::vector<ColumnDef> columns;
    std::string definition; // a view's SELECT as written
    const ColumnDef* FindColumn(std::string_view column) const;
};

struct IndexDef {
    std::string table, name;
    bool unique = false, primary = false;
    bool constraint = false; // a PRIMARY KEY or UNIQUE clause of the table, not a CREATE INDEX
    std::vector<std::string> columns;
    // Index names are per table, SQLite's are per file.
    static std::string SqliteName(const std::string& table, const std::string& name) {
        return table + "/" + name;
    }
    std::string SqliteName() const { return SqliteName(table, name); }
};

struct ForeignKeyDef {
    std::string table, name;
    std::vector<std::string> columns;
    std::string referencedTable;
    std::vector<std::string> referencedColumns;
    ReferentialAction onUpdate = ReferentialAction::Restrict;
    ReferentialAction onDelete = ReferentialAction::Restrict;
    // A file made before inserts checked their keys themselves has a trigger that checks them.
    bool insertTrigger = false;
    // The key's triggers are named "<prefix><event>".
    static std::string TriggerPrefix(const std::string& table, const std::string& key) {
        return "vemra_fk/" + table + "/" + key + "/";
    }
};

struct UserDef {
    std::string name, passwordDigest;
    bool dba = false, resource = false;
};

class Catalog {
public:
    // Creates the catalog tables and the DBA login in a new, empty database.
    static void Initialise(sqlite3* db);
    // True when the file holds this engine's catalog.
    static bool IsEngineDatabase(sqlite3* db);
    static std::string PasswordDigest(std::string_view password);

    // Reads the catalog when the schema changed since the last read.
    void Refresh(sqlite3* db);
    // The same with the file's versions already read (PRAGMA schema_version and data_version).
    void Refresh(sqlite3* db, long long schemaVersion, long long dataVersion);
    void Invalidate() { versions_ = {-1, -1}; }
    // Goes up with every read, so a statement knows when to translate itself again.
    std::uint64_t Generation() const { return generation_; }

    const TableDef* FindTable(std::string_view name) const;
    // The engine's catalog views of owner SYS (SYSTABLE, SYSCOLUMN): readable by everyone, listed nowhere.
    static const TableDef* FindSystemTable(std::string_view name);
    const UserDef* FindUser(std::string_view name) const;
    const std::map<std::string, TableDef>& Tables() const { return tables_; }
    const std::vector<IndexDef>& Indexes() const { return indexes_; }
    const std::vector<ForeignKeyDef>& ForeignKeys() const { return foreignKeys_; }
    std::vector<const IndexDef*> IndexesOf(std::string_view table) const;
    const IndexDef* FindIndex(std::string_view table, std::string_view name) const;
    const IndexDef* PrimaryKeyOf(std::string_view table) const;
    // The unique index or constraint of a table on exactly these columns (any order).
    const IndexDef* FindUniqueIndex(std::string_view table, const std::vector<std::string>& columns) const;

private:
    std::pair<long long, long long> versions_{-1, -1}; // schema and data version last read
    std::uint64_t generation_ = 0;
    std::map<std::string, TableDef> tables_; // key: upper-case name
    std::map<std::string, UserDef> users_;   // key: upper-case name
    std::vector<IndexDef> indexes_;
    std::vector<ForeignKeyDef> foreignKeys_;
};

} // namespace vemra
