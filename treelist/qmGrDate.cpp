// The drop-down month calendar of the date in-place editor. All geometry is in client
// coordinates inside a frame the calendar draws itself (the layer's windows have no non-client
// frames). A press selects a day only when it hits one: the header, the arrows and the buttons
// never select the null date.
#include "treelist/qmGrDate.h"

#include "platform/forms/Forms.h"
#include "platform/forms/Resources.h"
#include "platform/forms/WinApi.h"
#include "platform/graphics/Graphics.h"
#include "platform/rtl/Locale.h"
#include "platform/rtl/Math.h"
#include "platform/rtl/Strings.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int STodayCaption = 38903; // "Today"
constexpr int SClearCaption = 38904; // "Clear"
constexpr TColor TodayFrameColor = 128;
constexpr UINT_PTR ArrowTimerId = 1;
// Milliseconds between month steps while a header arrow is held; MouseDown passes it to SetTimer.
constexpr UINT ArrowRepeat = 170;

// The first day of the week with Sunday = 0, as the locale gave it when the module started.
const int FirstDay = [] {
    // The setting counts from Monday = 0, so Sunday arrives as 6 and becomes 0, while Monday
    // arrives as 0 and becomes 1.
    const int monday0 = FormatSettings.FirstDayOfWeek;
    return monday0 + 1 == 7 ? 0 : monday0 + 1;
}();

TDateTime FirstOfMonth(TDateTime date) {
    unsigned short year, month, day;
    DecodeDate(date, year, month, day);
    return EncodeDate(year, month, 1);
}

std::string MonthCaption(TDateTime date) {
    unsigned short year, month, day;
    DecodeDate(date, year, month, day);
    return LongMonthNames[month - 1] + " " + IntToStr(year);
}

// Text metrics of a font without a window.
struct TFontMetrics {
    int zeroWidth = 0, textHeight = 0, todayWidth = 0, clearWidth = 0;
};
// Measures on the canvas of a one-pixel bitmap, so the popup's constructor can size itself before
// it has a window handle.
TFontMetrics MeasureFont(TFont* font) {
    TBitmap measure;
    measure.SetSize(1, 1);
    TCanvas* canvas = measure.GetCanvas();
    canvas->GetFont()->Assign(font);
    TFontMetrics metrics;
    metrics.zeroWidth = canvas->TextWidth("0");
    metrics.textHeight = canvas->TextHeight("0");
    metrics.todayWidth = canvas->TextWidth(LoadStr(STodayCaption));
    metrics.clearWidth = canvas->TextWidth(LoadStr(SClearCaption));
    return metrics;
}

// Sets the style back to solid as well as the colour, because the painting code switches the same
// brush to bsClear before it draws text.
void FillSolid(TCanvas& canvas, const TRect& rect, TColor color) {
    canvas.GetBrush()->SetStyle(bsSolid);
    canvas.GetBrush()->SetColor(color);
    canvas.FillRect(rect);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Date routines

int DaysPerMonth(int year, int month) {
    return DaysInAMonth(year, month);
}

int CheckDay(int year, int month, int day) {
    if (day <= 0) return 1;
    return std::min(day, DaysPerMonth(year, month));
}

// Expects month in 1..12. Division truncates toward zero and the remainder keeps the sign of
// delta, so month lands between -10 and 23 and one correction by 12 is enough. February 2024 with
// delta -14 gives year 2023, month 0, which becomes December 2022.
void ChangeMonth(int& year, int& month, int delta) {
    year += delta / 12;
    month += delta % 12;
    if (month < 1) {
        month += 12;
        --year;
    } else if (month > 12) {
        month -= 12;
        ++year;
    }
}

void PrevMonth(int& year, int& month) {
    ChangeMonth(year, month, -1);
}

void NextMonth(int& year, int& month) {
    ChangeMonth(year, month, 1);
}

int DatePart(TDateTime date, int kind) {
    unsigned short year, month, day;
    DecodeDate(date, year, month, day);
    switch (kind) {
    case dpYear:
        return year;
    case dpMonth:
        return month;
    case dpDay:
        return day;
    default:
        return -1;
    }
}

TDateTime GetDateOnly(TDateTime date) {
    const double sign = date > 0 ? 1 : date < 0 ? -1 : 0;
    return Int(date + sign * 1e-11);
}

// Goes through whole hours, minutes, seconds and milliseconds, so the result has no day part and
// nothing finer than a millisecond.
TDateTime GetTimeOnly(TDateTime date) {
    unsigned short hour, minute, second, millisecond;
    DecodeTime(date, hour, minute, second, millisecond);
    return EncodeTime(hour, minute, second, millisecond);
}

// DayOfWeek gives 1 for Sunday. With Monday as first day (FirstDay = 1) a Monday gives 2 - 1 - 1 =
// 0, and a Sunday gives -1, which wraps to column 6.
int WeekColumn(TDateTime date) {
    const int column = DayOfWeek(date) - FirstDay - 1;
    return column < 0 ? column + 7 : column;
}

// ---------------------------------------------------------------------------------------------
// The month list

TAMonthListBox::TAMonthListBox(TCustomqmCalendar* calendar, int rowHeight, int columnWidth)
    : TCustomControl(calendar), rowHeight_(rowHeight) {
    SetVisible(false);
    GetFont()->Assign(calendar->GetFont());
    // Seven rows plus a one-pixel border on each side; PointerMoved and Paint rely on that border
    // and on the count of seven. A row height of 16 gives 114 pixels.
    SetBounds(0, 0, 2 + 6 * columnWidth, 2 + 7 * rowHeight);
}

TAMonthListBox::~TAMonthListBox() {
    StopScrolling();
}

void TAMonthListBox::CreateParams(TCreateParams& params) {
    TCustomControl::CreateParams(params);
    // Replaces the inherited style instead of adding to it, so the list is a top-level popup that
    // may reach beyond the calendar. WS_EX_NOACTIVATE below keeps the activation where it was when
    // the list appears.
    params.Style = WS_POPUP | WS_BORDER;
    params.ExStyle |= WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE;
    params.WindowClassStyle |= CS_SAVEBITS;
}

void TAMonthListBox::SetTopDate(TDateTime value) {
    if (value == topDate_) return;
    topDate_ = value;
    Invalidate();
}

void TAMonthListBox::SetSelectedRow(int row) {
    if (row == selectedRow_) return;
    selectedRow_ = row;
    Invalidate();
}

// The rows are not stored: row n is n months after topDate_. The result is a first of the month
// only because OpenMonthList passes a top date derived from firstDate_.
TDateTime TAMonthListBox::SelectedMonth() const {
    if (selectedRow_ < 0 || topDate_ == NullDate) return NullDate;
    return IncMonth(topDate_, selectedRow_);
}

void TAMonthListBox::StartScrolling(int timerId) {
    // Each pointer move outside the list comes through here. Restarting a timer that already has
    // the right id would reset its interval, and a steadily moving pointer could then hold off the
    // scrolling.
    if (timerActive_ && timerId_ == timerId) return;
    StopScrolling();
    static constexpr UINT Speeds[] = {500, 250, 100, 50};
    timerId_ = timerId;
    timerActive_ = true;
    // Ids come in pairs, one per direction, that share a speed: 1 and 2 give 500 ms, 3 and 4 give
    // 250 ms, 7 and 8 give 50 ms. An id outside 1..8 would index past the table.
    SetTimer(GetHandle(), static_cast<UINT_PTR>(timerId), Speeds[(timerId - 1) / 2]);
}

void TAMonthListBox::StopScrolling() {
    if (!timerActive_) return;
    // The timer belongs to the window, so without a handle there is nothing to kill and only the
    // flag needs clearing.
    if (HandleAllocated()) KillTimer(GetHandle(), static_cast<UINT_PTR>(timerId_));
    timerActive_ = false;
}

void TAMonthListBox::PointerMoved(const TPoint& point) {
    const int height = GetClientHeight();
    if (PtInRect(GetClientRect(), point)) {
        StopScrolling();
        // The 1 is the top border. The clamp gives the border lines to the nearest row: with
        // 16-pixel rows, Y = 113 yields 112 / 16 = 7 and is taken as row 6.
        SetSelectedRow(std::clamp((point.Y - 1) / rowHeight_, 0, 6));
        return;
    }
    // Outside the list no row is selected, so releasing the button there makes SelectedMonth
    // return NullDate and the shown month stays.
    SetSelectedRow(-1);
    // Beside the list, level with its rows, scrolling stops. Above or below it only the vertical
    // distance counts, however far to the side the pointer is.
    if (point.Y >= 0 && point.Y < height) {
        StopScrolling();
        return;
    }
    // 12-pixel steps beyond the edge choose the speed; odd ids scroll up, even ones down.
    const int distance = point.Y < 0 ? -point.Y : point.Y - height + 1;
    // The first pixel outside has distance 1, so 1 to 12 give step 1 and 37 or more give step 4.
    // Thirty pixels above the list give step 3, hence id 5 and a tick every 100 ms.
    const int step = std::min((distance - 1) / 12 + 1, 4);
    StartScrolling(step * 2 - (point.Y < 0 ? 1 : 0));
}

void TAMonthListBox::Dispatch(TMessage& message) {
    // The id is compared too, so a tick still queued from a timer that was stopped or replaced
    // does not move the list.
    if (message.Msg == WM_TIMER && timerActive_ && static_cast<int>(message.WParam) == timerId_) {
        SetTopDate(IncMonth(topDate_, timerId_ % 2 == 1 ? -1 : 1));
        return;
    }
    TCustomControl::Dispatch(message);
}

void TAMonthListBox::Paint() {
    TCanvas& canvas = *GetCanvas();
    const TRect client = GetClientRect();
    canvas.GetBrush()->SetColor(clWindowText);
    canvas.FrameRect(client);
    canvas.GetFont()->Assign(GetFont());
    for (int row = 0; row < 7; ++row) {
        const TRect rect = Rect(1, 1 + row * rowHeight_, client.Right - 1, 1 + (row + 1) * rowHeight_);
        const bool selected = row == selectedRow_;
        FillSolid(canvas, rect, selected ? clWindowText : clWindow);
        // Without a top date the rows are filled but stay blank, since month arithmetic on
        // NullDate would give meaningless captions.
        if (topDate_ == NullDate) continue;
        canvas.GetFont()->SetColor(selected ? clWindow : clWindowText);
        canvas.GetBrush()->SetStyle(bsClear);
        TRect textRect = rect;
        DrawText(canvas.GetHandle(), MonthCaption(IncMonth(topDate_, row)), textRect,
                 DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
}

// ---------------------------------------------------------------------------------------------
// The calendar base

TCustomqmCalendar::TCustomqmCalendar(TComponent* owner)
    : TqmInplacePopupControl(owner), firstDate_(Date()), selAnchor_(Date()), selFinish_(Date()) {
    // Double clicks have to be enabled for ssDouble to reach MouseDown, which treats such a press
    // differently.
    SetControlStyle(GetControlStyle() + csDoubleClicks);
}

void TCustomqmCalendar::SetFlat(bool value) {
    if (value == flat_) return;
    flat_ = value;
    // The extended window style depends on flat_ and is read only when the window is created. The
    // header height and the frame width depend on it too, hence the FontChanged call, which
    // measures and sizes again.
    if (HandleAllocated()) RecreateWnd();
    FontChanged();
}

void TCustomqmCalendar::CreateParams(TCreateParams& params) {
    TqmInplacePopupControl::CreateParams(params);
    params.Style |= WS_CLIPCHILDREN;
}

void TCustomqmCalendar::CreateWnd() {
    TqmInplacePopupControl::CreateWnd();
    Perform(CM_FONTCHANGED);
}

TDateTime TCustomqmCalendar::GetSelStart() {
    // NullDate is smaller than any real date, so std::min would return it in place of the anchor.
    // GetSelFinish needs no such test, because std::max drops NullDate by itself.
    if (selFinish_ == NullDate) return selAnchor_;
    return std::min(selAnchor_, selFinish_);
}

TDateTime TCustomqmCalendar::GetSelFinish() {
    return std::max(selAnchor_, selFinish_);
}

void TCustomqmCalendar::SetFirstDate(TDateTime date) {
    firstDate_ = date;
    Invalidate();
}

// Clearing selFinish_ first makes SetSelFinish see a change even when the same date is selected
// again, so it scrolls the date into view and repaints. For NullDate itself SetSelFinish returns
// at once, without a repaint.
void TCustomqmCalendar::SetSelected(TDateTime date) {
    selAnchor_ = date;
    selFinish_ = NullDate;
    SetSelFinish(date);
}

void TCustomqmCalendar::SetSelFinish(TDateTime date) {
    if (date == selFinish_) return;
    CheckFirstDate();
    selFinish_ = date;
    CheckFirstDate();
    Invalidate();
}

void TCustomqmCalendar::DoDateClick() {
    if (OnDateClick) OnDateClick(this);
}

// ---------------------------------------------------------------------------------------------
// The drop-down calendar

TqmGridDatePopup::TqmGridDatePopup(TComponent* owner) : TCustomqmCalendar(owner) {
    // firstDate_ is kept on the first day of a month from here on; SetFirstDate enforces it, and
    // GetFirstDate and GetMonthEnd depend on it.
    firstDate_ = FirstOfMonth(Date());
    // Only a starting size: RecalcMetrics ends in UpdateSize, which replaces it with the real one.
    SetBounds(0, 0, 20, 20);
    RecalcMetrics();
}

TqmGridDatePopup::~TqmGridDatePopup() {
    StopArrowTimer();
}

void TqmGridDatePopup::CreateParams(TCreateParams& params) {
    TCustomqmCalendar::CreateParams(params);
    params.Style |= WS_DLGFRAME;
    if (!GetFlat()) params.ExStyle |= WS_EX_CLIENTEDGE;
    params.WindowClassStyle |= CS_SAVEBITS;
}

void TqmGridDatePopup::SetShowToday(bool value) {
    if (value == showToday_) return;
    showToday_ = value;
    UpdateSize();
}

void TqmGridDatePopup::SetShowClear(bool value) {
    if (value == showClear_) return;
    showClear_ = value;
    UpdateSize();
}

int TqmGridDatePopup::GetFrameWidth() const {
    return GetSystemMetrics(SM_CXDLGFRAME) + (GetFlat() ? 1 : GetSystemMetrics(SM_CXEDGE));
}

void TqmGridDatePopup::FontChanged() {
    // The metrics are renewed before the base class reacts, so whatever it does already finds the
    // new size.
    RecalcMetrics();
    TCustomqmCalendar::FontChanged();
}

// Everything scales from the width of "0", the text height and the font size. With 6, 13 and 8 in
// flat style, columns are 18 wide, side margins 12, rows 15 high, the header 18, the day names 16,
// buttons 20 and the buttons area 6 + 20 + 4 = 30. The result feeds UpdateSize, so a changed
// formula here needs no second edit there.
void TqmGridDatePopup::RecalcMetrics() {
    const TFontMetrics metrics = MeasureFont(GetFont());
    const int fontSize = GetFont()->GetSize();
    colWidth_ = 3 * metrics.zeroWidth;
    sideMargin_ = 2 * metrics.zeroWidth;
    rowHeight_ = metrics.textHeight + 2;
    headerHeight_ = metrics.textHeight + 4 + (GetFlat() ? 1 : 0);
    dayNamesHeight_ = metrics.textHeight + 3;
    todayWidth_ = metrics.todayWidth + colWidth_;
    clearWidth_ = metrics.clearWidth + colWidth_;
    buttonsGap_ = fontSize / 2;
    buttonHeight_ = MulDiv(fontSize, 5, 2);
    buttonsAreaHeight_ = fontSize * 3 / 4 + buttonHeight_ + buttonsGap_;
    UpdateSize();
}

// The sums must match the rectangle methods below: a part added to one has to be added to the
// other. The single 1 is the pixel row that ButtonsAreaRect leaves under the grid. With the sizes
// 18, 12, 15, 18, 16 and 30 and a flat frame of 4, the window is 8 + 24 + 126 = 158 wide and 8 +
// 18 + 16 + 90 + 1 + 30 = 163 high.
void TqmGridDatePopup::UpdateSize() {
    const int frame = 2 * GetFrameWidth();
    const int width = frame + 2 * sideMargin_ + 7 * colWidth_;
    const int height = frame + (GetFlat() ? 0 : 1) + headerHeight_ + dayNamesHeight_ + 6 * rowHeight_ + 1 +
                       (HasButtons() ? buttonsAreaHeight_ : 0);
    SetBounds(GetLeft(), GetTop(), width, height);
    Invalidate();
}

TRect TqmGridDatePopup::ContentRect() const {
    TRect rect = GetClientRect();
    InflateRect(rect, -GetFrameWidth(), -GetFrameWidth());
    return rect;
}

TRect TqmGridDatePopup::GetHeaderRect() const {
    const TRect content = ContentRect();
    return Rect(content.Left, content.Top, content.Right, content.Top + headerHeight_);
}

TRect TqmGridDatePopup::GetLeftArrowRect() const {
    const TRect header = GetHeaderRect();
    return Rect(header.Left + 1, header.Top + 1, header.Left + colWidth_ - 1, header.Bottom - 1);
}

TRect TqmGridDatePopup::GetRightArrowRect() const {
    const TRect header = GetHeaderRect();
    return Rect(header.Right - colWidth_, header.Top + 1, header.Right - 1 - (GetFlat() ? 0 : 1),
                header.Bottom - 1);
}

// The one source of cell positions: hit testing, day painting, the day names and the buttons area
// all start from it. It checks no range; callers pass rows 0 to 5 and columns 0 to 6.
TRect TqmGridDatePopup::GetDayRect(int row, int column) const {
    const TRect content = ContentRect();
    const int top = GetHeaderRect().Bottom + (GetFlat() ? 0 : 1) + dayNamesHeight_ + row * rowHeight_;
    const int left = content.Left + sideMargin_ + column * colWidth_;
    return Rect(left, top, left + colWidth_, top + rowHeight_);
}

TRect TqmGridDatePopup::ButtonsAreaRect() const {
    if (!HasButtons()) return Rect(0, 0, 0, 0);
    const TRect content = ContentRect();
    const int top = GetDayRect(5, 0).Bottom + 1;
    return Rect(content.Left, top, content.Right, top + buttonsAreaHeight_);
}

// The free width is split evenly: three gaps with both buttons, two with one. In an area 150 wide
// with buttons of 45 each, the gap is 60 / 3 = 20. GetClearButtonRect does the same sum from the
// right edge, so the two must change together. A hidden button gets an empty rectangle, which
// PtInRect never hits.
TRect TqmGridDatePopup::GetTodayButtonRect() const {
    if (!showToday_) return Rect(0, 0, 0, 0);
    const TRect area = ButtonsAreaRect();
    const int shown = todayWidth_ + (showClear_ ? clearWidth_ : 0);
    const int gap = (area.Width() - shown) / (showClear_ ? 3 : 2);
    const int top = area.Top + buttonsGap_;
    return Rect(area.Left + gap, top, area.Left + gap + todayWidth_, top + buttonHeight_);
}

TRect TqmGridDatePopup::GetClearButtonRect() const {
    if (!showClear_) return Rect(0, 0, 0, 0);
    const TRect area = ButtonsAreaRect();
    const int shown = clearWidth_ + (showToday_ ? todayWidth_ : 0);
    const int gap = (area.Width() - shown) / (showToday_ ? 3 : 2);
    const int top = area.Top + buttonsGap_;
    return Rect(area.Right - gap - clearWidth_, top, area.Right - gap, top + buttonHeight_);
}

// The grid starts at the beginning of the week that holds the 1st, or a full week earlier when the
// 1st is in column 0, so at least one day of the previous month shows. A 1st in column 2 starts
// the grid two days before. At most 7 + 31 = 38 of the 42 cells are needed, so the month always
// fits.
TDateTime TqmGridDatePopup::GetFirstDate() {
    const int column = WeekColumn(firstDate_);
    return firstDate_ - (column == 0 ? 7 : column);
}

TDateTime TqmGridDatePopup::GetLastDate() {
    return GetFirstDate() + 41;
}

TDateTime TqmGridDatePopup::GetMonthEnd() {
    return IncMonth(firstDate_, 1) - 1;
}

void TqmGridDatePopup::SetFirstDate(TDateTime date) {
    TCustomqmCalendar::SetFirstDate(FirstOfMonth(date));
}

void TqmGridDatePopup::SetSelFinish(TDateTime date) {
    // Moving the anchor along keeps the selection at one day, also while dragging. It has to
    // happen before the base call, whose CheckFirstDate looks at the anchor.
    if (date != selFinish_) selAnchor_ = date;
    TCustomqmCalendar::SetSelFinish(date);
}

void TqmGridDatePopup::CheckFirstDate() {
    // The null date (Clear) is nowhere in the calendar: nothing to keep shown.
    if (selAnchor_ == NullDate) return;
    // A date before the grid first brings up the month before its own. That grid reaches at most
    // 13 days into the date's month, so for the 20th, say, the next test finds the date past the
    // end and shows its own month. The order of the two tests therefore matters.
    if (GetFirstDate() > selAnchor_) SetFirstDate(IncMonth(FirstOfMonth(selAnchor_), -1));
    if (GetLastDate() < selAnchor_) SetFirstDate(selAnchor_);
}

TDateTime TqmGridDatePopup::DateAtPos(const TPoint& point) {
    const TRect first = GetDayRect(0, 0);
    const TRect grid = Rect(first.Left, first.Top, first.Left + 7 * colWidth_, first.Top + 6 * rowHeight_);
    // Points outside the grid leave here, so the divisions below give only rows 0 to 5 and columns
    // 0 to 6. With cells of 18 x 15, a point 40 right and 32 down from the grid's corner is row 2,
    // column 2, the first date plus 16 days.
    if (!PtInRect(grid, point)) return NullDate;
    const int row = (point.Y - grid.Top) / rowHeight_;
    const int column = (point.X - grid.Left) / colWidth_;
    return GetFirstDate() + row * 7 + column;
}

// Changes only the month shown; the selected day stays as it is, even when it falls outside the
// grid.
void TqmGridDatePopup::ShowMonth(int delta) {
    SetFirstDate(IncMonth(firstDate_, delta));
}

void TqmGridDatePopup::StopArrowTimer() {
    // arrowTimer_ is also the sign that an arrow is held: MouseMove, MouseUp and the timer handler
    // all test it, so it must go back to 0 here.
    if (arrowTimer_ == 0) return;
    if (HandleAllocated()) KillTimer(GetHandle(), ArrowTimerId);
    arrowTimer_ = 0;
}

void TqmGridDatePopup::OpenMonthList() {
    FreeMonthList();
    monthList_ = new TAMonthListBox(this, headerHeight_ - 2, colWidth_);
    // Three months back puts the month shown in the fourth of the seven rows. As the list is
    // centred on the caption, that row lies over it: for June the list begins with March.
    monthList_->SetTopDate(IncMonth(firstDate_, -3));
    const TRect header = GetHeaderRect();
    const TPoint centre = ClientToScreen(
        Point((GetLeftArrowRect().Right + GetRightArrowRect().Left) / 2, (header.Top + header.Bottom) / 2));
    monthList_->SetBounds(centre.X - monthList_->GetWidth() / 2, centre.Y - monthList_->GetHeight() / 2,
                          monthList_->GetWidth(), monthList_->GetHeight());
    // Shown without activation, so the calendar keeps the focus and goes on receiving the mouse,
    // which MouseMove passes to the list.
    ShowWindow(monthList_->GetHandle(), SW_SHOWNOACTIVATE);
}

void TqmGridDatePopup::FreeMonthList() {
    if (!monthList_) return;
    TAMonthListBox* list = monthList_;
    // The member is cleared before the list is freed, so code that runs during its destruction
    // does not find a dying list through monthList_.
    monthList_ = nullptr;
    list->Free();
}

void TqmGridDatePopup::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    TCustomqmCalendar::MouseDown(button, shift, x, y);
    if (button != mbLeft) return;
    const TPoint point = Point(x, y);
    // The second press of a double click leaves the day selection alone, and MouseUp then closes
    // the popup without raising the date click.
    doubleClickPress_ = shift.Contains(ssDouble);
    if (HasButtons() && PtInRect(ButtonsAreaRect(), point)) {
        if (PtInRect(GetTodayButtonRect(), point)) todayTracking_ = todayDown_ = true;
        if (PtInRect(GetClearButtonRect(), point)) clearTracking_ = clearDown_ = true;
        Invalidate();
        // A press in the buttons area ends here even between the buttons, so it reaches neither
        // the days nor the header.
        return;
    }
    if (!doubleClickPress_) {
        // Kept before the press changes anything; MouseMove puts it back when the pointer is
        // dragged out of the calendar.
        saveSelStart_ = GetSelStart();
        const TDateTime date = DateAtPos(point);
        if (date != NullDate) SetSelected(date);
    }
    if (!PtInRect(GetHeaderRect(), point)) return;
    const int delta = PtInRect(GetLeftArrowRect(), point) ? -1 : PtInRect(GetRightArrowRect(), point) ? 1 : 0;
    if (delta == 0) {
        if (point.X >= GetLeftArrowRect().Right && point.X < GetRightArrowRect().Left) OpenMonthList();
        return;
    }
    // The first step comes at once, and the timer adds further ones every 170 ms. arrowDelta_
    // tells the timer handler which way to go and which arrow to watch.
    ShowMonth(delta);
    arrowDelta_ = delta;
    arrowTimer_ = static_cast<int>(SetTimer(GetHandle(), ArrowTimerId, ArrowRepeat));
}

void TqmGridDatePopup::MouseMove(TShiftState shift, int x, int y) {
    TCustomqmCalendar::MouseMove(shift, x, y);
    // While an arrow is held, dragging over the days must not select any.
    if (!shift.Contains(ssLeft) || arrowTimer_ != 0) return;
    const TPoint point = Point(x, y);
    if (monthList_) {
        // The calendar receives the mouse, not the list, so the point goes through screen
        // coordinates into the list's own.
        monthList_->PointerMoved(monthList_->ScreenToClient(ClientToScreen(point)));
        return;
    }
    if (todayTracking_ || clearTracking_) {
        // The pressed button pops up when the pointer leaves it and goes down again when it
        // returns; only the state at release counts. The two rectangles do not overlap, so one
        // press tracks one button.
        const bool down = PtInRect(todayTracking_ ? GetTodayButtonRect() : GetClearButtonRect(), point);
        bool& flag = todayTracking_ ? todayDown_ : clearDown_;
        if (flag != down) {
            flag = down;
            Invalidate();
        }
        return;
    }
    if (!PtInRect(GetClientRect(), point)) {
        SetSelected(saveSelStart_);
        return;
    }
    const TDateTime date = DateAtPos(point);
    // Over the header, the margins or the buttons the last day selected by the drag stays.
    if (date != NullDate) SetSelFinish(date);
}

void TqmGridDatePopup::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    TCustomqmCalendar::MouseUp(button, shift, x, y);
    if (button != mbLeft) return;
    // The cases are taken in order of what the press started. Releasing after an arrow or the
    // month list returns early, so those leave the popup open.
    if (arrowTimer_ != 0) {
        StopArrowTimer();
        return;
    }
    if (monthList_) {
        // Choosing a month only shows it; the calendar stays open for a day to be picked.
        const TDateTime month = monthList_->SelectedMonth();
        // The chosen month has to be read before this call, which destroys the list.
        FreeMonthList();
        if (month != NullDate) SetFirstDate(month);
        return;
    }
    const TPoint point = Point(x, y);
    if (todayTracking_) {
        todayTracking_ = false;
        if (todayDown_) SetSelected(Date());
        todayDown_ = false;
        Invalidate();
    } else if (clearTracking_) {
        clearTracking_ = false;
        // Clear sets both ends to NullDate without a repaint of its own, so the Invalidate below
        // is what removes the old highlight.
        if (clearDown_) SetSelected(NullDate);
        clearDown_ = false;
        Invalidate();
    }
    // A release outside the calendar neither closes it nor reports a date.
    if (!PtInRect(GetClientRect(), point)) return;
    // The popup is closed first, so the OnDateClick handler runs with the calendar's capture,
    // timer and month list already gone.
    ClosePopup();
    if (!doubleClickPress_) DoDateClick();
}

void TqmGridDatePopup::MoveSelection(TDateTime date) {
    SetSelected(date);
}

void TqmGridDatePopup::KeyDown(WORD& key, TShiftState shift) {
    TCustomqmCalendar::KeyDown(key, shift);
    // With nothing selected, the keys move from today, since stepping from NullDate would lead to
    // a meaningless date.
    const TDateTime selected = GetSelStart() == NullDate ? Date() : GetSelStart();
    const bool alt = shift.Contains(ssAlt);
    const bool ctrl = shift.Contains(ssCtrl);
    switch (key) {
    case VK_RETURN:
        if (monthList_) return;
        ClosePopup();
        DoDateClick();
        break;
    case VK_ESCAPE:
        // Escape, F4 and Alt+Up or Alt+Down close without DoDateClick, so no date is reported;
        // only Enter reports one.
        ClosePopup();
        break;
    case VK_F4:
        // Alt+F4 is left unhandled, with key unchanged, so it keeps its usual meaning of closing
        // the window.
        if (alt) return;
        ClosePopup();
        break;
    case VK_UP:
    case VK_DOWN:
        if (alt)
            ClosePopup();
        else
            MoveSelection(selected + (key == VK_UP ? -7 : 7));
        break;
    case VK_LEFT:
    case VK_RIGHT:
        MoveSelection(selected + (key == VK_LEFT ? -1 : 1));
        break;
    case VK_HOME:
    case VK_END:
        // With Ctrl the ends of the month, without it the ends of the week row. From a date in
        // column 2, Home goes back two days and End forward four.
        if (ctrl)
            MoveSelection(key == VK_HOME ? FirstOfMonth(selected) : IncMonth(FirstOfMonth(selected), 1) - 1);
        else
            MoveSelection(selected - WeekColumn(selected) + (key == VK_END ? 6 : 0));
        break;
    case VK_PRIOR:
    case VK_NEXT: {
        int year = DatePart(selected, dpYear), month = DatePart(selected, dpMonth);
        ChangeMonth(year, month, key == VK_PRIOR ? -1 : 1);
        // CheckDay keeps the date valid when the target month is shorter: Page Up from March 31
        // gives February 28 or 29, where EncodeDate would be handed February 31.
        MoveSelection(EncodeDate(year, month, CheckDay(year, month, DatePart(selected, dpDay))));
        break;
    }
    default:
        return;
    }
    // Zero marks the key as used up. Keys not handled here return earlier and keep their value.
    key = 0;
}

void TqmGridDatePopup::Dispatch(TMessage& message) {
    switch (message.Msg) {
    case WM_GETDLGCODE:
        // Asks the dialog keyboard handling to leave the arrows, Enter and Escape to this window;
        // otherwise KeyDown might not see them.
        message.Result = DLGC_WANTARROWS | DLGC_WANTALLKEYS;
        return;
    case WM_TIMER:
        // A tick still queued after StopArrowTimer finds arrowTimer_ at 0 and goes to the base
        // class instead of moving the month.
        if (message.WParam == ArrowTimerId && arrowTimer_ != 0) {
            // The month moves on only while the pointer stays on the arrow that started it.
            const TPoint point = ScreenToClient(Mouse->GetCursorPos());
            if (PtInRect(arrowDelta_ < 0 ? GetLeftArrowRect() : GetRightArrowRect(), point))
                ShowMonth(arrowDelta_);
            return;
        }
        break;
    default:
        break;
    }
    TCustomqmCalendar::Dispatch(message);
}

void TqmGridDatePopup::ClosePopup() {
    // The clean-up runs only for a visible popup, but the base class is called in either case.
    if (HandleAllocated() && IsWindowVisible(GetHandle())) {
        if (GetCapture() == GetHandle()) ReleaseCapture();
        StopArrowTimer();
        FreeMonthList();
        // A popup closed in the middle of a press must not reopen with a button still tracked.
        // doubleClickPress_ is not reset, because MouseUp reads it after this call.
        todayTracking_ = todayDown_ = clearTracking_ = clearDown_ = false;
    }
    TCustomqmCalendar::ClosePopup();
}

// ---------------------------------------------------------------------------------------------
// Painting

void TqmGridDatePopup::Paint() {
    TCanvas& canvas = *GetCanvas();
    canvas.GetFont()->Assign(GetFont());
    TRect frame = GetClientRect();
    // The dialog frame, then a one-pixel sunken line (flat) or a sunken client edge.
    DrawEdge(canvas.GetHandle(), frame, EDGE_RAISED, BF_RECT | BF_ADJUST);
    // BF_ADJUST has moved the rectangle in by the two pixels of the raised edge. One pixel of face
    // colour follows, then a sunken edge of one pixel (flat) or two, 4 or 5 in all. GetFrameWidth
    // gives the same where SM_CXDLGFRAME is 3 and SM_CXEDGE is 2.
    canvas.GetBrush()->SetColor(clBtnFace);
    canvas.FrameRect(frame);
    InflateRect(frame, -1, -1);
    DrawEdge(canvas.GetHandle(), frame, GetFlat() ? BDR_SUNKENOUTER : EDGE_SUNKEN, BF_RECT | BF_ADJUST);
    FillSolid(canvas, ContentRect(), clWindow);
    PaintHeader(canvas);
    PaintDays(canvas);
    if (!HasButtons()) return;
    const TRect area = ButtonsAreaRect();
    FillSolid(canvas, area, clBtnFace);
    FillSolid(canvas, Rect(sideMargin_, area.Top, GetClientWidth() - sideMargin_, area.Top + 1), clBtnShadow);
    if (showToday_) PaintButton(canvas, GetTodayButtonRect(), LoadStr(STodayCaption), todayDown_);
    if (showClear_) PaintButton(canvas, GetClearButtonRect(), LoadStr(SClearCaption), clearDown_);
}

void TqmGridDatePopup::PaintHeader(TCanvas& canvas) {
    TRect header = GetHeaderRect();
    FillSolid(canvas, header, clBtnFace);
    TRect edge = header;
    DrawEdge(canvas.GetHandle(), edge, BDR_RAISEDINNER, BF_RECT);
    canvas.GetPen()->SetColor(clBtnText);
    canvas.GetBrush()->SetColor(clBtnText);
    for (const TRect& arrow : {GetLeftArrowRect(), GetRightArrowRect()}) {
        const bool left = arrow.Left == GetLeftArrowRect().Left;
        // Half the height of the triangle, never below 2 so that it stays visible with tiny fonts.
        // An arrow rectangle 16 high gives 6: the base spans 12 pixels, and tip and base lie 3
        // pixels either side of the centre.
        const int half = std::max((arrow.Height() - 4) / 2, 2);
        const int centreX = (arrow.Left + arrow.Right) / 2, centreY = (arrow.Top + arrow.Bottom) / 2;
        const int tip = left ? centreX - half / 2 : centreX + half / 2;
        const int base = left ? tip + half : tip - half;
        canvas.Polygon({Point(tip, centreY), Point(base, centreY - half), Point(base, centreY + half)});
    }
    canvas.GetFont()->SetColor(clBtnText);
    canvas.GetBrush()->SetStyle(bsClear);
    TRect caption = Rect(GetLeftArrowRect().Right, header.Top, GetRightArrowRect().Left, header.Bottom);
    DrawText(canvas.GetHandle(), MonthCaption(firstDate_), caption,
             DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
}

void TqmGridDatePopup::PaintDays(TCanvas& canvas) {
    const TRect content = ContentRect();
    const int namesTop = GetHeaderRect().Bottom + (GetFlat() ? 0 : 1);
    canvas.GetBrush()->SetStyle(bsClear);
    canvas.GetFont()->SetColor(clWindowText);
    for (int column = 0; column < 7; ++column) {
        const TRect cell = GetDayRect(0, column);
        TRect rect = Rect(cell.Left, namesTop, cell.Right - 3, namesTop + dayNamesHeight_ - 2);
        // The names are indexed with Sunday = 0, like FirstDay. With Monday first, column 6 gives
        // (1 + 6) % 7 = 0, Sunday.
        const std::string& name = ShortDayNames[static_cast<std::size_t>((FirstDay + column) % 7)];
        DrawText(canvas.GetHandle(), name.substr(0, 1), rect,
                 DT_RIGHT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
    // The separator takes the last two pixels of the day names' height, which is why the name
    // rectangles above end two pixels early.
    const int lineY = namesTop + dayNamesHeight_ - 2;
    const int lineLeft = content.Left + sideMargin_, lineRight = content.Right - sideMargin_;
    FillSolid(canvas, Rect(lineLeft, lineY, lineRight, lineY + 1), clBtnShadow);
    FillSolid(canvas, Rect(lineLeft, lineY + 1, lineRight, lineY + 2), clWindow);

    const TDateTime first = GetFirstDate();
    const TDateTime selStart = GetSelStart(), selFinish = GetSelFinish();
    const TDateTime today = Date();
    const int shownMonth = DatePart(firstDate_, dpMonth);
    for (int row = 0; row < 6; ++row)
        for (int column = 0; column < 7; ++column) {
            const TDateTime date = first + row * 7 + column;
            TRect rect = GetDayRect(row, column);
            const bool selected = selStart != NullDate && date >= selStart && date <= selFinish;
            if (date == today) {
                canvas.GetBrush()->SetStyle(bsSolid);
                canvas.GetBrush()->SetColor(TodayFrameColor);
                canvas.FrameRect(rect);
                // The rectangle shrinks by the frame's width, so the fill below does not paint
                // over the frame around today.
                InflateRect(rect, -1, -1);
            }
            FillSolid(canvas, rect, selected ? (GetFlat() ? clBtnFace : clHighlight) : clWindow);
            TColor textColor = clWindowText;
            // Days of the neighbouring months stay grey even when selected. A flat selection keeps
            // the normal text colour, as its fill is the light button face and not the highlight
            // colour.
            if (DatePart(date, dpMonth) != shownMonth)
                textColor = clGrayText;
            else if (selected && !GetFlat())
                textColor = clHighlightText;
            canvas.GetFont()->SetColor(textColor);
            canvas.GetBrush()->SetStyle(bsClear);
            // Taken afresh from the cell, because rect may have been shrunk for today's frame and
            // that number would then be out of line with the rest of its column.
            TRect textRect = GetDayRect(row, column);
            textRect.Right -= 3;
            DrawText(canvas.GetHandle(), IntToStr(DatePart(date, dpDay)), textRect,
                     DT_RIGHT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        }
}

void TqmGridDatePopup::PaintButton(TCanvas& canvas, const TRect& rect, const std::string& caption,
                                   bool down) {
    TRect frame = rect;
    if (down)
        DrawFrameControl(canvas.GetHandle(), frame, DFC_BUTTON, DFCS_BUTTONPUSH | DFCS_PUSHED);
    else
        DrawEdge(canvas.GetHandle(), frame, EDGE_RAISED, BF_RECT | BF_MIDDLE);
    canvas.GetFont()->SetColor(clBtnText);
    canvas.GetBrush()->SetStyle(bsClear);
    TRect text = rect;
    // The caption moves one pixel right and down with the pressed face; only the text moves, so
    // the area that takes the click stays the same.
    if (down) OffsetRect(text, 1, 1);
    DrawText(canvas.GetHandle(), caption, text, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
}
