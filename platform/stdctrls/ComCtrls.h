// The common controls: page controls with tab sheets, status bars with panels, tool bars with
// tool buttons, and progress bars. All are custom-drawn on the window layer.
#pragma once

#include "platform/classes/Collection.h"
#include "platform/forms/Controls.h"
#include "platform/stdctrls/ActnList.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class TCustomImageList;
class TPageControl;
class TPopupMenu;
class TStatusBar;
class TToolBar;

using TTabChangingEvent = std::function<void(TObject* sender, bool& allowChange)>;

// One page of a page control; its controls show while it is the active page.
class TTabSheet : public TCustomControl {
    TL_CLASS(TTabSheet, TCustomControl)
    explicit TTabSheet(TComponent* owner);
    ~TTabSheet() override;

    TPageControl* GetPageControl() const { return pageControl_; }
    void SetPageControl(TPageControl* value);
    // The position among the page control's pages.
    int GetPageIndex() const;
    void SetPageIndex(int value);
    // The index among the visible tabs (-1 when its tab is hidden).
    int GetTabIndex() const;
    bool GetTabVisible() const { return tabVisible_; }
    void SetTabVisible(bool value);
    int GetImageIndex() const { return imageIndex_; }
    void SetImageIndex(int value);

    TNotifyEvent OnShow;
    TNotifyEvent OnHide;

protected:
    void TextChanged() override;

private:
    friend class TPageControl;
    TPageControl* pageControl_ = nullptr;
    bool tabVisible_ = true;
    int imageIndex_ = -1;
};

class TPageControl : public TCustomControl {
    TL_CLASS(TPageControl, TCustomControl)
    explicit TPageControl(TComponent* owner);
    ~TPageControl() override;

    int GetPageCount() const { return static_cast<int>(pages_.size()); }
    TTabSheet* GetPages(int index) const;
    TTabSheet* GetActivePage() const { return activePage_; }
    // Shows page (nullptr: none); no OnChanging/OnChange, as for the program's choice.
    void SetActivePage(TTabSheet* page);
    int GetActivePageIndex() const;
    void SetActivePageIndex(int value);
    int GetTabHeight() const { return tabHeight_; }
    void SetTabHeight(int value);
    TCustomImageList* GetImages() const { return images_; }
    void SetImages(TCustomImageList* value);
    // The tab rectangle of a visible tab (client coordinates).
    TRect TabRect(int tabIndex) const;
    // The visible tab at a client point, or -1.
    int IndexOfTabAt(int x, int y) const;
    // The next (or previous) visible page after current, wrapping.
    TTabSheet* FindNextPage(TTabSheet* current, bool goForward, bool checkTabVisible) const;
    void SelectNextPage(bool goForward);

    TTabChangingEvent OnChanging;
    TNotifyEvent OnChange;

    // Arrows move between the tabs rather than between controls.
    void Dispatch(TMessage& message) override;

protected:
    virtual bool CanChange();
    virtual void Change();
    void Paint() override;
    void AdjustClientRect(TRect& rect) override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void KeyDown(WORD& key, TShiftState shift) override;
    void Notification(TComponent* component, TOperation operation) override;

private:
    friend class TTabSheet;
    void InsertPage(TTabSheet* page);
    void RemovePage(TTabSheet* page);
    std::vector<TTabSheet*> VisibleTabs() const;
    // The user picks a page: OnChanging may refuse, OnChange follows.
    void ChangeActivePage(TTabSheet* page);
    std::vector<TTabSheet*> pages_;
    TTabSheet* activePage_ = nullptr;
    int tabHeight_ = 0;
    TCustomImageList* images_ = nullptr;
};

enum TStatusPanelStyle { psText, psOwnerDraw };
enum TStatusPanelBevel { pbNone, pbLowered, pbRaised };
const TEnumInfo& EnumInfoOf(TStatusPanelStyle);
const TEnumInfo& EnumInfoOf(TStatusPanelBevel);

class TStatusPanel : public TCollectionItem {
    TL_CLASS(TStatusPanel, TCollectionItem)
    explicit TStatusPanel(TCollection* collection);
    const std::string& GetText() const { return text_; }
    void SetText(const std::string& value);
    int GetWidth() const { return width_; }
    void SetWidth(int value);
    TAlignment GetAlignment() const { return alignment_; }
    void SetAlignment(TAlignment value);
    TStatusPanelBevel GetBevel() const { return bevel_; }
    void SetBevel(TStatusPanelBevel value);
    TStatusPanelStyle GetStyle() const { return style_; }
    void SetStyle(TStatusPanelStyle value);
    void Assign(TPersistent* source) override;

private:
    std::string text_;
    int width_ = 50;
    TAlignment alignment_ = taLeftJustify;
    TStatusPanelBevel bevel_ = pbLowered;
    TStatusPanelStyle style_ = psText;
};

class TStatusPanels : public TCollection {
    TL_CLASS(TStatusPanels, TCollection)
    explicit TStatusPanels(TStatusBar* statusBar);
    TStatusPanel* Add() { return static_cast<TStatusPanel*>(TCollection::Add()); }
    TStatusPanel* GetItems(int index) const {
        return static_cast<TStatusPanel*>(TCollection::GetItems(index));
    }
    TPersistent* GetOwner() const override;

protected:
    void Update(TCollectionItem* item) override;

private:
    TStatusBar* statusBar_;
};

using TDrawPanelEvent = std::function<void(TStatusBar* statusBar, TStatusPanel* panel, const TRect& rect)>;

// A bar at the bottom of its parent: one simple text, or panels from left to right (the last
// one takes what is left).
class TStatusBar : public TCustomControl {
    TL_CLASS(TStatusBar, TCustomControl)
    explicit TStatusBar(TComponent* owner);
    ~TStatusBar() override;

    TStatusPanels* GetPanels() const { return panels_.get(); }
    bool GetSimplePanel() const { return simplePanel_; }
    void SetSimplePanel(bool value);
    const std::string& GetSimpleText() const { return simpleText_; }
    void SetSimpleText(const std::string& value);
    bool GetSizeGrip() const { return sizeGrip_; }
    void SetSizeGrip(bool value);
    // The rectangle of panel index (client coordinates).
    TRect PanelRect(int index) const;

    TDrawPanelEvent OnDrawPanel;

protected:
    void Paint() override;
    virtual void DrawPanel(TStatusPanel* panel, const TRect& rect);

private:
    std::unique_ptr<TStatusPanels> panels_;
    bool simplePanel_ = false;
    std::string simpleText_;
    bool sizeGrip_ = true;
};

enum TToolButtonStyle { tbsButton, tbsCheck, tbsDropDown, tbsSeparator, tbsDivider };
const TEnumInfo& EnumInfoOf(TToolButtonStyle);

class TToolButton : public TGraphicControl {
    TL_CLASS(TToolButton, TGraphicControl)
    explicit TToolButton(TComponent* owner);
    ~TToolButton() override;

    TToolButtonStyle GetStyle() const { return style_; }
    void SetStyle(TToolButtonStyle value);
    int GetImageIndex() const { return imageIndex_; }
    void SetImageIndex(int value);
    // A check button stays down once clicked; Grouped check buttons next to each other are down
    // one at a time.
    bool GetDown() const { return down_; }
    void SetDown(bool value);
    bool GetGrouped() const { return grouped_; }
    void SetGrouped(bool value) { grouped_ = value; }
    bool GetAllowAllUp() const { return allowAllUp_; }
    void SetAllowAllUp(bool value) { allowAllUp_ = value; }
    TPopupMenu* GetDropdownMenu() const { return dropdownMenu_; }
    void SetDropdownMenu(TPopupMenu* value);
    TBasicAction* GetAction() const { return action_.GetAction(); }
    void SetAction(TBasicAction* value) { action_.SetAction(value); }
    // On a bar that shows captions, the button is as wide as its own caption, not the bar's ButtonWidth.
    bool GetAutoSize() const { return autoSize_; }
    void SetAutoSize(bool value);
    // The width the button needs for its caption on a bar that shows captions.
    int CaptionWidth();
    // The width of the drop-down arrow part of a tbsDropDown button.
    static constexpr int DropDownWidth = 14;

    void Click() override;
    // Shows the drop-down menu under the button.
    bool CheckMenuDropdown();

protected:
    void Paint() override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
    void Notification(TComponent* component, TOperation operation) override;
    void TextChanged() override;

private:
    TToolBar* ToolBar() const;
    TToolButtonStyle style_ = tbsButton;
    int imageIndex_ = -1;
    bool down_ = false;
    bool grouped_ = false;
    bool allowAllUp_ = false;
    bool autoSize_ = false;
    bool pressed_ = false;
    TPopupMenu* dropdownMenu_ = nullptr;
    TControlActionClient action_;
};

// Tool buttons (its children) from left to right in the order they were added.
class TToolBar : public TCustomControl {
    TL_CLASS(TToolBar, TCustomControl)
    explicit TToolBar(TComponent* owner);

    TCustomImageList* GetImages() const { return images_; }
    void SetImages(TCustomImageList* value);
    bool GetFlat() const { return flat_; }
    void SetFlat(bool value);
    bool GetShowCaptions() const { return showCaptions_; }
    void SetShowCaptions(bool value);
    int GetButtonWidth() const { return buttonWidth_; }
    void SetButtonWidth(int value);
    int GetButtonHeight() const { return buttonHeight_; }
    void SetButtonHeight(int value);
    int GetButtonCount() const;
    TToolButton* GetButtons(int index) const;
    // Lays the buttons out again.
    void Relayout();

protected:
    void Paint() override;
    void AlignControls(TControl* control, TRect& rect) override;
    bool AlignsUnalignedControls() const override { return true; }
    void Notification(TComponent* component, TOperation operation) override;

private:
    TCustomImageList* images_ = nullptr;
    bool flat_ = false;
    bool showCaptions_ = false;
    int buttonWidth_ = 23;
    int buttonHeight_ = 22;
};

enum TProgressBarOrientation { pbHorizontal, pbVertical };

class TProgressBar : public TCustomControl {
    TL_CLASS(TProgressBar, TCustomControl)
    explicit TProgressBar(TComponent* owner);
    int GetMin() const { return min_; }
    void SetMin(int value);
    int GetMax() const { return max_; }
    void SetMax(int value);
    // Kept within [Min, Max].
    int GetPosition() const { return position_; }
    void SetPosition(int value);
    int GetStep() const { return step_; }
    void SetStep(int value) { step_ = value; }
    // Moves by Step (wrapping to Min past Max, as the system's bar does), or by delta.
    void StepIt();
    void StepBy(int delta);
    TProgressBarOrientation GetOrientation() const { return orientation_; }
    void SetOrientation(TProgressBarOrientation value);
    bool GetSmooth() const { return smooth_; }
    void SetSmooth(bool value);

protected:
    void Paint() override;

private:
    int min_ = 0, max_ = 100, position_ = 0, step_ = 10;
    TProgressBarOrientation orientation_ = pbHorizontal;
    bool smooth_ = false;
};
