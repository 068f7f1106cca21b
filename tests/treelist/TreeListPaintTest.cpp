// Painting, read back in pixels: the colour rule, the focus mark with and without focus, group
// rows, and the dotted tree lines staying continuous when the rows scroll.
#include "TreeListFixture.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"

#include <functional>

namespace {

// Builds small trees, sets colours, styles and drawing hooks, and reads pixels back from the
// control to compare them with the expected colours. RowY turns a displayed row number into a y in
// the middle of that row, and At reads a pixel as a plain RGB value. Where a check depends on
// keyboard focus or on what was painted earlier, Input::ProcessMessages runs first so that pending
// repaints are done. The x positions rely on three headers of 100 pixels: 150 is in the second
// column, 250 and 260 in the third.
class TreeListPaintTest : public TreeListTest {
protected:
    // Rows are counted from the top of the nodes area and taken to have the default height, so
    // this does not fit rows made taller by previews or footers. With a height of 18, row 1 is at
    // Nodes.Top + 18 + 9.
    int RowY(int row) {
        TqmTreeListDrawInfo info;
        list->CalcAreaRects(info);
        return info.Nodes.Top + row * list->GetDefaultRowHeight() + list->GetDefaultRowHeight() / 2;
    }
    // Expected colours go through ColorToRGB as well, because system colours such as clWindow are
    // symbolic values and a pixel holds a real one.
    COLORREF At(int x, int y) { return ColorToRGB(Input::Pixel(list, x, y)); }
};

TEST_F(TreeListPaintTest, ColourRule) {
    Build(3, 0);
    list->SetHideSelectionColor(clAqua);
    list->SetFocusedNodeAbsoluteIndex(1);
    struct Case {
        const char* Name;
        bool Focused;
        bool HideSelection;
        TColor Row1;
    };
    // Only the focused row 1 may change between the cases; row 0 is read each time and must keep
    // the window colour.
    const Case cases[] = {
        {"focused control: highlight", true, true, clHighlight},
        {"no focus, selection hidden: normal colours", false, true, clWindow},
        {"no focus, selection shown: its own colour", false, false, clAqua},
    };
    // The list needs another control to lose the focus to. The form owns the edit and frees it.
    TEdit* other = new TEdit(form);
    other->SetParent(form);
    other->SetAlign(alBottom);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        list->SetHideSelection(c.HideSelection);
        if (c.Focused)
            list->SetFocus();
        else
            other->SetFocus();
        Input::ProcessMessages();
        EXPECT_EQ(At(260, RowY(1)), ColorToRGB(c.Row1));
        EXPECT_EQ(At(260, RowY(0)), ColorToRGB(clWindow));
    }
}

TEST_F(TreeListPaintTest, FocusRectangleOrInvertedFrame) {
    Build(3, 0);
    // Without row select the mark surrounds a single cell, so it can be looked for in the second
    // column alone.
    list->SetOptions(list->GetOptions() - tloRowSelect);
    list->SetFocusedNodeAbsoluteIndex(1);
    list->SetFocusedColumn(1);
    list->SetFocus();
    Input::ProcessMessages();
    const TRect cell = list->GetCellRect(list->GetFocusedNode(), 1);
    // The focus rectangle is dotted: along its top edge some pixels differ from the fill.
    const COLORREF fill = At(cell.Right - 4, cell.Top + 5);
    // The 28 pixels from Left + 2 to Left + 29 are compared. A dotted line marks about half of
    // them, so asking for more than 5 leaves a wide margin, while an edge without a mark would
    // give 0.
    int marked = 0;
    for (int x = cell.Left + 2; x < cell.Left + 30; ++x)
        marked += At(x, cell.Top + 1) != fill;
    EXPECT_GT(marked, 5);
    // Without the focus the frame is inverted all along, unless HideFocusRect.
    list->SetHideSelection(false);
    list->SetHideFocusRect(false);
    TEdit* other = new TEdit(form);
    other->SetParent(form);
    other->SetAlign(alBottom);
    other->SetFocus();
    Input::ProcessMessages();
    // The fill is read anew, as the cell's colour can change when the focus leaves.
    const COLORREF inside = At(cell.Right - 4, cell.Top + 5);
    // XOR with 0xFFFFFF flips every colour bit, so a white fill would give black. This frame is
    // solid, so the 28 pixels must match without a gap.
    int inverted = 0;
    for (int x = cell.Left + 2; x < cell.Left + 30; ++x)
        inverted += At(x, cell.Top + 1) == (inside ^ 0xFFFFFF);
    EXPECT_EQ(inverted, 28);
}

TEST_F(TreeListPaintTest, OutlookGroupRows) {
    Build(2, 2);
    list->SetPaintStyle(psOutlook);
    list->SetGroupNodeColor(clYellow);
    // The focus goes to the second group row so that its highlight does not hide the group colour
    // of the first.
    list->SetFocusedNodeAbsoluteIndex(1);
    EXPECT_EQ(At(260, RowY(0)), ColorToRGB(clYellow));
    // The group row's text takes the font colour: somewhere in the caption a dark pixel.
    int dark = 0;
    // The scan starts past the first 16-pixel level, so the dark pixels of an expand button there
    // cannot pass for text.
    for (int x = 18; x < 60; ++x)
        for (int y = RowY(0) - 5; y < RowY(0) + 5; ++y)
            dark += At(x, y) == ColorToRGB(clWindowText);
    EXPECT_GT(dark, 0);
}

TEST_F(TreeListPaintTest, DottedTreeLinesStayContinuousWhenRowsScroll) {
    list->BeginUpdate();
    TqmTreeListNode* root = list->AddNode(nullptr, {"root"});
    for (int i = 0; i < 40; ++i)
        list->AddNode(root, {"child " + std::to_string(i)});
    root->SetExpanded(true);
    list->EndUpdate();
    // The unscrolled view has to be painted first, or the scroll would have no finished rows to
    // move.
    Input::ProcessMessages();
    list->SetTopIndex(1);
    // What the scroll left must equal a full repaint of the same view.
    std::unique_ptr<TBitmap, TObjectFree> scrolled(new TBitmap), painted(new TBitmap);
    Input::Snapshot(list, scrolled.get());
    list->Invalidate();
    Input::Snapshot(list, painted.get());
    int differences = 0;
    // 40 columns cover the two 16-pixel levels where the tree lines run. With dots on alternate
    // pixels, a scroll by an odd distance could put two dots or two gaps together where moved and
    // newly painted rows meet.
    for (int y = 0; y < scrolled->GetHeight(); ++y)
        for (int x = 0; x < 40; ++x)
            differences += scrolled->GetCanvas()->GetPixels(x, y) != painted->GetCanvas()->GetPixels(x, y);
    EXPECT_EQ(differences, 0);
}

TEST_F(TreeListPaintTest, LevelColoursAndCustomCells) {
    Build(2, 2);
    list->GetItem(0)->SetExpanded(true);
    list->SetPaintStyle(psOutlook);
    list->SetGroupNodeColor(clYellow);
    // The display order is R0, R0.0, R0.1, R1, so focusing row 3 keeps the highlight off the rows
    // read below.
    list->SetFocusedNodeAbsoluteIndex(3);
    // The hook leaves the other levels' colours alone, and its lime has to win over the yellow
    // group colour set above.
    list->LevelColors = [](int level, TColor& color) {
        if (level == 0) color = clLime;
    };
    list->Invalidate();
    EXPECT_EQ(At(260, RowY(0)), ColorToRGB(clLime)) << "the group row takes its level's colour";
    EXPECT_EQ(At(8, RowY(1)), ColorToRGB(clLime)) << "so does the level cell beside its children";
    // A cell drawn by the hook alone, and one whose colour it only changes.
    list->CustomCell = [](TqmTreeListNode* node, int header, std::string& text, TColor& color, bool& done) {
        if (node->GetText(0) != "R0.1") return;
        color = clRed;
        // Only the third column is reported as done. The hook paints nothing there itself, so no
        // red may appear, while in the second column the control fills the cell with the red it
        // was given.
        done = header == 2;
    };
    list->Invalidate();
    EXPECT_EQ(At(150, RowY(2)), ColorToRGB(clRed));
    EXPECT_NE(At(250, RowY(2)), ColorToRGB(clRed)) << "done: nothing drawn by the control";
}

TEST_F(TreeListPaintTest, CustomDrawnBandsKeepTheFixedBandLines) {
    Build(2, 0);
    list->Bands = {TTestBand{"Fixed", 100, 20, {{0}}}, TTestBand{"Rest", 200, 20, {{1, 2}}}};
    list->FixedLeft = 0;
    list->SetShowBands(true);
    list->SetFixedBandLineColor(clRed);
    list->CustomBand = [](int band, TCanvas* canvas, const TRect& rect, TColor& color, bool& done) {
        // Band 1 only gets a new colour and is still drawn by the control; band 0 is filled by the
        // hook alone.
        if (band == 1) {
            color = clYellow;
            return;
        }
        canvas->GetBrush()->SetColor(clLime);
        canvas->FillRect(rect);
        done = true;
    };
    list->Invalidate();
    TqmTreeListDrawInfo info;
    list->CalcDrawInfo(info);
    const int y = info.BandPanel.Top + 3;
    EXPECT_EQ(At(50, y), ColorToRGB(clLime));
    EXPECT_EQ(At(info.Bands[1].Rect.Left + 150, y), ColorToRGB(clYellow)) << "a changed colour is used";
    // Right is exclusive, so the line's last pixel is at Right - 1. It must be red in the rows and
    // also in the band panel, where the hook has just filled the fixed band.
    const int line = info.FixedLeftBand.Right - 1;
    for (int lineY : {y, RowY(0), RowY(1)})
        EXPECT_EQ(At(line, lineY), ColorToRGB(clRed)) << "at " << lineY;
}

} // namespace

namespace {

// The middle of what is drawn in a rectangle on a known ground: where a text stands.
int TextMiddle(TTestTreeList* list, const TRect& area, TColor ground) {
    // The bounds start crossed, so the first differing pixel sets both. Pixels found from x = 20
    // to x = 30 give 25. The area must leave out borders and grid lines, since whatever differs
    // from the ground counts as text.
    int left = area.Right, right = area.Left - 1;
    for (int y = area.Top; y < area.Bottom; ++y)
        for (int x = area.Left; x < area.Right; ++x)
            if (ColorToRGB(Input::Pixel(list, x, y)) != ColorToRGB(ground)) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    // Bounds that are still crossed mean that nothing was drawn; -1 cannot be mistaken for a
    // position inside the control.
    return right < left ? -1 : (left + right) / 2;
}

} // namespace

TEST_F(TreeListPaintTest, FooterCellsFollowTheCellAlignment) {
    const TAlignment alignments[] = {taLeftJustify, taCenter, taRightJustify};
    for (int header = 0; header < 3; ++header)
        list->Headers[header].Alignment = alignments[header];
    list->Footers = true;
    list->SetShowFooter(true);
    list->SetShowRowFooter(true);
    Build(1, 2);
    list->GetItem(0)->SetExpanded(true);
    Input::ProcessMessages();
    TqmTreeListDrawInfo info;
    list->CalcDrawInfo(info);
    ASSERT_EQ(info.Rows.size(), 3u);
    const TqmTreeListDrawRow& last = info.Rows[2];
    // The group's footer hangs below its last child, so it belongs to the third row, not to the
    // root's.
    ASSERT_EQ(last.FooterCount, 1);
    // A row's Height includes its footers, so the group footer is the bottom FooterHeight pixels
    // of the last row. The heights are added up because this row is taller than the default.
    const int rowFooterBottom = info.Nodes.Top + info.Rows[0].Height + info.Rows[1].Height + last.Height;
    for (const TqmTreeListDrawHeader& header : info.Headers) {
        SCOPED_TRACE("header " + std::to_string(header.Index));
        const int left = header.ClipRect.Left + 4, right = header.ClipRect.Right - 4;
        const int middle = (left + right) / 2;
        // For a clip rectangle from 0 to 100 the middle is 50: left-aligned text must centre below
        // 35, centred text within 47 to 53, right-aligned text above 65. A failed ASSERT leaves
        // only the lambda, so the remaining cells are still checked.
        const auto expect = [&](int textMiddle) {
            ASSERT_GE(textMiddle, 0) << "no text drawn";
            switch (alignments[header.Index]) {
            case taLeftJustify:
                EXPECT_LT(textMiddle, middle - 15);
                break;
            case taCenter:
                EXPECT_NEAR(textMiddle, middle, 3);
                break;
            default:
                EXPECT_GT(textMiddle, middle + 15);
            }
        };
        // The summary footer, and the group footer below the group's last row.
        expect(TextMiddle(list, TRect(left, info.Footer.Top + 4, right, info.Footer.Bottom - 4),
                          list->GetHeaderColor()));
        expect(TextMiddle(list, TRect(left, rowFooterBottom - last.FooterHeight + 4, right, rowFooterBottom - 4),
                          list->GetRowFooterColor()));
    }
}

TEST_F(TreeListPaintTest, TheStripBelowTheLastRowIsPaintedWhenRowsGo) {
    list->SetShowIndicator(true);
    const int x = list->GetGrIndicatorWidth() / 2;
    struct Case {
        const char* name;
        std::function<void()> build;      // three rows
        std::function<void()> removeRows; // rows 1 and 2 go
    };
    const Case cases[] = {
        {"deleted", [&] { Build(3, 0); },
         [&] {
             // The last root goes first, so index 1 still means the second row afterwards.
             list->GetItem(2)->Free();
             list->GetItem(1)->Free();
         }},
        {"collapsed",
         [&] {
             Build(1, 2);
             list->GetItem(0)->SetExpanded(true);
         },
         [&] { list->GetItem(0)->SetExpanded(false); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        list->ClearNodes();
        c.build();
        // With the focus on the row that stays, removing the others does not move it, and no
        // repaint for a focus change can mask a missing one.
        list->SetFocusedNodeAbsoluteIndex(0);
        Input::ProcessMessages();
        // The indicator cells stand beside the rows in the header colour.
        for (int row : {1, 2})
            ASSERT_EQ(At(x, RowY(row)), ColorToRGB(list->GetHeaderColor())) << "row " << row;
        // No Invalidate follows: the control itself has to repaint the strip the rows have left.
        // The ASSERT above makes sure that the strip was in the header colour before, so the
        // change is a real one.
        c.removeRows();
        Input::ProcessMessages();
        for (int row : {1, 2})
            EXPECT_EQ(At(x, RowY(row)), ColorToRGB(list->GetColor())) << "row " << row;
    }
}

TEST_F(TreeListPaintTest, TheNewItemRowIsOneLineHighWhateverTheRowHeight) {
    list->SetShowNewItemRow(true);
    Build(2, 0);
    const int line = list->GetMinRowHeight();
    list->SetDefaultRowHeight(line + 20);
    // The extra height depends on the look, 6 pixels for lfStandard and 5 for lfFlat. The rows are
    // 20 above the minimum, so a new item row that followed them would miss either value by 20.
    for (const auto& [look, extra] : {std::pair{lfStandard, 6}, std::pair{lfFlat, 5}}) {
        SCOPED_TRACE(extra);
        list->SetLookAndFeel(look);
        TqmTreeListDrawInfo info;
        list->CalcAreaRects(info);
        // The minimum is asked for again under the current look instead of reusing line.
        EXPECT_EQ(info.NewItemRow.Height(), list->GetMinRowHeight() + extra);
        EXPECT_EQ(list->GetDefaultRowHeight(), line + 20);
    }
}
