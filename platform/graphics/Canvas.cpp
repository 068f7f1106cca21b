// The canvas and the device context behind it. Plain copies go through one QPainter kept open
// on the target; raster operations that Qt's composition cannot express (NOT-XOR pens, pattern
// and source codes, inversion) are applied per pixel on the target image, after the shape has
// been drawn into a colour layer with the same aliased rasterisation.
#include "platform/graphics/Canvas.h"

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/CanvasImpl.h"
#include "platform/graphics/QtSupport.h"

#include <cstdlib>
#include <unordered_map>

// Turns drawing calls into pixels on an attached image or paint device. Drawing methods run
// between Begin, which makes sure a target is attached and brings derived colours up to date, and
// End, which fires OnChange. Logical coordinates are shifted to device ones, and pixels then
// change either through a cached QPainter or by direct access to the image once that painter is
// closed. Two process-wide tables record the open painter and the attached canvases of each
// device, so a device has one painter at a time and can be let go before it dies.
QRgb ColorRefToRgb(COLORREF color) {
    return qRgb(GetRValue(color), GetGValue(color), GetBValue(color));
}
// COLORREF keeps red in the low byte while QRgb keeps blue there, so the channels trade places:
// qRgb(1, 2, 3) is 0xFF010203 and becomes 0x00030201. Alpha is dropped.
COLORREF RgbToColorRef(QRgb rgb) {
    return RGB(static_cast<BYTE>(qRed(rgb)), static_cast<BYTE>(qGreen(rgb)), static_cast<BYTE>(qBlue(rgb)));
}

// Works on a converted copy and makes matching pixels fully transparent. The key must have a zero
// top byte, because the pixels are compared without their alpha.
QImage WithoutColor(const QImage& image, QRgb key) {
    QImage result = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < result.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(result.scanLine(y));
        for (int x = 0; x < result.width(); ++x)
            if ((line[x] & 0xFFFFFF) == key) line[x] = 0;
    }
    return result;
}

// ---- TCanvasImpl

namespace {
// The canvas whose painter is open on each device (the GUI thread only). Never destroyed, as the
// attachments below: canvases freed by static objects at the program's end still let go of them.
std::unordered_map<QPaintDevice*, TCanvasImpl*>& OpenPainters() {
    static auto& painters = *new std::unordered_map<QPaintDevice*, TCanvasImpl*>;
    return painters;
}

// The canvases attached to each device, so a device that goes away can let them go.
std::unordered_multimap<QPaintDevice*, TCanvasImpl*>& Attachments() {
    static auto& attachments = *new std::unordered_multimap<QPaintDevice*, TCanvasImpl*>;
    return attachments;
}

void Forget(QPaintDevice* device, TCanvasImpl* canvas) {
    auto [first, last] = Attachments().equal_range(device);
    for (auto it = first; it != last; ++it)
        if (it->second == canvas) {
            // Erasing invalidates the iterator, so the loop has to be left at once.
            Attachments().erase(it);
            return;
        }
}
} // namespace

void TCanvasImpl::DetachAllFrom(QPaintDevice* device) {
    // Collected first because Detach removes its entry from Attachments, which would invalidate an
    // iterator still walking the range.
    std::vector<TCanvasImpl*> attached;
    auto [first, last] = Attachments().equal_range(device);
    for (auto it = first; it != last; ++it)
        attached.push_back(it->second);
    for (TCanvasImpl* canvas : attached)
        canvas->Detach();
}

// Closes the painter open on the device whichever canvas holds it. EndPainter erases the map
// entry, so the iterator must not be used afterwards.
void TCanvasImpl::ReleaseDevice(QPaintDevice* device) {
    auto& painters = OpenPainters();
    if (auto it = painters.find(device); it != painters.end()) it->second->EndPainter();
}

// Called before pixels are accessed directly or a new painter is opened on the target.
void TCanvasImpl::ReleaseTarget() {
    if (Attached()) ReleaseDevice(Target());
}

TCanvasImpl::TCanvasImpl(TCanvas& canvas) : owner(canvas) {
    QtSupport::EnsureApplication();
}

TCanvasImpl::~TCanvasImpl() {
    Detach();
}

void TCanvasImpl::Attach(QImage* targetImage, QPaintDevice* targetDevice) {
    // Must precede the new pointers: Detach looks up the table entries through the old target.
    Detach();
    image = targetImage;
    device = targetDevice;
    if (Attached()) Attachments().emplace(Target(), this);
    // Code that edits pixels reads scan lines as QRgb, so an image in another format is converted
    // to 32 bits. This changes the caller's image in place.
    if (image && !image->isNull() && image->format() != QImage::Format_RGB32 &&
        image->format() != QImage::Format_ARGB32 && image->format() != QImage::Format_ARGB32_Premultiplied)
        *image = image->convertToFormat(QImage::Format_RGB32);
    state = TDcState{};
    saved.clear();
    systemClip.reset();
    // The fresh state has lost the colours and the raster operation, so font and brush are marked
    // for SyncObjects and the operation is taken from the pen again.
    fontDirty = brushDirty = true;
    state.rop2 = PenModeToRop2(owner.GetPen()->GetMode());
    painterClipValid = false;
}

void TCanvasImpl::Detach() {
    // The painter and the table entry are both found through Target(), so they go before the
    // pointers are cleared. A second call finds nothing attached and does no harm.
    EndPainter();
    if (Attached()) Forget(Target(), this);
    image = nullptr;
    device = nullptr;
}

// Opens the painter on first use and keeps it for later calls. The callers here check first that
// DeviceBounds is not empty, since QPainter cannot begin on a null image.
QPainter& TCanvasImpl::Painter() {
    if (!painter) {
        // Qt allows one active painter per device, so a painter another canvas holds on this
        // target is closed first.
        ReleaseTarget();
        painter.emplace();
        painter->begin(Target());
        OpenPainters()[Target()] = this;
        painter->setRenderHint(QPainter::Antialiasing, false);
        // Antialiased text would bring in grey levels, which a monochrome target may not hold.
        painter->setRenderHint(QPainter::TextAntialiasing, !monochrome);
        // A new painter knows neither clip nor font, so both cached values are invalidated.
        painterClipValid = false;
        painterFont = 0;
    }
    // The clip is applied only while this flag is false, so code that changes state.clip or
    // systemClip has to clear the flag for the change to take effect.
    if (!painterClipValid) {
        if (state.clip || systemClip)
            painter->setClipRegion(EffectiveClip());
        else
            painter->setClipping(false);
        painterClipValid = true;
    }
    return *painter;
}

void TCanvasImpl::EndPainter() {
    if (!painter) return;
    if (painter->isActive()) painter->end();
    painter.reset();
    auto& painters = OpenPainters();
    // Removes the entry only if it belongs to this canvas.
    if (auto it = painters.find(Target()); it != painters.end() && it->second == this) painters.erase(it);
}

// TRect excludes its right and bottom edge while QRect's corner is inclusive, hence the - 1. With
// no offset, Left 0 and Right 10 give pixels 0 to 9, a width of 10.
QRect TCanvasImpl::ToDevice(const TRect& rect) const {
    const QPoint offset = Offset();
    return QRect(QPoint(rect.Left + offset.x(), rect.Top + offset.y()),
                 QPoint(rect.Right - 1 + offset.x(), rect.Bottom - 1 + offset.y()));
}

TRect TCanvasImpl::ToLogical(const QRect& rect) const {
    // An empty QRect has its right edge left of its left edge, so it is mapped to a plain zero
    // rectangle.
    if (rect.isEmpty()) return {};
    const QPoint offset = Offset();
    return {rect.left() - offset.x(), rect.top() - offset.y(), rect.right() + 1 - offset.x(),
            rect.bottom() + 1 - offset.y()};
}

QRect TCanvasImpl::DeviceBounds() const {
    if (image) return image->rect();
    if (device) return QRect(0, 0, device->width(), device->height());
    return {};
}

QRegion TCanvasImpl::EffectiveClip() const {
    QRegion region(DeviceBounds());
    if (systemClip) region &= *systemClip;
    if (state.clip) region &= *state.clip;
    return region;
}

// Gives the same answer as EffectiveClip().contains(point) without building a region for a single
// pixel.
bool TCanvasImpl::ClipContains(const QPoint& point) const {
    return DeviceBounds().contains(point) && (!systemClip || systemClip->contains(point)) &&
           (!state.clip || state.clip->contains(point));
}

QRgb TCanvasImpl::DeviceRgb(COLORREF color) const {
    const QRgb rgb = ColorRefToRgb(color);
    return monochrome ? MonochromeRgb(rgb) : rgb;
}

void TCanvasImpl::SyncObjects() {
    // Only a changed font overwrites the text colour, so one set directly in the state lasts until
    // the font changes or the canvas is attached again.
    if (fontDirty) {
        state.textColor = ColorToRGB(owner.GetFont()->GetColor());
        fontDirty = false;
    }
    if (brushDirty) {
        // Only a solid brush gives text and styled lines an opaque background; with any other
        // the background colour is the brush's inverse, so a hatch never vanishes in it.
        const COLORREF color = ColorToRGB(owner.GetBrush()->GetColor());
        const bool solid = owner.GetBrush()->GetStyle() == bsSolid && !owner.GetBrush()->GetBitmap();
        // The inverse is limited to the 24 colour bits: a red hatch, 0x0000FF, gets the background
        // 0xFFFF00.
        state.bkColor = solid ? color : ~color & 0xFFFFFF;
        state.bkMode = solid ? OPAQUE : TRANSPARENT;
        brushDirty = false;
    }
}

// A selected brush takes precedence until the canvas's own brush changes, which clears the
// selection. The result is a copy, so it stays valid while drawing.
TBrushObject TCanvasImpl::CurrentBrush() {
    if (selectedBrush) return *selectedBrush;
    return *owner.GetBrush()->GetHandle();
}

namespace {

// In C++ the remainder takes the sign of the dividend: -3 % 8 is -3, which becomes 5 here.
// Patterns thus repeat without a break left of and above the origin.
int PositiveModulo(int value, int divisor) {
    const int rest = value % divisor;
    return rest < 0 ? rest + divisor : rest;
}

// Tells whether a pixel lies on a hatch line of an 8 x 8 cell. Since y grows downwards, the
// forward diagonal runs from top left to bottom right; (-1, -1) maps to (7, 7) and lies on it.
bool HatchBit(TBrushStyle style, int x, int y) {
    const int hx = PositiveModulo(x, 8), hy = PositiveModulo(y, 8);
    const bool horizontal = hy == 4, vertical = hx == 4;
    const bool forward = hx == hy, backward = hx == 7 - hy;
    switch (style) {
    case bsHorizontal:
        return horizontal;
    case bsVertical:
        return vertical;
    case bsFDiagonal:
        return forward;
    case bsBDiagonal:
        return backward;
    case bsCross:
        return horizontal || vertical;
    case bsDiagCross:
        return forward || backward;
    default:
        return true;
    }
}

} // namespace

// Gives the brush's colour at a device pixel, or nullopt where the brush leaves the pixel alone. A
// pattern is looked at before the style.
std::optional<QRgb> TCanvasImpl::PatternAt(const TBrushObject& brush, int x, int y) const {
    if (!brush.pattern.isNull()) {
        const int px = PositiveModulo(x - state.brushOrigin.x(), brush.pattern.width());
        const int py = PositiveModulo(y - state.brushOrigin.y(), brush.pattern.height());
        const QRgb rgb = brush.pattern.pixel(px, py);
        // Black pixels of a monochrome pattern take the text colour and the others the background
        // colour, so the result depends on the state at drawing time.
        if (brush.monochromePattern)
            return DeviceRgb((rgb & 0xFFFFFF) == 0 ? state.textColor : state.bkColor);
        return DeviceRgb(RgbToColorRef(rgb));
    }
    if (brush.style == bsClear) return std::nullopt;
    if (brush.style == bsSolid) return DeviceRgb(brush.color);
    if (HatchBit(brush.style, x - state.brushOrigin.x(), y - state.brushOrigin.y()))
        return DeviceRgb(brush.color);
    if (state.bkMode == OPAQUE) return DeviceRgb(state.bkColor);
    return std::nullopt;
}

void TCanvasImpl::MergeLayer(const QImage& layer, QPoint at, int rop2) {
    ForEachPixel(QRegion(QRect(at, layer.size())), [&](int x, int y, QRgb& pixel) {
        const QRgb source = layer.pixel(x - at.x(), y - at.y());
        // The layer is drawn without antialiasing, so a pixel is either covered with alpha 255 or
        // untouched with alpha 0.
        if (qAlpha(source) == 255) pixel = ApplyRop2(rop2, source, pixel);
    });
}

// The callback draws in device coordinates on either path. Bounds must enclose the whole shape,
// pen width included, because the layer is cut to it.
void TCanvasImpl::DrawShape(const QRect& bounds, const std::function<void(QPainter&)>& draw) {
    if (DeviceBounds().isEmpty()) return;
    // Without an image there are no pixels to combine with, so such a device gets a plain copy
    // whatever the raster operation.
    if (state.rop2 == R2_COPYPEN || !image) {
        draw(Painter());
        return;
    }
    const QRect area = bounds.intersected(ClipBox());
    if (area.isEmpty()) return;
    QImage layer(area.size(), QImage::Format_ARGB32);
    layer.fill(0);
    {
        // The inner scope ends this painter before the layer's pixels are read.
        QPainter layerPainter(&layer);
        layerPainter.setRenderHint(QPainter::Antialiasing, false);
        // Later strokes replace earlier ones in the layer, so where outline and inside overlap the
        // raster operation still runs once per pixel.
        layerPainter.setCompositionMode(QPainter::CompositionMode_Source);
        // Shifts device coordinates into the layer: with the area starting at (100, 50), device
        // point (105, 52) lands on (5, 2).
        layerPainter.translate(-area.topLeft());
        draw(layerPainter);
    }
    MergeLayer(layer, area.topLeft(), state.rop2);
}

// Applies the raster operation once for each entry, so a point listed twice under an inverting
// operation would cancel itself out.
void TCanvasImpl::PlotPixels(const std::vector<QPoint>& points, COLORREF color) {
    if (points.empty() || DeviceBounds().isEmpty()) return;
    const QRgb rgb = DeviceRgb(color);
    if (state.rop2 == R2_COPYPEN || !image) {
        QPainter& p = Painter();
        p.setPen(QPen(QColor::fromRgb(rgb), 0));
        p.drawPoints(points.data(), static_cast<int>(points.size()));
        return;
    }
    ReleaseTarget();
    const QRegion clip = EffectiveClip();
    for (const QPoint& point : points) {
        // The clip lies within the device bounds, so this test also keeps the scan line access
        // below inside the image.
        if (!clip.contains(point)) continue;
        auto* line = reinterpret_cast<QRgb*>(image->scanLine(point.y()));
        line[point.x()] = ApplyRop2(state.rop2, rgb, line[point.x()]);
    }
}

void TCanvasImpl::PatternFill(const QRegion& area, const TBrushObject& brush, DWORD rop) {
    ForEachPixel(area, [&](int x, int y, QRgb& pixel) {
        const auto pattern = PatternAt(brush, x, y);
        // Gaps in a hatch stay untouched only when the operation uses the pattern; one that merely
        // inverts the target still applies to every pixel of the area.
        if (!pattern && RopUsesPattern(rop)) return;
        pixel = ApplyRop3(rop, pattern.value_or(0), 0, pixel);
    });
}

void TCanvasImpl::FillDeviceRect(const QRect& rect, const TBrushObject& brush) {
    if (rect.isEmpty() || brush.style == bsClear || DeviceBounds().isEmpty()) return;
    if (brush.style == bsSolid && brush.pattern.isNull()) {
        Painter().fillRect(rect, DeviceColor(brush.color));
        return;
    }
    if (image) {
        PatternFill(QRegion(rect), brush, PATCOPY);
        return;
    }
    // Reached by a patterned or hatched brush on a device without an image, which is filled with
    // the brush's plain colour.
    Painter().fillRect(rect, DeviceColor(brush.color));
}

// Walks the line with Bresenham's algorithm and returns the pixels to draw, leaving out b; equal
// points give nothing. patternPhase is advanced by the number of pixels walked, so dashes run on
// across the segments of a polyline.
std::vector<QPoint> TCanvasImpl::LinePixels(QPoint a, QPoint b, TPenStyle style, int& patternPhase) {
    // Dash patterns of cosmetic pens (on, off, on, off ...), in pixels.
    static const std::vector<int> dash{18, 6}, dot{3, 3}, dashDot{9, 6, 3, 6}, dashDotDot{9, 3, 3, 3, 3, 3};
    const std::vector<int>* pattern = nullptr;
    switch (style) {
    case psDash:
        pattern = &dash;
        break;
    case psDot:
        pattern = &dot;
        break;
    case psDashDot:
        pattern = &dashDot;
        break;
    case psDashDotDot:
        pattern = &dashDotDot;
        break;
    default:
        break;
    }
    int patternLength = 0;
    if (pattern)
        for (int part : *pattern)
            patternLength += part;
    // Finds the part of the pattern the phase falls into; parts with an even index are drawn. For
    // psDash phase 20 passes the 18 drawn pixels, leaves 2, and falls into the gap of 6.
    auto on = [&](int phase) {
        if (!pattern) return true;
        int position = phase % patternLength;
        for (std::size_t i = 0; i < pattern->size(); ++i) {
            if (position < (*pattern)[i]) return i % 2 == 0;
            position -= (*pattern)[i];
        }
        return true;
    };

    std::vector<QPoint> points;
    int x = a.x(), y = a.y();
    // dy is kept negative so that one error term serves all directions. From (0, 0) to (3, 1) the
    // error starts at 3 - 1 = 2, and the walk yields (0, 0), (1, 0) and (2, 1).
    const int dx = std::abs(b.x() - x), dy = -std::abs(b.y() - y);
    const int sx = x < b.x() ? 1 : -1, sy = y < b.y() ? 1 : -1;
    int error = dx + dy;
    while (x != b.x() || y != b.y()) {
        if (on(patternPhase)) points.emplace_back(x, y);
        // Counts gap pixels as well, otherwise the pattern would never leave its gap.
        ++patternPhase;
        const int twice = 2 * error;
        if (twice >= dy) {
            error += dy;
            x += sx;
        }
        if (twice <= dx) {
            error += dx;
            y += sy;
        }
    }
    return points;
}

const QFont& TCanvasImpl::Font() {
    return owner.GetFont()->Cache().font;
}
const QFontMetrics& TCanvasImpl::Metrics() {
    return *owner.GetFont()->Cache().metrics;
}

void TCanvasImpl::DrawTextAt(QPoint deviceTopLeft, const QString& text, const QRect* clipDevice, bool opaque,
                             const QRect* opaqueRect) {
    if (DeviceBounds().isEmpty()) return;
    QPainter& p = Painter();
    const QFontMetrics& metrics = Metrics();
    // The font goes in before a clip's save, so the restore after the text keeps it.
    const TFontCache& font = owner.GetFont()->Cache();
    // The serial tells whether the open painter already has this font; Painter() resets
    // painterFont to 0 for a new one.
    if (painterFont != font.serial) {
        p.setFont(font.font);
        painterFont = font.serial;
    }
    const bool clipped = clipDevice != nullptr;
    if (clipped) {
        p.save();
        // An existing clip is narrowed, not replaced, so text cannot escape the canvas's own clip.
        if (p.hasClipping())
            p.setClipRect(*clipDevice, Qt::IntersectClip);
        else
            p.setClipRect(*clipDevice);
    }
    if (opaqueRect) p.fillRect(*opaqueRect, DeviceColor(state.bkColor));
    if (opaque) {
        const QRect box(deviceTopLeft,
                        QSize(metrics.horizontalAdvance(text), metrics.ascent() + metrics.descent()));
        p.fillRect(box, DeviceColor(state.bkColor));
    }
    p.setPen(DeviceColor(state.textColor));
    // Qt places text by its baseline, so the ascent is added: a top of 20 with an ascent of 12
    // draws at 32.
    p.drawText(QPoint(deviceTopLeft.x(), deviceTopLeft.y() + metrics.ascent()), text);
    // Brings the canvas's clip back, so painterClipValid is still right for the next call.
    if (clipped) p.restore();
}

// ---- TCanvas

TCanvas::TCanvas()
    : font_(std::make_unique<TFont>()), pen_(std::make_unique<TPen>()), brush_(std::make_unique<TBrush>()),
      d(std::make_unique<TCanvasImpl>(*this)) {
    font_->OnChange = [this](TObject*) { d->fontDirty = true; };
    // A change of pen mode takes effect at once, unlike font and brush changes, which wait for
    // SyncObjects.
    pen_->OnChange = [this](TObject*) { d->state.rop2 = PenModeToRop2(pen_->GetMode()); };
    brush_->OnChange = [this](TObject*) {
        d->brushDirty = true;
        d->selectedBrush = nullptr; // the canvas selects its own brush again
    };
}

TCanvas::~TCanvas() = default;

TCanvasImpl& CanvasImpl(TCanvas& canvas) {
    return *canvas.d;
}

TPoint TCanvas::GetPenPos() const {
    return {d->penPosition.x(), d->penPosition.y()};
}
void TCanvas::SetPenPos(TPoint position) {
    d->penPosition = QPoint(position.X, position.Y);
}

TRect TCanvas::GetClipRect() {
    GetHandle();
    return d->ToLogical(d->ClipBox());
}

// CreateHandle gets a chance to attach a target; if there is still none, drawing is refused with
// an exception. Each call also brings the font and brush colours up to date, so graphics calls
// that receive the handle see the current state.
HDC TCanvas::GetHandle() {
    if (!d->Attached()) CreateHandle();
    if (!d->Attached()) throw EInvalidOperation("Canvas does not allow drawing");
    d->SyncObjects();
    return this;
}

bool TCanvas::HandleAllocated() const {
    return d->Attached();
}

void TCanvas::Begin() {
    // Comes before the notice, so a canvas that cannot be drawn on throws without firing
    // OnChanging.
    GetHandle();
    Changing();
}

void TCanvas::End() {
    Changed();
}

void TCanvas::Changed() {
    if (OnChange) OnChange(this);
}
void TCanvas::Changing() {
    if (OnChanging) OnChanging(this);
}

// Returns -1 for a point outside the clip and for a device without an image, whose pixels cannot
// be read.
TColor TCanvas::GetPixels(int x, int y) {
    GetHandle();
    const QPoint point = d->ToDevice(x, y);
    if (!d->image || !d->ClipContains(point)) return -1;
    d->ReleaseTarget();
    return static_cast<TColor>(RgbToColorRef(d->image->pixel(point)));
}

void TCanvas::SetPixels(int x, int y, TColor color) {
    Begin();
    const QPoint point = d->ToDevice(x, y);
    if (d->image) {
        const QRgb rgb = d->DeviceRgb(ColorToRGB(color));
        // Stores the colour as it is; the pen's raster operation does not apply.
        d->ForEachPixel(QRegion(QRect(point, QSize(1, 1))), [&](int, int, QRgb& pixel) { pixel = rgb; });
    } else if (d->EffectiveClip().contains(point)) {
        d->Painter().fillRect(QRect(point, QSize(1, 1)), d->DeviceColor(ColorToRGB(color)));
    }
    End();
}

void TCanvas::MoveTo(int x, int y) {
    GetHandle();
    // The pen position is kept in logical coordinates and converted when a line is drawn.
    d->penPosition = QPoint(x, y);
}

namespace {

// Draws a polyline with the canvas's pen: one-pixel pens pixel by pixel (end point left out,
// no pixel touched twice, so inverting lines can be drawn again to remove them), wider pens
// with Qt's stroker.
void StrokePolyline(TCanvasImpl& d, TPen& pen, const std::vector<QPoint>& logical) {
    if (logical.size() < 2 || pen.GetStyle() == psClear) return;
    const COLORREF color = ColorToRGB(pen.GetColor());
    const QPoint offset = d.Offset();
    // The common grid line: one straight copied segment, drawn as a one-pixel rectangle.
    const bool solid = pen.GetStyle() == psSolid || pen.GetStyle() == psInsideFrame;
    if (pen.GetWidth() <= 1 && solid && logical.size() == 2 && d.state.rop2 == R2_COPYPEN &&
        (logical[0].x() == logical[1].x() || logical[0].y() == logical[1].y())) {
        // The + 1 and - 1 below drop the end point in either direction. At y 5, going from x 2 to
        // 6 covers 2 to 5, and going from 6 to 2 covers 3 to 6.
        const QPoint a = logical[0] + offset, b = logical[1] + offset;
        if (a == b || d.DeviceBounds().isEmpty()) return;
        // The end point is left out.
        const QRect span =
            a.y() == b.y()
                ? QRect(QPoint(std::min(a.x(), b.x() + 1), a.y()), QPoint(std::max(a.x(), b.x() - 1), a.y()))
                : QRect(QPoint(a.x(), std::min(a.y(), b.y() + 1)), QPoint(a.x(), std::max(a.y(), b.y() - 1)));
        d.Painter().fillRect(span, d.DeviceColor(color));
        return;
    }
    if (pen.GetWidth() <= 1) {
        std::vector<QPoint> on, gaps;
        int phase = 0;
        for (std::size_t i = 1; i < logical.size(); ++i) {
            // The segment is walked twice from the same phase, once solid for all its pixels and
            // once styled for the drawn ones. The solid walk moves phase on for the next segment.
            const int start = phase;
            auto pixels =
                TCanvasImpl::LinePixels(logical[i - 1] + offset, logical[i] + offset, psSolid, phase);
            if (pen.GetStyle() == psSolid || pen.GetStyle() == psInsideFrame) {
                on.insert(on.end(), pixels.begin(), pixels.end());
                continue;
            }
            int styledPhase = start;
            auto styled = TCanvasImpl::LinePixels(logical[i - 1] + offset, logical[i] + offset,
                                                  pen.GetStyle(), styledPhase);
            on.insert(on.end(), styled.begin(), styled.end());
            if (d.state.bkMode == OPAQUE) {
                // The styled pixels are an ordered subset of the solid ones, so one index is
                // enough to pick out the gaps. A dotted line of 8 pixels has 0 to 2 and 6 to 7
                // drawn, and 3 to 5 as gaps.
                std::size_t next = 0;
                for (const QPoint& point : pixels) {
                    if (next < styled.size() && styled[next] == point)
                        ++next;
                    else
                        gaps.push_back(point);
                }
            }
        }
        d.PlotPixels(gaps, d.state.bkColor);
        d.PlotPixels(on, color);
        return;
    }
    QPolygon polygon;
    for (const QPoint& point : logical)
        polygon << point + offset;
    // Widened by the full pen width on each side to leave room for round caps and joins. Wide pens
    // are stroked solid whatever their style.
    const QRect bounds =
        polygon.boundingRect().adjusted(-pen.GetWidth(), -pen.GetWidth(), pen.GetWidth(), pen.GetWidth());
    d.DrawShape(bounds, [&](QPainter& p) {
        p.setPen(QPen(d.DeviceColor(color), pen.GetWidth(), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPolyline(polygon);
    });
}

Qt::PenStyle QtPenStyle(TPenStyle style) {
    switch (style) {
    case psDash:
        return Qt::DashLine;
    case psDot:
        return Qt::DotLine;
    case psDashDot:
        return Qt::DashDotLine;
    case psDashDotDot:
        return Qt::DashDotDotLine;
    case psClear:
        return Qt::NoPen;
    default:
        return Qt::SolidLine;
    }
}

} // namespace

void TCanvas::LineTo(int x, int y) {
    Begin();
    StrokePolyline(*d, *pen_, {d->penPosition, QPoint(x, y)});
    // The position moves even when a clear pen draws nothing.
    d->penPosition = QPoint(x, y);
    End();
}

void TCanvas::Polyline(const std::vector<TPoint>& points) {
    Begin();
    std::vector<QPoint> logical;
    for (const TPoint& point : points)
        logical.emplace_back(point.X, point.Y);
    StrokePolyline(*d, *pen_, logical);
    End();
}

namespace {

// A closed shape: filled with the brush, outlined with the pen, through one painter call so that
// the outline and the inside are each drawn once with the raster operation.
void DrawClosedShape(TCanvasImpl& d, TPen& pen, const QRect& bounds,
                     const std::function<void(QPainter&)>& shape) {
    // The outline and the fill are drawn by one callback, so the brush is copied once here and
    // used throughout.
    const TBrushObject brush = d.CurrentBrush();
    const int width = pen.GetWidth();
    d.DrawShape(bounds.adjusted(-width, -width, width, width), [&](QPainter& p) {
        if (pen.GetStyle() == psClear)
            p.setPen(Qt::NoPen);
        else
            p.setPen(QPen(d.DeviceColor(ColorToRGB(pen.GetColor())), width > 1 ? width : 0,
                          QtPenStyle(pen.GetStyle()), Qt::SquareCap, Qt::MiterJoin));
        if (brush.style == bsClear) {
            p.setBrush(Qt::NoBrush);
        } else if (brush.style == bsSolid && brush.pattern.isNull()) {
            p.setBrush(d.DeviceColor(brush.color));
        } else {
            // Patterns and hatches: one 8 x 8 tile (or the pattern) in device colours, aligned
            // to the brush origin.
            const int tileWidth = brush.pattern.isNull() ? 8 : brush.pattern.width();
            const int tileHeight = brush.pattern.isNull() ? 8 : brush.pattern.height();
            QImage tile(tileWidth, tileHeight, QImage::Format_ARGB32);
            for (int y = 0; y < tileHeight; ++y)
                for (int x = 0; x < tileWidth; ++x) {
                    // Adding the origin cancels its subtraction in PatternAt, so the tile starts
                    // at the pattern's own corner; the transform below then moves it to the
                    // origin. With origin x 3, tile column 0 asks for x 3 and gets pattern column
                    // 0.
                    const auto rgb =
                        d.PatternAt(brush, x + d.state.brushOrigin.x(), y + d.state.brushOrigin.y());
                    // A pixel the brush leaves alone becomes fully transparent, which MergeLayer
                    // then skips.
                    tile.setPixel(x, y, rgb ? *rgb : 0u);
                }
            QBrush qbrush(tile);
            qbrush.setTransform(QTransform::fromTranslate(d.state.brushOrigin.x(), d.state.brushOrigin.y()));
            p.setBrush(qbrush);
        }
        shape(p);
    });
}

// The rectangle Qt strokes for a shape from (x1, y1) to (x2, y2), right and bottom exclusive.
QRect ShapeRect(TCanvasImpl& d, int x1, int y1, int x2, int y2) {
    // Corners may come in any order.
    if (x2 < x1) std::swap(x1, x2);
    if (y2 < y1) std::swap(y1, y2);
    const QPoint topLeft = d.ToDevice(x1, y1);
    // Qt's one-pixel outline reaches one pixel beyond the given width. Corners 0 and 10 give a
    // size of 9 and an outline on pixels 0 to 9, so 10 stays excluded.
    return QRect(topLeft, QSize(x2 - x1 - 1, y2 - y1 - 1));
}

} // namespace

void TCanvas::Polygon(const std::vector<TPoint>& points) {
    if (points.empty()) return;
    Begin();
    QPolygon polygon;
    for (const TPoint& point : points)
        polygon << d->ToDevice(point.X, point.Y);
    DrawClosedShape(*d, *pen_, polygon.boundingRect(),
                    [&](QPainter& p) { p.drawPolygon(polygon, Qt::OddEvenFill); });
    End();
}

void TCanvas::Rectangle(int x1, int y1, int x2, int y2) {
    Begin();
    const QRect rect = ShapeRect(*d, x1, y1, x2, y2);
    // Equal coordinates give a size of -1 and draw nothing; a difference of 1 gives size 0, which
    // is still a one-pixel line.
    if (rect.width() >= 0 && rect.height() >= 0)
        DrawClosedShape(*d, *pen_, rect.adjusted(0, 0, 1, 1), [&](QPainter& p) { p.drawRect(rect); });
    End();
}

// x3 and y3 are the full width and height of the corner ellipse while Qt takes radii, hence the
// halves: 10 becomes 5.0.
void TCanvas::RoundRect(int x1, int y1, int x2, int y2, int x3, int y3) {
    Begin();
    const QRect rect = ShapeRect(*d, x1, y1, x2, y2);
    DrawClosedShape(*d, *pen_, rect.adjusted(0, 0, 1, 1),
                    [&](QPainter& p) { p.drawRoundedRect(rect, x3 / 2.0, y3 / 2.0); });
    End();
}

void TCanvas::Ellipse(int x1, int y1, int x2, int y2) {
    Begin();
    const QRect rect = ShapeRect(*d, x1, y1, x2, y2);
    DrawClosedShape(*d, *pen_, rect.adjusted(0, 0, 1, 1), [&](QPainter& p) { p.drawEllipse(rect); });
    End();
}

// The :: selects the graphics call; without it the name would find this member function. The
// canvas's own brush is passed, not one selected into the context.
void TCanvas::FillRect(const TRect& rect) {
    Begin();
    ::FillRect(this, rect, brush_->GetHandle());
    End();
}

void TCanvas::FrameRect(const TRect& rect) {
    Begin();
    ::FrameRect(this, rect, brush_->GetHandle());
    End();
}

void TCanvas::DrawFocusRect(const TRect& rect) {
    Begin();
    ::DrawFocusRect(this, rect);
    End();
}

// Collects the spans to fill first and paints them afterwards, so newly painted pixels cannot
// mislead the search. On a device without an image nothing is filled, though OnChange still fires.
void TCanvas::FloodFill(int x, int y, TColor color, TFillStyle style) {
    Begin();
    const QPoint start = d->ToDevice(x, y);
    const QRegion clip = d->EffectiveClip();
    if (d->image && clip.contains(start)) {
        d->ReleaseTarget();
        QImage& image = *d->image;
        const QRgb reference = d->DeviceRgb(ColorToRGB(color)) & 0xFFFFFF;
        // fsSurface fills the area of the given colour; fsBorder fills up to a border of it.
        auto inside = [&](const QPoint& point) {
            const QRgb pixel = image.pixel(point) & 0xFFFFFF;
            return style == fsSurface ? pixel == reference : pixel != reference;
        };
        const TBrushObject brush = d->CurrentBrush();
        QImage visited(image.size(), QImage::Format_Mono);
        visited.fill(0);
        std::vector<QPoint> stack{start};
        std::vector<QRect> spans;
        while (!stack.empty()) {
            const QPoint point = stack.back();
            stack.pop_back();
            // Neighbours are pushed unchecked and often more than once, so the test belongs here.
            // The visited map guarantees that the search ends.
            if (!clip.contains(point) || visited.pixelIndex(point) || !inside(point)) continue;
            int left = point.x(), right = point.x();
            while (left > 0 && clip.contains(QPoint(left - 1, point.y())) &&
                   !visited.pixelIndex(left - 1, point.y()) && inside(QPoint(left - 1, point.y())))
                --left;
            while (right + 1 < image.width() && clip.contains(QPoint(right + 1, point.y())) &&
                   !visited.pixelIndex(right + 1, point.y()) && inside(QPoint(right + 1, point.y())))
                ++right;
            // Marks the whole span and queues the pixels above and below it, which is how the fill
            // passes into neighbouring rows.
            for (int i = left; i <= right; ++i) {
                visited.setPixel(i, point.y(), 1);
                if (point.y() > 0) stack.emplace_back(i, point.y() - 1);
                if (point.y() + 1 < image.height()) stack.emplace_back(i, point.y() + 1);
            }
            spans.emplace_back(QPoint(left, point.y()), QPoint(right, point.y()));
        }
        for (const QRect& span : spans) {
            for (int i = span.left(); i <= span.right(); ++i) {
                // Gaps of a hatch stay as they were; the colour is stored without the pen's raster
                // operation.
                if (auto rgb = d->PatternAt(brush, i, span.top())) image.setPixel(i, span.top(), *rgb);
            }
        }
    }
    End();
}

void TCanvas::TextOut(int x, int y, const std::string& text) {
    Begin();
    ::ExtTextOut(this, x, y, 0, nullptr, text);
    // Leaves the pen at the right end of the text: text 42 wide drawn at x 10 moves it to 52.
    // TextRect does not move it.
    d->penPosition = QPoint(x + TextWidth(text), y);
    End();
}

void TCanvas::TextRect(const TRect& rect, int x, int y, const std::string& text) {
    Begin();
    UINT options = ETO_CLIPPED;
    // The rectangle's background is painted unless the brush is clear.
    if (brush_->GetStyle() != bsClear) options |= ETO_OPAQUE;
    ::ExtTextOut(this, x, y, options, &rect, text);
    End();
}

// Needs a target as drawing does: GetHandle throws when none can be attached.
TSize TCanvas::TextExtent(const std::string& text) {
    TSize size;
    ::GetTextExtentPoint32(GetHandle(), text, size);
    return size;
}

int TCanvas::TextWidth(const std::string& text) {
    return TextExtent(text).cx;
}
int TCanvas::TextHeight(const std::string& text) {
    return TextExtent(text).cy;
}

void TCanvas::Draw(int x, int y, TGraphic* graphic) {
    // Returns before Begin, so a missing or empty graphic fires neither OnChanging nor OnChange.
    if (!graphic || graphic->GetEmpty()) return;
    Begin();
    graphic->Draw(*this, Bounds(x, y, graphic->GetWidth(), graphic->GetHeight()));
    End();
}

void TCanvas::StretchDraw(const TRect& rect, TGraphic* graphic) {
    if (!graphic || graphic->GetEmpty()) return;
    Begin();
    graphic->Draw(*this, rect);
    End();
}

// The source only has its handle fetched, so change notices come from the destination canvas
// alone.
void TCanvas::CopyRect(const TRect& destination, TCanvas* source, const TRect& sourceRect) {
    if (!source) return;
    Begin();
    ::StretchBlt(this, destination.Left, destination.Top, destination.Width(), destination.Height(),
                 source->GetHandle(), sourceRect.Left, sourceRect.Top, sourceRect.Width(),
                 sourceRect.Height(), copyMode_);
    End();
}

// Closes the open painter; the target stays attached and the next drawing call opens a new one.
void TCanvas::Refresh() {
    d->EndPainter();
}

// The drawing methods do not take this lock themselves, so callers have to bracket their work with
// Lock and Unlock.
void TCanvas::Lock() {
    lock_.lock();
}

void TCanvas::Unlock() {
    lock_.unlock();
}
