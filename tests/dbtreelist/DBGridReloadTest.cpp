// Reloads of the data-aware grid that do not read the dataset: a changed group list regroups the
// rows held (egoSmartReload) and a posted record is read alone (egoSmartRefresh). What they show,
// summaries and footers included, must equal a full load's; the selection and the open group rows
// survive every reload.
#include "DBGridFixture.h"

namespace {

// Every row in tree order, group rows as their text, and the summary footers.
std::string Everything(TqmDBGrid* grid) {
    // Group rows are told from records by having children, so a regroup that left an empty group
    // behind would show up as a record and break the comparison.
    std::string text;
    const int name = grid->ColumnByFieldName("Name")->GetIndex();
    for (TqmTreeListNode* node : grid->AllNodes())
        text += (node->GetCount() > 0 ? "[" + grid->GetNodeString(node, 0) + "]"
                                      : grid->GetNodeString(node, name)) +
                "|";
    // The null node with index -1 asks for the footers of the whole grid, which follow the rows in
    // the text.
    for (const char* field : {"Hours", "Rate", "Name"})
        text += " " + grid->GetFooterText(nullptr, grid->ColumnByFieldName(field)->GetIndex(), -1);
    return text;
}

} // namespace

class DBGridReloadTest : public DBGridTest {
protected:
    // A second grid on the same dataset, reloading the plain way, to compare with.
    TqmDBGrid* MakeReference() {
        TqmDBGrid* other = new TqmDBGrid(form);
        other->SetName("Reference");
        other->SetParent(form);
        for (const char* field : {"ID", "Name", "Team", "Hours", "Rate", "Start"})
            other->CreateColumnEx(TComponentClass::Of<TqmDBGridColumn>(), form)->SetFieldName(field);
        other->SetKeyField("ID");
        Summarise(other);
        // Connected last, so the columns, the key field and the summaries are in place before this
        // grid sees the dataset.
        other->SetDataSource(source);
        return other;
    }
    // Must be applied to both grids alike, or their texts differ for reasons unrelated to
    // reloading. The summary type feeds the text of group rows (Team shows the average Rate, as in
    // "AVG=9.92"); the footer type feeds the totals below the rows.
    static void Summarise(TqmDBGrid* target) {
        TqmDBTreeListColumn* team = target->ColumnByFieldName("Team");
        team->SetSummaryType(cstAvg);
        team->SetSummaryField("Rate");
        TqmDBTreeListColumn* hours = target->ColumnByFieldName("Hours");
        hours->SetSummaryType(cstCount);
        target->ColumnByFieldName("Hours")->SetSummaryFooterType(cstSum);
        target->ColumnByFieldName("Rate")->SetSummaryFooterType(cstAvg);
        target->ColumnByFieldName("Name")->SetSummaryFooterType(cstCount);
        target->SetShowSummaryFooter(true);
    }
};

TEST_F(DBGridReloadTest, SmartReloadAndRefreshEqualAFullLoad) {
    Fill(staff);
    grid->SetOptions(grid->GetOptions() + egoSmartReload + egoSmartRefresh);
    Summarise(grid);
    Connect();
    TqmDBGrid* reference = MakeReference();
    int reads = 0;
    // Hooked up after Connect, so loading done there is not counted. The first grouping brings the
    // count to 1, and the regroupings after it must leave it there.
    grid->OnClearNodeData = [&](TObject*) { ++reads; };

    // A step sets either change or edit, and the loop runs edit when change is empty. The dataset
    // is shared, so an edit is made once and reaches both grids.
    struct Step {
        const char* what;
        std::function<void(TqmDBGrid*)> change; // applied to both grids, or nullptr for a dataset change
        std::function<void()> edit;
        int reads; // full loads of the smart grid so far
    };
    auto editRecord = [this](int id, const char* team, int hours, double rate) {
        // A failed ASSERT_TRUE returns from this lambda alone, before the edit can touch whichever
        // record happens to be current.
        ASSERT_TRUE(data->Locate("ID", id, {}));
        data->Edit();
        if (team)
            data->FieldByName("Team")->SetAsString(team);
        else
            data->FieldByName("Team")->Clear();
        data->FieldByName("Hours")->SetAsInteger(hours);
        data->FieldByName("Rate")->SetAsFloat(rate);
        data->Post();
    };
    // The steps build on each other, so their order matters: Cid can empty the Null group only
    // while the grid is still grouped by Team, and the read counts are running totals.
    const Step steps[] = {
        {"group by team", [](TqmDBGrid* g) { g->AddGroupColumn(g->ColumnByFieldName("Team")); }, nullptr, 1},
        {"and by hours", [](TqmDBGrid* g) { g->AddGroupColumn(g->ColumnByFieldName("Hours")); }, nullptr, 1},
        {"team second", [](TqmDBGrid* g) { g->ColumnByFieldName("Team")->SetGroupIndex(1); }, nullptr, 1},
        {"hours out", [](TqmDBGrid* g) { g->RemoveGroupColumn(0); }, nullptr, 1},
        {"a record changes group", nullptr, [&] { editRecord(4, "Red", 9, 13.25); }, 1},
        {"a Null group empties", nullptr, [&] { editRecord(3, "Blue", 4, 9.25); }, 1},
        {"a new record", nullptr,
         [&] {
             data->Append();
             data->FieldByName("ID")->SetAsInteger(7);
             data->FieldByName("Name")->SetAsString("Gus");
             data->FieldByName("Team")->SetAsString("Green");
             data->FieldByName("Hours")->SetAsInteger(2);
             data->FieldByName("Rate")->SetAsFloat(7.5);
             data->Post();
         },
         1},
        {"a deleted record reads the dataset", nullptr,
         [&] {
             ASSERT_TRUE(data->Locate("ID", 2, {}));
             data->Delete();
         },
         2},
    };
    for (const Step& step : steps) {
        if (step.change) {
            step.change(grid);
            step.change(reference);
        } else {
            step.edit();
        }
        // Lets reloads still waiting in the message queue run before the rows are compared.
        Input::ProcessMessages();
        EXPECT_EQ(Everything(grid), Everything(reference)) << step.what;
        // Equal rows alone would not tell a smart reload from a full one; the count does.
        EXPECT_EQ(reads, step.reads) << step.what;
    }
    // The footer averages records, not groups: (3 * 9.92 + 7.50 + 2 * 11.00) / 6 gives 9.88, while
    // the mean of the three group averages would be 9.47.
    EXPECT_EQ(Everything(grid), "[Team : Blue (AVG=9.92) ]|Ann|Cid|Fay|[Team : Green (AVG=7.50) ]|Gus|"
                                "[Team : Red (AVG=11.00) ]|Dee|Eve| 31.00 AVG=9.88 6")
        << "Bob deleted, Dee moved to Red, Cid to Blue, Gus added";
}

TEST_F(DBGridReloadTest, ReloadsKeepTheSelectionAndOpenGroups) {
    Fill(staff);
    grid->SetOptions(grid->GetOptions() + egoMultiSelect + egoExtMultiSelect);
    Connect();
    grid->AddGroupColumn(Column("Team"));
    Input::ProcessMessages();
    // Cid has no team and the Null group sorts first, so Blue is item 1.
    TqmTreeListNode* blue = grid->GetItem(1);
    ASSERT_EQ(grid->GetNodeString(blue, 0).substr(0, 11), "Team : Blue");
    blue->SetExpanded(true);
    // Blue holds Ann, Dee and Fay; picking 0 and 2 leaves a gap that a selection restored as a
    // range would fill.
    for (int i : {0, 2}) {
        blue->GetItem(i)->SetFocused(true);
        grid->SetNodeSelected(blue->GetItem(i), true);
    }
    ASSERT_EQ(grid->GetSelectedCount(), 2);
    for (bool smart : {false, true}) {
        grid->SetOptions(smart ? grid->GetOptions() + egoSmartRefresh : grid->GetOptions() - egoSmartRefresh);
        // Another record changes: every row is read again (or regrouped from what it holds).
        ASSERT_TRUE(data->Locate("ID", 2, {}));
        data->Edit();
        // The two passes write different values, so the second post changes the record too.
        data->FieldByName("Hours")->SetAsInteger(smart ? 11 : 10);
        data->Post();
        Input::ProcessMessages();
        // Fetched again because a reload may replace the nodes, leaving the earlier pointer stale.
        blue = grid->GetItem(1);
        EXPECT_TRUE(blue->GetExpanded()) << smart;
        std::vector<std::string> selected;
        for (int i = 0; i < grid->GetSelectedCount(); ++i)
            selected.push_back(grid->GetNodeString(grid->GetSelectedNode(i), Column("Name")->GetIndex()));
        // Sorted by name, so the order in which the selection is restored does not matter.
        std::sort(selected.begin(), selected.end());
        EXPECT_EQ(selected, (std::vector<std::string>{"Ann", "Fay"})) << smart;
        EXPECT_TRUE(grid->IsNodeSelected(blue->GetItem(0))) << smart;
    }
}

TEST_F(DBGridReloadTest, CollapsedReloadMovesToTheGroupsFirstRecord) {
    Fill(staff);
    Connect();
    grid->AddGroupColumn(Column("Team"));
    for (bool collapsedReload : {false, true}) {
        grid->SetOptionsEx(collapsedReload ? grid->GetOptionsEx() + egoCollapsedReload
                                           : grid->GetOptionsEx() - egoCollapsedReload);
        ASSERT_TRUE(data->Locate("ID", 4, {})); // Dee, inside the collapsed Blue group
        grid->RefreshNodes();
        Input::ProcessMessages();
        // Blue is Ann, Dee, Fay: with the option the record moves from Dee to Ann, without it Dee
        // stays current. The focus is on the group row either way.
        EXPECT_EQ(Current(), collapsedReload ? "Ann" : "Dee");
        ASSERT_TRUE(grid->GetFocusedNode());
        EXPECT_EQ(grid->GetNodeString(grid->GetFocusedNode(), 0).substr(0, 11), "Team : Blue");
    }
}

TEST_F(DBGridReloadTest, ALoadThatFailsRestoresTheDataSetAndTheGrid) {
    Fill(staff);
    grid->SetOptions(grid->GetOptions() + egoShowHourGlass);
    Connect();
    // Two records on from Ann is Cid, a place the failed load has to find again.
    data->MoveBy(2);
    Input::ProcessMessages();
    TField* name = data->FieldByName("Name");
    // Eve is fifth of six in dataset order, so the load breaks off partway, with some records
    // already read.
    name->OnGetText = [](TField* field, std::string& text, bool) {
        text = field->GetAsString();
        if (text == "Eve") throw EDatabaseError("Eve cannot be read");
    };
    EXPECT_THROW(grid->AddGroupColumn(Column("Team")), EDatabaseError);
    // An exception that skipped the matching EnableControls would leave the dataset disabled; the
    // cursor check below does the same for the hourglass.
    EXPECT_FALSE(data->ControlsDisabled());
    EXPECT_EQ(Screen->GetCursor(), crDefault);
    EXPECT_EQ(Current(), "Cid") << "the load went back to the record it started on";

    // The grid follows the dataset again and loads once the field reads.
    name->OnGetText = nullptr;
    grid->RefreshNodes();
    Input::ProcessMessages();
    EXPECT_EQ(grid->GetLoadedRecordCount(), 6);
    // Record 5 is Eve, the one that failed before; the grouping asked for then is still in force
    // and puts her under Red.
    data->Locate("ID", 5, {});
    Input::ProcessMessages();
    ASSERT_EQ(grid->GetGroupColumnCount(), 1);
    ASSERT_TRUE(grid->GetFocusedNode());
    EXPECT_EQ(grid->GetNodeString(grid->GetFocusedNode(), 0).substr(0, 10), "Team : Red");
}
