/*
 * Checks the arithmetic of the chart's time axis on the model alone, without a form or canvas.
 * Times become pixels by way of the left edge of the view, the zoom factor and an optional window
 * of limit hours, and when that window is collapsed the hidden hours take no width at all. The
 * tests set these inputs on one model and compare conversions, snapping, window checks and the
 * view range with values worked out by hand. Settings stay on the model, so a loop that switches
 * windows has to set or reset all that its next case depends on.
 */
#include "RosterTimes.h"
#include "controls/Common.h"
#include "platform/rtl/Clock.h"
#include "roster/Roster.h"

#include <gtest/gtest.h>

namespace {

// Gives a time of day as a fraction of a day, so it can be added to a date or to another span.
TDateTime Hours(int hour, int minute = 0) {
    return EncodeTime(hour, minute, 0, 0);
}

// Ordered from the finest zoom, one minute a pixel, to the coarsest, sixty.
const TRosterZoomFactor allZoomFactors[] = {rzfMinute,   rzfMinute2,  rzfMinute5,  rzfMinute10,
                                            rzfMinute15, rzfMinute20, rzfMinute30, rzfHour};

class RosterAxisTest : public ::testing::Test {
protected:
    // Order matters here: the clock and its scope come before the model, so the model is both
    // built and destroyed while the fixed time is in place.
    TManualClock clock{At(2026, 3, 2, 9, 30, 15)};
    TClockScope clockScope{clock};
    TRosterModel chart;

    // Also switches the limit hours on, so a test that wants the plain axis again has to call
    // SetLimitHours(false). A begin later than the end makes a window that runs over midnight.
    void SetWindow(TDateTime begin, TDateTime end, bool collapse) {
        chart.SetLimitHoursBegin(begin);
        chart.SetLimitHoursEnd(end);
        chart.SetLimitHoursCollapse(collapse);
        chart.SetLimitHours(true);
    }
};

TEST_F(RosterAxisTest, PlainAxisEdges) {
    chart.SetDTBeginView(At(2026, 3, 2, 8));
    // A new model shows five minutes a pixel, so one hour is 60 / 5 = 12 pixels. Times before the
    // left edge get negative pixels.
    EXPECT_EQ(chart.DateTimeToX(At(2026, 3, 2, 9)), 12);
    EXPECT_EQ(chart.DateTimeToX(At(2026, 3, 2, 8) + 2.5 / MinsPerDay), 0); // Round(0.5): ties to even
    EXPECT_EQ(chart.DateTimeToX(At(2026, 3, 2, 8) + 7.5 / MinsPerDay), 2); // Round(1.5)
    EXPECT_EQ(chart.DateTimeToX(At(2026, 3, 2, 7)), -12);
    ExpectSameTime(chart.XToDateTime(-12), At(2026, 3, 2, 7));
}

// Every pixel maps to a time that maps back to it, and times on pixels map back to themselves.
TEST_F(RosterAxisTest, PixelRoundTripForEveryZoomFactor) {
    struct Window {
        const char* what;
        bool limitHours;
        bool collapse;
        TDateTime begin;
        TDateTime end;
    };
    // The narrow window is the hard one: with ten visible minutes a day and an hour per pixel, a
    // single pixel spans six days.
    const Window windows[] = {
        {"plain", false, false, 0, 1},
        {"limit hours, not collapsed", true, false, Hours(8), Hours(17, 30)},
        {"08:00-17:30 collapsed", true, true, Hours(8), Hours(17, 30)},
        {"08:00-17:00 collapsed", true, true, Hours(8), Hours(17)},
        {"22:00-06:00 collapsed (wraps)", true, true, Hours(22), Hours(6)},
        {"12:00-00:00 collapsed (wraps)", true, true, Hours(12), 0},
        {"07:10-07:20 collapsed", true, true, Hours(7, 10), Hours(7, 20)},
        {"begin equals end collapsed", true, true, Hours(9), Hours(9)},
    };
    // Some of these views start in hidden hours, such as 22:30 with an 08:00-17:00 window. A
    // collapsed axis then moves its left edge to a visible time.
    const TDateTime views[] = {At(2026, 3, 2, 8), At(2026, 3, 2, 13, 17), At(2026, 3, 2, 22, 30),
                               At(2026, 3, 28)};
    for (const auto& window : windows) {
        chart.SetLimitHoursBegin(window.begin);
        chart.SetLimitHoursEnd(window.end);
        chart.SetLimitHours(window.limitHours);
        chart.SetLimitHoursCollapse(window.collapse);
        for (TRosterZoomFactor zoom : allZoomFactors) {
            chart.SetZoomFactor(zoom);
            for (TDateTime view : views) {
                SCOPED_TRACE(::testing::Message() << window.what << ", zoom " << zoom << ", view " << view);
                chart.SetDTBeginView(view);
                // Takes every seventh pixel on both sides of the left edge. With 8 windows, 8 zoom
                // factors and 4 views this makes 256 settings of 529 pixels each.
                for (int x = -700; x <= 3000; x += 7) {
                    TDateTime time = chart.XToDateTime(x);
                    ASSERT_EQ(chart.DateTimeToX(time), x) << "pixel " << x;
                    // On a collapsed axis no pixel may stand for a hidden time. The check is not
                    // strict, so the two ends of the window count as visible.
                    ASSERT_FALSE(chart.IsCollapsed() && chart.IsOutsideLimitHours(false, time))
                        << "pixel " << x;
                    // Pixels have to match exactly, but times are fractions of a day in floating
                    // point, so they may differ by up to half a millisecond.
                    ASSERT_NEAR(chart.XToDateTime(chart.DateTimeToX(time)), time, 0.5 / MSecsPerDay);
                }
            }
        }
    }
}

TEST_F(RosterAxisTest, CollapsedDaysAreExact) {
    struct Case {
        TDateTime begin;
        TDateTime end;
        TRosterZoomFactor zoom;
        int x;
        TDateTime expected;
    };
    // Nine visible hours at five minutes a pixel are 108 pixels. Pixel 108 is therefore 08:00 on
    // the next day, pixel 107 is 16:55, and pixel -1 is 16:55 on the day before. The window from
    // 22:00 to 06:00 has eight hours, or 48 pixels at ten minutes each.
    const Case cases[] = {
        // 9.5 visible hours at 20 minutes a pixel: 28.5 pixels a day, 114 pixels for four days.
        {Hours(8), Hours(17, 30), rzfMinute20, 114, At(2026, 3, 6, 8)},
        {Hours(8), Hours(17), rzfMinute5, 108, At(2026, 3, 3, 8)},
        {Hours(8), Hours(17), rzfMinute5, 107, At(2026, 3, 2, 16, 55)},
        {Hours(8), Hours(17), rzfMinute5, -1, At(2026, 3, 1, 16, 55)},
        {Hours(22), Hours(6), rzfMinute10, 48, At(2026, 3, 2, 22)}, // one whole window on: the next evening
        {Hours(22), Hours(6), rzfMinute10, 12, At(2026, 3, 2, 0)},  // two hours after 22:00 (evening before)
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.x << " at zoom " << c.zoom);
        SetWindow(c.begin, c.end, true);
        chart.SetZoomFactor(c.zoom);
        // The view starts where a window starts. For one that wraps, this is the evening of March
        // 1, so that its hours after midnight fall on March 2.
        chart.SetDTBeginView(c.begin < c.end ? At(2026, 3, 2) + c.begin : At(2026, 3, 1) + c.begin);
        ExpectSameTime(chart.XToDateTime(c.x), c.expected);
        EXPECT_EQ(chart.DateTimeToX(c.expected), c.x);
    }
}

TEST_F(RosterAxisTest, HiddenTimesShareThePixelOfTheirGap) {
    SetWindow(Hours(8), Hours(17), true);
    chart.SetDTBeginView(At(2026, 3, 2, 8));
    // From 08:00 to 17:00 there are 540 minutes, or 108 pixels. The whole night that follows
    // shares this one pixel with the next morning's 08:00.
    const int gap = chart.DateTimeToX(At(2026, 3, 2, 17));
    EXPECT_EQ(gap, 108);
    for (TDateTime hidden :
         {At(2026, 3, 2, 17, 30), At(2026, 3, 2, 23, 59), At(2026, 3, 3, 0), At(2026, 3, 3, 7, 59)})
        EXPECT_EQ(chart.DateTimeToX(hidden), gap);
    EXPECT_EQ(chart.DateTimeToX(At(2026, 3, 3, 8)), gap);
    // The later time is passed first. Only visible hours count: 16:00-17:00 on the first day, nine
    // hours on the second and 08:00-09:00 on the third, eleven in all.
    ExpectSameTime(chart.CollapsedSpan(At(2026, 3, 4, 9), At(2026, 3, 2, 16)),
                   Hours(1) + Hours(9) + Hours(1));
}

TEST_F(RosterAxisTest, WallClockDaysAcrossDaylightSavingChanges) {
    // Times are local wall-clock days: a day with a clock change still has 24 hours on the axis.
    const TDateTime days[] = {At(2026, 3, 29), At(2026, 10, 25), At(2026, 3, 8), At(2026, 11, 1)};
    for (TDateTime day : days) {
        SCOPED_TRACE(day);
        // The previous round left the limit hours on, and the widths checked next are those of a
        // plain axis.
        chart.SetLimitHours(false);
        chart.SetDTBeginView(day - 1);
        // A full day is 1440 / 5 = 288 pixels, and the two hours from 01:00 to 03:00 are 24, even
        // though a clock change can fall between them.
        EXPECT_EQ(chart.DateTimeToX(day + 1) - chart.DateTimeToX(day), 288);
        EXPECT_EQ(chart.DateTimeToX(day + Hours(3)) - chart.DateTimeToX(day + Hours(1)), 24);
        SetWindow(Hours(1), Hours(4), true);
        chart.SetDTBeginView(day - 1);
        // Three visible hours a day make 180 / 5 = 36 pixels.
        EXPECT_EQ(chart.DateTimeToX(day + 1 + Hours(1)) - chart.DateTimeToX(day + Hours(1)), 36);
        // A spring clock change can skip 02:30, yet the axis has to treat it as an ordinary time.
        ExpectSameTime(chart.XToDateTime(chart.DateTimeToX(day + Hours(2, 30))), day + Hours(2, 30));
    }
}

TEST_F(RosterAxisTest, SnapTime) {
    struct Case {
        int snapTo;
        TDateTime value;
        TDateTime expected;
    };
    const TDateTime day = At(2026, 3, 2);
    // The time is rounded to the nearest multiple of the step, counted from midnight. 10:07 is 607
    // minutes, or 40.47 steps of 15, and goes down to 40, which is 10:00; 10:08 is 40.53 steps and
    // goes up to 10:15. 23:53 rounds up into the next day, and a step of 0 leaves the time alone.
    const Case cases[] = {
        {15, day + Hours(10, 7), day + Hours(10)},
        {15, day + Hours(10, 8), day + Hours(10, 15)},
        {15, day + Hours(10, 7) + 30.0 / SecsPerDay, day + Hours(10)},      // half: the even multiple (40)
        {15, day + Hours(10, 22) + 30.0 / SecsPerDay, day + Hours(10, 30)}, // half: the even multiple (42)
        {15, day + Hours(23, 53), day + 1},
        {60, day + Hours(10, 30), day + Hours(10)},
        {1, day + Hours(10, 7) + 29.0 / SecsPerDay, day + Hours(10, 7)},
        {0, day + Hours(10, 7) + 29.0 / SecsPerDay, day + Hours(10, 7) + 29.0 / SecsPerDay},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.snapTo << " " << c.value);
        chart.SetMinutesSnapTo(c.snapTo);
        ExpectSameTime(chart.SnapTime(c.value), c.expected);
    }
}

TEST_F(RosterAxisTest, OutsideLimitHours) {
    struct Case {
        TDateTime begin;
        TDateTime end;
        TDateTime time;
        bool strict;
        bool outside;
    };
    const TDateTime day = At(2026, 3, 2);
    // The strict flag matters only on the edges: 08:00 and 17:00 are inside without it and outside
    // with it. In the last case the end of 1 is stored as 0, so begin equals end and the window is
    // a whole day.
    const Case cases[] = {
        {Hours(8), Hours(17), Hours(12), false, false},
        {Hours(8), Hours(17), Hours(7, 59), false, true},
        {Hours(8), Hours(17), Hours(17), false, false},
        {Hours(8), Hours(17), Hours(17), true, true},
        {Hours(8), Hours(17), Hours(8), true, true},
        {Hours(8), Hours(17), Hours(8), false, false},
        {Hours(8), Hours(17), Hours(17, 1), false, true},
        {Hours(22), Hours(6), Hours(23), false, false},
        {Hours(22), Hours(6), Hours(5), false, false},
        {Hours(22), Hours(6), Hours(12), false, true},
        {Hours(22), Hours(6), Hours(6), true, true},
        {Hours(22), Hours(6), Hours(6), false, false},
        {Hours(9), Hours(9), Hours(3), true, false}, // a whole day hides nothing
        {0, 1, 0, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.begin << "-" << c.end << " at " << c.time << (c.strict ? " strict" : ""));
        // The window is not collapsed here, so the answer has to come from the limit hours alone.
        SetWindow(c.begin, c.end, false);
        EXPECT_EQ(chart.IsOutsideLimitHours(c.strict, day + c.time), c.outside);
    }
    // With the limit hours off, 03:00 is inside too, even when asked strictly.
    chart.SetLimitHours(false);
    EXPECT_FALSE(chart.IsOutsideLimitHours(true, day + Hours(3)));
}

TEST_F(RosterAxisTest, CrossesLimitHours) {
    struct Case {
        const char* what;
        TDateTime begin;
        TDateTime end;
        TDateTime from;
        TDateTime to;
        bool strict;
        bool crosses;
    };
    const TDateTime day = At(2026, 3, 2);
    // Looking at the two ends is not enough. From 16:00 to 09:00 the next day both lie inside the
    // window, yet the range passes through the hidden night; 23:00 to 23:00 with a wrapping window
    // is the same. A window of a whole day hides nothing, so nothing crosses it.
    const Case cases[] = {
        {"inside", Hours(8), Hours(17), day + Hours(9), day + Hours(12), false, false},
        {"ending at the window's end", Hours(8), Hours(17), day + Hours(9), day + Hours(17), false, false},
        {"ending at the window's end, strict", Hours(8), Hours(17), day + Hours(9), day + Hours(17), true,
         true},
        {"overnight", Hours(8), Hours(17), day + Hours(16), day + 1 + Hours(9), false, true},
        {"end outside", Hours(8), Hours(17), day + Hours(16), day + Hours(18), false, true},
        {"wrapping, over midnight", Hours(22), Hours(6), day + Hours(23), day + 1 + Hours(5), false, false},
        {"wrapping, over the day", Hours(22), Hours(6), day + Hours(5), day + Hours(23), false, true},
        {"wrapping, longer than a window", Hours(22), Hours(6), day + Hours(23), day + 1 + Hours(23), false,
         true},
        {"whole day", Hours(9), Hours(9), day + Hours(5), day + 3, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetWindow(c.begin, c.end, false);
        EXPECT_EQ(chart.CrossesLimitHours(c.strict, c.from, c.to), c.crosses);
    }
}

TEST_F(RosterAxisTest, VisibleTimes) {
    struct Case {
        const char* what;
        TDateTime begin;
        TDateTime end;
        TDateTime time;
        TDateTime next;
        TDateTime previous;
    };
    const TDateTime day = At(2026, 3, 2);
    // The end of the window is treated differently in the two directions: at 17:00 the next
    // visible time is 08:00 on the following day, while the previous one is 17:00 itself. Times
    // inside the window come back unchanged.
    const Case cases[] = {
        {"17:00 at the end", Hours(8), Hours(17), day + Hours(17), day + 1 + Hours(8), day + Hours(17)},
        {"07:00 before", Hours(8), Hours(17), day + Hours(7), day + Hours(8), day - 1 + Hours(17)},
        {"12:00 inside", Hours(8), Hours(17), day + Hours(12), day + Hours(12), day + Hours(12)},
        {"20:00 after", Hours(8), Hours(17), day + Hours(20), day + 1 + Hours(8), day + Hours(17)},
        {"wrapping, 12:00 hidden", Hours(22), Hours(6), day + Hours(12), day + Hours(22), day + Hours(6)},
        {"wrapping, 23:00 inside", Hours(22), Hours(6), day + Hours(23), day + Hours(23), day + Hours(23)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetWindow(c.begin, c.end, true);
        ExpectSameTime(chart.NextVisibleTime(true, c.time), c.next);
        ExpectSameTime(chart.PrevVisibleTime(true, c.time), c.previous);
        // With false as first argument both functions return the time untouched, even when it is
        // hidden.
        EXPECT_EQ(chart.NextVisibleTime(false, c.time), c.time);
        EXPECT_EQ(chart.PrevVisibleTime(false, c.time), c.time);
    }
}

TEST_F(RosterAxisTest, ViewRange) {
    chart.SetDTBeginView(At(2026, 3, 2, 8));
    // At five minutes a pixel, 1000 pixels cover 5000 minutes.
    chart.CalcViewRange(1000);
    ExpectSameTime(chart.GetDTRange(), 1000 * 5.0 / MinsPerDay);
    ExpectSameTime(chart.GetDTEndView(), At(2026, 3, 2, 8) + 1000 * 5.0 / MinsPerDay);

    SetWindow(Hours(8), Hours(17), true);
    chart.CalcViewRange(1000); // 108 pixels a day: 9 days and 28 pixels
    // 1000 = 9 * 108 + 28, and the 28 pixels left over are 140 minutes. Nine days and 2:20 after
    // March 2, 08:00 is March 11, 10:20.
    ExpectSameTime(chart.GetDTRange(), 9 + 140.0 / MinsPerDay);
    ExpectSameTime(chart.GetDTEndView(), At(2026, 3, 11, 10, 20));

    chart.SetDTBeginView(At(2026, 3, 2, 16)); // the right edge is the time of its pixel
    // The first 12 pixels reach 17:00. The other 988 are nine days of 108 and 16 pixels more, or
    // 80 minutes, which leads from March 3, 08:00 to March 12, 09:20. The end follows the new left
    // edge without another call of CalcViewRange.
    ExpectSameTime(chart.GetDTEndView(), At(2026, 3, 12, 9, 20));
    EXPECT_EQ(chart.DateTimeToX(chart.GetDTEndView()), 1000);

    SetWindow(Hours(9), Hours(9), true); // begin = end hides nothing: a plain day
    ExpectSameTime(chart.GetDTRange(), 1000 * 5.0 / MinsPerDay);
}

TEST_F(RosterAxisTest, Writers) {
    // Only the time of day is kept, so the end of a day is stored as 0, the same as its beginning.
    chart.SetLimitHoursEnd(1.0);
    EXPECT_EQ(chart.GetLimitHoursEnd(), 0.0);
    chart.SetLimitHoursBegin(Hours(8) + 0.4 / SecsPerDay);
    // An exact comparison is possible because the stored value is a whole number of seconds
    // divided by the seconds in a day. The added 0.4 seconds round away, while the 0.6 below
    // rounds up to one.
    EXPECT_EQ(chart.GetLimitHoursBegin(), 8.0 * 3600 / SecsPerDay);
    chart.SetLimitHoursBegin(1 + Hours(8) + 0.6 / SecsPerDay); // time of day only, nearest second
    EXPECT_EQ(chart.GetLimitHoursBegin(), (8.0 * 3600 + 1) / SecsPerDay);
    // Begin is now 08:00:01 and end is 0, so the window runs over midnight.
    EXPECT_TRUE(chart.IsWrapping());

    chart.SetDTBegin(At(2026, 3, 2, 9, 15, 42));
    // Seconds are cut off, not rounded: 09:15:42 becomes 09:15 and not 09:16.
    EXPECT_EQ(chart.GetDTBegin(), TruncSeconds(At(2026, 3, 2, 9, 15)));
    chart.SetDTEnd(At(2026, 3, 1, 9)); // begin and end are not compared
    ExpectSameTime(chart.GetDTEnd(), At(2026, 3, 1, 9));

    SetWindow(Hours(8), Hours(17), true);
    chart.SetDTBeginView(At(2026, 3, 2, 20)); // moved out of the hidden hours
    ExpectSameTime(chart.GetDTBeginView(), At(2026, 3, 3, 8));
    // Without collapsing, 20:00 is a time the axis can show, so the same call now keeps it.
    chart.SetLimitHoursCollapse(false);
    chart.SetDTBeginView(At(2026, 3, 2, 20));
    ExpectSameTime(chart.GetDTBeginView(), At(2026, 3, 2, 20));

    struct Step {
        bool zoomIn;
        TRosterZoomFactor expected;
        int minutesPerPixel;
    };
    // Starts from the default of five minutes a pixel and goes past both ends of the scale. The
    // repeated last step at each end shows that zooming stops there and does not wrap around.
    const Step steps[] = {{true, rzfMinute2, 2},    {true, rzfMinute, 1},     {true, rzfMinute, 1},
                          {false, rzfMinute2, 2},   {false, rzfMinute5, 5},   {false, rzfMinute10, 10},
                          {false, rzfMinute15, 15}, {false, rzfMinute20, 20}, {false, rzfMinute30, 30},
                          {false, rzfHour, 60},     {false, rzfHour, 60}};
    for (const auto& step : steps) {
        if (step.zoomIn)
            chart.ZoomIn();
        else
            chart.ZoomOut();
        EXPECT_EQ(chart.GetZoomFactor(), step.expected);
        EXPECT_EQ(chart.GetMinutesPerPixel(), step.minutesPerPixel);
    }
    ExpectSameTime(chart.GetDTBeginView(), At(2026, 3, 2, 20)); // zooming holds the left edge
}

} // namespace
