// The side bar navigation control: a stack of group headers with the items of the active group
// between them, an optional store of reusable items (with categories and actions), item hints,
// selection, dragging items within and between side bars, and a registry layout.
#pragma once

#include "platform/classes/Collection.h"
#include "platform/classes/StringList.h"
#include "platform/forms/ExtCtrls.h"
#include "platform/forms/WinApi.h"
#include "platform/graphics/ImgList.h"
#include "platform/stdctrls/ActnList.h"
#include "platform/stdctrls/StdCtrls.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class TAppEvents;
class THintWindow;
class TPicture;
class TPopupMenu;
class TqmSideBar;
class TqmSideBarItem;
class TqmSideBarStore;
class TqmSideGroup;
class TqmStoredSideItem;

TL_EXCEPTION(EqmSideBarError, Exception);

enum TqmSideGroupIconType { qmsgLargeIcon, qmsgSmallIcon };
const TEnumInfo& EnumInfoOf(TqmSideGroupIconType);
enum TqmSideBarFillStyle { bfsNone, bfsHorz, bfsVert };
const TEnumInfo& EnumInfoOf(TqmSideBarFillStyle);
enum TqmsbPaintStyle { sbpsFlat, sbpsStandard };
const TEnumInfo& EnumInfoOf(TqmsbPaintStyle);

using TqmSideBarItemClickEvent = std::function<void(TObject* sender, TqmSideBarItem* item)>;
using TqmSideBarDeleteItemEvent = std::function<void(TObject* sender, TqmSideBarItem* item)>;
using TqmSideBarChangeGroupCaptionEvent = std::function<void(TObject* sender, TqmSideGroup* group)>;
// A caption edit of a group (item nil) or of an item: before it starts (allow false refuses it)
// and after it ended.
using TqmSideBarBeforeEditEvent =
    std::function<void(TObject* sender, TqmSideGroup* group, TqmSideBarItem* item, bool& allow)>;
using TqmSideBarAfterEditEvent =
    std::function<void(TObject* sender, TqmSideGroup* group, TqmSideBarItem* item)>;
using TqmSideBarDragDropItemEvent =
    std::function<void(TObject* sender, TqmSideBarItem* source, TqmSideBarItem* target, bool isCopy)>;

// Screen cursor ids of the side bar's cursors.
constexpr TCursor crSideBarDrag = -1121;
constexpr TCursor crSideBarDragCopy = -1122;
constexpr TCursor crSideBarDragDelete = -1123;
constexpr TCursor crSideBarGroup = -1125;
// Puts the side bar's cursors into the screen's cursor table (resources that are not registered
// are left out); the program calls it once after registering its resources.
void LoadSideBarCursors();

// ---------------------------------------------------------------------------------------------
// Model

class TqmSideBarItem : public TCollectionItem {
    TL_CLASS(TqmSideBarItem, TCollectionItem)
    explicit TqmSideBarItem(TCollection* collection);
    ~TqmSideBarItem() override;

    // Copies the source's effective values straight into the fields.
    void Assign(TPersistent* source) override;
    std::string GetDisplayName() const override { return GetCaption(); }

    // Caption, Hint, LargeImage, SmallImage and Enabled read the stored item's value while
    // StoredItem is set and IsDefault is on; writing a value that differs turns IsDefault off.
    std::string GetCaption() const;
    void SetCaption(const std::string& value);
    std::string GetHint() const;
    void SetHint(const std::string& value);
    int GetLargeImage() const;
    void SetLargeImage(int value);
    int GetSmallImage() const;
    void SetSmallImage(int value);
    bool GetEnabled() const;
    void SetEnabled(bool value);
    bool GetIsDefault() const { return isDefault_; }
    void SetIsDefault(bool value);
    TqmStoredSideItem* GetStoredItem() const { return storedItem_; }
    void SetStoredItem(TqmStoredSideItem* value);
    const std::string& GetCustomData() const { return customData_; }
    void SetCustomData(const std::string& value) { customData_ = value; }
    int GetTag() const { return tag_; }
    void SetTag(int value) { tag_ = value; }

    // Written by painting: the height of the drawn caption, and whether the item showed whole
    // (InView) or was the first cut off (Clipped).
    int GetCaptionHeight() const { return captionHeight_; }
    bool GetInView() const { return inView_; }
    bool GetClipped() const { return clipped_; }

    TqmSideGroup* GetGroup() const;
    TqmSideBar* GetSideBar() const;

private:
    friend class TqmSideBar;
    bool Linked() const { return storedItem_ && isDefault_; }
    // Repaints what shows the item after a change of caption or enabled flag.
    void RedrawIfInView();
    void RedrawIfActive();

    std::string caption_;
    bool isDefault_ = true;
    int largeImage_ = -1;
    int smallImage_ = -1;
    TqmStoredSideItem* storedItem_ = nullptr;
    int captionHeight_ = 0;
    bool inView_ = false;
    bool clipped_ = false;
    std::string customData_;
    std::string hint_;
    int tag_ = 0;
    bool enabled_ = true;
};

class TqmSideBarItems : public TOwnedCollection {
    TL_CLASS(TqmSideBarItems, TOwnedCollection)
    TqmSideBarItems(TqmSideGroup* group, TqmSideBar* sideBar);
    TqmSideGroup* GetGroup() const { return group_; }
    TqmSideBar* GetSideBar() const { return sideBar_; }
    TqmSideBarItem* GetItem(int index) const { return static_cast<TqmSideBarItem*>(GetItems(index)); }
    TqmSideBarItem* Add() { return static_cast<TqmSideBarItem*>(TCollection::Add()); }

protected:
    void Update(TCollectionItem* item) override;

private:
    TqmSideGroup* group_;
    TqmSideBar* sideBar_;
};

class TqmSideGroup : public TCollectionItem {
    TL_CLASS(TqmSideGroup, TCollectionItem)
    explicit TqmSideGroup(TCollection* collection);
    ~TqmSideGroup() override;

    // Caption, icon type, visibility and items, without firing events.
    void Assign(TPersistent* source) override;
    std::string GetDisplayName() const override { return caption_; }

    TqmSideBarItems* GetItems() const { return items_.get(); }
    void SetItems(TqmSideBarItems* value);
    int GetTopVisibleItem() const { return topVisibleItem_; }
    // Ignores values outside 0 .. item count - 1.
    void SetTopVisibleItem(int value);
    const std::string& GetCaption() const { return caption_; }
    void SetCaption(const std::string& value);
    TqmSideGroupIconType GetIconType() const { return iconType_; }
    void SetIconType(TqmSideGroupIconType value);
    bool GetVisible() const { return visible_; }
    void SetVisible(bool value);

    bool IsActive() const;
    int ItemCount() const { return items_->GetCount(); }
    // The items from TopVisibleItem on that showed whole at the last paint (0 unless active).
    int VisibleItemCount() const;
    TqmSideBar* GetSideBar() const;
    bool GetDestroying() const { return destroying_; }

private:
    friend class TqmSideBar;
    std::unique_ptr<TqmSideBarItems, TObjectFree> items_;
    int topVisibleItem_ = 0;
    std::string caption_;
    TqmSideGroupIconType iconType_ = qmsgLargeIcon;
    bool assigning_ = false;
    bool visible_ = true;
    bool destroying_ = false;
};

class TqmSideGroups : public TOwnedCollection {
    TL_CLASS(TqmSideGroups, TOwnedCollection)
    explicit TqmSideGroups(TqmSideBar* sideBar);
    TqmSideBar* GetSideBar() const { return sideBar_; }
    TqmSideGroup* GetItem(int index) const { return static_cast<TqmSideGroup*>(GetItems(index)); }
    TqmSideGroup* Add() { return static_cast<TqmSideGroup*>(TCollection::Add()); }

protected:
    void Update(TCollectionItem* item) override;

private:
    TqmSideBar* sideBar_;
};

// The side bar's background: a gradient between two colours, across or down, in bands of Step
// pixels.
class TqmSideBarBackGround : public TPersistent {
    TL_CLASS(TqmSideBarBackGround, TPersistent)
    TqmSideBarBackGround() = default;
    void Assign(TPersistent* source) override;

    TColor GetBeginColor() const { return beginColor_; }
    void SetBeginColor(TColor value);
    TColor GetEndColor() const { return endColor_; }
    void SetEndColor(TColor value);
    TqmSideBarFillStyle GetFillStyle() const { return fillStyle_; }
    void SetFillStyle(TqmSideBarFillStyle value);
    int GetStep() const { return step_; }
    // Accepts values above 0 only.
    void SetStep(int value);
    bool IsGradient() const { return fillStyle_ != bfsNone && beginColor_ != endColor_; }

    TNotifyEvent OnChange;

private:
    void Changed();
    TColor beginColor_ = clGrayText;
    TColor endColor_ = clGrayText;
    TqmSideBarFillStyle fillStyle_ = bfsNone;
    int step_ = 2;
};

// The store's category names. Each change keeps the stored items' category indexes in step,
// and a category that still holds items cannot go ("Can't delete the group. It has items.").
class TStoredSideBarItemsStoreStrings : public TStringList {
    TL_CLASS(TStoredSideBarItemsStoreStrings, TStringList)
    explicit TStoredSideBarItemsStoreStrings(TqmSideBarStore* store);

    void Clear() override;
    void Delete(int index) override;
    void Insert(int index, const std::string& text) override;
    void Exchange(int index1, int index2) override;
    void Move(int currentIndex, int newIndex) override;
    // Gives every stored item of category from the category to.
    void MoveCategoryItems(int from, int to);

private:
    friend class TqmSideBarStore;
    bool CategoryHasItems(int index) const;
    TqmSideBarStore* store_;
    bool plain_ = false; // list operations without category bookkeeping
};

// The action link of a stored item: the action's caption, enabled flag, hint and image index
// reach the item only while the item still shows the value the action had.
class TqmSideBarItemActionLink : public TActionLink {
    TL_CLASS(TqmSideBarItemActionLink, TActionLink)
    explicit TqmSideBarItemActionLink(TqmStoredSideItem* client) : client_(client) {}
    bool IsCaptionLinked() const;
    bool IsEnabledLinked() const;
    bool IsHintLinked() const;
    bool IsImageIndexLinked() const;
    void SetCaption(const std::string& value) override;
    void SetEnabled(bool value) override;
    void SetHint(const std::string& value) override;
    void SetImageIndex(int value) override;

protected:
    void ActionChanged() override;

private:
    TqmStoredSideItem* client_;
    // The action's values as the link last saw them: the action stores a new value before it
    // tells its links.
    std::string caption_;
    bool enabled_ = true;
    std::string hint_;
    int imageIndex_ = -1;
};

class TqmStoredSideItem : public TComponent {
    TL_CLASS(TqmStoredSideItem, TComponent)
    explicit TqmStoredSideItem(TComponent* owner);
    ~TqmStoredSideItem() override;

    int GetCategory() const { return category_; }
    // While loading stores as given; otherwise only an index within the store's categories.
    void SetCategory(int value);
    const std::string& GetCaption() const { return caption_; }
    void SetCaption(const std::string& value);
    bool GetEnabled() const { return enabled_; }
    void SetEnabled(bool value);
    const std::string& GetHint() const { return hint_; }
    void SetHint(const std::string& value);
    int GetLargeImage() const { return largeImage_; }
    void SetLargeImage(int value);
    int GetSmallImage() const { return smallImage_; }
    void SetSmallImage(int value);
    TqmSideBarStore* GetStore() const { return store_; }
    void SetStore(TqmSideBarStore* value);
    TPopupMenu* GetPopupMenu() const { return popupMenu_; }
    void SetPopupMenu(TPopupMenu* value);
    TBasicAction* GetAction() const;
    void SetAction(TBasicAction* value);
    TqmSideBarItemActionLink* GetActionLink() const { return actionLink_.get(); }

    // Fires OnClick (Sender = the side bar), else runs the action.
    void Click(TqmSideBar* sideBar, TqmSideBarItem* item);

    TqmSideBarItemClickEvent OnClick;

protected:
    virtual std::unique_ptr<TqmSideBarItemActionLink> CreateActionLink();
    // Takes over the action's values; with checkDefaults only those the item has not set.
    virtual void ActionChange(TObject* sender, bool checkDefaults);
    void DoActionChange(TObject* sender) { ActionChange(sender, false); }
    void Loaded() override;
    void Notification(TComponent* component, TOperation operation) override;

private:
    friend class TqmSideBarStore;
    friend class TStoredSideBarItemsStoreStrings;
    void Changed();
    int category_ = 0;
    std::string caption_;
    bool enabled_ = true;
    std::string hint_;
    int largeImage_ = -1;
    int smallImage_ = -1;
    TqmSideBarStore* store_ = nullptr;
    TPopupMenu* popupMenu_ = nullptr;
    std::unique_ptr<TqmSideBarItemActionLink> actionLink_;
};

// The non-visual store of reusable items, shared by any number of side bars.
class TqmSideBarStore : public TComponent {
    TL_CLASS(TqmSideBarStore, TComponent)
    explicit TqmSideBarStore(TComponent* owner);
    ~TqmSideBarStore() override;

    TStoredSideBarItemsStoreStrings* GetCategories() const { return categories_.get(); }
    // Takes the names of value; surplus categories may go only when empty, else
    // EqmSideBarError and the categories stay as they were.
    void SetCategories(TStrings* value);
    TCustomImageList* GetLargeImages() const { return largeImages_; }
    void SetLargeImages(TCustomImageList* value);
    TCustomImageList* GetSmallImages() const { return smallImages_; }
    void SetSmallImages(TCustomImageList* value);
    int GetDefaultLargeImage() const { return defaultLargeImage_; }
    void SetDefaultLargeImage(int value);
    int GetDefaultSmallImage() const { return defaultSmallImage_; }
    void SetDefaultSmallImage(int value);

    int ItemCount() const { return static_cast<int>(items_.size()); }
    TqmStoredSideItem* Items(int index) const; // nullptr outside the range
    int SideBarCount() const { return static_cast<int>(sideBars_.size()); }
    TqmSideBar* SideBars(int index) const; // nullptr outside the range
    // By category name, ignoring case; an unknown name gives 0 or an empty list.
    int CategoryItemCount(const std::string& name) const;
    void GetCategoryItems(const std::string& name, std::vector<TqmStoredSideItem*>& list) const;

    void AddItem(TqmStoredSideItem* item);
    // Frees the side bar items linked to item, then drops it.
    void RemoveItem(TqmStoredSideItem* item);
    void ItemChanged() { RepaintSideBars(); }
    void DeleteLinkedItems(TqmStoredSideItem* stored);
    void RepaintSideBars();

    void SetName(const std::string& name) override;
    void GetChildren(const std::function<void(TComponent*)>& proc, TComponent* root) override;

protected:
    void Notification(TComponent* component, TOperation operation) override;

private:
    friend class TqmSideBar;
    friend class TStoredSideBarItemsStoreStrings;
    void DestroyItems();
    void SetImageList(TCustomImageList*& field, TChangeLink* link, TCustomImageList* value);

    std::vector<TqmStoredSideItem*> items_;
    std::vector<TqmSideBar*> sideBars_;
    std::unique_ptr<TStoredSideBarItemsStoreStrings, TObjectFree> categories_;
    TCustomImageList* largeImages_ = nullptr;
    TCustomImageList* smallImages_ = nullptr;
    std::unique_ptr<TChangeLink, TObjectFree> largeLink_;
    std::unique_ptr<TChangeLink, TObjectFree> smallLink_;
    int defaultLargeImage_ = -1;
    int defaultSmallImage_ = -1;
};

// ---------------------------------------------------------------------------------------------
// The control

class TqmSideBarDragObject;

class TqmSideBar : public TCustomPanel {
    TL_CLASS(TqmSideBar, TCustomPanel)
    explicit TqmSideBar(TComponent* owner);
    ~TqmSideBar() override;

    void Assign(TPersistent* source) override;

    TqmSideGroups* GetGroups() const { return groups_.get(); }
    void SetGroups(TqmSideGroups* value);
    int GetActiveGroupIndex() const { return activeGroupIndex_; }
    void SetActiveGroupIndex(int value);
    TqmSideGroup* GetActiveGroup() const { return activeGroup_; }
    // Activates group (the first shown group for nullptr or a hidden group).
    void SetActiveGroup(TqmSideGroup* group);
    TqmSideBarStore* GetStore() const { return store_; }
    void SetStore(TqmSideBarStore* value);
    TCustomImageList* GetLargeImages() const { return largeImages_; }
    void SetLargeImages(TCustomImageList* value);
    TCustomImageList* GetSmallImages() const { return smallImages_; }
    void SetSmallImages(TCustomImageList* value);
    TFont* GetGroupFont() const { return groupFont_.get(); }
    void SetGroupFont(TFont* value);
    TFont* GetItemFont() const { return itemFont_.get(); }
    void SetItemFont(TFont* value);
    bool GetCanSelected() const { return canSelected_; }
    void SetCanSelected(bool value);
    int GetSpaceHeight() const { return spaceHeight_; }
    void SetSpaceHeight(int value); // above 4 only
    int GetScrollDelay() const { return scrollDelay_; }
    void SetScrollDelay(int value); // above 0 only
    int GetGroupHeightOffSet() const { return groupHeightOffSet_; }
    void SetGroupHeightOffSet(int value); // 0 .. 9 only
    TqmsbPaintStyle GetPaintStyle() const { return paintStyle_; }
    void SetPaintStyle(TqmsbPaintStyle value);
    bool GetShowGroups() const { return showGroups_; }
    void SetShowGroups(bool value);
    bool GetTransparentImages() const { return transparentImages_; }
    void SetTransparentImages(bool value);
    TPicture* GetBkPicture() const { return bkPicture_.get(); }
    void SetBkPicture(TPicture* value);
    TqmSideBarBackGround* GetBkGround() const { return bkGround_.get(); }
    void SetBkGround(TqmSideBarBackGround* value);
    TPopupMenu* GetGroupPopupMenu() const { return groupPopupMenu_; }
    void SetGroupPopupMenu(TPopupMenu* value);
    TPopupMenu* GetItemPopupMenu() const { return itemPopupMenu_; }
    void SetItemPopupMenu(TPopupMenu* value);
    const std::string& GetRegistryPath() const { return registryPath_; }
    void SetRegistryPath(const std::string& value) { registryPath_ = value; }
    bool GetStoreInRegistry() const { return storeInRegistry_; }
    void SetStoreInRegistry(bool value) { storeInRegistry_ = value; }
    // The side bar's own drag mode (automatic: items drag out after 6 pixels); the control's
    // inherited drag mode is switched by the side bar itself.
    TDragMode GetDragMode() const { return sideBarDragMode_; }
    void SetDragMode(TDragMode value) { sideBarDragMode_ = value; }

    TqmSideBarItem* GetSelectedItem() const { return selectedItem_; }
    // Selects item (only with CanSelected), redrawing the frames; fires OnChangeSelectedItem.
    void SetSelectedItem(TqmSideBarItem* item);
    // The hot item, under the mouse.
    TqmSideBarItem* GetFocusedItem() const { return focusedItem_; }
    void SetHotItem(TqmSideBarItem* item, bool pressed);
    TqmSideGroup* GetPressedGroup() const { return pressedGroup_; }
    void SetPressedGroup(TqmSideGroup* group, bool down);
    int ShownGroupCount() const { return static_cast<int>(shownGroups_.size()); }
    TqmSideGroup* ShownGroup(int index) const;

    // Geometry (Part symbols: GH, RH, W), all in client coordinates.
    int GetGroupHeight();
    int GetSmallRowHeight();
    TRect GetWorkArea() const;
    TRect GetGroupRect(int shownIndex);
    int GetItemsBottom();
    int GetItemTop(int index);
    TRect GetImageRect(int index, bool clipped);
    TRect GetCaptionRect(int index);
    TRect GetItemFrameRect(int index);
    // The shown group whose header is at (x, y), or -1.
    int GroupAt(int x, int y);
    TqmSideBarItem* ItemAt(int x, int y);
    // The item after which a drop at (x, y) would go, or -1.
    int DropIndexAt(int x, int y);
    bool GetUpButtonShown() const { return upShown_; }
    bool GetDownButtonShown() const { return downShown_; }
    bool GetUpButtonPressed() const { return upPressed_; }
    bool GetDownButtonPressed() const { return downPressed_; }
    TqmSideBarItem* GetDropMarkerItem() const { return markerItem_; }
    bool GetDropMarkerAfter() const { return markerAfter_; }

    void RedrawItems();
    void ShowItemHint();
    void HideItemHint();
    bool GetHintShowing() const { return hintShowing_; }
    THintWindow* GetItemHintWindow() const { return hintWindow_; }

    // In-place caption editing: an edit over the shown group's header or the item's caption,
    // after OnBeforeEdit allows it. Enter or a press elsewhere in the side bar accepts, Escape
    // cancels; EndEdit(accept) writes a non-empty text into the caption when accepting, fires
    // OnAfterEdit and frees the edit.
    bool EditGroupCaption(TqmSideGroup* group);
    bool EditItemCaption(TqmSideBarItem* item);
    void EndEdit(bool accept);
    bool IsEditing() const { return editControl_ != nullptr; }
    TqmSideGroup* GetEditedGroup() const { return editedGroup_; }
    TqmSideBarItem* GetEditedItem() const { return editedItem_; }
    TEdit* GetEditControl() const { return editControl_; }

    // Registry layout (with StoreInRegistry and a RegistryPath): groups and items.
    void LoadFromRegistry(const std::string& path);
    void SaveToRegistry(const std::string& path);
    TqmStoredSideItem* FindStoredItemByName(const std::string& name) const;

    // The side bar drag that runs (one at a time), or nullptr.
    static TqmSideBarDragObject* DragDropObject;

    TqmSideBarItemClickEvent OnItemClick;
    TqmSideBarDeleteItemEvent OnDeleteItem;
    TNotifyEvent OnChangeActiveGroup;
    TNotifyEvent OnChangeFocusedItem;
    TNotifyEvent OnChangeSelectedItem;
    TqmSideBarChangeGroupCaptionEvent OnChangeGroupCaption;
    TqmSideBarDragDropItemEvent OnDragDropItem;
    TNotifyEvent OnMouseEnter;
    TNotifyEvent OnMouseLeave;
    TqmSideBarBeforeEditEvent OnBeforeEdit;
    TqmSideBarAfterEditEvent OnAfterEdit;

    void DragOver(TObject* source, int x, int y, TDragState state, bool& accept) override;
    void DoStartDrag(TDragObject*& dragObject) override;
    void DoEndDrag(TObject* target, int x, int y) override;
    void Dispatch(TMessage& message) override;
    // Mouse and key input that arrives while a group switch slides waits until the slide ended.
    void WndProc(TMessage& message) override;

protected:
    // Runs the item's stored item (or fires OnItemClick); nothing for a disabled item.
    virtual void DoItemClick(TqmSideBarItem* item);
    void DestroyWnd() override;
    void Resize() override;
    void Paint() override;
    void Loaded() override;
    void Notification(TComponent* component, TOperation operation) override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseMove(TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
    void FontChanged() override { Repaint(); }

private:
    friend class TqmSideBarItem;
    friend class TqmSideGroup;
    friend class TqmSideGroups;
    friend class TqmSideBarItems;
    friend class TqmSideBarStore;
    friend class TqmSideBarDragObject;
    friend struct TSideBarPainter;

    void RebuildShownGroups();
    int ShownIndexOf(const TqmSideGroup* group) const;
    bool IsLoading() const { return GetComponentState().Contains(csLoading); }
    bool IsDestroying() const { return GetComponentState().Contains(csDestroying); }
    bool IsDesigning() const { return GetComponentState().Contains(csDesigning); }
    TCustomImageList* LargeImageList() const;
    TCustomImageList* SmallImageList() const;
    TSize LargeImageSize() const;
    TSize SmallImageSize() const;
    TqmSideBarItem* ActiveItem(int index) const;
    bool InActiveGroup(const TqmSideBarItem* item) const;
    void ItemFreed(TqmSideBarItem* item);
    void GroupFreed(TqmSideGroup* group, bool wasActive);

    // Painting.
    void FillBackground(TCanvas* canvas, const TRect& rect);
    void DrawGroupHeader(TCanvas* canvas, int shownIndex);
    void DrawUpperGroups(TCanvas* canvas);
    void DrawLowerGroups(TCanvas* canvas);
    void DrawItems(TCanvas* canvas, int from);
    bool DrawItemImage(TCanvas* canvas, int index);
    bool DrawItemCaption(TCanvas* canvas, int index);
    void DrawScrollButtons(TCanvas* canvas);
    void DrawFrame(TCanvas* canvas);
    void DrawItemFrame(TqmSideBarItem* item, bool pressed);
    void DrawDropMarker(TqmSideBarItem* item, bool after);
    TRect DropZone(int index);
    void ComputeMetrics();

    // The group switch: the first paint after an ActiveGroupIndex change takes the picture of
    // the band between the headers that stay put and starts the slide; each timer tick moves
    // it a step further and paints it, until the switch ends in the new layout.
    struct TGroupSlide;
    void AnimateGroupSwitch(TCanvas* canvas, int from, int to);
    void DrawGroupSlide(TCanvas* canvas);
    void GroupSwitchTimer();
    // Ends a slide at once: the new layout is to be painted, then the input held meanwhile is
    // handled.
    void EndGroupSwitch();
    void HandleHeldInput();

    bool BeginEdit(TqmSideGroup* group, TqmSideBarItem* item, const TRect& rect, TFont* font);

    // Timers and hints.
    void StartScrollTimer();
    void StopScrollTimer();
    void ScrollTimer();
    void HintTimer();
    bool HintMessage(const TMessage& message);
    TRect ScrollButtonRect(bool up);

    std::unique_ptr<TqmSideGroups, TObjectFree> groups_;
    std::vector<TqmSideGroup*> shownGroups_;
    TqmSideGroup* activeGroup_ = nullptr;
    int activeGroupIndex_ = 0;
    int previousActiveIndex_ = -1;
    std::unique_ptr<TGroupSlide> slide_;
    std::vector<TMessage> heldInput_;
    // The window's image holds a picture of the side bar to slide.
    bool painted_ = false;
    TqmSideBarStore* store_ = nullptr;
    TCustomImageList* largeImages_ = nullptr;
    TCustomImageList* smallImages_ = nullptr;
    std::unique_ptr<TChangeLink, TObjectFree> largeLink_;
    std::unique_ptr<TChangeLink, TObjectFree> smallLink_;
    std::unique_ptr<TFont, TObjectFree> groupFont_;
    std::unique_ptr<TFont, TObjectFree> itemFont_;
    bool canSelected_ = false;
    THintWindow* hintWindow_ = nullptr;
    TAppEvents* appEvents_ = nullptr;
    int mainWindowHook_ = 0;
    bool hintShowing_ = false;
    // The side bar's timers on its window.
    static constexpr UINT_PTR hintTimerId = 1;
    static constexpr UINT_PTR scrollTimerId = 2;
    static constexpr UINT_PTR groupSwitchTimerId = 3;
    // Posted when a slide ended: the input held meanwhile is handled then.
    static constexpr UINT heldInputMessage = WM_USER + 0x52;
    int hintTimer_ = -1;
    TqmSideBarItem* selectedItem_ = nullptr;
    TqmSideGroup* editedGroup_ = nullptr;
    TqmSideBarItem* editedItem_ = nullptr;
    TEdit* editControl_ = nullptr;
    int spaceHeight_ = 7;
    int scrollDelay_ = 300;
    bool upShown_ = false, upPressed_ = false, downShown_ = false, downPressed_ = false;
    int scrollTimer_ = -1;
    int groupHeight_ = 0;
    int smallRowHeight_ = 0;
    TqmSideBarItem* focusedItem_ = nullptr;
    bool focusedPressed_ = false;
    TqmSideGroup* pressedGroup_ = nullptr;
    bool pressedGroupDown_ = false;
    TqmSideBarItem* markerItem_ = nullptr;
    bool markerAfter_ = true;
    bool clickPending_ = false;
    TPoint pressPoint_;
    TDragMode sideBarDragMode_ = dmManual;
    TPopupMenu* groupPopupMenu_ = nullptr;
    TPopupMenu* itemPopupMenu_ = nullptr;
    bool transparentImages_ = false;
    bool assigning_ = false;
    std::unique_ptr<TPicture, TObjectFree> bkPicture_;
    std::unique_ptr<TqmSideBarBackGround, TObjectFree> bkGround_;
    TqmsbPaintStyle paintStyle_ = sbpsFlat;
    std::string registryPath_;
    bool storeInRegistry_ = false;
    int groupHeightOffSet_ = 0;
    bool showGroups_ = true;
};

// The drag control object handed to the class library for a side bar drag; it picks the move,
// copy or no-drop cursor.
class TtmpDragObject : public TDragControlObject {
    TL_CLASS(TtmpDragObject, TDragControlObject)
    TtmpDragObject(TControl* control, TqmSideBarDragObject* owner)
        : TDragControlObject(control), owner_(owner) {}
    TCursor GetDragCursor(bool accepted, int x, int y) const override;

private:
    TqmSideBarDragObject* owner_;
};

// One side bar drag: the dragged item (or stored item) and the keyboard hook that refreshes the
// cursor when Ctrl changes.
class TqmSideBarDragObject : public TObject {
    TL_CLASS(TqmSideBarDragObject, TObject)
    TqmSideBarDragObject(TqmSideBar* sideBar, TqmSideBarItem* item, TqmStoredSideItem* storedItem);
    ~TqmSideBarDragObject() override;

    TtmpDragObject* GetDragControlObject() const { return dragObject_.get(); }
    TqmSideBarItem* GetItem() const { return item_; }
    TqmStoredSideItem* GetStoredItem() const { return storedItem_; }
    // Drops on target (a side bar, or anything else), then frees this object.
    void EndDrag(TObject* target);

private:
    friend class TqmSideBar;
    std::unique_ptr<TtmpDragObject, TObjectFree> dragObject_;
    TqmSideBarItem* item_;
    TqmStoredSideItem* storedItem_;
    HHOOK hook_ = nullptr;
};
