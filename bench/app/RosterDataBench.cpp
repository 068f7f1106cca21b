// The roster data module's costs on a real file of the program's shape: the rows of a roster of 2,500
// slots over 500 resources read with their lookups, a save of 2,000 changed slots (1,000 moved, 1,000 new) as
// one unit, and the copy of 6,000 slots into a new roster, also as the Generate Roster dialog's OK; beside
// the same rows fetched, and the same UPDATEs and INSERTs executed, through prepared THstmt statements in one
// transaction in the same run. The roster editor opening that roster onto its chart, beside the same rows
// fetched through a THstmt, and saving the same changes made on the chart. Run with
// QT_QPA_PLATFORM=offscreen.
#include "app/data/D_Main.h"
#include "app/data/D_Roster.h"
#include "app/ui/M_RosterCopy.h"
#include "app/ui/M_RosterEdit.h"
#include "bench/ShortRun.h"
#include "bench/SideBySide.h"
#include "odbc/ODBCComponents.h"
#include "odbc/ODBCCore.h"
#include "platform/db/Fields.h"
#include "platform/stdctrls/StdCtrls.h"
#include "resources/Resources.h"
#include "roster/RosterChart.h"
#include "tests/app/AppFixture.h"
#include "tests/app/RosterFixture.h"
#include "tests/engine/core/ApplicationSql.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <sql.h>
#include <sqlext.h>

namespace {

namespace fs = std::filesystem;

struct Environment {
    Environment() {
        setenv("ODBCSYSINI", VEMRA_ODBC_FOLDER, 0);
        setenv("ODBCINSTINI", "odbcinst.ini", 0);
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
    }
} environment;

constexpr int slotCount = 2500;
constexpr int resourceCount = 500;

std::string Time(int minutes) {
    char text[32];
    std::snprintf(text, sizeof text, "%02d:%02d:00", minutes / 60 % 24, minutes % 60);
    return text;
}

std::string Date(int day) {
    char text[32];
    std::snprintf(text, sizeof text, "2024-%02d-%02d", 1 + day / 28, 1 + day % 28);
    return text;
}

// The shared roster file, with 500 resources and roster 1 holding 2,500 slots of 4 hours, 200 a day,
// five per resource; and roster 3 of 30 days with 6,000 slots for the copy.
struct Files {
    Files() {
        app_test::MakeRosterFile(Path("large.db"));
        std::vector<std::string> rows;
        for (int id = 4; id <= resourceCount; ++id) {
            rows.push_back("INSERT INTO Person VALUES (" + std::to_string(id) + ", 'Family" +
                           std::to_string(id) + "', 'Given', NULL, 'P" + std::to_string(id) +
                           "', NULL, NULL, NULL, NULL, NULL, NULL)");
            rows.push_back("INSERT INTO RosterResource VALUES (" + std::to_string(id) + ", 1, 1, NULL, " +
                           std::to_string(id) + ", NULL, NULL)");
        }
        rows.push_back("DELETE FROM RosterSlot");
        rows.push_back("UPDATE Roster SET DateEnd = '2024-03-31' WHERE idRoster = 1");
        rows.push_back(
            "INSERT INTO Roster VALUES (3, 1, NULL, '2024-04-01', '00:00:00', '2024-05-01', '00:00:00', "
            "'N', NULL, NULL)");
        rows.push_back("UPDATE TableId SET NextTableId = 100000 WHERE TableName = 'RosterSlot'");
        rows.push_back("UPDATE TableId SET NextTableId = 4 WHERE TableName = 'Roster'");
        app_test::RunSql(Path("large.db"), vemra::application::Batch(rows));
        auto slots = [&](int roster, int first, int count) {
            for (int from = 0; from < count; from += 1000) {
                std::vector<std::string> inserts;
                for (int i = from; i < from + 1000 && i < count; ++i) {
                    const int day = i / 200, minute = 60 + 180 * (i % 6);
                    inserts.push_back(
                        "INSERT INTO RosterSlot VALUES (" + std::to_string(first + i) + ", " +
                        std::to_string(roster) + ", 1, 1, NULL, " + std::to_string(1 + i % resourceCount) +
                        ", NULL, '" + Date(day) + "', '" + Time(minute) + "', '" + Date(day) + "', '" +
                        Time(minute + 175) + "', 'Y', " + std::to_string(i % resourceCount) + ")");
                }
                app_test::RunSql(Path("large.db"), vemra::application::Batch(inserts));
            }
        };
        slots(1, 1, slotCount);
        slots(3, 10000, 6000);
    }
    fs::path Path(const std::string& name) const { return folder.Path() / name; }
    tavrolink::test::TempFolder folder;
};

const Files& Templates() {
    static const Files files;
    return files;
}

// A main data module on a fresh copy of the file, answering its message boxes.
struct Module {
    explicit Module(const char* name)
        : dm(new TDMain(nullptr)), responder([](TModalRequest&) { return static_cast<int>(mrOk); }) {
        DMain = dm.get();
        file = Templates().Path(name);
        fs::copy_file(Templates().Path("large.db"), file, fs::copy_options::overwrite_existing);
        dm->SetDatabaseName(file.string());
        dm->SetActive(true);
    }
    ~Module() {
        roster.reset();
        dm->SetActive(false);
    }
    std::unique_ptr<TDMain, TObjectFree> dm;
    TModalResponderScope responder;
    fs::path file;
    std::unique_ptr<TDRoster, TObjectFree> roster;
};

void OpenRoster(TDRoster* roster, int idRoster) {
    roster->qrySelect->Locate("TreeId", Variant("Roster:" + std::to_string(idRoster)), {});
    roster->qryRosterSlot->Close();
    roster->qryRosterSlot->ParamByName("idRoster")->SetAsInteger(idRoster);
    roster->qryRosterSlot->Open();
}

// Every row of the roster with every field the editor shows, the resource's name among them.
void BM_OpenRosterSlots(benchmark::State& state) {
    Module module("open.db");
    module.roster.reset(new TDRoster(nullptr));
    TOdQuery* slots = module.roster->qryRosterSlot;
    for (auto _ : state) {
        OpenRoster(module.roster.get(), 1);
        std::size_t characters = 0;
        double sum = 0;
        int rows = 0;
        for (slots->First(); !slots->GetEof(); slots->Next(), ++rows) {
            for (const char* name : {"idRosterSlot", "idResource_Rostered", "idResource_StandIn", "DateBegin",
                                     "TimeBegin", "DateEnd", "TimeEnd", "Row"})
                sum += slots->FieldByName(name)->GetAsFloat();
            for (const char* name :
                 {"Resource", "StandIn", "Type", "Status", "Reason", "Duration", "Rosterable"})
                characters += slots->FieldByName(name)->GetAsString().size();
        }
        if (rows != slotCount) state.SkipWithError("wrong row count");
        benchmark::DoNotOptimize(sum);
        benchmark::DoNotOptimize(characters);
    }
}
BENCHMARK(BM_OpenRosterSlots)->Unit(benchmark::kMillisecond);

// Reference: the same rows fetched forward through a THstmt, every column read; false when a row is missing.
bool FetchThroughHstmt(THdbc* connection) {
    std::unique_ptr<THstmt, TObjectFree> statement(new THstmt(nullptr));
    statement->SethDbc(connection);
    statement->SetSQL("SELECT * FROM RosterSlot WHERE idRoster = 1 ORDER BY DateBegin, TimeBegin");
    statement->Execute();
    double sum = 0;
    int rows = 0;
    for (; statement->FetchNext(); ++rows)
        for (int column = 1; column <= 13; ++column)
            sum += column == 12 ? statement->CellString(column, 1).size() : statement->CellDouble(column, 1);
    benchmark::DoNotOptimize(sum);
    return rows == slotCount;
}

void BM_FetchRosterSlotsHstmt(benchmark::State& state) {
    Module module("fetch.db");
    for (auto _ : state)
        if (!FetchThroughHstmt(module.dm->Hdbc)) state.SkipWithError("wrong row count");
}
BENCHMARK(BM_FetchRosterSlotsHstmt)->Unit(benchmark::kMillisecond);

// The roster's slots with 1,000 moved by an hour and 1,000 new ones (on the roster's first day, 08:00 to
// 16:00, with the values the reference inserts), in the dataset's cache.
void ChangeSlots(TDRoster* roster) {
    OpenRoster(roster, 1);
    TOdQuery* slots = roster->qryRosterSlot;
    int moved = 0;
    for (slots->First(); moved < 1000; slots->Next(), ++moved) {
        slots->Edit();
        slots->FieldByName("TimeBegin")
            ->SetAsDateTime(slots->FieldByName("TimeBegin")->GetAsDateTime() + 1.0 / 24);
        slots->FieldByName("TimeEnd")->SetAsDateTime(slots->FieldByName("TimeEnd")->GetAsDateTime() +
                                                     1.0 / 24);
        slots->Post();
    }
    // The ids of the new rows as one block, as the roster editor takes them: one id at a time would leave a
    // thousand commits in the file's log for the save to read through, which the reference's copy has not.
    roster->ReserveSlotIds(1000);
    for (int i = 0; i < 1000; ++i) {
        slots->Append();
        for (const char* name : {"idResourceAllocationType", "idResourceAllocationStatus"})
            slots->FieldByName(name)->SetAsInteger(1);
        slots->FieldByName("idResource_Rostered")->SetAsInteger(1 + i % resourceCount);
        slots->FieldByName("Rosterable")->SetAsString("Y");
        slots->FieldByName("Row")->SetAsInteger(i % resourceCount);
        slots->Post();
    }
}

// Reference: the same 1,000 UPDATEs (old values matched) and 1,000 INSERTs through two prepared THstmt
// statements in one transaction; the rows the updates changed.
int SaveThroughHstmt(THdbc* connection) {
    connection->StartTransact();
    std::unique_ptr<THstmt, TObjectFree> update(new THstmt(nullptr));
    update->SethDbc(connection);
    update->SetSQL(
        "UPDATE RosterSlot SET idRoster = ?, idResourceAllocationType = ?, "
        "idResourceAllocationStatus = ?, idStandInReasonType = NULL, idResource_Rostered = ?, "
        "idResource_StandIn = NULL, DateBegin = ?, TimeBegin = ?, DateEnd = ?, TimeEnd = ?, "
        "Rosterable = ?, Row = ? WHERE idRosterSlot = ? AND idRoster = ? AND DateBegin = ? AND "
        "TimeBegin = ? AND DateEnd = ? AND TimeEnd = ? AND idResourceAllocationType = ? AND "
        "idResourceAllocationStatus = ? AND idStandInReasonType IS NULL AND idResource_Rostered = ? "
        "AND idResource_StandIn IS NULL AND Rosterable = ? AND Row = ?");
    update->Prepare();
    std::unique_ptr<THstmt, TObjectFree> insert(new THstmt(nullptr));
    insert->SethDbc(connection);
    insert->SetSQL("INSERT INTO RosterSlot VALUES (?, ?, ?, ?, NULL, ?, NULL, ?, ?, ?, ?, ?, ?)");
    insert->Prepare();
    double id = 0, roster = 1, type = 1, status = 1, resource = 0;
    TDateRec day{2024, 1, 1}, oldDay{2024, 1, 1};
    TTimeRec begin{}, end{}, oldBegin{}, oldEnd{};
    char rosterable[2] = "Y";
    int integerRow = 0;
    short p = 1;
    update->BindParam(p++, SQL_C_DOUBLE, SQL_NUMERIC, &roster);
    update->BindParam(p++, SQL_C_DOUBLE, SQL_NUMERIC, &type);
    update->BindParam(p++, SQL_C_DOUBLE, SQL_NUMERIC, &status);
    update->BindParam(p++, SQL_C_DOUBLE, SQL_NUMERIC, &resource);
    update->BindParam(p++, SQL_C_TYPE_DATE, SQL_TYPE_DATE, &day);
    update->BindParam(p++, SQL_C_TYPE_TIME, SQL_TYPE_TIME, &begin);
    update->BindParam(p++, SQL_C_TYPE_DATE, SQL_TYPE_DATE, &day);
    update->BindParam(p++, SQL_C_TYPE_TIME, SQL_TYPE_TIME, &end);
    update->BindParam(p++, SQL_C_CHAR, SQL_CHAR, rosterable);
    update->BindParam(p++, SQL_C_SLONG, SQL_INTEGER, &integerRow);
    update->BindParam(p++, SQL_C_DOUBLE, SQL_NUMERIC, &id);
    update->BindParam(p++, SQL_C_DOUBLE, SQL_NUMERIC, &roster);
    update->BindParam(p++, SQL_C_TYPE_DATE, SQL_TYPE_DATE, &oldDay);
    update->BindParam(p++, SQL_C_TYPE_TIME, SQL_TYPE_TIME, &oldBegin);
    update->BindParam(p++, SQL_C_TYPE_DATE, SQL_TYPE_DATE, &oldDay);
    update->BindParam(p++, SQL_C_TYPE_TIME, SQL_TYPE_TIME, &oldEnd);
    update->BindParam(p++, SQL_C_DOUBLE, SQL_NUMERIC, &type);
    update->BindParam(p++, SQL_C_DOUBLE, SQL_NUMERIC, &status);
    update->BindParam(p++, SQL_C_DOUBLE, SQL_NUMERIC, &resource);
    update->BindParam(p++, SQL_C_CHAR, SQL_CHAR, rosterable);
    update->BindParam(p++, SQL_C_SLONG, SQL_INTEGER, &integerRow);
    p = 1;
    insert->BindParam(p++, SQL_C_DOUBLE, SQL_NUMERIC, &id);
    insert->BindParam(p++, SQL_C_DOUBLE, SQL_NUMERIC, &roster);
    insert->BindParam(p++, SQL_C_DOUBLE, SQL_NUMERIC, &type);
    insert->BindParam(p++, SQL_C_DOUBLE, SQL_NUMERIC, &status);
    insert->BindParam(p++, SQL_C_DOUBLE, SQL_NUMERIC, &resource);
    insert->BindParam(p++, SQL_C_TYPE_DATE, SQL_TYPE_DATE, &day);
    insert->BindParam(p++, SQL_C_TYPE_TIME, SQL_TYPE_TIME, &begin);
    insert->BindParam(p++, SQL_C_TYPE_DATE, SQL_TYPE_DATE, &day);
    insert->BindParam(p++, SQL_C_TYPE_TIME, SQL_TYPE_TIME, &end);
    insert->BindParam(p++, SQL_C_CHAR, SQL_CHAR, rosterable);
    insert->BindParam(p++, SQL_C_SLONG, SQL_INTEGER, &integerRow);
    int changed = 0;
    for (int i = 0; i < 1000; ++i) {
        const int day0 = i / 200, minute = 60 + 180 * (i % 6);
        id = 1 + i;
        resource = 1 + i % resourceCount;
        integerRow = i % resourceCount;
        day = oldDay = {2024, static_cast<unsigned short>(1 + day0 / 28),
                        static_cast<unsigned short>(1 + day0 % 28)};
        oldBegin = {static_cast<unsigned short>(minute / 60 % 24), 0, 0};
        oldEnd = {static_cast<unsigned short>((minute + 175) / 60),
                  static_cast<unsigned short>((minute + 175) % 60), 0};
        begin = {static_cast<unsigned short>(oldBegin.Hour + 1), 0, 0};
        end = {static_cast<unsigned short>(oldEnd.Hour + 1), oldEnd.Minute, 0};
        update->Execute();
        changed += static_cast<int>(update->NumRowsAffected());
    }
    for (int i = 0; i < 1000; ++i) {
        id = 200000 + i;
        resource = 1 + i % resourceCount;
        integerRow = i % resourceCount;
        day = {2024, 1, 1};
        begin = {8, 0, 0};
        end = {16, 0, 0};
        insert->Execute();
    }
    connection->Commit();
    return changed;
}

// The same changes saved as one unit (the data module's ApplyUpdates and the commit) beside the
// reference on another copy of the file, in processor time of this thread; the counters give both
// and their ratio (goal: at most 1.3). With argument 1 the save runs inside the caller's open
// transaction, as the application's does (the dataset's savepoint); with 0 in auto-commit mode, where
// the dataset opens and commits the transaction itself. One pair runs untimed first: the save goes first
// in each pair, and would otherwise meet the process's first writes cold where the reference does not.
void BM_SaveChangedSlots(benchmark::State& state) {
    const bool inTransaction = state.range(0) != 0;
    double save = 0, reference = 0;
    auto pair = [&](bool timed) {
        Module module("save.db");
        module.roster.reset(new TDRoster(nullptr));
        TDRoster* roster = module.roster.get();
        ChangeSlots(roster);
        if (inTransaction) module.dm->Hdbc->StartTransact();
        double start = ThreadSeconds();
        roster->ApplyUpdates();
        if (inTransaction) module.dm->Commit();
        if (timed) save += ThreadSeconds() - start;
        module.roster.reset();
        Module bare("bare.db");
        start = ThreadSeconds();
        const int changed = SaveThroughHstmt(bare.dm->Hdbc);
        if (timed) reference += ThreadSeconds() - start;
        if (changed != 1000) state.SkipWithError("the updates missed rows");
    };
    pair(false);
    for (auto _ : state)
        pair(true);
    state.counters["save_ms"] = save * 1000 / static_cast<double>(state.iterations());
    state.counters["hstmt_ms"] = reference * 1000 / static_cast<double>(state.iterations());
    state.counters["ratio"] = reference > 0 ? save / reference : 0;
}
BENCHMARK(BM_SaveChangedSlots)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(Runs(10));

// Roster generation's copy: 6,000 slots into a new roster, one unit.
void BM_CopySlots(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        Module module("copy.db");
        module.roster.reset(new TDRoster(nullptr));
        state.ResumeTiming();
        module.roster->CopySlots(3, 1, true, true, 30);
        state.PauseTiming();
        module.roster.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CopySlots)->Unit(benchmark::kMillisecond)->Iterations(Runs(3));

// Reference for generation: the new roster's INSERT, the id block, and the source's 6,000 rows read through
// a THstmt and inserted shifted through a prepared THstmt, in one transaction.
void GenerateThroughHstmt(THdbc* connection, double offset) {
    connection->StartTransact();
    std::unique_ptr<THstmt, TObjectFree> statement(new THstmt(nullptr));
    statement->SethDbc(connection);
    statement->SetSQLParsing(false);
    statement->SetSQL("INSERT INTO Roster VALUES (4, 1, NULL, '2024-05-01', '00:00:00', '2024-05-31', "
                      "'00:00:00', 'N', NULL, NULL)");
    statement->Execute();
    statement->SetSQL("UPDATE TableId SET NextTableId = NextTableId + 6000 WHERE TableName = 'RosterSlot'");
    statement->Execute();
    struct Source {
        double type, status, resource;
        TDateTime begin, end;
        std::string rosterable;
        int row;
    };
    std::vector<Source> sources;
    statement->SetSQL(
        "SELECT idResourceAllocationType, idResourceAllocationStatus, idResource_Rostered, "
        "DateBegin, TimeBegin, DateEnd, TimeEnd, Rosterable, Row FROM RosterSlot WHERE idRoster = 3");
    statement->Execute();
    auto moment = [&](int dateColumn) {
        const TTimestampRec date = statement->CellTimestamp(dateColumn, 1);
        const TTimestampRec time = statement->CellTimestamp(dateColumn + 1, 1);
        return EncodeDate(date.Year, date.Month, date.Day) +
               EncodeTime(time.Hour, time.Minute, time.Second, 0);
    };
    while (statement->FetchNext())
        sources.push_back({statement->CellDouble(1, 1), statement->CellDouble(2, 1),
                           statement->CellDouble(3, 1), moment(4), moment(6), statement->CellString(8, 1),
                           statement->CellInteger(9, 1)});
    std::unique_ptr<THstmt, TObjectFree> insert(new THstmt(nullptr));
    insert->SethDbc(connection);
    insert->SetSQL("INSERT INTO RosterSlot VALUES (?, 4, ?, ?, NULL, ?, NULL, ?, ?, ?, ?, ?, ?)");
    insert->Prepare();
    double id = 200000, type = 0, status = 0, resource = 0;
    TDateRec dayBegin{}, dayEnd{};
    TTimeRec begin{}, end{};
    char rosterable[2] = "Y";
    int row = 0;
    short p = 1;
    insert->BindParam(p++, SQL_C_DOUBLE, SQL_NUMERIC, &id);
    insert->BindParam(p++, SQL_C_DOUBLE, SQL_NUMERIC, &type);
    insert->BindParam(p++, SQL_C_DOUBLE, SQL_NUMERIC, &status);
    insert->BindParam(p++, SQL_C_DOUBLE, SQL_NUMERIC, &resource);
    insert->BindParam(p++, SQL_C_TYPE_DATE, SQL_TYPE_DATE, &dayBegin);
    insert->BindParam(p++, SQL_C_TYPE_TIME, SQL_TYPE_TIME, &begin);
    insert->BindParam(p++, SQL_C_TYPE_DATE, SQL_TYPE_DATE, &dayEnd);
    insert->BindParam(p++, SQL_C_TYPE_TIME, SQL_TYPE_TIME, &end);
    insert->BindParam(p++, SQL_C_CHAR, SQL_CHAR, rosterable);
    insert->BindParam(p++, SQL_C_SLONG, SQL_INTEGER, &row);
    auto split = [](TDateTime value, TDateRec& date, TTimeRec& time) {
        const TDateTimeParts parts = SplitDateTime(value, spMinute);
        unsigned short year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, ms = 0;
        DecodeDate(parts.Date, year, month, day);
        DecodeTime(parts.Time, hour, minute, second, ms);
        date = {static_cast<short>(year), month, day};
        time = {hour, minute, second};
    };
    for (const Source& source : sources) {
        ++id;
        type = source.type;
        status = source.status;
        resource = source.resource;
        split(source.begin + offset, dayBegin, begin);
        split(source.end + offset, dayEnd, end);
        rosterable[0] = source.rosterable.empty() ? 'N' : source.rosterable[0];
        row = source.row;
        insert->Execute();
    }
    connection->Commit();
}

// Generate a 30-day roster of 6,000 slots: the dialog's OK on roster 3 (the new roster's row checked,
// posted and written with every copy as one unit), beside the reference above on another copy of the file.
// Counters give both times and their ratio.
void BM_GenerateRoster(benchmark::State& state) {
    static const bool registered = [] {
        RegisterResources();
        return true;
    }();
    (void)registered;
    double ours = 0, reference = 0;
    for (auto _ : state) {
        {
            Module module("generate.db");
            module.roster.reset(new TDRoster(nullptr));
            module.roster->qrySelect->Locate("TreeId", Variant("Roster:3"), {});
            std::unique_ptr<TMRosterCopy, TObjectFree> dialog(new TMRosterCopy(nullptr));
            dialog->AssignRoster(module.roster.get());
            dialog->PrepareNewRoster();
            ours = Seconds([&] { dialog->btnOk->Click(); });
            if (dialog->GetModalResult() != mrOk) state.SkipWithError("the roster was not generated");
            dialog.reset();
            if (app_test::Query(module.dm->Hdbc,
                                "SELECT COUNT(*) FROM RosterSlot WHERE idRoster = 4")[0][0] != "6000")
                state.SkipWithError("the copies are missing");
        }
        {
            Module module("generate-reference.db");
            reference = Seconds([&] { GenerateThroughHstmt(module.dm->Hdbc, 30); });
        }
    }
    state.counters["generate_ms"] = ours * 1000;
    state.counters["hstmt_ms"] = reference * 1000;
    state.counters["ratio"] = reference > 0 ? ours / reference : 0;
}
BENCHMARK(BM_GenerateRoster)->Unit(benchmark::kMillisecond)->Iterations(Runs(3));

// The editor on roster 1, shown, its chart holding a slot per row.
std::unique_ptr<TMRosterEdit, TObjectFree> OpenEditor(TDRoster* roster) {
    static const bool registered = [] {
        RegisterResources();
        return true;
    }();
    (void)registered;
    roster->qrySelect->Locate("TreeId", Variant("Roster:1"), {});
    std::unique_ptr<TMRosterEdit, TObjectFree> editor(new TMRosterEdit(nullptr));
    editor->SetWindowState(wsNormal);
    editor->SetBounds(0, 0, 1000, 700);
    editor->AssignRoster(roster);
    editor->Show();
    Application->ProcessMessages();
    return editor;
}

// Opening the roster in the editor: the rows read and a chart slot made and placed for each, beside the
// same rows fetched through a THstmt. Counters give both times and their ratio.
void BM_OpenRosterEditor(benchmark::State& state) {
    Module module("editor.db");
    module.roster.reset(new TDRoster(nullptr));
    double ours = 0, reference = 0;
    for (auto _ : state) {
        std::unique_ptr<TMRosterEdit, TObjectFree> editor;
        ours = Seconds([&] { editor = OpenEditor(module.roster.get()); });
        if (editor->rst->GetSlots()->GetCount() != slotCount) state.SkipWithError("wrong slot count");
        state.PauseTiming();
        editor.reset();
        state.ResumeTiming();
        reference = Seconds([&] {
            if (!FetchThroughHstmt(module.dm->Hdbc)) state.SkipWithError("wrong row count");
        });
    }
    state.counters["editor_ms"] = ours * 1000;
    state.counters["hstmt_ms"] = reference * 1000;
    state.counters["ratio"] = reference > 0 ? ours / reference : 0;
}
BENCHMARK(BM_OpenRosterEditor)->Unit(benchmark::kMillisecond)->Iterations(Runs(5));

// The editor's Save of 1,000 chart slots moved by an hour and 1,000 new ones: written into their rows,
// then saved as one unit (the two checks after a save included).
void BM_SaveRosterEditor(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        Module module("editorsave.db");
        module.roster.reset(new TDRoster(nullptr));
        std::unique_ptr<TMRosterEdit, TObjectFree> editor = OpenEditor(module.roster.get());
        TRoster* chart = editor->rst;
        {
            TRosterUpdateLock lock(*chart);
            for (int i = 0; i < 1000; ++i) {
                TRosterSlot* slot = chart->GetSlots()->GetItem(i);
                slot->SetDTEnd(slot->GetDTEnd() + 1.0 / 24);
                slot->SetDTBegin(slot->GetDTBegin() + 1.0 / 24);
                slot->SetIsChanged(true);
            }
            for (int i = 0; i < 1000; ++i) {
                TRosterSlot* slot = chart->GetSlots()->Add();
                slot->SetDTEnd(chart->GetDTBegin() + 1.0 / 3);
                slot->SetDTBegin(chart->GetDTBegin());
                slot->SetResource(0, "", 1 + i % resourceCount);
                slot->SetIsChanged(true);
            }
        }
        module.dm->Hdbc->StartTransact();
        state.ResumeTiming();
        editor->actFileSaveExecute();
        module.dm->Commit();
        state.PauseTiming();
        if (chart->GetChangeCount() != 0) state.SkipWithError("slots left unsaved");
        editor.reset();
        module.roster.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SaveRosterEditor)->Unit(benchmark::kMillisecond)->Iterations(Runs(5));

} // namespace

BENCHMARK_MAIN();
