// The state of an engine connection, shared by the files that implement Connection and Statement
// (private to engine/core).
#pragma once

#include "engine/core/Catalog.h"
#include "engine/core/Checkpoints.h"
#include "engine/core/Engine.h"
#include "engine/core/Functions.h"
#include "engine/core/Sqlite.h"
#include "engine/core/SqliteErrors.h"
#include "engine/core/TransactionLog.h"
#include "engine/core/Translator.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <sqlite3.h>
#include <string>
#include <vector>

namespace vemra {

inline constexpr const char* UtilityDatabase = "utility_db";

// File names in engine statements may use '\' as the folder separator, as the application writes them.
inline std::string NativePath(std::string path) {
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

struct Connection::Impl {
    sqlite::Database db;
    std::unique_ptr<sqlite::Checkpoints> checkpoints; // of a connection that writes; ends before db closes
    Catalog catalog;
    std::string user;
    std::string file;
    bool utility = false;
    bool readOnly = false;
    bool autoCommit = true;
    int isolation = 2;
    StatementClock statementClock; // what NOW(*) answers while the current statement runs
    TransactionLog log;            // of the open transaction, to run it again after a failed commit
    bool restored = false;         // the open transaction was run again, and stays in memory
    // The user's savepoints, oldest first. One set before the transaction has begun is its start, kept
    // here only: going back to it is rolling back. SQLite (in WAL mode) keeps a copy of every page a
    // savepoint may have to restore in the statement journal, which every later statement then carries
    // and walks; a savepoint at the start needs none of it.
    struct SavepointMark {
        std::string name;
        bool atStart;
    };
    std::vector<SavepointMark> savepoints;

    sqlite3* Handle() const { return db.Handle(); }
    bool InTransaction() const { return db && !sqlite3_get_autocommit(Handle()); }

    // Something of a transaction that may have ended: its log, savepoints, or its being restored.
    bool RemembersTransaction() const { return !log.Empty() || !savepoints.empty() || restored; }
    // The transaction ended (committed, rolled back, or by SQLite after a failure).
    void ForgetTransaction() {
        log.Clear();
        // SQLite's own savepoints ended with the transaction.
        std::erase_if(savepoints, [](const SavepointMark& mark) { return !mark.atStart; });
        if (!restored) return;
        restored = false;
        // A setting for speed and room only: should it fail, the restored one does no harm.
        sqlite3_exec(Handle(), "PRAGMA cache_spill=ON", nullptr, nullptr, nullptr);
    }

    // Undoes the open transaction and forgets it, with the savepoints from `keptSavepoints` on; the
    // catalog is read again. What the transaction did is gone even when SQLite's rollback says otherwise.
    void RollBack(std::size_t keptSavepoints = 0) {
        const bool open = InTransaction();
        ForgetTransaction();
        savepoints.resize(std::min(keptSavepoints, savepoints.size()));
        InvalidateCatalog();
        if (open) Exec("ROLLBACK");
    }

    void RequireOpen() const {
        if (!db && !utility) throw Error("08003", native::General, "Not connected to a database");
    }

    // Kept prepared: the versions are read before every statement that could see a changed catalog.
    std::unique_ptr<sqlite::Stmt> schemaVersion, dataVersion;
    // The file's change count (this connection's commits and others') when the catalog was last
    // checked; none after a statement of this connection that may change the catalog itself.
    std::optional<unsigned> checkedFileVersion;

    unsigned FileVersion() const {
        unsigned version = 0;
        sqlite3_file_control(Handle(), nullptr, SQLITE_FCNTL_DATA_VERSION, &version); // main
        return version;
    }

    void RefreshCatalog() {
        if (!schemaVersion) {
            schemaVersion = std::make_unique<sqlite::Stmt>(Handle(), "PRAGMA schema_version");
            dataVersion = std::make_unique<sqlite::Stmt>(Handle(), "PRAGMA data_version");
        }
        schemaVersion->Step();
        dataVersion->Step();
        const long long schema = schemaVersion->Integer(0), data = dataVersion->Integer(0);
        schemaVersion->Reset();
        dataVersion->Reset();
        catalog.Refresh(Handle(), schema, data);
        checkedFileVersion = FileVersion();
    }

    // True when the snapshot read last holds the catalog as checked: nothing was committed to the file
    // since the check, and this connection changed no catalog since.
    bool CatalogUnchanged() const { return checkedFileVersion && FileVersion() == *checkedFileVersion; }

    // Ends of transactions (commits, rollbacks, SQLite's own after a failure), counted by SQLite's hooks,
    // and the write transaction, as that count plus one, in which the catalog was last found current:
    // until it ends no other connection can commit, so the rows of one transaction ask SQLite nothing.
    std::uint64_t transactionEnds = 0;
    std::uint64_t currentInWrite = 0;

    // The same before a statement reads: only a snapshot this connection holds cannot show another
    // connection's commit to the statement.
    bool CatalogCurrent() {
        if (checkedFileVersion && currentInWrite == transactionEnds + 1) return true;
        // The engine keeps nothing in SQLite's temporary schema, so the connection's state is main's;
        // asked without a name, SQLite compares no schema names.
        const int state = sqlite3_txn_state(Handle(), nullptr);
        if (state == SQLITE_TXN_NONE || !CatalogUnchanged()) return false;
        if (state == SQLITE_TXN_WRITE) currentInWrite = transactionEnds + 1;
        return true;
    }
    void CatalogMayChange() { checkedFileVersion.reset(); }
    // The catalog is read again whatever the versions say (after a rollback, say).
    void InvalidateCatalog() {
        catalog.Invalidate();
        CatalogMayChange();
    }

    Principal CurrentPrincipal() {
        RefreshCatalog();
        Principal principal;
        principal.name = user;
        if (const UserDef* def = catalog.FindUser(user)) {
            principal.name = def->name;
            principal.dba = def->dba;
            principal.resource = def->resource;
        }
        return principal;
    }

    void Exec(const char* sql) {
        try {
            db.Exec(sql);
        } catch (const sqlite::SqliteFailure& failure) {
            throw Failure(failure);
        }
    }

    // The running operation (a prepare, an execution or one step) and what may stop it: a cancel
    // from any thread, or its query timeout.
    std::atomic<bool> cancelled{false};
    unsigned timeoutSeconds = 0; // of the running operation; 0: none
    std::chrono::steady_clock::time_point deadline;
    bool timedOut = false;

    bool PastDeadline() {
        if (timeoutSeconds == 0 || std::chrono::steady_clock::now() < deadline) return false;
        timedOut = true;
        return true;
    }
    Error TimeoutError() const {
        return Error("HYT00", -299,
                     "Timeout expired: the statement ran past its query timeout of " +
                         std::to_string(timeoutSeconds) + " seconds");
    }
    // For the engine's own loops, between the SQLite statements they run.
    void CheckInterrupt() {
        if (cancelled.load(std::memory_order_relaxed)) throw CancelError();
        if (PastDeadline()) throw TimeoutError();
    }
    bool transactionAtStart = false; // of the running operation

    // SQLite's failure as the engine's error; an interruption says which kind it was. SQLite rolls
    // back the whole transaction when it interrupts a write, and the error says so.
    Error Failure(const sqlite::SqliteFailure& failure) {
        if (failure.code != SQLITE_INTERRUPT) return MapFailure(failure, catalog);
        Error error = timedOut ? TimeoutError() : CancelError();
        if (!transactionAtStart || !sqlite3_get_autocommit(Handle())) return error;
        InvalidateCatalog();
        return Error(error.SqlState(), error.NativeCode(),
                     error.Message() + "; the transaction was rolled back");
    }

    // Read committed: until its first write a manual-commit transaction holds no snapshot, so each
    // statement reads what was committed before it began. The first write takes the write lock at
    // once (waiting up to the busy timeout while another connection holds it), so it never meets a
    // stale snapshot. True when it opened the transaction.
    bool BeginWrite() {
        if (!sqlite3_get_autocommit(Handle())) return false;
        Exec(readOnly ? "BEGIN" : "BEGIN IMMEDIATE");
        return true;
    }
    // Repeatable read and serializable keep the snapshot of the transaction's first statement; a
    // write after another connection's commit then fails as a serialization failure.
    void BeginRead() {
        if (!autoCommit && isolation >= 4 && sqlite3_get_autocommit(Handle())) Exec("BEGIN");
    }
};

} // namespace vemra
