// Walking 100,000 rows (numeric id, char(30), date, time, double) with First/Next through TOdQuery,
// cached and uncached, reading every field, against the bare forward-only THstmt fetch of the same
// rows, each walk beside one fetch in the same iteration. Goal: the cached walk costs at most twice
// the bare fetch.

#include "bench/SideBySide.h"
#include "odbc/ODBCComponents.h"
#include "platform/classes/StringList.h"
#include "tests/support/TempFolder.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sql.h>
#include <sqlext.h>
#include <stdexcept>
#include <string>

namespace {

constexpr int rowCount = 100000;
constexpr const char* selectAll = "SELECT ID, NAME, DAY, AT, AMOUNT FROM R";

THdbc* Connect(TComponent* owner, const std::string& attribute) {
    auto* connection = new THdbc(owner);
    connection->SetDriver("Vemra ASA 6.0");
    connection->SetUserName("DBA");
    connection->SetPassword("WQZ");
    connection->GetAttributes()->Add(attribute);
    connection->Connect();
    return connection;
}

// A database in a temporary folder filled through the query's own parameters, for the whole run.
class Rows {
public:
    Rows() : owner_(new TComponent(nullptr)) {
        setenv("ODBCSYSINI", VEMRA_ODBC_FOLDER, 0);
        setenv("ODBCINSTINI", "odbcinst.ini", 0);
        const std::string database = (folder_.Path() / "bench.db").string();
        {
            std::unique_ptr<TComponent, TObjectFree> utilityOwner(new TComponent(nullptr));
            auto* utility = new TOdQuery(utilityOwner.get());
            utility->SethDbc(Connect(utilityOwner.get(), "DBN=utility_db"));
            utility->GetSQL()->SetText("CREATE DATABASE '" + database + "'");
            utility->SetParamCheck(false);
            utility->ExecSQL();
        }
        connection_ = Connect(owner_.get(), "DATABASE=" + database);
        auto* query = new TOdQuery(owner_.get());
        query->GetSQL()->SetText(
            "CREATE TABLE R (ID numeric(10) PRIMARY KEY, NAME char(30), DAY date, AT time, AMOUNT double)");
        query->ExecSQL();
        connection_->StartTransact();
        query->GetSQL()->SetText("INSERT INTO R VALUES (:ID, :NAME, :DAY, :AT, :AMOUNT)");
        for (int row = 1; row <= rowCount; ++row) {
            query->ParamByName("ID")->SetAsFloat(row);
            query->ParamByName("NAME")->SetAsString("Name " + std::to_string(row));
            query->ParamByName("DAY")->SetAsDate(EncodeDate(2026, 1 + row % 12, 1 + row % 28));
            query->ParamByName("AT")->SetAsTime(EncodeTime(row % 24, row % 60, 0, 0));
            query->ParamByName("AMOUNT")->SetAsFloat(row * 0.25);
            query->ExecSQL();
        }
        connection_->Commit();
        query->Free();
    }
    ~Rows() {
        owner_.reset(); // the connection closes before its folder goes
    }
    THdbc* Connection() const { return connection_; }

private:
    std::unique_ptr<TComponent, TObjectFree> owner_;
    tavrolink::test::TempFolder folder_;
    THdbc* connection_ = nullptr;
};

Rows& SharedRows() {
    static Rows rows;
    return rows;
}

// Every column of every row through the statement's typed cells; the rows read.
int BareFetch(THdbc* connection, unsigned cursorType) {
    std::unique_ptr<THstmt, TObjectFree> statement(new THstmt(nullptr));
    statement->SethDbc(connection);
    statement->SetCursorType(cursorType);
    statement->SetSQL(selectAll);
    statement->Execute();
    double sum = 0;
    std::size_t characters = 0;
    int rows = 0;
    for (; statement->FetchNext(); ++rows) {
        sum += statement->CellDouble(1, 1) + statement->CellDouble(5, 1);
        characters += statement->CellString(2, 1).size();
        sum += statement->CellTimestamp(3, 1).Day + statement->CellTimestamp(4, 1).Minute;
    }
    benchmark::DoNotOptimize(sum);
    benchmark::DoNotOptimize(characters);
    return rows;
}

void Fetch(benchmark::State& state, unsigned cursorType) {
    THdbc* connection = SharedRows().Connection();
    for (auto _ : state)
        if (BareFetch(connection, cursorType) != rowCount) state.SkipWithError("wrong row count");
    state.SetItemsProcessed(state.iterations() * rowCount);
}

void BM_HstmtForwardOnly(benchmark::State& state) {
    Fetch(state, SQL_CURSOR_FORWARD_ONLY);
}
BENCHMARK(BM_HstmtForwardOnly)->Unit(benchmark::kMillisecond);

void BM_HstmtStatic(benchmark::State& state) {
    Fetch(state, SQL_CURSOR_STATIC);
}
BENCHMARK(BM_HstmtStatic)->Unit(benchmark::kMillisecond);

// Opens the query and walks it with First/Next reading every field; the rows read.
int Walk(THdbc* connection, bool cached) {
    std::unique_ptr<TOdQuery, TObjectFree> query(new TOdQuery(nullptr));
    query->SethDbc(connection);
    query->SetCached(cached);
    query->GetSQL()->SetText(selectAll);
    query->Open();
    TField* fields[5];
    for (int i = 0; i < 5; ++i)
        fields[i] = query->GetFields()->GetFields(i);
    double sum = 0;
    std::size_t characters = 0;
    int rows = 0;
    for (query->First(); !query->GetEof(); query->Next(), ++rows) {
        sum += fields[0]->GetAsFloat() + fields[4]->GetAsFloat();
        characters += fields[1]->GetAsString().size();
        sum += fields[2]->GetAsDateTime() + fields[3]->GetAsDateTime();
    }
    benchmark::DoNotOptimize(sum);
    benchmark::DoNotOptimize(characters);
    return rows;
}

// Each iteration times the walk and, untimed for the benchmark, the forward-only fetch beside it;
// the counters give both in processor milliseconds per walk and their ratio (goal for the cached
// walk: at most 2).
void WalkQuery(benchmark::State& state, bool cached) {
    THdbc* connection = SharedRows().Connection();
    double query = 0, bare = 0;
    for (auto _ : state) {
        state.PauseTiming();
        double start = ThreadSeconds();
        const int fetched = BareFetch(connection, SQL_CURSOR_FORWARD_ONLY);
        bare += ThreadSeconds() - start;
        state.ResumeTiming();
        start = ThreadSeconds();
        const int walked = Walk(connection, cached);
        query += ThreadSeconds() - start;
        if (fetched != rowCount || walked != rowCount) state.SkipWithError("wrong row count");
    }
    const double walks = static_cast<double>(state.iterations());
    state.counters["query_ms"] = query * 1000 / walks;
    state.counters["hstmt_ms"] = bare * 1000 / walks;
    state.counters["ratio"] = bare > 0 ? query / bare : 0;
    state.SetItemsProcessed(state.iterations() * rowCount);
}

void BM_QueryUncached(benchmark::State& state) {
    WalkQuery(state, false);
}
BENCHMARK(BM_QueryUncached)->Unit(benchmark::kMillisecond);

void BM_QueryCached(benchmark::State& state) {
    WalkQuery(state, true);
}
BENCHMARK(BM_QueryCached)->Unit(benchmark::kMillisecond);

} // namespace
