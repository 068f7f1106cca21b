// Layout and geometry: the fixed areas, band and header widths with their minima, zero widths,
// row heights, tree indents and cell rectangles, and the hit tests on that geometry.
#include "TreeListFixture.h"
#include "platform/graphics/GraphicsObjects.h"

namespace {

// Sets options, header and band widths on the fixture's list, then compares the computed row
// heights, rectangles and hit codes with numbers worked out by hand. Widths are written straight
// into Headers and Bands, so LayoutChanged follows before the results are read back. Rectangles
// come from CalcDrawInfo, or from GetNodeRect and GetCellRect for a single node. The hit tests
// take their header and row positions from the same draw info, while their x positions assume
// headers 100 pixels wide.
TEST_F(TreeListTest, RowHeightWithGridAndTwoPreviewLines) {
    list->SetShowGrid(true);
    list->SetShowPreviewGrid(true);
    list->SetOptions(list->GetOptions() + tloPreview);
    // The formula below counts a fixed two preview lines, so the line count must not be left to
    // the node's text.
    list->SetOptionsEx(list->GetOptionsEx() - tlxAutoCalcPreviewLines);
    list->GetPreviewFont()->SetHeight(-10);
    Build(1, 0);
    const int line = 18, preview = list->GetPreviewTextHeight();
    // separator + one header row + previews + preview grid + 2 - 1.
    EXPECT_EQ(list->GetNodeRowHeight(list->GetItem(0), line, true), 1 + line + 2 * preview + 1 + 2 - 1);
    // The preview line height depends on the font in use, so the literal is checked only where it
    // comes out at 13: 1 + 18 + 2 * 13 + 1 + 2 - 1 = 47.
    if (preview == 13) {
        EXPECT_EQ(list->GetNodeRowHeight(list->GetItem(0), line, true), 47);
    }
}

TEST_F(TreeListTest, DefaultRowHeightNeverBelowTheMinimum) {
    const int minimum = list->GetMinRowHeight();
    // A height under the minimum is raised to it and counts as not set, so there is nothing to
    // store; minimum + 7 is kept and stored.
    list->SetDefaultRowHeight(10);
    EXPECT_EQ(list->GetDefaultRowHeight(), minimum);
    EXPECT_FALSE(list->IsDefaultRowHeightStored());
    list->SetDefaultRowHeight(minimum + 7);
    EXPECT_EQ(list->GetDefaultRowHeight(), minimum + 7);
    EXPECT_TRUE(list->IsDefaultRowHeightStored());
}

TEST_F(TreeListTest, HeaderWidthsShareTheBandWithMinima) {
    struct Case {
        const char* Name;
        std::vector<int> Widths, Minima;
        int Band;
        std::vector<int> Expected;
    };
    // A header gets Width * Band / total and the last one takes what is left: 100 * 100 / 300
    // gives 33, 33, then 34. In the third case 10 * 105 / 210 = 5 is under the minimum of 30, so
    // that header is held at 30 and the other two share 75 as 38 and 37. With no widths to scale,
    // the headers take their minima and the last one fills up: 120 - 25 - 30 = 65.
    const Case cases[] = {
        {"proportional", {100, 100, 100}, {20, 20, 20}, 150, {50, 50, 50}},
        {"last takes the rounding", {100, 100, 100}, {20, 20, 20}, 100, {33, 33, 34}},
        {"a squeezed header keeps its minimum", {10, 100, 100}, {30, 20, 20}, 105, {30, 38, 37}},
        {"all widths zero", {0, 0, 0}, {25, 30, 20}, 120, {25, 30, 65}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        for (int i = 0; i < 3; ++i) {
            list->Headers[i].Width = c.Widths[i];
            list->Headers[i].MinWidth = c.Minima[i];
        }
        list->SetOptionsEx(list->GetOptionsEx() - tlxBandHeaderWidth);
        list->Bands[0].Width = c.Band;
        list->LayoutChanged();
        std::vector<int> widths;
        for (int i = 0; i < 3; ++i)
            widths.push_back(list->GetHeaderDisplayWidth(i));
        EXPECT_EQ(widths, c.Expected);
    }
}

TEST_F(TreeListTest, AutoWidthBandsShareTheClientWidth) {
    list->Headers = {TTestHeader{"A", 100}, TTestHeader{"B", 100}, TTestHeader{"C", 100}};
    list->Bands = {TTestBand{"1", 100, 20, {{0}}}, TTestBand{"2", 100, 20, {{1}}},
                   TTestBand{"3", 100, 20, {{2}}}};
    list->SetOptionsEx(list->GetOptionsEx() - tlxBandHeaderWidth);
    list->SetOptions(list->GetOptions() + tloAutoWidth);
    // An aligned control takes its width from its parent, so alignment goes off before the client
    // width is set to 300.
    list->SetAlign(alNone);
    list->SetClientWidth(300);
    list->LayoutChanged();
    EXPECT_EQ(list->GetBandsWidth(), 300);
    // Sizing the first band to 150 leaves 75 to each of the others.
    list->ScaleBandWidthsAuto(0, 150);
    EXPECT_EQ(list->Bands[0].Width, 150);
    EXPECT_EQ(list->Bands[1].Width, 75);
    EXPECT_EQ(list->Bands[2].Width, 75);
    // Sizing the last band spreads the change over all bands before it.
    list->ScaleBandWidthsAuto(2, 135);
    EXPECT_EQ(list->Bands[0].Width + list->Bands[1].Width + list->Bands[2].Width, 300);
    EXPECT_EQ(list->Bands[2].Width, 135);
    // The first two bands share 300 - 135 = 165 in proportion to their 150 and 75: 150 * 165 / 225
    // = 110, which leaves 55 for the second.
    EXPECT_EQ(list->Bands[0].Width, 110);
}

TEST_F(TreeListTest, FixedBandsStayWhileTheOthersScroll) {
    list->Headers = {TTestHeader{"A", 80}, TTestHeader{"B", 300}, TTestHeader{"C", 300},
                     TTestHeader{"D", 60}};
    list->Bands = {TTestBand{"L", 80, 20, {{0}}}, TTestBand{"M", 300, 20, {{1}}},
                   TTestBand{"N", 300, 20, {{2}}}, TTestBand{"R", 60, 20, {{3}}}};
    // These are band indexes: band 0 is held at the left edge and band 3 at the right, so only
    // bands 1 and 2 move with the left coordinate.
    list->FixedLeft = 0;
    list->FixedRight = 3;
    list->SetShowBands(true);
    list->LayoutChanged();
    list->SetLeftCoord(120);
    TqmTreeListDrawInfo info;
    list->CalcDrawInfo(info);
    ASSERT_GE(info.Bands.size(), 3u);
    EXPECT_EQ(info.FixedLeftIndex, 0);
    EXPECT_EQ(info.Bands[0].Rect.Left, info.Nodes.Left);
    // The dividing line lies inside the fixed band's 80 pixels, so the band's own rectangle ends
    // that much earlier.
    EXPECT_EQ(info.Bands[0].Rect.Right, info.Nodes.Left + 80 - list->GetFixedBandLineWidth());
    // The first scrolling band starts 120 pixels left of the fixed band's edge, clipped there.
    EXPECT_EQ(info.Bands[1].Rect.Left, info.Nodes.Left + 80 - 120);
    // Rect keeps the scrolled position, 40 pixels left of the nodes area, while ClipRect starts
    // where the fixed band ends.
    EXPECT_EQ(info.Bands[1].ClipRect.Left, info.Nodes.Left + 80);
    EXPECT_EQ(info.FixedRightBand.Right, info.Client.Right);
    EXPECT_EQ(info.Bands.back().Index, 3);
}

TEST_F(TreeListTest, TreeIndentsAndCellRectangles) {
    Build(1, 1);
    list->GetItem(0)->SetExpanded(true);
    TqmTreeListNode* child = list->GetItem(0)->GetItem(0);
    int indentRight = 0, textLeft = 0;
    list->GetNodeIndent(child, indentRight, textLeft);
    // A level is 16 pixels wide. The child is on level 1 and the shown root level adds one more: 2
    // * 16 = 32, then 16 once the root level is hidden.
    EXPECT_EQ(indentRight, 32);
    list->SetShowRoot(false);
    list->GetNodeIndent(child, indentRight, textLeft);
    EXPECT_EQ(indentRight, 16);
    list->SetPaintStyle(psOutlook);
    // This style reports the root level as shown even though it was switched off just above.
    EXPECT_TRUE(list->GetShowRoot());
    list->GetNodeIndent(child, indentRight, textLeft);
    EXPECT_EQ(indentRight, 16) << "an outlook leaf has no level of its own";
    list->SetPaintStyle(psStandard);
    list->SetShowRoot(true);

    // The first column's cell starts after the indent; without grid only the very last cell
    // keeps its right edge.
    const TRect row = list->GetNodeRect(child);
    const TRect first = list->GetCellRect(child, 0);
    EXPECT_EQ(first.Left, 32);
    EXPECT_EQ(first.Top, row.Top);
    // The first header ends at 100, so 99 is its edge less one pixel, while the last cell reaches
    // the full 3 * 100.
    EXPECT_EQ(first.Right, 99);
    EXPECT_EQ(list->GetCellRect(child, 2).Right, 300);
    list->SetOptionsEx(list->GetOptionsEx() + tlxInvertSelect);
    const TRect inverted = list->GetCellRect(child, 1);
    // The node rectangle is asked for again because the option changed after row was read.
    EXPECT_EQ(inverted.Top, list->GetNodeRect(child).Top + 1);
    // A node off the page has no cell.
    EXPECT_EQ(list->GetCellRect(nullptr, 0), TRect(-1, -1, -1, -1));
}

TEST_F(TreeListTest, HitTests) {
    Build(2, 2);
    list->SetShowIndicator(false);
    TqmTreeListDrawInfo info;
    list->CalcDrawInfo(info);
    const int headerY = info.HeaderPanel.Top + 5;
    const int rowY = info.Nodes.Top + list->GetDefaultRowHeight() / 2;
    struct Case {
        const char* Name;
        int X, Y;
        TqmTreeListHitTest Code;
        int Header;
    };
    // The edge at x = 100 belongs to header 0 on both sides: 97 and 101 hit it, 95 is plain
    // header. x = 8 is the middle of the root's 16-pixel level, where the button stands, and 30
    // lies past it. The bands end at 300, so 350 hits the row but no cell. The client width and
    // height are one past the last pixel, hence outside.
    const Case cases[] = {
        {"3 px left of a header edge", 97, headerY, htHeaderEdge, 0},
        {"5 px left of it", 95, headerY, htHeader, 0},
        {"just right of the edge: still that edge", 101, headerY, htHeaderEdge, 0},
        {"expand button", 8, rowY, htButton, -1},
        {"cell", 150, rowY, htCell, 1},
        {"first cell after the indent", 30, rowY, htCell, 0},
        {"right of the bands", 350, rowY, htRow, -1},
        {"right client edge", list->GetClientWidth(), rowY, htOutside, -1},
        {"bottom client edge", 10, list->GetClientHeight(), htOutside, -1},
        {"below the rows", 150, info.Nodes.Bottom - 2, htNowhere, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TqmTreeListHitInfo hit;
        list->CalcHitInfo(Point(c.X, c.Y), hit);
        EXPECT_EQ(hit.HitTest, c.Code);
        // A Header of -1 marks a case whose header is left unchecked.
        if (c.Header >= 0) {
            EXPECT_EQ(hit.Header, c.Header);
        }
    }
    EXPECT_EQ(Name(list->GetNodeAt(150, rowY)), "R0");
    // Row sizing: near a row's bottom anywhere across the rows.
    list->SetOptionsEx(list->GetOptionsEx() + tlxRowSizing);
    const int bottom = info.Nodes.Top + list->GetDefaultRowHeight();
    // Both sides of the boundary count as the upper row's edge, so a point two pixels into the
    // second row still answers R0.
    EXPECT_EQ(list->GetHitTestInfoAt(200, bottom - 2), htRowEdge);
    EXPECT_EQ(list->GetHitTestInfoAt(200, bottom + 2), htRowEdge);
    EXPECT_EQ(Name(list->GetNodeAt(200, bottom + 2)), "R0");
}

TEST_F(TreeListTest, EmptyControlAnswersQuietly) {
    EXPECT_EQ(list->GetAbsoluteCount(), 0);
    // -1 stands for no top row, yet the visible row count stays at 1 without nodes.
    EXPECT_EQ(list->GetTopIndex(), -1);
    EXPECT_EQ(list->GetVisibleRowCount(), 1);
    EXPECT_EQ(list->GetNodeAt(100, 40), nullptr);
    // A key and a click with no nodes must leave the focus null.
    Input::Key(VK_DOWN);
    Input::Press(list, 100, 40);
    Input::Release(list, 100, 40);
    EXPECT_EQ(list->GetFocusedNode(), nullptr);
}

} // namespace
