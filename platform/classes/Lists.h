// TList: an ordered list of untyped pointers that descendants can watch through Notify.
#pragma once

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Object.h"

#include <functional>
#include <vector>

enum TListNotification { lnAdded, lnExtracted, lnDeleted };

// Orders two items: negative, zero or positive.
using TListSortCompare = std::function<int(void* item1, void* item2)>;

class TList : public TObject {
    TL_CLASS(TList, TObject)
    TList() = default;
    ~TList() override;
    TList(const TList&) = delete;
    TList& operator=(const TList&) = delete;

    int Add(void* item);
    void Insert(int index, void* item);
    void Delete(int index);
    // Deletes the first occurrence of item; its former index, or -1.
    int Remove(void* item);
    // Takes item out without deleting it (lnExtracted instead of lnDeleted); the item or nullptr.
    void* Extract(void* item);
    void Clear();
    int IndexOf(void* item) const;
    void Move(int currentIndex, int newIndex);
    void Exchange(int index1, int index2);
    // Removes every nullptr.
    void Pack();
    void Sort(const TListSortCompare& compare);
    void* First() const;
    void* Last() const;

    int GetCount() const { return static_cast<int>(items_.size()); }
    // Growing adds nullptr items; shrinking deletes from the end.
    void SetCount(int count);
    int GetCapacity() const { return static_cast<int>(items_.capacity()); }
    void SetCapacity(int capacity);
    // Raise EListError "List index out of bounds (%d)" outside 0 .. Count - 1.
    void* GetItems(int index) const;
    void SetItems(int index, void* item);
    const std::vector<void*>& GetList() const { return items_; }

protected:
    // Called after an item was added, and before it leaves by Extract or by deletion.
    virtual void Notify(void* item, TListNotification action) {}

private:
    void CheckIndex(int index) const;
    std::vector<void*> items_;
};

// Raises EListError with message, in which "%d" is replaced by data.
[[noreturn]] void ListError(const char* message, int data);
