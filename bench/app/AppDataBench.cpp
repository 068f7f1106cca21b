// The data core's costs on real files: creating a database, opening a current file, opening and upgrading
// a 1.0 file with and without 50,000 slots, 10,000 ids and settings in each commit mode, and backup,
// export and import of the large file, and a twelve-column grid layout saved and loaded. Each has a reference
// in the same run: the bare engine statement or file copy nearest to it. Run with QT_QPA_PLATFORM=offscreen.
#include "app/data/Backup.h"
#include "app/data/D_Main.h"
#include "app/data/M_CreateDatabase.h"
#include "app/data/TableTransfer.h"
#include "controls/MemoryData.h"
#include "odbc/ODBCCore.h"
#include "platform/rtl/Files.h"
#include "resources/Resources.h"
#include "tests/app/AppFixture.h"
#include "tests/app/GridForm.h"
#include "tests/odbc/OdbcFixture.h"

#include <benchmark/benchmark.h>
#include <cstdlib>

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
        Populate(Path("old-slots.db"), "1.0", 50000);
        MakeDatabase(Path("current.db"), "1.3");
        Populate(Path("current.db"), "1.3");
        MakeDatabase(Path("empty.db"), "1.3");
        MakeDatabase(Path("large.db"), "1.3");
        Populate(Path("large.db"), "1.3", 50000);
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
        for (int i = 0; i < 10000; ++i)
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
        for (int i = 0; i < 10000; ++i)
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
    newTransfer()->RunTransfer(tdExport);
    const fs::path target = Templates().Path("imported.db");
    for (auto _ : state) {
        state.PauseTiming();
        module.dm->SetActive(false);
        Copy(Templates().Path("empty.db"), target);
        module.Open(target);
        auto transfer = newTransfer();
        state.ResumeTiming();
        transfer->RunTransfer(tdImport);
    }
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

BENCHMARK(CreateDatabase)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(EngineCreateDatabase)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(OpenCurrent)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(ConnectCurrent)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(OpenAndUpgrade)->Arg(0)->Arg(50000)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(TableIds)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(RegistryValues)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BareIncrement)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(GridLayout)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(50);
BENCHMARK(GridLayoutInRegistry)->Unit(benchmark::kMillisecond)->Iterations(50);
BENCHMARK(Backup)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(CopyLarge)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(Export)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(Import)->Unit(benchmark::kMillisecond)->Iterations(5);
