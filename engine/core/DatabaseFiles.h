// The database files that statements make outside a connection's own: CREATE DATABASE and BACKUP
// (private to engine/core).
#pragma once

#include <string>

namespace vemra {

// A new, empty database of this engine at `file`, built beside it and renamed into place.
void CreateDatabaseFile(const std::string& file);
// A copy of what is committed to `database`, written into `folder` under the database's file name. It
// is read through a connection of its own so that the caller's open transaction stays out of it.
void BackupDatabase(const std::string& database, const std::string& folder);

} // namespace vemra
