// What the chart paints, read back from its pixels: the ruler's range, limit-hour lines and unit
// marks, the row bands of the fixed column and the chart area, slot frames, and the display items
// in the two bands of a shape with texts shortened by "..".
#include "RosterChartFixture.h"
#include "controls/Common.h"
#include "platform/classes/StringList.h"
#include "platform/graphics/Canvas.h"
#include "platform/rtl/Locale.h"

namespace {

constexpr TColor Rgb(int red, int green, int blue) {
    return static_cast<TColor>(
        RGB(static_cast<BYTE>(red), static_cast<BYTE>(green), static_cast<BYTE>(blue)));
}

class RosterPaintTest : public RosterChartTest {
protected:
    void SetUp() override {
        savedShortTime = ShortTimeFormat;
        ShortTimeFormat = "hh:nn";
        RosterChartTest::SetUp();
    }
    void TearDown() override {
        RosterChartTest::TearDown();
        ShortTimeFormat = savedShortTime;
    }
    // The columns of a band of slot's shape holding text: pixels other than the slot's colour.
    std::vector<int> TextColumns(TRosterSlot* slot, int band) {
        TRosterShape* shape = Shape(slot);
        const TRect rect = slot->GetResources()->GetItem(band)->GetRect();
        const TColor fill = slot->GetSelected() ? slot->GetSelectedColor() : slot->GetColor();
        std::vector<int> columns;
        for (int x = rect.Left; x < rect.Right; ++x)
            for (int y = rect.Top; y < rect.Bottom; ++y)
                if (Input::Pixel(canvas, shape->GetLeft() + x, shape->GetTop() + y) != fill) {
                    columns.push_back(x);
                    break;
                }
        return columns;
    }
    std::string savedShortTime;
};

TEST_F(RosterPaintTest, RulerShowsTheRosterRangeAndLimitHourLines) {
    chart->SetLimitHoursBegin(6.0 / 24);
    chart->SetLimitHoursEnd(22.0 / 24);
    chart->SetLimitHours(true);
    TRulerCanvas* ruler = chart->GetRuler();
    const int begin = X(chart->GetDTBegin()); // 08:00: 24 pixels into the view
    ASSERT_EQ(begin, 24);
    struct Case {
        int X;
        TColor Color;
    };
    const Case cases[] = {{10, clGray},           {begin, clRed},        {begin + 5, clSilver},
                          {X(At(1, 22)), clTeal}, {X(At(2, 6)), clTeal}, {X(At(2, 7)), clSilver}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.X);
        EXPECT_EQ(Input::Pixel(ruler, c.X, 2), c.Color);
        // The chart area draws the same lines over its full height.
        if (c.Color == clRed || c.Color == clTeal) {
            EXPECT_EQ(Input::Pixel(canvas, c.X, 100), c.Color);
        }
    }
    // The view moved past the roster's begin: no red line, the bands all in resource colours.
    chart->SetDTBeginView(At(2, 7));
    EXPECT_EQ(Input::Pixel(ruler, 0, 2), clSilver);
    EXPECT_EQ(Input::Pixel(canvas, 0, 20), Rgb(204, 204, 204));
}

TEST_F(RosterPaintTest, RowBandsInsideAndOutsideTheRosterRange) {
    AddSlot("Ann", 1, At(2, 9), At(2, 12));
    const int begin = X(chart->GetDTBegin());
    struct Case {
        const char* What;
        int X, Row;
        TColor Color;
    };
    const Case cases[] = {
        {"row 0 before the range", begin - 5, 0, Rgb(153, 153, 153)},
        {"row 0 inside", begin + 5, 0, Rgb(204, 204, 204)},
        {"row 1 before the range", begin - 5, 1, Rgb(170, 170, 170)},
        {"row 1 inside", begin + 5, 1, Rgb(221, 221, 221)},
        {"below the last row, even", begin + 5, 2, Rgb(153, 153, 153)},
        {"below the last row, odd", begin + 5, 3, Rgb(170, 170, 170)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        EXPECT_EQ(Input::Pixel(canvas, c.X, Y(c.Row) + 15), c.Color);
    }
    TFixedCanvas* fixed = chart->GetFixedCanvas();
    EXPECT_EQ(Input::Pixel(fixed, fixed->GetClientWidth() - 3, Y(0)), Rgb(204, 204, 204));
    EXPECT_EQ(Input::Pixel(fixed, fixed->GetClientWidth() - 3, Y(1)), Rgb(221, 221, 221));
    EXPECT_EQ(Input::Pixel(fixed, fixed->GetClientWidth() - 3, Y(2)), Rgb(153, 153, 153));
    // The row's name: text pixels near the band's top-left corner.
    bool name = false;
    for (int x = 2; x < 30 && !name; ++x)
        for (int y = 42 + 2; y < 42 + 16 && !name; ++y)
            name = Input::Pixel(fixed, x, y) != Rgb(221, 221, 221);
    EXPECT_TRUE(name);
}

TEST_F(RosterPaintTest, UnitMarksStartFromTheMondayBeforeTheView) {
    TRosterUnit* hour = chart->GetUnits()->Add();
    hour->SetMinutes(60);
    hour->SetHeight(8);
    hour->SetMarkZoomFactors({rzfMinute5});
    chart->UpdateUnits();
    TRulerCanvas* ruler = chart->GetRuler();
    const int bottom = ruler->GetBand(1).Bottom;
    EXPECT_EQ(Input::Pixel(ruler, X(At(1, 7)), bottom), clBlack);
    EXPECT_EQ(Input::Pixel(ruler, X(At(1, 7)), bottom - 8), clBlack);
    EXPECT_NE(Input::Pixel(ruler, X(At(1, 7)), bottom - 9), clBlack);
    EXPECT_NE(Input::Pixel(ruler, X(At(1, 7)) + 6, bottom), clBlack);

    // A week unit at an hour a pixel, the view beginning on a Wednesday: marks on Mondays.
    TRosterUnit* week = chart->GetUnits()->Add();
    week->SetMinutes(10080);
    week->SetHeight(12);
    week->SetColor(clRed);
    week->SetMarkZoomFactors({rzfHour});
    chart->SetZoomFactor(rzfHour);
    chart->SetDTBeginView(At(3));
    const int monday = X(At(8));
    ASSERT_EQ(monday, 5 * 24);
    EXPECT_EQ(Input::Pixel(ruler, monday, bottom - 10), clRed);
    EXPECT_NE(Input::Pixel(ruler, X(At(3)) + 1, bottom - 10), clRed);
}

TEST_F(RosterPaintTest, ShapeHasARaisedFrameAndBandsInTheSlotColour) {
    chart->SetDisplay1(diNone);
    TRosterSlot* slot = AddSlot("Ann", 1, At(1, 9), At(1, 17));
    TRosterShape* shape = Shape(slot);
    const int left = shape->GetLeft();
    const int top = shape->GetTop();
    const int right = left + shape->GetWidth() - 1;
    const int bottom = top + shape->GetHeight() - 1;
    EXPECT_EQ(Input::Pixel(canvas, left + 10, top), clWhite);
    EXPECT_EQ(Input::Pixel(canvas, left, top + 10), clWhite);
    EXPECT_EQ(Input::Pixel(canvas, left + 10, bottom), clGray);
    EXPECT_EQ(Input::Pixel(canvas, right, top + 10), clGray);
    EXPECT_EQ(Input::Pixel(canvas, left + 1, top + 10), ColorToRGB(clBtnFace));
    EXPECT_EQ(Input::Pixel(canvas, left + 50, top + 18), ColorToRGB(clBtnFace)); // between the bands
    EXPECT_EQ(Input::Pixel(canvas, right - 3, top + 10), clNavy);
}

TEST_F(RosterPaintTest, EachDisplayItemShowsItsText) {
    chart->GetSlotType()->AddObject("Regular", IdToObject(5));
    chart->GetSlotStatus()->AddObject("Confirmed", IdToObject(4));
    chart->GetSlotReason()->AddObject("Training", IdToObject(6));
    TRosterSlot* slot = AddSlot("Ann", 1, At(1, 9), At(1, 19)); // 120 pixels wide
    slot->SetResource(1, "Ben", 2);
    slot->SetResourceAllocationType(5);
    slot->SetResourceAllocationStatus(7); // not in the list
    slot->SetStandInReasonType(6);
    struct Case {
        TRosterDisplayItem Item;
        bool Text;
    };
    const Case cases[] = {{diNone, false}, {diTimes, true},   {diDuration, true}, {diResource, true},
                          {diType, true},  {diStatus, false}, {diStandIn, true},  {diReason, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.Item));
        chart->SetDisplay1(c.Item);
        EXPECT_EQ(!TextColumns(slot, 0).empty(), c.Text);
    }
    // Times: begin at the left, end at the right.
    chart->SetDisplay1(diTimes);
    const std::vector<int> times = TextColumns(slot, 0);
    const TRect band = slot->GetResources()->GetItem(0)->GetRect();
    EXPECT_LE(times.front(), band.Left + 2);
    EXPECT_GE(times.back(), band.Right - 4);
    // While the shape shows its times the bottom band shows the duration.
    chart->SetDisplay2(diNone);
    EXPECT_TRUE(TextColumns(slot, 1).empty());
    Shape(slot)->SetShowTimes(true);
    EXPECT_FALSE(TextColumns(slot, 1).empty());
}

TEST_F(RosterPaintTest, ARowNameTooLongForTheFixedColumnEndsWithDots) {
    AddSlot(std::string(40, 'M'), 1, At(2, 9), At(2, 12));
    TFixedCanvas* fixed = chart->GetFixedCanvas();
    // The rightmost column with ink in row 1's band: a dot's few rows at the baseline, not a cut letter.
    std::vector<int> ink;
    for (int x = fixed->GetClientWidth() - 1; x >= 0 && ink.empty(); --x)
        for (int y = 42 + 1; y < 42 + 22; ++y)
            if (Input::Pixel(fixed, x, y) != Rgb(221, 221, 221)) ink.push_back(y);
    ASSERT_FALSE(ink.empty());
    EXPECT_LE(ink.back() - ink.front(), 2) << "ink from row " << ink.front() << " to " << ink.back();
}

TEST_F(RosterPaintTest, TextsThatDoNotFitAreShortened) {
    chart->SetDisplay1(diResource);
    chart->SetDisplay2(diTimes);
    TRosterSlot* wide = AddSlot("Short", 1, At(1, 9), At(1, 19));
    TRosterSlot* narrow = AddSlot("A rather long resource name", 2, At(1, 9), At(1, 13)); // 48 pixels
    TRosterSlot* tiny = AddSlot("Ann", 3, At(1, 9), At(1, 10));                           // 12 pixels
    const TRect wideBand = wide->GetResources()->GetItem(0)->GetRect();
    const TRect narrowBand = narrow->GetResources()->GetItem(0)->GetRect();
    // A name that fits leaves the band's right end empty; a shortened one ends with "..".
    EXPECT_LT(TextColumns(wide, 0).back(), wideBand.Right - 30);
    const std::vector<int> shortened = TextColumns(narrow, 0);
    ASSERT_FALSE(shortened.empty());
    EXPECT_GE(shortened.back(), narrowBand.Right - 8);
    // Too narrow for a character and "..": only the slot's colour.
    EXPECT_TRUE(TextColumns(tiny, 0).empty());
    // Times that do not fit together: the begin alone, else "..".
    const std::vector<int> times = TextColumns(narrow, 1);
    ASSERT_FALSE(times.empty());
    EXPECT_LT(times.back(), narrowBand.Right - 4);
    EXPECT_FALSE(TextColumns(tiny, 1).empty());
}

TEST_F(RosterPaintTest, TheUIFontAndTheLocaleTimesSuitTheLayouts) {
    // At 2 minutes a pixel an hour is 30 pixels: every hour's caption reads whole.
    chart->SetZoomFactor(rzfMinute2);
    const int hour = X(At(1, 8)) - X(At(1, 7));
    ASSERT_EQ(hour, 30);
    TCanvas* ruler = chart->GetRuler()->GetCanvas();
    for (int h = 0; h < 24; ++h) {
        const std::string caption = FormatDateTime("h:nn", h / 24.0);
        SCOPED_TRACE(caption);
        EXPECT_LE(ruler->TextWidth(caption), hour);
    }
    // At the default zoom a day slot of 8 hours shows its begin and its end, in the times the
    // program starts with.
    chart->SetZoomFactor(rzfMinute5);
    ShortTimeFormat = SystemFormatSettings().ShortTimeFormat;
    chart->SetDisplay1(diTimes);
    TRosterSlot* slot = AddSlot("Ann", 1, At(1, 6), At(1, 14));
    const std::vector<int> times = TextColumns(slot, 0);
    const TRect band = slot->GetResources()->GetItem(0)->GetRect();
    ASSERT_FALSE(times.empty());
    EXPECT_LE(times.front(), band.Left + 2);
    EXPECT_GE(times.back(), band.Right - 4);
}

TEST_F(RosterPaintTest, CollapsedShapesMarkEndsInHiddenHours) {
    TRosterSlot* slot = AddSlot("Ann", 1, At(1, 6), At(1, 12));
    chart->SetLimitHoursBegin(8.0 / 24);
    chart->SetLimitHoursEnd(17.0 / 24);
    chart->SetLimitHours(true);
    chart->SetLimitHoursCollapse(true);
    TRosterShape* shape = Shape(slot);
    EXPECT_EQ(Input::Pixel(canvas, shape->GetLeft() + 1, shape->GetTop() + 10), clRed);
    EXPECT_NE(Input::Pixel(canvas, shape->GetLeft() + shape->GetWidth() - 1, shape->GetTop() + 10), clRed);
}

} // namespace
