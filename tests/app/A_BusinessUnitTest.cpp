// The Workgroup view in the main window on a real roster file: the grid of workgroups with their type,
// inserts and edits through the dialog, its refusals and help, and deletes with their effect on the
// resources.
#include "app/ui/A_BusinessUnit.h"

#include "AppFixture.h"
#include "MainWindowFixture.h"
#include "RosterFixture.h"
#include "app/data/D_BusinessUnit.h"
#include "app/ui/M_BusinessUnitEdit.h"
#include "dbtreelist/qmDBGrid.h"
#include "odbc/ODBCComponents.h"
#include "platform/dbctrls/DBCtrls.h"
#include "platform/forms/Input.h"
#include "platform/forms/Messages.h"
#include "platform/forms/WinApi.h"
#include "platform/stdctrls/ActnList.h"
#include "platform/stdctrls/StdCtrls.h"

#include <algorithm>
#include <filesystem>

namespace fs = std::filesystem;
using namespace app_test;

namespace {

// Drives the Workgroup view as a user would, with typed keys and clicks, and checks the outcome
// both in the grid and by querying the roster file. The fixture prepares the file, opens the
// window on it and switches to the view before each test. A test focuses a row, sets with OnDialog
// what is to happen in the edit dialog, then starts an action with RunFrame, which opens that
// dialog. The handler must therefore be set before the action runs. Refused writes and
// confirmation questions are read afterwards from errors and boxes.
class WorkgroupViewTest : public MainWindowTest {
protected:
    WorkgroupViewTest() {
        file = File("workgroups.db");
        MakeRosterFile(file);
        RunSql(file, "INSERT INTO BusinessUnitType VALUES (2, 'Team', NULL)");
        RunSql(file, "INSERT INTO BusinessUnit VALUES (2, NULL, 'Kitchen', 'Meals')");
        // The rows above were inserted with id 2 directly, so the counters are moved on to 3;
        // otherwise the next insert through the view would be handed an id already in use.
        RunSql(file,
               "UPDATE TableId SET NextTableId = 3 WHERE TableName IN ('BusinessUnit', 'BusinessUnitType')");
        MakeWindow(file.string());
        Run("actViewBusinessUnit");
        // Null if the view did not open or is of another class; the first test asserts on it.
        frame = dynamic_cast<TABusinessUnit*>(window->GetFrame());
    }
    TqmDBGrid* Grid() const { return frame->dbg; }
    // The rows as the grid shows them: "Type|Name|Description".
    std::vector<std::string> Rows() const {
        std::vector<std::string> rows;
        for (TqmTreeListNode* node = Grid()->GetFirstNode(); node; node = node->GetNext()) {
            std::string row;
            for (int column = 0; column < 3; ++column)
                row += (column ? "|" : "") + Grid()->GetNodeString(node, column);
            rows.push_back(row);
        }
        return rows;
    }
    // A failed ASSERT here leaves only this helper, not the test that called it, so the test runs
    // on with the old row focused.
    void Focus(const std::string& name) {
        TDataSet* dataSet = frame->GetDataModule()->qrySelect;
        ASSERT_TRUE(dataSet->Locate("Name", Variant(name), {})) << name;
        Application->ProcessMessages();
    }
    // Runs an action as its menu item would: brings its enabled state up to date, then executes
    // it. False means the action was disabled. An exception goes to the application's handler and
    // the result is still true, so a test has to look at errors to see a refusal.
    bool RunFrame(TAction* action) {
        action->Update();
        if (!action->GetEnabled()) return false;
        try {
            action->Execute();
        } catch (...) {
            Application->HandleException(window);
        }
        Application->ProcessMessages();
        return true;
    }
    // Answers the edit dialog with drive and cancels other modal forms. The handler stays in place
    // until the next call replaces it.
    void OnDialog(std::function<int(TMBusinessUnitEdit&)> drive) {
        onModal = [drive](TModalRequest& request) {
            auto* dialog = dynamic_cast<TMBusinessUnitEdit*>(request.Subject);
            return dialog ? drive(*dialog) : static_cast<int>(mrCancel);
        };
    }
    static void TypeInto(TWinControl* edit, const std::string& text) {
        edit->SetFocus();
        // With the old text selected, typing replaces it. Controls that are not edits just receive
        // the keys.
        if (auto* box = dynamic_cast<TCustomEdit*>(edit)) box->SelectAll();
        Input::Type(text);
    }
    // The result stays mrNone when the write is refused, which is how a test sees that the dialog
    // is still open.
    static int Ok(TMBusinessUnitEdit& dialog) {
        Input::Click(dialog.btnOK, 10, 10);
        return static_cast<int>(dialog.GetModalResult());
    }
    std::string NextId() {
        return Query(file, "SELECT NextTableId FROM TableId WHERE TableName = 'BusinessUnit'")[0][0];
    }

    fs::path file;
    TABusinessUnit* frame = nullptr;
};

TEST_F(WorkgroupViewTest, TheGridShowsEveryWorkgroupWithItsTypeByNameDescending) {
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(window->sttCaption->GetCaption(), "Workgroup");
    // Names run downwards from Operations to Kitchen. Kitchen was inserted with a NULL type, which
    // the grid shows as "(none)".
    EXPECT_EQ(Rows(), (std::vector<std::string>{"Department|Operations|", "(none)|Kitchen|Meals"}));
    EXPECT_TRUE(Grid()->GetShowGroupPanel());
    EXPECT_TRUE(Grid()->Focused());
}

TEST_F(WorkgroupViewTest, InsertAndEditWriteAtOkAndACancelledInsertUsesNoId) {
    // Cancel leaves no row and takes no id.
    OnDialog([](TMBusinessUnitEdit& dialog) {
        TypeInto(dialog.dbeName, "Porters");
        Input::Click(dialog.btnCancel, 10, 10);
        return static_cast<int>(dialog.GetModalResult());
    });
    EXPECT_TRUE(RunFrame(frame->actDataSetInsert));
    // Still the value the fixture set, so opening and cancelling the dialog took no id.
    EXPECT_EQ(NextId(), "3");
    EXPECT_EQ(Query(file, "SELECT COUNT(*) FROM BusinessUnit"), (app_test::Rows{{"2"}}));

    // Saved without a type: NULL in the file, "(none)" in the grid.
    OnDialog([](TMBusinessUnitEdit& dialog) {
        TypeInto(dialog.dbeName, "Porters");
        // Quotes, a percent sign, an underscore and a backslash have special meanings in SQL texts
        // or patterns; they must come back from the file unchanged.
        TypeInto(dialog.dbeDescription, "Moves 'things' 50%_\\");
        EXPECT_EQ(dialog.dlcType->GetText(), "(none)");
        return Ok(dialog);
    });
    EXPECT_TRUE(RunFrame(frame->actDataSetInsert));
    EXPECT_TRUE(errors.empty()) << errors.front();
    EXPECT_EQ(Query(file, "SELECT idBusinessUnit, idBusinessUnitType, Description FROM BusinessUnit WHERE "
                          "Name = 'Porters'"),
              (app_test::Rows{{"3", "<null>", "Moves 'things' 50%_\\"}}));
    EXPECT_EQ(Rows()[0], "(none)|Porters|Moves 'things' 50%_\\");

    // Edit: a type chosen in the combo is written with the row.
    Focus("Kitchen");
    OnDialog([](TMBusinessUnitEdit& dialog) {
        EXPECT_EQ(dialog.GetDataSet()->GetState(), dsEdit);
        // From "(none)" two rows down: "Team".
        dialog.dlcType->SetFocus();
        Input::Key(VK_DOWN);
        Input::Key(VK_DOWN);
        EXPECT_EQ(dialog.dlcType->GetText(), "Team");
        return Ok(dialog);
    });
    EXPECT_TRUE(RunFrame(frame->actDataSetEdit));
    // 2 is the id the fixture gave to "Team".
    EXPECT_EQ(Query(file, "SELECT idBusinessUnitType FROM BusinessUnit WHERE Name = 'Kitchen'"),
              (app_test::Rows{{"2"}}));
    EXPECT_EQ(Rows(), (std::vector<std::string>{"(none)|Porters|Moves 'things' 50%_\\",
                                                "Department|Operations|", "Team|Kitchen|Meals"}));
}

TEST_F(WorkgroupViewTest, ARefusedPostKeepsTheDialogOpenWithWhatWasTyped) {
    // Clicks count as double by the clock, never by how busy the machine is.
    Input::TTestClock clock;
    Focus("Kitchen");
    // A double-click opens the dialog on the row without putting it in edit state first.
    std::vector<TDataSetState> states;
    OnDialog([&](TMBusinessUnitEdit& dialog) {
        states.push_back(dialog.GetDataSet()->GetState());
        EXPECT_EQ(dialog.dbeName->GetText(), "Kitchen");
        return static_cast<int>(mrCancel);
    });
    // Column 1 is the name; the click lands 10 pixels inside the cell and halfway down it.
    const TRect cell = Grid()->GetCellRect(Grid()->GetFocusedNode(), 1);
    Input::DoubleClick(Grid(), cell.Left + 10, (cell.Top + cell.Bottom) / 2);
    // Exactly one entry: the double-click opened the dialog once, with the dataset still browsing.
    EXPECT_EQ(states, std::vector<TDataSetState>{dsBrowse});

    bool stayedOpen = false;
    OnDialog([&](TMBusinessUnitEdit& dialog) {
        // Another row already has this name, so the post is refused.
        TypeInto(dialog.dbeName, "Operations");
        Ok(dialog);
        // Read before the Cancel click below, which sets the modal result and ends the edit.
        stayedOpen = dialog.GetModalResult() == mrNone && dialog.dbeName->GetText() == "Operations";
        // F1 shows the dialog's page.
        dialog.dbeDescription->SetFocus();
        Input::Key(VK_F1);
        Input::Click(dialog.btnCancel, 10, 10);
        return static_cast<int>(dialog.GetModalResult());
    });
    Application->SetHelpFile(TAVROLINK_HELP_FILE);
    EXPECT_TRUE(RunFrame(frame->actDataSetEdit));
    EXPECT_TRUE(stayedOpen);
    // The refused post is the only error; the help page and the cancel add none.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(Application->GetHelpViewerPage(), "DefBusinessUnit.html");
    Application->CloseHelpViewer();
    EXPECT_EQ(Query(file, "SELECT Name FROM BusinessUnit ORDER BY 1"),
              (app_test::Rows{{"Kitchen"}, {"Operations"}}));
    // Cancelling also has to end the pending edit, or the dataset would still be in edit state.
    EXPECT_EQ(frame->GetDataModule()->qrySelect->GetState(), dsBrowse);
}

TEST_F(WorkgroupViewTest, DeleteAsksAndLeavesTheResourcesWithoutAWorkgroup) {
    Focus("Operations");
    // Answering No first shows that the question alone changes nothing: both rows are still there
    // before the second run answers Yes.
    boxAnswer = mrNo;
    EXPECT_TRUE(RunFrame(frame->actDataSetDelete));
    EXPECT_EQ(boxes, std::vector<std::string>{"Are you sure you want to permanently delete this record ?"});
    EXPECT_EQ(Query(file, "SELECT COUNT(*) FROM BusinessUnit"), (app_test::Rows{{"2"}}));
    boxAnswer = mrYes;
    EXPECT_TRUE(RunFrame(frame->actDataSetDelete));
    // The rows that pointed to the deleted workgroup stay, with their reference set to NULL: three
    // resources here and one roster type below.
    EXPECT_EQ(Query(file, "SELECT COUNT(*) FROM RosterResource WHERE idBusinessUnit IS NULL"),
              (app_test::Rows{{"3"}}));
    EXPECT_EQ(Query(file, "SELECT COUNT(*) FROM RosterType WHERE idBusinessUnit IS NULL"),
              (app_test::Rows{{"1"}}));
    EXPECT_EQ(Rows(), std::vector<std::string>{"(none)|Kitchen|Meals"});
}

TEST_F(WorkgroupViewTest, EditAndDeleteNeedARow) {
    boxAnswer = mrYes;
    for (const char* name : {"Operations", "Kitchen"}) {
        Focus(name);
        // Stops the test if a delete is disabled too early, since the checks below need an empty
        // grid.
        ASSERT_TRUE(RunFrame(frame->actDataSetDelete)) << name;
    }
    ASSERT_TRUE(Rows().empty());
    // Drops the questions from the two deletes, so the last check covers only the action updates.
    boxes.clear();
    for (TAction* action : {frame->actDataSetEdit, frame->actDataSetDelete}) {
        action->Update();
        EXPECT_FALSE(action->GetEnabled()) << action->GetName();
    }
    // Inserting needs no focused row, so it stays available in an empty grid.
    frame->actDataSetInsert->Update();
    EXPECT_TRUE(frame->actDataSetInsert->GetEnabled());
    EXPECT_TRUE(boxes.empty());
}

} // namespace

// At the window's default size the workgroups' columns fit the grid, which shows no horizontal scroll bar.
TEST_F(WorkgroupViewTest, TheGridShowsNoHorizontalScrollBarWhileItsColumnsFit) {
    ExpectColumnsFitWithoutHorizontalScroll(Grid());
}
