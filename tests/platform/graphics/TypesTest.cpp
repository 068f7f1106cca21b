/*
 * Checks the Windows-style rectangle helpers, rounding division and word packing against literal
 * inputs with known results. The tests call free functions and share no state, so they can run in
 * any order.
 */
#include "platform/rtl/Types.h"

#include <gtest/gtest.h>

TEST(WindowsTypes, RectangleOperations) {
    TRect out;
    EXPECT_TRUE(IntersectRect(out, Rect(0, 0, 10, 10), Rect(5, 5, 20, 20)));
    EXPECT_EQ(out, Rect(5, 5, 10, 10));
    EXPECT_FALSE(
        IntersectRect(out, Rect(0, 0, 10, 10), Rect(10, 0, 20, 10))); // touching edges do not overlap
    // The failed call must clear its output, which still held (5, 5, 10, 10) from the first
    // intersection.
    EXPECT_EQ(out, TRect{});
    EXPECT_TRUE(UnionRect(out, Rect(0, 0, 10, 10), Rect(5, 5, 20, 20)));
    EXPECT_EQ(out, Rect(0, 0, 20, 20));
    EXPECT_TRUE(UnionRect(out, TRect{}, Rect(1, 2, 3, 4)));
    EXPECT_EQ(out, Rect(1, 2, 3, 4));

    // Bounds takes a width and height, so the right edge is 1 + 3 = 4 and the bottom 2 + 4 = 6.
    // The next calls change this rectangle in place.
    TRect moved = Bounds(1, 2, 3, 4);
    EXPECT_EQ(moved, Rect(1, 2, 4, 6));
    OffsetRect(moved, 10, -2);
    EXPECT_EQ(moved, Rect(11, 0, 14, 4));
    InflateRect(moved, 1, 2);
    EXPECT_EQ(moved, Rect(10, -2, 15, 6));
    EXPECT_TRUE(EqualRect(moved, Rect(10, -2, 15, 6)));
    EXPECT_TRUE(IsRectEmpty(Rect(5, 5, 5, 10)));
    EXPECT_TRUE(IsRectEmpty(Rect(5, 5, 4, 10)));
}

TEST(WindowsTypes, PointInRectExcludesRightAndBottom) {
    struct Case {
        TPoint point;
        bool inside;
    };
    const Case cases[] = {
        {{0, 0}, true}, {{9, 9}, true}, {{10, 5}, false}, {{5, 10}, false}, {{-1, 5}, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.point.X << "," << c.point.Y);
        EXPECT_EQ(PtInRect(Rect(0, 0, 10, 10), c.point), c.inside);
    }
}

TEST(WindowsTypes, MulDivRoundsHalfAwayFromZero) {
    struct Case {
        int number, numerator, denominator, result;
    };
    // 8 * 96 / 72 is 10.67 and gives 11; 5 / 2 gives 3 and -5 / 2 gives -3. A zero denominator
    // yields -1.
    const Case cases[] = {{8, 96, 72, 11}, {-11, 72, 96, -8}, {5, 1, 2, 3},
                          {-5, 1, 2, -3},  {7, 1, 0, -1},     {10, 3, -4, -8}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.number << "*" << c.numerator << "/" << c.denominator);
        EXPECT_EQ(MulDiv(c.number, c.numerator, c.denominator), c.result);
    }
}

TEST(WindowsTypes, PackedWordsAndSignedCoordinates) {
    // The cast stores -5 as 0xFFFB, which GET_X_LPARAM must sign-extend rather than return as
    // 65531.
    const LPARAM packed = MAKELPARAM(static_cast<WORD>(-5), 300);
    EXPECT_EQ(GET_X_LPARAM(packed), -5);
    EXPECT_EQ(GET_Y_LPARAM(packed), 300);
    EXPECT_EQ(LOWORD(0x12345678), 0x5678);
    EXPECT_EQ(HIWORD(0x12345678), 0x1234);
    EXPECT_EQ(RGB(1, 2, 3), 0x030201u);
    EXPECT_EQ(GetBValue(RGB(1, 2, 3)), 3);
}
