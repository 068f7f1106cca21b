// Value buffers and conversions: text forms, parsing into buffers, numbers and date-time values.

#include "odbc/ODBCConvert.h"
#include "platform/rtl/Streams.h"

#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <sql.h>
#include <sqlext.h>

namespace {

// Checks the routines that move values between raw ODBC buffers, their text forms and date-time
// numbers. The tests call them directly on local buffers, without a database. The C type code
// given with a buffer decides how its bytes are read or written, so most tables pair such a code
// with a text and a result. The later tests pin down the edges: refused text leaves the buffer
// unchanged, character copies stay within the capacity, and doubles and timestamps come back
// equal.
TEST(OdbcConvert, SharedTextRoutines) {
    // The second argument is one less than the width: 1 pads to two digits and 8 to nine. A longer
    // number is kept whole, as 2004 shows.
    EXPECT_EQ(ZeroPad(7, 1), "07");
    EXPECT_EQ(ZeroPad(2004, 1), "2004");
    EXPECT_EQ(ZeroPad(0, 8), "000000000");
    EXPECT_EQ(ZeroPad(123, 8), "000000123");
    // The index counts from 0 and case is ignored, so "name" finds "NAME" at 1.
    EXPECT_EQ(IndexOfText("name", {"ID", "NAME"}), 1);
    EXPECT_EQ(IndexOfText("other", {"ID", "NAME"}), -1);

    struct Case {
        const char* identifier;
        const char* quoted;
    };
    // A blank or a dollar sign gets a name quoted. COUNT(*) AS N has blanks too but is an
    // expression and stays as it is, as do an escape in braces and a name that already has its
    // quotes.
    const Case cases[] = {{"Order Date", "\"Order Date\""},   {"Name$1", "\"Name$1\""},
                          {"COUNT(*) AS N", "COUNT(*) AS N"}, {"{fn UCASE(A)}", "{fn UCASE(A)}"},
                          {"\"Done\"", "\"Done\""},           {"Plain", "Plain"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.identifier);
        EXPECT_EQ(QuoteName(c.identifier), c.quoted);
    }

    // Tabs and line ends are trimmed like blanks.
    EXPECT_EQ(TrimString("\t ab \n", stTrimNone), "\t ab \n");
    EXPECT_EQ(TrimString("\t ab \n", stTrimTrailing), "\t ab");
    EXPECT_EQ(TrimString("\t ab \n", stTrimLeading), "ab \n");
    EXPECT_EQ(TrimString("\t ab \n", stTrimBoth), "ab");
}

TEST(OdbcConvert, StreamToTextStopsAtTheFirstZero) {
    TMemoryStream stream;
    EXPECT_EQ(StreamToText(&stream), "");
    stream.WriteBuffer("abc", 3);
    EXPECT_EQ(StreamToText(&stream), "abc");
    EXPECT_EQ(stream.GetSize(), 3);
    // These four bytes must land behind abc. Had StreamToText left the position at the start, the
    // zero would now come first and the text would be empty.
    stream.WriteBuffer("\0def", 4);
    EXPECT_EQ(StreamToText(&stream), "abc");
}

TEST(OdbcConvert, TypeTables) {
    struct Case {
        short cType;
        int size;
        short sqlType;
    };
    // Character and binary data have no fixed size and get 256 bytes. Signed and unsigned integers
    // share one SQL type. SQL_C_NUMERIC stands for a type these routines do not handle: its size
    // is 0.
    const Case cases[] = {{SQL_C_CHAR, 256, SQL_CHAR},
                          {SQL_C_BINARY, 256, SQL_BINARY},
                          {SQL_C_FLOAT, 4, SQL_REAL},
                          {SQL_C_DOUBLE, 8, SQL_DOUBLE},
                          {SQL_C_SLONG, 4, SQL_INTEGER},
                          {SQL_C_ULONG, 4, SQL_INTEGER},
                          {SQL_C_SSHORT, 2, SQL_SMALLINT},
                          {SQL_C_USHORT, 2, SQL_SMALLINT},
                          {SQL_C_SBIGINT, 8, SQL_BIGINT},
                          {SQL_C_UBIGINT, 8, SQL_BIGINT},
                          {SQL_C_STINYINT, 1, SQL_TINYINT},
                          {SQL_C_UTINYINT, 1, SQL_TINYINT},
                          {SQL_C_BIT, 1, SQL_BIT},
                          {SQL_C_TYPE_DATE, 6, SQL_TYPE_DATE},
                          {SQL_C_TYPE_TIME, 6, SQL_TYPE_TIME},
                          {SQL_C_TYPE_TIMESTAMP, 16, SQL_TYPE_TIMESTAMP},
                          {SQL_C_NUMERIC, 0, 99}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cType);
        EXPECT_EQ(SqlCTypeSize(c.cType), c.size);
        EXPECT_EQ(SqlCToSqlType(c.cType), c.sqlType);
    }
}

// Every C type through text and back: the text form, and the value it parses into.
TEST(OdbcConvert, TextRoundTripOfEveryType) {
    struct Case {
        short cType;
        const char* text;
        const char* written; // the text form of the parsed buffer
    };
    // Doubles and floats are written with a sign or a blank, 17 significant digits and a
    // four-digit exponent. The digits after a timestamp's point are read as a number of
    // nanoseconds, so .5 becomes 5 of them and is written as .000000005.
    const Case cases[] = {
        {SQL_C_CHAR, "abc", "abc"},
        {SQL_C_DOUBLE, "1.5", " 1.5000000000000000E+0000"},
        {SQL_C_DOUBLE, "-0.1", "-1.0000000000000001E-0001"},
        {SQL_C_DOUBLE, "1e300", " 1.0000000000000001E+0300"},
        {SQL_C_FLOAT, "0.5", " 5.0000000000000000E-0001"},
        {SQL_C_SLONG, "-2147483648", "-2147483648"},
        {SQL_C_ULONG, "4294967295", "4294967295"},
        {SQL_C_SSHORT, " -12", "-12"},
        {SQL_C_USHORT, "65535", "65535"},
        {SQL_C_STINYINT, "-5", "-5"},
        {SQL_C_UTINYINT, "200", "200"},
        {SQL_C_BIT, "1", "1"},
        {SQL_C_SBIGINT, "-9223372036854775807", "-9223372036854775807"},
        {SQL_C_UBIGINT, "18446744073709551615", "18446744073709551615"},
        {SQL_C_TYPE_DATE, "2004-03-07", "2004-03-07"},
        {SQL_C_TYPE_TIME, "09:05:00", "09:05:00"},
        {SQL_C_TYPE_TIMESTAMP, "2004-03-07 09:05:00.000000000", "2004-03-07 09:05:00.000000000"},
        {SQL_C_TYPE_TIMESTAMP, "2004-03-07 09:05:00.5", "2004-03-07 09:05:00.000000005"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Aligned to 8 bytes because the same buffer holds doubles and 64-bit integers in turn.
        alignas(8) char buffer[64] = {};
        ASSERT_TRUE(TextToValue(c.text, buffer, c.cType, stTrimTrailing, sizeof buffer));
        EXPECT_EQ(ValueToText(buffer, c.cType, stTrimNone, sizeof buffer), c.written);
    }
}

TEST(OdbcConvert, RefusedTextsLeaveTheBufferAlone) {
    struct Case {
        short cType;
        const char* text;
    };
    // Months and days need two digits, a time needs its seconds, and a number must take up the
    // whole text and fit its type: 2147483648 is one more than a 32-bit signed integer holds.
    const Case cases[] = {
        {SQL_C_TYPE_TIMESTAMP, "2004-03-07 09:05:00"}, // no fraction: refused
        {SQL_C_TYPE_TIMESTAMP, "2004-03-07 09:xx:00.0"},
        {SQL_C_TYPE_DATE, "2004-03-x7"},
        {SQL_C_TYPE_DATE, "2004-3-7"},
        {SQL_C_TYPE_TIME, "9:05"},
        {SQL_C_SLONG, "12a"},
        {SQL_C_SLONG, "2147483648"},
        {SQL_C_DOUBLE, "1,5"},
        {SQL_C_DOUBLE, ""},
        {SQL_C_NUMERIC, "1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        char buffer[32];
        // The pattern reveals a partial write. In 2004-03-x7 the year and month are readable, yet
        // neither may reach the buffer before the day is refused.
        std::memset(buffer, 0x5A, sizeof buffer);
        EXPECT_FALSE(TextToValue(c.text, buffer, c.cType, stTrimNone));
        for (char byte : buffer)
            ASSERT_EQ(byte, 0x5A);
    }
}

TEST(OdbcConvert, CharacterAndBinaryCopiesAreBounded) {
    char buffer[8];
    std::memset(buffer, 0x5A, sizeof buffer);
    EXPECT_FALSE(TextToValue("12345678", buffer, SQL_C_CHAR, stTrimNone, 8)); // needs 9 with its terminator
    EXPECT_EQ(buffer[0], 0x5A);
    EXPECT_TRUE(TextToValue("1234567", buffer, SQL_C_CHAR, stTrimNone, 8));
    EXPECT_EQ(ValueToText(buffer, SQL_C_CHAR, stTrimNone, 8), "1234567");
    // Binary data has no terminator, so the eight bytes fit exactly where the same text as
    // characters was refused. They also leave the buffer without a zero for the next check.
    EXPECT_TRUE(TextToValue("12345678", buffer, SQL_C_BINARY, stTrimNone, 8));
    // An unterminated character buffer is read up to its capacity and no further.
    EXPECT_EQ(ValueToText(buffer, SQL_C_CHAR, stTrimNone, 8), "12345678");
}

TEST(OdbcConvert, Numbers) {
    double value = 2.5;
    // Halves go to the even neighbour: 2.5 gives 2, 3.5 gives 4 and -2.5 gives -2.
    EXPECT_EQ(ValueToInteger(&value, SQL_C_DOUBLE), 2);
    value = 3.5;
    EXPECT_EQ(ValueToInteger(&value, SQL_C_DOUBLE), 4);
    value = -2.5;
    EXPECT_EQ(ValueToInteger(&value, SQL_C_DOUBLE), -2);
    char text[] = " 42 ";
    EXPECT_EQ(ValueToInteger(text, SQL_C_CHAR), 42);
    EXPECT_DOUBLE_EQ(ValueToDouble(text, SQL_C_CHAR), 42);
    char notNumber[] = "4x";
    // Text that is not wholly a number counts as 0; its leading 4 is not used.
    EXPECT_EQ(ValueToInteger(notNumber, SQL_C_CHAR), 0);
    std::int64_t big = 5000000000;
    EXPECT_EQ(ValueToInt64(&big, SQL_C_SBIGINT), 5000000000);
    // The low 32 bits remain: 5000000000 - 4294967296 = 705032704.
    EXPECT_EQ(ValueToInteger(&big, SQL_C_SBIGINT), static_cast<int>(5000000000 & 0xFFFFFFFF));
    unsigned short word = 65535;
    // Read as a signed 16-bit value, the same bytes would give -1.
    EXPECT_EQ(ValueToInteger(&word, SQL_C_USHORT), 65535);
    EXPECT_EQ(ValueToInt64(&word, SQL_C_USHORT), 65535);
    TTimestampRec stamp{2004, 3, 7, 9, 5, 0, 0};
    EXPECT_EQ(ValueToDouble(&stamp, SQL_C_TYPE_TIMESTAMP), 0);
}

TEST(OdbcConvert, DoublesTravelExactly) {
    // Covers fractions without an exact binary form, the smallest normal magnitude, the largest
    // double and zero; 17 significant digits are enough to restore any of them.
    const double values[] = {
        0.1, 1.0 / 3, 123456789.123456789, -2.2250738585072014e-308, 1.7976931348623157e308, 0};
    for (double value : values) {
        SCOPED_TRACE(value);
        // Starts from a value that is not in the list, so a conversion that wrote nothing would be
        // noticed even for 0.
        double parsed = -1;
        ASSERT_TRUE(TextToValue(RealToText(value), &parsed, SQL_C_DOUBLE, stTrimNone));
        EXPECT_EQ(parsed, value);
    }
}

TEST(OdbcConvert, Timestamps) {
    const TTimestampRec stamp{2004, 3, 7, 9, 5, 0, 0};
    EXPECT_EQ(TimestampToText(stamp), "2004-03-07 09:05:00.000000000");
    TTimestampRec parsed{};
    ASSERT_TRUE(TextToValue(TimestampToText(stamp), &parsed, SQL_C_TYPE_TIMESTAMP, stTrimNone));
    EXPECT_EQ(parsed, stamp);

    // The first and last days of the calendar travel as text too.
    for (const TTimestampRec& edge :
         {TTimestampRec{1, 1, 1, 0, 0, 0, 0}, TTimestampRec{9999, 12, 31, 23, 59, 59, 0}}) {
        SCOPED_TRACE(TimestampToText(edge));
        ASSERT_TRUE(TextToValue(TimestampToText(edge), &parsed, SQL_C_TYPE_TIMESTAMP, stTrimNone));
        EXPECT_EQ(parsed, edge);
        TDateRec day{};
        ASSERT_TRUE(TextToValue(DateRecToText(TimestampToDate(edge)), &day, SQL_C_TYPE_DATE, stTrimNone));
        EXPECT_EQ(day.Year, edge.Year);
    }
    EXPECT_EQ(TimestampToText({1, 1, 1, 0, 0, 0, 0}), "0001-01-01 00:00:00.000000000");

    EXPECT_EQ(ClearTimestamp(), (TTimestampRec{1899, 12, 30, 0, 0, 0, 0}));
    const TTimestampRec withMilliseconds{2026, 3, 2, 14, 5, 9, 250000000};
    // 250000000 nanoseconds are exactly 250 milliseconds, so nothing is lost on the way through
    // the date-time number.
    EXPECT_EQ(DateTimeToTimestamp(TimestampToDateTime(withMilliseconds)), withMilliseconds);
    // Whole days count from 1899-12-30, and the time of day is added to the magnitude. The day
    // before at 06:00 is therefore -1.25, not -0.75.
    EXPECT_DOUBLE_EQ(TimestampToDateTime({1899, 12, 29, 6, 0, 0, 0}), -1.25);
    EXPECT_EQ(DateTimeToTimestamp(-1.25), (TTimestampRec{1899, 12, 29, 6, 0, 0, 0}));
    // 30 February is refused rather than carried over into March.
    EXPECT_THROW(TimestampToDateTime({2026, 2, 30, 0, 0, 0, 0}), EConvertError);

    const TDateRec date{2004, 3, 7};
    const TTimeRec time{9, 5, 1};
    EXPECT_EQ(ValueToTimestamp(&date, SQL_C_TYPE_DATE), (TTimestampRec{2004, 3, 7, 0, 0, 0, 0}));
    // A time alone is placed on 1899-12-30, the day that ClearTimestamp gives.
    EXPECT_EQ(ValueToTimestamp(&time, SQL_C_TYPE_TIME), (TTimestampRec{1899, 12, 30, 9, 5, 1, 0}));
    // A type that holds neither date nor time gives the cleared timestamp, not an error.
    EXPECT_EQ(ValueToTimestamp(&date, SQL_C_SLONG), ClearTimestamp());
    EXPECT_EQ(TimestampToDate(stamp), date);
    EXPECT_EQ(TimestampToTime(withMilliseconds), (TTimeRec{14, 5, 9}));
    EXPECT_EQ(DateToTimestamp(date), (TTimestampRec{2004, 3, 7, 0, 0, 0, 0}));
    EXPECT_EQ(TimeToTimestamp(time), (TTimestampRec{1899, 12, 30, 9, 5, 1, 0}));
    // A time of day keeps its milliseconds, whatever day the record held.
    EXPECT_EQ(TimeOfDayTimestamp(withMilliseconds), (TTimestampRec{1899, 12, 30, 14, 5, 9, 250000000}));
}

} // namespace
