// The chart's layout: shapes placed for their slots across rows and days (plain and collapsed),
// the update lock, validity colours on screen, vertical scrolling and the jog bar.
#include "RosterChartFixture.h"
#include "platform/classes/Properties.h"
#include "platform/stdctrls/ExtControls.h"
#include "platform/stdctrls/StdCtrls.h"

#include <cmath>

namespace {

// The slots are all added before anything is checked, because a new row can move earlier ones: Ben
// starts in row 1 and goes to row 2 when Ann is sorted in before him.
TEST_F(RosterChartTest, ShapesSitByTimeInTheRowOfTheirResource) {
    // The view begins at 06:00 on day 1 with 5 minutes a pixel: 12 pixels an hour.
    struct Case {
        const char* Name;
        int Id;
        TDateTime Begin, End;
        int Row, Left, Width;
    };
    // Left is the hours since 06:00 on day 1 times 12. Ann on day 2 at 09:00 is 27 hours in, so
    // 324. A begin before the view gives a negative left with the width uncut, and Cid's slot runs
    // over midnight as one shape of 4 hours, 48 pixels.
    const Case cases[] = {
        {"Ben", 2, At(1, 9), At(1, 12), 2, 36, 36},
        {"Ann", 1, At(2, 9), At(2, 17), 1, 324, 96},
        {"Ann", 1, At(1, 5), At(1, 7), 1, -12, 24},
        {"Cid", 3, At(3, 22), At(4, 2), 3, 48 * 12 + 16 * 12, 48},
    };
    std::vector<TRosterSlot*> slots;
    for (const Case& c : cases)
        slots.push_back(AddSlot(c.Name, c.Id, c.Begin, c.End));
    for (std::size_t i = 0; i < slots.size(); ++i) {
        SCOPED_TRACE(i);
        const Case& c = cases[i];
        TRosterShape* shape = Shape(slots[i]);
        EXPECT_EQ(slots[i]->GetRow(), c.Row);
        EXPECT_EQ(shape->GetLeft(), c.Left);
        EXPECT_EQ(shape->GetWidth(), c.Width);
        // A 36 pixel shape is centred in its 42 pixel row, which leaves 3 pixels above and below:
        // row 1 has its middle at 63, so the top is 45.
        EXPECT_EQ(shape->GetTop(), static_cast<int>(std::lround((c.Row + 0.5) * 42)) - 18);
        EXPECT_EQ(shape->GetHeight(), 36);
    }
    // The resource bands: 14 pixels each, 3 to 17 and 19 to 33.
    const TRect top = slots[0]->GetResources()->GetItem(0)->GetRect();
    const TRect bottom = slots[0]->GetResources()->GetItem(1)->GetRect();
    EXPECT_EQ(top.Top, 3);
    EXPECT_EQ(top.Bottom, 17);
    EXPECT_EQ(bottom.Top, 19);
    EXPECT_EQ(bottom.Bottom, 33);
    EXPECT_EQ(top.Left, 3);
    // The first slot lasts three hours and is 36 pixels wide; the band keeps 3 pixels free on both
    // sides.
    EXPECT_EQ(top.Right, 36 - 3);
}

// With collapsing on, a pixel distance counts visible hours only. Tuesday 09:00 is one visible day
// of 108 pixels plus one hour after Monday 08:00, so 120.
TEST_F(RosterChartTest, CollapsedHoursLeaveTheHiddenTimeOut) {
    TRosterSlot* monday = AddSlot("Ann", 1, At(1, 9), At(1, 12));
    TRosterSlot* tuesday = AddSlot("Ann", 1, At(2, 9), At(2, 12));
    chart->SetLimitHoursBegin(8.0 / 24);
    chart->SetLimitHoursEnd(17.0 / 24);
    chart->SetLimitHours(true);
    chart->SetLimitHoursCollapse(true);
    chart->SetDTBeginView(At(1, 6)); // moved out of the hidden hours to 08:00
    EXPECT_DOUBLE_EQ(chart->GetDTBeginView(), At(1, 8));
    // Nine visible hours a day at 12 pixels an hour: 108 pixels a day.
    EXPECT_EQ(Shape(monday)->GetLeft(), 12);
    EXPECT_EQ(Shape(monday)->GetWidth(), 36);
    EXPECT_EQ(Shape(tuesday)->GetLeft(), 108 + 12);
    // The view was left at 08:00 by the collapse, so it is put back to 06:00 before the full 27
    // hours to Tuesday 09:00 are measured again.
    chart->SetLimitHoursCollapse(false);
    chart->SetDTBeginView(At(1, 6));
    EXPECT_EQ(Shape(tuesday)->GetLeft(), 27 * 12);
}

// Under the lock a slot takes its new times at once, while its shape keeps its old place and only
// notes which dimensions are out of date. The EndUpdate that brings the nested count to 0 applies
// them together.
TEST_F(RosterChartTest, ChangesInsideTheUpdateLockMoveNoShapeUntilTheLastEndUpdate) {
    TRosterSlot* slot = AddSlot("Ann", 1, At(1, 9), At(1, 12));
    chart->BeginUpdate();
    chart->BeginUpdate();
    slot->SetDTBegin(At(1, 10));
    slot->SetDTEnd(At(1, 14));
    EXPECT_EQ(Shape(slot)->GetLeft(), 36);
    EXPECT_TRUE(Shape(slot)->GetInvalidDims().Contains(rsdLeft));
    chart->EndUpdate();
    // The count is still 1 here, so the shape stays at the 09:00 position.
    EXPECT_EQ(Shape(slot)->GetLeft(), 36);
    chart->EndUpdate();
    EXPECT_EQ(Shape(slot)->GetLeft(), 48);
    EXPECT_EQ(Shape(slot)->GetWidth(), 48);
    // rsdValid is taken out of the set first, so the check concerns only dimensions still waiting
    // to be applied.
    EXPECT_TRUE((Shape(slot)->GetInvalidDims() - rsdValid).Empty());
    chart->EndUpdate(); // one too many leaves the lock at 0
    EXPECT_FALSE(chart->IsUpdating());
}

// Colours are checked twice, as the slot reports them and as pixels on the canvas, so a wrong
// repaint fails even when the validity is right.
TEST_F(RosterChartTest, ValidityColoursShowOnTheShapes) {
    chart->SetLimitHoursBegin(6.0 / 24);
    chart->SetLimitHoursEnd(22.0 / 24);
    chart->SetLimitHours(true);
    struct Case {
        const char* What;
        int Id;
        TDateTime Begin, End;
        TColor Fill;
    };
    // Each id gets its own row, so only slots meant to meet can clash. The times sit a minute
    // either side of the rules: 11:59 overlaps a slot ending at 12:00 while 12:00 only touches it,
    // and 07:59 is before the roster's 08:00 begin.
    const Case cases[] = {
        {"alone", 1, At(1, 9), At(1, 12), clNavy},
        {"overlap a", 2, At(1, 9), At(1, 12), clMaroon},
        {"overlap b", 2, At(1, 11, 59), At(1, 14), clMaroon},
        {"touching a", 3, At(1, 9), At(1, 12), clNavy},
        {"touching b", 3, At(1, 12), At(1, 14), clNavy},
        {"crosses limit hours", 4, At(1, 20), At(1, 23), clMaroon},
        {"before the roster", 5, At(1, 7, 59), At(1, 12), clMaroon},
        {"at the roster begin", 6, At(1, 8), At(1, 12), clNavy},
        {"after the roster", 7, At(8, 6), At(8, 8, 1), clMaroon},
    };
    std::vector<TRosterSlot*> slots;
    for (const Case& c : cases)
        slots.push_back(AddSlot(std::string("R") + std::to_string(c.Id), c.Id, c.Begin, c.End));
    chart->SetVertPosition(0);
    for (std::size_t i = 0; i < slots.size(); ++i) {
        SCOPED_TRACE(cases[i].What);
        EXPECT_EQ(slots[i]->GetColor(), cases[i].Fill);
        if (cases[i].Id > 5) continue; // below the visible rows, or left of the view
        TRosterShape* shape = Shape(slots[i]);
        const TRect band = slots[i]->GetResources()->GetItem(1)->GetRect();
        // A point in the lower right corner of the second resource band, still inside it because
        // the band's right and bottom edges are exclusive.
        EXPECT_EQ(Input::Pixel(canvas, shape->GetLeft() + band.Right - 2, shape->GetTop() + band.Bottom - 1),
                  cases[i].Fill);
    }
    // One valid and one overlapping slot are selected, since selection has a colour of its own for
    // both: blue and red. The point 30 across and 31 down lies in the lower band, which spans 3 to
    // 33 and 19 to 33.
    slots[0]->SetSelected(true);
    slots[1]->SetSelected(true);
    EXPECT_EQ(Input::Pixel(canvas, Shape(slots[0])->GetLeft() + 30, Shape(slots[0])->GetTop() + 31), clBlue);
    EXPECT_EQ(Input::Pixel(canvas, Shape(slots[1])->GetLeft() + 30, Shape(slots[1])->GetTop() + 31), clRed);
}

// Row 0 is there from the start, so twelve added resources make 13 rows. The range is what the
// rows need beyond the frame's height, and a page is the whole rows in sight less one, so one row
// stays in view as a guide.
TEST_F(RosterChartTest, VerticalScrollRangeFollowsRowsAndChartHeight) {
    TScrollBar* bar = chart->GetVertScrollBar();
    const int frameHeight = canvas->GetParent()->GetClientHeight();
    EXPECT_EQ(bar->GetMax(), 0); // one row
    EXPECT_GE(bar->GetLargeChange(), 1);
    // Names R101 to R112 have equal length, so they sort in id order and a row's index equals its
    // id.
    for (int id = 1; id <= 12; ++id)
        chart->AddResourceRow("R" + std::to_string(100 + id), id);
    EXPECT_EQ(bar->GetMax(), 13 * 42 - frameHeight);
    EXPECT_EQ(bar->GetLargeChange(), 42 * (canvas->GetClientHeight() / 42 - 1));
    EXPECT_EQ(bar->GetSmallChange(), 42);

    TRosterSlot* slot = AddSlot("R112", 12, At(1, 9), At(1, 12));
    const int top = Shape(slot)->GetTop();
    // 84 pixels is two rows, so row 2 comes to the top edge.
    bar->SetPosition(84);
    EXPECT_EQ(chart->GetVertPosition(), 84);
    EXPECT_EQ(Shape(slot)->GetTop(), top - 84);
    EXPECT_EQ(chart->RowAt(0), 2);
    EXPECT_EQ(chart->RowRect(canvas->GetClientRect(), 2).Top, 0);

    // Scrolling a slot into view: to the top when above, so that it is the last row when below.
    TRosterSlot* first = AddSlot("R101", 1, At(1, 9), At(1, 12));
    first->MakeVisible();
    EXPECT_EQ(chart->GetVertPosition(), 42);
    slot->MakeVisible();
    const int rowsShown = canvas->GetClientHeight() / 42;
    // With eight whole rows shown, for example, the position is 42 * 5 = 210, which puts rows 5 to
    // 12 in view. The end of the scroll range caps it.
    EXPECT_EQ(chart->GetVertPosition(), std::min(bar->GetMax(), 42 * (12 - rowsShown + 1)));
}

// Below 84 pixels fewer than two whole rows fit, and the page formula of rows less one would give
// 0 or less.
TEST_F(RosterChartTest, ShortChartKeepsAPageOfAtLeastOnePixel) {
    form->SetBounds(0, 0, 900, 150);
    Input::ProcessMessages();
    EXPECT_LT(canvas->GetClientHeight(), 84);
    EXPECT_GE(chart->GetVertScrollBar()->GetLargeChange(), 1);
}

// The bar rests at 50 and works as a jog control: its position picks a step and it springs back.
// One off the middle is a 4% nudge; further out the step is 80% of the width back or 40% forward.
TEST_F(RosterChartTest, JogBarMovesTheViewByPartsOfTheWidth) {
    struct Case {
        int Position;
        double Part; // of the chart area's width
    };
    const Case cases[] = {{10, -0.8}, {0, -0.8},  {48, -0.8}, {49, -0.04},
                          {50, 0},    {51, 0.04}, {52, 0.4},  {99, 0.4}};
    TScrollBar* bar = chart->GetHorzScrollBar();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Position);
        chart->SetDTBeginView(At(3, 6));
        const TDateTime before = chart->GetDTBeginView();
        // The step is rounded to whole pixels before it becomes time: a width of 700 gives 560
        // pixels for 0.8, or 2800 minutes at 5 minutes a pixel.
        const int pixels = static_cast<int>(std::nearbyint(c.Part * canvas->GetClientWidth()));
        bar->SetPosition(c.Position);
        EXPECT_NEAR(chart->GetDTBeginView(), before + pixels * 5.0 / 1440, 1e-9);
        EXPECT_EQ(bar->GetPosition(), 50);
    }
}

TEST_F(RosterChartTest, DraggingTheJogBarsThumbMovesTheViewOnceWhereItIsLetGo) {
    TScrollBar* bar = chart->GetHorzScrollBar();
    const TDateTime before = chart->GetDTBeginView();
    // What the scroll bar reports while its thumb is dragged to 10 and let go there.
    for (int track : {40, 25, 10}) {
        int position = track;
        bar->OnScroll(bar, scTrack, position);
        bar->SetPosition(position);
    }
    EXPECT_DOUBLE_EQ(chart->GetDTBeginView(), before);
    // Letting go reports scPosition with the place the bar has now; this is the one report that
    // moves the view, by a single step, and brings the bar back to 50.
    int position = bar->GetPosition();
    bar->OnScroll(bar, scPosition, position);
    bar->SetPosition(position);
    const int pixels = static_cast<int>(std::nearbyint(0.8 * canvas->GetClientWidth()));
    EXPECT_NEAR(chart->GetDTBeginView(), before - pixels * 5.0 / 1440, 1e-9);
    EXPECT_EQ(bar->GetPosition(), 50);
}

// A width below 50 is raised to 50 rather than refused.
TEST_F(RosterChartTest, FixedColumnIsAtLeastFiftyPixelsWide) {
    EXPECT_EQ(chart->GetFixedColWidth(), 120);
    chart->SetFixedColWidth(30);
    EXPECT_EQ(chart->GetFixedColWidth(), 50);
    chart->SetFixedColWidth(200);
    EXPECT_EQ(chart->GetFixedColWidth(), 200);
    Input::ProcessMessages();
    EXPECT_EQ(chart->GetRosterWidth(), canvas->GetClientWidth());
    // The splitter beside the fixed column resizes it, and the chart area follows.
    const int width = chart->GetRosterWidth();
    TSplitter* splitter = chart->GetSplitter();
    EXPECT_EQ(splitter->GetLeft(), 200);
    // The drag goes from 1 to 31, so the column gains 30 pixels and the chart area and ruler lose
    // the same 30.
    Input::Press(splitter, 1, 50);
    Input::Move(splitter, 31, 50);
    Input::Release(splitter, 31, 50);
    EXPECT_EQ(chart->GetFixedColWidth(), 230);
    EXPECT_EQ(chart->GetRosterWidth(), width - 30);
    EXPECT_EQ(chart->GetRuler()->GetClientWidth(), width - 30);
}

TEST_F(RosterChartTest, StoredLayoutsSetTheChartsPropertiesByName) {
    struct Case {
        const char* Path;
        const char* Text;
    };
    // The texts must be written just as GetPropText writes them, because they are compared after
    // the round trip. The 150 is above the 50 pixel minimum, so it comes back unchanged.
    const Case cases[] = {{"ZoomFactor", "rzfHour"}, {"Display1", "diResource"}, {"FixedColWidth", "150"},
                          {"MinutesSnapTo", "15"},   {"LimitHours", "True"},     {"HintWindows", "True"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Path);
        SetPropText(chart, c.Path, c.Text);
        EXPECT_EQ(GetPropText(chart, c.Path), c.Text);
    }
    EXPECT_EQ(chart->GetMinutesPerPixel(), 60);
    EXPECT_EQ(chart->GetFixedColWidth(), 150);
    // The slots and the display lists are reached by name as the chart's own objects.
    EXPECT_EQ(FindPathObject(chart, "Slots"), chart->GetSlots());
    EXPECT_EQ(FindPathObject(chart, "SlotReason"), chart->GetSlotReason());
    EXPECT_EQ(FindPathObject(chart, "SlotStatus"), chart->GetSlotStatus());
    EXPECT_EQ(FindPathObject(chart, "SlotType"), chart->GetSlotType());
    TRosterSlot* slot = AddSlot("Ann", 1, At(1, 9), At(1, 12));
    SetPropText(Shape(slot), "ShowTimes", "True");
    EXPECT_TRUE(Shape(slot)->GetShowTimes());
}

// Neither a form nor a null owner will do. No pointer is kept, since a constructor that throws
// leaves no object to free.
TEST_F(RosterChartTest, ChildCanvasesNeedTheChartAsOwner) {
    EXPECT_THROW(new TRulerCanvas(form), Exception);
    EXPECT_THROW(new TFixedCanvas(nullptr), Exception);
    EXPECT_THROW(new TRosterCanvas(form), Exception);
    EXPECT_THROW(new TRosterShape(nullptr, nullptr), Exception);
}

} // namespace
