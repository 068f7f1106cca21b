// UNLOAD TABLE and LOAD TABLE: the table's rows as delimited text (private to engine/core).
// The format is written down in docs/engine.md; LOAD reads back exactly what UNLOAD writes under the
// same options.
#pragma once

#include "engine/core/Ast.h"
#include "engine/core/Catalog.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <sqlite3.h>
#include <string>

namespace vemra::transfer {

// Writes every row of the table to the file (beside it first, then renamed into place); returns the rows.
std::int64_t Unload(sqlite3* db, const Catalog& catalog, const TableDef& table, const std::string& file,
                    const ast::TransferOptions& options);
// The longest line LOAD reads (a long binary value of 32 MB written in hex).
inline constexpr std::size_t MaxLineBytes = 64 << 20;

// The whole of a regular file for Load. `checkInterrupt` is called while it is read, and raises to stop.
std::string ReadLoadFile(const std::string& file, const std::function<void()>& checkInterrupt);
// Inserts every line of `data` (the file's contents) as a row, inside the caller's statement savepoint;
// a bad line raises an error naming its number and the file, and nothing of the file stays loaded.
// `checkInterrupt` is called between rows. Returns the rows. The catalog gives the table's foreign keys.
std::int64_t Load(sqlite3* db, const Catalog& catalog, const TableDef& table, const std::string& file,
                  const std::string& data, const ast::TransferOptions& options,
                  const std::function<void()>& checkInterrupt);

} // namespace vemra::transfer
