// Grid layouts in the settings table of a real file: a round trip of a grouped, sorted twelve-column grid,
// layouts whose keys begin alike, a failed save, and stored rows damaged by hand.
#include "app/data/D_Main.h"
#include "dbtreelist/qmDBGrid.h"
#include "odbc/ODBCComponents.h"
#include "platform/rtl/Format.h"
#include "resources/Resources.h"
#include "tests/app/AppFixture.h"
#include "tests/app/GridForm.h"

namespace app_test {
namespace {

namespace fs = std::filesystem;

// Saves grid layouts through the data module into the Registry table of a real file, loads them
// into newly built forms and compares the two as text. Describe writes a grid's state as one
// string, so equal strings stand for equal layouts. Rows are named by a key, a backslash and the
// item or column name. The two keys here matter as a pair: the first is the beginning of the
// second, so a lookup or delete by bare prefix would mix their rows.
const char* const editorKey = "MRosterEdit\\1\\dbg";
const char* const siblingKey = "MRosterEdit\\1\\dbgRosterResource";

const char* SortText(TqmTreeListColumnSort sorted) {
    return sorted == csUp ? "up" : sorted == csDown ? "down" : "none";
}

// Everything a layout holds, as text.
std::string Describe(TCustomqmDBGrid* grid) {
    // The tests search for parts of this text, such as "groupPanel=1" or a whole Col0 line, so a
    // change of wording here must be made in their expected strings too.
    std::string text =
        Format("bandRows=%d rowHeight=%d headerRows=%d rowFooter=%d grid=%d newItem=%d "
               "preview=%d groupPanel=%d\n",
               {grid->GetBandRowCount(), grid->GetDefaultRowHeight(), grid->GetHeaderPanelRowCount(),
                int(grid->GetShowRowFooter()), int(grid->GetShowGrid()), int(grid->GetShowNewItemRow()),
                int(grid->GetShowPreviewGrid()), int(grid->GetShowGroupPanel())});
    for (int i = 0; i < grid->GetColumnCount(); ++i) {
        TqmTreeListColumn* column = grid->GetColumn(i);
        text +=
            Format("%s band=%d row=%d col=%d width=%d visible=%d sorted=%s\n",
                   {column->GetName(), column->GetBandIndex(), column->GetRowIndex(), column->GetColIndex(),
                    column->GetWidth(), int(column->GetVisible()), SortText(column->GetSorted())});
    }
    // Names are listed in grid order, so two grids grouped by the same columns in another order
    // compare as different.
    text += "groups:";
    for (int i = 0; i < grid->GetGroupColumnCount(); ++i)
        text += " " + grid->GetGroupColumn(i)->GetName();
    text += "\nsort:";
    for (int i = 0; i < grid->GetSortedColumnCount(); ++i)
        text += " " + grid->GetSortedColumn(i)->GetName();
    return text;
}

class GridLayoutTest : public MainTest {
protected:
    static void SetUpTestSuite() { RegisterResources(); }
    // A file made at 1.3 needs no upgrade, so each test starts in auto-commit mode and opens a
    // transaction itself when it wants one.
    void SetUp() override {
        file = File("layouts.db");
        MakeDatabase(file, "1.3");
        Open(file);
    }
    // The prefix goes into the pattern as it is, so it must hold no quote, % or _. With editorKey
    // it would also count rows of siblingKey.
    Rows StoredNames(const std::string& prefix) {
        return Query(dm->Hdbc, "SELECT Name FROM Registry WHERE Name LIKE '" + prefix + "%' ORDER BY Name");
    }
    fs::path file;
};

TEST_F(GridLayoutTest, TwelveColumnsWithGroupingAndTwoColumnSortComeBackWhole) {
    TGridForm saved;
    saved.Arrange();
    const std::string layout = Describe(saved.grid);
    // Without grouping and a sort in the arranged grid, the comparisons below would pass while
    // proving little.
    ASSERT_NE(layout.find("groups: Col8 Col2"), std::string::npos) << layout;
    ASSERT_NE(layout.find("sort: Col8 Col2 Col10 Col4"), std::string::npos) << layout;
    dm->SaveGridLayout(saved.grid, editorKey);
    // Eight rows hold the grid's own values, the ones on the first line of Describe, and each
    // column adds one; twelve columns make 20.
    EXPECT_EQ(StoredNames(editorKey).size(), 8u + TGridForm::columnCount);
    // The fifth number is the width, 110. The seventh is -1 because Col10 is not grouped, and the
    // eighth is 2 because Col10 stands third, counted from 0, in the sort order Col8 Col2 Col10
    // Col4.
    EXPECT_EQ(dm->GetRegistryValue(std::string(editorKey) + "\\Col10", ""), "11,1,1,0,110,1,-1,2,2");

    for (bool manual : {false, true}) {
        SCOPED_TRACE(manual ? "manual commit" : "auto-commit");
        if (manual) dm->Hdbc->StartTransact();
        TGridForm loaded;
        loaded.grid->SetOptionsEx(loaded.grid->GetOptionsEx() + egoAutoSort + egoMultiSort);
        // A new form must differ from the saved layout, or a load that did nothing would pass the
        // next check.
        ASSERT_NE(Describe(loaded.grid), layout);
        dm->LoadGridLayout(loaded.grid, editorKey);
        EXPECT_EQ(Describe(loaded.grid), layout);
        // Saving again writes the same rows, and leaves the commit mode as it was.
        dm->SaveGridLayout(loaded.grid, editorKey);
        // A save has to put auto-commit back if it was on, and must not end a transaction that the
        // caller opened.
        EXPECT_EQ(dm->Hdbc->GetInTransaction(), manual);
        EXPECT_EQ(StoredNames(editorKey).size(), 8u + TGridForm::columnCount);
    }

    // Without a grid neither does anything.
    dm->SaveGridLayout(nullptr, editorKey);
    dm->LoadGridLayout(nullptr, editorKey);
    EXPECT_EQ(StoredNames(editorKey).size(), 8u + TGridForm::columnCount);
}

TEST_F(GridLayoutTest, LayoutsWhoseKeysBeginAlikeStayApart) {
    TGridForm sibling;
    sibling.Column(0)->SetWidth(222);
    sibling.Column(6)->SetIndex(0);
    dm->SaveGridLayout(sibling.grid, siblingKey);
    const std::string siblingLayout = Describe(sibling.grid);
    const Rows siblingRows =
        Query(dm->Hdbc, std::string("SELECT Name, Value FROM Registry WHERE Name LIKE '") + siblingKey +
                            "\\%' ORDER BY Name");

    // A column of the shorter key named like the rest of the longer one.
    TGridForm editor;
    // The row of this column ends in dbg\RosterResource, which only the backslash tells apart from
    // the sibling key's dbgRosterResource.
    editor.Column(1)->SetName("RosterResource");
    dm->SaveGridLayout(editor.grid, editorKey);
    editor.Column(0)->SetWidth(55);
    // The second save finds rows of its own key to replace, and that is when a delete by too short
    // a prefix would take the sibling's rows.
    dm->SaveGridLayout(editor.grid, editorKey);

    EXPECT_EQ(Query(dm->Hdbc, std::string("SELECT Name, Value FROM Registry WHERE Name LIKE '") + siblingKey +
                                  "\\%' ORDER BY Name"),
              siblingRows);
    TGridForm reloaded;
    dm->LoadGridLayout(reloaded.grid, siblingKey);
    EXPECT_EQ(Describe(reloaded.grid), siblingLayout);

    TGridForm editorAgain;
    // Rows are matched to columns by name, so the new form needs the same renamed column.
    editorAgain.Column(1)->SetName("RosterResource");
    dm->LoadGridLayout(editorAgain.grid, editorKey);
    EXPECT_EQ(editorAgain.Column(0)->GetWidth(), 55);
    // The sibling moved its column 6 to the front; index 6 here shows that none of its rows were
    // applied.
    EXPECT_EQ(editorAgain.Column(6)->GetIndex(), 6);
}

TEST_F(GridLayoutTest, AFailedSaveKeepsTheOldLayoutInEitherCommitMode) {
    // Names past the table's 255 bytes are refused midway, after the old rows were deleted and new ones
    // written.
    const std::string longKey =
        std::string(editorKey) + "\\" + std::string(240 - std::strlen(editorKey), 'k');
    for (bool manual : {false, true}) {
        SCOPED_TRACE(manual ? "manual commit" : "auto-commit");
        if (manual) dm->Hdbc->StartTransact();
        dm->SetRegistryValue(longKey + "\\Col0", "0,0,0,0,66,1,-1,-1,0");
        dm->SetRegistryValue("\\System\\Reports\\Header", "kept");
        TGridForm changed;
        EXPECT_THROW(dm->SaveGridLayout(changed.grid, longKey), Exception);
        EXPECT_EQ(dm->GetRegistryValue(longKey + "\\Col0", ""), "0,0,0,0,66,1,-1,-1,0");
        // longKey is 241 bytes long, so this name has 254 and fits, while DefaultRowHeight would
        // give 258. A failed save must leave no new row behind, not even one whose name fits.
        EXPECT_EQ(dm->GetRegistryValue(longKey + "\\BandRowCount", "none"), "none");
        EXPECT_EQ(dm->Hdbc->GetInTransaction(), manual);
        // The caller's own writes in the open transaction stay.
        EXPECT_EQ(dm->GetRegistryValue("\\System\\Reports\\Header", ""), "kept");
    }
    // The second pass leaves its transaction open, and the query below goes by file instead of
    // through dm->Hdbc, so the writes are committed first.
    dm->Commit();
    EXPECT_EQ(Query(file, "SELECT Value FROM Registry WHERE Name = '\\System\\Reports\\Header'"),
              (Rows{{"kept"}}));
}

TEST_F(GridLayoutTest, DamagedRowsSkipWhatCannotBeAppliedAndNeverRaise) {
    TGridForm reference;
    const std::string defaults = Describe(reference.grid);
    struct Case {
        const char* name; // below the key
        const char* value;
        const char* expected; // a line of Describe, or "" for the untouched grid
    };
    // Values in a row are judged one by one. In the first case the x is passed over, yet the
    // fourth number still puts Col0 in band 1; in the second, band 7 is refused while width 60 is
    // applied. A row cut short after the width still counts, and 2147483648 is one more than a
    // 32-bit integer holds.
    const Case cases[] = {
        {"Col0", "x,0,0,1,60,1,-1,-1,0", "Col0 band=1 row=0 col=0 width=60 visible=1 sorted=none"},
        {"Col0", "99,0,0,7,60,1,-1,-1,0", "Col0 band=0 row=0 col=0 width=60 visible=1 sorted=none"},
        {"Col0", "0,0,9,0,-5,2,-1,-1,0", ""},
        {"Col0", "0,0,0,0,2147483648,1,-1,-1,0", ""},
        {"Col0", "0,0,0,0,60", "Col0 band=0 row=0 col=0 width=60 visible=1 sorted=none"},
        {"Col0", "", ""},
        {"Col0", "\"a,b", ""},
        {"Col0", "0,0,0,0,x,1,99,99,1", ""},
        {"Col0", "0,0,0,0,x,1,-1,0,7", ""},
        {"Col0", "0,0,0,0,60,1,-1,0,1", "Col0 band=0 row=0 col=0 width=60 visible=1 sorted=up"},
        {"NoSuchColumn", "0,0,0,0,60,0,-1,-1,0", ""},
        {"BandRowCount", "x", ""},
        {"DefaultRowHeight", "-3", ""},
        {"ShowGrid", "2", ""},
        {"ShowGroupPanel", " 1 ", "groupPanel=1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " = " + c.value);
        // The key is emptied first so that each case loads exactly one row and no earlier case
        // shows through.
        dm->DeleteRegistryValues(editorKey);
        dm->SetRegistryValue(std::string(editorKey) + "\\" + c.name, c.value);
        TGridForm loaded;
        EXPECT_NO_THROW(dm->LoadGridLayout(loaded.grid, editorKey));
        const std::string shown = Describe(loaded.grid);
        // A case with an expected line checks only that line; an empty one demands that the whole
        // grid is as a new form has it.
        if (*c.expected)
            EXPECT_NE(shown.find(c.expected), std::string::npos) << shown;
        else
            EXPECT_EQ(shown, defaults);
    }
}

} // namespace
} // namespace app_test
