// Partial load mode of the data-aware grid: a window of records around the current one, sized by
// the rows on screen, that follows the dataset and grows as the rows scroll towards its ends.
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
