// Owners of SQLite handles for the engine (private to engine/core).
// Every result code is checked here and turned into a SqliteFailure, which the connection maps to the
// engine's native errors with the help of its catalog.
#pragma once

#include <cstdint>
#include <sqlite3.h>
#include <stdexcept>
#include <string>
#include <string_view>

namespace vemra::sqlite {

struct SqliteFailure : std::runtime_error {
    SqliteFailure(int code, int extendedCode, const std::string& message)
        : std::runtime_error(message), code(code), extendedCode(extendedCode) {}
    int code;
    int extendedCode;
};

[[noreturn]] void Raise(sqlite3* db, int rc);
inline void Check(sqlite3* db, int rc) {
    if (rc != SQLITE_OK) Raise(db, rc);
}

// One open database handle.
class Database {
public:
    Database() = default;
    Database(const std::string& path, int flags);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;
    Database(Database&& other) noexcept : db_(other.db_) { other.db_ = nullptr; }
    Database& operator=(Database&& other) noexcept;

    sqlite3* Handle() const { return db_; }
    explicit operator bool() const { return db_ != nullptr; }
    // Runs SQL without results (several statements allowed): only for the engine's own texts.
    void Exec(std::string_view sql);

private:
    sqlite3* db_ = nullptr;
};

// One prepared SQLite statement.
class Stmt {
public:
    Stmt(sqlite3* db, std::string_view sql);
    ~Stmt() { sqlite3_finalize(stmt_); }
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;

    sqlite3_stmt* Handle() const { return stmt_; }
    // True while a row is there.
    bool Step();
    void Reset();
    Stmt& Bind(int index, std::int64_t value);
    Stmt& Bind(int index, double value);
    Stmt& Bind(int index, std::string_view text);
    Stmt& BindNull(int index);
    std::int64_t Integer(int column) const { return sqlite3_column_int64(stmt_, column); }
    double Real(int column) const { return sqlite3_column_double(stmt_, column); }
    std::string Text(int column) const;
    bool IsNull(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }

private:
    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
};

// The page cache of a connection, in KiB, unless its start line gives one: it holds the pages a
// transaction of a million rows keeps changing in a table with a few indexes, so that they are not
// written out and read back before the commit. SQLite takes the room only as pages come.
inline constexpr std::int64_t defaultCacheKiB = 64 * 1024;

// What the engine sets on every connection to a file: the journal in WAL mode with full syncs (when it
// may write), SQLite's own foreign keys off (the engine's are triggers), the page cache, and temporary
// data in memory, so that a statement's journal never goes to a file (where each statement of a long
// transaction would write its pages once it had).
void Configure(sqlite3* db, bool writable, std::int64_t cacheKiB);

// Tells SQLite, before it starts in this process, to keep no count of the memory it allocates: the
// engine reads none. Every `Database` calls it; a program that opens SQLite itself as the engine does
// calls it first.
void StopMemoryCounts();

// Quotes an identifier for SQLite: "name" with inner quotes doubled.
std::string Quote(std::string_view identifier);
// Quotes a text literal for SQLite.
std::string QuoteText(std::string_view text);

} // namespace vemra::sqlite
