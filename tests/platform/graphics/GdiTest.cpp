/*
 * Draws through GDI-style calls into small in-memory bitmaps and reads single pixels back, so each
 * expectation names an exact coordinate and colour. Most tests first flood a bitmap with a colour
 * the drawing should not produce; a pixel still in that colour was not touched. Canvas and context
 * are two views of one surface: a handle taken from a canvas draws into the same pixels that the
 * canvas reads, and the canvas's brush serves as the pattern of raster operations. Objects made
 * with Create calls are released by the test, while a TBitmap cleans up at the end of its scope.
 */
#include "platform/graphics/Graphics.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

// The cast lets a COLORREF from the system table be compared directly with the TColor that
// GetPixels returns.
TColor Sys(int index) {
    return static_cast<TColor>(GetSysColor(index));
}

// A bitmap of one colour.
void Paint(TBitmap& bitmap, int width, int height, TColor color) {
    // The size comes first because the fill needs pixels to land on. The brush keeps this colour
    // after the call, so a test that wants another pattern sets it after Paint, not before.
    bitmap.SetSize(width, height);
    bitmap.GetCanvas()->GetBrush()->SetColor(color);
    bitmap.GetCanvas()->FillRect(Rect(0, 0, width, height));
}

} // namespace

TEST(Gdi, DrawEdgeUsesTheButtonColours) {
    struct Case {
        UINT edge;
        UINT flags;
        TColor outerTopLeft, outerBottomRight, innerTopLeft, innerBottomRight, middle;
    };
    // Colours run from the outer ring to the inner one and then the centre. BF_FLAT and BF_MONO
    // give both sides of a ring one colour, and the last row leaves out BF_MIDDLE, so its centre
    // must still be the red painted beforehand.
    const Case cases[] = {
        {EDGE_RAISED, BF_RECT | BF_MIDDLE, Sys(COLOR_3DLIGHT), Sys(COLOR_3DDKSHADOW), Sys(COLOR_BTNHIGHLIGHT),
         Sys(COLOR_BTNSHADOW), Sys(COLOR_BTNFACE)},
        {EDGE_SUNKEN, BF_RECT | BF_MIDDLE, Sys(COLOR_BTNSHADOW), Sys(COLOR_BTNHIGHLIGHT),
         Sys(COLOR_3DDKSHADOW), Sys(COLOR_3DLIGHT), Sys(COLOR_BTNFACE)},
        {EDGE_RAISED, BF_RECT | BF_MIDDLE | BF_FLAT, Sys(COLOR_BTNSHADOW), Sys(COLOR_BTNSHADOW),
         Sys(COLOR_BTNFACE), Sys(COLOR_BTNFACE), Sys(COLOR_BTNFACE)},
        {EDGE_RAISED, BF_RECT | BF_MIDDLE | BF_MONO, Sys(COLOR_WINDOWFRAME), Sys(COLOR_WINDOWFRAME),
         Sys(COLOR_WINDOW), Sys(COLOR_WINDOW), Sys(COLOR_WINDOW)},
        {EDGE_RAISED, BF_RECT, Sys(COLOR_3DLIGHT), Sys(COLOR_3DDKSHADOW), Sys(COLOR_BTNHIGHLIGHT),
         Sys(COLOR_BTNSHADOW), clRed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "edge " << c.edge << " flags " << c.flags);
        TBitmap bitmap;
        Paint(bitmap, 20, 20, clRed);
        TCanvas* canvas = bitmap.GetCanvas();
        // The margin of two pixels leaves red around the edge to prove that nothing is drawn
        // outside. Each edge has two rings one pixel wide, so BF_ADJUST shrinks 2..18 to 4..16.
        TRect rect = Rect(2, 2, 18, 18);
        ASSERT_TRUE(DrawEdge(canvas->GetHandle(), rect, c.edge, c.flags | BF_ADJUST));
        EXPECT_EQ(rect, Rect(4, 4, 16, 16));
        EXPECT_EQ(canvas->GetPixels(2, 2), c.outerTopLeft);
        EXPECT_EQ(canvas->GetPixels(2, 10), c.outerTopLeft);
        // Right and bottom are exclusive, so 17 is the last column and row of a rectangle that
        // ends at 18.
        EXPECT_EQ(canvas->GetPixels(17, 17), c.outerBottomRight);
        EXPECT_EQ(canvas->GetPixels(2, 17), c.outerBottomRight); // bottom runs over the corner
        EXPECT_EQ(canvas->GetPixels(3, 3), c.innerTopLeft);
        // The inner ring lies one pixel further in, at 3 on the top and left and at 16 on the
        // bottom and right.
        EXPECT_EQ(canvas->GetPixels(16, 10), c.innerBottomRight);
        EXPECT_EQ(canvas->GetPixels(10, 10), c.middle);
        EXPECT_EQ(canvas->GetPixels(1, 1), clRed);
        EXPECT_EQ(canvas->GetPixels(18, 18), clRed);
    }
}

TEST(Gdi, DrawEdgeDrawsOnlyTheAskedSides) {
    TBitmap bitmap;
    Paint(bitmap, 20, 20, clRed);
    TRect rect = Rect(0, 0, 20, 20);
    // BDR_RAISEDINNER is a single ring, so with BF_TOP alone the adjusted rectangle loses one row
    // at the top and keeps its other three sides.
    DrawEdge(bitmap.GetCanvas()->GetHandle(), rect, BDR_RAISEDINNER, BF_TOP | BF_ADJUST);
    EXPECT_EQ(rect, Rect(0, 1, 20, 20));
    EXPECT_EQ(bitmap.GetCanvas()->GetPixels(10, 0), Sys(COLOR_BTNHIGHLIGHT));
    EXPECT_EQ(bitmap.GetCanvas()->GetPixels(0, 10), clRed);
    EXPECT_EQ(bitmap.GetCanvas()->GetPixels(10, 19), clRed);
}

TEST(Gdi, FrameControlsShowTheirState) {
    struct Case {
        UINT type, state;
        const char* name;
        TColor mark;   // a colour that must appear
        TColor absent; // a colour that must not
    };
    // Each state is recognised by a colour that it alone brings in or removes. A checked box shows
    // the window text colour, for example, while a greyed or inactive one shows its mark in the
    // grey text colour and must have no window text colour inside.
    const Case cases[] = {
        {DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_CHECKED, "checked", Sys(COLOR_WINDOWTEXT), clRed},
        {DFC_BUTTON, DFCS_BUTTONCHECK, "unchecked", Sys(COLOR_WINDOW), Sys(COLOR_WINDOWTEXT)},
        {DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_BUTTON3STATE | DFCS_CHECKED, "grey", Sys(COLOR_GRAYTEXT),
         Sys(COLOR_WINDOWTEXT)},
        {DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_CHECKED | DFCS_INACTIVE, "inactive", Sys(COLOR_GRAYTEXT),
         Sys(COLOR_WINDOWTEXT)},
        {DFC_BUTTON, DFCS_BUTTONPUSH, "button", Sys(COLOR_3DDKSHADOW), clRed},
        {DFC_BUTTON, DFCS_BUTTONPUSH | DFCS_PUSHED, "pushed", Sys(COLOR_WINDOWFRAME), clRed},
        {DFC_BUTTON, DFCS_BUTTONPUSH | DFCS_FLAT, "flat", Sys(COLOR_BTNSHADOW), Sys(COLOR_3DDKSHADOW)},
        {DFC_SCROLL, DFCS_SCROLLCOMBOBOX, "combo arrow", Sys(COLOR_BTNTEXT), clRed},
        {DFC_SCROLL, DFCS_SCROLLUP | DFCS_INACTIVE, "inactive arrow", Sys(COLOR_BTNHIGHLIGHT),
         Sys(COLOR_BTNTEXT)},
        {DFC_SCROLL, DFCS_SCROLLSIZEGRIP, "size grip", Sys(COLOR_BTNSHADOW), clRed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TBitmap bitmap;
        // Where clRed is the absent colour, a red pixel left inside means that the control did not
        // cover its whole area.
        Paint(bitmap, 13, 13, clRed);
        TRect rect = Rect(0, 0, 13, 13);
        ASSERT_TRUE(DrawFrameControl(bitmap.GetCanvas()->GetHandle(), rect, c.type, c.state));
        int seen = 0, absent = 0;
        for (int y = 0; y < 13; ++y)
            for (int x = 0; x < 13; ++x) {
                const TColor pixel = bitmap.GetCanvas()->GetPixels(x, y);
                // The comparison yields 0 or 1, so the sum is the number of matching pixels.
                seen += pixel == c.mark;
                // The two outer rings are left out because a border may use the colour that must
                // be missing inside. Of the pixels 0..12 this leaves the 9 x 9 square 2..10.
                absent += pixel == c.absent && y >= 2 && y <= 10 && x >= 2 && x <= 10;
            }
        EXPECT_GT(seen, 0);
        EXPECT_EQ(absent, 0);
    }
}

TEST(Gdi, ACheckBoxFillsTheSquareCentredInItsRectangle) {
    TBitmap bitmap;
    Paint(bitmap, 40, 24, clRed);
    TRect rect = Rect(0, 0, 40, 24);
    // The box takes the shorter side, 24, and is centred along the longer one: (40 - 24) / 2 = 8,
    // which puts its columns at 8..31.
    ASSERT_TRUE(DrawFrameControl(bitmap.GetCanvas()->GetHandle(), rect, DFC_BUTTON, DFCS_BUTTONCHECK));
    // A 24 x 24 box from x = 8: red only left and right of it.
    for (int x = 0; x < 40; ++x) {
        SCOPED_TRACE(x);
        const bool inside = x >= 8 && x < 32;
        // Comparing the two booleans catches both errors: red inside the box and paint outside it.
        EXPECT_EQ(bitmap.GetCanvas()->GetPixels(x, 12) != clRed, inside);
    }
    // The box fills the full height, so its first and last rows must be painted too.
    EXPECT_NE(bitmap.GetCanvas()->GetPixels(20, 0), clRed);
    EXPECT_NE(bitmap.GetCanvas()->GetPixels(20, 23), clRed);
}

TEST(Gdi, RegionsFollowTheSystemPixelRules) {
    // The corners are given at 10, yet the region ends at pixel 9, because the right and bottom
    // boundaries do not belong to it.
    const TPoint square[] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    HRGN polygon = CreatePolygonRgn(square, 4, WINDING);
    TRect box;
    EXPECT_EQ(GetRgnBox(polygon, box), SIMPLEREGION);
    EXPECT_EQ(box, Rect(0, 0, 10, 10));
    EXPECT_TRUE(PtInRegion(polygon, 0, 0));
    EXPECT_TRUE(PtInRegion(polygon, 9, 9));
    EXPECT_FALSE(PtInRegion(polygon, 10, 10));

    // Several rectangles as one polygon region, as shaped windows build them.
    const TPoint runs[] = {{0, 0}, {5, 0}, {5, 1}, {0, 1}, {8, 0}, {12, 0}, {12, 1}, {8, 1}};
    // The counts split the flat point list: the first four points make the run 0..5 and the next
    // four the run 8..12. Pixel 6 falls in the gap, and two separate parts make the region
    // complex.
    const int counts[] = {4, 4};
    HRGN shape = CreatePolyPolygonRgn(runs, counts, 2, WINDING);
    EXPECT_EQ(GetRgnBox(shape, box), COMPLEXREGION);
    EXPECT_EQ(box, Rect(0, 0, 12, 1));
    EXPECT_FALSE(PtInRegion(shape, 6, 0));
    EXPECT_TRUE(PtInRegion(shape, 11, 0));

    // CombineRgn writes into a region that already exists, so an empty one is made first and then
    // overwritten by each mode.
    HRGN result = CreateRectRgn(0, 0, 0, 0);
    struct Case {
        int mode;
        int kind;
        TPoint inside, outside;
    };
    HRGN right = CreateRectRgn(5, 0, 15, 10);
    // The polygon covers x from 0 to 10 and the other region from 5 to 15, with the same rows. AND
    // leaves 5..10, OR gives 0..15, DIFF leaves 0..5 and COPY repeats the polygon, each a single
    // rectangle. XOR leaves 0..5 and 10..15, which is why it alone is complex.
    const Case cases[] = {{RGN_AND, SIMPLEREGION, {7, 5}, {2, 5}},
                          {RGN_OR, SIMPLEREGION, {12, 5}, {16, 5}},
                          {RGN_XOR, COMPLEXREGION, {2, 5}, {7, 5}},
                          {RGN_DIFF, SIMPLEREGION, {2, 5}, {12, 5}},
                          {RGN_COPY, SIMPLEREGION, {2, 5}, {12, 5}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        EXPECT_EQ(CombineRgn(result, polygon, right, c.mode), c.kind);
        EXPECT_TRUE(PtInRegion(result, c.inside.X, c.inside.Y));
        EXPECT_FALSE(PtInRegion(result, c.outside.X, c.outside.Y));
    }
    EXPECT_EQ(CombineRgn(result, polygon, polygon, RGN_DIFF), NULLREGION);
    // Moving 5..15 back by five gives 0..10, the same area as the polygon although it was built by
    // another call.
    OffsetRgn(right, -5, 0);
    EXPECT_TRUE(EqualRgn(right, polygon));
    // A rectangle from (9, 9) shares exactly one pixel with the region; one from (10, 10) only
    // touches its corner and shares none.
    EXPECT_TRUE(RectInRegion(right, Rect(9, 9, 20, 20)));
    EXPECT_FALSE(RectInRegion(right, Rect(10, 10, 20, 20)));
    for (HRGN region : {polygon, shape, result, right})
        DeleteObject(region);
}

TEST(Gdi, BitBltCombinesSourcePatternAndDestination) {
    // The bit patterns overlap in part, so that similar codes give different results. In the
    // middle byte the source is CC and the destination 0F: OR gives CF, XOR gives C3 and AND gives
    // 0C.
    const COLORREF source = 0x33CC0F, destination = 0x5A0FF0, pattern = 0x0F55AA;
    struct Case {
        DWORD rop;
        const char* name;
        COLORREF expected;
    };
    // M keeps the 24 colour bits. Without it ~S would be 0xFFCC33F0, whose top byte never matches
    // a pixel; masked it is 0xCC33F0.
    const COLORREF S = source, D = destination, P = pattern, M = 0xFFFFFF;
    const Case cases[] = {
        {SRCCOPY, "SRCCOPY", S},
        {SRCPAINT, "SRCPAINT", S | D},
        {SRCAND, "SRCAND", S & D},
        {SRCINVERT, "SRCINVERT", S ^ D},
        {SRCERASE, "SRCERASE", S & ~D & M},
        {NOTSRCCOPY, "NOTSRCCOPY", ~S & M},
        {NOTSRCERASE, "NOTSRCERASE", ~(S | D) & M},
        {MERGECOPY, "MERGECOPY", P & S},
        {MERGEPAINT, "MERGEPAINT", (~S | D) & M},
        {PATCOPY, "PATCOPY", P},
        {PATPAINT, "PATPAINT", (P | ~S | D) & M},
        {PATINVERT, "PATINVERT", P ^ D},
        {DSTINVERT, "DSTINVERT", ~D & M},
        {BLACKNESS, "BLACKNESS", 0},
        {WHITENESS, "WHITENESS", M},
    };
    TBitmap sourceBitmap;
    Paint(sourceBitmap, 4, 4, static_cast<TColor>(source));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TBitmap target;
        Paint(target, 8, 8, static_cast<TColor>(destination));
        // Paint has used the brush for the destination colour, so the pattern must be set
        // afterwards. The raster codes that involve a pattern take it from this brush.
        target.GetCanvas()->GetBrush()->SetColor(static_cast<TColor>(pattern));
        // The copy covers 2..5 in both directions, so (3, 3) lies inside it, while (1, 1) and (6,
        // 6) just outside must keep the destination colour.
        ASSERT_TRUE(BitBlt(target.GetCanvas()->GetHandle(), 2, 2, 4, 4, sourceBitmap.GetCanvas()->GetHandle(),
                           0, 0, c.rop));
        EXPECT_EQ(target.GetCanvas()->GetPixels(3, 3), static_cast<TColor>(c.expected));
        EXPECT_EQ(target.GetCanvas()->GetPixels(1, 1), static_cast<TColor>(destination));
        EXPECT_EQ(target.GetCanvas()->GetPixels(6, 6), static_cast<TColor>(destination));
    }
}

TEST(Gdi, MonochromeBitmapsConvertThroughTheContextColours) {
    // Monochrome to colour: black takes the text colour, white the background colour.
    TBitmap mask;
    // The format is set before painting so that the colours written below are reduced to black or
    // white as they are stored.
    mask.SetMonochrome(true);
    Paint(mask, 2, 1, clWhite);
    mask.GetCanvas()->SetPixels(0, 0, clBlack);
    mask.GetCanvas()->SetPixels(1, 0, 0x3080F0); // light: kept as white
    EXPECT_EQ(mask.GetCanvas()->GetPixels(1, 0), clWhite);
    TBitmap target;
    Paint(target, 2, 1, clGreen);
    HDC dc = target.GetCanvas()->GetHandle();
    // The two colours belong to the context that receives the copy, and they must be set before
    // BitBlt, which does the conversion.
    SetTextColor(dc, RGB(255, 0, 0));
    SetBkColor(dc, RGB(0, 0, 255));
    BitBlt(dc, 0, 0, 2, 1, mask.GetCanvas()->GetHandle(), 0, 0, SRCCOPY);
    EXPECT_EQ(target.GetCanvas()->GetPixels(0, 0), clRed);
    EXPECT_EQ(target.GetCanvas()->GetPixels(1, 0), clBlue);

    // Colour to monochrome: the source's background colour becomes white, the rest black.
    TBitmap colours;
    Paint(colours, 2, 1, clFuchsia);
    colours.GetCanvas()->SetPixels(1, 0, clYellow);
    // In this direction it is the source context whose background colour counts. Fuchsia at x = 0
    // matches it and becomes white; yellow at x = 1 does not and becomes black.
    SetBkColor(colours.GetCanvas()->GetHandle(), ColorToRGB(clFuchsia));
    TBitmap newMask;
    newMask.SetMonochrome(true);
    newMask.SetSize(2, 1);
    BitBlt(newMask.GetCanvas()->GetHandle(), 0, 0, 2, 1, colours.GetCanvas()->GetHandle(), 0, 0, SRCCOPY);
    EXPECT_EQ(newMask.GetCanvas()->GetPixels(0, 0), clWhite);
    EXPECT_EQ(newMask.GetCanvas()->GetPixels(1, 0), clBlack);
}

TEST(Gdi, PatternInversionAndCopyRect) {
    TBitmap bitmap;
    Paint(bitmap, 10, 10, clTeal);
    HDC dc = bitmap.GetCanvas()->GetHandle();
    bitmap.GetCanvas()->GetBrush()->SetColor(clWhite);
    // XOR with white flips all 24 bits, turning teal (0, 128, 128) into (255, 127, 127).
    PatBlt(dc, 0, 0, 5, 5, PATINVERT);
    EXPECT_EQ(bitmap.GetCanvas()->GetPixels(2, 2), static_cast<TColor>(ColorToRGB(clTeal) ^ 0xFFFFFF));
    // Starting at (5, 5) and going back five covers pixels 0..4 again, and a second XOR with the
    // same brush restores the teal.
    PatBlt(dc, 5, 5, -5, -5, PATINVERT); // negative sizes count back from the corner
    EXPECT_EQ(bitmap.GetCanvas()->GetPixels(2, 2), clTeal);

    // CopyRect stretches with the copy mode.
    TBitmap small;
    Paint(small, 2, 2, clRed);
    bitmap.GetCanvas()->CopyRect(Rect(0, 0, 10, 10), small.GetCanvas(), Rect(0, 0, 2, 2));
    EXPECT_EQ(bitmap.GetCanvas()->GetPixels(9, 9), clRed);
    bitmap.GetCanvas()->SetCopyMode(cmDstInvert);
    // Inverting the destination ignores the source, so red (255, 0, 0) turns into aqua (0, 255,
    // 255) whatever the small bitmap holds.
    bitmap.GetCanvas()->CopyRect(Rect(0, 0, 5, 5), small.GetCanvas(), Rect(0, 0, 2, 2));
    EXPECT_EQ(bitmap.GetCanvas()->GetPixels(0, 0), clAqua);
}

TEST(Gdi, SystemMetricsAreFixed) {
    struct Case {
        int index, value;
    };
    // Layout code that adds up borders and scroll bars depends on these numbers, so they are
    // checked as literals and not against one another.
    const Case cases[] = {{SM_CXVSCROLL, 16}, {SM_CYHSCROLL, 16}, {SM_CXBORDER, 1}, {SM_CXDLGFRAME, 3},
                          {SM_CXFRAME, 4},    {SM_CXEDGE, 2},     {SM_CXDRAG, 4},   {SM_CXSMICON, 16}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(GetSystemMetrics(c.index), c.value);
    }
}

TEST(Gdi, SolidBrushesFillAndFrame) {
    TBitmap bitmap;
    Paint(bitmap, 10, 10, clWhite);
    HDC dc = bitmap.GetCanvas()->GetHandle();
    HBRUSH brush = CreateSolidBrush(RGB(0, 0, 255));
    // The frame is one pixel wide and lies inside the rectangle: its corners are (1, 1) and (8,
    // 8), and (2, 2) is already interior and stays white.
    FrameRect(dc, Rect(1, 1, 9, 9), brush);
    FillRect(dc, Rect(4, 4, 6, 6), GetSysColorBrush(COLOR_BTNFACE));
    EXPECT_EQ(bitmap.GetCanvas()->GetPixels(1, 1), static_cast<TColor>(RGB(0, 0, 255)));
    EXPECT_EQ(bitmap.GetCanvas()->GetPixels(8, 8), static_cast<TColor>(RGB(0, 0, 255)));
    EXPECT_EQ(bitmap.GetCanvas()->GetPixels(2, 2), clWhite);
    EXPECT_EQ(bitmap.GetCanvas()->GetPixels(4, 4), clSilver);
    EXPECT_TRUE(DeleteObject(brush));
    EXPECT_FALSE(DeleteObject(GetSysColorBrush(COLOR_BTNFACE))); // shared, never freed
}

TEST(Gdi, ScrollDCMovesPixelsAndReportsTheUncoveredStrip) {
    TBitmap bitmap;
    Paint(bitmap, 10, 10, clWhite);
    TCanvas* canvas = bitmap.GetCanvas();
    for (int y = 0; y < 10; ++y)
        canvas->SetPixels(2, y, clRed); // a red column at x = 2
    HRGN update = CreateRectRgn(0, 0, 0, 0);
    TRect updateRect;
    // Null scroll and clip rectangles mean the whole surface. A shift of three to the right takes
    // the column from x = 2 to x = 5 and uncovers columns 0..2, reported both as a region and as a
    // rectangle.
    ASSERT_TRUE(ScrollDC(canvas->GetHandle(), 3, 0, nullptr, nullptr, update, &updateRect));
    EXPECT_EQ(canvas->GetPixels(5, 4), clRed);
    EXPECT_EQ(updateRect, Rect(0, 0, 3, 10));
    TRect box;
    EXPECT_EQ(GetRgnBox(update, box), SIMPLEREGION);
    EXPECT_EQ(box, Rect(0, 0, 3, 10));

    // Only the scroll rectangle moves.
    const TRect part = Rect(0, 0, 10, 5);
    // Moving left uncovers the strip on the right, 7..10. The column returns to x = 2 in rows 0..4
    // only; row 7 lies outside the rectangle and still has it at x = 5.
    ScrollDC(canvas->GetHandle(), -3, 0, &part, &part, update, &updateRect);
    EXPECT_EQ(canvas->GetPixels(2, 1), clRed);
    EXPECT_EQ(canvas->GetPixels(5, 1), clWhite);
    EXPECT_EQ(canvas->GetPixels(5, 7), clRed);
    EXPECT_EQ(updateRect, Rect(7, 0, 10, 5));
    DeleteObject(update);
    EXPECT_EQ(GetDeviceCaps(canvas->GetHandle(), LOGPIXELSY), 96);
    // For a context on a bitmap the horizontal resolution is the bitmap's own width.
    EXPECT_EQ(GetDeviceCaps(canvas->GetHandle(), HORZRES), 10);
}

TEST(Gdi, ManyRectanglesMakeOneRegion) {
    // A shaped window's region: one rectangle per run of every other row.
    std::vector<TPoint> points;
    std::vector<int> counts;
    // 200 rows with 20 runs each make 4000 rectangles, enough to show up a slow way of merging
    // them. The last run ends at 19 * 10 + 5 = 195 and the last row, 398, ends at 399, which gives
    // the bounding box below.
    for (int row = 0; row < 400; row += 2)
        for (int run = 0; run < 20; ++run) {
            const int left = run * 10, right = left + 5;
            points.insert(points.end(), {{left, row}, {right, row}, {right, row + 1}, {left, row + 1}});
            counts.push_back(4);
        }
    HRGN region =
        CreatePolyPolygonRgn(points.data(), counts.data(), static_cast<int>(counts.size()), WINDING);
    TRect box;
    EXPECT_EQ(GetRgnBox(region, box), COMPLEXREGION);
    EXPECT_EQ(box, Rect(0, 0, 195, 399));
    // Pixel 4 is the last of the first run, 5 starts the gap, and row 399 is one of the rows left
    // out.
    EXPECT_TRUE(PtInRegion(region, 4, 398));
    EXPECT_FALSE(PtInRegion(region, 5, 398));
    EXPECT_FALSE(PtInRegion(region, 4, 399));
    DeleteObject(region);
}

TEST(Gdi, MemoryContextsAndPatternBrushes) {
    // An 8 x 8 checkerboard, black where x and y have the same parity.
    WORD rows[8];
    // Scan lines are padded to 16 bits, so eight pixels still take a whole WORD. Its low byte
    // comes first in memory: 0x55 is 01010101, so an even row starts with black (0) and then white
    // (1), and 0xAA starts an odd row the other way round.
    for (int y = 0; y < 8; ++y)
        rows[y] = y % 2 ? 0x00AA : 0x0055; // bytes: first pixel in the high bit
    HBITMAP checker = CreateBitmap(8, 8, 1, 1, rows);
    ASSERT_NE(checker, nullptr);
    EXPECT_TRUE(checker->GetMonochrome());
    EXPECT_EQ(checker->GetCanvas()->GetPixels(0, 0), clBlack);
    EXPECT_EQ(checker->GetCanvas()->GetPixels(1, 0), clWhite);
    HBRUSH brush = CreatePatternBrush(checker);
    DeleteObject(checker); // the brush keeps its own copy

    TBitmap screen;
    Paint(screen, 8, 8, clWhite);
    HDC dc = screen.GetCanvas()->GetHandle();
    SetTextColor(dc, RGB(255, 0, 0)); // the pattern's black pixels
    SetBkColor(dc, RGB(0, 0, 255));   // its white ones
    // The brush holds black and white only; they are turned into colours by the context it is
    // drawn with, so both colours are set before the fill.
    FillRect(dc, Rect(0, 0, 8, 8), brush);
    EXPECT_EQ(screen.GetCanvas()->GetPixels(0, 0), clRed);
    EXPECT_EQ(screen.GetCanvas()->GetPixels(1, 0), clBlue);

    // A memory context over a compatible bitmap, copied back with a raster code that takes the
    // brush where the source is set and keeps the destination elsewhere.
    HDC memory = CreateCompatibleDC(dc);
    HBITMAP offscreen = CreateCompatibleBitmap(dc, 8, 8);
    // A new memory context already has a bitmap selected. It is kept so that it can be put back
    // before offscreen is deleted.
    HBITMAP previous = SelectObject(memory, offscreen);
    ASSERT_NE(previous, nullptr);
    FillRect(memory, Rect(0, 0, 8, 8), GetSysColorBrush(COLOR_WINDOW));
    FillRect(memory, Rect(0, 0, 4, 8), GetSysColorBrush(COLOR_WINDOWTEXT)); // left half black
    Paint(screen, 8, 8, clLime);
    // Selecting a brush into the context replaces the canvas's brush for the calls that follow,
    // until the canvas's own brush is changed further down.
    SelectObject(dc, GetSysColorBrush(COLOR_HIGHLIGHT));
    // Columns 0..3 of the source are black and leave the lime alone; columns 4..7 are white and
    // take the selected highlight brush.
    BitBlt(dc, 0, 0, 8, 8, memory, 0, 0, 0x00E20746);
    EXPECT_EQ(screen.GetCanvas()->GetPixels(1, 1), clLime); // source black
    EXPECT_EQ(screen.GetCanvas()->GetPixels(6, 1),
              static_cast<TColor>(GetSysColor(COLOR_HIGHLIGHT))); // white
    screen.GetCanvas()->GetBrush()->SetColor(clRed);              // the canvas's brush comes back
    PatBlt(dc, 0, 0, 1, 1, PATCOPY);
    EXPECT_EQ(screen.GetCanvas()->GetPixels(0, 0), clRed);

    // The order matters: with its first bitmap back, the context no longer uses offscreen when
    // that is deleted, and the context itself goes last.
    SelectObject(memory, previous);
    EXPECT_TRUE(DeleteObject(offscreen));
    EXPECT_TRUE(DeleteDC(memory));
    EXPECT_FALSE(DeleteDC(dc)); // only memory contexts are deleted
    DeleteObject(brush);

    // A bitmap freed while selected leaves the context without a surface, not dangling.
    HDC orphan = CreateCompatibleDC(nullptr);
    HBITMAP doomed = CreateBitmap(4, 4, 1, 32, nullptr);
    SelectObject(orphan, doomed);
    DeleteObject(doomed);
    // The call goes straight to the object behind the handle, which reports the lost surface with
    // an exception.
    EXPECT_THROW(orphan->FillRect(Rect(0, 0, 1, 1)), EInvalidOperation);
    DeleteDC(orphan);
}

TEST(Gdi, TwoContextsTakeTurnsOnOneBitmap) {
    // The bitmap's own canvas and a memory context share the pixels; each drawing shows.
    TBitmap bitmap;
    Paint(bitmap, 6, 2, clWhite);
    HDC memory = CreateCompatibleDC(nullptr);
    SelectObject(memory, bitmap.GetHandle());
    bitmap.GetCanvas()->GetBrush()->SetColor(clRed);
    bitmap.GetCanvas()->FillRect(Rect(0, 0, 2, 2));
    // This drawing falls between two by the canvas, so if either context worked on a stale copy of
    // the pixels, one of the three strips would be lost.
    FillRect(memory, Rect(2, 0, 4, 2), GetSysColorBrush(COLOR_HIGHLIGHT));
    bitmap.GetCanvas()->GetBrush()->SetColor(clLime);
    bitmap.GetCanvas()->FillRect(Rect(4, 0, 6, 2));
    EXPECT_EQ(bitmap.GetCanvas()->GetPixels(1, 1), clRed);
    EXPECT_EQ(bitmap.GetCanvas()->GetPixels(3, 1), static_cast<TColor>(GetSysColor(COLOR_HIGHLIGHT)));
    // Reading through the memory context checks the other direction: it sees what the canvas drew
    // last.
    EXPECT_EQ(memory->GetPixels(5, 1), clLime);
    // The context goes first, while the bitmap it has selected still exists; the bitmap is freed
    // at the end of the scope.
    DeleteDC(memory);
}
