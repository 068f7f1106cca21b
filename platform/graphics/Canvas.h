// TCanvas: the drawing surface of bitmaps and controls, with a font, pen and brush, in the
// class library's vocabulary. A canvas is also the device context (its Handle) for the Windows
// graphics calls of Gdi.h. Drawing follows the graphics interface's pixel rules: right and
// bottom edges are exclusive, lines leave out their end point, shapes are not antialiased.
#pragma once

#include "platform/graphics/GraphicsObjects.h"

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

class TGraphic;
struct TCanvasImpl;

using TCopyMode = DWORD;
constexpr TCopyMode cmBlackness = BLACKNESS;
constexpr TCopyMode cmDstInvert = DSTINVERT;
constexpr TCopyMode cmMergeCopy = MERGECOPY;
constexpr TCopyMode cmMergePaint = MERGEPAINT;
constexpr TCopyMode cmNotSrcCopy = NOTSRCCOPY;
constexpr TCopyMode cmNotSrcErase = NOTSRCERASE;
constexpr TCopyMode cmPatCopy = PATCOPY;
constexpr TCopyMode cmPatInvert = PATINVERT;
constexpr TCopyMode cmPatPaint = PATPAINT;
constexpr TCopyMode cmSrcAnd = SRCAND;
constexpr TCopyMode cmSrcCopy = SRCCOPY;
constexpr TCopyMode cmSrcErase = SRCERASE;
constexpr TCopyMode cmSrcInvert = SRCINVERT;
constexpr TCopyMode cmSrcPaint = SRCPAINT;
constexpr TCopyMode cmWhiteness = WHITENESS;

enum TFillStyle { fsSurface, fsBorder };

class TCanvas : public TPersistent {
    TL_CLASS(TCanvas, TPersistent)
    TCanvas();
    ~TCanvas() override;
    TCanvas(const TCanvas&) = delete;
    TCanvas& operator=(const TCanvas&) = delete;

    TFont* GetFont() const { return font_.get(); }
    void SetFont(TFont* font) { font_->Assign(font); }
    TPen* GetPen() const { return pen_.get(); }
    void SetPen(TPen* pen) { pen_->Assign(pen); }
    TBrush* GetBrush() const { return brush_.get(); }
    void SetBrush(TBrush* brush) { brush_->Assign(brush); }
    TPoint GetPenPos() const;
    void SetPenPos(TPoint position);
    TCopyMode GetCopyMode() const { return copyMode_; }
    void SetCopyMode(TCopyMode mode) { copyMode_ = mode; }
    // The clip box in logical coordinates (the whole surface when nothing clips).
    TRect GetClipRect();
    // The device context of this canvas (the canvas itself), made ready for drawing.
    HDC GetHandle();
    bool HandleAllocated() const;

    // A pixel's colour; outside the surface or the clip it reads as -1 (CLR_INVALID) and
    // writes there are ignored, as the graphics interface does.
    TColor GetPixels(int x, int y);
    void SetPixels(int x, int y, TColor color);

    void MoveTo(int x, int y);
    void LineTo(int x, int y);
    void Polyline(const std::vector<TPoint>& points);
    void Polygon(const std::vector<TPoint>& points);
    void Rectangle(int x1, int y1, int x2, int y2);
    void Rectangle(const TRect& rect) { Rectangle(rect.Left, rect.Top, rect.Right, rect.Bottom); }
    void RoundRect(int x1, int y1, int x2, int y2, int x3, int y3);
    void Ellipse(int x1, int y1, int x2, int y2);
    void Ellipse(const TRect& rect) { Ellipse(rect.Left, rect.Top, rect.Right, rect.Bottom); }
    void FillRect(const TRect& rect);  // with the brush, whatever the pen mode
    void FrameRect(const TRect& rect); // one pixel wide, in the brush
    void DrawFocusRect(const TRect& rect);
    void FloodFill(int x, int y, TColor color, TFillStyle style);

    void TextOut(int x, int y, const std::string& text);
    // Text at (x, y) clipped to rect; the brush (unless clear) fills rect first.
    void TextRect(const TRect& rect, int x, int y, const std::string& text);
    TSize TextExtent(const std::string& text);
    int TextWidth(const std::string& text);
    int TextHeight(const std::string& text);

    void Draw(int x, int y, TGraphic* graphic);
    void StretchDraw(const TRect& rect, TGraphic* graphic);
    // Copies source's rect into rect of this canvas with CopyMode.
    void CopyRect(const TRect& destination, TCanvas* source, const TRect& sourceRect);

    // Lets go of the device resources between uses (kept for callers written that way; nothing to free).
    void Refresh();

    // A recursive lock for drawing from more than one thread.
    void Lock();
    void Unlock();

    TNotifyEvent OnChange;
    TNotifyEvent OnChanging;

protected:
    // Called when drawing needs a target and none is attached; a control's canvas attaches
    // its image here.
    virtual void CreateHandle() {}
    virtual void Changed();  // after drawing; fires OnChange
    virtual void Changing(); // before drawing; fires OnChanging

private:
    friend TCanvasImpl& CanvasImpl(TCanvas& canvas);
    void Begin(); // makes the handle ready and fires Changing
    void End();   // fires Changed

    std::unique_ptr<TFont> font_;
    std::unique_ptr<TPen> pen_;
    std::unique_ptr<TBrush> brush_;
    TCopyMode copyMode_ = cmSrcCopy;
    std::recursive_mutex lock_;
    std::unique_ptr<TCanvasImpl> d;
};

// The layer's own state behind a canvas (CanvasImpl.h); for the graphics implementation.
TCanvasImpl& CanvasImpl(TCanvas& canvas);
