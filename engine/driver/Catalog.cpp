// The catalog functions: the engine's catalog answers laid out as the result sets ODBC defines, held
// in memory and read through the statement's cursor like any other result.
// A null pattern matches everything; an empty one (a valid pointer to "") matches nothing.

#include "engine/driver/Conversions.h"
#include "engine/driver/Operations.h"

#include <algorithm>
#include <cctype>

namespace vemra::driver {
namespace {

using vemra::Value;

// Describes one column of a catalog result. Just three types are expected: any type other than
// SQL_VARCHAR and SQL_SMALLINT gets the type name "integer" and an octet length of 4. For varchar
// the octet length equals the size, so Text() reports 128 for both.
vemra::ColumnInfo ResultColumn(const char* name, SQLSMALLINT type, std::int64_t size, bool nullable = true) {
    vemra::ColumnInfo column;
    column.name = column.label = name;
    column.type = static_cast<vemra::SqlType>(type);
    column.typeName = type == SQL_VARCHAR ? "varchar" : type == SQL_SMALLINT ? "smallint" : "integer";
    column.size = size;
    column.octetLength = type == SQL_VARCHAR ? size : type == SQL_SMALLINT ? 2 : 4;
    column.nullable = nullable;
    return column;
}

vemra::ColumnInfo Text(const char* name, bool nullable = true) {
    return ResultColumn(name, SQL_VARCHAR, 128, nullable);
}
// The size of an exact integer type is its count of decimal digits: 5 here, as in 32767, and 10 in
// Whole(), as in 2147483647.
vemra::ColumnInfo Small(const char* name, bool nullable = true) {
    return ResultColumn(name, SQL_SMALLINT, 5, nullable);
}
vemra::ColumnInfo Whole(const char* name, bool nullable = true) {
    return ResultColumn(name, SQL_INTEGER, 10, nullable);
}

Value TextValue(const std::string& text) {
    return Value::FromText(text);
}
Value Number(std::int64_t number) {
    return Value::FromInteger(number);
}

// Compares names without regard to case, byte by byte. The sizes must be compared first, because
// this form of std::equal reads as many characters from b as a has. The casts to unsigned char are
// needed because std::tolower is undefined for negative values, which bytes of UTF-8 letters can
// be where char is signed.
bool SameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// An empty given pattern matches nothing.
bool MatchesNothing(const OptionalText& pattern) {
    // A null pattern gives false here, so only a text that was given and is empty counts as
    // matching nothing.
    return pattern && pattern->empty();
}
// Turns a null pattern into the empty text, which the engine takes as no restriction. A given
// empty pattern turns into the same text, so callers have to test MatchesNothing first, or a
// pattern meant to match nothing would match everything.
std::string Pattern(const OptionalText& pattern) {
    return pattern ? *pattern : std::string();
}

// The common end of every catalog function: installs the columns and rows as the statement's open
// result. The rows are built before this call, so an exception from the engine while they are
// gathered leaves the statement's previous cursor and prepared text as they were.
SQLRETURN Answer(StatementHandle& statement, std::vector<vemra::ColumnInfo> columns, std::vector<Row> rows) {
    // Tested before anything is changed, so a statement still waiting for parameter data keeps its
    // state when the call is refused.
    if (statement.needData) throw DriverError("HY010", "Function sequence error: data at execution pending");
    statement.CloseCursor();
    // A catalog call replaces whatever was prepared on the statement, so the application has to
    // prepare its own text again before executing it.
    statement.ForgetPrepared();
    statement.executed = true;
    // A catalog result has no count of affected rows; -1 is ODBC's value for a count that is not
    // available.
    statement.rowsAffected = -1;
    // Read from the statement at this moment: a cursor type set later does not change a result
    // that is already open.
    const bool scrollable = statement.cursorType != SQL_CURSOR_FORWARD_ONLY;
    statement.cursor = std::make_unique<Cursor>(std::move(columns), std::move(rows), scrollable);
    statement.getDataRow = 0;
    return SQL_SUCCESS;
}

// The table a catalog call names exactly (the engine matches patterns; '_' may stand for any letter).
struct TableName {
    std::string owner, name;
};
// Asks the engine with the name as a pattern, then keeps the exact matches, ignoring case. For the
// name A_B the engine may also return AXB, which SameName drops. A null owner accepts each owner,
// so one name can give several tables; a missing or empty table name, or an empty owner, gives
// none.
std::vector<TableName> FindTables(const vemra::Connection& engine, const OptionalText& owner,
                                  const OptionalText& table) {
    std::vector<TableName> found;
    if (!table || table->empty() || MatchesNothing(owner)) return found;
    for (const auto& entry : engine.Tables(Pattern(owner), *table)) {
        if (!SameName(entry.name, *table)) continue;
        if (owner && !SameName(entry.owner, *owner)) continue;
        found.push_back({entry.owner, entry.name});
    }
    return found;
}

// Returns 0 for a type that is not a date or time. The real subcodes are 1, 2 and 3, so callers
// can use the result as a yes or no test as well as a value.
SQLSMALLINT DateTimeSubcode(SQLSMALLINT type) {
    switch (type) {
    case SQL_TYPE_DATE:
        return SQL_CODE_DATE;
    case SQL_TYPE_TIME:
        return SQL_CODE_TIME;
    case SQL_TYPE_TIMESTAMP:
        return SQL_CODE_TIMESTAMP;
    default:
        return 0;
    }
}

// SQL_DATA_TYPE: dates and times share SQL_DATETIME, told apart by SQL_DATETIME_SUB.
Value VerboseType(SQLSMALLINT type) {
    // For example SQL_TYPE_TIMESTAMP (93) is reported as SQL_DATETIME (9) here and as 3 by
    // Subcode(), while SQL_INTEGER stays 4 and its subcode is null.
    return Number(DateTimeSubcode(type) ? SQL_DATETIME : type);
}
Value Subcode(SQLSMALLINT type) {
    return DateTimeSubcode(type) ? Number(DateTimeSubcode(type)) : Value();
}

// Decides which columns report a radix and decimal digits; for other types those cells are null,
// since a 0 would read as a real value.
bool IsNumericType(SQLSMALLINT type) {
    return type == SQL_NUMERIC || type == SQL_DECIMAL || type == SQL_INTEGER || type == SQL_SMALLINT ||
           type == SQL_DOUBLE || type == SQL_FLOAT || type == SQL_REAL;
}

bool IsCharacterType(SQLSMALLINT type) {
    return type == SQL_CHAR || type == SQL_VARCHAR || type == SQL_LONGVARCHAR;
}

Value Rule(vemra::ReferentialAction action) {
    switch (action) {
    case vemra::ReferentialAction::Cascade:
        return Number(SQL_CASCADE);
    case vemra::ReferentialAction::SetNull:
        return Number(SQL_SET_NULL);
    // Each action other than Cascade and SetNull is reported as SQL_RESTRICT, so a new action
    // added to the engine would be reported that way too until it gets its own case.
    default:
        return Number(SQL_RESTRICT);
    }
}

// Splits "'TABLE', 'VIEW'" (quotes optional) into upper-cased words.
std::vector<std::string> TypeList(const std::string& text) {
    std::vector<std::string> words;
    std::string word;
    // Stores the word gathered so far and starts the next. Empty words are dropped, so doubled or
    // trailing commas add nothing to the list.
    auto finish = [&] {
        if (!word.empty()) words.push_back(word);
        word.clear();
    };
    // Quotes and tabs are dropped wherever they stand, and a space is kept only once a word has
    // begun. So "'TABLE', 'VIEW'" gives TABLE and VIEW, the space after the comma being skipped,
    // while a space inside a name such as SYSTEM TABLE survives.
    for (char c : text) {
        if (c == ',')
            finish();
        else if (c != '\'' && c != ' ' && c != '\t')
            word += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        else if (c == ' ' && !word.empty())
            word += ' ';
    }
    // The last word has no comma after it, so it has to be stored here.
    finish();
    // Spaces between a word and the next comma were kept by the loop above and are removed here:
    // "table , view" first gives "TABLE " and then TABLE, which the exact comparison in Tables()
    // needs.
    for (auto& entry : words)
        while (!entry.empty() && entry.back() == ' ')
            entry.pop_back();
    return words;
}

// The primary key's name is taken from the index that carries it, so only unique indexes are asked
// for. The result is empty when no index is marked as the primary key, and callers report that as
// null.
std::string PrimaryKeyName(const vemra::Connection& engine, const std::string& owner,
                           const std::string& table) {
    for (const auto& index : engine.Indexes(owner, table, true))
        if (index.primaryKey) return index.name;
    return {};
}

} // namespace

// Serves four requests told apart by their arguments: the lists of catalogs, of schemas and of
// table types, and the search for tables. The order of the branches matters, because the three
// lists are asked for with "%" in one argument and the others null or empty, and have to be
// recognised before "%" is taken as an ordinary pattern.
SQLRETURN Tables(StatementHandle& statement, const OptionalText& catalog, const OptionalText& owner,
                 const OptionalText& table, const OptionalText& types) {
    const vemra::Connection& engine = statement.Engine();
    std::vector<vemra::ColumnInfo> columns = {Text("TABLE_CAT"), Text("TABLE_SCHEM"), Text("TABLE_NAME"),
                                              Text("TABLE_TYPE"), Text("REMARKS")};
    std::vector<Row> rows;
    // Null and empty count alike here, since applications may pass either beside a "%" that asks
    // for a list.
    const bool onlyEmpty = (!owner || owner->empty()) && (!table || table->empty());
    if (catalog && *catalog == SQL_ALL_CATALOGS && onlyEmpty) {
        // The engine has no catalogs: the list of them is empty.
    } else if (owner && *owner == SQL_ALL_SCHEMAS && (!catalog || catalog->empty()) &&
               (!table || table->empty())) {
        std::vector<std::string> owners;
        // Schemas are collected from the tables that exist, so an owner without tables is not
        // listed. The engine returns an entry for each table, hence the search for duplicates.
        for (const auto& entry : engine.Tables("", ""))
            if (std::find(owners.begin(), owners.end(), entry.owner) == owners.end())
                owners.push_back(entry.owner);
        std::sort(owners.begin(), owners.end());
        for (const auto& name : owners)
            rows.push_back({Value(), TextValue(name), Value(), Value(), Value()});
    } else if (types && *types == SQL_ALL_TABLE_TYPES && (!catalog || catalog->empty()) && onlyEmpty) {
        for (const char* type : {"TABLE", "VIEW"})
            rows.push_back({Value(), Value(), Value(), TextValue(type), Value()});
    } else if (!MatchesNothing(owner) && !MatchesNothing(table) && !(catalog && !catalog->empty())) {
        // A null or empty type list means both kinds. A list naming neither TABLE nor VIEW, such
        // as 'SYNONYM', leaves both flags false, and the engine is not asked at all.
        bool wantTables = true, wantViews = true;
        if (types && !types->empty()) {
            const auto list = TypeList(*types);
            wantTables = std::find(list.begin(), list.end(), "TABLE") != list.end();
            wantViews = std::find(list.begin(), list.end(), "VIEW") != list.end();
        }
        if (wantTables || wantViews) {
            auto entries = engine.Tables(Pattern(owner), Pattern(table), wantTables, wantViews);
            // ODBC orders this result by table type, schema and name. The first key compares the
            // enumerators and not the words written into the rows, so the order in which TableKind
            // declares them decides which kind comes first.
            std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
                return std::tie(a.kind, a.owner, a.name) < std::tie(b.kind, b.owner, b.name);
            });
            for (const auto& entry : entries)
                rows.push_back({Value(), TextValue(entry.owner), TextValue(entry.name),
                                TextValue(entry.kind == vemra::TableKind::View ? "VIEW" : "TABLE"), Value()});
        }
    }
    return Answer(statement, std::move(columns), std::move(rows));
}

// Lists the columns matching three patterns. Each row's values stand in the same order as the
// column descriptions above them, 18 of each; a value added or moved on one side has to be changed
// on the other as well.
SQLRETURN Columns(StatementHandle& statement, const OptionalText& owner, const OptionalText& table,
                  const OptionalText& column) {
    const vemra::Connection& engine = statement.Engine();
    std::vector<vemra::ColumnInfo> columns = {Text("TABLE_CAT"),
                                              Text("TABLE_SCHEM"),
                                              Text("TABLE_NAME", false),
                                              Text("COLUMN_NAME", false),
                                              Small("DATA_TYPE", false),
                                              Text("TYPE_NAME", false),
                                              Whole("COLUMN_SIZE"),
                                              Whole("BUFFER_LENGTH"),
                                              Small("DECIMAL_DIGITS"),
                                              Small("NUM_PREC_RADIX"),
                                              Small("NULLABLE", false),
                                              Text("REMARKS"),
                                              Text("COLUMN_DEF"),
                                              Small("SQL_DATA_TYPE", false),
                                              Small("SQL_DATETIME_SUB"),
                                              Whole("CHAR_OCTET_LENGTH"),
                                              Whole("ORDINAL_POSITION", false),
                                              Text("IS_NULLABLE")};
    std::vector<Row> rows;
    // One empty pattern is enough for an empty result. This has to be settled before Pattern() is
    // used, which would pass the empty text on as no restriction.
    if (!MatchesNothing(owner) && !MatchesNothing(table) && !MatchesNothing(column)) {
        auto entries = engine.Columns(Pattern(owner), Pattern(table), Pattern(column));
        // ODBC asks for the rows by schema, table and ordinal position, so columns come in the
        // order of the table's definition and not by name.
        std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
            return std::tie(a.owner, a.table, a.ordinal) < std::tie(b.owner, b.table, b.ordinal);
        });
        for (const auto& entry : entries) {
            const auto& info = entry.column;
            const SQLSMALLINT type = SqlTypeCode(info.type);
            rows.push_back(
                {Value(), TextValue(entry.owner), TextValue(entry.table), TextValue(info.name), Number(type),
                 TextValue(info.typeName), Number(static_cast<std::int64_t>(ColumnSize(info))),
                 Number(OctetLength(info)),
                 IsNumericType(type) || DateTimeSubcode(type) ? Number(info.decimalDigits) : Value(),
                 IsNumericType(type) ? Number(10) : Value(),
                 Number(info.nullable ? SQL_NULLABLE : SQL_NO_NULLS), Value(),
                 entry.defaultValue ? TextValue(*entry.defaultValue) : Value(), VerboseType(type),
                 Subcode(type), IsCharacterType(type) ? Number(OctetLength(info)) : Value(),
                 Number(entry.ordinal), TextValue(info.nullable ? "YES" : "NO")});
        }
    }
    return Answer(statement, std::move(columns), std::move(rows));
}

// Lists the key columns in the order the engine gives them, numbered from 1. The numbering
// restarts for each table, which matters when a null owner lets tables of several owners match.
SQLRETURN PrimaryKeys(StatementHandle& statement, const OptionalText& owner, const OptionalText& table) {
    const vemra::Connection& engine = statement.Engine();
    std::vector<vemra::ColumnInfo> columns = {Text("TABLE_CAT"),         Text("TABLE_SCHEM"),
                                              Text("TABLE_NAME", false), Text("COLUMN_NAME", false),
                                              Small("KEY_SEQ", false),   Text("PK_NAME")};
    std::vector<Row> rows;
    for (const auto& found : FindTables(engine, owner, table)) {
        const std::string keyName = PrimaryKeyName(engine, found.owner, found.name);
        std::int64_t sequence = 0;
        for (const auto& name : engine.PrimaryKey(found.owner, found.name))
            rows.push_back({Value(), TextValue(found.owner), TextValue(found.name), TextValue(name),
                            Number(++sequence), keyName.empty() ? Value() : TextValue(keyName)});
    }
    return Answer(statement, std::move(columns), std::move(rows));
}

// Answers SQL_BEST_ROWID with the columns of the primary key, and with no rows when the table has
// none. SQL_ROWVER is accepted but gives an empty result with the same columns; other values are
// refused with HY097.
SQLRETURN SpecialColumns(StatementHandle& statement, SQLUSMALLINT identifierType, const OptionalText& owner,
                         const OptionalText& table) {
    const vemra::Connection& engine = statement.Engine();
    if (identifierType != SQL_BEST_ROWID && identifierType != SQL_ROWVER)
        throw DriverError("HY097", "Column type out of range");
    std::vector<vemra::ColumnInfo> columns = {
        Small("SCOPE"),       Text("COLUMN_NAME", false), Small("DATA_TYPE", false), Text("TYPE_NAME", false),
        Whole("COLUMN_SIZE"), Whole("BUFFER_LENGTH"),     Small("DECIMAL_DIGITS"),   Small("PSEUDO_COLUMN")};
    std::vector<Row> rows;
    if (identifierType == SQL_BEST_ROWID) {
        // The best row identifier is the primary key.
        for (const auto& found : FindTables(engine, owner, table)) {
            // PrimaryKey() gives only names, so the types and sizes are looked up among the
            // table's columns, all of which are fetched once per table.
            const auto described = engine.Columns(found.owner, found.name, "");
            for (const auto& name : engine.PrimaryKey(found.owner, found.name)) {
                // The table name is compared too, because the engine read it as a pattern: for A_B
                // the list may also hold the columns of AXB, and a column of the same name there
                // could otherwise be taken.
                const auto match = std::find_if(described.begin(), described.end(), [&](const auto& entry) {
                    return SameName(entry.column.name, name) && SameName(entry.table, found.name);
                });
                if (match == described.end()) continue;
                const auto& info = match->column;
                const SQLSMALLINT type = SqlTypeCode(info.type);
                rows.push_back(
                    {Number(SQL_SCOPE_SESSION), TextValue(info.name), Number(type), TextValue(info.typeName),
                     Number(static_cast<std::int64_t>(ColumnSize(info))), Number(OctetLength(info)),
                     IsNumericType(type) ? Number(info.decimalDigits) : Value(), Number(SQL_PC_NOT_PSEUDO)});
            }
        }
    }
    return Answer(statement, std::move(columns), std::move(rows));
}

// Gives each table found one row about the table itself, then one row for each column of each
// index. The option decides whether the engine is asked for unique indexes only or for all of
// them.
SQLRETURN Statistics(StatementHandle& statement, const OptionalText& owner, const OptionalText& table,
                     SQLUSMALLINT unique) {
    const vemra::Connection& engine = statement.Engine();
    if (unique != SQL_INDEX_UNIQUE && unique != SQL_INDEX_ALL)
        throw DriverError("HY100", "Uniqueness option type out of range");
    std::vector<vemra::ColumnInfo> columns = {
        Text("TABLE_CAT"),       Text("TABLE_SCHEM"), Text("TABLE_NAME", false), Small("NON_UNIQUE"),
        Text("INDEX_QUALIFIER"), Text("INDEX_NAME"),  Small("TYPE", false),      Small("ORDINAL_POSITION"),
        Text("COLUMN_NAME"),     Text("ASC_OR_DESC"), Whole("CARDINALITY"),      Whole("PAGES"),
        Text("FILTER_CONDITION")};
    std::vector<Row> rows;
    for (const auto& found : FindTables(engine, owner, table)) {
        // ODBC marks the table's own row with SQL_TABLE_STAT and wants the index cells null in it.
        // Cardinality and pages are null as well, so no figures are reported.
        rows.push_back({Value(), TextValue(found.owner), TextValue(found.name), Value(), Value(), Value(),
                        Number(SQL_TABLE_STAT), Value(), Value(), Value(), Value(), Value(), Value()});
        auto indexes = engine.Indexes(found.owner, found.name, unique == SQL_INDEX_UNIQUE);
        // Unique indexes first, then by name.
        std::stable_sort(indexes.begin(), indexes.end(), [](const auto& a, const auto& b) {
            // This matches ODBC's order by NON_UNIQUE, where unique indexes carry SQL_FALSE (0)
            // and the others SQL_TRUE (1): a unique index "z" comes before a non-unique "a".
            return a.unique != b.unique ? a.unique : a.name < b.name;
        });
        for (const auto& index : indexes) {
            // Column positions count from 1 within each index, so a two-column index gives two
            // rows with positions 1 and 2 and the same index name.
            std::int64_t position = 0;
            for (const auto& name : index.columns)
                rows.push_back({Value(), TextValue(found.owner), TextValue(found.name),
                                Number(index.unique ? SQL_FALSE : SQL_TRUE), Value(), TextValue(index.name),
                                Number(SQL_INDEX_OTHER), Number(++position), TextValue(name), TextValue("A"),
                                Value(), Value(), Value()});
        }
    }
    return Answer(statement, std::move(columns), std::move(rows));
}

// Works in three ways: with the primary table named it lists the keys that refer to it, with the
// foreign table named the keys that it holds, and with both the keys that link the two. At least
// one name has to be given and not empty.
SQLRETURN ForeignKeys(StatementHandle& statement, const OptionalText& primaryOwner,
                      const OptionalText& primaryTable, const OptionalText& foreignOwner,
                      const OptionalText& foreignTable) {
    const vemra::Connection& engine = statement.Engine();
    const bool byPrimary = primaryTable && !primaryTable->empty();
    const bool byForeign = foreignTable && !foreignTable->empty();
    if (!byPrimary && !byForeign) throw DriverError("HY009", "Invalid use of null pointer: no table named");
    std::vector<vemra::ColumnInfo> columns = {Text("PKTABLE_CAT"),
                                              Text("PKTABLE_SCHEM"),
                                              Text("PKTABLE_NAME", false),
                                              Text("PKCOLUMN_NAME", false),
                                              Text("FKTABLE_CAT"),
                                              Text("FKTABLE_SCHEM"),
                                              Text("FKTABLE_NAME", false),
                                              Text("FKCOLUMN_NAME", false),
                                              Small("KEY_SEQ", false),
                                              Small("UPDATE_RULE"),
                                              Small("DELETE_RULE"),
                                              Text("FK_NAME"),
                                              Text("PK_NAME"),
                                              Small("DEFERRABILITY")};
    std::vector<Row> rows;
    // The owner of a side whose table is not named is ignored, here and in the filters below.
    auto keys = engine.ForeignKeys(byPrimary ? Pattern(primaryOwner) : "", byPrimary ? *primaryTable : "",
                                   byForeign ? Pattern(foreignOwner) : "", byForeign ? *foreignTable : "");
    // The rows are ordered by the side that was not asked for: by the foreign table when the
    // primary one is named, otherwise by the referenced table. The key's name comes last, so two
    // keys between the same tables do not mix their rows.
    std::stable_sort(keys.begin(), keys.end(), [&](const auto& a, const auto& b) {
        return byPrimary ? std::tie(a.owner, a.table, a.name) < std::tie(b.owner, b.table, b.name)
                         : std::tie(a.referencedOwner, a.referencedTable, a.name) <
                               std::tie(b.referencedOwner, b.referencedTable, b.name);
    });
    for (const auto& key : keys) {
        // The engine matched the names as patterns, so each named side is compared again exactly,
        // ignoring case. A null owner is not compared, while an empty one given keeps only keys
        // whose owner is empty too.
        if (byPrimary && !SameName(key.referencedTable, *primaryTable)) continue;
        if (byForeign && !SameName(key.table, *foreignTable)) continue;
        if (byPrimary && primaryOwner && !SameName(key.referencedOwner, *primaryOwner)) continue;
        if (byForeign && foreignOwner && !SameName(key.owner, *foreignOwner)) continue;
        const std::string primaryKeyName = PrimaryKeyName(engine, key.referencedOwner, key.referencedTable);
        // One row for each column of the key, the referencing and referenced columns paired by
        // position and numbered from 1. Should the referenced list be shorter, the name is left as
        // empty text, since PKCOLUMN_NAME is declared as not nullable.
        for (size_t at = 0; at < key.columns.size(); ++at)
            rows.push_back(
                {Value(), TextValue(key.referencedOwner), TextValue(key.referencedTable),
                 TextValue(at < key.referencedColumns.size() ? key.referencedColumns[at] : std::string()),
                 Value(), TextValue(key.owner), TextValue(key.table), TextValue(key.columns[at]),
                 Number(static_cast<std::int64_t>(at + 1)), Rule(key.onUpdate), Rule(key.onDelete),
                 TextValue(key.name), primaryKeyName.empty() ? Value() : TextValue(primaryKeyName),
                 Number(SQL_NOT_DEFERRABLE)});
    }
    return Answer(statement, std::move(columns), std::move(rows));
}

// Answers with no rows but with the full set of columns, so an application can describe and bind
// the result and simply finds nothing to fetch. ProcedureColumns() does the same.
SQLRETURN Procedures(StatementHandle& statement) {
    statement.Engine();
    return Answer(statement,
                  {Text("PROCEDURE_CAT"), Text("PROCEDURE_SCHEM"), Text("PROCEDURE_NAME", false),
                   Whole("NUM_INPUT_PARAMS"), Whole("NUM_OUTPUT_PARAMS"), Whole("NUM_RESULT_SETS"),
                   Text("REMARKS"), Small("PROCEDURE_TYPE")},
                  {});
}

SQLRETURN ProcedureColumns(StatementHandle& statement) {
    statement.Engine();
    return Answer(statement,
                  {Text("PROCEDURE_CAT"), Text("PROCEDURE_SCHEM"), Text("PROCEDURE_NAME", false),
                   Text("COLUMN_NAME", false), Small("COLUMN_TYPE", false), Small("DATA_TYPE", false),
                   Text("TYPE_NAME", false), Whole("COLUMN_SIZE"), Whole("BUFFER_LENGTH"),
                   Small("DECIMAL_DIGITS"), Small("NUM_PREC_RADIX"), Small("NULLABLE", false),
                   Text("REMARKS"), Text("COLUMN_DEF"), Small("SQL_DATA_TYPE", false),
                   Small("SQL_DATETIME_SUB"), Whole("CHAR_OCTET_LENGTH"), Whole("ORDINAL_POSITION", false),
                   Text("IS_NULLABLE")},
                  {});
}

// Lists the engine's types, or just those with the code asked for. A code that no type has gives
// an empty result, not an error.
SQLRETURN GetTypeInfo(StatementHandle& statement, SQLSMALLINT type) {
    statement.Engine();
    // ODBC 2 codes of dates and times stand for the ODBC 3 ones.
    if (type == SQL_DATE) type = SQL_TYPE_DATE;
    // The three replacements cannot run into each other: they give 91, 92 and 93, while the codes
    // still tested for are 10 and 11.
    if (type == SQL_TIME) type = SQL_TYPE_TIME;
    if (type == SQL_TIMESTAMP) type = SQL_TYPE_TIMESTAMP;
    std::vector<vemra::ColumnInfo> columns = {
        Text("TYPE_NAME", false),      Small("DATA_TYPE", false),        Whole("COLUMN_SIZE"),
        Text("LITERAL_PREFIX"),        Text("LITERAL_SUFFIX"),           Text("CREATE_PARAMS"),
        Small("NULLABLE", false),      Small("CASE_SENSITIVE", false),   Small("SEARCHABLE", false),
        Small("UNSIGNED_ATTRIBUTE"),   Small("FIXED_PREC_SCALE", false), Small("AUTO_UNIQUE_VALUE"),
        Text("LOCAL_TYPE_NAME"),       Small("MINIMUM_SCALE"),           Small("MAXIMUM_SCALE"),
        Small("SQL_DATA_TYPE", false), Small("SQL_DATETIME_SUB"),        Whole("NUM_PREC_RADIX"),
        Small("INTERVAL_PRECISION")};
    auto entries = vemra::Connection::TypeInfo();
    // ODBC orders this result by DATA_TYPE. The codes compare as signed numbers, so
    // SQL_LONGVARCHAR (-1) comes before SQL_CHAR (1), and types sharing a code keep the engine's
    // order.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const auto& a, const auto& b) { return SqlTypeCode(a.type) < SqlTypeCode(b.type); });
    std::vector<Row> rows;
    for (const auto& entry : entries) {
        const SQLSMALLINT code = SqlTypeCode(entry.type);
        if (type != SQL_ALL_TYPES && code != type) continue;
        const bool numeric = IsNumericType(code);
        // Timestamps have a scale, for their fractions of a second, but are not numeric: they fill
        // the two scale cells, while the radix and the unsigned and auto-unique cells stay null.
        const bool scaled = numeric || code == SQL_TYPE_TIMESTAMP;
        rows.push_back(
            {TextValue(entry.typeName), Number(code), Number(entry.columnSize),
             entry.literalPrefix.empty() ? Value() : TextValue(entry.literalPrefix),
             entry.literalSuffix.empty() ? Value() : TextValue(entry.literalSuffix),
             entry.createParams.empty() ? Value() : TextValue(entry.createParams), Number(SQL_NULLABLE),
             Number(entry.caseSensitive ? SQL_TRUE : SQL_FALSE),
             Number(code == SQL_LONGVARCHAR || code == SQL_LONGVARBINARY ? SQL_PRED_CHAR : SQL_SEARCHABLE),
             numeric ? Number(entry.unsignedAttribute ? SQL_TRUE : SQL_FALSE) : Value(), Number(SQL_FALSE),
             numeric ? Number(SQL_FALSE) : Value(), TextValue(entry.typeName),
             scaled ? Number(entry.minimumScale) : Value(), scaled ? Number(entry.maximumScale) : Value(),
             VerboseType(code), Subcode(code), numeric ? Number(10) : Value(), Value()});
    }
    return Answer(statement, std::move(columns), std::move(rows));
}

} // namespace vemra::driver
