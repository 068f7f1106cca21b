// Calendar arithmetic of TDateTime on the proleptic Gregorian calendar. Every decomposition goes
// through TTimeStamp, rounding to the millisecond once, so DecodeDate and DecodeTime always agree.
#include "platform/rtl/DateTime.h"

#include "platform/rtl/Clock.h"
#include "platform/rtl/Exceptions.h"

#include <cmath>
#include <cstdlib>

namespace {

// Days from 1 Jan 0001 to the given date, counting 1 Jan 0001 as day 1.
int DaysFromCivil(int year, int month, int day) {
    // Days before each month in a common year; the leap day is added below, from March on.
    static const int before[] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    const int y = year - 1;
    // For 1 March 2000, the 1999 full years give 730119 days, the table 59 and the day 1; the leap
    // day makes it 730180.
    int days = y * 365 + y / 4 - y / 100 + y / 400 + before[month - 1] + day;
    if (month > 2 && IsLeapYear(year)) ++days;
    return days;
}

void CivilFromDays(int days, int& year, int& month, int& day) {
    // Years counted from 1 March 0000 in 400-year eras of 146097 days, so the leap day ends a year and
    // the months follow from the day of the year without a loop (every value of a row decodes its dates).
    const int shifted = days + 305; // 1 Jan 0001, day 1, is 306 days after 1 March 0000
    const int era = shifted / 146097;
    const int ofEra = shifted - era * 146097;
    // The corrections take out the leap days before dividing by 365. Day 1460 of an era, a 29
    // February, becomes 1459 and stays in year 3; undivided by this step it would fall into year
    // 4.
    const int yearOfEra = (ofEra - ofEra / 1460 + ofEra / 36524 - ofEra / 146096) / 365;
    const int dayOfYear = ofEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    // Five months from March span 153 days, which gives the month lengths by integer division. Day
    // 1 has day of year 306, so fromMarch is 10, the day 1 and the month January; January and
    // February belong to the next civil year.
    const int fromMarch = (5 * dayOfYear + 2) / 153;
    day = dayOfYear - (153 * fromMarch + 2) / 5 + 1;
    month = fromMarch < 10 ? fromMarch + 3 : fromMarch - 9;
    year = era * 400 + yearOfEra + (month <= 2 ? 1 : 0);
}

[[noreturn]] void InvalidTimeStamp(const TTimeStamp& stamp) {
    throw EConvertError("'" + std::to_string(stamp.Date) + "." + std::to_string(stamp.Time) +
                        "' is not a valid timestamp");
}

} // namespace

bool IsLeapYear(int year) {
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

int DaysInAMonth(int year, int month) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeapYear(year) ? 29 : days[month - 1];
}

bool TryEncodeDate(int year, int month, int day, TDateTime& value) {
    // The month is checked before DaysInAMonth uses it as a table index. On failure value is left
    // untouched.
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInAMonth(year, month))
        return false;
    value = DaysFromCivil(year, month, day) - DateDelta;
    return true;
}

bool TryEncodeTime(int hour, int minute, int second, int millisecond, TDateTime& value) {
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || millisecond < 0 ||
        millisecond > 999)
        return false;
    // The result is a fraction of a day from 0 up to but not including 1: 18:00 gives 0.75.
    value = (((hour * 60.0 + minute) * 60 + second) * 1000 + millisecond) / MSecsPerDay;
    return true;
}

TDateTime EncodeDate(int year, int month, int day) {
    TDateTime value = 0;
    if (!TryEncodeDate(year, month, day, value)) throw EConvertError("Invalid argument to date encode");
    return value;
}

TDateTime EncodeTime(int hour, int minute, int second, int millisecond) {
    TDateTime value = 0;
    if (!TryEncodeTime(hour, minute, second, millisecond, value))
        throw EConvertError("Invalid argument to time encode");
    return value;
}

// Rounds to whole milliseconds before splitting, so a time just short of midnight carries into the
// day instead of leaving a full day in Time. For -1.25 the magnitude gives one day and 06:00,
// hence Date is DateDelta - 1 and Time 21600000.
TTimeStamp DateTimeToTimeStamp(TDateTime value) {
    // The fraction counts forward from midnight on both sides of day 0, so the days and the time
    // are taken from the magnitude and the day's sign put back afterwards.
    const double total = std::nearbyint(std::fabs(value) * MSecsPerDay);
    // Written as a negated comparison so that NaN is refused too, before the casts to integers.
    if (!(total < 9999.0 * 366 * MSecsPerDay)) throw EConvertError("Invalid argument to date encode");
    const auto milliseconds = static_cast<std::int64_t>(total);
    TTimeStamp stamp;
    stamp.Time = static_cast<int>(milliseconds % MSecsPerDay);
    const auto days = static_cast<int>(milliseconds / MSecsPerDay);
    stamp.Date = DateDelta + (value < 0 ? -days : days);
    return stamp;
}

TDateTime TimeStampToDateTime(const TTimeStamp& stamp) {
    if (stamp.Time < 0 || stamp.Time >= MSecsPerDay || stamp.Date <= 0) InvalidTimeStamp(stamp);
    const double days = stamp.Date - DateDelta;
    const double time = static_cast<double>(stamp.Time) / MSecsPerDay;
    // Mirrors DateTimeToTimeStamp: one day before day 0 at 06:00 is -1.25, not -0.75. On day 0
    // itself the time is added, so -0.25 comes back as 0.25, the same moment.
    return days < 0 ? days - time : days + time;
}

// Does no range check: a count below one full day gives a Date of 0 or less, which
// TimeStampToDateTime refuses.
TTimeStamp MSecsToTimeStamp(std::int64_t milliseconds) {
    TTimeStamp stamp;
    stamp.Date = static_cast<int>(milliseconds / MSecsPerDay);
    stamp.Time = static_cast<int>(milliseconds % MSecsPerDay);
    return stamp;
}

std::int64_t TimeStampToMSecs(const TTimeStamp& stamp) {
    // Date is widened first because the product passes 32 bits from day 25 on.
    return static_cast<std::int64_t>(stamp.Date) * MSecsPerDay + stamp.Time;
}

void DecodeDate(TDateTime date, unsigned short& year, unsigned short& month, unsigned short& day) {
    const TTimeStamp stamp = DateTimeToTimeStamp(date);
    // Dates before 1 Jan 0001 decode as all zeros rather than raising an error.
    if (stamp.Date <= 0) {
        year = month = day = 0;
        return;
    }
    int y = 0, m = 0, d = 0;
    CivilFromDays(stamp.Date, y, m, d);
    year = static_cast<unsigned short>(y);
    month = static_cast<unsigned short>(m);
    day = static_cast<unsigned short>(d);
}

void DecodeTime(TDateTime time, unsigned short& hour, unsigned short& minute, unsigned short& second,
                unsigned short& millisecond) {
    int rest = DateTimeToTimeStamp(time).Time;
    millisecond = static_cast<unsigned short>(rest % 1000);
    rest /= 1000;
    second = static_cast<unsigned short>(rest % 60);
    rest /= 60;
    minute = static_cast<unsigned short>(rest % 60);
    hour = static_cast<unsigned short>(rest / 60);
}

TDateTime Now() {
    return GetClock().Now();
}

TDateTime Date() {
    const TTimeStamp stamp = DateTimeToTimeStamp(Now());
    return stamp.Date - DateDelta;
}

TDateTime Time() {
    // Reads the clock separately from Date, so a caller needing both for one instant should split
    // a single Now.
    return static_cast<double>(DateTimeToTimeStamp(Now()).Time) / MSecsPerDay;
}

int DayOfWeek(TDateTime date) {
    // Day 1, 1 Jan 0001, is a Monday and gives 2, so Sunday is 1 and Saturday 7.
    return DateTimeToTimeStamp(date).Date % 7 + 1;
}

TDateTime IncMonth(TDateTime date, int months) {
    unsigned short year = 0, month = 0, day = 0;
    DecodeDate(date, year, month, day);
    // Months are counted from zero across years: 31 January 2024 plus one month is 24289, which
    // splits into year 2024 and month 2.
    int monthIndex = year * 12 + (month - 1) + months;
    const int newYear = monthIndex / 12;
    const int newMonth = monthIndex % 12 + 1;
    // Also stops negative month counts before newMonth reaches the table in DaysInAMonth.
    if (newYear < 1 || newYear > 9999) throw EConvertError("Invalid argument to date encode");
    // A day the new month lacks becomes its last one, so 31 January 2024 moves to 29 February.
    // Going back a month then gives 29 January, not the 31st.
    const int newDay = std::min<int>(day, DaysInAMonth(newYear, newMonth));
    const TTimeStamp stamp = DateTimeToTimeStamp(date);
    const double time = static_cast<double>(stamp.Time) / MSecsPerDay;
    const double days = EncodeDate(newYear, newMonth, newDay);
    return days < 0 ? days - time : days + time;
}
