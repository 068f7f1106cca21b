// Collections own their items: an item joins in its constructor and leaves in its destructor,
// so freeing an item anywhere keeps its collection consistent.
#include "platform/classes/Collection.h"

#include "platform/classes/Properties.h"

#include <algorithm>

// Keeps items and collections linked both ways and reports a joining item only when it is whole.
// Add goes through TCollectionItemClass::Create, whose constructor call links the item silently
// through InsertItem; Announce then sends cnAdded and Update. Leaving runs through RemoveItem,
// called from the item's destructor or SetCollection. While updateCount_ is above zero Update
// stays quiet, but Notify is still called.
TCollectionItem::TCollectionItem(TCollection* collection) {
    // Announcing here would hand Notify and Update an item whose descendant is not built yet.
    if (collection) collection->InsertItem(this, true);
}

TCollectionItem::~TCollectionItem() {
    if (collection_) collection_->RemoveItem(this);
}

void TCollectionItem::SetCollection(TCollection* collection) {
    if (collection == collection_) return;
    // The old collection lets go first, since InsertItem overwrites collection_ and id_. The item
    // is already whole, so the new collection announces it at once.
    if (collection_) collection_->RemoveItem(this);
    if (collection) collection->InsertItem(this, false);
}

int TCollectionItem::GetIndex() const {
    if (!collection_) return -1;
    const auto& items = collection_->items_;
    return static_cast<int>(std::find(items.begin(), items.end(), this) - items.begin());
}

void TCollectionItem::SetIndex(int index) {
    const int current = GetIndex();
    if (current < 0 || index < 0) return;
    auto& items = collection_->items_;
    // With three items an index of 9 becomes 2. Moving A to 2 in A, B, C leaves B, C after the
    // erase and B, C, A after the insert.
    index = std::min(index, static_cast<int>(items.size()) - 1);
    if (index == current) return;
    items.erase(items.begin() + current);
    items.insert(items.begin() + index, this);
    Changed(true);
}

std::string TCollectionItem::GetDisplayName() const {
    return ClassName();
}

void TCollectionItem::SetDisplayName(const std::string&) {
    Changed(false);
}

std::string TCollectionItem::GetNamePath() const {
    if (!collection_) return ClassName();
    return collection_->GetNamePath() + "[" + std::to_string(GetIndex()) + "]";
}

TPersistent* TCollectionItem::GetOwner() const {
    return collection_;
}

void TCollectionItem::Changed(bool allItems) {
    if (collection_ && collection_->updateCount_ == 0) collection_->Update(allItems ? nullptr : this);
}

TCollectionItem* TCollectionItemClass::Create(TCollection* collection) const {
    if (!create_) throw EInvalidOperation("Cannot create an item of a nil collection item class");
    TCollectionItem* item = create_(collection);
    // Only now is the descendant built. The test skips an item whose constructor moved it
    // elsewhere or that has already been announced.
    if (collection && item->collection_ == collection && !item->announced_) collection->Announce(item);
    return item;
}

TCollection::TCollection(TCollectionItemClass itemClass) : itemClass_(itemClass) {}

TCollection::~TCollection() {
    // No Update calls for a collection that is going away.
    updateCount_ = 1;
    // Clear's own bracket takes the count from 1 to 2 and back, never to 0. Notify resolves to
    // TCollection's empty version here, so a descendant that wants cnDeleting must call Clear in
    // its own destructor.
    Clear();
}

TCollectionItem* TCollection::Add() {
    return itemClass_.Create(this);
}

TCollectionItem* TCollection::Insert(int index) {
    TCollectionItem* item = Add();
    // Add has already announced the item at the end, so outside a bracket a move brings a second
    // Update. A negative index leaves the item last.
    item->SetIndex(index);
    return item;
}

void TCollection::Delete(int index) {
    TCollectionItem* item = GetItems(index);
    // Sent while the item is whole; cnExtracting follows from the item's base destructor, when its
    // descendant parts are gone.
    Notify(item, cnDeleting);
    item->Free();
}

void TCollection::Clear() {
    if (items_.empty()) return;
    BeginUpdate();
    try {
        while (!items_.empty()) {
            // Freeing the item takes it out of items_ through its destructor, which is what ends
            // the loop.
            TCollectionItem* item = items_.back();
            Notify(item, cnDeleting);
            item->Free();
        }
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

void TCollection::BeginUpdate() {
    ++updateCount_;
}

void TCollection::EndUpdate() {
    if (updateCount_ == 0) return;
    --updateCount_;
    Changed();
}

TCollectionItem* TCollection::GetItems(int index) const {
    if (index < 0 || index >= GetCount())
        throw EListError("List index out of bounds (" + std::to_string(index) + ")");
    return items_[static_cast<std::size_t>(index)];
}

void TCollection::SetItems(int index, TCollectionItem* value) {
    GetItems(index)->Assign(value);
}

TCollectionItem* TCollection::FindItemID(int id) const {
    for (TCollectionItem* item : items_)
        if (item->id_ == id) return item;
    return nullptr;
}

void TCollection::Assign(TPersistent* source) {
    auto* other = dynamic_cast<TCollection*>(source);
    if (!other) {
        TPersistent::Assign(source);
        return;
    }
    // Clear would empty the source before it was copied.
    if (other == this) return;
    BeginUpdate();
    try {
        Clear();
        for (TCollectionItem* item : other->items_)
            Add()->Assign(item);
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

std::string TCollection::GetNamePath() const {
    TPersistent* owner = GetOwner();
    if (!owner) return ClassName();
    const std::string ownerPath = owner->GetNamePath();
    if (ownerPath.empty()) return ClassName();
    for (const TPropInfo* info : GetPropList(owner->ClassType(), {tkClass}))
        if (info->GetObject(owner) == this) return ownerPath + "." + info->Name();
    return ownerPath + "." + ClassName();
}

void TCollection::Changed() {
    if (updateCount_ == 0) Update(nullptr);
}

void TCollection::InsertItem(TCollectionItem* item, bool constructing) {
    items_.push_back(item);
    item->collection_ = this;
    item->id_ = nextId_++;
    item->announced_ = false;
    if (!constructing) Announce(item);
}

void TCollection::Announce(TCollectionItem* item) {
    item->announced_ = true;
    Notify(item, cnAdded);
    Changed();
}

void TCollection::RemoveItem(TCollectionItem* item) {
    const bool announced = item->announced_;
    // cnExtracting goes out while the item still has its index and collection; Update follows once
    // it is unlinked. An item whose constructor threw was never announced and leaves in silence.
    if (announced) Notify(item, cnExtracting);
    std::erase(items_, item);
    item->collection_ = nullptr;
    item->announced_ = false;
    if (announced) Changed();
}

TOwnedCollection::TOwnedCollection(TPersistent* owner, TCollectionItemClass itemClass)
    : TCollection(itemClass), owner_(owner) {}
