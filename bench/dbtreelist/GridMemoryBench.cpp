// The data-aware grid in load-all mode holding 1,000,000 in-memory records of 8 fields, shown and
// painted: the heap bytes per record of the dataset and of the grid's nodes (malloc's own count of
// bytes in use, before and after), and the process's peak resident size. Goal: under 1 GB at the
// peak with the dataset. Run it alone (the peak is the process's): it is a program of its own.
#include "bench/ShortRun.h"
#include "bench/SideBySide.h"
#include "bench/dbtreelist/GridRecords.h"
#include "dbtreelist/qmDBGrid.h"
#include "platform/forms/Forms.h"

#include <benchmark/benchmark.h>
#include <fstream>
#include <malloc.h>
#include <string>

namespace {

const int recordCount = Work(1000000, 10000);

double HeapBytes() {
    const struct mallinfo2 info = mallinfo2();
    return static_cast<double>(info.uordblks + info.hblkhd);
}

// VmHWM of /proc/self/status, in MB.
double PeakResidentMB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024;
    return 0;
}

void BM_GridMillionRecords(benchmark::State& state) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    RegisterResources();
    double dataBytes = 0, gridBytes = 0;
    for (auto _ : state) {
        auto* form = new TForm(nullptr);
        form->SetBounds(0, 0, 800, 600);
        form->Show();
        Application->ProcessMessages();
        const double start = HeapBytes();
        auto* data = new TqmMemoryData(form);
        FillGridData(data, recordCount);
        const double filled = HeapBytes();
        auto* source = new TDataSource(form);
        source->SetDataSet(data);
        TqmDBGrid* grid = MakeGrid(form, form);
        grid->SetOptions(grid->GetOptions() + egoLoadAllRecords);
        grid->SetDataSource(source);
        grid->Invalidate();
        grid->Update();
        if (grid->GetCount() != recordCount) state.SkipWithError("not every record loaded");
        dataBytes = filled - start;
        gridBytes = HeapBytes() - filled;
        form->Free();
        Application->ProcessMessages();
    }
    state.counters["dataset_bytes_per_record"] = dataBytes / recordCount;
    state.counters["grid_bytes_per_record"] = gridBytes / recordCount;
    state.counters["bytes_per_record"] = (dataBytes + gridBytes) / recordCount;
    state.counters["peak_rss_mb"] = PeakResidentMB();
}
BENCHMARK(BM_GridMillionRecords)->Iterations(Runs(1))->Unit(benchmark::kMillisecond);

} // namespace
