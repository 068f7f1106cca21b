/*
 * Fixes the exact text produced by the number formatters and by Format, and the input StrToFloat
 * accepts. Each test runs through a table of cases under pinned locale settings. Some then assign
 * separators or currency settings directly and check that the same functions follow them, so those
 * assignments must come after the table has run.
 */
#include "platform/rtl/Format.h"

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Locale.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace {

// Formatting follows the locale settings; pin them so no result depends on the machine.
class RtlFormat : public ::testing::Test {
protected:
    // As a fixture member it is built anew before each test body, so every test starts from the
    // default settings.
    TFormatSettingsScope settings{DefaultFormatSettings()};
};

} // namespace

TEST_F(RtlFormat, FloatToStrIsThePlainRealForm) {
    struct Case {
        double value;
        const char* expected;
    };
    // Up to 15 significant digits are written, which hides the binary remainder of 0.1 + 0.2. The
    // exponent form begins at 1E15 on the large side and below 0.0001 on the small side.
    const Case cases[] = {
        {0, "0"},
        {1, "1"},
        {-1.5, "-1.5"},
        {0.1 + 0.2, "0.3"},
        {1.0 / 3, "0.333333333333333"},
        {123456789012345.0, "123456789012345"},
        {1e15, "1E15"},
        {1e20, "1E20"},
        {0.0001, "0.0001"},
        {0.00001, "1E-5"},
        {1.5e-7, "1.5E-7"},
        {2.0 / 3, "0.666666666666667"},
        {std::numeric_limits<double>::infinity(), "INF"},
        {std::nan(""), "NAN"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(FloatToStr(c.value), c.expected);
    }
    DecimalSeparator = ',';
    EXPECT_EQ(FloatToStr(-2.25), "-2,25");
}

TEST_F(RtlFormat, FloatToStrF) {
    struct Case {
        double value;
        TFloatFormat format;
        int precision, digits;
        const char* expected;
    };
    // Halves round away from zero, so 0.125 gives 0.13 and 2.5 gives 3, and a result that rounds
    // to zero loses its minus sign. In ffExponent the digits argument is the least number of
    // exponent digits: 1234.5 with 2 ends in E+03. A fixed value too large for the precision, such
    // as 1e20, falls back to the exponent form. With precision 18 the last case shows the inexact
    // binary value of 0.1.
    const Case cases[] = {
        {1234.5678, ffFixed, 15, 2, "1234.57"},
        {1234.5678, ffNumber, 15, 2, "1,234.57"},
        {-1234567.5, ffNumber, 15, 0, "-1,234,568"},
        {0.125, ffFixed, 15, 2, "0.13"},
        {-0.001, ffFixed, 15, 2, "0.00"},
        {2.5, ffFixed, 15, 0, "3"},
        {1e20, ffFixed, 15, 2, "1E20"},
        {1234.5, ffExponent, 5, 2, "1.2345E+03"},
        {-0.00012, ffExponent, 3, 0, "-1.20E-4"},
        {0, ffExponent, 4, 3, "0.000E+000"},
        {1234.5678, ffGeneral, 6, 0, "1234.57"},
        {1234567, ffGeneral, 4, 2, "1.235E06"},
        {1234.5, ffCurrency, 15, 2, "$1,234.50"},
        {-1234.5, ffCurrency, 15, 2, "($1,234.50)"},
        {0.1, ffFixed, 18, 20, "0.100000000000000006"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(FloatToStrF(c.value, c.format, c.precision, c.digits), c.expected);
    }
    CurrencyString = "EUR";
    // Format 3 puts the symbol after the amount with a space between, and negative format 8 does
    // the same with a leading minus instead of parentheses.
    CurrencyFormat = 3;
    NegCurrFormat = 8;
    DecimalSeparator = ',';
    ThousandSeparator = '.';
    EXPECT_EQ(FloatToStrF(1234.5, ffCurrency, 15, 2), "1.234,50 EUR");
    EXPECT_EQ(FloatToStrF(-1234.5, ffCurrency, 15, 2), "-1.234,50 EUR");
}

TEST_F(RtlFormat, FormatFloatPatterns) {
    struct Case {
        const char* format;
        double value;
        const char* expected;
    };
    // Sections split by semicolons serve positive, negative and zero values. The choice is made
    // after rounding, so 0.001 at two decimals uses the zero section, and an empty negative
    // section falls back to the first one with a minus sign. Digits beyond the pattern are never
    // cut from the integer part: "0" prints 123456 whole. In "##0.0E+0" three integer digits are
    // filled, so 12345 becomes 123.45E+2 and rounds to 123.5E+2.
    const Case cases[] = {
        {"0.00", 3.14159, "3.14"},
        {"0.00", 0.125, "0.13"},
        {"0.00", -0.125, "-0.13"},
        {"0.00", -0.001, "0.00"},
        {"#.##", 0.5, ".5"},
        {"#.##", 0, ""},
        {"0.##", 1, "1"},
        {"0.##", 1.2, "1.2"},
        {"#,##0.00", 1234567.891, "1,234,567.89"},
        {"#,##0", -999, "-999"},
        {"#,##0", 1000, "1,000"},
        {"000", 7, "007"},
        {"00-00", 1234, "12-34"},
        {"0", 123456, "123456"},
        {"(SUM=0.00)", 12.5, "(SUM=12.50)"},
        {"(SUM=0.00)", -12.5, "(SUM=-12.50)"},
        {"(COUNT=0)", 7, "(COUNT=7)"},
        {"MIN=0.00", 0, "MIN=0.00"},
        {"0.00;(0.00)", -5, "(5.00)"},
        {"0.00;(0.00);\"zero\"", 0, "zero"},
        {"0.00;(0.00);\"zero\"", 0.001, "zero"},
        {"0.00;;zero", -2, "-2.00"},
        {"0.00E+00", 1234.5, "1.23E+03"},
        {"0.0e-0", 0.00012, "1.2e-4"},
        {"##0.0E+0", 12345, "123.5E+2"},
        {"\"Total: \"0 'units'", 42, "Total: 42 units"},
        {"", 1.5, "1.5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        EXPECT_EQ(FormatFloat(c.format, c.value), c.expected);
    }
    DecimalSeparator = ',';
    ThousandSeparator = '.';
    EXPECT_EQ(FormatFloat("#,##0.00", 1234.5), "1.234,50");
}

TEST_F(RtlFormat, StrToFloatAcceptsNumbersOnly) {
    struct Case {
        const char* text;
        bool valid;
        double value;
    };
    // Spaces around the number are accepted, but the whole text must be used up. A value too large
    // for a double is refused, and so are "nan" and "inf", although FloatToStr writes such values.
    const Case cases[] = {
        {"1.5", true, 1.5},      {" -2.25 ", true, -2.25}, {"+3", true, 3},   {"1e3", true, 1000},
        {"1.5E-2", true, 0.015}, {".5", true, 0.5},        {"", false, 0},    {"1,5", false, 0},
        {"abc", false, 0},       {"1.2.3", false, 0},      {"1e", false, 0},  {"--1", false, 0},
        {"1e999", false, 0},     {"nan", false, 0},        {"inf", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        if (c.valid) {
            EXPECT_DOUBLE_EQ(StrToFloat(c.text), c.value);
        } else {
            EXPECT_THROW(StrToFloat(c.text), EConvertError);
        }
    }
    DecimalSeparator = ',';
    EXPECT_EQ(StrToFloat("1,5"), 1.5);
    // The dot is not kept as a second choice once the separator is a comma.
    EXPECT_THROW(StrToFloat("1.5"), EConvertError);
    try {
        StrToFloat("x");
        FAIL();
    } catch (const EConvertError& e) {
        EXPECT_STREQ(e.what(), "'x' is not a valid floating point value");
    }
}

TEST_F(RtlFormat, FormatSpecifiers) {
    struct Case {
        const char* format;
        std::initializer_list<TFormatArg> args;
        const char* expected;
    };
    // The argument lists refer to arrays that live as long as cases, because the table is
    // initialised in place. Copying the entries into a vector that outlives them would leave the
    // lists dangling. Among the cases, an asterisk takes its width or precision from the
    // arguments, and an index such as "%0:s" also sets where the next plain specifier continues,
    // so "%1:s %0:s %s" ends with argument 1 again. For %e the precision counts all digits, not
    // those after the point.
    const Case cases[] = {
        {"%d items", {42}, "42 items"},
        {"%5d|%-5d|", {42, 42}, "   42|42   |"},
        {"%.4d", {-42}, "-0042"},
        {"%u", {-1}, "4294967295"},
        {"%x %.4x", {255, 10}, "FF 000A"},
        {"%d", {std::int64_t{-9000000000}}, "-9000000000"},
        {"%s and %s", {"this", std::string("that")}, "this and that"},
        {"[%8s][%-8s][%.2s]", {"abc", "abc", "abc"}, "[     abc][abc     ][ab]"},
        {"%*d", {4, 7}, "   7"},
        {"%-*.*f|", {8, 1, 3.14159}, "3.1     |"},
        {"%1:s %0:s %s", {"a", "b"}, "b a b"},
        {"%f", {1.125}, "1.13"},
        {"%f", {1.005}, "1.00"}, // 1.00499999999999989...
        {"%.3f", {-2.0}, "-2.000"},
        {"%e", {1234.5}, "1.23450000000000E+003"},
        {"%.3e", {0.00012345}, "1.23E-004"},
        {"%g", {0.5}, "0.5"},
        {"%g", {1e20}, "1E20"},
        {"%n", {1234567.891}, "1,234,567.89"},
        {"%.0n", {1234567.891}, "1,234,568"},
        {"%m", {-5.5}, "($5.50)"},
        {"(%s)", {"Text exceeds memo capacity"}, "(Text exceeds memo capacity)"},
        {"100%%", {}, "100%"},
        {"%p", {static_cast<const void*>(nullptr)}, "0000000000000000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        EXPECT_EQ(Format(c.format, c.args), c.expected);
    }
}

TEST_F(RtlFormat, FormatRefusesMismatchesAndMissingArguments) {
    struct Case {
        const char* format;
        std::initializer_list<TFormatArg> args;
        const char* message;
    };
    // Arguments are not converted between kinds: an integer does not serve %f, nor a bool %d.
    // Indexes count from 0, so "%2:d" asks for a third argument. The message quotes the whole
    // format, as "%d %d" shows.
    const Case cases[] = {
        {"%d", {1.5}, "Format '%d' invalid or incompatible with argument"},
        {"%f", {1}, "Format '%f' invalid or incompatible with argument"},
        {"%s", {3}, "Format '%s' invalid or incompatible with argument"},
        {"%d", {true}, "Format '%d' invalid or incompatible with argument"},
        {"%q", {1}, "Format '%q' invalid or incompatible with argument"},
        {"%", {1}, "Format '%' invalid or incompatible with argument"},
        {"%d %d", {1}, "No argument for format '%d %d'"},
        {"%2:d", {1}, "No argument for format '%2:d'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        try {
            Format(c.format, c.args);
            ADD_FAILURE() << "no error";
        } catch (const EConvertError& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}
