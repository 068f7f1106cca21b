/*
 * Checks how dates and times become text and are read back. The fixture pins the global format
 * settings and the clock, so expected texts do not depend on the machine or the day. Its tests go
 * from single format letters through the standard conversions and the parser's limits to round
 * trips under other styles; the closing tests load the system's settings instead.
 */
#include "platform/rtl/Clock.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Locale.h"

#include <gtest/gtest.h>

namespace {

// Fixed locale settings and a fixed clock (two-digit years are read relative to its year).
class RtlDateTimeFormat : public ::testing::Test {
protected:
    TFormatSettingsScope settings{DefaultFormatSettings()};
    // The clock must be declared before its scope: members are destroyed in reverse order, so the
    // scope ends while the clock still exists.
    TManualClock clock{EncodeDate(2026, 3, 2) + EncodeTime(9, 0, 0, 0)};
    TClockScope clockScope{clock};

    // 2 Mar 2026 (a Monday) 14:05:09.045
    const TDateTime value = EncodeDate(2026, 3, 2) + EncodeTime(14, 5, 9, 45);

    void UseGermanStyle() {
        // The slash stands for DateSeparator rather than itself, so this format writes 02.03.2026.
        ShortDateFormat = "dd/mm/yyyy";
        DateSeparator = '.';
        LongTimeFormat = "hh:nn:ss";
        ShortTimeFormat = "hh:nn";
    }
};

} // namespace

TEST_F(RtlDateTimeFormat, FormatLetters) {
    struct Case {
        const char* format;
        const char* expected;
    };
    // The letters mm mean minutes after an hour and the month elsewhere. The am/pm and a/p forms
    // copy the case of the format, while ampm takes the text from the settings. Quoted parts are
    // copied as they are, and 'o''clock' is two quoted runs side by side, hence oclock. An empty
    // format acts like c.
    const Case cases[] = {
        {"d/m/yy", "2/3/26"},
        {"dd.mm.yyyy", "02.03.2026"},
        {"ddd dddd", "Mon Monday"},
        {"ddddd", "3/2/2026"},
        {"dddddd", "Monday, March 02, 2026"},
        {"mmm mmmm", "Mar March"},
        {"h:n:s", "14:5:9"},
        {"hh:nn:ss.zzz", "14:05:09.045"},
        {"hh:mm", "14:05"},
        {"h:mm am/pm", "2:05 pm"},
        {"h:mm AM/PM", "2:05 PM"},
        {"h a/p", "2 p"},
        {"hh ampm", "02 PM"},
        {"z", "45"},
        {"t", "2:05 PM"},
        {"tt", "2:05:09 PM"},
        {"c", "3/2/2026 2:05:09 PM"},
        {"", "3/2/2026 2:05:09 PM"},
        {"yyyy-mm-dd\"T\"hh:nn", "2026-03-02T14:05"},
        {"'at' h 'o''clock'", "at 14 oclock"},
        {"YYYY/MM/DD", "2026/03/02"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        EXPECT_EQ(FormatDateTime(c.format, value), c.expected);
    }
    // With no time part, c writes the date alone.
    EXPECT_EQ(FormatDateTime("c", EncodeDate(2026, 3, 2)), "3/2/2026");
    // On the 12-hour clock hour 0 is written as 12 AM and hour 12 as 12 PM.
    EXPECT_EQ(FormatDateTime("h:nn ampm", EncodeTime(0, 30, 0, 0)), "12:30 AM");
    EXPECT_EQ(FormatDateTime("h:nn ampm", EncodeTime(12, 0, 0, 0)), "12:00 PM");
    EXPECT_EQ(FormatDateTime("yyyy", EncodeDate(33, 1, 1)), "0033");
}

TEST_F(RtlDateTimeFormat, StandardTextsFollowTheSettings) {
    EXPECT_EQ(DateToStr(value), "3/2/2026");
    EXPECT_EQ(TimeToStr(value), "2:05:09 PM");
    EXPECT_EQ(DateTimeToStr(value), "3/2/2026 2:05:09 PM");
    UseGermanStyle();
    EXPECT_EQ(DateTimeToStr(value), "02.03.2026 14:05:09");
    // One place in the program overwrites the long time format for everyone.
    LongTimeFormat = "hh:nn";
    // TimeToStr follows the long format, so the seconds disappear with it.
    EXPECT_EQ(TimeToStr(value), "14:05");
}

TEST_F(RtlDateTimeFormat, ParserAcceptsWhatIsWritten) {
    struct Case {
        const char* text;
        TDateTime expected;
    };
    // Against the clock's 2026, year 30 becomes 2030 but 77 becomes 1977; four digits, as in 0001,
    // are taken literally.
    const Case dates[] = {
        {"3/2/2026", EncodeDate(2026, 3, 2)},       {"03/02/2026", EncodeDate(2026, 3, 2)},
        {" 12/31/1999 ", EncodeDate(1999, 12, 31)}, {"2/29/2024", EncodeDate(2024, 2, 29)},
        {"1/1/30", EncodeDate(2030, 1, 1)},         {"1/1/77", EncodeDate(1977, 1, 1)},
        {"1/1/0001", EncodeDate(1, 1, 1)},
    };
    for (const auto& c : dates) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(StrToDate(c.text), c.expected);
    }
    // 12 AM is the start of the day, so it reads as 0, while 12:30 PM stays at hour 12.
    const Case times[] = {
        {"2:05:09 PM", EncodeTime(14, 5, 9, 0)},
        {"2:05 pm", EncodeTime(14, 5, 0, 0)},
        {"12:00:00 AM", 0},
        {"12:30 PM", EncodeTime(12, 30, 0, 0)},
        {"14:05", EncodeTime(14, 5, 0, 0)},
        {"0:00:01", EncodeTime(0, 0, 1, 0)},
    };
    for (const auto& c : times) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(StrToTime(c.text), c.expected);
    }
    EXPECT_EQ(StrToDateTime("3/2/2026 2:05:09 PM"), EncodeDate(2026, 3, 2) + EncodeTime(14, 5, 9, 0));
    EXPECT_EQ(StrToDateTime("3/2/2026"), EncodeDate(2026, 3, 2));
}

TEST_F(RtlDateTimeFormat, ParserRefusesTheRest) {
    // Besides impossible days such as 2/29/2023, this covers missing parts, a three-digit year, a
    // separator other than the current one, and a time following the date.
    const char* dates[] = {"",          "2026-03-02", "13/1/2026", "2/30/2026",
                           "2/29/2023", "3/2",        "3/2/2026x", "3//2/2026",
                           "a/b/c",     "3/2/226",    "3.2.2026",  "3/2/2026 14:00"};
    for (const char* text : dates) {
        SCOPED_TRACE(text);
        // The marker value 42 shows that a failed attempt leaves the output as it was.
        TDateTime untouched = 42;
        EXPECT_FALSE(TryStrToDate(text, untouched));
        EXPECT_EQ(untouched, 42);
        EXPECT_THROW(StrToDate(text), EConvertError);
    }
    // With an AM or PM marker the hour must lie in 1 to 12, so both 13:00 PM and 0:00 AM fail. An
    // hour without minutes is not a time either.
    const char* times[] = {"",           "25:00", "13:00 PM",   "0:00 AM", "2:60",
                           "2:05:09 XM", "2",     "2:05:09:00", "noon"};
    for (const char* text : times) {
        SCOPED_TRACE(text);
        EXPECT_THROW(StrToTime(text), EConvertError);
    }
    // A date may stand without a time, but a time without a date is refused.
    const char* dateTimes[] = {"3/2/2026 x", "3/2/2026 25:00", "3/2/2026T14:00", "14:00"};
    for (const char* text : dateTimes) {
        SCOPED_TRACE(text);
        EXPECT_THROW(StrToDateTime(text), EConvertError);
    }
    try {
        // Under the month-first format 31 is read as the month. FAIL is reached only if nothing is
        // thrown.
        StrToDate("31/2/2026");
        FAIL();
    } catch (const EConvertError& e) {
        EXPECT_STREQ(e.what(), "'31/2/2026' is not a valid date");
    }
}

TEST_F(RtlDateTimeFormat, RoundTripUnderOtherLocales) {
    struct Style {
        const char* shortDate;
        char dateSeparator;
        const char* longTime;
        char timeSeparator;
    };
    // The styles vary the order of the parts, the separators and the 12- or 24-hour clock. Two
    // write month names, and one also a weekday that the parser has to get past.
    const Style styles[] = {
        {"M/d/yyyy", '/', "h:mm:ss AMPM", ':'},  {"dd/mm/yyyy", '.', "hh:nn:ss", ':'},
        {"yyyy/mm/dd", '-', "HH.nn.ss", '.'},    {"d mmm yyyy", '/', "h:nn:ss am/pm", ':'},
        {"dddd d mmmm yyyy", '/', "hh:nn", ':'},
    };
    // These include a date with no time, a minute past midnight and noon, where the 12-hour styles
    // are easiest to get wrong.
    const TDateTime values[] = {EncodeDate(2026, 3, 2) + EncodeTime(14, 5, 9, 0), EncodeDate(1999, 12, 31),
                                EncodeDate(2000, 1, 1) + EncodeTime(0, 1, 0, 0),
                                EncodeDate(2026, 11, 30) + EncodeTime(12, 0, 0, 0)};
    for (const auto& style : styles) {
        ShortDateFormat = style.shortDate;
        DateSeparator = style.dateSeparator;
        LongTimeFormat = style.longTime;
        TimeSeparator = style.timeSeparator;
        for (TDateTime v : values) {
            const std::string text = DateTimeToStr(v);
            SCOPED_TRACE(text);
            // Reading the text back gives the same text, and the same value when the seconds are shown.
            EXPECT_EQ(DateTimeToStr(StrToDateTime(text)), text);
            // Under hh:nn, 14:05:09 is written as 14:05 and comes back without its 9 seconds, so
            // only the texts can match.
            if (LongTimeFormat.find('s') != std::string::npos) {
                EXPECT_EQ(StrToDateTime(text), v);
            }
            // The cast drops the fraction, which is the time of day, leaving the date that
            // DateToStr wrote.
            EXPECT_EQ(StrToDate(DateToStr(v)), static_cast<double>(static_cast<long long>(v)));
        }
    }
}

TEST(RtlLocale, TheCLocaleKeepsThe24HourClock) {
    // The tests run under the C locale: times as the system's own programs write them there.
    TFormatSettingsScope settings{SystemFormatSettings()};
    EXPECT_EQ(ShortTimeFormat, "hh:nn");
    EXPECT_EQ(LongTimeFormat, "hh:nn:ss");
    const TDateTime afternoon = EncodeTime(14, 5, 9, 0);
    // The letter t uses the short time format and tt the long one.
    EXPECT_EQ(FormatDateTime("t", afternoon), "14:05");
    EXPECT_EQ(FormatDateTime("tt", afternoon), "14:05:09");
    EXPECT_EQ(StrToTime("14:05:09"), afternoon);
}

TEST(RtlLocale, SystemSettingsAreComplete) {
    // These values depend on the machine, so only rules that hold for any locale are checked.
    const TFormatSettings s = SystemFormatSettings();
    EXPECT_FALSE(s.ShortDateFormat.empty());
    EXPECT_FALSE(s.LongTimeFormat.empty());
    // Index 11 is the last month, so a filled entry here shows the list reaches its end.
    EXPECT_FALSE(s.LongMonthNames[11].empty());
    EXPECT_FALSE(s.ShortDayNames[0].empty());
    EXPECT_NE(s.DecimalSeparator, s.ThousandSeparator);
    EXPECT_GE(s.FirstDayOfWeek, 0);
    EXPECT_LE(s.FirstDayOfWeek, 6);
}
