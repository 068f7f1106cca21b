// The grid exports over 100,000 in-memory records of 10 fields (texts, integers, currency, dates,
// Nulls) in plain grid mode, each against a straightforward loop that writes the same display texts
// as CSV in the same run. Goals: text and HTML at least half the loop's rows per second and under
// 2 s; the worksheet, at its 16,384 rows, under 0.5 s.
#include "bench/ShortRun.h"
#include "bench/SideBySide.h"
#include "bench/dbtreelist/GridRecords.h"
#include "controls/MemoryData.h"
#include "dbtreelist/qmGrExpt.h"
#include "platform/forms/Forms.h"
#include "platform/rtl/Files.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int fieldCount = 10;

// The grid on a shown form over the records in a TqmMemoryData; every other Extra and every third
// Finish is Null.
class ExportSide {
public:
    explicit ExportSide(int records) {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        static const bool registered = (RegisterResources(), true);
        (void)registered;
        form_ = new TForm(nullptr);
        form_->SetBounds(0, 0, 800, 600);
        data_ = new TqmMemoryData(form_);
        TFieldDefs* defs = data_->GetFieldDefs();
        AddGridFieldDefs(defs);
        defs->Add("Extra", ftInteger);
        defs->Add("Finish", ftDateTime);
        data_->Open();
        data_->DisableControls();
        for (int i = 0; i < records; ++i)
            data_->AppendRecord(
                {i + 1, Variant("Person \"" + std::to_string(i * 7919 % 100000) + "\""),
                 Variant("Team " + std::to_string(i % 12)), Variant("Site; " + std::to_string(i % 5)),
                 20 + i % 21, Currency::FromDouble(10.25 + i % 7), Variant::FromDateTime(46000.0 + i % 365),
                 Variant("Note <" + std::to_string(i) + ">"), i % 2 ? Variant(i) : Variant(Null),
                 i % 3 ? Variant::FromDateTime(46000.5 + i % 365) : Variant(Null)});
        data_->First();
        data_->EnableControls();
        source_ = new TDataSource(form_);
        source_->SetDataSet(data_);
        grid = new TqmDBGrid(form_);
        grid->SetName("Grid");
        grid->SetParent(form_);
        grid->SetAlign(alClient);
        grid->SetDataSource(source_);
        grid->CreateColumnsForFields(data_, form_);
        form_->Show();
        Application->ProcessMessages();
    }
    ~ExportSide() { form_->Free(); }
    ExportSide(const ExportSide&) = delete;
    ExportSide& operator=(const ExportSide&) = delete;

    // The reference: each record's display texts, quoted where needed, joined by ';', into a
    // stream; safe puts it through TReplaceFileStream as the exports do (flushed to the disk and
    // renamed into place), so the two differ only in what they write.
    enum TTarget { Plain, Safe };
    void WriteCsv(const std::string& fileName, TTarget target) {
        std::ofstream plain;
        std::unique_ptr<TReplaceFileStream> safe;
        if (target == Plain)
            plain.open(fileName, std::ios::binary);
        else
            safe = std::make_unique<TReplaceFileStream>(fileName);
        std::string line;
        data_->DisableControls();
        for (data_->First(); !data_->GetEof(); data_->Next()) {
            line.clear();
            for (int i = 0; i < fieldCount; ++i) {
                if (i) line += ';';
                const std::string text = data_->GetFields()->GetFields(i)->GetDisplayText();
                if (text.find_first_of(";\"\r\n") == std::string::npos) {
                    line += text;
                    continue;
                }
                line += '"';
                for (char c : text)
                    line += c == '"' ? std::string("\"\"") : std::string(1, c);
                line += '"';
            }
            line += "\r\n";
            if (safe)
                safe->WriteBuffer(line.data(), static_cast<std::int64_t>(line.size()));
            else
                plain << line;
        }
        if (safe) safe->Commit();
        data_->First();
        data_->EnableControls();
    }

    TqmDBGrid* grid = nullptr;

private:
    TForm* form_ = nullptr;
    TqmMemoryData* data_ = nullptr;
    TDataSource* source_ = nullptr;
};

std::string BenchFile(const std::string& name) {
    return GetTempDir() + "tavrolink-export-bench-" + std::to_string(getpid()) + "-" + name;
}

void CompareWithCsv(benchmark::State& state, int records, const char* name,
                    const std::function<void(TqmDBGrid*, const std::string&)>& exportGrid) {
    ExportSide side(records);
    const std::string csv = BenchFile("plain.csv"), file = BenchFile(name);
    // The best of the runs on each side: the machine is shared, and the best is the least disturbed.
    double ours = 1e9, plain = 1e9, safe = 1e9, oursCpu = 1e9, plainCpu = 1e9;
    // Each round's ratio against the plain loop, the two run one after the other: their median is
    // what a single export under the same load sees.
    std::vector<double> rounds;
    const auto timed = [](double& best, double& cpu, const std::function<void()>& step) {
        const double started = ThreadSeconds();
        const double wall = Seconds(step);
        best = std::min(best, wall);
        cpu = std::min(cpu, ThreadSeconds() - started);
        return wall;
    };
    for (auto _ : state) {
        const double plainRound = timed(plain, plainCpu, [&] { side.WriteCsv(csv, ExportSide::Plain); });
        safe = std::min(safe, Seconds([&] { side.WriteCsv(csv, ExportSide::Safe); }));
        rounds.push_back(plainRound / timed(ours, oursCpu, [&] { exportGrid(side.grid, file); }));
    }
    std::sort(rounds.begin(), rounds.end());
    DeleteFile(csv);
    DeleteFile(file);
    state.counters[std::string(name) + "_ms"] = ours * 1000;
    state.counters["plain_csv_ms"] = plain * 1000;
    state.counters["safe_csv_ms"] = safe * 1000;
    // The export's rows per second over each loop's; at least 0.5 is the goal.
    state.counters["plain_ratio"] = ours > 0 ? plain / ours : 0;
    state.counters["safe_ratio"] = ours > 0 ? safe / ours : 0;
    state.counters["plain_ratio_median"] = rounds[rounds.size() / 2];
    // The same in processor time of the user-interface thread, which other work on the machine
    // does not stretch.
    state.counters[std::string(name) + "_cpu_ms"] = oursCpu * 1000;
    state.counters["plain_csv_cpu_ms"] = plainCpu * 1000;
    state.counters["plain_cpu_ratio"] = oursCpu > 0 ? plainCpu / oursCpu : 0;
}

void BM_ExportText(benchmark::State& state) {
    CompareWithCsv(state, 100000, "text", [](TqmDBGrid* grid, const std::string& file) {
        ExportGridToText(grid, file, true, ";", "", "");
    });
}
BENCHMARK(BM_ExportText)->Unit(benchmark::kMillisecond)->Iterations(Runs(3));

void BM_ExportHTML(benchmark::State& state) {
    CompareWithCsv(state, 100000, "html",
                   [](TqmDBGrid* grid, const std::string& file) { ExportGridToHTML(grid, file, true); });
}
BENCHMARK(BM_ExportHTML)->Unit(benchmark::kMillisecond)->Iterations(Runs(3));

// The worksheet's whole reach: a header row and 16,383 records.
void BM_ExportWorksheet(benchmark::State& state) {
    CompareWithCsv(state, 16383, "worksheet",
                   [](TqmDBGrid* grid, const std::string& file) { ExportGridToExcel(grid, file, true); });
}
BENCHMARK(BM_ExportWorksheet)->Unit(benchmark::kMillisecond)->Iterations(Runs(3));

} // namespace
