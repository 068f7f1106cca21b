// The INSERT statements the engine writes for the application's rows, with the checks of the table's
// foreign keys in them (private to engine/core). A row must find its parent before it is written, so
// the checks need no trigger: a trigger makes SQLite keep a statement journal (a copy of every page the
// row touches) for each insert, which a one-row INSERT that is refused before it writes does not need.
#pragma once

#include "engine/core/Catalog.h"

#include <string>
#include <vector>

namespace vemra::keys {

// INSERT INTO <table> (<targets>) VALUES ..., each row's values as SQL (markers as ?N). One row is
// checked as its values are computed, its values written more than once; several are checked all
// before the first is written (a parent written by an earlier row of the same statement counts), each
// value written once, in order.
std::string InsertRows(const Catalog& catalog, const TableDef& table,
                       const std::vector<const ColumnDef*>& targets,
                       const std::vector<std::vector<std::string>>& rows);

// INSERT INTO <table> (<targets>) <select>, the rows checked before the first is written.
std::string InsertSelect(const Catalog& catalog, const TableDef& table,
                         const std::vector<const ColumnDef*>& targets, const std::string& select);

} // namespace vemra::keys
