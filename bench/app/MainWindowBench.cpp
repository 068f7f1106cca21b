// The main window's costs on a file with 500 resources, 20 rosters and 50,000 slots: start-up to the
// Roster view (window made, first show opening the file), opening from the window, File > New to the
// Roster view, building each view, the shown view chosen again, and the Resource view's grid exported;
// each beside a reference in the same run (the main data module opening the same file alone, the file
// created without the window). The real program is also timed from exec to its first window painted with
// the file open (the platform's paint log hook), beside a minimal Qt program from exec to its painted window.
// Run with QT_QPA_PLATFORM=offscreen.
#include "app/data/D_Main.h"
#include "app/data/M_CreateDatabase.h"
#include "app/ui/M_Main.h"
#include "bench/ShortRun.h"
#include "controls/QmUtils.h"
#include "controls/SideBar.h"
#include "dbtreelist/qmGrExpt.h"
#include "resources/Resources.h"
#include "tests/app/AppFixture.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <spawn.h>
#include <stdexcept>
#include <string_view>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Environment {
    Environment() {
        setenv("ODBCSYSINI", VEMRA_ODBC_FOLDER, 0);
        setenv("ODBCINSTINI", "odbcinst.ini", 0);
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
    }
} environment;

// 498 persons more as resources (500 in all) and 18 rosters more (20), beside the 50,000 slots.
void AddResourcesAndRosters(const fs::path& file) {
    std::string batch;
    for (int id = 10; id < 508; ++id) {
        const std::string number = std::to_string(id);
        batch += "INSERT INTO Person VALUES (" + number + ", 'Family " + number + "', 'Given', NULL, 'P" +
                 number + "', '2019-03-01', NULL, '555 " + number +
                 "', NULL, NULL, NULL);\n"
                 "INSERT INTO RosterResource (idRosterResource, idResourceType, idBusinessUnit, idAsset, "
                 "idPerson) VALUES (" +
                 number + ", 1, 1, NULL, " + number + ");\n";
    }
    for (int id = 3; id <= 20; ++id)
        batch += "INSERT INTO Roster (idRoster, idRosterType, idRosterStatus, DateBegin, TimeBegin, DateEnd, "
                 "TimeEnd) VALUES (" +
                 std::to_string(id) + ", " + std::to_string(1 + id % 2) + ", 1, '2024-03-" +
                 (id < 10 ? "0" : "") + std::to_string(id) + "', '08:00:00', '2024-03-" +
                 (id < 9 ? "0" : "") + std::to_string(id + 1) + "', '08:00:00');\n";
    app_test::RunSql(file, batch);
}

struct Setting {
    Setting()
        : dm(new TDMain(nullptr)), responder([this](TModalRequest& request) {
              // File > New asks for a name: a new one each time.
              if (request.Kind == mkFileDialog)
                  request.FileNames = {
                      (folder.Path() / ("new" + std::to_string(++newFiles) + ".db")).string()};
              return static_cast<int>(mrOk);
          }) {
        setenv("XDG_CONFIG_HOME", (folder.Path() / "config").c_str(), 1);
        RegisterResources();
        LoadUtilityCursors();
        LoadSideBarCursors();
        Application->SetTitle("TavrolinkLite");
        app_test::MakeDatabase(File(), "1.3");
        app_test::Populate(File(), "1.3", 50000);
        AddResourcesAndRosters(File());
        DMain = dm.get();
    }
    fs::path File() const { return folder.Path() / "large.db"; }
    fs::path NewFile() const { return folder.Path() / ("new" + std::to_string(newFiles) + ".db"); }
    tavrolink::test::TempFolder folder;
    std::unique_ptr<TDMain, TObjectFree> dm;
    int newFiles = 0;
    TModalResponderScope responder;
};

Setting& Shared() {
    static Setting setting;
    return setting;
}

// The main window shown on the large file.
TMMain* OpenWindow() {
    auto* window = new TMMain(nullptr);
    MMain = window;
    window->CommandLineFile = Shared().File().string();
    window->Show();
    Application->ProcessMessages();
    return window;
}

void BM_StartUpToRosterView(benchmark::State& state) {
    Setting& setting = Shared();
    for (auto _ : state) {
        auto* window = new TMMain(nullptr);
        MMain = window;
        window->CommandLineFile = setting.File().string();
        window->Show();
        Application->ProcessMessages();
        state.PauseTiming();
        if (window->GetFrameClassName() != "TARoster") state.SkipWithError("no Roster view");
        window->Free();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StartUpToRosterView)->Unit(benchmark::kMillisecond)->UseRealTime();

// Seconds from exec of program (with its arguments) to a line of its paint log that holds painted; the
// process is ended then.
double ExecToPaint(const std::vector<std::string>& command, const std::string& painted) {
    const fs::path log = Shared().folder.Path() / "paint.log";
    fs::remove(log);
    std::vector<std::string> environment;
    for (char** variable = environ; *variable; ++variable)
        if (std::string_view(*variable).rfind("TAVROLINK_PAINT_LOG=", 0) != 0)
            environment.push_back(*variable);
    environment.push_back("TAVROLINK_PAINT_LOG=" + log.string());
    std::vector<char*> argv, envp;
    for (const std::string& argument : command)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    for (std::string& variable : environment)
        envp.push_back(variable.data());
    envp.push_back(nullptr);
    const auto started = std::chrono::steady_clock::now();
    pid_t child = 0;
    if (posix_spawn(&child, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0)
        throw std::runtime_error("cannot start " + command[0]);
    double seconds = -1;
    while (seconds < 0 && std::chrono::steady_clock::now() - started < std::chrono::seconds(60)) {
        std::ifstream lines(log);
        for (std::string line; std::getline(lines, line);)
            if (line.find(painted) != std::string::npos)
                seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        if (seconds < 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    if (seconds < 0) throw std::runtime_error(command[0] + " painted no window \"" + painted + "\"");
    return seconds;
}

// tavrolink with the large file from exec to its main window painted with the file open (the caption holds
// the file's name), against the minimal Qt program; medians of the runs.
void BM_ProcessStartToFirstPaint(benchmark::State& state) {
    Setting& setting = Shared();
    std::vector<double> program, reference;
    for (auto _ : state) {
        program.push_back(
            ExecToPaint({TAVROLINK_PROGRAM, setting.File().string()}, setting.File().filename()));
        reference.push_back(ExecToPaint({FIRST_PAINT_REFERENCE}, "Reference"));
        state.SetIterationTime(program.back());
    }
    const auto median = [](std::vector<double> values) {
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
    };
    state.counters["program_ms"] = median(program) * 1000;
    state.counters["qt_reference_ms"] = median(reference) * 1000;
    state.counters["vs_qt"] = median(program) / median(reference);
}
BENCHMARK(BM_ProcessStartToFirstPaint)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(Runs(7));

void BM_OpenFromTheWindow(benchmark::State& state) {
    Setting& setting = Shared();
    auto* window = new TMMain(nullptr);
    MMain = window;
    window->Show();
    for (auto _ : state) {
        window->OpenDatabase(setting.File().string());
        Application->ProcessMessages();
        state.PauseTiming();
        DMain->SetActive(false);
        state.ResumeTiming();
    }
    window->Free();
}
BENCHMARK(BM_OpenFromTheWindow)->Unit(benchmark::kMillisecond)->UseRealTime();

// The reference: the data module opening the same file, no window.
void BM_DataModuleOpen(benchmark::State& state) {
    Setting& setting = Shared();
    for (auto _ : state) {
        DMain->SetDatabaseName(setting.File().string());
        DMain->SetActive(true);
        state.PauseTiming();
        DMain->SetActive(false);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_DataModuleOpen)->Unit(benchmark::kMillisecond)->UseRealTime();

// Building one view (Arg: its index in Views) after another one was shown (goal: under 200 ms).
void BM_View(benchmark::State& state) {
    TMMain* window = OpenWindow();
    const TViewInfo& view = Views[static_cast<std::size_t>(state.range(0))];
    const TViewInfo& other = Views[state.range(0) == 0 ? 1 : 0];
    for (auto _ : state) {
        state.PauseTiming();
        window->FindAction(other.ActionName)->Execute();
        Application->ProcessMessages();
        state.ResumeTiming();
        window->FindAction(view.ActionName)->Execute();
        Application->ProcessMessages();
    }
    state.SetLabel(view.ViewCaption);
    if (window->GetFrameClassName() != view.FrameClassName) state.SkipWithError("view not shown");
    window->Free();
}
BENCHMARK(BM_View)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->UseRealTime();

// The shown view chosen again keeps its frame: no frame is built and no query runs ("rebuilt" stays 0).
void BM_ShownViewAgain(benchmark::State& state) {
    TMMain* window = OpenWindow();
    TWinControl* frame = window->GetFrame();
    int rebuilt = 0;
    for (auto _ : state) {
        window->FindAction("actViewRoster")->Execute();
        Application->ProcessMessages();
        if (window->GetFrame() != frame) ++rebuilt;
    }
    state.counters["rebuilt"] = rebuilt;
    window->Free();
}
BENCHMARK(BM_ShownViewAgain)->Unit(benchmark::kMicrosecond)->UseRealTime();

// File > New with the large file open: closing it, creating the new file, opening it in the Roster view
// (goal: under 1 s).
void BM_FileNew(benchmark::State& state) {
    TMMain* window = OpenWindow();
    for (auto _ : state) {
        window->FindAction("actFileNew")->Execute();
        Application->ProcessMessages();
        state.PauseTiming();
        if (window->GetFrameClassName() != "TARoster" ||
            DMain->GetDatabaseName() != Shared().NewFile().string())
            state.SkipWithError("the new file is not shown");
        window->OpenDatabase(Shared().File().string());
        fs::remove(Shared().NewFile());
        state.ResumeTiming();
    }
    window->Free();
}
BENCHMARK(BM_FileNew)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(Runs(5));

// The reference: the same file created without the window.
void BM_CreateNewDatabase(benchmark::State& state) {
    const fs::path file = Shared().folder.Path() / "created.db";
    for (auto _ : state) {
        CreateNewDatabase(file.string());
        state.PauseTiming();
        fs::remove(file);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CreateNewDatabase)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(Runs(5));

// The Resource view's grid of 500 resources exported as the main window's actions do (goal: under
// 200 ms each); Arg 0 text, 1 HTML, 2 Excel.
void BM_ResourceGridExport(benchmark::State& state) {
    TMMain* window = OpenWindow();
    window->FindAction("actViewRosterResource")->Execute();
    Application->ProcessMessages();
    auto* grid =
        window->GetFrame() ? dynamic_cast<TqmDBGrid*>(window->GetFrame()->FindComponent("dbg")) : nullptr;
    const std::string file = (Shared().folder.Path() / "resources.out").string();
    const int kind = static_cast<int>(state.range(0));
    for (auto _ : state) {
        if (!grid) {
            state.SkipWithError("no Resource view");
            break;
        }
        if (kind == 0)
            ExportGridToText(grid, file, true, ";", "", "");
        else if (kind == 1)
            ExportGridToHTML(grid, file, true);
        else
            ExportGridToExcel(grid, file, true);
    }
    state.SetLabel(kind == 0 ? "text" : kind == 1 ? "HTML" : "Excel");
    if (grid) state.counters["rows"] = grid->GetDataSet()->GetRecordCount();
    window->Free();
    DMain->SetActive(false);
}
BENCHMARK(BM_ResourceGridExport)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
