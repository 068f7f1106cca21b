// The Windows graphics interface the controls paint with, over the layer's canvases: a device context
// is a canvas (HDC is TCanvas*), regions and brushes are handles freed with DeleteObject.
// Raster operations (ROP2 codes, BitBlt codes) are applied per pixel on image-backed canvases.
#pragma once

#include "platform/rtl/Types.h"

#include <string_view>

class TCanvas;
class TBitmap;
struct TRegionObject;
struct TBrushObject;

using HDC = TCanvas*;
using HBITMAP = TBitmap*;
using HRGN = TRegionObject*;
using HBRUSH = TBrushObject*;

// Region kinds answered by the region calls.
enum { RGN_ERROR = 0, NULLREGION = 1, SIMPLEREGION = 2, COMPLEXREGION = 3 };
// CombineRgn modes.
enum { RGN_AND = 1, RGN_OR = 2, RGN_XOR = 3, RGN_DIFF = 4, RGN_COPY = 5 };
// Polygon fill modes.
enum { ALTERNATE = 1, WINDING = 2 };

HRGN CreateRectRgn(int left, int top, int right, int bottom);
HRGN CreateEllipticRgn(int left, int top, int right, int bottom);
HRGN CreatePolygonRgn(const TPoint* points, int count, int fillMode);
HRGN CreatePolyPolygonRgn(const TPoint* points, const int* counts, int polygonCount, int fillMode);
// Stores a op b in destination (which may be a or b); answers the kind of the result.
int CombineRgn(HRGN destination, HRGN a, HRGN b, int mode);
int OffsetRgn(HRGN region, int dx, int dy);
int GetRgnBox(HRGN region, TRect& box);
bool PtInRegion(HRGN region, int x, int y);
bool RectInRegion(HRGN region, const TRect& rect);
bool EqualRgn(HRGN a, HRGN b);
bool DeleteObject(HRGN region);

// Brushes: a solid colour (COLORREF), a system colour's brush (shared, never freed), or a
// pattern (a copy of the bitmap's top-left 8 x 8 pixels; a monochrome pattern paints in the
// context's text and background colours).
HBRUSH CreateSolidBrush(COLORREF color);
HBRUSH GetSysColorBrush(int index);
HBRUSH CreatePatternBrush(HBITMAP bitmap);
bool DeleteObject(HBRUSH brush);
// Puts a brush in place of the canvas's brush for pattern operations (PatBlt, BitBlt); the
// canvas's own brush comes back when it changes. Answers the brush selected before.
HBRUSH SelectObject(HDC dc, HBRUSH brush);

// Bitmaps as handles: an HBITMAP is a TBitmap, freed with DeleteObject. CreateBitmap with one
// bit per pixel makes a monochrome bitmap (bits: rows of 16-bit words, first pixel in the high
// bit, 1 = white); with 32 bits, bits holds B, G, R, unused bytes per pixel. bits may be nullptr.
HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits);
// A bitmap that can be selected into a context like dc (monochrome when dc is).
HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height);
bool DeleteObject(HBITMAP bitmap);
// A memory context: it draws on the bitmap selected into it (at first a 1 x 1 monochrome one).
HDC CreateCompatibleDC(HDC dc);
bool DeleteDC(HDC dc);
// Selects a bitmap into a memory context; answers the one selected before (nullptr for a
// context that is not a memory context).
HBITMAP SelectObject(HDC dc, HBITMAP bitmap);

// Clipping, in logical coordinates of the context. SelectClipRgn copies the region (nullptr
// removes the clip); the others narrow the current clip.
int SelectClipRgn(HDC dc, HRGN region);
int IntersectClipRect(HDC dc, int left, int top, int right, int bottom);
int ExcludeClipRect(HDC dc, int left, int top, int right, int bottom);
int GetClipBox(HDC dc, TRect& box);

// Origins: logical point p is at device pixel p - window origin + viewport origin.
bool SetWindowOrgEx(HDC dc, int x, int y, TPoint* previous);
bool SetViewportOrgEx(HDC dc, int x, int y, TPoint* previous);
bool SetBrushOrgEx(HDC dc, int x, int y, TPoint* previous);

// Saves clip, origins, colours, background mode and drawing mode; RestoreDC(dc, -1) pops the last.
int SaveDC(HDC dc);
bool RestoreDC(HDC dc, int savedIndex);

// Colours and modes of the context (reset from the canvas's Font and Brush when they change).
enum { TRANSPARENT = 1, OPAQUE = 2 };
COLORREF SetTextColor(HDC dc, COLORREF color);
COLORREF GetTextColor(HDC dc);
COLORREF SetBkColor(HDC dc, COLORREF color);
COLORREF GetBkColor(HDC dc);
int SetBkMode(HDC dc, int mode);
int GetBkMode(HDC dc);

// Binary raster operations of pens and brush fills (SetROP2).
enum {
    R2_BLACK = 1,
    R2_NOTMERGEPEN = 2,
    R2_MASKNOTPEN = 3,
    R2_NOTCOPYPEN = 4,
    R2_MASKPENNOT = 5,
    R2_NOT = 6,
    R2_XORPEN = 7,
    R2_NOTMASKPEN = 8,
    R2_MASKPEN = 9,
    R2_NOTXORPEN = 10,
    R2_NOP = 11,
    R2_MERGENOTPEN = 12,
    R2_COPYPEN = 13,
    R2_MERGEPENNOT = 14,
    R2_MERGEPEN = 15,
    R2_WHITE = 16
};
int SetROP2(HDC dc, int mode);
int GetROP2(HDC dc);

// Ternary raster operations (BitBlt, PatBlt): the result bit of pattern P, source S and
// destination D is bit (P << 2 | S << 1 | D) of the code's second byte.
constexpr DWORD SRCCOPY = 0x00CC0020;
constexpr DWORD SRCPAINT = 0x00EE0086;
constexpr DWORD SRCAND = 0x008800C6;
constexpr DWORD SRCINVERT = 0x00660046;
constexpr DWORD SRCERASE = 0x00440328;
constexpr DWORD NOTSRCCOPY = 0x00330008;
constexpr DWORD NOTSRCERASE = 0x001100A6;
constexpr DWORD MERGECOPY = 0x00C000CA;
constexpr DWORD MERGEPAINT = 0x00BB0226;
constexpr DWORD PATCOPY = 0x00F00021;
constexpr DWORD PATPAINT = 0x00FB0A09;
constexpr DWORD PATINVERT = 0x005A0049;
constexpr DWORD DSTINVERT = 0x00550009;
constexpr DWORD BLACKNESS = 0x00000042;
constexpr DWORD WHITENESS = 0x00FF0062;

// Source, destination and pattern (the selected brush) combined per pixel. A monochrome source
// paints its black pixels in the destination's text colour and its white ones in its background
// colour; a colour source copied into a monochrome bitmap turns its background colour white.
bool BitBlt(HDC destination, int x, int y, int width, int height, HDC source, int sourceX, int sourceY,
            DWORD rop);
bool StretchBlt(HDC destination, int x, int y, int width, int height, HDC source, int sourceX, int sourceY,
                int sourceWidth, int sourceHeight, DWORD rop);
bool PatBlt(HDC dc, int x, int y, int width, int height, DWORD rop);

// Moves the pixels of scroll (the whole surface when nullptr) by (dx, dy), changing only pixels
// inside clip (and scroll); the strip left uncovered is given back in update and updateRect.
bool ScrollDC(HDC dc, int dx, int dy, const TRect* scroll, const TRect* clip, HRGN update, TRect* updateRect);

enum {
    HORZRES = 8,
    VERTRES = 10,
    BITSPIXEL = 12,
    PLANES = 14,
    NUMCOLORS = 24,
    RASTERCAPS = 38,
    LOGPIXELSX = 88,
    LOGPIXELSY = 90
};
enum { RC_BITBLT = 1, RC_STRETCHBLT = 0x800 };
// Device facts: the surface's size, 32 bits per pixel (1 when monochrome), 96 pixels per inch.
int GetDeviceCaps(HDC dc, int index);

// Rectangles: FillRect with a brush (pattern copy), FrameRect one pixel wide, InvertRect
// inverts every pixel, DrawFocusRect inverts a dotted frame (drawing it twice removes it).
int FillRect(HDC dc, const TRect& rect, HBRUSH brush);
int FrameRect(HDC dc, const TRect& rect, HBRUSH brush);
bool InvertRect(HDC dc, const TRect& rect);
bool DrawFocusRect(HDC dc, const TRect& rect);

// A line with the canvas's pen and drawing mode from its pen position; the end point is not drawn.
bool LineTo(HDC dc, int x, int y);

// Text with the context's font, text colour and background mode.
struct TTextMetric {
    int tmHeight = 0;
    int tmAscent = 0;
    int tmDescent = 0;
    int tmInternalLeading = 0;
    int tmExternalLeading = 0;
    int tmAveCharWidth = 0;
    int tmMaxCharWidth = 0;
    int tmWeight = 0;
    int tmOverhang = 0;
    BYTE tmItalic = 0;
    BYTE tmUnderlined = 0;
    BYTE tmStruckOut = 0;
    BYTE tmPitchAndFamily = 0;
    BYTE tmCharSet = 0;
};
using TEXTMETRIC = TTextMetric;
bool GetTextMetrics(HDC dc, TTextMetric& metrics);
bool GetTextExtentPoint32(HDC dc, std::string_view text, TSize& size);
bool TextOut(HDC dc, int x, int y, std::string_view text);

enum : UINT {
    DT_TOP = 0x0,
    DT_LEFT = 0x0,
    DT_CENTER = 0x1,
    DT_RIGHT = 0x2,
    DT_VCENTER = 0x4,
    DT_BOTTOM = 0x8,
    DT_WORDBREAK = 0x10,
    DT_SINGLELINE = 0x20,
    DT_EXPANDTABS = 0x40,
    DT_TABSTOP = 0x80,
    DT_NOCLIP = 0x100,
    DT_EXTERNALLEADING = 0x200,
    DT_CALCRECT = 0x400,
    DT_NOPREFIX = 0x800,
    DT_INTERNAL = 0x1000,
    DT_EDITCONTROL = 0x2000,
    DT_PATH_ELLIPSIS = 0x4000,
    DT_END_ELLIPSIS = 0x8000,
    DT_MODIFYSTRING = 0x10000,
    DT_RTLREADING = 0x20000,
    DT_WORD_ELLIPSIS = 0x40000,
    DT_NOFULLWIDTHCHARBREAK = 0x80000,
    DT_HIDEPREFIX = 0x100000,
    DT_PREFIXONLY = 0x200000
};
// Draws (or with DT_CALCRECT measures, widening or narrowing rect to the text) and answers the
// text's height. Lines are broken by one line breaker for measuring and drawing: at CR/LF, and
// with DT_WORDBREAK at blanks where a word would pass the right edge (a word longer than the
// width stays whole unless DT_EDITCONTROL, which breaks it between characters). "&" marks the
// next character as underlined unless DT_NOPREFIX; "&&" is a literal ampersand. DT_END_ELLIPSIS
// ends each line wider than rect with "...".
int DrawText(HDC dc, std::string_view text, TRect& rect, UINT format);

enum : UINT { ETO_OPAQUE = 0x2, ETO_CLIPPED = 0x4 };
// Text at (x, y); ETO_OPAQUE fills rect with the background colour first, ETO_CLIPPED clips to
// rect; dx, when given, holds the advance of each character (one per UTF-8 code point).
bool ExtTextOut(HDC dc, int x, int y, UINT options, const TRect* rect, std::string_view text,
                const int* dx = nullptr);

// DrawEdge edges and border flags.
enum : UINT {
    BDR_RAISEDOUTER = 0x1,
    BDR_SUNKENOUTER = 0x2,
    BDR_RAISEDINNER = 0x4,
    BDR_SUNKENINNER = 0x8,
    BDR_OUTER = 0x3,
    BDR_INNER = 0xC,
    BDR_RAISED = 0x5,
    BDR_SUNKEN = 0xA,
    EDGE_RAISED = BDR_RAISEDOUTER | BDR_RAISEDINNER,
    EDGE_SUNKEN = BDR_SUNKENOUTER | BDR_SUNKENINNER,
    EDGE_ETCHED = BDR_SUNKENOUTER | BDR_RAISEDINNER,
    EDGE_BUMP = BDR_RAISEDOUTER | BDR_SUNKENINNER
};
enum : UINT {
    BF_LEFT = 0x1,
    BF_TOP = 0x2,
    BF_RIGHT = 0x4,
    BF_BOTTOM = 0x8,
    BF_TOPLEFT = BF_TOP | BF_LEFT,
    BF_TOPRIGHT = BF_TOP | BF_RIGHT,
    BF_BOTTOMLEFT = BF_BOTTOM | BF_LEFT,
    BF_BOTTOMRIGHT = BF_BOTTOM | BF_RIGHT,
    BF_RECT = BF_LEFT | BF_TOP | BF_RIGHT | BF_BOTTOM,
    BF_DIAGONAL = 0x10,
    BF_MIDDLE = 0x800,
    BF_SOFT = 0x1000,
    BF_ADJUST = 0x2000,
    BF_FLAT = 0x4000,
    BF_MONO = 0x8000
};
// Draws the edges of rect in the button colours (outer: highlight/dark shadow, inner:
// light/shadow; flat: shadow, mono: window frame); BF_MIDDLE fills the inside with the
// button face (window colour when mono), BF_ADJUST shrinks rect to the inside.
bool DrawEdge(HDC dc, TRect& rect, UINT edge, UINT flags);

enum : UINT { DFC_CAPTION = 1, DFC_MENU = 2, DFC_SCROLL = 3, DFC_BUTTON = 4 };
enum : UINT {
    DFCS_BUTTONCHECK = 0x0,
    DFCS_BUTTONRADIOIMAGE = 0x1,
    DFCS_BUTTONRADIOMASK = 0x2,
    DFCS_BUTTONRADIO = 0x4,
    DFCS_BUTTON3STATE = 0x8,
    DFCS_BUTTONPUSH = 0x10,
    DFCS_SCROLLUP = 0x0,
    DFCS_SCROLLDOWN = 0x1,
    DFCS_SCROLLLEFT = 0x2,
    DFCS_SCROLLRIGHT = 0x3,
    DFCS_SCROLLCOMBOBOX = 0x5,
    DFCS_SCROLLSIZEGRIP = 0x8,
    DFCS_SCROLLSIZEGRIPRIGHT = 0x10,
    DFCS_CAPTIONCLOSE = 0x0,
    DFCS_INACTIVE = 0x100,
    DFCS_PUSHED = 0x200,
    DFCS_CHECKED = 0x400,
    DFCS_ADJUSTRECT = 0x2000,
    DFCS_FLAT = 0x4000,
    DFCS_MONO = 0x8000
};
// Look-alikes of the standard frame controls: push buttons (raised, pushed, flat), check boxes
// (checked, 3-state grey check, inactive), radio buttons, scroll and combo arrows, size grip.
bool DrawFrameControl(HDC dc, TRect& rect, UINT type, UINT state);

// The fixed system metrics of the layer's look (scroll bar sizes, borders, frames, ...).
enum {
    SM_CXSCREEN = 0,
    SM_CYSCREEN = 1,
    SM_CXVSCROLL = 2,
    SM_CYHSCROLL = 3,
    SM_CYCAPTION = 4,
    SM_CXBORDER = 5,
    SM_CYBORDER = 6,
    SM_CXDLGFRAME = 7,
    SM_CYDLGFRAME = 8,
    SM_CYVTHUMB = 9,
    SM_CXHTHUMB = 10,
    SM_CXICON = 11,
    SM_CYICON = 12,
    SM_CXCURSOR = 13,
    SM_CYCURSOR = 14,
    SM_CYMENU = 15,
    SM_CXFULLSCREEN = 16,
    SM_CYFULLSCREEN = 17,
    SM_CYVSCROLL = 20,
    SM_CXHSCROLL = 21,
    SM_CXMIN = 28,
    SM_CYMIN = 29,
    SM_CXSIZE = 30,
    SM_CYSIZE = 31,
    SM_CXFRAME = 32,
    SM_CYFRAME = 33,
    SM_CXDOUBLECLK = 36,
    SM_CYDOUBLECLK = 37,
    SM_CXEDGE = 45,
    SM_CYEDGE = 46,
    SM_CXSMICON = 49,
    SM_CYSMICON = 50,
    SM_CXDRAG = 68,
    SM_CYDRAG = 69,
    // The check box's size (the system's check mark bitmaps), as DrawFrameControl draws it.
    SM_CXMENUCHECK = 71,
    SM_CYMENUCHECK = 72
};
int GetSystemMetrics(int index);
