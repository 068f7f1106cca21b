// How roster validation grows: the Check of the validation window on the same 2,500-slot roster in files
// of 10,000, 100,000 and 1,000,000 slots (4, 40 and 400 rosters, a week of four rosters after another),
// beside the bare validation query through a THstmt; and the Check of a roster of 100,000 slots beside one
// of 10,000, for the cost of a roster's own size. The files are made by the run. Run with
// QT_QPA_PLATFORM=offscreen.
#include "app/data/D_Main.h"
#include "app/data/D_Roster.h"
#include "app/data/RosterValidationSql.h"
#include "app/ui/M_RosterValidation.h"
#include "bench/ShortRun.h"
#include "bench/app/LargeRosterFile.h"
#include "dbtreelist/qmDBGrid.h"
#include "odbc/ODBCComponents.h"
#include "odbc/ODBCCore.h"
#include "resources/Resources.h"

#include <benchmark/benchmark.h>
#include <map>
#include <memory>

namespace {

struct Environment {
    Environment() {
        bench_app::SetBenchEnvironment();
        RegisterResources();
    }
} environment;

// A main data module on one file, a roster module on roster 1 and the validation window over it; one at a
// time, since the main data module is the program's one.
struct Module {
    explicit Module(const std::filesystem::path& file) : dm(new TDMain(nullptr)) {
        DMain = dm.get();
        dm->SetDatabaseName(file.string());
        dm->SetActive(true);
        roster.reset(new TDRoster(nullptr));
        roster->qrySelect->Locate("TreeId", Variant("Roster:1"), {});
        window.reset(new TMRosterValidation(nullptr));
        window->SetRoster(roster.get());
    }
    ~Module() {
        window.reset();
        roster.reset();
        dm->SetActive(false);
    }
    std::unique_ptr<TDMain, TObjectFree> dm;
    std::unique_ptr<TDRoster, TObjectFree> roster;
    std::unique_ptr<TMRosterValidation, TObjectFree> window;
};

// The file of a shape, made at its first use and kept for the run; the module on it.
Module& ModuleOn(bench_app::RosterFileShape shape) {
    static std::map<std::pair<int, int>, std::unique_ptr<bench_app::LargeRosterFile>> files;
    static std::unique_ptr<Module> module;
    static std::pair<int, int> current;
    const std::pair<int, int> key{shape.rosters, shape.slotsPerRoster};
    if (!module || current != key) {
        module.reset();
        auto& file = files[key];
        if (!file) file = std::make_unique<bench_app::LargeRosterFile>(shape);
        module = std::make_unique<Module>(file->path);
        current = key;
    }
    return *module;
}

void Check(benchmark::State& state, bench_app::RosterFileShape shape) {
    Module& module = ModuleOn(shape);
    module.window->actCheckExecute(); // the first Check of a file also warms SQLite's page cache
    for (auto _ : state) {
        module.window->actCheckExecute();
        benchmark::DoNotOptimize(module.window->dbg->GetCount());
    }
    state.counters["findings"] = module.window->dbg->GetCount();
    state.counters["slots"] = shape.rosters * shape.slotsPerRoster;
}

// Reference: the bare validation query through a THstmt, every row fetched.
void Query(benchmark::State& state, bench_app::RosterFileShape shape) {
    Module& module = ModuleOn(shape);
    std::string sql;
    for (const std::string& line : RosterValidationSql(1, TValidationChecks()))
        sql += line + "\r\n";
    int rows = 0;
    for (auto _ : state) {
        std::unique_ptr<THstmt, TObjectFree> statement(new THstmt(nullptr));
        statement->SethDbc(module.dm->Hdbc);
        statement->SetSQL(sql);
        statement->Execute();
        for (rows = 0; statement->FetchNext(); ++rows) {}
    }
    state.counters["findings"] = rows;
}

// The file's size with the checked roster fixed at 2,500 slots.
void CheckInFile(benchmark::State& state) {
    Check(state, {Work(static_cast<int>(state.range(0)) / 2500, 1), 2500});
}
void QueryInFile(benchmark::State& state) {
    Query(state, {Work(static_cast<int>(state.range(0)) / 2500, 1), 2500});
}
// The roster's own size, alone in its file.
void CheckRoster(benchmark::State& state) {
    Check(state, {1, Work(static_cast<int>(state.range(0)), 2500)});
}

BENCHMARK(CheckInFile)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(Runs(5));
BENCHMARK(QueryInFile)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(Runs(5));
BENCHMARK(CheckRoster)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(Runs(3));

} // namespace

BENCHMARK_MAIN();
