// What the roster chart draws: the ruler's bands, marks and captions, the fixed column's rows,
// the chart area's row bands with the range and limit-hour lines, and the slot shapes with their
// two resource bands. Texts that do not fit are shortened with ".." or left out.
#include "controls/Common.h"
#include "platform/classes/StringList.h"
#include "platform/graphics/Canvas.h"
#include "platform/rtl/Locale.h"
#include "roster/RosterChart.h"

#include <algorithm>

namespace {

// Paints the ruler, the fixed column, the chart area and the slot shapes from state the chart
// holds, turning times into x positions through the chart's DateTimeToX and rows into rectangles
// through RowRect. Every Paint works from back to front: solid bands first, then lines, then
// texts, so a later step covers an earlier one. The ruler and the chart area share one routine for
// the range and limit-hour lines, which keeps those lines at the same x in both. The helpers leave
// pen and brush as they last set them, so each painter sets what it needs before it draws.
constexpr TColor rowColors[2] = {static_cast<TColor>(RGB(204, 204, 204)),
                                 static_cast<TColor>(RGB(221, 221, 221))};
// Used for time before the roster's begin and after its end, and for rows below the last resource;
// like rowColors it is indexed by row % 2, so the stripes run on without a break.
constexpr TColor outsideColors[2] = {static_cast<TColor>(RGB(153, 153, 153)),
                                     static_cast<TColor>(RGB(170, 170, 170))};
constexpr TColor rangeLineColor = clRed;
constexpr TColor limitLineColor = clTeal;
// DT_VCENTER works only together with DT_SINGLELINE. DT_NOPREFIX makes an "&" in a name print as
// itself instead of underlining the next character.
constexpr UINT textFlags = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX;

// Removes the last character (a whole UTF-8 sequence) of text.
void DropLastCharacter(std::string& text) {
    while (!text.empty()) {
        const unsigned char last = static_cast<unsigned char>(text.back());
        text.pop_back();
        // Continuation bytes have the form 10xxxxxx, so the loop goes on until it has removed a
        // byte that is not one. For "é" (C3 A9) it pops A9, goes on, pops C3 and stops.
        if ((last & 0xC0) != 0x80) break;
    }
}

// The text as it fits width: whole, or shortened with ".."; empty when not even one character
// with ".." fits.
std::string FitText(TCanvas* canvas, const std::string& text, int width) {
    if (text.empty() || canvas->TextWidth(text) <= width) return text;
    std::string shortened = text;
    // The whole text is already known not to fit, so the first candidate is one character shorter.
    // Each round measures the text with its dots, since the dots take up width too.
    DropLastCharacter(shortened);
    while (!shortened.empty()) {
        std::string candidate = shortened + "..";
        if (canvas->TextWidth(candidate) <= width) return candidate;
        DropLastCharacter(shortened);
    }
    return {};
}

void DrawTextIn(TCanvas* canvas, const std::string& text, TRect rect, UINT alignment) {
    DrawText(canvas->GetHandle(), text, rect, textFlags | alignment);
}

// Leaves the pen at the given colour and width. Callers that pass a width above 1 set it back to 1
// afterwards.
void VerticalLine(TCanvas* canvas, int x, int top, int bottom, TColor color, int width = 1) {
    canvas->GetPen()->SetColor(color);
    canvas->GetPen()->SetWidth(width);
    canvas->MoveTo(x, top);
    canvas->LineTo(x, bottom);
}

// Leaves the brush solid, so a painter sets bsClear before it draws text over the band.
void FillBand(TCanvas* canvas, const TRect& rect, TColor color) {
    canvas->GetBrush()->SetStyle(bsSolid);
    canvas->GetBrush()->SetColor(color);
    canvas->FillRect(rect);
}

// The text of the entry of a display list whose id is id ("" when there is none).
std::string ListText(const TStringList* list, int id) {
    // The list keeps each id in its entry's object slot, so the id goes through the same
    // conversion before the search. An unknown id gives a negative index and ends as an empty
    // text, which is not drawn.
    const int index = list->IndexOfObject(IdToObject(id));
    return index < 0 ? std::string() : list->GetStrings(index);
}

// The roster begin and end lines, then the limit-hour lines, over the height of a canvas.
void PaintRangeAndLimitLines(TRoster* chart, TCanvas* canvas, int width, int height) {
    const int begin = chart->DateTimeToX(chart->GetDTBegin());
    const int end = chart->DateTimeToX(chart->GetDTEnd());
    if (begin >= 0) VerticalLine(canvas, begin, 0, height, rangeLineColor);
    if (end <= width) VerticalLine(canvas, end, 0, height, rangeLineColor);
    if (!chart->GetLimitHours()) return;
    const TDateTime firstDay = DateOfRounded(chart->GetDTBeginView());
    // The extra day carries the lines past the end of the view, so a day that is only partly
    // visible still gets its lines.
    const TDateTime last = chart->GetDTEndView() + 1;
    // Draws one line a day at the given time of day. With 08:00, a third of a day, the times are
    // firstDay + 1/3, firstDay + 1 1/3 and so on until last is reached.
    auto linesAt = [&](TDateTime timeOfDay) {
        for (int day = 0;; ++day) {
            const TDateTime time = firstDay + timeOfDay + day;
            if (time >= last) break;
            const int x = chart->DateTimeToX(time);
            // The range lines are drawn first, so a limit line at the same x would paint over the
            // red one; it is skipped instead.
            if (x != begin && x != end) VerticalLine(canvas, x, 0, height, limitLineColor);
        }
    };
    linesAt(chart->GetLimitHoursBegin());
    if (!chart->IsCollapsed()) linesAt(chart->GetLimitHoursEnd());
}

} // namespace

// Draws a one-line bevel just inside rect: kind 1 looks sunken (dark top and left), kind 2 raised
// (light top and left), and other kinds draw nothing. The pen's current width is used, so the
// caller sets it first.
void TRoster::DrawFrame(TCanvas* canvas, int kind, const TRect& rect) {
    if (kind != 1 && kind != 2) return;
    const TColor light = clWhite;
    const TColor dark = clGray;
    const TColor topLeft = kind == 1 ? dark : light;
    const TColor bottomRight = kind == 1 ? light : dark;
    // Moves the path inwards by half the pen so that a thick line stays inside rect; the further 1
    // is there because Right and Bottom lie just outside it. A 100 by 20 rect with pen width 1
    // gives corners 0,0 and 99,19.
    const int inset = canvas->GetPen()->GetWidth() / 2;
    const TRect r =
        Rect(rect.Left + inset, rect.Top + inset, rect.Right - 1 - inset, rect.Bottom - 1 - inset);
    canvas->GetPen()->SetColor(topLeft);
    canvas->MoveTo(r.Left, r.Bottom);
    canvas->LineTo(r.Left, r.Top);
    canvas->LineTo(r.Right, r.Top);
    canvas->GetPen()->SetColor(bottomRight);
    canvas->LineTo(r.Right, r.Bottom);
    canvas->LineTo(r.Left, r.Bottom);
}

// ---- Ruler ----

void TRulerCanvas::Paint() {
    TCanvas* canvas = GetCanvas();
    const int width = GetClientWidth();
    const int height = GetClientHeight();
    const int begin = chart_->DateTimeToX(chart_->GetDTBegin());
    const int end = chart_->DateTimeToX(chart_->GetDTEnd());
    FillBand(canvas, GetClientRect(), clGray);
    // Both ends are clamped to the ruler, so a range wholly out of view gives an empty band. With
    // a width of 800, 900 to 950 becomes 800 to 800, and -50 to -10 becomes 0 to 0.
    FillBand(canvas, Rect(std::min(width, std::max(0, begin)), 0, std::max(0, std::min(width, end)), height),
             clSilver);
    PaintRangeAndLimitLines(chart_, canvas, width, height);

    canvas->GetPen()->SetWidth(1);
    TRosterUnits* units = chart_->GetUnits();
    const TDateTime firstDay = DateOfRounded(chart_->GetDTBeginView());
    // DayOfWeek counts from Sunday as 1, so the term is the number of days since Monday: Monday
    // (2) gives 0, Wednesday (4) gives 2, Sunday (1) gives 6. Starting there puts the steps of a
    // seven-day unit on Mondays, whichever day the view begins.
    const TDateTime monday = firstDay - (DayOfWeek(firstDay) + 5) % 7;
    const TDateTime last = chart_->GetDTEndView() + 1;
    for (int i = 0; i < units->GetCount(); ++i) {
        TRosterUnit* unit = units->GetItem(i);
        if (!unit->GetMarkShown() && !unit->GetCaptionShown()) continue;
        const TDateTime length = unit->GetMinutes() / MinsPerDay;
        for (long step = 0;; ++step) {
            // Multiplying by the step, rather than adding length again and again, keeps rounding
            // errors from building up along the ruler.
            const TDateTime time = monday + step * length;
            if (time > last) break;
            DrawUnit(unit, time);
        }
    }
}

// Draws one step of a unit: its mark, then its caption. In collapsed hours the mark and a centred
// caption are dropped, while a caption that spans the step is still tried and goes only if its
// width leaves no room.
void TRulerCanvas::DrawUnit(TRosterUnit* unit, TDateTime time) {
    TCanvas* canvas = GetCanvas();
    const TDateTime length = unit->GetMinutes() / MinsPerDay;
    const int x = chart_->DateTimeToX(time);
    const bool hidden = chart_->GetLimitHoursCollapse() && chart_->IsOutsideLimitHours(false, time);
    if (!hidden && unit->GetMarkShown()) {
        const int bottom = bands_[1].Bottom;
        // The mark stands on the bottom of the middle band and grows upwards: with a bottom of 30
        // and a height of 5 it runs from 30 to 24.
        VerticalLine(canvas, x, bottom, bottom - unit->GetHeight() - 1, unit->GetColor(), unit->GetWidth());
        canvas->GetPen()->SetWidth(1);
    }
    if (unit->GetFormat().empty() || !unit->GetCaptionShown()) return;
    const bool centred = unit->GetCaptionAlignment() == rucaCenter;
    if (centred && hidden) return;
    const TRect& band = bands_[unit->GetCaptionLocation() == ruclTop ? 0 : 2];
    // A centred caption may use half a step on either side of its mark, other captions the step
    // that follows. For a 60-minute unit at 08:00 that is 07:30 to 08:30, or 08:00 to 09:00.
    const int extentLeft = centred ? chart_->DateTimeToX(time - length / 2) : x;
    const int extentRight = chart_->DateTimeToX(centred ? time + length / 2 : time + length);
    const std::string text =
        FitText(canvas, FormatDateTime(unit->GetFormat(), time), extentRight - extentLeft);
    if (text.empty()) return;
    canvas->GetBrush()->SetStyle(bsClear);
    canvas->GetFont()->SetColor(clBlack);
    if (centred) {
        const int half = canvas->TextWidth(text) / 2;
        // A caption that the ruler's edges would cut is left out, as one its unit cannot hold.
        if (x - half < std::max(extentLeft, 0) || x + half > std::min(extentRight, GetClientWidth())) return;
        // Halving drops a pixel from an odd width: a text 41 wide gets a rectangle 40 wide.
        // DT_NOCLIP keeps that last pixel from being cut.
        DrawTextIn(canvas, text, Rect(x - half, band.Top, x + half, band.Bottom), DT_CENTER | DT_NOCLIP);
    } else {
        DrawTextIn(canvas, text, Rect(extentLeft, band.Top, extentRight, band.Bottom), DT_CENTER);
    }
}

// ---- Fixed column ----

void TFixedCanvas::Paint() {
    TCanvas* canvas = GetCanvas();
    const TRect client = GetClientRect();
    const int rowCount = chart_->GetRowCount();
    // Goes on past the last resource to fill the client height. The + 1 covers the partial row
    // that the integer division drops.
    const int lastRow = std::max(rowCount - 1, GetClientHeight() / TRosterModel::RowHeight + 1);
    for (int row = 0; row <= lastRow; ++row)
        FillBand(canvas, chart_->RowRect(client, row),
                 row < rowCount ? rowColors[row % 2] : outsideColors[row % 2]);
    canvas->GetBrush()->SetStyle(bsClear);
    canvas->GetFont()->SetColor(clBlack);
    const TStringList* rows = chart_->GetResourceRows();
    for (int row = 0; row < rowCount; ++row) {
        const TRect band = chart_->RowRect(client, row);
        // A name wider than the column is shortened as the slots' names are, so the cut shows.
        canvas->TextRect(band, band.Left + 2, band.Top + 2,
                         FitText(canvas, rows->GetStrings(row), band.Right - band.Left - 2));
    }
}

// ---- Chart area ----

void TRosterCanvas::Paint() {
    TCanvas* canvas = GetCanvas();
    const TRect client = GetClientRect();
    const int width = GetClientWidth();
    const int begin = chart_->DateTimeToX(chart_->GetDTBegin());
    const int end = chart_->DateTimeToX(chart_->GetDTEnd());
    const int rowCount = chart_->GetRowCount();
    const int lastRow = std::max(rowCount - 1, GetClientHeight() / TRosterModel::RowHeight + 1);
    for (int row = 0; row <= lastRow; ++row) {
        const TRect band = chart_->RowRect(client, row);
        const TColor outside = outsideColors[row % 2];
        // The row is first filled whole, then the parts before begin and after end are covered
        // with the outside colour. A begin left of 0 or an end right of the width leaves nothing
        // to cover on that side.
        FillBand(canvas, band, row < rowCount ? rowColors[row % 2] : outside);
        if (begin >= 0)
            FillBand(canvas, Rect(band.Left, band.Top, std::min(begin, width), band.Bottom), outside);
        if (end <= width)
            FillBand(canvas, Rect(std::max(end, 0), band.Top, band.Right, band.Bottom), outside);
    }
    // Comes after the bands, which would otherwise hide the lines.
    PaintRangeAndLimitLines(chart_, canvas, width, GetClientHeight());
    canvas->GetPen()->SetWidth(1);
}

// ---- Slot shapes ----

void TRosterShape::Paint() {
    TCanvas* canvas = GetCanvas();
    const TRect client = Rect(0, 0, GetWidth(), GetHeight());
    FillBand(canvas, client, clBtnFace);
    canvas->GetPen()->SetWidth(1);
    TRoster::DrawFrame(canvas, 2, client);
    // While a slot is being created or dragged, its times and duration replace the configured
    // items, so the user can follow the change.
    const bool times = showTimes_ || chart_->GetRosterCanvas()->GetCreatingSlot() == slot_ ||
                       (dragKind_ != rdkNone && dragStarted_);
    TRosterResources* resources = slot_->GetResources();
    // Only the first two resources have a band; a slot with one resource gets a single band.
    for (int i = 0; i < std::min(2, resources->GetCount()); ++i) {
        TRosterDisplayItem item = i == 0 ? chart_->GetDisplay1() : chart_->GetDisplay2();
        if (times) item = i == 0 ? diTimes : diDuration;
        PaintBand(canvas, resources->GetItem(i)->GetRect(), item);
    }
    // A red edge shows that the slot begins or ends in hours the collapsed chart leaves out. It is
    // drawn last, over the bands.
    if (chart_->IsCollapsed()) {
        if (chart_->IsOutsideLimitHours(false, slot_->GetDTBegin()))
            VerticalLine(canvas, 1, 0, GetHeight(), clRed, 2);
        if (chart_->IsOutsideLimitHours(false, slot_->GetDTEnd()))
            VerticalLine(canvas, GetWidth() - 1, 0, GetHeight(), clRed, 2);
        canvas->GetPen()->SetWidth(1);
    }
}

void TRosterShape::PaintBand(TCanvas* canvas, const TRect& band, TRosterDisplayItem item) {
    FillBand(canvas, band, slot_->GetSelected() ? slot_->GetSelectedColor() : slot_->GetColor());
    canvas->GetBrush()->SetStyle(bsClear);
    canvas->GetFont()->SetColor(clWhite);
    const int width = band.Width();
    auto paintName = [&](const std::string& text) {
        const std::string fitted = FitText(canvas, text, width);
        if (!fitted.empty()) DrawTextIn(canvas, fitted, band, DT_LEFT);
    };
    switch (item) {
    case diNone:
        break;
    case diTimes: {
        const std::string begin = FormatDateTime(ShortTimeFormat, slot_->GetDTBegin());
        const std::string end = FormatDateTime(ShortTimeFormat, slot_->GetDTEnd());
        // Three stages by width: both times at opposite ends, then the begin alone, then "..". If
        // each time is 28 wide, a band of 60 shows both, one of 30 the begin and one of 20 only
        // the dots.
        if (canvas->TextWidth(begin + end) <= width) {
            DrawTextIn(canvas, begin, band, DT_LEFT);
            DrawTextIn(canvas, end, band, DT_RIGHT);
        } else if (canvas->TextWidth(begin) <= width) {
            DrawTextIn(canvas, begin, band, DT_LEFT);
        } else {
            DrawTextIn(canvas, "..", band, DT_LEFT);
        }
        break;
    }
    case diDuration: {
        const std::string text = DurationToText(slot_->GetDTEnd() - slot_->GetDTBegin());
        // A duration is shown whole or not at all, unlike names, which are shortened.
        if (canvas->TextWidth(text) <= width) DrawTextIn(canvas, text, band, DT_CENTER);
        break;
    }
    case diResource:
        // Item 0 exists here, because Paint calls this only for resources it has counted.
        paintName(slot_->GetResources()->GetItem(0)->GetName());
        break;
    case diStandIn:
        paintName(slot_->GetResources()->GetCount() > 1 ? slot_->GetResources()->GetItem(1)->GetName() : "");
        break;
    case diType:
        paintName(ListText(chart_->GetSlotType(), slot_->GetResourceAllocationType()));
        break;
    case diStatus:
        paintName(ListText(chart_->GetSlotStatus(), slot_->GetResourceAllocationStatus()));
        break;
    case diReason:
        paintName(ListText(chart_->GetSlotReason(), slot_->GetStandInReasonType()));
        break;
    }
}
