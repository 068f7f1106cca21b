// The Roster view and the roster type dialog in the real main window on a roster file: the tree of types
// and rosters, the actions' enabling and the Ins key by level, inserting and editing a type through the
// dialog (its checks keep it open, Cancel leaves the file alone), deleting, and the tree refocused after.
#include "app/ui/A_Roster.h"

#include "MainWindowFixture.h"
#include "RosterFixture.h"
#include "app/data/D_Roster.h"
#include "app/ui/M_RosterCopy.h"
#include "app/ui/M_RosterEdit.h"
#include "app/ui/M_RosterTypeEdit.h"
#include "controls/ADBLookupComboBox.h"
#include "controls/DBDateTimeSpin.h"
#include "dbtreelist/qmDBTL.h"
#include "odbc/ODBCComponents.h"
#include "platform/dbctrls/DBCtrls.h"
#include "platform/forms/Input.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Locale.h"
#include "platform/stdctrls/ActnList.h"
#include "platform/stdctrls/ComCtrls.h"
#include "platform/stdctrls/Menus.h"
#include "platform/stdctrls/StdCtrls.h"

#include <map>
#include <memory>
#include <set>

namespace fs = std::filesystem;
using namespace app_test;

namespace {

// The fixture makes a roster file, opens it in the main window and keeps the shown frame in view.
// A test focuses a node by its key, sets onModal to play the user inside a dialog, and starts
// actions through Run, keys or mouse clicks. It then compares what the tree, the dataset and the
// file hold with what it expects, along with the texts gathered in errors and boxes. The clock,
// the date formats and the dialog responder must be in place before the window opens, and the
// window must go before they do.
class RosterView : public MainWindowTest {
protected:
    RosterView()
        : clock(EncodeDate(2024, 3, 3) + 0.5), answers([this](TModalRequest& request) {
              // Forms shown modally go to the test's onModal, or are cancelled when the test set
              // none. Other requests count as message boxes: their text is recorded and answer is
              // returned.
              if (request.Kind == mkShowModal) return onModal ? onModal(request) : static_cast<int>(mrCancel);
              boxes.push_back(request.Text);
              return answer;
          }) {
        // The expected texts, such as "2024-01-01 08:00", are spelled in these formats, so they
        // are set before the window is made and first shows a date.
        FormatSettings = DefaultFormatSettings();
        FormatSettings.ShortDateFormat = "yyyy-mm-dd";
        FormatSettings.ShortTimeFormat = "hh:nn";
        FormatSettings.LongTimeFormat = "hh:nn";
        file = File("roster.db");
        MakeRosterFile(file);
        MakeWindow(file.string());
        // The cast gives null when the main window shows another kind of frame, which the
        // ASSERT_NE checks on view catch.
        view = dynamic_cast<TARoster*>(window->GetFrame());
    }
    ~RosterView() override {
        // The window is freed here and not left to the base class, because the clock and the
        // responder are members and are gone by the time the base destructor runs. The formats are
        // put back only after nothing is left to display with them.
        FreeWindow();
        FormatSettings = savedFormats;
    }

    // Each node as its level's indent, then its name, begin, end and description.
    std::vector<std::string> Tree() const {
        std::vector<std::string> lines;
        // A std::function, because the lambda calls itself for the children. A node is listed
        // before its children, and whether it is expanded makes no difference.
        std::function<void(TqmTreeListNode*)> add = [&](TqmTreeListNode* node) {
            std::string line(static_cast<std::size_t>(node->GetLevel()) * 2, ' ');
            for (TqmTreeListColumn* column :
                 {view->dbtDisplay, view->dbtDTBegin, view->dbtDTEnd, view->dbtDescription})
                line += (column == view->dbtDisplay ? "" : "|") + node->GetText(column->GetIndex());
            lines.push_back(line);
            for (int i = 0; i < node->GetCount(); ++i)
                add(node->GetItem(i));
        };
        for (int i = 0; i < view->dbt->GetCount(); ++i)
            add(view->dbt->GetItem(i));
        return lines;
    }
    // Keys have the form "RosterType:1" or "Roster:2". A missing key fails the test but only
    // leaves this helper, as ASSERT does in a function of its own. Pending messages are handled
    // before the return, so the test reads the state after the focus change.
    void Focus(const std::string& treeId) {
        TqmTreeListNode* node = view->dbt->FindNodeByKey(Variant(treeId));
        ASSERT_NE(node, nullptr) << treeId;
        node->SetFocused(true);
        Input::ProcessMessages();
    }
    // Read from the dataset and not from the tree, so comparing it with the focused key also
    // checks that the record followed the node.
    std::string Current() const { return view->DRoster->qrySelect->FieldByName("TreeId")->GetAsString(); }
    // The update handler runs first, since the enabled flag alone may date from an earlier focus.
    static bool On(TAction* action) {
        action->Update();
        return action->GetEnabled();
    }
    // Runs an action as its menu item does: only when its update enables it; errors are recorded.
    void Run(TAction* action) {
        // A disabled action is left out silently; a test that expects an effect notices by finding
        // none.
        if (!On(action)) return;
        try {
            action->Execute();
        } catch (Exception& e) {
            errors.push_back(e.GetMessage());
        }
        Input::ProcessMessages();
    }
    // Clicks a button of a dialog; what its handler raises is recorded as the error dialog would show it.
    void ClickButton(TButton* button) {
        // Catching here lets the dialog code in onModal go on after a refused OK, read the modal
        // result and press another button.
        try {
            button->Click();
        } catch (Exception& e) {
            errors.push_back(e.GetMessage());
        }
    }
    static void Spin(TDBDateTimeSpin* spin, unsigned char kind, WORD key) {
        spin->SetFocus();
        // The part of the date or time is looked up by kind, as its position depends on the
        // display format. Should several parts match, the last one takes the focus.
        for (int i = 0; i < spin->GetTokenCount(); ++i)
            if (spin->GetToken(i).Kind == kind) spin->SetFocusToken(i);
        Input::Key(key);
    }

    Input::TTestClock clock;
    // This initializer runs before the constructor's body, so it holds the formats as they were
    // before the fixture changed them.
    TFormatSettings savedFormats = FormatSettings;
    fs::path file;
    TARoster* view = nullptr;
    // Read at the moment a box is shown, so a test can change it between two actions.
    int answer = mrYes;

private:
    // Declared last, so it is built after the members its callback uses and is destroyed before
    // them.
    TModalResponderScope answers;
};

TEST_F(RosterView, ShowsTypesWithTheirRostersAndTheActionsFollowTheFocusedLevel) {
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(window->sttCaption->GetCaption(), "Roster");
    // Sorted by name: "(none)" before "Draft".
    EXPECT_EQ(Tree(), (std::vector<std::string>{"Weekly|2024-01-01 08:00||Week",
                                                "  (none)|2024-01-08 08:00|2024-01-15 00:00|",
                                                "  Draft|2024-01-01 08:00|2024-01-08 08:00|"}));
    const TShortCut ins = TextToShortCut("Ins");
    struct Case {
        const char* treeId;
        bool rosterHasIns, copy;
    };
    // The type stands between two rosters, so the Ins key has to move from one action to the other
    // and back again.
    const Case cases[] = {{"Roster:1", true, true}, {"RosterType:1", false, false}, {"Roster:2", true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.treeId);
        Focus(c.treeId);
        EXPECT_EQ(Current(), c.treeId);
        // A shortcut of 0 means no key. Exactly one of the two insert actions may hold Ins at any
        // level, or the key would be ambiguous.
        EXPECT_EQ(view->actDataSetInsertRoster->GetShortCut(), c.rosterHasIns ? ins : 0);
        EXPECT_EQ(view->actDataSetInsertRosterType->GetShortCut(), c.rosterHasIns ? 0 : ins);
        EXPECT_EQ(On(view->actRosterCopy), c.copy);
        // These five are enabled on both levels; of the actions checked here only the copy depends
        // on the level.
        for (TAction* action : {view->actDataSetInsertRosterType, view->actDataSetInsertRoster,
                                view->actDataSetEdit, view->actDataSetDelete, view->actDataSetRefresh})
            EXPECT_TRUE(On(action)) << action->GetName();
    }

    MakeDatabase(File("empty.db"), "1.3");
    window->OpenDatabase(File("empty.db").string());
    // The frame is fetched again because the window has opened another file, and the pointer from
    // the first file must not be used any longer.
    view = dynamic_cast<TARoster*>(window->GetFrame());
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(Tree().empty());
    // On an empty file a type can still be added, but a roster needs a type to belong to and a
    // copy needs a roster.
    EXPECT_TRUE(On(view->actDataSetInsertRosterType));
    EXPECT_FALSE(On(view->actDataSetInsertRoster));
    EXPECT_FALSE(On(view->actRosterCopy));
    // Without a row there is nothing to edit or delete: their keys open no dialog and raise nothing.
    EXPECT_FALSE(On(view->actDataSetEdit));
    EXPECT_FALSE(On(view->actDataSetDelete));
    std::vector<std::string> shown;
    onModal = [&](TModalRequest& request) {
        shown.push_back(request.Subject ? request.Subject->ClassName() : request.Text);
        return static_cast<int>(mrCancel);
    };
    // The tree takes the focus first, so the keys arrive where a user would press them.
    view->dbt->SetFocus();
    Input::Key(VK_F2);
    Input::Key(VK_DELETE, {ssCtrl});
    // The message after << is evaluated only when the check fails, so front() is never called on
    // an empty list.
    EXPECT_TRUE(shown.empty()) << shown.front();
    EXPECT_TRUE(errors.empty()) << errors.front();
}

// Closing the editor of a roster reloads the tree; every roster type stays open or closed as it was.
TEST_F(RosterView, EditingARosterKeepsEachTypeOpenOrClosed) {
    // A second type with a roster of its own is added, so there is a branch that can be closed
    // while the focus stays in the first one.
    RunSql(file,
           "INSERT INTO RosterType (idRosterType, idBusinessUnit, Name, Description, DateBegin, TimeBegin, "
           "DateEnd, TimeEnd, DurationRosterSlot, SlackBetweenRosters) VALUES (2, NULL, 'Daily', NULL, "
           "'2024-01-01', '00:00:00', NULL, NULL, 60, 0); INSERT INTO Roster (idRoster, idRosterType, "
           "idRosterStatus, DateBegin, TimeBegin, DateEnd, TimeEnd) VALUES (3, 2, NULL, '2024-02-01', "
           "'00:00:00', '2024-02-02', '00:00:00')");
    Run(view->actDataSetRefresh);
    // A node that is gone counts as not expanded, so the check on the first type also proves that
    // it is still in the tree.
    const auto expanded = [this](const char* treeId) {
        TqmTreeListNode* node = view->dbt->FindNodeByKey(Variant(treeId));
        return node && node->GetExpanded();
    };
    // The editor is cancelled at once; only the reload after it matters here.
    onModal = [](TModalRequest&) { return static_cast<int>(mrCancel); };
    // Both states are needed: a reload that opened every type would pass the first round, and one
    // that closed the others would pass the second.
    for (bool open : {true, false}) {
        SCOPED_TRACE(open ? "open" : "closed");
        view->dbt->FindNodeByKey(Variant("RosterType:1"))->SetExpanded(true);
        view->dbt->FindNodeByKey(Variant("RosterType:2"))->SetExpanded(open);
        Focus("Roster:1");
        Run(view->actDataSetEdit);
        EXPECT_EQ(Current(), "Roster:1");
        EXPECT_TRUE(expanded("RosterType:1"));
        EXPECT_EQ(expanded("RosterType:2"), open);
    }
}

TEST_F(RosterView, InsKeyInsertsATypeThroughTheDialogAndFocusesItAfterwards) {
    // With a type focused, Ins belongs to the action that inserts a type and not to the one for
    // rosters.
    Focus("RosterType:1");
    std::string caption;
    bool constrainEnabled = true;
    // This runs in place of the modal loop. What it needs from the dialog is copied into locals,
    // and the checks follow after the dialog has returned.
    onModal = [&](TModalRequest& request) {
        auto* dialog = dynamic_cast<TMRosterTypeEdit*>(request.Subject);
        caption = dialog->GetCaption();
        constrainEnabled = dialog->dbcConstrainResources->GetEnabled();
        dialog->dbeName->SetFocus();
        Input::Type("Nights");
        ClickButton(dialog->btnOk);
        // The result the OK handler left is handed back as the result of the modal call, so a
        // refused OK would show up as mrNone and not as a success.
        return static_cast<int>(dialog->GetModalResult());
    };
    view->dbt->SetFocus();
    Input::Key(VK_INSERT);
    EXPECT_EQ(caption, "Roster Type");
    EXPECT_FALSE(constrainEnabled);
    EXPECT_TRUE(errors.empty()) << errors.front();
    // A type made on a Sunday begins on the Monday of the week after, at 08:00, without an end.
    EXPECT_EQ(Query(file, "SELECT idRosterType, Name, DateBegin, TimeBegin, DateEnd, TimeEnd, LimitHours "
                          "FROM RosterType WHERE idRosterType = 2"),
              (Rows{{"2", "Nights", "2024-03-11", "08:00:00.050", "<null>", "<null>", "N"}}));
    // The record and the tree's focused node are checked separately, since the reload has to bring
    // both to the new type.
    EXPECT_EQ(Current(), "RosterType:2");
    EXPECT_EQ(view->dbt->GetFocusedNode(), view->dbt->FindNodeByKey(Variant("RosterType:2")));
}

TEST_F(RosterView, TheTypeDialogRefusesABeginAfterTheFirstRosterAndCancelLeavesTheFileAlone) {
    Focus("RosterType:1");
    // The whole table is kept, so a change to any column would show in the comparison after
    // Cancel.
    const Rows before = Query(file, "SELECT * FROM RosterType");
    std::vector<TModalResult> results;
    onModal = [&](TModalRequest& request) {
        auto* dialog = dynamic_cast<TMRosterTypeEdit*>(request.Subject);
        // One step up on the day moves the begin from 2024-01-01 to 2024-01-02, past the first
        // roster's begin at 2024-01-01 08:00.
        Spin(dialog->dtsDateBegin, dtkDay, VK_UP);
        ClickButton(dialog->btnOk);
        // mrNone after OK means the check kept the dialog open; the Cancel that follows is then
        // what closes it.
        results.push_back(dialog->GetModalResult());
        ClickButton(dialog->btnCancel);
        results.push_back(dialog->GetModalResult());
        return static_cast<int>(dialog->GetModalResult());
    };
    Run(view->actDataSetEdit);
    EXPECT_EQ(errors,
              (std::vector<std::string>{"The earliest roster for this roster type starts at '2024-01-01 "
                                        "08:00'. You cannot make the start date later than that."}));
    EXPECT_EQ(results, (std::vector<TModalResult>{mrNone, mrCancel}));
    EXPECT_EQ(Query(file, "SELECT * FROM RosterType"), before);
    // Back in browse state, the dataset holds no half-finished edit that a later action could
    // post.
    EXPECT_EQ(view->DRoster->qrySelect->GetState(), dsBrowse);
    EXPECT_EQ(Current(), "RosterType:1");
}

TEST_F(RosterView, TheEndDateAndTimeOfATypeAreSetAndClearedTogether) {
    Focus("RosterType:1");
    bool limitsEnabled = false;
    onModal = [&](TModalRequest& request) {
        auto* dialog = dynamic_cast<TMRosterTypeEdit*>(request.Subject);
        // Copied while the dialog exists; both limit fields must be enabled for the flag to be
        // true.
        limitsEnabled = dialog->dbdLimitHoursBegin->GetEnabled() && dialog->dbdLimitHoursEnd->GetEnabled();
        // Delete switches the empty end date on: it shows today + 7 and the time takes 08:00.
        Spin(dialog->dtsDateEnd, dtkDay, VK_DELETE);
        ClickButton(dialog->btnOk);
        return static_cast<int>(dialog->GetModalResult());
    };
    Run(view->actDataSetEdit);
    EXPECT_TRUE(limitsEnabled);
    // An ASSERT, because the second half starts from a type that has an end and means nothing
    // without it.
    ASSERT_TRUE(errors.empty()) << errors.front();
    // The clock's 3 March plus 7 days gives 2024-03-10. Only the date was touched, yet the time is
    // stored with it.
    EXPECT_EQ(Query(file, "SELECT DateEnd, TimeEnd FROM RosterType WHERE idRosterType = 1"),
              (Rows{{"2024-03-10", "08:00:00.050"}}));

    onModal = [&](TModalRequest& request) {
        auto* dialog = dynamic_cast<TMRosterTypeEdit*>(request.Subject);
        // This time the key goes to the time field, and the date has to be cleared along with it.
        // The two halves together cover switching on from one field and off from the other.
        Spin(dialog->dtsTimeEnd, dtkHour, VK_DELETE);
        ClickButton(dialog->btnOk);
        return static_cast<int>(dialog->GetModalResult());
    };
    Run(view->actDataSetEdit);
    ASSERT_TRUE(errors.empty()) << errors.front();
    EXPECT_EQ(Query(file, "SELECT DateEnd, TimeEnd FROM RosterType WHERE idRosterType = 1"),
              (Rows{{"<null>", "<null>"}}));
}

TEST_F(RosterView, DeletingATypeInUseIsRefusedBeforeAnyQuestionAndARosterGoesAfterYes) {
    Focus("RosterType:1");
    Run(view->actDataSetDelete);
    EXPECT_EQ(errors,
              (std::vector<std::string>{
                  "You are not allowed to delete a roster type while it is still being referenced by one "
                  "or more rosters. You need to delete the dependant rosters first !"}));
    // No box was shown, so the refusal came before the question and not after a Yes.
    EXPECT_TRUE(boxes.empty());
    // One type and its two rosters make three lines.
    EXPECT_EQ(Tree().size(), 3u);

    Focus("Roster:2");
    // No comes first and must leave both rosters; the same action with Yes then deletes the one
    // still focused.
    answer = mrNo;
    Run(view->actDataSetDelete);
    EXPECT_EQ(Query(file, "SELECT COUNT(*) FROM Roster"), (Rows{{"2"}}));
    answer = mrYes;
    Run(view->actDataSetDelete);
    // Two copies of the question, one for each run: the refused type delete above added none.
    EXPECT_EQ(boxes,
              (std::vector<std::string>(2, "Are you sure you want to permanently delete this record ?")));
    EXPECT_EQ(Query(file, "SELECT idRoster FROM Roster"), (Rows{{"1"}}));
    EXPECT_EQ(Tree(), (std::vector<std::string>{"Weekly|2024-01-01 08:00||Week",
                                                "  Draft|2024-01-01 08:00|2024-01-08 08:00|"}));
}

// The frame's tool bar joins the main window's bar with a picture button per action; a click on a button
// runs its action, and a disabled one runs nothing.
// A new roster, a generated one and a stored roster without a status all show "(none)" for it.
TEST_F(RosterView, AnEmptyStatusShowsAsNoneInTheEditorANewRosterAndGenerate) {
    std::vector<std::string> shown;
    // The cast tells the two dialogs apart, and each text carries the dialog's name, so the
    // expected list also fixes the order they open in.
    onModal = [&](TModalRequest& request) {
        if (auto* editor = dynamic_cast<TMRosterEdit*>(request.Subject))
            shown.push_back("editor " + editor->lcmRosterStatus->GetText());
        if (auto* copy = dynamic_cast<TMRosterCopy*>(request.Subject))
            shown.push_back("generate " + copy->lcmRosterStatus->GetText());
        // Cancelling each dialog keeps the new and the generated roster out of the file, so the
        // later steps start from the same rows.
        return static_cast<int>(mrCancel);
    };
    // The roster without a status is focused, so the first editor shows a stored empty value and
    // the second a new one.
    Focus("Roster:2");
    Run(view->actDataSetEdit);
    Run(view->actDataSetInsertRoster);
    Run(view->actRosterCopy);
    EXPECT_EQ(shown, (std::vector<std::string>{"editor (none)", "editor (none)", "generate (none)"}));
    EXPECT_TRUE(errors.empty()) << errors.front();
}

// Roster types read dark on their grey rows, as the Reference Data view's tables do.
TEST_F(RosterView, ANameWiderThanItsColumnEndsWithDots) {
    // Thirty of the widest letter make the name too long for the column once the window is
    // narrowed.
    RunSql(file, "UPDATE RosterType SET Name = '" + std::string(30, 'M') + "' WHERE idRosterType = 1");
    Run(view->actDataSetRefresh);
    window->SetWidth(500); // the columns share the narrower view
    Input::ProcessMessages();
    TqmTreeListNode* type = view->dbt->FindNodeByKey(Variant("RosterType:1"));
    ASSERT_NE(type, nullptr);
    // The cell is found by the column's visible position, so its own index is translated through
    // the header first.
    const TRect cell =
        view->dbt->GetCellBounds(type, view->dbt->GetHeaderVisibleIndex(view->dbtDisplay->GetIndex()));
    // The dark ink of the cell by column; the text's end, as wide as "...", holds dots only: ink in the
    // lowest rows of the text (its baseline), where a cut letter would reach its top.
    const auto dark = [&](int x, int y) {
        const COLORREF rgb = ColorToRGB(Input::Pixel(view->dbt, x, y));
        // Dark means the three channels add up to less than 288, an average under 96: black gives
        // 0, a middle grey of 128 gives 384 and is not counted.
        return (rgb & 0xFF) + ((rgb >> 8) & 0xFF) + ((rgb >> 16) & 0xFF) < 3 * 96;
    };
    // The bounds start inside out, so the first dark pixel sets all three. With no dark pixel,
    // bottom minus top stays negative and the ASSERT below fails.
    int top = cell.Bottom, bottom = cell.Top, end = cell.Left;
    // The cell's outermost pixels are left out, so a grid line cannot pass for text.
    for (int x = cell.Left + 2; x < cell.Right - 1; ++x)
        for (int y = cell.Top + 1; y < cell.Bottom - 1; ++y)
            if (dark(x, y)) top = std::min(top, y), bottom = std::max(bottom, y), end = std::max(end, x);
    ASSERT_GT(bottom - top, 5) << "the text shows";
    // The strip is as wide as "..." less two pixels at its left, which leaves room for the last
    // letter. With dots 9 wide and the text ending at 100 it runs from 93 to 100.
    for (int x = end - view->dbt->GetCanvas()->TextWidth("...") + 2; x <= end; ++x)
        for (int y = top; y < bottom - 2; ++y)
            EXPECT_FALSE(dark(x, y)) << "ink above the baseline at " << x << "," << y << " (text " << top
                                     << "-" << bottom << ", cell " << cell.Left << "-" << cell.Right << ")";
}

TEST_F(RosterView, RosterTypeRowsShowDarkTextOnTheGroupColour) {
    // Focusing a roster keeps the type's row from being drawn as the focused one, which would hide
    // its own colours.
    Focus("Roster:1");
    TqmTreeListNode* type = view->dbt->FindNodeByKey(Variant("RosterType:1"));
    ASSERT_NE(type, nullptr);
    // The name's text, past the row's expand button.
    const TRect cell =
        view->dbt->GetCellBounds(type, view->dbt->GetHeaderVisibleIndex(view->dbtDisplay->GetIndex()));
    // Counts pixels by colour; the background and the text are both judged from this one pass.
    std::map<TColor, int> colours;
    for (int y = cell.Top; y < cell.Bottom; ++y)
        for (int x = cell.Left + 2; x < cell.Left + 80; ++x)
            ++colours[Input::Pixel(view->dbt, x, y)];
    // The colour is resolved to plain RGB to match what a pixel holds. A colour that never
    // occurred reads as 0 from the map, so its absence fails the check.
    EXPECT_GT(colours[static_cast<TColor>(ColorToRGB(view->dbt->GetGroupNodeColor()))], 0);
    int dark = 0;
    for (const auto& [colour, count] : colours) {
        const COLORREF rgb = ColorToRGB(colour);
        // Pixels are added up and not colours, so smoothed letter edges in many shades count by
        // their area.
        if ((rgb & 0xFF) + ((rgb >> 8) & 0xFF) + ((rgb >> 16) & 0xFF) < 3 * 96) dark += count;
    }
    EXPECT_GT(dark, 10);
}

TEST_F(RosterView, TheToolBarHasAPictureButtonPerActionAndItsButtonsRunThem) {
    ASSERT_NE(view, nullptr);
    TToolBar* bar = view->tlb;
    EXPECT_EQ(bar->GetParent(), window->cbr);
    EXPECT_TRUE(bar->GetVisible());
    Focus("Roster:1");
    // The expected order from left to right; the null entry stands for the separator before the
    // copy action.
    const std::vector<TAction*> actions{view->actDataSetInsertRosterType,
                                        view->actDataSetInsertRoster,
                                        view->actDataSetEdit,
                                        view->actDataSetDelete,
                                        view->actDataSetRefresh,
                                        nullptr,
                                        view->actRosterCopy};
    // An ASSERT, since the loop below uses the button's index to look into actions.
    ASSERT_EQ(bar->GetButtonCount(), static_cast<int>(actions.size()));
    std::unique_ptr<TBitmap, TObjectFree> shown(new TBitmap);
    // The bar is drawn once, and each button's picture is cut out of that bitmap by its position
    // within the bar.
    Input::Snapshot(bar, shown.get());
    // Equal pictures fall together in the set, so its size is the number of different ones.
    std::set<std::vector<TColor>> pictures;
    std::map<TAction*, TToolButton*> buttons;
    for (int i = 0; i < bar->GetButtonCount(); ++i) {
        TToolButton* button = bar->GetButtons(i);
        TAction* action = actions[static_cast<std::size_t>(i)];
        EXPECT_EQ(button->GetAction(), action) << i;
        // A separator must stand exactly where no action is expected, neither missing nor extra.
        EXPECT_EQ(button->GetStyle() == tbsSeparator, action == nullptr) << i;
        if (!action) continue;
        buttons[action] = button;
        std::vector<TColor> picture;
        for (int y = 0; y < button->GetHeight(); ++y)
            for (int x = 0; x < button->GetWidth(); ++x)
                picture.push_back(shown->GetCanvas()->GetPixels(button->GetLeft() + x, button->GetTop() + y));
        pictures.insert(picture);
    }
    // Six different pictures: none of the buttons is blank or shows another's picture.
    EXPECT_EQ(pictures.size(), 6u);

    // A real mouse click in the middle of the button, so the link from button to action is tested
    // and not just the action.
    const auto click = [&](TAction* action) {
        TToolButton* button = buttons.at(action);
        Input::Click(button, button->GetWidth() / 2, button->GetHeight() / 2);
        Input::ProcessMessages();
    };
    std::vector<std::string> dialogs;
    onModal = [&](TModalRequest& request) {
        dialogs.push_back(request.Subject->ClassName());
        return static_cast<int>(mrCancel);
    };
    for (TAction* action : {view->actDataSetEdit, view->actRosterCopy, view->actDataSetInsertRoster,
                            view->actDataSetInsertRosterType})
        click(action);
    // Editing and inserting a roster share one dialog class, so it appears twice.
    EXPECT_EQ(dialogs,
              (std::vector<std::string>{"TMRosterEdit", "TMRosterCopy", "TMRosterEdit", "TMRosterTypeEdit"}));
    // Every dialog was cancelled, so the file still has its two rosters.
    EXPECT_EQ(Query(file, "SELECT COUNT(*) FROM Roster"), (Rows{{"2"}}));

    // Refresh reads what another program wrote and stays on the row.
    RunSql(file, "UPDATE RosterType SET Description = 'Weeks' WHERE idRosterType = 1");
    click(view->actDataSetRefresh);
    EXPECT_EQ(Current(), "Roster:1");
    EXPECT_EQ(Tree().front(), "Weekly|2024-01-01 08:00||Weeks");

    answer = mrYes;
    click(view->actDataSetDelete);
    // Roster 1 was focused throughout, so it is the one deleted and roster 2 remains.
    EXPECT_EQ(Query(file, "SELECT idRoster FROM Roster"), (Rows{{"2"}}));

    // On a roster type Generate is disabled: its button runs nothing.
    Focus("RosterType:1");
    // Emptied because the earlier clicks filled it; whatever is in it afterwards comes from the
    // next click.
    dialogs.clear();
    click(view->actRosterCopy);
    EXPECT_TRUE(dialogs.empty());
    EXPECT_TRUE(errors.empty()) << errors.front();
}

} // namespace
