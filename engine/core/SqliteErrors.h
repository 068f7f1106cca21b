// SQLite's failures as the engine's native errors.
#pragma once

#include "engine/core/Engine.h"

namespace vemra {

class Catalog;
namespace sqlite {
struct SqliteFailure;
}

// A statement cancelled by the user, or stopped by SQLite's interrupt.
Error CancelError();
// The engine's error for a failure of SQLite; the catalog gives tables, columns and indexes their
// declared names.
Error MapFailure(const sqlite::SqliteFailure& failure, const Catalog& catalog);

} // namespace vemra
