// The main window's costs on a file with 50,000 slots: start-up to the Roster view (window made, first
// show opening the file), opening from the window, and a view switch; each beside the main data module
// opening the same file alone in the same run. Run with QT_QPA_PLATFORM=offscreen.
#include "app/data/D_Main.h"
#include "app/ui/M_Main.h"
#include "controls/QmUtils.h"
#include "controls/SideBar.h"
#include "dbtreelist/qmGrExpt.h"
#include "resources/Resources.h"
#include "tests/app/AppFixture.h"

#include <benchmark/benchmark.h>
#include <cstdlib>

namespace {

namespace fs = std::filesystem;

struct Environment {
    Environment() {
        setenv("ODBCSYSINI", VEMRA_ODBC_FOLDER, 0);
        setenv("ODBCINSTINI", "odbcinst.ini", 0);
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
    }
} environment;

struct Setting {
    Setting() : dm(new TDMain(nullptr)), responder([](TModalRequest&) { return static_cast<int>(mrOk); }) {
        setenv("XDG_CONFIG_HOME", (folder.Path() / "config").c_str(), 1);
        RegisterResources();
        LoadUtilityCursors();
        LoadSideBarCursors();
        Application->SetTitle("TavrolinkLite");
        app_test::MakeDatabase(File(), "1.3");
        app_test::Populate(File(), "1.3", 50000);
        DMain = dm.get();
    }
    fs::path File() const { return folder.Path() / "large.db"; }
    tavrolink::test::TempFolder folder;
    std::unique_ptr<TDMain, TObjectFree> dm;
    TModalResponderScope responder;
};

Setting& Shared() {
    static Setting setting;
    return setting;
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

void BM_ViewSwitch(benchmark::State& state) {
    Setting& setting = Shared();
    auto* window = new TMMain(nullptr);
    MMain = window;
    window->CommandLineFile = setting.File().string();
    window->Show();
    Application->ProcessMessages();
    bool workgroup = false;
    for (auto _ : state) {
        workgroup = !workgroup;
        window->FindAction(workgroup ? "actViewBusinessUnit" : "actViewRoster")->Execute();
        Application->ProcessMessages();
    }
    window->Free();
}
BENCHMARK(BM_ViewSwitch)->Unit(benchmark::kMillisecond)->UseRealTime();

// The Resource view's grid of 500 resources exported as the main window's actions do (goal: under
// 200 ms each); Arg 0 text, 1 HTML, 2 Excel.
fs::path ResourceFile() {
    static const fs::path file = [] {
        const fs::path path = Shared().folder.Path() / "resources.db";
        app_test::MakeDatabase(path, "1.3");
        app_test::Populate(path, "1.3");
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
        app_test::RunSql(path, batch);
        return path;
    }();
    return file;
}

void BM_ResourceGridExport(benchmark::State& state) {
    Shared();
    auto* window = new TMMain(nullptr);
    MMain = window;
    window->CommandLineFile = ResourceFile().string();
    window->Show();
    Application->ProcessMessages();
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
