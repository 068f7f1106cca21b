// The engine's catalog tables and their in-memory copy. The copy is re-read whenever SQLite's schema
// version moved, so a change made by another connection, or undone by a rollback, is seen at once.
#include "engine/core/Catalog.h"

#include "engine/core/Collation.h"
#include "engine/core/Lexer.h"
#include "engine/core/Sqlite.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace vemra {

namespace {

// Initialise runs this script once on a database that lacks these tables. The NOCASE keys let
// names that differ only in ASCII case collide, which matches the upper-case keys of the maps
// Refresh fills. Column lists are stored as comma-separated text and read back by SplitList. The
// aliases in the two views must stay equal to the column names that FindSystemTable describes.
constexpr const char* CatalogSchema = R"sql(
CREATE TABLE vemra_sys_info(key TEXT PRIMARY KEY, value TEXT);
CREATE TABLE vemra_sys_user(name TEXT PRIMARY KEY COLLATE NOCASE, password TEXT NOT NULL,
    dba INT NOT NULL, resource INT NOT NULL);
CREATE TABLE vemra_sys_table(name TEXT PRIMARY KEY COLLATE NOCASE, owner TEXT NOT NULL, kind TEXT NOT NULL,
    definition TEXT);
CREATE TABLE vemra_sys_column(table_name TEXT COLLATE NOCASE, name TEXT COLLATE NOCASE, ordinal INT,
    type TEXT, size INT, scale INT, nullable INT, default_value TEXT, PRIMARY KEY(table_name, name));
CREATE TABLE vemra_sys_index(table_name TEXT COLLATE NOCASE, name TEXT COLLATE NOCASE, is_unique INT,
    is_primary INT, is_constraint INT, columns TEXT, PRIMARY KEY(table_name, name));
CREATE TABLE vemra_sys_fkey(table_name TEXT COLLATE NOCASE, name TEXT COLLATE NOCASE, columns TEXT,
    ref_table TEXT, ref_columns TEXT, on_update TEXT, on_delete TEXT, PRIMARY KEY(table_name, name));
CREATE VIEW vemra_sys_systable AS SELECT name AS table_name,
    CASE kind WHEN 'VIEW' THEN 'VIEW' ELSE 'BASE' END AS table_type, owner AS creator FROM vemra_sys_table;
CREATE VIEW vemra_sys_syscolumn AS SELECT table_name, name AS column_name, ordinal AS column_id,
    type AS domain_name, size AS width, scale, CASE nullable WHEN 1 THEN 'Y' ELSE 'N' END AS nulls
    FROM vemra_sys_column;
INSERT INTO vemra_sys_info VALUES ('engine', 'Vemra ASA 6.0'), ('format', '1');
)sql";

// SHA-256 (FIPS 180-4), so that the file holds no password text.
std::string Sha256Hex(std::string_view message) {
    static constexpr std::array<std::uint32_t, 64> k = {
        0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
        0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
        0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
        0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
        0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
        0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
        0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
        0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};
    // Running state: each 64-byte chunk is added into it, and after the last chunk it is the
    // digest.
    std::array<std::uint32_t, 8> h = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                      0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    // A copy is needed because the padding is appended in place.
    std::string data(message);
    // Taken before padding, because the length field must count only the message's own bits.
    const std::uint64_t bitLength = static_cast<std::uint64_t>(data.size()) * 8;
    data += static_cast<char>(0x80);
    // Stops 8 bytes short of a full chunk to leave room for the length. A 3-byte message has 4
    // bytes with the marker, gets 52 zeros and ends as one chunk of 64. A 56-byte message has 57
    // with the marker, so it runs on to 120 and takes two chunks.
    while (data.size() % 64 != 56)
        data += '\0';
    // The length goes in most significant byte first; the reverse order would give a different
    // digest.
    for (int i = 7; i >= 0; --i)
        data += static_cast<char>((bitLength >> (i * 8)) & 0xff);
    // n must lie between 1 and 31, since shifting a 32-bit value by 32 is undefined. The calls
    // below use 2 to 25.
    auto rotr = [](std::uint32_t x, int n) { return (x >> n) | (x << (32 - n)); };
    for (std::size_t chunk = 0; chunk < data.size(); chunk += 64) {
        std::array<std::uint32_t, 64> w{};
        // Bytes are joined most significant first. The cast to unsigned char matters where char is
        // signed: the marker 0x80 would otherwise widen to 0xffffff80, and the OR would overwrite
        // the bytes already gathered.
        for (int i = 0; i < 16; ++i)
            for (int b = 0; b < 4; ++b)
                w[i] = (w[i] << 8) | static_cast<unsigned char>(data[chunk + i * 4 + b]);
        // Extends the chunk's 16 words to 64, each from earlier words only, so the loop must run
        // upwards. The sums rely on unsigned arithmetic wrapping at 32 bits.
        for (int i = 16; i < 64; ++i) {
            const std::uint32_t s0 = rotr(w[i - 15], 7) ^ rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
            const std::uint32_t s1 = rotr(w[i - 2], 17) ^ rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
            w[i] = w[i - 16] + s0 + w[i - 7] + s1;
        }
        // The rounds work on a copy because h is still needed unchanged for the addition after
        // them.
        std::array<std::uint32_t, 8> v = h;
        for (int i = 0; i < 64; ++i) {
            const std::uint32_t s1 = rotr(v[4], 6) ^ rotr(v[4], 11) ^ rotr(v[4], 25);
            const std::uint32_t ch = (v[4] & v[5]) ^ (~v[4] & v[6]);
            const std::uint32_t t1 = v[7] + s1 + ch + k[i] + w[i];
            const std::uint32_t s0 = rotr(v[0], 2) ^ rotr(v[0], 13) ^ rotr(v[0], 22);
            const std::uint32_t maj = (v[0] & v[1]) ^ (v[0] & v[2]) ^ (v[1] & v[2]);
            const std::uint32_t t2 = s0 + maj;
            // The whole right-hand side is computed from the old v before the assignment, so the
            // values shift along by one place without temporaries.
            v = {t1 + t2, v[0], v[1], v[2], v[3] + t1, v[4], v[5], v[6]};
        }
        for (int i = 0; i < 8; ++i)
            h[i] += v[i];
    }
    std::string hex;
    // Eight hex digits and the terminating null.
    char buffer[9];
    for (std::uint32_t word : h) {
        // The zero padding keeps each word at eight digits, so 0x1f becomes 0000001f and the
        // digest is always 64 characters long.
        std::snprintf(buffer, sizeof buffer, "%08x", word);
        hex += buffer;
    }
    return hex;
}

// Splits at each comma without trimming or unquoting. "a,b" gives two items and empty text gives
// none, rather than one empty item.
std::vector<std::string> SplitList(const std::string& text) {
    std::vector<std::string> items;
    std::size_t start = 0;
    // The <= lets a trailing comma produce a last empty item: for "a," start becomes 2, which
    // equals the size, and substr at the end is still valid.
    while (start <= text.size() && !text.empty()) {
        const std::size_t comma = text.find(',', start);
        items.push_back(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return items;
}

// The match is exact and case-sensitive; whatever is not recognised, empty text included, becomes
// Restrict.
ReferentialAction ActionFromText(const std::string& text) {
    if (text == "CASCADE") return ReferentialAction::Cascade;
    if (text == "SET NULL") return ReferentialAction::SetNull;
    return ReferentialAction::Restrict;
}

} // namespace

// A numeric without decimals counts as Integer and one with decimals as Double, so numeric(10,0)
// and numeric(10,2) land in different categories. SqliteDeclaration makes the same split between
// NUMERIC and REAL, and the two must agree.
Category CategoryOf(SqlType type, int decimalDigits) {
    switch (type) {
    case SqlType::Integer:
        return Category::Integer;
    case SqlType::Numeric:
        return decimalDigits == 0 ? Category::Integer : Category::Double;
    case SqlType::Double:
        return Category::Double;
    case SqlType::Char:
    case SqlType::VarChar:
    case SqlType::LongVarChar:
        return Category::Text;
    case SqlType::TypeDate:
        return Category::Date;
    case SqlType::TypeTime:
        return Category::Time;
    case SqlType::TypeTimestamp:
        return Category::Timestamp;
    case SqlType::LongVarBinary:
        return Category::Blob;
    // Listed by name instead of using a default label, so a compiler can warn when a new SqlType
    // has no case here.
    case SqlType::Unknown:
        break;
    }
    return Category::Unknown;
}

bool IsDateTimeCategory(Category category) {
    return category == Category::Date || category == Category::Time || category == Category::Timestamp;
}

namespace {

// The types whose size does not depend on the declaration.
struct FixedType {
    // Compared exactly with TypeSpec::name, so it must be the lower-case canonical spelling.
    const char* name;
    SqlType type;
    std::int64_t size, octetLength;
    int decimalDigits;
};
constexpr FixedType fixedTypes[] = {
    {"money", SqlType::Numeric, 19, 21, 4},
    {"long varchar", SqlType::LongVarChar, 2147483647, 2147483647, 0},
    {"long binary", SqlType::LongVarBinary, 2147483647, 2147483647, 0},
    {"integer", SqlType::Integer, 10, 4, 0},
    {"double", SqlType::Double, 15, 8, 0},
    {"date", SqlType::TypeDate, 10, 6, 0},
    {"time", SqlType::TypeTime, 8, 6, 0},
    {"timestamp", SqlType::TypeTimestamp, 23, 16, 3},
};

} // namespace

// Fills in only what follows from the type. Name, label, nullability and the base table fields are
// left to the callers, Refresh and FindSystemTable.
ColumnInfo DescribeType(const ast::TypeSpec& type) {
    ColumnInfo info;
    info.typeName = type.name;
    if (type.name == "numeric") {
        info.type = SqlType::Numeric;
        info.size = type.size;
        info.decimalDigits = type.scale;
        // Two more than the digits, for a sign and a decimal point: numeric(10,2) gives 12, just
        // as money has 19 and 21 in the table above.
        info.octetLength = type.size + 2;
        return info;
    }
    if (type.name == "char" || type.name == "varchar") {
        info.type = type.name == "char" ? SqlType::Char : SqlType::VarChar;
        info.size = type.size;
        info.octetLength = type.size;
        return info;
    }
    const auto fixed = std::find_if(std::begin(fixedTypes), std::end(fixedTypes),
                                    [&](const FixedType& entry) { return type.name == entry.name; });
    // A type name not listed anywhere is described as varchar of 255, and the declared size is
    // ignored. typeName is replaced too, so the description stays consistent in itself.
    if (fixed == std::end(fixedTypes)) {
        info.type = SqlType::VarChar;
        info.typeName = "varchar";
        info.size = info.octetLength = 255;
        return info;
    }
    info.type = fixed->type;
    info.size = fixed->size;
    info.octetLength = fixed->octetLength;
    info.decimalDigits = fixed->decimalDigits;
    return info;
}

// Chooses the column type that SQLite sees, and with it the affinity applied to stored values.
// Names not tested here, unknown ones included, end as TEXT, in line with the varchar fallback of
// DescribeType.
std::string SqliteDeclaration(const ast::TypeSpec& type) {
    // No column is declared "INTEGER": an INTEGER PRIMARY KEY would become SQLite's rowid and take
    // NULL as a request for a new number.
    if (type.name == "numeric") return type.scale == 0 ? "NUMERIC" : "REAL";
    if (type.name == "integer" || type.name == "date") return "INT";
    if (type.name == "double" || type.name == "time" || type.name == "timestamp" || type.name == "money")
        return "REAL";
    if (type.name == "long binary") return "BLOB";
    // The collation is joined on directly, so the constant has to bring its own leading space.
    return std::string("TEXT") + TextCollation;
}

// Linear search ignoring case; null when there is no such column. The pointer refers into the
// columns vector and lasts only as long as that vector is unchanged.
const ColumnDef* TableDef::FindColumn(std::string_view column) const {
    for (const ColumnDef& def : columns)
        if (EqualsNoCase(def.name, column)) return &def;
    return nullptr;
}

// Expects a database without the catalog tables: the plain CREATE statements fail if one exists,
// and the error is raised. It opens no transaction, so the caller decides whether a failure midway
// undoes the earlier statements. The in-memory copy is not touched; Refresh fills it.
void Catalog::Initialise(sqlite3* db) {
    char* message = nullptr;
    int rc = sqlite3_exec(db, CatalogSchema, nullptr, nullptr, &message);
    // Freed before the check so that raising does not leak it. The text itself is not needed,
    // because Raise is given the connection, and sqlite3_free accepts null.
    sqlite3_free(message);
    if (rc != SQLITE_OK) sqlite::Raise(db, rc);
    sqlite::Stmt insert(db, "INSERT INTO vemra_sys_user VALUES ('DBA', ?1, 1, 1)");
    // Stored through PasswordDigest, so the row has the same form as a digest computed for
    // comparison. Bind numbers parameters from 1, while the column getters count from 0.
    insert.Bind(1, PasswordDigest("WQZ"));
    insert.Step();
}

// Only the presence of the table counts; the format value inside it is not read. An empty database
// gives a count of 0 and so false.
bool Catalog::IsEngineDatabase(sqlite3* db) {
    sqlite::Stmt query(db,
                       "SELECT count(*) FROM sqlite_schema WHERE type = 'table' AND name = 'vemra_sys_info'");
    return query.Step() && query.Integer(0) == 1;
}

// Folding to upper case makes passwords case-insensitive. Stored digests depend on both the prefix
// and the folding, so changing either stops existing ones from matching.
std::string Catalog::PasswordDigest(std::string_view password) {
    return Sha256Hex("vemra:" + ToUpper(password));
}

// Reads both versions and leaves the decision to the overload below. SQLite's data_version can be
// compared only with earlier values from the same connection, so one Catalog should keep to one
// connection.
void Catalog::Refresh(sqlite3* db) {
    sqlite::Stmt schema(db, "PRAGMA schema_version");
    sqlite::Stmt data(db, "PRAGMA data_version");
    schema.Step();
    data.Step();
    Refresh(db, schema.Integer(0), data.Integer(0));
}

// Reads everything into local containers and replaces the members only at the end. If a query
// raises midway, the old copy and its versions stay as they were, and the next call tries again.
void Catalog::Refresh(sqlite3* db, long long schemaVersion, long long dataVersion) {
    // The schema version moves with every schema change; the data version with every commit of another
    // connection (a new login, say). Either one means the copy may be stale.
    const std::pair versions{schemaVersion, dataVersion};
    // On this path nothing is replaced, so pointers handed out earlier remain valid.
    if (versions == versions_) return;

    std::map<std::string, TableDef> tables;
    std::map<std::string, UserDef> users;
    std::vector<IndexDef> indexes;
    std::vector<ForeignKeyDef> foreignKeys;
    {
        sqlite::Stmt query(db, "SELECT name, owner, kind, definition FROM vemra_sys_table");
        while (query.Step()) {
            TableDef table;
            table.name = query.Text(0);
            table.owner = query.Text(1);
            // Any kind other than exactly "VIEW" is loaded as a table, the same rule as in the
            // systable view.
            table.kind = query.Text(2) == "VIEW" ? TableKind::View : TableKind::Table;
            table.definition = query.Text(3);
            table.sqliteName = table.name;
            // std::move is only a cast here: the key string is finished before emplace moves the
            // table, so the order in which the arguments are evaluated does not matter.
            tables.emplace(ToUpper(table.name), std::move(table));
        }
    }
    {
        // Tables must be loaded before this query, since each column is attached to its table.
        // Sorting by ordinal puts the columns vector in column order.
        sqlite::Stmt query(db, "SELECT table_name, name, ordinal, type, size, scale, nullable, default_value "
                               "FROM vemra_sys_column ORDER BY table_name, ordinal");
        while (query.Step()) {
            auto table = tables.find(ToUpper(query.Text(0)));
            // A column row whose table has no row of its own is skipped.
            if (table == tables.end()) continue;
            ColumnDef column;
            column.name = query.Text(1);
            column.ordinal = static_cast<int>(query.Integer(2));
            column.spec.name = query.Text(3);
            column.spec.size = query.Integer(4);
            column.spec.scale = static_cast<int>(query.Integer(5));
            // DescribeType returns a fresh ColumnInfo, so it must come before the lines that set
            // the names and base fields.
            column.info = DescribeType(column.spec);
            column.info.name = column.info.label = column.name;
            column.info.nullable = query.Integer(6) != 0;
            column.info.baseOwner = table->second.owner;
            column.info.baseTable = table->second.name;
            column.info.baseColumn = column.name;
            // Columns of a view are marked as not updatable.
            column.info.updatable = table->second.kind == TableKind::Table;
            // NULL means no default. An empty text is still a default and is kept.
            if (!query.IsNull(7)) column.defaultText = query.Text(7);
            table->second.columns.push_back(std::move(column));
        }
    }
    {
        sqlite::Stmt query(db, "SELECT name, password, dba, resource FROM vemra_sys_user");
        while (query.Step()) {
            UserDef user{query.Text(0), query.Text(1), query.Integer(2) != 0, query.Integer(3) != 0};
            users.emplace(ToUpper(user.name), std::move(user));
        }
    }
    {
        // The order matters to the lookups below: PrimaryKeyOf and FindUniqueIndex let the first
        // match win, and IndexesOf returns the list's order.
        sqlite::Stmt query(db, "SELECT table_name, name, is_unique, is_primary, is_constraint, columns "
                               "FROM vemra_sys_index ORDER BY rowid");
        while (query.Step()) {
            IndexDef index;
            index.table = query.Text(0);
            index.name = query.Text(1);
            index.unique = query.Integer(2) != 0;
            index.primary = query.Integer(3) != 0;
            index.constraint = query.Integer(4) != 0;
            index.columns = SplitList(query.Text(5));
            indexes.push_back(std::move(index));
        }
    }
    {
        sqlite::Stmt query(db,
                           "SELECT table_name, name, columns, ref_table, ref_columns, on_update, on_delete "
                           "FROM vemra_sys_fkey ORDER BY rowid");
        while (query.Step()) {
            ForeignKeyDef key;
            key.table = query.Text(0);
            key.name = query.Text(1);
            key.columns = SplitList(query.Text(2));
            key.referencedTable = query.Text(3);
            key.referencedColumns = SplitList(query.Text(4));
            key.onUpdate = ActionFromText(query.Text(5));
            key.onDelete = ActionFromText(query.Text(6));
            foreignKeys.push_back(std::move(key));
        }
    }
    {
        // In LIKE an underscore matches any one character, so this pattern only narrows the
        // candidates; the exact comparison below decides. It needs the foreign keys loaded above.
        sqlite::Stmt query(
            db, "SELECT name FROM sqlite_schema WHERE type = 'trigger' AND name LIKE 'vemra_fk/%/insert'");
        while (query.Step()) {
            const std::string trigger = query.Text(0);
            // The expected name is rebuilt from each key's table and name, so a trigger that
            // belongs to no known key marks nothing.
            for (ForeignKeyDef& key : foreignKeys)
                if (trigger == ForeignKeyDef::TriggerPrefix(key.table, key.name) + "insert")
                    key.insertTrigger = true;
        }
    }
    // From here on, pointers returned earlier by FindTable, FindUser and the index lookups are
    // invalid, because the containers they point into are replaced.
    tables_ = std::move(tables);
    users_ = std::move(users);
    indexes_ = std::move(indexes);
    foreignKeys_ = std::move(foreignKeys);
    // These versions were read before the rows, so a change arriving in between shows up as a
    // difference at the next call.
    versions_ = versions;
    // Goes up only when the copy was really reloaded, not on the early return.
    ++generation_;
}

// The list is built on the first call and never changed, so unlike the results of FindTable these
// pointers survive a Refresh. Callers see the SYS name, while sqliteName holds the view that is
// queried.
const TableDef* Catalog::FindSystemTable(std::string_view name) {
    static const std::vector<TableDef> tables = [] {
        auto make = [](const char* name, const char* sqliteName,
                       std::vector<std::pair<const char*, ast::TypeSpec>> columns) {
            TableDef table;
            table.name = name;
            table.owner = "SYS";
            table.sqliteName = sqliteName;
            table.kind = TableKind::View;
            int ordinal = 0;
            for (const auto& [columnName, spec] : columns) {
                ColumnDef column;
                column.name = columnName;
                column.spec = spec;
                // Ordinals start at 1.
                column.ordinal = ++ordinal;
                column.info = DescribeType(spec);
                column.info.name = column.info.label = columnName;
                column.info.baseOwner = "SYS";
                column.info.baseTable = name;
                column.info.baseColumn = columnName;
                table.columns.push_back(std::move(column));
            }
            return table;
        };
        const ast::TypeSpec text{"char", 128, 0};
        const ast::TypeSpec integer{"integer", 10, 0};
        // Names and order repeat the select lists of the views in CatalogSchema. A column added to
        // one must be added to the other.
        return std::vector<TableDef>{
            make("SYSTABLE", "vemra_sys_systable",
                 {{"table_name", text}, {"table_type", ast::TypeSpec{"char", 10, 0}}, {"creator", text}}),
            make("SYSCOLUMN", "vemra_sys_syscolumn",
                 {{"table_name", text},
                  {"column_name", text},
                  {"column_id", integer},
                  {"domain_name", text},
                  {"width", integer},
                  {"scale", integer},
                  {"nulls", ast::TypeSpec{"char", 1, 0}}}),
        };
    }();
    for (const TableDef& table : tables)
        if (EqualsNoCase(table.name, name)) return &table;
    return nullptr;
}

// Finds only tables and views recorded in vemra_sys_table; the SYS ones come from FindSystemTable.
// The pointer is valid until a Refresh reloads the copy.
const TableDef* Catalog::FindTable(std::string_view name) const {
    const auto found = tables_.find(ToUpper(name));
    return found == tables_.end() ? nullptr : &found->second;
}

const UserDef* Catalog::FindUser(std::string_view name) const {
    const auto found = users_.find(ToUpper(name));
    return found == users_.end() ? nullptr : &found->second;
}

// Returns pointers into indexes_, valid until the next reload; the result is empty when the table
// has no index or does not exist.
std::vector<const IndexDef*> Catalog::IndexesOf(std::string_view table) const {
    std::vector<const IndexDef*> result;
    for (const IndexDef& index : indexes_)
        if (EqualsNoCase(index.table, table)) result.push_back(&index);
    return result;
}

// The table is part of the key because index names are unique only within a table, as the primary
// key of vemra_sys_index shows.
const IndexDef* Catalog::FindIndex(std::string_view table, std::string_view name) const {
    for (const IndexDef& index : indexes_)
        if (EqualsNoCase(index.table, table) && EqualsNoCase(index.name, name)) return &index;
    return nullptr;
}

// Null when the table has no index marked as primary.
const IndexDef* Catalog::PrimaryKeyOf(std::string_view table) const {
    for (const IndexDef& index : indexes_)
        if (index.primary && EqualsNoCase(index.table, table)) return &index;
    return nullptr;
}

// Column order is ignored, so an index on (a, b) is found for (b, a), but a unique index on (a)
// alone is not. Callers that depend on the order must take it from the returned index.
const IndexDef* Catalog::FindUniqueIndex(std::string_view table,
                                         const std::vector<std::string>& columns) const {
    // With equal sizes, checking one direction is enough as long as neither list repeats a column.
    auto sameColumns = [&](const IndexDef& index) {
        if (index.columns.size() != columns.size()) return false;
        return std::all_of(columns.begin(), columns.end(), [&](const std::string& column) {
            return std::any_of(index.columns.begin(), index.columns.end(),
                               [&](const std::string& other) { return EqualsNoCase(other, column); });
        });
    };
    // A named index is preferred to a constraint on the same columns: its name is the one users chose.
    const IndexDef* found = nullptr;
    for (const IndexDef& index : indexes_) {
        if (!index.unique || !EqualsNoCase(index.table, table) || !sameColumns(index)) continue;
        // A constraint found first gives way to a later named index, but a named index is never
        // replaced. Among equals the first in the list stays.
        if (!found || (found->constraint && !index.constraint)) found = &index;
    }
    return found;
}

} // namespace vemra
