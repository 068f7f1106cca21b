// Roster validation on the large roster file (500 resources, 20 rosters of 2,500 slots): the Check of
// the validation window (query, lookups, every finding loaded into the grid) beside the bare validation
// query through a THstmt reading every row and column, in the same run; the first page of the print
// preview, and the whole report written as PDF; and the process's first Check beside its second, with the
// memory each takes fresh from the system and what each reads from the file; and the heap a finding
// holds in the dataset and in the grid. Run with QT_QPA_PLATFORM=offscreen.
#include "app/data/D_Main.h"
#include "app/data/D_Roster.h"
#include "app/data/RosterValidationSql.h"
#include "app/ui/M_RosterValidation.h"
#include "bench/ShortRun.h"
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
#include <fstream>
#include <malloc.h>
#include <sys/resource.h>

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
        // Opened once before, as a file the program opened earlier: its query indexes are there, so the
        // module's connection reads from the file only what its own queries need.
        {
            std::unique_ptr<TDMain, TObjectFree> earlier(new TDMain(nullptr));
            DMain = earlier.get();
            earlier->SetDatabaseName(bench_app::TheLargeRosterFile().path.string());
            earlier->SetActive(true);
            earlier->SetActive(false);
        }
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

// Bytes the process has read through read calls (the file's pages among them, from the system's cache or
// the disk).
double BytesRead() {
    std::ifstream io("/proc/self/io");
    std::string key;
    double value = 0;
    while (io >> key >> value)
        if (key == "rchar:") return value;
    return 0;
}

// Bytes of heap in use (malloc's own count, blocks of its own mappings included).
double HeapBytes() {
    const struct mallinfo2 info = mallinfo2();
    return static_cast<double>(info.uordblks + info.hblkhd);
}

// What one Check costs: wall and CPU time, the kernel's share, the pages of memory the system had to give
// the process (each a fault), the bytes read, and the heap it left in use.
struct CheckCost {
    double wall = 0, cpu = 0, system = 0, faults = 0, read = 0, heap = 0;
    static CheckCost Of(const std::function<void()>& check) {
        rusage usageBefore{}, usageAfter{};
        const double readBefore = BytesRead();
        const double heapBefore = HeapBytes();
        getrusage(RUSAGE_SELF, &usageBefore);
        const auto started = std::chrono::steady_clock::now();
        const std::clock_t cpuStarted = std::clock();
        check();
        CheckCost cost;
        cost.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        cost.cpu = static_cast<double>(std::clock() - cpuStarted) / CLOCKS_PER_SEC;
        getrusage(RUSAGE_SELF, &usageAfter);
        const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
        cost.system = seconds(usageAfter.ru_stime) - seconds(usageBefore.ru_stime);
        cost.faults = static_cast<double>(usageAfter.ru_minflt - usageBefore.ru_minflt +
                                          usageAfter.ru_majflt - usageBefore.ru_majflt);
        cost.read = BytesRead() - readBefore;
        cost.heap = HeapBytes() - heapBefore;
        return cost;
    }
    void Report(benchmark::State& state, const std::string& which) const {
        state.counters[which + "_ms"] = wall * 1000;
        state.counters[which + "_cpu_ms"] = cpu * 1000;
        state.counters[which + "_sys_ms"] = system * 1000;
        state.counters[which + "_faults"] = faults;
        state.counters[which + "_read_kb"] = read / 1024;
    }
};

// The first Check of the process (statements prepared, the file's pages read, the memory of the findings
// and the grid's nodes taken from the system, the grid's first layout, fonts) against the one after it.
// Registered first, so nothing before it has warmed the process.
void BM_FirstCheck(benchmark::State& state) {
    CheckCost cold, warm;
    for (auto _ : state) {
        Module& module = TheModule();
        const auto check = [&] { module.window->actCheckExecute(); };
        cold = CheckCost::Of(check);
        warm = CheckCost::Of(check);
        state.SetIterationTime(cold.wall);
    }
    cold.Report(state, "first");
    warm.Report(state, "second");
    // The first Check's heap is the findings' rows and nodes, and what a first Check keeps for the next.
    state.counters["first_heap_bytes_per_finding"] = cold.heap / TheModule().window->dbg->GetCount();
    state.counters["first_vs_second"] = cold.wall / warm.wall;
}
BENCHMARK(BM_FirstCheck)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(Runs(1));

// The Check: the query built, run with its lookups and every finding loaded into the grid.
void BM_Check(benchmark::State& state) {
    Module& module = TheModule();
    for (auto _ : state) {
        module.window->actCheckExecute();
        benchmark::DoNotOptimize(module.window->dbg->GetCount());
    }
    state.counters["findings"] = module.window->dbg->GetCount();
}
BENCHMARK(BM_Check)->Unit(benchmark::kMillisecond)->Iterations(Runs(10));

// The memory a finding holds: its row in the dataset (the query opened with the grid unbound and read to
// its end), then its node in the grid (bound again, the grid loads every finding).
void BM_FindingBytes(benchmark::State& state) {
    Module& module = TheModule();
    TqmDBGrid* grid = module.window->dbg;
    TDataSource* source = grid->GetDataSource();
    TOdQuery* query = module.roster->qryRosterValidation;
    double rowBytes = 0, nodeBytes = 0;
    for (auto _ : state) {
        query->Close();
        grid->SetDataSource(nullptr);
        module.window->actCheckExecute();
        const double opened = HeapBytes();
        query->Last();
        const double read = HeapBytes();
        grid->SetDataSource(source);
        rowBytes = read - opened;
        nodeBytes = HeapBytes() - read;
    }
    const double findings = grid->GetCount();
    state.counters["findings"] = findings;
    state.counters["dataset_bytes_per_finding"] = rowBytes / findings;
    state.counters["grid_bytes_per_finding"] = nodeBytes / findings;
}
BENCHMARK(BM_FindingBytes)->Unit(benchmark::kMillisecond)->Iterations(Runs(1));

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
BENCHMARK(BM_ValidationQueryHstmt)->Unit(benchmark::kMillisecond)->Iterations(Runs(10));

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
BENCHMARK(BM_PreviewFirstPage)->Unit(benchmark::kMillisecond)->Iterations(Runs(3));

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
BENCHMARK(BM_ReportToPdf)->Unit(benchmark::kMillisecond)->Iterations(Runs(3));

} // namespace

BENCHMARK_MAIN();
