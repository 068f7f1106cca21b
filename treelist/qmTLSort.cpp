// Node sorting: each list of siblings is ordered by the sort values of one column or of the
// sorted columns, or by the control's compare event. Sorts are stable: nodes that compare equal
// keep their order, so the same data always sorts the same way.
#include "platform/forms/Forms.h"
#include "treelist/qmTL.h"

#include <algorithm>

int TCustomqmTreeList::CompareSelectedNodes(const TqmTreeListNode* a, const TqmTreeListNode* b) const {
    return CompareNodePointers(a, b);
}

void TCustomqmTreeList::SortList(std::vector<TqmTreeListNode*>& list, int header, bool descending) {
    if (list.size() < 2) return;
    std::vector<std::pair<int, bool>> keys;
    if (IsMultiSortEnabled(header) && GetSortedColumnCount() > 1)
        for (int i = 0; i < GetSortedColumnCount(); ++i)
            keys.emplace_back(GetSortedColumnIndex(i), IsSortedColumnDown(i));
    else
        keys.emplace_back(header, descending);
    // One chain of key records per node.
    const std::size_t n = list.size(), k = keys.size();
    std::vector<TqmSortRecord> records(n * k);
    std::vector<const TqmSortRecord*> entries(n);
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = 0; j < k; ++j) {
            TqmSortRecord& record = records[i * k + j];
            record.Node = list[i];
            record.Value = OnCompare ? Variant() : GetSortValue(list[i], keys[j].first);
            record.Descending = keys[j].second;
            record.Next = j + 1 < k ? &records[i * k + j + 1] : nullptr;
        }
        entries[i] = &records[i * k];
    }
    const bool ansi = IsAnsiSort();
    const bool firstDown = keys.front().second;
    std::stable_sort(entries.begin(), entries.end(), [&](const TqmSortRecord* a, const TqmSortRecord* b) {
        if (OnCompare) {
            int compare = 0;
            OnCompare(this, a->Node, b->Node, compare);
            return (firstDown ? -compare : compare) < 0;
        }
        return CompareSortKeysAnsi(*a, *b, ansi) < 0;
    });
    for (std::size_t i = 0; i < n; ++i)
        list[i] = entries[i]->Node;
}

void TCustomqmTreeList::SortNodes(int level, int header, bool descending) {
    TScreenCursor hourGlass(IsShowHourGlass());
    TqmTreeListUpdate update(this);
    InvalidateMaps();
    // Lists level by level: the roots are depth 0, a node's children one deeper than the node.
    std::vector<std::pair<std::vector<TqmTreeListNode*>*, int>> pending{{&roots_, 0}};
    while (!pending.empty()) {
        auto [list, depth] = pending.back();
        pending.pop_back();
        if (level < 0 || depth == level) SortList(*list, header, descending);
        if (level >= 0 && depth >= level) continue;
        for (TqmTreeListNode* node : *list)
            if (node->children_) pending.emplace_back(node->children_.get(), depth + 1);
    }
}
