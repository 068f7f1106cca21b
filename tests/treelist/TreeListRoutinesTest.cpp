// The tree list's shared routines: comparers, text line counting, the checkerboard brush and the
// painters, read back from the pixels they leave on a bitmap.
#include "treelist/TreeListRoutines.h"

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/GraphicsObjects.h"
#include "platform/graphics/ImgList.h"
#include "resources/Resources.h"
#include "treelist/DrawUtils.h"

#include <climits>
#include <gtest/gtest.h>

namespace {

// A white bitmap to paint on.
class Surface {
public:
    // The fill turns every pixel white, so a test can read clWhite as "nothing was painted here".
    // The brush stays white afterwards; a test that fills with another colour sets it first.
    Surface(int width, int height) {
        bitmap.SetSize(width, height);
        Canvas()->GetBrush()->SetColor(clWhite);
        Canvas()->FillRect(Rect(0, 0, width, height));
    }
    TCanvas* Canvas() { return bitmap.GetCanvas(); }
    TColor At(int x, int y) { return Canvas()->GetPixels(x, y); }
    TBitmap bitmap;
};

// For tests that need the loaded grid images. Registration runs once for the suite, while loading
// and freeing are paired around each test.
class GridResources : public ::testing::Test {
protected:
    static void SetUpTestSuite() { RegisterResources(); }
    void SetUp() override { LoadGridResources(); }
    void TearDown() override { FreeGridResources(); }
};

} // namespace

TEST(TreeListComparers, AreThreeWayWithoutOverflow) {
    int first = 0, second = 0;
    const char far[] = "x";
    struct Case {
        const char* name;
        int result;
        int sign;
    };
    // Both integer pairs would overflow if subtracted: INT_MIN - 1 would typically wrap to a
    // positive number and report the wrong order. The pointer cases take their expected sign from
    // std::less, which orders unrelated addresses, where a plain < between them is unspecified.
    const Case cases[] = {
        {"integers apart by more than the int range", CompareIntegers(INT_MIN, 1), -1},
        {"integers reversed", CompareIntegers(INT_MAX, -2), 1},
        {"equal integers", CompareIntegers(7, 7), 0},
        {"sort orders", CompareColumnSortOrder(2, 1), 1},
        {"same address", CompareNodePointers(&first, &first), 0},
        {"addresses", CompareNodePointers(&first, &second),
         std::less<const void*>()(&first, &second) ? -1 : 1},
        {"addresses far apart", CompareNodePointers(far, &first),
         std::less<const void*>()(far, &first) ? -1 : 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Reduces the result to -1, 0 or 1, so a comparer may return any magnitude as long as its
        // sign is right.
        EXPECT_EQ((c.result > 0) - (c.result < 0), c.sign);
    }
}

TEST(TreeListComparers, SortKeysDecideByTheFirstDifferenceAndItsDirection) {
    // Two keys: a name ascending, then a number descending.
    TqmSortRecord aSecond{nullptr, Variant(1), true, nullptr};
    // The last field links to the next key by address, so each second key is declared before the
    // record that points to it and has to outlive the comparisons.
    TqmSortRecord a{nullptr, Variant("Smith"), false, &aSecond};
    TqmSortRecord bSecond{nullptr, Variant(2), true, nullptr};
    TqmSortRecord b{nullptr, Variant("Smith"), false, &bSecond};
    EXPECT_GT(CompareSortKeys(a, b), 0); // tie on the name, 1 after 2 descending
    // Swapping the arguments has to flip the sign, otherwise a sort using this comparer would have
    // no consistent order.
    EXPECT_LT(CompareSortKeys(b, a), 0);
    b.Value = Variant("Adams");
    EXPECT_GT(CompareSortKeys(a, b), 0);
    EXPECT_GT(CompareSortKeysAnsi(a, b, true), 0);
    // b still points at bSecond, so changing that record is enough to change b's second key. With
    // the name set back as well, both keys tie and the result is 0.
    bSecond.Value = Variant(1);
    b.Value = Variant("Smith");
    EXPECT_EQ(CompareSortKeys(a, b), 0);
    // True means the texts match ignoring case. One matching pair is enough, so the test does not
    // depend on ß folding to SS.
    EXPECT_TRUE(InternalCompareString("straße", "STRASSE") || InternalCompareString("abc", "ABC"));
    EXPECT_FALSE(InternalCompareString("abc", "abd"));
}

TEST_F(GridResources, TextLineCountStopsAtMaxLines) {
    TFont font;
    int height = 0;
    const std::string text = "one two three four five six seven eight nine ten";
    // Narrow enough for a word or two a line: more than two lines unlimited.
    const int all = CalcTextLineCount(text, 60, 0, height, 0, false, &font, -1);
    // The exact count depends on the font, so only a lower bound is checked. It has to exceed 2,
    // or the limit of 2 below would cut nothing off.
    EXPECT_GT(all, 2);
    const int lineHeight = 14;
    EXPECT_EQ(CalcTextLineCount(text, 60, lineHeight, height, 0, false, &font, 2), 2);
    // The call writes the height through its reference argument: two lines of 14 plus 3 give 31.
    EXPECT_EQ(height, 2 * lineHeight + 3);
    EXPECT_EQ(CalcTextLineCount("", 60, lineHeight, height, 0, false, &font, 2), 0);
    // A limit of 0 yields no lines at all; the unlimited count above is asked for with -1.
    EXPECT_EQ(CalcTextLineCount(text, 60, lineHeight, height, 0, false, &font, 0), 0);
}

TEST(TreeListDrawing, CheckerBrushLivesWhileItHasUsers) {
    // Holds only while nobody else in the process still counts as a user of the brush, so each
    // create elsewhere needs its matching release.
    ASSERT_EQ(CheckerBrush(), nullptr);
    CreateCheckerBrush();
    HBRUSH first = CheckerBrush();
    ASSERT_NE(first, nullptr);
    // A second create only adds a user: the handle stays the same, and it then takes two releases
    // before the brush is gone.
    CreateCheckerBrush();
    EXPECT_EQ(CheckerBrush(), first);
    ReleaseCheckerBrush();
    EXPECT_EQ(CheckerBrush(), first);
    ReleaseCheckerBrush();
    EXPECT_EQ(CheckerBrush(), nullptr);
}

TEST(TreeListDrawing, HighlightIsACheckerboardOverThePixels) {
    CreateCheckerBrush();
    Surface surface(10, 10);
    surface.Canvas()->GetBrush()->SetColor(clRed);
    surface.Canvas()->FillRect(Rect(0, 0, 10, 10));
    // Right and bottom are exclusive, so pixels 2 to 5 are covered in both directions and (6, 6)
    // is already outside.
    DrawHighlightedRect(surface.Canvas(), Rect(2, 2, 6, 6));
    // clHighlight names a system colour, while pixels read back as plain RGB, so it is resolved
    // before comparing.
    const TColor highlight = static_cast<TColor>(ColorToRGB(clHighlight));
    EXPECT_EQ(surface.At(2, 2), highlight); // the pattern's top-left pixel is black
    EXPECT_EQ(surface.At(3, 2), clRed);
    EXPECT_EQ(surface.At(3, 3), highlight);
    EXPECT_EQ(surface.At(1, 1), clRed); // outside untouched
    EXPECT_EQ(surface.At(6, 6), clRed);
    // Without this release the brush would outlive the test and break the null check that opens
    // CheckerBrushLivesWhileItHasUsers if that test ran later in the same process.
    ReleaseCheckerBrush();
}

TEST(TreeListDrawing, TransparentBitmapTakesTheBrushWhereTransparent) {
    TBitmap glyph;
    glyph.SetSize(4, 4);
    glyph.GetCanvas()->GetBrush()->SetColor(clFuchsia);
    glyph.GetCanvas()->FillRect(Rect(0, 0, 4, 4));
    // The one opaque pixel. Drawn with its corner at (2, 2), glyph pixel (1, 1) lands on (3, 3),
    // while glyph pixel (0, 0) is transparent and lets the brush show at (2, 2).
    glyph.GetCanvas()->SetPixels(1, 1, clBlue);
    glyph.SetTransparentColor(clFuchsia);
    Surface surface(8, 8);
    HBRUSH brush = CreateSolidBrush(ColorToRGB(clYellow));
    DrawTransparentBitmap(surface.Canvas(), brush, Rect(2, 2, 6, 6), &glyph);
    // The test created the brush and deletes it itself once the drawing is done.
    DeleteObject(brush);
    EXPECT_EQ(surface.At(3, 3), clBlue);
    EXPECT_EQ(surface.At(2, 2), clYellow);
    EXPECT_EQ(surface.At(1, 1), clWhite);
}

TEST(TreeListDrawing, InvertFrameInvertsEachBorderPixelOnce) {
    Surface surface(10, 10);
    // The border runs through pixels 1 and 8. A corner belongs to two edges, so inverting each
    // edge in full would flip it twice and leave it white; the list below therefore includes all
    // four corners.
    InvertFrame(surface.Canvas(), Rect(1, 1, 9, 9));
    for (const TPoint& p : {Point(1, 1), Point(8, 1), Point(1, 8), Point(8, 8), Point(4, 1), Point(8, 4)}) {
        SCOPED_TRACE(testing::Message() << p.X << "," << p.Y);
        EXPECT_EQ(surface.At(p.X, p.Y), clBlack);
    }
    EXPECT_EQ(surface.At(4, 4), clWhite);
    EXPECT_EQ(surface.At(0, 0), clWhite);
}

TEST(TreeListDrawing, ExpandButtonShowsPlusOnlyWhenCollapsed) {
    // A 9 x 9 box centred across (0, 20) at row 10: x from 5, bars through x 9 and row 10.
    for (bool collapsed : {false, true}) {
        SCOPED_TRACE(collapsed);
        Surface surface(20, 20);
        DrawExpandButton(surface.Canvas(), Rect(0, 0, 20, 20), 10, collapsed);
        // The box spans x 5 to 13 and rows 6 to 14, so this and the next check read two opposite
        // corners of its frame.
        EXPECT_EQ(surface.At(5, 6), static_cast<TColor>(ColorToRGB(clGrayText)));
        EXPECT_EQ(surface.At(13, 14), static_cast<TColor>(ColorToRGB(clGrayText)));
        EXPECT_EQ(surface.At(7, 10), static_cast<TColor>(ColorToRGB(clWindowText)));
        // Above the centre only the vertical bar can colour this pixel. The horizontal bar checked
        // before it is there in both states, giving a minus when expanded and a plus when
        // collapsed.
        EXPECT_EQ(surface.At(9, 8), collapsed ? static_cast<TColor>(ColorToRGB(clWindowText)) : clWhite);
        EXPECT_EQ(surface.At(14, 10), clWhite);
    }
}

TEST_F(GridResources, PreparedExpandButtonsShowTheirSign) {
    const auto at = [](bool collapsed, int x, int y) {
        return ExpandButtonBitmap(collapsed)->GetCanvas()->GetPixels(x, y);
    };
    const TColor text = static_cast<TColor>(ColorToRGB(clBtnText));
    const TColor face = static_cast<TColor>(ColorToRGB(clBtnFace));
    for (bool collapsed : {false, true}) {
        SCOPED_TRACE(collapsed);
        EXPECT_EQ(at(collapsed, 3, 5), text);
        EXPECT_EQ(at(collapsed, 8, 5), text);
        // The horizontal bar covers x 3 to 8, so 9 is the first pixel past its end. The vertical
        // bar is probed at the same two ends, rows 3 and 8.
        EXPECT_EQ(at(collapsed, 9, 5), face);
        EXPECT_EQ(at(collapsed, 5, 3), collapsed ? text : face);
        EXPECT_EQ(at(collapsed, 5, 8), collapsed ? text : face);
        EXPECT_EQ(at(collapsed, 0, 0), static_cast<TColor>(ColorToRGB(clBtnHighlight)));
    }
}

TEST_F(GridResources, ImagesDrawOnlyForIndexesInRange) {
    TCustomImageList* images = IndicatorImages();
    ASSERT_EQ(images->GetCount(), 5);
    // The nearest invalid indexes on either side of the valid range 0 to 4.
    for (int index : {-1, 5}) {
        SCOPED_TRACE(index);
        Surface surface(20, 20);
        DrawImageCentered(surface.Canvas(), Rect(0, 0, 20, 20), images, index);
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 20; ++x)
                ASSERT_EQ(surface.At(x, y), clWhite);
    }
    Surface surface(20, 20);
    DrawImageCentered(surface.Canvas(), Rect(0, 0, 20, 20), images, 0);
    // The arrow's tip column, centred: the 9 x 9 image starts at (6, 6).
    EXPECT_EQ(surface.At(8, 10), clBlack);
    EXPECT_EQ(surface.At(6, 6), clWhite); // the mask colour stays transparent
}

TEST_F(GridResources, HeaderNarrowerThanSixteenPixelsGetsNoSortMark) {
    // A system brush is owned by the system and is not deleted, unlike the ones made with
    // CreateSolidBrush in other tests.
    HBRUSH face = GetSysColorBrush(COLOR_BTNFACE);
    const auto draw = [&](int width, TqmTreeListColumnSort sort, Surface& surface) {
        DrawHeaderBuffered(surface.Canvas(), Rect(0, 0, width, 18), face, 0, nullptr, sort, taLeftJustify,
                           false, false, false, "");
    };
    const auto same = [](Surface& a, Surface& b, int width) {
        for (int y = 0; y < 18; ++y)
            for (int x = 0; x < width; ++x)
                if (a.At(x, y) != b.At(x, y)) return false;
        return true;
    };
    struct Case {
        int width;
        bool marked;
    };
    // The widths bracket the limit: no mark at 16, a mark at 19.
    for (const Case& c : {Case{16, false}, Case{19, true}, Case{60, true}}) {
        SCOPED_TRACE(c.width);
        Surface plain(60, 18), sorted(60, 18);
        draw(c.width, csNone, plain);
        draw(c.width, csUp, sorted);
        // Both headers are drawn with the same arguments and an empty caption except for the sort
        // state, so any differing pixel comes from the sort mark.
        EXPECT_EQ(!same(plain, sorted, c.width), c.marked);
    }
    // Up and down marks differ.
    Surface up(60, 18), down(60, 18);
    draw(60, csUp, up);
    draw(60, csDown, down);
    EXPECT_FALSE(same(up, down, 60));
}

TEST_F(GridResources, CellTextKeepsItsMarginsAndAlignment) {
    HBRUSH brush = CreateSolidBrush(ColorToRGB(clAqua));
    for (TAlignment alignment : {taLeftJustify, taRightJustify}) {
        SCOPED_TRACE(alignment);
        Surface surface(80, 18);
        surface.Canvas()->GetFont()->SetColor(clBlack);
        // The ink search below matches pure black only, so the text colour is set on the device as
        // well as on the font.
        SetTextColor(surface.Canvas(), 0);
        DrawCellText(surface.Canvas(), Rect(0, 0, 80, 18), brush, false, false, false, alignment, false,
                     false, "WWW", nullptr);
        // Margins and the far side of the text are the brush; the text sits next to its margin.
        EXPECT_EQ(surface.At(0, 9), clAqua);
        EXPECT_EQ(surface.At(79, 9), clAqua);
        bool inkNearLeft = false, inkNearRight = false;
        for (int y = 0; y < 18; ++y)
            for (int x = 2; x < 10; ++x) {
                // The two probes mirror each other: x 2 to 9 on the left and 77 down to 70 on the
                // right. Text aligned to one side must leave ink in that strip and none in the
                // other.
                inkNearLeft |= surface.At(x, y) == clBlack;
                inkNearRight |= surface.At(79 - x, y) == clBlack;
            }
        EXPECT_EQ(inkNearLeft, alignment == taLeftJustify);
        EXPECT_EQ(inkNearRight, alignment == taRightJustify);
    }
    DeleteObject(brush);
}

TEST(TreeListErrors, TreeListErrorIsItsOwnClass) {
    EXPECT_THROW(RaiseTreeListError("Invalid Owner TqmTreeListNode"), EInvalidqmTreeListOperation);
}
