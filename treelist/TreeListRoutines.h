// The tree-list module's shared routines: its resources (the shared bitmaps and the indicator
// images), its exception, the comparers the control sorts and orders with, text line counting,
// and the painters of headers, indicator cells, cell and preview text, expand buttons, sort marks
// and focus frames, each with the constants it draws with.
#pragma once

#include "platform/classes/Component.h"
#include "platform/graphics/Colors.h"
#include "platform/graphics/Gdi.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Variant.h"

#include <string>

class TBitmap;
class TCanvas;
class TCustomImageList;
class TFont;
class TqmTreeListNode;

// A column's sort direction.
enum TqmTreeListColumnSort { csNone, csDown, csUp };

// A misuse of the tree list's nodes.
TL_EXCEPTION(EInvalidqmTreeListOperation, Exception);

// The texts of the module's string table.
inline constexpr int SInvalidqmTreeListOwner = 38801; // "Invalid Owner TqmTreeListNode"

// Raises EInvalidqmTreeListOperation with message.
[[noreturn]] void RaiseTreeListError(const std::string& message);

// Module initialisation and finalisation: the three shared bitmaps and the indicator images (from
// the bitmap resources "QMGRID_ARROW", "QMGRID_EDIT", "QMGRID_INSERT", "QMGRID_MULTIDOT",
// "QMGRID_MULTIARROW"; EResNotFound when they are not registered). Counted: the first load makes
// them, the last free releases them.
void LoadGridResources();
void FreeGridResources();
// The shared off-screen drawing buffer, grown by its users with EnsureBitmapSize.
TBitmap* GridDrawBitmap();
// The prepared 12 x 12 expand-button bitmaps, plus (collapsed) and minus: raised buttons in the
// button face with the sign in the button-text colour.
TBitmap* ExpandButtonBitmap(bool collapsed);
// Indicator kind k (1-5) draws image k - 1.
TCustomImageList* IndicatorImages();

// Text-drawing flags of the painters.
inline constexpr UINT HeaderCaptionFlags[2] = {DT_END_ELLIPSIS | DT_NOPREFIX | DT_EXPANDTABS | DT_SINGLELINE |
                                                   DT_VCENTER,
                                               DT_NOPREFIX | DT_EXPANDTABS | DT_WORDBREAK};
inline constexpr UINT AlignmentFlags[3] = {DT_LEFT, DT_RIGHT, DT_CENTER}; // by TAlignment
inline constexpr UINT CellTextFlags[2] = {DT_NOPREFIX | DT_EXPANDTABS | DT_SINGLELINE | DT_VCENTER,
                                          DT_NOPREFIX | DT_EXPANDTABS | DT_WORDBREAK};
inline constexpr UINT CellEllipsisFlags[2] = {0, DT_END_ELLIPSIS};
inline constexpr UINT PreviewTextFlags = DT_END_ELLIPSIS | DT_NOPREFIX | DT_EXPANDTABS | DT_WORDBREAK;
inline constexpr UINT MeasureTextFlags = DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX;

// The cursors of a node drag: [several nodes][copy].
inline constexpr int NodeDragCursors[2][2] = {{-12, -1138}, {-16, -1139}};

// Comparers: negative, zero or positive. Three-way, so they order (an address map stays sound).
int CompareNodePointers(const void* a, const void* b);
int CompareIntegers(int a, int b);
// Two columns' sort order numbers.
int CompareColumnSortOrder(int a, int b);

// One sort key of a node: its value and direction, and the next key (nullptr after the last).
struct TqmSortRecord {
    TqmTreeListNode* Node = nullptr;
    Variant Value;
    bool Descending = false;
    const TqmSortRecord* Next = nullptr;
};
// The keys in order: the first differing key decides (negated when descending); 0 when all tie.
int CompareSortKeys(const TqmSortRecord& a, const TqmSortRecord& b);
// The same, comparing string values by the locale (case-sensitive) when ansiSort is set.
int CompareSortKeysAnsi(const TqmSortRecord& a, const TqmSortRecord& b, bool ansiSort);

// Equality after both texts are upper-cased by the locale.
bool InternalCompareString(const std::string& a, const std::string& b);
bool IsRectZeroSize(const TRect& rect);
int MaxInt2(int a, int b);

// Lines of text word-wrapped in width - indent (inset 2 across, 1 down or 2 with flag), in font;
// lineHeight 0 means the height of "Wg". At most maxLines unless it is -1. height receives the
// lines' height + 3.
int CalcTextLineCount(const std::string& text, int width, int lineHeight, int& height, int indent, bool flag,
                      TFont* font, int maxLines);

// Image index (or the bitmap) centred in rect; nothing without a list or with index out of range.
void DrawImageCentered(TCanvas* canvas, const TRect& rect, TCustomImageList* images, int index);
void DrawBitmapCentered(TCanvas* canvas, const TRect& rect, TBitmap* bitmap);
// A 9 x 9 box centred across rect at centreY, with a minus, or a plus when collapsed.
void DrawExpandButton(TCanvas* canvas, const TRect& rect, int centreY, bool collapsed);
// The prepared 12 x 12 plus (collapsed) or minus bitmap centred in rect.
void DrawExpandButtonBitmap(TCanvas* canvas, const TRect& rect, bool collapsed);
// An engraved 8 x 7 triangle centred in rect, pointing up or down.
void DrawSortArrow(HDC dc, const TRect& rect, bool up);

// Header faces by position: 0 a whole button, 1-3 the flat look's joined buttons (see the code).
void DrawHeaderFace(HDC dc, TRect rect, HBRUSH brush, int position, bool down, bool flat);
void DrawHeaderFacePressed(HDC dc, const TRect& rect, HBRUSH brush, int position, bool down, bool flat);
// A header button: face, glyph, sort mark and caption.
void DrawHeaderContent(HDC dc, const TRect& rect, HBRUSH brush, int position, TBitmap* glyph,
                       TqmTreeListColumnSort sorted, TAlignment alignment, bool multiLine, bool down,
                       bool flat, const std::string& caption);
// The same through the shared buffer (with dc's font and text colour), copied to dc.
void DrawHeaderBuffered(HDC dc, const TRect& rect, HBRUSH brush, int position, TBitmap* glyph,
                        TqmTreeListColumnSort sorted, TAlignment alignment, bool multiLine, bool down,
                        bool flat, const std::string& caption);
// An indicator cell: a header face and, for kind 1-5, its image; only clip is copied to dc.
void DrawIndicatorCell(HDC dc, const TRect& rect, const TRect& clip, int kind, bool flat, TBitmap* bitmap,
                       HBRUSH brush);

// A cell's text: filled with brush, inset 2 across and verticalInset down, drawn with flags.
void DrawCellTextDirect(HDC dc, const TRect& rect, HBRUSH brush, UINT flags, int verticalInset,
                        const std::string& text);
// A cell's text on one line straight through dc when opaque or when neither word wrap nor end
// ellipsis is asked (every colour shows exactly on the layer's surfaces); otherwise through
// bitmap when useBitmap, else directly. flag: the text starts 2 pixels down instead of 1.
void DrawCellText(HDC dc, const TRect& rect, HBRUSH brush, bool opaque, bool flag, bool useBitmap,
                  TAlignment alignment, bool wordWrap, bool endEllipsis, const std::string& text,
                  TBitmap* bitmap);

// What a preview paints with.
struct TqmPreviewParams {
    HBRUSH Brush = nullptr;
    TFont* Font = nullptr;
    TColor Color = 0;
    int Indent = 0;
    std::string Text;
};
void DrawPreviewTextDirect(HDC dc, const TRect& rect, const TqmPreviewParams& params);
// Through bitmap when it is given.
void DrawPreviewText(HDC dc, const TRect& rect, const TqmPreviewParams& params, TBitmap* bitmap);

// A focus rectangle in black and white, the context's colours restored afterwards.
void DrawFocusRectBW(HDC dc, const TRect& rect);
// Inverts the one-pixel border of rect, each corner once.
void InvertFrame(HDC dc, const TRect& rect);
