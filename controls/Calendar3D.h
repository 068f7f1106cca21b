// The month calendar of the date and time spin edit's pop-up: one month as six weeks, buttons
// for the previous and next month and year, and Today, Clear and Cancel. It never takes the
// focus; every outcome is an event.
#pragma once

#include "platform/forms/ExtCtrls.h"
#include "platform/rtl/Types.h"

class TqmSpeedButton;

// A date-time the controls can hold: from year 1 to year 9999, neither NaN nor infinite.
// Anything else counts as empty.
bool IsValidDateTime(TDateTime value);

enum TCalendarButton {
    calYearBack,
    calMonthBack,
    calMonthForward,
    calYearForward,
    calToday,
    calClear,
    calCancel
};

class TCalendar3D : public TCustomPanel {
    TL_CLASS(TCalendar3D, TCustomPanel)
    explicit TCalendar3D(TComponent* owner);

    TDateTime GetDateTime() const { return dateTime_; }
    void SetDateTime(TDateTime value);
    bool GetIsNull() const { return isNull_; }
    void SetIsNull(bool value);
    // 1 = Monday ... 7 = Sunday, from the locale when the calendar was made.
    int GetFirstDayOfWeek() const { return firstDayOfWeek_; }
    unsigned short GetShownYear() const { return year_; }
    unsigned short GetShownMonth() const { return month_; }
    TqmSpeedButton* GetButton(TCalendarButton which) const { return buttons_[which]; }
    // The day grid of the last paint (empty before it).
    const TRect& GetGridRect() const { return gridRect_; }

    void PriorYear();
    void NextYear();
    void PriorMonth();
    void NextMonth();
    // The date in column (0..6) and row (0..5) of the shown month.
    TDateTime CellDate(int column, int row) const;
    // The cell under a client point; false for none (also while the grid is too small for cells).
    bool CellAt(int x, int y, int& column, int& row) const;

    TNotifyEvent OnCancel;
    TNotifyEvent OnClear;
    TNotifyEvent OnDateChanged;

protected:
    void Paint() override;
    void Resize() override;
    void MouseMove(TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
    virtual void DoCancel();
    virtual void DoClear();
    virtual void DoDateChanged();

private:
    TRect InnerRect();
    void LayoutButtons();
    void ShowMonth(int year, int month, int day);
    TRect CellRect(int column, int row) const;

    TDateTime dateTime_ = 0;
    bool isNull_ = true;
    unsigned short year_ = 0, month_ = 0, day_ = 0;
    int firstDayOfWeek_ = 7;
    TRect layoutRect_ = Rect(-1, -1, -1, -1);
    TRect gridRect_;
    int rowHeight_ = 0;
    TRect hoverRect_ = Rect(-1, -1, -1, -1);
    TqmSpeedButton* buttons_[7] = {};
};
