// Shift ranges of the data-aware grid with multi-select and bookmarks, in every load mode: the keys
// (and Shift clicks where the rows hold the records) move the record and select every record from
// the anchor to the new one, whatever the mode holds in nodes; a move without Shift selects the
// record reached alone; a plain grid's anchor and repaint.
#include "DBGridFixture.h"
#include "platform/forms/WinApi.h"
#include "tests/support/Rgb.h"

#include <algorithm>
#include <functional>

namespace {

struct Mode {
    const char* Name;
    std::function<void(TqmDBGrid*)> Set;
};

const Mode modes[] = {
    {"PlainGrid", [](TqmDBGrid*) {}},
    {"LoadAll", [](TqmDBGrid* grid) { grid->SetOptions(grid->GetOptions() + egoLoadAllRecords); }},
    {"Grouped", [](TqmDBGrid* grid) { grid->AddGroupColumn(grid->ColumnByFieldName("Team")); }},
    {"PartialLoad", [](TqmDBGrid* grid) { grid->SetPartialLoad(true); }},
};

struct ShiftKeys {
    const char* Name;
    std::vector<WORD> Keys;
    int Direction; // the record moves forwards (1) or backwards (-1)
    bool ToTheEnd; // reaches the first or last record where the grid holds every record
};

void PrintTo(const Mode& mode, std::ostream* out) {
    *out << mode.Name;
}
void PrintTo(const ShiftKeys& keys, std::ostream* out) {
    *out << keys.Name;
}

const ShiftKeys shiftKeys[] = {
    {"Down", {VK_DOWN}, 1, false},
    {"Up", {VK_UP}, -1, false},
    {"PgDn", {VK_NEXT}, 1, false},
    {"PgUp", {VK_PRIOR}, -1, false},
    {"PgDnTwice", {VK_NEXT, VK_NEXT}, 1, false},
    {"PgUpTwice", {VK_PRIOR, VK_PRIOR}, -1, false},
    {"End", {VK_END}, 1, true},
    {"Home", {VK_HOME}, -1, true},
    {"PgDnThenUp", {VK_NEXT, VK_UP}, 1, false},
};

} // namespace

class DBGridRangeTest : public DBGridTest {
protected:
    void Open(const Mode& mode, int records = 400) {
        Fill(NumberedStaff(records));
        grid->SetOptions(grid->GetOptions() + egoMultiSelect);
        mode.Set(grid);
        Connect();
        for (int i = 0; i < grid->GetCount(); ++i)
            grid->GetItem(i)->Expand(true);
        grid->SetFocus();
    }
    int CurrentId() const { return data->FieldByName("ID")->GetAsInteger(); }
    void GoTo(int id) {
        ASSERT_TRUE(data->Locate("ID", id, {}));
        Input::ProcessMessages();
        ASSERT_EQ(CurrentId(), id);
    }
    // The IDs of the selected records, in ascending order: read from their rows where the grid
    // holds them (walking the dataset would tell a load-all grid to reload), else from the dataset.
    std::vector<int> SelectedIds() {
        std::vector<int> ids;
        const std::string back = data->GetBookmarkStr();
        bool walked = false;
        for (int i = 0; i < grid->GetSelectedCount(); ++i) {
            if (TqmTreeListNode* node = grid->GetSelectedNode(i)) {
                ids.push_back(std::stoi(grid->GetNodeString(node, Column("ID")->GetIndex())));
                continue;
            }
            if (!walked) data->DisableControls();
            walked = true;
            data->SetBookmarkStr(grid->GetSelectedBookmark(i));
            ids.push_back(data->FieldByName("ID")->GetAsInteger());
        }
        if (walked) {
            data->SetBookmarkStr(back);
            data->EnableControls();
        }
        std::sort(ids.begin(), ids.end());
        return ids;
    }
    static std::vector<int> Range(int from, int to) {
        std::vector<int> ids;
        for (int id = std::min(from, to); id <= std::max(from, to); ++id)
            ids.push_back(id);
        return ids;
    }
};

class DBGridModeTest : public DBGridRangeTest, public ::testing::WithParamInterface<Mode> {};
// The modes whose rows hold records (not a plain grid's, which show other records as it scrolls).
using DBGridRowModeTest = DBGridModeTest;

class DBGridShiftKeyTest : public DBGridRangeTest,
                           public ::testing::WithParamInterface<std::tuple<Mode, ShiftKeys>> {};

// Each Shift key moves the record the way it should and selects every record between the one it
// started on and the one it reached; the focused row shows selected.
TEST_P(DBGridShiftKeyTest, SelectsFromTheAnchorToTheNewRecord) {
    const auto& [mode, key] = GetParam();
    Open(mode);
    GoTo(200);
    for (WORD code : key.Keys)
        Input::Key(code, {ssShift});
    const int reached = CurrentId();
    if (key.Direction > 0) {
        EXPECT_GT(reached, 200);
    } else {
        EXPECT_LT(reached, 200);
    }
    if (key.ToTheEnd && (grid->IsLoadAllRecords() || grid->IsPlainGridMode())) {
        EXPECT_EQ(reached, key.Direction > 0 ? 400 : 1);
    }
    EXPECT_EQ(SelectedIds(), Range(200, reached));
    // A group row on top takes the focus from Home but no part in the selection.
    TqmTreeListNode* focused = grid->GetFocusedNode();
    ASSERT_TRUE(focused);
    EXPECT_EQ(grid->IsNodeSelected(focused), focused->GetCount() == 0);
}

INSTANTIATE_TEST_SUITE_P(EveryMode, DBGridShiftKeyTest,
                         ::testing::Combine(::testing::ValuesIn(modes), ::testing::ValuesIn(shiftKeys)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).Name) + "_" +
                                    std::get<1>(info.param).Name;
                         });

// Where the rows show other records as the dataset moves, a range starts at the record clicked last,
// or where keys without Shift left the record, never at the start of an earlier range.
TEST_F(DBGridRangeTest, APlainGridRangeStartsAtTheClickOrWhereTheKeysLeftTheRecord) {
    Open(modes[0]);
    GoTo(200);
    Input::Key(VK_END, {ssShift});
    EXPECT_EQ(SelectedIds(), Range(200, 400));
    const TRect row = grid->GetNodeRect(grid->GetItem(2));
    Input::Click(grid, row.Left + 40, (row.Top + row.Bottom) / 2);
    const int clicked = CurrentId();
    ASSERT_LT(clicked, 400);
    EXPECT_EQ(SelectedIds(), Range(clicked, clicked));
    Input::Key(VK_END, {ssShift});
    EXPECT_EQ(SelectedIds(), Range(clicked, 400));

    Input::Key(VK_HOME, {ssCtrl});
    Input::Key(VK_DOWN);
    Input::Key(VK_DOWN);
    ASSERT_EQ(CurrentId(), 3);
    Input::Key(VK_DOWN, {ssShift});
    EXPECT_EQ(SelectedIds(), Range(3, 4));
}

// A move without Shift leaves the record it reaches selected alone in every mode; with Ctrl the
// selection stays.
TEST_P(DBGridModeTest, AMoveWithoutShiftSelectsTheRecordReachedAlone) {
    Open(GetParam());
    GoTo(200);
    const struct {
        WORD Key;
        TShiftState Shift;
        int Reached;
        std::vector<int> Selected;
    } steps[] = {
        {VK_DOWN, {ssShift}, 201, Range(200, 201)},
        {VK_DOWN, {ssCtrl}, 202, Range(200, 201)},
        {VK_DOWN, {}, 203, {203}},
        {VK_UP, {ssShift}, 202, Range(202, 203)},
        {VK_UP, {}, 201, {201}},
        {VK_NEXT, {ssShift}, 0, {}},
        {VK_NEXT, {}, 0, {}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(std::to_string(step.Key) + " after " + std::to_string(CurrentId()));
        Input::Key(step.Key, step.Shift);
        if (step.Reached > 0) {
            EXPECT_EQ(CurrentId(), step.Reached);
            EXPECT_EQ(SelectedIds(), step.Selected);
        } else if (step.Shift.Contains(ssShift)) {
            EXPECT_GT(SelectedIds().size(), 2u);
        } else {
            EXPECT_EQ(SelectedIds(), std::vector<int>{CurrentId()});
        }
    }
}

// Where the rows hold the records, Shift with a click selects from the row clicked before to the
// row clicked, growing and shrinking.
TEST_P(DBGridRowModeTest, AShiftClickSelectsFromTheRowClickedBefore) {
    Open(GetParam());
    grid->SetOptions(grid->GetOptions() + egoRowSelect);
    GoTo(200);
    // Clicks the row so many rows from the focused one; answers the record it showed, which
    // becomes the current one.
    auto click = [this](int rows, TShiftState shift) {
        clock.Advance(1000);
        TqmTreeListNode* node = grid->GetAbsoluteNode(grid->GetFocusedNodeAbsoluteIndex() + rows);
        const int id = std::stoi(grid->GetNodeString(node, Column("ID")->GetIndex()));
        const TRect rect = grid->GetNodeRect(node);
        Input::Click(grid, rect.Left + 40, (rect.Top + rect.Bottom) / 2, mbLeft, shift);
        EXPECT_EQ(CurrentId(), id);
        return id;
    };
    const int anchor = click(2, {});
    EXPECT_EQ(SelectedIds(), Range(anchor, anchor));
    const int end = click(5, {ssShift});
    EXPECT_EQ(end, anchor + 5);
    EXPECT_EQ(SelectedIds(), Range(anchor, end));
    const int back = click(-3, {ssShift});
    EXPECT_EQ(back, anchor + 2);
    EXPECT_EQ(SelectedIds(), Range(anchor, back));
}

INSTANTIATE_TEST_SUITE_P(EveryMode, DBGridModeTest, ::testing::ValuesIn(modes),
                         [](const auto& info) { return std::string(info.param.Name); });
INSTANTIATE_TEST_SUITE_P(RowsHoldRecords, DBGridRowModeTest,
                         ::testing::ValuesIn(std::begin(modes) + 1, std::end(modes)),
                         [](const auto& info) { return std::string(info.param.Name); });

// A plain grid's selected rows are painted again when the selection goes, not only the focused one.
TEST_F(DBGridRangeTest, AClearedPlainSelectionRepaintsItsRows) {
    Open(modes[0]);
    grid->SetOptions(grid->GetOptions() + egoRowSelect);
    Input::Key(VK_HOME, {ssCtrl});
    Input::Key(VK_DOWN, {ssShift});
    Input::Key(VK_DOWN, {ssShift});
    ASSERT_EQ(SelectedIds(), Range(1, 3));
    Input::ProcessMessages();
    const TRect first = grid->GetNodeRect(grid->GetItem(0));
    const int x = first.Left + 40, y = (first.Top + first.Bottom) / 2;
    ASSERT_EQ(Input::Pixel(grid, x, y), Rgb(grid->GetHighlightColor()));
    grid->ClearSelection();
    Input::ProcessMessages();
    EXPECT_NE(Input::Pixel(grid, x, y), Rgb(grid->GetHighlightColor()));
}
