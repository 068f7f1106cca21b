// The windows of the File and Help menus on real files: preferences, about, help topics, the splash at
// start-up, backup, restore, and import and export with their statuses, refusals and stored options.
#include "AppFixture.h"
#include "MainWindowFixture.h"
#include "app/ui/A_Roster.h"
#include "app/ui/HelpTopics.h"
#include "app/ui/M_About.h"
#include "app/ui/M_Backup.h"
#include "app/ui/M_ImportExport.h"
#include "app/ui/M_Preferences.h"
#include "app/ui/M_Restore.h"
#include "app/ui/M_Splash.h"
#include "controls/MemoryData.h"
#include "controls/ToolEdit.h"
#include "dbtreelist/qmDBTL.h"
#include "dbtreelist/qmGrClms.h"
#include "platform/forms/Input.h"
#include "platform/forms/Messages.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"
#include "platform/stdctrls/ActnList.h"
#include "platform/stdctrls/Dialogs.h"
#include "platform/stdctrls/FolderBrowser.h"
#include "platform/stdctrls/StdCtrls.h"
#include "tests/support/Screenshot.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace app_test;

namespace {

// Adds three helpers to the main window fixture. The tests share its folder, its window, and the
// lists boxes and errors, where message texts and handled exceptions are looked up after a step.
class WindowsTest : public MainWindowTest {
protected:
    // Runs a File or Help action whose window the responder drives with drive, which answers its result.
    template <typename T> void Drive(const std::string& actionName, std::function<int(T&)> drive) {
        // A request whose subject is not a T is answered mrCancel and drive is not called.
        // Expectations inside drive therefore count only if the right window opened, so several
        // tests copy values into locals and check them after Drive returns.
        onModal = [drive](TModalRequest& request) {
            auto* window = dynamic_cast<T*>(request.Subject);
            if (!window) return static_cast<int>(mrCancel);
            // An exception from drive goes through the application's handler, as one from an event
            // would, and the window then closes with mrOk. Tests find its text in errors instead
            // of losing the rest of the test.
            try {
                return drive(*window);
            } catch (...) {
                Application->HandleException(window);
                return static_cast<int>(mrOk);
            }
        };
        Run(actionName);
        // The responder holds a copy of drive, whose lambda often refers to locals of the calling
        // test. Dropping it here keeps a later modal request from running it again.
        onModal = nullptr;
    }
    // Makes, fills and opens a database, in that order. The boxes are cleared last, so that
    // messages raised while opening, such as the one for an older version, do not count in the
    // test that follows.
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
    // Cancel must write no row at all, so the check is for the missing row and not merely for a
    // different text.
    EXPECT_EQ(Setting(file, ReportsHeaderKey), "<none>");
    Drive<TMPreferences>("actFilePreferences", [](TMPreferences& dialog) {
        dialog.edtReportsHeader->SetText("Ward 7");
        dialog.edtReportsFooter->SetText("Printed for the roster office");
        return static_cast<int>(mrOk);
    });
    EXPECT_EQ(Setting(file, ReportsHeaderKey), "Ward 7");
    EXPECT_EQ(Setting(file, ReportsFooterKey), "Printed for the roster office");
    // The third opening reads back what the second one stored, which shows that the window loads
    // from the file and does not start blank each time.
    Drive<TMPreferences>("actFilePreferences", [](TMPreferences& dialog) {
        EXPECT_EQ(dialog.edtReportsHeader->GetText(), "Ward 7");
        EXPECT_EQ(dialog.edtReportsHeader->GetMaxLength(), 60);
        dialog.edtReportsFooter->SetText("");
        return static_cast<int>(mrOk);
    });
    EXPECT_EQ(Setting(file, ReportsFooterKey), "");
}

TEST_F(WindowsTest, AboutShowsTheProductVersionAndBuild) {
    // No file is given here, so the about window must open without a database.
    MakeWindow();
    std::string product, build;
    // Both captions are copied out, so the test also fails when the window never opens: product
    // would still be empty and not match the expected text.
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
    // Each page is checked with EXPECT and named on failure, so one run lists all missing pages
    // and not just the first.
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
    // The first window, without a file, has to go before a second one is made on the database,
    // because F1 gives a different page once a view is open.
    FreeWindow();
    const fs::path file = File("help.db");
    MakeDatabase(file, "1.3");
    MakeWindow(file.string());
    Input::Key(VK_F1);
    EXPECT_EQ(Application->GetHelpViewerPage(), "HowRosterRosterType.html");
    // The expected topic comes from the same entry as the action that opens the view, so a view
    // added to Views is covered here without a change to the test.
    for (const TViewInfo& view : Views) {
        Run(view.ActionName);
        Input::Key(VK_F1);
        EXPECT_EQ(Application->GetHelpViewerPage(), view.HelpTopic);
    }
    Run("actHelpIndex");
    EXPECT_EQ(Application->GetHelpViewerPage(), "index.html");
    // Closing the viewer removes index.html as the current page. The empty page expected at the
    // end then belongs to the failed call and is not hidden by a page shown before.
    Application->CloseHelpViewer();

    Application->SetHelpFile((folder.Path() / "nowhere" / "tavrolink.chm").string());
    boxes.clear();
    EXPECT_FALSE(ShowHelpTopic("HowResource.html"));
    // ASSERT stops the test here if no box came, since the next lines read boxes[0].
    ASSERT_EQ(boxes.size(), 1u);
    // rfind with position 0 can match only at the very start, so a result of 0 means that the
    // message begins with this text; more may follow it.
    EXPECT_EQ(boxes[0].rfind("The help file (" + Application->GetHelpFile() + ") could not be found.", 0),
              0u);
    EXPECT_NE(boxes[0].find((folder.Path() / "nowhere" / "tavrolink").string()), std::string::npos);
    EXPECT_EQ(Application->GetHelpViewerPage(), "");
}

TEST_F(WindowsTest, TheSplashIsGoneBeforeTheUpgradeNotice) {
    const fs::path file = File("old.db");
    // A file of version 1.0 makes the window raise a message while it opens, which is the moment
    // this test looks at.
    MakeDatabase(file, "1.0");
    ShowSplash();
    ASSERT_NE(MSplash, nullptr);
    EXPECT_EQ(MSplash->GetClientWidth(), 360);
    tavrolink::test::SaveScreenshot(MSplash, TAVROLINK_SCREENSHOTS, "splash");
    // Starts as true and is set only when a message dialog appears. If no dialog came at all, the
    // check after MakeWindow would fail and not pass unnoticed.
    bool splashAtBox = true;
    onModal = nullptr;
    // This responder stays in force to the end of the test, so it must be in place before
    // MakeWindow, which raises the dialog during its call.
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
    // Opening the 1.0 file has left changes to save. Without this state the test could not show
    // that a backup commits before it copies.
    ASSERT_TRUE(Enabled("actFileSave"));
    // Written through the data module and not saved by the test. The value can reach the copy only
    // if Backup commits first; a plain copy of the file would lack it.
    dm->SetRegistryValue("\\Test\\Latest", "typed just now");
    std::string status;
    Drive<TMBackup>("actFileBackup", [&](TMBackup& backup) {
        EXPECT_EQ(backup.dre->GetText(), (folder.Path() / "backup").string());
        // Called directly and not through a button, so a failure is thrown into Drive's handler
        // and shows up in errors below.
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
    // The marker row exists only in this copy, so finding it in the target later proves which file
    // was put there.
    RunSql(File("saved") / "copy.db", "INSERT INTO Registry (Name, Value) VALUES ('saved', 'yes')");
    // The target is plain text and not a database, so its content shows at once whether a refused
    // restore left it alone.
    std::ofstream(File("target") / "copy.db") << "older file";
    auto restore = [&](const fs::path& source, const fs::path& target, int answer) {
        // One responder serves both levels. The restore window arrives first, and when Restore
        // asks its question, the same lambda is entered again for the message dialog and returns
        // answer.
        TModalResponderScope responder([&](TModalRequest& request) {
            if (request.Kind == mkMessageDialog) {
                boxes.push_back(request.Text);
                return answer;
            }
            auto& window = dynamic_cast<TMRestore&>(*request.Subject);
            // The source is given inside double quotes, so Restore has to take them off before it
            // can use the path. The target is given without them.
            window.fneSource->SetText("\"" + source.string() + "\"");
            window.dreDest->SetText(target.string());
            try {
                window.Restore();
            } catch (...) {
                Application->HandleException(&window);
            }
            return static_cast<int>(mrOk);
        });
        // Both lists are emptied before each run, so the comparisons after a call see that run
        // alone.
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

    // The copy has the same name as the open database and is restored into that database's folder,
    // so the target would be the file in use.
    fs::copy_file(file, File("saved") / "open.db");
    restore(File("saved") / "open.db", folder.Path(), mrYes);
    // No question was asked although the answer would have been yes: the refusal comes before the
    // check for an existing file.
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(errors, std::vector<std::string>{
                          "Cannot restore to the currently active database. Close the database first."});
}

namespace {

// The table list as the window's grid shows it, read without moving the grid.
struct TTableRow {
    bool Selected;
    std::string TableName, FileName, Status;
};
// Returns copies in list order, so an index into the result is also the row number the test uses
// in the grid.
std::vector<TTableRow> TableRows(TMImportExport& window) {
    TqmMemoryData* list = window.transfer->mmd;
    // The position is saved here and put back before the controls are enabled again. Linked
    // controls neither follow the walk nor find the cursor moved afterwards.
    const TBookmarkStr current = list->GetBookmarkStr();
    list->DisableControls();
    std::vector<TTableRow> rows;
    for (list->First(); !list->GetEof(); list->Next())
        rows.push_back(
            {list->FieldByName("Selected")->GetAsBoolean(), list->FieldByName("TableName")->GetAsString(),
             list->FieldByName("FileName")->GetAsString(), list->FieldByName("Status")->GetAsString()});
    list->SetBookmarkStr(current);
    list->EnableControls();
    return rows;
}

} // namespace

TEST_F(WindowsTest, ImportExportRunsTablesKeepsErrorsPerRowAndStoresItsOptions) {
    // Clicks count as double by the clock, never by how busy the machine is.
    Input::TTestClock clock;
    const fs::path file = OpenFile("transfer.db");
    std::vector<std::string> statuses;
    std::string folderShown;
    // Set while the window is open but used after it has closed and again in the second opening,
    // so it lives outside the lambda.
    int failing = -1;
    std::string refusal, folderRefusal, folderRunStatus;
    Drive<TMImportExport>("actFileImportExport", [&](TMImportExport& window) {
        folderShown = window.dre->GetText();
        for (TCheckBox* option :
             {window.chkQuotes, window.chkEscapes, window.chkOrder, window.chkAutoDeselect})
            EXPECT_TRUE(option->GetChecked()) << option->GetName();
        const std::vector<TTableRow> rows = TableRows(window);
        // The result serves as list index and as grid row. A table that is not found gives
        // rows.size(), one past the last row.
        const auto position = [&rows](const char* table) {
            return static_cast<int>(
                std::find_if(rows.begin(), rows.end(),
                             [table](const auto& row) { return row.TableName == table; }) -
                rows.begin());
        };
        // Referenced tables first: workgroup types before workgroups before resources.
        EXPECT_LT(position("BusinessUnitType"), position("BusinessUnit"));
        EXPECT_LT(position("BusinessUnit"), position("RosterResource"));
        TqmDBGrid* grid = window.dbg;
        EXPECT_GT(rows.size(), 12u);
        EXPECT_EQ(grid->GetVisibleRowCount(), 12);
        EXPECT_EQ(window.dbgTableName->GetCaption(), "Table");
        EXPECT_EQ(window.dbgStatus->GetAlignment(), taCenter);
        // The column's own index is turned into its place among the visible headers, because
        // GetCellRect counts by what is shown.
        const auto cell = [grid](int row, TqmDBTreeListColumn* column) {
            return grid->GetCellRect(grid->GetAbsoluteNode(row),
                                     grid->GetHeaderVisibleIndex(column->GetIndex()));
        };
        // The rectangle is asked for anew at each click, so the click hits the middle of the cell
        // where it is now, even after the grid has scrolled.
        const auto click = [grid, &cell](int row, TqmDBTreeListColumn* column, bool twice = false) {
            const TRect rect = cell(row, column);
            const int x = (rect.Left + rect.Right) / 2, y = (rect.Top + rect.Bottom) / 2;
            if (twice)
                Input::DoubleClick(grid, x, y);
            else
                Input::Click(grid, x, y);
        };
        // The check's look, read from the screen.
        const auto checkLook = [&](int row) {
            std::unique_ptr<TBitmap, TObjectFree> shot(new TBitmap);
            Input::Snapshot(grid, shot.get());
            const TRect rect = cell(row, window.dbgSelected);
            std::string pixels;
            // Two pixels at each edge are left out, so the comparison rests on the inside of the
            // cell. The colours are joined into one string that EXPECT_EQ can compare.
            for (int y = rect.Top + 2; y < rect.Bottom - 2; ++y)
                for (int x = rect.Left + 2; x < rect.Right - 2; ++x)
                    pixels += std::to_string(shot->GetCanvas()->GetPixels(x, y)) + ",";
            return pixels;
        };

        // A click on the check leaves a table out; Space on the check toggles it and back.
        const int left = position("BusinessUnitType");
        click(left, window.dbgSelected);
        // Row left + 1 is unchecked and then focus returns to the first row, so both must read as
        // not selected. The next Down and Space check the second one again, and only
        // BusinessUnitType stays out of the run.
        Input::Key(VK_DOWN);
        Input::Key(VK_SPACE);
        Input::Key(VK_UP);
        EXPECT_FALSE(TableRows(window)[static_cast<std::size_t>(left)].Selected);
        EXPECT_FALSE(TableRows(window)[static_cast<std::size_t>(left + 1)].Selected);
        Input::Key(VK_DOWN);
        Input::Key(VK_SPACE);
        // One file in a folder that is a file: only that table fails. The name is typed in place and
        // still in the editor when the run starts.
        std::ofstream(folder.Path() / "blocker") << "";
        failing = position("Person");
        click(failing, window.dbgTableName);
        // Moves from the table name to the file name beside it, where the typed path lands.
        Input::Key(VK_RIGHT);
        Input::Type((folder.Path() / "blocker" / "x.txt").string());
        // Switched off before the run so that the second opening can show that a changed option
        // was kept, and not merely a default.
        window.chkOrder->SetChecked(false);
        Input::Key('X', {ssAlt});
        // Status and check are joined into one text. A finished table loses its check and gives
        // "Exported", the failed one gives "Error selected", and the one left out has neither.
        for (const TTableRow& row : TableRows(window))
            statuses.push_back(row.Status + (row.Selected ? " selected" : ""));
        EXPECT_EQ(TableRows(window)[static_cast<std::size_t>(failing)].FileName,
                  (folder.Path() / "blocker" / "x.txt").string());
        // Back on the first row; the failed table keeps its check, the done and the left-out ones have none.
        EXPECT_EQ(grid->GetFocusedNodeAbsoluteIndex(), 0);
        EXPECT_EQ(checkLook(left), checkLook(failing + 1));
        EXPECT_NE(checkLook(failing), checkLook(failing + 1));

        // A double-click on a status shows its row's error, or the status; elsewhere nothing.
        struct Case {
            // A dialogType of -1 means that no dialog is expected; error tells whether the text
            // must name the file or just be the status.
            int row;
            TqmDBTreeListColumn* column;
            int dialogType;
            bool error;
        };
        for (const Case& c : {Case{failing, window.dbgStatus, mtError, true},
                              Case{failing + 1, window.dbgStatus, mtInformation, false},
                              Case{failing, window.dbgTableName, -1, false}}) {
            std::vector<std::pair<std::string, int>> shown;
            // Declared inside the loop, so each case collects into its own list and the responder
            // goes away with it at the end of the pass.
            TModalResponderScope answer([&shown](TModalRequest& request) {
                shown.push_back({request.Text, request.DialogType});
                return static_cast<int>(mrOk);
            });
            click(c.row, c.column, true);
            if (c.dialogType < 0) {
                EXPECT_TRUE(shown.empty());
                continue;
            }
            EXPECT_EQ(shown.size(), 1u);
            // ASSERT returns without a value and cannot be used in this lambda, which returns an
            // int. The pass is skipped instead, so that shown[0] is not read from an empty list.
            if (shown.size() != 1u) continue;
            EXPECT_EQ(shown[0].second, c.dialogType);
            if (c.error)
                EXPECT_NE(shown[0].first.find("x.txt"), std::string::npos) << shown[0].first;
            else
                EXPECT_EQ(shown[0].first, "Exported");
        }

        window.cmbDelimiter->SetText("");
        // Caught here because an exception that reached Drive would end the whole lambda, and the
        // steps below would not run.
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
        // Still the status of the first run. Had any run begun for this row, the folder refusal
        // would not have come before the tables.
        folderRunStatus = TableRows(window)[static_cast<std::size_t>(failing)].Status;
        window.dre->SetText(folder.Path().string());

        // Reset, with a file name still in the editor: the list as at the start.
        click(failing, window.dbgTableName);
        Input::Key(VK_RIGHT);
        Input::Type("other.txt");
        Input::Key('R', {ssAlt});
        const std::vector<TTableRow> reset = TableRows(window);
        EXPECT_EQ(reset.size(), rows.size());
        // For a table such as Asset the expected text is "selected Asset.txt|": checked, its
        // default file name, and nothing after the bar, which here only parts name and status.
        for (const TTableRow& row : reset)
            EXPECT_EQ((row.Selected ? "selected " : "") + row.FileName + "|" + row.Status,
                      "selected " + row.TableName + ".txt|");
        // The editor must be gone, or the text typed into it could still be written over the reset
        // name.
        EXPECT_FALSE(grid->GetInplaceEditor() && grid->GetInplaceEditor()->GetVisible());
        return static_cast<int>(mrOk);
    });
    EXPECT_EQ(folderShown, folder.Path().string());
    // If the window never opened, statuses is empty and failing is still -1. The test must stop
    // here, before that value is used as an index.
    ASSERT_GT(statuses.size(), 2u);
    EXPECT_EQ(statuses[static_cast<std::size_t>(failing)], "Error selected");
    EXPECT_EQ(std::count(statuses.begin(), statuses.end(), ""), 1);
    // Two tables are not exported, the failed one and the one left out, so with 20 tables 18 must
    // read "Exported".
    EXPECT_EQ(std::count(statuses.begin(), statuses.end(), "Exported"),
              static_cast<long>(statuses.size() - 2));
    EXPECT_TRUE(fs::exists(folder.Path() / "Asset.txt"));
    EXPECT_FALSE(fs::exists(folder.Path() / "BusinessUnitType.txt"));
    EXPECT_EQ(refusal, "You must specify a Delimiter");
    EXPECT_EQ(folderRefusal,
              "The folder '" + (folder.Path() / "blocker" / "tables").string() + "' could not be created.");
    EXPECT_EQ(folderRunStatus, "Error");

    // The options come back; a new list has no statuses.
    Drive<TMImportExport>("actFileImportExport", [&](TMImportExport& window) {
        EXPECT_FALSE(window.chkOrder->GetChecked());
        EXPECT_EQ(window.cmbDelimiter->GetText(), "|");
        // The statuses belong to the list of one opening, so even the table that failed before
        // starts without one.
        EXPECT_EQ(TableRows(window)[static_cast<std::size_t>(failing)].Status, "");
        return static_cast<int>(mrOk);
    });
}

// The folder button opens the folder browser at the folder shown; the folder picked there is shown.
TEST_F(WindowsTest, ImportExportPicksItsFolderInTheFolderBrowser) {
    OpenFile("folders.db");
    fs::create_directories(folder.Path() / "tables");
    std::string startsAt, shown;
    Drive<TMImportExport>("actFileImportExport", [&](TMImportExport& window) {
        window.dre->SetText(folder.Path().string());
        // Placed inside the first responder's call, it answers the browser that the button opens
        // while the import and export window is still being driven.
        TModalResponderScope browse([&](TModalRequest& request) {
            auto* browser = dynamic_cast<TForm*>(request.Subject);
            auto* folders = browser ? dynamic_cast<TFolderTree*>(browser->FindComponent("Folders")) : nullptr;
            if (!folders) return static_cast<int>(mrCancel);
            // Read before the selection changes, as it would otherwise give the picked folder and
            // not the one the browser opened at.
            startsAt = folders->GetSelected()->Path;
            folders->Select((folder.Path() / "tables").string());
            Input::Click(dynamic_cast<TButton*>(browser->FindComponent("OK")), 5, 5);
            // The click on OK sets the form's modal result, and returning that value closes the
            // browser as the user's own choice would.
            return static_cast<int>(browser->GetModalResult());
        });
        Input::Click(window.dre->GetButton(), 5, 5);
        shown = window.dre->GetText();
        return static_cast<int>(mrCancel);
    });
    EXPECT_EQ(startsAt, folder.Path().string());
    EXPECT_EQ(shown, (folder.Path() / "tables").string());
}

// After an import into the open file the view shows the imported rows at once, without opening the file
// again.
TEST_F(WindowsTest, AnImportShowsInTheViewAtOnce) {
    const fs::path file = OpenFile("import.db");
    ASSERT_EQ(window->GetFrameClassName(), "TARoster");
    const auto transfer = [&](TTransferDirection direction) {
        Drive<TMImportExport>("actFileImportExport", [&](TMImportExport& transferWindow) {
            transferWindow.dre->SetText(folder.Path().string());
            TqmMemoryData* list = transferWindow.transfer->mmd;
            // Sets the check on every row and not just on the two wanted ones, so the others are
            // switched off whatever the list started with.
            for (list->First(); !list->GetEof(); list->Next()) {
                const std::string table = list->FieldByName("TableName")->GetAsString();
                list->Edit();
                list->FieldByName("Selected")->SetAsBoolean(table == "RosterType" || table == "Roster");
                list->Post();
            }
            transferWindow.RunTransfer(direction);
            return static_cast<int>(mrOk);
        });
    };
    // Looks up the frame on each call, because the test switches views in between. -1 means that
    // another view is open, which differs from an empty roster view with 0.
    const auto rosterTypesShown = [&] {
        auto* view = dynamic_cast<TARoster*>(window->GetFrame());
        return view ? view->dbt->GetCount() : -1;
    };
    ASSERT_EQ(rosterTypesShown(), 2);
    transfer(tdExport);
    // The rows are deleted in the file and not through the window, so the open view cannot know of
    // it by itself.
    RunSql(file, "DELETE FROM RosterSlot; DELETE FROM Roster; DELETE FROM RosterType");
    // Going to another view and back makes the roster view read the file again.
    Run("actViewReferenceData");
    Run("actViewRoster");
    // The view must be seen empty first; otherwise the 2 at the end could be left over from before
    // the deletion.
    ASSERT_EQ(rosterTypesShown(), 0);
    transfer(tdImport);
    EXPECT_TRUE(errors.empty()) << errors.front();
    EXPECT_EQ(Query(file, "SELECT COUNT(*) FROM Roster"), (Rows{{"2"}}));
    // No view is switched after the import, so these two roster types can be there only because
    // the import refreshed the view.
    EXPECT_EQ(rosterTypesShown(), 2);
    EXPECT_EQ(window->sttCaption->GetCaption(), "Roster");
}
