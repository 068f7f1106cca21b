// Private to the graphics implementation: the state of a device context behind a TCanvas, the
// Qt objects behind brushes, regions, bitmaps and icons, and the per-pixel raster operations.
#pragma once

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPolygon>
#include <QRegion>
#include <functional>
#include <optional>
#include <vector>

struct TRegionObject {
    QRegion region;
};

// A brush as a device context uses it: a colour, a hatch or an 8 x 8 (or larger) pattern.
struct TBrushObject {
    COLORREF color = 0;
    TBrushStyle style = bsSolid;
    QImage pattern;                 // pattern brushes only
    bool monochromePattern = false; // painted in the text and background colours
    bool stock = false;             // system colour brushes are never freed
};

struct TFontCache {
    QFont font;
    std::optional<QFontMetrics> metrics;
    unsigned serial = 0; // new for every cache built, so a painter can tell fonts apart
};

// What SaveDC keeps.
struct TDcState {
    std::optional<QRegion> clip; // device coordinates; none = whole surface
    QPoint windowOrigin;
    QPoint viewportOrigin;
    QPoint brushOrigin;
    COLORREF textColor = 0;
    COLORREF bkColor = 0xFFFFFF;
    int bkMode = OPAQUE;
    int rop2 = R2_COPYPEN;
};

// ROP2 and ternary raster operations on 24-bit colours.
inline QRgb ApplyRop2(int rop2, QRgb pen, QRgb destination) {
    const unsigned code = static_cast<unsigned>(rop2 - 1) & 0xF;
    const unsigned p = pen, d = destination;
    unsigned result = 0;
    if (code & 1) result |= ~p & ~d;
    if (code & 2) result |= ~p & d;
    if (code & 4) result |= p & ~d;
    if (code & 8) result |= p & d;
    return 0xFF000000u | (result & 0xFFFFFFu);
}

inline QRgb ApplyRop3(DWORD rop, QRgb pattern, QRgb source, QRgb destination) {
    const unsigned code = (rop >> 16) & 0xFF;
    unsigned result = 0;
    for (unsigned bit = 0; bit < 8; ++bit) {
        if (!(code & (1u << bit))) continue;
        unsigned term = (bit & 4) ? pattern : ~pattern;
        term &= (bit & 2) ? source : ~source;
        term &= (bit & 1) ? destination : ~destination;
        result |= term;
    }
    return 0xFF000000u | (result & 0xFFFFFFu);
}

inline bool RopUsesSource(DWORD rop) {
    const unsigned code = (rop >> 16) & 0xFF;
    return ((code >> 2) & 0x33) != (code & 0x33);
}
inline bool RopUsesPattern(DWORD rop) {
    const unsigned code = (rop >> 16) & 0xFF;
    return ((code >> 4) & 0x0F) != (code & 0x0F);
}

QRgb ColorRefToRgb(COLORREF color);
COLORREF RgbToColorRef(QRgb rgb);

// Black or white by intensity, as a monochrome surface keeps a colour.
inline QRgb MonochromeRgb(QRgb rgb) {
    const int intensity = (qRed(rgb) * 30 + qGreen(rgb) * 59 + qBlue(rgb) * 11) / 100;
    return intensity >= 128 ? qRgb(255, 255, 255) : qRgb(0, 0, 0);
}

// An ARGB32 copy of image with the pixels of colour key (0xRRGGBB) made transparent.
QImage WithoutColor(const QImage& image, QRgb key);

struct TCanvasImpl {
    explicit TCanvasImpl(TCanvas& owner);
    ~TCanvasImpl();

    TCanvas& owner;
    QImage* image = nullptr;
    QPaintDevice* device = nullptr;
    bool monochrome = false; // the target keeps only black and white
    std::optional<QPainter> painter;
    bool painterClipValid = false;
    unsigned painterFont = 0;          // serial of the font last given to the painter
    std::optional<QRegion> systemClip; // set by the window layer while painting (device coordinates)
    TDcState state;
    std::vector<TDcState> saved;
    QPoint penPosition; // logical
    bool fontDirty = true;
    bool brushDirty = true;
    HBRUSH selectedBrush = nullptr; // a brush handle selected in place of the canvas's brush

    void Attach(QImage* targetImage, QPaintDevice* targetDevice);
    void Detach();
    bool Attached() const { return image || device; }
    QPaintDevice* Target() const { return image ? static_cast<QPaintDevice*>(image) : device; }

    // The painter on the target with the clip applied (aliased; text antialiased unless monochrome).
    // Qt allows one painter per device: a canvas that needs the target ends the painter another
    // canvas keeps open on it.
    QPainter& Painter();
    void EndPainter();
    // Ends whatever painter is open on the target, so its pixels can be read or written directly.
    void ReleaseTarget();
    static void ReleaseDevice(QPaintDevice* device);
    // Detaches every canvas from a device that is going away.
    static void DetachAllFrom(QPaintDevice* device);
    void ClipChanged() { painterClipValid = false; }

    QPoint Offset() const { return state.viewportOrigin - state.windowOrigin; }
    QPoint ToDevice(int x, int y) const { return QPoint(x, y) + Offset(); }
    QRect ToDevice(const TRect& rect) const;
    TRect ToLogical(const QRect& rect) const;
    QRect DeviceBounds() const;
    // The pixels drawing may touch: bounds, system clip and clip.
    QRegion EffectiveClip() const;
    // EffectiveClip().contains(point) without making the region: reading a picture pixel by pixel.
    bool ClipContains(const QPoint& point) const;
    QRect ClipBox() const { return EffectiveClip().boundingRect(); }

    // Colours as the target keeps them (monochrome targets: nearer of black and white).
    QRgb DeviceRgb(COLORREF color) const;
    QColor DeviceColor(COLORREF color) const { return QColor::fromRgb(DeviceRgb(color)); }

    // Brings text colour and background from the canvas's font and brush after they changed.
    void SyncObjects();
    // The brush of drawing: a selected brush handle, else the canvas's brush.
    TBrushObject CurrentBrush();
    // The colour of the pattern at a device pixel, or nullopt where a hatch leaves it empty.
    std::optional<QRgb> PatternAt(const TBrushObject& brush, int x, int y) const;

    // Per-pixel work on an image target, clipped: calls fn(x, y, pixel&) for every pixel of area
    // (a template, so the call per pixel is inlined).
    template <typename Fn> void ForEachPixel(const QRegion& area, Fn&& fn) {
        if (!image || image->isNull()) return;
        ReleaseTarget();
        const QRegion clipped = area & EffectiveClip();
        for (const QRect& rect : clipped) {
            for (int y = rect.top(); y <= rect.bottom(); ++y) {
                auto* line = reinterpret_cast<QRgb*>(image->scanLine(y));
                for (int x = rect.left(); x <= rect.right(); ++x)
                    fn(x, y, line[x]);
            }
        }
    }
    // Applies ROP2 with colour layer pixels (alpha 255) onto the target at device offset at.
    void MergeLayer(const QImage& layer, QPoint at, int rop2);
    // Draws with a painter: straight on the target for R2_COPYPEN (or on a non-image target),
    // else into a layer that is merged with the raster operation. bounds are device pixels.
    void DrawShape(const QRect& bounds, const std::function<void(QPainter&)>& draw);
    // Plots the given device pixels with the pen colour and the drawing mode.
    void PlotPixels(const std::vector<QPoint>& points, COLORREF color);
    // Fills a device area with a brush using a ternary raster operation (no source).
    void PatternFill(const QRegion& area, const TBrushObject& brush, DWORD rop);
    // Fills a device rectangle with a brush (pattern copy, whatever the drawing mode).
    void FillDeviceRect(const QRect& rect, const TBrushObject& brush);

    // Pixels of a 1-pixel pen line from a to b (device), end point left out, with the pen style.
    static std::vector<QPoint> LinePixels(QPoint a, QPoint b, TPenStyle style, int& patternPhase);

    // Text.
    const QFont& Font();
    const QFontMetrics& Metrics();
    void DrawTextAt(QPoint deviceTopLeft, const QString& text, const QRect* clipDevice, bool opaque,
                    const QRect* opaqueRect);
};

// A bitmap's canvas tells the bitmap of every drawing, whatever its own OnChange does.
class TBitmapCanvas : public TCanvas {
    TL_CLASS(TBitmapCanvas, TCanvas)
    std::function<void()> drawn;

protected:
    void Changed() override {
        if (drawn) drawn();
        TCanvas::Changed();
    }
};

// A bitmap's pixels and the canvas that draws on them.
struct TBitmapImpl {
    QImage image;
    TBitmapCanvas canvas;
    // The size asked for while one side is still 0 (there are no pixels yet), so that setting
    // the width and then the height keeps the width.
    int pendingWidth = 0;
    int pendingHeight = 0;
};

struct TIconImpl {
    QImage image; // ARGB32 premultiplied
};

// The brush object of a TBrush's current values (pattern bitmaps copied).
TBrushObject MakeBrushObject(TBrush& brush);
