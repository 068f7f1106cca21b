// Dates and times of the run-time library. TDateTime is a double of days since 30 Dec 1899,
// the time of day as the fraction (for dates before 1899 the fraction still counts forward
// from midnight: -1.25 is 29 Dec 1899 06:00). Now, Date and Time read the program's clock
// (platform/rtl/Clock.h). Text conversions follow the locale settings (platform/rtl/Locale.h).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

using TDateTime = double;

constexpr int HoursPerDay = 24;
constexpr int MinsPerDay = HoursPerDay * 60;
constexpr int SecsPerDay = MinsPerDay * 60;
constexpr int MSecsPerDay = SecsPerDay * 1000;
// Days from 1 Jan 0001 (day 1 of a time stamp) to 30 Dec 1899 (day 0 of a TDateTime), minus one.
constexpr int DateDelta = 693594;

// Date as days since 1 Jan 0001 counting that day as 1; time as milliseconds since midnight.
struct TTimeStamp {
    int Time = 0;
    int Date = 0;
};

// Raise EConvertError "Invalid argument to date encode" / "... time encode" on values out of range
// (years 1 to 9999, hours 0 to 23, minutes and seconds 0 to 59, milliseconds 0 to 999).
TDateTime EncodeDate(int year, int month, int day);
TDateTime EncodeTime(int hour, int minute, int second, int millisecond);
// Parse-style variants: false and value untouched when the arguments are out of range.
bool TryEncodeDate(int year, int month, int day, TDateTime& value);
bool TryEncodeTime(int hour, int minute, int second, int millisecond, TDateTime& value);
// Both round the value to the nearest millisecond first, so 23:59:59.9996 is the next day.
void DecodeDate(TDateTime date, unsigned short& year, unsigned short& month, unsigned short& day);
void DecodeTime(TDateTime time, unsigned short& hour, unsigned short& minute, unsigned short& second,
                unsigned short& millisecond);

TTimeStamp DateTimeToTimeStamp(TDateTime value);
// Raises EConvertError when the stamp's time is outside one day or its date is below 1.
TDateTime TimeStampToDateTime(const TTimeStamp& stamp);
TTimeStamp MSecsToTimeStamp(std::int64_t milliseconds);
std::int64_t TimeStampToMSecs(const TTimeStamp& stamp);

// The clock's current date and time, the date alone, the time alone.
TDateTime Now();
TDateTime Date();
TDateTime Time();

bool IsLeapYear(int year);
int DaysInAMonth(int year, int month);
// 1 for Sunday to 7 for Saturday.
int DayOfWeek(TDateTime date);
// Same day of the month months later (or earlier), clamped to the month's last day; keeps the time.
TDateTime IncMonth(TDateTime date, int months = 1);

// Text of a date and time by the class library's format letters:
//   c           ShortDateFormat, then LongTimeFormat unless the time is midnight
//   d dd        day without / with a leading zero;  ddd dddd short / long day name
//   ddddd       ShortDateFormat;  dddddd LongDateFormat
//   m mm        month without / with a leading zero (minutes right after h or hh);
//   mmm mmmm    short / long month name
//   yy yyyy     two-digit / four-digit year
//   h hh        hour (0-23, or 1-12 when the pattern has am/pm); n nn minute; s ss second
//   z zzz       millisecond;  t tt ShortTimeFormat / LongTimeFormat
//   am/pm a/p   12-hour clock with that text in the case written; ampm TimeAMString/TimePMString
//   /  :        DateSeparator / TimeSeparator;  "..." '...' literal text
// An empty format means "c". Letters are case-insensitive, except in am/pm and a/p.
std::string FormatDateTime(std::string_view format, TDateTime value);
std::string DateToStr(TDateTime value);     // ShortDateFormat
std::string TimeToStr(TDateTime value);     // LongTimeFormat
std::string DateTimeToStr(TDateTime value); // "c"

// The parser described in docs/rtl.md: accepts what DateToStr/TimeToStr/DateTimeToStr write under
// the current locale settings (and the same with shorter numbers), refuses everything else with
// EConvertError "'text' is not a valid date" (time, date and time).
TDateTime StrToDate(std::string_view text);
TDateTime StrToTime(std::string_view text);
TDateTime StrToDateTime(std::string_view text);
bool TryStrToDate(std::string_view text, TDateTime& value);
bool TryStrToTime(std::string_view text, TDateTime& value);
bool TryStrToDateTime(std::string_view text, TDateTime& value);
