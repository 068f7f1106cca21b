// The Reference Data view in the main window on a real roster file: the tree of the seven tables, inserts
// and edits through the dialog under the focused table, refused writes that keep the dialog open, deletes,
// the dialog's help page per table, and an in-place edit posted before the window moves on.
#include "app/ui/A_Reference.h"

#include "AppFixture.h"
#include "MainWindowFixture.h"
#include "RosterFixture.h"
#include "app/data/D_Reference.h"
#include "app/ui/M_ExceptionHandler.h"
#include "app/ui/M_ReferenceEdit.h"
#include "dbtreelist/qmDBTL.h"
#include "odbc/ODBCComponents.h"
#include "odbc/ODBCErrors.h"
#include "platform/dbctrls/DBCtrls.h"
#include "platform/forms/Input.h"
#include "platform/forms/Messages.h"
#include "platform/graphics/Bitmap.h"
#include "platform/stdctrls/ActnList.h"
#include "platform/stdctrls/StdCtrls.h"

#include <filesystem>

namespace fs = std::filesystem;
using namespace app_test;

namespace {

class ReferenceViewTest : public MainWindowTest {
protected:
    ReferenceViewTest() {
        file = File("reference.db");
        MakeRosterFile(file);
        MakeWindow(file.string());
        Run("actViewReferenceData");
        frame = dynamic_cast<TAReference*>(window->GetFrame());
    }
    TqmDBTreeList* Tree() const { return frame->dbt; }
    // Each node as "key<parent Name", depth first.
    std::vector<std::string> Nodes() const {
        std::vector<std::string> nodes;
        for (TqmTreeListNode* node = Tree()->GetFirstNode(); node; node = node->GetNext()) {
            auto* treeNode = static_cast<TqmDBTreeListNode*>(node);
            nodes.push_back(VarToStr(treeNode->Key) + "<" + VarToStr(treeNode->ParentKey) + " " +
                            Tree()->GetNodeString(node, frame->dbtName->GetIndex()));
        }
        return nodes;
    }
    void Focus(const std::string& key) {
        TqmTreeListNode* node = Tree()->FindNodeByKey(Variant(key));
        ASSERT_NE(node, nullptr) << key;
        node->SetFocused(true);
    }
    // Runs a frame action as a click on its menu item does.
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
    // Answers the reference dialog with drive.
    void OnDialog(std::function<int(TMReferenceEdit&)> drive) {
        onModal = [this, drive](TModalRequest& request) {
            auto* dialog = dynamic_cast<TMReferenceEdit*>(request.Subject);
            if (!dialog) return static_cast<int>(mrCancel);
            captions.push_back(dialog->GetCaption());
            return drive(*dialog);
        };
    }
    static void TypeInto(TDBEdit* edit, const std::string& text) {
        edit->SetFocus();
        edit->SelectAll();
        Input::Type(text);
    }
    static void Click(TButton* button) { Input::Click(button, 10, 10); }

    fs::path file;
    TAReference* frame = nullptr;
    std::vector<std::string> captions;
};

TEST_F(ReferenceViewTest, TheTreeShowsEveryTableInIndexOrderWithItsRowsSortedByName) {
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(window->sttCaption->GetCaption(), "Reference Data");
    const std::vector<std::string> expected = {"1<ROOT Workgroup Type",
                                               "1:1<1 Department",
                                               "2<ROOT Resource Type",
                                               "2:1<2 Driver",
                                               "3<ROOT Resource Allocation Type",
                                               "3:1<3 Normal",
                                               "4<ROOT Alternate Resource Reason Type",
                                               "4:1<4 Sick",
                                               "5<ROOT Roster Status",
                                               "5:1<5 Draft",
                                               "6<ROOT Resource Allocation Status",
                                               "6:1<6 Confirmed",
                                               "7<ROOT Resource Constraint Type",
                                               "7:1<7 Leave"};
    EXPECT_EQ(Nodes(), expected);
}

TEST_F(ReferenceViewTest, InsertGoesUnderTheFocusedTableAndCancelledInsertsStillUseAnId) {
    // Clicks count as double by the clock, never by how busy the machine is.
    Input::TTestClock clock;
    // A data row of table 4 focused: the new row joins table 4.
    Focus("4:1");
    OnDialog([](TMReferenceEdit& dialog) {
        TypeInto(dialog.dbeName, "Training");
        TypeInto(dialog.dbeDescription, "Away on a course");
        Click(dialog.btnOK);
        return static_cast<int>(dialog.GetModalResult());
    });
    EXPECT_TRUE(RunFrame(frame->actDataSetInsert));
    EXPECT_TRUE(errors.empty()) << errors.front();
    EXPECT_EQ(Query(file, "SELECT idStandInReasonType, Name, Description FROM StandInReasonType ORDER BY 1"),
              (Rows{{"1", "Sick", "<null>"}, {"2", "Training", "Away on a course"}}));
    // Double-click on table node "2" opens the dialog on a new row of that table; Cancel leaves none.
    Focus("2");
    OnDialog([](TMReferenceEdit& dialog) {
        EXPECT_EQ(dialog.GetDataSet()->FieldByName("TreeId")->GetAsString(), "2:2");
        TypeInto(dialog.dbeName, "Mechanic");
        Click(dialog.btnCancel);
        return static_cast<int>(dialog.GetModalResult());
    });
    const TRect cell = Tree()->GetCellRect(Tree()->FindNodeByKey(Variant("2")), 0);
    Input::DoubleClick(Tree(), cell.Left + 40, (cell.Top + cell.Bottom) / 2);
    EXPECT_EQ(captions, (std::vector<std::string>{"Alternate Resource Reason Type", "Resource Type"}));
    EXPECT_EQ(Query(file, "SELECT COUNT(*) FROM ResourceType"), (Rows{{"1"}}));
    // The next insert into table 2 takes the id after the one the cancelled row used.
    OnDialog([](TMReferenceEdit& dialog) {
        TypeInto(dialog.dbeName, "Mechanic");
        Click(dialog.btnOK);
        return static_cast<int>(dialog.GetModalResult());
    });
    EXPECT_TRUE(RunFrame(frame->actDataSetInsert));
    EXPECT_EQ(Query(file, "SELECT idResourceType, Name FROM ResourceType ORDER BY 1"),
              (Rows{{"1", "Driver"}, {"3", "Mechanic"}}));
    EXPECT_EQ(Nodes()[2], "2<ROOT Resource Type");
    EXPECT_EQ(Nodes()[3], "2:1<2 Driver");
    EXPECT_EQ(Nodes()[4], "2:3<2 Mechanic");
}

TEST_F(ReferenceViewTest, SortingKeepsTheTablesInIndexOrderAndTableNodesPaintInTheGroupColour) {
    RunSql(file, "INSERT INTO ResourceType VALUES (2, 'Welder', NULL)");
    RunSql(file, "INSERT INTO ResourceType VALUES (3, 'Cook', NULL)");
    RunFrame(frame->actDataSetRefresh);
    frame->dbtName->SetSorted(csDown);
    const std::vector<std::string> nodes = Nodes();
    EXPECT_EQ(std::vector<std::string>(nodes.begin(), nodes.begin() + 6),
              (std::vector<std::string>{"1<ROOT Workgroup Type", "1:1<1 Department", "2<ROOT Resource Type",
                                        "2:2<2 Welder", "2:1<2 Driver", "2:3<2 Cook"}));
    EXPECT_EQ(nodes.back(), "7:1<7 Leave");

    // With a data row focused, the table nodes carry the group colour and the other rows the tree's.
    Tree()->SetGroupNodeColor(clYellow);
    Focus("2:1");
    Application->ProcessMessages();
    const TRect tableCell = Tree()->GetCellRect(Tree()->FindNodeByKey(Variant("2")), 0);
    const TRect rowCell = Tree()->GetCellRect(Tree()->FindNodeByKey(Variant("2:2")), 0);
    EXPECT_EQ(ColorToRGB(Input::Pixel(Tree(), tableCell.Right - 3, tableCell.Top + 3)), ColorToRGB(clYellow));
    EXPECT_EQ(ColorToRGB(Input::Pixel(Tree(), rowCell.Right - 3, rowCell.Top + 3)),
              ColorToRGB(Tree()->GetColor()));
}

TEST_F(ReferenceViewTest, ARefusedWriteKeepsTheDialogOpenWithWhatWasTyped) {
    Focus("2:1");
    struct Case {
        const char* name;
        const char* sentence;
    };
    // What the error dialog shows: its sentences for a duplicate (-196) and an empty (-195) name.
    Application->OnException = [this](TObject*, Exception* e) {
        auto* error = dynamic_cast<EODBC*>(e);
        errors.push_back(error ? TMExceptionHandler::FriendlyODBCMessage(*error) : e->GetMessage());
    };
    for (const Case& c : {Case{"Driver", "There is already a record with the same 'Name'."},
                          Case{"", "You need to enter a value for 'Name'"}}) {
        SCOPED_TRACE(c.name);
        errors.clear();
        bool stayedOpen = false;
        OnDialog([&](TMReferenceEdit& dialog) {
            TypeInto(dialog.dbeName, c.name);
            TypeInto(dialog.dbeDescription, "typed");
            Click(dialog.btnOK);
            stayedOpen = dialog.GetModalResult() == mrNone && dialog.dbeDescription->GetText() == "typed" &&
                         dialog.GetDataSet()->GetState() == dsInsert;
            Click(dialog.btnCancel);
            return static_cast<int>(dialog.GetModalResult());
        });
        RunFrame(frame->actDataSetInsert);
        EXPECT_TRUE(stayedOpen);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0].find(c.sentence), 0u) << errors[0];
    }
    EXPECT_EQ(Query(file, "SELECT COUNT(*) FROM ResourceType"), (Rows{{"1"}}));
    EXPECT_EQ(frame->GetDataModule()->qrySelect->GetState(), dsBrowse);
}

TEST_F(ReferenceViewTest, EditAndDeleteSpareTheTableNodesAndFollowTheDatabaseKeys) {
    Focus("2");
    EXPECT_FALSE(RunFrame(frame->actDataSetEdit));
    EXPECT_FALSE(RunFrame(frame->actDataSetDelete));
    // A table node is never edited in place.
    Input::Key(VK_RETURN);
    EXPECT_EQ(Tree()->GetInplaceEditor() && Tree()->GetInplaceEditor()->GetVisible(), false);

    // Edit: the dialog opens on the row in edit state, captioned with its table.
    Focus("2:1");
    OnDialog([](TMReferenceEdit& dialog) {
        EXPECT_EQ(dialog.GetDataSet()->GetState(), dsEdit);
        EXPECT_EQ(dialog.dbeName->GetText(), "Driver");
        TypeInto(dialog.dbeName, "Chauffeur");
        Click(dialog.btnOK);
        return static_cast<int>(dialog.GetModalResult());
    });
    EXPECT_TRUE(RunFrame(frame->actDataSetEdit));
    EXPECT_EQ(captions, std::vector<std::string>{"Resource Type"});
    EXPECT_EQ(Query(file, "SELECT Name FROM ResourceType"), (Rows{{"Chauffeur"}}));

    // Deleting a resource type leaves its resources without a type.
    boxes.clear();
    boxAnswer = mrYes;
    EXPECT_TRUE(RunFrame(frame->actDataSetDelete));
    EXPECT_EQ(boxes, std::vector<std::string>{"Are you sure you want to permanently delete this record ?"});
    EXPECT_EQ(Query(file, "SELECT COUNT(*) FROM RosterResource WHERE idResourceType IS NULL"), (Rows{{"3"}}));
    EXPECT_EQ(Tree()->FindNodeByKey(Variant("2:1")), nullptr);

    // A constraint type in use is refused by the database with the error dialog's sentence; the row stays
    // in the tree and the dataset.
    Application->OnException = [this](TObject*, Exception* e) {
        auto* error = dynamic_cast<EODBC*>(e);
        errors.push_back(error ? TMExceptionHandler::FriendlyODBCMessage(*error) : e->GetMessage());
    };
    Focus("7:1");
    errors.clear();
    EXPECT_TRUE(RunFrame(frame->actDataSetDelete));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].find("Cannot delete this '"), 0u) << errors[0];
    EXPECT_NE(errors[0].find("' record because it is still referenced elsewhere."), std::string::npos)
        << errors[0];
    EXPECT_NE(Tree()->FindNodeByKey(Variant("7:1")), nullptr);
    EXPECT_EQ(frame->GetDataModule()->qrySelect->FieldByName("Name")->GetAsString(), "Leave");
    EXPECT_EQ(Query(file, "SELECT COUNT(*) FROM ResourceConstraintType"), (Rows{{"1"}}));
}

TEST_F(ReferenceViewTest, TheDialogOpensWhereTheUserLeftItAtTheWidthTheyGaveIt) {
    Focus("2:1");
    TRect first, moved, second;
    bool shown = false;
    OnDialog([&](TMReferenceEdit& dialog) {
        first = dialog.GetBoundsRect();
        moved = Bounds(first.Left + 37, first.Top + 23, first.Width() + 60, first.Height());
        Input::UserResize(&dialog, moved);
        Click(dialog.btnCancel);
        return static_cast<int>(dialog.GetModalResult());
    });
    EXPECT_TRUE(RunFrame(frame->actDataSetEdit));
    ASSERT_EQ(captions.size(), 1u);
    OnDialog([&](TMReferenceEdit& dialog) {
        second = dialog.GetBoundsRect();
        shown = dialog.IsShowing();
        Click(dialog.btnCancel);
        return static_cast<int>(dialog.GetModalResult());
    });
    EXPECT_TRUE(RunFrame(frame->actDataSetEdit));
    ASSERT_EQ(captions.size(), 2u);
    EXPECT_NE(moved, first);
    EXPECT_EQ(second, moved);
    EXPECT_TRUE(shown);
}

TEST_F(ReferenceViewTest, TheDialogsHelpPageFollowsTheRowsTable) {
    Application->SetHelpFile(TAVROLINK_HELP_FILE);
    const std::pair<const char*, const char*> cases[] = {{"1:1", "DefBusinessUnitType.html"},
                                                         {"5:1", "DefRosterStatus.html"},
                                                         {"6:1", "DefResourceAllocationStatus.html"},
                                                         {"7:1", "Overview.html"}};
    for (const auto& [key, page] : cases) {
        SCOPED_TRACE(key);
        Focus(key);
        OnDialog([](TMReferenceEdit& dialog) {
            dialog.dbeName->SetFocus();
            Input::Key(VK_F1);
            return static_cast<int>(mrCancel);
        });
        RunFrame(frame->actDataSetEdit);
        EXPECT_EQ(Application->GetHelpViewerPage(), page);
    }
    Application->CloseHelpViewer();
}

TEST_F(ReferenceViewTest, AnInPlaceEditIsPostedBeforeAViewSwitchAndARefusalKeepsTheView) {
    Focus("3:1");
    Tree()->SetFocus();
    Tree()->ShowEditor();
    ASSERT_NE(Tree()->GetInplaceEditor(), nullptr);
    Input::Type("Overtime");
    Run("actViewBusinessUnit");
    EXPECT_TRUE(errors.empty()) << errors.front();
    EXPECT_EQ(window->GetFrameClassName(), "TABusinessUnit");
    EXPECT_EQ(Query(file, "SELECT Name FROM ResourceAllocationType"), (Rows{{"Overtime"}}));

    // A refused post stops the switch and keeps the view with the typed text.
    Run("actViewReferenceData");
    frame = dynamic_cast<TAReference*>(window->GetFrame());
    ASSERT_NE(frame, nullptr);
    Focus("3:1");
    Tree()->SetFocus();
    Tree()->ShowEditor();
    Input::Key(VK_BACK);
    errors.clear();
    Run("actViewRoster");
    EXPECT_EQ(window->GetFrame(), frame);
    EXPECT_EQ(errors.size(), 1u);
    EXPECT_EQ(Query(file, "SELECT Name FROM ResourceAllocationType"), (Rows{{"Overtime"}}));
}

} // namespace

// Ctrl+Del answered No, or a delete the database refuses, leaves the view as it was: browsing, no
// in-place editor, every action enabled.
TEST_F(ReferenceViewTest, ADeclinedOrRefusedDeleteLeavesTheViewAsItWas) {
    Application->OnException = [this](TObject*, Exception* e) { errors.push_back(e->GetMessage()); };
    struct Case {
        const char* key;
        int answer;
        const char* name;
    };
    for (const Case& c : {Case{"2:1", mrNo, "Driver"}, Case{"7:1", mrYes, "Leave"}}) {
        SCOPED_TRACE(c.key);
        Focus(c.key);
        Tree()->SetFocus();
        boxAnswer = c.answer;
        boxes.clear();
        errors.clear();
        Input::Key(VK_DELETE, {ssCtrl});
        Input::ProcessMessages();
        EXPECT_EQ(boxes,
                  std::vector<std::string>{"Are you sure you want to permanently delete this record ?"});
        EXPECT_EQ(errors.size(), c.answer == mrYes ? 1u : 0u);
        EXPECT_FALSE(Tree()->GetInplaceEditor() && Tree()->GetInplaceEditor()->GetVisible());
        EXPECT_EQ(frame->GetDataModule()->qrySelect->GetState(), dsBrowse);
        EXPECT_EQ(frame->GetDataModule()->qrySelect->FieldByName("Name")->GetAsString(), c.name);
        for (TAction* action : {frame->actDataSetInsert, frame->actDataSetEdit, frame->actDataSetDelete,
                                frame->actDataSetRefresh}) {
            action->Update();
            EXPECT_TRUE(action->GetEnabled()) << action->GetName();
        }
    }
}

// At the window's default size the two columns share the tree's width: no horizontal scroll bar, the table
// captions whole in their column and the description taking the rest.
TEST_F(ReferenceViewTest, TheTreeShowsNoHorizontalScrollBarWhileItsColumnsFit) {
    ExpectColumnsFitWithoutHorizontalScroll(Tree());
    EXPECT_GE(frame->dbtName->GetWidth(), 250);
}
