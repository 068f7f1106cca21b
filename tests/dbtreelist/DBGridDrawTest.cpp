// Painting hooks of the data-aware grid read back as pixels: the columns' own cell, header and
// summary footer painters, the grid's painter that group rows reach with their group column, and
// the grid line colour chosen for the background.
#include "DBGridFixture.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/GraphicsObjects.h"
#include "tests/support/Rgb.h"

namespace {

// Hours add up to 8 + 6 + 4 = 18, the sum the footer test expects. Two rows share Blue, so
// grouping by Team gives a group of two and a group of one.
const std::vector<StaffRow> threeStaff = {
    {1, "Ann", "Blue", 8, 10.50},
    {2, "Bob", "Red", 6, 12.00},
    {3, "Cid", "Blue", 4, 9.25},
};

} // namespace

TEST_F(DBGridTest, ColumnPaintersRunBeforeTheUsualPainting) {
    Fill(threeStaff);
    grid->SetOptions(grid->GetOptions() + egoLoadAllRecords);
    TqmDBTreeListColumn* name = Column("Name");
    // Runs for each painted cell of this column. Setting done keeps the painter's own pixels,
    // while leaving it false lets the usual painting go on with the colour handed back.
    name->OnCustomDraw = [](TObject* sender, TCanvas* canvas, const TRect& rect, TqmTreeListNode*,
                            TqmDBTreeListColumn* column, const std::string& text, TFont*, TColor& color, bool,
                            bool, bool& done) {
        // A column's own painter gets the column as sender, not the grid.
        EXPECT_EQ(sender, column);
        if (text == "Bob") {
            canvas->GetBrush()->SetColor(clRed);
            canvas->FillRect(rect);
            done = true;
        } else {
            color = clYellow; // painted as usual on this colour
        }
    };
    name->OnCustomDrawHeader = [](TObject*, TCanvas* canvas, const TRect& rect, TqmDBTreeListColumn*,
                                  bool& done) {
        canvas->GetBrush()->SetColor(clLime);
        canvas->FillRect(rect);
        done = true;
    };
    TqmDBTreeListColumn* hours = Column("Hours");
    hours->SetSummaryFooterType(cstSum);
    // Captured by reference and written while the grid paints, so it holds the text of the last
    // footer painting when it is checked below.
    std::string footerText;
    hours->OnDrawSummaryFooter = [&](TObject*, TCanvas*, const TRect&, std::string& text, TAlignment&, TFont*,
                                     TColor& color, bool&) {
        footerText = text;
        color = clAqua;
    };
    grid->SetShowSummaryFooter(true);
    Connect();
    // Puts the focus on Cid, the third row, so that the pixels read from Ann and Bob don't come
    // from the focused row.
    grid->SetFocusedNodeAbsoluteIndex(2);
    Input::ProcessMessages();
    grid->Repaint();

    // Cells are addressed by the header's visible position, which can differ from the column's
    // index.
    const int nameHeader = grid->GetHeaderVisibleIndex(name->GetIndex());
    const TRect ann = grid->GetCellRect(grid->GetAbsoluteNode(0), nameHeader);
    const TRect bob = grid->GetCellRect(grid->GetAbsoluteNode(1), nameHeader);
    // Points are taken a few pixels inside the cell to miss its edges. Ann's is near the right
    // side because her cell still gets its text drawn over the yellow.
    EXPECT_EQ(Input::Pixel(grid, bob.Left + 2, bob.Top + 2), Rgb(clRed));
    EXPECT_EQ(Input::Pixel(grid, ann.Right - 3, ann.Top + 3), Rgb(clYellow));
    EXPECT_EQ(footerText, "18.00");

    TqmTreeListDrawInfo info;
    grid->CalcDrawInfo(info);
    // Counts the headers found, so a missing Name or Hours header fails the test instead of
    // skipping its pixel check.
    int painted = 0;
    for (const TqmTreeListDrawHeader& header : info.Headers) {
        if (header.Index == name->GetIndex()) {
            EXPECT_EQ(Input::Pixel(grid, header.Rect.Left + 3, header.Rect.Top + 3), Rgb(clLime));
            ++painted;
        }
        if (header.Index == hours->GetIndex()) {
            EXPECT_EQ(Input::Pixel(grid, header.Rect.Left + 4, info.Footer.Top + 4), Rgb(clAqua));
            ++painted;
        }
    }
    EXPECT_EQ(painted, 2);
}

TEST_F(DBGridTest, GroupRowsReachTheGridPainterWithTheirGroupColumn) {
    Fill(threeStaff);
    std::vector<std::string> seen;
    grid->OnCustomDraw = [&](TObject*, TCanvas*, const TRect&, TqmTreeListNode* node,
                             TqmDBTreeListColumn* column, const std::string&, TFont*, TColor& color, bool,
                             bool, bool&) {
        // Only a row with children counts as a group row here; the node is tested first because it
        // may be null.
        if (node && node->GetCount() > 0) {
            seen.push_back(column ? column->GetFieldName() : "(none)");
            color = clFuchsia;
        }
    };
    Connect();
    grid->AddGroupColumn(Column("Team"));
    Input::ProcessMessages();
    grid->Repaint();
    // all_of is true for an empty list, so without this check a painter that was never called
    // would pass.
    ASSERT_FALSE(seen.empty());
    EXPECT_TRUE(
        std::all_of(seen.begin(), seen.end(), [](const std::string& field) { return field == "Team"; }));
    const TRect group = grid->GetNodeRect(grid->GetAbsoluteNode(0));
    TqmTreeListDrawInfo info;
    grid->CalcDrawInfo(info);
    // Read near the right end of the row, away from the group text at its start.
    EXPECT_EQ(Input::Pixel(grid, info.RowsRight - 4, group.Top + 3), Rgb(clFuchsia));
}

TEST_F(DBGridTest, GridLinesShowOnTheirBackground) {
    Fill(threeStaff);
    Connect();
    struct Case {
        TColor lineColor, background;
        bool grouped;
        TColor expected;
    };
    const Case cases[] = {
        {clDefault, clWindow, false, clBtnFace},    // a face-coloured line on a window background
        {clDefault, clBtnFace, false, clBtnShadow}, // would vanish on a face background
        {clDefault, clWindow, true, clBtnShadow},   // the tree list's own line under groups
        {clRed, clWindow, false, clRed},
    };
    for (const Case& c : cases) {
        grid->SetGridLineColor(c.lineColor);
        grid->SetColor(c.background);
        // Grouping changes only when a case differs from the one before: Team is added for the
        // third case and cleared again for the fourth.
        if (c.grouped != (grid->GetGroupColumnCount() > 0)) {
            if (c.grouped)
                grid->AddGroupColumn(Column("Team"));
            else
                grid->ClearGroupColumns();
        }
        Input::ProcessMessages();
        grid->Repaint();
        EXPECT_EQ(grid->GetGridLineColor(c.background), c.expected);
        // The bottom line of the last row, under the Name header.
        TqmTreeListDrawInfo info;
        grid->CalcDrawInfo(info);
        const TRect row = grid->GetNodeRect(grid->GetAbsoluteNode(grid->GetAbsoluteCount() - 1));
        // Stays -1 if no Name header is found, and the assertion then stops the test before a
        // pixel outside the grid is read.
        int x = -1;
        for (const TqmTreeListDrawHeader& header : info.Headers)
            if (header.Index == Column("Name")->GetIndex()) x = header.Rect.Left + 5;
        ASSERT_GE(x, 0);
        // Bottom is exclusive, so the row's last line of pixels is at Bottom - 1.
        EXPECT_EQ(Input::Pixel(grid, x, row.Bottom - 1), Rgb(c.expected))
            << "line " << c.lineColor << " on " << c.background;
    }
}
