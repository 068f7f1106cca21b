// Two connections on one file, as the application's two programs meet at Save: a manual-commit
// connection reads what others committed before each statement, and its first write waits for the
// write lock instead of failing on a stale snapshot. A commit that fails keeps its transaction.

#include "engine/core/Checkpoints.h"
#include "tests/engine/core/Checkpointing.h"
#include "tests/engine/core/FileFaults.h"
#include "tests/engine/driver/OdbcSession.h"
#include "tests/support/FileSizeLimit.h"

#include <sqlite3.h>
#include <thread>

namespace vemra::test {
namespace {

using Rows = std::vector<std::vector<std::string>>;

class TransactionTest : public DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(Run("CREATE TABLE T (id numeric(10) PRIMARY KEY)"));
        ASSERT_NO_FATAL_FAILURE(Run("INSERT INTO T VALUES (1)"));
        ODBC_OK(SQL_HANDLE_DBC, other.Handle(), other.Open(ConnectionString(database)));
    }

    static void SetManual(const Connection& on, SQLUINTEGER isolation = SQL_TXN_READ_COMMITTED) {
        ODBC_OK(SQL_HANDLE_DBC, on.Handle(),
                SQLSetConnectAttr(on.Handle(), SQL_ATTR_AUTOCOMMIT,
                                  reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0));
        ODBC_OK(SQL_HANDLE_DBC, on.Handle(),
                SQLSetConnectAttr(on.Handle(), SQL_ATTR_TXN_ISOLATION,
                                  reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(isolation)), 0));
    }
    static void EndTransaction(const Connection& on, SQLSMALLINT completion) {
        ODBC_OK(SQL_HANDLE_DBC, on.Handle(), SQLEndTran(SQL_HANDLE_DBC, on.Handle(), completion));
    }
    static Rows Ids(const Connection& on) {
        Statement statement(on);
        EXPECT_TRUE(SQL_SUCCEEDED(statement.ExecDirect("SELECT id FROM T ORDER BY id")))
            << DescribeDiagnostics(SQL_HANDLE_STMT, statement.Handle());
        return statement.Rows();
    }
    static void Execute(const Connection& on, const std::string& sql) {
        Statement statement(on);
        ODBC_OK(SQL_HANDLE_STMT, statement.Handle(), statement.ExecDirect(sql));
    }

    Connection other{environment};
};

// The fault this guards against: after reading anything, a write following another connection's
// commit failed at once with -210 on every retry, and reads kept showing the old rows.
TEST_F(TransactionTest, ReadCommittedSeesOtherCommitsAndWritesAfterThem) {
    SetManual(connection);
    EXPECT_EQ(Ids(connection), (Rows{{"1"}}));
    // A cursor left half read on a row set of before.
    Run("INSERT INTO T VALUES (2)");
    EndTransaction(connection, SQL_COMMIT);
    Statement halfRead(connection);
    ODBC_OK(SQL_HANDLE_STMT, halfRead.Handle(), halfRead.ExecDirect("SELECT id FROM T ORDER BY id"));
    ODBC_OK(SQL_HANDLE_STMT, halfRead.Handle(), SQLFetch(halfRead.Handle()));

    Execute(other, "INSERT INTO T VALUES (3)");
    EXPECT_EQ(Ids(connection), (Rows{{"1"}, {"2"}, {"3"}}));
    Execute(other, "INSERT INTO T VALUES (4)");
    Run("INSERT INTO T VALUES (5)");
    // The write holds the lock: its transaction sees every commit of before and its own row.
    EXPECT_EQ(Ids(connection), (Rows{{"1"}, {"2"}, {"3"}, {"4"}, {"5"}}));
    EXPECT_EQ(Ids(other), (Rows{{"1"}, {"2"}, {"3"}, {"4"}}));
    EndTransaction(connection, SQL_COMMIT);
    EXPECT_EQ(Ids(other), (Rows{{"1"}, {"2"}, {"3"}, {"4"}, {"5"}}));
    // The half-read cursor goes on with the rows it had.
    EXPECT_EQ(halfRead.Rows(), (Rows{{"2"}}));
}

// Repeatable read and serializable keep the first statement's snapshot: a later write after another
// commit is a serialization failure that says so, not a lock.
TEST_F(TransactionTest, SerializableKeepsItsSnapshotAndRefusesAStaleWrite) {
    SetManual(connection, SQL_TXN_SERIALIZABLE);
    EXPECT_EQ(Ids(connection), (Rows{{"1"}}));
    Execute(other, "INSERT INTO T VALUES (2)");
    EXPECT_EQ(Ids(connection), (Rows{{"1"}}));
    Statement write(connection);
    ASSERT_EQ(write.ExecDirect("INSERT INTO T VALUES (3)"), SQL_ERROR);
    const auto errors = write.Errors();
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors[0].state, "40001");
    EXPECT_NE(errors[0].native, -210);
    EXPECT_NE(errors[0].message.find("roll back and try again"), std::string::npos) << errors[0].message;
    EndTransaction(connection, SQL_ROLLBACK);
    Run("INSERT INTO T VALUES (3)");
    EXPECT_EQ(Ids(connection), (Rows{{"1"}, {"2"}, {"3"}}));
}

// A first write waits while another connection holds the write lock, and goes ahead once it is
// released; -210 only when it is still held at the end of the busy timeout.
TEST_F(TransactionTest, FirstWriteWaitsForTheWriteLock) {
    SetManual(connection);
    SetManual(other);
    Execute(other, "INSERT INTO T VALUES (2)");
    EXPECT_EQ(Ids(connection), (Rows{{"1"}}));
    std::thread committer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EndTransaction(other, SQL_COMMIT);
    });
    Statement write(connection);
    const SQLRETURN result = write.ExecDirect("INSERT INTO T VALUES (3)");
    committer.join();
    ASSERT_TRUE(SQL_SUCCEEDED(result)) << DescribeDiagnostics(SQL_HANDLE_STMT, write.Handle());
    EndTransaction(connection, SQL_COMMIT);
    EXPECT_EQ(Ids(other), (Rows{{"1"}, {"2"}, {"3"}}));

    // A lock really held: the wait ends with -210 and the transaction holds nothing afterwards.
    Execute(other, "INSERT INTO T VALUES (4)");
    Statement blocked(connection);
    ASSERT_EQ(blocked.ExecDirect("UPDATE T SET id = 10 WHERE id = 1"), SQL_ERROR);
    ASSERT_FALSE(blocked.Errors().empty());
    EXPECT_EQ(blocked.Errors()[0].state, "40001");
    EXPECT_EQ(blocked.Errors()[0].native, -210);
    EndTransaction(other, SQL_COMMIT);
    Run("UPDATE T SET id = 10 WHERE id = 1");
    EndTransaction(connection, SQL_COMMIT);
    EXPECT_EQ(Ids(other), (Rows{{"2"}, {"3"}, {"4"}, {"10"}}));
}

// A commit that fails for want of room (here a file size limit) leaves the transaction open as it was:
// the connection still sees its rows and is still in manual-commit mode, another sees none of them, and
// the same commit made again once there is room writes them.
TEST_F(TransactionTest, ACommitThatFailsForWantOfRoomCanBeMadeAgain) {
    SetManual(connection);
    Run("INSERT INTO T VALUES (2)");
    {
        const tavrolink::test::FileSizeLimit full(4096);
        ASSERT_EQ(SQLEndTran(SQL_HANDLE_DBC, connection.Handle(), SQL_COMMIT), SQL_ERROR);
    }
    const auto errors = Diagnostics(SQL_HANDLE_DBC, connection.Handle());
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].state, "HY000");
    EXPECT_EQ(errors[0].native, -1);
    EXPECT_EQ(errors[0].message, "[Vemra][ODBC Driver][Engine]I/O error: disk I/O error");
    SQLULEN autoCommit = SQL_AUTOCOMMIT_ON;
    ODBC_OK(
        SQL_HANDLE_DBC, connection.Handle(),
        SQLGetConnectAttr(connection.Handle(), SQL_ATTR_AUTOCOMMIT, &autoCommit, SQL_IS_UINTEGER, nullptr));
    EXPECT_EQ(autoCommit, SQL_AUTOCOMMIT_OFF);
    EXPECT_EQ(Ids(connection), (Rows{{"1"}, {"2"}}));
    EXPECT_EQ(Ids(other), (Rows{{"1"}}));
    EndTransaction(connection, SQL_COMMIT);
    EXPECT_EQ(Ids(other), (Rows{{"1"}, {"2"}}));
}

// A failing device that cannot read the file back either: the transaction cannot be kept, the commit's
// error says its changes are lost, and the connection goes on in manual-commit mode with a new
// transaction.
TEST_F(TransactionTest, ACommitThatCannotKeepItsTransactionSaysItsChangesAreLost) {
    FaultyDisk disk;
    Connection writer(environment); // through the faulty disk
    ODBC_OK(SQL_HANDLE_DBC, writer.Handle(), writer.Open(ConnectionString(database)));
    SetManual(writer);
    Execute(writer, "INSERT INTO T VALUES (2)");
    disk.FailWrites(SQLITE_IOERR_WRITE);
    disk.FailReads(SQLITE_IOERR_READ);
    const SQLRETURN result = SQLEndTran(SQL_HANDLE_DBC, writer.Handle(), SQL_COMMIT);
    disk.FailWrites(SQLITE_OK);
    disk.FailReads(SQLITE_OK);
    ASSERT_EQ(result, SQL_ERROR);
    const auto errors = Diagnostics(SQL_HANDLE_DBC, writer.Handle());
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].native, -1);
    EXPECT_EQ(errors[0].message,
              "[Vemra][ODBC Driver][Engine]I/O error: disk I/O error; the changes since the "
              "last save could not be kept and are lost");
    EXPECT_EQ(Ids(writer), (Rows{{"1"}}));
    Execute(writer, "INSERT INTO T VALUES (3)");
    EndTransaction(writer, SQL_COMMIT);
    EXPECT_EQ(Ids(other), (Rows{{"1"}, {"3"}}));
}

// Commits of both connections pass the log's checkpoint threshold many times: the log stays within the
// committing calls' bound, the checkpointer the two share ends with the last of them (before unixODBC
// may unload the driver), and every row is there when the file is opened again.
TEST_F(TransactionTest, CommitsOfTwoConnectionsKeepTheLogBounded) {
    Run("CREATE TABLE W (id integer, data long varchar)");
    const std::string data(100 * 1024, 'x');
    constexpr std::uintmax_t pagesPerCommit = 100 * 1024 / 4096 + 8;
    EXPECT_EQ(CheckpointerThreads(1), 1);
    std::uintmax_t largest = 0;
    for (int id = 1; id <= 300; ++id) {
        Execute(id % 2 ? connection : other,
                "INSERT INTO W VALUES (" + std::to_string(id) + ", '" + data + "')");
        largest = std::max(largest, LogPages(database));
    }
    EXPECT_GT(largest, static_cast<std::uintmax_t>(sqlite::checkpointPages));
    EXPECT_LE(largest, sqlite::committerCheckpointPages + pagesPerCommit);
    connection.Close();
    other.Close();
    EXPECT_EQ(CheckpointerThreads(0), 0);
    EXPECT_EQ(LogPages(database), 0u);
    EXPECT_EQ(IntegrityCheck(database), "ok");
    Connection again(environment);
    ODBC_OK(SQL_HANDLE_DBC, again.Handle(), again.Open(ConnectionString(database)));
    EXPECT_EQ(Ids(again), (Rows{{"1"}}));
    Statement count(again);
    ODBC_OK(SQL_HANDLE_STMT, count.Handle(),
            count.ExecDirect("SELECT COUNT(*), MIN(id), MAX(id) FROM W WHERE data = '" + data + "'"));
    EXPECT_EQ(count.Rows(), (Rows{{"300", "1", "300"}}));
}

} // namespace
} // namespace vemra::test
