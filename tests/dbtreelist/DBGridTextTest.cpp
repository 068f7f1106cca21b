// Text out of the data-aware grid and typed searches through it: in plain grid mode both walk the
// dataset, since the grid then holds only the rows on screen.
#include "DBGridFixture.h"
#include "platform/classes/StringList.h"

namespace {

// Forty staff rows; the names starting with Z lie far below the rows on screen.
std::vector<StaffRow> Roster() {
    std::vector<StaffRow> rows;
    for (int i = 1; i <= 40; ++i) {
        std::string name = "P" + std::to_string(i);
        if (i == 33) name = "Zoe";
        if (i == 37) name = "Zora";
        if (i == 1) name = "Abe";
        rows.push_back({i, name, "T", i, 1.0});
    }
    return rows;
}

std::vector<std::string> Lines(TStrings* list) {
    std::vector<std::string> lines;
    for (int i = 0; i < list->GetCount(); ++i) {
        std::string line = list->GetStrings(i);
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

} // namespace

TEST_F(DBGridTest, CopyingAsTextWalksTheDataSetInPlainMode) {
    Fill(Roster());
    grid->SetOptions(grid->GetOptions() + egoMultiSelect);
    Connect();
    ASSERT_TRUE(grid->IsPlainGridMode());
    ASSERT_LT(grid->GetCount(), 40);
    data->MoveBy(4);
    Input::ProcessMessages();

    std::unique_ptr<TStringList, TObjectFree> all(new TStringList);
    grid->SaveAllToStrings(all.get());
    std::vector<std::string> lines = Lines(all.get());
    ASSERT_EQ(lines.size(), 41u);
    EXPECT_EQ(lines[0], "ID\tName\tTeam\tHours\tRate\tStart");
    EXPECT_EQ(lines[1].substr(0, 6), "1\tAbe\t");
    EXPECT_EQ(lines[40].substr(0, 6), "40\tP40");
    EXPECT_EQ(Current("ID"), "5") << "the walk goes back to the current record";

    // Shift+End selects to the last record; the selected rows come out in dataset order.
    data->MoveBy(30);
    Input::ProcessMessages();
    grid->SetFocus();
    Input::Key(VK_END, {ssShift});
    ASSERT_EQ(grid->GetSelectedCount(), 6);
    std::unique_ptr<TStringList, TObjectFree> selected(new TStringList);
    grid->SaveSelectedToStrings(selected.get());
    lines = Lines(selected.get());
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[1].substr(0, 7), "35\tP35\t");
    EXPECT_EQ(lines[6].substr(0, 7), "40\tP40\t");

    // Load-all mode copies the nodes as shown.
    grid->SetOptions(grid->GetOptions() + egoLoadAllRecords);
    Input::ProcessMessages();
    std::unique_ptr<TStringList, TObjectFree> loaded(new TStringList);
    grid->SaveAllToStrings(loaded.get());
    EXPECT_EQ(Lines(loaded.get()), Lines(all.get()));
}

TEST_F(DBGridTest, TypingFindsRecordsBeyondTheShownRows) {
    Fill(Roster());
    grid->SetOptionsEx(grid->GetOptionsEx() + egoAutoSearch);
    Connect();
    ASSERT_TRUE(grid->IsPlainGridMode());
    grid->SetFocus();
    grid->SetFocusedColumn(Column("Name")->GetIndex());
    data->MoveBy(2);
    Input::ProcessMessages();

    struct Step {
        const char* typed; // a text to type, or nullptr for Ctrl+Enter (find the next)
        const char* current;
    };
    const Step steps[] = {
        {"z", "Zoe"},      // far below the screen
        {nullptr, "Zora"}, // the next match
        {nullptr, "Zoe"},  // past the last match the search wraps
        {"q", "Zoe"},      // "zq" matches nothing: the record stays
    };
    for (const Step& step : steps) {
        if (step.typed)
            Input::Type(step.typed);
        else
            Input::Key(VK_RETURN, {ssCtrl});
        EXPECT_EQ(Current(), step.current) << (step.typed ? step.typed : "Ctrl+Enter");
        ASSERT_TRUE(grid->GetFocusedNode());
        EXPECT_EQ(grid->GetNodeString(grid->GetFocusedNode(), Column("Name")->GetIndex()), step.current);
    }
    EXPECT_EQ(grid->GetSearchText(), "z");

    // A new search from near the end wraps to the first record.
    Input::Key(VK_ESCAPE);
    data->Last();
    Input::ProcessMessages();
    Input::Type("a");
    EXPECT_EQ(Current(), "Abe");
}
