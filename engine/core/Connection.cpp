// Connections and statements of the engine: one SQLite handle per connection, in WAL mode so that a
// reader sees committed data while another connection writes. Every statement runs inside a savepoint,
// so it is applied whole or not at all; SQLite's failures become the engine's native errors (SqliteErrors.h).
// A transaction that SQLite rolls back at a failed commit is run again from its log, and stays open.
#include "engine/core/Ast.h"
#include "engine/core/Catalog.h"
#include "engine/core/ColumnRead.h"
#include "engine/core/ConnectionState.h"
#include "engine/core/DatabaseFiles.h"
#include "engine/core/Engine.h"
#include "engine/core/Lexer.h"
#include "engine/core/ParameterBinding.h"
#include "engine/core/Schema.h"
#include "engine/core/Sqlite.h"
#include "engine/core/SqliteErrors.h"
#include "engine/core/TransactionLog.h"
#include "engine/core/Transfer.h"
#include "engine/core/Translator.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sqlite3.h>
#include <utility>

namespace vemra {

namespace {

namespace fs = std::filesystem;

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
            BackupDatabase(connection.file, NativePath(backup->folder));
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

} // namespace vemra
