// Backup and restore on real files: a backup holds committed data only and leaves the administrator
// connection disconnected; a restore refuses the same folder and the open file however they are spelt.
#include "app/data/Backup.h"

#include "odbc/ODBCCore.h"
#include "odbc/ODBCErrors.h"
#include "tests/app/AppFixture.h"

#include <fstream>

namespace app_test {
namespace {

namespace fs = std::filesystem;

class BackupTest : public MainTest {
protected:
    TStatusText Recorder() {
        return [this](const std::string& text) { statuses.push_back(text); };
    }
    // The message of the exception restoring raises ("" when it succeeds).
    std::string Restore(const std::string& source, const std::string& destination) {
        statuses.clear();
        try {
            RestoreDatabase(*dm, source, destination, Recorder());
        } catch (const Exception& error) {
            return error.GetMessage();
        }
        return "";
    }
    std::vector<std::string> statuses;
};

TEST_F(BackupTest, ABackupHoldsCommittedRowsOnlyAndSaveStillWorks) {
    const fs::path file = File("live.db"), backups = File("backups");
    MakeDatabase(file, "1.2");
    Populate(file, "1.2");
    Open(file); // the upgrade leaves the connection in manual-commit mode
    Query(dm->Hdbc, "INSERT INTO RosterStatus VALUES (2, 'Pending', NULL)");
    BackupDatabase(*dm, backups.string(), Recorder());
    EXPECT_EQ(statuses, (std::vector<std::string>{"Backing up ..", "Ready"}));
    EXPECT_FALSE(dm->HdbcDBA->GetConnected());
    const fs::path copy = backups / "live.db";
    EXPECT_EQ(Query(copy, "SELECT SchemaVersion FROM SysVar"), (Rows{{"1.3"}}));
    EXPECT_EQ(Query(copy, "SELECT idRosterStatus FROM RosterStatus"), (Rows{{"1"}}));
    for (const char* journal : {"live.db-wal", "live.db-shm", "live.db-journal"})
        EXPECT_FALSE(fs::exists(backups / journal)) << journal;
    dm->Commit();
    EXPECT_EQ(Query(file, "SELECT idRosterStatus FROM RosterStatus ORDER BY 1"), (Rows{{"1"}, {"2"}}));

    // A folder that cannot be made: the error arrives, the status says so, nothing stays connected.
    std::ofstream(File("blocked")) << "a file";
    statuses.clear();
    EXPECT_THROW(BackupDatabase(*dm, (File("blocked") / "sub").string(), Recorder()), EODBC);
    EXPECT_EQ(statuses, (std::vector<std::string>{"Backing up ..", "Error"}));
    EXPECT_FALSE(dm->HdbcDBA->GetConnected());
    // Onto the open file itself: refused by the engine.
    EXPECT_THROW(BackupDatabase(*dm, folder.Path().string(), Recorder()), EODBC);
    EXPECT_EQ(Query(file, "SELECT COUNT(*) FROM RosterStatus"), (Rows{{"2"}}));
}

TEST_F(BackupTest, RestoreCopiesTheFilesAndRefusesTheSamePlace) {
    const fs::path backups = File("backups"), target = File("target");
    fs::create_directories(backups);
    MakeDatabase(backups / "roster.db", "1.3");
    Populate(backups / "roster.db", "1.3");
    std::ofstream(backups / "roster.log") << "log";
    fs::create_symlink(backups, File("link"));
    const std::string source = (backups / "roster.db").string();

    // The same folder, however it is written.
    for (const std::string& spelling : {backups.string(), backups.string() + "/", backups.string() + "/.",
                                        File("link").string(), (backups / ".." / "backups").string()}) {
        SCOPED_TRACE(spelling);
        EXPECT_EQ(Restore(source, spelling), "Source and destination need to be different");
        EXPECT_TRUE(statuses.empty());
    }
    EXPECT_EQ(Restore((backups / "missing.db").string(), target.string()),
              "The source file you specified does not exist.");
    EXPECT_TRUE(statuses.empty());

    // Quotes around the source, a trailing '/' on the target; stale journals of the old target go.
    fs::create_directories(target);
    for (const char* journal : {"roster.db-wal", "roster.db-shm", "roster.db-journal"})
        std::ofstream(target / journal) << "stale";
    EXPECT_EQ(Restore("\"" + source + "\"", target.string() + "/"), "");
    EXPECT_EQ(statuses, (std::vector<std::string>{"Restoring ..", "Ready"}));
    EXPECT_EQ(Contents(target / "roster.db"), Contents(backups / "roster.db"));
    EXPECT_EQ(Contents(target / "roster.log"), "log");
    for (const char* journal : {"roster.db-wal", "roster.db-shm", "roster.db-journal"})
        EXPECT_FALSE(fs::exists(target / journal)) << journal;

    // Only the .db in the backup folder: it is restored alone.
    fs::remove(backups / "roster.log");
    const fs::path other = File("other");
    EXPECT_EQ(Restore(source, other.string()), "");
    EXPECT_EQ(Contents(other / "roster.db"), Contents(backups / "roster.db"));
    EXPECT_FALSE(fs::exists(other / "roster.log"));

    // A copy that fails: the status says so and the error arrives.
    const fs::path blocked = File("blocked");
    fs::create_directories(blocked / "roster.db");
    EXPECT_NE(Restore(source, blocked.string()), "");
    EXPECT_EQ(statuses, (std::vector<std::string>{"Restoring ..", "Error"}));
}

TEST_F(BackupTest, RestoreRefusesTheOpenDatabaseHoweverItIsSpelt) {
    const fs::path backups = File("backups"), live = File("live");
    fs::create_directories(backups);
    fs::create_directories(live);
    MakeDatabase(backups / "roster.db", "1.3");
    MakeDatabase(live / "roster.db", "1.3");
    fs::create_symlink(live, File("link"));
    Open(live / "roster.db");
    const std::string open = Contents(live / "roster.db");
    const std::string source = (backups / "roster.db").string();
    for (const std::string& spelling :
         {live.string(), live.string() + "/", (live / ".").string(), File("link").string()}) {
        SCOPED_TRACE(spelling);
        EXPECT_EQ(Restore(source, spelling),
                  "Cannot restore to the currently active database. Close the database first.");
        EXPECT_EQ(statuses, (std::vector<std::string>{"Restoring ..", "Error"}));
    }
    EXPECT_EQ(Contents(live / "roster.db"), open);
    // Another letter case is another file here.
    fs::create_directories(backups / "upper");
    fs::copy_file(backups / "roster.db", backups / "upper" / "Roster.db");
    EXPECT_EQ(Restore((backups / "upper" / "Roster.db").string(), live.string()), "");
    EXPECT_EQ(Contents(live / "Roster.db"), Contents(backups / "upper" / "Roster.db"));
    dm->SetActive(false);
    EXPECT_EQ(Restore(source, live.string()), "");
}

} // namespace
} // namespace app_test
