/*
 * Compares system and named colours with literal RGB values, which pins the results to one table
 * instead of the desktop's theme, and converts colours to text and back.
 */
#include "platform/graphics/Colors.h"

#include "platform/rtl/Exceptions.h"

#include <gtest/gtest.h>

TEST(Colors, ColorToRGBUsesTheFixedSystemTable) {
    struct Case {
        TColor color;
        COLORREF rgb;
    };
    const Case cases[] = {
        {clBtnFace, RGB(192, 192, 192)},
        {clBtnShadow, RGB(128, 128, 128)},
        {clBtnHighlight, RGB(255, 255, 255)},
        {clWindow, RGB(255, 255, 255)},
        {clWindowText, RGB(0, 0, 0)},
        {clHighlight, RGB(0, 0, 128)},
        {clInfoBk, RGB(255, 255, 225)},
        {cl3DDkShadow, RGB(64, 64, 64)},
        {clRed, RGB(255, 0, 0)},
        {clDefault, RGB(255, 255, 255)},
        {clNone, RGB(255, 255, 255)},
        {0x123456, 0x123456},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(ColorToString(c.color));
        EXPECT_EQ(ColorToRGB(c.color), c.rgb);
    }
}

TEST(Colors, NamesAndNumbersRoundTrip) {
    EXPECT_EQ(ColorToString(clBtnFace), "clBtnFace");
    EXPECT_EQ(ColorToString(0x00123456), "$00123456");
    EXPECT_EQ(StringToColor("clbtnface"), clBtnFace);
    // The digits run blue, green, red; 00FF00 and decimal 65280 both set the green byte alone.
    EXPECT_EQ(StringToColor("$00FF00"), clLime);
    EXPECT_EQ(StringToColor("65280"), clLime);
    // -2147483633 is 0x8000000F: the high bit marks a system colour and the low byte, 15, is
    // COLOR_BTNFACE.
    EXPECT_EQ(StringToColor("-2147483633"), clBtnFace);
    EXPECT_THROW(StringToColor("not a colour"), EConvertError);
    EXPECT_THROW(StringToColor(""), EConvertError);
}
