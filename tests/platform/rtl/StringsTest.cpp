/*
 * Checks the string functions: trimming, case mapping, ordering, searching, replacing, quoting,
 * and conversion between text and integers. Most tests keep their inputs and expected results in a
 * local table and walk it in a loop, with a trace that names the row when a check fails.
 * Conversions are judged by their values and by what a refusal does: it raises EConvertError,
 * returns the caller's default or leaves the output alone. The last test also covers float, date
 * and time conversions, because their errors quote the offending text in the same shortened way.
 */
#include "platform/rtl/Strings.h"

#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"

#include <functional>
#include <gtest/gtest.h>

TEST(RtlStrings, TrimAndCase) {
    EXPECT_EQ(Trim(" \t ab c \r\n"), "ab c");
    EXPECT_EQ(TrimLeft("  ab "), "ab ");
    EXPECT_EQ(TrimRight("  ab "), "  ab");
    EXPECT_EQ(Trim("   "), "");
    // The plain forms change ASCII letters only, so Ä passes through both of them unchanged.
    EXPECT_EQ(UpperCase("abz Ä1"), "ABZ Ä1");
    EXPECT_EQ(LowerCase("ABZ Ä1"), "abz Ä1");
    // The Ansi forms map non-ASCII letters as well, and one letter may become two: ß gives SS.
    EXPECT_EQ(AnsiUpperCase("straße äöü"), "STRASSE ÄÖÜ");
    EXPECT_EQ(AnsiLowerCase("ÄÖÜ ABC"), "äöü abc");
}

TEST(RtlStrings, ComparisonsGiveTheirDocumentedOrder) {
    struct Case {
        const char* left;
        const char* right;
        // Expected signs for CompareStr, CompareText, AnsiCompareStr and AnsiCompareText, in that
        // order.
        int str, text, ansiStr, ansiText;
    };
    // The rows show where the orders part. For "é" and "f" the byte order gives 1, since 0xC3 is
    // above 0x66, while the locale order keeps é with e and gives -1. The row "a_" and "aB" fixes
    // the direction of folding in CompareText: as upper case, B (0x42) lies below the underscore
    // (0x5F) and the result is 1; folding to lower case (0x62) would turn it round.
    const Case cases[] = {
        {"abc", "abc", 0, 0, 0, 0},    {"abc", "ABC", 1, 0, -1, 0},     {"a", "B", 1, -1, -1, -1},
        {"ab", "abc", -1, -1, -1, -1}, {"", "a", -1, -1, -1, -1},       {"é", "e", 1, 1, 1, 1},
        {"é", "f", 1, 1, -1, -1},      {"Éa", "éa", -1, -1, 1, 0},      {"ä", "Ä", 1, 1, -1, 0},
        {"a_", "aB", 1, 1, -1, -1},    {"Zeta", "äther", -1, -1, 1, 1},
    };
    // Reduces a result to -1, 0 or 1, so the table holds for any size of return value.
    auto sign = [](int value) { return (value > 0) - (value < 0); };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.left) + " vs " + c.right);
        EXPECT_EQ(sign(CompareStr(c.left, c.right)), c.str);
        EXPECT_EQ(sign(CompareText(c.left, c.right)), c.text);
        EXPECT_EQ(sign(AnsiCompareStr(c.left, c.right)), c.ansiStr);
        EXPECT_EQ(sign(AnsiCompareText(c.left, c.right)), c.ansiText);
        // Every order is antisymmetric.
        EXPECT_EQ(sign(AnsiCompareStr(c.right, c.left)), -c.ansiStr);
        EXPECT_EQ(sign(AnsiCompareText(c.right, c.left)), -c.ansiText);
    }
    EXPECT_TRUE(SameText("Hello", "hELLO"));
    EXPECT_FALSE(SameText("Hello", "Hell"));
    EXPECT_TRUE(AnsiSameText("Ärger", "äRGER"));
}

// The locale rule settles most comparisons at the first unequal ASCII bytes; these cases sit on
// either side of that: case differences before a letter difference, equal non-ASCII prefixes,
// differences past the first eight bytes, decomposed accents and texts that end early. Each is
// checked through both the measured and the zero-terminated forms, in both directions.
TEST(RtlStrings, LocaleRuleOnMixedTexts) {
    struct Case {
        const char* left;
        const char* right;
        int ansiStr, ansiText;
    };
    // Letters decide first, then accents, then case. "abc" comes before "aBd" because c and d
    // outweigh the earlier b and B, and "Müller" comes before "Mullerin" because the missing
    // letters outweigh the accent. A decomposed é equals the composed one for AnsiCompareText but
    // not for AnsiCompareStr. The literals starting with \xC3 are split because a hex escape takes
    // in all hex digits that follow, here the a or b.
    const Case cases[] = {
        {"abc", "aBd", -1, -1},
        {"aBc", "abc", 1, 0},
        {"ABCDEFGHIJ", "abcdefghij", 1, 0},
        {"abcdefghij", "abcdefghiJ", -1, 0},
        {"abcdefghiJ", "abcdefghik", -1, -1},
        {"Schichtplan Woche 12 e", "Schichtplan Woche 12 \xC3\xA9", -1, -1},
        {"Schichtplan Woche 12 E", "Schichtplan Woche 12 \xC3\xA9", -1, -1},
        {"Schichtplan Woche 12 \xC3\x89", "Schichtplan Woche 12 f", -1, -1},
        {"M\xC3\xBCller", "M\xC3\xBCllet", -1, -1},
        {"Muller", "M\xC3\xBCller", -1, -1},
        {"M\xC3\xBCller", "Mullerin", -1, -1},
        {"M\xC3\x9Cller", "m\xC3\xBCLLER", 1, 0},
        {"Abc\xC3\xA9", "abc\xC3\xA9", 1, 0},
        {"e\xCC\x81", "\xC3\xA9", -1, 0},
        {"e", "e\xCC\x81", -1, -1},
        {"e", "ex", -1, -1},
        {"E", "ex", -1, -1},
        {"\xC3"
         "a",
         "\xC3"
         "b",
         -1, -1},
        {"\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9", 0, 0},
    };
    auto sign = [](int value) { return (value > 0) - (value < 0); };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.left) + " vs " + c.right);
        // The copies carry their length, while the table's pointers end only at the zero byte.
        const std::string left = c.left, right = c.right;
        EXPECT_EQ(sign(AnsiCompareStr(left, right)), c.ansiStr);
        EXPECT_EQ(sign(AnsiCompareStr(c.left, c.right)), c.ansiStr);
        EXPECT_EQ(sign(AnsiCompareStr(right, left)), -c.ansiStr);
        EXPECT_EQ(sign(AnsiCompareStr(c.right, c.left)), -c.ansiStr);
        EXPECT_EQ(sign(AnsiCompareText(left, right)), c.ansiText);
        EXPECT_EQ(sign(AnsiCompareText(c.left, c.right)), c.ansiText);
        EXPECT_EQ(sign(AnsiCompareText(right, left)), -c.ansiText);
        EXPECT_EQ(sign(AnsiCompareText(c.right, c.left)), -c.ansiText);
    }
}

TEST(RtlStrings, PosAndCopyCountFromOne) {
    // Positions start at 1, which leaves 0 free to mean "not found"; an empty search text counts
    // as not found too.
    EXPECT_EQ(Pos("lo", "hello"), 4);
    EXPECT_EQ(Pos("x", "hello"), 0);
    EXPECT_EQ(Pos("", "hello"), 0);
    EXPECT_EQ(Copy("hello", 2, 3), "ell");
    // A count that runs past the end is cut to what is there.
    EXPECT_EQ(Copy("hello", 4, 100), "lo");
    // A start of 0 is taken as 1 without shortening the count, so two characters come back, not
    // one.
    EXPECT_EQ(Copy("hello", 0, 2), "he");
    EXPECT_EQ(Copy("hello", 6, 1), "");
    EXPECT_EQ(Copy("hello", 2, -1), "");
}

TEST(RtlStrings, StringReplace) {
    struct Case {
        const char* text;
        const char* from;
        const char* to;
        TReplaceFlags flags;
        const char* expected;
    };
    // Replaced text is not searched again: "aaa" turns its first "aa" into "a", then keeps the
    // last "a", giving "aa". The row that replaces "abc" by "abcabc" would otherwise never end. An
    // empty search text leaves the input as it is.
    const Case cases[] = {
        {"a-b-c", "-", "+", {}, "a+b-c"},
        {"a-b-c", "-", "+", {rfReplaceAll}, "a+b+c"},
        {"aXbxc", "x", "", {rfReplaceAll}, "aXbc"},
        {"aXbxc", "x", "_", {rfReplaceAll, rfIgnoreCase}, "a_b_c"},
        {"aaa", "aa", "a", {rfReplaceAll}, "aa"},
        {"abc", "", "x", {rfReplaceAll}, "abc"},
        {"abc", "abc", "abcabc", {rfReplaceAll}, "abcabc"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " / " + c.from);
        EXPECT_EQ(StringReplace(c.text, c.from, c.to, c.flags), c.expected);
    }
}

TEST(RtlStrings, QuotedStrAndLineBreaks) {
    EXPECT_EQ(QuotedStr("O'Neil"), "'O''Neil'");
    EXPECT_EQ(QuotedStr(""), "''");
    // CR LF and LF CR each count as one break, a lone CR or LF as one, and two equal characters as
    // two. So "d\n\re" gets one break and "e\n\nf" gets two.
    EXPECT_EQ(AdjustLineBreaks("a\nb\rc\r\nd\n\re\n\nf"), "a\r\nb\r\nc\r\nd\r\ne\r\n\r\nf");
    EXPECT_EQ(AdjustLineBreaks("\r\r"), "\r\n\r\n");
}

TEST(RtlStrings, IntegerText) {
    EXPECT_EQ(IntToStr(-42), "-42");
    // The lowest value has no positive counterpart in 64 bits, so it can't be written by negating
    // it first.
    EXPECT_EQ(IntToStr(INT64_MIN), "-9223372036854775808");
    EXPECT_EQ(IntToHex(255, 4), "00FF");
    // The second argument is a minimum: it pads with zeros but never cuts digits off.
    EXPECT_EQ(IntToHex(0x1ABCD, 2), "1ABCD");
    // Negative numbers show their two's complement at the width of the argument's type, 8 digits
    // for int and 16 for a 64-bit value.
    EXPECT_EQ(IntToHex(-1, 1), "FFFFFFFF");
    EXPECT_EQ(IntToHex(std::int64_t{-1}, 1), "FFFFFFFFFFFFFFFF");
    EXPECT_EQ(IntToHex(std::size_t{0xABC}, 6), "000ABC");
}

TEST(RtlStrings, StrToIntAcceptsNumbersAndRefusesTheRest) {
    struct Case {
        const char* text;
        bool valid;
        int value;
    };
    // Hex digits are read as a 32-bit pattern, so $FFFFFFFF gives -1, while decimal 2147483648 is
    // refused as one above the highest int. Blanks may surround a number but not split it.
    const Case cases[] = {
        {"0", true, 0},
        {"-17", true, -17},
        {"+8", true, 8},
        {" 12 ", true, 12},
        {"$ff", true, 255},
        {"0x10", true, 16},
        {"$FFFFFFFF", true, -1},
        {"2147483647", true, 2147483647},
        {"-2147483648", true, INT32_MIN},
        {"2147483648", false, 0},
        {"", false, 0},
        {"12a", false, 0},
        {"1 2", false, 0},
        {"-", false, 0},
        {"1.0", false, 0},
        {"$", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        if (c.valid) {
            EXPECT_EQ(StrToInt(c.text), c.value);
        } else {
            EXPECT_THROW(StrToInt(c.text), EConvertError);
            EXPECT_EQ(StrToIntDef(c.text, 99), 99);
        }
    }
    try {
        StrToInt("abc");
        FAIL();
    } catch (const EConvertError& e) {
        EXPECT_STREQ(e.what(), "'abc' is not a valid integer value");
    }
    EXPECT_EQ(StrToInt64("-9223372036854775808"), INT64_MIN);
    EXPECT_EQ(StrToInt64("9223372036854775807"), INT64_MAX);
    EXPECT_THROW(StrToInt64("9223372036854775808"), EConvertError);
    EXPECT_EQ(StrToInt64Def("x", -5), -5);
    // A failed try must leave the output alone, so a caller can preset it.
    int untouched = 7;
    EXPECT_FALSE(TryStrToInt("nope", untouched));
    EXPECT_EQ(untouched, 7);
}

TEST(RtlStrings, IsValidIdent) {
    EXPECT_TRUE(IsValidIdent("_a1"));
    EXPECT_FALSE(IsValidIdent("1a"));
    EXPECT_FALSE(IsValidIdent("a-b"));
    EXPECT_FALSE(IsValidIdent(""));
}

// A conversion error names a long text by its head, cut before a character rather than inside one.
TEST(RtlStrings, ConversionErrorsQuoteOnlyTheHeadOfALongText) {
    // The leading x makes the text invalid as a number, date or time, whatever follows it.
    const std::string huge = "x" + std::string(5'000'000, '9');
    const std::string head = "'" + huge.substr(0, 60) + "...'";
    // "é" is two bytes: the 60th byte starts it, so the head stops before it.
    const std::string accented = std::string(59, 'a') + "\xc3\xa9" + std::string(10, 'b');
    struct Case {
        const char* what;
        std::function<void()> convert;
        std::string message;
    };
    // Exactly 60 bytes are still quoted whole; the cut and the dots come only beyond that.
    const Case cases[] = {
        {"integer", [&] { StrToInt(huge); }, head + " is not a valid integer value"},
        {"int64", [&] { StrToInt64(huge); }, head + " is not a valid integer value"},
        {"float", [&] { StrToFloat(huge); }, head + " is not a valid floating point value"},
        {"date", [&] { StrToDate(huge); }, head + " is not a valid date"},
        {"time", [&] { StrToTime(huge); }, head + " is not a valid time"},
        {"date and time", [&] { StrToDateTime(huge); }, head + " is not a valid date and time"},
        {"character boundary", [&] { StrToInt(accented); },
         "'" + std::string(59, 'a') + "...' is not a valid integer value"},
        {"short text whole", [] { StrToTime("25:61"); }, "'25:61' is not a valid time"},
        {"60 bytes whole", [] { StrToInt(std::string(60, 'z')); },
         "'" + std::string(60, 'z') + "' is not a valid integer value"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            c.convert();
            ADD_FAILURE() << "converted";
        } catch (const EConvertError& error) {
            EXPECT_EQ(error.GetMessage(), c.message);
        }
    }
}
