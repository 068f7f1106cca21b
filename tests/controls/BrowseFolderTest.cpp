// Folder browsing through the platform's directory dialog (answered by the modal responder) and
// the file-name routines.
#include "controls/BrowseFolder.h"

#include "platform/forms/Forms.h"
#include "platform/rtl/Files.h"
#include "tests/support/TempFolder.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>

namespace {

class BrowseFolderTest : public ::testing::Test {
protected:
    tavrolink::test::TempFolder temporary;
    const std::string folder = temporary.Path().string();
};

} // namespace

TEST_F(BrowseFolderTest, ChooseFolderTakesTheAnswer) {
    std::string initial;
    TModalResponderScope responder([&](TModalRequest& request) {
        EXPECT_EQ(request.Kind, mkFileDialog);
        EXPECT_EQ(request.Caption, "Backup folder");
        initial = request.InitialDir;
        request.FileNames = {folder + "/"};
        return int(mrOk);
    });
    std::string chosen = folder;
    EXPECT_TRUE(ChooseFolder(chosen, "Backup folder", 0));
    EXPECT_EQ(initial, folder);
    EXPECT_EQ(chosen, folder);
}

TEST_F(BrowseFolderTest, CancelAndMissingFolders) {
    std::string initial = "unset";
    int answer = mrCancel;
    std::string answerFolder;
    TModalResponderScope responder([&](TModalRequest& request) {
        initial = request.InitialDir;
        request.FileNames = {answerFolder};
        return answer;
    });
    TBrowseFolderDlg dialog(nullptr);
    int initialized = 0, changed = 0;
    dialog.OnInitialized = [&](TObject*) { ++initialized; };
    dialog.OnSelChanged = [&](TObject*) { ++changed; };
    dialog.SetFolderName(folder + "/missing");
    EXPECT_FALSE(dialog.Execute());
    EXPECT_EQ(initial, "/"); // a folder that does not exist opens at the default
    EXPECT_EQ(dialog.GetFolderName(), folder + "/missing");
    answer = mrOk;
    answerFolder = folder + "/missing"; // not a folder: not accepted
    EXPECT_FALSE(dialog.Execute());
    answerFolder = folder;
    EXPECT_TRUE(dialog.Execute());
    EXPECT_EQ(dialog.GetSelection(), folder);
    EXPECT_EQ(initialized, 3);
    EXPECT_EQ(changed, 1);
}

TEST_F(BrowseFolderTest, FileNameRoutines) {
    struct Case {
        std::string name;
        bool valid;
    };
    const Case cases[] = {{"", false},
                          {"/home/user/roster.db", true},
                          {"a|b[1].db", true},
                          {std::string("bad\0name", 8), false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FileNameIsValid(c.name), c.valid);
    }
    EXPECT_EQ(RemoveTrailingBackslash("C:\\"), "C:\\");
    EXPECT_EQ(RemoveTrailingBackslash("C:\\Data\\"), "C:\\Data");
    EXPECT_EQ(RemoveTrailingBackslash("/"), "/");
    EXPECT_EQ(RemoveTrailingBackslash("/tmp/"), "/tmp");
    EXPECT_TRUE(FolderExists(folder));
    EXPECT_FALSE(FolderExists(folder + "/nothing"));
    EXPECT_EQ(LongNameOfPath(folder + "/"), std::filesystem::path(folder).filename().string());
    EXPECT_EQ(ShortNameOfPath(folder + "/nothing"), "");
    EXPECT_EQ(PathToShortNames(folder + "/a b.db"), folder + "/a b.db");
    EXPECT_EQ(PathToLongNames(folder), folder);
}
