/*
 * Pins down which pixels the canvas touches, by drawing on a small bitmap and reading single
 * pixels or whole snapshots back. Drawing and reading go through the same canvas, so a clip region
 * or a shifted origin affects both, and tests that set one take it off again before checking the
 * surface itself. Drawing that should undo itself is checked by comparing snapshots from before
 * and after the second pass. Rules with many variants run from tables, with a trace naming the
 * case that failed.
 */
#include "platform/graphics/Graphics.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

// A white 40 x 30 bitmap whose canvas the tests draw on and read back.
class CanvasTest : public testing::Test {
protected:
    void SetUp() override {
        bitmap.SetSize(40, 30);
        Fill(clWhite);
    }
    TCanvas* Canvas() { return bitmap.GetCanvas(); }
    TColor Pixel(int x, int y) { return Canvas()->GetPixels(x, y); }
    // Leaves the brush in the given colour, so a test that needs another has to set it afterwards.
    // It is also subject to the current clip region, which the clipping tests use.
    void Fill(TColor color) {
        Canvas()->GetBrush()->SetColor(color);
        Canvas()->FillRect(Rect(0, 0, bitmap.GetWidth(), bitmap.GetHeight()));
    }
    // Every pixel, row by row.
    std::vector<TColor> Snapshot() {
        // The pixel at (x, y) ends up at index y * 40 + x, which tests use to look up single
        // points.
        std::vector<TColor> pixels;
        for (int y = 0; y < bitmap.GetHeight(); ++y)
            for (int x = 0; x < bitmap.GetWidth(); ++x)
                pixels.push_back(Pixel(x, y));
        return pixels;
    }
    // A background with several colours, so inversions are seen on each of them.
    void PaintStripes() {
        // Five stripes of 8 cover the full width of 40: columns 0 to 7 are red, 8 to 15 lime, and
        // so on.
        const TColor colors[] = {clRed, clLime, clBlue, clYellow, 0x336699};
        for (int i = 0; i < 5; ++i) {
            Canvas()->GetBrush()->SetColor(colors[i]);
            Canvas()->FillRect(Rect(i * 8, 0, i * 8 + 8, 30));
        }
    }
    TBitmap bitmap;
};

} // namespace

TEST_F(CanvasTest, LineLeavesOutItsEndPoint) {
    struct Case {
        const char* name;
        TPoint from, to;
        TPoint firstDrawn, lastDrawn, notDrawn;
    };
    const Case cases[] = {
        {"right", {2, 5}, {10, 5}, {2, 5}, {9, 5}, {10, 5}},
        {"left", {10, 5}, {2, 5}, {10, 5}, {3, 5}, {2, 5}},
        {"down", {4, 2}, {4, 9}, {4, 2}, {4, 8}, {4, 9}},
        {"up", {4, 9}, {4, 2}, {4, 9}, {4, 3}, {4, 2}},
        {"diagonal", {1, 1}, {6, 6}, {1, 1}, {5, 5}, {6, 6}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases cross the same pixels, so each starts from a clean surface.
        Fill(clWhite);
        Canvas()->MoveTo(c.from.X, c.from.Y);
        Canvas()->LineTo(c.to.X, c.to.Y);
        EXPECT_EQ(Pixel(c.firstDrawn.X, c.firstDrawn.Y), clBlack);
        EXPECT_EQ(Pixel(c.lastDrawn.X, c.lastDrawn.Y), clBlack);
        EXPECT_EQ(Pixel(c.notDrawn.X, c.notDrawn.Y), clWhite);
        // The pen moves to the end point although that pixel is not drawn. A following LineTo
        // starts there and draws it, so joined segments don't paint the joint twice.
        EXPECT_EQ(Canvas()->GetPenPos(), c.to);
    }
}

TEST_F(CanvasTest, StyledLinesFillTheirGapsOnlyWhenOpaque) {
    // Red differs from both the black pen and the white brush, so a dot, a filled gap and an
    // untouched gap can be told apart.
    Fill(clRed);
    Canvas()->GetPen()->SetStyle(psDot);
    Canvas()->GetBrush()->SetColor(clWhite); // solid brush: opaque, white gaps
    Canvas()->MoveTo(0, 2);
    Canvas()->LineTo(12, 2);
    Canvas()->GetBrush()->SetStyle(bsClear); // clear brush: the gaps stay
    Canvas()->MoveTo(0, 4);
    Canvas()->LineTo(12, 4);
    // Column 0 falls on a dot and column 4 in a gap, on both lines.
    EXPECT_EQ(Pixel(0, 2), clBlack);
    EXPECT_EQ(Pixel(4, 2), clWhite);
    EXPECT_EQ(Pixel(0, 4), clBlack);
    EXPECT_EQ(Pixel(4, 4), clRed);
}

TEST_F(CanvasTest, NotXorLinesDrawnTwiceRestoreThePixels) {
    PaintStripes();
    const auto before = Snapshot();
    Canvas()->GetPen()->SetColor(clBlack);
    // With a black pen, NOT-XOR gives the complement of the destination: red 0x0000FF becomes
    // 0xFFFF00, and a second pass turns it back.
    Canvas()->GetPen()->SetMode(pmNotXor);
    auto draw = [&] {
        // The line and the polyline cross, and a pixel hit twice in one pass is back to its old
        // colour. The check at (3, 12) therefore uses a point that only the vertical line covers.
        Canvas()->MoveTo(3, 0);
        Canvas()->LineTo(3, 30);
        Canvas()->Polyline({Point(0, 0), Point(39, 29), Point(39, 0), Point(20, 10)});
    };
    draw();
    // A black pen with NOT-XOR inverts what is under it.
    EXPECT_EQ(Pixel(3, 12), static_cast<TColor>(0xFFFFFF ^ ColorToRGB(clRed)));
    EXPECT_NE(Snapshot(), before);
    draw();
    EXPECT_EQ(Snapshot(), before);
}

TEST_F(CanvasTest, PenModesCombinePenAndDestination) {
    // The two values contain every pairing of a pen bit with a destination bit, so each mode gives
    // a different result: XOR gives 0x0FCC50, OR 0x0FFCF0 and AND 0x0030A0. The complement also
    // sets the bits above the 24 colour bits, hence the masks in the table.
    const COLORREF pen = 0x00F0A0, destination = 0x0F3CF0;
    struct Case {
        TPenMode mode;
        COLORREF expected;
    };
    const Case cases[] = {
        {pmCopy, pen},
        {pmNotCopy, ~pen & 0xFFFFFF},
        {pmXor, pen ^ destination},
        {pmNotXor, ~(pen ^ destination) & 0xFFFFFF},
        {pmNot, ~destination & 0xFFFFFF},
        {pmMerge, pen | destination},
        {pmMask, pen & destination},
        {pmNotMask, ~(pen & destination) & 0xFFFFFF},
        {pmMaskPenNot, pen & ~destination & 0xFFFFFF},
        {pmMergeNotPen, (~pen | destination) & 0xFFFFFF},
        {pmBlack, 0},
        {pmWhite, 0xFFFFFF},
        {pmNop, destination},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        Fill(static_cast<TColor>(destination));
        Canvas()->GetPen()->SetColor(static_cast<TColor>(pen));
        Canvas()->GetPen()->SetMode(c.mode);
        Canvas()->MoveTo(0, 4);
        Canvas()->LineTo(20, 4);
        Canvas()->GetPen()->SetMode(pmCopy);
        EXPECT_EQ(Pixel(5, 4), static_cast<TColor>(c.expected));
        // The row below the line, which shows that the line is one pixel thick.
        EXPECT_EQ(Pixel(5, 5), static_cast<TColor>(destination));
    }
}

TEST_F(CanvasTest, RectangleCoversLeftTopUpToRightBottomExclusive) {
    Canvas()->GetBrush()->SetColor(clRed);
    // Covers columns 5 to 14 and rows 5 to 11. The outline takes the outermost of these, which
    // leaves (6, 6) to (13, 10) for the brush.
    Canvas()->Rectangle(5, 5, 15, 12);
    struct Case {
        int x, y;
        TColor color;
    };
    const Case cases[] = {{5, 5, clBlack},   {14, 5, clBlack},  {5, 11, clBlack},
                          {14, 11, clBlack}, {15, 11, clWhite}, {14, 12, clWhite},
                          {4, 5, clWhite},   {6, 6, clRed},     {13, 10, clRed}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        EXPECT_EQ(Pixel(c.x, c.y), c.color);
    }
}

TEST_F(CanvasTest, XorShapesDrawnTwiceRestoreThePixels) {
    PaintStripes();
    const auto before = Snapshot();
    // The mode applies to the filled interior as well as the outline. Aqua 0xFFFF00 over red
    // 0x0000FF gives white, and the second pass gives red again; a plainly copied fill could not
    // be undone.
    Canvas()->GetPen()->SetMode(pmXor);
    Canvas()->GetPen()->SetColor(clWhite);
    Canvas()->GetBrush()->SetColor(clAqua);
    for (int pass = 0; pass < 2; ++pass) {
        Canvas()->Rectangle(2, 2, 20, 15);
        Canvas()->Ellipse(10, 8, 35, 28);
        Canvas()->Polygon({Point(0, 29), Point(20, 18), Point(39, 29)});
        if (pass == 0) {
            // Without this check, shapes that draw nothing at all would also pass.
            EXPECT_NE(Snapshot(), before);
        }
    }
    EXPECT_EQ(Snapshot(), before);
}

TEST_F(CanvasTest, InvertRectAndFocusRectUndoThemselves) {
    PaintStripes();
    const auto before = Snapshot();
    InvertRect(Canvas()->GetHandle(), Rect(4, 4, 20, 20));
    EXPECT_EQ(Pixel(5, 5), static_cast<TColor>(0xFFFFFF ^ ColorToRGB(clRed)));
    EXPECT_EQ(Pixel(20, 20), before[20 * 40 + 20]); // right and bottom are outside
    InvertRect(Canvas()->GetHandle(), Rect(4, 4, 20, 20));
    EXPECT_EQ(Snapshot(), before);

    // The focus rectangle is undone only by drawing it again with the same bounds, so both calls
    // must match.
    Canvas()->DrawFocusRect(Rect(2, 3, 30, 25));
    const auto withFocus = Snapshot();
    EXPECT_NE(withFocus, before);
    EXPECT_EQ(Pixel(10, 10), before[10 * 40 + 10]); // the inside is untouched
    Canvas()->DrawFocusRect(Rect(2, 3, 30, 25));
    EXPECT_EQ(Snapshot(), before);
}

TEST_F(CanvasTest, ClipRegionsLimitDrawing) {
    HDC dc = Canvas()->GetHandle();
    HRGN outer = CreateRectRgn(5, 5, 35, 25);
    HRGN hole = CreateRectRgn(15, 10, 25, 20);
    // The outer region serves as both source and destination. With a hole in it, it is no longer a
    // single rectangle, which is what COMPLEXREGION reports.
    EXPECT_EQ(CombineRgn(outer, outer, hole, RGN_DIFF), COMPLEXREGION);
    SelectClipRgn(dc, outer);
    // This is the bounding box of the clip, so the hole does not show in it.
    EXPECT_EQ(Canvas()->GetClipRect(), Rect(5, 5, 35, 25));
    Fill(clBlue);
    EXPECT_EQ(Pixel(4, 5), -1); // reading outside the clip is invalid, as the system answers
    // Saved while the clip is active, so the clip can be lifted to look at the whole surface and
    // then brought back.
    const int saved = SaveDC(dc);
    SelectClipRgn(dc, nullptr);
    struct Case {
        int x, y;
        TColor color;
    };
    const Case cases[] = {{4, 5, clWhite},   {5, 5, clBlue},    {34, 24, clBlue}, {35, 24, clWhite},
                          {15, 10, clWhite}, {24, 19, clWhite}, {14, 10, clBlue}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        EXPECT_EQ(Pixel(c.x, c.y), c.color);
    }
    // Narrowing, saving and restoring the clip.
    RestoreDC(dc, saved);
    EXPECT_EQ(Canvas()->GetClipRect(), Rect(5, 5, 35, 25));
    SaveDC(dc);
    // Intersecting can only narrow the clip: the requested 0 to 10 shrinks to 5 to 10, since the
    // region starts at 5.
    IntersectClipRect(dc, 0, 0, 10, 10);
    EXPECT_EQ(Canvas()->GetClipRect(), Rect(5, 5, 10, 10));
    ExcludeClipRect(dc, 5, 5, 7, 7);
    // Asks for the whole bitmap, but only the square from 5 to 9 is painted, without the cut-out
    // at 5 to 6. So (6, 6) stays blue, (8, 8) turns red and (12, 8) lies beyond it.
    Fill(clRed);
    // A negative number counts back from the latest save, so -1 undoes both the narrowing and the
    // cut-out.
    RestoreDC(dc, -1);
    EXPECT_EQ(Canvas()->GetClipRect(), Rect(5, 5, 35, 25));
    SelectClipRgn(dc, nullptr);
    EXPECT_EQ(Canvas()->GetClipRect(), Rect(0, 0, 40, 30));
    EXPECT_EQ(Pixel(6, 6), clBlue);
    EXPECT_EQ(Pixel(8, 8), clRed);
    EXPECT_EQ(Pixel(12, 8), clBlue);
    DeleteObject(outer);
    DeleteObject(hole);
}

TEST_F(CanvasTest, EllipticClipKeepsTheCorners) {
    HRGN ellipse = CreateEllipticRgn(0, 0, 40, 30);
    SelectClipRgn(Canvas()->GetHandle(), ellipse);
    DeleteObject(ellipse); // the context keeps its own copy
    Fill(clBlack);
    SelectClipRgn(Canvas()->GetHandle(), nullptr);
    // The ellipse touches the edges of the bitmap but not its corners, which must keep the white
    // from before.
    EXPECT_EQ(Pixel(0, 0), clWhite);
    EXPECT_EQ(Pixel(39, 29), clWhite);
    EXPECT_EQ(Pixel(20, 15), clBlack);
}

TEST_F(CanvasTest, WindowOriginShiftsLogicalCoordinates) {
    HDC dc = Canvas()->GetHandle();
    TPoint previous;
    SetWindowOrgEx(dc, 10, 5, &previous);
    EXPECT_EQ(previous, Point(0, 0));
    Canvas()->GetBrush()->SetColor(clRed);
    // Logical (10, 5) is now the top left of the surface, so this 2 x 2 square lands on device
    // pixels 0 and 1 each way.
    Canvas()->FillRect(Rect(10, 5, 12, 7));
    EXPECT_EQ(Pixel(10, 5), clRed); // logical
    // The origin goes back first, because reading pixels uses logical coordinates too.
    SetWindowOrgEx(dc, 0, 0, nullptr);
    EXPECT_EQ(Pixel(0, 0), clRed);
    EXPECT_EQ(Pixel(1, 1), clRed);
    EXPECT_EQ(Pixel(2, 2), clWhite);
}

TEST_F(CanvasTest, PixelsOutsideTheSurfaceReadInvalidAndIgnoreWrites) {
    EXPECT_EQ(Pixel(-1, 0), -1);
    EXPECT_EQ(Pixel(40, 0), -1);
    // Column 40 is the first one outside. The write is dropped without an exception, and the next
    // one works as usual.
    Canvas()->SetPixels(40, 0, clRed);
    Canvas()->SetPixels(3, 4, clRed);
    EXPECT_EQ(Pixel(3, 4), clRed);
}

TEST_F(CanvasTest, BrushPatternsRepeatEveryEightPixels) {
    TBitmap pattern;
    pattern.SetSize(8, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            pattern.GetCanvas()->SetPixels(x, y, (x + y) % 2 ? clRed : clBlue);
    Canvas()->GetBrush()->SetBitmap(&pattern);
    Canvas()->FillRect(Rect(0, 0, 40, 30));
    // Three repeats of the pattern along row 3: column 0 has sum 3, which is odd and so red, and
    // column 1 is blue.
    for (int x = 0; x < 24; ++x) {
        SCOPED_TRACE(x);
        EXPECT_EQ(Pixel(x, 3), (x + 3) % 2 ? clRed : clBlue);
    }
    // The brush lets go of the pattern while it still exists; the local bitmap is destroyed before
    // the fixture's canvas.
    Canvas()->GetBrush()->SetBitmap(nullptr);
    Canvas()->GetBrush()->SetStyle(bsClear);
    Canvas()->GetBrush()->SetColor(clBlack); // a colour makes a clear brush solid again
    EXPECT_EQ(Canvas()->GetBrush()->GetStyle(), bsSolid);
}

TEST_F(CanvasTest, HatchBrushLeavesGapsInTransparentMode) {
    Fill(clRed);
    Canvas()->GetBrush()->SetColor(clBlack);
    Canvas()->GetBrush()->SetStyle(bsHorizontal); // a hatched brush leaves the context transparent
    EXPECT_EQ(GetBkMode(Canvas()->GetHandle()), TRANSPARENT);
    Canvas()->FillRect(Rect(0, 0, 8, 8));
    // Only column 1 is painted in opaque mode. Column 0 keeps the result of the transparent fill,
    // to be counted below.
    SetBkMode(Canvas()->GetHandle(), OPAQUE);
    SetBkColor(Canvas()->GetHandle(), RGB(255, 255, 255));
    Canvas()->FillRect(Rect(1, 0, 2, 8)); // opaque: the gaps take the background colour
    EXPECT_EQ(Pixel(1, 0), clWhite);
    // The hatch has one line in every eight rows, so column 0 shows one black pixel and seven of
    // the red ground.
    int black = 0, red = 0;
    for (int y = 0; y < 8; ++y) {
        if (Pixel(0, y) == clBlack) ++black;
        if (Pixel(0, y) == clRed) ++red;
    }
    EXPECT_EQ(black, 1);
    EXPECT_EQ(red, 7);
}

TEST_F(CanvasTest, FloodFillStopsAtOtherColours) {
    Canvas()->GetBrush()->SetStyle(bsClear);
    Canvas()->Rectangle(5, 5, 20, 20);
    // Needed after the outline was drawn with a clear brush, as setting a colour makes it solid
    // again.
    Canvas()->GetBrush()->SetColor(clLime);
    // Spreads from the start through connected white pixels and stops at the black outline. The
    // white outside has the same colour but is not connected, so it stays.
    Canvas()->FloodFill(10, 10, clWhite, fsSurface);
    EXPECT_EQ(Pixel(10, 10), clLime);
    EXPECT_EQ(Pixel(6, 18), clLime);
    EXPECT_EQ(Pixel(5, 5), clBlack);
    EXPECT_EQ(Pixel(2, 2), clWhite);
}

TEST_F(CanvasTest, DrawingTellsTheCanvasAndTheBitmap) {
    int canvasChanges = 0, bitmapChanges = 0;
    // Attached after the set-up has filled the bitmap, so that fill is not counted. Each drawing
    // call then gives one notice to the canvas and one to the bitmap.
    Canvas()->OnChange = [&](TObject*) { ++canvasChanges; };
    bitmap.OnChange = [&](TObject*) { ++bitmapChanges; };
    Canvas()->FillRect(Rect(0, 0, 3, 3));
    Canvas()->TextOut(0, 0, "x");
    EXPECT_EQ(canvasChanges, 2);
    EXPECT_EQ(bitmapChanges, 2);
}

TEST(Canvas, ACanvasWithoutTargetRefusesToDraw) {
    TCanvas canvas;
    EXPECT_FALSE(canvas.HandleAllocated());
    // With nothing to draw on, the canvas throws and does not drop the call silently.
    EXPECT_THROW(canvas.FillRect(Rect(0, 0, 1, 1)), EInvalidOperation);
}
