// The data-aware grid scrolls horizontally by whole columns: the scroll bar's arrows and thumb
// and, with row selection, Left and Right land on column edges; fixed bands stay out of it.
#include "DBGridFixture.h"
#include "platform/forms/WinApi.h"
#include "platform/stdctrls/StdCtrls.h"

namespace {

// More rows than the grid shows: the vertical bar takes its width from the scroll area, as the widths
// below count.
const std::vector<StaffRow> manyStaff = [] {
    std::vector<StaffRow> rows;
    for (int id = 1; id <= 30; ++id)
        rows.push_back({id, "P" + std::to_string(id), id % 2 ? "Blue" : "Red", id % 8, 10.0});
    return rows;
}();

} // namespace

class DBGridScrollTest : public DBGridTest {
protected:
    // Band 0 holds ID (60), band 1 Name (120), Team (100), Hours (90), band 2 Rate (110) and
    // Start (130); each column has a colour of its own.
    void Arrange(int formWidth, TqmGridBandFixed first, TqmGridBandFixed last) {
        form->SetBounds(0, 0, formWidth, 320);
        TqmTreeListBands* bands = grid->GetBands();
        while (bands->GetCount() < 3)
            bands->Add();
        for (const auto& c : columns) {
            Column(c.Field)->SetBandIndex(c.Band);
            Column(c.Field)->SetWidth(c.Width);
            Column(c.Field)->SetColor(c.Color);
        }
        bands->GetItem(0)->SetWidth(60);
        bands->GetItem(1)->SetWidth(310);
        bands->GetItem(2)->SetWidth(240);
        bands->GetItem(0)->SetFixed(first);
        bands->GetItem(2)->SetFixed(last);
        grid->SetShowBands(true);
        Fill(manyStaff);
        Connect();
    }
    int Limit() const { return grid->GetScrollableWidth() - grid->GetScrollAreaWidth(); }
    // The field of the column shown at the left edge of the scrolling part, read by its colour
    // near the top of a row that is neither focused nor selected.
    std::string ColumnAtLeft() {
        const TRect row = grid->GetNodeRect(grid->GetItem(2));
        const TColor color = Input::Pixel(grid, grid->GetScrollAreaRect().Left + 1, row.Top + 3);
        for (const auto& c : columns)
            if (c.Color == color) return c.Field;
        return "colour " + std::to_string(color);
    }

    static constexpr struct {
        const char* Field;
        int Band, Width;
        TColor Color;
    } columns[] = {{"ID", 0, 60, clSilver},  {"Name", 1, 120, clYellow},  {"Team", 1, 100, clAqua},
                   {"Hours", 1, 90, clLime}, {"Rate", 2, 110, clFuchsia}, {"Start", 2, 130, clWhite}};
};

// The left coordinate after each step, and the column then shown at the left edge.
struct Step {
    int Code;
    int Left;
    const char* Shown;
};

TEST_F(DBGridScrollTest, ArrowsStepOneColumnEdgeAndStopAtBothEnds) {
    const struct {
        int FormWidth;
        TqmGridBandFixed First, Last;
        int Limit;
        std::vector<Step> Steps;
    } cases[] = {
        // ID stays put; the right end lies inside Start: a further step right stays there, the
        // first step left goes back to the column before Start.
        {180,
         bfLeft,
         bfNone,
         450,
         {{SB_LINERIGHT, 120, "Team"},
          {SB_LINERIGHT, 220, "Hours"},
          {SB_LINERIGHT, 310, "Rate"},
          {SB_LINERIGHT, 420, "Start"},
          {SB_LINERIGHT, 450, "Start"},
          {SB_LINERIGHT, 450, "Start"},
          {SB_LINELEFT, 310, "Rate"},
          {SB_LINELEFT, 220, "Hours"},
          {SB_LINELEFT, 120, "Team"},
          {SB_LINELEFT, 0, "Name"},
          {SB_LINELEFT, 0, "Name"}}},
        // Without fixed bands ID scrolls too.
        {120,
         bfNone,
         bfNone,
         510,
         {{SB_LINERIGHT, 60, "Name"},
          {SB_LINERIGHT, 180, "Team"},
          {SB_LINELEFT, 60, "Name"},
          {SB_LINELEFT, 0, "ID"}}},
        // Rate and Start stay at the right: Hours is the last column that scrolls.
        {420,
         bfLeft,
         bfRight,
         210,
         {{SB_LINERIGHT, 120, "Team"},
          {SB_LINERIGHT, 210, "Team"},
          {SB_LINERIGHT, 210, "Team"},
          {SB_LINELEFT, 0, "Name"}}},
    };
    bool arranged = false;
    for (const auto& c : cases) {
        if (!arranged) {
            Arrange(c.FormWidth, c.First, c.Last);
            arranged = true;
        } else {
            form->SetBounds(0, 0, c.FormWidth, 320);
            grid->GetBands()->GetItem(0)->SetFixed(c.First);
            grid->GetBands()->GetItem(2)->SetFixed(c.Last);
        }
        grid->SetLeftCoord(0);
        Input::ProcessMessages();
        ASSERT_EQ(Limit(), c.Limit) << "form width " << c.FormWidth;
        for (const Step& step : c.Steps) {
            Input::ScrollBar(grid, SB_HORZ, step.Code);
            EXPECT_EQ(grid->GetLeftCoord(), step.Left) << "form width " << c.FormWidth;
            EXPECT_EQ(ColumnAtLeft(), step.Shown) << "at " << step.Left;
        }
    }
}

TEST_F(DBGridScrollTest, ColumnsOfALowerHeaderRowAreSteppedOver) {
    Arrange(180, bfLeft, bfNone);
    grid->SetHeaderPanelRowCount(2);
    Column("Hours")->SetRowIndex(1); // under Name and Team, starting at its band's edge
    Input::ProcessMessages();
    // Band 1 is as wide as its first row: Name and Team.
    ASSERT_EQ(Limit(), 360);
    const struct {
        int Left;
        const char* Shown;
    } steps[] = {{120, "Team"}, {220, "Rate"}, {330, "Start"}, {360, "Start"}};
    for (const auto& step : steps) {
        Input::ScrollBar(grid, SB_HORZ, SB_LINERIGHT);
        EXPECT_EQ(grid->GetLeftCoord(), step.Left);
        EXPECT_EQ(ColumnAtLeft(), step.Shown) << "at " << step.Left;
    }
}

TEST_F(DBGridScrollTest, TheThumbLandsOnAColumnEdgeBesideTheOneUnderIt) {
    Arrange(180, bfLeft, bfNone);
    ASSERT_EQ(grid->GetScrollableWidth(), 550);
    ASSERT_EQ(grid->GetScrollAreaWidth(), 100);
    // Until the thumb's right end passes half the scrollable width (position 175) it lands on
    // the column before the one under it, from there on the column after it.
    const struct {
        int Track, Left;
        const char* Shown;
    } cases[] = {{230, 310, "Rate"}, {130, 0, "Name"},    {175, 220, "Hours"},
                 {174, 0, "Name"},   {315, 420, "Start"}, {450, 450, "Start"},
                 {60, 0, "Name"},    {221, 310, "Rate"},  {0, 0, "Name"}};
    for (const auto& c : cases) {
        Input::TrackThumb(grid, SB_HORZ, c.Track);
        EXPECT_EQ(grid->GetLeftCoord(), c.Left) << "thumb at " << c.Track;
        EXPECT_EQ(ColumnAtLeft(), c.Shown) << "thumb at " << c.Track;
    }
    Input::TrackThumb(grid, SB_HORZ, 320);
    Input::ReleaseThumb(grid, SB_HORZ);
    EXPECT_EQ(grid->GetLeftCoord(), 420) << "the release keeps the edge reached";
    TScrollInfo info;
    info.fMask = SIF_POS;
    GetScrollInfo(grid->GetHandle(), SB_HORZ, info);
    EXPECT_EQ(info.nPos, 420);
}

TEST_F(DBGridScrollTest, NothingScrollsWhileTheFocusCannotBeTaken) {
    Arrange(180, bfLeft, bfNone);
    // An edit that keeps the focus on leaving, as one whose text is refused would.
    auto* edit = new TEdit(form);
    edit->SetParent(form);
    edit->SetAlign(alTop);
    edit->SetFocus();
    edit->OnExit = [edit](TObject*) { edit->SetFocus(); };
    Input::ProcessMessages();
    grid->SetLeftCoord(120);
    Input::ScrollBar(grid, SB_HORZ, SB_LINERIGHT);
    Input::ScrollBar(grid, SB_HORZ, SB_LINELEFT);
    Input::TrackThumb(grid, SB_HORZ, 300);
    EXPECT_EQ(grid->GetLeftCoord(), 120);
    EXPECT_TRUE(edit->Focused());
    edit->OnExit = nullptr;
    Input::ReleaseThumb(grid, SB_HORZ);
    Input::ScrollBar(grid, SB_HORZ, SB_LINERIGHT);
    EXPECT_EQ(grid->GetLeftCoord(), 220);
    EXPECT_TRUE(grid->Focused());
}

TEST_F(DBGridScrollTest, WithRowSelectLeftAndRightScrollByOneColumnOnRecordRows) {
    Arrange(180, bfLeft, bfNone);
    grid->SetOptions(grid->GetOptions() + egoRowSelect);
    grid->SetFocus();
    const struct {
        WORD Key;
        int Left;
    } plain[] = {{VK_RIGHT, 120}, {VK_RIGHT, 220}, {VK_LEFT, 120}, {VK_LEFT, 0}, {VK_LEFT, 0}};
    for (const auto& c : plain) {
        Input::Key(c.Key);
        EXPECT_EQ(grid->GetLeftCoord(), c.Left);
    }
    EXPECT_EQ(Current("ID"), "1") << "the keys move no record";

    // Grouped by Team (which leaves band 1): group rows open and close, record rows scroll.
    Column("Team")->SetGroupIndex(0);
    Input::ProcessMessages();
    TqmTreeListNode* group = grid->GetItem(1);
    ASSERT_GT(group->GetCount(), 0);
    group->SetFocused(true);
    const bool expanded = group->GetExpanded();
    Input::Key(expanded ? VK_LEFT : VK_RIGHT);
    EXPECT_EQ(grid->GetLeftCoord(), 0);
    EXPECT_NE(group->GetExpanded(), expanded);
    if (!group->GetExpanded()) group->SetExpanded(true);
    group->GetItem(0)->SetFocused(true);
    Input::Key(VK_RIGHT);
    EXPECT_EQ(grid->GetLeftCoord(), 120) << "Hours follows Name";
}
