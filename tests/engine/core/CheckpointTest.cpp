// The write-ahead log's checkpoints, run after the commits by a thread of the file's own: the log stays
// bounded, nothing committed is lost however the connections end, and no thread outlives them.
#include "engine/core/Checkpoints.h"
#include "tests/engine/core/Checkpointing.h"
#include "tests/engine/core/EngineFixture.h"
#include "tests/engine/core/FileFaults.h"
#include "tests/support/ChildProcess.h"

namespace vemra::test {
namespace {

namespace fs = std::filesystem;

// A row of this many bytes takes some fifty pages of the log.
constexpr std::size_t rowBytes = 200 * 1024;
constexpr std::uintmax_t pagesPerCommit = rowBytes / 4096 + 8;

class CheckpointTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        Execute(*db, "CREATE TABLE T (id integer PRIMARY KEY, data long varchar)");
    }
    // Commits rows first .. first + count - 1, one a commit, calling after(id) after each.
    template <typename After> void CommitRows(Connection& connection, int first, int count, After after) {
        const std::string data(rowBytes, 'x');
        for (int id = first; id < first + count; ++id) {
            Execute(connection, "INSERT INTO T VALUES (?, ?)",
                    {Value::FromInteger(id), Value::FromText(data)});
            after(id);
        }
    }
    void CommitRows(Connection& connection, int first, int count) {
        CommitRows(connection, first, count, [](int) {});
    }
    // Every row committed is in the file, whole, once every connection is closed and it is opened again.
    void ExpectRows(int count) {
        EXPECT_EQ(IntegrityCheck(file), "ok");
        auto reopened = Connect(file);
        EXPECT_EQ(Query(*reopened, "SELECT COUNT(*), MIN(id), MAX(id) FROM T WHERE data = ?",
                        {Value::FromText(std::string(rowBytes, 'x'))}),
                  (Rows{{std::to_string(count), "1", std::to_string(count)}}));
    }
};

// Two hundred commits of some fifty pages write ten thousand pages: the log holds at most what the
// committing call's own checkpoint bound lets it, and usually the checkpointer keeps it far below.
TEST_F(CheckpointTest, LogStaysBoundedAcrossCommits) {
    std::uintmax_t largest = 0;
    CommitRows(*db, 1, 200, [&](int) { largest = std::max(largest, LogPages(file)); });
    EXPECT_GT(largest, static_cast<std::uintmax_t>(sqlite::checkpointPages));
    EXPECT_LE(largest, sqlite::committerCheckpointPages + pagesPerCommit);
    db.reset();
    ExpectRows(200);
}

// A reader on an old snapshot keeps the log from being copied past it: the commits go on, the log
// grows while the reader lasts, and once it is done the log is copied and written again from its start.
TEST_F(CheckpointTest, LongReaderHoldsTheLogOnlyWhileItReads) {
    CommitRows(*db, 1, 3);
    auto reader = Connect(file);
    auto reading = reader->Prepare("SELECT id FROM T ORDER BY id");
    reading->Execute();
    ASSERT_TRUE(reading->Step());

    CommitRows(*db, 4, 120);
    const std::uintmax_t held = LogPages(file);
    EXPECT_GT(held, sqlite::committerCheckpointPages + pagesPerCommit);
    int seen = 1;
    while (reading->Step())
        ++seen;
    EXPECT_EQ(seen, 3); // the reader's snapshot
    reading.reset();

    std::uintmax_t largest = 0;
    CommitRows(*db, 124, 200, [&](int) { largest = std::max(largest, LogPages(file)); });
    EXPECT_LE(largest, held + pagesPerCommit);
    reader.reset();
    db.reset();
    ExpectRows(323);
}

// Connections to one file share one checkpointer; another file has its own; the last connection to
// close ends it.
TEST_F(CheckpointTest, ConnectionsToOneFileShareACheckpointer) {
    ASSERT_EQ(CheckpointerThreads(1), 1); // the fixture's connection
    auto second = Connect(file);
    EXPECT_EQ(CheckpointerThreads(1), 1);
    const fs::path other = folder.Path() / "other.db";
    CreateDatabase(other);
    auto third = Connect(other);
    EXPECT_EQ(CheckpointerThreads(2), 2);
    // Both connections' commits reach the one checkpointer.
    CommitRows(*db, 1, 40);
    CommitRows(*second, 41, 40);
    db.reset();
    EXPECT_EQ(CheckpointerThreads(2), 2);
    CommitRows(*second, 81, 40);
    second.reset();
    EXPECT_EQ(CheckpointerThreads(1), 1);
    third.reset();
    EXPECT_EQ(CheckpointerThreads(0), 0);
    ExpectRows(120);
}

// A connection closed just after commits that asked for a checkpoint, while it waits or runs: the close
// ends the thread and loses nothing, and the file's last close copies the log into the file.
TEST_F(CheckpointTest, ClosingWhileACheckpointIsAskedOrRunning) {
    db.reset();
    int rows = 0;
    for (const int commits : {21, 22, 25, 30, 40}) {
        SCOPED_TRACE(std::to_string(commits) + " commits");
        auto writer = Connect(file);
        CommitRows(*writer, rows + 1, commits);
        rows += commits;
        writer.reset();
        EXPECT_EQ(CheckpointerThreads(0), 0);
        EXPECT_EQ(LogPages(file), 0u); // no log left after the last close
    }
    ExpectRows(rows);
}

// A process that ends without closing its connection, its checkpointer asked for or busy: what it
// committed is in the file when it is opened again.
TEST_F(CheckpointTest, ExitWithoutCloseKeepsTheCommits) {
    db.reset();
    int rows = 0;
    for (const int commits : {21, 30, 90}) {
        SCOPED_TRACE(std::to_string(commits) + " commits");
        const std::string outcome = tavrolink::test::ReportFromChild([&]() -> std::string {
            try {
                // Never closed: the child ends with _exit, its checkpointer's thread still there.
                Connection* writer = Connect(file).release();
                CommitRows(*writer, rows + 1, commits);
                return "committed";
            } catch (const Error& error) {
                return error.Message();
            }
        });
        ASSERT_EQ(outcome, "committed");
        rows += commits;
        ExpectRows(rows);
    }
}

} // namespace
} // namespace vemra::test
