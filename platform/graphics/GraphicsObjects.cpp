// Fonts, pens and brushes: plain values that tell their canvas when they change. The Qt font
// behind a TFont is built on first use and dropped on every change.
#include "platform/graphics/GraphicsObjects.h"

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/CanvasImpl.h"
#include "platform/graphics/QtSupport.h"

#include <algorithm>

namespace {

// Cell height (ascent + descent) of Liberation Sans per pixel of character height.
constexpr double cellPerEm = 1.117;

// Qt's pixel size for a font Height: negative is the character height, positive the cell height.
int FontPixelSize(int height) {
    // The sign only tells the two measures apart, so the default Height of -11 gives 11 pixels.
    if (height < 0) return -height;
    // Zero falls back to the same 11 pixels as the default Height of -11.
    if (height == 0) return 11;
    // The 0.5 rounds to the nearest pixel: a cell height of 16 gives 16 / 1.117 + 0.5 = 14.8, cut
    // to 14.
    return std::max(1, static_cast<int>(height / cellPerEm + 0.5));
}

// Reports whether the field took a new value. The setters call Changed only on true, so assigning
// an equal value neither fires OnChange nor drops a cached font or brush handle.
template <typename T> bool Store(T& field, const T& value) {
    if (field == value) return false;
    field = value;
    return true;
}

// Each name is bound to the ordinary getter and setter, so a write by name passes the same checks
// and notifications as a direct call.
const TPublished<TFont> fontProperties{
    {"Charset", &TFont::GetCharset, &TFont::SetCharset}, {"Color", &TFont::GetColor, &TFont::SetColor},
    {"Height", &TFont::GetHeight, &TFont::SetHeight},    {"Name", &TFont::GetName, &TFont::SetName},
    {"Pitch", &TFont::GetPitch, &TFont::SetPitch},       {"Size", &TFont::GetSize, &TFont::SetSize},
    {"Style", &TFont::GetStyle, &TFont::SetStyle},
};

const TPublished<TPen> penProperties{
    {"Color", &TPen::GetColor, &TPen::SetColor},
    {"Mode", &TPen::GetMode, &TPen::SetMode},
    {"Style", &TPen::GetStyle, &TPen::SetStyle},
    {"Width", &TPen::GetWidth, &TPen::SetWidth},
};

const TPublished<TBrush> brushProperties{
    {"Color", &TBrush::GetColor, &TBrush::SetColor},
    {"Style", &TBrush::GetStyle, &TBrush::SetStyle},
};

} // namespace

// The unnamed parameter only selects the overload. The names stand in the order of the
// enumerators, so the enum and this list have to be edited together.
const TEnumInfo& EnumInfoOf(TFontStyle) {
    static const TEnumInfo info("TFontStyle", {"fsBold", "fsItalic", "fsUnderline", "fsStrikeOut"});
    return info;
}

const TEnumInfo& EnumInfoOf(TFontPitch) {
    static const TEnumInfo info("TFontPitch", {"fpDefault", "fpVariable", "fpFixed"});
    return info;
}

const TEnumInfo& EnumInfoOf(TPenStyle) {
    static const TEnumInfo info(
        "TPenStyle", {"psSolid", "psDash", "psDot", "psDashDot", "psDashDotDot", "psClear", "psInsideFrame"});
    return info;
}

const TEnumInfo& EnumInfoOf(TPenMode) {
    static const TEnumInfo info("TPenMode",
                                {"pmBlack", "pmWhite", "pmNop", "pmNot", "pmCopy", "pmNotCopy",
                                 "pmMergePenNot", "pmMaskPenNot", "pmMergeNotPen", "pmMaskNotPen", "pmMerge",
                                 "pmNotMerge", "pmMask", "pmNotMask", "pmXor", "pmNotXor"});
    return info;
}

const TEnumInfo& EnumInfoOf(TBrushStyle) {
    static const TEnumInfo info("TBrushStyle", {"bsSolid", "bsClear", "bsHorizontal", "bsVertical",
                                                "bsFDiagonal", "bsBDiagonal", "bsCross", "bsDiagCross"});
    return info;
}

// The overrides in TFont and TBrush mark their own cached state first and then end here, so a
// handler that draws at once meets the new state.
void TGraphicsObject::Changed() {
    if (OnChange) OnChange(this);
}

// ---- TFont

TFont::TFont() : name_("Liberation Sans") {}
// Defined here because the unique_ptr needs the complete TFontCache to delete it, and the header
// only declares that type.
TFont::~TFont() = default;

// Writes the fields directly instead of calling the setters, so a whole assignment gives one
// OnChange. The target keeps its own resolution. A null source fails the cast and goes to the base
// class, like a source of another type.
void TFont::Assign(TPersistent* source) {
    if (auto* font = dynamic_cast<TFont*>(source)) {
        if (font == this) return;
        name_ = font->name_;
        height_ = font->height_;
        style_ = font->style_;
        color_ = font->color_;
        pitch_ = font->pitch_;
        charset_ = font->charset_;
        // Height is kept in pixels; a font of another resolution keeps its point size.
        if (font->pixelsPerInch_ != pixelsPerInch_ && height_ < 0)
            height_ = -MulDiv(font->GetSize(), pixelsPerInch_, 72);
        Changed();
        return;
    }
    TGraphicsObject::Assign(source);
}

// An empty name is ignored and the former one stays.
void TFont::SetName(const std::string& name) {
    if (!name.empty() && Store(name_, name)) Changed();
}
// The sign flips because character heights are negative: Height -11 at 96 pixels per inch is 8.25,
// rounded to 8 points. SetSize(8) leads back, as 10.67 rounds to 11. A positive cell height reads
// as a negative size.
int TFont::GetSize() const {
    return -MulDiv(height_, 72, pixelsPerInch_);
}
void TFont::SetSize(int size) {
    SetHeight(-MulDiv(size, pixelsPerInch_, 72));
}
void TFont::SetHeight(int height) {
    if (Store(height_, height)) Changed();
}
void TFont::SetStyle(TFontStyles style) {
    if (Store(style_, style)) Changed();
}
void TFont::SetColor(TColor color) {
    if (Store(color_, color)) Changed();
}
void TFont::SetPitch(TFontPitch pitch) {
    if (Store(pitch_, pitch)) Changed();
}
void TFont::SetCharset(TFontCharset charset) {
    if (Store(charset_, charset)) Changed();
}
// Height stays as it is, so the same pixels now read as another Size. No Changed is needed, as the
// cached font depends on the pixel height alone. Values below 1 are refused because GetSize
// divides by this.
void TFont::SetPixelsPerInch(int pixelsPerInch) {
    if (pixelsPerInch > 0) pixelsPerInch_ = pixelsPerInch;
}

// The cache goes before the notification, so a handler that measures text builds the new font. A
// reference taken from Cache earlier is invalid from here on.
void TFont::Changed() {
    cache_.reset();
    TGraphicsObject::Changed();
}

// Builds the Qt font from height and style only; name, pitch and charset play no part in it. The
// method is const, so the cache is a mutable member.
TFontCache& TFont::Cache() const {
    if (!cache_) {
        QtSupport::EnsureApplication();
        auto cache = std::make_unique<TFontCache>();
        QFont& font = cache->font;
        font.setFamily(QtSupport::DefaultFontFamily());
        font.setPixelSize(FontPixelSize(height_));
        font.setBold(style_.Contains(fsBold));
        font.setItalic(style_.Contains(fsItalic));
        font.setUnderline(style_.Contains(fsUnderline));
        font.setStrikeOut(style_.Contains(fsStrikeOut));
        font.setKerning(false);
        font.setHintingPreference(QFont::PreferFullHinting);
        // No shaping where the script does not need it: ligatures would turn "ff" into one glyph,
        // so printed and searched text would no longer read as typed.
        font.setStyleStrategy(QFont::StyleStrategy(QFont::NoFontMerging | QFont::PreferNoShaping));
        // Built after the last font setting, since the metrics describe the font as it is when
        // passed in.
        cache->metrics.emplace(font);
        // Shared by all fonts, so each build gets the next number and a rebuilt font can be told
        // from the one before it.
        static unsigned serials = 0;
        cache->serial = ++serials;
        cache_ = std::move(cache);
    }
    return *cache_;
}

// ---- TPen

namespace {
// Indexed by TPenMode, so the order must match the enum: pmCopy is 4 and finds R2_COPYPEN, pmXor
// is 14 and finds R2_XORPEN.
constexpr int penModeRop2[] = {R2_BLACK,       R2_WHITE,      R2_NOP,         R2_NOT,
                               R2_COPYPEN,     R2_NOTCOPYPEN, R2_MERGEPENNOT, R2_MASKPENNOT,
                               R2_MERGENOTPEN, R2_MASKNOTPEN, R2_MERGEPEN,    R2_NOTMERGEPEN,
                               R2_MASKPEN,     R2_NOTMASKPEN, R2_XORPEN,      R2_NOTXORPEN};
}

// There is no range check; the mode must be one of the named enumerators.
int PenModeToRop2(TPenMode mode) {
    return penModeRop2[mode];
}

void TPen::Assign(TPersistent* source) {
    if (auto* pen = dynamic_cast<TPen*>(source)) {
        if (pen == this) return;
        color_ = pen->color_;
        width_ = pen->width_;
        style_ = pen->style_;
        mode_ = pen->mode_;
        Changed();
        return;
    }
    TGraphicsObject::Assign(source);
}

void TPen::SetColor(TColor color) {
    if (Store(color_, color)) Changed();
}
void TPen::SetWidth(int width) {
    // Clamped before the comparison, so SetWidth(0) on a pen of width 1 changes nothing and stays
    // silent.
    if (Store(width_, std::max(1, width))) Changed();
}
void TPen::SetStyle(TPenStyle style) {
    if (Store(style_, style)) Changed();
}
void TPen::SetMode(TPenMode mode) {
    if (Store(mode_, mode)) Changed();
}

// ---- TBrush

TBrush::TBrush() = default;
// The handle dies with the brush, so a caller must not keep an HBRUSH longer than the TBrush it
// came from.
TBrush::~TBrush() {
    delete handle_;
}

// The bitmap pointer is shared with the source, and its owner has to keep it alive for both
// brushes. The handle is not copied; Changed marks this brush's own one for renewal.
void TBrush::Assign(TPersistent* source) {
    if (auto* brush = dynamic_cast<TBrush*>(source)) {
        if (brush == this) return;
        color_ = brush->color_;
        style_ = brush->style_;
        bitmap_ = brush->bitmap_;
        Changed();
        return;
    }
    TGraphicsObject::Assign(source);
}

void TBrush::SetColor(TColor color) {
    // Kept in a variable because a clear brush given the colour it already has still changes, from
    // clear to solid. Either way there is one notification.
    bool changed = Store(color_, color);
    if (style_ == bsClear) {
        style_ = bsSolid;
        changed = true;
    }
    if (changed) Changed();
}
void TBrush::SetStyle(TBrushStyle style) {
    if (Store(style_, style)) Changed();
}
void TBrush::SetBitmap(TBitmap* bitmap) {
    // Compared by address, not by content.
    if (Store(bitmap_, bitmap)) Changed();
}

// The object is overwritten in place instead of being replaced, so an HBRUSH handed out earlier
// stays valid and takes on the new colour, style and pattern at the next call.
HBRUSH TBrush::GetHandle() {
    if (!handle_)
        handle_ = new TBrushObject(MakeBrushObject(*this));
    else if (handleStale_)
        *handle_ = MakeBrushObject(*this);
    handleStale_ = false;
    return handle_;
}

void TBrush::Changed() {
    handleStale_ = true; // renewed in place on the next GetHandle
    TGraphicsObject::Changed();
}

// Takes a snapshot of the brush: the pattern is a separate copy of the bitmap's top left corner,
// at most 8 x 8, so a 16 x 5 bitmap gives 8 x 5.
TBrushObject MakeBrushObject(TBrush& brush) {
    TBrushObject object;
    object.color = ColorToRGB(brush.GetColor());
    object.style = brush.GetStyle();
    if (TBitmap* bitmap = brush.GetBitmap(); bitmap && !bitmap->GetEmpty()) {
        object.pattern = QtSupport::BitmapImage(*bitmap).copy(0, 0, std::min(bitmap->GetWidth(), 8),
                                                              std::min(bitmap->GetHeight(), 8));
        object.monochromePattern = bitmap->GetMonochrome();
        // A pattern overrides the brush's own style, even bsClear or a hatch.
        object.style = bsSolid;
    }
    return object;
}
