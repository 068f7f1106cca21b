// The drop-down calendar: date routines, the 42-day grid, keys, presses on days, arrows, the
// Today and Clear buttons and the month list, driven through the input facade and read back as
// pixels.
#include "EditorFixture.h"
#include "platform/forms/WinApi.h"
#include "platform/graphics/Colors.h"
#include "platform/rtl/Locale.h"
#include "resources/Resources.h"
#include "treelist/InplaceMaskEdit.h"
#include "treelist/qmGrDate.h"

namespace {

TDateTime D(int year, int month, int day) {
    return EncodeDate(year, month, day);
}

class CalendarTest : public EditorTest<TqmInplaceMaskEdit> {
protected:
    static void SetUpTestSuite() { RegisterResources(); }
    void SetUp() override {
        EditorTest::SetUp();
        Open();
        popup = new TqmGridDatePopup(editor);
        popup->SetEditor(editor);
        popup->SetPopupMode(true);
        popup->OnDateClick = [this](TObject*) { clicks.push_back(popup->GetSelStart()); };
    }
    void Show(TDateTime date) {
        const TPoint corner = editor->ClientToScreen(Point(0, editor->GetHeight()));
        popup->SetBounds(corner.X, corner.Y, popup->GetWidth(), popup->GetHeight());
        popup->SetFirstDate(date);
        popup->SetSelected(date);
        popup->ShowPopup();
        Input::ProcessMessages();
    }
    bool Showing() { return popup->HandleAllocated() && IsWindowVisible(popup->GetHandle()); }
    TPoint CentreOf(const TRect& rect) {
        return Point((rect.Left + rect.Right) / 2, (rect.Top + rect.Bottom) / 2);
    }
    // The centre of the cell showing a date of the grid.
    TPoint CellOf(TDateTime date) {
        const int index = static_cast<int>(date - popup->GetFirstDate());
        return CentreOf(popup->GetDayRect(index / 7, index % 7));
    }
    void Click(const TPoint& point) {
        Input::Press(popup, point.X, point.Y);
        Input::Release(popup, point.X, point.Y);
    }

    TFormatSettingsScope settings{DefaultFormatSettings()};
    TqmGridDatePopup* popup = nullptr;
    std::vector<TDateTime> clicks;
};

} // namespace

TEST(CalendarRoutines, MonthsDaysAndWholeDays) {
    struct Case {
        int year, month, delta, wantYear, wantMonth;
    };
    const Case months[] = {{2026, 1, -1, 2025, 12},
                           {2026, 12, 1, 2027, 1},
                           {2026, 3, -13, 2025, 2},
                           {2026, 11, 14, 2028, 1},
                           {2026, 5, 0, 2026, 5}};
    for (const Case& c : months) {
        SCOPED_TRACE(std::to_string(c.month) + " + " + std::to_string(c.delta));
        int year = c.year, month = c.month;
        ChangeMonth(year, month, c.delta);
        EXPECT_EQ(year, c.wantYear);
        EXPECT_EQ(month, c.wantMonth);
    }
    EXPECT_EQ(CheckDay(2026, 2, 31), 28);
    EXPECT_EQ(CheckDay(2024, 2, 30), 29);
    EXPECT_EQ(CheckDay(2026, 4, 0), 1);
    EXPECT_EQ(DatePart(D(2026, 3, 9), dpMonth), 3);
    EXPECT_EQ(DatePart(D(2026, 3, 9), 4), -1);
    // A value a hair below a whole day is that day; a time of day is cut off, also before 1899.
    EXPECT_EQ(GetDateOnly(46000.0 - 1e-12), 46000.0);
    EXPECT_EQ(GetDateOnly(46000.75), 46000.0);
    EXPECT_EQ(GetDateOnly(-3.0 + 1e-12), -3.0);
    EXPECT_NEAR(GetTimeOnly(46000.75), 0.75, 1e-9);
}

TEST_F(CalendarTest, TheGridStartsAWholeWeekEarlyWhenTheMonthStartsTheWeek) {
    // February 2026 starts on a Sunday, the first day of the week here; March 2026 on a Sunday too,
    // April 2026 on a Wednesday.
    struct Case {
        TDateTime month, firstCell;
    };
    const Case cases[] = {{D(2026, 2, 10), D(2026, 1, 25)}, {D(2026, 4, 20), D(2026, 3, 29)}};
    for (const Case& c : cases) {
        popup->SetFirstDate(c.month);
        EXPECT_EQ(popup->GetFirstDate(), c.firstCell);
        EXPECT_EQ(popup->GetLastDate(), c.firstCell + 41);
    }
    Show(D(2026, 2, 10));
    EXPECT_EQ(popup->DateAtPos(CellOf(D(2026, 1, 25))), D(2026, 1, 25));
    EXPECT_EQ(popup->DateAtPos(CentreOf(popup->GetHeaderRect())), NullDate);
    EXPECT_EQ(popup->DateAtPos(CentreOf(popup->GetTodayButtonRect())), NullDate);
    // The selected day is drawn in the button face when flat, highlighted when not.
    const TRect selected = popup->GetDayRect(2, 2); // 10 February
    EXPECT_EQ(Input::Pixel(popup, selected.Left + 2, selected.Top + 2), ColorToRGB(clBtnFace));
    const int flatWidth = popup->GetWidth();
    popup->SetFlat(false);
    EXPECT_EQ(popup->GetWidth(), flatWidth + 2);
    const TRect raised = popup->GetDayRect(2, 2);
    EXPECT_EQ(Input::Pixel(popup, raised.Left + 2, raised.Top + 2), ColorToRGB(clHighlight));
}

TEST_F(CalendarTest, HidingBothButtonsDropsTheButtonsArea) {
    const int withButtons = popup->GetHeight();
    popup->SetShowToday(false);
    EXPECT_EQ(popup->GetHeight(), withButtons);
    popup->SetShowClear(false);
    EXPECT_EQ(popup->GetHeight(), withButtons - popup->GetButtonsAreaHeight());
}

TEST_F(CalendarTest, KeysMoveTheSelectedDay) {
    struct Case {
        TDateTime from;
        WORD key;
        TShiftState shift;
        TDateTime to;
    };
    const Case cases[] = {
        {D(2026, 1, 31), VK_NEXT, {}, D(2026, 2, 28)},
        {D(2024, 1, 31), VK_NEXT, {}, D(2024, 2, 29)},
        {D(2026, 3, 31), VK_PRIOR, {}, D(2026, 2, 28)},
        {D(2026, 1, 1), VK_LEFT, {}, D(2025, 12, 31)},
        {D(2026, 2, 10), VK_DOWN, {}, D(2026, 2, 17)},
        {D(2026, 2, 10), VK_UP, {}, D(2026, 2, 3)},
        {D(2026, 2, 11), VK_HOME, {}, D(2026, 2, 8)},
        {D(2026, 2, 11), VK_END, {}, D(2026, 2, 14)},
        {D(2026, 2, 11), VK_HOME, {ssCtrl}, D(2026, 2, 1)},
        {D(2026, 2, 11), VK_END, {ssCtrl}, D(2026, 2, 28)},
    };
    Show(D(2026, 2, 10));
    popup->SetFocus();
    for (const Case& c : cases) {
        SCOPED_TRACE(DateToStr(c.from) + " key " + std::to_string(c.key));
        popup->SetSelected(c.from);
        Input::Key(c.key, c.shift);
        EXPECT_EQ(popup->GetSelStart(), c.to);
        EXPECT_EQ(popup->GetSelFinish(), c.to);
        // The shown month follows the selection.
        EXPECT_LE(popup->GetFirstDate(), c.to);
        EXPECT_GE(popup->GetLastDate(), c.to);
    }
    EXPECT_TRUE(clicks.empty());
    Input::Key(VK_RETURN);
    EXPECT_FALSE(Showing());
    EXPECT_EQ(clicks, std::vector<TDateTime>{D(2026, 2, 28)});
}

TEST_F(CalendarTest, EscapeF4AndAltArrowsCloseWithoutAClick) {
    for (const std::pair<WORD, TShiftState>& key :
         {std::pair<WORD, TShiftState>{VK_ESCAPE, {}}, {VK_F4, {}}, {VK_DOWN, {ssAlt}}, {VK_UP, {ssAlt}}}) {
        Show(D(2026, 2, 10));
        popup->SetFocus();
        Input::Key(key.first, key.second);
        EXPECT_FALSE(Showing()) << key.first;
    }
    EXPECT_TRUE(clicks.empty());
    EXPECT_EQ(popup->GetSelStart(), D(2026, 2, 10));
}

TEST_F(CalendarTest, APressOnADaySelectsItAndTheReleaseClosesWithAClick) {
    Show(D(2026, 2, 10));
    const TPoint from = CellOf(D(2026, 2, 12));
    Input::Press(popup, from.X, from.Y);
    EXPECT_EQ(popup->GetSelStart(), D(2026, 2, 12));
    // Dragging moves the one selected day; outside the calendar it returns to where it was.
    const TPoint to = CellOf(D(2026, 2, 19));
    Input::Move(popup, to.X, to.Y);
    EXPECT_EQ(popup->GetSelStart(), D(2026, 2, 19));
    Input::Move(popup, -20, to.Y);
    EXPECT_EQ(popup->GetSelStart(), D(2026, 2, 10));
    Input::Move(popup, to.X, to.Y);
    Input::Release(popup, to.X, to.Y);
    EXPECT_FALSE(Showing());
    EXPECT_EQ(clicks, std::vector<TDateTime>{D(2026, 2, 19)});
}

TEST_F(CalendarTest, ArrowsScrollTheMonthAndRepeatWhileHeld) {
    Show(D(2026, 2, 10));
    const TPoint right = CentreOf(popup->GetRightArrowRect());
    Input::Press(popup, right.X, right.Y);
    // The press on the arrow keeps the selected day.
    EXPECT_EQ(popup->GetSelStart(), D(2026, 2, 10));
    EXPECT_EQ(DatePart(popup->GetFirstDate() + 7, dpMonth), 3);
    clock.Advance(170);
    EXPECT_EQ(DatePart(popup->GetFirstDate() + 7, dpMonth), 4);
    // Off the arrow the timer ticks without moving.
    Input::Move(popup, right.X, right.Y + 40);
    clock.Advance(340);
    EXPECT_EQ(DatePart(popup->GetFirstDate() + 7, dpMonth), 4);
    Input::Release(popup, right.X, right.Y + 40);
    EXPECT_FALSE(popup->GetArrowTimerActive());
    EXPECT_TRUE(Showing());
    EXPECT_TRUE(clicks.empty());
    EXPECT_EQ(popup->GetSelStart(), D(2026, 2, 10));
}

TEST_F(CalendarTest, AMonthPickedFromTheListIsShownAndTheCalendarStaysOpen) {
    Show(D(2026, 2, 10));
    const TRect header = popup->GetHeaderRect();
    const TPoint caption = CentreOf(header);
    Input::Press(popup, caption.X, caption.Y);
    EXPECT_EQ(popup->GetSelStart(), D(2026, 2, 10)); // a header press keeps the date
    TAMonthListBox* list = popup->GetMonthList();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetTopDate(), D(2025, 11, 1)); // the shown month in the middle row
    // Above the list it scrolls one month per 500 ms; further away, faster.
    const TPoint listTop = list->ClientToScreen(Point(5, 0));
    TPoint above = popup->ScreenToClient(Point(listTop.X, listTop.Y - 5));
    Input::Move(popup, above.X, above.Y);
    EXPECT_EQ(list->GetSelectedRow(), -1);
    clock.Advance(500);
    EXPECT_EQ(list->GetTopDate(), D(2025, 10, 1));
    above = popup->ScreenToClient(Point(listTop.X, listTop.Y - 40));
    Input::Move(popup, above.X, above.Y);
    clock.Advance(200);
    EXPECT_EQ(list->GetTopDate(), D(2025, 6, 1));
    // Back inside, the scrolling stops and the row under the pointer is chosen.
    const TPoint row =
        popup->ScreenToClient(list->ClientToScreen(Point(10, 1 + list->GetRowHeight() * 2 + 2)));
    Input::Move(popup, row.X, row.Y);
    EXPECT_EQ(list->GetSelectedRow(), 2);
    EXPECT_EQ(list->GetTimerId(), 0);
    clock.Advance(1000);
    EXPECT_EQ(list->GetTopDate(), D(2025, 6, 1));
    const TColor selectedRow = Input::Pixel(list, 3, 1 + list->GetRowHeight() * 2 + 1);
    EXPECT_EQ(selectedRow, ColorToRGB(clWindowText));
    Input::Release(popup, row.X, row.Y);
    EXPECT_EQ(popup->GetMonthList(), nullptr);
    EXPECT_TRUE(Showing());
    EXPECT_TRUE(clicks.empty());
    EXPECT_EQ(DatePart(popup->GetFirstDate() + 7, dpMonth), 8);
    EXPECT_EQ(popup->GetSelStart(), D(2026, 2, 10));
}

TEST_F(CalendarTest, TodayAndClearButtons) {
    Show(D(2026, 2, 10));
    Click(CentreOf(popup->GetTodayButtonRect()));
    EXPECT_FALSE(Showing());
    EXPECT_EQ(clicks, std::vector<TDateTime>{Date()});
    // Today's cell carries a maroon frame.
    Show(Date());
    const TPoint today = CellOf(Date());
    const int index = static_cast<int>(Date() - popup->GetFirstDate());
    const TRect cell = popup->GetDayRect(index / 7, index % 7);
    EXPECT_EQ(Input::Pixel(popup, cell.Left, today.Y), TColor(128));
    Click(CentreOf(popup->GetClearButtonRect()));
    EXPECT_EQ(clicks.back(), NullDate);
    EXPECT_EQ(popup->GetSelStart(), NullDate);
    // A button released away from itself does not act, but the release inside still closes
    // (a second press this soon would be a double click, which closes without a click).
    clock.Advance(1000);
    Show(D(2026, 2, 10));
    const TPoint clear = CentreOf(popup->GetClearButtonRect());
    Input::Press(popup, clear.X, clear.Y);
    const TPoint away = CellOf(D(2026, 2, 12));
    Input::Move(popup, away.X, away.Y);
    Input::Release(popup, away.X, away.Y);
    EXPECT_EQ(clicks.back(), D(2026, 2, 10));
}
