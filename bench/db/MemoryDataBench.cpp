// The in-memory dataset beside an in-memory SQLite table doing the same work: appending 100,000
// rows of five fields, sorting them on two fields, and looking rows up by key (a scan on both sides;
// the indexed lookup only for scale).
#include "bench/ShortRun.h"
#include "controls/MemoryData.h"

#include <benchmark/benchmark.h>
#include <cstdint>
#include <memory>
#include <sqlite3.h>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr int RowCount = 100000;

struct Row {
    int id;
    std::string name;
    TDateTime day;
    TDateTime time;
    double amount;
};

// The same rows every run: names of eight letters from a fixed generator, many repeated, so
// the sort has ties to break on the second field.
const std::vector<Row>& Rows() {
    static const std::vector<Row> rows = [] {
        std::vector<Row> result;
        result.reserve(RowCount);
        std::uint32_t seed = 12345;
        auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
        for (int i = 0; i < RowCount; ++i) {
            std::string name(8, 'a');
            for (char& ch : name)
                ch = static_cast<char>('a' + next() % 6);
            result.push_back({static_cast<int>(next() % 1000000), name, 45000.0 + next() % 3650,
                              (next() % 86400) / 86400.0, (next() % 100000) / 100.0});
        }
        return result;
    }();
    return rows;
}

using DataSetPtr = std::unique_ptr<TqmMemoryData, TObjectFree>;

DataSetPtr FilledMemoryData() {
    DataSetPtr data(new TqmMemoryData(nullptr));
    TFieldDefs* defs = data->GetFieldDefs();
    defs->Add("ID", ftInteger);
    defs->Add("Name", ftString, 30);
    defs->Add("Day", ftDate);
    defs->Add("Time", ftTime);
    defs->Add("Amount", ftFloat);
    data->Open();
    TField* id = data->FieldByName("ID");
    TField* name = data->FieldByName("Name");
    TField* day = data->FieldByName("Day");
    TField* time = data->FieldByName("Time");
    TField* amount = data->FieldByName("Amount");
    for (const Row& row : Rows()) {
        data->Append();
        id->SetAsInteger(row.id);
        name->SetAsString(row.name);
        day->SetAsDateTime(row.day);
        time->SetAsDateTime(row.time);
        amount->SetAsFloat(row.amount);
        data->Post();
    }
    return data;
}

// One SQLite connection to ":memory:", closed on destruction.
class MemoryDatabase {
public:
    MemoryDatabase() {
        if (sqlite3_open(":memory:", &db_) != SQLITE_OK) throw std::runtime_error("sqlite3_open");
        Exec("CREATE TABLE T (ID INTEGER, Name VARCHAR(30), Day DATE, Time TIME, Amount DOUBLE)");
    }
    ~MemoryDatabase() { sqlite3_close(db_); }
    MemoryDatabase(const MemoryDatabase&) = delete;
    MemoryDatabase& operator=(const MemoryDatabase&) = delete;

    void Exec(const char* sql) {
        if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db_));
    }
    sqlite3* Handle() const { return db_; }

private:
    sqlite3* db_ = nullptr;
};

class Statement {
public:
    Statement(sqlite3* db, const char* sql) {
        if (sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db));
    }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    sqlite3_stmt* Get() const { return stmt_; }

private:
    sqlite3_stmt* stmt_ = nullptr;
};

void FillDatabase(MemoryDatabase& database) {
    database.Exec("BEGIN");
    Statement insert(database.Handle(), "INSERT INTO T VALUES (?, ?, ?, ?, ?)");
    for (const Row& row : Rows()) {
        sqlite3_bind_int(insert.Get(), 1, row.id);
        sqlite3_bind_text(insert.Get(), 2, row.name.c_str(), static_cast<int>(row.name.size()),
                          SQLITE_STATIC);
        sqlite3_bind_double(insert.Get(), 3, row.day);
        sqlite3_bind_double(insert.Get(), 4, row.time);
        sqlite3_bind_double(insert.Get(), 5, row.amount);
        sqlite3_step(insert.Get());
        sqlite3_reset(insert.Get());
    }
    database.Exec("COMMIT");
}

void MemoryDataAppend(benchmark::State& state) {
    for (auto _ : state) {
        DataSetPtr data = FilledMemoryData();
        benchmark::DoNotOptimize(data->GetRecordCount());
        state.PauseTiming();
        data.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * RowCount);
}
BENCHMARK(MemoryDataAppend)->Unit(benchmark::kMillisecond);

void SQLiteInsert(benchmark::State& state) {
    for (auto _ : state) {
        auto database = std::make_unique<MemoryDatabase>();
        FillDatabase(*database);
        state.PauseTiming();
        database.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * RowCount);
}
BENCHMARK(SQLiteInsert)->Unit(benchmark::kMillisecond);

// The dataset compares text by the locale's rule; SQLite's ORDER BY by bytes. The second pair
// sorts on numbers only, where both compare the same way.
void MemoryDataSort(benchmark::State& state, const char* fieldNames) {
    for (auto _ : state) {
        state.PauseTiming();
        DataSetPtr data = FilledMemoryData();
        state.ResumeTiming();
        data->SortByFields(fieldNames);
        state.PauseTiming();
        data.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * RowCount);
}
BENCHMARK_CAPTURE(MemoryDataSort, NameID, "Name;ID")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(MemoryDataSort, DayID, "Day;ID")->Unit(benchmark::kMillisecond);

// The sorted rows read through, as a dataset's sort leaves them ready to read.
void SQLiteOrderBy(benchmark::State& state, const char* orderBy) {
    MemoryDatabase database;
    FillDatabase(database);
    const std::string sql = std::string("SELECT ID, Name, Day, Time, Amount FROM T ORDER BY ") + orderBy;
    for (auto _ : state) {
        Statement select(database.Handle(), sql.c_str());
        std::int64_t sum = 0;
        while (sqlite3_step(select.Get()) == SQLITE_ROW)
            sum += sqlite3_column_int(select.Get(), 0);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * RowCount);
}
BENCHMARK_CAPTURE(SQLiteOrderBy, NameID, "Name, ID")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SQLiteOrderBy, DayID, "Day, ID")->Unit(benchmark::kMillisecond);

// Locate walks the records from the first, as its definition asks (the dataset has no index): the
// time per call grows with the position of the key. Keys are taken evenly from the whole table.
void MemoryDataLocate(benchmark::State& state) {
    DataSetPtr data = FilledMemoryData();
    data->SortByFields("Name;ID");
    std::size_t next = 0;
    for (auto _ : state) {
        const Row& row = Rows()[(next += 7919) % Rows().size()];
        benchmark::DoNotOptimize(data->Locate("ID", Variant(row.id), {}));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(MemoryDataLocate)->Unit(benchmark::kMillisecond)->Iterations(Runs(10000));

// The same keys looked up in the SQLite table: by a scan of the table stopping at the first match,
// as Locate does (the like-for-like reference), or through an index on ID (for scale only: Locate is
// defined as a scan).
void SQLiteLookup(benchmark::State& state, bool indexed) {
    MemoryDatabase database;
    FillDatabase(database);
    if (indexed) database.Exec("CREATE INDEX TID ON T (ID)");
    Statement select(database.Handle(), "SELECT ID, Name, Day, Time, Amount FROM T WHERE ID = ? LIMIT 1");
    std::size_t next = 0;
    for (auto _ : state) {
        const Row& row = Rows()[(next += 7919) % Rows().size()];
        sqlite3_bind_int(select.Get(), 1, row.id);
        benchmark::DoNotOptimize(sqlite3_step(select.Get()));
        sqlite3_reset(select.Get());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK_CAPTURE(SQLiteLookup, Scan, false)->Unit(benchmark::kMillisecond)->Iterations(Runs(10000));
BENCHMARK_CAPTURE(SQLiteLookup, Indexed, true)->Unit(benchmark::kMillisecond)->Iterations(Runs(10000));

} // namespace
