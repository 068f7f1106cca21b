// Opening a connection: the file, read-only where this process may not change it, the page cache from
// the start line, SQLite's settings and hooks, and the login.
#include "engine/core/Catalog.h"
#include "engine/core/Checkpoints.h"
#include "engine/core/ConnectionState.h"
#include "engine/core/Engine.h"
#include "engine/core/Functions.h"
#include "engine/core/Lexer.h"
#include "engine/core/Sqlite.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <sqlite3.h>
#include <string_view>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace vemra {

namespace {

namespace fs = std::filesystem;

// Opens a file this process may not change. SQLite reads a WAL file through a -shm file beside it;
// when the folder cannot take one and no -wal holds changes beyond the file, it is read as it stands.
// (A -wal without a -shm there cannot be read, and is refused rather than ignored.)
sqlite::Database OpenReadOnly(const std::string& file) {
    const fs::path path(file);
    const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
    std::error_code error;
    if (access(folder.c_str(), W_OK) == 0 || fs::exists(file + "-wal", error))
        return sqlite::Database(file, SQLITE_OPEN_READONLY);
    std::string uri = "file:";
    for (const char c : file) {
        if (c == '%' || c == '?' || c == '#') {
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", static_cast<unsigned char>(c));
            uri += escaped;
        } else {
            uri += c;
        }
    }
    return sqlite::Database(uri + "?immutable=1", SQLITE_OPEN_READONLY | SQLITE_OPEN_URI);
}

// Bytes in a unit of a size on the start line (none, K, M or G, either case); 0 for anything else.
std::int64_t UnitBytes(std::string_view unit) {
    if (unit.empty()) return 1;
    if (unit.size() > 1) return 0;
    switch (std::toupper(static_cast<unsigned char>(unit[0]))) {
    case 'K':
        return std::int64_t{1} << 10;
    case 'M':
        return std::int64_t{1} << 20;
    case 'G':
        return std::int64_t{1} << 30;
    default:
        return 0;
    }
}

// The page cache in KiB that the start line gives with the engine's switch -c (`-c 8M`, `-c8m`), else
// the engine's default; the line's other switches mean nothing here. Up to a terabyte.
std::int64_t CacheKiB(std::string_view start) {
    std::vector<std::string_view> words;
    for (std::size_t at = 0; at < start.size();) {
        const std::size_t end = std::min(start.find_first_of(" \t", at), start.size());
        if (end > at) words.push_back(start.substr(at, end - at));
        at = end + 1;
    }
    for (std::size_t i = 0; i < words.size(); ++i) {
        std::string_view size;
        if (words[i] == "-c")
            size = i + 1 < words.size() ? words[i + 1] : std::string_view();
        else if (words[i].size() > 2 && words[i].starts_with("-c") &&
                 std::isdigit(static_cast<unsigned char>(words[i][2])))
            size = words[i].substr(2);
        else
            continue;
        std::int64_t number = 0;
        const auto [end, failure] = std::from_chars(size.data(), size.data() + size.size(), number);
        const std::int64_t unit = UnitBytes(size.substr(static_cast<std::size_t>(end - size.data())));
        if (failure != std::errc() || number < 0 || unit == 0 || number > (std::int64_t{1} << 40) / unit)
            throw Error("08001", native::General,
                        "Unable to start specified database: invalid cache size '" + std::string(size) + "'");
        return std::max<std::int64_t>(number * unit / 1024, 1);
    }
    return sqlite::defaultCacheKiB;
}

} // namespace

void Connection::Open(const ConnectOptions& options) {
    Close();
    if (options.database.empty()) {
        if (!EqualsNoCase(options.dbn, UtilityDatabase))
            throw Error("08001", native::DatabaseNotFound, "Specified database not found");
        // The utility database has the one login of a new database and no file.
        if (!EqualsNoCase(options.uid, "DBA") || !EqualsNoCase(options.pwd, "WQZ"))
            throw Error("28000", native::InvalidLogin, "Invalid user ID or password");
        d->utility = true;
        d->user = "DBA";
        return;
    }
    const std::int64_t cacheKiB = CacheKiB(options.start);
    const std::string file = NativePath(options.database);
    std::error_code error;
    const fs::file_status status = fs::status(file, error);
    if (!fs::exists(status) || fs::is_directory(status))
        throw Error("08001", native::DatabaseNotFound, "Specified database not found");
    // A device or a pipe is never opened: SQLite would read, write or wait on it as on a file.
    if (!fs::is_regular_file(status))
        throw Error("08001", native::NotADatabase,
                    "Unable to start specified database: '" + file + "' is not a regular file");

    sqlite::Database db;
    std::unique_ptr<sqlite::Checkpoints> checkpoints;
    bool readOnly = access(file.c_str(), W_OK) != 0;
    try {
        if (readOnly) {
            db = OpenReadOnly(file);
        } else {
            try {
                db = sqlite::Database(file, SQLITE_OPEN_READWRITE);
            } catch (const sqlite::SqliteFailure& failure) {
                if (failure.code != SQLITE_CANTOPEN && failure.code != SQLITE_READONLY &&
                    failure.code != SQLITE_PERM)
                    throw;
                db = OpenReadOnly(file);
                readOnly = true;
            }
        }
        sqlite3* handle = db.Handle();
        sqlite3_db_config(handle, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
        sqlite3_db_config(handle, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
        sqlite3_db_config(handle, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
        sqlite3_db_config(handle, SQLITE_DBCONFIG_ENABLE_TRIGGER, 1, nullptr);
        sqlite3_busy_timeout(handle, 5000);
        // Reading the schema is the first access to the file: a damaged or foreign file fails here.
        if (!Catalog::IsEngineDatabase(handle))
            throw Error("08001", native::NotADatabase,
                        "Unable to start specified database: '" + file +
                            "' is not a database of this engine");
        sqlite::Configure(handle, !readOnly, cacheKiB);
        if (!readOnly) checkpoints = std::make_unique<sqlite::Checkpoints>(handle);
        RegisterFunctions(handle, &d->statementClock);
        sqlite3_commit_hook(
            handle,
            [](void* impl) {
                ++static_cast<Impl*>(impl)->transactionEnds;
                return 0; // the commit goes on
            },
            d.get());
        sqlite3_rollback_hook(
            handle, [](void* impl) { ++static_cast<Impl*>(impl)->transactionEnds; }, d.get());
    } catch (const sqlite::SqliteFailure& failure) {
        if (failure.code == SQLITE_NOTADB || failure.code == SQLITE_CORRUPT)
            throw Error("08001", native::NotADatabase,
                        "Unable to start specified database: '" + file + "' is not a valid database file");
        throw Error("08001", native::General,
                    "Unable to start specified database: " + std::string(failure.what()));
    }

    // The login, read from the file itself so that a login added by another connection is seen.
    try {
        sqlite::Stmt query(db.Handle(),
                           "SELECT name, password FROM vemra_sys_user WHERE name = ?1 COLLATE NOCASE");
        query.Bind(1, options.uid);
        if (!query.Step() || query.Text(1) != Catalog::PasswordDigest(options.pwd))
            throw Error("28000", native::InvalidLogin, "Invalid user ID or password");
        d->user = query.Text(0);
    } catch (const sqlite::SqliteFailure& failure) {
        throw Error("08001", native::General,
                    "Unable to start specified database: " + std::string(failure.what()));
    }
    d->db = std::move(db);
    d->checkpoints = std::move(checkpoints);
    d->file = file;
    d->readOnly = readOnly;
    d->utility = false;
    d->InvalidateCatalog();
}

} // namespace vemra
