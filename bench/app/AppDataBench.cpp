// The data core's costs on real files: creating a database, opening a current file, opening and upgrading
// a 1.0 file with and without 50,000 slots, 10,000 ids and settings in each commit mode, and backup,
// export and import of the large file, and a twelve-column grid layout saved and loaded. Each has a reference
// in the same run: the bare engine statement or file copy nearest to it, for the import the SQLite C API
// copying the same rows. Run with QT_QPA_PLATFORM=offscreen.
#include "app/data/Backup.h"
#include "app/data/D_Main.h"
#include "app/data/M_CreateDatabase.h"
#include "app/data/TableTransfer.h"
#include "bench/ShortRun.h"
#include "bench/Timing.h"
#include "controls/MemoryData.h"
#include "engine/core/Collation.h"
#include "engine/core/Functions.h"
#include "engine/core/Sqlite.h"
#include "odbc/ODBCCore.h"
#include "platform/rtl/Files.h"
#include "resources/Resources.h"
#include "tests/app/AppFixture.h"
#include "tests/app/GridForm.h"
#include "tests/odbc/OdbcFixture.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <sqlite3.h>
#include <stdexcept>

namespace {

namespace fs = std::filesystem;
using app_test::MakeDatabase;
using app_test::Populate;

struct Environment {
    Environment() {
        setenv("ODBCSYSINI", VEMRA_ODBC_FOLDER, 0);
        setenv("ODBCINSTINI", "odbcinst.ini", 0);
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
    }
} environment;

// Template files, made once: a 1.0 file with and without 50,000 slots, an empty 1.3 file, and the large
// file upgraded.
struct Files {
    Files() {
        MakeDatabase(Path("old-empty.db"), "1.0");
        Populate(Path("old-empty.db"), "1.0");
        MakeDatabase(Path("old-slots.db"), "1.0");
        Populate(Path("old-slots.db"), "1.0", Work(50000, 500));
        MakeDatabase(Path("current.db"), "1.3");
        Populate(Path("current.db"), "1.3");
        MakeDatabase(Path("empty.db"), "1.3");
        MakeDatabase(Path("large.db"), "1.3");
        Populate(Path("large.db"), "1.3", Work(50000, 500));
    }
    fs::path Path(const std::string& name) const { return folder.Path() / name; }
    tavrolink::test::TempFolder folder;
};

const Files& Templates() {
    static const Files files;
    return files;
}

// A main data module that answers its message boxes.
struct Module {
    Module() : dm(new TDMain(nullptr)), responder([](TModalRequest&) { return static_cast<int>(mrOk); }) {
        DMain = dm.get();
    }
    void Open(const fs::path& file) {
        dm->SetActive(false);
        dm->SetDatabaseName(file.string());
        dm->SetActive(true);
    }
    std::unique_ptr<TDMain, TObjectFree> dm;
    TModalResponderScope responder;
};

void Copy(const fs::path& from, const fs::path& to) {
    fs::copy_file(from, to, fs::copy_options::overwrite_existing);
}

void CreateDatabase(benchmark::State& state) {
    const fs::path file = Templates().Path("created.db");
    Module module;
    for (auto _ : state)
        CreateNewDatabase(file.string());
}

// Reference: the engine's CREATE DATABASE alone.
void EngineCreateDatabase(benchmark::State& state) {
    const fs::path file = Templates().Path("bare.db");
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove(file);
        state.ResumeTiming();
        odbc_test::CreateDatabase(file);
    }
}

void OpenCurrent(benchmark::State& state) {
    Module module;
    for (auto _ : state) {
        module.Open(Templates().Path("current.db"));
        state.PauseTiming();
        module.dm->SetActive(false);
        state.ResumeTiming();
    }
}

// Reference: connecting alone.
void ConnectCurrent(benchmark::State& state) {
    std::unique_ptr<TComponent, TObjectFree> owner(new TComponent(nullptr));
    for (auto _ : state) {
        THdbc* connection = app_test::Connect(owner.get(), Templates().Path("current.db"));
        state.PauseTiming();
        connection->Free();
        state.ResumeTiming();
    }
}

void OpenAndUpgrade(benchmark::State& state) {
    const fs::path source = Templates().Path(state.range(0) ? "old-slots.db" : "old-empty.db");
    const fs::path work = Templates().Path("upgrading.db");
    Module module;
    for (auto _ : state) {
        state.PauseTiming();
        module.dm->SetActive(false);
        Copy(source, work);
        state.ResumeTiming();
        module.Open(work);
    }
    module.dm->SetActive(false);
}

// 10,000 calls in auto-commit (0) or manual-commit (1) mode.
template <typename Call> void TenThousand(benchmark::State& state, Call call) {
    Module module;
    module.Open(Templates().Path("current.db"));
    for (auto _ : state) {
        if (state.range(0)) module.dm->Hdbc->StartTransact();
        for (int i = 0; i < Work(10000, 100); ++i)
            call(*module.dm, i);
        module.dm->Commit();
    }
}

void TableIds(benchmark::State& state) {
    TenThousand(state, [](TDMain& dm, int) { benchmark::DoNotOptimize(dm.GetNextTableId("Roster")); });
}

void RegistryValues(benchmark::State& state) {
    TenThousand(state,
                [](TDMain& dm, int i) { dm.SetRegistryValue("\\Bench\\" + std::to_string(i % 100), "v"); });
}

// Reference: one prepared UPDATE of the id row, executed 10,000 times.
void BareIncrement(benchmark::State& state) {
    Module module;
    module.Open(Templates().Path("current.db"));
    std::unique_ptr<THstmt, TObjectFree> update(new THstmt(nullptr));
    update->SethDbc(module.dm->Hdbc);
    update->SetSQLParsing(false);
    update->SetSQL("UPDATE TableId SET NextTableId = NextTableId + 1 WHERE TableName = 'Roster'");
    for (auto _ : state) {
        if (state.range(0)) module.dm->Hdbc->StartTransact();
        for (int i = 0; i < Work(10000, 100); ++i)
            update->Execute();
        module.dm->Commit();
    }
}

void Backup(benchmark::State& state) {
    Module module;
    module.Open(Templates().Path("large.db"));
    const fs::path backups = Templates().Path("backups");
    for (auto _ : state)
        BackupDatabase(*module.dm, backups.string(), [](const std::string&) {});
}

// Reference: copying the file.
void CopyLarge(benchmark::State& state) {
    for (auto _ : state)
        CopyFile(Templates().Path("large.db").string(), Templates().Path("copied.db").string(), false);
}

void Export(benchmark::State& state) {
    Module module;
    module.Open(Templates().Path("large.db"));
    std::unique_ptr<TTableTransfer, TObjectFree> transfer(new TTableTransfer(nullptr));
    transfer->Options.Folder = Templates().Path("tables").string();
    transfer->Options.AutoDeselect = false;
    transfer->SetConnection(module.dm->Hdbc);
    for (auto _ : state)
        transfer->RunTransfer(tdExport);
}

void CheckSqlite(sqlite3* db, int code) {
    if (code != SQLITE_OK && code != SQLITE_DONE && code != SQLITE_ROW)
        throw std::runtime_error(sqlite3_errmsg(db));
}

// A file opened through the C API as the engine opens its own: its functions, collations and settings.
struct SqliteFile {
    explicit SqliteFile(const fs::path& file) {
        CheckSqlite(db, sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr));
        vemra::RegisterFunctions(db, &clock);
        vemra::RegisterTextRules(db);
        vemra::sqlite::Configure(db, true, vemra::sqlite::defaultCacheKiB);
    }
    ~SqliteFile() { sqlite3_close(db); }
    sqlite3* db = nullptr;
    vemra::StatementClock clock;
};

// References: the same rows copied from the large file into the new one through the SQLite C API, table
// by table in the import's order, in one transaction: by one prepared INSERT a table run for each row
// (0), or by one INSERT ... SELECT a table from the large file attached (1), which is the least SQLite
// can do with the tables' keys.
void CopyRowsThroughSqlite(const fs::path& from, const fs::path& to, const std::vector<std::string>& tables,
                           bool wholeTables) {
    SqliteFile source(from), target(to);
    if (wholeTables) {
        sqlite3_stmt* attach = nullptr;
        CheckSqlite(target.db, sqlite3_prepare_v2(target.db, "ATTACH ?1 AS source", -1, &attach, nullptr));
        sqlite3_bind_text(attach, 1, from.c_str(), -1, SQLITE_TRANSIENT);
        CheckSqlite(target.db, sqlite3_step(attach));
        sqlite3_finalize(attach);
    }
    CheckSqlite(target.db, sqlite3_exec(target.db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr));
    for (const std::string& table : tables) {
        const std::string quoted = vemra::sqlite::Quote(table);
        if (wholeTables) {
            const std::string sql = "INSERT INTO main." + quoted + " SELECT * FROM source." + quoted;
            CheckSqlite(target.db, sqlite3_exec(target.db, sql.c_str(), nullptr, nullptr, nullptr));
            continue;
        }
        sqlite3_stmt* select = nullptr;
        CheckSqlite(source.db,
                    sqlite3_prepare_v2(source.db, ("SELECT * FROM " + quoted).c_str(), -1, &select, nullptr));
        const int columns = sqlite3_column_count(select);
        std::string sql = "INSERT INTO " + quoted + " VALUES (";
        for (int i = 0; i < columns; ++i)
            sql += i ? ", ?" : "?";
        sql += ")";
        sqlite3_stmt* insert = nullptr;
        CheckSqlite(target.db, sqlite3_prepare_v2(target.db, sql.c_str(), -1, &insert, nullptr));
        while (sqlite3_step(select) == SQLITE_ROW) {
            for (int i = 0; i < columns; ++i)
                sqlite3_bind_value(insert, i + 1, sqlite3_column_value(select, i));
            CheckSqlite(target.db, sqlite3_step(insert));
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        sqlite3_finalize(select);
    }
    CheckSqlite(target.db, sqlite3_exec(target.db, "COMMIT", nullptr, nullptr, nullptr));
}

// The application's import of the exported large file into a new file, beside the C API copying the same
// rows both ways in the same run; the counters give the processor time of each and the ratios.
void Import(benchmark::State& state) {
    const fs::path folder = Templates().Path("tables");
    Module module;
    module.Open(Templates().Path("large.db"));
    const auto newTransfer = [&] {
        std::unique_ptr<TTableTransfer, TObjectFree> transfer(new TTableTransfer(nullptr));
        transfer->Options.Folder = folder.string();
        transfer->SetConnection(module.dm->Hdbc);
        return transfer;
    };
    std::vector<std::string> tables;
    {
        auto transfer = newTransfer();
        transfer->RunTransfer(tdExport);
        for (transfer->mmd->First(); !transfer->mmd->GetEof(); transfer->mmd->Next())
            tables.push_back(transfer->mmd->FieldByName("TableName")->GetAsString());
    }
    const fs::path target = Templates().Path("imported.db");
    const fs::path copied = Templates().Path("copied-rows.db");
    double import = 0, references[2] = {0, 0};
    for (auto _ : state) {
        state.PauseTiming();
        module.dm->SetActive(false);
        Copy(Templates().Path("empty.db"), target);
        module.Open(target);
        auto transfer = newTransfer();
        state.ResumeTiming();
        const double start = ThreadSeconds();
        transfer->RunTransfer(tdImport);
        import += ThreadSeconds() - start;
        state.PauseTiming();
        for (const bool wholeTables : {false, true}) {
            Copy(Templates().Path("empty.db"), copied);
            const double copyStart = ThreadSeconds();
            CopyRowsThroughSqlite(Templates().Path("large.db"), copied, tables, wholeTables);
            references[wholeTables] += ThreadSeconds() - copyStart;
        }
        state.ResumeTiming();
    }
    const auto iterations = static_cast<double>(state.iterations());
    state.counters["import_ms"] = import / iterations * 1000;
    state.counters["capi_rows_ms"] = references[0] / iterations * 1000;
    state.counters["capi_tables_ms"] = references[1] / iterations * 1000;
    state.counters["ratio_rows"] = import / references[0];
    state.counters["ratio_tables"] = import / references[1];
}

// A grouped, sorted twelve-column layout saved and loaded again, in auto-commit (0) or manual-commit (1)
// mode.
void GridLayout(benchmark::State& state) {
    RegisterResources();
    Module module;
    module.Open(Templates().Path("current.db"));
    if (state.range(0)) module.dm->Hdbc->StartTransact();
    app_test::TGridForm saved;
    saved.Arrange();
    app_test::TGridForm loaded;
    for (auto _ : state) {
        module.dm->SaveGridLayout(saved.grid, "MRosterEdit\\1\\dbg");
        module.dm->LoadGridLayout(loaded.grid, "MRosterEdit\\1\\dbg");
    }
    module.dm->Commit();
}

// Reference: the same layout through the grid's own storage in the registry files.
void GridLayoutInRegistry(benchmark::State& state) {
    RegisterResources();
    app_test::TGridForm saved;
    saved.Arrange();
    app_test::TGridForm loaded;
    for (auto _ : state) {
        saved.grid->SaveToRegistry("\\Software\\Bench\\dbg");
        loaded.grid->LoadFromRegistry("\\Software\\Bench\\dbg");
    }
}

} // namespace

BENCHMARK(CreateDatabase)->Unit(benchmark::kMillisecond)->Iterations(Runs(5));
BENCHMARK(EngineCreateDatabase)->Unit(benchmark::kMillisecond)->Iterations(Runs(5));
BENCHMARK(OpenCurrent)->Unit(benchmark::kMillisecond)->Iterations(Runs(20));
BENCHMARK(ConnectCurrent)->Unit(benchmark::kMillisecond)->Iterations(Runs(20));
BENCHMARK(OpenAndUpgrade)->Arg(0)->Arg(50000)->Unit(benchmark::kMillisecond)->Iterations(Runs(5));
BENCHMARK(TableIds)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(Runs(2));
BENCHMARK(RegistryValues)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(Runs(2));
BENCHMARK(BareIncrement)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(Runs(2));
BENCHMARK(GridLayout)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(Runs(50));
BENCHMARK(GridLayoutInRegistry)->Unit(benchmark::kMillisecond)->Iterations(Runs(50));
BENCHMARK(Backup)->Unit(benchmark::kMillisecond)->Iterations(Runs(5));
BENCHMARK(CopyLarge)->Unit(benchmark::kMillisecond)->Iterations(Runs(5));
BENCHMARK(Export)->Unit(benchmark::kMillisecond)->Iterations(Runs(5));
BENCHMARK(Import)->Unit(benchmark::kMillisecond)->Iterations(Runs(5));
