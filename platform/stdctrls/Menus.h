// Menus: items with '&' accelerators and '-' separators, shortcuts, check marks and radio groups,
// sub-menus built, inserted and freed at run time; the main menu of a form and popup menus
// (Popup blocks until the menu closes, or asks the test responder). Shortcut texts as the class
// library writes them ("Ctrl+Del").
#pragma once

#include "platform/rtl/Exceptions.h"
#include "platform/stdctrls/ActnList.h"

#include <memory>
#include <string>
#include <vector>

class TMenu;
class TMenuItem;

// Misuse of the item tree (an index out of range, an item inserted twice).
TL_EXCEPTION(EMenuError, Exception);

// "Ctrl+Del" for ShortCut(VK_DELETE, {ssCtrl}); "" for none.
std::string ShortCutToText(TShortCut shortCut);
// The reverse, ignoring case and the order of the modifiers; 0 for a text it does not know.
TShortCut TextToShortCut(const std::string& text);
// The caption without its '&' markers ("&&" stays one '&').
std::string StripHotkey(const std::string& caption);
// The accelerator character of a caption (upper case), or 0.
char GetHotkey(const std::string& caption);

class TMenuItem : public TComponent {
    TL_CLASS(TMenuItem, TComponent)
    explicit TMenuItem(TComponent* owner);
    // Frees its sub-items and leaves its parent.
    ~TMenuItem() override;

    const std::string& GetCaption() const { return caption_; }
    void SetCaption(const std::string& value);
    // A separator: the caption "-".
    bool IsLine() const { return caption_ == "-"; }
    bool GetChecked() const { return checked_; }
    void SetChecked(bool value);
    bool GetRadioItem() const { return radioItem_; }
    void SetRadioItem(bool value);
    // Radio items with the same GroupIndex under one parent are checked one at a time.
    int GetGroupIndex() const { return groupIndex_; }
    void SetGroupIndex(int value);
    bool GetEnabled() const { return enabled_; }
    void SetEnabled(bool value);
    bool GetVisible() const { return visible_; }
    void SetVisible(bool value);
    bool GetDefault() const { return default_; }
    void SetDefault(bool value) { default_ = value; }
    bool GetAutoCheck() const { return autoCheck_; }
    void SetAutoCheck(bool value) { autoCheck_ = value; }
    const std::string& GetHint() const { return hint_; }
    void SetHint(const std::string& value) { hint_ = value; }
    TShortCut GetShortCut() const { return shortCut_; }
    void SetShortCut(TShortCut value);
    int GetImageIndex() const { return imageIndex_; }
    void SetImageIndex(int value) { imageIndex_ = value; }
    int GetHelpContext() const { return helpContext_; }
    void SetHelpContext(int value) { helpContext_ = value; }
    TBasicAction* GetAction() const;
    void SetAction(TBasicAction* value);

    // Sub-items.
    int GetCount() const { return static_cast<int>(items_.size()); }
    TMenuItem* GetItems(int index) const;
    TMenuItem* operator[](int index) const { return GetItems(index); }
    TMenuItem* GetParent() const { return parent_; }
    int GetMenuIndex() const;
    void SetMenuIndex(int value);
    // The menu the item belongs to (through its parents), or nullptr.
    TMenu* GetParentMenu() const;
    void Add(TMenuItem* item);
    void Insert(int index, TMenuItem* item);
    // Takes the item out (without freeing it).
    void Remove(TMenuItem* item);
    // Frees the sub-item at index.
    void Delete(int index);
    // Frees every sub-item.
    void Clear();
    int IndexOf(const TMenuItem* item) const;
    // The sub-item whose caption, without accelerators, equals caption (ignoring case).
    TMenuItem* Find(const std::string& caption) const;

    // What choosing the item does: the action's Execute when linked, else OnClick; AutoCheck
    // items toggle first.
    virtual void Click();
    // Updates the linked action (before a shortcut or a popup shows the item).
    void InitiateAction();

    TNotifyEvent OnClick;

protected:
    void Notification(TComponent* component, TOperation operation) override;
    void Changed();

private:
    void TurnSiblingsOff();
    std::string caption_;
    bool checked_ = false;
    bool radioItem_ = false;
    int groupIndex_ = 0;
    bool enabled_ = true;
    bool visible_ = true;
    bool default_ = false;
    bool autoCheck_ = false;
    std::string hint_;
    TShortCut shortCut_ = 0;
    int imageIndex_ = -1;
    int helpContext_ = 0;
    std::vector<TMenuItem*> items_;
    TMenuItem* parent_ = nullptr;
    TMenu* menu_ = nullptr; // set on the root item
    std::unique_ptr<TActionLink> actionLink_;
    friend class TMenu;
};

class TMenu : public TComponent {
    TL_CLASS(TMenu, TComponent)
    explicit TMenu(TComponent* owner);
    ~TMenu() override;

    // The root item; its sub-items are the menu's items.
    TMenuItem* GetItems() const { return items_; }
    TCustomImageList* GetImages() const { return images_; }
    void SetImages(TCustomImageList* value);

    // The first visible item (depth first) with this shortcut; when it and its parents are
    // enabled it is clicked and the answer is true.
    virtual bool IsShortCut(TShortCut shortCut);
    // The item with this shortcut, or nullptr.
    TMenuItem* FindItem(TShortCut shortCut) const;

protected:
    void Notification(TComponent* component, TOperation operation) override;

private:
    TMenuItem* items_;
    TCustomImageList* images_ = nullptr;
};

// The menu bar of a form (its owner); its shortcuts reach the form's shortcut dispatch. Set as
// a form's Menu it shows as a bar above the client area: a press on an item, or Alt with its
// accelerator, opens the item's sub-menu (asking the responder as popup menus do: mkPopupMenu
// with the top item as Subject, answered with the index among its sub-items).
class TMainMenu : public TMenu {
    TL_CLASS(TMainMenu, TMenu)
    explicit TMainMenu(TComponent* owner);
    ~TMainMenu() override;

private:
    friend class TMenuItem;
    // The items on the bar changed: every form showing the menu repaints its bar.
    void BarChanged();

    TCustomForm* form_ = nullptr;
    TComponent* formComponent_ = nullptr;
    int shortCutHandler_ = 0;
};

enum TPopupAlignment { paLeft, paRight, paCenter };

class TPopupMenu : public TMenu {
    TL_CLASS(TPopupMenu, TMenu)
    explicit TPopupMenu(TComponent* owner);

    // Shows the menu at a screen point and returns once it closed (the chosen item clicked).
    // With a responder set, the responder answers the index of the chosen item among Items
    // (-1: none), or clicks a deeper item itself.
    virtual void Popup(int x, int y);
    // The control the menu was opened for.
    TControl* GetPopupComponent() const { return popupComponent_; }
    void SetPopupComponent(TControl* value) { popupComponent_ = value; }
    bool GetAutoPopup() const { return autoPopup_; }
    void SetAutoPopup(bool value) { autoPopup_ = value; }
    TPopupAlignment GetAlignment() const { return alignment_; }
    void SetAlignment(TPopupAlignment value) { alignment_ = value; }

    TNotifyEvent OnPopup;

protected:
    virtual void DoPopup();

private:
    TControl* popupComponent_ = nullptr;
    bool autoPopup_ = true;
    TPopupAlignment alignment_ = paLeft;
};
