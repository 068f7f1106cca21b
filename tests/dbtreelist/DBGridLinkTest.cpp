// The grid and its columns as other code reaches them: columns made again by class name keep
// their kind and grouping, OnChangeNodeEx reports only a change of the focused record or of its
// selection, the focus reaches the detail row and the new-item row, and the grid's options follow
// what the tree-list core changes itself.
#include "DBGridFixture.h"

namespace {

const std::vector<StaffRow> staffInTeams = {
    {1, "Ann", "Blue", 8, 10.50}, {2, "Bob", "Red", 6, 12.00}, {3, "Cid", "Red", 4, 9.25},
    {4, "Dee", "Blue", 7, 11.00}, {5, "Eve", "Red", 5, 8.75},  {6, "Fay", "Blue", 3, 10.00},
};

void CollapseAll(TqmDBGrid* grid) {
    for (int i = 0; i < grid->GetCount(); ++i)
        grid->GetItem(i)->SetExpanded(false);
}

} // namespace

TEST(DBColumnClasses, BaseAndMaskColumnsAreFoundByName) {
    for (const char* name :
         {"TqmDBTreeListColumn", "TqmDBTreeListMaskColumn", "TqmDBGridColumn", "TqmDBGridMaskColumn"}) {
        SCOPED_TRACE(name);
        const TComponentClass found = GetComponentClass(name);
        ASSERT_TRUE(found);
        EXPECT_EQ(found.ClassName(), name);
    }
}

TEST_F(DBGridTest, AssignColumnsKeepsKindsAndGrouping) {
    Fill(staffInTeams);
    Column("Team")->Free();
    grid->CreateColumnEx(TComponentClass::Of<TqmDBGridMaskColumn>(), form)->SetFieldName("Team");
    Connect();
    grid->AddGroupColumn(Column("Team"));
    grid->AddGroupColumn(Column("Hours"));

    auto* copy = new TqmDBGrid(form);
    copy->SetParent(form);
    copy->SetKeyField("ID");
    copy->SetDataSource(source);
    copy->AssignColumns(grid);
    ASSERT_EQ(copy->GetColumnCount(), grid->GetColumnCount());
    for (int i = 0; i < grid->GetColumnCount(); ++i) {
        SCOPED_TRACE(grid->GetDBColumn(i)->GetFieldName());
        ASSERT_NE(copy->GetDBColumn(i), nullptr);
        EXPECT_EQ(copy->GetDBColumn(i)->ClassName(), grid->GetDBColumn(i)->ClassName());
        EXPECT_EQ(copy->GetDBColumn(i)->GetField(), grid->GetDBColumn(i)->GetField());
    }
    ASSERT_EQ(copy->GetGroupColumnCount(), 2);
    EXPECT_EQ(copy->GetGroupColumn(0)->GetFieldName(), "Team");
    EXPECT_EQ(copy->GetGroupColumn(1)->GetFieldName(), "Hours");
    EXPECT_EQ(copy->GetGroupColumn(0)->ClassName(), "TqmDBGridMaskColumn");
    // Grouped, the copy holds every record under two levels of group rows.
    EXPECT_EQ(copy->GetCount(), 2);
    EXPECT_EQ(copy->GetItem(0)->GetItem(0)->GetItem(0)->GetLevel(), 2);
}

TEST_F(DBGridTest, OnChangeNodeExReportsTheFocusedRecordAndItsSelection) {
    Fill(staffInTeams);
    grid->SetOptions(grid->GetOptions() + egoMultiSelect);
    Connect();
    int changes = 0;
    grid->OnChangeNodeEx = [&](TObject*) { ++changes; };
    const auto expect = [&](const char* step, int count) {
        SCOPED_TRACE(step);
        Input::ProcessMessages();
        EXPECT_EQ(changes, count);
    };
    data->Next();
    expect("another record", 1);
    data->Edit();
    data->FieldByName("Hours")->SetAsInteger(9);
    data->Post();
    expect("the same record posted", 1);
    data->Refresh();
    expect("the dataset refreshed", 1);
    grid->GetFocusedNode()->SetSelected(true);
    expect("the focused row selected", 2);
    grid->GetFocusedNode()->SetSelected(false);
    expect("and deselected", 3);

    // Load-all mode: the user focusing another row.
    grid->SetOptions(grid->GetOptions() + egoLoadAllRecords);
    Input::ProcessMessages();
    changes = 0;
    grid->GetItem(4)->SetFocused(true);
    expect("a row focused", 1);
    EXPECT_EQ(Current(), "Eve");
    data->Edit();
    data->FieldByName("Hours")->SetAsInteger(2);
    data->Post();
    expect("the focused record posted and reloaded", 1);
}

TEST_F(DBGridTest, SeekDetailFocusesTheFirstRecordOfAGroup) {
    Fill(staffInTeams);
    grid->SetOptions(grid->GetOptions() + egoSeekDetail);
    Connect();
    grid->AddGroupColumn(Column("Team"));
    CollapseAll(grid);
    // The Red group row: the focus goes down to its first record, the dataset with it.
    TqmTreeListNode* red = grid->GetItem(1);
    red->SetFocused(true);
    TqmTreeListNode* focused = grid->GetFocusedNode();
    ASSERT_NE(focused, nullptr);
    EXPECT_EQ(focused->GetParent(), red);
    EXPECT_TRUE(red->GetExpanded());
    EXPECT_EQ(grid->GetNodeString(focused, Column("Name")->GetIndex()), Current());
    // The dataset moving into a collapsed group shows its record's own row.
    CollapseAll(grid);
    data->Locate("ID", 6, {});
    Input::ProcessMessages();
    focused = grid->GetFocusedNode();
    ASSERT_NE(focused, nullptr);
    EXPECT_EQ(focused->GetCount(), 0);
    EXPECT_EQ(grid->GetNodeString(focused, Column("Name")->GetIndex()), "Fay");
}

TEST_F(DBGridTest, ARemovedKeyFieldRelinksTheGrid) {
    Fill(staffInTeams);
    grid->SetPreviewFieldName("Name");
    Connect();
    grid->AddGroupColumn(Column("Team"));
    ASSERT_EQ(grid->GetKeyFieldBinding(), data->FieldByName("ID"));

    // Freed with the controls disabled, the field closes the dataset before the grid hears of
    // the close: the grid lets go of it at once, and of the preview field the close destroys.
    data->DisableControls();
    data->FieldByName("ID")->Free();
    EXPECT_EQ(grid->GetKeyFieldBinding(), nullptr);
    EXPECT_EQ(grid->GetPreviewField(), nullptr);
    EXPECT_EQ(Column("ID")->GetField(), nullptr);
    data->EnableControls();
    Input::ProcessMessages();
    EXPECT_EQ(grid->GetAbsoluteCount(), 0);

    // Reopened, the grid binds the new fields and finds its rows by key again.
    data->Open();
    Fill(staffInTeams);
    Input::ProcessMessages();
    EXPECT_EQ(grid->GetKeyFieldBinding(), data->FieldByName("ID"));
    EXPECT_EQ(grid->GetPreviewField(), data->FieldByName("Name"));
    EXPECT_EQ(Column("ID")->GetField(), data->FieldByName("ID"));
    for (int i = 0; i < grid->GetCount(); ++i)
        grid->GetItem(i)->SetExpanded(true);
    EXPECT_EQ(Shown(), "[Team : Blue ]|Ann|Dee|Fay|[Team : Red ]|Bob|Cid|Eve");
    data->Locate("ID", 5, {});
    Input::ProcessMessages();
    ASSERT_NE(grid->GetFocusedNode(), nullptr);
    EXPECT_EQ(grid->GetNodeString(grid->GetFocusedNode(), Column("Name")->GetIndex()), "Eve");
    grid->GetItem(0)->GetItem(1)->SetFocused(true);
    EXPECT_EQ(Current(), "Dee");
}

TEST_F(DBGridTest, FocusControlReachesTheNewItemRow) {
    Fill(staffInTeams);
    Connect();
    grid->SetShowNewItemRow(true);
    Input::ProcessMessages();
    data->Append();
    Input::ProcessMessages();
    data->FieldByName("Team")->FocusControl();
    EXPECT_TRUE(grid->GetNewItemRowActive());
    EXPECT_EQ(grid->GetFocusedAbsoluteIndex(), Column("Team")->GetIndex());
    EXPECT_TRUE(grid->Focused() || grid->GetState() == tsEditing);
    data->Cancel();
}

TEST_F(DBGridTest, ClearingTheAutomaticHeaderPanelHeightClearsTheOption) {
    Fill(staffInTeams);
    Connect();
    grid->SetOptionsEx(grid->GetOptionsEx() + egoAutoHeaderPanelHeight);
    grid->SetHeaderPanelRowCount(2);
    EXPECT_FALSE(grid->GetOptionsEx().Contains(egoAutoHeaderPanelHeight));
    // Another option change maps the grid's options again: the core's stays off.
    grid->SetOptions(grid->GetOptions() + egoIndicator);
    EXPECT_FALSE(static_cast<TCustomqmTreeList*>(grid)->GetOptionsEx().Contains(tlxAutoHeaderPanelHeight));
    EXPECT_EQ(grid->GetHeaderPanelRowCount(), 2);
}

TEST_F(DBGridTest, PlainModeHoldsTheRowsOfTheirOwnHeightsThatFitWhole) {
    Fill(NumberedStaff(40));
    grid->SetOptions(grid->GetOptions() + egoPreview);
    grid->SetPreviewFieldName("Name");
    grid->SetPreviewLines(2);
    Connect();
    grid->SetFocus();
    ASSERT_TRUE(grid->IsPlainGridMode());
    const auto fitsWhole = [&](const char* step) {
        SCOPED_TRACE(step);
        TqmTreeListDrawInfo info;
        grid->CalcAreaRects(info);
        const int area = info.Nodes.Height();
        const int lineRows = area / grid->GetDefaultRowHeight();
        int used = 0;
        for (int i = 0; i < grid->GetCount(); ++i)
            used += grid->GetNodeRowHeight(grid->GetItem(i), grid->GetDefaultRowHeight(), true);
        EXPECT_LE(used, area);
        EXPECT_LT(grid->GetCount(), lineRows);
        // One row more would not fit: the window holds every whole row.
        EXPECT_GT(used + grid->GetNodeRowHeight(grid->GetItem(0), grid->GetDefaultRowHeight(), true), area);
        // The current record has its row among them.
        TqmTreeListNode* focused = grid->GetFocusedNode();
        ASSERT_NE(focused, nullptr);
        EXPECT_EQ(grid->GetNodeString(focused, Column("Name")->GetIndex()), Current());
    };
    fitsWhole("at the first record");
    for (int i = 0; i < 25; ++i)
        Input::Key(VK_DOWN);
    fitsWhole("25 rows down");
    EXPECT_EQ(Current(), "P26");
    Input::Key(VK_NEXT);
    fitsWhole("a page down");
}

TEST_F(DBGridTest, WithoutTheThreeDLookTheBorderIsAPlainLine) {
    grid->SetBorderStyle(bsSingle);
    Input::ProcessMessages();
    EXPECT_EQ(grid->GetNonClientFrame(), 2);
    form->SetCtl3D(false); // the grid follows its parent
    Input::ProcessMessages();
    EXPECT_FALSE(grid->GetCtl3D());
    EXPECT_EQ(grid->GetNonClientFrame(), 1);
    grid->SetCtl3D(true);
    Input::ProcessMessages();
    EXPECT_EQ(grid->GetNonClientFrame(), 2);
}
