// How an insert's cost grows with its table: a seven-column table (numeric key, three numeric columns,
// date, time, double) plain, with an index on each of the three numeric columns, and with a foreign key
// on each (the engine's checks and their indexes) to three tables of 1,000 rows. Rows go in through one
// prepared statement in one transaction; the processor time of a row among the last 20,000 is measured
// when the table reaches 20,000, 200,000 and 1,000,000 rows.
//
// Two spreads of the three numbers: `random` scatters each over its 1,000 parents, `roster` writes them
// as the program writes a roster's slots (2,500 rows of one roster, its 50 resources in turn, a few
// allocation types, the roster's four weeks of dates).
//
// Three contenders fill the same schema, each in a file of its own made by the engine and in a case of
// its own (so that one process runs one contender: --benchmark_filter=/engine/): the engine itself, the
// driver through unixODBC, and the SQLite C API running the engine's translation of the insert with the
// engine's file settings. Under callgrind started with --instr-atstart=no only the measured rows are
// counted, so instructions a row can be compared between sizes.
#include "bench/Timing.h"
#include "bench/engine/OdbcConnection.h"
#include "engine/core/Collation.h"
#include "engine/core/Engine.h"
#include "engine/core/Functions.h"
#include "engine/core/Sqlite.h"
#include "tests/support/TempFolder.h"

#include <benchmark/benchmark.h>
#include <functional>
#include <sqlite3.h>
#include <string>
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#endif

namespace {

using namespace vemra;

constexpr int measuredRows = 20000;

enum Kind { plain, indexed, keyed };
enum Spread { scattered, byRoster };
enum Contender { engine, driver, sqliteApi };

// The values of row `id`, the same for every contender.
struct Row {
    Row(int id, Spread spread) : id(id), time((id % 1440) / 1440.0), rate(id * 0.5) {
        if (spread == scattered) {
            a = 1 + (id * 7919) % 1000;
            b = 1 + (id * 104729) % 1000;
            c = 1 + id % 1000;
            day = 45000 + id % 3000;
            return;
        }
        const int slot = (id - 1) % 2500, rosterNumber = (id - 1) / 2500;
        a = 1 + rosterNumber % 1000;
        b = 1 + (rosterNumber * 7 + slot % 50) % 1000;
        c = 1 + slot % 4;
        day = 45000 + rosterNumber * 28 + slot * 28 / 2500;
    }
    int id, a = 0, b = 0, c = 0, day = 0;
    double time, rate;
};

// Callgrind's counting, when the bench runs under it; nothing otherwise.
void StartCounting() {
#ifdef CALLGRIND_START_INSTRUMENTATION
    CALLGRIND_START_INSTRUMENTATION;
#endif
}

void StopCounting() {
#ifdef CALLGRIND_STOP_INSTRUMENTATION
    CALLGRIND_STOP_INSTRUMENTATION;
#endif
}

const char* const insertText = "INSERT INTO T VALUES (?, ?, ?, ?, ?, ?, ?)";

void Run(Connection& connection, const std::string& sql) {
    connection.Prepare(sql)->Execute();
}

// A new file holding the three parent tables and the empty table of the kind; the engine's translation
// of the insert.
std::string MakeFile(const std::string& file, Kind kind) {
    {
        Connection utility;
        utility.Open({"", "DBA", "WQZ", "utility_db", ""});
        utility.ExecuteDirect("CREATE DATABASE '" + file + "'");
    }
    Connection db;
    db.Open({file, "DBA", "WQZ", "", ""});
    db.SetAutoCommit(false);
    for (const char* parent : {"PA", "PB", "PC"}) {
        Run(db, std::string("CREATE TABLE ") + parent +
                    " (id numeric(10) not null, name char(30), primary key (id))");
        auto insert = db.Prepare(std::string("INSERT INTO ") + parent + " VALUES (?, 'parent')");
        for (int id = 1; id <= 1000; ++id) {
            insert->Bind(0, Value::FromInteger(id));
            insert->Execute();
        }
    }
    db.Commit();
    Run(db, "CREATE TABLE T (id numeric(10) not null, a numeric(10), b numeric(10), c numeric(10), d date, "
            "t time, r double, primary key (id))");
    int column = 0;
    for (const char* name : {"a", "b", "c"}) {
        const std::string parent = std::string("P") + static_cast<char>('A' + column++);
        if (kind == indexed) Run(db, std::string("CREATE INDEX ix_") + name + " ON T (" + name + ")");
        if (kind == keyed)
            Run(db, std::string("ALTER TABLE T ADD FOREIGN KEY fk_") + name + " (" + name + ") REFERENCES " +
                        parent + " (id)");
    }
    db.Commit();
    return db.Prepare(insertText)->TranslatedText();
}

// Inserts rows 1 to `rows` through `add` and answers the processor seconds of a row among the last
// `measuredRows`.
double Fill(int rows, Spread spread, const std::function<void(const Row&)>& add) {
    int id = 1;
    for (; id <= rows - measuredRows; ++id)
        add(Row(id, spread));
    StartCounting();
    const double start = ThreadSeconds();
    for (; id <= rows; ++id)
        add(Row(id, spread));
    const double seconds = ThreadSeconds() - start;
    StopCounting();
    return seconds / measuredRows;
}

double ThroughEngine(const std::string& file, int rows, Spread spread) {
    Connection db;
    db.Open({file, "DBA", "WQZ", "", ""});
    db.SetAutoCommit(false);
    auto insert = db.Prepare(insertText);
    const double perRow = Fill(rows, spread, [&](const Row& row) {
        insert->Bind(0, Value::FromInteger(row.id));
        insert->Bind(1, Value::FromInteger(row.a));
        insert->Bind(2, Value::FromInteger(row.b));
        insert->Bind(3, Value::FromInteger(row.c));
        insert->Bind(4, Value::FromDate(row.day));
        insert->Bind(5, Value::FromTime(row.time));
        insert->Bind(6, Value::FromDouble(row.rate));
        insert->Execute();
    });
    db.Commit();
    return perRow;
}

double ThroughDriver(const std::string& file, int rows, Spread spread) {
    Odbc odbc("DRIVER={Vemra ASA 6.0};UID=DBA;PWD=WQZ;DATABASE={" + file + "}");
    SQLSetConnectAttr(odbc.connection, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF),
                      0);
    SQLHSTMT statement;
    SQLAllocHandle(SQL_HANDLE_STMT, odbc.connection, &statement);
    Check(SQLPrepare(statement, reinterpret_cast<SQLCHAR*>(const_cast<char*>(insertText)), SQL_NTS),
          SQL_HANDLE_STMT, statement, "prepare");
    SQLINTEGER id = 0, a = 0, b = 0, c = 0;
    double day = 0, time = 0, rate = 0;
    SQLLEN fixed = 0;
    SQLINTEGER* integers[] = {&id, &a, &b, &c};
    for (SQLUSMALLINT i = 0; i < 4; ++i)
        SQLBindParameter(statement, i + 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_NUMERIC, 10, 0, integers[i], 0,
                         &fixed);
    // Dates and times as the application's day numbers, which the driver takes as doubles.
    SQLBindParameter(statement, 5, SQL_PARAM_INPUT, SQL_C_DOUBLE, SQL_TYPE_DATE, 10, 0, &day, 0, &fixed);
    SQLBindParameter(statement, 6, SQL_PARAM_INPUT, SQL_C_DOUBLE, SQL_TYPE_TIME, 8, 0, &time, 0, &fixed);
    SQLBindParameter(statement, 7, SQL_PARAM_INPUT, SQL_C_DOUBLE, SQL_DOUBLE, 15, 0, &rate, 0, &fixed);
    const double perRow = Fill(rows, spread, [&](const Row& row) {
        id = row.id;
        a = row.a;
        b = row.b;
        c = row.c;
        day = row.day;
        time = row.time;
        rate = row.rate;
        Check(SQLExecute(statement), SQL_HANDLE_STMT, statement, "insert");
    });
    SQLFreeHandle(SQL_HANDLE_STMT, statement);
    Check(SQLEndTran(SQL_HANDLE_DBC, odbc.connection, SQL_COMMIT), SQL_HANDLE_DBC, odbc.connection, "commit");
    return perRow;
}

void CheckSqlite(sqlite3* db, int code) {
    if (code != SQLITE_OK && code != SQLITE_DONE && code != SQLITE_ROW)
        throw std::runtime_error(sqlite3_errmsg(db));
}

// The engine's translation through the C API, on a connection set up as the engine sets up its own.
double ThroughSqlite(const std::string& file, const std::string& translated, int rows, Spread spread) {
    sqlite3* db = nullptr;
    CheckSqlite(db, sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr));
    StatementClock clock;
    RegisterFunctions(db, &clock);
    RegisterTextRules(db);
    sqlite::Configure(db, true, sqlite::defaultCacheKiB);
    CheckSqlite(db, sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr));
    sqlite3_stmt* insert = nullptr;
    CheckSqlite(db, sqlite3_prepare_v2(db, translated.c_str(), -1, &insert, nullptr));
    const double perRow = Fill(rows, spread, [&](const Row& row) {
        sqlite3_bind_int64(insert, 1, row.id);
        sqlite3_bind_int64(insert, 2, row.a);
        sqlite3_bind_int64(insert, 3, row.b);
        sqlite3_bind_int64(insert, 4, row.c);
        sqlite3_bind_int64(insert, 5, row.day);
        sqlite3_bind_double(insert, 6, row.time);
        sqlite3_bind_double(insert, 7, row.rate);
        CheckSqlite(db, sqlite3_step(insert));
        sqlite3_reset(insert);
    });
    sqlite3_finalize(insert);
    CheckSqlite(db, sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr));
    sqlite3_close(db);
    return perRow;
}

void InsertGrowth(benchmark::State& state, Kind kind, Spread spread, Contender contender) {
    const int rows = static_cast<int>(state.range(0));
    double perRow = 0;
    for (auto _ : state) {
        tavrolink::test::TempFolder folder;
        const std::string file = (folder.Path() / "growth.db").string();
        const std::string translated = MakeFile(file, kind);
        switch (contender) {
        case engine:
            perRow = ThroughEngine(file, rows, spread);
            break;
        case driver:
            perRow = ThroughDriver(file, rows, spread);
            break;
        case sqliteApi:
            perRow = ThroughSqlite(file, translated, rows, spread);
            break;
        }
    }
    state.counters["us_per_row"] = perRow * 1e6;
}

const bool registered = [] {
    const std::pair<Kind, const char*> kinds[] = {{plain, "plain"}, {indexed, "indexes"}, {keyed, "keys"}};
    const std::pair<Spread, const char*> spreads[] = {{scattered, "random"}, {byRoster, "roster"}};
    const std::pair<Contender, const char*> contenders[] = {
        {engine, "engine"}, {driver, "driver"}, {sqliteApi, "sqlite"}};
    for (const auto& [kind, kindName] : kinds)
        for (const auto& [spread, spreadName] : spreads)
            for (const auto& [contender, contenderName] : contenders)
                benchmark::RegisterBenchmark(
                    (std::string("InsertGrowth/") + kindName + "/" + spreadName + "/" + contenderName)
                        .c_str(),
                    [kind, spread, contender](benchmark::State& state) {
                        InsertGrowth(state, kind, spread, contender);
                    })
                    ->Arg(20000)
                    ->Arg(200000)
                    ->Arg(1000000)
                    ->Unit(benchmark::kMillisecond)
                    ->Iterations(1)
                    ->Repetitions(3);
    return true;
}();

} // namespace
