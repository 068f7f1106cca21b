// How an insert's cost grows with its table: a seven-column table (numeric key, three numeric columns,
// date, time, double) plain, with an index on each of the three numeric columns, and with a foreign key
// on each (the engine's checks and their indexes) to three tables of 1,000 rows. Rows go in through one
// prepared statement in one transaction; the cost per row of the last 20,000 rows is measured when the
// table reaches 20,000, 200,000 and 1,000,000 rows.
#include "engine/core/Engine.h"
#include "tests/support/TempFolder.h"

#include <benchmark/benchmark.h>
#include <string>

namespace {

using namespace vemra;

constexpr int measuredRows = 20000;

enum Kind { plain, indexed, keyed };

void Run(Connection& connection, const std::string& sql) {
    connection.Prepare(sql)->Execute();
}

void InsertGrowth(benchmark::State& state, Kind kind) {
    const int rows = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        tavrolink::test::TempFolder folder;
        const std::string file = (folder.Path() / "growth.db").string();
        {
            Connection utility;
            utility.Open({"", "DBA", "WQZ", "utility_db", ""});
            utility.ExecuteDirect("CREATE DATABASE '" + file + "'");
        }
        Connection db;
        db.Open({file, "DBA", "WQZ", "", ""});
        for (const char* parent : {"PA", "PB", "PC"}) {
            Run(db, std::string("CREATE TABLE ") + parent +
                        " (id numeric(10) not null, name char(30), "
                        "primary key (id))");
            auto insert = db.Prepare(std::string("INSERT INTO ") + parent + " VALUES (?, 'parent')");
            for (int id = 1; id <= 1000; ++id) {
                insert->Bind(0, Value::FromInteger(id));
                insert->Execute();
            }
        }
        Run(db,
            "CREATE TABLE T (id numeric(10) not null, a numeric(10), b numeric(10), c numeric(10), d date, "
            "t time, r double, primary key (id))");
        int column = 0;
        for (const char* name : {"a", "b", "c"}) {
            const std::string parent = std::string("P") + static_cast<char>('A' + column++);
            if (kind == indexed) Run(db, std::string("CREATE INDEX ix_") + name + " ON T (" + name + ")");
            if (kind == keyed)
                Run(db, std::string("ALTER TABLE T ADD FOREIGN KEY fk_") + name + " (" + name +
                            ") REFERENCES " + parent + " (id)");
        }
        db.SetAutoCommit(false);
        auto insert = db.Prepare("INSERT INTO T VALUES (?, ?, ?, ?, ?, ?, ?)");
        auto add = [&](int id) {
            insert->Bind(0, Value::FromInteger(id));
            insert->Bind(1, Value::FromInteger(1 + (id * 7919) % 1000));
            insert->Bind(2, Value::FromInteger(1 + (id * 104729) % 1000));
            insert->Bind(3, Value::FromInteger(1 + id % 1000));
            insert->Bind(4, Value::FromDate(45000 + id % 3000));
            insert->Bind(5, Value::FromTime((id % 1440) / 1440.0));
            insert->Bind(6, Value::FromDouble(id * 0.5));
            insert->Execute();
        };
        int id = 1;
        for (; id <= rows - measuredRows; ++id)
            add(id);
        state.ResumeTiming();
        for (; id <= rows; ++id)
            add(id);
        state.PauseTiming();
        db.Commit();
        state.ResumeTiming();
    }
    // Seconds a row, shown with a prefix (u for microseconds).
    state.counters["per_row"] = benchmark::Counter(static_cast<double>(measuredRows) * state.iterations(),
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void Args(benchmark::internal::Benchmark* bench) {
    bench->Arg(20000)->Arg(200000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);
}

BENCHMARK_CAPTURE(InsertGrowth, plain, plain)->Apply(Args);
BENCHMARK_CAPTURE(InsertGrowth, indexes, indexed)->Apply(Args);
BENCHMARK_CAPTURE(InsertGrowth, keys, keyed)->Apply(Args);

} // namespace
