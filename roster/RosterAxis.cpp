// The roster chart's time axis: time to pixels and back, snapping, limit hours and the collapsed
// axis that leaves hidden hours out. Times are taken to the millisecond and the collapsed axis is
// counted in whole milliseconds, so each pixel maps to one time that maps back to it exactly.
#include "controls/Common.h"
#include "platform/rtl/Math.h"
#include "roster/Roster.h"

#include <cmath>

namespace {

constexpr std::int64_t msPerDay = MSecsPerDay;

std::int64_t ToMSecs(TDateTime value) {
    return std::llround(value * msPerDay);
}

std::int64_t FloorDiv(std::int64_t number, std::int64_t divisor) {
    std::int64_t quotient = number / divisor;
    return (number % divisor != 0 && (number < 0) != (divisor < 0)) ? quotient - 1 : quotient;
}

// number / divisor (divisor > 0) to the nearest whole number, halves to the even one, as Round.
std::int64_t RoundDiv(std::int64_t number, std::int64_t divisor) {
    std::int64_t quotient = FloorDiv(number, divisor);
    std::int64_t twiceRest = 2 * (number - quotient * divisor);
    if (twiceRest > divisor || (twiceRest == divisor && quotient % 2 != 0)) ++quotient;
    return quotient;
}

// The daily window in milliseconds; a window whose begin equals its end is a whole day.
struct Window {
    std::int64_t Begin;
    std::int64_t End;
    bool Wrapping;
    std::int64_t Visible;

    Window(TDateTime begin, TDateTime end)
        : Begin(ToMSecs(begin)), End(ToMSecs(end)), Wrapping(Begin > End),
          Visible(Begin == End ? msPerDay : End - Begin + (Wrapping ? msPerDay : 0)) {}

    // Visible time from midnight to the time of day t.
    std::int64_t VisibleUpTo(std::int64_t t) const {
        if (Wrapping) return std::min(End, t) + std::max(Begin, t) - Begin;
        return std::clamp(t, Begin, End) - Begin;
    }
    // The time of day at which the visible time from midnight reaches visible (0 <= visible < Visible);
    // the begin of a window rather than the end of the one before it.
    std::int64_t TimeAtVisible(std::int64_t visible) const {
        if (Wrapping) return visible < End ? visible : Begin + (visible - End);
        return Begin + visible;
    }
};

// Time of day to the nearest second; a whole day (1.0) becomes 0.0.
TDateTime TimeOfDayToSecond(TDateTime value) {
    std::int64_t seconds = Round(value * SecsPerDay) % SecsPerDay;
    if (seconds < 0) seconds += SecsPerDay;
    return static_cast<TDateTime>(seconds) / SecsPerDay;
}

} // namespace

TDateTime TRosterModel::LimitHoursLength() const {
    return static_cast<TDateTime>(Window(limitHoursBegin_, limitHoursEnd_).Visible) / msPerDay;
}

bool TRosterModel::HidesHours() const {
    return limitHours_ && Window(limitHoursBegin_, limitHoursEnd_).Visible < msPerDay;
}

std::int64_t TRosterModel::VisibleMSecsBefore(TDateTime value) const {
    Window window(limitHoursBegin_, limitHoursEnd_);
    std::int64_t msecs = ToMSecs(value);
    std::int64_t day = FloorDiv(msecs, msPerDay);
    return day * window.Visible + window.VisibleUpTo(msecs - day * msPerDay);
}

int TRosterModel::DateTimeToX(TDateTime value) const {
    std::int64_t offset = IsCollapsed() && HidesHours()
                              ? VisibleMSecsBefore(value) - VisibleMSecsBefore(dtBeginView_)
                              : ToMSecs(value) - ToMSecs(dtBeginView_);
    return static_cast<int>(RoundDiv(offset, std::int64_t{minutesPerPixel_} * 60000));
}

TDateTime TRosterModel::XToDateTime(int x) const {
    if (!(IsCollapsed() && HidesHours())) return dtBeginView_ + double(x) * minutesPerPixel_ / MinsPerDay;
    Window window(limitHoursBegin_, limitHoursEnd_);
    std::int64_t target = VisibleMSecsBefore(dtBeginView_) + std::int64_t{x} * minutesPerPixel_ * 60000;
    std::int64_t day = FloorDiv(target, window.Visible);
    std::int64_t time = window.TimeAtVisible(target - day * window.Visible);
    return static_cast<TDateTime>(day) + static_cast<TDateTime>(time) / msPerDay;
}

TDateTime TRosterModel::SnapTime(TDateTime value) const {
    if (minutesSnapTo_ <= 0) return value;
    std::int64_t unit = std::int64_t{minutesSnapTo_} * 60000;
    return static_cast<TDateTime>(RoundDiv(ToMSecs(value), unit) * unit) / msPerDay;
}

TDateTime TRosterModel::CollapsedSpan(TDateTime value, TDateTime from) const {
    if (!HidesHours()) return value - from;
    return static_cast<TDateTime>(VisibleMSecsBefore(value) - VisibleMSecsBefore(from)) / msPerDay;
}

void TRosterModel::CalcViewRange(int width) {
    viewWidth_ = width;
    const double visibleDay = IsCollapsed() ? LimitHoursLength() : 1.0;
    int pixelsPerDay = std::max<int>(1, static_cast<int>(Trunc(MinsPerDay * visibleDay / minutesPerPixel_)));
    dtRange_ = width / pixelsPerDay + double(width % pixelsPerDay) * minutesPerPixel_ / MinsPerDay;
    // The right edge is the time of its pixel on the same mapping as every other pixel.
    dtEndView_ = PrevVisibleTime(IsCollapsed(), XToDateTime(width));
}

bool TRosterModel::IsOutsideLimitHours(bool strict, TDateTime value) const {
    if (!HidesHours()) return false;
    TDateTime time = TimeOfRounded(value);
    TDateTime tolerance = strict ? OneSecond : -OneSecond;
    if (IsWrapping()) return time < limitHoursBegin_ + tolerance && time > limitHoursEnd_ - tolerance;
    return time < limitHoursBegin_ + tolerance || time > limitHoursEnd_ - tolerance;
}

bool TRosterModel::CrossesLimitHours(bool strict, TDateTime begin, TDateTime end) const {
    if (!HidesHours()) return false;
    if (IsOutsideLimitHours(strict, begin) || IsOutsideLimitHours(strict, end)) return true;
    // A period longer than the window cannot lie inside one window.
    if (end - begin > LimitHoursLength() + 2 * OneSecond) return true;
    if (!IsWrapping()) return std::fabs(DateOfRounded(begin) - DateOfRounded(end)) > OneSecond / 2;
    TDateTime tolerance = strict ? OneSecond : -OneSecond;
    return begin + tolerance < DateOfRounded(begin) + limitHoursEnd_ &&
           end - tolerance > DateOfRounded(end) + limitHoursBegin_;
}

TDateTime TRosterModel::NextVisibleTime(bool collapsed, TDateTime value) const {
    if (!collapsed || !HidesHours()) return value;
    TDateTime date = DateOfRounded(value);
    if (IsWrapping()) return IsOutsideLimitHours(true, value) ? date + limitHoursBegin_ : value;
    TDateTime time = TimeOfRounded(value);
    if (time < limitHoursBegin_) return date + limitHoursBegin_;
    if (time + OneSecond >= limitHoursEnd_) return date + 1 + limitHoursBegin_;
    return value;
}

TDateTime TRosterModel::PrevVisibleTime(bool collapsed, TDateTime value) const {
    if (!collapsed || !HidesHours()) return value;
    TDateTime date = DateOfRounded(value);
    if (IsWrapping()) return IsOutsideLimitHours(true, value) ? date + limitHoursEnd_ : value;
    TDateTime time = TimeOfRounded(value);
    if (time - OneSecond <= limitHoursBegin_) return date - 1 + limitHoursEnd_;
    if (time <= limitHoursEnd_) return value;
    return date + limitHoursEnd_;
}

void TRosterModel::ZoomIn() {
    if (zoomFactor_ > rzfMinute) SetZoomFactor(static_cast<TRosterZoomFactor>(zoomFactor_ - 1));
}

void TRosterModel::ZoomOut() {
    if (zoomFactor_ < rzfHour) SetZoomFactor(static_cast<TRosterZoomFactor>(zoomFactor_ + 1));
}

void TRosterModel::SetZoomFactor(TRosterZoomFactor value) {
    if (value == zoomFactor_) return;
    zoomFactor_ = value;
    minutesPerPixel_ = MinutesPerPixelOf(value);
    CalcViewRange(GetRulerWidth()); // the view keeps its left edge
    UpdateUnits();
    UpdateShapes({rsdLeft, rsdWidth}, true);
    InvalidateAreas({raChartArea, raRuler}, rpLater);
}

void TRosterModel::SetDTBegin(TDateTime value) {
    value = TruncSeconds(value);
    if (value == dtBegin_) return;
    dtBegin_ = value;
    UpdateUnits();
    UpdateShapes({rsdValid}, true);
    InvalidateAreas(raAll, rpLater);
}

void TRosterModel::SetDTEnd(TDateTime value) {
    value = TruncSeconds(value);
    if (value == dtEnd_) return;
    dtEnd_ = value;
    UpdateUnits();
    UpdateShapes({rsdValid}, true);
    InvalidateAreas(raAll, rpLater);
}

void TRosterModel::SetDTBeginView(TDateTime value) {
    value = NextVisibleTime(IsCollapsed(), value);
    if (value == dtBeginView_) return;
    dtBeginView_ = value;
    CalcViewRange(GetRulerWidth());
    UpdateShapes({rsdLeft}, true);
    InvalidateAreas({raChartArea, raRuler}, rpLater);
}

void TRosterModel::SetLimitHours(bool value) {
    limitHours_ = value;
    LimitHoursChanged();
}

void TRosterModel::SetLimitHoursCollapse(bool value) {
    limitHoursCollapse_ = value;
    LimitHoursChanged();
}

void TRosterModel::SetLimitHoursBegin(TDateTime value) {
    limitHoursBegin_ = TimeOfDayToSecond(value);
    LimitHoursChanged();
}

void TRosterModel::SetLimitHoursEnd(TDateTime value) {
    limitHoursEnd_ = TimeOfDayToSecond(value);
    LimitHoursChanged();
}

void TRosterModel::LimitHoursChanged() {
    CalcViewRange(GetRulerWidth());
    UpdateUnits();
    UpdateShapes({rsdLeft, rsdWidth, rsdValid}, true);
    InvalidateAreas(raAll, rpLater);
}
