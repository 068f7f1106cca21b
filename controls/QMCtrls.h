// The speed button of the combo edits: a windowless push button with a multi-image glyph and a
// caption, flat or raised, grouped, with a drop-down menu and a repeated click while held. Its
// state images are built once per glyph and kept in image lists shared by all buttons, one list
// per image size, handed out by the program's one glyph cache.
#pragma once

#include "platform/forms/Controls.h"
#include "platform/graphics/ImgList.h"
#include "platform/stdctrls/ActnList.h"
#include "platform/stdctrls/Buttons.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class TBitmap;
class TPopupMenu;
class TTimer;

enum TqmDropDownMenuPos { dmpBottom, dmpRight };
enum TButtonStyle { bsAutoDetect, bsWin31, bsNew };
const TEnumInfo& EnumInfoOf(TqmDropDownMenuPos);
const TEnumInfo& EnumInfoOf(TButtonStyle);

// One byte per button: bsInactive (flat, the mouse away) is only painted, never held.
enum TqmButtonState : unsigned char { bsUp, bsDisabled, bsDown, bsExclusive, bsInactive };
using TqmNumGlyphs = int;
constexpr int MaxNumGlyphs = 5;

// An image list of one fixed image size whose slots are taken and given back one by one.
class TGlyphList : public TCustomImageList {
    TL_CLASS(TGlyphList, TCustomImageList)
    TGlyphList(int width, int height);

    // The first free slot, appended (empty) when every slot is used; the slot is marked used.
    int TakeIndex();
    // A slot holding image, whose pixels of transparentColor stay transparent.
    int StoreImage(TBitmap* image, TColor transparentColor);
    void FreeIndex(int index);
    int GetUsedCount() const { return usedCount_; }

private:
    std::vector<bool> used_;
    int usedCount_ = 0;
};

// The image lists of all buttons, one per size.
class TGlyphCache : public TObject {
    TL_CLASS(TGlyphCache, TObject)
    TGlyphCache() = default;
    ~TGlyphCache() override;
    TGlyphCache(const TGlyphCache&) = delete;
    TGlyphCache& operator=(const TGlyphCache&) = delete;

    // The list of that image size, searched from the newest, made when missing.
    TGlyphList* ListFor(int width, int height);
    // Frees the list when no slot of it is used any more.
    void ReturnList(TGlyphList* list);
    bool Empty() const { return lists_.empty(); }
    int GetListCount() const { return static_cast<int>(lists_.size()); }

private:
    std::vector<TGlyphList*> lists_;
};

// The program's cache (nullptr while no button glyph exists).
TGlyphCache* GetGlyphCache();

// Where glyph and caption go inside a button.
struct TButtonContentLayout {
    TPoint GlyphPos;
    TRect TextBounds; // the caption's rectangle, without the mark's room
    std::string Caption;
};

// The glyph and caption of one button: the source bitmap with up to five images side by side
// (up, disabled, down, exclusive, inactive) and the state images built from it on demand.
class TqmButtonGlyph : public TObject {
    TL_CLASS(TqmButtonGlyph, TObject)
    TqmButtonGlyph();
    ~TqmButtonGlyph() override;
    TqmButtonGlyph(const TqmButtonGlyph&) = delete;
    TqmButtonGlyph& operator=(const TqmButtonGlyph&) = delete;

    TBitmap* GetGlyph() const { return glyph_.get(); }
    void SetGlyph(TBitmap* value);
    int GetNumGlyphs() const { return numGlyphs_; }
    void SetNumGlyphs(int value);
    TColor GetTransparentColor() const { return transparentColor_; }
    TAlignment GetAlignment() const { return alignment_; }
    void SetAlignment(TAlignment value);
    bool GetWordWrap() const { return wordWrap_; }
    void SetWordWrap(bool value);
    TGlyphList* GetGlyphList() const { return list_; }

    // The list index of the state's image, built when missing; -1 without a glyph.
    int StateImage(TqmButtonState state);
    // Gives every built image back to its list and the list back to the cache.
    void FreeStateImages();
    // The grey of an inactive glyph's pixel; the transparent and button-face colours stay.
    TColor GrayOf(TColor color) const;

    TButtonContentLayout PlaceGlyphAndCaption(TCanvas* canvas, const TRect& client,
                                              const std::string& caption, TButtonLayout layout, int margin,
                                              int spacing, bool withMark);
    // Paints glyph, caption and mark; answers the caption's rectangle.
    TRect PaintButtonContent(TCanvas* canvas, const TRect& client, const std::string& caption,
                             TButtonLayout layout, int margin, int spacing, TqmButtonState state,
                             bool withMark);

    // The button repaints.
    std::function<void()> OnChange;

private:
    void SourceChanged();
    std::string ShortenCaption(TCanvas* canvas, const std::string& caption, int width) const;
    void PaintCaption(TCanvas* canvas, const std::string& caption, TRect bounds, TqmButtonState state) const;
    void PaintMenuMark(TCanvas* canvas, const TButtonContentLayout& layout, const TRect& client,
                       TButtonLayout buttonLayout, TqmButtonState state);
    void Changed();

    std::unique_ptr<TBitmap> glyph_;
    TColor transparentColor_ = clFuchsia;
    TAlignment alignment_ = taCenter;
    int numGlyphs_ = 1;
    bool wordWrap_ = false;
    TGlyphList* list_ = nullptr;
    int indexes_[MaxNumGlyphs] = {-1, -1, -1, -1, -1};
};

// One frame of a raised or sunken edge: top and left lines in one colour, bottom and right in the
// other; rect shrinks to the inside.
void FrameEdge(TCanvas* canvas, TRect& rect, TColor topLeft, TColor bottomRight);
// Sets the mark's pixels (a small triangle pointing down) with its top row at y - 1.
void PaintMarkShape(TCanvas* canvas, int x, int y, bool enabled);
// Draws the button's edges by the table of looks, shrinking rect to the inside.
void PaintButtonEdges(TCanvas* canvas, TRect& rect, bool pressed, TButtonStyle style, bool flat);

class TqmSpeedButton : public TGraphicControl {
    TL_CLASS(TqmSpeedButton, TGraphicControl)
    explicit TqmSpeedButton(TComponent* owner);
    ~TqmSpeedButton() override;

    TAlignment GetAlignment() const;
    void SetAlignment(TAlignment value);
    bool GetAllowAllUp() const { return allowAllUp_; }
    void SetAllowAllUp(bool value);
    bool GetAllowTimer() const { return allowTimer_; }
    void SetAllowTimer(bool value);
    int GetGroupIndex() const { return groupIndex_; }
    void SetGroupIndex(int value);
    bool GetDown() const { return down_; }
    void SetDown(bool value);
    TPopupMenu* GetDropDownMenu() const { return dropDownMenu_; }
    void SetDropDownMenu(TPopupMenu* value);
    TqmDropDownMenuPos GetMenuPosition() const { return menuPosition_; }
    void SetMenuPosition(TqmDropDownMenuPos value) { menuPosition_ = value; }
    bool GetFlat() const { return flat_; }
    void SetFlat(bool value);
    TBitmap* GetGlyph() const;
    void SetGlyph(TBitmap* value);
    bool GetGrayedInactive() const { return grayedInactive_; }
    void SetGrayedInactive(bool value);
    unsigned GetInitPause() const { return initPause_; }
    void SetInitPause(unsigned value) { initPause_ = value; }
    TButtonLayout GetLayout() const { return layout_; }
    void SetLayout(TButtonLayout value);
    int GetMargin() const { return margin_; }
    void SetMargin(int value);
    bool GetMarkDropDown() const { return markDropDown_; }
    void SetMarkDropDown(bool value);
    int GetModalResult() const { return modalResult_; }
    void SetModalResult(int value) { modalResult_ = value; }
    TqmNumGlyphs GetNumGlyphs() const;
    void SetNumGlyphs(TqmNumGlyphs value);
    unsigned GetRepeatInterval() const { return repeatInterval_; }
    void SetRepeatInterval(unsigned value) { repeatInterval_ = value; }
    int GetSpacing() const { return spacing_; }
    void SetSpacing(int value);
    TButtonStyle GetStyle() const { return style_; }
    void SetStyle(TButtonStyle value);
    bool GetTransparent() const { return transparent_; }
    void SetTransparent(bool value);
    bool GetWordWrap() const;
    void SetWordWrap(bool value);
    TBasicAction* GetAction() const { return action_.GetAction(); }
    void SetAction(TBasicAction* value) { action_.SetAction(value); }

    TqmButtonState GetState() const { return state_; }
    bool GetMouseInControl() const { return mouseInControl_; }
    TqmButtonGlyph* GetButtonGlyph() const { return glyph_.get(); }
    TTimer* GetRepeatTimer() const { return repeatTimer_; }

    void Click() override;
    // The client point where the drop-down menu opens, by MenuPosition and the menu's alignment.
    TPoint MenuPoint() const;
    // Opens the drop-down menu at a client point; true when it opened (it has closed again).
    bool PopDropDownMenu(const TPoint& point, bool forced);
    void Dispatch(TMessage& message) override;

    TNotifyEvent OnMouseEnter;
    TNotifyEvent OnMouseLeave;

protected:
    virtual void PaintContent(TCanvas* canvas, const TRect& rect, bool withMark, TqmButtonState state);
    void Paint() override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseMove(TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
    void Notification(TComponent* component, TOperation operation) override;
    void Loaded() override;
    void EnabledChanged() override;
    void TextChanged() override { Invalidate(); }
    void FontChanged() override { Invalidate(); }
    virtual void DoMouseEnter();
    virtual void DoMouseLeave();
    void ReleaseGroup();
    void EndPress(TMouseButton button, int x, int y);
    void RefreshHover();
    void RepeatClick();
    bool IsDragging() const { return dragging_; }

private:
    void SetMouseInControl(bool value);
    void TakeActionImage(int index);
    void BuildCurrentImage();
    bool Inside(int x, int y) const;

    std::unique_ptr<TqmButtonGlyph> glyph_;
    std::unique_ptr<TBitmap> offscreen_;
    TqmButtonState state_ = bsUp;
    bool allowAllUp_ = false;
    bool allowTimer_ = false;
    int groupIndex_ = 0;
    bool down_ = false;
    TPopupMenu* dropDownMenu_ = nullptr;
    TqmDropDownMenuPos menuPosition_ = dmpBottom;
    bool flat_ = false;
    bool grayedInactive_ = true;
    unsigned initPause_ = 500;
    TButtonLayout layout_ = blGlyphTop;
    int margin_ = -1;
    bool markDropDown_ = true;
    int modalResult_ = 0;
    unsigned repeatInterval_ = 100;
    int spacing_ = 1;
    TButtonStyle style_ = bsAutoDetect;
    bool transparent_ = false;
    bool mouseInControl_ = false;
    bool dragging_ = false;
    bool menuTracking_ = false;
    TTimer* repeatTimer_ = nullptr;
    TControlActionClient action_;
};
