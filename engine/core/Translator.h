// Translation of queries and data changes into SQLite SQL, typed from the catalog (private to engine/core).
#pragma once

#include "engine/core/Ast.h"
#include "engine/core/Catalog.h"

#include <string>
#include <string_view>
#include <vector>

namespace vemra {

struct Translation {
    std::string sql;                 // one SQLite statement; markers written as ?N (N from 1)
    std::vector<ColumnInfo> columns; // result columns (queries only)
    std::vector<ParameterInfo>
        parameters;                   // one per marker of the whole script, typed where this statement has it
    std::vector<bool> parameterTyped; // which of them this statement typed
    // Which of them it writes into a date, time or timestamp column: checked as they are bound.
    std::vector<bool> parameterWritten;
};

// Who runs the statement, for permissions.
struct Principal {
    std::string name;
    bool dba = false;
    bool resource = false;
};

// Raises -141/-143/-121/-131 and the conversion errors; never returns SQL the dialect does not hold.
// `source` is the whole statement text, for the names of unnamed result columns.
Translation TranslateQuery(const ast::Select& select, std::string_view source, const Catalog& catalog,
                           const Principal& principal, int parameterCount);
Translation TranslateStatement(const ast::Statement& statement, std::string_view source,
                               const Catalog& catalog, const Principal& principal, int parameterCount);

// An expression key of an index on the table, in SQLite's form (column names unqualified).
std::string TranslateIndexKey(const ast::Expr& key, const TableDef& table, const Catalog& catalog,
                              const Principal& principal);

// Checks that the principal may read and write the table; raises -121 otherwise.
void CheckAccess(const TableDef& table, const Principal& principal);
// Finds a table or view by name (owner, when given, must match); raises -141 when missing.
const TableDef& ResolveTable(const ast::TableName& name, const Catalog& catalog, const Principal& principal);
// -141 and -143, naming the table or column as written.
[[noreturn]] void RaiseTableNotFound(std::string_view name);
[[noreturn]] void RaiseColumnNotFound(std::string_view name);

} // namespace vemra
