// Connections and statements of the engine: one SQLite handle per connection, in WAL mode so that a
// reader sees committed data while another connection writes. Every statement runs inside a savepoint,
// so it is applied whole or not at all; SQLite's failures become the engine's native errors (SqliteErrors.h).
// A transaction that SQLite rolls back at a failed commit is run again from its log, and stays open.
#include "engine/core/Ast.h"
#include "engine/core/Catalog.h"
#include "engine/core/Checkpoints.h"
#include "engine/core/ColumnRead.h"
#include "engine/core/Engine.h"
#include "engine/core/Functions.h"
#include "engine/core/Lexer.h"
#include "engine/core/Schema.h"
#include "engine/core/Sqlite.h"
#include "engine/core/SqliteErrors.h"
#include "engine/core/TransactionLog.h"
#include "engine/core/Transfer.h"
#include "engine/core/Translator.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <sqlite3.h>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace vemra {

namespace {

namespace fs = std::filesystem;

constexpr const char* UtilityDatabase = "utility_db";

// File names in engine statements may use '\' as the folder separator, as the application writes them.
std::string NativePath(std::string path) {
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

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

// ---------------------------------------------------------------------------------------------------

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

namespace {

// One operation of a statement, bounded by its query timeout: SQLite checks the clock every thousand
// steps of its program. A cancel that came before the operation began is forgotten.
class Operation {
public:
    // Inline: every row a forward-only cursor steps to makes one.
    [[gnu::always_inline]] Operation(Connection::Impl& connection, unsigned timeoutSeconds)
        : connection_(connection) {
        connection_.cancelled.store(false, std::memory_order_relaxed);
        connection_.timedOut = false;
        connection_.transactionAtStart = connection_.InTransaction();
        connection_.timeoutSeconds = connection_.db ? timeoutSeconds : 0;
        if (connection_.timeoutSeconds == 0) return;
        connection_.deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
        sqlite3_progress_handler(
            connection_.Handle(), 1000,
            [](void* data) { return static_cast<Connection::Impl*>(data)->PastDeadline() ? 1 : 0; },
            &connection_);
    }
    ~Operation() {
        if (connection_.timeoutSeconds) sqlite3_progress_handler(connection_.Handle(), 0, nullptr, nullptr);
        connection_.timeoutSeconds = 0;
    }
    Operation(const Operation&) = delete;
    Operation& operator=(const Operation&) = delete;

private:
    Connection::Impl& connection_;
};

// The write lock of one statement, taken before the statement reads the catalog, so that no other
// connection changes the schema between its translation and its write. In auto-commit mode the
// statement is its own transaction, committed on release. A transaction opened for the statement ends
// with it when it fails, so that no write lock is kept for nothing.
class StatementWrite {
public:
    explicit StatementWrite(Connection::Impl& connection)
        : connection_(connection), began_(connection.BeginWrite()) {}
    ~StatementWrite() {
        if (began_ && !released_) sqlite3_exec(connection_.Handle(), "ROLLBACK", nullptr, nullptr, nullptr);
    }
    StatementWrite(const StatementWrite&) = delete;
    StatementWrite& operator=(const StatementWrite&) = delete;
    // A commit that fails rolls the statement back, so no transaction stays open in auto-commit mode.
    void Release() {
        if (began_ && connection_.autoCommit) connection_.Exec("COMMIT");
        released_ = true;
    }

private:
    Connection::Impl& connection_;
    bool began_;
    bool released_ = false;
};

// Makes one statement atomic: everything it did is undone when it fails.
class StatementSavepoint {
public:
    explicit StatementSavepoint(Connection::Impl& connection) : connection_(connection), write_(connection) {
        connection_.Exec("SAVEPOINT vemra_statement");
    }
    ~StatementSavepoint() {
        if (released_) return;
        sqlite3* db = connection_.Handle();
        sqlite3_exec(db, "ROLLBACK TO vemra_statement", nullptr, nullptr, nullptr);
        sqlite3_exec(db, "RELEASE vemra_statement", nullptr, nullptr, nullptr);
    }
    StatementSavepoint(const StatementSavepoint&) = delete;
    StatementSavepoint& operator=(const StatementSavepoint&) = delete;
    void Release() {
        connection_.Exec("RELEASE vemra_statement");
        released_ = true;
        write_.Release();
    }

private:
    Connection::Impl& connection_;
    StatementWrite write_;
    bool released_ = false;
};

// The conversion of a value (not NULL) of another kind than the marker's, or to a marker of no kind. A
// value `written` into a date, time or timestamp column is refused where it would not read back.
[[gnu::noinline]] void ConvertToOtherKind(const Datum& value, const ParameterInfo& parameter,
                                          Category category, bool written, Value& into) {
    auto dateTime = [&](SqlType type) -> double {
        if (value.kind == Value::Text) {
            const auto days = ParseDateTimeText(value.bytes, type);
            if (!days)
                throw Error("22007", native::Conversion,
                            "Cannot convert '" + std::string(value.bytes) + "' to a " + parameter.typeName);
            return *days;
        }
        return value.AsDouble();
    };
    switch (category) {
    case Category::Integer:
        // A whole number out of an int64's range stays a double rather than wrapping.
        if (value.kind == Value::Double || value.kind == Value::Text) {
            const double number = value.AsDouble();
            return number == std::floor(number) && std::fabs(number) < 9e18
                       ? into.AssignInteger(static_cast<std::int64_t>(number))
                       : into.AssignDouble(number);
        }
        return into.AssignInteger(value.ToValue().AsInteger());
    case Category::Double:
        return into.AssignDouble(value.AsDouble());
    case Category::Text:
        return into.AssignText(value.ToValue().AsText());
    case Category::Date: {
        const double days = dateTime(SqlType::TypeDate);
        return into.AssignDate(written ? CalendarDaysToWrite(days) : days);
    }
    case Category::Time: {
        const double days = value.kind == Value::Date ? 0 : dateTime(SqlType::TypeTime);
        return into.AssignTime(written ? TimeToWrite(days) : days);
    }
    case Category::Timestamp: {
        const double days = dateTime(SqlType::TypeTimestamp);
        return into.AssignTimestamp(written ? CalendarDaysToWrite(days) : days);
    }
    default:
        return into.Assign(value);
    }
}

// A value bound to a marker, converted to the marker's type (of `category`) into the value the statement
// keeps for it, which keeps the room of its text from one execution to the next. Read as a datum, the
// caller's text is copied once, into that value.
inline void ConvertForParameter(const Datum& value, const ParameterInfo& parameter, Category category,
                                bool written, Value& into) {
    // A value of the marker's own kind, as a client binds it most often, needs no conversion.
    switch (value.kind) {
    case Value::Null:
        return into.AssignNull();
    case Value::Integer:
        if (category == Category::Integer) return into.AssignInteger(value.integer);
        break;
    case Value::Double:
        if (category == Category::Double) return into.AssignDouble(value.number);
        break;
    case Value::Text:
        if (category == Category::Text) return into.AssignText(value.bytes);
        break;
    case Value::Date:
        if (category == Category::Date) return into.AssignDate(value.number);
        break;
    case Value::Time:
        if (category == Category::Time) return into.AssignTime(value.number);
        break;
    default:
        break;
    }
    ConvertToOtherKind(value, parameter, category, written, into);
}

// Text and bytes are copied by SQLite unless `kept`: the value then stays as it is until the statement
// has run to its end (a data change is stepped to its end before the values can change).
inline void BindToSqlite(sqlite3* db, sqlite3_stmt* stmt, int position, const Value& value, bool kept) {
    const Datum datum = Datum::Of(value); // its number read in place
    const int size = static_cast<int>(datum.bytes.size());
    int rc = SQLITE_OK;
    switch (datum.kind) {
    case Value::Null:
        rc = sqlite3_bind_null(stmt, position);
        break;
    case Value::Integer:
        rc = sqlite3_bind_int64(stmt, position, datum.integer);
        break;
    case Value::Date:
        // A query's day may be any number (a written one is a calendar day): one no int64 holds (NaN, the
        // infinities, beyond 9.2e18) is bound as the double it is, which SQLite compares as it should (NaN
        // as NULL, as a double's).
        if (datum.number >= -9.2e18 && datum.number <= 9.2e18) {
            rc = sqlite3_bind_int64(stmt, position, static_cast<sqlite3_int64>(datum.number));
            break;
        }
        [[fallthrough]];
    case Value::Double:
    case Value::Time:
    case Value::Timestamp:
        rc = sqlite3_bind_double(stmt, position, datum.number);
        break;
    case Value::Text:
        rc = sqlite3_bind_text(stmt, position, datum.bytes.data(), size,
                               kept ? SQLITE_STATIC : SQLITE_TRANSIENT);
        break;
    case Value::Blob:
        rc = sqlite3_bind_blob(stmt, position, datum.bytes.data(), size,
                               kept ? SQLITE_STATIC : SQLITE_TRANSIENT);
        break;
    }
    sqlite::Check(db, rc);
}

// The exception in flight as the engine's error (running out of memory stays as it is), raised while the
// operation that failed still tells a timeout from a cancel.
[[noreturn]] void RaiseAsError(Connection::Impl& c) {
    try {
        throw;
    } catch (const sqlite::SqliteFailure& failure) {
        throw c.Failure(failure);
    } catch (const Error&) {
        throw;
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& e) {
        throw Error("HY000", native::General, e.what());
    }
}

bool MatchesPattern(std::string_view text, std::string_view pattern) {
    if (pattern.empty()) return true;
    // '%' any run, '_' one character; compared without case.
    std::size_t t = 0, p = 0, starP = std::string_view::npos, starT = 0;
    auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
    while (t < text.size()) {
        if (p < pattern.size() && (pattern[p] == '_' || upper(pattern[p]) == upper(text[t]))) {
            ++t;
            ++p;
        } else if (p < pattern.size() && pattern[p] == '%') {
            starP = p++;
            starT = t;
        } else if (starP != std::string_view::npos) {
            p = starP + 1;
            t = ++starT;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '%')
        ++p;
    return p == pattern.size();
}

// Never 0, never given twice in a process.
std::uint64_t NextColumnsSerial() {
    static std::atomic<std::uint64_t> last{0};
    return ++last;
}

} // namespace

// ---------------------------------------------------------------------------------------------------

struct Statement::Impl {
    Connection::Impl& connection;
    std::string text;
    ast::Script script;
    std::vector<ParameterInfo> parameters;
    std::vector<Category> parameterCategories; // of the parameters
    // Into a date, time or timestamp column; bytes, as every binding reads its own (a bit's place in a
    // vector<bool> cost more than the rest of a binding's fast path).
    std::vector<unsigned char> parameterWritten;
    std::vector<Value> bound; // converted to their types
    // What each marker was bound to as given, and for which execution (counted from 1): converted again
    // when a schema change that execution meets retypes the marker. Text is read where the caller holds
    // it, which it does until that execution has run.
    struct Given {
        Datum value;
        std::uint64_t execution = 0;
    };
    std::vector<Given> given;
    std::uint64_t executions = 0;
    std::vector<ColumnInfo> columns;
    std::vector<Category> categories; // of the columns, as their values are read
    // Of the columns and categories as they are: each translation gives them a new one.
    std::uint64_t columnsSerial = NextColumnsSerial();
    std::optional<Translation> translation; // of a single query or data change
    std::uint64_t translatedGeneration = 0;
    std::unique_ptr<sqlite::Stmt> prepared; // the SQLite form of a single query or data change
    bool cursorOpen = false;
    bool cursorOnRow = false;
    bool firstStepTaken = false; // Execute stepped to the first row; the first Step hands it out
    std::int64_t rowsAffected = -1;
    unsigned timeoutSeconds = 0;                  // bounds each Execute and Step; 0: none
    TransactionLog::Text loggedText;              // the text, shared by the log's entries of its executions
    std::optional<bool> writes;                   // whether it may write, once asked
    std::vector<TransactionLog::Text> loads;      // the files the running execution's LOADs read
    const TransactionLog::Entry* again = nullptr; // the log's entry the running execution repeats

    Impl(Connection::Impl& connection, std::string_view sql) : connection(connection), text(sql) {}

    void RunScript() {
        // Only a single query or change, outside the utility database, keeps a SQLite statement.
        if (prepared &&
            RunPrepared(std::holds_alternative<std::unique_ptr<ast::Select>>(script.statements.front().body)))
            return;
        loads.clear();
        if (script.statements.size() == 1) {
            Run(script.statements.front(), true);
            return;
        }
        // A batch is applied whole or not at all, within the caller's transaction.
        StatementSavepoint batch(connection);
        for (const ast::Statement& statement : script.statements)
            Run(statement, false);
        batch.Release();
    }

    // False for statements that only read the database: queries, unloads and backups.
    static bool MayWrite(const std::vector<ast::Statement>& statements) {
        return std::any_of(statements.begin(), statements.end(), [](const ast::Statement& statement) {
            if (const auto* branches = std::get_if<ast::IfExists>(&statement.body))
                return MayWrite(branches->thenBranch) || MayWrite(branches->elseBranch);
            if (const auto* transfer = std::get_if<ast::TableTransfer>(&statement.body))
                return transfer->load;
            return !std::holds_alternative<std::unique_ptr<ast::Select>>(statement.body) &&
                   !std::holds_alternative<ast::BackupDatabase>(statement.body);
        });
    }

    void CloseCursor() {
        // Only an open cursor leaves its statement stepped: a change is reset when it has run, and a
        // query's step that fails or meets a changed catalog resets it there.
        if (cursorOpen) sqlite3_reset(prepared->Handle());
        cursorOpen = false;
        cursorOnRow = false;
        firstStepTaken = false;
    }

    // Runs an execution or a step within the statement's timeout. Any failure closes the cursor and
    // becomes the engine's error, and a transaction that SQLite rolled back on it is opened again.
    template <class Body> void Guarded(const Body& body) {
        Connection::Impl& c = connection;
        try {
            const Operation operation(c, timeoutSeconds);
            try {
                body();
            } catch (...) {
                CloseCursor();
                RaiseAsError(c);
            }
        } catch (const Error& error) {
            KeepTransaction(c, error);
            throw;
        }
    }

    // Logs a successful execution inside a transaction, for running the transaction again.
    void Log() {
        Connection::Impl& c = connection;
        if (!writes) writes = MayWrite(script.statements);
        if (*writes && c.InTransaction()) {
            if (!loggedText) loggedText = std::make_shared<const std::string>(text);
            c.log.Append(loggedText, bound,
                         c.statementClock.read ? std::optional(c.statementClock.time) : std::nullopt,
                         rowsAffected, loads);
        }
        loads.clear();
    }

    // Opens the transaction SQLite rolled back again, from its log. Until it ends it stays in memory (no
    // cache spill, statement journals in memory), so the disk that failed is not written before the next
    // commit. When the changes cannot be made again, nothing is kept and the failure is raised saying so.
    static void Restore(Connection::Impl& c, const Error& failure) {
        if (c.log.Empty()) return; // nothing was written
        const TransactionLog log = std::move(c.log);
        c.ForgetTransaction();
        c.InvalidateCatalog();
        const Operation operation(c, 0);
        try {
            c.restored = true;
            c.db.Exec("PRAGMA cache_spill=OFF; BEGIN IMMEDIATE");
            log.ForEach([&c](const TransactionLog::Entry& entry) { Replay(c, entry); });
        } catch (...) {
            try {
                c.RollBack();
            } catch (const Error&) {
                // The failure that lost the transaction is the one to report.
            }
            throw Error(failure.SqlState(), failure.NativeCode(),
                        failure.Message() +
                            "; the changes since the last save could not be kept and are lost");
        }
    }

    // SQLite rolls the whole transaction back when its commit fails (but for a busy file), and when a
    // statement fails for want of room or memory or on an I/O error. The transaction is opened again as
    // it was, without the failing statement, which is atomic all the same. (A cancelled write ends its
    // transaction, and its message says so.)
    static void KeepTransaction(Connection::Impl& c, const Error& failure) {
        if (c.transactionAtStart && !c.InTransaction() && failure.SqlState() != "HY008" &&
            failure.SqlState() != "HYT00")
            Restore(c, failure);
    }

    // A logged statement again, with its values, its NOW(*) and its files; it must change as many rows
    // as before.
    static void Replay(Connection::Impl& c, const TransactionLog::Entry& entry) {
        Impl statement(c, *entry.text);
        statement.loggedText = entry.text;
        statement.script = ast::Parse(statement.text);
        statement.parameters.resize(static_cast<std::size_t>(statement.script.parameterCount));
        statement.bound = entry.values;
        statement.again = &entry;
        c.statementClock.time = entry.now.value_or(0);
        c.statementClock.read = entry.now.has_value();
        statement.RunScript();
        if (statement.rowsAffected != entry.rowsAffected)
            throw Error("HY000", native::General, "A statement of the transaction changed other rows");
        statement.Log();
    }

    static bool IsChange(const ast::Statement& statement) {
        return std::holds_alternative<ast::Insert>(statement.body) ||
               std::holds_alternative<ast::Update>(statement.body) ||
               std::holds_alternative<ast::Delete>(statement.body);
    }
    static bool IsQueryOrChange(const ast::Statement& statement) {
        return std::holds_alternative<std::unique_ptr<ast::Select>>(statement.body) || IsChange(statement);
    }

    void Translate(const Principal& principal) {
        const ast::Statement& statement = script.statements.front();
        translation =
            TranslateStatement(statement, text, connection.catalog, principal, script.parameterCount);
        translatedGeneration = connection.catalog.Generation();
        columns = translation->columns;
        categories.clear();
        for (const ColumnInfo& column : columns)
            categories.push_back(CategoryOf(column));
        columnsSerial = NextColumnsSerial();
        for (std::size_t i = 0; i < parameters.size(); ++i)
            if (translation->parameterTyped[i]) parameters[i] = translation->parameters[i];
        const std::vector<Category> before = std::move(parameterCategories);
        const std::vector<unsigned char> writtenBefore = std::exchange(
            parameterWritten, {translation->parameterWritten.begin(), translation->parameterWritten.end()});
        ParametersTyped();
        // Values bound for this execution were converted to the types of before the schema changed.
        for (std::size_t i = 0; i < given.size(); ++i)
            if (parameterCategories[i] != before[i] || (parameterWritten[i] && !writtenBefore[i]))
                ConvertForParameter(given[i].execution == executions ? given[i].value : Datum::Of(bound[i]),
                                    parameters[i], parameterCategories[i], parameterWritten[i], bound[i]);
    }

    // The markers' categories, as every binding converts to them.
    void ParametersTyped() {
        parameterCategories.clear();
        for (const ParameterInfo& parameter : parameters)
            parameterCategories.push_back(CategoryOf(parameter.type, parameter.decimalDigits));
    }

    // The value bound to each SQLite parameter position (from 1); markers are written ?N, N counted
    // from 1 over the whole text.
    static std::vector<std::size_t> ValueIndexes(sqlite::Stmt& stmt) {
        std::vector<std::size_t> indexes(
            static_cast<std::size_t>(sqlite3_bind_parameter_count(stmt.Handle())));
        for (std::size_t position = 1; position <= indexes.size(); ++position) {
            const char* name = sqlite3_bind_parameter_name(stmt.Handle(), static_cast<int>(position));
            indexes[position - 1] = name ? static_cast<std::size_t>(std::atoi(name + 1) - 1) : position - 1;
        }
        return indexes;
    }
    std::vector<std::size_t> preparedIndexes; // of `prepared`, kept with it: read on every execution

    // `kept`: the statement runs to its end before the values change, so SQLite need not copy their
    // text (a query's cursor may outlive them).
    void BindAll(sqlite::Stmt& stmt, const std::vector<std::size_t>& indexes, bool kept) const {
        BindAll(stmt, indexes, bound, kept);
    }
    void BindAll(sqlite::Stmt& stmt, const std::vector<std::size_t>& indexes, const std::vector<Value>& given,
                 bool kept) const {
        sqlite3* db = connection.Handle();
        sqlite3_stmt* handle = stmt.Handle();
        const Value* values = given.data();
        const std::size_t count = given.size();
        int position = 0;
        for (const std::size_t index : indexes) {
            ++position;
            if (index < count) BindToSqlite(db, handle, position, values[index], kept);
        }
    }

    // A statement run to its end at once (a statement of a batch or of IF, a condition). Its markers were
    // bound untyped, before it was translated: their values are converted to the types it gives them.
    std::unique_ptr<sqlite::Stmt> PrepareSqlite(const Translation& t) const {
        auto stmt = std::make_unique<sqlite::Stmt>(connection.Handle(), t.sql);
        std::vector<Value> values = bound;
        for (std::size_t i = 0; i < values.size(); ++i)
            if (t.parameterTyped[i])
                ConvertForParameter(
                    i < given.size() && given[i].execution == executions ? given[i].value
                                                                         : Datum::Of(bound[i]),
                    t.parameters[i], CategoryOf(t.parameters[i].type, t.parameters[i].decimalDigits),
                    t.parameterWritten[i], values[i]);
        BindAll(*stmt, ValueIndexes(*stmt), values, true);
        return stmt;
    }

    // Runs a data change to its end, with the write lock held (StatementWrite). One SQLite statement,
    // its triggers included, is atomic by itself, so it needs no savepoint of ours.
    void RunChange(sqlite::Stmt& stmt) {
        try {
            stmt.Step();
        } catch (...) {
            sqlite3_reset(stmt.Handle());
            throw;
        }
        AddRows(sqlite3_changes64(connection.Handle()));
        sqlite3_reset(stmt.Handle());
    }

    // A single query or change prepared before runs without reading the catalog's versions when its
    // snapshot shows no change since they were read; a query takes its first step for that, as the
    // step opens the snapshot. False, with nothing left behind, when the catalog must be checked.
    bool RunPrepared(bool query) {
        Connection::Impl& c = connection;
        if (translatedGeneration != c.catalog.Generation() || !c.checkedFileVersion) return false;
        // A commit since the check (this connection's own, or one an earlier read saw) is known before
        // the step: a first step that sorts the whole result (a UNION) would be taken for nothing.
        if (query && !c.CatalogUnchanged()) return false;
        // A change takes this way only inside a transaction: it holds the write lock, or takes it at its
        // first write there (a read snapshot alone would let SQLite commit the change at once).
        if (!query && (!c.InTransaction() || !c.CatalogCurrent())) return false;
        // Every marker is bound again, so the values bound before need no clearing; the statement was
        // reset when its cursor closed (Execute closes it first), or when its change ran.
        BindAll(*prepared, preparedIndexes, !query);
        if (!query) {
            RunChange(*prepared);
            return true;
        }
        c.BeginRead();
        bool row = false;
        try {
            row = prepared->Step();
        } catch (const sqlite::SqliteFailure&) {
            // SQLite prepares again after another connection's schema change, and may fail on it.
            prepared->Reset();
            if (c.CatalogUnchanged()) throw;
            return false;
        }
        if (!c.CatalogUnchanged()) {
            prepared->Reset();
            return false;
        }
        cursorOpen = true;
        cursorOnRow = row;
        firstStepTaken = true;
        return true;
    }

    void Run(const ast::Statement& statement, bool keepCursor) {
        Connection::Impl& c = connection;
        if (c.utility) {
            const auto* create = std::get_if<ast::CreateDatabase>(&statement.body);
            if (!create)
                throw Error("42000", native::PermissionDenied,
                            "Permission denied: the utility database accepts only CREATE DATABASE");
            CreateDatabaseFile(NativePath(create->file));
            return;
        }
        // A batch holds the lock already.
        std::optional<StatementWrite> write;
        if (keepCursor && IsChange(statement)) write.emplace(c);
        const Principal principal = c.CurrentPrincipal();
        if (IsQueryOrChange(statement)) {
            const bool query = std::holds_alternative<std::unique_ptr<ast::Select>>(statement.body);
            if (!keepCursor) {
                // A statement of a batch: translated against the schema its predecessors left.
                const Translation local =
                    TranslateStatement(statement, text, c.catalog, principal, script.parameterCount);
                auto stmt = PrepareSqlite(local);
                if (!query) {
                    RunChange(*stmt);
                    return;
                }
                c.BeginRead();
                while (stmt->Step()) {}
                return;
            }
            // A single statement keeps its translation and SQLite statement until the schema changes.
            if (!translation || translatedGeneration != c.catalog.Generation()) {
                prepared.reset();
                Translate(principal);
            }
            if (!prepared) {
                prepared = std::make_unique<sqlite::Stmt>(c.Handle(), translation->sql);
                preparedIndexes = ValueIndexes(*prepared);
            } else {
                sqlite3_reset(prepared->Handle());
            }
            BindAll(*prepared, preparedIndexes, !query);
            if (!query) {
                RunChange(*prepared);
                write->Release();
                return;
            }
            c.BeginRead();
            cursorOpen = true;
            return;
        }
        // Schema, logins, savepoints, loads: whatever this connection does now may change its catalog.
        c.CatalogMayChange();
        if (const auto* savepoint = std::get_if<ast::Savepoint>(&statement.body)) {
            // A batch releases its own savepoint at its end, and with it any set inside it.
            if (!keepCursor)
                throw Error("0A000", native::General, "A savepoint statement cannot be part of a batch");
            RunSavepoint(*savepoint);
            return;
        }
        if (const auto* backup = std::get_if<ast::BackupDatabase>(&statement.body)) {
            if (!principal.dba)
                throw Error("42000", native::PermissionDenied,
                            "Permission denied: you do not have DBA authority");
            Backup(NativePath(backup->folder));
            return;
        }
        if (std::holds_alternative<ast::CreateDatabase>(statement.body))
            throw Error("42000", native::PermissionDenied,
                        "Permission denied: CREATE DATABASE runs on the utility database");
        if (c.readOnly && !std::get_if<ast::TableTransfer>(&statement.body))
            throw Error("HY000", native::ReadOnly, "Modifications not permitted for read-only database");

        // An index the table already has is refused at once, not after waiting for another writer.
        if (const auto* index = std::get_if<ast::CreateIndex>(&statement.body))
            schema::CheckNewIndex(c.catalog, principal, *index);
        StatementSavepoint savepoint(c);
        sqlite3* db = c.Handle();
        std::visit(
            [&](const auto& body) {
                using T = std::decay_t<decltype(body)>;
                if constexpr (std::is_same_v<T, ast::CreateTable>) {
                    schema::CreateTable(db, c.catalog, principal, body);
                } else if constexpr (std::is_same_v<T, ast::AlterTable>) {
                    schema::AlterTable(db, c.catalog, principal, body);
                } else if constexpr (std::is_same_v<T, ast::CreateIndex>) {
                    schema::CreateIndex(db, c.catalog, principal, body);
                } else if constexpr (std::is_same_v<T, ast::CreateView>) {
                    schema::CreateView(db, c.catalog, principal, body, text);
                } else if constexpr (std::is_same_v<T, ast::Drop>) {
                    schema::Drop(db, c.catalog, principal, body);
                } else if constexpr (std::is_same_v<T, ast::Grant>) {
                    schema::Grant(db, c.catalog, principal, body);
                    c.InvalidateCatalog();
                } else if constexpr (std::is_same_v<T, ast::AddLogin>) {
                    schema::AddLogin(db, c.catalog, principal, LoginArgument(*body.user),
                                     LoginArgument(*body.password));
                    c.InvalidateCatalog();
                } else if constexpr (std::is_same_v<T, ast::TableTransfer>) {
                    const TableDef& table = ResolveTable(body.table, c.catalog, principal);
                    if (table.kind != TableKind::Table) RaiseTableNotFound(body.table.name);
                    if (body.load) {
                        if (c.readOnly)
                            throw Error("HY000", native::ReadOnly,
                                        "Modifications not permitted for read-only database");
                        // What the file held when the statement first ran, should it run again.
                        const std::string file = NativePath(body.file);
                        const auto checkInterrupt = [&c] { c.CheckInterrupt(); };
                        loads.push_back(again && loads.size() < again->loads.size()
                                            ? again->loads[loads.size()]
                                            : std::make_shared<const std::string>(
                                                  transfer::ReadLoadFile(file, checkInterrupt)));
                        AddRows(transfer::Load(db, c.catalog, table, file, *loads.back(), body.options,
                                               checkInterrupt));
                    } else {
                        AddRows(transfer::Unload(db, c.catalog, table, NativePath(body.file), body.options));
                    }
                } else if constexpr (std::is_same_v<T, ast::IfExists>) {
                    Translation condition =
                        TranslateQuery(*body.condition, text, c.catalog, principal, script.parameterCount);
                    bool exists = false;
                    {
                        auto stmt = PrepareSqlite(condition);
                        exists = stmt->Step();
                    }
                    for (const ast::Statement& inner :
                         exists != body.negated ? body.thenBranch : body.elseBranch)
                        Run(inner, false);
                } else {
                    throw Error("HY000", native::General, "Statement not supported here");
                }
            },
            statement.body);
        savepoint.Release();
    }

    // Savepoints mark parts of a manual-commit transaction. In auto-commit mode the commit after the
    // statement would end a savepoint at once, so none is kept and naming one later finds nothing.
    void RunSavepoint(const ast::Savepoint& savepoint) {
        Connection::Impl& c = connection;
        std::vector<Connection::Impl::SavepointMark>& marks = c.savepoints;
        if (savepoint.action == ast::Savepoint::Set) {
            if (c.autoCommit) return;
            const bool atStart = !c.InTransaction();
            if (!atStart) RunSqliteSavepoint("SAVEPOINT ", savepoint.name);
            marks.push_back({savepoint.name, atStart});
            return;
        }
        // As in SQLite, a name means the latest savepoint of that name.
        const auto latest = std::find_if(marks.rbegin(), marks.rend(), [&](const auto& mark) {
            return EqualsNoCase(mark.name, savepoint.name);
        });
        if (latest == marks.rend())
            throw Error("3B001", -220, "Savepoint '" + savepoint.name + "' not found");
        const auto index = static_cast<std::size_t>(marks.rend() - latest) - 1;
        if (savepoint.action == ast::Savepoint::RollbackTo) {
            // Schema changes made after the savepoint are undone with the rows.
            if (marks[index].atStart) {
                c.RollBack(index + 1);
                return;
            }
            RunSqliteSavepoint("ROLLBACK TO ", savepoint.name);
            marks.resize(index + 1);
            c.InvalidateCatalog();
            return;
        }
        // A release ends the later savepoints as well: SQLite's own ones are released newest first, so
        // that a name set twice meets the right one.
        for (std::size_t later = marks.size(); later-- > index;)
            if (!marks[later].atStart) RunSqliteSavepoint("RELEASE ", marks[later].name);
        marks.resize(index);
    }

    void RunSqliteSavepoint(const char* verb, const std::string& userName) {
        // Quoted and prefixed, so that no name meets the engine's own savepoint.
        std::string sql = std::string(verb) + "\"vemra_user_";
        for (const char ch : userName)
            sql += ch == '"' ? std::string(2, ch) : std::string(1, ch);
        sql += '"';
        connection.Exec(sql.c_str());
    }

    std::string LoginArgument(const ast::Expr& expr) const {
        if (expr.kind == ast::ExprKind::Parameter) {
            const auto index = static_cast<std::size_t>(expr.parameterIndex);
            return index < bound.size() ? bound[index].AsText() : std::string();
        }
        return expr.literal.AsText();
    }

    void AddRows(std::int64_t rows) { rowsAffected = rowsAffected < 0 ? rows : rowsAffected + rows; }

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
        fs::remove(temporary, error);
        try {
            sqlite::Database created(temporary, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
            created.Exec("PRAGMA journal_mode=WAL");
            created.Exec("BEGIN");
            Catalog::Initialise(created.Handle());
            created.Exec("COMMIT");
        } catch (const sqlite::SqliteFailure& failure) {
            fs::remove(temporary, error);
            fs::remove(temporary + "-wal", error);
            fs::remove(temporary + "-shm", error);
            throw Error("08001", native::General, "Cannot create database '" + file + "': " + failure.what());
        }
        fs::rename(temporary, file, error);
        if (error) {
            fs::remove(temporary, error);
            throw Error("08001", native::General,
                        "Cannot create database '" + file + "': " + error.message());
        }
    }

    // A copy of what is committed, read through a connection of its own so that this connection's
    // open transaction stays out of it.
    void Backup(const std::string& folder) {
        std::error_code error;
        fs::create_directories(folder, error);
        if (error)
            throw Error("HY000", native::General,
                        "Cannot create folder '" + folder + "': " + error.message());
        const fs::path target = fs::path(folder) / fs::path(connection.file).filename();
        if (fs::weakly_canonical(target, error) == fs::weakly_canonical(connection.file, error))
            throw Error("HY000", native::General, "The backup cannot overwrite the database itself");
        const std::string temporary = target.string() + ".backup";
        fs::remove(temporary, error);
        try {
            sqlite::Database source(connection.file, SQLITE_OPEN_READONLY);
            sqlite3_busy_timeout(source.Handle(), 5000);
            {
                sqlite::Database destination(temporary, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
                sqlite3_backup* backup =
                    sqlite3_backup_init(destination.Handle(), "main", source.Handle(), "main");
                if (!backup) sqlite::Raise(destination.Handle(), sqlite3_errcode(destination.Handle()));
                sqlite3_backup_step(backup, -1);
                const int rc = sqlite3_backup_finish(backup);
                if (rc != SQLITE_OK) sqlite::Raise(destination.Handle(), rc);
                // The copy is one self-contained file.
                destination.Exec("PRAGMA journal_mode=DELETE");
            }
        } catch (const sqlite::SqliteFailure& failure) {
            fs::remove(temporary, error);
            throw Error("HY000", native::General, "Backup failed: " + std::string(failure.what()));
        }
        fs::rename(temporary, target, error);
        if (error) {
            fs::remove(temporary, error);
            throw Error("HY000", native::General, "Backup failed: " + error.message());
        }
    }
};

Statement::Statement(std::unique_ptr<Impl> impl) : d(std::move(impl)) {}
Statement::~Statement() = default;

const std::vector<ParameterInfo>& Statement::Parameters() const {
    return d->parameters;
}

void Statement::Bind(std::size_t index, const Value& value) {
    Bind(index, Datum::Of(value));
    // The value need not outlive the call: should the marker be retyped, its converted form is read.
    d->given[index].execution = 0;
}

void Statement::Bind(std::size_t index, const Datum& value) {
    if (index >= d->parameters.size())
        throw Error("07009", native::General, "Invalid parameter number " + std::to_string(index + 1));
    ConvertForParameter(value, d->parameters[index], d->parameterCategories[index],
                        d->parameterWritten[index], d->bound[index]);
    d->given[index] = {value, d->executions + 1};
}

void Statement::Execute() {
    ++d->executions;
    d->CloseCursor();
    d->rowsAffected = -1;
    Connection::Impl& c = d->connection;
    c.RequireOpen();
    c.statementClock.read = false;
    if (c.RemembersTransaction() && !c.InTransaction()) c.ForgetTransaction();
    d->Guarded([this] { d->RunScript(); });
    if (d->writes != false) d->Log(); // a statement known to only read logs nothing
}

const std::vector<ColumnInfo>& Statement::Columns() const {
    return d->columns;
}

bool Statement::Step() {
    if (!d->cursorOpen) return false;
    if (d->firstStepTaken) {
        d->firstStepTaken = false;
        if (!d->cursorOnRow) CloseCursor();
        return d->cursorOnRow;
    }
    d->Guarded([this] { d->cursorOnRow = d->prepared->Step(); });
    if (!d->cursorOnRow) CloseCursor();
    return d->cursorOnRow;
}

std::int64_t Statement::StepThrough(std::int64_t limit, RowVisit visit, void* context) {
    if (!d->cursorOpen) return 0;
    sqlite3_stmt* stmt = d->prepared->Handle();
    std::int64_t rows = 0;
    if (d->firstStepTaken) {
        d->firstStepTaken = false;
        if (!d->cursorOnRow) {
            CloseCursor();
            return 0;
        }
        visit(context, stmt);
        rows = 1;
    }
    if (rows == limit && limit != 0) return rows;
    d->Guarded([&] {
        while ((d->cursorOnRow = d->prepared->Step())) {
            visit(context, stmt);
            if (++rows == limit) break;
        }
    });
    if (!d->cursorOnRow) CloseCursor();
    return rows;
}

Value Statement::Column(std::size_t index) const {
    Value value;
    ReadColumn(index, value);
    return value;
}

void Statement::ReadColumn(std::size_t index, Value& into) const {
    if (!d->cursorOpen || !d->cursorOnRow)
        throw Error("24000", native::General, "Invalid cursor state: no current row");
    if (index >= d->columns.size())
        throw Error("07009", native::General, "Invalid column number " + std::to_string(index + 1));
    Datum cell;
    ReadSqliteColumn(d->prepared->Handle(), static_cast<int>(index), d->categories[index], cell);
    into.Assign(cell);
}

const std::vector<Category>& Statement::Categories() const {
    return d->categories;
}

std::uint64_t Statement::ColumnsSerial() const {
    return d->columnsSerial;
}

sqlite3_stmt* Statement::CurrentRow() const {
    return d->prepared->Handle();
}

std::int64_t Statement::RowsAffected() const {
    return d->rowsAffected;
}

void Statement::SetTimeout(unsigned seconds) {
    d->timeoutSeconds = seconds;
}

void Statement::CloseCursor() {
    d->CloseCursor();
}

std::string Statement::TranslatedText() const {
    return d->translation ? d->translation->sql : std::string();
}

// ---------------------------------------------------------------------------------------------------

Connection::Connection() : d(std::make_unique<Impl>()) {}

Connection::~Connection() {
    Close();
}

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

void Connection::Close() {
    if (d->InTransaction()) sqlite3_exec(d->db.Handle(), "ROLLBACK", nullptr, nullptr, nullptr);
    d->log.Clear();
    d->savepoints.clear();
    d->restored = false;
    d->schemaVersion.reset();
    d->dataVersion.reset();
    d->checkpoints.reset();
    d->db = sqlite::Database();
    d->utility = false;
    d->user.clear();
    d->file.clear();
    d->readOnly = false;
    d->autoCommit = true;
}

bool Connection::IsOpen() const {
    return d->utility || static_cast<bool>(d->db);
}
bool Connection::IsUtility() const {
    return d->utility;
}
const std::string& Connection::UserName() const {
    return d->user;
}
bool Connection::IsReadOnly() const {
    return d->readOnly;
}

std::string Connection::DatabaseName() const {
    if (d->utility) return UtilityDatabase;
    return fs::path(d->file).stem().string();
}

std::unique_ptr<Statement> Connection::Prepare(std::string_view sql, unsigned timeoutSeconds) {
    d->RequireOpen();
    const Operation operation(*d, timeoutSeconds);
    auto impl = std::make_unique<Statement::Impl>(*d, sql);
    impl->timeoutSeconds = timeoutSeconds;
    impl->script = ast::Parse(sql);
    d->CheckInterrupt();
    impl->parameters.resize(static_cast<std::size_t>(impl->script.parameterCount));
    impl->ParametersTyped();
    impl->parameterWritten.resize(impl->parameters.size());
    impl->bound.resize(impl->parameters.size());
    impl->given.resize(impl->parameters.size());
    if (!d->utility && impl->script.statements.size() == 1 &&
        impl->IsQueryOrChange(impl->script.statements.front())) {
        try {
            impl->Translate(d->CurrentPrincipal());
        } catch (const sqlite::SqliteFailure& failure) {
            throw d->Failure(failure);
        }
        d->CheckInterrupt();
    }
    return std::unique_ptr<Statement>(new Statement(std::move(impl)));
}

std::unique_ptr<Statement> Connection::ExecuteDirect(std::string_view sql) {
    auto statement = Prepare(sql);
    statement->Execute();
    return statement;
}

void Connection::SetAutoCommit(bool on) {
    if (on && !d->autoCommit) Commit();
    d->autoCommit = on;
}

bool Connection::GetAutoCommit() const {
    return d->autoCommit;
}

bool Connection::InTransaction() const {
    return d->InTransaction();
}

void Connection::Commit() {
    if (InTransaction()) {
        const Operation operation(*d, 0);
        try {
            d->db.Exec("COMMIT");
        } catch (const sqlite::SqliteFailure& failure) {
            const Error error = d->Failure(failure);
            Statement::Impl::KeepTransaction(*d, error);
            throw error;
        }
    }
    d->ForgetTransaction();
    d->savepoints.clear();
}

void Connection::Rollback() {
    d->RollBack();
}

void Connection::SetIsolation(int level) {
    if (level != 1 && level != 2 && level != 4 && level != 8)
        throw Error("HY024", native::General, "Invalid isolation level " + std::to_string(level));
    d->isolation = level;
}

int Connection::GetIsolation() const {
    return d->isolation;
}

void Connection::Interrupt() {
    d->cancelled.store(true, std::memory_order_relaxed);
    if (d->db) sqlite3_interrupt(d->db.Handle());
}

// ---- catalog answers

std::vector<TableEntry> Connection::Tables(std::string_view ownerPattern, std::string_view namePattern,
                                           bool tables, bool views) const {
    std::vector<TableEntry> result;
    if (!d->db) return result;
    const Principal principal = d->CurrentPrincipal();
    for (const auto& [key, table] : d->catalog.Tables()) {
        if (table.kind == TableKind::Table ? !tables : !views) continue;
        if (!MatchesPattern(table.owner, ownerPattern) || !MatchesPattern(table.name, namePattern)) continue;
        if (!principal.dba && !EqualsNoCase(table.owner, principal.name)) continue;
        result.push_back({table.owner, table.name, table.kind});
    }
    std::sort(result.begin(), result.end(), [](const TableEntry& a, const TableEntry& b) {
        if (a.kind != b.kind) return a.kind == TableKind::Table;
        if (!EqualsNoCase(a.owner, b.owner)) return ToUpper(a.owner) < ToUpper(b.owner);
        return ToUpper(a.name) < ToUpper(b.name);
    });
    return result;
}

std::vector<ColumnEntry> Connection::Columns(std::string_view ownerPattern, std::string_view tablePattern,
                                             std::string_view columnPattern) const {
    std::vector<ColumnEntry> result;
    for (const TableEntry& entry : Tables(ownerPattern, tablePattern)) {
        const TableDef* table = d->catalog.FindTable(entry.name);
        for (const ColumnDef& column : table->columns) {
            if (!MatchesPattern(column.name, columnPattern)) continue;
            result.push_back({table->owner, table->name, column.info, column.ordinal, column.defaultText});
        }
    }
    return result;
}

std::vector<std::string> Connection::PrimaryKey(std::string_view owner, std::string_view table) const {
    for (const TableEntry& entry : Tables(owner, table, true, false))
        if (EqualsNoCase(entry.name, table))
            if (const IndexDef* index = d->catalog.PrimaryKeyOf(entry.name)) return index->columns;
    return {};
}

std::vector<IndexEntry> Connection::Indexes(std::string_view owner, std::string_view table,
                                            bool uniqueOnly) const {
    std::vector<IndexEntry> result;
    for (const TableEntry& entry : Tables(owner, table, true, false)) {
        if (!EqualsNoCase(entry.name, table)) continue;
        for (const IndexDef* index : d->catalog.IndexesOf(entry.name)) {
            if (uniqueOnly && !index->unique) continue;
            result.push_back(
                {entry.owner, entry.name, index->name, index->unique, index->primary, index->columns});
        }
    }
    return result;
}

std::vector<ForeignKeyEntry> Connection::ForeignKeys(std::string_view referencedOwner,
                                                     std::string_view referencedTable, std::string_view owner,
                                                     std::string_view table) const {
    std::vector<ForeignKeyEntry> result;
    if (!d->db) return result;
    const Principal principal = d->CurrentPrincipal();
    for (const ForeignKeyDef& key : d->catalog.ForeignKeys()) {
        const TableDef* child = d->catalog.FindTable(key.table);
        const TableDef* parent = d->catalog.FindTable(key.referencedTable);
        if (!child || !parent) continue;
        if (!referencedTable.empty() && !EqualsNoCase(parent->name, referencedTable)) continue;
        if (!referencedOwner.empty() && !EqualsNoCase(parent->owner, referencedOwner)) continue;
        if (!table.empty() && !EqualsNoCase(child->name, table)) continue;
        if (!owner.empty() && !EqualsNoCase(child->owner, owner)) continue;
        if (!principal.dba && !EqualsNoCase(child->owner, principal.name)) continue;
        result.push_back({key.name, child->owner, child->name, key.columns, parent->owner, parent->name,
                          key.referencedColumns, key.onUpdate, key.onDelete});
    }
    return result;
}

const std::vector<TypeInfoEntry>& Connection::TypeInfo() {
    static const std::vector<TypeInfoEntry> types = {
        {"long binary", SqlType::LongVarBinary, 2147483647, "0x", "", "", false, false, 0, 0},
        {"long varchar", SqlType::LongVarChar, 2147483647, "'", "'", "", false, false, 0, 0},
        {"char", SqlType::Char, 32767, "'", "'", "max length", false, false, 0, 0},
        {"numeric", SqlType::Numeric, 127, "", "", "precision,scale", false, false, 0, 127},
        {"integer", SqlType::Integer, 10, "", "", "", false, false, 0, 0},
        {"double", SqlType::Double, 15, "", "", "", false, false, 0, 0},
        {"varchar", SqlType::VarChar, 32767, "'", "'", "max length", false, false, 0, 0},
        {"date", SqlType::TypeDate, 10, "'", "'", "", false, false, 0, 0},
        {"time", SqlType::TypeTime, 8, "'", "'", "", false, false, 0, 0},
        {"timestamp", SqlType::TypeTimestamp, 23, "'", "'", "", false, false, 3, 3},
    };
    return types;
}

} // namespace vemra
