// How an insert's cost grows with its table: a seven-column table (numeric key, three numeric columns,
// date, time, double) plain, with an index on each of the three numeric columns, and with a foreign key
// on each (the engine's checks and their indexes) to three tables of 1,000 rows. Rows go in through one
// prepared statement in one transaction; the processor time of a row among the last 20,000 is measured
// when the table reaches 20,000, 200,000 and 1,000,000 rows. `slots` fills the program's slot table
// (thirteen columns, six foreign keys, three query indexes) the same way.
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
#include "bench/ShortRun.h"
#include "bench/Timing.h"
#include "bench/engine/OdbcConnection.h"
#include "engine/core/Collation.h"
#include "engine/core/Engine.h"
#include "engine/core/Functions.h"
#include "engine/core/Sqlite.h"
#include "tests/support/TempFolder.h"

#include <benchmark/benchmark.h>
#include <cstdint>
#include <functional>
#include <optional>
#include <sqlite3.h>
#include <string>
#include <vector>
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#endif

namespace {

using namespace vemra;

const int measuredRows = Work(20000, 200);

enum Kind { plain, indexed, keyed, slots };
enum Spread { scattered, byRoster };
enum Contender { engine, driver, sqliteApi };

// How a column's values are bound: whole numbers, the application's day numbers of dates and times,
// doubles.
enum class Type { Integer, Date, Time, Real };

// The numbers a row binds, in the insert's marker order; none for NULL.
using Row = std::vector<std::optional<double>>;

// The three numbers of row `id` that refer to parents (1 to 1,000), and its day.
struct Spreads {
    Spreads(int id, Spread spread) {
        if (spread == scattered) {
            // In 64 bits: id * 104729 passes an int's range at some 20,000 rows.
            a = static_cast<int>(1 + (std::int64_t{id} * 7919) % 1000);
            b = static_cast<int>(1 + (std::int64_t{id} * 104729) % 1000);
            c = 1 + id % 1000;
            day = 45000 + id % 3000;
            return;
        }
        slot = (id - 1) % 2500;
        const int rosterNumber = (id - 1) / 2500;
        a = 1 + rosterNumber % 1000;
        b = 1 + (rosterNumber * 7 + slot % 50) % 1000;
        c = 1 + slot % 4;
        day = 45000 + rosterNumber * 28 + slot * 28 / 2500;
    }
    int a = 0, b = 0, c = 0, day = 0, slot = 0;
};

// A table to fill: its parents (tables of 1,000 rows), the statements that make it, the insert, and the
// values of row `id`, the same for every contender.
struct Shape {
    std::vector<std::string> parents;
    std::vector<std::string> make;
    std::string insert;
    std::vector<Type> types;
    std::function<Row(int id, Spread)> row;
};

// A seven-column table (numeric key, three numeric columns, date, time, double); with an index or a
// foreign key on each numeric column.
Shape SevenColumns(Kind kind) {
    Shape shape;
    shape.parents = {"PA", "PB", "PC"};
    shape.make = {"CREATE TABLE T (id numeric(10) not null, a numeric(10), b numeric(10), c numeric(10), "
                  "d date, t time, r double, primary key (id))"};
    int column = 0;
    for (const char* name : {"a", "b", "c"}) {
        const std::string parent = shape.parents[column++];
        if (kind == indexed)
            shape.make.push_back(std::string("CREATE INDEX ix_") + name + " ON T (" + name + ")");
        if (kind == keyed)
            shape.make.push_back(std::string("ALTER TABLE T ADD FOREIGN KEY fk_") + name + " (" + name +
                                 ") REFERENCES " + parent + " (id)");
    }
    shape.insert = "INSERT INTO T VALUES (?, ?, ?, ?, ?, ?, ?)";
    shape.types = {Type::Integer, Type::Integer, Type::Integer, Type::Integer,
                   Type::Date,    Type::Time,    Type::Real};
    shape.row = [](int id, Spread spread) {
        const Spreads s(id, spread);
        return Row{id, s.a, s.b, s.c, s.day, (id % 1440) / 1440.0, id * 0.5};
    };
    return shape;
}

// The program's slot table, its six foreign keys (to the roster, three kinds of allocation and reason,
// and the rostered and stand-in resources) and its query indexes.
Shape SlotTable() {
    Shape shape;
    shape.parents = {"Roster", "AllocationType", "AllocationStatus", "StandInReason", "Resource"};
    shape.make = {
        "create table RosterSlot (idRosterSlot numeric(10) not null, idRoster numeric(10) not null, "
        "idResourceAllocationType numeric(10), idResourceAllocationStatus numeric(10), idStandInReasonType "
        "numeric(10), idResource_Rostered numeric(10), idResource_StandIn numeric(10), DateBegin date not "
        "null, "
        "TimeBegin time not null, DateEnd date not null, TimeEnd time not null, Rosterable char(1), Row "
        "integer, primary key (idRosterSlot))",
        "create index ixSlotRosteredBegin on RosterSlot (idResource_Rostered, DateBegin)",
        "create index ixSlotStandInBegin on RosterSlot (idResource_StandIn, DateBegin)",
        "create index ixSlotDays on RosterSlot (DateEnd - DateBegin)"};
    const std::pair<const char*, const char*> keys[] = {{"idResourceAllocationStatus", "AllocationStatus"},
                                                        {"idResourceAllocationType", "AllocationType"},
                                                        {"idRoster", "Roster"},
                                                        {"idResource_Rostered", "Resource"},
                                                        {"idResource_StandIn", "Resource"},
                                                        {"idStandInReasonType", "StandInReason"}};
    for (const auto& [column, parent] : keys)
        shape.make.push_back(std::string("alter table RosterSlot add foreign key fk_") + column + " (" +
                             column + ") references " + parent + " (id)");
    shape.insert = "INSERT INTO RosterSlot VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 'Y', ?)";
    shape.types = {Type::Integer, Type::Integer, Type::Integer, Type::Integer, Type::Integer, Type::Integer,
                   Type::Integer, Type::Date,    Type::Time,    Type::Date,    Type::Time,    Type::Integer};
    // One slot in ten has a stand-in, one in fifty a reason for it.
    shape.row = [](int id, Spread spread) {
        const Spreads s(id, spread);
        const double begin = (id % 96) / 96.0;
        const bool standIn = id % 10 == 0;
        return Row{id,
                   s.a,
                   s.c,
                   1 + id % 3,
                   id % 50 == 0 ? std::optional<double>(1 + id % 5) : std::nullopt,
                   s.b,
                   standIn ? std::optional<double>(1 + (s.b + 1) % 1000) : std::nullopt,
                   s.day,
                   begin,
                   s.day + (begin >= 0.75 ? 1 : 0),
                   begin >= 0.75 ? begin - 0.75 : begin + 0.25,
                   s.slot % 50};
    };
    return shape;
}

Shape ShapeOf(Kind kind) {
    return kind == slots ? SlotTable() : SevenColumns(kind);
}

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

void Run(Connection& connection, const std::string& sql) {
    connection.Prepare(sql)->Execute();
}

// A new file holding the parent tables and the empty table of the shape; the engine's translation of
// the insert.
std::string MakeFile(const std::string& file, const Shape& shape) {
    {
        Connection utility;
        utility.Open({"", "DBA", "WQZ", "utility_db", ""});
        utility.ExecuteDirect("CREATE DATABASE '" + file + "'");
    }
    Connection db;
    db.Open({file, "DBA", "WQZ", "", ""});
    db.SetAutoCommit(false);
    for (const std::string& parent : shape.parents) {
        Run(db, "CREATE TABLE " + parent + " (id numeric(10) not null, name char(30), primary key (id))");
        auto insert = db.Prepare("INSERT INTO " + parent + " VALUES (?, 'parent')");
        for (int id = 1; id <= 1000; ++id) {
            insert->Bind(0, Value::FromInteger(id));
            insert->Execute();
        }
    }
    db.Commit();
    for (const std::string& step : shape.make)
        Run(db, step);
    db.Commit();
    return db.Prepare(shape.insert)->TranslatedText();
}

// Inserts rows 1 to `rows` through `add` and answers the processor seconds of a row among the last
// `measuredRows`.
double Fill(const Shape& shape, int rows, Spread spread, const std::function<void(const Row&)>& add) {
    int id = 1;
    for (; id <= rows - measuredRows; ++id)
        add(shape.row(id, spread));
    StartCounting();
    const double start = ThreadSeconds();
    for (; id <= rows; ++id)
        add(shape.row(id, spread));
    const double seconds = ThreadSeconds() - start;
    StopCounting();
    return seconds / measuredRows;
}

double ThroughEngine(const std::string& file, const Shape& shape, int rows, Spread spread) {
    Connection db;
    db.Open({file, "DBA", "WQZ", "", ""});
    db.SetAutoCommit(false);
    auto insert = db.Prepare(shape.insert);
    const double perRow = Fill(shape, rows, spread, [&](const Row& row) {
        for (std::size_t i = 0; i < row.size(); ++i) {
            const int marker = static_cast<int>(i);
            if (!row[i]) {
                insert->Bind(marker, Value());
                continue;
            }
            switch (shape.types[i]) {
            case Type::Integer:
                insert->Bind(marker, Value::FromInteger(static_cast<std::int64_t>(*row[i])));
                break;
            case Type::Date:
                insert->Bind(marker, Value::FromDate(*row[i]));
                break;
            case Type::Time:
                insert->Bind(marker, Value::FromTime(*row[i]));
                break;
            case Type::Real:
                insert->Bind(marker, Value::FromDouble(*row[i]));
                break;
            }
        }
        insert->Execute();
    });
    db.Commit();
    return perRow;
}

double ThroughDriver(const std::string& file, const Shape& shape, int rows, Spread spread) {
    Odbc odbc("DRIVER={Vemra ASA 6.0};UID=DBA;PWD=WQZ;DATABASE={" + file + "}");
    SQLSetConnectAttr(odbc.connection, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF),
                      0);
    SQLHSTMT statement;
    SQLAllocHandle(SQL_HANDLE_STMT, odbc.connection, &statement);
    Check(SQLPrepare(statement, reinterpret_cast<SQLCHAR*>(const_cast<char*>(shape.insert.c_str())), SQL_NTS),
          SQL_HANDLE_STMT, statement, "prepare");
    // Whole numbers as a client binds them; dates and times as the application's day numbers, which the
    // driver takes as doubles.
    const std::size_t columns = shape.types.size();
    std::vector<SQLINTEGER> integers(columns);
    std::vector<double> doubles(columns);
    std::vector<SQLLEN> indicators(columns);
    for (std::size_t i = 0; i < columns; ++i) {
        const auto marker = static_cast<SQLUSMALLINT>(i + 1);
        switch (shape.types[i]) {
        case Type::Integer:
            SQLBindParameter(statement, marker, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_NUMERIC, 10, 0,
                             &integers[i], 0, &indicators[i]);
            break;
        case Type::Date:
            SQLBindParameter(statement, marker, SQL_PARAM_INPUT, SQL_C_DOUBLE, SQL_TYPE_DATE, 10, 0,
                             &doubles[i], 0, &indicators[i]);
            break;
        case Type::Time:
            SQLBindParameter(statement, marker, SQL_PARAM_INPUT, SQL_C_DOUBLE, SQL_TYPE_TIME, 8, 0,
                             &doubles[i], 0, &indicators[i]);
            break;
        case Type::Real:
            SQLBindParameter(statement, marker, SQL_PARAM_INPUT, SQL_C_DOUBLE, SQL_DOUBLE, 15, 0, &doubles[i],
                             0, &indicators[i]);
            break;
        }
    }
    const double perRow = Fill(shape, rows, spread, [&](const Row& row) {
        for (std::size_t i = 0; i < columns; ++i) {
            indicators[i] = row[i] ? 0 : SQL_NULL_DATA;
            integers[i] = static_cast<SQLINTEGER>(row[i].value_or(0));
            doubles[i] = row[i].value_or(0);
        }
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
double ThroughSqlite(const std::string& file, const Shape& shape, const std::string& translated, int rows,
                     Spread spread) {
    sqlite3* db = nullptr;
    sqlite::StopMemoryCounts();
    CheckSqlite(db, sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr));
    StatementClock clock;
    RegisterFunctions(db, &clock);
    RegisterTextRules(db);
    sqlite::Configure(db, true, sqlite::defaultCacheKiB);
    CheckSqlite(db, sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr));
    sqlite3_stmt* insert = nullptr;
    CheckSqlite(db, sqlite3_prepare_v2(db, translated.c_str(), -1, &insert, nullptr));
    const double perRow = Fill(shape, rows, spread, [&](const Row& row) {
        for (std::size_t i = 0; i < row.size(); ++i) {
            const int marker = static_cast<int>(i + 1);
            if (!row[i])
                sqlite3_bind_null(insert, marker);
            else if (shape.types[i] == Type::Integer || shape.types[i] == Type::Date)
                sqlite3_bind_int64(insert, marker, static_cast<sqlite3_int64>(*row[i]));
            else
                sqlite3_bind_double(insert, marker, *row[i]);
        }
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
        const Shape shape = ShapeOf(kind);
        const std::string translated = MakeFile(file, shape);
        switch (contender) {
        case engine:
            perRow = ThroughEngine(file, shape, rows, spread);
            break;
        case driver:
            perRow = ThroughDriver(file, shape, rows, spread);
            break;
        case sqliteApi:
            perRow = ThroughSqlite(file, shape, translated, rows, spread);
            break;
        }
    }
    state.counters["us_per_row"] = perRow * 1e6;
}

const bool registered = [] {
    const std::pair<Kind, const char*> kinds[] = {
        {plain, "plain"}, {indexed, "indexes"}, {keyed, "keys"}, {slots, "slots"}};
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
                    ->Arg(Work(20000, 200))
                    ->Arg(Work(200000, 400))
                    ->Arg(Work(1000000, 600))
                    ->Unit(benchmark::kMillisecond)
                    ->Iterations(Runs(1))
                    ->Repetitions(Runs(3));
    return true;
}();

} // namespace
