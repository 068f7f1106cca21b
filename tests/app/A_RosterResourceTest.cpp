// The Roster Resource view and the resource dialog in the real main window on a small roster file: the
// list, the dialog's kinds and pages, OK and Cancel over every write, the delete refusals, and the two
// grids' layouts kept apart.
#include "app/ui/A_RosterResource.h"

#include "MainWindowFixture.h"
#include "RosterFixture.h"
#include "app/data/D_RosterResource.h"
#include "app/ui/M_ExceptionHandler.h"
#include "app/ui/M_RosterResourceEdit.h"
#include "controls/ADBLookupComboBox.h"
#include "dbtreelist/qmDBGrid.h"
#include "odbc/ODBCComponents.h"
#include "odbc/ODBCErrors.h"
#include "platform/dbctrls/DBCtrls.h"
#include "platform/forms/Input.h"
#include "platform/forms/Messages.h"
#include "platform/forms/WinApi.h"
#include "platform/stdctrls/ActnList.h"
#include "platform/stdctrls/ComCtrls.h"
#include "platform/stdctrls/Menus.h"
#include "platform/stdctrls/StdCtrls.h"

namespace fs = std::filesystem;
using namespace app_test;

namespace {

// The tests of this fixture share one path: the constructor writes a roster file and opens the
// view on it, a test drives view actions or real input, and the file is then read back with SQL.
// Modal dialogs don't wait for a user: the responder in yes hands them to onModal, which
// WithDialog sets for the length of one action, and it records message boxes in boxes. Errors
// reach the errors list through the application's handler, so tests check refusals there and not
// by catching exceptions.
class ResourceViewTest : public MainWindowTest {
protected:
    // The members below are initialised before this body runs, so savedFormats already holds the
    // old settings and the responder is in place when the window opens. The formats are set before
    // the window is made because tests type dates such as 2024-04-01 and compare date texts.
    ResourceViewTest() {
        FormatSettings = DefaultFormatSettings();
        FormatSettings.ShortDateFormat = "yyyy-mm-dd";
        FormatSettings.ShortTimeFormat = "hh:nn";
        FormatSettings.LongTimeFormat = "hh:nn";
        file = File("roster.db");
        MakeRosterFile(file);
        OpenView();
    }
    // The window goes first, while the formats it was made under and the responder still exist;
    // the global formats are then put back for the tests that follow.
    ~ResourceViewTest() override {
        FreeWindow();
        FormatSettings = savedFormats;
    }
    // A method of its own because ASSERT_NE returns from the enclosing function, which a
    // constructor can't do. The layout test calls it a second time to reopen the same file, so it
    // must set view anew.
    void OpenView() {
        MakeWindow(file.string());
        Run("actViewRosterResource");
        view = dynamic_cast<TARosterResource*>(window->GetFrame());
        ASSERT_NE(view, nullptr);
    }
    // This is the view's own dataset. Tests position it with Locate before an edit or delete,
    // since those actions work on its current row.
    TDataSet* Resources() const { return view->dmd->qrySelect; }
    // The grid's rows as "Display|Identifier|Workgroup", in the order shown.
    std::vector<std::string> Shown() const {
        // Reads texts from the grid and not from the dataset, so a row that the dataset has but
        // the grid lost would show up as a difference.
        std::vector<std::string> rows;
        for (int i = 0; i < view->dbg->GetAbsoluteCount(); ++i) {
            TqmTreeListNode* node = view->dbg->GetAbsoluteNode(i);
            std::string row;
            for (int column = 0; column < view->dbg->GetColumnCount(); ++column)
                row += (column ? "|" : "") + view->dbg->GetNodeString(node, column);
            rows.push_back(row);
        }
        return rows;
    }
    // Runs a view action whose dialog drive works through; the dialog's own buttons close it.
    // Runs an action of the view as its menu item does; an error goes to the application.
    void RunView(TAction* action) {
        // Execute is called directly here, so an exception would otherwise leave the test body.
        // Handing it to the application lets it arrive in errors, or in a test's own OnException.
        // The messages are processed inside the try, so errors raised by queued work take the same
        // way.
        try {
            action->Execute();
            Application->ProcessMessages();
        } catch (...) {
            Application->HandleException(window);
        }
    }
    // The drive function runs inside the modal call, while the action is still executing. A dialog
    // of another kind is answered with Cancel and not counted, so the count of 1 at the end
    // catches both a dialog that didn't open and one that opened twice. A failed ASSERT inside
    // drive leaves only drive; the rest of the test goes on.
    void WithDialog(TAction* action, std::function<void(TMRosterResourceEdit&)> drive) {
        int shown = 0;
        onModal = [&](TModalRequest& request) {
            auto* dialog = dynamic_cast<TMRosterResourceEdit*>(request.Subject);
            if (!dialog) return static_cast<int>(mrCancel);
            ++shown;
            drive(*dialog);
            return static_cast<int>(mrCancel);
        };
        RunView(action);
        // The lambda holds references to shown and drive, which end with this call, so it must not
        // stay installed.
        onModal = nullptr;
        EXPECT_EQ(shown, 1);
    }
    // Aims 5 pixels from the left edge at half height, so for a control 24 high the click lands at
    // (5, 12).
    static void Click(TControl* control) { Input::Click(control, 5, control->GetHeight() / 2); }
    // Input::Type takes no target; the keys go to whatever has the focus, so the control must get
    // it first.
    static void TypeInto(TWinControl* control, const std::string& text) {
        control->SetFocus();
        Input::Type(text);
    }
    // Queries the file itself and not the view's dataset, so it shows what was really written and
    // not edits still pending in the dialog.
    Rows Read(const std::string& sql) const { return Query(file, sql); }

    fs::path file;
    // Taken by the member initialiser, before the constructor body changes the global settings.
    // Moving this into the body after those lines would save the test's formats instead.
    TFormatSettings savedFormats = FormatSettings;
    TARosterResource* view = nullptr;
    // Questions are answered with Yes here (deletes go ahead), and recorded.
    TModalResponderScope yes{[this](TModalRequest& request) {
        // With no onModal set, a modal form is answered with OK and isn't recorded; the text of
        // other requests goes to boxes and gets Yes.
        if (request.Kind == mkShowModal) return onModal ? onModal(request) : static_cast<int>(mrOk);
        boxes.push_back(request.Text);
        return static_cast<int>(mrYes);
    }};
};

TEST_F(ResourceViewTest, ViewListsEveryResourceByNameWithItsActions) {
    EXPECT_EQ(window->GetFrameClassName(), "TARosterResource");
    EXPECT_TRUE(view->dbg->Focused());
    // The order is by display name, not by id: Jones is resource 2, Smith 1 and Truck 3. A
    // resource without a workgroup shows "(none)".
    EXPECT_EQ(Shown(), (std::vector<std::string>{"Jones, Bob|P2|(none)", "Smith, Anna|P1|Operations",
                                                 "Truck|T1|Operations"}));
    // The frame's tool bar joins the main window's bar; the grid's menu ends in the grid exports.
    EXPECT_EQ(view->tlb->GetParent(), window->cbr);
    EXPECT_TRUE(Enabled("actGridExportText"));
    TMenuItem* exports = view->pmn->GetItems()->GetItems(5);
    ASSERT_EQ(exports->GetCount(), 3);
    EXPECT_EQ(exports->GetItems(0)->GetAction(), window->actGridExportText);
    for (TAction* action :
         {view->actDataSetInsert, view->actDataSetEdit, view->actDataSetDelete, view->actDataSetRefresh}) {
        // The enabled state is worked out by Update, so it has to run before the state is read;
        // the same holds after Edit below.
        action->Update();
        EXPECT_TRUE(action->GetEnabled()) << action->GetName();
    }
    // While a row is edited elsewhere, none of them runs.
    Resources()->Edit();
    view->actDataSetInsert->Update();
    EXPECT_FALSE(view->actDataSetInsert->GetEnabled());
    Resources()->Cancel();

    // Refresh reads what another program wrote.
    RunSql(file,
           "INSERT INTO Asset VALUES (5, 'Crane', 'C1', NULL, NULL); INSERT INTO RosterResource VALUES (9, "
           "NULL, NULL, 5, NULL, NULL, NULL)");
    // The row was inserted behind the dataset's back, so it appears after the refresh. Crane sorts
    // before Jones and therefore comes first.
    RunView(view->actDataSetRefresh);
    EXPECT_EQ(Shown().front(), "Crane|C1|(none)");
}

TEST_F(ResourceViewTest, NewResourceStartsAsPersonAndIsWrittenAsTheKindChosen) {
    WithDialog(view->actDataSetInsert, [&](TMRosterResourceEdit& dialog) {
        EXPECT_EQ(dialog.pgc->GetActivePage(), dialog.tbsDetails);
        // The keys go to the first field, not to the page's tab.
        EXPECT_TRUE(dialog.cmbBusinessUnit->Focused());
        EXPECT_TRUE(dialog.rdgSubClass->GetEnabled());
        // The kind's group takes Alt and its letter to its checked button, which stays as it is.
        Input::Key('R', {ssAlt});
        EXPECT_TRUE(dialog.rdgSubClass->GetButtons(0)->Focused());
        EXPECT_EQ(dialog.rdgSubClass->GetItemIndex(), 0);
        EXPECT_TRUE(dialog.pnlPerson->GetVisible());
        EXPECT_FALSE(dialog.pnlAsset->GetVisible());
        // A person without names is refused and the dialog stays.
        Click(dialog.btnOk);
        // The whole list is compared, so this also shows that nothing failed earlier in the
        // dialog. If it doesn't match, the lambda ends here and the clicks below are skipped.
        ASSERT_EQ(errors, std::vector<std::string>{"You must provide a family name or a first given name."});
        EXPECT_EQ(dialog.GetModalResult(), mrNone);
        // Button 0 is the person and button 1 the asset; switching swaps the two panels.
        Click(dialog.rdgSubClass->GetButtons(1));
        EXPECT_FALSE(dialog.pnlPerson->GetVisible());
        EXPECT_TRUE(dialog.pnlAsset->GetVisible());
        TypeInto(dialog.edtName, "Crane");
        TypeInto(dialog.edtIdentifier, "C1");
        Click(dialog.btnOk);
        EXPECT_EQ(dialog.GetModalResult(), mrOk);
    });
    // The refusal inside the dialog is the one error expected; a second would come from the
    // accepted OK.
    ASSERT_EQ(errors.size(), 1u) << errors.back();
    // The file starts with three resources and one asset, so the new rows get ids 4 and 2. The
    // null idPerson and the person count, still 2, show that starting out as a person left no row
    // behind.
    EXPECT_EQ(
        Read("SELECT idRosterResource, idPerson, idAsset FROM RosterResource WHERE idRosterResource = 4"),
        (Rows{{"4", "<null>", "2"}}));
    EXPECT_EQ(Read("SELECT Name, Identifier FROM Asset WHERE idAsset = 2"), (Rows{{"Crane", "C1"}}));
    EXPECT_EQ(Read("SELECT COUNT(*) FROM Person"), (Rows{{"2"}}));
    EXPECT_EQ(Shown().front(), "Crane|C1|(none)");
}

TEST_F(ResourceViewTest, KindSelectorIsOpenOnlyForNewResourcesAndThoseWithoutKind) {
    // Resource 3 is the truck, an asset, so its kind is already settled.
    ASSERT_TRUE(Resources()->Locate("idRosterResource", Variant(3), {}));
    WithDialog(view->actDataSetEdit, [&](TMRosterResourceEdit& dialog) {
        EXPECT_FALSE(dialog.rdgSubClass->GetEnabled());
        EXPECT_TRUE(dialog.pnlAsset->GetVisible());
        EXPECT_FALSE(dialog.pnlPerson->GetVisible());
        EXPECT_EQ(dialog.edtName->GetText(), "Truck");
        Click(dialog.btnCancel);
    });

    // A resource stored with neither person nor asset can still be given its kind and saved.
    RunSql(file, "INSERT INTO RosterResource VALUES (7, NULL, NULL, NULL, NULL, NULL, NULL)");
    RunView(view->actDataSetRefresh);
    ASSERT_TRUE(Resources()->Locate("idRosterResource", Variant(7), {}));
    WithDialog(view->actDataSetEdit, [&](TMRosterResourceEdit& dialog) {
        // Until a kind is chosen, neither panel shows, and OK is refused for that reason.
        EXPECT_TRUE(dialog.rdgSubClass->GetEnabled());
        EXPECT_FALSE(dialog.pnlPerson->GetVisible());
        EXPECT_FALSE(dialog.pnlAsset->GetVisible());
        Click(dialog.btnOk);
        EXPECT_EQ(errors, std::vector<std::string>{
                              "You must specify whether this resource is a person or an asset."});
        Click(dialog.rdgSubClass->GetButtons(0));
        // The dialog edits the view's own dataset, so a field set here belongs to the record being
        // saved. The join below finds the person under this key 8, which shows that both rows were
        // written with the same id.
        Resources()->FieldByName("idPerson")->SetAsInteger(8);
        TypeInto(dialog.edtNameFamily, "Green");
        Click(dialog.btnOk);
        EXPECT_EQ(dialog.GetModalResult(), mrOk);
    });
    EXPECT_EQ(
        Read("SELECT R.idPerson, P.NameFamily FROM RosterResource R, Person P WHERE R.idRosterResource = 7 "
             "AND P.idPerson = R.idPerson"),
        (Rows{{"8", "Green"}}));
}

TEST_F(ResourceViewTest, ConstraintsAreKeptUntilOkAndDroppedByCancel) {
    // EncodeDate gives whole days, so adding 0.5 makes it noon. The begin date expected below is
    // midnight of the same day, which shows that the time of day is dropped.
    Input::TTestClock clock(EncodeDate(2024, 3, 5) + 0.5);
    ASSERT_TRUE(Resources()->Locate("idRosterResource", Variant(2), {}));
    // Insert on the constraints page adds one day from today; Cancel takes it away again.
    WithDialog(view->actDataSetEdit, [&](TMRosterResourceEdit& dialog) {
        EXPECT_EQ(dialog.dbg->GetAbsoluteCount(), 0);
        dialog.actDataSetInsert->Execute();
        EXPECT_EQ(dialog.pgc->GetActivePage(), dialog.tbsConstraints);
        TDataSet* constraints = dialog.GetDataModule()->qryResourceConstraint;
        // Run from the details page, the action leaves the new row already posted and not open for
        // editing. The calls to Edit further down depend on this.
        EXPECT_EQ(constraints->GetState(), dsBrowse);
        EXPECT_EQ(dialog.dbg->GetAbsoluteCount(), 1);
        EXPECT_EQ(constraints->FieldByName("DateBegin")->GetAsDateTime(), EncodeDate(2024, 3, 5));
        EXPECT_EQ(constraints->FieldByName("DateEnd")->GetAsDateTime(), EncodeDate(2024, 3, 6));
        EXPECT_EQ(constraints->FieldByName("TimeBegin")->GetAsDateTime(), 0.0);
        Click(dialog.btnCancel);
        EXPECT_EQ(dialog.GetModalResult(), mrCancel);
    });
    // The one constraint left is the one the file came with, which belongs to resource 1; the
    // cancelled one never got there.
    EXPECT_EQ(Read("SELECT COUNT(*) FROM ResourceConstraint"), (Rows{{"1"}}));

    // A constraint that ends where it begins is refused at OK, the dialog keeps it; mended, OK writes the
    // resource's change and the constraint once each.
    WithDialog(view->actDataSetEdit, [&](TMRosterResourceEdit& dialog) {
        TDataSet* constraints = dialog.GetDataModule()->qryResourceConstraint;
        dialog.actDataSetInsert->Execute();
        dialog.actDataSetInsert->Execute();
        EXPECT_EQ(dialog.dbg->GetAbsoluteCount(), 2);
        // The second of the two new rows is current. With the end date moved back to the 5th and
        // both times at 00:00, it has no length. The edit isn't posted here, so OK has to deal
        // with it.
        constraints->Edit();
        constraints->FieldByName("DateEnd")->SetAsDateTime(EncodeDate(2024, 3, 5));
        dialog.pgc->SetActivePage(dialog.tbsDetails);
        TypeInto(dialog.edtIdentifier, "X");
        Click(dialog.btnOk);
        EXPECT_EQ(errors, std::vector<std::string>{"The end of the constraint must be after its start."});
        EXPECT_EQ(dialog.GetModalResult(), mrNone);
        // The identifier typed above is still unwritten: a refused constraint holds back the
        // resource's change as well.
        EXPECT_EQ(Read("SELECT Identifier FROM Person WHERE idPerson = 2"), (Rows{{"P2"}}));
        // Set without another Edit, so the refused row must still be open for editing. The end is
        // now 01:00 on the begin date, one hour after the start, and that is accepted although the
        // dates are equal.
        constraints->FieldByName("TimeEnd")->SetAsDateTime(EncodeTime(1, 0, 0, 0));
        Click(dialog.btnOk);
        EXPECT_EQ(dialog.GetModalResult(), mrOk);
    });
    EXPECT_EQ(Read("SELECT Identifier FROM Person WHERE idPerson = 2"), (Rows{{"X"}}));
    // The cancelled constraint used up its id.
    Rows written =
        Read("SELECT idResourceConstraint, DateBegin, TimeBegin, DateEnd, TimeEnd FROM ResourceConstraint "
             "WHERE idRosterResource = 2 ORDER BY 1");
    // Columns 2 and 4 are the two times. Cutting them to five characters, "00:00:00" to "00:00",
    // keeps the comparison free of how the seconds are written.
    for (auto& row : written)
        for (std::string* time : {&row[2], &row[4]})
            *time = time->substr(0, 5);
    EXPECT_EQ(written, (Rows{{"3", "2024-03-05", "00:00", "2024-03-06", "00:00"},
                             {"4", "2024-03-05", "00:00", "2024-03-05", "01:00"}}));

    // Delete asks first.
    boxes.clear();
    WithDialog(view->actDataSetEdit, [&](TMRosterResourceEdit& dialog) {
        EXPECT_EQ(dialog.dbg->GetAbsoluteCount(), 2);
        // The responder answers Yes, so the row leaves the grid at once; the file is checked after
        // OK.
        dialog.actDataSetDelete->Execute();
        EXPECT_EQ(dialog.dbg->GetAbsoluteCount(), 1);
        Click(dialog.btnOk);
    });
    EXPECT_EQ(boxes, std::vector<std::string>{"Are you sure you want to delete this constraint ?"});
    EXPECT_EQ(Read("SELECT COUNT(*) FROM ResourceConstraint WHERE idRosterResource = 2"), (Rows{{"1"}}));
}

// Ctrl+Del on an empty constraints grid asks nothing: Delete needs a row, Insert does not.
TEST_F(ResourceViewTest, ConstraintDeleteNeedsARow) {
    ASSERT_TRUE(Resources()->Locate("idRosterResource", Variant(2), {}));
    WithDialog(view->actDataSetEdit, [&](TMRosterResourceEdit& dialog) {
        ASSERT_EQ(dialog.dbg->GetAbsoluteCount(), 0);
        dialog.pgc->SetActivePage(dialog.tbsConstraints);
        dialog.dbg->SetFocus();
        // The comma runs Update first and then returns the fresh state. Without it, the state from
        // before the page change or the insert could be read.
        auto enabled = [](TAction* action) { return action->Update(), action->GetEnabled(); };
        EXPECT_FALSE(enabled(dialog.actDataSetDelete));
        EXPECT_TRUE(enabled(dialog.actDataSetInsert));
        // The constraints page is active and its grid focused, so the shortcut goes where a user's
        // would. That nothing was asked shows in boxes staying empty at the end.
        Input::Key(VK_DELETE, {ssCtrl});
        dialog.actDataSetInsert->Execute();
        EXPECT_TRUE(enabled(dialog.actDataSetDelete));
    });
    EXPECT_TRUE(boxes.empty()) << boxes.front();
    EXPECT_TRUE(errors.empty()) << errors.front();
}

// Insert in the constraints grid starts a constraint there, its begin date's editor open; a date typed
// into it stays whichever way the user goes on: Tab to the next cell, Return and then Right, a click on
// another cell, or a click on another control.
TEST_F(ResourceViewTest, ADateTypedIntoANewConstraintStaysWhereverTheUserGoesNext) {
    Input::TTestClock clock(EncodeDate(2024, 3, 5) + 0.5);
    ASSERT_TRUE(Resources()->Locate("idRosterResource", Variant(2), {}));
    // Each case pairs a name for the failure message with the step that leaves the date editor.
    struct Case {
        const char* what;
        std::function<void(TMRosterResourceEdit&)> goOn;
    };
    const Case cases[] = {
        {"Tab",
         [](TMRosterResourceEdit& dialog) {
             // Tab must stay inside the grid and move from column 0 to column 1, not on to the
             // next control.
             Input::Key(VK_TAB);
             EXPECT_TRUE(dialog.dbg->Focused());
             EXPECT_EQ(dialog.dbg->GetFocusedColumn(), 1);
         }},
        {"Return, Right",
         [](TMRosterResourceEdit&) {
             Input::Key(VK_RETURN);
             Input::Key(VK_RIGHT);
         }},
        {"a click on the end date",
         [](TMRosterResourceEdit& dialog) {
             const TRect cell = dialog.dbg->GetCellRect(dialog.dbg->GetAbsoluteNode(0), 2);
             Input::Click(dialog.dbg, cell.Left + 5, (cell.Top + cell.Bottom) / 2);
         }},
        {"a click on the Details tab",
         [](TMRosterResourceEdit& dialog) { Input::Click(dialog.pgc, 20, 10); }},
    };
    // Each case opens its own dialog and cancels it. Resource 2 has no constraints and nothing is
    // written, so each starts with an empty grid and the new row is node 0.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WithDialog(view->actDataSetEdit, [&](TMRosterResourceEdit& dialog) {
            dialog.pgc->SetActivePage(dialog.tbsConstraints);
            // Gives the grid the focus, so that the Insert key reaches it.
            Click(dialog.dbg);
            Input::Key(VK_INSERT);
            TDataSet* constraints = dialog.GetDataModule()->qryResourceConstraint;
            // Unlike the insert from the details page, which leaves a posted row, this one is
            // still being inserted, with an editor open on it.
            ASSERT_EQ(constraints->GetState(), dsInsert);
            ASSERT_NE(dialog.dbg->GetInplaceEditor(), nullptr);
            Input::Type("2024-04-01");
            c.goOn(dialog);
            // Checked before Cancel, while the new row still exists. Had the typing been lost,
            // this would be the clock's 2024-03-05.
            EXPECT_EQ(constraints->FieldByName("DateBegin")->GetAsDateTime(), EncodeDate(2024, 4, 1));
            Click(dialog.btnCancel);
        });
    }
    EXPECT_TRUE(errors.empty()) << errors.front();
}

TEST_F(ResourceViewTest, DeleteInTheConstraintTypeCellTakesTheTypeAway) {
    ASSERT_TRUE(Resources()->Locate("idRosterResource", Variant(1), {}));
    WithDialog(view->actDataSetEdit, [&](TMRosterResourceEdit& dialog) {
        dialog.pgc->SetActivePage(dialog.tbsConstraints);
        Input::ProcessMessages();
        TqmDBGrid* grid = dialog.dbg;
        TqmDBTreeListColumn* type = grid->ColumnByFieldName("ResourceConstraintType");
        ASSERT_EQ(grid->GetAbsoluteCount(), 1);
        EXPECT_EQ(grid->GetNodeString(grid->GetAbsoluteNode(0), type->GetIndex()), "Leave");
        // The type lies beyond the grid's width: the user scrolls right, then clicks it.
        Input::ScrollBar(grid, SB_HORZ, SB_BOTTOM);
        // Two kinds of column index are in play: the node's text goes by the column's own index,
        // the cell's rectangle by its place among the visible headers. The rectangle is asked for
        // after scrolling, since scrolling moves it.
        const TRect cell =
            grid->GetCellRect(grid->GetAbsoluteNode(0), grid->GetHeaderVisibleIndex(type->GetIndex()));
        Input::Click(grid, cell.Left + 5, (cell.Top + cell.Bottom) / 2);
        ASSERT_NE(grid->GetInplaceEditor(), nullptr);
        // Delete clears the type in the open editor and Return takes the change over into the
        // dataset.
        Input::Key(VK_DELETE);
        Input::Key(VK_RETURN);
        TDataSet* constraints = dialog.GetDataModule()->qryResourceConstraint;
        // An integer read from a null field is 0, so this alone can't tell null from a stored 0;
        // the query after OK does.
        EXPECT_EQ(constraints->FieldByName("idResourceConstraintType")->GetAsInteger(), 0);
        EXPECT_EQ(grid->GetNodeString(grid->GetAbsoluteNode(0), type->GetIndex()), "(none)");
        Click(dialog.btnOk);
        EXPECT_EQ(dialog.GetModalResult(), mrOk);
    });
    EXPECT_TRUE(errors.empty()) << errors.front();
    EXPECT_EQ(Read("SELECT idResourceConstraintType FROM ResourceConstraint WHERE idResourceConstraint = 1"),
              (Rows{{"<null>"}}));
}

TEST_F(ResourceViewTest, FailedConstraintWriteKeepsTheDialogAndTheNextOkWritesEachRowOnce) {
    RunSql(file, "INSERT INTO ResourceConstraintType VALUES (2, 'Course', NULL)");
    // Going to another view and back makes the resource view load again, now with the new type.
    // The pointer must then be fetched anew, as it still refers to the earlier frame.
    Run("actViewRoster");
    Run("actViewRosterResource");
    view = dynamic_cast<TARosterResource*>(window->GetFrame());
    WithDialog(view->actDataSetInsert, [&](TMRosterResourceEdit& dialog) {
        TypeInto(dialog.edtNameFamily, "Brown");
        dialog.actDataSetInsert->Execute();
        TDataSet* constraints = dialog.GetDataModule()->qryResourceConstraint;
        constraints->Edit();
        constraints->FieldByName("idResourceConstraintType")->SetAsInteger(2);
        constraints->Post();
        // Another program removes the type meanwhile: the constraint's insert fails.
        RunSql(file, "DELETE FROM ResourceConstraintType WHERE idResourceConstraintType = 2");
        // The constraint refers to a type that no longer exists in the file, so its insert fails
        // after the dialog's own checks have passed.
        Click(dialog.btnOk);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(dialog.GetModalResult(), mrNone);
        // Still the three resources from the start: the new resource isn't left in the file
        // without its constraint.
        EXPECT_EQ(Read("SELECT COUNT(*) FROM RosterResource"), (Rows{{"3"}}));
        constraints->Edit();
        // Setting 0 stands for no type and ends up as null in the file, as the last query shows.
        // The row isn't posted here; OK does that.
        constraints->FieldByName("idResourceConstraintType")->SetAsInteger(0);
        Click(dialog.btnOk);
        EXPECT_EQ(dialog.GetModalResult(), mrOk);
    });
    EXPECT_EQ(errors.size(), 1u);
    EXPECT_EQ(
        Read("SELECT R.idRosterResource, P.NameFamily FROM RosterResource R, Person P WHERE P.idPerson = "
             "R.idPerson AND R.idRosterResource = 4"),
        (Rows{{"4", "Brown"}}));
    // Id 2 follows the one constraint in the file, and it points to the new resource 4. A row
    // written twice would give a second line in the queries or another error.
    EXPECT_EQ(Read("SELECT idRosterResource, idResourceConstraintType FROM ResourceConstraint WHERE "
                   "idResourceConstraint = 2"),
              (Rows{{"4", "<null>"}}));
}

TEST_F(ResourceViewTest, DeleteIsRefusedForRosteredResourcesAndUndoneWhenTheFileRefuses) {
    // Truck is only the alternate of a slot.
    ASSERT_TRUE(Resources()->Locate("idRosterResource", Variant(3), {}));
    RunView(view->actDataSetDelete);
    EXPECT_EQ(errors, std::vector<std::string>{
                          "This resource is already/still rostered. You are not allowed to delete it."});
    EXPECT_EQ(Shown().size(), 3u);
    // The refused row stays current, so a second Ctrl+Del asks about the same resource.
    auto current = [this] { return Resources()->FieldByName("idRosterResource")->GetAsInteger(); };
    // Gives an empty text when no node is focused, so a lost focus fails the comparison instead of
    // crashing on a null node.
    auto focused = [this] {
        TqmTreeListNode* node = view->dbg->GetFocusedNode();
        return node ? view->dbg->GetNodeString(node, 0) : std::string();
    };
    EXPECT_EQ(current(), 3);
    EXPECT_EQ(focused(), "Truck");

    // A resource with constraints: the file refuses, the row comes back in the grid and the dataset.
    RunSql(file,
           "INSERT INTO Person VALUES (5, 'White', NULL, NULL, 'W', NULL, NULL, NULL, NULL, NULL, NULL); "
           "INSERT INTO RosterResource VALUES (6, NULL, NULL, NULL, 5, NULL, NULL); "
           "INSERT INTO ResourceConstraint VALUES (4, 6, NULL, '2024-02-01', '00:00:00', '2024-02-02', "
           "'00:00:00')");
    // Resource 6 was added in the file alone; Locate can find it after this refresh.
    RunView(view->actDataSetRefresh);
    ASSERT_TRUE(Resources()->Locate("idRosterResource", Variant(6), {}));
    errors.clear();
    boxes.clear();
    // What the error dialog says of it.
    Application->OnException = [this](TObject*, Exception* e) {
        auto* error = dynamic_cast<EODBC*>(e);
        errors.push_back(error ? TMExceptionHandler::FriendlyODBCMessage(*error) : e->GetMessage());
    };
    RunView(view->actDataSetDelete);
    EXPECT_EQ(boxes, std::vector<std::string>{"Are you sure you want to permanently delete this record ?"});
    ASSERT_EQ(errors.size(), 1u);
    // A result of 0 means that the text begins this way; what follows in the message is left open.
    EXPECT_EQ(errors[0].find("Cannot delete this '"), 0u) << errors[0];
    EXPECT_EQ(Shown().size(), 4u);
    EXPECT_EQ(current(), 6);
    EXPECT_EQ(focused(), "White");
    // The person row is still there, so the failed delete of the resource didn't take half of the
    // record away.
    EXPECT_EQ(Read("SELECT COUNT(*) FROM Person WHERE idPerson = 5"), (Rows{{"1"}}));

    // Without its constraint it goes, with its person row.
    RunSql(file, "DELETE FROM ResourceConstraint WHERE idResourceConstraint = 4");
    errors.clear();
    RunView(view->actDataSetDelete);
    EXPECT_TRUE(errors.empty()) << errors.front();
    EXPECT_EQ(Shown().size(), 3u);
    EXPECT_EQ(Read("SELECT COUNT(*) FROM Person WHERE idPerson = 5"), (Rows{{"0"}}));
}

TEST_F(ResourceViewTest, DoubleClickEditsTheFocusedRowWithoutEditingFirst) {
    // Clicks count as double by the clock, never by how busy the machine is.
    Input::TTestClock clock;
    ASSERT_TRUE(Resources()->Locate("idRosterResource", Variant(1), {}));
    Input::ProcessMessages();
    TqmTreeListNode* focused = view->dbg->GetFocusedNode();
    ASSERT_NE(focused, nullptr);
    const TRect row = view->dbg->GetNodeRect(focused);
    int shown = 0;
    // WithDialog can't be used, because the dialog is opened by a mouse click and not by an
    // action, so the responder is set and cleared by hand here.
    onModal = [&](TModalRequest& request) {
        auto* dialog = dynamic_cast<TMRosterResourceEdit*>(request.Subject);
        if (!dialog) return static_cast<int>(mrCancel);
        ++shown;
        // The first click of the pair must not have put the row into edit state before the dialog
        // opens.
        EXPECT_EQ(Resources()->GetState(), dsBrowse);
        EXPECT_EQ(dialog->edtNameFamily->GetText(), "Smith");
        TypeInto(dialog->edtPhMobile, "0400");
        Click(dialog->btnOk);
        return static_cast<int>(mrOk);
    };
    // The rectangle was taken from the focused node, so both clicks fall on the row of resource 1.
    Input::DoubleClick(view->dbg, row.Left + 20, (row.Top + row.Bottom) / 2);
    onModal = nullptr;
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(Read("SELECT PhMobile FROM Person WHERE idPerson = 1"), (Rows{{"0400"}}));
}

TEST_F(ResourceViewTest, TheListAndTheConstraintsGridKeepTheirOwnLayouts) {
    // 211 here and 97 below are deliberately different, so a layout saved under the other grid's
    // name would show.
    view->dbg->ColumnByFieldName("Display")->SetWidth(211);
    ASSERT_TRUE(Resources()->Locate("idRosterResource", Variant(1), {}));
    WithDialog(view->actDataSetEdit, [&](TMRosterResourceEdit& dialog) {
        EXPECT_EQ(dialog.dbg->GetAbsoluteCount(), 1);
        dialog.dbg->ColumnByFieldName("DateBegin")->SetWidth(97);
        // The dialog is cancelled, yet its column width is expected to last: the layout doesn't
        // depend on OK.
        Click(dialog.btnCancel);
    });
    // The window is destroyed and made again on the same file, so the widths must come from what
    // was saved and not from living controls. The old view pointer is no longer valid until
    // OpenView sets it.
    FreeWindow();
    OpenView();
    EXPECT_EQ(view->dbg->ColumnByFieldName("Display")->GetWidth(), 211);
    ASSERT_TRUE(Resources()->Locate("idRosterResource", Variant(1), {}));
    WithDialog(view->actDataSetEdit, [&](TMRosterResourceEdit& dialog) {
        EXPECT_EQ(dialog.dbg->ColumnByFieldName("DateBegin")->GetWidth(), 97);
        Click(dialog.btnCancel);
    });
}

} // namespace
