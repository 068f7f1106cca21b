// View properties and their limits, the option interlocks, metrics, scrolling by wheel and
// thumb, the selection protocol and node sorting.
#include "TreeListFixture.h"
#include "platform/forms/ExtCtrls.h"
#include "platform/forms/WinApi.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"
#include "platform/stdctrls/ExtControls.h"
#include "treelist/TreeListRoutines.h"

#include <functional>

namespace {

// Helpers for the tests below. Each reads the list at the moment it is called, so a rectangle or
// node order fetched before a layout change or a sort is stale afterwards and has to be fetched
// again.
class TreeListViewTest : public TreeListTest {
protected:
    // Has the list compute its area rectangles into a fresh structure and returns a copy. The
    // panel sizing test calls this again before each drag, because the drag before it moved the
    // areas.
    TqmTreeListDrawInfo Areas() {
        TqmTreeListDrawInfo info;
        list->CalcAreaRects(info);
        return info;
    }
    // Measures on the canvas of a throwaway bitmap, so the expected height comes from the font
    // itself and not from the list metrics under test.
    int TextHeight(TFont* font) {
        TBitmap bitmap;
        bitmap.GetCanvas()->SetFont(font);
        return bitmap.GetCanvas()->TextHeight("Wg");
    }
    // Joins the names with single spaces in vector order, so one string comparison checks both
    // which nodes are there and their order. No nodes give an empty string.
    std::string Names(const std::vector<TqmTreeListNode*>& nodes) {
        std::string text;
        for (TqmTreeListNode* node : nodes)
            text += (text.empty() ? "" : " ") + Name(node);
        return text;
    }
    // Walks the root nodes by index, which shows the order in the tree itself; the sorting test
    // compares the display list separately through Displayed().
    std::string Roots() {
        std::vector<TqmTreeListNode*> nodes;
        for (int i = 0; i < list->GetCount(); ++i)
            nodes.push_back(list->GetItem(i));
        return Names(nodes);
    }
};

TEST_F(TreeListViewTest, PropertiesKeepToTheirLimits) {
    // One property per row: Value goes in through Set, and Get must then answer Stored. The
    // lambdas hold the fixture by reference, so the table must not outlive the test.
    struct Case {
        const char* Name;
        std::function<void(int)> Set;
        std::function<int()> Get;
        int Value, Stored;
    };
    const Case cases[] = {
        {"CustomizingRowCount", [&](int v) { list->SetCustomizingRowCount(v); },
         [&] { return list->GetCustomizingRowCount(); }, 0, 2},
        {"FixedBandLineWidth", [&](int v) { list->SetFixedBandLineWidth(v); },
         [&] { return list->GetFixedBandLineWidth(); }, 0, 1},
        {"RowSeparatorLineWidth", [&](int v) { list->SetRowSeparatorLineWidth(v); },
         [&] { return list->GetRowSeparatorLineWidth(); }, 0, 1},
        {"MaxRowLineCount", [&](int v) { list->SetMaxRowLineCount(v); },
         [&] { return list->GetMaxRowLineCount(); }, -5, -1},
        {"PreviewLines", [&](int v) { list->SetPreviewLines(v); }, [&] { return list->GetPreviewLines(); },
         -5, -1},
        {"IndentDesc", [&](int v) { list->SetIndentDesc(v); }, [&] { return list->GetIndentDesc(); }, -3, 0},
    };
    for (const Case& c : cases) {
        c.Set(c.Value);
        EXPECT_EQ(c.Get(), c.Stored) << c.Name;
    }
}

TEST_F(TreeListViewTest, OptionInterlocks) {
    Build(3, 0);
    list->SetOptions(list->GetOptions() + tloRowSelect);
    list->SetOptionsEx(list->GetOptionsEx() + tlxInvertSelect);
    EXPECT_FALSE(list->GetOptions().Contains(tloRowSelect)) << "InvertSelect switches RowSelect off";
    // InvertSelect is still on here, so this checks the opposite direction: of the two options,
    // the one set last wins.
    list->SetOptions(list->GetOptions() + tloRowSelect);
    EXPECT_FALSE(list->GetOptionsEx().Contains(tlxInvertSelect)) << "RowSelect switches InvertSelect off";
    // Turning the new-item row off leaves it first.
    list->SetShowNewItemRow(true);
    list->SetNewItemRowActive(true);
    // Stops the test unless the row really became active; otherwise the check after hiding it
    // would pass without proving anything.
    ASSERT_TRUE(list->IsNewItemRowActive());
    list->SetShowNewItemRow(false);
    EXPECT_FALSE(list->GetNewItemRowActive());
    // The outlook style always shows the root.
    list->SetPaintStyle(psOutlook);
    list->SetShowRoot(false);
    EXPECT_TRUE(list->GetShowRoot());
    // The false given under the outlook style was kept and only the answer overridden, so going
    // back to the standard style brings it out without another SetShowRoot call.
    list->SetPaintStyle(psStandard);
    EXPECT_FALSE(list->GetShowRoot());
}

TEST_F(TreeListViewTest, RowMetricsFollowFontsAndHeaderRows) {
    const int header = TextHeight(list->GetHeaderFont());
    // HeaderMinRows, like HeaderPanelRows further down, is assigned directly, so LayoutChanged has
    // to be called by hand before the heights are read.
    list->HeaderMinRows = 2;
    list->LayoutChanged();
    // Two text lines plus 5, and one more pixel until the flat look is set. With a text height of
    // 13 that is 32, then 31 under the flat look.
    EXPECT_EQ(list->GetHeaderRowHeight(), 2 * header + 5 + 1);
    list->SetLookAndFeel(lfFlat);
    EXPECT_EQ(list->GetHeaderRowHeight(), 2 * header + 5);
    // The new-item row: one row plus its separator, none with two header rows.
    list->SetShowNewItemRow(true);
    EXPECT_EQ(list->GetNewItemRowHeight(), list->GetDefaultRowHeight() + 5);
    list->HeaderPanelRows = 2;
    list->LayoutChanged();
    EXPECT_EQ(list->GetNewItemRowHeight(), 0);
    // A default row height below the minimum reads the minimum and is not stored.
    list->HeaderPanelRows = 1;
    list->LayoutChanged();
    const int minimum = list->GetMinRowHeight();
    // 10 serves as a height below the minimum, so this step tests the fallback only while the
    // list's minimum row height is above 10.
    list->SetDefaultRowHeight(10);
    EXPECT_EQ(list->GetDefaultRowHeight(), minimum);
    EXPECT_FALSE(list->IsDefaultRowHeightStored());
    list->SetDefaultRowHeight(minimum + 7);
    EXPECT_TRUE(list->IsDefaultRowHeightStored());
    // An empty list still counts one visible row.
    EXPECT_EQ(list->GetVisibleRowCount(), 1);
}

TEST_F(TreeListViewTest, WheelScrollsARowANotchByItsDeltaAndThumbMovesByFours) {
    Build(60, 0);
    list->SetColumns({"A", "B", "C"}, 300);
    // Lets waiting messages run first, so the areas are taken from a settled window.
    Input::ProcessMessages();
    const TqmTreeListDrawInfo info = Areas();
    const int y = info.Nodes.Top + 20;
    // Each delta in turn, and the top row after it.
    const struct {
        // Delta is in wheel units, 120 to a notch and negative towards the end of the list. Top is
        // cumulative, as nothing resets the list between turns: -120 gives row 1, -360 adds three
        // for row 4, and 120 takes one back to row 3.
        int Delta, Top;
        const char* Why;
    } turns[] = {
        {-120, 1, "a notch down scrolls a row"},
        {-360, 4, "three notches in one message"},
        {120, 3, "a notch up"},
        {-40, 3, "a third of a notch is short of a row"},
        {-40, 3, "two thirds"},
        {-40, 4, "three thirds make the row"},
        {-60, 4, "half a notch down"},
        {90, 4, "turning back drops the half notch down kept"},
        {30, 3, "a quarter more up makes the row"},
    };
    // Partial notches add up: three times -40 make -120 and one row. After -60 the turn to 90
    // starts afresh, so 90 + 30 reaches 120 and moves up to row 3. Had the -60 been kept, the sum
    // would be only 60 and the top would stay at 4.
    for (const auto& turn : turns) {
        Input::Wheel(list, 100, y, turn.Delta);
        EXPECT_EQ(list->GetTopIndex(), turn.Top) << turn.Why;
    }
    // A hundred notches in one message stop at the last page, and back at the first row.
    Input::Wheel(list, 100, y, -12000);
    // The last page starts at the row that puts the final node at the bottom, not at the final
    // node itself, so the expected index comes from GetTopIndexForLast.
    const int last = list->GetTopIndex();
    EXPECT_EQ(last, list->GetTopIndexForLast(list->GetAbsoluteCount() - 1));
    Input::Wheel(list, 100, y, -120);
    EXPECT_EQ(list->GetTopIndex(), last) << "nothing past the last page";
    Input::Wheel(list, 100, y, 12000);
    EXPECT_EQ(list->GetTopIndex(), 0);
    // Thumb position and expected left coordinate, the nearest multiple of four: 9 gives 8 and 11
    // gives 12, while 10, halfway between, goes to 8.
    const int cases[][2] = {{9, 8}, {10, 8}, {11, 12}, {0, 0}};
    for (const auto& c : cases) {
        Input::TrackThumb(list, SB_HORZ, c[0]);
        EXPECT_EQ(list->GetLeftCoord(), c[1]) << "thumb at " << c[0];
    }
    // The furthest left coordinate, the width of the contents less the width in view. It need not
    // be a multiple of four, so the end has to be exempt from the rounding or the last pixels
    // could stay out of reach.
    const int limit = list->GetScrollableWidth() - list->GetScrollAreaWidth();
    Input::TrackThumb(list, SB_HORZ, limit);
    EXPECT_EQ(list->GetLeftCoord(), limit) << "the right end is reached";
    Input::ReleaseThumb(list, SB_HORZ);
}

// In a scroll box, a list that scrolls keeps the wheel; one with nothing to scroll leaves it to the box.
TEST_F(TreeListViewTest, WheelGoesOnToTheParentOnlyWhenTheListHasNothingToScroll) {
    auto* box = new TScrollBox(form);
    box->SetParent(form);
    box->SetAlign(alClient);
    auto* below = new TPanel(box);
    below->SetParent(box);
    // The panel sits 600 pixels down to push the box's contents beyond its visible height. Without
    // it the box would have nothing to scroll and the second case could not succeed.
    below->SetBounds(0, 600, 50, 50);
    // Alignment goes off before the bounds are set, since an aligned control takes its size from
    // its parent. At 150 pixels high the list has to scroll 60 rows but not 2.
    list->SetAlign(alNone);
    list->SetParent(box);
    list->SetBounds(0, 0, 300, 150);
    const struct {
        // ListTop is the list's top row after one notch down, and BoxScrolls tells whether the box
        // moved. Exactly one of the two moves in each case.
        int Roots, ListTop;
        bool BoxScrolls;
    } cases[] = {{60, 1, false}, {2, 0, true}};
    for (const auto& c : cases) {
        list->ClearNodes();
        Build(c.Roots, 0);
        // Puts the box back at its top, so a position above 0 after the wheel can only come from
        // this case's notch.
        box->Perform(WM_VSCROLL, SB_TOP, 0);
        Input::ProcessMessages();
        list->SetFocus();
        Input::Wheel(list, 100, Areas().Nodes.Top + 5, -120);
        EXPECT_EQ(list->GetTopIndex(), c.ListTop) << c.Roots << " rows";
        EXPECT_EQ(box->GetScrollPos(SB_VERT) > 0, c.BoxScrolls) << c.Roots << " rows";
    }
}

TEST_F(TreeListViewTest, ASingleBorderIsASunkenEdgeThinWithTheFlatLook) {
    const struct {
        TFormBorderStyle Border;
        TqmLookAndFeel Look;
        // Frame is the border's thickness in pixels on each side. At 1 the outer and inner column
        // are the same one, hence the equal colours of the flat case.
        int Frame;
        TColor Outer, Inner; // the left edge, from outside in
    } cases[] = {{bsSingle, lfStandard, 2, clBtnShadow, cl3DDkShadow},
                 {bsSingle, lfFlat, 1, clBtnShadow, clBtnShadow},
                 {bsNone, lfStandard, 0, clNone, clNone}};
    for (const auto& c : cases) {
        list->SetBorderStyle(c.Border);
        list->SetLookAndFeel(c.Look);
        Input::ProcessMessages();
        // The frame lies outside the client area and is lost on both sides: 4 pixels each way for
        // the standard look, 2 for the flat one.
        EXPECT_EQ(list->GetClientWidth(), list->GetWidth() - 2 * c.Frame) << c.Frame;
        EXPECT_EQ(list->GetClientHeight(), list->GetHeight() - 2 * c.Frame) << c.Frame;
        // Without a border there is no edge to look at, so the colours of the bsNone case are not
        // compared.
        if (c.Frame == 0) continue;
        // Pixel positions count from the client area's corner, so the left frame has negative
        // positions and the right one starts at the client width. For a client width of 100 and a
        // frame of 2, the outermost right column is 101.
        const int right = list->GetClientWidth() + c.Frame - 1,
                  bottom = list->GetClientHeight() + c.Frame - 1;
        EXPECT_EQ(Input::Pixel(list, -c.Frame, 40), ColorToRGB(c.Outer)) << c.Frame;
        EXPECT_EQ(Input::Pixel(list, -1, 40), ColorToRGB(c.Inner)) << c.Frame;
        EXPECT_EQ(Input::Pixel(list, right, 40), ColorToRGB(clBtnHighlight)) << c.Frame;
        EXPECT_EQ(Input::Pixel(list, 40, bottom), ColorToRGB(clBtnHighlight)) << c.Frame;
    }
    // Switching the 3-D look recreates the window only where the border shows it.
    for (TqmLookAndFeel look : {lfStandard, lfFlat}) {
        list->SetBorderStyle(bsSingle);
        list->SetLookAndFeel(look);
        // Taken after the border and the look are set, so a window recreated by those setters is
        // not counted as the message's doing.
        HWND before = list->GetHandle();
        list->Perform(CM_CTL3DCHANGED, 0, 0);
        EXPECT_EQ(list->GetHandle() != before, look == lfStandard);
    }
}

TEST_F(TreeListViewTest, AChangedFontSetRedrawsTheExpandButtonPictures) {
    TCanvas* plus = ExpandButtonBitmap(true)->GetCanvas();
    // Paints over the picture in red, so the pixel checks below can pass only if the message has
    // it drawn again.
    plus->GetBrush()->SetColor(clRed);
    plus->FillRect(Rect(0, 0, 12, 12));
    list->Perform(CM_FONTCHANGE, 0, 0);
    // One pixel on the sign and one on the face around it; checking both rules out a picture
    // merely filled with a single colour.
    EXPECT_EQ(plus->GetPixels(5, 4), static_cast<TColor>(ColorToRGB(clBtnText)));
    EXPECT_EQ(plus->GetPixels(2, 2), static_cast<TColor>(ColorToRGB(clBtnFace)));
}

TEST_F(TreeListViewTest, BothScrollBarsGoWhenTheLargerWindowHoldsEverything) {
    Build(8, 0);
    // With no border the client area equals the bounds when no bars are shown, which lets the
    // sizes below be exact to the pixel.
    list->SetBorderStyle(bsNone);
    list->SetAlign(alNone);
    list->SetBounds(0, 0, 200, 100);
    Input::ProcessMessages();
    // Reads the window's style bits anew on each call, so it reports the bars the window has now.
    const auto bars = [&] { return GetWindowLong(list->GetHandle(), GWL_STYLE) & (WS_HSCROLL | WS_VSCROLL); };
    ASSERT_EQ(bars(), WS_HSCROLL | WS_VSCROLL);
    // Exactly the room of all columns and rows: with the bars shown neither fits, without both does.
    const int width = list->GetScrollableWidth();
    const int height = Areas().Nodes.Top + 8 * list->GetDefaultRowHeight();
    // Measuring with the present bars would keep both for good, as each takes the room the other
    // direction lacks. The list has to reckon with both gone to find that everything fits.
    list->SetBounds(0, 0, width, height);
    Input::ProcessMessages();
    EXPECT_EQ(bars(), 0);
    EXPECT_EQ(list->GetPageRowCount(), 8);
    EXPECT_EQ(list->GetTopIndex(), 0);
    // One pixel less each way needs both again.
    list->SetBounds(0, 0, width - 1, height - 1);
    Input::ProcessMessages();
    EXPECT_EQ(bars(), WS_HSCROLL | WS_VSCROLL);
    // The corner between them is the button face.
    EXPECT_EQ(Input::Pixel(list, list->GetClientWidth() + 2, list->GetClientHeight() + 2),
              ColorToRGB(clBtnFace));
}

TEST_F(TreeListViewTest, SelectionRepaintsRowsUpToTenElseTheWholeControl) {
    Build(15, 0);
    list->SetOptions(list->GetOptions() + tloMultiSelect);
    Input::ProcessMessages();
    for (int count : {10, 11}) {
        // The selection is filled directly instead of through the selecting methods, so
        // InvalidateSelection below is the call that asks for the repaint.
        list->Selection.clear();
        for (int i = 0; i < count; ++i)
            list->Selection.push_back(list->GetItem(i));
        // Clears whatever was still waiting to be painted. The update rectangle read below then
        // holds only what InvalidateSelection added.
        ValidateRect(list->GetHandle(), nullptr);
        list->InvalidateSelection();
        TRect update;
        GetUpdateRect(list->GetHandle(), &update, false);
        // The update rectangle bounds all invalid rows together, so for ten rows it is enough that
        // its top does not reach into the panels above the nodes.
        if (count == 10)
            EXPECT_GE(update.Top, Areas().Nodes.Top) << "rows only";
        else
            EXPECT_EQ(update, list->GetClientRect()) << "the whole control";
    }
}

TEST_F(TreeListViewTest, SelectionProtocol) {
    Build(3, 3);
    list->GetItem(0)->SetExpanded(true);
    list->GetItem(1)->SetExpanded(true);
    list->SetOptions(list->GetOptions() + tloMultiSelect);
    int changes = 0;
    list->OnSelectedCountChange = [&](TObject*) { ++changes; };
    // The event allows every node, so the refusal expected further down comes from the list's own
    // sibling rule.
    list->OnCanNodeSelected = [](TObject*, TqmTreeListNode*, bool& allow) { allow = true; };
    list->ClearSelection();
    // Clearing may itself report a change, so the counter starts from zero only after it.
    changes = 0;
    TqmTreeListNode* a = list->GetItem(0)->GetItem(0);
    TqmTreeListNode* b = list->GetItem(0)->GetItem(2);
    TqmTreeListNode* other = list->GetItem(1)->GetItem(0);
    // Both directions select the same nodes, and a batch reports once.
    list->SelectRange(b, a);
    EXPECT_EQ(Names(list->Selection), "R0.0 R0.1 R0.2");
    EXPECT_EQ(changes, 1);
    list->ClearSelection();
    changes = 0;
    list->SelectRange(a, b);
    EXPECT_EQ(Names(list->Selection), "R0.0 R0.1 R0.2");
    EXPECT_EQ(changes, 1);
    // Inside the batch the count goes from 3 to 2 and back to 3. The report depends on the count
    // when the batch closes, so changes stays at the 1 left by SelectRange.
    list->BeginSelectionUpdate();
    list->SetNodeSelected(a, false);
    list->SetNodeSelected(a, true);
    list->EndSelectionUpdate();
    EXPECT_EQ(changes, 1) << "an unchanged count reports nothing";
    // Without extended multi-select only siblings of the first selected node may join.
    EXPECT_FALSE(list->CanNodeSelected(other));
    list->SetOptions(list->GetOptions() + tloExtMultiSelect);
    // A single child of R0 is selected and the candidate is a child of R1, so the answer now rests
    // on the extended option.
    list->Selection = {a};
    EXPECT_TRUE(list->CanNodeSelected(other));
    list->SetSelectionAnchor(b);
    // The order is that of the tree: R0.0 comes before the anchor R0.2 and gives -1, the anchor
    // itself gives 0, and R1.0 under the next root gives 1.
    EXPECT_EQ(std::make_tuple(list->CompareToSelectionAnchor(a), list->CompareToSelectionAnchor(b),
                              list->CompareToSelectionAnchor(other)),
              std::make_tuple(-1, 0, 1));
    // A failure inside a range propagates after the batch closed.
    list->ClearSelection();
    changes = 0;
    // Selecting R0.1 now fails. The range takes R0.0, throws at R0.1 and never gets to R0.2. The
    // single report, for the count going from 0 to 1, shows that the batch was closed while the
    // exception passed through.
    list->Refused = list->GetItem(0)->GetItem(1);
    EXPECT_THROW(list->SelectRange(a, b), Exception);
    EXPECT_EQ(Names(list->Selection), "R0.0");
    EXPECT_EQ(changes, 1);
}

TEST_F(TreeListViewTest, SortingIsStableByLevelAndDirection) {
    list->BeginUpdate();
    // The second column holds ties on purpose, and the children go in as 2 before 1, so an
    // untouched child list can be told from one sorted upwards.
    const char* rows[][2] = {{"c", "2"}, {"a", "1"}, {"b", "2"}, {"d", "1"}};
    for (const auto& row : rows) {
        TqmTreeListNode* root = list->AddNode(nullptr, {row[0], row[1]});
        list->AddNode(root, {std::string(row[0]) + "2", "x"});
        list->AddNode(root, {std::string(row[0]) + "1", "x"});
    }
    list->EndUpdate();
    // The arguments are level, column and descending. By the second column a and d share 1, c and
    // b share 2, and each pair keeps the order of insertion: a d c b.
    list->SortNodes(0, 1, false);
    EXPECT_EQ(Roots(), "a d c b") << "equal keys keep their order";
    EXPECT_EQ(Name(list->GetItem(0)->GetItem(0)), "a2") << "level 0 leaves the children";
    list->SortNodes(-1, 0, true);
    EXPECT_EQ(Roots(), "d c b a");
    EXPECT_EQ(Name(list->GetItem(0)->GetItem(0)), "d2");
    // Level 1 sorts the children only: the roots stay in descending order while d1 moves ahead of
    // d2.
    list->SortNodes(1, 0, false);
    EXPECT_EQ(Roots(), "d c b a");
    EXPECT_EQ(Name(list->GetItem(0)->GetItem(0)), "d1");
    // The compare event decides when assigned, negated for a descending sort.
    list->OnCompare = [&](TObject*, TqmTreeListNode* x, TqmTreeListNode* y, int& compare) {
        // Shorter texts come first and equal lengths fall back to the text. The roots all have one
        // letter, so the length difference is 0 and the letters decide.
        compare = static_cast<int>(x->GetText(0).size()) - static_cast<int>(y->GetText(0).size());
        if (compare == 0) compare = x->GetText(0).compare(y->GetText(0));
    };
    list->SortNodes(0, 0, true);
    EXPECT_EQ(Roots(), "d c b a");
    list->SortNodes(0, 0, false);
    EXPECT_EQ(Roots(), "a b c d");
    EXPECT_EQ(Displayed(), "a b c d") << "the display list follows";
}

TEST_F(TreeListViewTest, SortingRestoresTheCursorOnFailure) {
    Build(3, 0);
    // The hourglass appears only with this option, and the cursor is set to a known value so that
    // its return can be checked.
    list->SetOptionsEx(list->GetOptionsEx() + tlxShowHourGlass);
    Screen->SetCursor(crDefault);
    TCursor during = crDefault;
    // Notes the cursor in the middle of the sort and then throws. This needs at least two nodes,
    // since with fewer there is nothing to compare and the event would not be raised.
    list->OnCompare = [&](TObject*, TqmTreeListNode*, TqmTreeListNode*, int&) {
        during = Screen->GetCursor();
        throw Exception("no order");
    };
    EXPECT_THROW(list->SortNodes(-1, 0, false), Exception);
    EXPECT_EQ(during, crHourGlass);
    EXPECT_EQ(Screen->GetCursor(), crDefault);
}

} // namespace

namespace {

TEST_F(TreeListViewTest, PanelsSizeInWholeRowsAndRowsByTheirEdge) {
    Build(5, 0);
    list->SetShowBands(true);
    list->SetOptionsEx(list->GetOptionsEx() + tlxBandPanelSizing + tlxHeaderPanelSizing + tlxRowSizing);
    // The band panel snaps at the midpoint between row counts.
    TqmTreeListDrawInfo info = Areas();
    const int bandRow = list->GetBandRowHeight();
    Input::Press(list, 150, info.BandPanel.Bottom - 2);
    ASSERT_EQ(list->GetState(), tsBandPanelSizing);
    // With a band row of 20 the midpoint lies 10 below the panel: at 8 below, the line stays at
    // the panel's bottom, and at 12 below it jumps to 20, a full row further.
    Input::Move(list, 150, info.BandPanel.Bottom + bandRow / 2 - 2, {ssLeft});
    EXPECT_EQ(list->GetSizingLinePos(), info.BandPanel.Bottom) << "below the midpoint: still one row";
    Input::Move(list, 150, info.BandPanel.Bottom + bandRow / 2 + 2, {ssLeft});
    EXPECT_EQ(list->GetSizingLinePos(), info.BandPanel.Bottom + bandRow);
    Input::Release(list, 150, info.BandPanel.Bottom + bandRow / 2 + 2);
    EXPECT_EQ(list->BandRows, 2);
    // The header panel never goes below one row, and grows by whole rows.
    clock.Advance(GetDoubleClickTime() + 10);
    // The band panel has grown by a row and moved everything under it down, so the earlier
    // rectangles no longer apply.
    info = Areas();
    const int headerRow = list->GetHeaderRowHeight();
    Input::Press(list, 150, info.HeaderPanel.Bottom - 2);
    ASSERT_EQ(list->GetState(), tsHeaderPanelSizing);
    Input::Move(list, 150, info.HeaderPanel.Top - 40, {ssLeft});
    EXPECT_EQ(list->GetSizingLinePos(), info.HeaderPanel.Top + headerRow);
    Input::Move(list, 150, info.HeaderPanel.Bottom + headerRow, {ssLeft});
    Input::Release(list, 150, info.HeaderPanel.Bottom + headerRow);
    EXPECT_EQ(list->HeaderPanelRows, 2);
    // A row's lower edge sets the default row height.
    list->HeaderPanelRows = 1;
    list->LayoutChanged();
    clock.Advance(GetDoubleClickTime() + 10);
    info = Areas();
    const int row = list->GetDefaultRowHeight();
    // The last pixel of the first row. With the nodes at 50 and a row of 20 it is 69; releasing at
    // 79 gives a height of 29, one less than the row plus the 10 dragged, because the height runs
    // from the row's top to the line.
    const int edge = info.Nodes.Top + row - 1;
    Input::Press(list, 150, edge);
    ASSERT_EQ(list->GetState(), tsRowSizing);
    Input::Move(list, 150, edge + 10, {ssLeft});
    Input::Release(list, 150, edge + 10);
    EXPECT_EQ(list->GetDefaultRowHeight(), edge + 10 - info.Nodes.Top) << "the row's top to the line";
    EXPECT_TRUE(list->IsDefaultRowHeightStored());
}

TEST_F(TreeListViewTest, CornerButtonsClickOnlyWhenReleasedOverThem) {
    // Bands and indicator are switched on before the areas are taken, so that the corner
    // rectangles have a size to click in.
    list->SetShowBands(true);
    list->SetShowIndicator(true);
    list->SetOptionsEx(list->GetOptionsEx() + tlxBandButtonClicking + tlxHeaderButtonClicking);
    const TqmTreeListDrawInfo info = Areas();
    auto centre = [](const TRect& r) { return Point((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2); };
    const TPoint band = centre(info.BandCorner), header = centre(info.HeaderCorner);
    Input::Click(list, band.X, band.Y);
    EXPECT_EQ(list->BandButtonClicks, 1);
    clock.Advance(GetDoubleClickTime() + 10);
    Input::Press(list, header.X, header.Y);
    EXPECT_EQ(list->GetState(), tsHeaderButtonDown);
    // Leaves the button with the mouse still down, so the release lands over the nodes and must
    // not count as a click.
    Input::Move(list, 200, info.Nodes.Top + 20, {ssLeft});
    Input::Release(list, 200, info.Nodes.Top + 20);
    EXPECT_EQ(list->HeaderButtonClicks, 0) << "released elsewhere";
    clock.Advance(GetDoubleClickTime() + 10);
    Input::Click(list, header.X, header.Y);
    // A count of 1 also shows that the abandoned press left nothing behind to be added later.
    EXPECT_EQ(list->HeaderButtonClicks, 1);
}

TEST_F(TreeListViewTest, LeavingAutoWidthKeepsTheWidthsOnScreen) {
    list->SetOptionsEx(list->GetOptionsEx() - tlxBandHeaderWidth + tlxKeepColumnWidth);
    list->SetOptions(list->GetOptions() + tloAutoWidth);
    const int shown = list->GetBandDisplayWidth(0);
    // If the width on screen happened to equal 300, the stored width restored further down, the
    // check after leaving auto width could not tell a kept width from an untouched one.
    ASSERT_NE(shown, 300);
    list->SetOptions(list->GetOptions() - tloAutoWidth);
    EXPECT_EQ(list->Bands[0].Width, shown);
    // Without keeping widths the stored width stays.
    list->SetOptionsEx(list->GetOptionsEx() - tlxKeepColumnWidth);
    // The step above overwrote the stored width with the one on screen, so it is put back before
    // the second round.
    list->Bands[0].Width = 300;
    list->SetOptions(list->GetOptions() + tloAutoWidth);
    list->SetOptions(list->GetOptions() - tloAutoWidth);
    EXPECT_EQ(list->Bands[0].Width, 300);
}

} // namespace
