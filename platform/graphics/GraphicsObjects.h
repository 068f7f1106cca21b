// The drawing tools a canvas holds: TFont, TPen and TBrush. Each tells its owner of changes
// through OnChange; writers store only when the value changes. Their published properties
// (Font: Charset, Color, Height, Name, Pitch, Size, Style; Pen: Color, Mode, Style, Width;
// Brush: Color, Style) are reachable by name, e.g. "Font.Color".
#pragma once

#include "platform/classes/Component.h"
#include "platform/classes/Properties.h"
#include "platform/graphics/Colors.h"
#include "platform/graphics/Gdi.h"
#include "platform/rtl/Sets.h"

#include <memory>
#include <string>

class TBitmap;

class TGraphicsObject : public TPersistent {
    TL_CLASS(TGraphicsObject, TPersistent)
    TNotifyEvent OnChange;

protected:
    virtual void Changed(); // fires OnChange
};

enum TFontStyle { fsBold, fsItalic, fsUnderline, fsStrikeOut };
const TEnumInfo& EnumInfoOf(TFontStyle);
using TFontStyles = TSet<TFontStyle>;
enum TFontPitch { fpDefault, fpVariable, fpFixed };
const TEnumInfo& EnumInfoOf(TFontPitch);
using TFontCharset = BYTE;
constexpr TFontCharset DEFAULT_CHARSET = 1;

struct TFontCache;

// Every family name is drawn with the fixed Liberation Sans (bold and italic faces for the styles),
// so that text measures the same on every machine; Name keeps what was assigned.
class TFont : public TGraphicsObject {
    TL_CLASS(TFont, TGraphicsObject)
    // The default font: "Liberation Sans", 8 points (Height -11), clWindowText, no style.
    TFont();
    ~TFont() override;
    TFont(const TFont&) = delete;
    TFont& operator=(const TFont&) = delete;

    void Assign(TPersistent* source) override;

    const std::string& GetName() const { return name_; }
    void SetName(const std::string& name);
    // Size in points; Height in pixels (negative: character height; positive: cell height).
    int GetSize() const;
    void SetSize(int size);
    int GetHeight() const { return height_; }
    void SetHeight(int height);
    TFontStyles GetStyle() const { return style_; }
    void SetStyle(TFontStyles style);
    TColor GetColor() const { return color_; }
    void SetColor(TColor color);
    TFontPitch GetPitch() const { return pitch_; }
    void SetPitch(TFontPitch pitch);
    TFontCharset GetCharset() const { return charset_; }
    void SetCharset(TFontCharset charset);
    int GetPixelsPerInch() const { return pixelsPerInch_; }
    void SetPixelsPerInch(int pixelsPerInch);

    // The layer's cache of the Qt font (see QtSupport.h); rebuilt after a change.
    TFontCache& Cache() const;

protected:
    void Changed() override;

private:
    std::string name_;
    int height_ = -11;
    TFontStyles style_;
    TColor color_ = clWindowText;
    TFontPitch pitch_ = fpDefault;
    TFontCharset charset_ = DEFAULT_CHARSET;
    int pixelsPerInch_ = 96;
    mutable std::unique_ptr<TFontCache> cache_;
};

enum TPenStyle { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame };
const TEnumInfo& EnumInfoOf(TPenStyle);
enum TPenMode {
    pmBlack,
    pmWhite,
    pmNop,
    pmNot,
    pmCopy,
    pmNotCopy,
    pmMergePenNot,
    pmMaskPenNot,
    pmMergeNotPen,
    pmMaskNotPen,
    pmMerge,
    pmNotMerge,
    pmMask,
    pmNotMask,
    pmXor,
    pmNotXor
};
const TEnumInfo& EnumInfoOf(TPenMode);
// The ROP2 code (R2_...) of a pen mode.
int PenModeToRop2(TPenMode mode);

class TPen : public TGraphicsObject {
    TL_CLASS(TPen, TGraphicsObject)
    TPen() = default;
    void Assign(TPersistent* source) override;

    TColor GetColor() const { return color_; }
    void SetColor(TColor color);
    int GetWidth() const { return width_; }
    void SetWidth(int width); // below 1 counts as 1
    TPenStyle GetStyle() const { return style_; }
    void SetStyle(TPenStyle style);
    TPenMode GetMode() const { return mode_; }
    void SetMode(TPenMode mode);

private:
    TColor color_ = clBlack;
    int width_ = 1;
    TPenStyle style_ = psSolid;
    TPenMode mode_ = pmCopy;
};

enum TBrushStyle {
    bsSolid,
    bsClear,
    bsHorizontal,
    bsVertical,
    bsFDiagonal,
    bsBDiagonal,
    bsCross,
    bsDiagCross
};
const TEnumInfo& EnumInfoOf(TBrushStyle);

// A brush paints its colour, nothing (bsClear), a hatch in its colour over the background
// colour (transparent when the background mode is TRANSPARENT), or an 8 x 8 pattern bitmap
// (a monochrome pattern in the text and background colours). The bitmap is not owned.
class TBrush : public TGraphicsObject {
    TL_CLASS(TBrush, TGraphicsObject)
    TBrush();
    ~TBrush() override;
    TBrush(const TBrush&) = delete;
    TBrush& operator=(const TBrush&) = delete;
    void Assign(TPersistent* source) override;

    TColor GetColor() const { return color_; }
    void SetColor(TColor color); // a bsClear brush becomes solid, as the class library does
    TBrushStyle GetStyle() const { return style_; }
    void SetStyle(TBrushStyle style);
    TBitmap* GetBitmap() const { return bitmap_; }
    void SetBitmap(TBitmap* bitmap);

    // A brush handle for FillRect and friends, owned by this brush and renewed on change.
    HBRUSH GetHandle();

protected:
    void Changed() override;

private:
    TColor color_ = clWhite;
    TBrushStyle style_ = bsSolid;
    TBitmap* bitmap_ = nullptr;
    HBRUSH handle_ = nullptr;
    bool handleStale_ = false;
};
