// The Windows graphics calls over the canvas's device context: regions, clipping and origins,
// raster operations, text layout (one line breaker for DrawText's measuring and drawing), and
// the classic three-dimensional edges and frame controls in the fixed system colours.
#include "platform/graphics/Gdi.h"

#include "platform/graphics/CanvasImpl.h"
#include "platform/graphics/QtSupport.h"

#include <QGuiApplication>
#include <QScreen>
#include <algorithm>

namespace {

// The side of a check box or radio button as the frame controls draw it.
constexpr int CheckBoxSize = 13;

// Gives the region and clipping calls their common result: no area, one rectangle, or more than
// one.
int RegionKind(const QRegion& region) {
    if (region.isEmpty()) return NULLREGION;
    return region.rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

// Accepts corners in either order and treats right and bottom as exclusive. Left 10 and right 4
// become left 4 and width 6, so the width and height are not negative.
QRect DeviceRect(int left, int top, int right, int bottom) {
    if (right < left) std::swap(left, right);
    if (bottom < top) std::swap(top, bottom);
    return QRect(left, top, right - left, bottom - top);
}

QPolygon ToPolygon(const TPoint* points, int count) {
    QPolygon polygon;
    for (int i = 0; i < count; ++i)
        polygon << QPoint(points[i].X, points[i].Y);
    return polygon;
}

Qt::FillRule FillRule(int fillMode) {
    // A mode other than WINDING falls back to the odd-even rule.
    return fillMode == WINDING ? Qt::WindingFill : Qt::OddEvenFill;
}

// The context made ready for drawing (colours from the canvas's font and brush), or nullptr. Once the
// program has ended nothing is drawn or measured: Qt may be gone.
TCanvasImpl* Ready(HDC dc) {
    if (!dc || QtSupport::ProgramEnded()) return nullptr;
    // Called for its effect on the context; the handle it returns is not needed here.
    dc->GetHandle();
    return &CanvasImpl(*dc);
}

} // namespace

// ---- Regions

HRGN CreateRectRgn(int left, int top, int right, int bottom) {
    // The caller owns the new region and releases it with DeleteObject.
    return new TRegionObject{QRegion(DeviceRect(left, top, right, bottom))};
}

HRGN CreateEllipticRgn(int left, int top, int right, int bottom) {
    return new TRegionObject{QRegion(DeviceRect(left, top, right, bottom), QRegion::Ellipse)};
}

HRGN CreatePolygonRgn(const TPoint* points, int count, int fillMode) {
    // Fewer than three points enclose no area. The result is still a real, empty region that the
    // caller has to delete, not a null handle.
    if (!points || count < 3) return new TRegionObject{};
    return new TRegionObject{QRegion(ToPolygon(points, count), FillRule(fillMode))};
}

// The polygons lie one after another in points, and counts gives the length of each: with counts
// {4, 3} the second starts at point 4. The caller owns the result, which is an empty region when
// there is nothing to build.
HRGN CreatePolyPolygonRgn(const TPoint* points, const int* counts, int polygonCount, int fillMode) {
    auto* region = new TRegionObject{};
    if (!points || !counts) return region;
    // Each polygon is scan-converted on its own and the results united, which is what the
    // shaped windows build (one rectangle per run, tens of thousands of them); overlapping
    // polygons count as inside. Axis-aligned rectangles skip the scan conversion, and the
    // union is taken pairwise so that many pieces do not cost a quadratic time.
    std::vector<QRegion> pieces;
    int offset = 0;
    for (int i = 0; i < polygonCount; ++i) {
        const TPoint* polygon = points + offset;
        // Moved on before the length check, so that the points of a skipped polygon are still
        // stepped over.
        offset += counts[i];
        if (counts[i] < 3) continue;
        // True for four points whose sides run horizontal, vertical, horizontal, vertical; points
        // 0 and 2 are then opposite corners. A rectangle that starts with a vertical side fails
        // the test and takes the general path, which still handles it.
        const bool rectangle = counts[i] == 4 && polygon[0].Y == polygon[1].Y &&
                               polygon[1].X == polygon[2].X && polygon[2].Y == polygon[3].Y &&
                               polygon[3].X == polygon[0].X;
        if (rectangle)
            pieces.emplace_back(DeviceRect(polygon[0].X, polygon[0].Y, polygon[2].X, polygon[2].Y));
        else
            pieces.emplace_back(ToPolygon(polygon, counts[i]), FillRule(fillMode));
    }
    // Each round unites neighbours and roughly halves the list: 5 pieces become 3, then 2, then 1.
    while (pieces.size() > 1) {
        std::vector<QRegion> merged;
        merged.reserve((pieces.size() + 1) / 2);
        for (std::size_t i = 0; i + 1 < pieces.size(); i += 2)
            merged.push_back(pieces[i].united(pieces[i + 1]));
        // With an odd count the last piece has no partner and passes to the next round as it is.
        if (pieces.size() % 2) merged.push_back(std::move(pieces.back()));
        pieces = std::move(merged);
    }
    // When each polygon was too short there are no pieces, and the region stays empty.
    if (!pieces.empty()) region->region = std::move(pieces.front());
    return region;
}

int CombineRgn(HRGN destination, HRGN a, HRGN b, int mode) {
    // b may be null for RGN_COPY alone, the one mode that does not read it.
    if (!destination || !a || (mode != RGN_COPY && !b)) return RGN_ERROR;
    // The result is built apart from destination, so destination may be the same region as a or b,
    // and an unknown mode leaves it unchanged.
    QRegion result;
    switch (mode) {
    case RGN_AND:
        result = a->region & b->region;
        break;
    case RGN_OR:
        result = a->region | b->region;
        break;
    case RGN_XOR:
        result = a->region ^ b->region;
        break;
    case RGN_DIFF:
        // The one mode where the order of the operands matters: what remains is the part of a
        // outside b.
        result = a->region - b->region;
        break;
    case RGN_COPY:
        result = a->region;
        break;
    default:
        return RGN_ERROR;
    }
    destination->region = result;
    return RegionKind(result);
}

int OffsetRgn(HRGN region, int dx, int dy) {
    if (!region) return RGN_ERROR;
    region->region.translate(dx, dy);
    // The region is moved in place; its kind is reported as for the other region calls.
    return RegionKind(region->region);
}

int GetRgnBox(HRGN region, TRect& box) {
    if (!region) return RGN_ERROR;
    const QRect bounds = region->region.boundingRect();
    // QRect's right() and bottom() name the last pixel inside, while TRect's edges are exclusive,
    // hence the + 1. A region starting at x 10 and 5 wide has right() 14 and gives Right 15. An
    // empty region gives an all-zero box.
    box = bounds.isEmpty() ? TRect{}
                           : TRect{bounds.left(), bounds.top(), bounds.right() + 1, bounds.bottom() + 1};
    return RegionKind(region->region);
}

bool PtInRegion(HRGN region, int x, int y) {
    return region && region->region.contains(QPoint(x, y));
}

bool RectInRegion(HRGN region, const TRect& rect) {
    // DeviceRect puts swapped corners in order before the test.
    return region && region->region.intersects(DeviceRect(rect.Left, rect.Top, rect.Right, rect.Bottom));
}

bool EqualRgn(HRGN a, HRGN b) {
    // Two null handles do not count as equal; both regions must exist.
    return a && b && a->region == b->region;
}

bool DeleteObject(HRGN region) {
    delete region;
    // Deleting a null pointer does nothing, so null needs no check of its own and is merely
    // reported as false.
    return region != nullptr;
}

// ---- Brushes

HBRUSH CreateSolidBrush(COLORREF color) {
    auto* brush = new TBrushObject{};
    // The top byte is dropped, so that the brush holds a plain 24-bit colour.
    brush->color = color & 0xFFFFFF;
    return brush;
}

HBRUSH GetSysColorBrush(int index) {
    // One shared brush for each system colour, living as long as the program. Callers borrow the
    // pointer and do not own it.
    static TBrushObject brushes[COLOR_ENDCOLORS + 1];
    if (index < 0 || index > COLOR_ENDCOLORS) return nullptr;
    TBrushObject& brush = brushes[index];
    brush.color = GetSysColor(index);
    // Marks the brush so that DeleteObject refuses it; it is an element of a static array, not a
    // heap object.
    brush.stock = true;
    return &brush;
}

HBRUSH CreatePatternBrush(HBITMAP bitmap) {
    // Without pixels there is no pattern to repeat, so no brush is made.
    if (!bitmap || bitmap->GetEmpty()) return nullptr;
    // A local TBrush serves just to have MakeBrushObject build the brush object; the caller owns
    // the heap object that is returned.
    TBrush pattern;
    pattern.SetBitmap(bitmap);
    return new TBrushObject(MakeBrushObject(pattern));
}

HBRUSH SelectObject(HDC dc, HBRUSH brush) {
    TCanvasImpl* d = Ready(dc);
    if (!d || !brush) return nullptr;
    // With nothing selected, the canvas's own brush is reported as the previous one, so the usual
    // select and restore pair works for the first selection too.
    HBRUSH previous = d->selectedBrush ? d->selectedBrush : dc->GetBrush()->GetHandle();
    // Selecting the canvas's own brush is stored as nullptr, that is, as no selection. This is
    // what handing back the previous brush comes to. For another brush just the pointer is kept,
    // so it must stay alive while it is selected.
    d->selectedBrush = brush == dc->GetBrush()->GetHandle() ? nullptr : brush;
    return previous;
}

bool DeleteObject(HBRUSH brush) {
    // Stock brushes come from GetSysColorBrush's static array and must not reach delete.
    if (!brush || brush->stock) return false;
    delete brush;
    return true;
}

// ---- Bitmaps and memory contexts

namespace {

// A memory context: a canvas over the selected bitmap's pixels, with its own default bitmap.
class TMemoryDC : public TCanvas {
    TL_CLASS(TMemoryDC, TCanvas)
    TMemoryDC() {
        // A fresh context starts on a one-pixel monochrome bitmap. CreateCompatibleBitmap
        // therefore makes monochrome bitmaps from it until a colour bitmap is selected.
        stock_.SetMonochrome(true);
        stock_.SetSize(1, 1);
        // Makes stock_ the current selection, so the first Select from outside returns it as the
        // previous bitmap.
        Select(&stock_);
    }
    // The body runs before the members are destroyed, so the canvas is detached while stock_ still
    // exists.
    ~TMemoryDC() override { QtSupport::DetachCanvas(*this); }

    // Swaps the bitmap under the canvas and returns the one before. The argument is dereferenced,
    // so the caller has to rule out null, as SelectObject does.
    HBITMAP Select(HBITMAP bitmap) {
        HBITMAP previous = selected_;
        // Selecting a bitmap keeps the context's state (colours, origins, clip).
        TCanvasImpl& d = CanvasImpl(*this);
        // Copied out before AttachCanvas and put back after it, together with the two dirty flags,
        // so that attaching cannot change them.
        const TDcState state = d.state;
        const bool fontDirty = d.fontDirty, brushDirty = d.brushDirty;
        QtSupport::AttachCanvas(*this, BitmapImpl(*bitmap).image);
        d.state = state;
        d.fontDirty = fontDirty;
        d.brushDirty = brushDirty;
        // The flag follows the selected bitmap. StretchBlt decides by it whether colours are
        // converted, and CreateCompatibleBitmap which depth to use.
        d.monochrome = bitmap->GetMonochrome();
        selected_ = bitmap;
        return previous;
    }
    HBITMAP Selected() const { return selected_; }

private:
    TBitmap stock_;
    // Not owned: points to stock_ or to a bitmap belonging to the caller.
    HBITMAP selected_ = nullptr;
};

} // namespace

HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits) {
    // Non-positive sizes and more than one colour plane are refused before anything is allocated.
    if (width <= 0 || height <= 0 || planes != 1) return nullptr;
    auto* bitmap = new TBitmap;
    if (bitsPerPixel == 1)
        bitmap->SetMonochrome(true);
    else
        bitmap->SetPixelFormat(bitsPerPixel == 32 ? pf32bit : pf24bit);
    bitmap->SetSize(width, height);
    // Without initial bits the bitmap is returned just as SetSize left it. In either case the
    // caller owns it.
    if (!bits) return bitmap;
    QImage& image = QtSupport::BitmapImage(*bitmap);
    const auto* bytes = static_cast<const unsigned char*>(bits);
    if (bitsPerPixel == 1) {
        // Monochrome rows are padded to whole 16-bit words: a width of 17 needs two words, so the
        // stride is 32 / 16 * 2 = 4 bytes.
        const int stride = (width + 15) / 16 * 2;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                // The highest bit is the leftmost pixel. For x = 10 that is byte 1 of the row with
                // mask 0x80 >> 2 = 0x20; a set bit is white.
                const bool white = bytes[y * stride + x / 8] & (0x80 >> (x % 8));
                image.setPixel(x, y, white ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
            }
    } else if (bitsPerPixel == 32) {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                // Four bytes a pixel need no row padding. The bytes are in the order blue, green,
                // red, and the fourth is ignored.
                const unsigned char* pixel = bytes + (y * width + x) * 4;
                image.setPixel(x, y, qRgb(pixel[2], pixel[1], pixel[0]));
            }
    }
    return bitmap;
}

HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height) {
    TCanvasImpl* d = Ready(dc);
    if (!d) return nullptr;
    // Takes its depth from what the context now draws on, so a memory context has to have its
    // colour bitmap selected first if a colour bitmap is wanted.
    return CreateBitmap(width, height, 1, d->monochrome ? 1 : 32, nullptr);
}

bool DeleteObject(HBITMAP bitmap) {
    if (!bitmap) return false;
    // Bitmaps are released through Free, unlike regions and brushes, which are deleted directly.
    bitmap->Free();
    return true;
}

HDC CreateCompatibleDC(HDC) {
    // The context passed in is not consulted; the new one gets its depth from the bitmap selected
    // into it.
    return new TMemoryDC;
}

bool DeleteDC(HDC dc) {
    // The cast succeeds for contexts made by CreateCompatibleDC alone. For null or another canvas
    // it yields null, so a canvas owned elsewhere is not freed here.
    auto* memory = dynamic_cast<TMemoryDC*>(dc);
    if (!memory) return false;
    memory->Free();
    return true;
}

HBITMAP SelectObject(HDC dc, HBITMAP bitmap) {
    auto* memory = dynamic_cast<TMemoryDC*>(dc);
    // A context that is no memory context cannot take a bitmap, and a null bitmap must not reach
    // Select.
    if (!memory || !bitmap) return nullptr;
    return memory->Select(bitmap);
}

// ---- Clipping and origins

int SelectClipRgn(HDC dc, HRGN region) {
    TCanvasImpl* d = Ready(dc);
    if (!d) return RGN_ERROR;
    // The region is taken in device units, without passing through the origins, and copied, so the
    // caller may delete it afterwards. Null removes the clip.
    if (region)
        d->state.clip = region->region;
    else
        d->state.clip.reset();
    // Follows each change to state.clip, here and in NarrowClip and RestoreDC, so that the drawing
    // side learns of it.
    d->ClipChanged();
    return RegionKind(d->EffectiveClip());
}

namespace {

// Narrows the clip to (exclude: leaves out) a logical rectangle.
int NarrowClip(HDC dc, const TRect& rect, bool exclude) {
    TCanvasImpl* d = Ready(dc);
    if (!d) return RGN_ERROR;
    const QRegion area(d->ToDevice(rect));
    // With no clip set, narrowing starts from the whole surface; otherwise excluding a rectangle
    // would have nothing to subtract it from.
    const QRegion clip = d->state.clip ? *d->state.clip : QRegion(d->DeviceBounds());
    // The result is stored in device units, so later changes of origin do not move the clip.
    d->state.clip = exclude ? clip - area : clip & area;
    d->ClipChanged();
    return RegionKind(d->EffectiveClip());
}

} // namespace

int IntersectClipRect(HDC dc, int left, int top, int right, int bottom) {
    return NarrowClip(dc, TRect{left, top, right, bottom}, false);
}

int ExcludeClipRect(HDC dc, int left, int top, int right, int bottom) {
    return NarrowClip(dc, TRect{left, top, right, bottom}, true);
}

int GetClipBox(HDC dc, TRect& box) {
    TCanvasImpl* d = Ready(dc);
    if (!d) return RGN_ERROR;
    const QRegion clip = d->EffectiveClip();
    // The clip is held in device units and converted back here, so the box shifts with the origins
    // while the clip itself stays where it is.
    box = d->ToLogical(clip.boundingRect());
    return RegionKind(clip);
}

namespace {

// Shared by the three origin calls; the member pointer says which origin of the state is meant.
bool SetOrigin(HDC dc, QPoint TDcState::*origin, QPoint value, TPoint* previous) {
    TCanvasImpl* d = Ready(dc);
    if (!d) return false;
    // Has to be read before the new value is stored. previous may be null when the caller does not
    // need it.
    if (previous) *previous = {(d->state.*origin).x(), (d->state.*origin).y()};
    d->state.*origin = value;
    return true;
}

} // namespace

bool SetWindowOrgEx(HDC dc, int x, int y, TPoint* previous) {
    return SetOrigin(dc, &TDcState::windowOrigin, QPoint(x, y), previous);
}

bool SetViewportOrgEx(HDC dc, int x, int y, TPoint* previous) {
    return SetOrigin(dc, &TDcState::viewportOrigin, QPoint(x, y), previous);
}

bool SetBrushOrgEx(HDC dc, int x, int y, TPoint* previous) {
    return SetOrigin(dc, &TDcState::brushOrigin, QPoint(x, y), previous);
}

int SaveDC(HDC dc) {
    TCanvasImpl* d = Ready(dc);
    if (!d) return 0;
    d->saved.push_back(d->state);
    // The depth after saving is the number to hand to RestoreDC. It starts at 1, which leaves 0
    // free for failure.
    return static_cast<int>(d->saved.size());
}

bool RestoreDC(HDC dc, int savedIndex) {
    TCanvasImpl* d = Ready(dc);
    if (!d) return false;
    const int count = static_cast<int>(d->saved.size());
    // A positive number is a depth from SaveDC, a negative one counts back from the latest. With
    // three states saved, 1 gives index 0 and -1 gives index 2; 0 gives -1 and is refused.
    const int index = savedIndex < 0 ? count + savedIndex : savedIndex - 1;
    if (index < 0 || index >= count) return false;
    d->state = d->saved[static_cast<std::size_t>(index)];
    // Drops the restored state and those saved after it: restoring depth 2 of 3 leaves one. The
    // copy above has to come first, as this destroys the source.
    d->saved.resize(static_cast<std::size_t>(index));
    d->ClipChanged();
    return true;
}

// ---- Colours and modes

COLORREF SetTextColor(HDC dc, COLORREF color) {
    TCanvasImpl* d = Ready(dc);
    // Stored colours are masked to 24 bits, so this value cannot be mistaken for a real one.
    if (!d) return 0xFFFFFFFF;
    return std::exchange(d->state.textColor, color & 0xFFFFFF);
}

COLORREF GetTextColor(HDC dc) {
    TCanvasImpl* d = Ready(dc);
    return d ? d->state.textColor : 0xFFFFFFFF;
}

COLORREF SetBkColor(HDC dc, COLORREF color) {
    TCanvasImpl* d = Ready(dc);
    if (!d) return 0xFFFFFFFF;
    return std::exchange(d->state.bkColor, color & 0xFFFFFF);
}

COLORREF GetBkColor(HDC dc) {
    TCanvasImpl* d = Ready(dc);
    return d ? d->state.bkColor : 0xFFFFFFFF;
}

int SetBkMode(HDC dc, int mode) {
    TCanvasImpl* d = Ready(dc);
    // An unknown mode is refused and the current one kept; 0 signals the failure.
    if (!d || (mode != TRANSPARENT && mode != OPAQUE)) return 0;
    return std::exchange(d->state.bkMode, mode);
}

int GetBkMode(HDC dc) {
    TCanvasImpl* d = Ready(dc);
    return d ? d->state.bkMode : 0;
}

int SetROP2(HDC dc, int mode) {
    TCanvasImpl* d = Ready(dc);
    // Modes outside the range R2_BLACK to R2_WHITE are refused, which keeps the stored mode valid
    // for the drawing code.
    if (!d || mode < R2_BLACK || mode > R2_WHITE) return 0;
    return std::exchange(d->state.rop2, mode);
}

int GetROP2(HDC dc) {
    TCanvasImpl* d = Ready(dc);
    return d ? d->state.rop2 : 0;
}

// ---- Block transfers

bool StretchBlt(HDC destination, int x, int y, int width, int height, HDC source, int sourceX, int sourceY,
                int sourceWidth, int sourceHeight, DWORD rop) {
    TCanvasImpl* d = Ready(destination);
    if (!d || width <= 0 || height <= 0) return false;
    // The source context is looked at just when the operation reads it, so a pure pattern or fill
    // operation may pass null for it.
    const bool usesSource = RopUsesSource(rop);
    QImage pixels;
    if (usesSource) {
        TCanvasImpl* s = Ready(source);
        if (!s || !s->image || sourceWidth <= 0 || sourceHeight <= 0) return false;
        // Done before the image is read directly, as ScrollDC does before it works on the pixels.
        s->ReleaseTarget();
        const QPoint at = s->ToDevice(sourceX, sourceY);
        pixels =
            s->image->copy(QRect(at, QSize(sourceWidth, sourceHeight))).convertToFormat(QImage::Format_RGB32);
        // Fast scaling repeats or drops whole pixels and blends none. Blended greys would upset
        // the exact colour tests below.
        if (sourceWidth != width || sourceHeight != height)
            pixels = pixels.scaled(width, height, Qt::IgnoreAspectRatio, Qt::FastTransformation);
        // Colour conversions between monochrome and colour contexts.
        if (s->monochrome && !d->monochrome) {
            // Monochrome to colour: black pixels take the destination's text colour and white ones
            // its background colour.
            const QRgb black = d->DeviceRgb(d->state.textColor), white = d->DeviceRgb(d->state.bkColor);
            for (int row = 0; row < pixels.height(); ++row) {
                auto* line = reinterpret_cast<QRgb*>(pixels.scanLine(row));
                for (int column = 0; column < pixels.width(); ++column)
                    line[column] = (line[column] & 0xFFFFFF) ? white : black;
            }
        } else if (!s->monochrome && d->monochrome) {
            // Colour to monochrome: pixels matching the source's background colour become white
            // and the rest black. This is how a transparency mask is made: set the background to
            // the transparent colour, then copy.
            const QRgb background = ColorRefToRgb(s->state.bkColor) & 0xFFFFFF;
            for (int row = 0; row < pixels.height(); ++row) {
                auto* line = reinterpret_cast<QRgb*>(pixels.scanLine(row));
                for (int column = 0; column < pixels.width(); ++column)
                    line[column] =
                        (line[column] & 0xFFFFFF) == background ? qRgb(255, 255, 255) : qRgb(0, 0, 0);
            }
        }
    }
    // Just the corner goes through the origins; width and height are used as pixel counts.
    const QRect target(d->ToDevice(x, y), QSize(width, height));
    // A surface without area has nothing to paint, which counts as success.
    if (d->DeviceBounds().isEmpty()) return true;
    // Without an image there are no pixels to combine with, so the operation becomes a plain copy
    // of the source or a brush fill.
    if (rop == SRCCOPY || !d->image) {
        if (usesSource)
            d->Painter().drawImage(target.topLeft(), pixels);
        else
            d->FillDeviceRect(target, d->CurrentBrush());
        return true;
    }
    const bool usesPattern = RopUsesPattern(rop);
    // Fetched once for the whole area rather than for each pixel.
    const TBrushObject brush = usesPattern ? d->CurrentBrush() : TBrushObject{};
    const QRgb background = d->DeviceRgb(d->state.bkColor);
    d->ForEachPixel(QRegion(target), [&](int px, int py, QRgb& pixel) {
        // Where the brush has no colour at a pixel, the background colour stands in for it.
        const QRgb pattern = usesPattern ? d->PatternAt(brush, px, py).value_or(background) : 0;
        // px and py are surface positions, while pixels starts at 0, 0 and is exactly width by
        // height after the scaling; subtracting the target's corner matches the two.
        const QRgb sourcePixel = usesSource ? pixels.pixel(px - target.x(), py - target.y()) : 0;
        // The old destination pixel is the third operand and is overwritten by the result.
        pixel = ApplyRop3(rop, pattern, sourcePixel, pixel);
    });
    return true;
}

bool BitBlt(HDC destination, int x, int y, int width, int height, HDC source, int sourceX, int sourceY,
            DWORD rop) {
    // Equal source and destination sizes skip the scaling step.
    return StretchBlt(destination, x, y, width, height, source, sourceX, sourceY, width, height, rop);
}

bool PatBlt(HDC dc, int x, int y, int width, int height, DWORD rop) {
    TCanvasImpl* d = Ready(dc);
    if (!d) return false;
    // A negative size extends to the left or upwards: x 10 with width -4 becomes x 6 with width 4,
    // covering pixels 6 to 9.
    if (width < 0) {
        x += width;
        width = -width;
    }
    if (height < 0) {
        y += height;
        height = -height;
    }
    const QRect target(d->ToDevice(x, y), QSize(width, height));
    // A plain pattern copy does not depend on the old pixels and can be a simple fill. A surface
    // without an image is filled the same way whatever the operation.
    if (rop == PATCOPY || !d->image) {
        d->FillDeviceRect(target, d->CurrentBrush());
        return true;
    }
    d->PatternFill(QRegion(target), d->CurrentBrush(), rop);
    return true;
}

bool ScrollDC(HDC dc, int dx, int dy, const TRect* scroll, const TRect* clip, HRGN update,
              TRect* updateRect) {
    TCanvasImpl* d = Ready(dc);
    // Scrolling reads pixels back, so a context without an image cannot do it.
    if (!d || !d->image) return false;
    const QRect bounds = d->DeviceBounds();
    const QRect area = scroll ? d->ToDevice(*scroll) & bounds : bounds;
    // Limit lies inside the scrolled area, the clip rectangle and the surface at once; nothing
    // outside it is painted or reported.
    const QRect limit = (clip ? d->ToDevice(*clip) & bounds : bounds) & area;
    // Pixels move from area to area + (dx, dy), only where both lie inside limit.
    const QRect moved = area.translated(dx, dy) & limit;
    // Qt allows one active painter on an image at a time, and a new one is opened below.
    d->ReleaseTarget();
    if (!moved.isEmpty()) {
        // A separate copy, because the old and the new place usually overlap.
        const QImage source = d->image->copy(moved.translated(-dx, -dy));
        QPainter painter(d->image);
        // Replaces the pixels instead of blending them with what is there.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        // The new painter knows nothing of the context's clip, so it has to be set here.
        painter.setClipRegion(d->EffectiveClip());
        painter.drawImage(moved.topLeft(), source);
    }
    // The strip the move has laid bare. With a limit from 0 to 100 and dx 10, the moved part is 10
    // to 100 and 0 to 10 is left for the caller to repaint.
    const QRegion uncovered = QRegion(limit) - QRegion(moved);
    if (update) update->region = uncovered;
    // The box is given in logical units, while the region above stays in device units.
    if (updateRect) *updateRect = d->ToLogical(uncovered.boundingRect());
    return true;
}

int GetDeviceCaps(HDC dc, int index) {
    TCanvasImpl* d = Ready(dc);
    if (!d) return 0;
    switch (index) {
    case HORZRES:
        return d->DeviceBounds().width();
    case VERTRES:
        return d->DeviceBounds().height();
    case BITSPIXEL:
        return d->monochrome ? 1 : 32;
    case PLANES:
        return 1;
    case NUMCOLORS:
        return -1;
    case LOGPIXELSX:
    // A fixed resolution, so sizes computed from it do not vary with the real screen.
    case LOGPIXELSY:
        return 96;
    case RASTERCAPS:
        return RC_BITBLT | RC_STRETCHBLT;
    default:
        return 0;
    }
}

// ---- Rectangles

int FillRect(HDC dc, const TRect& rect, HBRUSH brush) {
    TCanvasImpl* d = Ready(dc);
    if (!d || !brush) return 0;
    // The brush is passed straight in and does not have to be selected.
    d->FillDeviceRect(d->ToDevice(rect), *brush);
    return 1;
}

int FrameRect(HDC dc, const TRect& rect, HBRUSH brush) {
    TCanvasImpl* d = Ready(dc);
    if (!d || !brush || IsRectEmpty(rect)) return 0;
    const QRect r = d->ToDevice(rect);
    d->FillDeviceRect(QRect(r.left(), r.top(), r.width(), 1), *brush);
    // bottom() and right() are the last row and column inside the rectangle, so the one-pixel
    // frame lies wholly within it.
    d->FillDeviceRect(QRect(r.left(), r.bottom(), r.width(), 1), *brush);
    d->FillDeviceRect(QRect(r.left(), r.top(), 1, r.height()), *brush);
    d->FillDeviceRect(QRect(r.right(), r.top(), 1, r.height()), *brush);
    return 1;
}

bool InvertRect(HDC dc, const TRect& rect) {
    TCanvasImpl* d = Ready(dc);
    if (!d) return false;
    const QRect target = d->ToDevice(rect);
    // Without an image the painter's own raster operation does the inverting.
    if (!d->image) {
        if (d->DeviceBounds().isEmpty()) return true;
        QPainter& p = d->Painter();
        p.setCompositionMode(QPainter::RasterOp_NotDestination);
        p.fillRect(target, Qt::black);
        // The context's painter is used again by later calls, so the normal mode has to be put
        // back.
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        return true;
    }
    // The three colour bytes are flipped and the alpha byte stays opaque: 0xFF00FF00 becomes
    // 0xFFFF00FF, and a second call turns it back.
    d->ForEachPixel(QRegion(target),
                    [](int, int, QRgb& pixel) { pixel = 0xFF000000u | (~pixel & 0xFFFFFFu); });
    return true;
}

bool DrawFocusRect(HDC dc, const TRect& rect) {
    TCanvasImpl* d = Ready(dc);
    if (!d || IsRectEmpty(rect)) return false;
    const QRect r = d->ToDevice(rect);
    // Every other pixel of the frame is inverted, so a second call restores the first.
    QRegion frame(r);
    // Takes out the inside and leaves a ring one pixel wide. A rectangle two pixels or less across
    // has no inside and is kept whole.
    if (r.width() > 2 && r.height() > 2) frame -= QRegion(r.adjusted(1, 1, -1, -1));
    if (!d->image) {
        if (d->DeviceBounds().isEmpty()) return true;
        QPainter& p = d->Painter();
        // The clip and the mode are changed for this one fill; save and restore keep them from
        // leaking into later drawing.
        p.save();
        p.setClipRegion(frame, Qt::IntersectClip);
        p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        // Exclusive-or with white inverts a pixel, and the half-dense pattern picks about every
        // second one.
        p.fillRect(r, QBrush(Qt::white, Qt::Dense4Pattern));
        p.restore();
        return true;
    }
    d->ForEachPixel(frame, [](int x, int y, QRgb& pixel) {
        // The choice depends on the surface position and not on the rectangle's corner, so the
        // same rectangle always hits the same pixels.
        if ((x + y) % 2 == 0) pixel = 0xFF000000u | (~pixel & 0xFFFFFFu);
    });
    return true;
}

bool LineTo(HDC dc, int x, int y) {
    if (!dc) return false;
    dc->LineTo(x, y);
    return true;
}

// ---- Text

bool GetTextMetrics(HDC dc, TTextMetric& metrics) {
    TCanvasImpl* d = Ready(dc);
    if (!d) return false;
    const QFontMetrics& fm = d->Metrics();
    const QFont& font = d->Font();
    metrics = {};
    metrics.tmAscent = fm.ascent();
    metrics.tmDescent = fm.descent();
    // The same sum is used as the line height by GetTextExtentPoint32 and DrawText. The three have
    // to agree, or measured and drawn text will not match.
    metrics.tmHeight = fm.ascent() + fm.descent();
    // The part of the height beyond the nominal font size: a height of 16 with a 13-pixel font
    // gives 3.
    metrics.tmInternalLeading = std::max(0, metrics.tmHeight - font.pixelSize());
    metrics.tmExternalLeading = std::max(0, fm.leading());
    metrics.tmAveCharWidth = fm.averageCharWidth();
    metrics.tmMaxCharWidth = fm.maxWidth();
    metrics.tmWeight = font.bold() ? 700 : 400;
    metrics.tmItalic = font.italic();
    metrics.tmUnderlined = font.underline();
    metrics.tmStruckOut = font.strikeOut();
    metrics.tmPitchAndFamily = 0x02 | 0x20; // variable pitch, swiss
    metrics.tmCharSet = dc->GetFont()->GetCharset();
    return true;
}

bool GetTextExtentPoint32(HDC dc, std::string_view text, TSize& size) {
    TCanvasImpl* d = Ready(dc);
    if (!d) return false;
    const QFontMetrics& fm = d->Metrics();
    // The text is measured as it stands: an & counts as a character here, whereas DrawText may
    // treat it as a prefix.
    size = {fm.horizontalAdvance(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()))),
            fm.ascent() + fm.descent()};
    return true;
}

bool TextOut(HDC dc, int x, int y, std::string_view text) {
    return ExtTextOut(dc, x, y, 0, nullptr, text);
}

bool ExtTextOut(HDC dc, int x, int y, UINT options, const TRect* rect, std::string_view text, const int* dx) {
    TCanvasImpl* d = Ready(dc);
    if (!d) return false;
    const QString string = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    QRect clip, opaque;
    if (rect) clip = opaque = d->ToDevice(*rect);
    // The rectangle takes effect through the options alone; given without either flag, it neither
    // clips nor fills.
    const QRect* clipRect = (options & ETO_CLIPPED) && rect ? &clip : nullptr;
    const QRect* opaqueRect = (options & ETO_OPAQUE) && rect ? &opaque : nullptr;
    const bool opaqueText = d->state.bkMode == OPAQUE;
    if (!dx) {
        d->DrawTextAt(d->ToDevice(x, y), string, clipRect, opaqueText, opaqueRect);
        return true;
    }
    // One advance per code point.
    QPoint at = d->ToDevice(x, y);
    bool first = true;
    // dx moves on once per round, so the array needs an entry for each code point, not for each
    // byte of the UTF-8 text.
    for (qsizetype i = 0; i < string.size(); ++dx) {
        // A code point beyond the basic plane takes two units in the QString. They are drawn
        // together and use one advance.
        const qsizetype length = string.at(i).isHighSurrogate() && i + 1 < string.size() ? 2 : 1;
        // The background rectangle goes with the first character alone; filled again later, it
        // would wipe out the characters already drawn.
        d->DrawTextAt(at, string.mid(i, length), clipRect, opaqueText, first ? opaqueRect : nullptr);
        first = false;
        at.rx() += *dx;
        i += length;
    }
    return true;
}

namespace {

struct LaidOutLine {
    QString text;
    int underline = -1; // index in text of the prefixed character, or -1
    int width = 0;
};

// The one line breaker of DrawText: measuring (DT_CALCRECT) and drawing lay the text out here.
std::vector<LaidOutLine> LayOutText(const QString& text, UINT format, int maxWidth, const QFontMetrics& fm) {
    // Prefix characters and tabs, in one pass; underline is an index into plain.
    const bool prefix = !(format & DT_NOPREFIX);
    QString plain;
    int underline = -1, column = 0;
    // Most useful for plain cell text: with nothing to interpret, the QString is shared instead of
    // being rebuilt character by character.
    const bool plainAlready = std::none_of(text.begin(), text.end(), [&](QChar ch) {
        return (prefix && ch == u'&') || ch == u'\t' || ch == u'\r' || ch == u'\n';
    });
    if (plainAlready) plain = text;
    for (qsizetype i = 0; !plainAlready && i < text.size(); ++i) {
        const QChar ch = text.at(i);
        // "&File" becomes "File" with the underline at 0, and "A&&B" becomes "A&B" with none. An &
        // at the very end is dropped. With several marks the last one wins.
        if (prefix && ch == u'&') {
            if (i + 1 < text.size() && text.at(i + 1) == u'&') {
                plain += u'&';
                ++i;
                ++column;
            } else if (i + 1 < text.size()) {
                // The marked character is not yet appended, so the current size is the index it
                // will get.
                underline = static_cast<int>(plain.size());
            }
            continue;
        }
        if (ch == u'\t' && (format & DT_EXPANDTABS)) {
            // Fills up to the next multiple of 8, with at least one blank: from column 3 it adds
            // 5, from column 8 it adds 8. Columns count characters, not pixels.
            do {
                plain += u' ';
                ++column;
            } while (column % 8 != 0);
            continue;
        }
        plain += ch;
        // Tab stops are counted afresh on each new line.
        column = (ch == u'\n' || ch == u'\r') ? 0 : column + 1;
    }
    // Cleared just here, after the & characters are already out of the text.
    if (format & DT_HIDEPREFIX) underline = -1;

    // Paragraphs at CR, LF or CR LF (one paragraph, with the breaks as blanks, when single-line).
    struct Paragraph {
        qsizetype start, length;
    };
    std::vector<Paragraph> paragraphs;
    if (format & DT_SINGLELINE) {
        // Replaced one for one, so the length stays the same and the underline index remains
        // valid.
        for (auto& ch : plain)
            if (ch == u'\r' || ch == u'\n') ch = u' ';
        paragraphs.push_back({0, plain.size()});
    } else {
        qsizetype start = 0;
        // Runs one step past the last character to close the final paragraph. Empty text gives one
        // empty paragraph, and "A" followed by a line feed gives two.
        for (qsizetype i = 0; i <= plain.size(); ++i) {
            if (i == plain.size()) {
                paragraphs.push_back({start, i - start});
                break;
            }
            if (plain.at(i) == u'\r' || plain.at(i) == u'\n') {
                paragraphs.push_back({start, i - start});
                // The line feed of a CR LF pair is stepped over, so the pair ends one paragraph
                // and not two.
                if (plain.at(i) == u'\r' && i + 1 < plain.size() && plain.at(i + 1) == u'\n') ++i;
                start = i + 1;
            }
        }
    }

    auto width = [&](qsizetype start, qsizetype length) {
        return fm.horizontalAdvance(plain.mid(start, length));
    };
    auto isBlank = [&](qsizetype i) { return plain.at(i) == u' '; };

    std::vector<std::pair<qsizetype, qsizetype>> spans; // start, length in plain
    // DT_SINGLELINE overrides DT_WORDBREAK.
    const bool wordBreak = (format & DT_WORDBREAK) && !(format & DT_SINGLELINE);
    for (const Paragraph& paragraph : paragraphs) {
        const qsizetype end = paragraph.start + paragraph.length;
        if (!wordBreak) {
            spans.emplace_back(paragraph.start, paragraph.length);
            continue;
        }
        qsizetype position = paragraph.start;
        // The loop below does not run for an empty paragraph, so its blank line is added here.
        if (position == end) spans.emplace_back(position, 0);
        while (position < end) {
            const qsizetype lineStart = position;
            qsizetype lastFit = -1; // end of the last word that fits
            qsizetype scan = lineStart;
            qsizetype lineEnd = end, next = end;
            // Adds one word at a time until the line is too wide. With room for five equal
            // characters, "aa bb cc" fits at 2 and at 5 but not at 8, so the line ends at 5 and
            // the next one starts at 6.
            while (true) {
                while (scan < end && isBlank(scan))
                    ++scan; // leading blanks belong to the word
                qsizetype wordEnd = scan;
                while (wordEnd < end && !isBlank(wordEnd))
                    ++wordEnd;
                // Measured from the start of the line each time, blanks between the words
                // included.
                if (width(lineStart, wordEnd - lineStart) <= maxWidth) {
                    lastFit = wordEnd;
                    if (wordEnd >= end) {
                        lineEnd = next = end;
                        break;
                    }
                    scan = wordEnd;
                    continue;
                }
                // At least one word fitted, so the line ends after the last that did.
                if (lastFit > lineStart) {
                    lineEnd = lastFit;
                } else if (format & DT_EDITCONTROL) {
                    // A word wider than the line is broken between characters (at least one).
                    qsizetype fit = lineStart + 1;
                    // fit starts one character in, so even a width of zero uses up a character and
                    // the outer loop comes to an end.
                    while (fit < wordEnd && width(lineStart, fit + 1 - lineStart) <= maxWidth)
                        ++fit;
                    lineEnd = fit;
                } else {
                    // Without DT_EDITCONTROL an overlong word stays whole and sticks out beyond
                    // the width.
                    lineEnd = wordEnd;
                }
                // Each branch above has put lineEnd past lineStart, so every round makes progress.
                next = lineEnd;
                // Blanks at the break are swallowed, so that the next line starts with a word.
                // Blanks at the start of a paragraph are kept.
                while (next < end && isBlank(next))
                    ++next;
                break;
            }
            // Trailing blanks would count in the width and push centred or right-aligned text to
            // the left.
            qsizetype trimmed = lineEnd;
            while (trimmed > lineStart && isBlank(trimmed - 1))
                --trimmed;
            spans.emplace_back(lineStart, trimmed - lineStart);
            position = next;
        }
    }

    std::vector<LaidOutLine> lines;
    const bool ellipsis = format & (DT_END_ELLIPSIS | DT_WORD_ELLIPSIS | DT_PATH_ELLIPSIS);
    // Left-aligned drawing needs no widths: leave them out of the common cell paint.
    const bool needWidths = ellipsis || (format & (DT_CALCRECT | DT_CENTER | DT_RIGHT));
    for (const auto& [start, length] : spans) {
        LaidOutLine line;
        line.text = start == 0 && length == plain.size() ? plain : plain.mid(start, length);
        // The index is made relative to the line that holds the character. A marked blank lost at
        // a line break is underlined nowhere.
        if (underline >= start && underline < start + length)
            line.underline = static_cast<int>(underline - start);
        // Zero here means not measured. Code that starts to use the width for another format has
        // to add that flag to needWidths.
        line.width = needWidths ? fm.horizontalAdvance(line.text) : 0;
        if (ellipsis && line.width > maxWidth) {
            static const QString dots = QStringLiteral("...");
            // The most characters that fit with the dots; widths grow with the characters kept
            // (no kerning), so a binary search finds it without measuring every prefix.
            qsizetype keep = 0;
            // The whole text is known to be too wide, so the search ends at one character less.
            // For 10 characters it tries 5 first and, if that fits, 7. When not even one fits,
            // keep stays 0 and the dots stand alone.
            for (qsizetype low = 1, high = line.text.size() - 1; low <= high;) {
                const qsizetype middle = (low + high) / 2;
                if (fm.horizontalAdvance(line.text.left(middle) + dots) <= maxWidth) {
                    keep = middle;
                    low = middle + 1;
                } else {
                    high = middle - 1;
                }
            }
            line.text = line.text.left(keep) + dots;
            // The marked character was cut off, and without this a dot would be underlined in its
            // place.
            if (line.underline >= keep) line.underline = -1;
            line.width = fm.horizontalAdvance(line.text);
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

} // namespace

int DrawText(HDC dc, std::string_view text, TRect& rect, UINT format) {
    TCanvasImpl* d = Ready(dc);
    if (!d) return 0;
    const QFontMetrics& fm = d->Metrics();
    int lineHeight = fm.ascent() + fm.descent();
    // Spacing between lines is added on request, and then counts for the last line as well.
    if (format & DT_EXTERNALLEADING) lineHeight += std::max(0, fm.leading());
    const auto lines = LayOutText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())), format,
                                  rect.Width(), fm);
    const int height = static_cast<int>(lines.size()) * lineHeight;
    // Measuring changes the rectangle and draws nothing. Its lines come from the same layout as
    // drawing, so a rectangle measured with the same format suits the text.
    if (format & DT_CALCRECT) {
        int widest = 0;
        for (const auto& line : lines)
            widest = std::max(widest, line.width);
        rect.Right = rect.Left + widest;
        rect.Bottom = rect.Top + height;
        return height;
    }
    int y = rect.Top;
    if (format & DT_SINGLELINE) {
        // A height of 20 and a line of 14 start the text 3 pixels down. Lines taller than the
        // rectangle start above it and are clipped unless DT_NOCLIP is given.
        if (format & DT_VCENTER)
            y = rect.Top + (rect.Height() - lineHeight) / 2;
        else if (format & DT_BOTTOM)
            y = rect.Bottom - lineHeight;
    }
    const QRect clip = d->ToDevice(rect);
    const QRect* clipRect = (format & DT_NOCLIP) ? nullptr : &clip;
    const bool opaque = d->state.bkMode == OPAQUE;
    for (const auto& line : lines) {
        int x = rect.Left;
        // line.width is valid here because centring and right alignment are among the flags that
        // make LayOutText measure.
        if (format & DT_CENTER)
            x = rect.Left + (rect.Width() - line.width) / 2;
        else if (format & DT_RIGHT)
            x = rect.Right - line.width;
        const QPoint at = d->ToDevice(x, y);
        d->DrawTextAt(at, line.text, clipRect, opaque, nullptr);
        if (line.underline >= 0) {
            // The underline starts where the text before the marked character ends.
            const int left = fm.horizontalAdvance(line.text.left(line.underline));
            const int charWidth = fm.horizontalAdvance(line.text.mid(line.underline, 1));
            QRect underlineRect(at.x() + left, at.y() + fm.ascent() + 1, charWidth, 1);
            // The underline is painted directly and not by DrawTextAt, so the clip has to be
            // applied by hand.
            if (clipRect) underlineRect &= *clipRect;
            if (!underlineRect.isEmpty())
                d->Painter().fillRect(underlineRect, d->DeviceColor(d->state.textColor));
        }
        y += lineHeight;
    }
    return height;
}

// ---- Edges and frame controls

namespace {

void FillSysColor(TCanvasImpl& d, const QRect& rect, int colorIndex) {
    if (rect.isEmpty()) return;
    // The pointer is used unchecked, so colorIndex must be a valid COLOR_ index; GetSysColorBrush
    // returns null for others.
    d.FillDeviceRect(rect, *GetSysColorBrush(colorIndex));
}

// One ring of an edge: top and left first, bottom and right over their corners.
void DrawRing(TCanvasImpl& d, const QRect& r, UINT flags, int topLeft, int bottomRight) {
    if (r.width() <= 0 || r.height() <= 0) return;
    if (flags & BF_TOP) FillSysColor(d, QRect(r.left(), r.top(), r.width(), 1), topLeft);
    if (flags & BF_LEFT) FillSysColor(d, QRect(r.left(), r.top(), 1, r.height()), topLeft);
    // Painted after the top and left, so where these sides meet them, the bottom-left and
    // top-right pixels show the bottomRight colour.
    if (flags & BF_BOTTOM) FillSysColor(d, QRect(r.left(), r.bottom(), r.width(), 1), bottomRight);
    if (flags & BF_RIGHT) FillSysColor(d, QRect(r.right(), r.top(), 1, r.height()), bottomRight);
}

// Moves in by one pixel on the sides that were drawn; a side left open keeps its place.
QRect Inset(const QRect& r, UINT flags) {
    return r.adjusted(flags & BF_LEFT ? 1 : 0, flags & BF_TOP ? 1 : 0, flags & BF_RIGHT ? -1 : 0,
                      flags & BF_BOTTOM ? -1 : 0);
}

} // namespace

// Draws up to two nested rings, the outer first, each chosen by its own bits in edge. Monochrome
// takes precedence over flat, and flat over raised or sunken. The caller's rectangle changes with
// BF_ADJUST alone.
bool DrawEdge(HDC dc, TRect& rect, UINT edge, UINT flags) {
    TCanvasImpl* d = Ready(dc);
    if (!d) return false;
    QRect r = d->ToDevice(rect);
    const UINT outer = edge & BDR_OUTER, inner = edge & BDR_INNER;
    const bool flat = flags & BF_FLAT, mono = flags & BF_MONO, soft = flags & BF_SOFT;
    if (outer) {
        int topLeft, bottomRight;
        if (mono)
            topLeft = bottomRight = COLOR_WINDOWFRAME;
        else if (flat)
            topLeft = bottomRight = COLOR_BTNSHADOW;
        else if (outer & BDR_RAISEDOUTER) {
            // BF_SOFT exchanges the two light colours between the rings: the outer ring gets the
            // highlight and the inner one the softer light. For sunken edges it exchanges the two
            // shadows instead.
            topLeft = soft ? COLOR_BTNHIGHLIGHT : COLOR_3DLIGHT;
            bottomRight = COLOR_3DDKSHADOW;
        } else {
            topLeft = soft ? COLOR_3DDKSHADOW : COLOR_BTNSHADOW;
            bottomRight = COLOR_BTNHIGHLIGHT;
        }
        DrawRing(*d, r, flags, topLeft, bottomRight);
        r = Inset(r, flags);
    }
    if (inner) {
        int topLeft, bottomRight;
        if (mono)
            topLeft = bottomRight = COLOR_WINDOW;
        else if (flat)
            topLeft = bottomRight = COLOR_BTNFACE;
        else if (inner & BDR_RAISEDINNER) {
            topLeft = soft ? COLOR_3DLIGHT : COLOR_BTNHIGHLIGHT;
            bottomRight = COLOR_BTNSHADOW;
        } else {
            topLeft = soft ? COLOR_BTNSHADOW : COLOR_3DDKSHADOW;
            bottomRight = COLOR_3DLIGHT;
        }
        DrawRing(*d, r, flags, topLeft, bottomRight);
        r = Inset(r, flags);
    }
    // r has by now shrunk past the rings that were drawn, so the fill does not touch them.
    if (flags & BF_MIDDLE) FillSysColor(*d, r, mono ? COLOR_WINDOW : COLOR_BTNFACE);
    // Hands back the space inside the edge in logical units, ready for the caller's content.
    if (flags & BF_ADJUST) rect = d->ToLogical(r);
    return true;
}

namespace {

// A filled triangle pointing in a direction, centred in r; size is the base in pixels (odd).
void DrawArrow(TCanvasImpl& d, const QRect& r, UINT direction, int colorIndex, QPoint shift) {
    // The base is 7/16 of the shorter side, at least 3, and made odd by the lowest bit so that the
    // tip is a single pixel. A side of 16 gives 7, and one of 13 gives 5.
    const int base = std::max(3, ((std::min(r.width(), r.height()) * 7 / 16) | 1));
    const int depth = (base + 1) / 2;
    const QPoint center = r.center() + shift;
    const TBrushObject& brush = *GetSysColorBrush(colorIndex);
    // Row (or column) i counts from the tip's side of the arrow's box: up and left grow from
    // their tip, down and right shrink towards theirs.
    const int top = center.y() - depth / 2, left = center.x() - depth / 2;
    for (int i = 0; i < depth; ++i) {
        // Half-widths on either side of the middle line. A base of 7 has a depth of 4, so growing
        // gives rows of 1, 3, 5 and 7 pixels and shrinking the reverse.
        const int growing = i, shrinking = depth - 1 - i;
        switch (direction) {
        case DFCS_SCROLLUP:
            d.FillDeviceRect(QRect(center.x() - growing, top + i, 2 * growing + 1, 1), brush);
            break;
        case DFCS_SCROLLLEFT:
            d.FillDeviceRect(QRect(left + i, center.y() - growing, 1, 2 * growing + 1), brush);
            break;
        case DFCS_SCROLLRIGHT:
            d.FillDeviceRect(QRect(left + i, center.y() - shrinking, 1, 2 * shrinking + 1), brush);
            break;
        default: // down and combo box
            d.FillDeviceRect(QRect(center.x() - shrinking, top + i, 2 * shrinking + 1, 1), brush);
            break;
        }
    }
}

// The classic check mark: seven columns of three pixels, seven pixels square.
void DrawCheckMark(TCanvasImpl& d, QPoint at, int colorIndex) {
    // The top row of each column: down for three columns, then up for four. The lowest column
    // starts at 4 and ends at 6, which makes seven rows.
    static const int tops[] = {2, 3, 4, 3, 2, 1, 0};
    const TBrushObject& brush = *GetSysColorBrush(colorIndex);
    for (int column = 0; column < 7; ++column)
        d.FillDeviceRect(QRect(at.x() + column, at.y() + tops[column], 1, 3), brush);
}

bool DrawButtonFrame(HDC dc, TRect& rect, UINT state) {
    // The context is used without a check because DrawFrameControl has already called Ready.
    TCanvasImpl& d = CanvasImpl(*dc);
    // The low five bits tell the kind of button; pushed, checked, flat and the like lie above
    // them.
    if ((state & 0x1F) == DFCS_BUTTONPUSH) {
        // Edges are drawn on a copy, since BF_ADJUST shrinks it. The caller sees the shrunken
        // rectangle just with DFCS_ADJUSTRECT.
        TRect inner = rect;
        if (state & DFCS_FLAT) {
            DrawEdge(dc, inner, (state & DFCS_PUSHED) ? BDR_SUNKENOUTER : BDR_RAISEDINNER,
                     BF_RECT | BF_MIDDLE | BF_ADJUST);
        } else if (state & (DFCS_PUSHED | DFCS_CHECKED)) {
            ::FrameRect(dc, inner, GetSysColorBrush(COLOR_WINDOWFRAME));
            // Steps inside the dark frame just drawn, so that the sunken edge does not paint over
            // it.
            InflateRect(inner, -1, -1);
            DrawEdge(dc, inner, BDR_SUNKENOUTER, BF_RECT | BF_MIDDLE | BF_FLAT | BF_ADJUST);
        } else {
            DrawEdge(dc, inner, EDGE_RAISED, BF_RECT | BF_MIDDLE | BF_SOFT | BF_ADJUST);
        }
        if (state & DFCS_ADJUSTRECT) rect = inner;
        return true;
    }
    // Check boxes and radio buttons fill the largest square centred in the rectangle, as the
    // system draws them at any size.
    const int size = std::min(rect.Width(), rect.Height());
    // In a rectangle of 20 by 13 the box is 13 square and starts 3 pixels from the left.
    const TRect box =
        Bounds(rect.Left + (rect.Width() - size) / 2, rect.Top + (rect.Height() - size) / 2, size, size);
    const bool inactive = state & DFCS_INACTIVE;
    // A checked three-state box shows its mark in grey on the button face, as an inactive one
    // does.
    const bool threeState = (state & DFCS_BUTTON3STATE) && (state & DFCS_CHECKED);
    const int face = (inactive || (state & DFCS_PUSHED) || threeState) ? COLOR_BTNFACE : COLOR_WINDOW;
    const int mark = (inactive || threeState) ? COLOR_GRAYTEXT : COLOR_WINDOWTEXT;
    if (state & (DFCS_BUTTONRADIO | DFCS_BUTTONRADIOIMAGE | DFCS_BUTTONRADIOMASK)) {
        const QRect r = d.ToDevice(box);
        d.DrawShape(r, [&](QPainter& p) {
            p.setPen(QPen(d.DeviceColor(GetSysColor(COLOR_BTNSHADOW)), 0));
            p.setBrush(d.DeviceColor(GetSysColor(face)));
            // Qt draws a one-pixel outline one pixel beyond the right and bottom of the given
            // rectangle, so it is made smaller to stay inside r.
            p.drawEllipse(r.adjusted(0, 0, -1, -1));
            if (state & DFCS_CHECKED) {
                p.setPen(Qt::NoPen);
                p.setBrush(d.DeviceColor(GetSysColor(mark)));
                // The dot is 4 by 4 pixels whatever the size of the button.
                p.drawEllipse(QRect(r.center() - QPoint(2, 2), QSize(4, 4)));
            }
        });
        return true;
    }
    TRect inner = box;
    const UINT edge = (state & DFCS_FLAT) ? BDR_SUNKENOUTER : EDGE_SUNKEN;
    // BF_ADJUST leaves inner as the space within the edge. BF_MIDDLE is not used, as it would fill
    // with the button face where the box may need the window colour.
    DrawEdge(dc, inner, edge, BF_RECT | BF_ADJUST | ((state & DFCS_FLAT) ? UINT{BF_FLAT} : UINT{0}));
    FillSysColor(d, d.ToDevice(inner), face);
    if (state & DFCS_CHECKED) {
        // Centres the seven-pixel mark: a box of 13 with a two-pixel edge has 9 inside, so the
        // mark starts 1 pixel in.
        const QPoint at =
            d.ToDevice(inner.Left + (inner.Width() - 7) / 2, inner.Top + (inner.Height() - 7) / 2);
        DrawCheckMark(d, at, mark);
    }
    return true;
}

bool DrawScrollFrame(HDC dc, TRect& rect, UINT state) {
    TCanvasImpl& d = CanvasImpl(*dc);
    const UINT kind = state & 0x1F;
    if (kind == DFCS_SCROLLSIZEGRIP || kind == DFCS_SCROLLSIZEGRIPRIGHT) {
        const QRect r = d.ToDevice(rect);
        FillSysColor(d, r, COLOR_BTNFACE);
        // Diagonal lines from the bottom-right corner: highlight, shadow, shadow, face, ...
        const int size = std::min(r.width(), r.height());
        std::vector<QPoint> light, dark;
        // offset is the distance of a diagonal from the corner; each runs from the bottom side up
        // to the right side. Every fourth one is skipped and shows the face colour.
        for (int offset = 1; offset < size; ++offset) {
            const int phase = offset % 4;
            if (phase == 0) continue;
            auto& target = phase == 1 ? light : dark;
            for (int i = 0; i <= offset; ++i)
                target.emplace_back(r.right() - offset + i, r.bottom() - i);
        }
        // The grip must appear in its own colours whatever raster mode the caller has set, so copy
        // mode is put in for the two calls and the old mode restored.
        const int savedRop = std::exchange(d.state.rop2, R2_COPYPEN);
        d.PlotPixels(light, GetSysColor(COLOR_BTNHIGHLIGHT));
        d.PlotPixels(dark, GetSysColor(COLOR_BTNSHADOW));
        d.state.rop2 = savedRop;
        return true;
    }
    // The edges work on a copy and without BF_ADJUST, so the caller's rectangle stays as it was.
    TRect inner = rect;
    if (state & DFCS_FLAT) {
        FillSysColor(d, d.ToDevice(inner), COLOR_BTNFACE);
        ::FrameRect(dc, inner, GetSysColorBrush(COLOR_BTNSHADOW));
    } else if (state & DFCS_PUSHED) {
        DrawEdge(dc, inner, BDR_SUNKENOUTER, BF_RECT | BF_MIDDLE | BF_FLAT);
    } else {
        DrawEdge(dc, inner, EDGE_RAISED, BF_RECT | BF_MIDDLE);
    }
    const QRect r = d.ToDevice(rect);
    // A pushed button shifts its arrow one pixel right and down, as if pressed in.
    const QPoint shift = (state & DFCS_PUSHED) ? QPoint(1, 1) : QPoint(0, 0);
    if (state & DFCS_INACTIVE) {
        // The light arrow goes first and one pixel off, so that the dark one covers most of it and
        // leaves a light rim, the engraved look of a disabled button.
        DrawArrow(d, r, kind, COLOR_BTNHIGHLIGHT, shift + QPoint(1, 1));
        DrawArrow(d, r, kind, COLOR_BTNSHADOW, shift);
    } else {
        DrawArrow(d, r, kind, COLOR_BTNTEXT, shift);
    }
    return true;
}

} // namespace

bool DrawFrameControl(HDC dc, TRect& rect, UINT type, UINT state) {
    // Checks once for both helpers, which then use the context without testing it again.
    if (!Ready(dc) || IsRectEmpty(rect)) return false;
    switch (type) {
    case DFC_BUTTON:
        return DrawButtonFrame(dc, rect, state);
    case DFC_SCROLL:
        return DrawScrollFrame(dc, rect, state);
    default:
        return false;
    }
}

// ---- System metrics

int GetSystemMetrics(int index) {
    switch (index) {
    case SM_CXSCREEN:
    case SM_CXFULLSCREEN:
    case SM_CYSCREEN:
    case SM_CYFULLSCREEN: {
        const QScreen* screen = QGuiApplication::primaryScreen();
        // Without a screen a size of 1024 by 768 is assumed, so callers still get usable numbers.
        const QRect geometry = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
        if (index == SM_CXSCREEN || index == SM_CXFULLSCREEN) return geometry.width();
        // The full-screen height leaves room for a caption of 19, the value returned for
        // SM_CYCAPTION: 768 becomes 749.
        return index == SM_CYSCREEN ? geometry.height() : geometry.height() - 19;
    }
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
    case SM_CYVSCROLL:
    case SM_CXHSCROLL:
    case SM_CYVTHUMB:
    case SM_CXHTHUMB:
        return 16;
    case SM_CYCAPTION:
    case SM_CYMENU:
        return 19;
    case SM_CXBORDER:
    case SM_CYBORDER:
        return 1;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME:
        return 3;
    case SM_CXFRAME:
    case SM_CYFRAME:
        return 4;
    case SM_CXEDGE:
    case SM_CYEDGE:
        return 2;
    case SM_CXICON:
    case SM_CYICON:
    case SM_CXCURSOR:
    case SM_CYCURSOR:
        return 32;
    case SM_CXSMICON:
    case SM_CYSMICON:
        return 16;
    case SM_CXMENUCHECK:
    case SM_CYMENUCHECK:
        return CheckBoxSize;
    case SM_CXSIZE:
    case SM_CYSIZE:
        return 18;
    case SM_CXMIN:
        return 112;
    case SM_CYMIN:
        return 27;
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK:
    case SM_CXDRAG:
    case SM_CYDRAG:
        return 4;
    default:
        // An index not handled above gives 0, which a caller cannot tell from a real size of zero.
        return 0;
    }
}
