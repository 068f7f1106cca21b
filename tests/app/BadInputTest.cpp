// Files the program may not write, and a disk that fills up, each in a child process: a read-only user
// ("nobody", since root writes read-only files anyway), or a file size limit with SIGXFSZ ignored. Every
// case gives a clear error and leaves the files as they were.
#include "app/data/Backup.h"
#include "app/data/M_CreateDatabase.h"
#include "app/data/TableTransfer.h"
#include "controls/MemoryData.h"
#include "odbc/ODBCCore.h"
#include "odbc/ODBCErrors.h"
#include "platform/db/Fields.h"
#include "tests/app/AppFixture.h"
#include "tests/support/ChildProcess.h"

#include <csignal>
#include <fstream>
#include <functional>
#include <sys/resource.h>

namespace app_test {
namespace {

namespace fs = std::filesystem;

enum class Child { Nobody, FullDisk };

// Runs body in a child process and answers what it reported. For a full disk the body sets the file size
// limit itself when it has prepared what needs room.
using TFillDisk = std::function<void(rlim_t bytes)>;

// Runs body in a child process and answers what it reported. For a full disk the body sets the file size
// limit itself when it has prepared what needs room.
std::string InChild(Child kind, const std::function<std::string(const TFillDisk& fillDisk)>& body) {
    return tavrolink::test::ReportFromChild([&]() -> std::string {
        const TFillDisk fillDisk = [](rlim_t bytes) {
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{bytes, bytes};
            setrlimit(RLIMIT_FSIZE, &limit);
        };
        if (kind == Child::Nobody && !tavrolink::test::DropRoot()) return "cannot drop root";
        try {
            return body(fillDisk);
        } catch (EODBC& error) {
            return "EODBC " + std::to_string(error.GetNativeError()) + ": " + error.GetMessage();
        } catch (const Exception& error) {
            return "Exception: " + error.GetMessage();
        }
    });
}

bool StartsWith(const std::string& text, const std::string& start) {
    return text.rfind(start, 0) == 0;
}

using BadInputTest = MainTest;

TEST_F(BadInputTest, ReadOnlyFilesOpenForReadingAndOlderOnesStayAsTheyAre) {
    const fs::path current = File("current.db"), older = File("older.db");
    MakeDatabase(current, "1.3");
    Populate(current, "1.3");
    MakeDatabase(older, "1.2");
    Populate(older, "1.2");
    for (const fs::path& file : {current, older})
        fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    fs::permissions(folder.Path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                       fs::perms::others_read | fs::perms::others_exec);
    const std::string currentBytes = Contents(current), olderBytes = Contents(older);

    EXPECT_EQ(InChild(Child::Nobody,
                      [&](const auto&) {
                          Open(current);
                          std::string outcome = "open " + std::to_string(dm->GetActive()) + ", boxes " +
                                                std::to_string(boxes.size()) + ", rosters " +
                                                Query(dm->Hdbc, "SELECT COUNT(*) FROM Roster")[0][0];
                          try {
                              dm->SetRegistryValue("name", "value");
                          } catch (EODBC& error) {
                              outcome += ", write " + std::to_string(error.GetNativeError());
                          }
                          return outcome;
                      }),
              "open 1, boxes 0, rosters 2, write -757");
    const std::string older_outcome = InChild(Child::Nobody, [&](const auto&) {
        Open(older);
        return std::string("opened");
    });
    EXPECT_TRUE(StartsWith(older_outcome, "EODBC -757")) << older_outcome;
    EXPECT_EQ(Contents(current), currentBytes);
    EXPECT_EQ(Contents(older), olderBytes);
}

// A file the program cannot use is named by what is wrong with it, with its path, before the engine's own
// words: a folder, a file the user may not read, a writable file in a folder the user may not write.
TEST_F(BadInputTest, ABadDatabaseFileIsNamedByWhatIsWrongWithIt) {
    const fs::path good = File("good.db"), unreadable = File("unreadable.db"),
                   locked = File("locked") / "locked.db", aFolder = File("a folder.db");
    for (const fs::path& file : {good, unreadable, locked}) {
        fs::create_directories(file.parent_path());
        MakeDatabase(file, "1.3");
    }
    fs::create_directories(aFolder);
    const auto readable = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                          fs::perms::others_read | fs::perms::others_exec;
    fs::permissions(folder.Path(), readable);
    fs::permissions(locked.parent_path(), readable);
    fs::permissions(unreadable, fs::perms::owner_read | fs::perms::owner_write);
    fs::permissions(locked, fs::perms::all);
    const std::string lockedBytes = Contents(locked);
    struct Case {
        fs::path file;
        std::string outcome;
    };
    const Case cases[] = {
        {aFolder, "Exception: '" + aFolder.string() + "' is a folder, not a database file."},
        {unreadable,
         "Exception: You have no permission to read the database file '" + unreadable.string() + "'."},
        {locked, "Exception: You have no permission to write in the folder '" +
                     locked.parent_path().string() + "' of the database file '" + locked.string() + "'."},
        {File("missing.db"), "Exception: Database '" + File("missing.db").string() + "' does not exist."},
        {good, "open"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.string());
        EXPECT_EQ(InChild(Child::Nobody,
                          [&](const auto&) {
                              Open(c.file);
                              return std::string(dm->GetActive() ? "open" : "closed");
                          }),
                  c.outcome);
    }
    EXPECT_EQ(Contents(locked), lockedBytes);
}

TEST_F(BadInputTest, AFullDiskFailsClearlyAndKeepsEveryFile) {
    const fs::path current = File("current.db"), older = File("older.db"), created = File("created.db");
    MakeDatabase(current, "1.3");
    Populate(current, "1.3", 2000);
    MakeDatabase(older, "1.0");
    Populate(older, "1.0");
    MakeDatabase(created, "1.3");
    const fs::path backups = File("backups"), tables = File("tables");
    fs::create_directories(backups);
    fs::create_directories(tables);
    std::ofstream(backups / "current.db") << "earlier backup";
    std::ofstream(tables / "RosterSlot.txt") << "earlier export";
    std::map<fs::path, std::string> before;
    for (const auto& entry : fs::recursive_directory_iterator(folder.Path()))
        if (entry.is_regular_file()) before[entry.path()] = Contents(entry.path());

    struct Case {
        const char* name;
        std::function<std::string(const TFillDisk&)> body;
        const char* expected;
    };
    const Case cases[] = {
        {"creation",
         [&](const auto& fillDisk) {
             fillDisk(4096);
             CreateNewDatabase(created.string());
             return std::string("created");
         },
         "EODBC"},
        {"upgrade",
         [&](const auto& fillDisk) {
             // Room for the shared-memory file of the open, not for the steps.
             fillDisk(40000);
             Open(older);
             return std::string("opened with ") + std::to_string(boxes.size()) + " boxes";
         },
         "EODBC -1"},
        {"save",
         [&](const auto& fillDisk) {
             Open(current);
             dm->Hdbc->StartTransact();
             Query(dm->Hdbc, "UPDATE RosterSlot SET Row = Row + 1");
             fillDisk(4096);
             try {
                 dm->Commit();
             } catch (EODBC& error) {
                 // Still open, the changes in hand.
                 return "EODBC " + std::to_string(error.GetNativeError()) + " open " +
                        std::to_string(dm->GetActive());
             }
             return std::string("saved");
         },
         "EODBC -1 open 1"},
        {"backup",
         [&](const auto& fillDisk) {
             Open(current);
             fillDisk(4096);
             std::string last;
             BackupDatabase(*dm, backups.string(), [&](const std::string& text) { last = text; });
             return "backed up, " + last;
         },
         "EODBC"},
        {"export",
         [&](const auto& fillDisk) {
             Open(current);
             std::unique_ptr<TTableTransfer, TObjectFree> transfer(new TTableTransfer(nullptr));
             transfer->Options.Folder = tables.string();
             transfer->SetConnection(dm->Hdbc);
             fillDisk(4096);
             transfer->RunTransfer(tdExport);
             transfer->mmd->Locate("TableName", Variant(std::string("RosterSlot")), {});
             return "RosterSlot " + transfer->mmd->FieldByName("Status")->GetAsString();
         },
         "RosterSlot Error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string outcome = InChild(Child::FullDisk, c.body);
        EXPECT_TRUE(StartsWith(outcome, c.expected)) << outcome;
        for (const auto& [file, bytes] : before)
            EXPECT_EQ(Contents(file), bytes) << file;
        for (const char* leftover :
             {"created.db.new", "backups/current.db.backup", "tables/RosterSlot.txt.unloading"})
            EXPECT_FALSE(fs::exists(File(leftover))) << leftover;
    }
}

} // namespace
} // namespace app_test
