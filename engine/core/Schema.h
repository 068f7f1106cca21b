// Schema changes and logins: each writes the SQLite objects and the catalog rows together, inside the
// caller's statement savepoint, so a failure leaves both as they were (private to engine/core).
#pragma once

#include "engine/core/Ast.h"
#include "engine/core/Catalog.h"
#include "engine/core/Translator.h"

#include <sqlite3.h>

namespace vemra::schema {

void CreateTable(sqlite3* db, const Catalog& catalog, const Principal& principal,
                 const ast::CreateTable& create);
void AlterTable(sqlite3* db, Catalog& catalog, const Principal& principal, const ast::AlterTable& alter);
// The table of a new index; -141 when it is not a table the principal may use, -110 when the index exists.
const TableDef& CheckNewIndex(const Catalog& catalog, const Principal& principal,
                              const ast::CreateIndex& create);
void CreateIndex(sqlite3* db, const Catalog& catalog, const Principal& principal,
                 const ast::CreateIndex& create);
// `source` is the whole statement text the view's select was parsed from.
void CreateView(sqlite3* db, const Catalog& catalog, const Principal& principal,
                const ast::CreateView& create, std::string_view source);
void Drop(sqlite3* db, const Catalog& catalog, const Principal& principal, const ast::Drop& drop);

void AddLogin(sqlite3* db, const Catalog& catalog, const Principal& principal, const std::string& user,
              const std::string& password);
void Grant(sqlite3* db, const Catalog& catalog, const Principal& principal, const ast::Grant& grant);

// The message a constraint trigger raises: "vemra:<native>:<sqlstate>:<text>"; see Connection's mapping.
std::string EncodedError(int nativeCode, std::string_view sqlState, std::string_view text);

} // namespace vemra::schema
