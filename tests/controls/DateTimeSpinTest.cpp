// The date and time spin edit and its pop-up calendar on a shown form, on the test clock and
// fixed locale settings: formats cut into tokens, typing and spinning, hits, the pop-up's place,
// the calendar's grid and buttons, and pixels.
#include "controls/DateTimeSpin.h"

#include "controls/QMCtrls.h"
#include "platform/forms/Input.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Locale.h"
#include "platform/stdctrls/StdCtrls.h"
#include "resources/Resources.h"
#include "tests/support/Rgb.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>

namespace {

// Drives a date and time spin edit on a shown form with simulated keys and clicks, then compares
// its value, its empty and valid states, its pixels and its pop-up with what is expected; a second
// fixture tests the calendar by itself. Both fixtures run on a test clock and change the global
// FormatSettings, which TearDown puts back. Most spin tests set a value, enter through FocusOn,
// send input and compare, while changes counts the OnChange calls. The value has to be set before
// entering, because the one held on entry is what Escape and an invalid exit return to.
class DateTimeSpinTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterResources();
        // The settings are global to the process, so they are saved before the first change;
        // otherwise TearDown would hand this test's formats to the next one.
        saved = FormatSettings;
        FormatSettings = DefaultFormatSettings();
        FormatSettings.ShortDateFormat = "dd/mm/yyyy";
        // The minutes are written mm here, as a locale may write them. After an hour the cutter
        // reads them as minutes, which is why the short time case expects the token nn.
        FormatSettings.ShortTimeFormat = "h:mm";
        FormatSettings.FirstDayOfWeek = 0;
        form = new TForm(nullptr);
        form->SetBounds(0, 0, 400, 300);
        spin = new TDateTimeSpin(form);
        spin->SetBounds(10, 10, 160, 21);
        spin->SetParent(form);
        // Counts changes made by input. Setting the value from code is not counted: the tests call
        // SetDateTime first and still expect counts that match the keys and clicks alone.
        spin->OnChange = [this](TObject*) { ++changes; };
        other = new TEdit(form);
        other->SetBounds(10, 200, 100, 21);
        other->SetParent(form);
        form->Show();
        Input::ProcessMessages();
    }
    void TearDown() override {
        // The form owns the spin and the edit, so freeing it frees them too. Pending messages are
        // then run before the settings go back.
        form->Free();
        Input::ProcessMessages();
        FormatSettings = saved;
    }
    // Collects the kind of each token in format order. Separators and plain text count as tokens
    // as well, so in dd/mm/yyyy the day, month and year have the indexes 0, 2 and 4.
    std::vector<unsigned char> Kinds() const {
        std::vector<unsigned char> kinds;
        for (int i = 0; i < spin->GetTokenCount(); ++i)
            kinds.push_back(spin->GetToken(i).Kind);
        return kinds;
    }
    std::vector<std::string> Texts() const {
        std::vector<std::string> texts;
        for (int i = 0; i < spin->GetTokenCount(); ++i)
            texts.push_back(spin->GetToken(i).Text);
        return texts;
    }
    // Enters the spin (so it holds its value as the one to go back to) on its token index.
    void FocusOn(int token) {
        // Focus goes elsewhere first so that SetFocus on the spin is a real entry. If the spin
        // already had the focus, it would keep the value of an earlier entry as the one to go back
        // to.
        other->SetFocus();
        spin->SetFocus();
        spin->SetFocusToken(token);
    }

    // A member initializer, so the clock is in place before SetUp builds the form and stays until
    // after TearDown. It stands at 15:00 on 10 April 2024.
    Input::TTestClock clock{EncodeDate(2024, 4, 10) + EncodeTime(15, 0, 0, 0)};
    TFormatSettings saved;
    TForm* form = nullptr;
    TDateTimeSpin* spin = nullptr;
    TEdit* other = nullptr;
    int changes = 0;
};

TEST_F(DateTimeSpinTest, FormatsAreCutIntoTokens) {
    struct Case {
        TDTFormat format;
        std::string custom;
        std::vector<unsigned char> kinds;
        std::vector<std::string> texts;
        bool calendar;
    };
    // The kinds follow from the rows: 1 is text, 2 year, 3 month, 4 day, 5 and 6 the 24-hour and
    // 12-hour hour, 7 minute, 8 second, 9 millisecond, 10 and 11 the date and time separators, 12
    // am/pm. A calendar goes with formats that hold a date part or, as with "Day" d, at least a
    // day. Quoted letters stay text, and an unclosed quote runs to the end.
    const Case cases[] = {
        {dtfShortDate, "", {4, 10, 3, 10, 2}, {"dd", "/", "mm", "/", "yyyy"}, true},
        {dtfShortTime, "", {5, 11, 7}, {"h", ":", "nn"}, false},
        {dtfCustom, "hh:nn am/pm", {6, 11, 7, 1, 12}, {"hh ampm", ":", "nn", " ", "am/pm"}, false},
        {dtfCustom, "\"Day\" d", {1, 1, 4}, {"day", " ", "d"}, true},
        {dtfCustom, "\"dd mm\"yy", {1, 2}, {"dd mm", "yy"}, true},
        {dtfCustom, "mmmm d, yyyy", {3, 1, 4, 1, 2}, {"mmmm", " ", "d", ", ", "yyyy"}, true},
        {dtfCustom, "dd \"unclosed", {4, 1, 1}, {"dd", " ", "unclosed"}, true},
        {dtfCustom, "", {}, {}, false},
        {dtfCustom, "h:nn:ss.zzz", {5, 11, 7, 11, 8, 1, 9}, {"h", ":", "nn", ":", "ss", ".", "zzz"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.custom);
        // Starts each case from the short date, so the custom text is set while it is not in use
        // and the switch to the case's format then has to pick it up.
        spin->SetDTFormat(dtfShortDate);
        spin->SetDTCustomFormat(c.custom);
        spin->SetDTFormat(c.format);
        EXPECT_EQ(Kinds(), c.kinds);
        EXPECT_EQ(Texts(), c.texts);
        EXPECT_EQ(spin->GetCalendarButton()->GetVisible(), c.calendar);
    }
    // A locale short date with a two-digit year is read with four.
    FormatSettings.ShortDateFormat = "d/M/yy";
    // Going through the long date makes the next call a real change of format, so the new locale
    // text is cut whether or not setting the same format twice does anything.
    spin->SetDTFormat(dtfLongDate);
    spin->SetDTFormat(dtfShortDate);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"d", "/", "m", "/", "yyyy"}));
}

TEST_F(DateTimeSpinTest, TwelveHourTokensShowTheHalfOfTheDay) {
    spin->SetDTFormat(dtfCustom);
    spin->SetDTCustomFormat("hh:nn am/pm");
    spin->SetDateTime(EncodeDate(2024, 4, 10) + EncodeTime(15, 0, 0, 0));
    // 15:00 is hour 3 in the second half of the day; the am/pm part is 1 for the afternoon.
    EXPECT_EQ(spin->GetPart(dtkHour12), 3);
    EXPECT_EQ(spin->GetPart(dtkAmPm), 1);
    // Token 4 is the am/pm part, after hh, the colon, nn and the space. Typing a takes 12 hours
    // off, 15:00 to 3:00, and p adds them back; the date does not move.
    FocusOn(4);
    Input::Type("a");
    EXPECT_EQ(spin->GetDateTime(), EncodeDate(2024, 4, 10) + EncodeTime(3, 0, 0, 0));
    Input::Type("p");
    EXPECT_EQ(spin->GetDateTime(), EncodeDate(2024, 4, 10) + EncodeTime(15, 0, 0, 0));
    EXPECT_EQ(changes, 2);
    // The 12-hour token steps 12, 1, ..., 11 and stops.
    spin->SetDateTime(EncodeDate(2024, 4, 10) + EncodeTime(0, 30, 0, 0));
    FocusOn(0);
    std::vector<int> hours;
    // Half past midnight shows as 12, so the first step gives 1 and the eleventh gives 11. The
    // last two of the 13 steps must leave 11 alone rather than cross into the afternoon.
    for (int i = 0; i < 13; ++i) {
        Input::Key(VK_UP);
        hours.push_back(spin->GetPart(dtkHour12));
    }
    EXPECT_EQ(hours, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 11, 11}));
    // Without an am/pm token the letters change nothing.
    spin->SetDTCustomFormat("h:nn");
    spin->SetDateTime(EncodeDate(2024, 4, 10) + EncodeTime(12, 30, 0, 0));
    // The steps above were counted too, so the count starts again before the key that must change
    // nothing.
    changes = 0;
    Input::Type("a");
    EXPECT_EQ(spin->GetDateTime(), EncodeDate(2024, 4, 10) + EncodeTime(12, 30, 0, 0));
    EXPECT_EQ(changes, 0);
}

TEST_F(DateTimeSpinTest, TypingAndSpinningEditOnePartAtATime) {
    const TDateTime april10 = EncodeDate(2024, 4, 10) + EncodeTime(15, 0, 0, 0);
    struct Case {
        const char* name;
        int token; // 0 day, 2 month, 4 year
        std::vector<WORD> keys;
        std::string typed;
        TDateTime value;
        bool valid;
    };
    // A typed digit takes effect at once. In 31 the 3 already makes 3 April, then the 1 makes a
    // day April does not have: the spin turns invalid and its value stays at 3 April. In 45 the 4
    // is a month but 45 is not, so the part starts again with 5. In /9 the slash moves from day to
    // month, and 9 gives September.
    const Case cases[] = {
        {"day 3", 0, {}, "3", EncodeDate(2024, 4, 3) + EncodeTime(15, 0, 0, 0), true},
        {"day 31 of April", 0, {}, "31", EncodeDate(2024, 4, 3) + EncodeTime(15, 0, 0, 0), false},
        {"month 45 cut to 5", 2, {}, "45", EncodeDate(2024, 5, 10) + EncodeTime(15, 0, 0, 0), true},
        {"year typed whole", 4, {}, "2031", EncodeDate(2031, 4, 10) + EncodeTime(15, 0, 0, 0), true},
        {"day up", 0, {VK_UP}, "", april10 + 1, true},
        {"month down", 2, {VK_DOWN}, "", EncodeDate(2024, 3, 10) + EncodeTime(15, 0, 0, 0), true},
        {"right then up moves the month",
         0,
         {VK_RIGHT, VK_UP},
         "",
         EncodeDate(2024, 5, 10) + EncodeTime(15, 0, 0, 0),
         true},
        {"separator key moves on", 0, {}, "/9", EncodeDate(2024, 9, 10) + EncodeTime(15, 0, 0, 0), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set before FocusOn, so that 10 April is the value held on entry and the one an invalid
        // exit must bring back.
        spin->SetDateTime(april10);
        other->SetFocus();
        FocusOn(c.token);
        for (WORD key : c.keys)
            Input::Key(key);
        Input::Type(c.typed);
        EXPECT_EQ(spin->GetDateTime(), c.value);
        EXPECT_EQ(spin->GetValid(), c.valid);
        // Samples the background. A TColor keeps red in its low byte, so 0xEEEEFF is red FF with
        // green and blue EE, the pale pink of an invalid value.
        EXPECT_EQ(Rgb(Input::Pixel(spin, 3, 17)), Rgb(c.valid ? clWhite : static_cast<TColor>(0xEEEEFF)));
        // Leaving with parts that form no date restores the value held on entry.
        other->SetFocus();
        EXPECT_TRUE(spin->GetValid());
        EXPECT_EQ(spin->GetDateTime(), c.valid ? c.value : april10);
    }
}

TEST_F(DateTimeSpinTest, StepsStopAtTheLimits) {
    struct Case {
        TDateTime value;
        int token;
        WORD key;
    };
    // Each row stands on a limit and steps outward: the years stop at 2049 and 1899, the days at
    // the ends of June, the months at December and January. A step neither wraps round nor carries
    // into the next part, so 30 June does not become 1 July.
    const Case cases[] = {{EncodeDate(2049, 6, 15), 4, VK_UP},  {EncodeDate(1899, 6, 15), 4, VK_DOWN},
                          {EncodeDate(2024, 6, 1), 0, VK_DOWN}, {EncodeDate(2024, 6, 30), 0, VK_UP},
                          {EncodeDate(2024, 12, 30), 2, VK_UP}, {EncodeDate(2024, 1, 30), 2, VK_DOWN}};
    for (const Case& c : cases) {
        spin->SetDateTime(c.value);
        FocusOn(c.token);
        Input::Key(c.key);
        EXPECT_EQ(spin->GetDateTime(), c.value) << DateToStr(c.value);
    }
}

TEST_F(DateTimeSpinTest, InsertDeleteAndEscape) {
    const TDateTime start = EncodeDate(2024, 1, 2);
    spin->SetDateTime(start);
    FocusOn(0);
    Input::Key(VK_INSERT);
    // An exact comparison works because both times come from the test clock.
    EXPECT_EQ(spin->GetDateTime(), Now());
    Input::Key(VK_DELETE);
    EXPECT_TRUE(spin->GetIsNull());
    // Delete is a toggle: the first press empties the spin and the second brings a value back.
    Input::Key(VK_DELETE);
    EXPECT_FALSE(spin->GetIsNull());
    Input::Key(VK_ESCAPE);
    EXPECT_EQ(spin->GetDateTime(), start);
    // Insert, the two Deletes and Escape give one change each.
    EXPECT_EQ(changes, 4);
    // Entered empty, Escape brings the empty state back, not a date.
    other->SetFocus();
    // Emptied while the focus is on the other edit, so that FocusOn makes the empty state the one
    // held on entry.
    spin->SetIsNull(true);
    FocusOn(0);
    Input::Type("5");
    EXPECT_FALSE(spin->GetIsNull());
    Input::Key(VK_ESCAPE);
    EXPECT_TRUE(spin->GetIsNull());
    // "*" is now.
    Input::Type("*");
    EXPECT_EQ(spin->GetDateTime(), Now());
}

TEST_F(DateTimeSpinTest, ValuesThatAreNoDateMakeItEmpty) {
    const TDateTime start = EncodeDate(2024, 1, 2);
    // 3.0e6 days lies after 31 December 9999, which is day 2958465, and -693594 is the day before
    // 1 January of year 1, so both finite values fall just outside the range of dates.
    for (const TDateTime bad :
         {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
          -std::numeric_limits<double>::infinity(), 3.0e6, -693594.0}) {
        spin->SetDateTime(start);
        spin->SetDateTime(bad);
        EXPECT_TRUE(spin->GetIsNull()) << bad;
        // Being empty is a separate state: the last good date stays underneath, and GetDateTime
        // still returns it.
        EXPECT_EQ(spin->GetDateTime(), start);
    }
}

TEST_F(DateTimeSpinTest, ClicksFindTheNearestTokenAndItsArrows) {
    spin->SetDateTime(EncodeDate(2024, 4, 10));
    const TDTTokenData day = spin->GetToken(0);
    const TDTTokenData month = spin->GetToken(2);
    // The left strip of a token's rectangle belongs to its arrows and the text comes after it, so
    // an offset of 2 hits an arrow and 8 the text.
    EXPECT_EQ(spin->TokenAt(day.Rect.Left + 8, day.Rect.Top + 2), 0);
    // On the separator between them: the nearer edge wins.
    EXPECT_EQ(spin->TokenAt(day.Rect.Right + 1, day.Rect.Top), 0);
    // The 50 lies below the 21-pixel spin: the nearest token is found from x alone. Likewise, 500
    // is past the right edge and gives the last token.
    EXPECT_EQ(spin->TokenAt(month.Rect.Left - 1, 50), 2);
    EXPECT_EQ(spin->TokenAt(500, 5), 4);
    // The result is the direction of the step: 1 for the upper arrow, -1 for the lower one and 0
    // beside them.
    EXPECT_EQ(spin->SpinArrowAt(0, day.Rect.Left + 2, day.Rect.Top), 1);
    EXPECT_EQ(spin->SpinArrowAt(0, day.Rect.Left + 2, day.Rect.Bottom), -1);
    EXPECT_EQ(spin->SpinArrowAt(0, day.Rect.Left + 8, day.Rect.Top), 0);
    // A click on the month's upper arrow focuses it and steps it.
    Input::Click(spin, month.Rect.Left + 2, month.Rect.Top + 1);
    EXPECT_EQ(spin->GetFocusToken(), 2);
    EXPECT_EQ(spin->GetDateTime(), EncodeDate(2024, 5, 10));
    Input::Click(spin, month.Rect.Left + 2, month.Rect.Bottom);
    EXPECT_EQ(spin->GetDateTime(), EncodeDate(2024, 4, 10));
    EXPECT_EQ(changes, 2);
    // A time format has no calendar, and no spinnable token: none is hit.
    spin->SetDTFormat(dtfCustom);
    spin->SetDTCustomFormat("\"text\"");
    EXPECT_EQ(spin->TokenAt(10, 10), -1);
}

TEST_F(DateTimeSpinTest, AnEmptySpinShowsArrowsAndTheFocusButNoText) {
    spin->SetDateTime(EncodeDate(2024, 4, 10));
    FocusOn(0);
    const TDTTokenData day = spin->GetToken(0);
    const int arrowY = (day.Rect.Top + day.Rect.Bottom - 2) / 2;
    EXPECT_EQ(Rgb(Input::Pixel(spin, day.Rect.Left + 2, arrowY)), Rgb(clSilver));
    auto darkPixels = [&](const TDTTokenData& token) {
        int dark = 0;
        // Skips the first 7 columns, where the arrows are, and counts pixels whose red byte is
        // below 0x60 as text.
        for (int y = token.Rect.Top; y < token.Rect.Bottom; ++y)
            for (int x = token.Rect.Left + 7; x < token.Rect.Right; ++x)
                dark += (ColorToRGB(Input::Pixel(spin, x, y)) & 0xFF) < 0x60;
        return dark;
    };
    // Measured on the year because the day has the focus, and its highlight would mix with the
    // text colour.
    EXPECT_GT(darkPixels(spin->GetToken(4)), 0);
    EXPECT_EQ(Rgb(Input::Pixel(spin, day.Rect.Left + 7, day.Rect.Top)), Rgb(clHighlight));
    Input::Key(VK_DELETE);
    EXPECT_EQ(darkPixels(spin->GetToken(4)), 0);
    EXPECT_EQ(Rgb(Input::Pixel(spin, day.Rect.Left + 2, arrowY)), Rgb(clSilver));
    EXPECT_EQ(Rgb(Input::Pixel(spin, day.Rect.Left + 7, day.Rect.Top)), Rgb(clHighlight));
    // The sunken border.
    EXPECT_EQ(Rgb(Input::Pixel(spin, 0, 5)), Rgb(clGray));
    EXPECT_EQ(Rgb(Input::Pixel(spin, 1, 5)), Rgb(clBlack));
    EXPECT_EQ(Rgb(Input::Pixel(spin, 159, 5)), Rgb(clWhite));
    EXPECT_EQ(Rgb(Input::Pixel(spin, 158, 5)), Rgb(clSilver));
}

TEST_F(DateTimeSpinTest, TheCalendarPicksADayAndKeepsTheTime) {
    spin->SetDateTime(EncodeDate(2024, 4, 10) + EncodeTime(9, 15, 0, 0));
    Input::Click(spin->GetCalendarButton(), 5, 5);
    // An assertion that ends the test, because the lines below use the pop-up through this
    // pointer.
    ASSERT_NE(spin->GetPopup(), nullptr);
    EXPECT_TRUE(spin->GetPopup()->GetVisible());
    EXPECT_TRUE(spin->Focused());
    TCalendar3D* calendar = spin->GetCalendar();
    EXPECT_EQ(calendar->GetShownMonth(), 4);
    Input::ProcessMessages();
    // April 2024 begins on a Monday: with Monday first, the 1st is the top-left cell.
    const TRect grid = calendar->GetGridRect();
    const int columnWidth = grid.Width() / 7, rowHeight = grid.Height() / 6;
    // Column 2 of row 1 is 1 + 7 + 2 = 10 April; the extra 3 pixels move the point off the cell's
    // edge. That day is already the value, yet picking it closes the calendar and counts as a
    // change.
    Input::Click(calendar, grid.Left + columnWidth * 2 + 3, grid.Top + rowHeight + 3);
    EXPECT_EQ(spin->GetDateTime(), EncodeDate(2024, 4, 10) + EncodeTime(9, 15, 0, 0));
    EXPECT_FALSE(spin->GetPopup()->GetVisible());
    EXPECT_EQ(changes, 1);
    Input::Click(spin->GetCalendarButton(), 5, 5);
    // Column 3 of the top row is 4 April. The calendar pointer is used again because closing by a
    // pick hides the pop-up and keeps it.
    Input::Click(calendar, grid.Left + columnWidth * 3 + 3, grid.Top + 3);
    EXPECT_EQ(spin->GetDateTime(), EncodeDate(2024, 4, 4) + EncodeTime(9, 15, 0, 0));
    // Clear empties the spin; Cancel only closes.
    Input::Click(spin->GetCalendarButton(), 5, 5);
    Input::Click(calendar->GetButton(calClear), 5, 5);
    EXPECT_TRUE(spin->GetIsNull());
    EXPECT_FALSE(spin->GetPopup()->GetVisible());
    Input::Click(spin->GetCalendarButton(), 5, 5);
    Input::Click(calendar->GetButton(calCancel), 5, 5);
    EXPECT_TRUE(spin->GetIsNull());
    // Two picks and Clear make three; Cancel adds none.
    EXPECT_EQ(changes, 3);
    // A press in the spin closes it, and so does a press on a control that takes no focus.
    Input::Click(spin->GetCalendarButton(), 5, 5);
    Input::Click(spin, 20, 10);
    EXPECT_FALSE(spin->GetPopup()->GetVisible());
    // A speed button takes no focus, so the spin stays focused and the press itself has to close
    // the calendar.
    auto* button = new TqmSpeedButton(form);
    button->SetBounds(300, 10, 25, 25);
    button->SetParent(form);
    Input::Click(spin->GetCalendarButton(), 5, 5);
    Input::Click(button, 5, 5);
    EXPECT_FALSE(spin->GetPopup()->GetVisible());
    EXPECT_TRUE(spin->Focused());
    other->SetFocus();
    Input::ProcessMessages();
    // Leaving the spin drops the pop-up instead of hiding it, so the calendar pointer must not be
    // used after this point.
    EXPECT_EQ(spin->GetPopup(), nullptr);
}

TEST_F(DateTimeSpinTest, TheCalendarOfAModalDialogTakesTheMouse) {
    // The calendar belongs to the dialog that opens it, so the dialog's modality, which keeps the
    // mouse from every other window, lets it through.
    form->Hide();
    spin->SetDateTime(EncodeDate(2024, 4, 10) + EncodeTime(9, 15, 0, 0));
    std::vector<bool> shownAfter;
    // The responder stands in for the user: it runs inside ShowModal, and its return value becomes
    // the modal result. It has to be in scope before that call.
    TModalResponderScope responder([&](TModalRequest&) {
        Input::Click(spin->GetCalendarButton(), 5, 5);
        TCalendar3D* calendar = spin->GetCalendar();
        const TRect grid = calendar->GetGridRect();
        Input::Click(calendar, grid.Left + grid.Width() / 7 * 3 + 3, grid.Top + 3);
        shownAfter.push_back(spin->GetPopup()->GetVisible());
        Input::Click(spin->GetCalendarButton(), 5, 5);
        Input::Click(calendar->GetButton(calCancel), 5, 5);
        shownAfter.push_back(spin->GetPopup()->GetVisible());
        return int(mrOk);
    });
    EXPECT_EQ(form->ShowModal(), mrOk);
    EXPECT_EQ(spin->GetDateTime(), EncodeDate(2024, 4, 4) + EncodeTime(9, 15, 0, 0));
    // Two entries, one after the pick and one after Cancel, also prove that the responder ran to
    // its end.
    EXPECT_EQ(shownAfter, (std::vector<bool>{false, false}));
}

TEST_F(DateTimeSpinTest, LeavingFromInsideTheCalendarsOwnHandlerIsSafe) {
    spin->SetDateTime(EncodeDate(2024, 4, 10));
    // Moves the focus while the click on Today is still being handled, so the spin drops its
    // pop-up while the calendar's own handler is on the call stack.
    spin->OnChange = [this](TObject*) { other->SetFocus(); };
    Input::Click(spin->GetCalendarButton(), 5, 5);
    TCalendar3D* calendar = spin->GetCalendar();
    Input::ProcessMessages();
    Input::Click(calendar->GetButton(calToday), 5, 5);
    EXPECT_EQ(spin->GetDateTime(), Date());
    EXPECT_EQ(spin->GetPopup(), nullptr);
    // Runs what was put off during the click while the form still exists.
    Input::ProcessMessages();
}

TEST_F(DateTimeSpinTest, ThePopupStaysOnTheScreen) {
    const int screenWidth = GetSystemMetrics(SM_CXSCREEN), screenHeight = GetSystemMetrics(SM_CYSCREEN);
    // Puts the form in the bottom right corner, so a calendar opened below the spin would run past
    // the screen's edges.
    form->SetBounds(screenWidth - 200, screenHeight - 100, 200, 100);
    spin->SetBounds(50, 10, 121, 21);
    Input::ProcessMessages();
    spin->ShowCalendar();
    const TRect popup = spin->GetPopup()->GetBoundsRect();
    EXPECT_LE(popup.Right, screenWidth);
    EXPECT_GE(popup.Left, 0);
    // No room below: it opens above the spin.
    EXPECT_LE(popup.Bottom, spin->ClientToScreen(Point(0, 0)).Y);
}

// ---------------------------------------------------------------------------------------------
// The calendar alone

class CalendarTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterResources();
        saved = FormatSettings;
        FormatSettings = DefaultFormatSettings();
    }
    void TearDown() override {
        // A test may free its form itself and set the pointer to null.
        if (form) form->Free();
        Input::ProcessMessages();
        FormatSettings = saved;
    }
    // Builds a calendar on a shown form and logs its events by name and in order. The first day, 0
    // for Monday to 6 for Sunday, is set before the calendar is created.
    TCalendar3D* Make(int firstDay) {
        FormatSettings.FirstDayOfWeek = firstDay;
        form = new TForm(nullptr);
        form->SetBounds(0, 0, 300, 250);
        auto* calendar = new TCalendar3D(form);
        calendar->SetParent(form);
        calendar->OnDateChanged = [this](TObject*) { events.push_back("date"); };
        calendar->OnClear = [this](TObject*) { events.push_back("clear"); };
        calendar->OnCancel = [this](TObject*) { events.push_back("cancel"); };
        form->Show();
        Input::ProcessMessages();
        return calendar;
    }

    Input::TTestClock clock{EncodeDate(2024, 12, 18) + EncodeTime(10, 0, 0, 0)};
    TFormatSettings saved;
    TForm* form = nullptr;
    std::vector<std::string> events;
};

TEST_F(CalendarTest, TheFirstColumnIsTheLocalesFirstDay) {
    struct Case {
        int firstDay; // 0 Monday ... 6 Sunday
        TDateTime month;
    };
    // April 2024 begins on a Monday, September 2024 on a Sunday.
    const Case cases[] = {{0, EncodeDate(2024, 4, 1)}, {6, EncodeDate(2024, 9, 1)}};
    for (const Case& c : cases) {
        TCalendar3D* calendar = Make(c.firstDay);
        // Any day of the month will do; the 15th shows that the grid starts from the month and not
        // from the date.
        calendar->SetDateTime(c.month + 14);
        EXPECT_EQ(calendar->CellDate(0, 0), c.month);
        // The arguments are column, then row: the last of the 42 cells is 5 * 7 + 6 = 41 days
        // after the first, 12 May for April 2024.
        EXPECT_EQ(calendar->CellDate(6, 5), c.month + 41);
        form->Free();
        // Make builds a new form in the next round, and TearDown would free the last one twice
        // without this.
        form = nullptr;
    }
}

TEST_F(CalendarTest, MonthsAndYearsTurnOverAndAnEmptyCalendarShowsToday) {
    TCalendar3D* calendar = Make(0);
    EXPECT_TRUE(calendar->GetIsNull());
    EXPECT_EQ(calendar->GetShownYear(), 2024);
    EXPECT_EQ(calendar->GetShownMonth(), 12);
    // From December 2024 forward is January 2025, and two steps back from there is November 2024,
    // so the year turns both ways.
    Input::Click(calendar->GetButton(calMonthForward), 5, 5);
    EXPECT_EQ(calendar->GetShownYear(), 2025);
    EXPECT_EQ(calendar->GetShownMonth(), 1);
    Input::Click(calendar->GetButton(calMonthBack), 5, 5);
    Input::Click(calendar->GetButton(calMonthBack), 5, 5);
    EXPECT_EQ(calendar->GetShownMonth(), 11);
    Input::Click(calendar->GetButton(calYearBack), 5, 5);
    EXPECT_EQ(calendar->GetShownYear(), 2023);
    Input::Click(calendar->GetButton(calYearForward), 5, 5);
    EXPECT_EQ(calendar->GetShownYear(), 2024);
    // Turning pages changes what is shown, not the value: no event is told and the calendar stays
    // empty.
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(calendar->GetIsNull());
}

TEST_F(CalendarTest, AGreyCellOfTheNextMonthIsPickedAndShown) {
    TCalendar3D* calendar = Make(0);
    calendar->SetDateTime(EncodeDate(2024, 12, 18));
    Input::ProcessMessages();
    const TRect grid = calendar->GetGridRect();
    const int columnWidth = grid.Width() / 7, rowHeight = grid.Height() / 6;
    // December 2024 begins on a Sunday: row 5 holds 30, 31 and 1 to 5 January.
    Input::Move(calendar, grid.Left + columnWidth * 3 + 3, grid.Top + rowHeight * 5 + 3);
    Input::Click(calendar, grid.Left + columnWidth * 3 + 3, grid.Top + rowHeight * 5 + 3);
    EXPECT_EQ(calendar->GetDateTime(), EncodeDate(2025, 1, 2));
    EXPECT_EQ(calendar->GetShownMonth(), 1);
    EXPECT_EQ(events, std::vector<std::string>{"date"});
}

TEST_F(CalendarTest, TodayClearAndCancelTellOneEventEach) {
    TCalendar3D* calendar = Make(0);
    Input::Click(calendar->GetButton(calToday), 5, 5);
    // The clock stands at 10:00, but Today gives the date without the time.
    EXPECT_EQ(calendar->GetDateTime(), EncodeDate(2024, 12, 18));
    EXPECT_FALSE(calendar->GetIsNull());
    Input::Click(calendar->GetButton(calClear), 5, 5);
    EXPECT_TRUE(calendar->GetIsNull());
    Input::Click(calendar->GetButton(calCancel), 5, 5);
    EXPECT_EQ(events, (std::vector<std::string>{"date", "clear", "cancel"}));
}

TEST_F(CalendarTest, ATinyGridHitsNothing) {
    TCalendar3D* calendar = Make(0);
    int column = -1, row = -1;
    // At its normal size the same call finds a cell, so the misses below come from the size alone.
    EXPECT_TRUE(
        calendar->CellAt(calendar->GetGridRect().Left + 1, calendar->GetGridRect().Top + 1, column, row));
    calendar->SetBounds(0, 0, 12, 40);
    Input::ProcessMessages();
    for (int x = 0; x < 12; ++x)
        for (int y = 0; y < 40; ++y)
            EXPECT_FALSE(calendar->CellAt(x, y, column, row));
    Input::Click(calendar, 6, 2); // beside the buttons
    EXPECT_TRUE(events.empty());
}

} // namespace
