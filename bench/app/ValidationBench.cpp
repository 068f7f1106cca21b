// Roster validation on a file of 500 resources, 20 rosters and 50,000 slots (2,500 a roster): the Check of
// the validation window (query, lookups, every finding loaded into the grid) beside the bare validation
// query through a THstmt reading every row and column, in the same run; the first page of the print
// preview, and the whole report written as PDF. Run with QT_QPA_PLATFORM=offscreen.
#include "app/data/D_Main.h"
#include "app/data/D_Roster.h"
#include "app/data/RosterValidationSql.h"
#include "app/ui/M_RosterValidation.h"
#include "dbtreelist/qmDBGrid.h"
#include "odbc/ODBCComponents.h"
#include "odbc/ODBCCore.h"
#include "platform/report/Report.h"
#include "platform/report/ReportPreview.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Format.h"
#include "resources/Resources.h"
#include "tests/app/AppFixture.h"
#include "tests/engine/core/ApplicationSql.h"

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

constexpr int resourceCount = 500;
constexpr int rosterCount = 20;
constexpr int slotsPerRoster = 2500;

std::string Day(double value) {
    return "'" + FormatDateTime("yyyy-mm-dd", value) + "'";
}
std::string Clock(double value) {
    return "'" + FormatDateTime("hh:nn:ss", value - static_cast<int>(value)) + "'";
}

// The file: persons employed from a year before the first roster (every fiftieth until a month after
// it), every fifth resource an asset (every twenty-fifth acquired during the first week), a constraint for
// every third; rosters of a week, four types, odd rosters with limit hours 06:00 to 18:00; each resource
// five eight-hour slots a roster, a tenth of them with an alternate.
struct File {
    File() {
        app_test::MakeDatabase(path, "1.3");
        const double monday = EncodeDate(2026, 3, 2);
        std::vector<std::string> rows = {
            "INSERT INTO RosterStatus VALUES (1, 'Draft', NULL)",
            "INSERT INTO ResourceConstraintType VALUES (1, 'Maintenance', NULL)"};
        for (int type = 1; type <= 4; ++type)
            rows.push_back(Format("INSERT INTO RosterType (idRosterType, Name, DateBegin, TimeBegin, "
                                  "ConstrainResources) VALUES (%d, 'Type %d', %s, '08:00', 'N')",
                                  {type, type, Day(monday)}));
        for (int id = 1; id <= resourceCount; ++id) {
            if (id % 5 != 0) {
                rows.push_back(
                    Format("INSERT INTO Person (idPerson, NameFamily, NameFirstGiven, "
                           "DateBeginEmployment, DateEndEmployment) VALUES (%d, 'Person %d', 'A', %s, %s)",
                           {id, id, Day(monday - 365), id % 50 == 1 ? Day(monday + 30) : "NULL"}));
                rows.push_back(Format(
                    "INSERT INTO RosterResource (idRosterResource, idPerson) VALUES (%d, %d)", {id, id}));
            } else {
                rows.push_back(
                    Format("INSERT INTO Asset (idAsset, Name, DateAcquisition) VALUES (%d, 'Asset %d', %s)",
                           {id, id, Day(id % 25 == 0 ? monday + 3 : monday - 100)}));
                rows.push_back(Format(
                    "INSERT INTO RosterResource (idRosterResource, idAsset) VALUES (%d, %d)", {id, id}));
            }
            if (id % 3 == 0)
                rows.push_back(
                    Format("INSERT INTO ResourceConstraint VALUES (%d, %d, 1, %s, '00:00', %s, '12:00')",
                           {id, id, Day(monday + id % 7), Day(monday + id % 7)}));
        }
        app_test::RunSql(path, vemra::application::Batch(rows));
        int slotId = 0;
        for (int id = 1; id <= rosterCount; ++id) {
            const double begin = monday + 7 * ((id - 1) / 4);
            rows = {Format(
                "INSERT INTO Roster VALUES (%d, %d, 1, %s, '00:00', %s, '00:00', '%s', '06:00', '18:00')",
                {id, (id - 1) % 4 + 1, Day(begin), Day(begin + 7), id % 2 ? "Y" : "N"})};
            for (int k = 0; k < slotsPerRoster; ++k) {
                const int rostered = k % resourceCount + 1;
                const double start = begin + (k / resourceCount) * 1.4 + (rostered % 16) / 24.0;
                const double end = start + 1.0 / 3;
                rows.push_back(Format(
                    "INSERT INTO RosterSlot (idRosterSlot, idRoster, idResource_Rostered, "
                    "idResource_StandIn, "
                    "DateBegin, TimeBegin, DateEnd, TimeEnd) VALUES (%d, %d, %d, %s, %s, %s, %s, %s)",
                    {++slotId, id, rostered,
                     k % 10 == 0 ? std::to_string((rostered + 7) % resourceCount + 1) : std::string("NULL"),
                     Day(start), Clock(start), Day(end), Clock(end)}));
            }
            app_test::RunSql(path, vemra::application::Batch(rows));
        }
    }
    tavrolink::test::TempFolder folder;
    fs::path path = folder.Path() / "validation.db";
};

const File& TheFile() {
    static const File file;
    return file;
}

// A main data module on the file, a roster module on roster 1, and the validation window over it.
struct Module {
    Module()
        : dm(new TDMain(nullptr)), responder([this](TModalRequest& request) { return Answer(request); }) {
        RegisterResources();
        DMain = dm.get();
        dm->SetDatabaseName(TheFile().path.string());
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
    const std::string pdf = (TheFile().folder.Path() / "validation.pdf").string();
    module.onPreview = [&](TQRPreviewForm& preview) { preview.SaveAsPdf(pdf); };
    for (auto _ : state)
        module.window->actPrintExecute();
    module.onPreview = nullptr;
    state.counters["bytes"] = static_cast<double>(fs::file_size(pdf));
}
BENCHMARK(BM_ReportToPdf)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
