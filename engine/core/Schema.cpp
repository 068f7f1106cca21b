// Schema changes of the dialect: tables, indexes, views, foreign keys, and the logins that own them.
// Index names are per table (SQLite's are per file), so a SQLite index is named "<table>/<index>".
// Foreign keys are triggers that raise the engine's own messages, which SQLite's own keys cannot name;
// inserts check their keys in the INSERT itself (KeyChecks.h).
#include "engine/core/Schema.h"

#include "engine/core/Lexer.h"
#include "engine/core/Sqlite.h"

#include <algorithm>
#include <set>

namespace vemra::schema {

namespace {

using sqlite::Quote;
using sqlite::QuoteText;

// One error serves tables, views, columns, indexes, foreign keys and logins alike, so a duplicate
// of any of them reaches the caller with the same code and state.
[[noreturn]] void ItemExists(std::string_view name) {
    throw Error("42S01", native::ItemExists, "Item '" + std::string(name) + "' already exists");
}

void RequireDba(const Principal& principal) {
    if (!principal.dba)
        throw Error("42000", native::PermissionDenied, "Permission denied: you do not have DBA authority");
}

// The owner a new object gets: the user who creates it, or the one a DBA names, which must be a user
// (`temp.X` is not SQLite's temporary table here, nor a table of a user "temp").
std::string NewOwner(const ast::TableName& name, const Principal& principal, const Catalog& catalog) {
    // Naming yourself as owner counts the same as naming nobody, so no DBA authority is needed for
    // it.
    if (name.owner.empty() || EqualsNoCase(name.owner, principal.name)) return principal.name;
    RequireDba(principal);
    const UserDef* user = catalog.FindUser(name.owner);
    if (!user) throw Error("42000", native::UserNotFound, "User ID '" + name.owner + "' does not exist");
    // The catalog's spelling of the user is returned, not the statement's, so ownership is
    // recorded under the name the login was created with.
    return user->name;
}

// Any object of that name in the file, the engine's own included, blocks a new table or view.
void CheckNewName(sqlite3* db, const Catalog& catalog, std::string_view name) {
    if (catalog.FindTable(name)) ItemExists(name);
    sqlite::Stmt query(db, "SELECT count(*) FROM sqlite_schema WHERE name = ?1 COLLATE NOCASE");
    query.Bind(1, name);
    // The count yields one row, so Step succeeds and the number decides. Names that start with
    // "sqlite_" in any case are reserved by SQLite; they are refused here, so that the user gets
    // the dialect's error and not SQLite's.
    if ((query.Step() && query.Integer(0) > 0) ||
        EqualsNoCase(name.substr(0, std::min<std::size_t>(7, name.size())), "sqlite_"))
        ItemExists(name);
}

// With quote set, the result is a column list for SQL text, such as "a", "b" in double quotes;
// without it, it is plain text for catalog rows and for readable index names. An empty list gives
// an empty string.
std::string JoinNames(const std::vector<std::string>& names, std::string_view separator = ", ",
                      bool quote = false) {
    std::string result;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i) result += separator;
        result += quote ? Quote(names[i]) : names[i];
    }
    return result;
}

// Writes the default as an SQL literal. Numbers go in bare, so that SQLite sees a number; the
// remaining kinds are quoted with inner quotes doubled, so it's becomes 'it''s'.
std::string DefaultSql(const Value& value) {
    switch (value.GetKind()) {
    case Value::Null:
        return "NULL";
    case Value::Integer:
        return std::to_string(value.AsInteger());
    case Value::Double:
        return value.AsText();
    default:
        return QuoteText(value.AsText());
    }
}

// A date or timestamp default is written into every row that leaves its column out: refused outside the
// calendar when it is declared.
double DefaultDays(double days, Category category) {
    // A time of day has no calendar day to check, so it passes through unchanged.
    return category == Category::Time ? days : CalendarDaysToWrite(days);
}

// The SQLite column definition of a declared column.
std::string ColumnSql(const ast::ColumnDef& column, bool notNull) {
    // A varchar(10) column n ends in CHECK (length(CAST("n" AS BLOB)) <= 10). Six two-byte letters
    // take 12 bytes and fail, although they are six characters. NULL passes, because a CHECK that
    // yields NULL does not count as violated.
    std::string sql = Quote(column.name) + " " + SqliteDeclaration(column.type);
    if (notNull) sql += " NOT NULL";
    if (column.defaultValue) {
        // A text default for a date or time column is stored as its day number.
        const ColumnInfo info = DescribeType(column.type);
        const Category category = CategoryOf(info);
        if (IsDateTimeCategory(category) && column.defaultValue->GetKind() == Value::Text) {
            // A text that does not parse stops the statement here, before any SQL has run for this
            // column; otherwise the bad default would surface with the first row that uses it.
            const auto days = ParseDateTimeText(column.defaultValue->AsText(), info.type);
            if (!days)
                throw Error("22007", native::Conversion,
                            "Cannot convert '" + column.defaultValue->AsText() + "' to a " + info.typeName);
            sql += " DEFAULT " + Value::FromDouble(DefaultDays(*days, category)).AsText();
        } else {
            // A default given as a number is already a day number. The call is made for its
            // refusal of days outside the calendar, and its result is dropped; the literal below
            // is written as declared. NULL has no day to check.
            if (IsDateTimeCategory(category) && !column.defaultValue->IsNull())
                DefaultDays(column.defaultValue->AsDouble(), category);
            sql += " DEFAULT " + DefaultSql(*column.defaultValue);
        }
    }
    // Declared sizes are bytes, as the driver describes them: a UTF-8 text is measured as a blob.
    if (column.type.name == "char" || column.type.name == "varchar")
        sql += " CONSTRAINT " + Quote("vemra_length:" + column.name) + " CHECK (length(CAST(" +
               Quote(column.name) + " AS BLOB)) <= " + std::to_string(column.type.size) + ")";
    return sql;
}

// Records the column as the dialect declares it, with its type name, size and scale, not the
// SQLite declaration that ColumnSql derives from them. The values are positional, so their order
// must stay that of the columns of vemra_sys_column.
void InsertColumnRow(sqlite3* db, const std::string& table, const ast::ColumnDef& column, int ordinal,
                     bool nullable) {
    sqlite::Stmt insert(db, "INSERT INTO vemra_sys_column VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)");
    insert.Bind(1, table).Bind(2, column.name).Bind(3, std::int64_t{ordinal}).Bind(4, column.type.name);
    insert.Bind(5, column.type.size)
        .Bind(6, std::int64_t{column.type.scale})
        .Bind(7, std::int64_t{nullable ? 1 : 0});
    // No default and DEFAULT NULL are both stored as NULL, so the catalog row does not tell them
    // apart. A text default of a date column is kept here as declared, while ColumnSql puts its
    // day number into the table definition.
    if (column.defaultValue && !column.defaultValue->IsNull())
        insert.Bind(8, column.defaultValue->AsText());
    else
        insert.BindNull(8);
    insert.Step();
}

// The constraint flag marks keys declared in CREATE TABLE, which SQLite backs with automatic
// indexes of its own; Drop refuses to remove those. The columns are stored as one text joined by a
// bare comma, as in a,b.
void InsertIndexRow(sqlite3* db, const std::string& table, const std::string& name, bool unique, bool primary,
                    bool constraint, const std::vector<std::string>& columns) {
    sqlite::Stmt insert(db, "INSERT INTO vemra_sys_index VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
    insert.Bind(1, table).Bind(2, name).Bind(3, std::int64_t{unique}).Bind(4, std::int64_t{primary});
    insert.Bind(5, std::int64_t{constraint}).Bind(6, JoinNames(columns, ","));
    insert.Step();
}

// Column names as the table declares them; raises -143 for an unknown one.
std::vector<std::string> ResolveColumns(const std::vector<std::string>& names,
                                        const std::vector<ast::ColumnDef>* declared, const TableDef* table) {
    // Callers pass either the parsed columns of a table being created or the catalog entry of an
    // existing one, and null for the other. The result has the order and length of the names
    // given, which lets AddForeignKey pair child and parent columns by position.
    std::vector<std::string> result;
    for (const std::string& name : names) {
        std::string found;
        if (declared) {
            for (const ast::ColumnDef& column : *declared)
                if (EqualsNoCase(column.name, name)) found = column.name;
        }
        if (table)
            if (const ColumnDef* column = table->FindColumn(name)) found = column->name;
        if (found.empty()) RaiseColumnNotFound(name);
        result.push_back(found);
    }
    return result;
}

// Gives the text kept in the vemra_sys_fkey row. Restrict leaves the switch and reaches the final
// return, so a value outside the three cases would also read as RESTRICT.
std::string ActionText(ReferentialAction action) {
    switch (action) {
    case ReferentialAction::Cascade:
        return "CASCADE";
    case ReferentialAction::SetNull:
        return "SET NULL";
    case ReferentialAction::Restrict:
        break;
    }
    return "RESTRICT";
}

// "p1" = <ref>."c1" AND ... and the like.
std::string Match(const std::vector<std::string>& left, std::string_view leftRef,
                  const std::vector<std::string>& right, std::string_view rightRef) {
    // Columns are paired by position: left {a, b} with no reference and right {x, y} with "NEW."
    // give "a" = NEW."x" AND "b" = NEW."y". The right list must be at least as long as the left;
    // AddForeignKey compares the counts before it calls this. A NULL on either side makes the term
    // not true, so such rows do not match.
    std::string sql;
    for (std::size_t i = 0; i < left.size(); ++i) {
        if (i) sql += " AND ";
        sql += std::string(leftRef) + Quote(left[i]) + " = " + std::string(rightRef) + Quote(right[i]);
    }
    return sql;
}

// Works in a fixed order: resolve the parent and its columns, test the rows already in the child,
// collect the triggers and the index in one SQL text, run it, then write the catalog row. The
// child table must already exist in SQLite, since its rows are queried and objects are created on
// it.
void AddForeignKey(sqlite3* db, const Catalog& catalog, const Principal& principal,
                   const std::string& childTable, const std::vector<std::string>& childColumns,
                   const ast::ForeignKeyDef& key) {
    const TableDef& parent = ResolveTable(key.referenced, catalog, principal);
    if (parent.kind != TableKind::Table) RaiseTableNotFound(key.referenced.name);
    std::vector<std::string> parentColumns;
    if (key.referencedColumns.empty()) {
        const IndexDef* primary = catalog.PrimaryKeyOf(parent.name);
        if (!primary) throw Error("42000", -118, "Table '" + parent.name + "' has no primary key");
        parentColumns = primary->columns;
    } else {
        parentColumns = ResolveColumns(key.referencedColumns, nullptr, &parent);
    }
    // Applies to both ways of choosing parent columns, the primary key and an explicit list. Past
    // this point the two lists are indexed together, so unequal lengths would read beyond the
    // shorter one.
    if (parentColumns.size() != childColumns.size())
        throw Error("42000", -130,
                    "Number of columns does not match the primary key of '" + parent.name + "'");

    // An unnamed key takes the name of its parent table. A second unnamed key from the same child
    // to the same parent therefore collides and is refused; it needs a name of its own. The name
    // must be unique within the child because the trigger and index names are built from it.
    std::string name = key.name.empty() ? parent.name : key.name;
    for (const ForeignKeyDef& other : catalog.ForeignKeys())
        if (EqualsNoCase(other.table, childTable) && EqualsNoCase(other.name, name)) ItemExists(name);

    const std::string child = Quote(childTable);
    const std::string parentName = Quote(parent.name);
    const std::string orphanText =
        "No primary key value for foreign key '" + name + "' in table '" + childTable + "'";
    // RAISE hands over a text and no code of the engine's, so the native code and SQLSTATE travel
    // inside the message. Quoting comes last, since the text holds single quotes around the names
    // and those must be doubled in the SQL literal.
    const std::string orphan = QuoteText(EncodedError(native::ForeignKeyOrphan, "23000", orphanText));
    const std::string referenced = QuoteText(
        EncodedError(native::Referenced, "23000",
                     "Primary key for row in table '" + parent.name + "' is referenced in another table"));
    // A row without NULL in the key columns must find its parent.
    auto keyPresent = [&](const std::string& ref) {
        std::string present;
        for (std::size_t i = 0; i < childColumns.size(); ++i)
            present += (i ? " AND " : "") + ref + Quote(childColumns[i]) + " IS NOT NULL";
        return present;
    };
    // True when all the key columns are set and no parent row has them. For a key (a, b), a new
    // row (5, NULL) passes unchecked, while (5, 7) needs a parent row (5, 7).
    const std::string missing = keyPresent("NEW.") + " AND NOT EXISTS (SELECT 1 FROM " + parentName +
                                " WHERE " + Match(parentColumns, "", childColumns, "NEW.") + ")";
    // The triggers and the index of this key share the prefix and differ in suffix. Drop rebuilds
    // the same prefix from the catalog row to find the triggers, so table and name must be
    // recorded exactly as used here.
    const std::string prefix = ForeignKeyDef::TriggerPrefix(childTable, name);
    // The rows that refer to the parent row as it was.
    const std::string referencingOld = " WHERE " + Match(childColumns, "", parentColumns, "OLD.");
    // Looks for children by the parent's old values, so it gives the same answer whether the
    // parent row is being deleted or given a new key.
    const std::string refersOld = "EXISTS (SELECT 1 FROM " + child + referencingOld + ")";

    // Rows already there must satisfy the key.
    {
        // The aliases keep the two sides apart when a table refers to itself or when both tables
        // use the same column name. One orphan is enough to refuse the key, hence the limit.
        const std::string check = "SELECT 1 FROM " + child + " AS c WHERE " + keyPresent("c.") +
                                  " AND NOT EXISTS (SELECT 1 FROM " + parentName + " AS p WHERE " +
                                  Match(parentColumns, "p.", childColumns, "c.") + ") LIMIT 1";
        sqlite::Stmt query(db, check);
        // The error is thrown directly with its code, so it takes the plain text; the encoded form
        // is for the triggers. Nothing has been created for this key yet.
        if (query.Step()) throw Error("23000", native::ForeignKeyOrphan, orphanText);
    }

    // The lambda below appends to this text and runs nothing; all the statements go to SQLite
    // together further down.
    std::string sql;
    // when is empty for a trigger that fires on every row.
    auto trigger = [&](const char* suffix, const std::string& event, const std::string& table,
                       const std::string& when, const std::string& body) {
        sql += "CREATE TRIGGER " + Quote(prefix + suffix) + " " + event + " ON " + table + " FOR EACH ROW" +
               (when.empty() ? "" : " WHEN " + when) + " BEGIN " + body + "; END;\n";
    };
    // The referencing rows get the parent's new key, or NULL.
    enum class Assign { NewKey, Null };
    auto updateReferencing = [&](Assign assign) {
        std::string assignments;
        for (std::size_t i = 0; i < childColumns.size(); ++i)
            assignments += (i ? ", " : "") + Quote(childColumns[i]) +
                           (assign == Assign::NewKey ? " = NEW." + Quote(parentColumns[i]) : " = NULL");
        // For a key pid on a parent id, NewKey gives UPDATE child SET "pid" = NEW."id" WHERE "pid"
        // = OLD."id". The filter must use the old key, because the children still hold it when the
        // trigger runs.
        return "UPDATE " + child + " SET " + assignments + referencingOld;
    };
    // ABORT undoes what the current statement has changed and leaves earlier statements of the
    // transaction in place.
    const std::string refuseOrphan = "SELECT RAISE(ABORT, " + orphan + ")";
    const std::string refuseReferenced = "SELECT RAISE(ABORT, " + referenced + ")";
    // Fires when an UPDATE of the child names a key column in its SET list; updates of other
    // columns cost no lookup. The updates issued by the parent's own triggers pass through it too.
    trigger("update", "BEFORE UPDATE OF " + JoinNames(childColumns, ", ", true), child, missing,
            refuseOrphan);
    // Builds (OLD."a" IS NOT NEW."a" OR OLD."b" IS NOT NEW."b"). IS NOT compares NULL as a value,
    // so NULL to 5 counts as a change and NULL to NULL does not. The parentheses matter where this
    // is joined with AND, which binds tighter than OR.
    std::string changed;
    for (std::size_t i = 0; i < parentColumns.size(); ++i)
        changed +=
            (i ? " OR OLD." : "(OLD.") + Quote(parentColumns[i]) + " IS NOT NEW." + Quote(parentColumns[i]);
    changed += ")";
    switch (key.onDelete) {
    case ReferentialAction::Restrict:
        // The test runs before the parent row goes, and a parent without children is deleted as
        // usual.
        trigger("delete", "BEFORE DELETE", parentName, refersOld, refuseReferenced);
        break;
    case ReferentialAction::Cascade:
        // No condition is needed, since a delete that matches no child does nothing. Deleting
        // children fires their own delete triggers, so a cascade can go on to tables that refer to
        // the child.
        trigger("delete", "AFTER DELETE", parentName, "", "DELETE FROM " + child + referencingOld);
        break;
    case ReferentialAction::SetNull:
        trigger("delete", "AFTER DELETE", parentName, "", updateReferencing(Assign::Null));
        break;
    }
    const std::string updateOfKey = "UPDATE OF " + JoinNames(parentColumns, ", ", true);
    switch (key.onUpdate) {
    case ReferentialAction::Restrict:
        // An update that sets the key to the value it already has is let through, even when
        // children refer to it.
        trigger("key", "BEFORE " + updateOfKey, parentName, changed + " AND " + refersOld, refuseReferenced);
        break;
    case ReferentialAction::Cascade:
        // This must run after the parent's update. The cascading UPDATE fires the child's own
        // trigger, which looks for a parent with the new key; before the update that row would not
        // exist yet and the cascade would be refused as an orphan.
        trigger("key", "AFTER " + updateOfKey, parentName, changed, updateReferencing(Assign::NewKey));
        break;
    case ReferentialAction::SetNull:
        // Here the child's trigger lets the rows through because their key columns become NULL.
        trigger("key", "AFTER " + updateOfKey, parentName, changed, updateReferencing(Assign::Null));
        break;
    }
    // Every key gets an index on its columns, as in the original engine: the checks of the referenced
    // table and the joins along the key (the roster validation's) then need no scan. It is SQLite's own and
    // goes with the table; the catalog does not list it.
    sql += "CREATE INDEX " + Quote(prefix + "index") + " ON " + child + " (" +
           JoinNames(childColumns, ", ", true) + ");\n";
    // The statements run in order and stop at the first one that fails; Check is given the result,
    // and the catalog row is written after it.
    sqlite::Check(db, sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr));

    sqlite::Stmt insert(db, "INSERT INTO vemra_sys_fkey VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)");
    // The child columns here and the parent columns below are parallel lists, matched by position
    // when the key is read back.
    insert.Bind(1, childTable).Bind(2, name).Bind(3, JoinNames(childColumns, ",")).Bind(4, parent.name);
    insert.Bind(5, JoinNames(parentColumns, ","))
        .Bind(6, ActionText(key.onUpdate))
        .Bind(7, ActionText(key.onDelete));
    insert.Step();
}

// Compares the start of the name with substr and not LIKE, where an underscore in a table name
// would match any character. The names are collected and the query is closed before the first
// DROP, so the schema table is not changed while it is being read.
void DropTriggers(sqlite3* db, const std::string& prefix) {
    std::vector<std::string> names;
    {
        sqlite::Stmt query(
            db, "SELECT name FROM sqlite_schema WHERE type = 'trigger' AND substr(name, 1, length(?1)) = ?1");
        query.Bind(1, prefix);
        while (query.Step())
            names.push_back(query.Text(0));
    }
    for (const std::string& name : names) {
        const std::string sql = "DROP TRIGGER " + Quote(name);
        sqlite::Check(db, sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr));
    }
}

void Exec(sqlite3* db, const std::string& sql) {
    sqlite::Check(db, sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr));
}

// Runs a DELETE with one or two parameters. An empty second value is taken as absent and left
// unbound, as binding ?2 in a statement that has only ?1 would be an error.
void DeleteRows(sqlite3* db, const char* sql, const std::string& a, const std::string& b = {}) {
    sqlite::Stmt statement(db, sql);
    statement.Bind(1, a);
    if (!b.empty()) statement.Bind(2, b);
    statement.Step();
}

} // namespace

std::string EncodedError(int nativeCode, std::string_view sqlState, std::string_view text) {
    // The free text comes last because it may contain colons of its own, from table names for
    // example. A code of -5 with state 23000 and text "No key" gives vemra:-5:23000:No key.
    return "vemra:" + std::to_string(nativeCode) + ":" + std::string(sqlState) + ":" + std::string(text);
}

// The declaration is checked first, then the SQLite table is made, then its catalog rows, and the
// foreign keys come last because they need both. A failure halfway relies on the caller's
// savepoint to take back what was written.
void CreateTable(sqlite3* db, const Catalog& catalog, const Principal& principal,
                 const ast::CreateTable& create) {
    if (!principal.resource && !principal.dba)
        throw Error("42000", native::PermissionDenied,
                    "Permission denied: you do not have permission to create tables");
    const std::string owner = NewOwner(create.table, principal, catalog);
    const std::string& name = create.table.name;
    CheckNewName(db, catalog, name);
    if (create.columns.empty()) RaiseSyntaxError(")");

    std::set<std::string> seen;
    std::vector<std::string> primaryKey;
    for (const ast::ColumnDef& column : create.columns) {
        // Names are compared in upper case, so Id and ID in one table count as duplicates.
        if (!seen.insert(ToUpper(column.name)).second) ItemExists(column.name);
        if (column.primaryKey) primaryKey.push_back(column.name);
    }
    // A primary key is declared either on one column or in a clause of the table, not both. Two
    // columns marked one by one are refused as well; a key of several columns needs the clause.
    if (!primaryKey.empty() && !create.primaryKey.empty()) RaiseSyntaxError("PRIMARY");
    if (primaryKey.size() > 1) RaiseSyntaxError("PRIMARY");
    if (!create.primaryKey.empty()) primaryKey = ResolveColumns(create.primaryKey, &create.columns, nullptr);
    std::vector<std::vector<std::string>> uniques;
    for (const ast::ColumnDef& column : create.columns)
        if (column.unique) uniques.push_back({column.name});
    for (const auto& unique : create.uniques)
        uniques.push_back(ResolveColumns(unique, &create.columns, nullptr));

    // Columns of the primary key are made NOT NULL in the table and recorded as not nullable in
    // the catalog, even if not declared so. SQLite by itself accepts NULL in the primary key
    // columns of an ordinary table.
    auto inPrimaryKey = [&](const std::string& column) {
        return std::any_of(primaryKey.begin(), primaryKey.end(),
                           [&](const std::string& key) { return EqualsNoCase(key, column); });
    };
    std::string sql = "CREATE TABLE " + Quote(name) + " (";
    for (std::size_t i = 0; i < create.columns.size(); ++i) {
        const ast::ColumnDef& column = create.columns[i];
        sql += (i ? ", " : "") + ColumnSql(column, column.notNull || inPrimaryKey(column.name));
    }
    if (!primaryKey.empty()) sql += ", PRIMARY KEY (" + JoinNames(primaryKey, ", ", true) + ")";
    for (const auto& unique : uniques)
        sql += ", UNIQUE (" + JoinNames(unique, ", ", true) + ")";
    sql += ")";
    Exec(db, sql);

    {
        // The last value holds the source text of a view, so it is NULL for a table.
        sqlite::Stmt insert(db, "INSERT INTO vemra_sys_table VALUES (?1, ?2, 'TABLE', NULL)");
        insert.Bind(1, name).Bind(2, owner);
        insert.Step();
    }
    for (std::size_t i = 0; i < create.columns.size(); ++i) {
        const ast::ColumnDef& column = create.columns[i];
        // Ordinals start at 1; AlterTable continues the numbering from the column count.
        InsertColumnRow(db, name, column, static_cast<int>(i + 1),
                        !column.notNull && !inPrimaryKey(column.name));
    }
    // The name is descriptive, such as t PRIMARY KEY (a, b), and no SQLite index bears it: the
    // automatic index made by the table definition does the work. The row is therefore flagged as
    // a constraint.
    if (!primaryKey.empty())
        InsertIndexRow(db, name, name + " PRIMARY KEY (" + JoinNames(primaryKey) + ")", true, true, true,
                       primaryKey);
    for (const auto& unique : uniques) {
        const std::string indexName = name + " UNIQUE (" + JoinNames(unique) + ")";
        InsertIndexRow(db, name, indexName, true, false, true, unique);
    }
    if (!create.foreignKeys.empty()) {
        // The keys resolve against the catalog as it is now, which includes this table.
        Catalog updated;
        updated.Refresh(db);
        for (const ast::ForeignKeyDef& key : create.foreignKeys) {
            const auto columns = ResolveColumns(key.columns, &create.columns, nullptr);
            AddForeignKey(db, updated, principal, name, columns, key);
            // Reading the catalog again makes the key just added visible, so a second key of the
            // same name in this statement is caught.
            updated.Refresh(db);
        }
    }
}

void AlterTable(sqlite3* db, Catalog& catalog, const Principal& principal, const ast::AlterTable& alter) {
    const TableDef& table = ResolveTable(alter.table, catalog, principal);
    if (table.kind != TableKind::Table) RaiseTableNotFound(alter.table.name);
    // The name is copied and the column count taken now because the catalog is refreshed in the
    // loops below; the reference to the table is not used after that.
    const std::string name = table.name;
    int ordinal = static_cast<int>(table.columns.size());
    for (const ast::ColumnDef& column : alter.addColumns) {
        // The table is looked up again for each column, which catches a name repeated within the
        // statement as well as one the table already had.
        if (catalog.FindTable(name)->FindColumn(column.name)) ItemExists(column.name);
        if (column.primaryKey) RaiseSyntaxError("PRIMARY");
        Exec(db, "ALTER TABLE " + Quote(name) + " ADD COLUMN " + ColumnSql(column, column.notNull));
        InsertColumnRow(db, name, column, ++ordinal, !column.notNull);
        if (column.unique) {
            // SQLite's ADD COLUMN does not accept UNIQUE, so the rule becomes an index of its own.
            // Rows already there that share a value, such as a common default, make its creation
            // fail.
            const std::string indexName = name + " UNIQUE (" + column.name + ")";
            Exec(db, "CREATE UNIQUE INDEX " + Quote(IndexDef::SqliteName(name, indexName)) + " ON " +
                         Quote(name) + " (" + Quote(column.name) + ")");
            // Not flagged as a constraint, unlike a UNIQUE from CREATE TABLE: this index exists in
            // SQLite under its own name, so Drop can remove it.
            InsertIndexRow(db, name, indexName, true, false, false, {column.name});
        }
        catalog.Refresh(db);
    }
    for (const ast::ForeignKeyDef& key : alter.addForeignKeys) {
        // Taken from the refreshed catalog, so a key may use a column that the same statement has
        // just added.
        const TableDef* current = catalog.FindTable(name);
        const auto columns = ResolveColumns(key.columns, nullptr, current);
        AddForeignKey(db, catalog, principal, name, columns, key);
        catalog.Refresh(db);
    }
}

const TableDef& CheckNewIndex(const Catalog& catalog, const Principal& principal,
                              const ast::CreateIndex& create) {
    const TableDef& table = ResolveTable(create.table, catalog, principal);
    if (table.kind != TableKind::Table) RaiseTableNotFound(create.table.name);
    if (catalog.FindIndex(table.name, create.name)) ItemExists(create.name);
    return table;
}

void CreateIndex(sqlite3* db, const Catalog& catalog, const Principal& principal,
                 const ast::CreateIndex& create) {
    // The check is repeated here even if the caller has already made it, and it supplies the table
    // that the keys are resolved against.
    const TableDef& table = CheckNewIndex(catalog, principal, create);
    // Two parallel lists: columns goes to the catalog row, keys into the SQL. They differ for an
    // expression, which is recorded as the parser gave it but indexed in its translated form. A
    // null entry in expressions means a plain column.
    std::vector<std::string> columns, keys;
    for (std::size_t i = 0; i < create.columns.size(); ++i) {
        if (const auto& expression = create.expressions[i]) {
            columns.push_back(create.columns[i]);
            keys.push_back("(" + TranslateIndexKey(*expression, table, catalog, principal) + ")");
        } else {
            columns.push_back(ResolveColumns({create.columns[i]}, nullptr, &table).front());
            keys.push_back(Quote(columns.back()));
        }
    }
    std::string sql = std::string("CREATE ") + (create.unique ? "UNIQUE " : "") + "INDEX " +
                      Quote(IndexDef::SqliteName(table.name, create.name)) + " ON " + Quote(table.name) +
                      " (";
    // The descending flags are indexed along with the keys, so the parser must supply one for
    // each. Two keys with the second descending give "a", "b" DESC.
    for (std::size_t i = 0; i < keys.size(); ++i)
        sql += (i ? ", " : "") + keys[i] + (create.descending[i] ? " DESC" : "");
    Exec(db, sql + ")");
    InsertIndexRow(db, table.name, create.name, create.unique, false, false, columns);
}

void CreateView(sqlite3* db, const Catalog& catalog, const Principal& principal,
                const ast::CreateView& create, std::string_view source) {
    if (!principal.resource && !principal.dba)
        throw Error("42000", native::PermissionDenied,
                    "Permission denied: you do not have permission to create views");
    const std::string owner = NewOwner(create.view, principal, catalog);
    const std::string& name = create.view.name;
    CheckNewName(db, catalog, name);
    // One translation supplies both the SQL that SQLite will store and the types of the result
    // columns for the catalog.
    Translation translation = TranslateQuery(*create.select, source, catalog, principal, 0);
    // A stored view has no caller to supply parameter values, and SQLite refuses them in a view.
    if (!translation.parameters.empty()) RaiseSyntaxError("?");
    std::vector<std::string> names;
    if (!create.columnNames.empty()) {
        if (create.columnNames.size() != translation.columns.size())
            throw Error("42000", -153, "SELECT list does not match the view's columns in length");
        names = create.columnNames;
    } else {
        for (const ColumnInfo& column : translation.columns)
            names.push_back(column.name);
    }
    // Covers names taken from the select too: joining two tables that both deliver an id column
    // needs an explicit column list.
    std::set<std::string> seen;
    for (const std::string& column : names)
        if (!seen.insert(ToUpper(column)).second) ItemExists(column);
    // The column list is written out even when the statement gave none, so the view's columns bear
    // the names in the catalog and not ones SQLite would choose.
    Exec(db, "CREATE VIEW " + Quote(name) + " (" + JoinNames(names, ", ", true) + ") AS " + translation.sql);
    {
        sqlite::Stmt insert(db, "INSERT INTO vemra_sys_table VALUES (?1, ?2, 'VIEW', ?3)");
        // SQLite holds the translated query; the catalog keeps the text as the user wrote it.
        insert.Bind(1, name).Bind(2, owner).Bind(3, create.sourceText);
        insert.Step();
    }
    for (std::size_t i = 0; i < names.size(); ++i) {
        const ColumnInfo& info = translation.columns[i];
        // The result column is put in the form of a declared one so that InsertColumnRow can
        // record it. It has no default, and decimalDigits takes the place of the scale.
        ast::ColumnDef column;
        column.name = names[i];
        column.type = ast::TypeSpec{info.typeName, info.size, info.decimalDigits};
        InsertColumnRow(db, name, column, static_cast<int>(i + 1), info.nullable);
    }
}

void Drop(sqlite3* db, const Catalog& catalog, const Principal& principal, const ast::Drop& drop) {
    if (drop.what == ast::Drop::Index) {
        // The search goes on after a hit to detect a second one. If tables a and b both have an
        // index ix, a bare DROP INDEX ix is ambiguous, and naming the table settles it.
        const IndexDef* found = nullptr;
        for (const IndexDef& index : catalog.Indexes()) {
            if (!EqualsNoCase(index.name, drop.indexName)) continue;
            if (!drop.target.name.empty() && !EqualsNoCase(index.table, drop.target.name)) continue;
            if (found)
                throw Error("42000", native::General, "Index name '" + drop.indexName + "' is ambiguous");
            found = &index;
        }
        // A key declared in CREATE TABLE is reported as not found, because there is no SQLite
        // index under its name to drop; it goes with its table.
        if (!found || found->constraint)
            throw Error("42S12", -183, "Cannot find index named '" + drop.indexName + "'");
        const TableDef* table = catalog.FindTable(found->table);
        if (table) CheckAccess(*table, principal);
        Exec(db, "DROP INDEX " + Quote(found->SqliteName()));
        DeleteRows(db, "DELETE FROM vemra_sys_index WHERE table_name = ?1 AND name = ?2", found->table,
                   found->name);
        return;
    }
    const TableDef& table = ResolveTable(drop.target, catalog, principal);
    if (EqualsNoCase(table.owner, "SYS"))
        throw Error("42000", native::PermissionDenied,
                    "Permission denied: '" + table.name + "' belongs to the engine");
    const bool view = drop.what == ast::Drop::View;
    // The kind must match the statement: DROP VIEW on a table says that no such view exists, and
    // the reverse.
    if ((table.kind == TableKind::View) != view)
        throw Error("42S02", native::TableNotFound,
                    std::string(view ? "View '" : "Table '") + drop.target.name + "' not found");
    if (!view) {
        // A key from another table blocks the drop, whatever its actions are. A table that refers
        // to itself can be dropped, as the key goes with it.
        for (const ForeignKeyDef& key : catalog.ForeignKeys())
            if (EqualsNoCase(key.referencedTable, table.name) && !EqualsNoCase(key.table, table.name))
                throw Error("23000", -128,
                            "Cannot drop table '" + table.name + "': foreign key '" + key.name +
                                "' of table '" + key.table + "' refers to it");
        // SQLite drops the triggers attached to the table itself, but the delete and key triggers
        // of its foreign keys sit on the parent tables. Left behind, they would name a missing
        // table and make deletes and key changes there fail.
        for (const ForeignKeyDef& key : catalog.ForeignKeys())
            if (EqualsNoCase(key.table, table.name))
                DropTriggers(db, ForeignKeyDef::TriggerPrefix(key.table, key.name));
    }
    Exec(db, std::string(view ? "DROP VIEW " : "DROP TABLE ") + Quote(table.name));
    // The same four deletes serve views and tables; a view has no index or foreign key rows, so
    // the last two match nothing for it.
    DeleteRows(db, "DELETE FROM vemra_sys_table WHERE name = ?1", table.name);
    DeleteRows(db, "DELETE FROM vemra_sys_column WHERE table_name = ?1", table.name);
    DeleteRows(db, "DELETE FROM vemra_sys_index WHERE table_name = ?1", table.name);
    DeleteRows(db, "DELETE FROM vemra_sys_fkey WHERE table_name = ?1", table.name);
}

void AddLogin(sqlite3* db, const Catalog& catalog, const Principal& principal, const std::string& user,
              const std::string& password) {
    RequireDba(principal);
    // The limit is 128 bytes, not characters.
    if (user.empty() || user.size() > 128) RaiseSyntaxError(user);
    if (catalog.FindUser(user)) ItemExists(user);
    // The digest of the password is stored, not the password. Both authority flags start at 0, so
    // the login cannot create tables or views until Grant raises them.
    sqlite::Stmt insert(db, "INSERT INTO vemra_sys_user VALUES (?1, ?2, 0, 0)");
    insert.Bind(1, user).Bind(2, Catalog::PasswordDigest(password));
    insert.Step();
}

void Grant(sqlite3* db, const Catalog& catalog, const Principal& principal, const ast::Grant& grant) {
    RequireDba(principal);
    for (const std::string& user : grant.users) {
        if (!catalog.FindUser(user)) throw Error("42000", -140, "User ID '" + user + "' does not exist");
        // DBA authority brings the resource right with it. A plain resource grant leaves the dba
        // flag alone, so giving it to a DBA takes nothing away.
        sqlite::Stmt update(db, grant.authority == ast::Grant::Dba
                                    ? "UPDATE vemra_sys_user SET dba = 1, resource = 1 WHERE name = ?1"
                                    : "UPDATE vemra_sys_user SET resource = 1 WHERE name = ?1");
        update.Bind(1, user);
        update.Step();
    }
}

} // namespace vemra::schema
