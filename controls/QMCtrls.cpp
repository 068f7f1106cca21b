// The speed button, its glyph and the shared glyph lists. A button paints into an off-screen
// bitmap of its size and copies it in one go; its state images live in the cache's lists, so
// buttons with glyphs of one size share one image list.
#include "controls/QMCtrls.h"

#include "controls/QmUtils.h"
#include "platform/classes/Properties.h"
#include "platform/forms/Forms.h"
#include "platform/forms/Timer.h"
#include "platform/forms/WinApi.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/Gdi.h"
#include "platform/rtl/Strings.h"
#include "platform/stdctrls/Menus.h"

#include <algorithm>
#include <cctype>

const TEnumInfo& EnumInfoOf(TqmDropDownMenuPos) {
    static const TEnumInfo info("TqmDropDownMenuPos", {"dmpBottom", "dmpRight"});
    return info;
}

const TEnumInfo& EnumInfoOf(TButtonStyle) {
    static const TEnumInfo info("TButtonStyle", {"bsAutoDetect", "bsWin31", "bsNew"});
    return info;
}

namespace {

// The setters depend on each other: a new Glyph can recompute the glyph count, so a NumGlyphs
// value has to be applied after it, and Down falls back to false while GroupIndex is 0.
const TPublished<TqmSpeedButton> speedButtonProperties{
    {"Alignment", &TqmSpeedButton::GetAlignment, &TqmSpeedButton::SetAlignment},
    {"AllowAllUp", &TqmSpeedButton::GetAllowAllUp, &TqmSpeedButton::SetAllowAllUp},
    {"AllowTimer", &TqmSpeedButton::GetAllowTimer, &TqmSpeedButton::SetAllowTimer},
    {"GroupIndex", &TqmSpeedButton::GetGroupIndex, &TqmSpeedButton::SetGroupIndex},
    {"Down", &TqmSpeedButton::GetDown, &TqmSpeedButton::SetDown},
    {"DropDownMenu", &TqmSpeedButton::GetDropDownMenu, &TqmSpeedButton::SetDropDownMenu},
    {"MenuPosition", &TqmSpeedButton::GetMenuPosition, &TqmSpeedButton::SetMenuPosition},
    {"Flat", &TqmSpeedButton::GetFlat, &TqmSpeedButton::SetFlat},
    {"Glyph", &TqmSpeedButton::GetGlyph, &TqmSpeedButton::SetGlyph},
    {"GrayedInactive", &TqmSpeedButton::GetGrayedInactive, &TqmSpeedButton::SetGrayedInactive},
    {"InitPause", &TqmSpeedButton::GetInitPause, &TqmSpeedButton::SetInitPause},
    {"Layout", &TqmSpeedButton::GetLayout, &TqmSpeedButton::SetLayout},
    {"Margin", &TqmSpeedButton::GetMargin, &TqmSpeedButton::SetMargin},
    {"MarkDropDown", &TqmSpeedButton::GetMarkDropDown, &TqmSpeedButton::SetMarkDropDown},
    {"ModalResult", &TqmSpeedButton::GetModalResult, &TqmSpeedButton::SetModalResult},
    {"NumGlyphs", &TqmSpeedButton::GetNumGlyphs, &TqmSpeedButton::SetNumGlyphs},
    {"RepeatInterval", &TqmSpeedButton::GetRepeatInterval, &TqmSpeedButton::SetRepeatInterval},
    {"Spacing", &TqmSpeedButton::GetSpacing, &TqmSpeedButton::SetSpacing},
    {"Style", &TqmSpeedButton::GetStyle, &TqmSpeedButton::SetStyle},
    {"Transparent", &TqmSpeedButton::GetTransparent, &TqmSpeedButton::SetTransparent},
    {"WordWrap", &TqmSpeedButton::GetWordWrap, &TqmSpeedButton::SetWordWrap},
    {"Action", &TqmSpeedButton::GetAction, &TqmSpeedButton::SetAction},
};

TGlyphCache* glyphCache = nullptr;

// Creates the cache on demand. The last glyph to give its images back deletes it, so callers ask
// again each time and don't keep the pointer.
TGlyphCache* NeedGlyphCache() {
    if (!glyphCache) glyphCache = new TGlyphCache;
    return glyphCache;
}

// A mask for the image list: white where image shows transparentColor.
std::unique_ptr<TBitmap> MaskOf(TBitmap* image, TColor transparentColor) {
    auto mask = std::make_unique<TBitmap>();
    mask->SetMonochrome(true);
    mask->SetSize(image->GetWidth(), image->GetHeight());
    // ColorToRGB turns a system colour such as clBtnFace into its current RGB value, and the low
    // 24 bits are compared so that flag bits in the top byte can't spoil a match.
    const TColor transparent = ColorToRGB(transparentColor) & 0xFFFFFF;
    TCanvas* source = image->GetCanvas();
    TCanvas* target = mask->GetCanvas();
    for (int y = 0; y < image->GetHeight(); ++y)
        for (int x = 0; x < image->GetWidth(); ++x)
            target->SetPixels(x, y, (source->GetPixels(x, y) & 0xFFFFFF) == transparent ? clWhite : clBlack);
    return mask;
}

// The class library's checker of button face and highlight, for exclusive buttons.
TBitmap* CheckerPattern() {
    // Built on the first call and kept for the life of the program. Every exclusive button borrows
    // this same bitmap for its brush, so a caller must not free it.
    static TBitmap* pattern = [] {
        auto* bitmap = new TBitmap;
        bitmap->SetSize(8, 8);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                bitmap->GetCanvas()->SetPixels(x, y, (x + y) % 2 == 0 ? clBtnFace : clBtnHighlight);
        return bitmap;
    }();
    return pattern;
}

UINT AlignmentFlag(TAlignment alignment) {
    switch (alignment) {
    case taLeftJustify:
        return DT_LEFT;
    case taRightJustify:
        return DT_RIGHT;
    default:
        return DT_CENTER;
    }
}

} // namespace

// Unlike NeedGlyphCache this creates nothing, so the result is nullptr while no cache exists.
TGlyphCache* GetGlyphCache() {
    return glyphCache;
}

// ---------------------------------------------------------------------------------------------
// Glyph lists and the cache

TGlyphList::TGlyphList(int width, int height) : TCustomImageList(width, height, nullptr) {}

// Reuses the first freed slot before the list grows. With used_ at {true, false, true} the result
// is 1; with {true, true} a blank image is added, used_ grows to three entries and the result is
// 2. The index is worked out before the resize because that invalidates the iterator.
int TGlyphList::TakeIndex() {
    auto free = std::find(used_.begin(), used_.end(), false);
    const int index = static_cast<int>(free - used_.begin());
    if (free == used_.end()) {
        // The blank picture only reserves the slot at the list's own size; StoreImage replaces it
        // with the real image and mask.
        TBitmap empty;
        empty.SetSize(GetWidth(), GetHeight());
        Add(&empty, nullptr);
        used_.resize(static_cast<std::size_t>(GetCount()), false);
    }
    used_[static_cast<std::size_t>(index)] = true;
    return index;
}

int TGlyphList::StoreImage(TBitmap* image, TColor transparentColor) {
    const int index = TakeIndex();
    std::unique_ptr<TBitmap> mask = MaskOf(image, transparentColor);
    Replace(index, image, mask.get());
    // ReturnList deletes a list whose count is 0, so each stored image must be counted here and
    // given back once through FreeIndex.
    ++usedCount_;
    return index;
}

void TGlyphList::FreeIndex(int index) {
    // An index out of range or already free is ignored, so a repeated call can't lower the count
    // twice.
    if (index < 0 || index >= static_cast<int>(used_.size()) || !used_[static_cast<std::size_t>(index)])
        return;
    used_[static_cast<std::size_t>(index)] = false;
    --usedCount_;
}

TGlyphCache::~TGlyphCache() {
    for (TGlyphList* list : lists_)
        list->Free();
}

TGlyphList* TGlyphCache::ListFor(int width, int height) {
    // Sizes must match exactly, since one list holds images of one size. The search runs from the
    // newest list to the oldest.
    for (auto list = lists_.rbegin(); list != lists_.rend(); ++list)
        if ((*list)->GetWidth() == width && (*list)->GetHeight() == height) return *list;
    lists_.push_back(new TGlyphList(width, height));
    return lists_.back();
}

void TGlyphCache::ReturnList(TGlyphList* list) {
    // A list that still holds another button's images stays. Once the last user has freed its
    // indexes the list is deleted, so the caller must drop its pointer after this call.
    if (!list || list->GetUsedCount() != 0) return;
    std::erase(lists_, list);
    list->Free();
}

// ---------------------------------------------------------------------------------------------
// The button glyph

TqmButtonGlyph::TqmButtonGlyph() : glyph_(std::make_unique<TBitmap>()) {
    NeedGlyphCache();
    // Edits made directly to the bitmap arrive here too, so the state images are dropped however
    // the picture was changed.
    glyph_->OnChange = [this](TObject*) { SourceChanged(); };
}

TqmButtonGlyph::~TqmButtonGlyph() {
    // Disconnected first, so that nothing done to the bitmap during teardown can call back into
    // this object.
    glyph_->OnChange = nullptr;
    FreeStateImages();
    // The images go back before this test, as their list may have been the last one. Another glyph
    // that is still alive but holds no images gets a fresh cache from NeedGlyphCache when it next
    // builds one.
    if (glyphCache && glyphCache->Empty()) {
        glyphCache->Free();
        glyphCache = nullptr;
    }
}

void TqmButtonGlyph::Changed() {
    if (OnChange) OnChange();
}

// nullptr clears the picture. The glyph count and transparent colour are not set here; they follow
// from the bitmap's change event through SourceChanged.
void TqmButtonGlyph::SetGlyph(TBitmap* value) {
    FreeStateImages();
    if (value)
        glyph_->Assign(value);
    else
        glyph_->SetSize(0, 0);
}

void TqmButtonGlyph::SourceChanged() {
    FreeStateImages();
    if (glyph_->GetHeight() > 0) {
        transparentColor_ = glyph_->GetTransparentColor() & ~0x02000000;
        // The count is guessed from square glyphs side by side: 32 by 16 gives 2 and 16 by 16
        // gives 1. More than MaxNumGlyphs is taken as a single wide picture, and a width that is
        // no multiple of the height leaves the count as it was.
        if (glyph_->GetWidth() % glyph_->GetHeight() == 0) {
            const int count = glyph_->GetWidth() / glyph_->GetHeight();
            numGlyphs_ = count > MaxNumGlyphs ? 1 : std::max(count, 1);
        }
    }
    Changed();
}

void TqmButtonGlyph::SetNumGlyphs(int value) {
    value = std::clamp(value, 1, MaxNumGlyphs);
    if (value == numGlyphs_) return;
    // The slice width depends on the count, so images cut with the old count, and the list chosen
    // for their size, have to go before the new value is set.
    FreeStateImages();
    numGlyphs_ = value;
    Changed();
}

void TqmButtonGlyph::SetAlignment(TAlignment value) {
    if (value == alignment_) return;
    alignment_ = value;
    Changed();
}

void TqmButtonGlyph::SetWordWrap(bool value) {
    if (value == wordWrap_) return;
    wordWrap_ = value;
    Changed();
}

// Gives this glyph's slots back, then offers the list to the cache. The order matters: ReturnList
// keeps a list whose slots are still counted as used. Clearing list_ also lets the next StateImage
// choose a list for a new size.
void TqmButtonGlyph::FreeStateImages() {
    for (int& index : indexes_) {
        if (index >= 0 && list_) list_->FreeIndex(index);
        index = -1;
    }
    if (list_ && glyphCache) glyphCache->ReturnList(list_);
    list_ = nullptr;
}

TColor TqmButtonGlyph::GrayOf(TColor color) const {
    const COLORREF rgb = ColorToRGB(color) & 0xFFFFFF;
    // The transparent colour has to survive unchanged, because the mask is made from the greyed
    // picture by looking for it. Button face is kept as well, so it goes on matching the button's
    // surface.
    if (rgb == (ColorToRGB(transparentColor_) & 0xFFFFFF) || rgb == (ColorToRGB(clBtnFace) & 0xFFFFFF))
        return color;
    // The weights add up to 256, so the shift by 8 brings the sum back to 0..255: white stays 255,
    // and pure red becomes 255 * 77 >> 8 = 76.
    const int level = (GetRValue(rgb) * 77 + GetGValue(rgb) * 150 + GetBValue(rgb) * 29) >> 8;
    const BYTE grey = static_cast<BYTE>(level);
    return static_cast<TColor>(RGB(grey, grey, grey));
}

// Returns the list index of the picture for a state, building it on first use and remembering it
// in indexes_ until FreeStateImages. The result is -1 when there is no picture. A pressed button
// without a slice of its own shares the image of bsUp.
int TqmButtonGlyph::StateImage(TqmButtonState state) {
    if (state == bsDown && numGlyphs_ < 3) state = bsUp;
    int& index = indexes_[state];
    if (index >= 0) return index;
    if (glyph_->GetEmpty() || glyph_->GetWidth() == 0 || glyph_->GetHeight() == 0) return -1;
    const int width = glyph_->GetWidth() / numGlyphs_;
    const int height = glyph_->GetHeight();
    // One list serves all the states of this glyph, since its slices have one size; whatever
    // changes that size goes through FreeStateImages first.
    if (!list_) list_ = NeedGlyphCache()->ListFor(width, height);
    TBitmap slice;
    slice.SetSize(width, height);
    // The state's number picks the slice, and a state beyond the count uses the first. In a 64 by
    // 16 bitmap with 4 glyphs, slice 3 is copied from x = 48.
    const int source = state < numGlyphs_ ? state : 0;
    slice.GetCanvas()->CopyRect(Rect(0, 0, width, height), glyph_->GetCanvas(),
                                Bounds(source * width, 0, width, height));
    if (state == bsDisabled && numGlyphs_ < 2) {
        // Without a slice for it, the disabled look is derived from the first one. That picture is
        // masked by button face, not by the glyph's own transparent colour.
        std::unique_ptr<TBitmap> disabled(CreateDisabledGlyph(&slice, transparentColor_));
        index = list_->StoreImage(disabled.get(), clBtnFace);
    } else if (state == bsInactive && numGlyphs_ < 5) {
        // Without a fifth slice the inactive look is a grey copy of the first. Only the local
        // slice is recoloured; the source bitmap stays as it is.
        TCanvas* canvas = slice.GetCanvas();
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                canvas->SetPixels(x, y, GrayOf(canvas->GetPixels(x, y)));
        index = list_->StoreImage(&slice, transparentColor_);
    } else {
        index = list_->StoreImage(&slice, transparentColor_);
    }
    glyph_->Dormant();
    return index;
}

// Shortens each line on its own to the width and joins them again with CR LF. No break is added
// while the result is still empty, so leading blank lines disappear, and TrimRight removes the
// trailing ones.
std::string TqmButtonGlyph::ShortenCaption(TCanvas* canvas, const std::string& caption, int width) const {
    std::string result;
    std::size_t start = 0;
    // The test is <= so that the text after the last break, even an empty one, gets its pass. For
    // "Open\nfile" start goes 0, 5, 10 and the loop ends, as the size is 9.
    while (start <= caption.size()) {
        std::size_t end = caption.find('\n', start);
        if (end == std::string::npos) end = caption.size();
        std::string line = caption.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!result.empty()) result += "\r\n";
        result += ShortenTextToWidth(line, canvas, width);
        start = end + 1;
    }
    result = TrimRight(result);
    if (result.size() > 255) result.resize(255);
    return result;
}

// Works out positions only and paints nothing. A margin or spacing of -1 means "choose it here";
// other values are used as given. Along the layout direction the two are shared out, across it
// both parts are centred, and the client's origin is added at the very end.
TButtonContentLayout TqmButtonGlyph::PlaceGlyphAndCaption(TCanvas* canvas, const TRect& client,
                                                          const std::string& caption, TButtonLayout layout,
                                                          int margin, int spacing, bool withMark) {
    TButtonContentLayout result;
    const int width = client.Width();
    const int height = client.Height();
    const bool hasGlyph = !glyph_->GetEmpty() && glyph_->GetWidth() > 0 && glyph_->GetHeight() > 0;
    int glyphWidth = hasGlyph ? glyph_->GetWidth() / numGlyphs_ : 0;
    int glyphHeight = hasGlyph ? glyph_->GetHeight() : 0;
    const bool horizontal = layout == blGlyphLeft || layout == blGlyphRight;

    // 1. The caption's room.
    TRect room;
    if (horizontal) {
        // With a width of 100, a glyph of 16, margin 4, spacing 4 and a mark, the caption gets 100
        // - 16 - 4 - 4 - 9 = 67 pixels.
        room.Right = width - glyphWidth - (margin != -1 ? margin : 0) - (spacing != -1 ? spacing : 0) -
                     (withMark ? 9 : 0);
        room.Bottom = height;
    } else {
        room.Right = width;
        room.Bottom = height - glyphHeight - (margin != -1 ? margin : 0) - (spacing != -1 ? spacing : 0);
    }
    // A button smaller than its glyph and margins would give negative room, which the shortening
    // and measuring below must not receive.
    room.Right = std::max(room.Right, 0);
    room.Bottom = std::max(room.Bottom, 0);

    // 2. The caption and its size.
    result.Caption = wordWrap_ ? caption : ShortenCaption(canvas, caption, room.Right);
    int textWidth = 0, textHeight = 0;
    if (!result.Caption.empty()) {
        TRect measured = Rect(0, 0, room.Right, 0);
        DrawText(canvas->GetHandle(), result.Caption, measured,
                 DT_CALCRECT | (wordWrap_ ? UINT(DT_WORDBREAK) : 0u) | DT_VCENTER |
                     AlignmentFlag(alignment_));
        textWidth = std::min(measured.Width(), room.Right);
        textHeight = std::min(measured.Height(), room.Bottom);
    }
    // Kept before the mark widens textWidth, so that TextBounds covers the caption alone and
    // PaintMenuMark can start from its right edge.
    const int shownTextWidth = textWidth;

    // 3. Room for the mark.
    if (withMark) {
        // The mark counts as part of whatever it follows: the caption, or the glyph when that is
        // not on the left. Centring then treats the pair as one block.
        if (!hasGlyph || layout == blGlyphLeft)
            textWidth += 9;
        else
            glyphWidth += 6;
    }

    // 4. Centred across the layout direction.
    TPoint glyphPos, textPos;
    if (horizontal) {
        glyphPos.Y = height / 2 - glyphHeight / 2;
        textPos.Y = height / 2 - textHeight / 2;
    } else {
        glyphPos.X = width / 2 - glyphWidth / 2;
        textPos.X = width / 2 - textWidth / 2;
    }

    // 5. and 6. Margin and spacing along it.
    if (textWidth == 0 || glyphWidth == 0) spacing = 0;
    const int size = horizontal ? width : height;
    const int glyphAlong = horizontal ? glyphWidth : glyphHeight;
    const int textAlong = horizontal ? textWidth : textHeight;
    if (margin == -1 && spacing == -1) {
        // Three equal gaps: with size 100, glyph 16 and text 40 each is (100 - 56) / 3 = 14, so
        // with the glyph on the left it starts at 14 and the text at 44.
        spacing = (size - (glyphAlong + textAlong)) / 3;
        margin = spacing;
    } else if (margin == -1) {
        // Centres the whole block. In a 25 pixel button a lone 16 pixel glyph gets 12 - 8 = 4.
        margin = size / 2 - (spacing + glyphAlong + textAlong) / 2;
    } else if (spacing == -1) {
        // Centres the text in what is left beside the glyph. With size 100, margin 4, glyph 16 and
        // text 40 the spacing is 80 / 2 - 20 = 20.
        spacing = (size - margin - glyphAlong) / 2 - textAlong / 2;
    }

    // 7. Placed.
    switch (layout) {
    case blGlyphLeft:
        glyphPos.X = margin;
        textPos.X = glyphPos.X + glyphAlong + spacing;
        break;
    case blGlyphRight:
        glyphPos.X = width - margin - glyphAlong;
        textPos.X = glyphPos.X - spacing - textAlong;
        break;
    case blGlyphTop:
        glyphPos.Y = margin;
        textPos.Y = glyphPos.Y + glyphAlong + spacing;
        break;
    case blGlyphBottom:
        glyphPos.Y = height - margin - glyphAlong;
        textPos.Y = glyphPos.Y - spacing - textAlong;
        break;
    }
    result.GlyphPos = Point(glyphPos.X + client.Left, glyphPos.Y + client.Top);
    result.TextBounds = Bounds(textPos.X + client.Left, textPos.Y + client.Top, shownTextWidth, textHeight);
    return result;
}

void TqmButtonGlyph::PaintCaption(TCanvas* canvas, const std::string& caption, TRect bounds,
                                  TqmButtonState state) const {
    if (caption.empty()) return;
    // A clear brush keeps the text from filling its background, which would wipe out the face and,
    // when disabled, the highlight copy under the second pass.
    canvas->GetBrush()->SetStyle(bsClear);
    const UINT flags = (wordWrap_ ? UINT(DT_WORDBREAK) : 0u) | DT_VCENTER | AlignmentFlag(alignment_);
    if (state == bsDisabled) {
        // The disabled look is an engraving: a light copy one pixel down and right, then the
        // shadow-coloured text over it. Drawn the other way round, the light copy would cover the
        // text.
        TRect shifted = bounds;
        OffsetRect(shifted, 1, 1);
        canvas->GetFont()->SetColor(clBtnHighlight);
        DrawText(canvas->GetHandle(), caption, shifted, flags);
        canvas->GetFont()->SetColor(clBtnShadow);
    }
    DrawText(canvas->GetHandle(), caption, bounds, flags);
}

// Draws a one-pixel frame and shrinks rect by it, so calls can be stacked from the outside in.
// LineTo leaves out its end point, hence the last stop at Left - 1. The top right and bottom left
// corners end up in the second colour. A rect of 0..25 is drawn at 0 and 24 and becomes 1..24.
void FrameEdge(TCanvas* canvas, TRect& rect, TColor topLeft, TColor bottomRight) {
    canvas->GetPen()->SetColor(topLeft);
    canvas->MoveTo(rect.Left, rect.Bottom - 1);
    canvas->LineTo(rect.Left, rect.Top);
    canvas->LineTo(rect.Right - 1, rect.Top);
    canvas->GetPen()->SetColor(bottomRight);
    canvas->LineTo(rect.Right - 1, rect.Bottom - 1);
    canvas->LineTo(rect.Left - 1, rect.Bottom - 1);
    InflateRect(rect, -1, -1);
}

void PaintMarkShape(TCanvas* canvas, int x, int y, bool enabled) {
    // A triangle pointing down, in rows of 7, 5, 3 and 1 pixels, the first at top - 1. With left =
    // 10 it runs from 10..16 to the single pixel 13.
    auto shape = [canvas](int left, int top, TColor color) {
        for (int row = 0; row < 4; ++row)
            for (int column = left + row; column <= left + 6 - row; ++column)
                canvas->SetPixels(column, top - 1 + row, color);
    };
    if (enabled) {
        shape(x, y, clBtnText);
    } else {
        shape(x + 1, y + 1, clBtnHighlight);
        shape(x, y, clBtnShadow);
    }
}

void TqmButtonGlyph::PaintMenuMark(TCanvas* canvas, const TButtonContentLayout& layout, const TRect& client,
                                   TButtonLayout buttonLayout, TqmButtonState state) {
    const bool hasGlyph = !glyph_->GetEmpty() && glyph_->GetWidth() > 0;
    int x, y;
    // Must make the same choice as step 3 of PlaceGlyphAndCaption, which reserved the room: after
    // the glyph if there is one and it is not on the left, otherwise after the caption.
    if (buttonLayout != blGlyphLeft && hasGlyph) {
        x = layout.GlyphPos.X + glyph_->GetWidth() / numGlyphs_ + 1;
        y = layout.GlyphPos.Y + glyph_->GetHeight() / 2;
    } else {
        x = layout.Caption.empty() ? (client.Left + client.Right - 7) / 2 : layout.TextBounds.Right + 3;
        y = layout.TextBounds.Top + layout.TextBounds.Height() / 2;
    }
    PaintMarkShape(canvas, x, y, state != bsDisabled);
}

TRect TqmButtonGlyph::PaintButtonContent(TCanvas* canvas, const TRect& client, const std::string& caption,
                                         TButtonLayout layout, int margin, int spacing, TqmButtonState state,
                                         bool withMark) {
    const TButtonContentLayout placed =
        PlaceGlyphAndCaption(canvas, client, caption, layout, margin, spacing, withMark);
    // StateImage may be what creates list_, so the list is looked at only after this call. An
    // index of -1 means there is no picture, and the caption is still painted.
    const int index = StateImage(state);
    if (index >= 0 && list_) list_->Draw(canvas, placed.GlyphPos.X, placed.GlyphPos.Y, index);
    PaintCaption(canvas, placed.Caption, placed.TextBounds, state);
    if (withMark) PaintMenuMark(canvas, placed, client, layout, state);
    return placed.TextBounds;
}

// Paints the frame and leaves in rect what is inside it. bsAutoDetect is drawn like bsNew. Flat
// buttons get a single line where the others get two.
void PaintButtonEdges(TCanvas* canvas, TRect& rect, bool pressed, TButtonStyle style, bool flat) {
    const bool newLook = style == bsNew || style == bsAutoDetect;
    if (pressed) {
        if (newLook) {
            FrameEdge(canvas, rect, clWindowFrame, clBtnHighlight);
            if (!flat) FrameEdge(canvas, rect, clBtnShadow, clBtnFace);
        } else if (!flat) {
            FrameEdge(canvas, rect, clWindowFrame, clWindowFrame);
            // A shadow along the left and top only. It does not shrink rect, so the content area
            // begins on these lines.
            canvas->GetPen()->SetColor(clBtnShadow);
            canvas->MoveTo(rect.Left, rect.Bottom - 1);
            canvas->LineTo(rect.Left, rect.Top);
            canvas->LineTo(rect.Right, rect.Top);
        } else {
            FrameEdge(canvas, rect, clWindowFrame, clBtnHighlight);
        }
        return;
    }
    if (newLook && !flat) {
        FrameEdge(canvas, rect, clBtnHighlight, clWindowFrame);
        FrameEdge(canvas, rect, clBtnFace, clBtnShadow);
    } else if (newLook) {
        FrameEdge(canvas, rect, clBtnHighlight, clBtnShadow);
    } else if (!flat) {
        FrameEdge(canvas, rect, clWindowFrame, clWindowFrame);
        FrameEdge(canvas, rect, clBtnHighlight, clBtnShadow);
    } else {
        FrameEdge(canvas, rect, clBtnHighlight, clWindowFrame);
    }
}

// ---------------------------------------------------------------------------------------------
// The speed button

TqmSpeedButton::TqmSpeedButton(TComponent* owner)
    : TGraphicControl(owner), glyph_(std::make_unique<TqmButtonGlyph>()),
      offscreen_(std::make_unique<TBitmap>()), action_(this, [this](TControlActionLink& link) {
          // A button outside a group can't stay down, so the action's checked state matters only
          // to grouped ones.
          link.CheckedSink = [this](bool checked) {
              if (groupIndex_ != 0) SetDown(checked);
          };
          link.ImageIndexSink = [this](int index) { TakeActionImage(index); };
      }) {
    SetBounds(0, 0, 25, 25);
    SetControlStyle(TControlStyle{csCaptureMouse, csOpaque, csDoubleClicks, csReplicatable});
    SetParentShowHint(false);
    SetShowHint(true);
    glyph_->OnChange = [this] { Invalidate(); };
}

TqmSpeedButton::~TqmSpeedButton() {
    // The callback captures this button, so it is cut before the members are destroyed.
    glyph_->OnChange = nullptr;
}

TAlignment TqmSpeedButton::GetAlignment() const {
    return glyph_->GetAlignment();
}

void TqmSpeedButton::SetAlignment(TAlignment value) {
    glyph_->SetAlignment(value);
}

bool TqmSpeedButton::GetWordWrap() const {
    return glyph_->GetWordWrap();
}

void TqmSpeedButton::SetWordWrap(bool value) {
    glyph_->SetWordWrap(value);
}

TBitmap* TqmSpeedButton::GetGlyph() const {
    return glyph_->GetGlyph();
}

void TqmSpeedButton::SetGlyph(TBitmap* value) {
    glyph_->SetGlyph(value);
    Invalidate();
}

TqmNumGlyphs TqmSpeedButton::GetNumGlyphs() const {
    return glyph_->GetNumGlyphs();
}

void TqmSpeedButton::SetNumGlyphs(TqmNumGlyphs value) {
    glyph_->SetNumGlyphs(value);
}

// The group shares this setting: ReleaseGroup announces it and the other buttons copy it from the
// sender.
void TqmSpeedButton::SetAllowAllUp(bool value) {
    if (value == allowAllUp_) return;
    allowAllUp_ = value;
    ReleaseGroup();
}

void TqmSpeedButton::SetAllowTimer(bool value) {
    allowTimer_ = value;
    if (!value && repeatTimer_) {
        repeatTimer_->Free();
        repeatTimer_ = nullptr;
    }
}

void TqmSpeedButton::SetGroupIndex(int value) {
    if (value == groupIndex_) return;
    groupIndex_ = value;
    // A button that joins a group while down lifts the one that was down there, and passes on its
    // own AllowAllUp.
    ReleaseGroup();
}

// Outside a group the value is forced to false. A button that is down in a group without
// AllowAllUp refuses to change, so there it comes up only when another one goes down and the group
// message clears its fields directly.
void TqmSpeedButton::SetDown(bool value) {
    if (groupIndex_ == 0) value = false;
    if (value == down_) return;
    if (down_ && !allowAllUp_) return;
    down_ = value;
    state_ = value ? bsExclusive : bsUp;
    Invalidate();
    // Comes last because the receivers read this button's down_ while the message is being
    // handled.
    if (value) ReleaseGroup();
}

void TqmSpeedButton::ReleaseGroup() {
    if (groupIndex_ == 0 || !GetParent()) return;
    // Every control of the parent is asked, this button included; the receiver sorts out itself
    // and foreign groups. Perform returns after the handling, so the pointer in LParam needs to be
    // valid only during the call.
    TWinControl* parent = GetParent();
    for (int i = 0; i < parent->GetControlCount(); ++i)
        parent->GetControls(i)->Perform(CM_BUTTONPRESSED, static_cast<WPARAM>(groupIndex_),
                                        reinterpret_cast<LPARAM>(this));
}

void TqmSpeedButton::SetDropDownMenu(TPopupMenu* value) {
    if (value == dropDownMenu_) return;
    // The old menu's notification is withdrawn and the new one's requested, so that Notification
    // can clear the pointer if the menu is destroyed before the button.
    if (dropDownMenu_) dropDownMenu_->RemoveFreeNotification(this);
    dropDownMenu_ = value;
    if (value) value->FreeNotification(this);
    if (markDropDown_) Invalidate();
}

void TqmSpeedButton::SetFlat(bool value) {
    if (value == flat_) return;
    flat_ = value;
    Invalidate();
}

void TqmSpeedButton::SetGrayedInactive(bool value) {
    if (value == grayedInactive_) return;
    grayedInactive_ = value;
    Invalidate();
}

void TqmSpeedButton::SetLayout(TButtonLayout value) {
    if (value == layout_) return;
    layout_ = value;
    Invalidate();
}

void TqmSpeedButton::SetMargin(int value) {
    if (value == margin_ || value < -1) return;
    margin_ = value;
    Invalidate();
}

void TqmSpeedButton::SetMarkDropDown(bool value) {
    if (value == markDropDown_) return;
    markDropDown_ = value;
    Invalidate();
}

void TqmSpeedButton::SetSpacing(int value) {
    if (value == spacing_) return;
    spacing_ = value;
    Invalidate();
}

void TqmSpeedButton::SetStyle(TButtonStyle value) {
    if (value == style_) return;
    style_ = value;
    Invalidate();
}

void TqmSpeedButton::SetTransparent(bool value) {
    if (value == transparent_) return;
    transparent_ = value;
    Invalidate();
}

void TqmSpeedButton::Notification(TComponent* component, TOperation operation) {
    TGraphicControl::Notification(component, operation);
    if (operation != opRemove) return;
    action_.Removed(component);
    if (component == dropDownMenu_) dropDownMenu_ = nullptr;
}

// Builds the image the button is likely to show next, ahead of the paint. Calling it again costs
// little, as StateImage returns the stored index.
void TqmSpeedButton::BuildCurrentImage() {
    glyph_->StateImage(!GetEnabled() ? bsDisabled : flat_ ? bsInactive : bsUp);
}

void TqmSpeedButton::Loaded() {
    TGraphicControl::Loaded();
    BuildCurrentImage();
}

void TqmSpeedButton::EnabledChanged() {
    TGraphicControl::EnabledChanged();
    BuildCurrentImage();
    RefreshHover();
    Invalidate();
}

// Copies the action's picture from its image list, but only while the button has no glyph, so one
// set on the button itself is not overwritten. An index outside the list is ignored.
void TqmSpeedButton::TakeActionImage(int index) {
    auto* action = dynamic_cast<TContainedAction*>(GetAction());
    TCustomImageList* images =
        action && action->GetActionList() ? action->GetActionList()->GetImages() : nullptr;
    if (!images || !glyph_->GetGlyph()->GetEmpty() || index < 0 || index >= images->GetCount()) return;
    TBitmap image;
    image.SetSize(images->GetWidth(), images->GetHeight());
    // The image is drawn over a fuchsia ground that is then declared transparent, so the parts the
    // list leaves undrawn stay see-through in the glyph.
    image.GetCanvas()->GetBrush()->SetColor(clFuchsia);
    image.GetCanvas()->FillRect(Rect(0, 0, image.GetWidth(), image.GetHeight()));
    images->Draw(image.GetCanvas(), 0, 0, index);
    image.SetTransparentColor(clFuchsia);
    SetGlyph(&image);
}

void TqmSpeedButton::Click() {
    // Set before the action or the click handler runs, so either of them can still change the
    // form's result.
    if (TCustomForm* form = GetParentForm(this)) form->SetModalResult(modalResult_);
    if (action_.Execute()) return;
    TGraphicControl::Click();
}

bool TqmSpeedButton::Inside(int x, int y) const {
    return x >= 0 && x < GetClientWidth() && y >= 0 && y <= GetClientHeight();
}

// The point is in the button's own coordinates. For a 25 by 25 button and dmpBottom, paLeft gives
// (-1, 25) and paRight gives (26, 25). paCenter goes below the middle whatever the menu position.
TPoint TqmSpeedButton::MenuPoint() const {
    if (!dropDownMenu_) return Point(0, 0);
    const int width = GetWidth(), height = GetHeight();
    const TPopupAlignment alignment = dropDownMenu_->GetAlignment();
    if (alignment == paCenter) return Point(width / 2, height);
    if (menuPosition_ == dmpBottom) return alignment == paLeft ? Point(-1, height) : Point(width + 1, height);
    return alignment == paLeft ? Point(width, -1) : Point(-1, -1);
}

// Returns true if a menu was shown, which MouseDown uses to end the press at once. forced passes
// over the menu's AutoPopup setting, but not a missing menu or design mode.
bool TqmSpeedButton::PopDropDownMenu(const TPoint& point, bool forced) {
    if (GetComponentState().Contains(csDesigning) || !dropDownMenu_) return false;
    if (!forced && !dropDownMenu_->GetAutoPopup()) return false;
    if (TCustomForm* form = GetParentForm(this); form && form->GetActiveControl())
        form->GetActiveControl()->Perform(CM_CANCELMODE, 0, reinterpret_cast<LPARAM>(this));
    dropDownMenu_->SetPopupComponent(this);
    const TPoint screen = ClientToScreen(point);
    dropDownMenu_->Popup(screen.X, screen.Y);
    return true;
}

void TqmSpeedButton::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    // Mouse messages can arrive while the menu opened below is still up; they must not start a
    // second press inside the first.
    if (menuTracking_) return;
    TGraphicControl::MouseDown(button, shift, x, y);
    if (!mouseInControl_ && GetEnabled()) {
        mouseInControl_ = true;
        Repaint();
    }
    if (button != mbLeft || !GetEnabled()) return;
    // A button that is already down keeps its exclusive look during the press.
    if (!down_) {
        state_ = bsDown;
        Repaint();
    }
    dragging_ = true;
    menuTracking_ = true;
    // Resets the flag on every way out of the method, an exception from the menu's handlers
    // included. Left set, it would make the button ignore all later presses.
    struct TrackingEnd {
        bool& flag;
        ~TrackingEnd() { flag = false; }
    } trackingEnd{menuTracking_};
    if (PopDropDownMenu(MenuPoint(), false)) {
        const TPoint cursor = ScreenToClient(Mouse->GetCursorPos());
        // The press ends where the pointer is after the menu has closed. menuTracking_ is still
        // true here, so EndPress releases the button without calling Click.
        EndPress(mbLeft, cursor.X, cursor.Y);
        // The click that closed the menu must not press the button again.
        if (GetParent() && GetParent()->HandleAllocated()) {
            const HWND window = GetParent()->GetHandle();
            TMsg msg;
            // Looked at without removal first, so that a click meant for another control stays in
            // the queue. The range also takes in the button-up message, hence the test of the
            // message itself.
            if (PeekMessage(msg, window, WM_LBUTTONDOWN, WM_LBUTTONDBLCLK, PM_NOREMOVE) &&
                (msg.message == WM_LBUTTONDOWN || msg.message == WM_LBUTTONDBLCLK)) {
                // The button has no window of its own: the message holds the parent's coordinates,
                // so the button's position is subtracted.
                const int px = GET_X_LPARAM(msg.lParam) - GetLeft();
                const int py = GET_Y_LPARAM(msg.lParam) - GetTop();
                if (Inside(px, py)) PeekMessage(msg, window, msg.message, msg.message, PM_REMOVE);
            }
        }
    }
    if (allowTimer_) {
        if (!repeatTimer_) {
            repeatTimer_ = new TTimer(this);
            repeatTimer_->OnTimer = [this](TObject*) { RepeatClick(); };
        }
        // Switching off and on again makes each press wait the full initial pause, even if the
        // timer had been left at the shorter repeat interval.
        repeatTimer_->SetEnabled(false);
        repeatTimer_->SetInterval(initPause_);
        repeatTimer_->SetEnabled(true);
    }
}

void TqmSpeedButton::RepeatClick() {
    // The first tick comes after initPause_ and the later ones at this interval: with 400 and 100
    // the clicks fall at 400, 500, 600 and so on.
    repeatTimer_->SetInterval(repeatInterval_);
    // While the pointer is dragged off the button MouseMove has set bsUp, so ticks pass without a
    // click, but the timer runs on and clicking resumes when the pointer returns.
    if (state_ != bsDown || !GetMouseCapture()) return;
    try {
        Click();
    } catch (...) {
        // Otherwise a handler that fails would raise the same error again at each tick.
        repeatTimer_->SetEnabled(false);
        throw;
    }
}

void TqmSpeedButton::MouseMove(TShiftState shift, int x, int y) {
    TGraphicControl::MouseMove(shift, x, y);
    if (!dragging_) return;
    const TqmButtonState next = Inside(x, y) ? (down_ ? bsExclusive : bsDown) : (down_ ? bsExclusive : bsUp);
    if (next == state_) return;
    state_ = next;
    Repaint();
}

void TqmSpeedButton::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    TGraphicControl::MouseUp(button, shift, x, y);
    EndPress(button, x, y);
    if (repeatTimer_) repeatTimer_->SetEnabled(false);
}

// The common end of a press, reached from MouseUp and from MouseDown after a menu. Clearing
// dragging_ makes a second call for the same press do nothing.
void TqmSpeedButton::EndPress(TMouseButton button, int x, int y) {
    if (button != mbLeft || !dragging_) return;
    dragging_ = false;
    const bool inside = Inside(x, y);
    if (groupIndex_ == 0) {
        state_ = bsUp;
        // Cleared without the leave event; RefreshHover at the end sets it again if the pointer is
        // still over the button, which raises the enter event anew.
        mouseInControl_ = false;
        if (inside)
            Repaint();
        else
            Invalidate();
    } else if (inside) {
        // SetDown refuses when the button is already down and AllowAllUp is off. The repaint then
        // still follows, as down_ has stayed true.
        SetDown(!down_);
        if (down_) Repaint();
    } else {
        if (down_) state_ = bsExclusive;
        Repaint();
    }
    // Comes after the state has settled and been painted, so a click handler sees the new Down
    // value and a released button.
    if (inside && !menuTracking_) Click();
    RefreshHover();
}

void TqmSpeedButton::SetMouseInControl(bool value) {
    if (value == mouseInControl_) return;
    mouseInControl_ = value;
    // Only flat buttons look different under the pointer, so the others skip the repaint but still
    // raise their events.
    if (flat_) {
        if (value)
            Repaint();
        else
            Invalidate();
    }
    if (value)
        DoMouseEnter();
    else
        DoMouseLeave();
}

// Works the hover state out afresh from the real pointer position, for the cases where enter and
// leave messages can't be relied on, such as after a press, a menu or a change of Enabled.
void TqmSpeedButton::RefreshHover() {
    const bool inside =
        GetEnabled() && IsThreadWindowActive() && FindDragTarget(Mouse->GetCursorPos(), false) == this;
    SetMouseInControl(inside);
}

void TqmSpeedButton::DoMouseEnter() {
    if (OnMouseEnter) OnMouseEnter(this);
}

void TqmSpeedButton::DoMouseLeave() {
    if (OnMouseLeave) OnMouseLeave(this);
}

void TqmSpeedButton::Dispatch(TMessage& message) {
    switch (message.Msg) {
    case CM_BUTTONPRESSED: {
        auto* sender = reinterpret_cast<TqmSpeedButton*>(message.LParam);
        if (!GetParent() || !GetParent()->HandleAllocated() || sender == this ||
            static_cast<int>(message.WParam) != groupIndex_)
            return;
        // Only a sender that went down lifts this button. One that came up, or merely changed
        // AllowAllUp, leaves it as it is.
        if (sender->down_ && down_) {
            down_ = false;
            state_ = bsUp;
            Invalidate();
        }
        // Written to the field and not through the setter, which would send the group message
        // again from every receiver.
        allowAllUp_ = sender->allowAllUp_;
        return;
    }
    case CM_MOUSEENTER:
        if (GetEnabled() && !mouseInControl_ && IsThreadWindowActive()) SetMouseInControl(true);
        break;
    case CM_MOUSELEAVE:
        // During a drag the hover state is kept, so a flat button doesn't drop its frame in the
        // middle of a press; EndPress settles it afterwards.
        if (GetEnabled() && mouseInControl_ && !dragging_) SetMouseInControl(false);
        break;
    case CM_DIALOGCHAR:
        // The test against 0 keeps a caption without a hotkey from matching. The cast to unsigned
        // char keeps the argument within the range toupper accepts.
        if (GetEnabled() && IsShowing() && GetHotkey(GetCaption()) != 0 &&
            GetHotkey(GetCaption()) == std::toupper(static_cast<unsigned char>(message.WParam))) {
            Click();
            message.Result = 1;
            return;
        }
        break;
    case CM_SYSCOLORCHANGE:
        // The disabled and grey images were made with the system colours of the time, so they are
        // dropped and built again at the next paint.
        glyph_->FreeStateImages();
        Invalidate();
        break;
    case WM_LBUTTONDBLCLK:
        if (menuTracking_) return;
        TGraphicControl::Dispatch(message);
        if (down_) DblClick();
        return;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
        TGraphicControl::Dispatch(message);
        RefreshHover();
        return;
    default:
        break;
    }
    TGraphicControl::Dispatch(message);
}

void TqmSpeedButton::PaintContent(TCanvas* canvas, const TRect& rect, bool withMark, TqmButtonState state) {
    canvas->SetFont(GetFont());
    glyph_->PaintButtonContent(canvas, rect, GetCaption(), layout_, margin_, spacing_, state, withMark);
}

void TqmSpeedButton::Paint() {
    if (!GetEnabled()) {
        // Disabling cancels a press in progress. The state is brought into line with Enabled here,
        // at paint time, and on enabling again a grouped button that is down gets its exclusive
        // look back.
        state_ = bsDisabled;
        dragging_ = false;
    } else if (state_ == bsDisabled) {
        state_ = down_ && groupIndex_ != 0 ? bsExclusive : bsUp;
    }
    TqmButtonState paintState = state_;
    // paintState affects this painting only and state_ keeps the real one. In the designer a flat
    // button is drawn with its frame so that it can be seen.
    if (flat_ && !mouseInControl_ && !GetComponentState().Contains(csDesigning)) paintState = bsInactive;
    offscreen_->SetSize(GetWidth(), GetHeight());
    TCanvas* canvas = offscreen_->GetCanvas();
    TRect rect = GetClientRect();
    canvas->GetBrush()->SetColor(clBtnFace);
    canvas->FillRect(rect);
    if (transparent_) PaintParentBackground(this, canvas);
    // A flat button that is idle and not down gets no frame, but its content area is still reduced
    // by two pixels on each side.
    if (!(paintState == bsInactive && state_ != bsExclusive))
        PaintButtonEdges(canvas, rect, state_ == bsDown || state_ == bsExclusive, style_, flat_);
    else
        InflateRect(rect, -2, -2);
    if (state_ == bsExclusive && !transparent_ && (!flat_ || paintState == bsInactive)) {
        TRect checker = rect;
        InflateRect(checker, 1, 1);
        canvas->GetBrush()->SetBitmap(CheckerPattern());
        canvas->FillRect(checker);
        // The pattern is shared by all the buttons, so it is taken off this canvas's brush
        // straight after use.
        canvas->GetBrush()->SetBitmap(nullptr);
    }
    // Moves caption, glyph and mark by one pixel, so that the content appears to sink with the
    // button.
    if (state_ == bsDown || state_ == bsExclusive) OffsetRect(rect, 1, 1);
    // The grey image is used only if GrayedInactive is set; otherwise an idle flat button shows
    // its normal picture. Being disabled takes precedence over both.
    const TqmButtonState imageState = grayedInactive_ && state_ != bsDisabled ? paintState : state_;
    PaintContent(canvas, rect, markDropDown_ && dropDownMenu_, imageState);
    GetCanvas()->Draw(0, 0, offscreen_.get());
}
