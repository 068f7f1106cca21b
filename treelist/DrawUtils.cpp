// Drawing routines over the graphics layer's device contexts. Off-screen work uses memory
// contexts whose bitmaps are released on every path out (the owners below).
#include "treelist/DrawUtils.h"

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/Colors.h"

#include <algorithm>
#include <memory>

namespace {

HBRUSH checkerBrush = nullptr;
// Counts down from 0 as users come, as the module's initialisation sections did.
int checkerUsers = 0;

// A memory context with a bitmap of its own, both freed together.
class TMemoryDC {
public:
    TMemoryDC(HDC like, int width, int height, bool monochrome = false)
        : dc_(CreateCompatibleDC(like)), bitmap_(monochrome ? CreateBitmap(width, height, 1, 1, nullptr)
                                                            : CreateCompatibleBitmap(like, width, height)) {
        previous_ = SelectObject(dc_, bitmap_);
    }
    ~TMemoryDC() {
        SelectObject(dc_, previous_);
        DeleteObject(bitmap_);
        DeleteDC(dc_);
    }
    TMemoryDC(const TMemoryDC&) = delete;
    TMemoryDC& operator=(const TMemoryDC&) = delete;
    HDC Get() const { return dc_; }

private:
    HDC dc_;
    HBITMAP bitmap_;
    HBITMAP previous_ = nullptr;
};

// Selects a brush for the scope.
class TSelectedBrush {
public:
    TSelectedBrush(HDC dc, HBRUSH brush) : dc_(dc), previous_(SelectObject(dc, brush)) {}
    ~TSelectedBrush() { SelectObject(dc_, previous_); }
    TSelectedBrush(const TSelectedBrush&) = delete;
    TSelectedBrush& operator=(const TSelectedBrush&) = delete;

private:
    HDC dc_;
    HBRUSH previous_;
};

} // namespace

void EnsureBitmapSize(TBitmap* bitmap, int width, int height) {
    if (bitmap->GetWidth() < width) bitmap->SetWidth(width);
    if (bitmap->GetHeight() < height) bitmap->SetHeight(height);
}

void CreateCheckerBrush() {
    if (checkerUsers-- != 0) return;
    // Rows of 16-bit words, first pixel in the high bit, 1 = white: black where x and y share
    // their parity, so the top-left pixel is black.
    WORD rows[8];
    for (int y = 0; y < 8; ++y)
        rows[y] = static_cast<WORD>(y % 2 == 0 ? 0x5555 : 0xAAAA);
    HBITMAP pattern = CreateBitmap(8, 8, 1, 1, rows);
    checkerBrush = CreatePatternBrush(pattern);
    DeleteObject(pattern);
}

void ReleaseCheckerBrush() {
    if (++checkerUsers != 0) return;
    DeleteObject(checkerBrush);
    checkerBrush = nullptr;
}

HBRUSH CheckerBrush() {
    return checkerBrush;
}

void DrawHighlightedRect(HDC dc, const TRect& rect) {
    const int width = rect.Width();
    const int height = rect.Height();
    if (width <= 0 || height <= 0 || !checkerBrush) return;
    // The screen's pixels where the pattern is white: pattern AND screen.
    TMemoryDC copy(dc, width, height);
    BitBlt(copy.Get(), 0, 0, width, height, dc, rect.Left, rect.Top, SRCCOPY);
    SetTextColor(copy.Get(), RGB(0, 0, 0));
    SetBkColor(copy.Get(), RGB(255, 255, 255));
    {
        TSelectedBrush brush(copy.Get(), checkerBrush);
        PatBlt(copy.Get(), 0, 0, width, height, 0x00A000C9); // PATAND
    }
    // The highlight where the pattern is black, on black: then OR-ed with the copy.
    TMemoryDC highlight(dc, width, height);
    SetTextColor(highlight.Get(), ColorToRGB(clHighlight));
    SetBkColor(highlight.Get(), RGB(0, 0, 0));
    {
        TSelectedBrush brush(highlight.Get(), checkerBrush);
        PatBlt(highlight.Get(), 0, 0, width, height, PATCOPY);
    }
    BitBlt(copy.Get(), 0, 0, width, height, highlight.Get(), 0, 0, SRCPAINT);
    BitBlt(dc, rect.Left, rect.Top, width, height, copy.Get(), 0, 0, SRCCOPY);
}

void DrawTransparentBitmap(HDC dc, HBRUSH brush, const TRect& rect, TBitmap* bitmap) {
    const int width = bitmap->GetWidth();
    const int height = bitmap->GetHeight();
    if (width <= 0 || height <= 0) return;
    HDC source = bitmap->GetCanvas()->GetHandle();
    TMemoryDC colour(dc, width, height);
    BitBlt(colour.Get(), 0, 0, width, height, source, 0, 0, SRCCOPY);
    // The mask: white where the bitmap shows its transparent colour.
    TMemoryDC mask(dc, width, height, true);
    SetBkColor(colour.Get(), ColorToRGB(bitmap->GetTransparentColor()));
    BitBlt(mask.Get(), 0, 0, width, height, colour.Get(), 0, 0, SRCCOPY);
    // Where the mask is set take the brush, elsewhere keep the bitmap.
    SetTextColor(colour.Get(), RGB(0, 0, 0));
    SetBkColor(colour.Get(), RGB(255, 255, 255));
    {
        TSelectedBrush selected(colour.Get(), brush);
        BitBlt(colour.Get(), 0, 0, width, height, mask.Get(), 0, 0, 0x00E20746);
    }
    BitBlt(dc, rect.Left, rect.Top, std::min(width, rect.Width()), std::min(height, rect.Height()),
           colour.Get(), 0, 0, SRCCOPY);
}
