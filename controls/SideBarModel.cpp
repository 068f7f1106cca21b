// The side bar's model: items and groups with their change notifications to the side bar, the
// background settings, and the store of reusable items with categories and action links.
// A collection item joins its collection inside the base constructor, before its own members
// exist: the collections ignore change notices for an item still being built, and the item
// reports itself once its constructor has run.
#include "controls/SideBar.h"
#include "platform/classes/ClassRegistry.h"
#include "platform/classes/Properties.h"
#include "platform/forms/Resources.h"
#include "platform/rtl/Strings.h"
#include "platform/stdctrls/Menus.h"

#include <algorithm>

namespace {

constexpr int sDefaultCategory = 37302;
constexpr int sNewItem = 37303;
constexpr int sNewGroup = 37304;
constexpr int sCategoryHasItems = 37320;

// The setters named here do more than store: while a StoredItem is set, writing a Caption, Hint or
// image that differs from the stored item's turns IsDefault off. The getters return effective
// values, so reading Caption on a linked item gives the stored item's caption.
const TPublished<TqmSideBarItem> itemProperties{
    {"Caption", &TqmSideBarItem::GetCaption, &TqmSideBarItem::SetCaption},
    {"CustomData", &TqmSideBarItem::GetCustomData, &TqmSideBarItem::SetCustomData},
    {"Hint", &TqmSideBarItem::GetHint, &TqmSideBarItem::SetHint},
    {"Index", &TqmSideBarItem::GetIndex, &TqmSideBarItem::SetIndex},
    {"IsDefault", &TqmSideBarItem::GetIsDefault, &TqmSideBarItem::SetIsDefault},
    {"LargeImage", &TqmSideBarItem::GetLargeImage, &TqmSideBarItem::SetLargeImage},
    {"SmallImage", &TqmSideBarItem::GetSmallImage, &TqmSideBarItem::SetSmallImage},
    {"StoredItem", &TqmSideBarItem::GetStoredItem, &TqmSideBarItem::SetStoredItem},
    {"Tag", &TqmSideBarItem::GetTag, &TqmSideBarItem::SetTag},
};

const TPublished<TqmSideGroup> groupProperties{
    {"Caption", &TqmSideGroup::GetCaption, &TqmSideGroup::SetCaption},
    {"Index", &TqmSideGroup::GetIndex, &TqmSideGroup::SetIndex},
    {"IconType", &TqmSideGroup::GetIconType, &TqmSideGroup::SetIconType},
    {"Items", &TqmSideGroup::GetItems, &TqmSideGroup::SetItems},
    {"Visible", &TqmSideGroup::GetVisible, &TqmSideGroup::SetVisible},
};

const TPublished<TqmSideBarBackGround> backGroundProperties{
    {"BeginColor", &TqmSideBarBackGround::GetBeginColor, &TqmSideBarBackGround::SetBeginColor},
    {"EndColor", &TqmSideBarBackGround::GetEndColor, &TqmSideBarBackGround::SetEndColor},
    {"FillStyle", &TqmSideBarBackGround::GetFillStyle, &TqmSideBarBackGround::SetFillStyle},
    {"Step", &TqmSideBarBackGround::GetStep, &TqmSideBarBackGround::SetStep},
};

// The fourth entry on some lines is a predicate that answers false while the item still shows the
// value taken from its action. Such a value can be fetched from the action again, whereas one that
// was changed on the item answers true. Without an action link the answer is true as well.
const TPublished<TqmStoredSideItem> storedItemProperties{
    {"Action", &TqmStoredSideItem::GetAction, &TqmStoredSideItem::SetAction},
    {"Caption", &TqmStoredSideItem::GetCaption, &TqmStoredSideItem::SetCaption,
     [](TqmStoredSideItem& item) {
         return !item.GetActionLink() || !item.GetActionLink()->IsCaptionLinked();
     }},
    {"Category", &TqmStoredSideItem::GetCategory, &TqmStoredSideItem::SetCategory},
    {"Enabled", &TqmStoredSideItem::GetEnabled, &TqmStoredSideItem::SetEnabled,
     [](TqmStoredSideItem& item) {
         return !item.GetActionLink() || !item.GetActionLink()->IsEnabledLinked();
     }},
    {"Hint", &TqmStoredSideItem::GetHint, &TqmStoredSideItem::SetHint,
     [](TqmStoredSideItem& item) { return !item.GetActionLink() || !item.GetActionLink()->IsHintLinked(); }},
    {"LargeImage", &TqmStoredSideItem::GetLargeImage, &TqmStoredSideItem::SetLargeImage,
     [](TqmStoredSideItem& item) {
         // The action's single image index is tied to the large image, so SmallImage has no such
         // predicate.
         return !item.GetActionLink() || !item.GetActionLink()->IsImageIndexLinked();
     }},
    {"SmallImage", &TqmStoredSideItem::GetSmallImage, &TqmStoredSideItem::SetSmallImage},
    {"PopupMenu", &TqmStoredSideItem::GetPopupMenu, &TqmStoredSideItem::SetPopupMenu},
};

// Categories needs a lambda because SetCategories takes the general TStrings, while the getter
// returns the store's own list type.
const TPublished<TqmSideBarStore> storeProperties{
    {"Categories", &TqmSideBarStore::GetCategories,
     [](TqmSideBarStore& store, TStoredSideBarItemsStoreStrings* value) { store.SetCategories(value); }},
    {"LargeImages", &TqmSideBarStore::GetLargeImages, &TqmSideBarStore::SetLargeImages},
    {"SmallImages", &TqmSideBarStore::GetSmallImages, &TqmSideBarStore::SetSmallImages},
    {"DefaultLargeImage", &TqmSideBarStore::GetDefaultLargeImage, &TqmSideBarStore::SetDefaultLargeImage},
    {"DefaultSmallImage", &TqmSideBarStore::GetDefaultSmallImage, &TqmSideBarStore::SetDefaultSmallImage},
};

// Stored layouts create stored items by class name.
const bool storedItemRegistered = [] {
    // The constant exists to run this call during static initialisation, so the class is known
    // before any layout is read.
    RegisterClass<TqmStoredSideItem>();
    return true;
}();

// A null component counts as not loading, so callers need no check of their own.
bool Loading(const TComponent* component) {
    return component && component->GetComponentState().Contains(csLoading);
}

bool BeingDestroyed(const TComponent* component) {
    return component && component->GetComponentState().Contains(csDestroying);
}

// Callers raise this before they change the list or any item's category, so a refused operation
// leaves everything as it was.
[[noreturn]] void RaiseCategoryHasItems() {
    throw EqmSideBarError(LoadStr(sCategoryHasItems));
}

} // namespace

// The parameter has no name because its type alone picks the overload. The names stand in the same
// order as the enumerators. The static local is built on the first call, so the function can also
// be used while other globals are being initialised.
const TEnumInfo& EnumInfoOf(TqmSideGroupIconType) {
    static const TEnumInfo info("TqmSideGroupIconType", {"qmsgLargeIcon", "qmsgSmallIcon"});
    return info;
}

const TEnumInfo& EnumInfoOf(TqmSideBarFillStyle) {
    static const TEnumInfo info("TqmSideBarFillStyle", {"bfsNone", "bfsHorz", "bfsVert"});
    return info;
}

const TEnumInfo& EnumInfoOf(TqmsbPaintStyle) {
    static const TEnumInfo info("TqmsbPaintStyle", {"sbpsFlat", "sbpsStandard"});
    return info;
}

// ---------------------------------------------------------------------------------------------
// TqmSideBarItem

TqmSideBarItem::TqmSideBarItem(TCollection* collection) : TCollectionItem(collection) {}

// The side bar is reached through the collection, so it is fetched before the item leaves it.
// OnDeleteItem fires while the item is still in its group and its values can be read; the
// selection is dealt with after removal, so an OnChangeSelectedItem handler finds neither the item
// in the group nor a selection. A side bar that is itself being destroyed is told nothing.
TqmSideBarItem::~TqmSideBarItem() {
    TqmSideBar* sideBar = GetSideBar();
    const bool tell = sideBar && !sideBar->IsDestroying();
    if (tell) {
        // An open caption edit may refer to this item, so it is cancelled before the item goes
        // away.
        sideBar->EndEdit(false);
        if (sideBar->focusedItem_ == this) sideBar->focusedItem_ = nullptr;
        if (sideBar->OnDeleteItem) sideBar->OnDeleteItem(sideBar, this);
        sideBar->ItemFreed(this);
    }
    SetCollection(nullptr);
    if (tell && sideBar->selectedItem_ == this) {
        sideBar->selectedItem_ = nullptr;
        if (sideBar->OnChangeSelectedItem) sideBar->OnChangeSelectedItem(sideBar);
    }
}

// The cast also covers an item without a collection, or in a foreign one: both give nullptr, which
// callers must expect.
TqmSideGroup* TqmSideBarItem::GetGroup() const {
    auto* items = dynamic_cast<TqmSideBarItems*>(GetCollection());
    return items ? items->GetGroup() : nullptr;
}

TqmSideBar* TqmSideBarItem::GetSideBar() const {
    auto* items = dynamic_cast<TqmSideBarItems*>(GetCollection());
    return items ? items->GetSideBar() : nullptr;
}

void TqmSideBarItem::Assign(TPersistent* source) {
    auto* other = dynamic_cast<TqmSideBarItem*>(source);
    if (!other) {
        TCollectionItem::Assign(source);
        return;
    }
    // The fields are written directly instead of through the setters. The setters compare with the
    // stored item and could turn IsDefault off halfway through the copy, and they would redraw for
    // each value.
    storedItem_ = other->storedItem_;
    hint_ = other->GetHint();
    isDefault_ = other->isDefault_;
    caption_ = other->GetCaption();
    tag_ = other->tag_;
    customData_ = other->customData_;
    largeImage_ = other->GetLargeImage();
    smallImage_ = other->GetSmallImage();
    enabled_ = other->GetEnabled();
}

// The link is evaluated at each read, so a caption changed in the store appears in every linked
// item without being copied. Once IsDefault is off or the stored item is gone, the item's own
// field counts again. The other four getters work the same way.
std::string TqmSideBarItem::GetCaption() const {
    return Linked() ? storedItem_->GetCaption() : caption_;
}

std::string TqmSideBarItem::GetHint() const {
    return Linked() ? storedItem_->GetHint() : hint_;
}

int TqmSideBarItem::GetLargeImage() const {
    return Linked() ? storedItem_->GetLargeImage() : largeImage_;
}

int TqmSideBarItem::GetSmallImage() const {
    return Linked() ? storedItem_->GetSmallImage() : smallImage_;
}

bool TqmSideBarItem::GetEnabled() const {
    return Linked() ? storedItem_->GetEnabled() : enabled_;
}

// inView_ is the result of the last paint, so an item that was scrolled out of sight then causes
// no redraw.
void TqmSideBarItem::RedrawIfInView() {
    TqmSideBar* sideBar = GetSideBar();
    if (sideBar && sideBar->activeGroup_ && inView_) sideBar->RedrawItems();
}

// Used for image changes: it asks only whether the item's group is the active one, so an item
// outside the visible part triggers a redraw too.
void TqmSideBarItem::RedrawIfActive() {
    TqmSideBar* sideBar = GetSideBar();
    if (sideBar && sideBar->activeGroup_ && sideBar->activeGroup_ == GetGroup()) sideBar->RedrawItems();
}

void TqmSideBarItem::SetCaption(const std::string& value) {
    if (value == caption_) return;
    caption_ = value;
    // Example: the stored caption is "Mail" and "Post" is written. The values differ, IsDefault
    // goes off and GetCaption returns "Post" from then on. Writing a value equal to the stored one
    // leaves the flag as it is; it does not switch it on.
    if (storedItem_ && value != storedItem_->GetCaption()) isDefault_ = false;
    RedrawIfInView();
}

void TqmSideBarItem::SetHint(const std::string& value) {
    if (value == hint_) return;
    hint_ = value;
    if (storedItem_ && value != storedItem_->GetHint()) isDefault_ = false;
}

void TqmSideBarItem::SetEnabled(bool value) {
    if (value == enabled_) return;
    enabled_ = value;
    if (storedItem_ && value != storedItem_->GetEnabled()) isDefault_ = false;
    RedrawIfInView();
}

void TqmSideBarItem::SetLargeImage(int value) {
    if (value == largeImage_) return;
    largeImage_ = value;
    if (storedItem_ && value != storedItem_->GetLargeImage()) isDefault_ = false;
    RedrawIfActive();
}

void TqmSideBarItem::SetSmallImage(int value) {
    if (value == smallImage_) return;
    smallImage_ = value;
    if (storedItem_ && value != storedItem_->GetSmallImage()) isDefault_ = false;
    RedrawIfActive();
}

// Turning the flag off only changes where the getters read: the item's own fields take over.
// Turning it on also copies the stored values into those fields.
void TqmSideBarItem::SetIsDefault(bool value) {
    isDefault_ = value;
    if (!value || !storedItem_) return;
    // These setters receive exactly the stored item's values, so their comparison finds no
    // difference and the flag set above stays on.
    SetCaption(storedItem_->GetCaption());
    SetHint(storedItem_->GetHint());
    SetEnabled(storedItem_->GetEnabled());
    SetLargeImage(storedItem_->GetLargeImage());
    SetSmallImage(storedItem_->GetSmallImage());
}

void TqmSideBarItem::SetStoredItem(TqmStoredSideItem* value) {
    if (value == storedItem_) return;
    storedItem_ = value;
    TqmSideBar* sideBar = GetSideBar();
    // Without a stored item the own fields remain and are shown again, since a link needs both the
    // pointer and the flag. While the side bar loads, only the pointer is taken, so that values
    // and IsDefault read from the layout are not overwritten.
    if (!value || (sideBar && sideBar->IsLoading())) return;
    // Direct writes avoid a redraw per value; the single Invalidate at the end covers them all. An
    // item that is not in a side bar yet gets the values without any repaint.
    caption_ = value->GetCaption();
    smallImage_ = value->GetSmallImage();
    largeImage_ = value->GetLargeImage();
    tag_ = value->GetTag();
    isDefault_ = true;
    if (sideBar) sideBar->Invalidate();
}

// ---------------------------------------------------------------------------------------------
// TqmSideBarItems

TqmSideBarItems::TqmSideBarItems(TqmSideGroup* group, TqmSideBar* sideBar)
    : TOwnedCollection(group, TCollectionItemClass::Of<TqmSideBarItem>()), group_(group), sideBar_(sideBar) {}

// Only the active group shows its items, so changes in other groups need no redraw. The test of
// the group's destroying flag keeps the items that a dying group frees from redrawing the side bar
// one by one.
void TqmSideBarItems::Update(TCollectionItem*) {
    if (!sideBar_ || sideBar_->IsLoading() || sideBar_->IsDestroying() || group_->GetDestroying()) return;
    if (sideBar_->activeGroup_ == group_) sideBar_->RedrawItems();
}

// ---------------------------------------------------------------------------------------------
// TqmSideGroup

TqmSideGroup::TqmSideGroup(TCollection* collection)
    : TCollectionItem(collection), caption_(LoadStr(sNewGroup)) {
    // The base constructor has already put the group into its collection, so GetSideBar works
    // here. The item list keeps the side bar pointer it is given now.
    items_.reset(new TqmSideBarItems(this, GetSideBar()));
    TqmSideBar* sideBar = GetSideBar();
    if (!sideBar || sideBar->IsLoading()) return;
    // The first group added to a side bar without an active group becomes the active one. While
    // loading this is skipped, as is the repaint.
    if (!sideBar->activeGroup_) sideBar->SetActiveGroup(this);
    sideBar->Invalidate();
}

TqmSideGroup::~TqmSideGroup() {
    // Set before anything else, because freeing the items and leaving the collection both send
    // change notices, and the Update methods look at this flag.
    destroying_ = true;
    TqmSideBar* sideBar = GetSideBar();
    const bool runTime =
        sideBar && !sideBar->IsLoading() && !sideBar->IsDestroying() && !sideBar->IsDesigning();
    if (runTime && sideBar->pressedGroup_ == this) sideBar->pressedGroup_ = nullptr;
    if (runTime) sideBar->EndEdit(false);
    // The items go while the group is still in its collection, so each item's destructor can still
    // reach the group and the side bar.
    items_.reset();
    // This must be read before the group leaves the collection: the notice sent then can make
    // TqmSideGroups::Update choose another active group, and the answer would be lost. GroupFreed
    // receives the remembered value.
    const bool wasActive = sideBar && sideBar->activeGroup_ == this;
    SetCollection(nullptr);
    if (runTime) sideBar->GroupFreed(this, wasActive);
}

TqmSideBar* TqmSideGroup::GetSideBar() const {
    auto* groups = dynamic_cast<TqmSideGroups*>(GetCollection());
    return groups ? groups->GetSideBar() : nullptr;
}

bool TqmSideGroup::IsActive() const {
    TqmSideBar* sideBar = GetSideBar();
    return sideBar && sideBar->activeGroup_ == this;
}

int TqmSideGroup::VisibleItemCount() const {
    if (!IsActive() || topVisibleItem_ < 0 || ItemCount() == 0) return 0;
    int count = 0;
    // Counts the unbroken run from the top item on. With the top item at 2, items 2, 3 and 4 in
    // view and item 5 cut off, the result is 3. The bounds are tested before the item is read.
    for (int i = topVisibleItem_; i < ItemCount() && items_->GetItem(i)->GetInView(); ++i)
        ++count;
    return count;
}

void TqmSideGroup::Assign(TPersistent* source) {
    auto* other = dynamic_cast<TqmSideGroup*>(source);
    if (!other) {
        TCollectionItem::Assign(source);
        return;
    }
    // While this flag is set, SetCaption fires no OnChangeGroupCaption and SetIconType does not
    // redraw. It is cleared on the error path too, since otherwise the group would stay silent for
    // good.
    assigning_ = true;
    try {
        SetCaption(other->caption_);
        SetIconType(other->iconType_);
        SetVisible(other->visible_);
        SetItems(other->GetItems());
    } catch (...) {
        assigning_ = false;
        throw;
    }
    assigning_ = false;
}

void TqmSideGroup::SetItems(TqmSideBarItems* value) {
    // The old scroll position may lie beyond the end of the new list, so it returns to the start
    // before the items are replaced.
    topVisibleItem_ = 0;
    items_->Assign(value);
}

void TqmSideGroup::SetTopVisibleItem(int value) {
    if (value == topVisibleItem_ || value < 0 || value >= ItemCount()) return;
    topVisibleItem_ = value;
    // IsActive is true only when there is a side bar, so the pointer needs no further check.
    if (IsActive()) GetSideBar()->RedrawItems();
}

void TqmSideGroup::SetCaption(const std::string& value) {
    if (value == caption_) return;
    caption_ = value;
    TqmSideBar* sideBar = GetSideBar();
    if (assigning_ || !sideBar || sideBar->IsLoading() || sideBar->IsDestroying()) return;
    if (sideBar->OnChangeGroupCaption) sideBar->OnChangeGroupCaption(this, this);
    sideBar->Invalidate();
}

void TqmSideGroup::SetIconType(TqmSideGroupIconType value) {
    if (value == iconType_) return;
    iconType_ = value;
    // Large and small icons give rows of different layout, so the scroll position starts again at
    // the first item.
    topVisibleItem_ = 0;
    TqmSideBar* sideBar = GetSideBar();
    // The side bar may be null here; IsActive stands before its use and rules that out.
    if (!assigning_ && IsActive() && !sideBar->IsLoading()) sideBar->RedrawItems();
}

void TqmSideGroup::SetVisible(bool value) {
    if (value == visible_) return;
    visible_ = value;
    TqmSideBar* sideBar = GetSideBar();
    // Passing the current active group again lets the side bar apply its own rule: if that group
    // has just been hidden, the first shown group takes its place.
    if (sideBar && !sideBar->IsLoading()) sideBar->SetActiveGroup(sideBar->activeGroup_);
}

// ---------------------------------------------------------------------------------------------
// TqmSideGroups

TqmSideGroups::TqmSideGroups(TqmSideBar* sideBar)
    : TOwnedCollection(sideBar, TCollectionItemClass::Of<TqmSideGroup>()), sideBar_(sideBar) {}

void TqmSideGroups::Update(TCollectionItem*) {
    // With no groups left there is nothing to activate, so the case of the last group leaving is
    // handled by GroupFreed and not here.
    if (!sideBar_ || sideBar_->IsLoading() || sideBar_->IsDestroying() || GetCount() == 0) return;
    // A group being freed still stands in activeGroup_ when its removal is reported. It counts as
    // no active group, and nullptr asks the side bar for the first shown one.
    if (!sideBar_->activeGroup_ || sideBar_->activeGroup_->GetDestroying())
        sideBar_->SetActiveGroup(nullptr);
    else
        sideBar_->Invalidate();
}

// ---------------------------------------------------------------------------------------------
// TqmSideBarBackGround

void TqmSideBarBackGround::Assign(TPersistent* source) {
    auto* other = dynamic_cast<TqmSideBarBackGround*>(source);
    if (!other) {
        TPersistent::Assign(source);
        return;
    }
    // The fields are copied directly so that OnChange fires once for the whole set and not once
    // per setter. It fires even when all values were equal.
    beginColor_ = other->beginColor_;
    endColor_ = other->endColor_;
    fillStyle_ = other->fillStyle_;
    step_ = other->step_;
    Changed();
}

void TqmSideBarBackGround::Changed() {
    if (OnChange) OnChange(this);
}

void TqmSideBarBackGround::SetBeginColor(TColor value) {
    if (value == beginColor_) return;
    beginColor_ = value;
    Changed();
}

void TqmSideBarBackGround::SetEndColor(TColor value) {
    if (value == endColor_) return;
    endColor_ = value;
    Changed();
}

void TqmSideBarBackGround::SetFillStyle(TqmSideBarFillStyle value) {
    if (value == fillStyle_) return;
    fillStyle_ = value;
    Changed();
}

void TqmSideBarBackGround::SetStep(int value) {
    // A step of 0 or less is ignored without an error, which keeps the width of a gradient band
    // positive.
    if (value <= 0 || value == step_) return;
    step_ = value;
    Changed();
}

// ---------------------------------------------------------------------------------------------
// TStoredSideBarItemsStoreStrings

namespace {
// Runs list operations of the base class without the category bookkeeping.
class PlainScope {
public:
    // The previous value is remembered, so scopes can be nested: the inner one puts back true, the
    // outer one the original value. The destructor restores it when an exception passes through as
    // well.
    explicit PlainScope(bool& flag) : flag_(flag), old_(flag) { flag_ = true; }
    ~PlainScope() { flag_ = old_; }
    PlainScope(const PlainScope&) = delete;
    PlainScope& operator=(const PlainScope&) = delete;

private:
    bool& flag_;
    bool old_;
};
} // namespace

TStoredSideBarItemsStoreStrings::TStoredSideBarItemsStoreStrings(TqmSideBarStore* store) : store_(store) {
    // This runs while the store is still initialising its members. The store declares items_
    // before categories_, so the item list already exists should the category bookkeeping walk
    // through it.
    Add(LoadStr(sDefaultCategory));
}

bool TStoredSideBarItemsStoreStrings::CategoryHasItems(int index) const {
    return std::any_of(store_->items_.begin(), store_->items_.end(),
                       [&](const TqmStoredSideItem* item) { return item->category_ == index; });
}

void TStoredSideBarItemsStoreStrings::MoveCategoryItems(int from, int to) {
    // Both indexes must be valid at the time of the call, which is why Insert shifts items after
    // the list has grown and Delete before it shrinks.
    if (from < 0 || from >= GetCount() || to < 0 || to >= GetCount()) return;
    for (TqmStoredSideItem* item : store_->items_)
        if (item->category_ == from) item->category_ = to;
}

void TStoredSideBarItemsStoreStrings::Clear() {
    if (plain_) return TStringList::Clear();
    const bool loading = Loading(store_);
    // Any stored item at all blocks clearing, since each one refers to some category. While the
    // store loads, the list may be emptied even with items present.
    if (!store_->items_.empty() && !loading) RaiseCategoryHasItems();
    TStringList::Clear();
    // Outside loading the list is never left empty: the default category comes back as index 0.
    if (!loading) Add(LoadStr(sDefaultCategory));
}

void TStoredSideBarItemsStoreStrings::Delete(int index) {
    if (plain_) return TStringList::Delete(index);
    if (CategoryHasItems(index)) RaiseCategoryHasItems();
    // Every category behind the deleted one moves down by one. Deleting 1 out of four moves the
    // items of 2 to 1, then those of 3 to 2. The order must be ascending: starting with 3 to 2
    // would mix both groups of items and carry them on to 1 together.
    for (int i = index; i < GetCount() - 1; ++i)
        MoveCategoryItems(i + 1, i);
    TStringList::Delete(index);
    if (GetCount() == 0 && !Loading(store_)) Add(LoadStr(sDefaultCategory));
}

void TStoredSideBarItemsStoreStrings::Insert(int index, const std::string& text) {
    // The name goes in first so that the highest new index is already valid for MoveCategoryItems.
    TStringList::Insert(index, text);
    if (plain_) return;
    // The shift runs from the end. With three categories and an insert at 1 the count is now 4, so
    // items move from 2 to 3, then from 1 to 2, leaving 1 empty for the new name. Ascending order
    // would push the items of 1 on to 3.
    for (int i = GetCount() - 1; i > index; --i)
        MoveCategoryItems(i - 1, i);
}

void TStoredSideBarItemsStoreStrings::Exchange(int index1, int index2) {
    if (plain_ || index1 < 0 || index1 >= GetCount() || index2 < 0 || index2 >= GetCount())
        return TStringList::Exchange(index1, index2);
    // Both sets are collected before any index changes. Changing one side first and then searching
    // for the other would also catch the items just moved and bring them back.
    std::vector<TqmStoredSideItem*> first, second;
    for (TqmStoredSideItem* item : store_->items_) {
        if (item->category_ == index1) first.push_back(item);
        if (item->category_ == index2) second.push_back(item);
    }
    for (TqmStoredSideItem* item : first)
        item->category_ = index2;
    for (TqmStoredSideItem* item : second)
        item->category_ = index1;
    TStringList::Exchange(index1, index2);
}

void TStoredSideBarItemsStoreStrings::Move(int currentIndex, int newIndex) {
    if (plain_ || currentIndex == newIndex) return TStringList::Move(currentIndex, newIndex);
    if (currentIndex < 0 || currentIndex >= GetCount() || newIndex < 0 || newIndex >= GetCount())
        return TStringList::Move(currentIndex, newIndex); // raises the list's index error
    // The categories between the two places shift one step towards the old place.
    const int step = newIndex > currentIndex ? -1 : 1;
    // Example: Move(1, 3) has step -1, so category 1 becomes 3, 2 becomes 1 and 3 becomes 2, while
    // 0 and 4 keep their numbers. Move(3, 1) has step 1: 3 becomes 1, 1 becomes 2 and 2 becomes 3.
    // Each item is changed once in a single pass, so no item is shifted twice.
    const int low = std::min(currentIndex, newIndex), high = std::max(currentIndex, newIndex);
    for (TqmStoredSideItem* item : store_->items_) {
        if (item->category_ == currentIndex)
            item->category_ = newIndex;
        else if (item->category_ >= low && item->category_ <= high)
            item->category_ += step;
    }
    // The item indexes are already final. Should the base class move a string by deleting and
    // inserting it, the overrides must not refuse the deletion or shift the items again.
    PlainScope plain(plain_);
    TStringList::Move(currentIndex, newIndex);
}

// ---------------------------------------------------------------------------------------------
// TqmSideBarItemActionLink

void TqmSideBarItemActionLink::ActionChanged() {
    // Only a TCustomAction has these values; for another kind of action the remembered ones stay
    // unchanged and the link tests answer false.
    auto* action = dynamic_cast<TCustomAction*>(GetAction());
    if (!action) return;
    caption_ = action->GetCaption();
    enabled_ = action->GetEnabled();
    hint_ = action->GetHint();
    imageIndex_ = action->GetImageIndex();
}

// Linked means that the item still shows what the action had when the link last looked. A caption
// that was changed on the item breaks the link for the caption alone; the other values are judged
// separately.
bool TqmSideBarItemActionLink::IsCaptionLinked() const {
    return dynamic_cast<TCustomAction*>(GetAction()) && client_->GetCaption() == caption_;
}

bool TqmSideBarItemActionLink::IsEnabledLinked() const {
    return dynamic_cast<TCustomAction*>(GetAction()) && client_->GetEnabled() == enabled_;
}

bool TqmSideBarItemActionLink::IsHintLinked() const {
    return dynamic_cast<TCustomAction*>(GetAction()) && client_->GetHint() == hint_;
}

bool TqmSideBarItemActionLink::IsImageIndexLinked() const {
    return dynamic_cast<TCustomAction*>(GetAction()) && client_->GetLargeImage() == imageIndex_;
}

void TqmSideBarItemActionLink::SetCaption(const std::string& value) {
    // The test must come before the remembered value is replaced. If the action goes from "Open"
    // to "Load", an item showing "Open" follows, while one renamed to "Mine" stays. The link
    // remembers "Load" in both cases.
    if (IsCaptionLinked()) client_->SetCaption(value);
    caption_ = value;
}

void TqmSideBarItemActionLink::SetEnabled(bool value) {
    if (IsEnabledLinked()) client_->SetEnabled(value);
    enabled_ = value;
}

void TqmSideBarItemActionLink::SetHint(const std::string& value) {
    if (IsHintLinked()) client_->SetHint(value);
    hint_ = value;
}

void TqmSideBarItemActionLink::SetImageIndex(int value) {
    if (IsImageIndexLinked()) client_->SetLargeImage(value);
    imageIndex_ = value;
}

// ---------------------------------------------------------------------------------------------
// TqmStoredSideItem

TqmStoredSideItem::TqmStoredSideItem(TComponent* owner) : TComponent(owner), caption_(LoadStr(sNewItem)) {}

TqmStoredSideItem::~TqmStoredSideItem() {
    // RemoveItem frees the side bar items that point to this one, which must happen while it still
    // exists, because they read their values through that pointer.
    if (store_) store_->RemoveItem(this);
    actionLink_.reset();
}

void TqmStoredSideItem::Changed() {
    if (store_) store_->ItemChanged();
}

void TqmStoredSideItem::SetCategory(int value) {
    // During loading the store or its categories may not have been read yet, so there is nothing
    // to check the index against.
    if (GetComponentState().Contains(csLoading)) {
        category_ = value;
        return;
    }
    if (store_ && value >= 0 && value < store_->GetCategories()->GetCount()) category_ = value;
}

void TqmStoredSideItem::SetCaption(const std::string& value) {
    if (value == caption_) return;
    caption_ = value;
    Changed();
}

void TqmStoredSideItem::SetEnabled(bool value) {
    if (value == enabled_) return;
    enabled_ = value;
    Changed();
}

void TqmStoredSideItem::SetHint(const std::string& value) {
    if (value == hint_) return;
    hint_ = value;
    Changed();
}

void TqmStoredSideItem::SetLargeImage(int value) {
    if (value == largeImage_) return;
    largeImage_ = value;
    Changed();
}

void TqmStoredSideItem::SetSmallImage(int value) {
    if (value == smallImage_) return;
    smallImage_ = value;
    Changed();
}

void TqmStoredSideItem::SetStore(TqmSideBarStore* value) {
    if (value == store_) return;
    // Leaving a store also deletes the items linked to this one in that store's side bars, so a
    // change of store does not carry them over.
    if (store_) store_->RemoveItem(this);
    if (value) {
        value->AddItem(this);
        // An index counts only within its own store, so the item starts in the first category of
        // the new one. While loading, the index that was read is kept.
        if (!GetComponentState().Contains(csLoading)) category_ = 0;
    }
}

void TqmStoredSideItem::SetPopupMenu(TPopupMenu* value) {
    if (value == popupMenu_) return;
    popupMenu_ = value;
    // Asks for a notice when the menu is freed, so that Notification can clear the pointer.
    if (value) value->FreeNotification(this);
}

TBasicAction* TqmStoredSideItem::GetAction() const {
    return actionLink_ ? actionLink_->GetAction() : nullptr;
}

std::unique_ptr<TqmSideBarItemActionLink> TqmStoredSideItem::CreateActionLink() {
    return std::make_unique<TqmSideBarItemActionLink>(this);
}

void TqmStoredSideItem::SetAction(TBasicAction* value) {
    if (!value) {
        actionLink_.reset();
        return;
    }
    if (!actionLink_) actionLink_ = CreateActionLink();
    actionLink_->SetAction(value);
    // If the action is itself still loading, only values the item has not set are filled in;
    // otherwise the action's values replace the item's.
    ActionChange(value, value->GetComponentState().Contains(csLoading));
    value->FreeNotification(this);
}

// With checkDefaults a value counts as not set while the caption is empty or still the text for a
// new item, the item is enabled, the hint is empty or the large image is -1. Actions without these
// values are ignored.
void TqmStoredSideItem::ActionChange(TObject* sender, bool checkDefaults) {
    auto* action = dynamic_cast<TCustomAction*>(sender);
    if (!action) return;
    if (!checkDefaults || caption_.empty() || caption_ == LoadStr(sNewItem)) SetCaption(action->GetCaption());
    if (!checkDefaults || enabled_) SetEnabled(action->GetEnabled());
    if (!checkDefaults || hint_.empty()) SetHint(action->GetHint());
    if (!checkDefaults || largeImage_ == -1) SetLargeImage(action->GetImageIndex());
}

void TqmStoredSideItem::Loaded() {
    TComponent::Loaded();
    // The item's own properties are complete at this point, so the action fills the gaps without
    // overwriting what was loaded.
    if (TBasicAction* action = GetAction()) ActionChange(action, true);
}

void TqmStoredSideItem::Notification(TComponent* component, TOperation operation) {
    TComponent::Notification(component, operation);
    if (operation != opRemove) return;
    if (component == popupMenu_) popupMenu_ = nullptr;
    // Without this the destructor would call RemoveItem on a store that no longer exists.
    if (component == store_) store_ = nullptr;
    if (component == GetAction()) SetAction(nullptr);
}

void TqmStoredSideItem::Click(TqmSideBar* sideBar, TqmSideBarItem* item) {
    // A handler takes precedence: when OnClick is set, the action does not run.
    if (OnClick)
        OnClick(sideBar, item);
    else if (actionLink_)
        actionLink_->Execute();
}

// ---------------------------------------------------------------------------------------------
// TqmSideBarStore

TqmSideBarStore::TqmSideBarStore(TComponent* owner)
    : TComponent(owner), categories_(new TStoredSideBarItemsStoreStrings(this)), largeLink_(new TChangeLink),
      smallLink_(new TChangeLink) {
    // The store has no picture of its own, so a change in an image list is passed on as a repaint
    // of every attached side bar.
    largeLink_->OnChange = [this](TObject*) { RepaintSideBars(); };
    smallLink_->OnChange = [this](TObject*) { RepaintSideBars(); };
}

TqmSideBarStore::~TqmSideBarStore() {
    // The links go first because their handlers capture this store, and no image list change may
    // reach it during the teardown.
    largeLink_.reset();
    smallLink_.reset();
    DestroyItems();
    // The loop runs over a copy, so it stays valid when a side bar detaching itself changes
    // sideBars_.
    for (TqmSideBar* sideBar : std::vector<TqmSideBar*>(sideBars_))
        sideBar->SetStore(nullptr);
}

void TqmSideBarStore::DestroyItems() {
    while (!items_.empty()) {
        TqmStoredSideItem* item = items_.back();
        // Removing the item first shortens the list, which ends the loop, and clears the item's
        // store pointer, so its destructor does not remove it a second time.
        RemoveItem(item);
        item->Free();
    }
}

TqmStoredSideItem* TqmSideBarStore::Items(int index) const {
    return index >= 0 && index < ItemCount() ? items_[static_cast<std::size_t>(index)] : nullptr;
}

TqmSideBar* TqmSideBarStore::SideBars(int index) const {
    return index >= 0 && index < SideBarCount() ? sideBars_[static_cast<std::size_t>(index)] : nullptr;
}

void TqmSideBarStore::SetCategories(TStrings* value) {
    const int wanted = value->GetCount();
    // An empty list means a reset to the default category, which Clear refuses while the store
    // holds items.
    if (wanted == 0) {
        categories_->Clear();
        return;
    }
    // Everything that would be dropped is checked before anything changes.
    for (int i = wanted; i < categories_->GetCount(); ++i)
        if (categories_->CategoryHasItems(i)) RaiseCategoryHasItems();
    // Names are replaced place by place: an item in category 1 stays in 1 and shows under whatever
    // name stands there afterwards. The bookkeeping is off because only the end of the list grows
    // or shrinks, and that end has just been found empty.
    PlainScope plain(categories_->plain_);
    while (categories_->GetCount() > wanted)
        categories_->Delete(categories_->GetCount() - 1);
    while (categories_->GetCount() < wanted)
        categories_->Add(value->GetStrings(categories_->GetCount()));
    for (int i = 0; i < wanted; ++i)
        categories_->SetStrings(i, value->GetStrings(i));
}

void TqmSideBarStore::SetImageList(TCustomImageList*& field, TChangeLink* link, TCustomImageList* value) {
    if (value == field) return;
    // A list that is being destroyed is not called any more; only the pointer to it is dropped.
    // This is the usual case when Notification passes nullptr.
    if (field && !BeingDestroyed(field)) field->UnRegisterChanges(link);
    field = value;
    if (value) {
        value->RegisterChanges(link);
        value->FreeNotification(this);
    }
    if (!BeingDestroyed(this)) RepaintSideBars();
}

void TqmSideBarStore::SetLargeImages(TCustomImageList* value) {
    SetImageList(largeImages_, largeLink_.get(), value);
}

void TqmSideBarStore::SetSmallImages(TCustomImageList* value) {
    SetImageList(smallImages_, smallLink_.get(), value);
}

void TqmSideBarStore::SetDefaultLargeImage(int value) {
    // -1 is the lowest accepted value and also the initial one; anything below is ignored.
    if (value < -1 || value == defaultLargeImage_) return;
    defaultLargeImage_ = value;
    RepaintSideBars();
}

void TqmSideBarStore::SetDefaultSmallImage(int value) {
    if (value < -1 || value == defaultSmallImage_) return;
    defaultSmallImage_ = value;
    RepaintSideBars();
}

int TqmSideBarStore::CategoryItemCount(const std::string& name) const {
    std::vector<TqmStoredSideItem*> list;
    GetCategoryItems(name, list);
    return static_cast<int>(list.size());
}

void TqmSideBarStore::GetCategoryItems(const std::string& name, std::vector<TqmStoredSideItem*>& list) const {
    list.clear();
    const int category = categories_->IndexOf(name);
    if (category < 0) return;
    for (TqmStoredSideItem* item : items_)
        if (item->category_ == category) list.push_back(item);
}

void TqmSideBarStore::AddItem(TqmStoredSideItem* item) {
    // Adding an item twice keeps a single entry. An earlier store is not informed here; SetStore
    // does that before it calls this method.
    if (std::find(items_.begin(), items_.end(), item) == items_.end()) items_.push_back(item);
    item->store_ = this;
}

void TqmSideBarStore::RemoveItem(TqmStoredSideItem* item) {
    // This has to run first: the linked side bar items are found by their pointer to this item.
    DeleteLinkedItems(item);
    std::erase(items_, item);
    item->store_ = nullptr;
}

void TqmSideBarStore::DeleteLinkedItems(TqmStoredSideItem* stored) {
    if (BeingDestroyed(this)) return;
    // The link is judged by the stored item pointer alone, so items with IsDefault off are freed
    // as well. Side bars being destroyed are left out, since they free their items themselves.
    for (TqmSideBar* sideBar : sideBars_) {
        if (sideBar->IsDestroying()) continue;
        TqmSideGroups* groups = sideBar->GetGroups();
        for (int g = 0; g < groups->GetCount(); ++g) {
            TqmSideBarItems* items = groups->GetItem(g)->GetItems();
            // Each freed item leaves the collection and the later ones move up. Going backwards
            // keeps the indexes still to be visited valid.
            for (int i = items->GetCount() - 1; i >= 0; --i)
                if (items->GetItem(i)->GetStoredItem() == stored) items->GetItem(i)->Free();
        }
    }
}

void TqmSideBarStore::RepaintSideBars() {
    for (TqmSideBar* sideBar : sideBars_)
        sideBar->Invalidate();
}

void TqmSideBarStore::SetName(const std::string& name) {
    // A copy is needed because the next call changes the name, and the old one is compared with
    // the item names afterwards.
    const std::string oldName = GetName();
    TComponent::SetName(name);
    if (!GetComponentState().Contains(csDesigning) || oldName.empty() || !GetOwner()) return;
    for (TqmStoredSideItem* item : items_) {
        const std::string& itemName = item->GetName();
        // Example: when "Store1" becomes "Main", the item "Store1Open" becomes "MainOpen". An item
        // needs at least one character after the prefix, the same owner as the store, and a prefix
        // that matches regardless of case.
        if (item->GetOwner() != GetOwner() || itemName.size() <= oldName.size() ||
            !SameText(itemName.substr(0, oldName.size()), oldName))
            continue;
        try {
            item->SetName(name + itemName.substr(oldName.size()));
        } catch (const Exception&) {
            // A name that is taken keeps the item's old name.
        }
    }
}

void TqmSideBarStore::GetChildren(const std::function<void(TComponent*)>& proc, TComponent* root) {
    // Only items owned by root are reported, so a store shared between forms does not list items
    // that belong to another owner.
    for (TqmStoredSideItem* item : items_)
        if (item->GetOwner() == root) proc(item);
}

void TqmSideBarStore::Notification(TComponent* component, TOperation operation) {
    TComponent::Notification(component, operation);
    if (operation != opRemove) return;
    // The setter is used instead of clearing the field, so that the side bars repaint without the
    // list.
    if (component == largeImages_) SetLargeImages(nullptr);
    if (component == smallImages_) SetSmallImages(nullptr);
}
