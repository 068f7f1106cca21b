/*
 * Checks the date and time conversions against fixed values, where a TDateTime is a count of days
 * from 30 December 1899 with the time of day as its fraction. The first test ties EncodeDate to
 * plain serial numbers, and the later ones then use EncodeDate and EncodeTime to build their
 * inputs and expected values. The tests share no state, so they can run in any order.
 */
#include "platform/rtl/DateTime.h"

#include "platform/rtl/Exceptions.h"

#include <gtest/gtest.h>

TEST(RtlDateTime, EncodeAndDecodeRoundTrip) {
    struct Case {
        int year, month, day;
        double serial;
    };
    const Case cases[] = {
        {1899, 12, 30, 0},  {1900, 1, 1, 2},         {1899, 12, 29, -1},  {2000, 2, 29, 36585},
        {1, 1, 1, -693593}, {9999, 12, 31, 2958465}, {2026, 3, 2, 46083}, {1600, 3, 1, -109511},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.year) + "-" + std::to_string(c.month) + "-" + std::to_string(c.day));
        EXPECT_EQ(EncodeDate(c.year, c.month, c.day), c.serial);
        unsigned short y = 0, m = 0, d = 0;
        // The fraction points away from zero on both sides of day 0: -1 becomes -1.75, which is
        // still 29 December 1899. Adding 0.75 to a negative serial would give -0.25 and land on
        // another day.
        DecodeDate(c.serial < 0 ? c.serial - 0.75 : c.serial + 0.75, y, m, d);
        EXPECT_EQ(y, c.year);
        EXPECT_EQ(m, c.month);
        EXPECT_EQ(d, c.day);
    }
}

TEST(RtlDateTime, EncodeRefusesValuesOutOfRange) {
    struct Case {
        int a, b, c, d;
        bool date;
    };
    const Case cases[] = {{2001, 2, 29, 0, true}, {1900, 2, 29, 0, true}, {0, 1, 1, 0, true},
                          {10000, 1, 1, 0, true}, {2000, 13, 1, 0, true}, {2000, 4, 31, 0, true},
                          {2000, 1, 0, 0, true},  {24, 0, 0, 0, false},   {0, 60, 0, 0, false},
                          {0, 0, 60, 0, false},   {0, 0, 0, 1000, false}, {-1, 0, 0, 0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.a) + " " + std::to_string(c.b) + " " + std::to_string(c.c));
        if (c.date) {
            EXPECT_THROW(EncodeDate(c.a, c.b, c.c), EConvertError);
            // A refused date must leave the output argument alone, so a caller can preset a
            // fallback. The 5 is an arbitrary marker.
            TDateTime untouched = 5;
            EXPECT_FALSE(TryEncodeDate(c.a, c.b, c.c, untouched));
            EXPECT_EQ(untouched, 5);
        } else {
            EXPECT_THROW(EncodeTime(c.a, c.b, c.c, c.d), EConvertError);
        }
    }
    try {
        EncodeDate(2001, 2, 29);
    } catch (const EConvertError& e) {
        EXPECT_STREQ(e.what(), "Invalid argument to date encode");
    }
}

TEST(RtlDateTime, DecodeTimeRoundsToTheMillisecond) {
    unsigned short h = 0, n = 0, s = 0, z = 0;
    // 13:45:30.250 has no exact binary fraction of a day, so decoding by truncation could come out
    // one millisecond short.
    DecodeTime(EncodeTime(13, 45, 30, 250), h, n, s, z);
    EXPECT_EQ(h, 13);
    EXPECT_EQ(n, 45);
    EXPECT_EQ(s, 30);
    EXPECT_EQ(z, 250);
    // Before 1899 the fraction still counts forward from midnight.
    DecodeTime(-1.25, h, n, s, z);
    EXPECT_EQ(h, 6);
    unsigned short y = 0, m = 0, d = 0;
    DecodeDate(-1.25, y, m, d);
    EXPECT_EQ(d, 29);
    // Within half a millisecond of midnight belongs to the next day.
    DecodeDate(EncodeDate(2026, 3, 2) + EncodeTime(23, 59, 59, 999) + 0.6 / MSecsPerDay, y, m, d);
    // The time is 0.4 ms short of midnight: 999.6 ms rounds to 1000, which carries through to 3
    // March.
    EXPECT_EQ(d, 3);
}

TEST(RtlDateTime, TimeStamps) {
    const TDateTime value = EncodeDate(2026, 3, 2) + EncodeTime(8, 30, 0, 0);
    const TTimeStamp stamp = DateTimeToTimeStamp(value);
    // DateDelta moves day 0 from 1899 to the year 1. Since 1 January of year 1 has serial -693593
    // and stamp date 1, the shift is 693594.
    EXPECT_EQ(stamp.Date, 46083 + DateDelta);
    EXPECT_EQ(stamp.Time, (8 * 60 + 30) * 60000);
    EXPECT_EQ(TimeStampToDateTime(stamp), value);
    EXPECT_EQ(DateTimeToTimeStamp(EncodeDate(1, 1, 1)).Date, 1);
    const std::int64_t ms = TimeStampToMSecs(stamp);
    EXPECT_EQ(MSecsToTimeStamp(ms).Date, stamp.Date);
    EXPECT_EQ(MSecsToTimeStamp(ms).Time, stamp.Time);
    EXPECT_EQ(TimeStampToDateTime(DateTimeToTimeStamp(-1.25)), -1.25);
    // The second stamp has day number 0, just below the first valid day, 1.
    EXPECT_THROW(TimeStampToDateTime(TTimeStamp{MSecsPerDay, 5}), EConvertError);
    EXPECT_THROW(TimeStampToDateTime(TTimeStamp{0, 0}), EConvertError);
}

TEST(RtlDateTime, CalendarHelpers) {
    EXPECT_TRUE(IsLeapYear(2000));
    EXPECT_TRUE(IsLeapYear(2024));
    EXPECT_FALSE(IsLeapYear(1900));
    EXPECT_FALSE(IsLeapYear(2023));
    // Sunday is 1 and Saturday is 7. Serial 0 was a Saturday, and a time of day such as 0.9 must
    // not push the result to the next day.
    EXPECT_EQ(DayOfWeek(EncodeDate(2026, 3, 1)), 1); // a Sunday
    EXPECT_EQ(DayOfWeek(EncodeDate(2026, 3, 7) + 0.9), 7);
    EXPECT_EQ(DayOfWeek(EncodeDate(1899, 12, 30)), 7);
    struct Case {
        TDateTime from;
        int months;
        TDateTime to;
    };
    // The day is cut to the length of the target month, so 31 January plus one month gives 28 or
    // 29 February. The time of day is kept, and 25 months back from March 2026 crosses two year
    // ends to February 2024.
    const Case cases[] = {
        {EncodeDate(2026, 1, 31), 1, EncodeDate(2026, 2, 28)},
        {EncodeDate(2024, 1, 31), 1, EncodeDate(2024, 2, 29)},
        {EncodeDate(2026, 1, 15) + 0.25, -1, EncodeDate(2025, 12, 15) + 0.25},
        {EncodeDate(2026, 3, 31), 12, EncodeDate(2027, 3, 31)},
        {EncodeDate(2026, 3, 31), -25, EncodeDate(2024, 2, 29)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.months);
        EXPECT_EQ(IncMonth(c.from, c.months), c.to);
    }
}
