// The roster editor on a real file, driven through the input facade: the chart made from the slot rows,
// edits by mouse written back on Save and read by a second program, the two views, closing, and saves
// that fail without losing an edit.
#include "app/ui/M_RosterEdit.h"

#include "app/data/D_Roster.h"
#include "app/ui/M_Main.h"
#include "app/ui/M_RosterEditPreferences.h"
#include "app/ui/M_RosterResourceEdit.h"
#include "app/ui/M_RosterSlotEdit.h"
#include "app/ui/M_RosterSlotReplace.h"
#include "controls/Common.h"
#include "controls/DateTimeSpin.h"
#include "dbtreelist/qmDBGrid.h"
#include "odbc/ODBCComponents.h"
#include "platform/classes/StringList.h"
#include "platform/db/Fields.h"
#include "platform/dbctrls/DBCtrls.h"
#include "platform/forms/Clipboard.h"
#include "platform/forms/Input.h"
#include "platform/registry/Registry.h"
#include "platform/rtl/Exceptions.h"
#include "platform/stdctrls/ActnList.h"
#include "platform/stdctrls/ComCtrls.h"
#include "platform/stdctrls/Menus.h"
#include "platform/stdctrls/StdCtrls.h"
#include "resources/Resources.h"
#include "roster/RosterChart.h"
#include "tests/app/RosterFixture.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/Screenshot.h"

#include <cstdlib>
#include <functional>
#include <set>

namespace app_test {
namespace {

// The year is fixed at 2024, and a missing hour and minute mean midnight: At(1, 8) is 2024-01-08
// 00:00 and At(1, 1, 20) is eight in the evening of New Year's Day.
TDateTime At(int month, int day, int hour = 0, int minute = 0) {
    return EncodeDate(2024, month, day) + EncodeTime(hour, minute, 0, 0);
}

// In this format "nn" stands for minutes, while "mm" is the month. Year first and leading zeros
// make the texts sort in time order, and the result has the shape FileLines builds from its date
// and time columns: "2024-01-01 08:00".
std::string Text(TDateTime value) {
    return FormatDateTime("yyyy-mm-dd hh:nn", value);
}

// Keeps one data module and one editor alive per test on a roster file, with a clock the test
// moves by hand. Open replaces both, so a test can reopen the file as a new user session would;
// the Lines methods turn chart and file into comparable text, and the mouse helpers work in the
// pixel coordinates of the shown window. Exceptions raised by actions end up as messages in errors
// rather than ending the test.
class RosterEditTest : public RosterFileTest {
protected:
    // The order matters: the resources, the configuration directory and the exception handler must
    // be in place before Open creates the first editor.
    RosterEditTest() {
        // The fixture is constructed once per test, but the static initializer runs once per
        // process, so the resources are registered a single time.
        static const bool registered = [] {
            RegisterResources();
            return true;
        }();
        (void)registered;
        // Moves the per-user configuration directory into the fixture's folder, so the user's own
        // settings stay out of the tests. The last argument makes setenv replace a value already
        // in the environment.
        setenv("XDG_CONFIG_HOME", (folder.Path() / "config").c_str(), 1);
        // Kept for the destructor: the handler set next captures this and must not stay installed
        // once the fixture is gone.
        previousOnException_ = Application->OnException;
        // Run hands exceptions to Application->HandleException, which calls this handler, so a
        // failed action shows up as one more entry in errors.
        Application->OnException = [this](TObject*, Exception* e) { errors.push_back(e->GetMessage()); };
        Open(1);
    }
    // The editor goes before the data module it works on. The handler is put back last, so a
    // message raised while the two are torn down still finds errors alive: members are destroyed
    // after this body.
    ~RosterEditTest() override {
        editor.reset();
        rm.reset();
        Application->OnException = previousOnException_;
    }
    // A fresh data module and editor on a roster, the editor shown.
    void Open(int idRoster) {
        // The old editor must be gone before its data module is replaced, since it was given that
        // module as a plain pointer.
        editor.reset();
        rm.reset(new TDRoster(nullptr));
        // Rosters are found in the list by a text key, "Roster:1" for roster 1. A failed assertion
        // returns from Open only, not from the test that called it, and chart then keeps its
        // earlier value.
        ASSERT_TRUE(rm->qrySelect->Locate("TreeId", Variant("Roster:" + std::to_string(idRoster)), {}));
        editor.reset(new TMRosterEdit(nullptr));
        // A fixed state and size, set before the window shows, give each test the same layout; the
        // tests drop at fixed heights such as y = 300.
        editor->SetWindowState(wsNormal);
        editor->SetBounds(0, 0, 1000, 600);
        // The module must stand on the wanted roster by now, because the editor is given the
        // module and no roster id.
        editor->AssignRoster(rm.get());
        editor->Show();
        Input::ProcessMessages();
        // The chart belongs to the editor, so each Open makes earlier chart and slot pointers
        // invalid. Tests must look slots up again after reopening.
        chart = editor->rst;
    }
    // Slots that were added but not yet saved have id 0, so SlotById(0) finds the first of them.
    // The result is null when no slot has the id.
    TRosterSlot* SlotById(int id) const {
        for (int i = 0; i < chart->GetSlots()->GetCount(); ++i)
            if (chart->GetSlots()->GetItem(i)->GetId() == id) return chart->GetSlots()->GetItem(i);
        return nullptr;
    }
    // One line per chart slot, in id order: id, times, rostered and alternate resource, the three ids.
    std::vector<std::string> ChartLines() const {
        // Resource 0 of a slot is the rostered one and resource 1 the alternate. An unset resource
        // prints as id 0 with an empty name, so slot 3 reads "3 2024-01-07 16:00 2024-01-08 00:00
        // 0: 0: 0/0/0", ending in allocation type, status and reason.
        std::vector<std::string> lines;
        for (int i = 0; i < chart->GetSlots()->GetCount(); ++i) {
            TRosterSlot* slot = chart->GetSlots()->GetItem(i);
            TRosterResources* resources = slot->GetResources();
            lines.push_back(std::to_string(slot->GetId()) + " " + Text(slot->GetDTBegin()) + " " +
                            Text(slot->GetDTEnd()) + " " + std::to_string(resources->GetItem(0)->GetId()) +
                            ":" + resources->GetItem(0)->GetName() + " " +
                            std::to_string(resources->GetItem(1)->GetId()) + ":" +
                            resources->GetItem(1)->GetName() + " " +
                            std::to_string(slot->GetResourceAllocationType()) + "/" +
                            std::to_string(slot->GetResourceAllocationStatus()) + "/" +
                            std::to_string(slot->GetStandInReasonType()));
        }
        // The lines are sorted as text. That equals id order while ids have one digit; "10" would
        // come before "2". Unsaved slots share id 0 and are therefore ordered by their begin.
        std::sort(lines.begin(), lines.end());
        return lines;
    }
    // The same lines from the file, as the second program reads them.
    std::vector<std::string> FileLines(int idRoster) {
        // Reads through the second connection, so it sees what was really committed and not what
        // the editor holds in memory. COALESCE turns unset references into 0, the value the chart
        // uses for none.
        std::vector<std::string> lines;
        for (const auto& row :
             Other("SELECT S.idRosterSlot, S.DateBegin, S.TimeBegin, S.DateEnd, S.TimeEnd, "
                   "COALESCE(S.idResource_Rostered, 0), COALESCE(S.idResource_StandIn, 0), "
                   "COALESCE(S.idResourceAllocationType, 0), COALESCE(S.idResourceAllocationStatus, 0), "
                   "COALESCE(S.idStandInReasonType, 0) FROM RosterSlot S WHERE S.idRoster = " +
                   std::to_string(idRoster))) {
            // The time columns come back with seconds; the first five characters turn "08:00:00"
            // into "08:00", as Text writes it.
            lines.push_back(row[0] + " " + row[1] + " " + row[2].substr(0, 5) + " " + row[3] + " " +
                            row[4].substr(0, 5) + " " + row[5] + " " + row[6] + " " + row[7] + "/" + row[8] +
                            "/" + row[9]);
        }
        std::sort(lines.begin(), lines.end());
        return lines;
    }
    // Like ChartLines but without the resource names, which the slot table does not hold. The
    // lines can thus be compared directly with those of FileLines.
    std::vector<std::string> ChartAsFileLines() const {
        std::vector<std::string> lines;
        for (int i = 0; i < chart->GetSlots()->GetCount(); ++i) {
            TRosterSlot* slot = chart->GetSlots()->GetItem(i);
            lines.push_back(std::to_string(slot->GetId()) + " " + Text(slot->GetDTBegin()) + " " +
                            Text(slot->GetDTEnd()) + " " +
                            std::to_string(slot->GetResources()->GetItem(0)->GetId()) + " " +
                            std::to_string(slot->GetResources()->GetItem(1)->GetId()) + " " +
                            std::to_string(slot->GetResourceAllocationType()) + "/" +
                            std::to_string(slot->GetResourceAllocationStatus()) + "/" +
                            std::to_string(slot->GetStandInReasonType()));
        }
        std::sort(lines.begin(), lines.end());
        return lines;
    }
    // Counts by walking the rows, so it moves the current row and leaves the dataset at its end. A
    // test that needs a certain row must locate it again afterwards, and a row being edited is
    // left by the walk.
    int SlotRowCount() const {
        int count = 0;
        for (rm->qryRosterSlot->First(); !rm->qryRosterSlot->GetEof(); rm->qryRosterSlot->Next())
            ++count;
        return count;
    }
    // Runs an action as a menu or button would: its state is refreshed first, and a disabled
    // action is not executed and gives false. True means only that it was executed; whether it
    // succeeded has to be read from errors.
    bool Run(TAction* action) {
        action->Update();
        if (!action->GetEnabled()) return false;
        try {
            action->Execute();
        } catch (...) {
            // Sends the exception the way the application treats one from an event handler, so the
            // test's handler records the message and the test goes on.
            Application->HandleException(editor.get());
        }
        Input::ProcessMessages();
        return true;
    }
    // Saves; the chart, the file as the second program reads it and a new editor then all show expected.
    void ExpectSavedAsShown(const std::vector<std::string>& expected) {
        // This helper is for roster 1 only: both the file check and the reopening below use that
        // id.
        ASSERT_TRUE(Run(editor->actFileSave));
        // The text after << is evaluated only when the check fails, and then errors has at least
        // one entry, so front() is valid.
        EXPECT_TRUE(errors.empty()) << errors.front();
        EXPECT_FALSE(editor->HasChanges());
        EXPECT_EQ(ChartAsFileLines(), expected);
        EXPECT_EQ(FileLines(1), expected);
        // A new editor reads exactly what the chart showed.
        Open(1);
        // After Open, chart is that of the new editor, so this compares rows loaded from the file
        // and not the slots that were saved.
        EXPECT_EQ(ChartAsFileLines(), expected);
    }
    // Asks the editor whether it may close but does not close it, so a test can ask again with
    // another answer or look at the data afterwards. False means the editor refused.
    bool CloseEditor() {
        const bool canClose = editor->CloseQuery();
        Input::ProcessMessages();
        return canClose;
    }
    // Drags the resource of that id from the resource list and drops it at x, y of the chart's canvas.
    // Only the press picks the row: the list's current row is whatever it was before.
    void DropResource(int id, int x, int y) {
        // The grid's rows are tree nodes found by their text, so the id is first turned into its
        // display name and the node with that name is searched for.
        TqmDBGrid* resources = editor->dbgRosterResource;
        const std::string name =
            rm->qryRosterResource->Lookup("idRosterResource", Variant(id), "Display").AsString();
        const int display = resources->ColumnByFieldName("Display")->GetIndex();
        TqmTreeListNode* node = nullptr;
        for (int i = 0; i < resources->GetAbsoluteCount() && !node; ++i)
            if (resources->GetNodeString(resources->GetAbsoluteNode(i), display) == name)
                node = resources->GetAbsoluteNode(i);
        ASSERT_NE(node, nullptr) << name;
        // The rectangle is in the grid's own coordinates, while x and y belong to the canvas. Each
        // Input call therefore names the control its point refers to.
        const TRect row = resources->GetNodeRect(node);
        TRosterCanvas* canvas = chart->GetRosterCanvas();
        // Moves the test clock on so that this press does not form a double click with an earlier
        // one.
        clock.Advance(1000);
        Input::Press(resources, row.Left + 20, (row.Top + row.Bottom) / 2);
        // A move of 20 pixels within the pressed row starts the drag before the pointer leaves the
        // list.
        Input::Move(resources, row.Left + 40, (row.Top + row.Bottom) / 2);
        // Two moves over the canvas, the last one at the drop point, let the chart see the drag
        // arrive and settle before the button is released.
        Input::Move(canvas, x - 1, y);
        Input::Move(canvas, x, y);
        Input::Release(canvas, x, y);
    }
    // Drags a slot's shape by dx pixels from a point fromX inside it (its body, or a grip).
    void DragShape(TRosterSlot* slot, int fromX, int dx) {
        // The shape is looked up at each call because its position depends on the slot's times and
        // on the part of the chart in view. The slot must be in view for the press to hit it.
        TRosterShape* shape = chart->ShapeOf(slot);
        const int x = shape->GetLeft() + fromX;
        // Ten pixels below the top edge keeps the press inside the shape; fromX alone decides
        // whether it hits the body or a grip at an end.
        const int y = shape->GetTop() + 10;
        clock.Advance(1000); // two drags are no double click
        Input::Press(chart->GetRosterCanvas(), x, y);
        Input::Move(chart->GetRosterCanvas(), x + dx, y);
        Input::Release(chart->GetRosterCanvas(), x + dx, y);
    }

    // Starts at 2024-01-01 07:00 and moves only when told to. It is declared before the module and
    // the editor, so it is constructed before them and outlives them.
    Input::TTestClock clock{At(1, 1, 7)};
    // Declared before editor, so that also without an explicit reset the editor would be destroyed
    // first.
    std::unique_ptr<TDRoster, TObjectFree> rm;
    std::unique_ptr<TMRosterEdit, TObjectFree> editor;
    // Not owned; it points into the current editor and is set again by Open.
    TRoster* chart = nullptr;
    // Messages in the order they were raised. They add up over a test, so a test that checks a
    // single step clears the list before it.
    std::vector<std::string> errors;

private:
    TExceptionEvent previousOnException_;
};

// The expected lines are the rows the fixture's file holds for roster 1. Many tests below start
// from these three slots and state only what changed.
TEST_F(RosterEditTest, ChartShowsEveryRowWithItsResourcesAndTheRoster) {
    EXPECT_EQ(Text(chart->GetDTBegin()), "2024-01-01 08:00");
    EXPECT_EQ(Text(chart->GetDTEnd()), "2024-01-08 08:00");
    EXPECT_EQ(ChartLines(), (std::vector<std::string>{
                                "1 2024-01-01 08:00 2024-01-01 16:00 1:Smith, Anna 0: 1/1/0",
                                "2 2024-01-02 22:00 2024-01-03 06:00 2:Jones, Bob 3:Truck 0/0/1",
                                "3 2024-01-07 16:00 2024-01-08 00:00 0: 0: 0/0/0",
                            }));
    // Slot 3 has no resource and so lies in row 0, the chart's row without a name.
    EXPECT_EQ(SlotById(3)->GetRow(), 0);
    // Loading the slots must not mark them as changed, or closing would ask to save an untouched
    // roster.
    EXPECT_FALSE(editor->HasChanges());
    EXPECT_EQ(chart->GetSlotStatus()->IndexOf("Confirmed") >= 0, true);
    // Closing without a change asks nothing.
    EXPECT_TRUE(CloseEditor());
    EXPECT_TRUE(boxes.empty());
}

// The ruler writes a time of day alike at every zoom: midnight is never "0:00" at one and "00:00" at another.
TEST_F(RosterEditTest, TheRulerWritesTimesOfDayInOneFormatAtEveryZoom) {
    // A set keeps each distinct text once, so units that all write midnight alike leave exactly
    // one entry. The comparison with {"00:00"} also fails if no unit qualified at all.
    std::set<std::string> midnights;
    for (TRosterZoomFactor zoom = rzfMinute; zoom <= rzfHour; zoom = static_cast<TRosterZoomFactor>(zoom + 1))
        for (int i = 0; i < chart->GetUnits()->GetCount(); ++i) {
            TRosterUnit* unit = chart->GetUnits()->GetItem(i);
            // Only captions used at this zoom count, and of those only formats with an 'n', that
            // is with minutes; units that write just a day or a month are passed over.
            if (unit->GetCaptionZoomFactors().Contains(zoom) &&
                unit->GetFormat().find('n') != std::string::npos)
                midnights.insert(FormatDateTime(unit->GetFormat(), At(1, 1)));
        }
    EXPECT_EQ(midnights, std::set<std::string>{"00:00"});
}

TEST_F(RosterEditTest, MouseEditsAreSavedAndReadBackAsTheChartShowedThem) {
    // Dragged times land on multiples of five minutes, so a pixel or two of rounding does not
    // disturb the expected whole hours.
    chart->SetMinutesSnapTo(5);
    // Slot 1 moves one hour later, slot 2 loses two hours at its end, slot 3 is deleted.
    const int pixelsPerHour = 60 / chart->GetMinutesPerPixel();
    // Pixel 20 lies in the body, so begin and end move together: 08:00 to 16:00 becomes 09:00 to
    // 17:00.
    DragShape(SlotById(1), 20, pixelsPerHour);
    // Slot 2 begins at 22:00 on 2 January. The view has to be moved near it before its shape can
    // be hit with the mouse.
    chart->SetDTBeginView(At(1, 2, 20));
    // Two pixels from the right edge is the end grip, so only the end moves: 06:00 minus two hours
    // gives 04:00, and the begin stays at 22:00.
    DragShape(SlotById(2), chart->ShapeOf(SlotById(2))->GetWidth() - 2, -2 * pixelsPerHour);
    chart->SetDTBeginView(At(1, 1, 8));
    chart->DeselectAll();
    // The delete action works on the selection, so exactly slot 3 must be selected.
    SlotById(3)->SetSelected(true);
    Run(static_cast<TAction*>(chart->GetSlotAction(rsaDelete)));
    // A resource dragged from the resource list onto an empty part of the chart makes a new slot.
    DropResource(2, chart->DateTimeToX(At(1, 1, 20)), 300);
    // Three slots again: one was deleted and one was dropped.
    ASSERT_EQ(chart->GetSlots()->GetCount(), 3);
    EXPECT_TRUE(editor->HasChanges());

    // The dropped slot gets the default length of eight hours, 20:00 to 04:00 the next day, and a
    // new id when saved: 4, since the deleted id 3 is not used again.
    ExpectSavedAsShown({
        "1 2024-01-01 09:00 2024-01-01 17:00 1 0 1/1/0",
        "2 2024-01-02 22:00 2024-01-03 04:00 2 3 0/0/1",
        "4 2024-01-01 20:00 2024-01-02 04:00 2 0 0/0/0",
    });
}

// The resource dragged over other rows of the list (which the drag focuses on its way) onto the chart is the
// list's current and highlighted row again after the drop.
TEST_F(RosterEditTest, TheDraggedResourceIsTheListsRowAgainAfterTheDrop) {
    TqmDBGrid* resources = editor->dbgRosterResource;
    const int display = resources->ColumnByFieldName("Display")->GetIndex();
    // An unknown name is reported as a failure and gives an empty rectangle; the lambda returns a
    // value and so cannot use an ASSERT.
    auto row = [&](const std::string& name) {
        for (int i = 0; i < resources->GetAbsoluteCount(); ++i)
            if (resources->GetNodeString(resources->GetAbsoluteNode(i), display) == name)
                return resources->GetNodeRect(resources->GetAbsoluteNode(i));
        ADD_FAILURE() << name;
        return TRect();
    };
    // Joins the text of the highlighted node with that of the dataset's current row. Both halves
    // must name the same resource, which shows that grid and dataset agree.
    auto highlighted = [&] {
        TqmTreeListNode* focused = resources->GetFocusedNode();
        return (focused ? resources->GetNodeString(focused, display) : std::string("-")) + "|" +
               rm->qryRosterResource->FieldByName("Display")->GetAsString();
    };
    const TRect smith = row("Smith, Anna"), jones = row("Jones, Bob");
    TRosterCanvas* canvas = chart->GetRosterCanvas();
    const int x = chart->DateTimeToX(At(1, 1, 20));
    clock.Advance(1000);
    Input::Press(resources, smith.Left + 20, (smith.Top + smith.Bottom) / 2);
    Input::Move(resources, smith.Left + 40, (smith.Top + smith.Bottom) / 2);
    // Passes over the row of Jones on the way, which is what would leave the wrong row current
    // after the drop.
    Input::Move(resources, jones.Left + 40, (jones.Top + jones.Bottom) / 2);
    Input::Move(canvas, x - 1, 300);
    Input::Move(canvas, x, 300);
    Input::Release(canvas, x, 300);
    EXPECT_EQ(highlighted(), "Smith, Anna|Smith, Anna");
    // The dropped slot is not saved yet, so it is found under id 0.
    ASSERT_NE(SlotById(0), nullptr);
    EXPECT_EQ(SlotById(0)->GetResources()->GetItem(0)->GetName(), "Smith, Anna");
}

TEST_F(RosterEditTest, TheResourcePressedInTheListIsTheOneDropped) {
    TqmDBGrid* resources = editor->dbgRosterResource;
    // Right after opening, the list's current row is "(none)"; Smith is pressed and dropped.
    DropResource(1, chart->DateTimeToX(At(1, 1, 20)), 300);
    // With the Truck current, Jones is pressed and dropped.
    ASSERT_TRUE(rm->qryRosterResource->Locate("idRosterResource", Variant(3), {}));
    // Moves the view three days on, so that 10:00 on 4 January is on the canvas for the second
    // drop.
    chart->SetDTBeginView(At(1, 4, 8));
    Input::ProcessMessages();
    DropResource(2, chart->DateTimeToX(At(1, 4, 10)), 300);
    // Both dropped slots still have id 0, so their begins decide the order of the first two lines.
    EXPECT_EQ(ChartLines(), (std::vector<std::string>{
                                "0 2024-01-01 20:00 2024-01-02 04:00 1:Smith, Anna 0: 0/0/0",
                                "0 2024-01-04 10:00 2024-01-04 18:00 2:Jones, Bob 0: 0/0/0",
                                "1 2024-01-01 08:00 2024-01-01 16:00 1:Smith, Anna 0: 1/1/0",
                                "2 2024-01-02 22:00 2024-01-03 06:00 2:Jones, Bob 3:Truck 0/0/1",
                                "3 2024-01-07 16:00 2024-01-08 00:00 0: 0: 0/0/0",
                            }));
    // A click makes its row current and gives the list the keys.
    chart->SetFocus();
    // Without this pause the click could count as the second half of a double click begun by the
    // drop's press.
    clock.Advance(1000);
    const TRect truck = resources->GetNodeRect(resources->GetAbsoluteNode(resources->GetAbsoluteCount() - 1));
    Input::Click(resources, truck.Left + 20, (truck.Top + truck.Bottom) / 2);
    EXPECT_TRUE(resources->Focused());
    EXPECT_EQ(rm->qryRosterResource->FieldByName("Display")->GetAsString(), "Truck");
    // A click without movement must leave no drag behind, or the next mouse move would carry on
    // with it.
    EXPECT_EQ(GetDragObject(), nullptr);
}

TEST_F(RosterEditTest, GridViewAndBackKeepEveryChartChange) {
    SlotById(1)->SetDTEnd(At(1, 1, 18));
    // The test sets the times directly and so marks the slot as changed itself; it does this after
    // each direct change it wants saved.
    SlotById(1)->SetIsChanged(true);
    TRosterSlot* fresh = chart->GetSlots()->Add();
    fresh->SetDTEnd(At(1, 5, 12));
    fresh->SetDTBegin(At(1, 5, 10));
    fresh->SetResource(0, "Truck", 3);
    fresh->SetIsChanged(true);
    ASSERT_TRUE(Run(editor->actViewGrid));
    EXPECT_FALSE(chart->GetVisible());
    EXPECT_TRUE(editor->dbg->GetVisible());
    // Going to the grid hands the slots over to the rows: the chart is emptied and the rows become
    // four, the three loaded ones plus the new slot.
    EXPECT_EQ(chart->GetSlots()->GetCount(), 0);
    EXPECT_EQ(SlotRowCount(), 4);
    // An edit in the grid reaches the chart too.
    ASSERT_TRUE(rm->qryRosterSlot->Locate("idRosterSlot", Variant(3), {}));
    // The row is left in edit state on purpose. Switching back to the chart has to take over a
    // value that was not posted yet.
    rm->qryRosterSlot->Edit();
    rm->qryRosterSlot->FieldByName("idResource_Rostered")->SetAsInteger(2);
    ASSERT_TRUE(Run(editor->actViewGraph));
    EXPECT_TRUE(chart->GetVisible());
    // The new slot already has id 4 here, before any Save: the way through the grid gave it a row
    // of its own. Slot 3 shows the resource set in the grid.
    EXPECT_EQ(ChartAsFileLines(), (std::vector<std::string>{
                                      "1 2024-01-01 08:00 2024-01-01 18:00 1 0 1/1/0",
                                      "2 2024-01-02 22:00 2024-01-03 06:00 2 3 0/0/1",
                                      "3 2024-01-07 16:00 2024-01-08 00:00 2 0 0/0/0",
                                      "4 2024-01-05 10:00 2024-01-05 12:00 3 0 0/0/0",
                                  }));
    ASSERT_TRUE(Run(editor->actFileSave));
    EXPECT_EQ(FileLines(1).size(), 4u);
}

TEST_F(RosterEditTest, ANewGridRowThatIsDroppedIsNeitherKeptNorSaved) {
    const std::vector<std::string> saved = FileLines(1);
    // Three ways to give up a row just inserted. Each must end in the same state, so one loop
    // checks them all, with the name of the way in the trace.
    const struct {
        const char* Way;
        std::function<void()> Drop;
    } ways[] = {
        {"Cancel", [this] { ASSERT_TRUE(Run(editor->actGridCancel)); }},
        {"Escape", [this] { Input::Key(VK_ESCAPE); }},
        {"Delete", [this] { ASSERT_TRUE(Run(editor->actGridDelete)); }},
    };
    ASSERT_TRUE(Run(editor->actViewGrid));
    for (const auto& way : ways) {
        SCOPED_TRACE(way.Way);
        ASSERT_TRUE(Run(editor->actGridInsert));
        ASSERT_EQ(rm->qryRosterSlot->GetState(), dsInsert);
        // The Escape key goes to the focused control, so the grid must have the focus before the
        // row is dropped.
        editor->dbg->SetFocus();
        way.Drop();
        Input::ProcessMessages();
        // Back in browse state with three rows and no change: the insertion must leave nothing
        // that would make closing ask or Save write.
        EXPECT_EQ(rm->qryRosterSlot->GetState(), dsBrowse);
        EXPECT_FALSE(editor->HasChanges());
        EXPECT_EQ(SlotRowCount(), 3);
    }
    EXPECT_TRUE(CloseEditor());
    EXPECT_TRUE(boxes.empty()) << boxes.front();
    EXPECT_TRUE(errors.empty()) << errors.front();
    EXPECT_EQ(FileLines(1), saved);
    // A new row given a value and left by moving to another row is kept, and saved.
    Open(1);
    ASSERT_TRUE(Run(editor->actViewGrid));
    ASSERT_TRUE(Run(editor->actGridInsert));
    rm->qryRosterSlot->FieldByName("idResource_Rostered")->SetAsInteger(2);
    // Moving to another row posts the inserted one, the same path a user takes by clicking
    // elsewhere in the grid.
    rm->qryRosterSlot->First();
    EXPECT_EQ(SlotRowCount(), 4);
    ASSERT_TRUE(Run(editor->actFileSave));
    EXPECT_EQ(FileLines(1).size(), 4u);
}

TEST_F(RosterEditTest, ClosingAsksAndNoLeavesTheFileAsItWas) {
    const std::vector<std::string> before = FileLines(1);
    SlotById(2)->SetDTBegin(At(1, 2, 20));
    SlotById(2)->SetIsChanged(true);
    // The reply given to the next message box. Cancel must keep the editor open with the change,
    // and No must let it close and drop the change.
    answer = mrCancel;
    EXPECT_FALSE(CloseEditor());
    EXPECT_EQ(boxes, (std::vector<std::string>{"Do you want to save changes ?"}));
    answer = mrNo;
    EXPECT_TRUE(CloseEditor());
    EXPECT_EQ(FileLines(1), before);
    // No discards the edits in the data module too, so nothing is left pending that a later save
    // could write.
    EXPECT_FALSE(rm->qryRosterSlot->GetUpdatesPending());
}

// Each failure leaves the file as it was and every edit pending; once its cause is gone, Save writes each
// edit once.
TEST_F(RosterEditTest, FailingSaveKeepsEveryEditAndSavingAgainWritesEachOnce) {
    // Owns the locking connection and lives outside the loop, so the connection made in Fail is
    // still there when Mend rolls it back.
    std::unique_ptr<TComponent, TObjectFree> lockOwner(new TComponent(nullptr));
    THdbc* locker = nullptr;
    // Fail brings about the cause after the edits were made, Error is how the message must begin,
    // and Mend removes the cause. Mend is null where nothing can be put right, as with a deleted
    // roster.
    struct Case {
        const char* Name;
        std::function<void()> Fail;
        std::string Error;
        std::function<void()> Mend;
    };
    const std::string changed = "The roster was changed or deleted by another program. Nothing was saved.";
    const Case cases[] = {
        {"header outside the type",
         [&] {
             // One day before the roster type begins on 2024-01-01, so the header fails the range
             // check.
             rm->qrySelect->Edit();
             rm->qrySelect->FieldByName("DateBegin")->SetAsDateTime(EncodeDate(2023, 12, 31));
         },
         "The roster's date range must fall within the date range of the roster type, which is between "
         "'2024-01-01 08:00' and '",
         [&] { rm->qrySelect->FieldByName("DateBegin")->SetAsDateTime(EncodeDate(2024, 1, 1)); }},
        {"slot changed by the other",
         [&] { OtherRuns("UPDATE RosterSlot SET TimeEnd = '17:00:00' WHERE idRosterSlot = 1"); }, changed,
         [&] { OtherRuns("UPDATE RosterSlot SET TimeEnd = '16:00:00' WHERE idRosterSlot = 1"); }},
        {"roster deleted by the other", [&] { OtherRuns("DELETE FROM Roster WHERE idRoster = 1"); }, changed,
         nullptr},
        {"file locked by the other",
         [&] {
             locker = Connect(lockOwner.get(), file);
             // The transaction stays open after Fail returns. The UPDATE matches no row and
             // changes nothing, yet makes this a writing transaction that blocks the editor's save
             // until Mend rolls it back.
             locker->StartTransact();
             Query(locker, "SELECT COUNT(*) FROM Roster");
             std::unique_ptr<THstmt, TObjectFree> statement(new THstmt(nullptr));
             statement->SethDbc(locker);
             statement->SetSQL("UPDATE Registry SET Value = 'x' WHERE 1 = 0");
             statement->Execute();
         },
         "", [&] { locker->Rollback(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Editor and module must release the old file before a new one takes its place. Each case
        // has its own file, so one failure cannot influence the next.
        editor.reset();
        rm.reset();
        UseNewFile(std::string(c.Name) + ".db");
        Open(1);
        SlotById(1)->SetDTBegin(At(1, 1, 10));
        SlotById(1)->SetIsChanged(true);
        TRosterSlot* fresh = chart->GetSlots()->Add();
        fresh->SetDTEnd(At(1, 5, 12));
        fresh->SetDTBegin(At(1, 5, 10));
        fresh->SetIsChanged(true);
        c.Fail();
        // Taken after Fail, so the other program's change is part of the picture and any
        // difference found later would come from the save itself.
        const std::vector<std::string> before = FileLines(1);
        const Rows header = Other("SELECT * FROM Roster ORDER BY idRoster");
        errors.clear();
        ASSERT_TRUE(Run(editor->actFileSave));
        // An ASSERT, because the next line reads errors[0].
        ASSERT_EQ(errors.size(), 1u);
        // Only as many characters as the case gives are compared, so a message may end in values
        // that the table does not spell out.
        EXPECT_EQ(errors[0].substr(0, c.Error.size()), c.Error);
        EXPECT_EQ(FileLines(1), before);
        EXPECT_EQ(Other("SELECT * FROM Roster ORDER BY idRoster"), header);
        EXPECT_TRUE(editor->HasChanges());
        // The edit must still be visible in the chart too: slot 1 begins at 10:00 there although
        // the file was not written.
        const std::vector<std::string> shown = ChartAsFileLines();
        EXPECT_NE(std::find(shown.begin(), shown.end(), "1 2024-01-01 10:00 2024-01-01 16:00 1 0 1/1/0"),
                  shown.end());
        if (!c.Mend) continue;
        c.Mend();
        errors.clear();
        ASSERT_TRUE(Run(editor->actFileSave));
        EXPECT_TRUE(errors.empty()) << errors.front();
        // The second save writes the changed begin and one new row. That row has id 4 and appears
        // once, so the failed attempt left neither a row nor a gap in the ids.
        EXPECT_EQ(FileLines(1), (std::vector<std::string>{
                                    "1 2024-01-01 10:00 2024-01-01 16:00 1 0 1/1/0",
                                    "2 2024-01-02 22:00 2024-01-03 06:00 2 3 0/0/1",
                                    "3 2024-01-07 16:00 2024-01-08 00:00 0 0 0/0/0",
                                    "4 2024-01-05 10:00 2024-01-05 12:00 0 0 0/0/0",
                                }));
        EXPECT_FALSE(editor->HasChanges());
    }
}

TEST_F(RosterEditTest, FullDiskAtSaveWritesNothingAndKeepsTheEdits) {
    SlotById(2)->SetDTBegin(At(1, 2, 21));
    SlotById(2)->SetIsChanged(true);
    // More rows than the file has room for.
    TRosterUpdateLock lock(*chart);
    for (int i = 0; i < 3000; ++i) {
        TRosterSlot* slot = chart->GetSlots()->Add();
        slot->SetDTEnd(At(1, 3, 12));
        slot->SetDTBegin(At(1, 3, 10));
        slot->SetResource(0, "Jones, Bob", 2);
        slot->SetIsChanged(true);
    }
    const std::vector<std::string> before = FileLines(1);
    // The current size becomes the limit below, so the file cannot grow by a single byte while
    // saving.
    const auto size = std::filesystem::file_size(file);
    std::string outcome = "saved";
    try {
        // The limit lasts as long as this object. Leaving the try block, also by an exception,
        // lifts it before the catch block runs, so the later save has room.
        const tavrolink::test::FileSizeLimit full(size);
        // Called directly and not through Run, because Run would turn the exception into a message
        // and its class could not be checked.
        editor->actFileSaveExecute();
    } catch (const Exception& error) {
        // Records the class of the error and whether the edits survived in one text, so that a
        // save that wrongly succeeds shows as "saved" in the comparison.
        outcome = std::string(error.ClassName()) + (editor->HasChanges() ? " kept" : " lost");
    }
    EXPECT_EQ(outcome, "EODBC kept");
    EXPECT_EQ(FileLines(1), before);
    // With room again, the same edits are saved once.
    ASSERT_TRUE(Run(editor->actFileSave));
    // The three original rows plus the 3000 new ones, each written once although the save ran
    // twice.
    EXPECT_EQ(FileLines(1).size(), 3003u);
}

TEST_F(RosterEditTest, YesOnClosingWithAFailingSaveKeepsTheEditorOpen) {
    SlotById(1)->SetDTBegin(At(1, 1, 10));
    SlotById(1)->SetIsChanged(true);
    // Changing the row behind the editor's back makes the save fail: slot 1 in the file no longer
    // has the values the editor loaded.
    OtherRuns("UPDATE RosterSlot SET TimeEnd = '17:00:00' WHERE idRosterSlot = 1");
    answer = mrYes;
    // Yes starts the save; as it fails, closing has to be refused, or the edits would be lost with
    // the window.
    EXPECT_FALSE(CloseEditor());
    EXPECT_EQ(errors, (std::vector<std::string>{
                          "The roster was changed or deleted by another program. Nothing was saved."}));
    EXPECT_TRUE(editor->HasChanges());
}

TEST_F(RosterEditTest, GridLayoutsAreKeptPerRosterType) {
    // The number in the key is the id of the roster type and not of the roster. That is why
    // rosters 1 and 2 share a layout.
    EXPECT_EQ(editor->GridLayoutKey(editor->dbg), "MRosterEdit\\1\\dbg");
    EXPECT_EQ(editor->GridLayoutKey(editor->dbgRosterResource), "MRosterEdit\\1\\dbgRosterResource");
    editor->dbg->ColumnByFieldName("Duration")->SetVisible(false);
    editor->dbgRosterResource->ColumnByFieldName("SubClass")->SetVisible(true);
    // Closing stores the layouts, so both column changes must be made before it.
    editor->Close();
    // Another roster of the same type shows the same layout; a roster of another type its own.
    Open(2);
    EXPECT_FALSE(editor->dbg->ColumnByFieldName("Duration")->GetVisible());
    EXPECT_TRUE(editor->dbgRosterResource->ColumnByFieldName("SubClass")->GetVisible());
    // Adds a second type and, below, a roster of that type. Open creates a new data module, which
    // then reads both.
    OtherRuns("INSERT INTO RosterType VALUES (2, NULL, 'Daily', 'Day', '2024-02-01', '08:00:00', NULL, NULL, "
              "480, 0, 'N', NULL, NULL, 'N')");
    OtherRuns(
        "INSERT INTO Roster VALUES (3, 2, NULL, '2024-02-01', '08:00:00', '2024-02-02', '08:00:00', 'N', "
        "NULL, NULL)");
    Open(3);
    // With the other type's id in the key no stored layout is found, so both columns are as they
    // were before the changes above.
    EXPECT_EQ(editor->GridLayoutKey(editor->dbg), "MRosterEdit\\2\\dbg");
    EXPECT_TRUE(editor->dbg->ColumnByFieldName("Duration")->GetVisible());
    EXPECT_FALSE(editor->dbgRosterResource->ColumnByFieldName("SubClass")->GetVisible());
}

TEST_F(RosterEditTest, ResourceUsedOnTheChartOrInUnsavedRowsIsNotDeleted) {
    // A person and a resource that no saved slot uses, so a refusal to delete it can only come
    // from the unsaved slot. Both are added before Open so that the new module lists them.
    OtherRuns(
        "INSERT INTO Person VALUES (3, 'Young', 'Cleo', NULL, 'P3', NULL, NULL, NULL, NULL, NULL, NULL)");
    OtherRuns("INSERT INTO RosterResource VALUES (4, 1, NULL, NULL, 3, NULL, NULL)");
    Open(2);
    TRosterSlot* slot = chart->GetSlots()->Add();
    slot->SetDTEnd(At(1, 9, 16));
    slot->SetDTBegin(At(1, 9, 8));
    slot->SetResource(0, "Young, Cleo", 4);
    slot->SetIsChanged(true);
    const std::string refusal = "You are not allowed to delete this resource while it is still in use.";
    // Clears both lists first, so each call shows just its own messages. The result of Run is not
    // needed: a refusal is seen in errors and a question in boxes.
    auto deleteCleo = [this] {
        errors.clear();
        boxes.clear();
        ASSERT_TRUE(rm->qryRosterResource->Locate("idRosterResource", Variant(4), {}));
        Run(editor->actResourceDelete);
    };
    deleteCleo();
    EXPECT_EQ(errors, (std::vector<std::string>{refusal}));
    // In the grid view the slot is an unsaved row.
    ASSERT_TRUE(Run(editor->actViewGrid));
    deleteCleo();
    EXPECT_EQ(errors, (std::vector<std::string>{refusal}));
    // The refusals must have left the row in the file.
    EXPECT_EQ(Other("SELECT COUNT(*) FROM RosterResource WHERE idRosterResource = 4"), (Rows{{"1"}}));
    // Without the row the resource goes, after its own confirmation.
    editor->actFileCancelExecute();
    deleteCleo();
    EXPECT_TRUE(errors.empty()) << errors.front();
    EXPECT_EQ(boxes, (std::vector<std::string>{"Are you sure you want to permanently delete this record ?"}));
    EXPECT_EQ(Other("SELECT COUNT(*) FROM RosterResource WHERE idRosterResource = 4"), (Rows{{"0"}}));
    EXPECT_FALSE(rm->qryRosterResource->Locate("idRosterResource", Variant(4), {}));
}

TEST_F(RosterEditTest, ValidateSavesUnsavedChangesFirstOrDoesNothing) {
    std::vector<std::string> shown;
    // Takes over the replies for this test: forms shown modally are noted by class and closed with
    // OK, while message boxes are noted by text and get the current answer.
    TModalResponderScope responder([&](TModalRequest& request) {
        if (request.Kind == mkShowModal) {
            shown.push_back(request.Subject->ClassName());
            return static_cast<int>(mrOk);
        }
        boxes.push_back(request.Text);
        return answer;
    });
    SlotById(1)->SetDTBegin(At(1, 1, 10));
    SlotById(1)->SetIsChanged(true);
    const std::string question = "Any changes you have made are about to be saved. Do you wish to continue ?";
    // No and Cancel must have the same effect: no validation window opens, and the file still has
    // the begin of 08:00.
    for (const int no : {mrNo, mrCancel}) {
        answer = no;
        ASSERT_TRUE(Run(editor->actRosterValidate));
        EXPECT_TRUE(shown.empty());
    }
    EXPECT_EQ(boxes, (std::vector<std::string>{question, question}));
    EXPECT_EQ(Other("SELECT TimeBegin FROM RosterSlot WHERE idRosterSlot = 1"), (Rows{{"08:00:00"}}));
    answer = mrYes;
    ASSERT_TRUE(Run(editor->actRosterValidate));
    // Yes saves before the validation window opens, so the validation works on the begin of 10:00.
    EXPECT_EQ(Other("SELECT TimeBegin FROM RosterSlot WHERE idRosterSlot = 1"), (Rows{{"10:00:00"}}));
    EXPECT_EQ(shown, (std::vector<std::string>{"TMRosterValidation"}));
    // Without changes it asks nothing.
    boxes.clear();
    ASSERT_TRUE(Run(editor->actRosterValidate));
    // The list was not cleared, so two entries mean that the window opened once more, this time
    // without a question.
    EXPECT_EQ(shown.size(), 2u);
    EXPECT_TRUE(boxes.empty()) << boxes.front();
}

TEST_F(RosterEditTest, ResourcesEditedAndInsertedFromTheEditorAppearInItsList) {
    // What the user does in the next dialog. It must be set before the action that opens the
    // dialog, because the responder calls it while the dialog is showing.
    std::function<void(TMRosterResourceEdit&)> drive;
    TModalResponderScope responder([&](TModalRequest& request) {
        if (request.Kind != mkShowModal) {
            boxes.push_back(request.Text);
            return answer;
        }
        auto* dialog = dynamic_cast<TMRosterResourceEdit*>(request.Subject);
        // Any other modal window is cancelled without driving it.
        if (!dialog) return static_cast<int>(mrCancel);
        Input::ProcessMessages();
        drive(*dialog);
        // Hands back the result the dialog's own buttons set, so a click on OK counts as OK and
        // one that the dialog refuses does not.
        return dialog->GetModalResult();
    });
    // Empties the field by going to its end and deleting backwards 20 times, enough for texts of
    // up to 20 characters, and then types the new text.
    auto typeInto = [](TWinControl* control, const std::string& text) {
        control->SetFocus();
        Input::KeyDown(VK_END);
        for (int i = 0; i < 20; ++i)
            Input::Key(VK_BACK);
        Input::Type(text);
    };
    // Five pixels from the left and half way down hits both a push button and the mark of a radio
    // button.
    auto click = [](TControl* control) { Input::Click(control, 5, control->GetHeight() / 2); };
    // The "(none)" row is no resource.
    ASSERT_TRUE(rm->qryRosterResource->Locate("Display", Variant("(none)"), {}));
    Run(editor->actResourceEdit);
    EXPECT_EQ(errors, (std::vector<std::string>{"Could not locate resource."}));
    errors.clear();
    ASSERT_TRUE(rm->qryRosterResource->Locate("idRosterResource", Variant(2), {}));
    drive = [&](TMRosterResourceEdit& dialog) {
        typeInto(dialog.edtNameFamily, "Jonas");
        click(dialog.btnOk);
    };
    Run(editor->actResourceEdit);
    // The resource dialog writes to the file itself, without a Save in the editor, and the list
    // shows the new name at once.
    EXPECT_EQ(Other("SELECT NameFamily FROM Person WHERE idPerson = 2"), (Rows{{"Jonas"}}));
    EXPECT_TRUE(rm->qryRosterResource->Locate("Display", Variant("Jonas, Bob"), {}));
    // A new resource is the current row of the list afterwards; the unsaved slot change is kept.
    SlotById(1)->SetDTBegin(At(1, 1, 10));
    SlotById(1)->SetIsChanged(true);
    ASSERT_TRUE(Run(editor->actViewGrid));
    drive = [&](TMRosterResourceEdit& dialog) {
        click(dialog.rdgSubClass->GetButtons(0));
        typeInto(dialog.edtNameFamily, "Young");
        click(dialog.btnOk);
    };
    Run(editor->actResourceInsert);
    EXPECT_TRUE(errors.empty()) << errors.front();
    // Compares the first five letters only, since the display text may go on after the family
    // name.
    EXPECT_EQ(rm->qryRosterResource->FieldByName("Display")->GetAsString().substr(0, 5), "Young");
    // Bringing the new resource into the list must not throw away slot rows that still wait to be
    // saved.
    EXPECT_TRUE(rm->qryRosterSlot->GetUpdatesPending());
    ASSERT_TRUE(Run(editor->actFileSave));
    EXPECT_EQ(Other("SELECT TimeBegin FROM RosterSlot WHERE idRosterSlot = 1"), (Rows{{"10:00:00"}}));
}

// Drops on either half of a slot, New given up in its dialog, Cut and Paste: after Save a new editor and
// the second program read what the chart showed, and every new row has an id of its own.
TEST_F(RosterEditTest, DropsOnSlotHalvesNewAndCutPasteAreSavedAsTheChartShowedThem) {
    std::vector<std::string> dialogs;
    TModalResponderScope responder([&](TModalRequest& request) {
        if (request.Kind != mkShowModal) {
            boxes.push_back(request.Text);
            return answer;
        }
        dialogs.push_back(request.Subject->ClassName());
        return static_cast<int>(mrCancel);
    });
    // The Truck onto the upper half of slot 1, Smith onto the lower half of slot 3.
    TRosterShape* first = chart->ShapeOf(SlotById(1));
    // Three pixels below the top is the upper half, which sets the rostered resource: slot 1
    // changes from 1 to 3.
    DropResource(3, first->GetLeft() + 30, first->GetTop() + 3);
    chart->SetDTBeginView(At(1, 7, 12));
    Input::ProcessMessages();
    TRosterShape* third = chart->ShapeOf(SlotById(3));
    // Four pixels above the bottom is the lower half, which sets the alternate resource: slot 3
    // goes from none to 1 and stays without a rostered one.
    DropResource(1, third->GetLeft() + 30, third->GetTop() + third->GetHeight() - 4);
    // New, then Cancel in its dialog: no slot is left.
    Run(static_cast<TAction*>(chart->GetSlotAction(rsaNew)));
    EXPECT_EQ(dialogs, (std::vector<std::string>{"TMRosterSlotEdit"}));
    ASSERT_EQ(chart->GetSlots()->GetCount(), 3);
    // Slot 2 cut and pasted back: its row goes, a new one comes with the same values.
    chart->DeselectAll();
    SlotById(2)->SetSelected(true);
    answer = mrYes;
    Run(static_cast<TAction*>(chart->GetSlotAction(rsaCut)));
    ASSERT_EQ(chart->GetSlots()->GetCount(), 2);
    Run(static_cast<TAction*>(chart->GetSlotAction(rsaPaste)));
    ASSERT_EQ(chart->GetSlots()->GetCount(), 3);
    // The pasted slot is a new row with id 4 that keeps the times, both resources and the reason
    // of slot 2, while row 2 is gone.
    ExpectSavedAsShown({
        "1 2024-01-01 08:00 2024-01-01 16:00 3 0 1/1/0",
        "3 2024-01-07 16:00 2024-01-08 00:00 0 1 0/0/0",
        "4 2024-01-02 22:00 2024-01-03 06:00 2 3 0/0/1",
    });
    // The next free id is 5, so just one id was used: the slot given up in its dialog took none.
    EXPECT_EQ(Other("SELECT NextTableId FROM TableId WHERE TableName = 'RosterSlot'"), (Rows{{"5"}}));
}

// The slot dialog, Replace and the preferences as the user reaches them from the chart; their changes are
// saved like any other.
TEST_F(RosterEditTest, SlotDialogReplaceAndPreferencesChangeTheChartAndReachTheFile) {
    // Must suit the dialog that the next action opens, since each version casts the form to the
    // class it expects. The list of dialogs checked further down confirms the order.
    std::function<void(TForm&)> drive;
    std::vector<std::string> dialogs;
    TModalResponderScope responder([&](TModalRequest& request) {
        if (request.Kind != mkShowModal) {
            boxes.push_back(request.Text);
            return answer;
        }
        auto* dialog = static_cast<TForm*>(request.Subject);
        dialogs.push_back(dialog->ClassName());
        // Keys go to the active window, so the dialog has to be activated before drive types into
        // it.
        Input::ActivateWindow(dialog);
        Input::ProcessMessages();
        if (drive) drive(*dialog);
        // The fixed mrCancel does not undo a click on OK: the dialogs apply their values in that
        // click, as the slot count of 4 after New shows.
        return static_cast<int>(mrCancel);
    });
    // Chooses by keyboard as a user would: Home goes to the first entry, then one Down for each
    // place, so the entry with index 2 takes two. The final check also catches a text that is not
    // in the list.
    const auto choose = [](TComboBox* combo, const std::string& text) {
        combo->SetFocus();
        Input::ProcessMessages();
        Input::Key(VK_HOME);
        for (int i = 0; i < combo->GetItems()->IndexOf(text); ++i)
            Input::Key(VK_DOWN);
        ASSERT_EQ(combo->GetItems()->GetStrings(combo->GetItemIndex()), text);
    };
    const auto ok = [](TButton* button) { Input::Click(button, 10, 10); };

    // New, a resource chosen, OK: a slot at the roster's begin with the default length.
    drive = [&](TForm& form) {
        auto& dialog = static_cast<TMRosterSlotEdit&>(form);
        choose(dialog.cmbResourceRostered, "Jones, Bob");
        ok(dialog.btnOk);
    };
    Run(static_cast<TAction*>(chart->GetSlotAction(rsaNew)));
    ASSERT_EQ(chart->GetSlots()->GetCount(), 4);
    // A double click on slot 2 shows its own values.
    std::string shownAlternate;
    drive = [&](TForm& form) {
        auto& dialog = static_cast<TMRosterSlotEdit&>(form);
        shownAlternate = dialog.cmbResourceStandIn->GetText();
        EXPECT_EQ(dialog.GetSlots(), (std::vector<TRosterSlot*>{SlotById(2)}));
    };
    chart->SetDTBeginView(At(1, 2, 20));
    Input::ProcessMessages();
    TRosterShape* shape = chart->ShapeOf(SlotById(2));
    clock.Advance(1000);
    // The view was moved and the messages processed before, so the shape's position is current;
    // the pause on the clock keeps earlier clicks out of this double click.
    Input::DoubleClick(chart->GetRosterCanvas(), shape->GetLeft() + 20, shape->GetTop() + 10);
    Input::ProcessMessages();
    EXPECT_EQ(shownAlternate, "Truck");
    // Every slot at once: the resources differ and stay each slot's own; the status is given to all.
    drive = [&](TForm& form) {
        auto& dialog = static_cast<TMRosterSlotEdit&>(form);
        EXPECT_EQ(dialog.GetSlots().size(), 4u);
        // The four slots have Smith, Jones, none and Jones, so the field is mixed. As it is left
        // alone, each slot must keep its own resource when OK is clicked.
        EXPECT_TRUE(dialog.IsMixed(dialog.cmbResourceRostered));
        choose(dialog.cmbResourceAllocationStatus, "Confirmed");
        ok(dialog.btnOk);
    };
    Run(static_cast<TAction*>(chart->GetSlotAction(rsaSelectAll)));
    Run(static_cast<TAction*>(chart->GetSlotAction(rsaProperties)));
    // Replace: Jones becomes the Truck wherever he is rostered.
    drive = [&](TForm& form) {
        auto& dialog = static_cast<TMRosterSlotReplace&>(form);
        // The check box makes the resource part of the replacement before the two values are
        // chosen.
        Input::Click(dialog.chkResource, 4, 4);
        choose(dialog.cmbResourceFrom, "Jones, Bob");
        choose(dialog.cmbResourceTo, "Truck");
        Input::Click(dialog.btnReplace, 10, 10);
    };
    ASSERT_TRUE(Run(editor->actSlotReplace));
    // Preferences: new slots half an hour long, on the chart and in the slot rows.
    drive = [&](TForm& form) {
        auto& dialog = static_cast<TMRosterEditPreferences&>(form);
        // Half an hour is 1/48 of a day, the unit date-time values count in.
        dialog.dtsDefaultSlotLength->SetDateTime(EncodeTime(0, 30, 0, 0));
        ok(dialog.btnOk);
    };
    ASSERT_TRUE(Run(editor->actFilePreferences));
    // The length is held by the data module for rows made in the grid and by the chart for slots
    // made there; both have to follow the dialog.
    EXPECT_EQ(rm->DefaultSlotLength, chart->GetDefaultSlotLength());
    chart->SetDTBeginView(At(1, 4, 6));
    Input::ProcessMessages();
    DropResource(1, chart->DateTimeToX(At(1, 4, 9)), 300);
    EXPECT_EQ(dialogs, (std::vector<std::string>{"TMRosterSlotEdit", "TMRosterSlotEdit", "TMRosterSlotEdit",
                                                 "TMRosterSlotReplace", "TMRosterEditPreferences"}));
    EXPECT_TRUE(errors.empty()) << errors.front();

    ASSERT_TRUE(Run(editor->actFileSave));
    EXPECT_TRUE(errors.empty()) << errors.front();
    // Jones was rostered in slots 2 and 4, so both now have 3; slot 2 already had the Truck as
    // alternate. The first four carry status 1 from the dialog for all slots, while slot 5 was
    // dropped later with the new length of half an hour.
    EXPECT_EQ(FileLines(1), (std::vector<std::string>{
                                "1 2024-01-01 08:00 2024-01-01 16:00 1 0 1/1/0",
                                "2 2024-01-02 22:00 2024-01-03 06:00 3 3 0/1/1",
                                "3 2024-01-07 16:00 2024-01-08 00:00 0 0 0/1/0",
                                "4 2024-01-01 08:00 2024-01-01 16:00 3 0 0/1/0",
                                "5 2024-01-04 09:00 2024-01-04 09:30 1 0 0/0/0",
                            }));
    EXPECT_EQ(FileLines(1), ChartAsFileLines());
}

// Slot text another program put on the clipboard: read whole, with what the roster does not know left
// out, or refused whole with the reason.
TEST_F(RosterEditTest, SlotTextFromAnotherProgramIsPastedWholeOrNotAtAll) {
    chart->DeselectAll();
    // LF line ends, quotes and UTF-8 in the names, ids of nothing.
    Clipboard()->SetAsText("RosterSlots\n2024-01-04 08:00\n2024-01-04 12:00\n2\nO'Brien, Zoë \"Z\"\n7\n8\n2\n"
                           "Somebody Else\n5\n2024-01-05 08:00\n2024-01-05 10:00\n3\nNot the Truck\n1\n1\n0\n"
                           "\n0\n");
    // After its first line the text has nine lines per slot: begin, end, rostered id and name,
    // allocation type, status, alternate id and name, reason. Type 7, status 8 and reason 5 of the
    // first slot are unknown here and become 0, while its resource 2 is kept.
    Run(static_cast<TAction*>(chart->GetSlotAction(rsaPaste)));
    EXPECT_TRUE(errors.empty()) << errors.front();
    ASSERT_EQ(chart->GetSlots()->GetCount(), 5);
    ASSERT_TRUE(Run(editor->actFileSave));
    EXPECT_EQ(FileLines(1), (std::vector<std::string>{
                                "1 2024-01-01 08:00 2024-01-01 16:00 1 0 1/1/0",
                                "2 2024-01-02 22:00 2024-01-03 06:00 2 3 0/0/1",
                                "3 2024-01-07 16:00 2024-01-08 00:00 0 0 0/0/0",
                                "4 2024-01-04 08:00 2024-01-04 12:00 2 2 0/0/0",
                                "5 2024-01-05 08:00 2024-01-05 10:00 3 0 1/1/0",
                            }));
    // The id decides and the name in the text is ignored: "Not the Truck" with id 3 is shown as
    // the Truck.
    EXPECT_EQ(ChartLines()[4], "5 2024-01-05 08:00 2024-01-05 10:00 3:Truck 0: 1/1/0");
    // Junk after the first line, or another file's text: nothing is pasted and the user is told why.
    for (const char* text :
         {"RosterSlots\r\njunk\r\n", "RosterSlots\n2024-01-04 08:00\n2024-01-04 12:00\nx\n"}) {
        SCOPED_TRACE(text);
        Clipboard()->SetAsText(text);
        errors.clear();
        Run(static_cast<TAction*>(chart->GetSlotAction(rsaPaste)));
        EXPECT_EQ(errors.size(), 1u);
        // Five slots as before and nothing to save: a text that turns out bad part of the way must
        // not leave the slots read up to there.
        EXPECT_EQ(chart->GetSlots()->GetCount(), 5);
        EXPECT_FALSE(editor->HasChanges());
    }
}

// Slots copied from one roster and pasted into another keep their resources, which get their rows on the
// chart; ids that are not in the database refuse the paste with a message.
TEST_F(RosterEditTest, SlotsPastedIntoAnotherRosterKeepTheirResources) {
    chart->SelectAll();
    Run(static_cast<TAction*>(chart->GetSlotAction(rsaCopy)));
    // Replaces editor and data module; the copied slots survive because they are on the clipboard.
    Open(2);
    ASSERT_EQ(chart->GetSlots()->GetCount(), 0);
    Run(static_cast<TAction*>(chart->GetSlotAction(rsaPaste)));
    EXPECT_TRUE(errors.empty()) << errors.front();
    // All three arrive as new slots with id 0, with their times, resources and reference values
    // unchanged.
    EXPECT_EQ(ChartLines(), (std::vector<std::string>{
                                "0 2024-01-01 08:00 2024-01-01 16:00 1:Smith, Anna 0: 1/1/0",
                                "0 2024-01-02 22:00 2024-01-03 06:00 2:Jones, Bob 3:Truck 0/0/1",
                                "0 2024-01-07 16:00 2024-01-08 00:00 0: 0: 0/0/0",
                            }));
    std::vector<std::string> rows;
    for (int row = 0; row < chart->GetResourceRows()->GetCount(); ++row)
        rows.push_back(chart->GetResourceRows()->GetStrings(row));
    // The chart has a row for no resource, then the rostered resources by name. The Truck has none
    // because it is used only as an alternate.
    EXPECT_EQ(rows, (std::vector<std::string>{"", "Jones, Bob", "Smith, Anna"}));
    ASSERT_TRUE(Run(editor->actFileSave));
    EXPECT_TRUE(errors.empty()) << errors.front();
    // A slot without a resource is stored as null and not as the 0 the chart uses.
    EXPECT_EQ(Other("SELECT idResource_Rostered, idResource_StandIn FROM RosterSlot WHERE idRoster = 2 "
                    "ORDER BY DateBegin"),
              (Rows{{"1", "<null>"}, {"2", "3"}, {"<null>", "<null>"}}));

    // A resource of another database: the user is told, nothing is pasted.
    Clipboard()->SetAsText(
        "RosterSlots\r\n2024-01-09 08:00\r\n2024-01-09 12:00\r\n1\r\nSmith, Anna\r\n0\r\n0\r\n"
        "99\r\nSomebody Else\r\n0\r\n");
    // Smith is a valid resource but the alternate 99 is not, and that alone refuses the whole
    // text.
    Run(static_cast<TAction*>(chart->GetSlotAction(rsaPaste)));
    EXPECT_EQ(errors, std::vector<std::string>{
                          "The slots use resources that are not in this database (99): nothing was pasted."});
    EXPECT_EQ(chart->GetSlots()->GetCount(), 3);
    EXPECT_FALSE(editor->HasChanges());
}

// A second program deletes what the open roster's rows refer to; Save says so, writes nothing, keeps
// every edit.
TEST_F(RosterEditTest, RowsDeletedByTheSecondProgramAreReportedAndNothingIsSaved) {
    const std::string roster = "The roster was changed or deleted by another program. Nothing was saved.";
    const std::string reference =
        "A resource or a reference value the roster uses was deleted by another program. Nothing was saved.";
    struct Case {
        const char* Name;
        const char* Delete;
        std::string Error;
    };
    // The first two take away the roster or its type and share a message. The third removes the
    // resource that the new slot below refers to.
    const Case cases[] = {
        {"the roster", "DELETE FROM Roster WHERE idRoster = 1", roster},
        {"its type", "DELETE FROM RosterType WHERE idRosterType = 1", roster},
        {"the resource of a new slot", "DELETE FROM RosterResource WHERE idRosterResource = 3", reference},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        editor.reset();
        rm.reset();
        UseNewFile(std::string(c.Name) + ".db");
        Open(1);
        // Only new rows: no old value to miss.
        TRosterSlot* fresh = chart->GetSlots()->Add();
        fresh->SetDTEnd(At(1, 5, 12));
        fresh->SetDTBegin(At(1, 5, 10));
        fresh->SetResource(0, "Truck", 3);
        fresh->SetIsChanged(true);
        OtherRuns(c.Delete);
        // Read after the deletion, so whatever it did to the slot rows is in both readings, and a
        // difference could only come from the failed save.
        const Rows before = Other("SELECT * FROM RosterSlot ORDER BY idRosterSlot");
        errors.clear();
        ASSERT_TRUE(Run(editor->actFileSave));
        EXPECT_EQ(errors, (std::vector<std::string>{c.Error}));
        EXPECT_EQ(Other("SELECT * FROM RosterSlot ORDER BY idRosterSlot"), before);
        EXPECT_TRUE(editor->HasChanges());
        // The three loaded slots and the new one are still on the chart, so the user can go on
        // from there.
        EXPECT_EQ(chart->GetSlots()->GetCount(), 4);
    }
}

// What the user set in one editor is where the next one starts: the panel's width, the chart's zoom and
// snap, and the maximized window, stored while it still showed.
TEST_F(RosterEditTest, TheNextEditorOpensAsTheUserLeftTheLastOne) {
    editor->pnlLeft->SetWidth(editor->pnlLeft->GetWidth() + 40);
    chart->SetZoomFactor(rzfMinute30);
    chart->SetMinutesSnapTo(10);
    editor->SetWindowState(wsMaximized);
    // Read after maximizing, so it is the width at the moment of closing that has to come back.
    const int panel = editor->pnlLeft->GetWidth();
    editor->Close();
    Input::ProcessMessages();
    // Open forces the normal window state, so the maximized state is checked in the stored value
    // and not on the next editor.
    EXPECT_EQ(TRegIniFile("\\Software\\Quenmarsh\\TavrolinkLite").ReadString("MRosterEdit", "ShowCmd", ""),
              "3"); // SW_SHOWMAXIMIZED
    Open(1);
    EXPECT_EQ(editor->pnlLeft->GetWidth(), panel);
    EXPECT_EQ(chart->GetZoomFactor(), rzfMinute30);
    EXPECT_EQ(chart->GetMinutesSnapTo(), 10);
}

// Settings in the registry that another program or an older version wrote: the editor works with the
// defaults instead.
TEST_F(RosterEditTest, StoredPreferencesTheEditorCannotUseFallBackToTheDefaults) {
    // The first three are texts as they stand in the registry; the last two are the values the
    // editor must work with.
    struct Case {
        const char* Snap;
        const char* Length;
        const char* Display1;
        int SnapUsed;
        double LengthUsed;
    };
    // Lengths are fractions of a day: 8 of 24 hours is one third.
    const double eightHours = 1.0 / 3;
    // The first case is usable and kept: 7 minutes, and 0.03125 of a day, which is 45 minutes. The
    // others fall back to 5 minutes and eight hours: text that is no number, zero, negative
    // values, and values beyond a day, as 1441 is one more than its 1440 minutes.
    for (const Case& c : {Case{"7", "0.03125", "diDuration", 7, 0.03125},
                          Case{"abc", "x", "diNothing", 5, eightHours}, Case{"0", "0", "99", 5, eightHours},
                          Case{"1441", "1.5", "-1", 5, eightHours}, Case{"-5", "-0.01", "", 5, eightHours}}) {
        SCOPED_TRACE(c.Snap);
        // The old editor goes before the settings are written, so nothing it stores on its way out
        // can replace them.
        editor.reset();
        {
            TRegIniFile registry("\\Software\\Quenmarsh\\TavrolinkLite");
            registry.WriteString("MRosterEdit", "rst_MinutesSnapTo", c.Snap);
            registry.WriteString("MRosterEdit", "rst_DefaultSlotLength", c.Length);
            registry.WriteString("MRosterEdit", "rst_Display1", c.Display1);
        }
        Open(1);
        EXPECT_EQ(chart->GetMinutesSnapTo(), c.SnapUsed);
        EXPECT_DOUBLE_EQ(chart->GetDefaultSlotLength(), c.LengthUsed);
        EXPECT_DOUBLE_EQ(rm->DefaultSlotLength, c.LengthUsed);
        // An unknown name or a number out of range must still give one of the known display
        // values; which one is left open.
        EXPECT_TRUE(chart->GetDisplay1() >= diNone && chart->GetDisplay1() <= diReason);
    }
}

// The roster list's way in: the editor shows modally on the current roster with its status active.
TEST_F(RosterEditTest, ShowRosterEditOpensTheCurrentRosterWithItsStatusActive) {
    // ShowRosterEdit creates an editor of its own. The data module is kept and still stands on
    // roster 1, where Open put it.
    editor.reset();
    std::vector<std::string> shown;
    TModalResponderScope responder([&](TModalRequest& request) {
        if (request.Kind != mkShowModal) {
            boxes.push_back(request.Text);
            return answer;
        }
        // The form is examined here, while it shows; the responder's return ends the modal loop.
        auto* opened = static_cast<TMRosterEdit*>(request.Subject);
        shown.push_back(opened->GetActiveControl() ? opened->GetActiveControl()->GetName() : "");
        shown.push_back(std::to_string(opened->rst->GetSlots()->GetCount()));
        return static_cast<int>(mrCancel);
    });
    ShowRosterEdit(rm.get());
    EXPECT_EQ(shown, (std::vector<std::string>{"lcmRosterStatus", "3"}));
    EXPECT_TRUE(errors.empty()) << errors.front();
}

// Each underlined letter of the header's labels takes the keyboard to its field (Alt+E is the Edit menu's).
TEST_F(RosterEditTest, TheHeaderLabelsLettersFocusTheirFields) {
    editor.reset();
    std::vector<std::string> focused;
    TModalResponderScope responder([&](TModalRequest& request) {
        if (request.Kind != mkShowModal) {
            boxes.push_back(request.Text);
            return answer;
        }
        auto* opened = static_cast<TMRosterEdit*>(request.Subject);
        // One editor serves all the letters, so each key must take the focus away from the field
        // the previous one reached.
        for (const WORD letter : {'B', 'N', 'T', 'S', 'L', 'V'}) {
            Input::Key(letter, {ssAlt});
            focused.push_back(std::string(1, static_cast<char>(letter)) + " " +
                              (opened->GetActiveControl() ? opened->GetActiveControl()->GetName() : ""));
        }
        return static_cast<int>(mrCancel);
    });
    ShowRosterEdit(rm.get());
    EXPECT_EQ(focused,
              (std::vector<std::string>{"B dtsDateBegin", "N dtsDateEnd", "T lcmRosterType",
                                        "S lcmRosterStatus", "L dbcLimitHours", "V dbgRosterResource"}));
    EXPECT_TRUE(errors.empty()) << errors.front();
}

// The tool bars sit side by side with a picture per button from the application's images (the chart's
// actions at the editor's indexes), the menus show the same pictures, the chart's pop-up keeps the
// chart's captions, F1 opens the editor's page, and the view buttons switch the views.
TEST_F(RosterEditTest, ToolBarsAndMenusShowTheirPicturesAndTheButtonsSwitchTheViews) {
    // The pictures are the main window's.
    editor.reset();
    std::unique_ptr<TMMain, TObjectFree> mainWindow(new TMMain(nullptr));
    // The editor takes its pictures from the main window through this global, so it must be set
    // before Open creates the editor.
    MMain = mainWindow.get();
    Open(1);
    TToolBar* bars[] = {editor->tlbFile, editor->tlbView, editor->tlbGraph, editor->tlbAlign};
    // Equal tops put the bars in one line. The second check asks for a left edge at or beyond the
    // previous bar's right edge, so they do not overlap.
    for (int i = 1; i < 4; ++i) {
        EXPECT_EQ(bars[i]->GetTop(), bars[0]->GetTop());
        EXPECT_GT(bars[i]->GetLeft(), bars[i - 1]->GetLeft() + bars[i - 1]->GetWidth() - 1);
    }
    const auto slot = [this](TRosterSlotAction kind) -> TBasicAction* { return chart->GetSlotAction(kind); };
    struct Bar {
        TToolBar* bar;
        std::vector<std::pair<TBasicAction*, int>> buttons; // action and image; none: a separator
    };
    // Lists each bar from left to right, separators included, so a button that is moved, added or
    // dropped fails here and not only a wrong picture.
    const Bar expected[] = {
        {editor->tlbGraph,
         {{slot(rsaNew), 30},
          {slot(rsaProperties), 31},
          {nullptr, -1},
          {slot(rsaCut), 32},
          {slot(rsaCopy), 33},
          {slot(rsaPaste), 34},
          {slot(rsaDelete), 35},
          {nullptr, -1},
          {slot(rsaSelectAll), 36},
          {slot(rsaDeselectAll), 37},
          {nullptr, -1},
          {editor->actSlotReplace, 38}}},
        {editor->tlbAlign,
         {{slot(rsaAlignAll), 26},
          {slot(rsaAlignBegin), 27},
          {slot(rsaAlignDuration), 28},
          {slot(rsaAlignEnd), 29}}},
        {editor->tlbView,
         {{editor->actViewGraph, 25},
          {editor->actViewGrid, 24},
          {nullptr, -1},
          {editor->actViewZoomIn, 22},
          {editor->actViewZoomOut, 23},
          {editor->actViewGotoBegin, 43},
          {editor->actViewGotoEnd, 44},
          {editor->actViewGraphLimitHoursCollapse, 39},
          {editor->actViewGridColumns, 40}}},
    };
    // Holds the pixels of each button as one value. Two buttons that look the same would merge
    // into one entry.
    std::set<std::vector<TColor>> pictures;
    int buttons = 0;
    for (const Bar& bar : expected) {
        SCOPED_TRACE(bar.bar->GetName());
        ASSERT_EQ(bar.bar->GetButtonCount(), static_cast<int>(bar.buttons.size()));
        EXPECT_FALSE(bar.bar->GetShowCaptions());
        std::unique_ptr<TBitmap, TObjectFree> shown(new TBitmap);
        // The bar is drawn once into a bitmap, and each button's picture is cut from it by the
        // button's position within the bar.
        Input::Snapshot(bar.bar, shown.get());
        for (int i = 0; i < bar.bar->GetButtonCount(); ++i) {
            TToolButton* button = bar.bar->GetButtons(i);
            const auto& [action, image] = bar.buttons[static_cast<std::size_t>(i)];
            EXPECT_EQ(button->GetAction(), action) << i;
            if (!action) continue;
            EXPECT_EQ(button->GetImageIndex(), image) << i;
            std::vector<TColor> picture;
            for (int y = 0; y < button->GetHeight(); ++y)
                for (int x = 0; x < button->GetWidth(); ++x)
                    picture.push_back(
                        shown->GetCanvas()->GetPixels(button->GetLeft() + x, button->GetTop() + y));
            pictures.insert(picture);
            ++buttons;
        }
    }
    // Every button shows a picture of its own (disabled ones greyed, still distinct).
    EXPECT_EQ(static_cast<int>(pictures.size()), buttons);

    // The Edit menu's items carry the same pictures and their own captions for the selection.
    const std::pair<const char*, int> items[] = {
        {"mniSlotNew", 30},       {"mniSlotEdit", 31},        {"mniSlotCut", 32},
        {"mniSlotCopy", 33},      {"mniSlotPaste", 34},       {"mniSlotDelete", 35},
        {"mniSlotSelectAll", 36}, {"mniSlotSelectNone", 37},  {"mniSlotAlignAll", 26},
        {"mniSlotAlignLeft", 27}, {"mniSlotAlignMiddle", 28}, {"mniSlotAlignRight", 29},
        {"mniSlotReplace", 38}};
    // The menu items are found by component name, so renaming one in the editor breaks this check.
    for (const auto& [name, image] : items) {
        auto* item = dynamic_cast<TMenuItem*>(editor->FindComponent(name));
        ASSERT_NE(item, nullptr) << name;
        EXPECT_EQ(item->GetImageIndex(), image) << name;
    }
    // The menu says "Select &All" where the chart's own pop-up says "&Select All": sharing the
    // actions must not carry one caption over to the other.
    EXPECT_EQ(static_cast<TMenuItem*>(editor->FindComponent("mniSlotSelectAll"))->GetCaption(),
              "Select &All");
    EXPECT_EQ(static_cast<TMenuItem*>(editor->FindComponent("mniSlotSelectNone"))->GetCaption(),
              "Select &None");
    std::vector<std::string> popup;
    TMenuItem* popupItems = chart->GetRosterPopupMenu()->GetItems();
    for (int i = 0; i < popupItems->GetCount(); ++i)
        popup.push_back(popupItems->GetItems(i)->GetCaption());
    EXPECT_EQ(popup,
              (std::vector<std::string>{"&Properties", "&New", "-", "&Cut", "&Copy", "&Paste", "&Delete", "-",
                                        "Align &All", "Align &Begin", "Align &Duration", "Align &End", "-",
                                        "&Select All", "&Deselect All", "-", "&Replace.."}));
    tavrolink::test::SaveScreenshot(editor.get(), TAVROLINK_SCREENSHOTS, "roster-editor");

    // F1 opens the editor's own page.
    Application->SetHelpFile(TAVROLINK_HELP_FILE);
    // The key goes to the focused control, here the chart within the editor, and must still lead
    // to the editor's page.
    chart->SetFocus();
    Input::Key(VK_F1);
    EXPECT_EQ(Application->GetHelpViewerPage(), "HowREOverview.html");
    Application->CloseHelpViewer();

    // Positions 0 and 1 of the view bar are the chart and the grid button, in the order checked
    // above.
    TToolButton* grid = editor->tlbView->GetButtons(1);
    TToolButton* graph = editor->tlbView->GetButtons(0);
    Input::Click(grid, grid->GetWidth() / 2, 8);
    Input::ProcessMessages();
    EXPECT_TRUE(editor->dbg->GetVisible());
    EXPECT_FALSE(chart->GetVisible());
    // The align actions work on the chart's slots, so their bar is hidden while the grid shows and
    // comes back with the chart.
    EXPECT_FALSE(editor->tlbAlign->GetVisible());
    Input::Click(graph, graph->GetWidth() / 2, 8);
    Input::ProcessMessages();
    EXPECT_TRUE(chart->GetVisible());
    EXPECT_TRUE(editor->tlbAlign->GetVisible());
    EXPECT_EQ(chart->GetSlots()->GetCount(), 3);
    // The editor uses the pictures of the main window, which is local to this test and ends with
    // it, so the editor must go first and not wait for the fixture's destructor.
    editor.reset();
}

// The list of available resources shows no scroll bar while its rows fit, also once a row is dragged or
// clicked.
TEST_F(RosterEditTest, TheResourceListScrollsOnlyWhenItsRowsDoNotFit) {
    TqmDBGrid* resources = editor->dbgRosterResource;
    // Reads the two scroll bar bits from the window style, so 0 means that neither bar is shown.
    auto bars = [&] { return GetWindowLong(resources->GetHandle(), GWL_STYLE) & (WS_VSCROLL | WS_HSCROLL); };
    EXPECT_EQ(bars(), 0);
    DropResource(1, chart->DateTimeToX(At(1, 1, 20)), 300);
    const TRect truck = resources->GetNodeRect(resources->GetAbsoluteNode(resources->GetAbsoluteCount() - 1));
    clock.Advance(1000);
    Input::Click(resources, truck.Left + 20, (truck.Top + truck.Bottom) / 2);
    EXPECT_EQ(bars(), 0);
    // Too low for its rows, it scrolls.
    editor->pnlProperties->SetHeight(editor->pnlLeft->GetClientHeight() -
                                     4 * resources->GetDefaultRowHeight());
    Input::ProcessMessages();
    // Only the vertical bar is required here, so the horizontal bit is masked out.
    EXPECT_EQ(bars() & WS_VSCROLL, WS_VSCROLL);
}

// The slot grid shows no vertical scroll bar while its rows fit; too low for them, it scrolls.
TEST_F(RosterEditTest, TheSlotGridScrollsOnlyWhenItsRowsDoNotFit) {
    ASSERT_TRUE(Run(editor->actViewGrid));
    TqmDBGrid* grid = editor->dbg;
    // Processes waiting messages first, so that a change of height has reached the grid before its
    // style is read.
    auto scrolls = [grid] {
        Input::ProcessMessages();
        return (GetWindowLong(grid->GetHandle(), GWL_STYLE) & WS_VSCROLL) != 0;
    };
    EXPECT_FALSE(scrolls());
    ASSERT_EQ(SlotRowCount(), 3);
    TqmTreeListDrawInfo info;
    grid->CalcAreaRects(info);
    // Shrinks the window by the height of the node area less two rows: with an area of 400 and
    // rows of 20 it loses 360, which leaves 40 for three rows.
    editor->SetHeight(editor->GetHeight() - info.Nodes.Height() + 2 * grid->GetDefaultRowHeight());
    grid->CalcAreaRects(info);
    // Makes sure the three rows really do not fit now; otherwise a missing scroll bar would be
    // correct and the last check would prove nothing.
    ASSERT_LT(info.Nodes.Height(), 3 * grid->GetDefaultRowHeight());
    EXPECT_TRUE(scrolls());
}

} // namespace
} // namespace app_test
