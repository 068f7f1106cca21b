// Day numbers of dates and times, and their ISO text.
#include "engine/core/Engine.h"

#include <gtest/gtest.h>

namespace vemra {
namespace {

// Each text is parsed to a day count and that count is formatted again. The formatted column
// differs from the text where the input was shorter or written otherwise, as "12:00" comes back as
// "12:00:00".
TEST(EngineValues, DayNumbersRoundTripThroughText) {
    struct Case {
        const char* text;
        SqlType type;
        double days;
        const char* formatted;
    };
    // Day 0 is 1899-12-30, so the day before it is -1. A time is the fraction of a day: noon is
    // 0.5, and 06:00 on day 46083 is 46083.25.
    const Case cases[] = {
        {"1899-12-30", SqlType::TypeDate, 0, "1899-12-30"},
        {"2026-03-02", SqlType::TypeDate, 46083, "2026-03-02"},
        {"2000-02-29", SqlType::TypeDate, 36585, "2000-02-29"},
        {"1899-12-29", SqlType::TypeDate, -1, "1899-12-29"},
        {"12:00", SqlType::TypeTime, 0.5, "12:00:00"},
        {"10:15:00.050", SqlType::TypeTime, (10 * 3600 + 15 * 60 + 0.05) / 86400, "10:15:00.050"},
        {"2026-03-02 06:00:00", SqlType::TypeTimestamp, 46083.25, "2026-03-02 06:00:00"},
        {"2026/03/02T18:00", SqlType::TypeTimestamp, 46083.75, "2026-03-02 18:00:00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto days = ParseDateTimeText(c.text, c.type);
        // Must stop here on failure, since the lines below dereference the optional.
        ASSERT_TRUE(days.has_value());
        // The tolerance of 1e-9 day is about 0.09 milliseconds, well below the milliseconds that
        // the texts carry.
        EXPECT_NEAR(*days, c.days, 1e-9);
        const std::string text = c.type == SqlType::TypeDate   ? FormatDate(*days)
                                 : c.type == SqlType::TypeTime ? FormatTime(*days)
                                                               : FormatTimestamp(*days);
        EXPECT_EQ(text, c.formatted);
    }
    // The last text starts with a valid date, yet what follows it makes the whole text fail.
    for (const char* bad : {"", "2026-02-30", "2026-13-01", "25:00", "12:60", "yesterday", "2026-03-02 x"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(ParseDateTimeText(bad, SqlType::TypeTimestamp).has_value());
    }
    // A timestamp read as a date keeps its date; as a time, its time.
    EXPECT_EQ(*ParseDateTimeText("2026-03-02 06:00", SqlType::TypeDate), 46083);
    EXPECT_DOUBLE_EQ(*ParseDateTimeText("2026-03-02 06:00", SqlType::TypeTime), 0.25);
}

// Every day of the years 1 to 9999, and the days on both sides of where the calendar's 32-bit arithmetic
// ends (years about -32,800 and 2,906,000), decode to the date they encode, each the day after the last.
TEST(EngineValues, DayNumbersDecodeToTheirDates) {
    // The bounds are whole numbers that a double holds exactly, so stepping by one and comparing
    // with == are exact. The 800 days on each side cross at least two year ends.
    const std::pair<double, double> spans[] = {
        {EncodeDate(1, 1, 1), EncodeDate(9999, 12, 31)},
        {-12'673'853.0 - 800, -12'673'853.0 + 800},
        {1'061'067'971.0 - 800, 1'061'067'971.0 + 800},
    };
    for (const auto& [first, last] : spans) {
        SCOPED_TRACE(first);
        // The day before the span gives its first day something to follow. For the first span it
        // must decode to December of year 0.
        DateTimeParts previous = DecodeDate(first - 1);
        for (double days = first; days <= last; ++days) {
            const DateTimeParts parts = DecodeDate(days);
            // A fatal check ends the test at the first wrong day instead of reporting up to 3.6
            // million of them.
            ASSERT_EQ(EncodeDate(parts.year, parts.month, parts.day), days);
            const bool nextDay =
                parts.year == previous.year && parts.month == previous.month && parts.day == previous.day + 1;
            // Day 1 must follow either the previous month of the same year or December of the year
            // before.
            const bool nextMonth = parts.day == 1 && (parts.year == previous.year
                                                          ? parts.month == previous.month + 1
                                                          : parts.year == previous.year + 1 &&
                                                                parts.month == 1 && previous.month == 12);
            ASSERT_TRUE(nextDay || nextMonth) << parts.year << "-" << parts.month << "-" << parts.day;
            previous = parts;
        }
    }
}

TEST(EngineValues, ConversionsOfValues) {
    EXPECT_EQ(Value::FromText(" 42 ").AsInteger(), 42);
    EXPECT_DOUBLE_EQ(Value::FromText("2.5").AsDouble(), 2.5);
    EXPECT_EQ(Value::FromDouble(2.5).AsText(), "2.5");
    EXPECT_EQ(Value::FromDouble(3).AsText(), "3");
    // The time of day is cut off, not rounded: 46083.7 stays on day 46083.
    EXPECT_EQ(Value::FromDate(46083.7).AsText(), "2026-03-02");
    // The whole days are dropped, so 1.25 leaves 0.25, which is 06:00.
    EXPECT_EQ(Value::FromTime(1.25).AsText(), "06:00:00");
    EXPECT_THROW(Value::FromText("abc").AsInteger(), Error);
    EXPECT_TRUE(Value().IsNull());
}

} // namespace
} // namespace vemra
