// The list views on the large roster file, in the real main window: the Resource view (500 resources) and
// the Reference Data view (7 x 1,000 rows) each shown from another view, beside its bare query through a
// THstmt reading every row and column; the resource dialog opened on a person and closed with OK (one
// change written), beside the resources data module writing the same change alone. Run with
// QT_QPA_PLATFORM=offscreen.
#include "app/data/D_Main.h"
#include "app/data/D_Reference.h"
#include "app/data/D_RosterResource.h"
#include "app/ui/A_RosterResource.h"
#include "app/ui/M_Main.h"
#include "app/ui/M_RosterResourceEdit.h"
#include "bench/ShortRun.h"
#include "bench/app/LargeRosterFile.h"
#include "controls/QmUtils.h"
#include "controls/SideBar.h"
#include "odbc/ODBCComponents.h"
#include "odbc/ODBCCore.h"
#include "platform/classes/StringList.h"
#include "platform/stdctrls/ActnList.h"
#include "resources/Resources.h"

#include <benchmark/benchmark.h>

namespace {

struct Environment {
    Environment() { bench_app::SetBenchEnvironment(); }
} environment;

// The resource every dialog run edits: a person whose slots lie within the employment.
constexpr int editedResource = 2;

struct Setting {
    Setting()
        : dm(new TDMain(nullptr)), responder([this](TModalRequest& request) { return Answer(request); }) {
        RegisterResources();
        LoadUtilityCursors();
        LoadSideBarCursors();
        Application->SetTitle("TavrolinkLite");
        DMain = dm.get();
        window = new TMMain(nullptr);
        MMain = window;
        window->CommandLineFile = bench_app::TheLargeRosterFile().path.string();
        window->Show();
        Application->ProcessMessages();
    }
    int Answer(TModalRequest& request) {
        if (request.Kind == mkShowModal && onModal) return onModal(request);
        return static_cast<int>(mrOk);
    }
    bool Show(const char* view) {
        window->FindAction(view)->Execute();
        Application->ProcessMessages();
        return window->GetFrame() != nullptr;
    }
    // Every row and column of a statement read as text; answers the rows.
    int ReadAll(const std::string& sql) {
        std::unique_ptr<THstmt, TObjectFree> statement(new THstmt(nullptr));
        statement->SethDbc(dm->Hdbc);
        statement->SetSQL(sql);
        statement->Execute();
        const int columns = statement->NumCols();
        std::size_t characters = 0;
        int rows = 0;
        for (; statement->FetchNext(); ++rows)
            for (int column = 1; column <= columns; ++column)
                characters += statement->CellString(column, 1).size();
        benchmark::DoNotOptimize(characters);
        return rows;
    }

    std::unique_ptr<TDMain, TObjectFree> dm;
    TModalResponderScope responder;
    TMMain* window = nullptr;
    std::function<int(TModalRequest&)> onModal;
};

// Made once and kept to the end of the process: freed among the static objects, the window would outlive
// the application objects it needs.
Setting& Shared() {
    static Setting* setting = new Setting;
    return *setting;
}

// A view shown from the Workgroup view: frame built, its data module opened, every row loaded, painted.
void ShowFromWorkgroups(benchmark::State& state, const char* view, const char* frameClass) {
    Setting& setting = Shared();
    for (auto _ : state) {
        state.PauseTiming();
        setting.Show("actViewBusinessUnit");
        state.ResumeTiming();
        setting.Show(view);
    }
    if (setting.window->GetFrameClassName() != frameClass) state.SkipWithError("the view did not show");
}

void BM_ResourceView(benchmark::State& state) {
    ShowFromWorkgroups(state, "actViewRosterResource", "TARosterResource");
}
BENCHMARK(BM_ResourceView)->Unit(benchmark::kMillisecond)->Iterations(Runs(10))->UseRealTime();

// The reference of a view: the main query of the view's data module, bare through a THstmt.
template <typename Module> void BareQuery(benchmark::State& state) {
    Setting& setting = Shared();
    std::unique_ptr<Module, TObjectFree> module(new Module(nullptr));
    const std::string sql = module->qrySelect->GetSQL()->GetText();
    module.reset();
    int rows = 0;
    for (auto _ : state)
        rows = setting.ReadAll(sql);
    state.counters["rows"] = rows;
}

BENCHMARK_TEMPLATE(BareQuery, TDRosterResource)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(Runs(10))
    ->UseRealTime();

void BM_ReferenceView(benchmark::State& state) {
    ShowFromWorkgroups(state, "actViewReferenceData", "TAReference");
}
BENCHMARK(BM_ReferenceView)->Unit(benchmark::kMillisecond)->Iterations(Runs(10))->UseRealTime();

BENCHMARK_TEMPLATE(BareQuery, TDReference)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(Runs(10))
    ->UseRealTime();

// Edit on the focused person opens the dialog; a phone number changes and OK writes it (the checks against
// the person's slots and names included), then the list reads its rows again.
void BM_ResourceDialogOpenAndOk(benchmark::State& state) {
    Setting& setting = Shared();
    setting.Show("actViewRosterResource");
    auto* view = dynamic_cast<TARosterResource*>(setting.window->GetFrame());
    if (!view) {
        state.SkipWithError("no Resource view");
        return;
    }
    int run = 0;
    int written = 0;
    setting.onModal = [&](TModalRequest& request) {
        auto* dialog = dynamic_cast<TMRosterResourceEdit*>(request.Subject);
        if (!dialog) return static_cast<int>(mrCancel);
        dialog->GetDataModule()->qrySelect->FieldByName("PhHome")->SetAsString("555 " +
                                                                               std::to_string(++run));
        dialog->btnOkClick();
        written += dialog->GetModalResult() == mrOk;
        return static_cast<int>(dialog->GetModalResult());
    };
    for (auto _ : state) {
        state.PauseTiming();
        view->dmd->qrySelect->Locate("idRosterResource", Variant(editedResource), {});
        state.ResumeTiming();
        view->actDataSetEdit->Execute();
    }
    setting.onModal = nullptr;
    if (written != run) state.SkipWithError("OK did not write");
}
BENCHMARK(BM_ResourceDialogOpenAndOk)->Unit(benchmark::kMillisecond)->Iterations(Runs(20))->UseRealTime();

// The reference: the data module writing the same change, no dialog and no list.
void BM_ResourceWriteAlone(benchmark::State& state) {
    Shared();
    std::unique_ptr<TDRosterResource, TObjectFree> resources(new TDRosterResource(nullptr));
    TDataSet* rows = resources->qrySelect;
    int run = 0;
    for (auto _ : state) {
        state.PauseTiming();
        rows->Locate("idRosterResource", Variant(editedResource), {});
        state.ResumeTiming();
        rows->Edit();
        rows->FieldByName("PhHome")->SetAsString("556 " + std::to_string(++run));
        resources->ApplyUpdates();
    }
}
BENCHMARK(BM_ResourceWriteAlone)->Unit(benchmark::kMillisecond)->Iterations(Runs(20))->UseRealTime();

} // namespace

BENCHMARK_MAIN();
