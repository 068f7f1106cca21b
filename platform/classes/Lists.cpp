// TList keeps raw pointers and owns none of them; descendants that own their items free them
// in Notify(lnDeleted).
#include "platform/classes/Lists.h"

#include <algorithm>
#include <string>

// Keeps an ordered array of pointers and tells Notify when a non-null item enters or leaves it.
// Single removals and replacements go through Delete or SetItems, which change the array before
// they notify, so a handler that frees the item finds it already gone from its slot. Reordering
// and packing notify nobody. Index errors end up in ListError, which puts the offending number
// into the message and raises EListError.
void ListError(const char* message, int data) {
    std::string text = message;
    const std::size_t placeholder = text.find("%d");
    if (placeholder != std::string::npos) text.replace(placeholder, 2, std::to_string(data));
    throw EListError(text);
}

// By now a descendant's part is destroyed and Notify resolves to TList's own, so a descendant that
// frees its items has to clear the list in its own destructor.
TList::~TList() {
    Clear();
}

void TList::CheckIndex(int index) const {
    if (index < 0 || index >= GetCount()) ListError("List index out of bounds (%d)", index);
}

int TList::Add(void* item) {
    items_.push_back(item);
    if (item) Notify(item, lnAdded);
    return GetCount() - 1;
}

void TList::Insert(int index, void* item) {
    // An index equal to the count is allowed and appends.
    if (index < 0 || index > GetCount()) ListError("List index out of bounds (%d)", index);
    items_.insert(items_.begin() + index, item);
    if (item) Notify(item, lnAdded);
}

void TList::Delete(int index) {
    CheckIndex(index);
    void* item = items_[static_cast<std::size_t>(index)];
    items_.erase(items_.begin() + index);
    if (item) Notify(item, lnDeleted);
}

int TList::Remove(void* item) {
    const int index = IndexOf(item);
    if (index >= 0) Delete(index);
    return index;
}

// Notifies lnExtracted instead of lnDeleted, so a descendant that frees on deletion leaves the
// item to the caller.
void* TList::Extract(void* item) {
    const int index = IndexOf(item);
    if (index < 0) return nullptr;
    items_.erase(items_.begin() + index);
    Notify(item, lnExtracted);
    return item;
}

void TList::Clear() {
    // Going from the end avoids shifting the remaining items, and using Delete gets each non-null
    // one notified.
    while (!items_.empty())
        Delete(GetCount() - 1);
    items_.shrink_to_fit();
}

int TList::IndexOf(void* item) const {
    const auto found = std::find(items_.begin(), items_.end(), item);
    return found == items_.end() ? -1 : static_cast<int>(found - items_.begin());
}

void TList::Move(int currentIndex, int newIndex) {
    if (currentIndex == newIndex) return;
    CheckIndex(currentIndex);
    CheckIndex(newIndex);
    void* item = items_[static_cast<std::size_t>(currentIndex)];
    items_.erase(items_.begin() + currentIndex);
    // newIndex is the final position, counted after the removal: moving 0 to 2 in A, B, C, D gives
    // B, C, A, D.
    items_.insert(items_.begin() + newIndex, item);
}

void TList::Exchange(int index1, int index2) {
    CheckIndex(index1);
    CheckIndex(index2);
    std::swap(items_[static_cast<std::size_t>(index1)], items_[static_cast<std::size_t>(index2)]);
}

void TList::Pack() {
    std::erase(items_, nullptr);
}

void TList::Sort(const TListSortCompare& compare) {
    // Stable, so items that compare as equal keep their order.
    std::stable_sort(items_.begin(), items_.end(),
                     [&](void* left, void* right) { return compare(left, right) < 0; });
}

void* TList::First() const {
    return GetItems(0);
}

void* TList::Last() const {
    // In an empty list this asks for index -1, which raises EListError.
    return GetItems(GetCount() - 1);
}

void TList::SetCount(int count) {
    if (count < 0) ListError("List count out of bounds (%d)", count);
    if (count > GetCount())
        items_.resize(static_cast<std::size_t>(count), nullptr);
    else
        while (GetCount() > count)
            Delete(GetCount() - 1);
}

void TList::SetCapacity(int capacity) {
    if (capacity < GetCount()) ListError("List capacity out of bounds (%d)", capacity);
    if (capacity > GetCapacity())
        items_.reserve(static_cast<std::size_t>(capacity));
    else {
        // reserve never reduces a vector's capacity, so shrinking copies the items into a new,
        // smaller one.
        std::vector<void*> shrunk;
        shrunk.reserve(static_cast<std::size_t>(capacity));
        shrunk.assign(items_.begin(), items_.end());
        items_.swap(shrunk);
    }
}

void* TList::GetItems(int index) const {
    CheckIndex(index);
    return items_[static_cast<std::size_t>(index)];
}

void TList::SetItems(int index, void* item) {
    CheckIndex(index);
    void*& slot = items_[static_cast<std::size_t>(index)];
    // Storing the same pointer again must not notify lnDeleted, or an owning descendant would free
    // an item still in the list.
    if (slot == item) return;
    void* old = slot;
    slot = item;
    if (old) Notify(old, lnDeleted);
    if (item) Notify(item, lnAdded);
}
