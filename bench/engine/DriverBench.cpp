// The driver against two references on the same 100,000 rows (numeric id, char(30), date, time,
// double): a prepared parameterised insert in one transaction, row by row and as arrays of parameter
// sets, then a full fetch with bound columns (forward-only and static) and with SQLGetData, and 10,000
// prepared point lookups by key. The references are Debian's SQLite ODBC driver through the same
// driver manager and the SQLite C API itself.

#include "bench/ShortRun.h"
#include "bench/engine/OdbcConnection.h"
#include "engine/core/Engine.h"
#include "engine/core/Sqlite.h"
#include "tests/support/TempFolder.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <sqlite3.h>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

const int rowCount = Work(100000, 2000);
constexpr const char* referenceDriver = "/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so";

using Folder = tavrolink::test::TempFolder;

enum Contender { vemraDriver, sqliteDriver };

std::string ConnectionString(Contender contender, const std::filesystem::path& file) {
    if (contender == vemraDriver)
        return "DRIVER={Vemra ASA 6.0};UID=DBA;PWD=WQZ;DATABASE={" + file.string() + "}";
    return std::string("DRIVER=") + referenceDriver + ";Database=" + file.string() + ";";
}

// A database file holding the table, empty or filled, for one contender.
std::unique_ptr<Folder> MakeDatabase(Contender contender, std::filesystem::path& file) {
    auto folder = std::make_unique<Folder>();
    file = folder->Path() / "bench.db";
    if (contender == vemraDriver) {
        Odbc utility("DRIVER={Vemra ASA 6.0};UID=DBA;PWD=WQZ;DBN=utility_db");
        utility.Run(("CREATE DATABASE '" + file.string() + "'").c_str());
    }
    Odbc odbc(ConnectionString(contender, file));
    odbc.Run(
        "CREATE TABLE Bench (id numeric(10) PRIMARY KEY, name char(30), day date, at time, rate double)");
    return folder;
}

void InsertRows(Odbc& odbc) {
    SQLSetConnectAttr(odbc.connection, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF),
                      0);
    SQLHSTMT statement;
    SQLAllocHandle(SQL_HANDLE_STMT, odbc.connection, &statement);
    const char* sql = "INSERT INTO Bench (id, name, day, at, rate) VALUES (?, ?, ?, ?, ?)";
    Check(SQLPrepare(statement, reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql)), SQL_NTS), SQL_HANDLE_STMT,
          statement, "prepare");
    SQLINTEGER id = 0;
    char name[31];
    SQL_DATE_STRUCT day{2024, 1, 1};
    SQL_TIME_STRUCT at{8, 0, 0};
    double rate = 0;
    SQLLEN fixed = 0, text = SQL_NTS;
    SQLBindParameter(statement, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_NUMERIC, 10, 0, &id, 0, &fixed);
    SQLBindParameter(statement, 2, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_CHAR, 30, 0, name, sizeof name, &text);
    SQLBindParameter(statement, 3, SQL_PARAM_INPUT, SQL_C_TYPE_DATE, SQL_TYPE_DATE, 10, 0, &day, 0, &fixed);
    SQLBindParameter(statement, 4, SQL_PARAM_INPUT, SQL_C_TYPE_TIME, SQL_TYPE_TIME, 8, 0, &at, 0, &fixed);
    SQLBindParameter(statement, 5, SQL_PARAM_INPUT, SQL_C_DOUBLE, SQL_DOUBLE, 15, 0, &rate, 0, &fixed);
    for (id = 1; id <= rowCount; ++id) {
        std::snprintf(name, sizeof name, "resource number %d", id);
        day.day = static_cast<SQLUSMALLINT>(1 + id % 28);
        at.minute = static_cast<SQLUSMALLINT>(id % 60);
        rate = id * 0.25;
        Check(SQLExecute(statement), SQL_HANDLE_STMT, statement, "insert");
    }
    SQLFreeHandle(SQL_HANDLE_STMT, statement);
    Check(SQLEndTran(SQL_HANDLE_DBC, odbc.connection, SQL_COMMIT), SQL_HANDLE_DBC, odbc.connection, "commit");
}

// The same rows sent as arrays of parameter sets, column-wise, 1,000 sets an execution.
void InsertRowArrays(Odbc& odbc) {
    constexpr int setCount = 1000;
    SQLSetConnectAttr(odbc.connection, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF),
                      0);
    SQLHSTMT statement;
    SQLAllocHandle(SQL_HANDLE_STMT, odbc.connection, &statement);
    const char* sql = "INSERT INTO Bench (id, name, day, at, rate) VALUES (?, ?, ?, ?, ?)";
    Check(SQLPrepare(statement, reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql)), SQL_NTS), SQL_HANDLE_STMT,
          statement, "prepare");
    std::vector<SQLINTEGER> ids(setCount);
    std::vector<char> names(setCount * 31);
    std::vector<SQL_DATE_STRUCT> days(setCount, SQL_DATE_STRUCT{2024, 1, 1});
    std::vector<SQL_TIME_STRUCT> ats(setCount, SQL_TIME_STRUCT{8, 0, 0});
    std::vector<double> rates(setCount);
    std::vector<SQLLEN> fixed(setCount, 0), texts(setCount, SQL_NTS);
    Check(SQLSetStmtAttr(statement, SQL_ATTR_PARAMSET_SIZE, reinterpret_cast<SQLPOINTER>(setCount), 0),
          SQL_HANDLE_STMT, statement, "paramset size");
    SQLBindParameter(statement, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_NUMERIC, 10, 0, ids.data(), 0,
                     fixed.data());
    SQLBindParameter(statement, 2, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_CHAR, 30, 0, names.data(), 31,
                     texts.data());
    SQLBindParameter(statement, 3, SQL_PARAM_INPUT, SQL_C_TYPE_DATE, SQL_TYPE_DATE, 10, 0, days.data(), 0,
                     fixed.data());
    SQLBindParameter(statement, 4, SQL_PARAM_INPUT, SQL_C_TYPE_TIME, SQL_TYPE_TIME, 8, 0, ats.data(), 0,
                     fixed.data());
    SQLBindParameter(statement, 5, SQL_PARAM_INPUT, SQL_C_DOUBLE, SQL_DOUBLE, 15, 0, rates.data(), 0,
                     fixed.data());
    for (int first = 1; first <= rowCount; first += setCount) {
        for (int set = 0; set < setCount; ++set) {
            const int id = first + set;
            ids[set] = id;
            std::snprintf(&names[set * 31], 31, "resource number %d", id);
            days[set].day = static_cast<SQLUSMALLINT>(1 + id % 28);
            ats[set].minute = static_cast<SQLUSMALLINT>(id % 60);
            rates[set] = id * 0.25;
        }
        Check(SQLExecute(statement), SQL_HANDLE_STMT, statement, "insert");
    }
    SQLFreeHandle(SQL_HANDLE_STMT, statement);
    Check(SQLEndTran(SQL_HANDLE_DBC, odbc.connection, SQL_COMMIT), SQL_HANDLE_DBC, odbc.connection, "commit");
}

void OdbcInsert(benchmark::State& state, Contender contender) {
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::path file;
        auto folder = MakeDatabase(contender, file);
        state.ResumeTiming();
        Odbc odbc(ConnectionString(contender, file));
        InsertRows(odbc);
    }
}

void OdbcInsertArrays(benchmark::State& state, Contender contender) {
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::path file;
        auto folder = MakeDatabase(contender, file);
        state.ResumeTiming();
        Odbc odbc(ConnectionString(contender, file));
        InsertRowArrays(odbc);
    }
}

const int lookupCount = Work(10000, 200);

// The key of lookup number `lookup`: spread over the table.
int LookupKey(int lookup) {
    return 1 + (lookup * 7919) % rowCount;
}

// One run of the lookups through a prepared statement with its parameter and columns bound. Kept out of
// line, as its C API counterpart, so that a profiler (callgrind --toggle-collect) counts the lookups alone.
[[gnu::noinline]] double RunLookups(SQLHSTMT statement, SQLINTEGER& id, const char* name,
                                    const double& rate) {
    double sum = 0;
    for (int lookup = 0; lookup < lookupCount; ++lookup) {
        id = LookupKey(lookup);
        Check(SQLExecute(statement), SQL_HANDLE_STMT, statement, "lookup");
        if (!SQL_SUCCEEDED(SQLFetch(statement))) throw std::runtime_error("row not found");
        SQLFreeStmt(statement, SQL_CLOSE);
        sum += rate + static_cast<double>(name[0]);
    }
    return sum;
}

// 10,000 executions of one prepared lookup by key, each row read through bound columns, in auto-commit
// mode as a client reads by default.
void OdbcLookup(benchmark::State& state, Contender contender) {
    std::filesystem::path file;
    auto folder = MakeDatabase(contender, file);
    {
        Odbc filling(ConnectionString(contender, file));
        InsertRows(filling);
    }
    Odbc odbc(ConnectionString(contender, file));
    SQLHSTMT statement;
    SQLAllocHandle(SQL_HANDLE_STMT, odbc.connection, &statement);
    const char* sql = "SELECT name, rate FROM Bench WHERE id = ?";
    Check(SQLPrepare(statement, reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql)), SQL_NTS), SQL_HANDLE_STMT,
          statement, "prepare");
    SQLINTEGER id = 0;
    char name[31];
    double rate = 0;
    SQLLEN fixed = 0, lengths[2] = {};
    SQLBindParameter(statement, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_NUMERIC, 10, 0, &id, 0, &fixed);
    SQLBindCol(statement, 1, SQL_C_CHAR, name, sizeof name, &lengths[0]);
    SQLBindCol(statement, 2, SQL_C_DOUBLE, &rate, 0, &lengths[1]);
    for (auto _ : state)
        benchmark::DoNotOptimize(RunLookups(statement, id, name, rate));
    SQLFreeHandle(SQL_HANDLE_STMT, statement);
}

enum FetchKind { boundForwardOnly, boundStatic, getData };

// One full read of the table through a statement of its own. Out of line, as its C API counterpart, so
// that a profiler counts the reads alone.
[[gnu::noinline]] long FetchAll(SQLHDBC connection, FetchKind kind, double& sum) {
    SQLHSTMT statement;
    SQLAllocHandle(SQL_HANDLE_STMT, connection, &statement);
    if (kind == boundStatic)
        SQLSetStmtAttr(statement, SQL_ATTR_CURSOR_TYPE, reinterpret_cast<SQLPOINTER>(SQL_CURSOR_STATIC), 0);
    SQLINTEGER id = 0;
    char name[31];
    SQL_DATE_STRUCT day{};
    SQL_TIME_STRUCT at{};
    double rate = 0;
    SQLLEN lengths[5] = {};
    if (kind != getData) {
        SQLBindCol(statement, 1, SQL_C_SLONG, &id, 0, &lengths[0]);
        SQLBindCol(statement, 2, SQL_C_CHAR, name, sizeof name, &lengths[1]);
        SQLBindCol(statement, 3, SQL_C_TYPE_DATE, &day, 0, &lengths[2]);
        SQLBindCol(statement, 4, SQL_C_TYPE_TIME, &at, 0, &lengths[3]);
        SQLBindCol(statement, 5, SQL_C_DOUBLE, &rate, 0, &lengths[4]);
    }
    const char* sql = "SELECT id, name, day, at, rate FROM Bench";
    Check(SQLExecDirect(statement, reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql)), SQL_NTS),
          SQL_HANDLE_STMT, statement, "select");
    long rows = 0;
    while (SQL_SUCCEEDED(SQLFetch(statement))) {
        if (kind == getData) {
            SQLGetData(statement, 1, SQL_C_SLONG, &id, 0, &lengths[0]);
            SQLGetData(statement, 2, SQL_C_CHAR, name, sizeof name, &lengths[1]);
            SQLGetData(statement, 3, SQL_C_TYPE_DATE, &day, 0, &lengths[2]);
            SQLGetData(statement, 4, SQL_C_TYPE_TIME, &at, 0, &lengths[3]);
            SQLGetData(statement, 5, SQL_C_DOUBLE, &rate, 0, &lengths[4]);
        }
        sum += rate + id + day.day + at.minute;
        ++rows;
    }
    SQLFreeHandle(SQL_HANDLE_STMT, statement);
    return rows;
}

void OdbcFetch(benchmark::State& state, Contender contender, FetchKind kind) {
    std::filesystem::path file;
    auto folder = MakeDatabase(contender, file);
    {
        Odbc filling(ConnectionString(contender, file));
        InsertRows(filling);
    }
    Odbc odbc(ConnectionString(contender, file));
    for (auto _ : state) {
        double sum = 0;
        if (FetchAll(odbc.connection, kind, sum) != rowCount) state.SkipWithError("wrong row count");
        benchmark::DoNotOptimize(sum);
    }
}

// The SQLite C API with the engine's own storage: dates and times as days since 30 Dec 1899.
void CheckSqlite(int code, sqlite3* db) {
    if (code != SQLITE_OK && code != SQLITE_DONE && code != SQLITE_ROW)
        throw std::runtime_error(sqlite3_errmsg(db));
}

void SqliteInsertRows(sqlite3* db) {
    CheckSqlite(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db);
    sqlite3_stmt* statement = nullptr;
    CheckSqlite(sqlite3_prepare_v2(db, "INSERT INTO Bench (id, name, day, at, rate) VALUES (?, ?, ?, ?, ?)",
                                   -1, &statement, nullptr),
                db);
    char name[31];
    for (int id = 1; id <= rowCount; ++id) {
        std::snprintf(name, sizeof name, "resource number %d", id);
        sqlite3_bind_int64(statement, 1, id);
        sqlite3_bind_text(statement, 2, name, -1, SQLITE_TRANSIENT);
        sqlite3_bind_int64(statement, 3, 45292 + id % 28);
        sqlite3_bind_double(statement, 4, (8 * 60 + id % 60) / 1440.0);
        sqlite3_bind_double(statement, 5, id * 0.25);
        CheckSqlite(sqlite3_step(statement), db);
        sqlite3_reset(statement);
    }
    sqlite3_finalize(statement);
    CheckSqlite(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
}

// The table and file settings the engine makes of the same CREATE TABLE, so that the C API does the
// same work (a NUMERIC key is not SQLite's rowid; the length check runs on every insert). Opened as the
// engine opens its files: without SQLite's own locking, which a connection used by one thread at a time
// does not need and which costs every call, nor its count of the memory it allocates.
sqlite3* SqliteDatabase(const std::filesystem::path& file) {
    sqlite3* db = nullptr;
    vemra::sqlite::StopMemoryCounts();
    sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                    nullptr);
    vemra::sqlite::Configure(db, true, vemra::sqlite::defaultCacheKiB);
    CheckSqlite(
        sqlite3_exec(db,
                     "CREATE TABLE IF NOT EXISTS Bench (id NUMERIC NOT NULL, name TEXT COLLATE NOCASE "
                     "CHECK (length(CAST(name AS BLOB)) <= 30), day INT, at REAL, rate REAL, "
                     "PRIMARY KEY (id))",
                     nullptr, nullptr, nullptr),
        db);
    return db;
}

void SqliteInsert(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        Folder folder;
        state.ResumeTiming();
        sqlite3* db = SqliteDatabase(folder.Path() / "bench.db");
        SqliteInsertRows(db);
        sqlite3_close(db);
    }
}

// The rows written through a connection of their own, closed before the reading one opens, as the
// driver's contenders do: closing checkpoints the log, so the reader starts from the same file.
sqlite3* SqliteFilledDatabase(const std::filesystem::path& file) {
    sqlite3* filling = SqliteDatabase(file);
    SqliteInsertRows(filling);
    sqlite3_close(filling);
    return SqliteDatabase(file);
}

// A text column copied into a client's character buffer as the driver copies it: cut to the buffer,
// terminated.
template <size_t size> void CopyText(sqlite3_stmt* statement, int column, char (&buffer)[size]) {
    const auto* text = sqlite3_column_text(statement, column);
    const auto length =
        std::min<size_t>(static_cast<size_t>(sqlite3_column_bytes(statement, column)), size - 1);
    std::memcpy(buffer, text, length);
    buffer[length] = '\0';
    benchmark::DoNotOptimize(buffer);
}

// What an ODBC client's fetch hands it, made with the C API: the same values in the same kinds of
// buffers (the name copied into its 31 bytes, the date and the time of day as their records, with the
// engine's own arithmetic for days and milliseconds), and the same sum.
[[gnu::noinline]] long SqliteFetchAll(sqlite3* db, double& sum) {
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, "SELECT id, name, day, at, rate FROM Bench", -1, &statement, nullptr);
    long rows = 0;
    char name[31];
    SQL_DATE_STRUCT day{};
    SQL_TIME_STRUCT at{};
    while (sqlite3_step(statement) == SQLITE_ROW) {
        const auto id = static_cast<SQLINTEGER>(sqlite3_column_int64(statement, 0));
        CopyText(statement, 1, name);
        int year = 0, month = 0, dayOfMonth = 0;
        vemra::DecodeDate(static_cast<double>(sqlite3_column_int64(statement, 2)), year, month, dayOfMonth);
        day = {static_cast<SQLSMALLINT>(year), static_cast<SQLUSMALLINT>(month),
               static_cast<SQLUSMALLINT>(dayOfMonth)};
        const std::uint32_t ms = vemra::MillisecondOfDay(sqlite3_column_double(statement, 3));
        at = {static_cast<SQLUSMALLINT>(ms / 3'600'000), static_cast<SQLUSMALLINT>(ms / 60'000 % 60),
              static_cast<SQLUSMALLINT>(ms / 1000 % 60)};
        const double rate = sqlite3_column_double(statement, 4);
        sum += rate + id + day.day + at.minute;
        ++rows;
    }
    sqlite3_finalize(statement);
    return rows;
}

void SqliteFetch(benchmark::State& state) {
    Folder folder;
    sqlite3* db = SqliteFilledDatabase(folder.Path() / "bench.db");
    for (auto _ : state) {
        double sum = 0;
        if (SqliteFetchAll(db, sum) != rowCount) state.SkipWithError("wrong row count");
        benchmark::DoNotOptimize(sum);
    }
    sqlite3_close(db);
}

[[gnu::noinline]] double RunSqliteLookups(sqlite3_stmt* statement) {
    char name[31];
    double sum = 0;
    for (int lookup = 0; lookup < lookupCount; ++lookup) {
        sqlite3_bind_int64(statement, 1, LookupKey(lookup));
        if (sqlite3_step(statement) != SQLITE_ROW) throw std::runtime_error("row not found");
        CopyText(statement, 0, name);
        sum += sqlite3_column_double(statement, 1) + static_cast<double>(name[0]);
        sqlite3_reset(statement);
    }
    return sum;
}

void SqliteLookup(benchmark::State& state) {
    Folder folder;
    sqlite3* db = SqliteFilledDatabase(folder.Path() / "bench.db");
    sqlite3_stmt* statement = nullptr;
    CheckSqlite(sqlite3_prepare_v2(db, "SELECT name, rate FROM Bench WHERE id = ?", -1, &statement, nullptr),
                db);
    for (auto _ : state)
        benchmark::DoNotOptimize(RunSqliteLookups(statement));
    sqlite3_finalize(statement);
    sqlite3_close(db);
}

} // namespace

BENCHMARK_CAPTURE(OdbcInsert, vemra, vemraDriver)->Unit(benchmark::kMillisecond)->Iterations(Runs(3));
BENCHMARK_CAPTURE(OdbcInsert, sqliteodbc, sqliteDriver)->Unit(benchmark::kMillisecond)->Iterations(Runs(3));
BENCHMARK(SqliteInsert)->Unit(benchmark::kMillisecond)->Iterations(Runs(3));
BENCHMARK_CAPTURE(OdbcInsertArrays, vemra, vemraDriver)->Unit(benchmark::kMillisecond)->Iterations(Runs(3));
BENCHMARK_CAPTURE(OdbcInsertArrays, sqliteodbc, sqliteDriver)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(Runs(3));
BENCHMARK_CAPTURE(OdbcFetch, vemra_bound_forward, vemraDriver, boundForwardOnly)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(OdbcFetch, sqliteodbc_bound_forward, sqliteDriver, boundForwardOnly)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(OdbcFetch, vemra_bound_static, vemraDriver, boundStatic)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(OdbcFetch, sqliteodbc_bound_static, sqliteDriver, boundStatic)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(OdbcFetch, vemra_getdata, vemraDriver, getData)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(OdbcFetch, sqliteodbc_getdata, sqliteDriver, getData)->Unit(benchmark::kMillisecond);
BENCHMARK(SqliteFetch)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(OdbcLookup, vemra, vemraDriver)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(OdbcLookup, sqliteodbc, sqliteDriver)->Unit(benchmark::kMillisecond);
BENCHMARK(SqliteLookup)->Unit(benchmark::kMillisecond);
