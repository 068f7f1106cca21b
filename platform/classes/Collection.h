// Collections: an ordered list of items of one item class that the collection creates, owns
// and frees, with an update bracket and notifications to descendants.
#pragma once

#include "platform/classes/Component.h"

#include <string>
#include <type_traits>
#include <vector>

class TCollection;

class TCollectionItem : public TPersistent {
    TL_CLASS(TCollectionItem, TPersistent)
    // Joins collection (when given) as its last item. The collection announces the item
    // (Notify cnAdded, Update) once it is whole: Add and Insert do that after its constructor.
    explicit TCollectionItem(TCollection* collection);
    ~TCollectionItem() override;
    TCollectionItem(const TCollectionItem&) = delete;
    TCollectionItem& operator=(const TCollectionItem&) = delete;

    TCollection* GetCollection() const { return collection_; }
    // Moves the item to another collection (or out of any, with nullptr).
    virtual void SetCollection(TCollection* collection);
    // Unique within the collection for the collection's life; not reused after a delete.
    int GetID() const { return id_; }
    int GetIndex() const;
    // Moves the item to index, clamped to the collection's range.
    virtual void SetIndex(int index);
    // The class name, unless a descendant names its items.
    virtual std::string GetDisplayName() const;
    virtual void SetDisplayName(const std::string& name);
    // The collection's path followed by "[index]".
    std::string GetNamePath() const override;
    TPersistent* GetOwner() const override;

protected:
    // Reports a change: of this item only, or of all items (allItems) as for a move.
    void Changed(bool allItems);

private:
    friend class TCollection;
    friend class TCollectionItemClass;
    TCollection* collection_ = nullptr;
    int id_ = 0;
    // Set once the collection has announced the item; an item never announced leaves silently.
    bool announced_ = false;
};

// A reference to a collection item class that can make items in a collection.
class TCollectionItemClass {
public:
    using TCreate = TCollectionItem* (*)(TCollection* collection);

    TCollectionItemClass() = default;
    template <typename T>
    requires std::is_base_of_v<TCollectionItem, T>
    static TCollectionItemClass Of() {
        return TCollectionItemClass(
            T::StaticClass(), [](TCollection* collection) -> TCollectionItem* { return new T(collection); });
    }

    TClass ClassType() const { return meta_; }
    bool InheritsFrom(TClass ancestor) const { return meta_ && meta_->InheritsFrom(ancestor); }
    TCollectionItem* Create(TCollection* collection) const;
    explicit operator bool() const { return meta_ != nullptr; }

private:
    TCollectionItemClass(TClass meta, TCreate create) : meta_(meta), create_(create) {}

    TClass meta_ = nullptr;
    TCreate create_ = nullptr;
};

enum TCollectionNotification { cnAdded, cnExtracting, cnDeleting };

class TCollection : public TPersistent {
    TL_CLASS(TCollection, TPersistent)
    explicit TCollection(TCollectionItemClass itemClass);
    ~TCollection() override;
    TCollection(const TCollection&) = delete;
    TCollection& operator=(const TCollection&) = delete;

    // A new item of the item class at the end.
    TCollectionItem* Add();
    // A new item of the item class at index.
    TCollectionItem* Insert(int index);
    // Frees the item at index.
    void Delete(int index);
    // Frees every item, inside one update bracket.
    void Clear();

    // Changes inside the bracket are reported once, by Update(nullptr), when it closes.
    void BeginUpdate();
    void EndUpdate();
    int GetUpdateCount() const { return updateCount_; }

    int GetCount() const { return static_cast<int>(items_.size()); }
    // Raises EListError "List index out of bounds (%d)" for an index outside the collection.
    TCollectionItem* GetItems(int index) const;
    // Assigns value to the item at index.
    void SetItems(int index, TCollectionItem* value);
    TCollectionItem* FindItemID(int id) const;
    TCollectionItemClass GetItemClass() const { return itemClass_; }

    // Copies another collection: the items are replaced by new items each assigned its source.
    void Assign(TPersistent* source) override;
    // The owner's path and the name of the owner's published property that holds the collection.
    std::string GetNamePath() const override;
    TPersistent* GetOwner() const override { return nullptr; }

protected:
    // Called when item (or, with nullptr, the collection as a whole) has changed and no update
    // bracket is open.
    virtual void Update(TCollectionItem* item) {}
    // Called as an item joins (cnAdded, once the item is whole), leaves (cnExtracting) or is about
    // to be freed (cnDeleting).
    virtual void Notify(TCollectionItem* item, TCollectionNotification action) {}
    void Changed();

private:
    friend class TCollectionItem;
    friend class TCollectionItemClass;
    // Links the item in; announces it now, or (constructing) once its constructor has run.
    void InsertItem(TCollectionItem* item, bool constructing);
    void Announce(TCollectionItem* item);
    void RemoveItem(TCollectionItem* item);

    TCollectionItemClass itemClass_;
    std::vector<TCollectionItem*> items_;
    int updateCount_ = 0;
    int nextId_ = 0;
};

// A collection with an owner, which GetOwner answers (for name paths and storage).
class TOwnedCollection : public TCollection {
    TL_CLASS(TOwnedCollection, TCollection)
    TOwnedCollection(TPersistent* owner, TCollectionItemClass itemClass);
    TPersistent* GetOwner() const override { return owner_; }

private:
    TPersistent* owner_;
};
