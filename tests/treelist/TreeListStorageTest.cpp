// The column tree list's stored layout in INI files and the registry: round trips, the section
// scheme and what an INI save erases, header rows, the order of stored indexes, and stores
// written by hand with missing, unknown or bad values.
#include "ColumnTreeListFixture.h"
#include "platform/registry/IniFiles.h"
#include "platform/registry/Registry.h"
#include "treelist/qmTLStorage.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

class StorageTest : public ColumnsTest {
protected:
    // The folder and XDG_CONFIG_HOME come before the base SetUp, so that settings kept below the
    // config directory land in the test's own folder from the start. mkdtemp replaces the trailing
    // X characters in place, which is why it gets the string's writable buffer.
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "tavrolink-layout-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        ::setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
        file = (folder / "layout.ini").string();
        ColumnsTest::SetUp();
        form->SetName("MainForm");
        list->SetName("Grid");
        // The control remembers its form's name as it gets its parent.
        list->SetParent(nullptr);
        // Form and list have their names by now, so the list picks up "MainForm". With no section
        // name set, its INI section becomes MainForm_Grid, which later tests write out by hand.
        list->SetParent(form);
        Build({0, 1, 2, 1});
    }
    void TearDown() override {
        // The base goes first, so the controls are gone before their files are. The error_code
        // overload reports a failed removal without throwing, so leftovers do not fail a test.
        ColumnsTest::TearDown();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    std::string FileText() const {
        std::ifstream in(file);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // Replaces the whole file. The temporary stream closes at the end of the statement, so the
    // text is written out before a load that follows.
    void WriteFileText(const std::string& text) const { std::ofstream(file) << text; }
    // "caption:width" of every column in column order, hidden ones marked with "-".
    std::string Columns() const {
        std::string text;
        for (int i = 0; i < list->GetColumnCount(); ++i) {
            const TqmTreeListColumn* column = list->GetColumn(i);
            // A hidden column with caption C2 and width 100 reads "-C2:100". The std::string in
            // the middle is needed because two character pointers cannot be added.
            text += (i ? " " : "") + std::string(column->GetVisible() ? "" : "-") + column->GetCaption() +
                    ":" + std::to_string(column->GetWidth());
        }
        return text;
    }

    std::filesystem::path folder;
    std::string file;
};

TEST_F(StorageTest, IniRoundTripErasesOnlyItsOwnSections) {
    // Grid10 and Grid1x merely begin with the same letters as Grid1 and must survive. Grid1\Old
    // lies below it and must be erased by the save.
    WriteFileText("[Grid10]\nKeep=1\n[Grid1\\Old]\nGone=1\n[Grid1x]\nKeep=1\n");
    // The trailing backslash does not become part of the name: the section saved below is Grid1.
    list->SetIniSectionName("Grid1\\");
    list->GetColumn(3)->SetWidth(150);
    list->GetColumn(2)->SetVisible(false);
    Band(2)->SetIndex(0);
    // Moves GridColumn1 to the end, so from here on GetColumn(0) is GridColumn2. The row index set
    // below goes to that one.
    list->GetColumn(0)->SetIndex(3);
    list->SetHeaderPanelRowCount(2);
    list->GetColumn(0)->SetRowIndex(1);
    list->SaveToIniFile(file);

    std::vector<std::string> sections;
    TIniFile(file).ReadSections(sections);
    // The surviving sections keep their place at the front and the saved ones follow. Column
    // sections carry the component's name and appear in the current column order, which is why
    // GridColumn1 comes last.
    EXPECT_EQ(sections,
              (std::vector<std::string>{"Grid10", "Grid1x", "Grid1", "Grid1\\Band\\Band0",
                                        "Grid1\\Band\\Band1", "Grid1\\Band\\Band2",
                                        "Grid1\\Columns\\GridColumn2", "Grid1\\Columns\\GridColumn3",
                                        "Grid1\\Columns\\GridColumn4", "Grid1\\Columns\\GridColumn1"}));

    const std::string saved = Columns() + " | " + BandCaptions() + " | " + Bands();
    // Undo everything, then load.
    list->GetColumn(3)->SetIndex(0);
    Band(0)->SetIndex(2);
    for (int i = 0; i < list->GetColumnCount(); ++i) {
        list->GetColumn(i)->SetWidth(100);
        list->GetColumn(i)->SetVisible(true);
        list->GetColumn(i)->SetRowIndex(0);
    }
    list->SetHeaderPanelRowCount(1);
    // Guards the test itself: if the undo had left the saved state in place, the comparison after
    // loading would pass without anything being loaded.
    ASSERT_NE(Columns() + " | " + BandCaptions() + " | " + Bands(), saved);
    list->LoadFromIniFile(file);
    EXPECT_EQ(Columns() + " | " + BandCaptions() + " | " + Bands(), saved);
    EXPECT_EQ(list->GetHeaderPanelRowCount(), 2);
    EXPECT_EQ(list->GetColumn(0)->GetRowIndex(), 1);
}

TEST_F(StorageTest, RegistryRoundTripAndAMissingKey) {
    const std::string path = "\\Software\\Quenmarsh\\TavrolinkLite\\Grid";
    // Lets the second SetSorted below add to the first, so that two sorted columns and their order
    // are there to be stored.
    list->SetOptionsEx(list->GetOptionsEx() + tlxMultiSort);
    list->GetColumn(3)->SetSorted(csDown);
    list->GetColumn(1)->SetSorted(csUp);
    list->GetColumn(2)->SetWidth(66);
    // Saved with a trailing backslash and loaded further down without one; both have to reach the
    // same key.
    list->SaveToRegistry(path + "\\");
    {
        TRegIniFile registry("");
        EXPECT_EQ(registry.ReadInteger(path + "\\Columns\\GridColumn4", "Sorted", -1), 1);
        // Column 3 was sorted first, so its place in the sort order is 0. The default of -1 tells
        // a missing value from a stored one.
        EXPECT_EQ(registry.ReadInteger(path + "\\Columns\\GridColumn4", "SortedOrder", -1), 0);
        EXPECT_EQ(registry.ReadInteger(path + "\\Columns\\GridColumn2", "Sorted", -1), 2);
        EXPECT_EQ(registry.ReadInteger(path + "\\Band\\Band2", "ID", -1), 2);
    }
    list->GetColumn(3)->SetSorted(csNone);
    list->GetColumn(1)->SetSorted(csNone);
    list->GetColumn(2)->SetWidth(100);
    // A sort that was not stored: it has to survive loading the missing key and vanish when the
    // real one is loaded.
    list->GetColumn(0)->SetSorted(csUp);

    list->LoadFromRegistry("\\Software\\Quenmarsh\\TavrolinkLite\\NoSuchGrid");
    EXPECT_EQ(list->GetSortedColumnCount(), 1);
    list->LoadFromRegistry(path);
    EXPECT_EQ(list->GetColumn(2)->GetWidth(), 66);
    ASSERT_EQ(list->GetSortedColumnCount(), 2);
    EXPECT_EQ(list->GetSortedColumn(0), list->GetColumn(3));
    EXPECT_EQ(list->GetSortedColumn(1), list->GetColumn(1));
    EXPECT_EQ(list->GetColumn(0)->GetSorted(), csNone);
}

TEST_F(StorageTest, RegistryTextsAreNumbersOnlyWhenWhollyNumbers) {
    const std::string path = "\\Software\\Quenmarsh\\TavrolinkLite\\TextGrid";
    {
        TRegIniFile registry("");
        // Names match ignoring case; a text holding a whole number counts as that number.
        registry.WriteString(path + "\\Columns\\GridColumn1", "WIDTH", "77");
        registry.WriteString(path + "\\Columns\\GridColumn1", "Visible", "no");
        // Begins with digits but is not wholly a number, so it is ignored and the width stays 100
        // instead of becoming 88. The lone "-" further down is ignored too.
        registry.WriteString(path + "\\Columns\\GridColumn2", "Width", "88 px");
        registry.WriteInteger(path + "\\Columns\\GridColumn2", "visible", 0);
        registry.WriteString(path + "\\Columns\\GridColumn3", "Width", "-");
        registry.WriteInteger(path + "\\Columns\\GridColumn4", "Width", 55);
    }
    list->LoadFromRegistry(path);
    EXPECT_EQ(Columns(), "C0:77 -C1:100 C2:100 C3:55");
}

TEST_F(StorageTest, AutomaticHeaderRowsAreStoredAsMinusOne) {
    list->SetOptionsEx(list->GetOptionsEx() + tlxAutoHeaderPanelHeight);
    list->SaveToIniFile(file);
    // The default of 0 differs from the expected -1, so a value that was never written would fail
    // here.
    EXPECT_EQ(TIniFile(file).ReadInteger("MainForm_Grid", "HeaderPanelRowCount", 0), -1);
    list->LoadFromIniFile(file);
    EXPECT_TRUE(list->GetOptionsEx().Contains(tlxAutoHeaderPanelHeight));

    // An explicit count has to switch the automatic height off again as well as set the rows.
    TIniFile(file).WriteInteger("MainForm_Grid", "HeaderPanelRowCount", 3);
    list->LoadFromIniFile(file);
    EXPECT_FALSE(list->GetOptionsEx().Contains(tlxAutoHeaderPanelHeight));
    EXPECT_EQ(list->GetHeaderPanelRowCount(), 3);
}

TEST_F(StorageTest, StoredIndexesOrderNumerically) {
    struct Case {
        const char* name;
        std::vector<int> indexes; // per column GridColumn1..4; INT_MIN: no section
        const char* order;
    } cases[] = {
        {"10, 2, 1 and 5", {10, 2, 1, 5}, "C2 C1 C3 C0"},
        {"negatives first", {3, -1, -20, 0}, "C2 C1 C3 C0"},
        {"ties keep the column order", {1, 1, 0, 1}, "C2 C0 C1 C3"},
        {"a column without a section keeps its index", {9, INT_MIN, 0, 4}, "C2 C1 C3 C0"},
    };
    // The first case tells numbers from text: as text "10" would come before "2", while as numbers
    // 1, 2, 5, 10 give C2 C1 C3 C0. In the last case C1 has no section and stays at index 1, with
    // the others placed around it by 0, 4 and 9.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Back to the built order.
        for (int i = 0; i < 4; ++i)
            list->ColumnByName("GridColumn" + std::to_string(i + 1))->SetIndex(i);
        // ColIndex is the same in every section, so only Index can account for the resulting
        // order.
        std::string text;
        for (int i = 0; i < 4; ++i)
            if (c.indexes[i] != INT_MIN)
                text += "[MainForm_Grid\\Columns\\GridColumn" + std::to_string(i + 1) +
                        "]\nIndex=" + std::to_string(c.indexes[i]) + "\nColIndex=0\n";
        WriteFileText(text);
        list->LoadFromIniFile(file);
        std::string order;
        for (int i = 0; i < list->GetColumnCount(); ++i)
            order += (i ? " " : "") + list->GetColumn(i)->GetCaption();
        EXPECT_EQ(order, c.order);
    }
}

TEST_F(StorageTest, BadAndForeignValuesChangeNothingTheyCannotName) {
    // A fourth band the stored text does not name; it also makes 3 the highest valid band index.
    list->GetBands()->Add()->SetCaption("B3");
    WriteFileText("[MainForm_Grid]\nShowGrid=maybe\nBandRowCount=x\n"
                  "[MainForm_Grid\\Band\\Band0]\nID=77\nWidth=10\n"
                  "[MainForm_Grid\\Band\\Band1]\nID=1\nWidth=99\nIndex=2\n"
                  "[MainForm_Grid\\Band\\Band2]\nID=1\nWidth=400\nIndex=0\n"
                  "[MainForm_Grid\\Columns\\GridColumn1]\nWidth=99999999\nBandIndex=12\nSorted=7\n"
                  "[MainForm_Grid\\Columns\\GridColumn2]\nWidth=wide\nVisible=0\n"
                  "[MainForm_Grid\\Columns\\Unknown]\nWidth=5\nIndex=0\n");
    const bool showGrid = list->GetShowGrid();
    list->LoadFromIniFile(file);
    EXPECT_EQ(list->GetShowGrid(), showGrid);
    EXPECT_EQ(list->GetBandRowCount(), 1);
    // The unknown band ID is skipped and the duplicate one keeps its first entry: the one band
    // named goes first; the band added after the save keeps its place at the end.
    EXPECT_EQ(BandCaptions(), "B1 B0 B2 B3");
    EXPECT_EQ(Band(0)->GetWidth(), 99);
    // B0 keeps its width of 250: the 10 belonged to the unknown ID 77 and the 400 to the repeated
    // ID 1.
    EXPECT_EQ(Band(1)->GetWidth(), 250);
    // Numbers out of range are clamped and texts that are no numbers are ignored: 99999999 becomes
    // 32767, while "wide" leaves 100. The bad width does not stop Visible=0 in the same section
    // from hiding C1.
    EXPECT_EQ(Columns(), "C0:32767 -C1:100 C2:100 C3:100");
    // Band index 12 is clamped to the last band, 3. Sort code 7 has no nearest meaning and leaves
    // the column unsorted.
    EXPECT_EQ(list->GetColumn(0)->GetBandIndex(), 3);
    EXPECT_EQ(list->GetColumn(0)->GetSorted(), csNone);
}

TEST_F(StorageTest, StoredCodesOfTheSortState) {
    struct Case {
        TqmTreeListColumnSort sorted;
        int code;
    } cases[] = {{csNone, 0}, {csDown, 1}, {csUp, 2}};
    for (const Case& c : cases) {
        EXPECT_EQ(SortedToCode(c.sorted), c.code);
        EXPECT_EQ(CodeToSorted(c.code, csNone), c.sorted);
    }
    // A code outside 0 to 2 answers the second argument, so a caller can pass the current state to
    // keep it.
    EXPECT_EQ(CodeToSorted(3, csUp), csUp);
    EXPECT_EQ(CodeToSorted(-1, csDown), csDown);
}

} // namespace
