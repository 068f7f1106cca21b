// Database creation on real files: the steps in order, replacing an old file only once the new one is
// complete, and opening the result with the main data module.
#include "app/data/M_CreateDatabase.h"

#include "odbc/ODBCComponents.h"
#include "odbc/ODBCErrors.h"
#include "platform/classes/StringList.h"
#include "platform/stdctrls/ComCtrls.h"
#include "platform/stdctrls/StdCtrls.h"
#include "tests/app/AppFixture.h"

#include <fstream>

namespace app_test {
namespace {

namespace fs = std::filesystem;

// Records the steps; optionally breaks the schema batch when its step comes.
class RecordingCreation : public TMCreateDatabase {
public:
    using TMCreateDatabase::TMCreateDatabase;
    // Holds what the progress bar and the label show after a step, not the arguments passed in, so
    // the comparison also covers the base method's display.
    std::vector<std::pair<int, std::string>> steps;
    bool breakSchema = false;

protected:
    // The base call comes first because the position and the caption are read back from the
    // controls it sets. At position 90 the schema text is swapped, which works because the step is
    // announced before its batch runs: the first create table succeeds and the second fails on the
    // same name, so the failure comes in the middle of the work.
    void Progress(int position, const std::string& text) override {
        TMCreateDatabase::Progress(position, text);
        steps.emplace_back(pbr->GetPosition(), lbl->GetCaption());
        if (position == 90 && breakSchema)
            qryCreateSchema->GetSQL()->SetText(
                "create table Twice (a integer);\r\ncreate table Twice (a integer);\r\n");
    }
};

using CreateDatabaseTest = MainTest;

TEST_F(CreateDatabaseTest, StepsRunInOrderAndTheFileOpensAtTheCurrentVersion) {
    // A quote in the name goes into CREATE DATABASE as part of the literal.
    const fs::path file = File("new 'roster'.db");
    std::unique_ptr<RecordingCreation, TObjectFree> form(new RecordingCreation(nullptr));
    form->SetFileName(file.string());
    form->Execute();
    const std::vector<std::pair<int, std::string>> expected = {
        {5, "Checking and deleting existing database file.."},
        {10, "Checking and deleting existing log file.."},
        {20, "Connecting to utility database.."},
        {30, "Creating database.."},
        {50, "Connecting to database.."},
        {60, "Creating users.."},
        {70, "Configuring users.."},
        {80, "Checking users.."},
        {90, "Creating database schema.."},
        {100, "Disconnecting.."}};
    EXPECT_EQ(form->steps, expected);
    // The form must have let go of the file before the main data module opens it below.
    EXPECT_FALSE(form->Hdbc->GetConnected());
    // The folder is listed before Open, so files that the main connection may add cannot blur the
    // result: a single entry means that no log and no ".new" file stayed.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder.Path()))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"new 'roster'.db"});
    Open(file);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(connects, 1);
    EXPECT_EQ(dm->GetSchemaVersion(), "1.3");
    EXPECT_EQ(dm->GetNextTableId("Roster"), 1);
}

TEST_F(CreateDatabaseTest, ReplacesAnOldReadOnlyFileWithItsLogAndJournals) {
    const fs::path file = File("old.db");
    MakeDatabase(file, "1.2");
    Populate(file, "1.2");
    fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    // The log replaces the ".db" extension, while the journals append to the full file name.
    for (const char* companion : {"old.log", "old.db-wal", "old.db-shm", "old.db-journal"})
        std::ofstream(File(companion)) << "stale";
    // Twice in one run: the utility connection is already connected the second time.
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        CreateNewDatabase(file.string());
        for (const char* companion : {"old.log", "old.db-wal", "old.db-shm", "old.db-journal", "old.db.new"})
            EXPECT_FALSE(fs::exists(File(companion))) << companion;
        Open(file);
        EXPECT_TRUE(boxes.empty());
        // The old file was populated, so a count of zero shows that a new file took its place.
        EXPECT_EQ(Query(dm->Hdbc, "SELECT COUNT(*) FROM Roster"), (Rows{{"0"}}));
        // The main connection closes here so that the next turn replaces a file it no longer holds
        // open.
        dm->SetActive(false);
    }
    EXPECT_TRUE(dm->HdbcUtil->GetConnected());
}

TEST_F(CreateDatabaseTest, AFailureKeepsTheOldFileAndLeavesNothingBehind) {
    const fs::path file = File("old.db");
    MakeDatabase(file, "1.3");
    Populate(file, "1.3");
    std::ofstream(File("old.log")) << "log";
    const std::string bytes = Contents(file);
    std::unique_ptr<RecordingCreation, TObjectFree> form(new RecordingCreation(nullptr));
    form->SetFileName(file.string());
    form->breakSchema = true;
    try {
        form->Execute();
        // ADD_FAILURE lets the checks on the old file below still run, where FAIL would leave the
        // test.
        ADD_FAILURE() << "created";
    } catch (EODBC& error) {
        EXPECT_EQ(error.GetNativeError(), -110) << error.GetMessage();
    }
    // Position 100 was not reached: the exception left Execute during the schema step.
    EXPECT_EQ(form->steps.back().first, 90);
    EXPECT_EQ(Contents(file), bytes);
    EXPECT_EQ(Contents(File("old.log")), "log");
    for (const char* leftover : {"old.db.new", "old.db.new-wal", "old.db.new-shm", "old.db.new.creating"})
        EXPECT_FALSE(fs::exists(File(leftover))) << leftover;
}

} // namespace
} // namespace app_test
