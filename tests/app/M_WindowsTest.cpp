// The windows of the File and Help menus on real files: preferences, about, help topics, the splash at
// start-up, backup, restore, and import and export with their statuses, refusals and stored options.
#include "AppFixture.h"
#include "MainWindowFixture.h"
#include "app/ui/HelpTopics.h"
#include "app/ui/M_About.h"
#include "app/ui/M_Backup.h"
#include "app/ui/M_ImportExport.h"
#include "app/ui/M_Preferences.h"
#include "app/ui/M_Restore.h"
#include "app/ui/M_Splash.h"
#include "controls/ToolEdit.h"
#include "platform/forms/Input.h"
#include "platform/forms/Messages.h"
#include "platform/stdctrls/ActnList.h"
#include "platform/stdctrls/StdCtrls.h"
#include "tests/support/Screenshot.h"

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using namespace app_test;

namespace {

class WindowsTest : public MainWindowTest {
protected:
    // Runs a File or Help action whose window the responder drives with drive, which answers its result.
    template <typename T> void Drive(const std::string& actionName, std::function<int(T&)> drive) {
        onModal = [drive](TModalRequest& request) {
            auto* window = dynamic_cast<T*>(request.Subject);
            if (!window) return static_cast<int>(mrCancel);
            try {
                return drive(*window);
            } catch (...) {
                Application->HandleException(window);
                return static_cast<int>(mrOk);
            }
        };
        Run(actionName);
        onModal = nullptr;
    }
    fs::path OpenFile(const std::string& name, const std::string& version = "1.3") {
        const fs::path file = File(name);
        MakeDatabase(file, version);
        Populate(file, version);
        MakeWindow(file.string());
        boxes.clear();
        return file;
    }
    static std::string Setting(const fs::path& file, const std::string& name) {
        const Rows rows = Query(file, "SELECT Value FROM Registry WHERE Name = '" + name + "'");
        return rows.empty() ? "<none>" : rows[0][0];
    }
};

} // namespace

TEST_F(WindowsTest, PreferencesWriteBothTextsOnOkOnly) {
    const fs::path file = OpenFile("preferences.db");
    Drive<TMPreferences>("actFilePreferences", [](TMPreferences& dialog) {
        EXPECT_EQ(dialog.edtReportsHeader->GetText(), "");
        dialog.edtReportsHeader->SetText("Ward 7");
        dialog.edtReportsFooter->SetText("Printed for the roster office");
        return static_cast<int>(mrCancel);
    });
    EXPECT_EQ(Setting(file, ReportsHeaderKey), "<none>");
    Drive<TMPreferences>("actFilePreferences", [](TMPreferences& dialog) {
        dialog.edtReportsHeader->SetText("Ward 7");
        dialog.edtReportsFooter->SetText("Printed for the roster office");
        return static_cast<int>(mrOk);
    });
    EXPECT_EQ(Setting(file, ReportsHeaderKey), "Ward 7");
    EXPECT_EQ(Setting(file, ReportsFooterKey), "Printed for the roster office");
    Drive<TMPreferences>("actFilePreferences", [](TMPreferences& dialog) {
        EXPECT_EQ(dialog.edtReportsHeader->GetText(), "Ward 7");
        EXPECT_EQ(dialog.edtReportsHeader->GetMaxLength(), 60);
        dialog.edtReportsFooter->SetText("");
        return static_cast<int>(mrOk);
    });
    EXPECT_EQ(Setting(file, ReportsFooterKey), "");
}

TEST_F(WindowsTest, AboutShowsTheProductVersionAndBuild) {
    MakeWindow();
    std::string product, build;
    Drive<TMAbout>("actHelpAbout", [&](TMAbout& about) {
        product = about.lblProduct->GetCaption();
        build = about.lblBuild->GetCaption();
        return static_cast<int>(mrOk);
    });
    EXPECT_EQ(product, "TavrolinkLite 1.3");
    EXPECT_EQ(build, "(Build 138)");
}

TEST_F(WindowsTest, HelpShowsTheViewsTopicOrTheContentsAndWarnsWithoutItsFolder) {
    Application->SetHelpFile(TAVROLINK_HELP_FILE);
    for (const char* page :
         {"contents.html", "index.html", "HowBusinessUnit.html", "HowRosterRosterType.html",
          "HowResource.html", "HowReferenceData.html", "HowREOverview.html", "HowREEditingSlots.html",
          "HowREReplace.html", "HowDatabaseImportExport.html", "HowDatabaseBackupRestore.html",
          "DefBusinessUnit.html", "DefBusinessUnitType.html", "DefResourceType.html",
          "DefResourceAllocationType.html", "DefStandInReasonType.html", "DefRosterStatus.html",
          "DefResourceAllocationStatus.html", "Overview.html"})
        EXPECT_TRUE(fs::exists(fs::path(Application->GetHelpFolder()) / page)) << page;

    MakeWindow();
    Input::Key(VK_F1);
    EXPECT_EQ(Application->GetHelpViewerPage(), "contents.html");
    FreeWindow();
    const fs::path file = File("help.db");
    MakeDatabase(file, "1.3");
    MakeWindow(file.string());
    Input::Key(VK_F1);
    EXPECT_EQ(Application->GetHelpViewerPage(), "HowRosterRosterType.html");
    for (const TViewInfo& view : Views) {
        Run(view.ActionName);
        Input::Key(VK_F1);
        EXPECT_EQ(Application->GetHelpViewerPage(), view.HelpTopic);
    }
    Run("actHelpIndex");
    EXPECT_EQ(Application->GetHelpViewerPage(), "index.html");
    Application->CloseHelpViewer();

    Application->SetHelpFile((folder.Path() / "nowhere" / "tavrolink.chm").string());
    boxes.clear();
    EXPECT_FALSE(ShowHelpTopic("HowResource.html"));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].rfind("The help file (" + Application->GetHelpFile() + ") could not be found.", 0),
              0u);
    EXPECT_NE(boxes[0].find((folder.Path() / "nowhere" / "tavrolink").string()), std::string::npos);
    EXPECT_EQ(Application->GetHelpViewerPage(), "");
}

TEST_F(WindowsTest, TheSplashIsGoneBeforeTheUpgradeNotice) {
    const fs::path file = File("old.db");
    MakeDatabase(file, "1.0");
    ShowSplash();
    ASSERT_NE(MSplash, nullptr);
    EXPECT_EQ(MSplash->GetClientWidth(), 360);
    tavrolink::test::SaveScreenshot(MSplash, TAVROLINK_SCREENSHOTS, "splash");
    bool splashAtBox = true;
    onModal = nullptr;
    TModalResponderScope responder([&](TModalRequest& request) {
        if (request.Kind == mkMessageDialog) splashAtBox = MSplash != nullptr;
        return static_cast<int>(mrOk);
    });
    MakeWindow(file.string());
    EXPECT_FALSE(splashAtBox);
    EXPECT_EQ(MSplash, nullptr);
    EXPECT_TRUE(dm->GetActive());
}

TEST_F(WindowsTest, BackupCommitsFirstAndDefaultsToAFolderBesideTheDatabase) {
    const fs::path file = OpenFile("backed.db", "1.0");
    ASSERT_TRUE(Enabled("actFileSave"));
    dm->SetRegistryValue("\\Test\\Latest", "typed just now");
    std::string status;
    Drive<TMBackup>("actFileBackup", [&](TMBackup& backup) {
        EXPECT_EQ(backup.dre->GetText(), (folder.Path() / "backup").string());
        backup.Backup();
        status = backup.lblStatus->GetCaption();
        return static_cast<int>(mrOk);
    });
    EXPECT_TRUE(errors.empty()) << errors.front();
    EXPECT_EQ(status, "Ready");
    EXPECT_EQ(Setting(folder.Path() / "backup" / "backed.db", "\\Test\\Latest"), "typed just now");
}

TEST_F(WindowsTest, RestoreAsksBeforeReplacingAndRefusesTheOpenDatabase) {
    const fs::path file = OpenFile("open.db");
    fs::create_directories(File("saved"));
    fs::create_directories(File("target"));
    MakeDatabase(File("saved") / "copy.db", "1.3");
    RunSql(File("saved") / "copy.db", "INSERT INTO Registry (Name, Value) VALUES ('saved', 'yes')");
    std::ofstream(File("target") / "copy.db") << "older file";
    auto restore = [&](const fs::path& source, const fs::path& target, int answer) {
        TModalResponderScope responder([&](TModalRequest& request) {
            if (request.Kind == mkMessageDialog) {
                boxes.push_back(request.Text);
                return answer;
            }
            auto& window = dynamic_cast<TMRestore&>(*request.Subject);
            window.fneSource->SetText("\"" + source.string() + "\"");
            window.dreDest->SetText(target.string());
            try {
                window.Restore();
            } catch (...) {
                Application->HandleException(&window);
            }
            return static_cast<int>(mrOk);
        });
        boxes.clear();
        errors.clear();
        Run("actFileRestore");
    };
    const std::string question =
        (File("target") / "copy.db").string() + " already exists.\nDo you want to replace it?";
    restore(File("saved") / "copy.db", File("target"), mrNo);
    EXPECT_EQ(boxes, std::vector<std::string>{question});
    EXPECT_EQ(Contents(File("target") / "copy.db"), "older file");
    restore(File("saved") / "copy.db", File("target"), mrYes);
    EXPECT_EQ(boxes, std::vector<std::string>{question});
    EXPECT_TRUE(errors.empty()) << errors.front();
    EXPECT_EQ(Setting(File("target") / "copy.db", "saved"), "yes");

    fs::copy_file(file, File("saved") / "open.db");
    restore(File("saved") / "open.db", folder.Path(), mrYes);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(errors, std::vector<std::string>{
                          "Cannot restore to the currently active database. Close the database first."});
}

TEST_F(WindowsTest, ImportExportRunsTablesKeepsErrorsPerRowAndStoresItsOptions) {
    const fs::path file = OpenFile("transfer.db");
    std::vector<std::string> statuses;
    std::string folderShown;
    int failing = -1;
    std::string refusal, folderRefusal, folderRunStatus;
    Drive<TMImportExport>("actFileImportExport", [&](TMImportExport& window) {
        folderShown = window.dre->GetText();
        for (TCheckBox* option :
             {window.chkQuotes, window.chkEscapes, window.chkOrder, window.chkAutoDeselect})
            EXPECT_TRUE(option->GetChecked()) << option->GetName();
        const auto& rows = window.GetRows();
        const auto position = [&rows](const char* table) {
            return std::find_if(rows.begin(), rows.end(),
                                [table](const auto& row) { return row.TableName == table; }) -
                   rows.begin();
        };
        // Referenced tables first: workgroup types before workgroups before resources.
        EXPECT_LT(position("BusinessUnitType"), position("BusinessUnit"));
        EXPECT_LT(position("BusinessUnit"), position("RosterResource"));
        // One file in a folder that is a file: only that table fails.
        std::ofstream(folder.Path() / "blocker") << "";
        failing = static_cast<int>(position("Person"));
        window.lstTables->SetItemIndex(failing);
        window.lstTables->OnClick(window.lstTables);
        window.edtFileName->SetText((folder.Path() / "blocker" / "x.txt").string());
        window.chkOrder->SetChecked(false);
        window.actExport->Execute();
        for (const auto& row : window.GetRows())
            statuses.push_back(row.Status + (row.Selected ? " selected" : ""));
        boxes.clear();
        window.ShowRowError(failing);
        window.cmbDelimiter->SetText("");
        try {
            window.actImport->Execute();
        } catch (const Exception& error) {
            refusal = error.GetMessage();
        }
        window.cmbDelimiter->SetText("|");
        // A folder that cannot be made is said once, before any table runs.
        window.dre->SetText((folder.Path() / "blocker" / "tables").string());
        try {
            window.actExport->Execute();
        } catch (const Exception& error) {
            folderRefusal = error.GetMessage();
        }
        folderRunStatus = window.GetRows()[static_cast<std::size_t>(failing)].Status;
        window.dre->SetText(folder.Path().string());
        return static_cast<int>(mrOk);
    });
    EXPECT_EQ(folderShown, folder.Path().string());
    ASSERT_GT(statuses.size(), 2u);
    EXPECT_EQ(statuses[static_cast<std::size_t>(failing)], "Error selected");
    EXPECT_EQ(std::count(statuses.begin(), statuses.end(), "Exported"),
              static_cast<long>(statuses.size() - 1));
    EXPECT_TRUE(fs::exists(folder.Path() / "Asset.txt"));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_FALSE(boxes[0].empty());
    EXPECT_EQ(refusal, "You must specify a Delimiter");
    EXPECT_EQ(folderRefusal,
              "The folder '" + (folder.Path() / "blocker" / "tables").string() + "' could not be created.");
    EXPECT_EQ(folderRunStatus, "Error");

    // The options come back; Reset forgets the statuses.
    Drive<TMImportExport>("actFileImportExport", [&](TMImportExport& window) {
        EXPECT_FALSE(window.chkOrder->GetChecked());
        EXPECT_EQ(window.cmbDelimiter->GetText(), "|");
        EXPECT_EQ(window.GetRows()[static_cast<std::size_t>(failing)].Status, "");
        return static_cast<int>(mrOk);
    });
}
