// Value buffers of ODBC C types: their sizes and SQL types, the text form of every type, and the
// conversions between buffers, text, numbers and date-time values that the statement and the
// query dataset share. Text is always read and written with '.' as the decimal point.
#pragma once

#include "platform/rtl/DateTime.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class TMemoryStream;

enum TStringTrimming { stTrimNone, stTrimTrailing, stTrimLeading, stTrimBoth };

// The ODBC date, time and timestamp records, laid out as SQL_DATE_STRUCT and friends.
struct TDateRec {
    short Year = 0;
    unsigned short Month = 0;
    unsigned short Day = 0;
    friend bool operator==(const TDateRec&, const TDateRec&) = default;
};
struct TTimeRec {
    unsigned short Hour = 0;
    unsigned short Minute = 0;
    unsigned short Second = 0;
    friend bool operator==(const TTimeRec&, const TTimeRec&) = default;
};
struct TTimestampRec {
    short Year = 0;
    unsigned short Month = 0;
    unsigned short Day = 0;
    unsigned short Hour = 0;
    unsigned short Minute = 0;
    unsigned short Second = 0;
    unsigned Fraction = 0; // nanoseconds
    friend bool operator==(const TTimestampRec&, const TTimestampRec&) = default;
};

// Element size of a C type (256 for character and binary buffers not yet described, 0 unknown).
int SqlCTypeSize(short cType);
// The SQL type that matches a C type (99 for an unknown one).
short SqlCToSqlType(short cType);

// The decimal text of number, with zeros in front up to width + 1 characters when it is not longer.
std::string ZeroPad(std::int64_t number, int width);
// Index of the first entry equal to text, ASCII letters compared without case; -1 when absent.
int IndexOfText(std::string_view text, const std::vector<std::string>& list);
// An identifier as it goes into generated SQL: in double quotes when it holds a blank or "$",
// unchanged when it is an expression (" AS ", "{FN ") or already holds a double quote.
std::string QuoteName(std::string_view identifier);
// The stream's bytes up to the first zero byte (the stream is left as it was).
std::string StreamToText(TMemoryStream* stream);
// Removes characters of codes 0 to 32 from the chosen ends.
std::string TrimString(std::string_view text, TStringTrimming mode);
void* ArrayElement(void* base, int row, std::size_t size);
const void* ArrayElement(const void* base, int row, std::size_t size);
void* OffsetPointer(void* address, std::ptrdiff_t offset);

// Parses text (trimmed by mode) into a buffer of the C type. False when it is not a valid value of
// the type, or when a character or binary value needs more than capacity bytes (its terminator
// included); the buffer is then left untouched.
bool TextToValue(std::string_view text, void* buffer, short cType, TStringTrimming mode,
                 std::size_t capacity = SIZE_MAX);
// The text form of a buffer, trimmed by mode. Character buffers are read up to their first zero
// byte and never past capacity.
std::string ValueToText(const void* buffer, short cType, TStringTrimming mode,
                        std::size_t capacity = SIZE_MAX);
double ValueToDouble(const void* buffer, short cType, std::size_t capacity = SIZE_MAX);
int ValueToInteger(const void* buffer, short cType, std::size_t capacity = SIZE_MAX);
std::int64_t ValueToInt64(const void* buffer, short cType, std::size_t capacity = SIZE_MAX);
TTimestampRec ValueToTimestamp(const void* buffer, short cType);

// The text of a real as the setters write it: sign or blank, 17 significant digits (so every
// double reads back exactly) and an exponent of sign and four digits: " 1.5000000000000000E+0000".
std::string RealToText(double value);
std::string DateRecToText(const TDateRec& value);
std::string TimeRecToText(const TTimeRec& value);
std::string TimestampToText(const TTimestampRec& value);

TDateTime TimestampToDateTime(const TTimestampRec& value);
TTimestampRec DateTimeToTimestamp(TDateTime value);
// 1899-12-30 00:00:00, fraction 0.
TTimestampRec ClearTimestamp();
TDateRec TimestampToDate(const TTimestampRec& value);
TTimeRec TimestampToTime(const TTimestampRec& value);
TTimestampRec DateToTimestamp(const TDateRec& value);
TTimestampRec TimeToTimestamp(const TTimeRec& value);
// The time of day of value, fraction included, in the record a time travels in: dated 30 Dec 1899
// (ODBC 3's time record has no fraction of a second).
TTimestampRec TimeOfDayTimestamp(const TTimestampRec& value);
