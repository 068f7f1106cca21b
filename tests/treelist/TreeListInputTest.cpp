// Keys, mouse, export and search of the tree list, driven through the input facade.
#include "TreeListFixture.h"
#include "platform/classes/StringList.h"
#include "platform/forms/Clipboard.h"
#include "platform/forms/WinApi.h"
#include "platform/stdctrls/StdCtrls.h"
#include "platform/rtl/Files.h"

#include <filesystem>
#include <memory>
#include <tuple>

namespace {

// The names are sorted as text, so the result does not depend on the order of picking. Text order
// puts "R10" before "R2", so expected strings with two-digit names would have to follow that.
std::string Selected(TTestTreeList* list) {
    std::vector<std::string> names;
    for (TqmTreeListNode* node : list->Selection)
        names.push_back(node->GetText(0));
    std::sort(names.begin(), names.end());
    std::string text;
    for (const std::string& name : names)
        text += (text.empty() ? "" : " ") + name;
    return text;
}

// The list has the focus from the start, since these tests send their keys to whatever holds it.
// Trees from Build start collapsed, so row numbers equal root numbers until a test expands a node
// or scrolls.
class TreeListInputTest : public TreeListTest {
protected:
    void SetUp() override {
        TreeListTest::SetUp();
        list->SetFocus();
        Input::ProcessMessages();
    }
    // The areas are calculated on each call, so the result stays right after a change of layout.
    // Row 0 is the first row in view, not the first node: with the top index at 5, row 2 is node
    // 7.
    int RowY(int row) {
        TqmTreeListDrawInfo info;
        list->CalcAreaRects(info);
        return info.Nodes.Top + row * list->GetDefaultRowHeight() + list->GetDefaultRowHeight() / 2;
    }
};

TEST_F(TreeListInputTest, ShiftArrowsExtendAndShrinkTheRange) {
    Build(12, 0);
    list->SetOptions(list->GetOptions() + tloMultiSelect);
    // The node focused here becomes the fixed end of the range that the Shift keys extend.
    list->SetFocusedNodeAbsoluteIndex(5);
    for (int i = 0; i < 3; ++i)
        Input::Key(VK_DOWN, {ssShift});
    EXPECT_EQ(Selected(list), "R5 R6 R7 R8");
    // The range runs from R5 to the focus, so moving back from R8 to R7 drops R8 instead of adding
    // anything.
    Input::Key(VK_UP, {ssShift});
    EXPECT_EQ(Selected(list), "R5 R6 R7");
    EXPECT_EQ(Name(list->GetFocusedNode()), "R7");
    Input::Key(VK_DOWN);
    EXPECT_EQ(Selected(list), "R8");
}

TEST_F(TreeListInputTest, PageDownGoesToThePageEndThenByAPage) {
    Build(40, 0);
    list->SetFocusedNodeAbsoluteIndex(2);
    const int page = list->GetPageRowCount();
    // The focus starts on row 2 and must have a later row of the page to go to, or the first key
    // would already scroll.
    ASSERT_GT(page, 3);
    Input::Key(VK_NEXT);
    EXPECT_EQ(list->GetFocusedNodeAbsoluteIndex(), page - 1);
    Input::Key(VK_NEXT);
    // A page step is one row less than the page, so a row of the old page stays in view. With 10
    // rows the focus goes 2, 9, 18, and the top row is then 18 - 10 + 1 = 9.
    EXPECT_EQ(list->GetFocusedNodeAbsoluteIndex(), 2 * (page - 1));
    EXPECT_EQ(list->GetTopIndex() + list->GetPageRowCount() - 1, 2 * (page - 1))
        << "the focused row shows entirely";
}

TEST_F(TreeListInputTest, TabThroughCellsAndRows) {
    Build(2, 0);
    // Row select is off because the test follows the focus from cell to cell, and editing is off
    // so that no editor comes in between.
    list->SetOptions(list->GetOptions() - tloRowSelect - tloEditing + tloTabs);
    list->Headers[1].TabStop = false;
    list->SetFocusedColumn(0);
    Input::Key(VK_TAB);
    EXPECT_EQ(list->GetFocusedColumn(), 2) << "a column without tab stop is skipped";
    Input::Key(VK_TAB);
    EXPECT_EQ(Name(list->GetFocusedNode()), "R1");
    EXPECT_EQ(list->GetFocusedColumn(), 0);
    // Going back from the first cell of R1 lands on the last cell of R0, the reverse of the step
    // before.
    Input::Key(VK_TAB, {ssShift});
    EXPECT_EQ(Name(list->GetFocusedNode()), "R0");
    EXPECT_EQ(list->GetFocusedColumn(), 2);
}

TEST_F(TreeListInputTest, CtrlKeys) {
    Build(20, 0);
    list->SetOptions(list->GetOptions() - tloRowSelect);
    struct Case {
        WORD Key;
        int Node, Column;
    };
    // The cases build on one another, each starting where the last one ended, so their order
    // matters. End and Home change the node and keep the column; Right and Left go to the last and
    // first column and keep the node.
    const Case cases[] = {
        {VK_END, 19, 0}, {VK_RIGHT, 19, 2}, {VK_HOME, 0, 2}, {VK_LEFT, 0, 0}, {VK_DOWN, 1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Key);
        Input::Key(c.Key, {ssCtrl});
        EXPECT_EQ(list->GetFocusedNodeAbsoluteIndex(), c.Node);
        EXPECT_EQ(list->GetFocusedColumn(), c.Column);
    }
}

TEST_F(TreeListInputTest, PlusMinusAndStarExpand) {
    Build(2, 2);
    // A third level shows that the star opens the whole branch and not just the direct children.
    list->AddNode(list->GetItem(0)->GetItem(0), {"deep"});
    // With editing off the typed signs cannot open an editor and so reach the tree.
    list->SetOptions(list->GetOptions() - tloEditing);
    TqmTreeListNode* root = list->GetItem(0);
    Input::Type("+");
    EXPECT_TRUE(root->GetExpanded());
    Input::Type("-");
    EXPECT_FALSE(root->GetExpanded());
    Input::Type("*");
    EXPECT_TRUE(root->GetExpanded());
    EXPECT_TRUE(root->GetItem(0)->GetExpanded());
    // R1 has children too but stays closed, because the star works on the focused branch.
    EXPECT_EQ(Displayed(), "R0 R0.0 deep R0.1 R1");
    // Row select: Left on a first child goes to its parent.
    list->GetItem(0)->GetItem(0)->GetItem(0)->SetFocused(true);
    Input::Key(VK_LEFT);
    EXPECT_EQ(Name(list->GetFocusedNode()), "R0.0");
}

TEST_F(TreeListInputTest, IncrementalSearch) {
    list->BeginUpdate();
    for (const char* name : {"apple", "banana", "cherry", "blueberry"})
        list->AddNode(nullptr, {name});
    // Added last but placed under "apple", so in tree order it comes before "banana" and is the
    // first match for "b".
    list->AddNode(list->GetItem(0), {"bramble"});
    list->EndUpdate();
    list->SetOptions(list->GetOptions() - tloEditing);
    list->SetOptionsEx(list->GetOptionsEx() + tlxAutoSearch);
    Input::Type("b");
    EXPECT_TRUE(list->IsSearching());
    EXPECT_EQ(Name(list->GetFocusedNode()), "bramble") << "found under a collapsed node, which expands";
    EXPECT_TRUE(list->GetItem(0)->GetExpanded());
    Input::Type("a");
    EXPECT_EQ(Name(list->GetFocusedNode()), "banana");
    Input::Type("x");
    EXPECT_EQ(list->GetSearchText(), "ba") << "a character that matches nothing is dropped";
    EXPECT_EQ(Name(list->GetFocusedNode()), "banana");
    // Back shortens the text from "ba" to "b". The next Ctrl+Enter depends on it, since
    // "blueberry" does not match "ba".
    Input::Key(VK_BACK);
    Input::Key(VK_RETURN, {ssCtrl});
    EXPECT_EQ(Name(list->GetFocusedNode()), "blueberry");
    Input::Key(VK_RETURN, {ssCtrl});
    EXPECT_EQ(Name(list->GetFocusedNode()), "bramble") << "past the end the search starts at the first root";
    // Backwards from "bramble" there is only "apple", which does not match, so the search wraps to
    // the end of the list.
    Input::Key(VK_RETURN, {ssShift});
    EXPECT_EQ(Name(list->GetFocusedNode()), "blueberry");
    Input::Key(VK_ESCAPE);
    EXPECT_FALSE(list->IsSearching());
    // Ctrl+A does not start a search.
    Input::Key('A', {ssCtrl});
    EXPECT_FALSE(list->IsSearching());
}

TEST_F(TreeListInputTest, ExportedTextHasHeaderEmptyLineAndDisplayedRows) {
    Build(2, 2);
    list->GetItem(1)->SetExpanded(true);
    // Tabs separate cells and line ends separate rows in the export, so either one inside a cell
    // has to become a space or the columns would shift.
    list->GetItem(1)->GetItem(0)->SetText(2, "a\tb\nc");
    std::unique_ptr<TStringList, TObjectFree> lines(new TStringList);
    list->SaveAllToStrings(lines.get());
    // R0 is collapsed, so its children are left out. The third cell of most rows is empty but
    // keeps the tab before it, so each row has the same number of cells.
    EXPECT_EQ(lines->GetText(), "Name\tKind\tNote\r\n\r\n"
                                "R0\troot\t\r\n"
                                "R1\troot\t\r\n"
                                "R1.0\tchild\ta b c\r\n"
                                "R1.1\tchild\t\r\n");
    // Selected rows in tree order, not in the order they were picked.
    list->SetOptions(list->GetOptions() + tloMultiSelect);
    list->ClearSelection();
    // R1.1 is picked before R0, the reverse of their tree order, so copying in picking order would
    // fail the check.
    list->SetNodeSelected(list->GetItem(1)->GetItem(1), true);
    list->SetNodeSelected(list->GetItem(0), true);
    Input::Key(VK_INSERT, {ssCtrl});
    EXPECT_EQ(Clipboard()->GetAsText(), "Name\tKind\tNote\r\n\r\nR0\troot\t\r\nR1.1\tchild\t\r\n");
}

TEST_F(TreeListInputTest, ExportToAnUnwritablePathNamesTheFile) {
    Build(1, 0);
    // The folder does not exist, so the file cannot be created there.
    const std::string path = "/nonexistent-folder/export.txt";
    try {
        list->SaveAllToTextFile(path);
        // FAIL leaves the test at once, so the check after the try block runs only if the export
        // threw.
        FAIL() << "no error";
    } catch (const Exception& error) {
        EXPECT_NE(std::string(error.what()).find(path), std::string::npos) << error.what();
    }
    EXPECT_FALSE(FileExists(path));
}

TEST_F(TreeListInputTest, HeaderClickAndPressedFeedback) {
    Build(1, 0);
    TqmTreeListDrawInfo info;
    list->CalcAreaRects(info);
    // The points 50 and 150 used below are the middles of the first and second header, each 100
    // pixels wide.
    const int y = info.HeaderPanel.Top + 6;
    // Press on one header, release on another: no click.
    Input::Press(list, 50, y);
    EXPECT_EQ(list->GetState(), tsHeaderDown);
    Input::Move(list, 150, y, {ssLeft});
    Input::Release(list, 150, y);
    EXPECT_EQ(list->GetState(), tsNormal);
    EXPECT_TRUE(list->HeaderClicks.empty());
    // Moving 5 pixels keeps the press, releasing on the same header clicks it once.
    list->SetOptions(list->GetOptions() - tloColumnMoving);
    Input::Press(list, 50, y);
    Input::Move(list, 55, y, {ssLeft});
    EXPECT_EQ(list->GetState(), tsHeaderDown);
    Input::Release(list, 55, y);
    EXPECT_EQ(list->HeaderClicks, (std::vector<int>{0}));
}

TEST_F(TreeListInputTest, HeadersDragToANewPlaceAfterSixPixels) {
    Build(1, 0);
    TqmTreeListDrawInfo info;
    list->CalcAreaRects(info);
    const int y = info.HeaderPanel.Top + 6;
    Input::Press(list, 50, y);
    Input::Move(list, 55, y, {ssLeft});
    EXPECT_EQ(list->GetState(), tsHeaderDown) << "5 pixels keep the press";
    Input::Move(list, 56, y, {ssLeft});
    EXPECT_EQ(list->GetState(), tsHeaderDragging);
    EXPECT_EQ(list->GetDraggedHeader(), 0);
    // Dropped on the right half of "Note": after it.
    Input::Move(list, 280, y, {ssLeft});
    Input::Release(list, 280, y);
    EXPECT_EQ(list->GetState(), tsNormal);
    // Without header 0 the row is {1, 2}; the right half of header 2 puts it at the end.
    EXPECT_EQ(list->Bands[0].Rows[0], (std::vector<int>{1, 2, 0}));
    EXPECT_TRUE(list->HeaderClicks.empty());
    // Esc ends a drag without a drop; a drop on the header itself changes nothing.
    clock.Advance(GetDoubleClickTime() + 10);
    // The order is now 1, 2, 0, so this press takes header 1.
    Input::Press(list, 50, y);
    Input::Move(list, 150, y, {ssLeft});
    Input::Key(VK_ESCAPE);
    EXPECT_EQ(list->GetState(), tsNormal);
    Input::Release(list, 150, y);
    EXPECT_EQ(list->Bands[0].Rows[0], (std::vector<int>{1, 2, 0}));
    TqmHeaderPosInfo position;
    // x = 20 lies on header 1, which is also the one asked about, so the answer is its own place.
    list->GetHeaderDropPosition(list->ClientToScreen(Point(20, y)), position, 1, false);
    EXPECT_EQ(position.Code, -2);
}

TEST_F(TreeListInputTest, BandAndHeaderDragsKeepTheirMovesToThemselves) {
    Build(1, 0);
    // B0 covers x from 0 to 100, so the same press at 50 hits band 0 in one round and its header
    // in the other.
    list->Bands = {TTestBand{"B0", 100, 20, {{0}}}, TTestBand{"B1", 200, 20, {{1, 2}}}};
    list->SetShowBands(true);
    int moves = 0;
    list->OnMouseMove = [&](TObject*, TShiftState, int, int) { ++moves; };
    TqmTreeListDrawInfo info;
    list->CalcAreaRects(info);
    for (const auto& [name, y, dragging] : {std::tuple{"band", info.BandPanel.Top + 4, tsBandDragging},
                                             std::tuple{"header", info.HeaderPanel.Top + 4, tsHeaderDragging}}) {
        SCOPED_TRACE(name);
        // Both rounds press at the same x, so the pause keeps the second from being taken for a
        // double click.
        clock.Advance(GetDoubleClickTime() + 10);
        Input::Press(list, 50, y);
        Input::Move(list, 60, y, {ssLeft});
        ASSERT_EQ(list->GetState(), dragging);
        // Moves reported before the drag began do not count, so the counter starts again here.
        moves = 0;
        Input::Move(list, 70, y, {ssLeft});
        Input::Move(list, 80, y + 1, {ssLeft});
        EXPECT_EQ(moves, 0);
        Input::Key(VK_ESCAPE);
        // Esc has ended the drag, but the button is still down in the simulated input and must
        // come up before the free move below.
        Input::Release(list, 80, y + 1);
        // Outside a drag every move is reported.
        Input::Move(list, 90, y);
        EXPECT_EQ(moves, 1);
    }
}

TEST_F(TreeListInputTest, ASelectingDragPastAnEdgeFocusesTheEdgeRowThenScrolls) {
    Build(40, 0);
    list->SetOptionsEx(list->GetOptionsEx() + tlxMouseScroll);
    list->SetTopIndex(5);
    Input::ProcessMessages();
    TqmTreeListDrawInfo info;
    list->CalcAreaRects(info);
    Input::Press(list, 150, RowY(2));
    // Row 2 of the view with the top at 5 is node 7.
    ASSERT_EQ(list->GetFocusedNodeAbsoluteIndex(), 7);
    // Above the rows: the top row at once, then one row up per tick.
    Input::Move(list, 150, info.Nodes.Top - 2, {ssLeft});
    EXPECT_EQ(list->GetFocusedNodeAbsoluteIndex(), 5);
    // One tick passes in 60 ms, and it moves the focus and the view together by one row.
    clock.Advance(60);
    EXPECT_EQ(list->GetFocusedNodeAbsoluteIndex(), 4);
    EXPECT_EQ(list->GetTopIndex(), 4);
    // Below them: the last row shown whole, at once.
    Input::Move(list, 150, info.Nodes.Bottom + 2, {ssLeft});
    // The top stayed at 4, so the last whole row is 4 plus the page less one; with 8 rows that
    // would be 11.
    EXPECT_EQ(list->GetFocusedNodeAbsoluteIndex(), 4 + list->GetPageRowCount() - 1);
    Input::Release(list, 150, info.Nodes.Bottom + 2);
    // Without the option the focus stays where the press put it.
    list->SetOptionsEx(list->GetOptionsEx() - tlxMouseScroll);
    clock.Advance(GetDoubleClickTime() + 10);
    Input::Press(list, 150, RowY(1));
    // The earlier part has scrolled the list, so the index is read here rather than worked out
    // from row 1.
    const int pressed = list->GetFocusedNodeAbsoluteIndex();
    Input::Move(list, 150, info.Nodes.Top - 2, {ssLeft});
    clock.Advance(60);
    EXPECT_EQ(list->GetFocusedNodeAbsoluteIndex(), pressed);
    Input::Release(list, 150, info.Nodes.Top - 2);
}

TEST_F(TreeListInputTest, SizingLineIsInvertedAndCommitted) {
    Build(1, 0);
    list->SetOptionsEx(list->GetOptionsEx() - tlxBandHeaderWidth);
    TqmTreeListDrawInfo info;
    list->CalcAreaRects(info);
    const int y = info.HeaderPanel.Top + 6;
    // The line runs down through the rows, so a pixel well below the headers is enough to see it.
    // Its colour is read before the press, for comparison.
    const int lineY = info.Nodes.Top + 40;
    const TColor before = Input::Pixel(list, 140, lineY);
    // The first header ends at 100, and 98 is near enough to that edge to size it instead of
    // pressing it.
    Input::Press(list, 98, y);
    EXPECT_EQ(list->GetState(), tsHeaderSizing);
    Input::Move(list, 140, y, {ssLeft});
    EXPECT_EQ(list->GetSizingLinePos(), 140);
    EXPECT_NE(Input::Pixel(list, 140, lineY), before) << "the line is drawn by inversion";
    Input::Key(VK_ESCAPE);
    EXPECT_EQ(list->GetState(), tsNormal);
    EXPECT_EQ(Input::Pixel(list, 140, lineY), before) << "Esc removes the line";
    Input::Release(list, 140, y);
    // The width changes at the release of a live sizing only, so after Esc it is still the
    // original one.
    EXPECT_EQ(list->Headers[0].Width, 100);
    // A real sizing: the header takes the new width, the others share the rest.
    clock.Advance(GetDoubleClickTime() + 10);
    Input::Press(list, 98, y);
    Input::Move(list, 140, y, {ssLeft});
    Input::Release(list, 140, y);
    // The header begins at 0 and takes in the pixel column of the line, so a line at 140 gives
    // 141. The other two share the remaining 159, which keeps the sum at 300.
    EXPECT_EQ(list->Headers[0].Width, 141);
    EXPECT_EQ(list->Headers[0].Width + list->Headers[1].Width + list->Headers[2].Width, 300);
}

TEST_F(TreeListInputTest, NodeClicksSelectAndDoubleClickToggles) {
    Build(6, 2);
    list->SetOptions(list->GetOptions() + tloMultiSelect);
    Input::Click(list, 150, RowY(1));
    EXPECT_EQ(Selected(list), "R1");
    // Shift selects from the last plain click, R1, to the clicked row; Ctrl then adds a single
    // node outside that range.
    Input::Click(list, 150, RowY(3), mbLeft, {ssShift});
    EXPECT_EQ(Selected(list), "R1 R2 R3");
    Input::Click(list, 150, RowY(5), mbLeft, {ssCtrl});
    EXPECT_EQ(Selected(list), "R1 R2 R3 R5");
    // A plain click on a selected node keeps the selection until the release.
    Input::Press(list, 150, RowY(2));
    EXPECT_EQ(Selected(list), "R1 R2 R3 R5");
    Input::Release(list, 150, RowY(2));
    EXPECT_EQ(Selected(list), "R2");
    // The expand button toggles; a double click on the row toggles too.
    Input::Click(list, 8, RowY(0));
    EXPECT_TRUE(list->GetItem(0)->GetExpanded());
    int doubleClicks = 0;
    list->OnDblClick = [&](TObject*) { ++doubleClicks; };
    Input::DoubleClick(list, 150, RowY(0));
    EXPECT_FALSE(list->GetItem(0)->GetExpanded());
    EXPECT_EQ(doubleClicks, 1);
}

TEST_F(TreeListInputTest, APressSoonAfterTheOneThatOpenedAnImmediateEditorIsADoubleClick) {
    Build(3, 0);
    list->SetOptions(list->GetOptions() - tloRowSelect + tloEditing + tloImmediateEditor);
    int doubleClicks = 0;
    list->OnDblClick = [&](TObject*) { ++doubleClicks; };
    for (int row : {1, 2}) { // the editor made by the first opening, then the same one again
        // This click opens the editor over the cell, so the following presses come at a point the
        // editor covers.
        Input::Click(list, 150, RowY(row));
        ASSERT_EQ(list->GetState(), tsEditing) << "row " << row;
        clock.Advance(GetDoubleClickTime() / 2);
        Input::Click(list, 150, RowY(row));
        // Each round adds one double click, so the row number, 1 and then 2, is also the expected
        // count.
        EXPECT_EQ(doubleClicks, row) << "row " << row;
        // Now more than the double-click time has passed since the last press, so the third press
        // stands alone and the count stays.
        clock.Advance(GetDoubleClickTime() + 10);
        Input::Click(list, 150, RowY(row));
        EXPECT_EQ(doubleClicks, row) << "later presses are presses";
        Input::Key(VK_ESCAPE);
        // Keeps the first press of the next round apart from the last one of this round.
        clock.Advance(GetDoubleClickTime() + 10);
    }
}

// What counts is when the presses happened, not when a busy program came to handle them.
TEST_F(TreeListInputTest, AnImmediateEditorTimesItsSecondPressByWhenItHappened) {
    Build(3, 0);
    list->SetOptions(list->GetOptions() - tloRowSelect + tloEditing + tloImmediateEditor);
    int doubleClicks = 0;
    list->OnDblClick = [&](TObject*) { ++doubleClicks; };
    Input::Click(list, 150, RowY(1));
    ASSERT_EQ(list->GetState(), tsEditing);
    {
        // Input made inside this scope is handled when the scope ends, while the time of each
        // press is the clock's time when it was made.
        Input::TBusyProgram busy; // the opening's work takes long
        clock.Clock().Advance(100);
        Input::Click(list, 150, RowY(1));
        // The second press comes 100 ms after the opening one but is handled two double-click
        // times later. Measured by the handling it would be too late to count.
        clock.Clock().Advance(GetDoubleClickTime() * 2);
    }
    EXPECT_EQ(doubleClicks, 1) << "a quick second press handled late";
    Input::Key(VK_ESCAPE);
    clock.Advance(GetDoubleClickTime() + 10);

    {
        Input::TBusyProgram busy; // the opening press itself is handled late
        Input::Click(list, 150, RowY(2));
        // With a double-click time of 500, the opening press is handled 400 ms late. The 200 ms
        // added below put the second press 600 ms after the first, though only 200 after its
        // handling, so it must not count.
        clock.Clock().Advance(GetDoubleClickTime() - 100);
    }
    ASSERT_EQ(list->GetState(), tsEditing);
    clock.Clock().Advance(200);
    Input::Click(list, 150, RowY(2));
    EXPECT_EQ(doubleClicks, 1) << "a second press longer after the first than the double-click time";
}

TEST_F(TreeListInputTest, SecondClickOpensTheEditorAfterTheDoubleClickTime) {
    Build(3, 0);
    list->SetOptions(list->GetOptions() - tloRowSelect);
    int editing = 0;
    list->OnEditing = [&](TObject*, TqmTreeListNode*, bool& allow) {
        // The handler counts the request and then refuses it, so no editor opens and the same cell
        // can be clicked again.
        ++editing;
        allow = false;
    };
    Input::Click(list, 150, RowY(1));
    // Without this wait the second click would make a double click, which does not open the
    // editor.
    clock.Advance(GetDoubleClickTime() + 10);
    Input::Click(list, 150, RowY(1));
    // The second click only starts a wait, since a double click might still follow; the request
    // comes once that time has run out.
    EXPECT_EQ(editing, 0);
    clock.Advance(GetDoubleClickTime() + 10);
    EXPECT_EQ(editing, 1);
    // A double click never opens it that way.
    Input::DoubleClick(list, 150, RowY(1));
    clock.Advance(GetDoubleClickTime() + 10);
    EXPECT_EQ(editing, 1);
}

} // namespace

namespace {

class TreeListEditorTest : public TreeListTest {
protected:
    // Each test starts with the focus on the "Kind" cell of R1, which holds "root". Row select is
    // off so that a single cell can be edited.
    void SetUp() override {
        TreeListTest::SetUp();
        Build(3, 0);
        list->SetOptions(list->GetOptions() - tloRowSelect);
        list->SetFocus();
        list->SetFocusedNodeAbsoluteIndex(1);
        list->SetFocusedColumn(1);
        Input::ProcessMessages();
    }
    // Asked of the list each time, since before the first edit a test has no editor to keep a
    // pointer to.
    TqmInplaceEdit* Editor() { return list->GetInplaceEditor(); }
};

TEST_F(TreeListEditorTest, F2OpensOverTheCellAndEnterPosts) {
    // The cell's rectangle is taken before F2, as the measure for where the editor must appear.
    const TRect cell = list->GetCellRect(list->GetFocusedNode(), 1);
    Input::Key(VK_F2);
    ASSERT_EQ(list->GetState(), tsEditing);
    ASSERT_NE(Editor(), nullptr);
    EXPECT_TRUE(Editor()->GetShown());
    // Without grid lines the editor has a border and is one pixel larger on every side.
    EXPECT_EQ(Editor()->GetBoundsRect(), TRect(cell.Left - 1, cell.Top - 1, cell.Right + 1, cell.Bottom + 1));
    EXPECT_EQ(Editor()->GetEditText(), "root");
    // The typed text replaces "root" instead of joining it, as the posted value shows.
    Input::Type("new");
    Input::Key(VK_RETURN);
    EXPECT_EQ(list->GetState(), tsNormal);
    // Closing hides the editor but keeps the object, so it can still be asked here.
    EXPECT_FALSE(Editor()->GetShown());
    EXPECT_EQ(list->Edited, (std::vector<std::string>{"R1:1=new"}));
    EXPECT_TRUE(list->Focused());
}

TEST_F(TreeListEditorTest, ArrowsCloseTheEditorAndMove) {
    Input::Key(VK_F2);
    Input::Type("x");
    Input::Key(VK_DOWN);
    EXPECT_EQ(list->GetState(), tsNormal);
    EXPECT_EQ(Name(list->GetFocusedNode()), "R2");
    // The move posted "x" to R1, the node being left, and not to R2, where the focus is now.
    EXPECT_EQ(list->GetItem(1)->GetText(1), "x");
    // On the last node Down only closes the editor.
    Input::Key(VK_F2);
    Input::Key(VK_DOWN);
    EXPECT_EQ(list->GetState(), tsNormal);
    EXPECT_EQ(Name(list->GetFocusedNode()), "R2");
}

TEST_F(TreeListEditorTest, APostThatFailsKeepsTheEditorOpenWithItsText) {
    // The handler sees the new text in the node already, so the exception comes after the text was
    // set and before the editor closes.
    list->OnEdited = [](TObject*, TqmTreeListNode* node) {
        if (node->GetText(1) == "bad") throw Exception("refused");
    };
    Input::Key(VK_F2);
    Input::Type("bad");
    // The exception passes through HideEditor to the caller, and the edit goes on as if it had not
    // been asked to close.
    EXPECT_THROW(list->HideEditor(), Exception);
    EXPECT_EQ(list->GetState(), tsEditing);
    EXPECT_TRUE(Editor()->GetShown());
    EXPECT_EQ(Editor()->GetEditText(), "bad");
}

TEST_F(TreeListEditorTest, AnEditHidesItsEditorWhileTheFocusIsElsewhere) {
    TForm* other = new TForm(nullptr);
    // TearDown frees only the fixture's form, so this second one needs its own release at the end
    // of the test.
    std::unique_ptr<TForm, TObjectFree> owner(other);
    other->SetBounds(420, 0, 200, 100);
    TEdit* edit = new TEdit(other);
    edit->SetParent(other);
    other->Show();
    // Showing the other form may have taken the activation, and the edit must start in the list's
    // own window.
    Input::ActivateWindow(form);
    list->SetFocus();
    Input::Key(VK_F2);
    Input::Type("abc");
    ASSERT_EQ(list->GetState(), tsEditing);
    // The control itself holds the focus during the edit: losing it hides the editor and posts.
    list->SetFocus();
    ASSERT_TRUE(Editor()->GetShown());
    edit->SetFocus();
    Input::ProcessMessages();
    EXPECT_FALSE(Editor()->GetShown());
    // The text is posted and the editor hidden, yet the state stays tsEditing; this is what lets
    // the edit resume when the focus returns.
    EXPECT_EQ(list->GetState(), tsEditing);
    EXPECT_EQ(list->Edited, (std::vector<std::string>{"R1:1=abc"}));
    // Coming back, the edit goes on in its editor, which takes the focus.
    list->SetFocus();
    Input::ProcessMessages();
    EXPECT_TRUE(Editor()->GetShown());
    EXPECT_TRUE(Editor()->IsFocused());
    EXPECT_EQ(Editor()->GetEditText(), "abc");
    // Also when the editor had the focus and another window took it.
    edit->SetFocus();
    Input::ProcessMessages();
    list->SetFocus();
    Input::ProcessMessages();
    EXPECT_TRUE(Editor()->IsFocused());
    Input::Key(VK_ESCAPE);
    EXPECT_EQ(list->GetState(), tsNormal);
}

TEST_F(TreeListEditorTest, TypingOpensTheEditorWithTheCharacter) {
    list->SetOptionsEx(list->GetOptionsEx() + tlxEnterShowEditor);
    // The nodes from Build have no text for column 2, so the editor's text can only be the typed
    // character.
    list->SetFocusedColumn(2);
    Input::Type("q");
    ASSERT_EQ(list->GetState(), tsEditing);
    EXPECT_EQ(Editor()->GetEditText(), "q");
    Input::Key(VK_ESCAPE);
    EXPECT_EQ(list->GetState(), tsNormal);
    // Without rights to edit the same keys open nothing.
    list->SetOptions(list->GetOptions() - tloEditing);
    Input::Key(VK_F2);
    EXPECT_EQ(list->GetState(), tsNormal);
}

} // namespace

namespace {

TEST_F(TreeListInputTest, PanningScrollsFasterFurtherAwayUntilAButton) {
    Build(60, 0);
    // Leaves one direction to pan in, so that the sideways move below has nothing to scroll.
    list->SetScrollBars(ssVertical);
    Input::ProcessMessages();
    const int y = RowY(3);
    Input::Press(list, 150, y, mbMiddle);
    ASSERT_TRUE(list->IsPanning());
    // Sideways movement means nothing with only a vertical bar; inside the marker nothing moves.
    Input::Move(list, 300, y + 5, {ssMiddle});
    clock.Advance(200);
    EXPECT_EQ(list->GetTopIndex(), 0);
    // 100 pixels below the start with a 28-pixel marker: the top speed, a line every tick.
    Input::Move(list, 150, y + 100, {ssMiddle});
    clock.Advance(100);
    // Five lines in 100 ms make a tick of 20 ms at one line each.
    EXPECT_EQ(list->GetTopIndex(), 5);
    // Keys are swallowed meanwhile; Esc ends the panning.
    Input::Key(VK_DOWN);
    // The Down key before this did not move the focus, which is still on the first node.
    EXPECT_EQ(list->GetFocusedNodeAbsoluteIndex(), 0);
    Input::Key(VK_ESCAPE);
    EXPECT_FALSE(list->IsPanning());
    Input::Release(list, 150, y + 100, mbMiddle);
    // A panning timer that was still alive would scroll on during these 200 ms.
    clock.Advance(200);
    EXPECT_EQ(list->GetTopIndex(), 5);
    // A middle click without moving keeps panning until another button.
    Input::Click(list, 150, y, mbMiddle);
    EXPECT_TRUE(list->IsPanning());
    Input::Click(list, 150, y, mbLeft);
    EXPECT_FALSE(list->IsPanning());
}

} // namespace

namespace {

TEST_F(TreeListInputTest, NodeDragsExpandTheHoveredNodeAfterAWhile) {
    Build(4, 2);
    list->SetDragMode(dmAutomatic);
    std::vector<std::string> begun;
    list->OnBeginDragNode = [&](TObject*, TqmTreeListNode* node) { begun.push_back(node->GetText(0)); };
    // Accepting each position keeps the list a valid target for its own node throughout the drag.
    list->OnDragOver = [](TObject*, TObject*, int, int, TDragState, bool& accept) { accept = true; };
    Input::Press(list, 150, RowY(0));
    Input::Move(list, 150, RowY(0) + 6, {ssLeft});
    // The first move passes the threshold on R0; this one carries the node on to the button of R2.
    Input::Move(list, 8, RowY(2), {ssLeft});
    EXPECT_EQ(list->GetState(), tsNodeDrag);
    // The event names the node that was pressed, not the one under the pointer when the drag
    // began.
    EXPECT_EQ(begun, (std::vector<std::string>{"R0"}));
    // Hovering on R2's expand button: expanded after WaitForExpandNodeTime, not before.
    clock.Advance(list->GetWaitForExpandNodeTime() - 50);
    EXPECT_FALSE(list->GetItem(2)->GetExpanded());
    clock.Advance(100);
    EXPECT_TRUE(list->GetItem(2)->GetExpanded());
    // The keypad's minus collapses the node under the pointer.
    Input::Key(VK_SUBTRACT);
    EXPECT_FALSE(list->GetItem(2)->GetExpanded());
    Input::Release(list, 8, RowY(2));
    EXPECT_EQ(list->GetState(), tsNormal);
}

TEST_F(TreeListInputTest, WithAutomaticDraggingThePressStillReachesTheList) {
    Build(6, 0);
    list->SetDragMode(dmAutomatic);
    list->SetOptions(list->GetOptions() + tloMultiSelect);
    auto* other = new TTestTreeList(form);
    other->SetParent(form);
    other->SetAlign(alBottom);
    other->SetHeight(60);
    // The second list takes the focus first, so that the click below has to win it back.
    other->SetFocus();
    int clicks = 0, doubleClicks = 0;
    list->OnClick = [&](TObject*) { ++clicks; };
    list->OnDblClick = [&](TObject*) { ++doubleClicks; };
    std::vector<std::string> begun;
    list->OnBeginDragNode = [&](TObject*, TqmTreeListNode* node) { begun.push_back(node->GetText(0)); };
    // A click focuses the row under it and gives the list the keys; no drag starts.
    Input::Click(list, 150, RowY(3));
    EXPECT_EQ(Name(list->GetFocusedNode()), "R3");
    EXPECT_TRUE(list->Focused());
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(Selected(list), "R3");
    EXPECT_EQ(GetDragObject(), nullptr);
    // Shift and Ctrl select by the mouse.
    Input::Click(list, 150, RowY(5), mbLeft, {ssShift});
    EXPECT_EQ(Selected(list), "R3 R4 R5");
    Input::Click(list, 150, RowY(0), mbLeft, {ssCtrl});
    EXPECT_EQ(Selected(list), "R0 R3 R4 R5");
    // The pause separates the double click from the single clicks before it, so exactly one is
    // counted.
    clock.Advance(1000);
    Input::DoubleClick(list, 150, RowY(1));
    EXPECT_EQ(doubleClicks, 1);
    // The list's threshold holds the drag back; past it the pressed row is dragged.
    clock.Advance(1000);
    Input::Press(list, 150, RowY(2));
    // Three pixels each way stay below the threshold, so the press is still only a press and no
    // drag object exists.
    Input::Move(list, 153, RowY(2) + 3, {ssLeft});
    EXPECT_EQ(list->GetState(), tsNodeDown);
    EXPECT_EQ(GetDragObject(), nullptr);
    Input::Move(list, 150, RowY(2) + 8, {ssLeft});
    Input::Move(list, 150, RowY(4), {ssLeft});
    EXPECT_EQ(list->GetState(), tsNodeDrag);
    // One entry, R2, shows that the earlier clicks began no drag and that the pressed row is the
    // one taken.
    EXPECT_EQ(begun, (std::vector<std::string>{"R2"}));
    Input::Release(list, 150, RowY(4));
    EXPECT_EQ(list->GetState(), tsNormal);
}

} // namespace
