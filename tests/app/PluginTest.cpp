// Plug-ins beside the program, loaded by the main window: a report plug-in puts its action into the
// Reports menu and sees the open database; a library that cannot be loaded and a plug-in that throws are
// each named once and leave the window working. The libraries sit beside this test program, as they sit
// beside the application.
#include "AppFixture.h"
#include "MainWindowFixture.h"
#include "app/ui/AppImages.h"
#include "platform/rtl/Files.h"
#include "platform/stdctrls/Menus.h"

#include <algorithm>
#include <filesystem>

namespace fs = std::filesystem;
using namespace app_test;

namespace {

using PluginUse = MainWindowTest;

TEST_F(PluginUse, AReportPluginAddsItsItemAndBrokenOnesAreNamedOnce) {
    ASSERT_TRUE(FileExists(GetProgramDir() + "report_plugin.so"));
    MakeWindow();
    const std::string prefix = "The plug-in '";
    std::vector<std::string> loadErrors = boxes;
    std::sort(loadErrors.begin(), loadErrors.end());
    ASSERT_EQ(loadErrors.size(), 2u);
    EXPECT_EQ(loadErrors[0].rfind(prefix + "broken.so' could not be loaded: ", 0), 0u) << loadErrors[0];
    EXPECT_EQ(loadErrors[1],
              prefix + "throwing_plugin.so' could not be loaded: no database for the throwing plug-in");

    ASSERT_EQ(window->mniReports->GetCount(), 1);
    TMenuItem* item = window->mniReports->GetItems(0);
    EXPECT_EQ(item->GetCaption(), "Roster &summary");
    EXPECT_EQ(item->GetImageIndex(), aiReport);
    const auto report = [&] {
        boxes.clear();
        item->Click();
        return boxes;
    };
    EXPECT_EQ(report(), std::vector<std::string>{"No database is open."});

    // The plug-in gets the connection with the file and loses it with the file.
    const fs::path file = File("plugins.db");
    MakeDatabase(file, "1.3");
    window->OpenDatabase(file.string());
    EXPECT_EQ(report(), std::vector<std::string>{"Summary of the open database, roster -1."});
    EXPECT_TRUE(Run("actFileClose"));
    EXPECT_EQ(report(), std::vector<std::string>{"No database is open."});
    EXPECT_TRUE(errors.empty()) << errors.front();
    FreeWindow();

    // The next window loads them again and names the broken ones again, with one item still.
    boxes.clear();
    MakeWindow();
    EXPECT_EQ(boxes.size(), 2u);
    EXPECT_EQ(window->mniReports->GetCount(), 1);
}

} // namespace
