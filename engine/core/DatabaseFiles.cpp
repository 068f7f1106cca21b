// CREATE DATABASE and BACKUP: whole files written beside their final names and renamed into place.
#include "engine/core/DatabaseFiles.h"

#include "engine/core/Catalog.h"
#include "engine/core/Engine.h"
#include "engine/core/Sqlite.h"

#include <filesystem>
#include <sqlite3.h>
#include <system_error>

namespace vemra {

namespace fs = std::filesystem;

void CreateDatabaseFile(const std::string& file) {
    std::error_code error;
    if (fs::exists(file, error))
        throw Error("42S01", native::ItemExists, "Item '" + file + "' already exists");
    // A journal left beside a file that is gone belongs to no database; SQLite would replay it into
    // the new one.
    fs::remove(file + "-wal", error);
    fs::remove(file + "-shm", error);
    // Built beside its final name and renamed into place, so a failure leaves no half database.
    const std::string temporary = file + ".creating";
    // SQLITE_OPEN_CREATE also opens a file that exists, so one left by an interrupted attempt has
    // to go first.
    fs::remove(temporary, error);
    try {
        sqlite::Database created(temporary, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        // Set before BEGIN because SQLite cannot switch to or from WAL inside a transaction. The
        // mode is recorded in the file and so survives the rename.
        created.Exec("PRAGMA journal_mode=WAL");
        created.Exec("BEGIN");
        Catalog::Initialise(created.Handle());
        created.Exec("COMMIT");
    } catch (const sqlite::SqliteFailure& failure) {
        // Unwinding has already closed `created`, so no connection holds these files when they are
        // removed.
        fs::remove(temporary, error);
        fs::remove(temporary + "-wal", error);
        fs::remove(temporary + "-shm", error);
        throw Error("08001", native::General, "Cannot create database '" + file + "': " + failure.what());
    }
    // `created` was closed at the end of the try block, which moves the WAL's content into the
    // main file; renaming that one file therefore moves the whole database.
    fs::rename(temporary, file, error);
    if (error) {
        fs::remove(temporary, error);
        throw Error("08001", native::General, "Cannot create database '" + file + "': " + error.message());
    }
}

void BackupDatabase(const std::string& database, const std::string& folder) {
    std::error_code error;
    // A folder that already exists is not an error here.
    fs::create_directories(folder, error);
    if (error)
        throw Error("HY000", native::General, "Cannot create folder '" + folder + "': " + error.message());
    // For example, database "/data/shop.db" and folder "/backup" give "/backup/shop.db".
    const fs::path target = fs::path(folder) / fs::path(database).filename();
    // Compares resolved paths, so "/data/../data" or a symbolic link to the database's folder is
    // recognised too. The weak form accepts a target that does not exist yet.
    if (fs::weakly_canonical(target, error) == fs::weakly_canonical(database, error))
        throw Error("HY000", native::General, "The backup cannot overwrite the database itself");
    const std::string temporary = target.string() + ".backup";
    fs::remove(temporary, error);
    try {
        sqlite::Database source(database, SQLITE_OPEN_READONLY);
        sqlite3_busy_timeout(source.Handle(), 5000);
        {
            sqlite::Database destination(temporary, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
            sqlite3_backup* backup =
                sqlite3_backup_init(destination.Handle(), "main", source.Handle(), "main");
            // SQLite leaves the error of a failed init in the destination connection, not the
            // source.
            if (!backup) sqlite::Raise(destination.Handle(), sqlite3_errcode(destination.Handle()));
            sqlite3_backup_step(backup, -1);
            // Frees the backup object before anything can throw; the destination must not be used
            // or closed while it lives.
            const int rc = sqlite3_backup_finish(backup);
            if (rc != SQLITE_OK) sqlite::Raise(destination.Handle(), rc);
            // The copy is one self-contained file.
            destination.Exec("PRAGMA journal_mode=DELETE");
        }
    } catch (const sqlite::SqliteFailure& failure) {
        fs::remove(temporary, error);
        throw Error("HY000", native::General, "Backup failed: " + std::string(failure.what()));
    }
    // Replaces an earlier backup of the same name, which stays untouched until this point.
    fs::rename(temporary, target, error);
    if (error) {
        fs::remove(temporary, error);
        throw Error("HY000", native::General, "Backup failed: " + error.message());
    }
}

} // namespace vemra
