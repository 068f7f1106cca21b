// Partial load mode of the data-aware grid: a window of records around the current one, sized by
// the rows on screen, that follows the dataset and grows as the rows scroll towards its ends, keeps
// its selected records in rows through a reload, shows a record reached by a jump at the edge it
// came from, and can take every record.
#include "DBGridFixture.h"

namespace {

std::vector<StaffRow> Many(int count) {
    std::vector<StaffRow> rows;
    for (int i = 1; i <= count; ++i)
        rows.push_back({i, "P" + std::to_string(i), "T", i % 9, 1.0});
    return rows;
}

} // namespace

TEST_F(DBGridTest, PartialWindowsAreFivePagesOrTheBufferCount) {
    Fill(Many(400));
    grid->SetPartialLoad(true);
    Connect();
    ASSERT_TRUE(grid->IsPartialLoadMode());
    ASSERT_FALSE(grid->IsPlainGridMode());
    struct Case {
        int height;
        int bufferCount;
    };
    for (const Case c : {Case{320, 100}, Case{900, 100}, Case{900, 300}}) {
        form->SetBounds(0, 0, 520, c.height);
        grid->SetPartialLoadBufferCount(c.bufferCount);
        Input::ProcessMessages();
        TqmTreeListDrawInfo info;
        grid->CalcAreaRects(info);
        const int rows = info.Nodes.Height() / grid->GetDefaultRowHeight();
        const int expected = std::max(5 * (rows + 1), c.bufferCount);
        EXPECT_EQ(grid->GetRecordWindowSize(), expected) << c.height << " " << c.bufferCount;
        data->First();
        grid->RefreshNodes();
        Input::ProcessMessages();
        EXPECT_EQ(grid->GetCount(), expected) << "from the first record the window reaches forward";
        EXPECT_TRUE(grid->IsFirstRecordLoaded());
        EXPECT_FALSE(grid->IsLastRecordLoaded());
    }
}

TEST_F(DBGridTest, PartialWindowFollowsTheDataSetAndGrowsWhileScrolling) {
    Fill(Many(400));
    grid->SetPartialLoad(true);
    grid->SetOptions(grid->GetOptions() + egoCanAppend);
    Connect();
    const int window = grid->GetRecordWindowSize();
    auto focusedId = [this] {
        return grid->GetFocusedNode() ? grid->GetNodeString(grid->GetFocusedNode(), Column("ID")->GetIndex())
                                      : std::string("none");
    };
    // A jump far away loads a window around the record, reaching neither end.
    data->MoveBy(250);
    Input::ProcessMessages();
    EXPECT_EQ(focusedId(), "251");
    EXPECT_FALSE(grid->IsFirstRecordLoaded());
    EXPECT_FALSE(grid->IsLastRecordLoaded());
    EXPECT_LE(grid->GetCount(), window);
    EXPECT_FALSE(grid->IsLoadAllRecords());

    // Moving down row by row past the window's end grows it; the dataset follows each row.
    grid->SetFocus();
    const int before = grid->GetCount();
    for (int i = 0; i < window; ++i)
        Input::Key(VK_DOWN);
    EXPECT_EQ(Current("ID"), std::to_string(251 + window));
    EXPECT_EQ(focusedId(), Current("ID"));
    EXPECT_GT(grid->GetCount(), before);
    EXPECT_EQ(data->GetRecordCount(), 400) << "nothing appended inside the dataset";

    // At the real end Down appends, and Up on the untouched record cancels it.
    data->Last();
    Input::ProcessMessages();
    EXPECT_TRUE(grid->IsLastRecordLoaded());
    EXPECT_EQ(focusedId(), "400");
    Input::Key(VK_DOWN);
    EXPECT_EQ(data->GetState(), dsInsert);
    Input::Key(VK_UP);
    EXPECT_EQ(data->GetState(), dsBrowse);
    EXPECT_EQ(data->GetRecordCount(), 400);
}

TEST_F(DBGridTest, ASmallDataSetFitsOneWindowThatHoldsEveryRecord) {
    Fill(Many(30));
    grid->SetPartialLoad(true);
    Connect();
    data->MoveBy(12);
    Input::ProcessMessages();
    EXPECT_EQ(grid->GetCount(), 30);
    EXPECT_TRUE(grid->IsLoadAllRecords());
    // Turning the mode off goes back to one node per whole row.
    grid->SetPartialLoad(false);
    Input::ProcessMessages();
    EXPECT_TRUE(grid->IsPlainGridMode());
    EXPECT_LT(grid->GetCount(), 30);
    EXPECT_EQ(Current("ID"), "13");
}

namespace {

int Id(TqmDBGrid* grid, TqmTreeListNode* node) {
    return std::stoi(grid->GetNodeString(node, grid->ColumnByFieldName("ID")->GetIndex()));
}

} // namespace

// A range longer than a window stays in rows through a reload, which keeps the rows before the
// record where they are; the range's anchor is found again, so Shift+Up takes one record off.
TEST_F(DBGridTest, PartialReloadsKeepEverySelectedRecordInARow) {
    Fill(Many(400));
    grid->SetPartialLoad(true);
    grid->SetOptions(grid->GetOptions() + egoMultiSelect);
    Connect();
    grid->SetFocus();
    ASSERT_TRUE(data->Locate("ID", 200, {}));
    Input::ProcessMessages();
    const int window = grid->GetRecordWindowSize();
    while (data->FieldByName("ID")->GetAsInteger() < 200 + window)
        Input::Key(VK_NEXT, {ssShift});
    const int reached = data->FieldByName("ID")->GetAsInteger();
    ASSERT_EQ(grid->GetSelectedCount(), reached - 200 + 1);
    for (bool reload : {false, true}) {
        SCOPED_TRACE(reload ? "after a reload" : "as selected");
        if (reload) {
            const int focusedRow = grid->GetFocusedNodeAbsoluteIndex() - grid->GetTopIndex();
            grid->RefreshNodes();
            Input::ProcessMessages();
            EXPECT_EQ(grid->GetFocusedNodeAbsoluteIndex() - grid->GetTopIndex(), focusedRow);
        }
        ASSERT_EQ(grid->GetSelectedCount(), reached - 200 + 1);
        for (int i = 0; i < grid->GetSelectedCount(); ++i) {
            TqmTreeListNode* node = grid->GetSelectedNode(i);
            ASSERT_TRUE(node) << i;
            EXPECT_TRUE(grid->IsNodeSelected(node));
            EXPECT_EQ(Id(grid, node), 200 + i);
        }
        ASSERT_TRUE(grid->GetSelectionAnchor());
        EXPECT_EQ(Id(grid, grid->GetSelectionAnchor()), 200);
    }
    Input::Key(VK_UP, {ssShift});
    EXPECT_EQ(data->FieldByName("ID")->GetAsInteger(), reached - 1);
    EXPECT_EQ(grid->GetSelectedCount(), reached - 200);
}

// A jump out of the window loads one around the record: forwards the record shows on the last row,
// backwards on the first.
TEST_F(DBGridTest, APartialJumpShowsTheRecordAtTheEdgeItCameFrom) {
    Fill(Many(400));
    grid->SetPartialLoad(true);
    Connect();
    ASSERT_TRUE(data->Locate("ID", 100, {}));
    Input::ProcessMessages();
    TqmTreeListDrawInfo info;
    grid->CalcAreaRects(info);
    const int rows = info.Nodes.Height() / grid->GetDefaultRowHeight();
    data->MoveBy(200);
    Input::ProcessMessages();
    ASSERT_EQ(Id(grid, grid->GetFocusedNode()), 300);
    EXPECT_EQ(grid->GetFocusedNodeAbsoluteIndex() - grid->GetTopIndex(), rows - 1);
    data->MoveBy(-150);
    Input::ProcessMessages();
    ASSERT_EQ(Id(grid, grid->GetFocusedNode()), 150);
    EXPECT_EQ(grid->GetFocusedNodeAbsoluteIndex(), grid->GetTopIndex());
}

// A window loaded around a record near the first one runs on past half a window after it, so that
// it still holds a whole window of records.
TEST_F(DBGridTest, APartialWindowNearTheFirstRecordStillHoldsAWholeWindow) {
    Fill(Many(3000));
    grid->SetPartialLoad(true);
    Connect();
    const int window = grid->GetRecordWindowSize();
    const int middle = window / 2;
    for (const int id : {1, 5, middle - 1, middle + 3}) {
        SCOPED_TRACE(id);
        ASSERT_TRUE(data->Locate("ID", 2000, {}));
        Input::ProcessMessages();
        data->MoveBy(id - 2000);
        Input::ProcessMessages();
        ASSERT_EQ(Id(grid, grid->GetFocusedNode()), id);
        const int before = std::min(id, middle);
        const int end = std::max(window, window + middle - before);
        const int first = id - before + 1;
        EXPECT_EQ(grid->GetCount(), window);
        EXPECT_EQ(Id(grid, grid->GetItem(0)), first);
        TqmTreeListNode* last = grid->GetItem(grid->GetCount() - 1);
        EXPECT_EQ(Id(grid, last), first + window - 1);
        EXPECT_EQ(static_cast<TqmDBGridNode*>(last)->RecordPosition, end - 1);
        EXPECT_EQ(grid->IsFirstRecordLoaded(), id <= middle);
        EXPECT_FALSE(grid->IsLastRecordLoaded());
    }
}

// A jump far from the selection loads a window that still reaches every selected record, walking
// back to a selection left behind and on to one ahead.
TEST_F(DBGridTest, APartialJumpKeepsTheSelectedRecordsInRows) {
    Fill(Many(3000));
    grid->SetPartialLoad(true);
    grid->SetOptions(grid->GetOptions() + egoMultiSelect);
    Connect();
    grid->SetFocus();
    struct Case {
        const char* name;
        int first;
        bool toLast;
    };
    for (const Case& c : {Case{"forwards", 10, true}, Case{"backwards", 2980, false}}) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(data->Locate("ID", c.first, {}));
        Input::ProcessMessages();
        Input::Key(VK_DOWN);
        Input::Key(VK_UP);
        for (int i = 0; i < 10; ++i)
            Input::Key(VK_DOWN, {ssShift});
        ASSERT_EQ(grid->GetSelectedCount(), 11);
        if (c.toLast)
            data->Last();
        else
            data->First();
        Input::ProcessMessages();
        ASSERT_EQ(Id(grid, grid->GetFocusedNode()), c.toLast ? 3000 : 1);
        ASSERT_EQ(grid->GetSelectedCount(), 11);
        for (int i = 0; i < grid->GetSelectedCount(); ++i) {
            TqmTreeListNode* node = grid->GetSelectedNode(i);
            ASSERT_TRUE(node) << i;
            EXPECT_TRUE(grid->IsNodeSelected(node));
            EXPECT_EQ(Id(grid, node), c.first + i);
        }
    }
}

// Every record comes into the window, selected or not; the focused record stays.
TEST_F(DBGridTest, APartialWindowTakesEveryRecord) {
    Fill(Many(400));
    grid->SetPartialLoad(true);
    grid->SetOptions(grid->GetOptions() + egoMultiSelect);
    Connect();
    ASSERT_TRUE(data->Locate("ID", 250, {}));
    Input::ProcessMessages();
    ASSERT_FALSE(grid->IsLoadAllRecords());
    for (bool select : {true, false}) {
        SCOPED_TRACE(select);
        grid->LoadAllRecords(select);
        Input::ProcessMessages();
        EXPECT_EQ(grid->GetCount(), 400);
        EXPECT_TRUE(grid->IsLoadAllRecords());
        EXPECT_EQ(grid->GetSelectedCount(), select ? 400 : 0);
        EXPECT_EQ(Id(grid, grid->GetFocusedNode()), 250);
        EXPECT_EQ(data->FieldByName("ID")->GetAsInteger(), 250);
        EXPECT_EQ(Id(grid, grid->GetItem(0)), 1);
        EXPECT_EQ(Id(grid, grid->GetItem(399)), 400);
    }
}

// The rows' ends are the dataset's ends only where the window reaches them: the keyboard and drag
// scrolling stop there and nowhere else. In load-all mode the rows hold every record.
TEST_F(DBGridTest, APartialWindowsEndsAreTheDataSetsEndsOnlyWhereItReachesThem) {
    Fill(Many(400));
    grid->SetPartialLoad(true);
    Connect();
    struct Case {
        const char* name;
        std::function<void()> move;
        bool first, last;
    };
    const Case cases[] = {
        {"first record", [this] { data->First(); }, true, false},
        {"middle", [this] { data->MoveBy(200); }, false, false},
        {"last record", [this] { data->Last(); }, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.move();
        grid->RefreshNodes();
        Input::ProcessMessages();
        TqmTreeListNode* top = grid->GetItem(0);
        TqmTreeListNode* bottom = grid->GetLastVisibleNode();
        EXPECT_EQ(grid->IsFirstNode(top), c.first) << Id(grid, top);
        EXPECT_EQ(grid->IsLastNode(bottom), c.last) << Id(grid, bottom);
        EXPECT_FALSE(grid->IsFirstNode(grid->GetItem(1)));
        EXPECT_FALSE(grid->IsLastNode(grid->GetItem(1)));
    }
    grid->SetPartialLoad(false);
    grid->SetOptions(grid->GetOptions() + egoLoadAllRecords);
    Input::ProcessMessages();
    EXPECT_TRUE(grid->IsFirstNode(grid->GetItem(0)));
    EXPECT_TRUE(grid->IsLastNode(grid->GetLastVisibleNode()));
}
