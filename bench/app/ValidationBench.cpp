// Roster validation on the large roster file (500 resources, 20 rosters of 2,500 slots): the Check of
// the validation window (query, lookups, every finding loaded into the grid) beside the bare validation
// query through a THstmt reading every row and column, in the same run; the first page of the print
// preview, and the whole report written as PDF; and the process's first Check beside its second. Run with
// QT_QPA_PLATFORM=offscreen.
#include "app/data/D_Main.h"
#include "app/data/D_Roster.h"
#include "app/data/RosterValidationSql.h"
#include "app/ui/M_RosterValidation.h"
#include "bench/app/LargeRosterFile.h"
#include "dbtreelist/qmDBGrid.h"
#include "odbc/ODBCComponents.h"
#include "odbc/ODBCCore.h"
#include "platform/report/Report.h"
#include "platform/report/ReportPreview.h"
#include "resources/Resources.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <ctime>

namespace {

namespace fs = std::filesystem;

struct Environment {
    Environment() { bench_app::SetBenchEnvironment(); }
} environment;

// A main data module on the file, a roster module on roster 1, and the validation window over it.
struct Module {
    Module()
        : dm(new TDMain(nullptr)), responder([this](TModalRequest& request) { return Answer(request); }) {
        RegisterResources();
        DMain = dm.get();
        dm->SetDatabaseName(bench_app::TheLargeRosterFile().path.string());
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
    int Answer(TModalRequest& request) {
        if (auto* preview = dynamic_cast<TQRPreviewForm*>(request.Subject); preview && onPreview)
            onPreview(*preview);
        return static_cast<int>(mrOk);
    }
    std::unique_ptr<TDMain, TObjectFree> dm;
    TModalResponderScope responder;
    std::unique_ptr<TDRoster, TObjectFree> roster;
    std::unique_ptr<TMRosterValidation, TObjectFree> window;
    std::function<void(TQRPreviewForm&)> onPreview;
};

Module& TheModule() {
    static Module module;
    return module;
}

// The first Check of the process (statements prepared, the grid's first layout, fonts) against the one
// after it. Registered first, so nothing before it has warmed the process.
void BM_FirstCheck(benchmark::State& state) {
    double cold = 0, warm = 0, coldCpu = 0, warmCpu = 0;
    for (auto _ : state) {
        Module& module = TheModule();
        const auto timed = [&](double& wall, double& cpu) {
            const auto started = std::chrono::steady_clock::now();
            const std::clock_t cpuStarted = std::clock();
            module.window->actCheckExecute();
            wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
            cpu = static_cast<double>(std::clock() - cpuStarted) / CLOCKS_PER_SEC;
        };
        timed(cold, coldCpu);
        timed(warm, warmCpu);
        state.SetIterationTime(cold);
    }
    state.counters["first_ms"] = cold * 1000;
    state.counters["second_ms"] = warm * 1000;
    state.counters["first_cpu_ms"] = coldCpu * 1000;
    state.counters["second_cpu_ms"] = warmCpu * 1000;
    state.counters["first_vs_second"] = cold / warm;
}
BENCHMARK(BM_FirstCheck)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

// The Check: the query built, run with its lookups and every finding loaded into the grid.
void BM_Check(benchmark::State& state) {
    Module& module = TheModule();
    for (auto _ : state) {
        module.window->actCheckExecute();
        benchmark::DoNotOptimize(module.window->dbg->GetCount());
    }
    state.counters["findings"] = module.window->dbg->GetCount();
}
BENCHMARK(BM_Check)->Unit(benchmark::kMillisecond)->Iterations(10);

// Reference: the bare validation query through a THstmt, every row and column read.
void BM_ValidationQueryHstmt(benchmark::State& state) {
    Module& module = TheModule();
    std::string sql;
    for (const std::string& line : RosterValidationSql(1, TValidationChecks()))
        sql += line + "\r\n";
    int rows = 0;
    for (auto _ : state) {
        std::unique_ptr<THstmt, TObjectFree> statement(new THstmt(nullptr));
        statement->SethDbc(module.dm->Hdbc);
        statement->SetSQL(sql);
        statement->Execute();
        double sum = 0;
        std::size_t characters = 0;
        for (rows = 0; statement->FetchNext(); ++rows)
            for (int column = 1; column <= 30; ++column)
                if (column == 7 || column == 12 || column == 17 || column == 26)
                    characters += statement->CellString(column, 1).size();
                else
                    sum += statement->CellDouble(column, 1);
        benchmark::DoNotOptimize(sum);
        benchmark::DoNotOptimize(characters);
    }
    state.counters["findings"] = rows;
}
BENCHMARK(BM_ValidationQueryHstmt)->Unit(benchmark::kMillisecond)->Iterations(10);

// Print to the preview's first page on screen: the report laid out and its first page drawn.
void BM_PreviewFirstPage(benchmark::State& state) {
    Module& module = TheModule();
    module.window->actCheckExecute();
    int pages = 0;
    module.onPreview = [&](TQRPreviewForm& preview) {
        pages = preview.GetPageCount();
        benchmark::DoNotOptimize(preview.GetPageBitmap());
    };
    for (auto _ : state)
        module.window->actPrintExecute();
    module.onPreview = nullptr;
    state.counters["pages"] = pages;
}
BENCHMARK(BM_PreviewFirstPage)->Unit(benchmark::kMillisecond)->Iterations(3);

// Print, then the whole report saved as PDF from the preview.
void BM_ReportToPdf(benchmark::State& state) {
    Module& module = TheModule();
    module.window->actCheckExecute();
    const std::string pdf = (bench_app::TheLargeRosterFile().folder.Path() / "validation.pdf").string();
    module.onPreview = [&](TQRPreviewForm& preview) { preview.SaveAsPdf(pdf); };
    for (auto _ : state)
        module.window->actPrintExecute();
    module.onPreview = nullptr;
    state.counters["bytes"] = static_cast<double>(fs::file_size(pdf));
}
BENCHMARK(BM_ReportToPdf)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
