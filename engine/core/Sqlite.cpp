// The one place where SQLite result codes become exceptions, and where handles are released.
#include "engine/core/Sqlite.h"

#include "engine/core/Collation.h"

namespace vemra::sqlite {

void Raise(sqlite3* db, int rc) {
    const int extended = db ? sqlite3_extended_errcode(db) : rc;
    const std::string message = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    throw SqliteFailure(rc & 0xff, extended, message);
}

// SQLite counts every allocation under a mutex of its own unless told otherwise before it starts; the
// engine reads none of those counts. Debian's SQLite has no lookaside memory, so a statement's cursors
// and records come from malloc each time it runs: a row with three keys to check takes 13 allocations,
// and counting them was a tenth of its instructions. Where SQLite has started already (another part of
// the process uses it), it goes on counting.
void StopMemoryCounts() {
    static const int once = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    static_cast<void>(once);
}

Database::Database(const std::string& path, int flags) {
    StopMemoryCounts();
    int rc = sqlite3_open_v2(path.c_str(), &db_, flags | SQLITE_OPEN_NOMUTEX, nullptr);
    // Every connection compares text the same way, whatever it is opened for.
    if (rc == SQLITE_OK) rc = RegisterTextRules(db_);
    if (rc != SQLITE_OK) {
        const SqliteFailure failure(rc, rc, db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc));
        sqlite3_close_v2(db_);
        db_ = nullptr;
        throw failure;
    }
    sqlite3_extended_result_codes(db_, 1);
}

Database::~Database() {
    sqlite3_close_v2(db_);
}

Database& Database::operator=(Database&& other) noexcept {
    if (this != &other) {
        sqlite3_close_v2(db_);
        db_ = other.db_;
        other.db_ = nullptr;
    }
    return *this;
}

void Database::Exec(std::string_view sql) {
    const std::string text(sql);
    char* message = nullptr;
    const int rc = sqlite3_exec(db_, text.c_str(), nullptr, nullptr, &message);
    sqlite3_free(message);
    if (rc != SQLITE_OK) Raise(db_, rc);
}

void Configure(sqlite3* db, bool writable, std::int64_t cacheKiB) {
    const std::string sql =
        std::string(writable ? "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; " : "") +
        "PRAGMA foreign_keys=OFF; PRAGMA temp_store=MEMORY; PRAGMA cache_size=-" + std::to_string(cacheKiB);
    Check(db, sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr));
}

Stmt::Stmt(sqlite3* db, std::string_view sql) : db_(db) {
    Check(db_, sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &stmt_, nullptr));
}

bool Stmt::Step() {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    Raise(db_, rc);
}

void Stmt::Reset() {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
}

Stmt& Stmt::Bind(int index, std::int64_t value) {
    Check(db_, sqlite3_bind_int64(stmt_, index, value));
    return *this;
}

Stmt& Stmt::Bind(int index, double value) {
    Check(db_, sqlite3_bind_double(stmt_, index, value));
    return *this;
}

Stmt& Stmt::Bind(int index, std::string_view text) {
    Check(db_, sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT));
    return *this;
}

Stmt& Stmt::BindNull(int index) {
    Check(db_, sqlite3_bind_null(stmt_, index));
    return *this;
}

std::string Stmt::Text(int column) const {
    const auto* text = sqlite3_column_text(stmt_, column);
    return text ? std::string(reinterpret_cast<const char*>(text), sqlite3_column_bytes(stmt_, column))
                : std::string();
}

std::string Quote(std::string_view identifier) {
    std::string result = "\"";
    for (char c : identifier) {
        if (c == '"') result += '"';
        result += c;
    }
    return result + '"';
}

std::string QuoteText(std::string_view text) {
    // SQLite's tokenizer stops at a NUL: such a text is written as its bytes, which read back whole.
    if (text.find('\0') != std::string_view::npos) {
        static constexpr char digits[] = "0123456789ABCDEF";
        std::string result = "(CAST(X'";
        for (const char c : text) {
            result += digits[static_cast<unsigned char>(c) >> 4];
            result += digits[static_cast<unsigned char>(c) & 15];
        }
        return result + "' AS TEXT))";
    }
    std::string result = "'";
    for (char c : text) {
        if (c == '\'') result += '\'';
        result += c;
    }
    return result + '\'';
}

} // namespace vemra::sqlite
