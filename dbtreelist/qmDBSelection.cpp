// The selected list of the data-aware controls. In bookmark mode its entries are the records'
// bookmarks, always kept in the dataset's bookmark order (CompareBookmarks is a sort key, not the
// row order), so painting finds a row by binary search with a one-entry cache; in node mode the
// entries are nodes ordered by address. Without every record in a node, the search by prefix
// walks the dataset.
#include "dbtreelist/qmDBCtrl.h"
#include "platform/rtl/Restore.h"
#include "treelist/TreeListRoutines.h"

#include <algorithm>
#include <functional>

// An index outside the list gives null, and so does an entry whose record has no row:
// LoadRecordWindow empties Node before it reloads and keeps the bookmark. Callers have to check
// the result even for a valid index.
TqmTreeListNode* TCustomqmDBTreeListControl::GetSelectedNode(int index) const {
    return index >= 0 && index < GetSelectedCount() ? selected_[index].Node : nullptr;
}

void TCustomqmDBTreeListControl::ClearSelection() {
    if (!selected_.empty()) {
        // The rows are invalidated while selected_ still lists them, and not at all once the
        // control is being destroyed.
        if (!IsDestroying()) InvalidateSelection();
        selected_.clear();
        SelectedChanged();
    }
    TCustomqmTreeListControl::ClearSelection();
}

// Nodes with equal keys fall back to their positions, so rows that share a key still get a
// definite order.
int TCustomqmDBTreeListControl::CompareSelectedNodes(const TqmTreeListNode* a,
                                                     const TqmTreeListNode* b) const {
    const int order = CompareNodeKeys(a, b);
    return order != 0 ? order : CompareNodePositions(a, b);
}

int TCustomqmDBTreeListControl::CompareRecordBookmarks(const std::string& a, const std::string& b) const {
    TDataSet* dataSet = GetDataSet();
    // Without an active dataset every entry sorts before the bookmark sought, so FindBookmark ends
    // at the list's end with nothing found and an insertion there appends.
    if (!GetDataLink()->GetActive() || !dataSet) return -1;
    return dataSet->CompareBookmarks(a.c_str(), b.c_str());
}

bool TCustomqmDBTreeListControl::FindBookmark(const std::string& bookmark, int& index) {
    // The cached answer is a position in selected_, so it holds only while the list is unchanged;
    // the code that edits the list calls SelectedChanged afterwards.
    if (cacheIndex_ >= 0 && bookmark == cacheBookmark_) {
        index = cacheIndex_;
        return cacheFound_;
    }
    int low = 0;
    int high = GetSelectedCount() - 1;
    bool found = false;
    while (low <= high) {
        const int middle = (low + high) / 2;
        const int order = CompareRecordBookmarks(selected_[middle].Bookmark, bookmark);
        if (order < 0) {
            low = middle + 1;
        } else {
            // A match also pulls high below middle, which ends the loop with low on the match.
            // With entries B, D, F, a search for D stops at index 1. A search for E moves low to
            // 2, then high to 1, and leaves index 2, the place where E has to be inserted.
            high = middle - 1;
            if (order == 0) {
                found = true;
                low = middle;
            }
        }
    }
    index = low;
    cacheBookmark_ = bookmark;
    cacheIndex_ = low;
    cacheFound_ = found;
    return found;
}

// This search is linear because bookmark mode orders the entries by bookmark, where a node's
// address says nothing about its place.
int TCustomqmDBTreeListControl::IndexOfSelectedNode(const TqmTreeListNode* node) const {
    for (int i = 0; i < GetSelectedCount(); ++i)
        if (selected_[i].Node == node) return i;
    return -1;
}

// Valid only while the entries are ordered by node address, as in node mode. On a miss index is
// the insertion point that keeps this order. std::less is used because a plain < on unrelated
// pointers has no guaranteed order.
bool TCustomqmDBTreeListControl::FindSelectedNode(const TqmTreeListNode* node, int& index) const {
    const auto found = std::lower_bound(selected_.begin(), selected_.end(), node,
                                        [](const TSelectedEntry& entry, const TqmTreeListNode* key) {
                                            return std::less<>()(entry.Node, key);
                                        });
    index = static_cast<int>(found - selected_.begin());
    return found != selected_.end() && found->Node == node;
}

void TCustomqmDBTreeListControl::ChangeSelectedEntry(TqmTreeListNode* node, bool selected,
                                                     const std::string& bookmark) {
    int index = 0;
    if (!IsUseBookmarks()) {
        const bool found = FindSelectedNode(node, index);
        if (selected && !found)
            selected_.insert(selected_.begin() + index, {std::string(), node});
        else if (!selected && found)
            selected_.erase(selected_.begin() + index);
        SelectedChanged();
        return;
    }
    // The node is looked up before the bookmark, so a row that is already linked to an entry can
    // be deselected without a bookmark. The bookmark search serves entries whose row is not
    // loaded, or calls without a node.
    const int existing = node ? IndexOfSelectedNode(node) : -1;
    if (!selected) {
        if (existing >= 0)
            selected_.erase(selected_.begin() + existing);
        else if (FindBookmark(bookmark, index))
            selected_.erase(selected_.begin() + index);
        SelectedChanged();
        return;
    }
    if (existing >= 0) return;
    if (!FindBookmark(bookmark, index)) selected_.insert(selected_.begin() + index, {bookmark, node});
    SelectedChanged();
}

// Runs walk with the dataset's controls disabled; the caller must make sure there is a dataset.
// ownMoves leaves the data change lock off meanwhile, for a walk such as SelectRange's, where
// focusing the rows is what moves the dataset.
void TCustomqmDBTreeListControl::WalkDataSet(const std::function<void()>& walk, bool ownMoves) {
    TDataSet* dataSet = GetDataSet();
    dataSet->DisableControls();
    SetDataChangeLocked(!ownMoves);
    // A destructor does the cleanup so that it also runs when walk throws. The lock is on around
    // EnableControls because that call can send the notifications held back during the walk.
    struct TRestore {
        TCustomqmDBTreeListControl* control;
        TDataSet* dataSet;
        ~TRestore() {
            control->SetDataChangeLocked(true);
            dataSet->EnableControls();
            control->SetDataChangeLocked(false);
        }
    } restore{this, dataSet};
    walk();
}

void TCustomqmDBTreeListControl::SelectRange(TqmTreeListNode* from, TqmTreeListNode* to) {
    if (IsDataSetEditing() || !IsMultiSelect() || !from || !to) return;
    TqmTreeListSelectionUpdate batch(this);
    if (IsPlainGridMode()) {
        TCustomqmTreeListControl::SelectRange(from, to);
        return;
    }
    int fromIndex = GetAbsoluteIndex(from);
    int toIndex = GetAbsoluteIndex(to);
    if (fromIndex > toIndex) std::swap(fromIndex, toIndex);
    if (IsUseBookmarks() && GetDataLink()->GetActive()) {
        // Only the current record's bookmark can be read: each row is focused, which moves the
        // dataset to its record, then selected.
        TqmTreeListNode* focused = GetFocusedNode();
        WalkDataSet(
            [&] {
                // The focus goes back when the lambda ends, before WalkDataSet enables the
                // controls again, so the dataset is already back on the original record by then.
                struct TRefocus {
                    TqmTreeListNode* node;
                    ~TRefocus() {
                        if (node) node->SetFocused(true);
                    }
                } refocus{focused};
                for (int i = fromIndex; i <= toIndex; ++i)
                    if (TqmTreeListNode* node = GetAbsoluteNode(i)) {
                        node->SetFocused(true);
                        SetNodeSelected(node, true);
                    }
            },
            true);
        return;
    }
    std::vector<TqmTreeListNode*> range;
    for (int i = fromIndex; i <= toIndex; ++i)
        if (TqmTreeListNode* node = GetAbsoluteNode(i); node && CanNodeSelected(node)) range.push_back(node);
    // Sorting by address lets the range be merged with selected_ in one pass, and the result keeps
    // the order FindSelectedNode needs.
    std::sort(range.begin(), range.end(), std::less<>());
    std::vector<TSelectedEntry> merged;
    size_t kept = 0;
    for (TqmTreeListNode* node : range) {
        while (kept < selected_.size() && std::less<>()(selected_[kept].Node, node))
            merged.push_back(selected_[kept++]);
        // A node in both lists is taken from the range and its old entry skipped, so no duplicate
        // arises. With nodes at 10 and 30 selected and a range of 20 and 30, the result is 10, 20,
        // 30.
        if (kept < selected_.size() && selected_[kept].Node == node) ++kept;
        merged.push_back({std::string(), node});
    }
    merged.insert(merged.end(), selected_.begin() + kept, selected_.end());
    selected_ = std::move(merged);
    SelectedChanged();
    InvalidateSelection();
}

void TCustomqmDBTreeListControl::SyncSelectionWithFocus() {
    TqmTreeListNode* focused = GetFocusedNode();
    // The selection follows the focused row only while the control itself lacks the keyboard
    // focus; a focused inplace editor counts as the control having it.
    if (!IsMultiSelect() || Focused() || !focused) return;
    if (GetInplaceEditor() && GetInplaceEditor()->IsFocused()) return;
    if (GetSelectedCount() == 1 && GetSelectedNode(0) == focused) return;
    TqmTreeListSelectionUpdate batch(this);
    ClearSelection();
    SetNodeSelected(focused, true);
}

// --- Search by prefix ---------------------------------------------------------------------------

// Without every record in a node the search walks the dataset, wrapping at the ends, and stays on
// the first record whose text starts with the prefix; the dataset's notification then focuses it.
bool TCustomqmDBTreeListControl::FindNodeByPrefix(int column, const std::string& prefix,
                                                  TqmTreeListNode*& node, int direction) {
    if (IsLoadAllRecords())
        return TCustomqmTreeListControl::FindNodeByPrefix(column, prefix, node, direction);
    node = nullptr;
    TDataSet* dataSet = GetDataSet();
    TqmDBTreeListColumn* searched = GetDBColumn(column);
    TField* field = searched ? searched->GetField() : nullptr;
    // Bof and Eof together mean an empty dataset, on which the walk would have no record to stop
    // at.
    if (!field || !dataSet || !dataSet->GetActive() || (dataSet->GetBof() && dataSet->GetEof()) ||
        IsDataSetEditing() || prefix.empty())
        return false;
    int characters = 0;
    // Counts UTF-8 characters by skipping continuation bytes, whose top bits are 10. An é is
    // stored as C3 A9: C3 counts, A9 does not, which makes one character. The field's text is then
    // cut to as many characters as the prefix has.
    for (unsigned char byte : prefix)
        if ((byte & 0xC0) != 0x80) ++characters;
    auto matches = [&] {
        return InternalCompareString(FirstCharacters(field->GetAsString(), characters), prefix);
    };
    // Direction 0 starts a new search and may stay on the current record; 1 goes on upwards and
    // other values downwards, both leaving the current record first. On success node stays null,
    // since the result is the dataset's position.
    const bool continuing = direction != 0, upward = direction == 1;
    if (!continuing && matches()) return true;
    const std::string start = dataSet->GetBookmarkStr();
    // The dataset's notifications at the end of the walk belong to the search: it goes on.
    TRestore<bool> walking(prefixWalk_, true);
    // The order of these three objects matters: they are destroyed in reverse, so the dataset
    // returns first, then the controls are enabled, and prefixWalk_ is reset last, while the
    // notifications can still see it.
    TDataSetControlsDisabled disabled(dataSet);
    TDataSetReturn back(dataSet, start);
    for (;;) {
        if (upward) {
            dataSet->Prior();
            if (dataSet->GetBof()) dataSet->Last();
        } else {
            dataSet->Next();
            if (dataSet->GetEof()) dataSet->First();
        }
        // Meeting the start again means that the whole circle was walked without a match. In a
        // dataset of one record, Next reaches the end, First returns to the start and the loop
        // stops here.
        if (dataSet->GetBookmarkStr() == start) break;
        if (matches()) {
            back.Stay();
            return true;
        }
    }
    return false;
}
