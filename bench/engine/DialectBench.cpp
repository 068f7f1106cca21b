// What the dialect costs: each application statement prepared by the engine (parse, resolve, type,
// translate) against SQLite's own prepare of the translated text, and the roster validation query on a
// full-size file (500 resources, 20 rosters, 50,000 slots).
#include "bench/ShortRun.h"
#include "engine/core/Collation.h"
#include "engine/core/Engine.h"
#include "engine/core/Functions.h"
#include "tests/engine/core/ApplicationSql.h"
#include "tests/support/TempFolder.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sqlite3.h>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace vemra;
using namespace vemra::application;

constexpr int resourceCount = 500;
constexpr int rosterCount = 20;
constexpr int slotsPerRoster = 2500;

void Run(Connection& connection, const std::string& sql, const std::vector<Value>& values = {}) {
    auto statement = connection.Prepare(sql);
    for (std::size_t i = 0; i < values.size(); ++i)
        statement->Bind(i, values[i]);
    statement->Execute();
}

// The file, made as File > New makes it and filled through the engine in one transaction.
struct World {
    tavrolink::test::TempFolder folder;
    std::filesystem::path file = folder.Path() / "roster.db";
    std::unique_ptr<Connection> app;

    explicit World(bool filled) {
        {
            Connection utility;
            utility.Open({"", "DBA", "WQZ", "utility_db", ""});
            utility.ExecuteDirect("CREATE DATABASE '" + file.string() + "'");
        }
        {
            Connection dba;
            dba.Open({file.string(), "DBA", "WQZ", "", ""});
            Run(dba, "sp_addlogin tavrolink, quillnest");
            Run(dba, "GRANT RESOURCE TO tavrolink");
        }
        app = std::make_unique<Connection>();
        app->Open({file.string(), "tavrolink", "quillnest", "", ""});
        Run(*app, CreationBatch());
        if (filled) Fill();
    }

    void Fill() {
        const double monday = EncodeDate(2026, 3, 2);
        app->SetAutoCommit(false);
        Run(*app, "INSERT INTO RosterStatus VALUES (1, 'Draft', NULL)");
        Run(*app, "INSERT INTO ResourceConstraintType VALUES (1, 'Maintenance', NULL)");
        for (int type = 1; type <= 4; ++type)
            Run(*app,
                "INSERT INTO RosterType (idRosterType, Name, DateBegin, TimeBegin, ConstrainResources) "
                "VALUES (?, ?, ?, ?, 'N')",
                {Value::FromInteger(type), Value::FromText("Type " + std::to_string(type)),
                 Value::FromDate(monday), Value::FromTime(1.0 / 3)});
        auto person = app->Prepare("INSERT INTO Person (idPerson, NameFamily, NameFirstGiven, "
                                   "DateBeginEmployment, DateEndEmployment) VALUES (?, ?, 'A', ?, ?)");
        auto asset = app->Prepare("INSERT INTO Asset (idAsset, Name, DateAcquisition) VALUES (?, ?, ?)");
        auto resource =
            app->Prepare("INSERT INTO RosterResource (idRosterResource, idPerson, idAsset) VALUES (?, ?, ?)");
        auto constraint = app->Prepare("INSERT INTO ResourceConstraint VALUES (?, ?, 1, ?, ?, ?, ?)");
        for (int id = 1; id <= resourceCount; ++id) {
            const bool isPerson = id % 5 != 0;
            if (isPerson) {
                person->Bind(0, Value::FromInteger(id));
                person->Bind(1, Value::FromText("Person " + std::to_string(id)));
                person->Bind(2, Value::FromDate(monday - 365));
                person->Bind(3, id % 50 == 1 ? Value::FromDate(monday + 30) : Value());
                person->Execute();
            } else {
                asset->Bind(0, Value::FromInteger(id));
                asset->Bind(1, Value::FromText("Asset " + std::to_string(id)));
                asset->Bind(2, Value::FromDate(id % 25 == 0 ? monday + 3 : monday - 100));
                asset->Execute();
            }
            resource->Bind(0, Value::FromInteger(id));
            resource->Bind(1, isPerson ? Value::FromInteger(id) : Value());
            resource->Bind(2, isPerson ? Value() : Value::FromInteger(id));
            resource->Execute();
            if (id % 3 == 0) {
                constraint->Bind(0, Value::FromInteger(id));
                constraint->Bind(1, Value::FromInteger(id));
                constraint->Bind(2, Value::FromDate(monday + id % 7));
                constraint->Bind(3, Value::FromTime(0));
                constraint->Bind(4, Value::FromDate(monday + id % 7));
                constraint->Bind(5, Value::FromTime(0.5));
                constraint->Execute();
            }
        }
        auto roster = app->Prepare("INSERT INTO Roster VALUES (?, ?, 1, ?, ?, ?, ?, ?, ?, ?)");
        auto slot =
            app->Prepare("INSERT INTO RosterSlot (idRosterSlot, idRoster, idResource_Rostered, "
                         "idResource_StandIn, DateBegin, TimeBegin, DateEnd, TimeEnd) VALUES (?, ?, ?, ?, "
                         "?, ?, ?, ?)");
        int slotId = 0;
        for (int id = 1; id <= rosterCount; ++id) {
            const double begin = monday + 7 * ((id - 1) / 4);
            roster->Bind(0, Value::FromInteger(id));
            roster->Bind(1, Value::FromInteger((id - 1) % 4 + 1));
            roster->Bind(2, Value::FromDate(begin));
            roster->Bind(3, Value::FromTime(0));
            roster->Bind(4, Value::FromDate(begin + 7));
            roster->Bind(5, Value::FromTime(0));
            roster->Bind(6, Value::FromText(id % 2 ? "Y" : "N"));
            roster->Bind(7, Value::FromTime(0.25));
            roster->Bind(8, Value::FromTime(0.75));
            roster->Execute();
            // Each resource gets five eight-hour slots a roster; a tenth of them has an alternate.
            for (int k = 0; k < slotsPerRoster; ++k) {
                const int rostered = k % resourceCount + 1;
                const double start = begin + (k / resourceCount) * 1.4 + (rostered % 16) / 24.0;
                slot->Bind(0, Value::FromInteger(++slotId));
                slot->Bind(1, Value::FromInteger(id));
                slot->Bind(2, Value::FromInteger(rostered));
                slot->Bind(3, k % 10 == 0 ? Value::FromInteger((rostered + 7) % resourceCount + 1) : Value());
                slot->Bind(4, Value::FromDate(static_cast<int>(start)));
                slot->Bind(5, Value::FromTime(start - static_cast<int>(start)));
                const double end = start + 1.0 / 3;
                slot->Bind(6, Value::FromDate(static_cast<int>(end)));
                slot->Bind(7, Value::FromTime(end - static_cast<int>(end)));
                slot->Execute();
            }
        }
        app->Commit();
        app->SetAutoCommit(true);
    }
};

// The schema alone serves the prepare benchmarks; the validation needs the rows.
World& TheSchema() {
    static World world(false);
    return world;
}

World& TheWorld() {
    static World world(true);
    return world;
}

struct NamedStatement {
    const char* name;
    std::string sql;
};

const std::vector<NamedStatement>& Statements() {
    static const std::vector<NamedStatement> statements = {
        {"NextTableId", Lines({"SELECT NextTableId", "FROM TableId", "WHERE (TableName = ?)"})},
        {"RegistryPrefix",
         "SELECT * FROM Registry WHERE (Name LIKE 'MRosterEdit\\1\\dbg%') ORDER BY Value ASC"},
        {"LastRosterEnd", "SELECT MAX(DateEnd + TimeEnd) FROM Roster WHERE (idRosterType = 1)"},
        {"SlotUpdate",
         "UPDATE RosterSlot\r\nSET idRoster = ?, idResourceAllocationType = ?, "
         "idResourceAllocationStatus = ?, idStandInReasonType = ?, idResource_Rostered = ?, "
         "idResource_StandIn = ?, DateBegin = ?, TimeBegin = ?, DateEnd = ?, TimeEnd = ?, Rosterable "
         "= ?, Row = ?\r\nWHERE idRosterSlot = ?"},
        {"RosterTree", RosterTree()},
        {"RosterSlots", RosterSlots()},
        {"ResourceList", RosterResourceList()},
        {"ResourceInclusive", RosterResourceInclusive()},
        {"ResourceSelect", ResourceSelect()},
        {"SlotAllocationDates", CheckSlotAllocationDates()},
        {"CheckConstraints", CheckConstraints()},
        {"ReferenceTree", ReferenceTree()},
        {"RosterValidation", RosterValidation(1)},
    };
    return statements;
}

void EnginePrepare(benchmark::State& state, std::size_t index) {
    Connection& app = *TheSchema().app;
    const std::string& sql = Statements()[index].sql;
    for (auto _ : state)
        benchmark::DoNotOptimize(app.Prepare(sql));
}

void SqlitePrepare(benchmark::State& state, std::size_t index) {
    World& world = TheSchema();
    const std::string translated = world.app->Prepare(Statements()[index].sql)->TranslatedText();
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(world.file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        throw std::runtime_error("cannot open the file");
    // The engine's own functions and collation, as on every connection it opens, so that SQLite prepares
    // exactly what it prepares there.
    StatementClock clock;
    RegisterFunctions(db, &clock);
    RegisterTextRules(db);
    for (auto _ : state) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, translated.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
            state.SkipWithError(sqlite3_errmsg(db));
            break;
        }
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
}

void Validation(benchmark::State& state) {
    Connection& app = *TheWorld().app;
    std::int64_t rows = 0;
    for (auto _ : state) {
        auto statement = app.Prepare(RosterValidation(static_cast<int>(state.range(0))));
        statement->Execute();
        rows = 0;
        while (statement->Step())
            ++rows;
    }
    state.counters["errors"] = static_cast<double>(rows);
}

const int registered = [] {
    for (std::size_t i = 0; i < Statements().size(); ++i) {
        const std::string name = Statements()[i].name;
        benchmark::RegisterBenchmark(("EnginePrepare/" + name).c_str(), EnginePrepare, i)
            ->Iterations(Runs(10000));
        benchmark::RegisterBenchmark(("SqlitePrepare/" + name).c_str(), SqlitePrepare, i)
            ->Iterations(Runs(10000));
    }
    benchmark::RegisterBenchmark("RosterValidation", Validation)
        ->Arg(1)
        ->Arg(10)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(Runs(3));
    return 0;
}();

} // namespace
