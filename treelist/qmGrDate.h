// The month calendar the date in-place editor drops down: date routines, the calendar base, the
// drop-down calendar with its Today and Clear buttons, and the scrolling month list its header
// opens. A missing date is NullDate, never 0.
#pragma once

#include "platform/rtl/DateTime.h"
#include "treelist/InplaceEdit.h"

#include <string>

inline constexpr TDateTime NullDate = -700000;

enum : int { dpYear = 1, dpMonth = 2, dpDay = 3 };

int DaysPerMonth(int year, int month);
// Day clamped into the month: 1 below 1, the month's last day beyond it.
int CheckDay(int year, int month, int day);
void ChangeMonth(int& year, int& month, int delta);
void PrevMonth(int& year, int& month);
void NextMonth(int& year, int& month);
// Year, month or day of a date (dpYear, dpMonth, dpDay); -1 for any other kind.
int DatePart(TDateTime date, int kind);
// The day of a date; a value a hair below a whole day counts as that day.
TDateTime GetDateOnly(TDateTime date);
TDateTime GetTimeOnly(TDateTime date);
// The column of a date in the calendar's week rows (0 = the locale's first day of the week).
int WeekColumn(TDateTime date);

class TCustomqmCalendar;

// Seven months, one per row, that the calendar's header opens; the calendar keeps the mouse and
// hands the pointer on, the list scrolls while the pointer is above or below it.
class TAMonthListBox : public TCustomControl {
    TL_CLASS(TAMonthListBox, TCustomControl)
    TAMonthListBox(TCustomqmCalendar* calendar, int rowHeight, int columnWidth);
    ~TAMonthListBox() override;

    int GetRowHeight() const { return rowHeight_; }
    int GetSelectedRow() const { return selectedRow_; }
    TDateTime GetTopDate() const { return topDate_; }
    void SetTopDate(TDateTime value);
    // 0 while the list does not scroll, else the timer of its speed and direction.
    int GetTimerId() const { return timerActive_ ? timerId_ : 0; }
    // The pointer, in the list's client coordinates, while the calendar's button is held.
    void PointerMoved(const TPoint& point);
    // The first day of the selected row's month; NullDate with no row selected.
    TDateTime SelectedMonth() const;

protected:
    void CreateParams(TCreateParams& params) override;
    void Paint() override;
    void Dispatch(TMessage& message) override;

private:
    void SetSelectedRow(int row);
    void StartScrolling(int timerId);
    void StopScrolling();

    int rowHeight_ = 0;
    int selectedRow_ = -1;
    bool timerActive_ = false;
    int timerId_ = 0;
    TDateTime topDate_ = NullDate;
};

// The calendar base: a selection from an anchor to a finish date, the first date shown, and the
// date click the date editor listens to.
class TCustomqmCalendar : public TqmInplacePopupControl {
    TL_CLASS(TCustomqmCalendar, TqmInplacePopupControl)
    explicit TCustomqmCalendar(TComponent* owner);

    bool GetFlat() const { return flat_; }
    void SetFlat(bool value);
    TDateTime GetSaveSelStart() const { return saveSelStart_; }

    virtual TDateTime GetFirstDate() { return firstDate_; }
    virtual TDateTime GetLastDate() { return GetMonthEnd(); }
    virtual TDateTime GetMonthEnd() = 0;
    // The smaller end of the selection (the anchor while there is no finish).
    virtual TDateTime GetSelStart();
    virtual TDateTime GetSelFinish();
    virtual void SetFirstDate(TDateTime date);
    virtual void SetSelected(TDateTime date);
    virtual void SetSelFinish(TDateTime date);
    // Keeps the selection's anchor shown, scrolling as little as possible.
    virtual void CheckFirstDate() = 0;
    // The day under a client point; NullDate elsewhere.
    virtual TDateTime DateAtPos(const TPoint& point) = 0;

    TNotifyEvent OnDateClick;

protected:
    void CreateParams(TCreateParams& params) override;
    void CreateWnd() override;
    void DoDateClick();

    TDateTime saveSelStart_ = NullDate;
    TDateTime firstDate_;
    TDateTime selAnchor_;
    TDateTime selFinish_;

private:
    bool flat_ = true;
};

// The drop-down month calendar of the date editor: one month, day names, a 6 x 7 day grid and
// the Today and Clear buttons. The selection is always one day.
class TqmGridDatePopup : public TCustomqmCalendar {
    TL_CLASS(TqmGridDatePopup, TCustomqmCalendar)
    explicit TqmGridDatePopup(TComponent* owner);
    ~TqmGridDatePopup() override;

    bool GetShowToday() const { return showToday_; }
    void SetShowToday(bool value);
    bool GetShowClear() const { return showClear_; }
    void SetShowClear(bool value);
    TAMonthListBox* GetMonthList() const { return monthList_; }
    bool GetArrowTimerActive() const { return arrowTimer_ != 0; }

    // Metrics (pixels), from the font.
    int GetColWidth() const { return colWidth_; }
    int GetSideMargin() const { return sideMargin_; }
    int GetRowHeight() const { return rowHeight_; }
    int GetHeaderHeight() const { return headerHeight_; }
    int GetDayNamesHeight() const { return dayNamesHeight_; }
    int GetButtonsAreaHeight() const { return buttonsAreaHeight_; }
    // The frame drawn around the content, on every side.
    int GetFrameWidth() const;
    // Rectangles of the content, in client coordinates.
    TRect GetHeaderRect() const;
    TRect GetLeftArrowRect() const;
    TRect GetRightArrowRect() const;
    TRect GetDayRect(int row, int column) const;
    TRect GetTodayButtonRect() const;
    TRect GetClearButtonRect() const;

    TDateTime GetFirstDate() override;
    TDateTime GetLastDate() override;
    TDateTime GetMonthEnd() override;
    void SetFirstDate(TDateTime date) override;
    void SetSelFinish(TDateTime date) override;
    void CheckFirstDate() override;
    TDateTime DateAtPos(const TPoint& point) override;
    void ClosePopup() override;

protected:
    void CreateParams(TCreateParams& params) override;
    void Paint() override;
    void FontChanged() override;
    void Dispatch(TMessage& message) override;
    void KeyDown(WORD& key, TShiftState shift) override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseMove(TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;

private:
    void RecalcMetrics();
    void UpdateSize();
    bool HasButtons() const { return showToday_ || showClear_; }
    TRect ContentRect() const;
    TRect ButtonsAreaRect() const;
    void PaintHeader(TCanvas& canvas);
    void PaintDays(TCanvas& canvas);
    void PaintButton(TCanvas& canvas, const TRect& rect, const std::string& caption, bool down);
    void ShowMonth(int delta);
    void OpenMonthList();
    void FreeMonthList();
    void StopArrowTimer();
    void MoveSelection(TDateTime date);

    int colWidth_ = 0, sideMargin_ = 0, rowHeight_ = 0, headerHeight_ = 0, dayNamesHeight_ = 0;
    int todayWidth_ = 0, clearWidth_ = 0, buttonsGap_ = 0, buttonHeight_ = 0, buttonsAreaHeight_ = 0;
    TAMonthListBox* monthList_ = nullptr;
    int arrowTimer_ = 0;
    int arrowDelta_ = 0;
    bool todayTracking_ = false, todayDown_ = false, clearTracking_ = false, clearDown_ = false;
    bool showToday_ = true, showClear_ = true;
    bool doubleClickPress_ = false;
};
