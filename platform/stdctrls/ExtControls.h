// The rest of the class library's ExtCtrls unit (TPanel lives in platform/forms/ExtCtrls.h):
// bevels, images, splitters and radio groups; and the scroll box of its Forms unit.
#pragma once

#include "platform/forms/Controls.h"
#include "platform/forms/ExtCtrls.h"
#include "platform/stdctrls/StdCtrls.h"

#include <memory>
#include <vector>

class TPicture;

enum TBevelShape { bsBox, bsFrame, bsTopLine, bsBottomLine, bsLeftLine, bsRightLine, bsSpacer };
enum TBevelStyle { bsLowered, bsRaised };
const TEnumInfo& EnumInfoOf(TBevelShape);
const TEnumInfo& EnumInfoOf(TBevelStyle);

class TBevel : public TGraphicControl {
    TL_CLASS(TBevel, TGraphicControl)
    explicit TBevel(TComponent* owner);
    TBevelShape GetShape() const { return shape_; }
    void SetShape(TBevelShape value);
    TBevelStyle GetStyle() const { return style_; }
    void SetStyle(TBevelStyle value);

protected:
    void Paint() override;

private:
    TBevelShape shape_ = bsBox;
    TBevelStyle style_ = bsLowered;
};

// A picture shown as is, centred, or stretched; AutoSize fits the bounds to the picture.
class TImage : public TGraphicControl {
    TL_CLASS(TImage, TGraphicControl)
    explicit TImage(TComponent* owner);
    ~TImage() override;

    TPicture* GetPicture() const { return picture_.get(); }
    void SetPicture(TPicture* value);
    bool GetStretch() const { return stretch_; }
    void SetStretch(bool value);
    bool GetCenter() const { return center_; }
    void SetCenter(bool value);
    bool GetTransparent() const { return transparent_; }
    void SetTransparent(bool value);
    bool GetAutoSize() const { return autoSize_; }
    void SetAutoSize(bool value);
    // The rectangle the picture is drawn in (client coordinates).
    TRect DestRect() const;

protected:
    void Paint() override;

private:
    void PictureChanged();
    std::unique_ptr<TPicture> picture_;
    bool stretch_ = false;
    bool center_ = false;
    bool transparent_ = false;
    bool autoSize_ = false;
};

enum TResizeStyle { rsNone, rsLine, rsUpdate, rsPattern };
using TCanResizeEvent = std::function<void(TObject* sender, int& newSize, bool& accept)>;

// Dragging the splitter resizes the control aligned before it on the same side, live; neither
// that control nor the rest of the parent gets smaller than MinSize.
class TSplitter : public TGraphicControl {
    TL_CLASS(TSplitter, TGraphicControl)
    explicit TSplitter(TComponent* owner);
    int GetMinSize() const { return minSize_; }
    void SetMinSize(int value) { minSize_ = value; }
    bool GetBeveled() const { return beveled_; }
    void SetBeveled(bool value);
    TResizeStyle GetResizeStyle() const { return resizeStyle_; }
    void SetResizeStyle(TResizeStyle value) { resizeStyle_ = value; }
    // The control the splitter resizes (nullptr when none).
    TControl* FindResizeControl() const;

    TCanResizeEvent OnCanResize;
    TNotifyEvent OnMoved;

protected:
    void Paint() override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseMove(TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;

private:
    bool Vertical() const { return GetAlign() == alLeft || GetAlign() == alRight; }
    int minSize_ = 30;
    bool beveled_ = false;
    TResizeStyle resizeStyle_ = rsPattern;
    TControl* control_ = nullptr;
    TPoint downPos_;
    int startSize_ = 0;
    bool moved_ = false;
};

// Items shown as radio buttons in Columns; ItemIndex is the checked one (-1: none).
class TCustomRadioGroup : public TCustomGroupBox {
    TL_CLASS(TCustomRadioGroup, TCustomGroupBox)
    explicit TCustomRadioGroup(TComponent* owner);
    ~TCustomRadioGroup() override;

    TStrings* GetItems() const;
    void SetItems(TStrings* value);
    int GetItemIndex() const { return itemIndex_; }
    void SetItemIndex(int value);
    int GetColumns() const { return columns_; }
    void SetColumns(int value);
    // The radio button of an item.
    TRadioButton* GetButtons(int index) const;

protected:
    // The checked button, as the arrows move from there.
    TWinControl* AcceleratorTarget() const override;
    void Resize() override;
    void FontChanged() override;
    void EnabledChanged() override;

private:
    void UpdateButtons();
    void ArrangeButtons();
    std::unique_ptr<TStringList> items_;
    std::vector<TRadioButton*> buttons_;
    int itemIndex_ = -1;
    int columns_ = 1;
    bool updating_ = false;
};

class TRadioGroup : public TCustomRadioGroup {
    TL_CLASS(TRadioGroup, TCustomRadioGroup)
    using TCustomRadioGroup::TCustomRadioGroup;
};

// A container whose children may extend past its client area; its scroll bars follow their
// extent and scrolling moves them. The wheel scrolls it (sideways with Shift, or a sideways wheel)
// by Mouse's wheel lines a notch, finer deltas in proportion, also for the focused control in it;
// a box that cannot scroll that way leaves the wheel to its parent. Focused itself, it scrolls a
// line by the arrow keys.
class TScrollBox : public TCustomControl {
    TL_CLASS(TScrollBox, TCustomControl)
    explicit TScrollBox(TComponent* owner);
    TFormBorderStyle GetBorderStyle() const { return borderStyle_; }
    void SetBorderStyle(TFormBorderStyle value);
    bool GetAutoScroll() const { return autoScroll_; }
    void SetAutoScroll(bool value);
    // Recomputes the ranges from the children.
    void UpdateScrollBars();
    // Scrolls so that control is wholly visible.
    void ScrollInView(TControl* control);
    int GetScrollPos(int bar) const;

    void Dispatch(TMessage& message) override;

protected:
    void CreateWnd() override;
    void Paint() override;
    void Resize() override;
    void AlignControls(TControl* control, TRect& rect) override;
    bool AlignsUnalignedControls() const override { return true; }
    bool DoMouseWheel(TShiftState shift, int wheelDelta, TPoint mousePos) override;
    void KeyDown(WORD& key, TShiftState shift) override;

private:
    void ScrollTo(int bar, int position);
    int MaxPosition(int bar) const;
    // Scrolls by a wheel's delta (positive down or right); false when the bar cannot scroll.
    bool WheelScroll(int bar, int delta);
    TFormBorderStyle borderStyle_ = bsSingle;
    bool autoScroll_ = true;
    int position_[2] = {0, 0};
    // The wheel's pixels, per bar.
    TWheelSteps wheelSteps_[2];
    bool updating_ = false;
};
