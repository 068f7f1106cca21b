// Moving the columns of a grid in load-all mode: every record's cells (its text, the value it holds
// for sorting, grouping and summaries, a lookup cell's key) go along with their column, whatever lies
// beside them: empty texts, a text longer than any short-text room, Nulls, lookup columns after the
// plain ones, one of them hidden.
#include "FieldMaking.h"
#include "controls/MemoryData.h"
#include "dbtreelist/qmDBGrid.h"
#include "platform/forms/Forms.h"
#include "platform/forms/Input.h"
#include "resources/Resources.h"

#include <gtest/gtest.h>
#include <map>
#include <string>

namespace {

const std::string longName(120, 'N');

class DBGridColumnMoveTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { RegisterResources(); }
    void SetUp() override {
        form = new TForm(nullptr);
        form->SetBounds(0, 0, 700, 300);
        teams = MakeNames(form, {{1, "Blue"}, {2, "Red"}});
        data = new TqmMemoryData(form);
        AddField(data, "ID", ftInteger);
        AddField(data, "Name", ftString, 200);
        AddField(data, "Hours", ftInteger);
        AddField(data, "Note", ftString, 20);
        AddField(data, "TeamId", ftInteger);
        AddField(data, "CoverId", ftInteger);
        AddNameLookup(data, "Team", "TeamId", teams);
        AddNameLookup(data, "Cover", "CoverId", teams);
        data->Open();
        data->AppendRecord(
            {Variant(1), Variant("Ann"), Variant(8), Variant("early"), Variant(1), Variant(2)});
        data->AppendRecord({Variant(2), Variant(longName), Null, Null, Null, Variant(1)});
        data->AppendRecord({Variant(3), Null, Variant(0), Variant(""), Variant(2), Null});
        data->First();
        source = new TDataSource(form);
        source->SetDataSet(data);
        grid = new TqmDBGrid(form);
        grid->SetName("Grid1");
        grid->SetParent(form);
        grid->SetAlign(alClient);
        for (const char* field : {"ID", "Name", "Hours", "Note", "Team", "Cover"})
            grid->CreateColumnEx(TComponentClass::Of<TqmDBGridColumn>(), form)->SetFieldName(field);
        grid->ColumnByFieldName("Cover")->SetVisible(false);
        grid->SetKeyField("ID");
        grid->SetOptions(grid->GetOptions() + egoLoadAllRecords);
        grid->SetDataSource(source);
        form->Show();
        Input::ProcessMessages();
    }
    void TearDown() override {
        form->Free();
        Input::ProcessMessages();
    }
    struct TCell {
        std::string Text;
        Variant Value;
        Variant Key;
    };
    using TCells = std::map<int, std::map<std::string, TCell>>;
    // Each record's cells by its key and the field of each column, read through the column's index now.
    TCells Cells() {
        TCells cells;
        const int id = grid->ColumnByFieldName("ID")->GetIndex();
        for (int i = 0; i < grid->GetCount(); ++i) {
            TqmTreeListNode* node = grid->GetItem(i);
            auto& row = cells[std::stoi(grid->GetNodeString(node, id))];
            for (int column = 0; column < grid->GetColumnCount(); ++column)
                row[grid->GetDBColumn(column)->GetFieldName()] = {grid->GetNodeString(node, column),
                                                                  grid->GetCellValue(node, column),
                                                                  grid->GetLookupKey(node, column)};
        }
        return cells;
    }
    // The cells of the columns there are now as they were.
    static void ExpectSame(const TCells& actual, const TCells& expected) {
        ASSERT_EQ(actual.size(), expected.size());
        for (const auto& [key, row] : actual)
            for (const auto& [field, cell] : row) {
                SCOPED_TRACE("record " + std::to_string(key) + ", " + field);
                const TCell& was = expected.at(key).at(field);
                EXPECT_EQ(cell.Text, was.Text);
                for (const auto& [value, wasValue] :
                     {std::pair{cell.Value, was.Value}, {cell.Key, was.Key}}) {
                    EXPECT_EQ(VarType(value), VarType(wasValue));
                    EXPECT_EQ(VarCompare(value, wasValue), 0);
                }
            }
    }

    Input::TTestClock clock;
    TForm* form = nullptr;
    TqmMemoryData* teams = nullptr;
    TqmMemoryData* data = nullptr;
    TDataSource* source = nullptr;
    TqmDBGrid* grid = nullptr;
};

TEST_F(DBGridColumnMoveTest, EveryCellGoesAlongWithItsColumn) {
    const TCells loaded = Cells();
    // What the load put where, so the moves are compared with cells that are right.
    ASSERT_EQ(loaded.at(2).at("Name").Text, longName);
    EXPECT_TRUE(VarIsNull(loaded.at(2).at("Hours").Value));
    EXPECT_EQ(loaded.at(2).at("Hours").Text, "");
    EXPECT_EQ(VarType(loaded.at(3).at("Hours").Value), varInteger);
    EXPECT_EQ(loaded.at(3).at("Hours").Text, "0");
    EXPECT_TRUE(VarIsNull(loaded.at(3).at("Name").Value));
    EXPECT_TRUE(VarIsNull(loaded.at(3).at("Note").Value));
    EXPECT_TRUE(loaded.at(1).at("Hours").Key.IsEmpty()) << "a plain cell holds no key";
    EXPECT_EQ(loaded.at(1).at("Team").Text, "Blue");
    EXPECT_EQ(loaded.at(1).at("Team").Key.AsInteger(), 1);
    EXPECT_EQ(loaded.at(1).at("Cover").Text, "Red");
    EXPECT_EQ(loaded.at(1).at("Cover").Key.AsInteger(), 2);
    EXPECT_TRUE(VarIsNull(loaded.at(2).at("Team").Key));
    EXPECT_EQ(loaded.at(2).at("Cover").Key.AsInteger(), 1);
    EXPECT_EQ(loaded.at(3).at("Team").Key.AsInteger(), 2);
    EXPECT_TRUE(VarIsNull(loaded.at(3).at("Cover").Key));

    // Each move starts where the one before left the columns (ID Name Hours Note Team Cover).
    const struct {
        const char* name;
        int from, to;
    } moves[] = {
        {"first to last", 0, 5},         {"last to first", 5, 0},
        {"a lookup to the front", 4, 0}, {"the hidden lookup before the other", 5, 0},
        {"neighbouring lookups", 0, 1},  {"to the next place", 2, 3},
        {"to the place before", 3, 2},   {"a long text to the end", 3, 5},
        {"Nulls to the front", 3, 0},    {"a lookup back to the end", 1, 5},
        {"over two places", 0, 2},
    };
    for (const auto& move : moves) {
        SCOPED_TRACE(move.name);
        const std::string field = grid->GetDBColumn(move.from)->GetFieldName();
        grid->GetDBColumn(move.from)->SetIndex(move.to);
        ASSERT_EQ(grid->ColumnByFieldName(field.c_str())->GetIndex(), move.to);
        ExpectSame(Cells(), loaded);
    }
    // Loaded again (grouped and back), the same cells in the columns' new places, and a record holds
    // one key per lookup column wherever the lookup columns stand.
    grid->AddGroupColumn(grid->ColumnByFieldName("Note"));
    grid->RemoveGroupColumn(0);
    ExpectSame(Cells(), loaded);
    for (int i = 0; i < grid->GetCount(); ++i)
        EXPECT_EQ(static_cast<TqmDBTreeListControlNode*>(grid->GetItem(i))->LookupKeys.Count(), 2u);
    // The hidden lookup column, first now, freed: the other lookup column keeps its keys.
    grid->ColumnByFieldName("Cover")->Free();
    ExpectSame(Cells(), loaded);
    // Taken out without being freed, as freeing does: the other columns keep their cells.
    grid->ColumnByFieldName("Hours")->SetTreeList(nullptr);
    ExpectSame(Cells(), loaded);
    // A second Team column added while the nodes hold keys never shows the freed Cover's keys, whose
    // slot it may take; loaded again, it holds Team's.
    const int added = grid->CreateColumnEx(TComponentClass::Of<TqmDBGridColumn>(), form)->GetIndex();
    grid->GetDBColumn(added)->SetFieldName("Team");
    const int team = grid->ColumnByFieldName("Team")->GetIndex();
    for (int i = 0; i < grid->GetCount(); ++i) {
        const Variant key = grid->GetLookupKey(grid->GetItem(i), added);
        EXPECT_TRUE(key.IsEmpty() || VarCompare(key, grid->GetLookupKey(grid->GetItem(i), team)) == 0) << i;
    }
    grid->AddGroupColumn(grid->ColumnByFieldName("Note"));
    grid->RemoveGroupColumn(0);
    for (int i = 0; i < grid->GetCount(); ++i) {
        const Variant key = grid->GetLookupKey(grid->GetItem(i), added);
        EXPECT_FALSE(key.IsEmpty()) << i;
        EXPECT_EQ(VarCompare(key, grid->GetLookupKey(grid->GetItem(i), team)), 0) << i;
    }
}

// Grouped by a lookup column, regrouped from the records held (no read of the dataset) after the
// columns moved: each group row holds its records' key, which a new record under it takes.
TEST_F(DBGridColumnMoveTest, AGroupRowOfALookupColumnHoldsItsKeyThroughMovesAndRegroups) {
    grid->SetOptions(grid->GetOptions() + egoSmartReload);
    grid->ColumnByFieldName("Cover")->SetIndex(0);
    grid->ColumnByFieldName("Team")->SetIndex(2);
    grid->AddGroupColumn(grid->ColumnByFieldName("Cover"));
    grid->AddGroupColumn(grid->ColumnByFieldName("Note"));
    grid->RemoveGroupColumn(1);
    ASSERT_EQ(grid->GetCount(), 3) << "Null, Blue and Red";
    const int cover = grid->ColumnByFieldName("Cover")->GetIndex();
    for (int i = 0; i < grid->GetCount(); ++i) {
        TqmTreeListNode* group = grid->GetItem(i);
        SCOPED_TRACE(grid->GetNodeString(group, cover));
        ASSERT_EQ(group->GetCount(), 1);
        const Variant key = grid->GetLookupKey(group->GetItem(0), cover);
        EXPECT_EQ(VarCompare(grid->GetLookupKey(group, cover), key), 0);
    }
    EXPECT_EQ(grid->GetLookupKey(grid->GetItem(2), cover).AsInteger(), 2);
    // A record inserted beside Ann, under Red, takes Red's key.
    grid->GetItem(2)->SetExpanded(true);
    ASSERT_TRUE(data->Locate("ID", Variant(1), {}));
    Input::ProcessMessages();
    ASSERT_EQ(grid->GetFocusedNode()->GetParent(), grid->GetItem(2));
    data->Insert();
    Input::ProcessMessages();
    EXPECT_EQ(data->FieldByName("CoverId")->GetAsInteger(), 2);
}

} // namespace
