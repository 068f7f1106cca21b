// The tree list's painters. Each draws through a device context with the constants the control's
// look depends on; the buffered variants draw into a shared off-screen bitmap first and copy.
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/Colors.h"
#include "platform/graphics/ImgList.h"
#include "treelist/DrawUtils.h"
#include "treelist/TreeListRoutines.h"

#include <algorithm>

namespace {

// LineTo leaves out its end point, so callers pass one pixel past the last: x1 = 2, x2 = 7 paints
// 2 to 6. The pen keeps the new colour afterwards.
void Line(HDC dc, TColor colour, int x1, int y1, int x2, int y2) {
    dc->GetPen()->SetColor(colour);
    dc->MoveTo(x1, y1);
    dc->LineTo(x2, y2);
}

// A bitmap's context prepared with dc's font and text colour, for drawing off-screen.
HDC BufferLike(HDC dc, TBitmap* bitmap, int width, int height) {
    // The size is settled before the canvas is taken, and the font is set before its handle is
    // handed out.
    EnsureBitmapSize(bitmap, width, height);
    TCanvas* canvas = bitmap->GetCanvas();
    canvas->SetFont(dc->GetFont());
    HDC buffer = canvas->GetHandle();
    SetTextColor(buffer, GetTextColor(dc));
    return buffer;
}

} // namespace

// An index outside the list draws nothing, so callers need not check it. The + 1 puts an odd spare
// pixel before the image: 13 wide in 0 to 20 starts at (20 - 13 + 1) / 2 = 4. An image larger than
// rect sticks out, as nothing clips it here.
void DrawImageCentered(TCanvas* canvas, const TRect& rect, TCustomImageList* images, int index) {
    if (!images || index < 0 || index >= images->GetCount()) return;
    images->Draw(canvas, (rect.Left + rect.Right - images->GetWidth() + 1) / 2,
                 (rect.Top + rect.Bottom - images->GetHeight() + 1) / 2, index);
}

void DrawBitmapCentered(TCanvas* canvas, const TRect& rect, TBitmap* bitmap) {
    if (!bitmap) return;
    canvas->Draw((rect.Left + rect.Right - bitmap->GetWidth() + 1) / 2,
                 (rect.Top + rect.Bottom - bitmap->GetHeight() + 1) / 2, bitmap);
}

// A 9 x 9 box centred across rect, but placed vertically by centreY alone, which becomes its
// middle row. For rect 0 to 19 the box starts at x = 5, the minus covers 7 to 11 and the plus adds
// a stroke at 9, from centreY - 2 to centreY + 2.
void DrawExpandButton(TCanvas* canvas, const TRect& rect, int centreY, bool collapsed) {
    const int x = (rect.Left + rect.Right - 9) / 2;
    const int y = centreY - 4;
    canvas->GetBrush()->SetColor(clGrayText);
    canvas->FrameRect(Rect(x, y, x + 9, y + 9));
    Line(canvas, clWindowText, x + 2, centreY, x + 7, centreY);
    if (collapsed) Line(canvas, clWindowText, x + 4, centreY - 2, x + 4, centreY + 3);
}

// Needs the tree-list resources loaded; ExpandButtonBitmap throws otherwise.
void DrawExpandButtonBitmap(TCanvas* canvas, const TRect& rect, bool collapsed) {
    DrawBitmapCentered(canvas, rect, ExpandButtonBitmap(collapsed));
}

// The arrow spans 8 by 7 pixels around the middle of rect. For a 16 x 16 rect the centre is 8, 8,
// so left is 4, right 12, top 5 and bottom 12; pointing up, its base is drawn in row 11.
void DrawSortArrow(HDC dc, const TRect& rect, bool up) {
    const int centreX = (rect.Left + rect.Right) / 2;
    const int centreY = (rect.Top + rect.Bottom) / 2;
    const int left = centreX - 4, right = centreX + 4, top = centreY - 3, bottom = centreY + 4;
    // Engraved: the sides facing the light in the highlight, the others in the shadow.
    if (up) {
        Line(dc, clBtnShadow, centreX - 1, top, left, bottom - 1);
        Line(dc, clBtnHighlight, centreX, top, right, bottom);
        Line(dc, clBtnHighlight, left, bottom - 1, right, bottom - 1);
    } else {
        Line(dc, clBtnShadow, left, top, right, top);
        Line(dc, clBtnShadow, left, top, centreX, bottom);
        Line(dc, clBtnHighlight, right - 1, top + 1, centreX, bottom);
    }
}

// Takes rect by value because BF_ADJUST shrinks it at each edge: the edges nest and the brush
// fills only what they leave. Position matters in the flat look only: 0 stands alone, 1 shortens
// the left edge, 2 the right and 3 both. The flat look ignores down, so its callers show a press
// by inverting.
void DrawHeaderFace(HDC dc, TRect rect, HBRUSH brush, int position, bool down, bool flat) {
    if (!flat) {
        DrawEdge(dc, rect, BDR_RAISEDOUTER, BF_BOTTOMRIGHT | BF_ADJUST);
        // A pressed button loses this inner edge and gets a sunken one at the top left.
        if (!down) DrawEdge(dc, rect, BDR_RAISEDINNER, BF_BOTTOMRIGHT | BF_ADJUST);
        DrawEdge(dc, rect, down ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_TOPLEFT | BF_ADJUST);
        FillRect(dc, rect, brush);
        return;
    }
    if (position == 0) {
        DrawEdge(dc, rect, BDR_RAISEDINNER, BF_RECT | BF_ADJUST);
        FillRect(dc, rect, brush);
        return;
    }
    // Joined buttons of the flat look: the edges stop short where a neighbour continues.
    FillRect(dc, rect, brush);
    // These edges are drawn without BF_ADJUST and lie on the face itself, so the fill has to come
    // first or it would cover them.
    TRect edges = rect;
    DrawEdge(dc, edges, BDR_RAISEDINNER, BF_TOP | BF_BOTTOM);
    const bool shortLeft = position == 1 || position == 3;
    const bool shortRight = position == 2 || position == 3;
    // In a button 20 high, a shortened side runs from 2 to 18; a full left edge runs from 1 to 19
    // and a full right edge from 0 to 19.
    TRect left =
        Rect(rect.Left, rect.Top + (shortLeft ? 2 : 1), rect.Right, rect.Bottom - (shortLeft ? 2 : 1));
    DrawEdge(dc, left, BDR_RAISEDINNER, BF_LEFT);
    TRect right =
        Rect(rect.Left, rect.Top + (shortRight ? 2 : 0), rect.Right, rect.Bottom - (shortRight ? 2 : 1));
    DrawEdge(dc, right, BDR_RAISEDINNER, BF_RIGHT);
}

void DrawHeaderFacePressed(HDC dc, const TRect& rect, HBRUSH brush, int position, bool down, bool flat) {
    DrawHeaderFace(dc, rect, brush, position, down, flat);
    if (down && flat) InvertRect(dc, rect);
}

// Arrow, glyph and caption share one rectangle: the arrow takes its room from the right, the glyph
// from the left, and the caption gets the rest. A flat press is not shown here; DrawHeaderBuffered
// adds it.
void DrawHeaderContent(HDC dc, const TRect& rect, HBRUSH brush, int position, TBitmap* glyph,
                       TqmTreeListColumnSort sorted, TAlignment alignment, bool multiLine, bool down,
                       bool flat, const std::string& caption) {
    DrawHeaderFace(dc, rect, brush, position, down, flat);
    TRect inner = rect;
    if (down && !flat)
        OffsetRect(inner, 3, 3);
    else
        InflateRect(inner, -1, -1);
    --inner.Bottom;
    // The arrow reserves 16 pixels, so a narrower header goes without it. At exactly 16 it fits
    // and leaves the caption no width.
    if (sorted != csNone && inner.Width() > 15) {
        DrawSortArrow(dc, Rect(inner.Right - 16, inner.Top, inner.Right, inner.Bottom), sorted == csUp);
        inner.Right -= 16;
    }
    if (glyph && !glyph->GetEmpty()) {
        const int left = inner.Left - 1 - (flat ? 1 : 0);
        // Only the right side is limited to the room that is left; the height is the glyph's own.
        TRect place = Rect(left, inner.Top - 1, std::min(left + glyph->GetWidth(), inner.Right),
                           inner.Top - 1 + glyph->GetHeight());
        DrawTransparentBitmap(dc, brush, place, glyph);
        inner.Left = place.Right;
    }
    SetBkMode(dc, TRANSPARENT);
    DrawText(dc, caption, inner, HeaderCaptionFlags[multiLine ? 1 : 0] | AlignmentFlags[alignment]);
}

// Builds the header at 0, 0 in the shared bitmap and copies it in one go, which avoids flicker.
// The bitmap is reused by other drawing, so its content counts only until the copy.
void DrawHeaderBuffered(HDC dc, const TRect& rect, HBRUSH brush, int position, TBitmap* glyph,
                        TqmTreeListColumnSort sorted, TAlignment alignment, bool multiLine, bool down,
                        bool flat, const std::string& caption) {
    const int width = rect.Width();
    const int height = rect.Height();
    if (width <= 0 || height <= 0) return;
    HDC buffer = BufferLike(dc, GridDrawBitmap(), width, height);
    const TRect local = Rect(0, 0, width, height);
    DrawHeaderContent(buffer, local, brush, position, glyph, sorted, alignment, multiLine, down, flat,
                      caption);
    // Inverted before the copy, so the screen never shows the unpressed state in between.
    if (down && flat) InvertRect(buffer, local);
    BitBlt(dc, rect.Left, rect.Top, width, height, buffer, 0, 0, SRCCOPY);
}

// Paints the whole cell off-screen but copies only clip, which should lie within rect. With
// rect.Left = 10 and clip.Left = 14 the copy starts at x = 4 in the bitmap. The bitmap must not be
// null.
void DrawIndicatorCell(HDC dc, const TRect& rect, const TRect& clip, int kind, bool flat, TBitmap* bitmap,
                       HBRUSH brush) {
    const int width = rect.Width();
    const int height = rect.Height();
    if (width <= 0 || height <= 0) return;
    EnsureBitmapSize(bitmap, width, height);
    const TRect local = Rect(0, 0, width, height);
    DrawHeaderFace(bitmap->GetCanvas(), local, brush, 0, false, flat);
    // Kind counts from 1, with 0 for an empty cell: kind 1 is image 0, the first one
    // LoadGridResources adds.
    if (kind > 0) DrawImageCentered(bitmap->GetCanvas(), local, IndicatorImages(), kind - 1);
    BitBlt(dc, clip.Left, clip.Top, clip.Width(), clip.Height(), bitmap->GetCanvas(), clip.Left - rect.Left,
           clip.Top - rect.Top, SRCCOPY);
}

void DrawCellTextDirect(HDC dc, const TRect& rect, HBRUSH brush, UINT flags, int verticalInset,
                        const std::string& text) {
    FillRect(dc, rect, brush);
    SetBkMode(dc, TRANSPARENT);
    TRect inner = rect;
    InflateRect(inner, -2, -verticalInset);
    DrawText(dc, text, inner, flags);
}

// Plain single-line text is placed by hand and goes straight to dc; only wrapped or shortened text
// needs DrawText, and only that path can use the bitmap. Opaque overrides wrapping and ellipsis.
void DrawCellText(HDC dc, const TRect& rect, HBRUSH brush, bool opaque, bool flag, bool useBitmap,
                  TAlignment alignment, bool wordWrap, bool endEllipsis, const std::string& text,
                  TBitmap* bitmap) {
    const int verticalInset = flag ? 2 : 1;
    if (opaque || (!wordWrap && !endEllipsis)) {
        TSize extent;
        // ExtTextOut takes a starting point, so alignment needs the measured width. In a cell from
        // 10 to 110, text 30 wide starts at 12, 78 or 45 for left, right or centre. Right-aligned
        // text wider than the cell starts before it and shows its end.
        GetTextExtentPoint32(dc, text, extent);
        const int left = rect.Left + 2;
        const int right = rect.Right - 2;
        int x = left;
        if (alignment == taRightJustify) x = right - extent.cx;
        if (alignment == taCenter) x = rect.Left + rect.Width() / 2 - extent.cx / 2;
        const int y = rect.Top + verticalInset;
        if (opaque) {
            SetBkMode(dc, OPAQUE);
            // The background colour of dc is painted behind the text only, and the brush is not
            // used.
            ExtTextOut(dc, x, y, ETO_CLIPPED, &rect, text);
            return;
        }
        // The text's own background, then the two margins in the brush.
        const TRect inner = Rect(left, rect.Top, right, rect.Bottom);
        FillRect(dc, inner, brush);
        SetBkMode(dc, TRANSPARENT);
        // Clipping to inner keeps long text out of the margins, which are filled last.
        ExtTextOut(dc, x, y, ETO_CLIPPED, &inner, text);
        FillRect(dc, Rect(rect.Left, rect.Top, left, rect.Bottom), brush);
        FillRect(dc, Rect(right, rect.Top, rect.Right, rect.Bottom), brush);
        return;
    }
    const UINT flags =
        CellTextFlags[wordWrap ? 1 : 0] | CellEllipsisFlags[endEllipsis ? 1 : 0] | AlignmentFlags[alignment];
    if (!useBitmap || !bitmap) {
        DrawCellTextDirect(dc, rect, brush, flags, verticalInset, text);
        return;
    }
    const int width = rect.Width();
    const int height = rect.Height();
    if (width <= 0 || height <= 0) return;
    HDC buffer = BufferLike(dc, bitmap, width, height);
    DrawCellTextDirect(buffer, Rect(0, 0, width, height), brush, flags, verticalInset, text);
    BitBlt(dc, rect.Left, rect.Top, width, height, buffer, 0, 0, SRCCOPY);
}

// Leaves the preview's font and colour set in dc. Without a font, the one already in dc is used.
void DrawPreviewTextDirect(HDC dc, const TRect& rect, const TqmPreviewParams& params) {
    FillRect(dc, rect, params.Brush);
    TRect inner = rect;
    InflateRect(inner, -1, -1);
    inner.Left += params.Indent;
    if (params.Font) dc->SetFont(params.Font);
    SetTextColor(dc, ColorToRGB(params.Color));
    SetBkMode(dc, TRANSPARENT);
    DrawText(dc, params.Text, inner, PreviewTextFlags);
}

// Through the bitmap, the font and colour changes stay in its context and dc keeps its own.
// Without a bitmap they reach dc.
void DrawPreviewText(HDC dc, const TRect& rect, const TqmPreviewParams& params, TBitmap* bitmap) {
    const int width = rect.Width();
    const int height = rect.Height();
    if (!bitmap || width <= 0 || height <= 0) {
        DrawPreviewTextDirect(dc, rect, params);
        return;
    }
    HDC buffer = BufferLike(dc, bitmap, width, height);
    DrawPreviewTextDirect(buffer, Rect(0, 0, width, height), params);
    BitBlt(dc, rect.Left, rect.Top, width, height, buffer, 0, 0, SRCCOPY);
}

// DrawFocusRect combines by XOR, so drawing the same rect again removes it. White on black keeps
// the cell's colours from tinting the dots; the previous colours are put back after.
void DrawFocusRectBW(HDC dc, const TRect& rect) {
    const COLORREF text = SetTextColor(dc, RGB(255, 255, 255));
    const COLORREF background = SetBkColor(dc, RGB(0, 0, 0));
    DrawFocusRect(dc, rect);
    SetTextColor(dc, text);
    SetBkColor(dc, background);
}

// The four strips must not overlap, since a pixel inverted twice is unchanged. For 0, 0, 10, 6 the
// top row takes x 0 to 9, the sides y 1 to 5 and the bottom x 1 to 8. A second call removes the
// frame.
void InvertFrame(HDC dc, const TRect& rect) {
    InvertRect(dc, Rect(rect.Left, rect.Top, rect.Right, rect.Top + 1));
    InvertRect(dc, Rect(rect.Right - 1, rect.Top + 1, rect.Right, rect.Bottom));
    InvertRect(dc, Rect(rect.Left, rect.Top + 1, rect.Left + 1, rect.Bottom));
    InvertRect(dc, Rect(rect.Left + 1, rect.Bottom - 1, rect.Right - 1, rect.Bottom));
}
