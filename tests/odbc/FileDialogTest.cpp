// The platform's file dialogs over a folder that holds a database in use. Listing the folder must
// leave the database's files alone: a file this process opens and closes again loses every lock the
// process holds on it, and another process then takes itself for the database's last user, folds
// the write-ahead log into the file and deletes it, while this process goes on committing into the
// deleted log.

#include "platform/forms/Input.h"
#include "platform/stdctrls/Dialogs.h"
#include "tests/odbc/OdbcFixture.h"
#include "tests/support/Client.h"

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

namespace odbc_test {
namespace {

using namespace std::chrono_literals;

// What another process reads: unixODBC's isql connects, runs the query and disconnects, as any
// other program of the database's users would. Answers the last line it printed.
std::string ReadElsewhere(const std::filesystem::path& database, const std::string& sql,
                          const std::filesystem::path& folder) {
    std::string output = tavrolink::test::RunClient(
        "isql -b -k -d, \"DRIVER={Vemra ASA 6.0};DATABASE=" + database.string() + ";UID=DBA;PWD=WQZ\"",
        sql + "\n", folder);
    while (!output.empty() && (output.back() == '\n' || output.back() == ' '))
        output.pop_back();
    return output.substr(output.find_last_of('\n') + 1);
}

// Shows a dialog (show answers whether something was chosen) and lets it list its folder: typing
// the start of a name there makes its name edit offer the names it has listed (the list fills from
// another thread, so the edit is asked again until it offers them). Then the dialog is closed.
// False when nothing was offered.
bool ListFolder(const std::function<bool()>& show, const std::string& prefix) {
    bool offered = false;
    Input::WhenDialogShows([&] {
        Input::WhenPopupShows([&] { offered = true; });
        Input::Type(prefix);
        for (const auto deadline = std::chrono::steady_clock::now() + 60s;
             !offered && std::chrono::steady_clock::now() < deadline;) {
            std::this_thread::sleep_for(10ms);
            Input::Key(VK_BACK);
            Input::Type(prefix.substr(prefix.size() - 1));
        }
        Input::CloseActiveWindow();
    });
    EXPECT_FALSE(show());
    return offered;
}

class FileDialogOverDatabase : public DatabaseTest {
protected:
    // A database of its own in a folder of its own, in use by a connection of this process, with
    // something written.
    void UseNewDatabase(const std::filesystem::path& place) {
        std::filesystem::create_directories(place / "Backups");
        database = place / "test.db";
        CreateDatabase(database);
        connection = new THdbc(root.get());
        UseEngine(connection, {"DATABASE=" + database.string()});
        connection->Connect();
        Run("CREATE TABLE Shift (id INTEGER PRIMARY KEY)");
        Run("INSERT INTO Shift VALUES (1)");
    }
};

// Shows the open, save or folder dialog over folder; answers whether something was chosen.
bool ShowDialog(const std::string& kind, const std::string& folder) {
    if (kind == "folder") {
        std::string chosen = folder;
        return SelectDirectory("Backup folder", "", chosen);
    }
    std::unique_ptr<TOpenDialog, TObjectFree> dialog(kind == "save" ? new TSaveDialog(nullptr)
                                                                    : new TOpenDialog(nullptr));
    dialog->SetInitialDir(folder);
    return dialog->Execute();
}

TEST_F(FileDialogOverDatabase, ListingItsFolderLeavesTheDatabaseInUseToThisProcess) {
    struct Case {
        std::string kind;
        std::string prefix; // of a name the dialog lists
    };
    const Case cases[] = {{"open", "test.db"}, {"save", "test.db"}, {"folder", "Back"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        UseNewDatabase(folder.Path() / c.kind);
        const std::filesystem::path log = database.string() + "-wal";
        ASSERT_TRUE(std::filesystem::exists(log));
        ASSERT_TRUE(
            ListFolder([&] { return ShowDialog(c.kind, database.parent_path().string()); }, c.prefix));
        // Another process's connection ends while this one holds the database: the log stays, and
        // what this process commits next is what the other process reads.
        EXPECT_EQ(ReadElsewhere(database, "SELECT COUNT(*) FROM Shift", folder.Path()), "1");
        EXPECT_TRUE(std::filesystem::exists(log));
        Run("INSERT INTO Shift VALUES (2)");
        EXPECT_EQ(ReadElsewhere(database, "SELECT COUNT(*) FROM Shift", folder.Path()), "2");
    }
}

} // namespace
} // namespace odbc_test
