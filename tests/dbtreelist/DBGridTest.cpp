// The data-aware grid over an in-memory dataset: plain grid mode holds one node per whole row and
// follows the dataset, load-all mode and grouping build group rows with their summaries and
// footers, the keyboard appends, cancels and deletes, and edits reach the field.
#include "DBGridFixture.h"
#include "platform/forms/WinApi.h"
#include "platform/graphics/Bitmap.h"
#include "platform/registry/IniFiles.h"
#include "platform/stdctrls/Dialogs.h"
#include "tests/support/TempFolder.h"

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <utility>

namespace {

// Answers every modal request with result and counts the requests.
struct Answer {
    int result;
    int asked = 0;
    // Holds the text of the latest request only; a further request overwrites it.
    std::string text;
};

} // namespace

TEST_F(DBGridTest, PlainModeHoldsTheWholeRowsAndFollowsTheDataSet) {
    Fill(NumberedStaff(40));
    Connect();
    ASSERT_TRUE(grid->IsPlainGridMode());
    TqmTreeListDrawInfo info;
    grid->CalcAreaRects(info);
    // Integer division drops a row cut off at the bottom, so the expected count is of whole rows
    // only.
    const int rows = info.Nodes.Height() / grid->GetDefaultRowHeight();
    EXPECT_EQ(grid->GetCount(), rows);
    EXPECT_EQ(grid->GetNodeString(grid->GetItem(2), Column("ID")->GetIndex()), "3");

    // From record 1 this lands on ID rows + 4, past the last row loaded, so the grid has to shift
    // its window of nodes to show the record.
    data->MoveBy(rows + 3);
    Input::ProcessMessages();
    EXPECT_EQ(Current("ID"), std::to_string(rows + 4));
    ASSERT_TRUE(grid->GetFocusedNode());
    // Compares the text of the focused node with the dataset's record. A focus on a node still
    // holding an older record would pass the check for a focused node above but not this one.
    EXPECT_EQ(grid->GetNodeString(grid->GetFocusedNode(), Column("ID")->GetIndex()), Current("ID"));
    grid->SetFocus();
    Input::Key(VK_UP);
    EXPECT_EQ(Current("ID"), std::to_string(rows + 3));
    // Ctrl+Home has to bring back both the dataset and the window: record 1 is current and its
    // node is the top one again.
    Input::Key(VK_HOME, {ssCtrl});
    EXPECT_EQ(Current("ID"), "1");
    EXPECT_EQ(grid->GetFocusedNode(), grid->GetItem(0));
}

// Moves of the focus by rows reach past the rows shown: in plain grid mode the next row down is the
// next record.
TEST_F(DBGridTest, PlainModeTabWithRowSelectMovesToTheRecordPastTheRowsShown) {
    Fill(NumberedStaff(40));
    grid->SetOptions(grid->GetOptions() + egoRowSelect + egoTabs);
    Connect();
    const int rows = grid->GetCount();
    grid->SetFocus();
    // Goes from record 1 to ID rows, the last row shown. The assertion below makes sure of the
    // start, since a Tab from a higher row would not need to scroll.
    data->MoveBy(rows - 1);
    Input::ProcessMessages();
    ASSERT_EQ(grid->GetFocusedNode(), grid->GetItem(rows - 1));
    Input::Key(VK_TAB);
    EXPECT_EQ(Current("ID"), std::to_string(rows + 1));
    EXPECT_EQ(grid->GetNodeString(grid->GetFocusedNode(), Column("ID")->GetIndex()), Current("ID"));
    // After the Tab the current ID is rows + 1; going back rows - 1 records gives ID 2. The window
    // has moved on by one record, so ID 2 is its top row and record 1 lies just above it.
    data->MoveBy(-(rows - 1));
    Input::ProcessMessages();
    ASSERT_EQ(grid->GetFocusedNode(), grid->GetItem(0));
    Input::Key(VK_TAB, {ssShift});
    EXPECT_EQ(Current("ID"), "1");
}

// A row dragged onto the last row shown, or the top one, scrolls the dataset on until its end: the
// rows of a plain grid end where the dataset does, not where the window does.
TEST_F(DBGridTest, PlainModeDragScrollsTheDataSetToItsEnds) {
    Fill(NumberedStaff(60));
    Connect();
    grid->SetDragMode(dmAutomatic);
    // Accepts every target, so that the drag is never refused and only the scrolling is under
    // test.
    grid->OnDragOver = [](TObject*, TObject*, int, int, TDragState, bool& accept) { accept = true; };
    const int rows = grid->GetCount();
    // The middle of a row, asked from the grid on each call, so that a press or move does not land
    // on the border between two rows.
    const auto rowY = [this](int row) {
        const TRect cell = grid->GetCellRect(grid->GetItem(row), 1);
        return (cell.Top + cell.Bottom) / 2;
    };
    Input::Press(grid, 100, rowY(1), mbLeft);
    // A short move with the button held comes before the jump to the last row, so that the drag
    // begins on the row pressed.
    Input::Move(grid, 100, rowY(1) + 8, {ssLeft});
    Input::Move(grid, 100, rowY(rows - 1), {ssLeft});
    ASSERT_EQ(grid->GetState(), tsNodeDrag);
    // Reaching the last row already makes its record current, before the clock has moved; the
    // ticks are counted from here.
    EXPECT_EQ(Current("ID"), std::to_string(rows));
    // Five ticks of 100 ms and half a tick more: the time ends between the fifth and the sixth, so
    // the count does not depend on which side of a boundary the clock stops.
    clock.Advance(100 * 5 + 50);
    EXPECT_EQ(Current("ID"), std::to_string(rows + 5)) << "one record a tick";
    // Sixty more ticks are more than the records left, so the scrolling has to stop at ID 60 by
    // itself.
    clock.Advance(100 * 60);
    EXPECT_EQ(Current("ID"), "60");
    EXPECT_TRUE(data->GetEof());
    // At the top row the dataset goes back the same way.
    Input::Move(grid, 100, rowY(0), {ssLeft});
    // At the end the window shows the last rows records, so its top row is ID 60 - rows + 1. With
    // 10 rows that is 51, and three ticks back give 48.
    clock.Advance(100 * 3 + 50);
    EXPECT_EQ(Current("ID"), std::to_string(60 - rows + 1 - 3));
    Input::Release(grid, 100, rowY(0));
}

// An empty dataset shows no row in plain grid mode: the node the grid keeps for it is neither drawn (no
// highlight, no indicator) nor hit; a row inserted shows as the first row.
TEST_F(DBGridTest, PlainModeShowsNoRowForAnEmptyDataSet) {
    // Nothing is filled in before Connect, so the dataset is empty. The indicator is turned on
    // because it is one of the two places where the kept node could show.
    grid->SetOptions(grid->GetOptions() + egoIndicator + egoEditing);
    Connect();
    ASSERT_TRUE(grid->IsPlainGridMode());
    grid->SetFocus();
    Input::ProcessMessages();
    TqmTreeListDrawInfo info;
    grid->CalcAreaRects(info);
    const int y = info.Nodes.Top + grid->GetDefaultRowHeight() / 2;
    TqmTreeListHitInfo hit;
    grid->CalcHitInfo(Point(info.Nodes.Left + 20, y), hit);
    EXPECT_EQ(hit.Node, nullptr);
    std::unique_ptr<TBitmap, TObjectFree> shot(new TBitmap);
    Input::Snapshot(grid, shot.get());
    // One point lies at the left edge, where the indicator is, the other among the cells. With the
    // grid focused, a highlight or an indicator drawn there would differ from the grid's own
    // colour.
    for (int x : {info.Client.Left + 4, info.Nodes.Left + 20})
        EXPECT_EQ(ColorToRGB(shot->GetCanvas()->GetPixels(x, y)), ColorToRGB(grid->GetColor())) << x;

    // The row is inserted but not posted; that is enough for the grid to show it and to hit it at
    // the same point as before.
    data->Append();
    Input::ProcessMessages();
    grid->CalcHitInfo(Point(info.Nodes.Left + 20, y), hit);
    EXPECT_EQ(hit.Node, grid->GetItem(0));
    // Drops the unposted row, so that the test does not end in the middle of an insert.
    data->Cancel();
}

// In plain grid mode the wheel moves the record: a notch one record, a smooth wheel's finer deltas in
// proportion.
TEST_F(DBGridTest, PlainModeWheelMovesTheRecordByItsDelta) {
    Fill(NumberedStaff(40));
    Connect();
    ASSERT_TRUE(grid->IsPlainGridMode());
    grid->SetFocus();
    const int y = grid->GetNodeRect(grid->GetItem(1)).Top + 3;
    // A notch is 120. The two deltas of -60 add up to one notch, so the first leaves ID 4 and the
    // second gives 5. The -40 is then left over, and turning the other way discards it: 80 + 40
    // makes a whole notch back to 4. Had the -40 been kept, the sum would be 80 and the record
    // would stay at 5. The order of the turns therefore matters.
    const struct {
        int Delta;
        const char* Id;
    } turns[] = {{-120, "2"}, {-360, "5"}, {120, "4"}, {-60, "4"},
                 {-60, "5"},  {-40, "5"},  {80, "5"},  {40, "4"}};
    for (const auto& turn : turns) {
        Input::Wheel(grid, 100, y, turn.Delta);
        EXPECT_EQ(Current("ID"), turn.Id) << "after a delta of " << turn.Delta;
    }
    ASSERT_TRUE(grid->GetFocusedNode());
    EXPECT_EQ(grid->GetNodeString(grid->GetFocusedNode(), Column("ID")->GetIndex()), "4");
}

// The plain grid's vertical bar shows only while the records do not all fit in whole rows: none for
// fewer records or exactly as many, also at the last record; with one more, the records plus a page.
TEST_F(DBGridTest, PlainModeScrollsOnlyWhenTheRecordsDoNotFit) {
    // Connects before any record exists; each case below then refills the dataset under a
    // connected grid, so the bar has to follow the change both ways.
    Connect();
    ASSERT_TRUE(grid->IsPlainGridMode());
    TqmTreeListDrawInfo info;
    grid->CalcAreaRects(info);
    const int rows = info.Nodes.Height() / grid->GetDefaultRowHeight();
    const struct {
        int Records;
        bool Scrolls;
    } cases[] = {{3, false}, {rows, false}, {rows + 1, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Records);
        data->ClearRecords();
        Fill(NumberedStaff(c.Records));
        // Each case is checked at the record the fill leaves current and again at the last one,
        // since a bar worked out from the position alone could appear at the end.
        for (bool last : {false, true}) {
            if (last) data->Last();
            Input::ProcessMessages();
            // Windows keeps WS_VSCROLL in the window's style while the vertical bar is shown, so
            // the style tells whether there is one.
            const bool shown = (GetWindowLong(grid->GetHandle(), GWL_STYLE) & WS_VSCROLL) != 0;
            EXPECT_EQ(shown, c.Scrolls);
            if (!c.Scrolls) continue;
            TScrollInfo bar;
            // The mask chooses the fields that GetScrollInfo fills in; without it nMax and nPage
            // would not be read.
            bar.fMask = SIF_RANGE | SIF_PAGE;
            GetScrollInfo(grid->GetHandle(), SB_VERT, bar);
            // Windows lets the thumb go as far as nMax - nPage + 1. With 10 rows and 11 records
            // nMax is 20, and 20 - 10 + 1 = 11, the number of records.
            EXPECT_EQ(bar.nMax, c.Records + rows - 1);
            EXPECT_EQ(static_cast<int>(bar.nPage), rows);
        }
    }
}

// Freeing the grid lets its link go without a reload: a handler set by a form that is going too
// must not hear of one.
TEST_F(DBGridTest, AGridBeingFreedReloadsNothing) {
    Fill(staff);
    Connect();
    grid->AddGroupColumn(Column("Team"));
    int reloads = 0;
    // Set after the grouping, whose own reload would otherwise be counted. The counter is a local
    // that outlives the Free below, so a late call would still be seen.
    grid->OnReloadGroupList = [&](TObject*) { ++reloads; };
    grid->Free();
    EXPECT_EQ(reloads, 0);
}
TEST_F(DBGridTest, DownAtTheEndAppendsAndUpCancels) {
    Fill(staff);
    // Appending from the keyboard is an option; it is set here before the Down key is tried.
    grid->SetOptions(grid->GetOptions() + egoCanAppend);
    Connect();
    grid->SetFocus();
    data->Last();
    Input::ProcessMessages();
    // No record follows the last one, so Down starts an insert instead of a move.
    Input::Key(VK_DOWN);
    EXPECT_EQ(data->GetState(), dsInsert);
    EXPECT_EQ(grid->GetIndicatorKind(grid->GetFocusedNode(), false), 3);
    // Nothing was typed into the new row, so Up cancels it: the count is still 6 and the record
    // current before the insert is current again.
    Input::Key(VK_UP);
    EXPECT_EQ(data->GetState(), dsBrowse);
    EXPECT_EQ(data->GetRecordCount(), 6);
    EXPECT_EQ(Current(), "Fay");
}

TEST_F(DBGridTest, OnKeyDownRunsOncePerKey) {
    Fill(staff);
    Connect();
    int calls = 0;
    grid->OnKeyDown = [&](TObject*, WORD&, TShiftState) { ++calls; };
    grid->SetFocus();
    // Two different keys, each counted once; a handler run twice for a key would bring the count
    // above 2.
    Input::Key(VK_DOWN);
    Input::Key(VK_RIGHT);
    EXPECT_EQ(calls, 2);
}

TEST_F(DBGridTest, GroupingLoadsEveryRecordUnderSortedGroupRows) {
    Fill(staff);
    Connect();
    // Setting the index alone groups the rows: the grid leaves plain mode and the column is hidden
    // from the rows, as its value now stands in the group rows.
    Column("Team")->SetGroupIndex(0);
    EXPECT_FALSE(grid->IsPlainGridMode());
    EXPECT_EQ(grid->GetGroupColumnCount(), 1);
    EXPECT_FALSE(Column("Team")->GetVisible());
    // Nulls make one group, first; then ascending.
    EXPECT_EQ(Shown(), "[Team :  ]|[Team : Blue ]|[Team : Red ]");
    // Descending order turns the whole list over, the group of Nulls included, which now comes
    // last.
    Column("Team")->SetSorted(csDown);
    grid->ReloadNodes();
    EXPECT_EQ(Shown(), "[Team : Red ]|[Team : Blue ]|[Team :  ]");
    // An index of -1 takes the column out of the grouping. As it was the last group column, the
    // grid returns to plain mode and the column to view.
    Column("Team")->SetGroupIndex(-1);
    EXPECT_TRUE(grid->IsPlainGridMode());
    EXPECT_TRUE(Column("Team")->GetVisible());
}

// A loaded row keeps each cell's text and value, whatever their length, Nulls included; a record edited
// after the load shows its new texts and values, the other rows theirs.
TEST_F(DBGridTest, LoadedRowsHoldEveryTextAndValueAndFollowAnEdit) {
    // The rows mix a long name, an empty one and a Null team; no row gives a Start, so that column
    // is Null throughout and its three empty texts leave just the two separators.
    Fill({{1, "Bartholomew-Ellingto", "Blue", 8, 10.50},
          {2, "", nullptr, 6, 12.00},
          {3, "Cid", "Red", 4, 9.25}});
    grid->SetOptions(grid->GetOptions() + egoLoadAllRecords);
    Connect();
    ASSERT_EQ(grid->GetCount(), 3);
    EXPECT_EQ(Shown("Name"), "Bartholomew-Ellingto||Cid");
    EXPECT_EQ(Shown("Team"), "Blue||Red");
    EXPECT_EQ(Shown("Hours"), "8|6|4");
    EXPECT_EQ(Shown("Start"), "||");
    TqmTreeListNode* second = grid->GetAbsoluteNode(1);
    // An empty text and a Null look the same in the cell, so the value is asked too.
    EXPECT_TRUE(VarIsNull(grid->GetCellValue(second, Column("Team")->GetIndex())));
    EXPECT_TRUE(VarIsNull(grid->GetCellValue(second, Column("Start")->GetIndex())));
    EXPECT_EQ(grid->GetCellValue(second, Column("Hours")->GetIndex()).AsInteger(), 6);

    ASSERT_TRUE(data->Locate("ID", Variant(2), {}));
    data->Edit();
    // The new texts are of other lengths than the old, two of them replace empty ones, and Start
    // goes from Null to a date; the neighbouring rows must not change with them.
    data->FieldByName("Name")->SetAsString("Zebedee Longer-Named");
    data->FieldByName("Team")->SetAsString("Green");
    data->FieldByName("Hours")->SetAsInteger(60);
    data->FieldByName("Start")->SetAsDateTime(EncodeDate(2026, 12, 13));
    data->Post();
    Input::ProcessMessages();
    EXPECT_EQ(Shown("Name"), "Bartholomew-Ellingto|Zebedee Longer-Named|Cid");
    EXPECT_EQ(Shown("Team"), "Blue|Green|Red");
    EXPECT_EQ(Shown("Hours"), "8|60|4");
    EXPECT_EQ(Shown("Start"), "|" + DateToStr(EncodeDate(2026, 12, 13)) + "|");
    // Fetched again after the post instead of using the earlier pointer, as the test does not rely
    // on the node outliving the update.
    second = grid->GetAbsoluteNode(1);
    EXPECT_EQ(grid->GetCellValue(second, Column("Hours")->GetIndex()).AsInteger(), 60);
    EXPECT_EQ(grid->GetCellValue(second, Column("Start")->GetIndex()).AsDouble(), EncodeDate(2026, 12, 13));
}

TEST_F(DBGridTest, GroupSummariesAndFooters) {
    Fill(staff);
    Connect();
    TqmDBTreeListColumn* team = Column("Team");
    // The column's own summary, a sum of another field, stands in the group row in round brackets;
    // the items of the summary group follow it in the square brackets set below.
    team->SetSummaryType(cstSum);
    team->SetSummaryField("Rate");
    Column("Hours")->SetSummaryFooterType(cstSum);
    Column("Rate")->SetSummaryFooterType(cstAvg);
    Column("Name")->SetSummaryFooterType(cstCount);
    TqmDBGridSummaryGroup* group = grid->GetSummaryGroups()->Add();
    group->SetName("Hours");
    group->SetBeginSummaryText("[");
    group->SetEndSummaryText("]");
    TqmDBGridSummaryItem* count = group->GetSummaryItems()->Add();
    count->SetSummaryType(cstCount);
    TqmDBGridSummaryItem* maxHours = group->GetSummaryItems()->Add();
    maxHours->SetSummaryType(cstMax);
    maxHours->SetSummaryField("Hours");
    // This item names a column, so its result goes to the group footer under that column and not
    // into the group row: the texts expected below hold COUNT and MAX but no MIN.
    TqmDBGridSummaryItem* underHours = group->GetSummaryItems()->Add();
    underHours->SetSummaryType(cstMin);
    underHours->SetColumnName(Column("Hours")->GetName());
    // Links the column to the summary group by the group's name, which here is spelled like a
    // column's.
    team->SetSummaryGroupName("Hours");
    grid->AddGroupColumn(team);
    EXPECT_EQ(Shown(), "[Team :  (SUM=9.25) [(COUNT=1), (MAX=4.00)]]|"
                       "[Team : Blue (SUM=31.50) [(COUNT=3), (MAX=8.00)]]|"
                       "[Team : Red (SUM=20.75) [(COUNT=2), (MAX=6.00)]]");
    EXPECT_EQ(grid->GetFooterText(nullptr, Column("Hours")->GetIndex(), -1), "33.00");
    // The three groups' rates add up to 9.25 + 31.50 + 20.75 = 61.50, and over 6 records that
    // makes 10.25. The sum and count footers show the bare number, the average its AVG= prefix.
    EXPECT_EQ(grid->GetFooterText(nullptr, Column("Rate")->GetIndex(), -1), "AVG=10.25");
    EXPECT_EQ(grid->GetFooterText(nullptr, Column("Name")->GetIndex(), -1), "6");
    // The group footer under the Hours column: the smallest hours of the group.
    EXPECT_TRUE(grid->HasLevelFooter(0));
    // The group without a team comes first, so Blue is item 1. Its footer has a cell under Hours,
    // where an item was placed, but none under Rate, whose average belongs to the grid's footer
    // only.
    TqmTreeListNode* blue = grid->GetItem(1);
    EXPECT_TRUE(grid->IsExistRowFooterCell(blue, Column("Hours")->GetIndex(), 0));
    EXPECT_FALSE(grid->IsExistRowFooterCell(blue, Column("Rate")->GetIndex(), 0));
    // The footer is asked for through a record of the group, with the level of the group it
    // belongs to.
    EXPECT_EQ(grid->GetFooterText(blue->GetItem(0), Column("Hours")->GetIndex(), 0), "MIN=3.00");
}

TEST_F(DBGridTest, NestedGroupingBracketsRegroupOnce) {
    Fill(staff);
    Connect();
    int reloads = 0;
    grid->OnReloadGroupList = [&](TObject*) { ++reloads; };
    grid->BeginGrouping();
    grid->BeginGrouping();
    grid->AddGroupColumn(Column("Team"));
    // Closes only the inner bracket. The outer one is still open, so the column added inside has
    // not regrouped the rows yet.
    grid->EndGrouping();
    EXPECT_EQ(reloads, 0);
    grid->AddGroupColumn(Column("Hours"));
    // Closing the outer bracket does one reload for both columns.
    grid->EndGrouping();
    EXPECT_EQ(reloads, 1);
    // The child of a team's row is at level 1, below the group row at level 0.
    EXPECT_EQ(grid->GetItem(1)->GetItem(0)->GetLevel(), 1);
}

// A change that throws, through the column's group index or as a whole, lets go of the grouping
// lock: the next group column regroups the rows at once.
TEST_F(DBGridTest, AGroupingChangeThatThrowsLetsGoOfTheLock) {
    Fill(staff);
    Connect();
    // Two ways into the same change: through the column's property, and through ChangeGrouping
    // with the whole change as a function. Each takes the lock, so each must let go of it when the
    // handler throws.
    const std::pair<const char*, std::function<void()>> changes[] = {
        {"group index", [&] { Column("Team")->SetGroupIndex(0); }},
        {"whole change", [&] { grid->ChangeGrouping([&] { grid->AddGroupColumn(Column("Team")); }); }},
    };
    for (const auto& [what, change] : changes) {
        SCOPED_TRACE(what);
        grid->OnAddGroupColumn = [](TObject*, TqmDBTreeListColumn*, bool&) {
            throw std::runtime_error("refused");
        };
        EXPECT_THROW(change(), std::runtime_error);
        grid->OnAddGroupColumn = nullptr;
        // The refused column must not stay in the list of group columns either.
        EXPECT_EQ(grid->GetGroupColumnCount(), 0);
        grid->AddGroupColumn(Column("Hours"));
        ASSERT_GT(grid->GetCount(), 0);
        // With the lock still held, the rows would stay flat and the first one would have no
        // children.
        ASSERT_GT(grid->GetItem(0)->GetCount(), 0);
        EXPECT_EQ(grid->GetItem(0)->GetItem(0)->GetLevel(), 1);
        // Ungroups again, which also has to take effect at once, and leaves the next case a flat
        // grid to start from.
        grid->ClearGroupColumns();
        EXPECT_EQ(grid->GetItem(0)->GetCount(), 0);
    }
}

TEST_F(DBGridTest, GroupPanelGeometry) {
    Fill(staff);
    Connect();
    grid->SetShowGroupPanel(true);
    // Lets the panel finish sliding, so that its height below is the final one.
    clock.Advance(400);
    const int h = grid->GetHeaderRowHeight();
    // Each further button sits half a header lower. With h = 20, three columns need 20 + 16 + 2 *
    // 10 = 56 and an empty panel 20 - 10 + 16 = 26. The division is a whole one, so an odd h must
    // be halved before it is multiplied.
    EXPECT_EQ(grid->CalcGroupPanelHeight(3), h + 16 + 2 * (h / 2));
    EXPECT_EQ(grid->CalcGroupPanelHeight(0), h - h / 2 + 16);
    EXPECT_EQ(grid->GetGroupPanelHeight(), h - h / 2 + 16);
    grid->AddGroupColumn(Column("Team"));
    grid->AddGroupColumn(Column("Hours"));
    const TRect second = grid->GetGroupButtonRect(1);
    EXPECT_EQ(second.Left, 112);
    EXPECT_EQ(second.Top, 8 + h / 2);
    // A point right of both buttons gives index 2, one past the last, so a column dropped there is
    // added at the end; a point at the left edge gives 0, before the first.
    EXPECT_EQ(grid->GetGroupDropIndex(Point(500, 10)), 2);
    EXPECT_EQ(grid->GetGroupDropIndex(Point(10, 10)), 0);
}

TEST_F(DBGridTest, CtrlDeleteAsksAndDeletesOnlyOnOk) {
    Fill(staff);
    Connect();
    grid->SetFocus();
    // Moves to the second record, Bob, whose absence is checked at the end.
    data->MoveBy(1);
    Input::ProcessMessages();
    Answer answer{IDCANCEL, 0, ""};
    {
        // Catches the answer by reference, so changing its result between the two keys changes the
        // reply without a new responder.
        TModalResponderScope responder([&](TModalRequest& request) {
            ++answer.asked;
            answer.text = request.Text;
            return answer.result == IDCANCEL ? mrCancel : mrOk;
        });
        Input::Key(VK_DELETE, {ssCtrl});
        EXPECT_EQ(answer.asked, 1);
        EXPECT_EQ(answer.text, "Delete record?");
        EXPECT_EQ(data->GetRecordCount(), 6);
        answer.result = IDOK;
        Input::Key(VK_DELETE, {ssCtrl});
    }
    EXPECT_EQ(data->GetRecordCount(), 5);
    EXPECT_FALSE(data->Locate("Name", "Bob", {}));
}

TEST_F(DBGridTest, CtrlDeleteOnAGroupRowDeletesNothing) {
    Fill(staff);
    Connect();
    grid->AddGroupColumn(Column("Team"));
    grid->SetFocus();
    // Item 1 is a group row, which stands for several records and not for one that could be
    // deleted.
    grid->GetItem(1)->SetFocused(true);
    int asked = 0;
    TModalResponderScope responder([&](TModalRequest&) {
        // The reply would be OK, so a request made by mistake would also delete a record and show
        // in both checks.
        ++asked;
        return mrOk;
    });
    Input::Key(VK_DELETE, {ssCtrl});
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(data->GetRecordCount(), 6);
}

TEST_F(DBGridTest, FocusingARowInLoadAllModeMovesTheDataSet) {
    Fill(staff);
    grid->SetOptions(grid->GetOptions() + egoLoadAllRecords);
    Connect();
    EXPECT_EQ(grid->GetCount(), 6);
    grid->GetItem(4)->SetFocused(true);
    EXPECT_EQ(Current(), "Eve");
    // The other direction: a move of the dataset takes the grid's focus with it.
    data->First();
    Input::ProcessMessages();
    EXPECT_EQ(grid->GetFocusedNode(), grid->GetItem(0));
    // A record moved elsewhere (stale positions) is still found by its key.
    data->Locate("ID", 3, {});
    // Leaves IDs 1, 2, 4, 5 and 6, so Eve moves up from item 4 to item 3 and the positions of all
    // the records after the deleted one shift by one.
    data->Delete();
    Input::ProcessMessages();
    grid->GetItem(3)->SetFocused(true);
    EXPECT_EQ(Current(), "Eve");
}

TEST_F(DBGridTest, SortsGroupsBySummaryAndRecordsByColumn) {
    Fill(staff);
    Connect();
    TqmDBTreeListColumn* team = Column("Team");
    team->SetSummaryType(cstSum);
    team->SetSummaryField("Hours");
    // The groups are ordered by their sums and not by the team names; turning the column's sort to
    // descending then puts the largest sum first.
    team->SetSortBySummary(true);
    grid->AddGroupColumn(team);
    team->SetSorted(csDown);
    // Blue 18 hours, Red 11, no team 4.
    EXPECT_EQ(Shown(), "[Team : Blue (SUM=18.00) ]|[Team : Red (SUM=11.00) ]|[Team :  (SUM=4.00) ]");
    // Sorts the records inside each group and leaves the order of the groups alone. Only the first
    // group is opened, so only its names appear.
    Column("Name")->SetSorted(csDown);
    grid->GetItem(0)->SetExpanded(true);
    EXPECT_EQ(Shown(),
              "[Team : Blue (SUM=18.00) ]|Fay|Dee|Ann|[Team : Red (SUM=11.00) ]|[Team :  (SUM=4.00) ]");
    // A reload keeps both orders and the open group.
    grid->ReloadNodes();
    EXPECT_EQ(Shown(),
              "[Team : Blue (SUM=18.00) ]|Fay|Dee|Ann|[Team : Red (SUM=11.00) ]|[Team :  (SUM=4.00) ]");
}

TEST_F(DBGridTest, HeadersDragIntoThePanelAndButtonsOut) {
    Fill(staff);
    Connect();
    grid->SetShowGroupPanel(true);
    // The panel pushes the headers down while it slides, so the layout is read only once it has
    // come to rest.
    clock.Advance(400);
    Input::ProcessMessages();
    ASSERT_FALSE(grid->IsPanelSliding());
    TqmTreeListDrawInfo info;
    grid->CalcDrawInfo(info);
    const int team = Column("Team")->GetIndex();
    // Looks the header up by its column's index, as its place in the list of headers need not be
    // the same.
    const auto header = std::find_if(info.Headers.begin(), info.Headers.end(),
                                     [&](const TqmTreeListDrawHeader& h) { return h.Index == team; });
    ASSERT_NE(header, info.Headers.end());
    const TPoint from = Point(header->Rect.Left + 10, header->Rect.Top + 5);
    const TPoint panel = Point(info.GroupPanel.Left + 30, info.GroupPanel.Top + 10);
    Input::Press(grid, from.X, from.Y);
    // A short move with the button held starts the drag before the jump into the panel.
    Input::Move(grid, from.X + 10, from.Y + 10, {ssLeft});
    Input::Move(grid, panel.X, panel.Y, {ssLeft});
    Input::Release(grid, panel.X, panel.Y);
    ASSERT_EQ(grid->GetGroupColumnCount(), 1);
    EXPECT_EQ(grid->GetGroupColumn(0), Column("Team"));
    EXPECT_FALSE(Column("Team")->GetVisible());

    // A click on its button turns the sort over; dragging it onto the rows ungroups it.
    grid->CalcDrawInfo(info);
    TRect button = grid->GetGroupButtonRect(0);
    // The button's rectangle is relative to the panel, while the mouse works in the grid's
    // coordinates.
    OffsetRect(button, info.GroupPanel.Left, info.GroupPanel.Top);
    Input::Click(grid, button.Left + 20, button.Top + 5);
    EXPECT_EQ(Column("Team")->GetSorted(), csDown);
    Input::Press(grid, button.Left + 20, button.Top + 5);
    Input::Move(grid, button.Left + 30, button.Top + 15, {ssLeft});
    Input::Move(grid, 150, info.Nodes.Top + 40, {ssLeft});
    Input::Release(grid, 150, info.Nodes.Top + 40);
    EXPECT_EQ(grid->GetGroupColumnCount(), 0);
    EXPECT_TRUE(Column("Team")->GetVisible());
    EXPECT_TRUE(grid->IsPlainGridMode());
}

TEST_F(DBGridTest, ThePanelSlidesOnTheClockAndIsDoneBy400Ms) {
    Fill(staff);
    Connect();
    grid->SetShowGroupPanel(true);
    const int full = grid->CalcGroupPanelHeight(0);
    // The slide starts with the call itself, before the clock moves, and the height is still short
    // of the full one.
    EXPECT_TRUE(grid->IsPanelSliding());
    EXPECT_LT(grid->GetGroupPanelHeight(), full);
    clock.Advance(30);
    const int early = grid->GetGroupPanelHeight();
    EXPECT_GT(early, 0);
    EXPECT_LT(early, full);
    // 30 + 370 makes the 400 ms by which the slide must be over.
    clock.Advance(370);
    EXPECT_FALSE(grid->IsPanelSliding());
    EXPECT_EQ(grid->GetGroupPanelHeight(), full);
    grid->SetShowGroupPanel(false);
    clock.Advance(400);
    EXPECT_EQ(grid->GetGroupPanelHeight(), 0);
}

TEST_F(DBGridTest, GroupingAndPanelsSurviveTheRegistryAndIniFiles) {
    Fill(staff);
    Connect();
    tavrolink::test::TempFolder folder;
    const std::string iniFile = (folder.Path() / "layout.ini").string();
    // A store under test, with the calls that write and read it; both go through the same checks.
    struct Case {
        const char* store;
        std::function<void()> save, load;
    };
    const Case cases[] = {
        {"registry", [&] { grid->SaveToRegistry("\\Software\\Test\\Grid"); },
         [&] { grid->LoadFromRegistry("\\Software\\Test\\Grid"); }},
        {"ini file", [&] { grid->SaveToIniFile(iniFile); }, [&] { grid->LoadFromIniFile(iniFile); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.store);
        grid->BeginGrouping();
        // Hours goes in first, so that the load has to restore the order of grouping and not just
        // the set of columns.
        grid->AddGroupColumn(Column("Hours"));
        grid->AddGroupColumn(Column("Team"));
        grid->EndGrouping();
        grid->SetShowGroupPanel(true);
        grid->SetShowNewItemRow(true);
        grid->SetShowRowFooter(true);
        grid->SetShowSummaryFooter(true);
        c.save();
        // Turns every setting back after the save, so that only the load can bring them up again.
        grid->ClearGroupColumns();
        grid->SetShowGroupPanel(false);
        grid->SetShowNewItemRow(false);
        grid->SetShowRowFooter(false);
        grid->SetShowSummaryFooter(false);
        c.load();
        ASSERT_EQ(grid->GetGroupColumnCount(), 2);
        EXPECT_EQ(grid->GetGroupColumn(0), Column("Hours"));
        EXPECT_EQ(grid->GetGroupColumn(1), Column("Team"));
        EXPECT_TRUE(grid->GetShowGroupPanel());
        EXPECT_TRUE(grid->GetShowNewItemRow());
        EXPECT_TRUE(grid->GetShowRowFooter());
        EXPECT_TRUE(grid->GetShowSummaryFooter());
        // Ungroups so that the next store does not start with the columns already grouped.
        grid->ClearGroupColumns();
    }
}

TEST_F(DBGridTest, StoredGroupIndexesOutOfRange) {
    Fill(staff);
    Connect();
    tavrolink::test::TempFolder folder;
    const std::string iniFile = (folder.Path() / "layout.ini").string();
    // Sets the section under which the grid writes, so that the keys changed by hand below are the
    // ones it reads back.
    grid->SetIniSectionName("Grid");
    grid->AddGroupColumn(Column("Hours"));
    grid->SaveToIniFile(iniFile);
    {
        // The block ends the life of this file object before the grid loads from the same file.
        TIniFile file(iniFile);
        // Team was not grouped when the layout was saved and now gets an index far past the end;
        // Hours, saved as the only group column, gets a negative one.
        file.WriteInteger("Grid\\Columns\\" + Column("Team")->GetName(), "GroupIndex", 1000);
        file.WriteInteger("Grid\\Columns\\" + Column("Hours")->GetName(), "GroupIndex", -5);
    }
    grid->LoadFromIniFile(iniFile);
    // -5 is ignored (Hours stays grouped); 1000 groups Team last.
    ASSERT_EQ(grid->GetGroupColumnCount(), 2);
    EXPECT_EQ(grid->GetGroupColumn(0), Column("Hours"));
    EXPECT_EQ(grid->GetGroupColumn(1), Column("Team"));
}
