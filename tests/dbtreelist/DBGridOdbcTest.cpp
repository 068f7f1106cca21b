// The grid and the tree list over the query dataset on an engine file through unixODBC: the
// plain grid's scroll bar over a dataset without record numbers, a Shift+End selection over 300
// rows of a cached query (whose bookmarks do not sort in row order) and Shift ranges across that
// order loading all records or a window, grouping with sums, and a
// tree list keyed by text under "ROOT" as the application's roster list is, and a moved column whose
// records' values go along with it; hidden columns read when first needed.
#include "dbtreelist/qmDBGrid.h"
#include "dbtreelist/qmDBTL.h"
#include "dbtreelist/qmGrExpt.h"
#include "odbc/ODBCComponents.h"
#include "platform/forms/Forms.h"
#include "platform/forms/Input.h"
#include "platform/forms/WinApi.h"
#include "platform/rtl/Files.h"
#include "resources/Resources.h"
#include "tests/odbc/OdbcFixture.h"

#include <algorithm>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

// Checks the data-aware grid and tree list against 300 known Staff rows read through a real query.
// SetUp fills the table and joins query, source and form. A test then opens its SQL with
// OpenCached, builds the control and compares rows, selection, sums or exported text with values
// worked out from the record's ID. The fixture's form, query, source and grid are shared by the
// helpers, so the query is opened before MakeGrid binds a grid to it. Input::ProcessMessages has
// to run between moving the dataset and looking at the grid, because the grid catches up while
// messages are handled.
class DBGridOdbcTest : public odbc_test::DatabaseTest {
protected:
    static void SetUpTestSuite() { RegisterResources(); }
    void SetUp() override {
        DatabaseTest::SetUp();
        Run("CREATE TABLE Staff (ID integer PRIMARY KEY, NAME varchar(20), TEAM varchar(10), RATE "
            "numeric(10,2))");
        // The values follow from the ID, so tests can compute what a row must hold: row 7 is P7 in
        // team T1 (7 % 3). Each of the teams T0, T1 and T2 gets 100 rows at 0.10.
        for (int id = 1; id <= 300; ++id)
            Run("INSERT INTO Staff VALUES (" + std::to_string(id) + ", 'P" + std::to_string(id) + "', 'T" +
                std::to_string(id % 3) + "', 0.10)");
        form = new TForm(nullptr);
        form->SetBounds(0, 0, 500, 300);
        // Created with root and not with the form, unlike the source and the grid, so the query
        // does not belong to the form that TearDown frees.
        query = new TOdQuery(root.get());
        query->SethDbc(connection);
        source = new TDataSource(form);
        source->SetDataSet(query);
        form->Show();
    }
    // The form goes first, with the controls still bound to the query, and the messages this
    // leaves are handled before the base class takes down its part.
    void TearDown() override {
        form->Free();
        Input::ProcessMessages();
        DatabaseTest::TearDown();
    }
    // Caching and cursor type are set before the text and Open, so they are in place when the
    // statement runs. Tests that open a second query close the first one before calling this
    // again.
    void OpenCached(const std::string& sql) {
        query->SetCached(true);
        query->GethStmt()->SetCursorType(3);
        query->GetSQL()->SetText(sql);
        query->Open();
    }
    // Stores the new grid in the shared member, where ExportedText and VerticalBar find it. A test
    // that builds several grids must free the old one and clear the member itself. The columns are
    // made in the order ID, NAME, TEAM, RATE, which gives them the indexes 0 to 3 that tests count
    // on.
    TqmDBGrid* MakeGrid() {
        grid = new TqmDBGrid(form);
        grid->SetName("Grid1");
        grid->SetParent(form);
        grid->SetAlign(alClient);
        for (const char* field : {"ID", "NAME", "TEAM", "RATE"})
            grid->CreateColumnEx(TComponentClass::Of<TqmDBGridColumn>(), form)->SetFieldName(field);
        grid->SetKeyField("ID");
        // Bound last, when columns and key field are known; the messages handled next let the grid
        // fill before the caller sees it.
        grid->SetDataSource(source);
        Input::ProcessMessages();
        return grid;
    }
    // The grid exported as text separated by ";" (every record, or the selected ones).
    std::string ExportedText(bool saveAll) {
        // The process number in the name keeps test processes running side by side from writing
        // the same file.
        const std::string file = GetTempDir() + "export-" + std::to_string(getpid()) + ".txt";
        ExportGridToText(grid, file, saveAll, ";", "", "");
        // Opened as binary so that the line ends arrive unchanged and tests can compare "\r\n"
        // exactly.
        std::ifstream in(file, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        DeleteFile(file);
        return text.str();
    }
    TScrollInfo VerticalBar() const {
        TScrollInfo info;
        // Asks for range and position, so nMin, nMax and nPos are the fields a caller may read.
        info.fMask = SIF_RANGE | SIF_POS;
        GetScrollInfo(grid->GetHandle(), SB_VERT, info);
        return info;
    }

    Input::TTestClock clock;
    TForm* form = nullptr;
    TOdQuery* query = nullptr;
    TDataSource* source = nullptr;
    TqmDBGrid* grid = nullptr;
};

} // namespace

// The bar cannot show which record is current, so it has the range 0 to 4 and shows 0 on the first
// record, 4 on the last and 2 in between.
TEST_F(DBGridOdbcTest, PlainScrollBarOfADataSetWithoutRecordNumbers) {
    OpenCached("SELECT ID, NAME, TEAM, RATE FROM Staff ORDER BY ID");
    MakeGrid();
    ASSERT_FALSE(query->IsSequenced());
    struct Case {
        const char* where;
        int position;
    };
    // The order of the cases matters: "middle" moves 100 on from the first record that the case
    // before it went to, reaching ID 101, and still expects position 2.
    const Case cases[] = {{"first", 0}, {"middle", 2}, {"last", 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        if (c.position == 0) query->First();
        if (c.position == 2) query->MoveBy(100);
        if (c.position == 4) query->Last();
        Input::ProcessMessages();
        const TScrollInfo bar = VerticalBar();
        EXPECT_EQ(bar.nMin, 0);
        EXPECT_EQ(bar.nMax, 4);
        EXPECT_EQ(bar.nPos, c.position);
    }
    // The thumb at the ends jumps to the first and last record.
    Input::TrackThumb(grid, SB_VERT, 0);
    Input::ReleaseThumb(grid, SB_VERT);
    EXPECT_EQ(query->FieldByName("ID")->GetAsInteger(), 1);
    Input::TrackThumb(grid, SB_VERT, 4);
    Input::ReleaseThumb(grid, SB_VERT);
    EXPECT_EQ(query->FieldByName("ID")->GetAsInteger(), 300);
}

// Without record numbers the grid still sees that every record is on screen when its rows have room to
// spare: no bar, also at the last record; with more records than rows the five steps come.
TEST_F(DBGridOdbcTest, APlainGridOfFewRecordsWithoutRecordNumbersHasNoScrollBar) {
    const struct {
        int Records;
        bool Scrolls;
    } cases[] = {{5, false}, {300, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Records);
        OpenCached("SELECT ID, NAME, TEAM, RATE FROM Staff WHERE ID <= " + std::to_string(c.Records) +
                   " ORDER BY ID");
        // The grid is built in the first pass and kept, so the second pass also shows that the bar
        // appears when the same grid gets 300 records after 5.
        if (!grid) MakeGrid();
        for (bool last : {false, true}) {
            if (last) query->Last();
            Input::ProcessMessages();
            EXPECT_EQ((GetWindowLong(grid->GetHandle(), GWL_STYLE) & WS_VSCROLL) != 0, c.Scrolls);
        }
        query->Close();
    }
}

TEST_F(DBGridOdbcTest, ShiftEndSelectsEveryRecordInBookmarkOrder) {
    OpenCached("SELECT ID, NAME, TEAM, RATE FROM Staff ORDER BY ID");
    MakeGrid();
    grid->SetOptions(grid->GetOptions() + egoMultiSelect);
    grid->SetFocus();
    // The range starts at the current record, so Shift+End must begin on the first one to cover
    // all 300.
    query->First();
    Input::ProcessMessages();
    Input::Key(VK_END, {ssShift});
    ASSERT_EQ(grid->GetSelectedCount(), 300);
    // Strictly ascending neighbours prove two things at once: the selection is kept sorted by
    // bookmark, and no record is in it twice.
    for (int i = 1; i < grid->GetSelectedCount(); ++i)
        ASSERT_LT(query->CompareBookmarks(grid->GetSelectedBookmark(i - 1).c_str(),
                                          grid->GetSelectedBookmark(i).c_str()),
                  0);
    // Every record is found again by its bookmark, row 256 and row 1 alike.
    for (int id : {1, 256, 300}) {
        SCOPED_TRACE(id);
        ASSERT_TRUE(query->Locate("ID", id, {}));
        int index = 0;
        EXPECT_TRUE(grid->FindBookmark(query->GetBookmarkStr(), index));
    }
    // The loop ended on record 300; once the grid has followed, its focused row must count as
    // selected too.
    Input::ProcessMessages();
    EXPECT_TRUE(grid->IsNodeSelected(grid->GetFocusedNode()));
}

// Where the rows hold the records, a Shift range across row 256 (where the cached query's bookmarks
// stop sorting in row order) holds every record between its ends.
TEST_F(DBGridOdbcTest, ShiftRangesHoldTheRowsBetweenTheirEndsWhereRowsHoldTheRecords) {
    const struct {
        const char* Mode;
        bool Partial;
        WORD Key;
        int Presses;
    } cases[] = {
        {"load all", false, VK_END, 1}, {"load all", false, VK_NEXT, 2}, {"load all", false, VK_HOME, 1},
        {"partial", true, VK_END, 1},   {"partial", true, VK_NEXT, 2},   {"partial", true, VK_PRIOR, 2},
    };
    OpenCached("SELECT ID, NAME, TEAM, RATE FROM Staff ORDER BY ID");
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Mode) + " " + std::to_string(c.Key) + " x" + std::to_string(c.Presses));
        MakeGrid();
        grid->SetOptions(grid->GetOptions() + egoMultiSelect);
        if (c.Partial)
            grid->SetPartialLoad(true);
        else
            grid->SetOptions(grid->GetOptions() + egoLoadAllRecords);
        grid->SetFocus();
        // Downward keys start at 250 and upward ones at 262, close enough to row 256 for one or
        // two presses to cross it.
        const int start = c.Key == VK_PRIOR || c.Key == VK_HOME ? 262 : 250;
        ASSERT_TRUE(query->Locate("ID", start, {}));
        Input::ProcessMessages();
        for (int i = 0; i < c.Presses; ++i)
            Input::Key(c.Key, {ssShift});
        const int reached = query->FieldByName("ID")->GetAsInteger();
        ASSERT_NE(reached, start);
        // Guards the test itself: one end must lie below 256 and the other not, as with 250 and
        // 300. A range that stayed on one side would pass without testing anything.
        ASSERT_TRUE((start < 256) != (reached < 256)) << reached;
        std::vector<int> ids;
        // Reading the IDs moves the dataset to each selected record. With controls disabled the
        // grid does not follow, and the old position is restored before they are enabled again.
        query->DisableControls();
        const std::string back = query->GetBookmarkStr();
        for (int i = 0; i < grid->GetSelectedCount(); ++i) {
            query->SetBookmarkStr(grid->GetSelectedBookmark(i));
            ids.push_back(query->FieldByName("ID")->GetAsInteger());
        }
        query->SetBookmarkStr(back);
        query->EnableControls();
        // The selection comes in bookmark order, which is not row order here, so the IDs are
        // sorted before they are compared. Shift+End from 250 must give 250 to 300, 51 IDs without
        // a gap.
        std::sort(ids.begin(), ids.end());
        std::vector<int> expected;
        for (int id = std::min(start, reached); id <= std::max(start, reached); ++id)
            expected.push_back(id);
        EXPECT_EQ(ids, expected);
        // The next pass needs a fresh grid without this one's mode and selection; the query stays
        // open for it.
        grid->Free();
        grid = nullptr;
    }
}

TEST_F(DBGridOdbcTest, APlainSelectionIsExportedInRowOrder) {
    OpenCached("SELECT ID, NAME, TEAM, RATE FROM Staff ORDER BY ID");
    MakeGrid();
    grid->SetOptions(grid->GetOptions() + egoMultiSelect);
    // Leaves just the ID column visible, so each exported line is one number.
    for (int i = 1; i < grid->GetColumnCount(); ++i)
        grid->GetColumn(i)->SetVisible(false);
    grid->ClearSelection();
    // Selected from last to first and on both sides of row 256, so neither the order of selecting
    // nor the order of bookmarks gives the expected 1, 2, 256, 300.
    for (int id : {300, 256, 2, 1}) {
        ASSERT_TRUE(query->Locate("ID", id, {}));
        Input::ProcessMessages();
        grid->SetNodeSelected(grid->GetFocusedNode(), true);
    }
    ASSERT_EQ(grid->GetSelectedCount(), 4);
    // Parks the dataset on a record outside the selection; the last check then shows that the
    // export returned to it.
    ASSERT_TRUE(query->Locate("ID", 150, {}));
    EXPECT_EQ(ExportedText(false), "ID\r\n\r\n1\r\n2\r\n256\r\n300\r\n");
    EXPECT_EQ(query->FieldByName("ID")->GetAsInteger(), 150);
}

TEST_F(DBGridOdbcTest, GroupingReadsEveryRowWithExactSums) {
    OpenCached("SELECT ID, NAME, TEAM, RATE FROM Staff ORDER BY ID");
    MakeGrid();
    TqmDBTreeListColumn* team = grid->ColumnByFieldName("TEAM");
    team->SetSummaryType(cstSum);
    team->SetSummaryField("RATE");
    grid->ColumnByFieldName("RATE")->SetSummaryFooterType(cstSum);
    grid->AddGroupColumn(team);
    // Grouping needs every record, not just those on screen, so all 300 are loaded. The top level
    // then holds one row per team: 100 rows of 0.10 make 10.00, and the three teams 30.00.
    EXPECT_EQ(grid->GetLoadedRecordCount(), 300);
    ASSERT_EQ(grid->GetCount(), 3);
    EXPECT_EQ(grid->GetGroupRowText(grid->GetItem(0)), "TEAM : T0 (SUM=10.00) ");
    EXPECT_EQ(grid->GetFooterText(nullptr, grid->ColumnByFieldName("RATE")->GetIndex(), -1), "30.00");
    // Ungrouping goes back to plain grid mode.
    team->SetGroupIndex(-1);
    EXPECT_TRUE(grid->IsPlainGridMode());
}

TEST_F(DBGridOdbcTest, TreeListOfTextKeysUnderRoot) {
    Run("CREATE TABLE Tree (ID varchar(20) PRIMARY KEY, PARENT varchar(20), NAME varchar(20))");
    Run("INSERT INTO Tree VALUES ('RosterType:1', 'ROOT', 'Nurses')");
    Run("INSERT INTO Tree VALUES ('Roster:7', 'RosterType:1', 'March')");
    Run("INSERT INTO Tree VALUES ('Roster:8', 'RosterType:1', 'April')");
    Run("INSERT INTO Tree VALUES ('RosterType:2', 'ROOT', 'Porters')");
    // Sorting by name within a parent puts April before March, so under Nurses item 0 is Roster:8
    // and item 1 is Roster:7.
    OpenCached("SELECT ID, PARENT, NAME FROM Tree ORDER BY PARENT, NAME");
    auto* tree = new TqmDBTreeList(form);
    tree->SetName("Tree1");
    tree->SetParent(form);
    tree->SetAlign(alClient);
    // NAME is the sole column; the key and parent fields are used without columns of their own.
    tree->CreateColumnEx(TComponentClass::Of<TqmDBTreeListColumn>(), form)->SetFieldName("NAME");
    tree->SetKeyField("ID");
    tree->SetParentField("PARENT");
    // No record has the key ROOT. The value marks the records whose parent it is as top-level
    // rows, here Nurses and Porters.
    tree->SetRootValue("ROOT");
    tree->SetDataSource(source);
    Input::ProcessMessages();
    ASSERT_EQ(tree->GetCount(), 2);
    EXPECT_EQ(tree->GetItem(0)->GetText(0), "Nurses");
    ASSERT_EQ(tree->GetItem(0)->GetCount(), 2);
    EXPECT_EQ(tree->GetItem(0)->GetItem(0)->GetText(0), "April");
    // Focusing a row must move the dataset to its record, found by the text key.
    tree->GetItem(0)->GetItem(1)->SetFocused(true);
    EXPECT_EQ(query->FieldByName("ID")->GetAsString(), "Roster:7");
}

TEST_F(DBGridOdbcTest, AMovedColumnTakesItsRecordsValuesAlong) {
    // Numeric order of the keys differs from their text order, and the rates from both.
    const std::vector<std::pair<int, double>> rates{{2, 0.30}, {9, 0.10}, {10, 0.40}, {30, 0.20}};
    for (const auto& [id, rate] : rates)
        Run("UPDATE Staff SET RATE = " + std::to_string(rate) + " WHERE ID = " + std::to_string(id));
    // By name the rows load as P10, P2, P30, P9. That is neither the rate order nor the numeric
    // key order, so a sort that did nothing would fail both checks.
    OpenCached("SELECT ID, NAME, TEAM, RATE FROM Staff WHERE ID IN (2, 9, 10, 30) ORDER BY NAME");
    MakeGrid();
    grid->SetOptions(grid->GetOptions() + egoLoadAllRecords);
    TqmDBTreeListColumn* id = grid->ColumnByFieldName("ID");
    TqmDBTreeListColumn* team = grid->ColumnByFieldName("TEAM");
    TqmDBTreeListColumn* rate = grid->ColumnByFieldName("RATE");
    // The rate goes to the front: the key becomes its neighbour, the team takes its old place.
    rate->SetColIndex(0);
    ASSERT_EQ(rate->GetIndex(), 0);
    ASSERT_EQ(team->GetIndex(), 3);
    // Sorts by one column after clearing the other, so that no earlier sort has a say, and returns
    // the keys in row order. The key's index is asked for each time because the move shifted it
    // from 0 to 1.
    auto order = [&](TqmDBTreeListColumn* by) {
        for (TqmDBTreeListColumn* column : {id, rate})
            if (column != by) column->SetSorted(csNone);
        by->SetSorted(csUp);
        std::string ids;
        for (int i = 0; i < grid->GetCount(); ++i)
            ids += grid->GetItem(i)->GetText(id->GetIndex()) + " ";
        return ids;
    };
    // Rates 0.10, 0.20, 0.30 and 0.40 belong to 9, 30, 2 and 10. A sort still reading the old
    // column positions would not give this order.
    EXPECT_EQ(order(rate), "9 30 2 10 ");
    EXPECT_EQ(order(id), "2 9 10 30 ");
    // Looks at each cell as text, number and value, since each of them must have moved with its
    // column. Key 10, for example, must show 0.40 and T1.
    for (int i = 0; i < grid->GetCount(); ++i) {
        TqmTreeListNode* node = grid->GetItem(i);
        const int key = std::stoi(node->GetText(id->GetIndex()));
        const auto held =
            std::find_if(rates.begin(), rates.end(), [&](const auto& r) { return r.first == key; });
        ASSERT_NE(held, rates.end());
        EXPECT_DOUBLE_EQ(std::stod(node->GetText(rate->GetIndex())), held->second) << key;
        EXPECT_DOUBLE_EQ(grid->GetCellNumber(node, rate->GetIndex()), held->second) << key;
        EXPECT_DOUBLE_EQ(grid->GetCellNumber(node, id->GetIndex()), key);
        EXPECT_EQ(grid->GetCellValue(node, team->GetIndex()).AsString(), "T" + std::to_string(key % 3))
            << key;
    }
}

// A hidden column of a query the grid cannot change is read when something first needs it: its texts
// then are those of a grid that read it at the load, whatever needs it first.
TEST_F(DBGridOdbcTest, AHiddenColumnIsReadWhenFirstNeededWithTheTextsOfItsRecords) {
    struct Need {
        const char* name;
        std::function<void(TqmDBGrid*, TqmDBTreeListColumn*)> use;
        int reads; // the names formatted: once a record, and once a group row of its own
    };
    // With 12 records, grouping by NAME makes 12 group rows of one record each, so 12 + 12 = 24
    // texts are formatted. The other uses expect one text per record.
    const std::vector<Need> needs{
        {"shown", [](TqmDBGrid*, TqmDBTreeListColumn* name) { name->SetVisible(true); }, 12},
        {"sorted", [](TqmDBGrid*, TqmDBTreeListColumn* name) { name->SetSorted(csDown); }, 12},
        {"grouped", [](TqmDBGrid* g, TqmDBTreeListColumn* name) { g->AddGroupColumn(name); }, 24},
        {"grouped again from the rows",
         [](TqmDBGrid* g, TqmDBTreeListColumn* name) {
             // Grouping by TEAM comes first, so that the second grouping starts from rows already
             // there; it is expected to cost no more than the 12 record texts.
             g->SetOptions(g->GetOptions() + egoSmartReload);
             g->AddGroupColumn(g->ColumnByFieldName("TEAM"));
             g->AddGroupColumn(name);
         },
         12},
        {"summed",
         [](TqmDBGrid* g, TqmDBTreeListColumn*) {
             // The name column itself stays hidden and ungrouped here; it is needed only as the
             // field that the team's summary counts.
             TqmDBTreeListColumn* team = g->ColumnByFieldName("TEAM");
             team->SetSummaryType(cstCount);
             team->SetSummaryField("NAME");
             g->AddGroupColumn(team);
         },
         12},
    };
    int reads = 0;
    for (const Need& need : needs) {
        SCOPED_TRACE(need.name);
        OpenCached("SELECT ID, NAME, TEAM, RATE FROM Staff WHERE ID <= 12 ORDER BY ID");
        // Counts the name's texts formatted.
        query->FieldByName("NAME")->OnGetText = [&reads](TField* field, std::string& text, bool) {
            ++reads;
            text = field->GetAsString();
        };
        MakeGrid();
        grid->SetOptions(grid->GetOptions() + egoLoadAllRecords);
        grid->SetOptionsEx(grid->GetOptionsEx() + egoAutoSort);
        TqmDBTreeListColumn* name = grid->ColumnByFieldName("NAME");
        // Hidden before ReloadNodes, so the rows are built anew without the names.
        name->SetVisible(false);
        grid->ColumnByFieldName("TEAM")->SetVisible(false);
        // A record in the middle, so that a walk over the dataset that failed to come back would
        // show.
        ASSERT_TRUE(query->Locate("ID", 7, {}));
        grid->ReloadNodes();
        // Drops what was formatted while the column was still visible. The count must then stay 0
        // until the use under test.
        reads = 0;
        Input::ProcessMessages();
        EXPECT_EQ(reads, 0);
        need.use(grid, name);
        Input::ProcessMessages();
        std::vector<std::string> names;
        // Visits rows at every level, since some uses group them. A row with children is a group
        // row and is skipped, which leaves the 12 records.
        for (TqmTreeListNode* node = grid->GetAbsoluteNode(0); node; node = node->GetNext()) {
            if (node->GetCount() > 0) continue;
            const int id = std::stoi(node->GetText(grid->ColumnByFieldName("ID")->GetIndex()));
            EXPECT_EQ(node->GetText(name->GetIndex()), "P" + std::to_string(id));
            EXPECT_EQ(grid->GetCellValue(node, name->GetIndex()).AsString(), "P" + std::to_string(id));
            names.push_back(node->GetText(name->GetIndex()));
        }
        EXPECT_EQ(names.size(), 12u);
        // Read in one walk that leaves the dataset where it was.
        EXPECT_EQ(reads, need.reads);
        EXPECT_EQ(query->FieldByName("ID")->GetAsInteger(), 7);
        grid->Free();
        grid = nullptr;
        query->Close();
    }
}

TEST_F(DBGridOdbcTest, AHiddenColumnShownLaterIsExportedWithItsTexts) {
    OpenCached("SELECT ID, NAME, TEAM, RATE FROM Staff WHERE ID IN (1, 2, 3) ORDER BY ID");
    MakeGrid();
    grid->SetOptions(grid->GetOptions() + egoLoadAllRecords);
    for (const char* field : {"NAME", "TEAM", "RATE"})
        grid->ColumnByFieldName(field)->SetVisible(false);
    // Loads the rows while TEAM is hidden, so its texts have to be fetched when the column is
    // shown. NAME and RATE stay hidden and must be missing from the export.
    grid->ReloadNodes();
    grid->ColumnByFieldName("TEAM")->SetVisible(true);
    EXPECT_EQ(ExportedText(true), "ID;TEAM\r\n\r\n1;T1\r\n2;T2\r\n3;T0\r\n");
}
