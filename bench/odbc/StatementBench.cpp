// Fetching 100,000 rows (numeric id, char(30), date, time, double) with bound columns through
// THstmt, against the bare ODBC calls on the same connection's driver in the same run.
// Goal: THstmt adds at most 20% over the bare calls.

#include "odbc/ODBCCore.h"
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

// Times one full read of the same SELECT by two routes over a single connection: direct ODBC calls
// and THstmt. Both benchmarks take the connection from SharedRows before their timed loop, so
// creating and filling the database is not measured. Each iteration then makes a statement,
// executes it, fetches to the end while summing one number per row, checks the row count and
// releases the statement. Work added to one loop must be matched in the other, or the two times
// stop being comparable.
constexpr int rowCount = 100000;
constexpr const char* selectAll = "SELECT ID, NAME, DAY, AT, AMOUNT FROM R";

// A database in a temporary folder holding the rows, and a connection to it, for the whole run.
class Rows {
public:
    Rows() {
        // The final 0 keeps a value already in the environment. Both variables must be set before
        // the first Connect, because the ODBC driver manager uses them to find its driver list.
        setenv("ODBCSYSINI", VEMRA_ODBC_FOLDER, 0);
        setenv("ODBCINSTINI", "odbcinst.ini", 0);
        const std::string database = (folder_.Path() / "bench.db").string();
        {
            // The new database cannot be connected to before it exists, so it is created through a
            // separate connection, which is freed before the real one opens.
            auto* utility = Connect({"DBN=utility_db"});
            Run(utility, "CREATE DATABASE '" + database + "'");
            utility->Free();
        }
        connection_ = Connect({"DATABASE=" + database});
        Run(connection_,
            "CREATE TABLE R (ID numeric(10) PRIMARY KEY, NAME char(30), DAY date, AT time, AMOUNT double)");
        // One transaction spans all the inserts up to Commit, so the rows are not committed one at
        // a time.
        connection_->StartTransact();
        std::unique_ptr<THstmt, TObjectFree> insert(new THstmt(nullptr));
        insert->SethDbc(connection_);
        insert->SetSQL("INSERT INTO R VALUES (:id, :name, :day, :at, :amount)");
        insert->Prepare();
        double id = 0, amount = 0;
        char name[31] = {};
        TDateRec day{};
        TTimeRec at{};
        // Parameters are bound to the addresses of these locals once. The loop below only changes
        // the variables before each Execute, so they must stay in place until the last row is
        // inserted.
        insert->BindParam(1, SQL_C_DOUBLE, SQL_NUMERIC, &id);
        insert->BindParam(2, SQL_C_CHAR, SQL_CHAR, name);
        insert->BindParam(3, SQL_C_TYPE_DATE, SQL_TYPE_DATE, &day);
        insert->BindParam(4, SQL_C_TYPE_TIME, SQL_TYPE_TIME, &at);
        insert->BindParam(5, SQL_C_DOUBLE, SQL_DOUBLE, &amount);
        for (int row = 1; row <= rowCount; ++row) {
            id = row;
            amount = row * 0.25;
            std::snprintf(name, sizeof name, "Name %d", row);
            // The remainders keep each part in range, and a day of at most 28 exists in every
            // month. Row 100000 gives month 5, day 13 and the time 16:40:00.
            day = {2026, static_cast<unsigned short>(1 + row % 12),
                   static_cast<unsigned short>(1 + row % 28)};
            at = {static_cast<unsigned short>(row % 24), static_cast<unsigned short>(row % 60), 0};
            insert->Execute();
        }
        connection_->Commit();
    }
    // The body runs before folder_ is destroyed, so the connection is closed while its database
    // folder still exists.
    ~Rows() { connection_->Free(); }
    THdbc* Connection() const { return connection_; }

private:
    // Returns a connected object that the caller owns and must Free.
    static THdbc* Connect(const std::vector<std::string>& attributes) {
        auto* connection = new THdbc(nullptr);
        connection->SetDriver("Vemra ASA 6.0");
        connection->SetUserName("DBA");
        connection->SetPassword("WQZ");
        for (const auto& line : attributes)
            connection->GetAttributes()->Add(line);
        connection->Connect();
        return connection;
    }
    static void Run(THdbc* connection, const std::string& sql) {
        std::unique_ptr<THstmt, TObjectFree> statement(new THstmt(nullptr));
        statement->SethDbc(connection);
        statement->SetSQL(sql);
        statement->Execute();
    }

    tavrolink::test::TempFolder folder_;
    THdbc* connection_ = nullptr;
};

Rows& SharedRows() {
    static Rows rows;
    return rows;
}

// SQL_NO_DATA passes as a normal outcome. For other failures only the first diagnostic record goes
// into the exception.
void Check(SQLRETURN result, SQLHSTMT statement) {
    if (!SQL_SUCCEEDED(result) && result != SQL_NO_DATA) {
        SQLCHAR state[6] = {}, message[512] = {};
        SQLINTEGER native = 0;
        SQLSMALLINT length = 0;
        SQLGetDiagRec(SQL_HANDLE_STMT, statement, 1, state, &native, message, sizeof message, &length);
        throw std::runtime_error(std::string(reinterpret_cast<char*>(state)) + " " +
                                 reinterpret_cast<char*>(message));
    }
}

// The same buffers THstmt binds: doubles for numeric columns, column size + 1 for text.
void BM_BareOdbc(benchmark::State& state) {
    THdbc* connection = SharedRows().Connection();
    for (auto _ : state) {
        SQLHSTMT statement = SQL_NULL_HSTMT;
        Check(SQLAllocHandle(SQL_HANDLE_STMT, connection->GetHandle(), &statement), statement);
        double id = 0, amount = 0, sum = 0;
        char name[31];
        SQL_DATE_STRUCT day;
        SQL_TIME_STRUCT at;
        SQLLEN indicators[5];
        Check(SQLExecDirect(statement, reinterpret_cast<SQLCHAR*>(const_cast<char*>(selectAll)), SQL_NTS),
              statement);
        // SQLFetch writes each row into these bound variables, so they must outlive the fetch
        // loop.
        Check(SQLBindCol(statement, 1, SQL_C_DOUBLE, &id, 0, &indicators[0]), statement);
        Check(SQLBindCol(statement, 2, SQL_C_CHAR, name, sizeof name, &indicators[1]), statement);
        Check(SQLBindCol(statement, 3, SQL_C_TYPE_DATE, &day, 0, &indicators[2]), statement);
        Check(SQLBindCol(statement, 4, SQL_C_TYPE_TIME, &at, 0, &indicators[3]), statement);
        Check(SQLBindCol(statement, 5, SQL_C_DOUBLE, &amount, 0, &indicators[4]), statement);
        int rows = 0;
        // The end of data is tested before the increment, so rows counts only fetched rows.
        for (SQLRETURN result; (result = SQLFetch(statement)) != SQL_NO_DATA; ++rows) {
            Check(result, statement);
            sum += id;
        }
        SQLFreeHandle(SQL_HANDLE_STMT, statement);
        // A read that stopped early would look fast, so a wrong count marks the run as failed.
        if (rows != rowCount) state.SkipWithError("wrong row count");
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * rowCount);
}
BENCHMARK(BM_BareOdbc)->Unit(benchmark::kMillisecond);

void BM_Hstmt(benchmark::State& state) {
    THdbc* connection = SharedRows().Connection();
    for (auto _ : state) {
        std::unique_ptr<THstmt, TObjectFree> statement(new THstmt(nullptr));
        statement->SethDbc(connection);
        statement->SetSQL(selectAll);
        statement->Execute();
        double sum = 0;
        int rows = 0;
        for (; statement->FetchNext(); ++rows)
            sum += statement->CellDouble(1, 1);
        if (rows != rowCount) state.SkipWithError("wrong row count");
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * rowCount);
}
BENCHMARK(BM_Hstmt)->Unit(benchmark::kMillisecond);

} // namespace
