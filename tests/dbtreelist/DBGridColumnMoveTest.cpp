// Moving the columns of a grid in load-all mode: every record's cells (its text and the value it
// holds for sorting, grouping and summaries) go along with their column, whatever lies beside them:
// empty texts, a text longer than any short-text room, Nulls.
#include "controls/MemoryData.h"
#include "dbtreelist/qmDBGrid.h"
#include "platform/forms/Forms.h"
#include "platform/forms/Input.h"
#include "resources/Resources.h"

#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

namespace {

const std::string longName(120, 'N');

class DBGridColumnMoveTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { RegisterResources(); }
    void SetUp() override {
        form = new TForm(nullptr);
        form->SetBounds(0, 0, 700, 300);
        data = new TqmMemoryData(form);
        TFieldDefs* defs = data->GetFieldDefs();
        defs->Add("ID", ftInteger);
        defs->Add("Name", ftString, 200);
        defs->Add("Hours", ftInteger);
        defs->Add("Note", ftString, 20);
        data->Open();
        data->AppendRecord({Variant(1), Variant("Ann"), Variant(8), Variant("early")});
        data->AppendRecord({Variant(2), Variant(longName), Null, Null});
        data->AppendRecord({Variant(3), Null, Variant(0), Variant("")});
        data->First();
        source = new TDataSource(form);
        source->SetDataSet(data);
        grid = new TqmDBGrid(form);
        grid->SetName("Grid1");
        grid->SetParent(form);
        grid->SetAlign(alClient);
        for (const char* field : fields)
            grid->CreateColumnEx(TComponentClass::Of<TqmDBGridColumn>(), form)->SetFieldName(field);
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
    };
    // Each record's cells by its key, in the order of `fields`, read through each column's index now.
    std::map<int, std::vector<TCell>> Cells() {
        std::map<int, std::vector<TCell>> cells;
        const int id = grid->ColumnByFieldName("ID")->GetIndex();
        for (int i = 0; i < grid->GetCount(); ++i) {
            TqmTreeListNode* node = grid->GetItem(i);
            std::vector<TCell>& row = cells[std::stoi(grid->GetNodeString(node, id))];
            for (const char* field : fields) {
                const int column = grid->ColumnByFieldName(field)->GetIndex();
                row.push_back({grid->GetNodeString(node, column), grid->GetCellValue(node, column)});
            }
        }
        return cells;
    }
    static void ExpectSame(const std::map<int, std::vector<TCell>>& actual,
                           const std::map<int, std::vector<TCell>>& expected) {
        ASSERT_EQ(actual.size(), expected.size());
        for (const auto& [key, row] : expected)
            for (size_t f = 0; f < row.size(); ++f) {
                SCOPED_TRACE("record " + std::to_string(key) + ", " + fields[f]);
                const TCell& cell = actual.at(key)[f];
                EXPECT_EQ(cell.Text, row[f].Text);
                EXPECT_EQ(VarType(cell.Value), VarType(row[f].Value));
                EXPECT_EQ(VarCompare(cell.Value, row[f].Value), 0);
            }
    }

    static constexpr const char* fields[] = {"ID", "Name", "Hours", "Note"};
    Input::TTestClock clock;
    TForm* form = nullptr;
    TqmMemoryData* data = nullptr;
    TDataSource* source = nullptr;
    TqmDBGrid* grid = nullptr;
};

TEST_F(DBGridColumnMoveTest, EveryCellGoesAlongWithItsColumn) {
    const std::map<int, std::vector<TCell>> loaded = Cells();
    // What the load put where, so the moves are compared with cells that are right.
    ASSERT_EQ(loaded.at(2)[1].Text, longName);
    EXPECT_TRUE(VarIsNull(loaded.at(2)[2].Value));
    EXPECT_EQ(loaded.at(2)[2].Text, "");
    EXPECT_EQ(VarType(loaded.at(3)[2].Value), varInteger);
    EXPECT_EQ(loaded.at(3)[2].Text, "0");
    EXPECT_TRUE(VarIsNull(loaded.at(3)[1].Value));
    EXPECT_TRUE(VarIsNull(loaded.at(3)[3].Value));

    // Each move starts where the one before left the columns.
    const struct {
        const char* name;
        int from, to;
    } moves[] = {
        {"first to last", 0, 3},       {"last to first", 3, 0},          {"to the next place", 1, 2},
        {"to the place before", 2, 1}, {"a long text to the end", 1, 3}, {"Nulls to the front", 2, 0},
        {"over two places", 0, 2},     {"back over two places", 3, 1},
    };
    for (const auto& move : moves) {
        SCOPED_TRACE(move.name);
        const std::string field = grid->GetDBColumn(move.from)->GetFieldName();
        grid->GetDBColumn(move.from)->SetIndex(move.to);
        ASSERT_EQ(grid->ColumnByFieldName(field.c_str())->GetIndex(), move.to);
        ExpectSame(Cells(), loaded);
    }
    // Grouping and back loads again: the same cells in the columns' new places.
    grid->AddGroupColumn(grid->ColumnByFieldName("Note"));
    grid->RemoveGroupColumn(0);
    ExpectSame(Cells(), loaded);
}

} // namespace
