// UNLOAD TABLE and LOAD TABLE: the table's rows as delimited text (private to engine/core).
// The format is written down in docs/engine.md; LOAD reads back exactly what UNLOAD writes under the
// same options.
#pragma once

#include "engine/core/Ast.h"
#include "engine/core/Catalog.h"

#include <cstdint>
#include <sqlite3.h>
#include <string>

namespace vemra::transfer {

// Writes every row of the table to the file (beside it first, then renamed into place); returns the rows.
std::int64_t Unload(sqlite3* db, const Catalog& catalog, const TableDef& table, const std::string& file,
                    const ast::TransferOptions& options);
// Inserts every line of the file as a row, inside the caller's statement savepoint; a bad line raises an
// error naming its number and nothing of the file stays loaded. Returns the rows.
std::int64_t Load(sqlite3* db, const TableDef& table, const std::string& file,
                  const ast::TransferOptions& options);

} // namespace vemra::transfer
