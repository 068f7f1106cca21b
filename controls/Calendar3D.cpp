// The pop-up month calendar. Painting stores the day grid it drew, and hits are measured on
// that grid, so a click lands on the cell the user saw.
#include "controls/Calendar3D.h"

#include "controls/QMCtrls.h"
#include "platform/classes/Properties.h"
#include "platform/forms/Resources.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/Gdi.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Locale.h"

#include <cmath>

namespace {

// Draws one month as a grid of six weeks and turns clicks into dates. The shown month (year_,
// month_) is separate from the chosen value (dateTime_, isNull_): the arrow buttons move only the
// former through ShowMonth, while SetDateTime sets the value and then shows its month. Paint
// computes gridRect_ and rowHeight_, which CellAt and CellRect read for the mouse handlers, so
// there are no hits before the first paint. CellDate maps a cell to its date for both painting and
// clicking. The setters raise no events; the button handlers and MouseUp do, after the state has
// changed.
constexpr int ButtonHeight = 21;
constexpr int TitleHeight = 21;
// 21 - 4 - 2 = 15 pixels; LayoutButtons places the arrows 3 pixels down, which leaves 3 below them
// in the title.
constexpr int ArrowSize = TitleHeight - 2 * 2 - 2;
// Both limits are exclusive. Before 30 December 1899 the time of day counts away from zero, so
// 18:00 on the first day is -693593.75, and the lower limit has to lie a whole day below -693593.
constexpr TDateTime FirstDay = -693594;    // 1 January of year 1, less a day
constexpr TDateTime PastLastDay = 2958466; // 1 January 10000

const TPublished<TCalendar3D> calendarProperties{
    {"DateTime", &TCalendar3D::GetDateTime, &TCalendar3D::SetDateTime},
    {"IsNull", &TCalendar3D::GetIsNull, &TCalendar3D::SetIsNull},
};

// A one-pixel frame around rect.
void Frame(TCanvas* canvas, TRect rect, TColor topLeft, TColor bottomRight) {
    // rect is a copy, so callers such as Paint can pass hoverRect_ and keep it unchanged.
    FrameEdge(canvas, rect, topLeft, bottomRight);
}

void Separator(TCanvas* canvas, int left, int right, int y) {
    canvas->GetPen()->SetColor(clBtnShadow);
    canvas->MoveTo(left, y);
    canvas->LineTo(right, y);
    canvas->GetPen()->SetColor(clBtnHighlight);
    canvas->MoveTo(left, y + 1);
    canvas->LineTo(right, y + 1);
}

} // namespace

bool IsValidDateTime(TDateTime value) {
    return std::isfinite(value) && value > FirstDay && value < PastLastDay;
}

TCalendar3D::TCalendar3D(TComponent* owner) : TCustomPanel(owner) {
    // The setting counts from 0 for Monday; here Monday is 1 and Sunday 7, as CellDate and the
    // weekday names in Paint expect.
    firstDayOfWeek_ = FormatSettings.FirstDayOfWeek + 1;
    struct Spec {
        const char* glyph;
        const char* caption;
        TColor color;
        void (TCalendar3D::*step)();
    };
    // The order must match TCalendarButton, because the index here becomes the index in buttons_.
    // Entries with a glyph carry their step; the three captioned ones get their handlers after the
    // loop.
    const Spec specs[] = {
        {"YDEC", "", clBtnText, &TCalendar3D::PriorYear}, {"MDEC", "", clBtnText, &TCalendar3D::PriorMonth},
        {"MInc", "", clBtnText, &TCalendar3D::NextMonth}, {"YINC", "", clBtnText, &TCalendar3D::NextYear},
        {nullptr, "Today", clHighlight, nullptr},         {nullptr, "Clear", clMaroon, nullptr},
        {nullptr, "Cancel", clBtnText, nullptr}};
    for (int i = 0; i < 7; ++i) {
        // The calendar owns the buttons as their component owner, so buttons_ holds plain pointers
        // that are not deleted here.
        auto* button = new TqmSpeedButton(this);
        button->SetParent(this);
        if (specs[i].glyph) {
            TBitmap glyph;
            LoadBitmapResource(glyph, specs[i].glyph);
            button->SetGlyph(&glyph);
            button->SetLayout(blGlyphTop);
            // Copied out so that the handler captures the member pointer by value; specs is gone
            // once the constructor returns.
            auto step = specs[i].step;
            button->OnClick = [this, step](TObject*) { (this->*step)(); };
        } else {
            button->SetFlat(true);
            button->SetCaption(specs[i].caption);
            button->SetParentFont(false);
            button->GetFont()->SetColor(specs[i].color);
        }
        buttons_[i] = button;
    }
    // The value is in place before the event, so a handler of OnDateChanged reads today's date.
    buttons_[calToday]->OnClick = [this](TObject*) {
        SetDateTime(Date());
        SetIsNull(false);
        DoDateChanged();
    };
    buttons_[calClear]->OnClick = [this](TObject*) {
        SetIsNull(true);
        DoClear();
    };
    buttons_[calCancel]->OnClick = [this](TObject*) { DoCancel(); };
    // Comes after the loop because LayoutButtons, which Resize calls, uses all seven buttons.
    SetBounds(0, 0, 220, 170);
    // Brings up the current month, then marks the value empty. The order matters: SetDateTime with
    // a valid date clears isNull_.
    SetDateTime(Now());
    SetIsNull(true);
}

void TCalendar3D::SetDateTime(TDateTime value) {
    // The same value is still processed when the calendar is empty, as it then has to become set
    // again. NaN equals nothing, so it goes on to the invalid branch.
    if (value == dateTime_ && !isNull_) return;
    if (IsValidDateTime(value)) {
        dateTime_ = value;
        isNull_ = false;
        Invalidate();
    } else {
        // dateTime_ keeps the last valid value; isNull_ alone marks the calendar empty.
        isNull_ = true;
    }
    unsigned short year, month, day;
    // An empty calendar shows the current month.
    DecodeDate(isNull_ ? Date() : dateTime_, year, month, day);
    ShowMonth(year, month, day);
}

void TCalendar3D::SetIsNull(bool value) {
    if (value == isNull_) return;
    // Only the flag changes: neither dateTime_ nor the shown month is touched.
    isNull_ = value;
    Invalidate();
}

void TCalendar3D::ShowMonth(int year, int month, int day) {
    if (year == year_ && month == month_ && day == day_) return;
    year_ = static_cast<unsigned short>(year);
    month_ = static_cast<unsigned short>(month);
    day_ = static_cast<unsigned short>(day);
    // The outline belongs to the old month's painting. If it were kept, Paint would draw it again
    // on the new month.
    hoverRect_ = Rect(-1, -1, -1, -1);
    Invalidate();
}

void TCalendar3D::PriorYear() {
    // day_ is carried along even into a month that lacks it, such as 31 into February; the title
    // and CellDate encode day 1 instead.
    if (year_ > 1) ShowMonth(year_ - 1, month_, day_);
}

void TCalendar3D::NextYear() {
    if (year_ < 9999) ShowMonth(year_ + 1, month_, day_);
}

void TCalendar3D::PriorMonth() {
    // January steps to December of the year before; January of year 1 stays.
    if (month_ > 1)
        ShowMonth(year_, month_ - 1, day_);
    else if (year_ > 1)
        ShowMonth(year_ - 1, 12, day_);
}

void TCalendar3D::NextMonth() {
    if (month_ < 12)
        ShowMonth(year_, month_ + 1, day_);
    else if (year_ < 9999)
        ShowMonth(year_ + 1, 1, day_);
}

TDateTime TCalendar3D::CellDate(int column, int row) const {
    const TDateTime first = EncodeDate(year_, month_, 1);
    const int weekday = DayOfWeek(first);
    // The last term is how many days of the previous month fill the first row. DayOfWeek gives 1
    // for Sunday, so a month starting on Wednesday (4) with Monday first (1) gives (4 - 1 + 6) % 7
    // = 2, and the 1st lands in column 2. With Sunday first (7) it is 3. Adding 6 keeps the sum
    // from going below 0.
    return first + 7 * row + column - ((weekday - firstDayOfWeek_ + 6) % 7);
}

bool TCalendar3D::CellAt(int x, int y, int& column, int& row) const {
    const int columnWidth = gridRect_.Width() / 7;
    const int height = gridRect_.Height() / 6;
    // A grid too small for a cell (or not painted yet) hits nothing.
    if (columnWidth <= 0 || height <= 0) return false;
    // The right and bottom edges are let in here but rejected below: with 31-pixel columns, x at
    // Right gives 217 / 31 = 7. Pixels left over under the sixth row give row 6 in the same way.
    column = x >= gridRect_.Left && x <= gridRect_.Right ? (x - gridRect_.Left) / columnWidth : -1;
    row = y >= gridRect_.Top && y <= gridRect_.Bottom ? (y - gridRect_.Top) / height : -1;
    return column >= 0 && column <= 6 && row >= 0 && row <= 5;
}

TRect TCalendar3D::CellRect(int column, int row) const {
    const int columnWidth = gridRect_.Width() / 7;
    return Bounds(gridRect_.Left + columnWidth * column, gridRect_.Top + rowHeight_ * row, columnWidth,
                  rowHeight_);
}

TRect TCalendar3D::InnerRect() {
    TRect rect = GetClientRect();
    AdjustClientRect(rect);
    return rect;
}

void TCalendar3D::LayoutButtons() {
    const TRect r = InnerRect();
    // Remembered so that Paint can tell whether the buttons still fit the inner area.
    layoutRect_ = r;
    const int top = r.Top + 3;
    buttons_[calYearBack]->SetBounds(r.Left + 3, top, ArrowSize, ArrowSize);
    buttons_[calMonthBack]->SetBounds(r.Left + 3 + ArrowSize + 2, top, ArrowSize, ArrowSize);
    // Mirrors the left side: the year arrow ends 3 pixels from the right edge, and the month arrow
    // stands 2 pixels inside it.
    const int yearForward = r.Right - 2 - ArrowSize - 1;
    buttons_[calYearForward]->SetBounds(yearForward, top, ArrowSize, ArrowSize);
    buttons_[calMonthForward]->SetBounds(yearForward - ArrowSize - 2, top, ArrowSize, ArrowSize);
    const int width = (r.Width() - 4) / 3;
    // The footer buttons start 22 pixels above the bottom, below the separator that Paint draws at
    // 27 and 26.
    const int footer = r.Bottom - ButtonHeight - 2 + 1;
    buttons_[calToday]->SetBounds(r.Left + 2, footer, width, ButtonHeight);
    buttons_[calClear]->SetBounds((r.Left + r.Right - width) / 2, footer, width, ButtonHeight);
    buttons_[calCancel]->SetBounds(r.Right - width - 2, footer, width, ButtonHeight);
}

void TCalendar3D::Resize() {
    LayoutButtons();
    TCustomPanel::Resize();
}

void TCalendar3D::Paint() {
    TCustomPanel::Paint();
    const TRect r = InnerRect();
    // Catches an inner area whose corner moved without a resize.
    if (r.Left != layoutRect_.Left || r.Top != layoutRect_.Top) LayoutButtons();
    TCanvas* canvas = GetCanvas();
    canvas->SetFont(GetFont());
    const int columnWidth = r.Width() / 7;
    // Centres the columns: an inner width of 221 gives 31-pixel columns with 4 pixels left over,
    // so the grid starts 2 pixels in.
    const int margin = (r.Width() % 7) / 2;

    // The title: month and year on the highlight colour.
    const TRect title = Rect(r.Left, r.Top, r.Right, r.Top + TitleHeight);
    canvas->GetBrush()->SetColor(clHighlight);
    canvas->FillRect(title);
    Frame(canvas, title, clBtnShadow, clBtnHighlight);
    canvas->GetFont()->SetStyle(TFontStyles{fsBold});
    canvas->GetFont()->SetColor(clHighlightText);
    canvas->GetBrush()->SetStyle(bsClear);
    TRect titleText = title;
    DrawText(canvas->GetHandle(), FormatDateTime("mmmm yyyy", EncodeDate(year_, month_, 1)), titleText,
             DT_CENTER | DT_VCENTER | DT_SINGLELINE);

    // The weekday names, the locale's first day first.
    canvas->GetFont()->SetStyle(TFontStyles{});
    canvas->GetFont()->SetColor(clWindowText);
    const int dayRowTop = title.Bottom + 3;
    const int dayRowBottom = dayRowTop + canvas->TextHeight("W") + 1;
    for (int i = 0; i < 7; ++i) {
        TRect cell = Rect(r.Left + margin + columnWidth * i, dayRowTop,
                          r.Left + margin + columnWidth * (i + 1), dayRowBottom);
        // The names start with Sunday at index 0: Monday first (1) begins at index 1, and Sunday
        // first (7) wraps to 0.
        DrawText(canvas->GetHandle(), FormatSettings.ShortDayNames[(i + firstDayOfWeek_) % 7], cell,
                 DT_CENTER | DT_SINGLELINE);
    }
    Separator(canvas, r.Left, r.Right, dayRowBottom + 3);

    // The day grid.
    gridRect_ = Rect(r.Left + margin, dayRowBottom + 8, r.Left + margin + 7 * columnWidth, r.Bottom - 28);
    rowHeight_ = gridRect_.Height() / 6;
    const TDateTime today = Date();
    // Drops the time of day so that the value can equal a cell's whole date: 45000.75 matches the
    // cell for 45000.
    const TDateTime selected = std::floor(dateTime_);
    for (int row = 0; row < 6; ++row)
        for (int column = 0; column < 7; ++column) {
            const TDateTime date = CellDate(column, row);
            unsigned short year, month, day;
            DecodeDate(date, year, month, day);
            TRect cell = CellRect(column, row);
            // Today's colour wins over the grey of days outside the shown month.
            canvas->GetFont()->SetColor(date == today     ? clHighlight
                                        : month == month_ ? clWindowText
                                                          : clGrayText);
            if (date == selected) {
                // Shrinks this cell's local copy only, so the selection's frame stays inside the
                // hover outline.
                InflateRect(cell, -1, -1);
                canvas->GetBrush()->SetColor(static_cast<TColor>(RGB(221, 221, 221)));
                canvas->FillRect(cell);
                Frame(canvas, cell, clBtnShadow, clBtnHighlight);
            }
            // Back to clear after a selected cell's fill, so that the text leaves the background
            // as it is.
            canvas->GetBrush()->SetStyle(bsClear);
            DrawText(canvas->GetHandle(), std::to_string(day), cell, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        }
    // A full repaint wipes the outline that MouseMove drew directly, so it is drawn again here; a
    // negative Left means there is none.
    if (hoverRect_.Left >= 0) Frame(canvas, hoverRect_, clBtnHighlight, clBtnShadow);
    Separator(canvas, r.Left, r.Right, r.Bottom - 27);
}

void TCalendar3D::MouseMove(TShiftState shift, int x, int y) {
    TCustomPanel::MouseMove(shift, x, y);
    int column, row;
    const bool over = CellAt(x, y, column, row);
    // column and row are read only after a hit, because CellAt may return false without setting
    // them.
    const TRect next = over ? CellRect(column, row) : Rect(-1, -1, -1, -1);
    // Moves within one cell, or outside the grid, draw nothing.
    if (next == hoverRect_) return;
    // Outlines only: the cells' text and selection stay as painted.
    TCanvas* canvas = GetCanvas();
    canvas->GetBrush()->SetStyle(bsClear);
    // Covers the old outline with the face colour instead of repainting the grid.
    if (hoverRect_.Left >= 0) Frame(canvas, hoverRect_, clBtnFace, clBtnFace);
    hoverRect_ = next;
    if (over) {
        TRect outline = next;
        Frame(canvas, outline, clBlue, clBlue);
        Frame(canvas, outline, clBtnHighlight, clBtnShadow);
    }
}

void TCalendar3D::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    TCustomPanel::MouseUp(button, shift, x, y);
    int column, row;
    if (!CellAt(x, y, column, row)) return;
    // The cell's date is whole, so a click replaces the earlier time of day with midnight. A grey
    // day also brings up its own month, through ShowMonth.
    SetDateTime(CellDate(column, row));
    // Raised even when the clicked day was already the value, so that picking it again still
    // reaches the handler.
    DoDateChanged();
}

void TCalendar3D::DoCancel() {
    if (OnCancel) OnCancel(this);
}

void TCalendar3D::DoClear() {
    if (OnClear) OnClear(this);
}

void TCalendar3D::DoDateChanged() {
    if (OnDateChanged) OnDateChanged(this);
}
