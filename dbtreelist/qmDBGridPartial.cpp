// Partial load mode of the data-aware grid: the nodes hold a window of records around the current
// one, read with the dataset's controls disabled and the grid's own notifications ignored; the
// window grows when the rows scroll near one of its ends and moves when the dataset jumps away.
#include "dbtreelist/qmDBGrid.h"
#include "platform/rtl/Restore.h"

#include <algorithm>
#include <limits>
#include <set>

void TCustomqmDBGrid::SetPartialLoad(bool value) {
    if (partialLoad_ == value) return;
    partialLoad_ = value;
    if (!IsGridMode()) return;
    if (value) defaultFields_ = false;
    firstLoaded_ = lastLoaded_ = false;
    ActiveChanged(link_->GetActive());
}

int TCustomqmDBGrid::GetRecordWindowSize() {
    return std::max((WholeRowCount() + 1) * 5, partialLoadBufferCount_);
}

TqmTreeListNode* TCustomqmDBGrid::CurrentRecordRow() const {
    const TField* key = GetKeyFieldBinding();
    if (!key) return nullptr;
    const Variant current = key->GetAsVariant();
    for (int i = 0; i < GetCount(); ++i)
        if (VarCompare(NodeKey(GetItem(i)), current) == 0) return GetItem(i);
    return nullptr;
}

void TCustomqmDBGrid::LoadRecordWindow(TWindowLoad direction, TWindowTop top,
                                       std::optional<TWindowSelect> select) {
    TDataSet* dataSet = GetDataSet();
    if (!HasActiveDataSet() || windowLoading_) return;
    PostPendingEdit();
    TRestore<bool> loading(windowLoading_, true);
    const int window = GetRecordWindowSize();
    const int middle = window / 2;
    const int focusedIndex = GetFocusedNodeAbsoluteIndex();
    const int topOffset = focusedIndex >= 0 ? focusedIndex - GetTopIndex() : 0;
    {
        TRestore<bool> load(internalLoad_, true);
        BindKeyField();
        link_->SetBufferCount(1);
        TqmTreeListUpdate update(this);
        const std::string bookmark = dataSet->GetBookmarkStr();
        TDataSetControlsDisabled disabled(dataSet);
        TDataSetReturn back(dataSet, bookmark);
        const bool reselect = IsUseBookmarks();
        GiveLookupSlots();
        const TqmLoadPlan plan = MakeLoadPlan();
        int currentPosition = middle - 1;
        // Bookmarks a window around a record it does not hold must still reach. Bookmarks need not
        // sort in row order, so an end is known only by meeting its record.
        std::set<std::string> unmet;
        auto fill = [&](TqmTreeListNode* node, int position) {
            TqmDBGridNode* row = GridNode(node);
            LoadNodeValues(row, plan);
            row->RecordPosition = position;
            row->Bookmark = dataSet->GetBookmarkStr();
            DoRefreshNodeData(row);
            unmet.erase(row->Bookmark);
            int index = 0;
            if (reselect && FindBookmark(row->Bookmark, index)) {
                selected_[index].Node = row;
            } else if (select && position - currentPosition >= select->First &&
                       position - currentPosition <= select->Last && CanNodeSelected(row)) {
                if (reselect) {
                    selected_.insert(selected_.begin() + index, {row->Bookmark, row});
                    SelectedChanged();
                } else {
                    ChangeSelectedEntry(row, true, std::string());
                }
            }
            if (!anchorBookmark_.empty() && row->Bookmark == anchorBookmark_)
                TCustomqmDBTreeListControl::SetSelectionAnchor(row);
        };
        // Steps on from the current record; false at an end, which the window then reaches.
        auto forward = [&] {
            dataSet->Next();
            return !dataSet->GetEof();
        };
        auto backward = [&] {
            dataSet->Prior();
            return !dataSet->GetBof();
        };
        // Past count records the walk goes on while a bookmark to reach is unmet; the last one met
        // brings half a window after it.
        auto appendFrom = [&](int position, int count, bool widen = false) {
            for (int added = 0; added < count || (widen && !unmet.empty()); ++added) {
                if (!forward()) {
                    lastLoaded_ = true;
                    return;
                }
                const bool pending = widen && !unmet.empty();
                fill(Add(), ++position);
                if (pending && unmet.empty()) count = std::max(count, added + 1 + middle);
            }
            lastLoaded_ = !forward();
        };
        auto prependFrom = [&](int position, int count, bool widen = false) {
            for (int added = 0; added < count || (widen && !unmet.empty()); ++added) {
                if (!backward()) {
                    firstLoaded_ = true;
                    return;
                }
                fill(Insert(GetItem(0)), --position);
            }
            firstLoaded_ = !backward();
        };
        if (direction == wlForward || direction == wlBackward) {
            TqmDBGridNode* end = GridNode(GetItem(direction == wlForward ? GetCount() - 1 : 0));
            if (end && dataSet->BookmarkValid(end->Bookmark.c_str())) {
                dataSet->SetBookmarkStr(end->Bookmark);
                if (direction == wlForward)
                    appendFrom(end->RecordPosition, window);
                else
                    prependFrom(end->RecordPosition, window);
                return;
            }
            direction = wlAround; // the window's end went: load around the current record
        }
        // Around a record the window holds half a window before it; a record the window holds keeps
        // its rows before it where they are (and its position), the rows after it and the selected
        // rows, and half a window after the last selected one.
        int before = middle - 1, after = window - middle;
        if (const TqmDBGridNode* current = direction == wlAround ? GridNode(CurrentRecordRow()) : nullptr) {
            currentPosition = current->RecordPosition;
            before = current->GetIndex();
            after = std::max(window - 1 - before, GetCount() - 1 - before);
            int upper = select ? select->Last : 0;
            for (const TSelectedEntry& entry : selected_)
                if (entry.Node) upper = std::max(upper, entry.Node->GetIndex() - before);
            if (upper > 0) after = std::max(after, upper + middle);
        } else if (direction == wlAround && reselect) {
            for (const TSelectedEntry& entry : selected_)
                unmet.insert(entry.Bookmark);
        }
        // A jump forwards left the selection behind the record, one backwards ahead of it; without a
        // direction the walk back goes on to the first record when the selection lies ahead.
        const bool widenBack = !unmet.empty() && top != wtFocusedAtTop;
        // Selected records keep their entries; the load finds their rows again. Every record comes
        // without them.
        std::vector<TSelectedEntry> selection =
            reselect && direction != wlAll ? selected_ : std::vector<TSelectedEntry>();
        ClearNodes();
        for (TSelectedEntry& entry : selection)
            entry.Node = nullptr;
        selected_ = std::move(selection);
        SelectedChanged();
        firstLoaded_ = lastLoaded_ = false;
        if (dataSet->IsEmpty()) {
            firstLoaded_ = lastLoaded_ = true;
        } else if (direction == wlAll) {
            dataSet->First();
            fill(Add(), 0);
            firstLoaded_ = true;
            appendFrom(0, std::numeric_limits<int>::max());
        } else {
            fill(Add(), currentPosition);
            prependFrom(currentPosition, before, widenBack);
            dataSet->SetBookmarkStr(bookmark);
            // Rows the walk back did not find before the first record come after the current one.
            appendFrom(currentPosition, std::max(after, window - GetCount()), !unmet.empty());
        }
    }
    SyncFocusWithDataSet();
    const int focused = GetFocusedNodeAbsoluteIndex();
    if (direction == wlForward || direction == wlBackward || focused < 0) return;
    if (top == wtFocusedAtTop)
        SetTopIndex(focused);
    else if (top == wtFocusedAtBottom)
        SetTopIndex(std::max(focused - WholeRowCount() + 1, 0));
    else if (focusedIndex >= 0)
        SetTopIndex(std::max(focused - topOffset, 0));
}

void TCustomqmDBGrid::LoadAllRecords(bool select) {
    if (!IsPartialLoadMode()) return;
    TqmTreeListSelectionUpdate batch(this);
    if (select) ClearSelection();
    LoadRecordWindow(wlAll, wtInPlace,
                     select ? std::optional<TWindowSelect>(
                                  {std::numeric_limits<int>::min(), std::numeric_limits<int>::max()})
                            : std::nullopt);
    Invalidate();
}

void TCustomqmDBGrid::SelectRange(TqmTreeListNode* from, TqmTreeListNode* to) {
    TqmTreeListNode* current = IsPartialLoadMode() ? CurrentRecordRow() : nullptr;
    if (!current || !IsUseBookmarks() || !link_->GetActive() || !from || !to) {
        TCustomqmDBTreeListControl::SelectRange(from, to);
        return;
    }
    if (IsDataSetEditing() || !IsMultiSelect()) return;
    TqmTreeListSelectionUpdate batch(this);
    const int first = from->GetIndex() - current->GetIndex(), last = to->GetIndex() - current->GetIndex();
    LoadRecordWindow(wlAround, wtInPlace, TWindowSelect{std::min(first, last), std::max(first, last)});
    Invalidate();
}

bool TCustomqmDBGrid::IsFirstNode(const TqmTreeListNode* node) const {
    if (IsPlainGridMode() && HasActiveDataSet()) return GetDataSet()->GetBof();
    return TCustomqmDBTreeListControl::IsFirstNode(node) && (!IsPartialLoadMode() || firstLoaded_);
}

bool TCustomqmDBGrid::IsLastNode(const TqmTreeListNode* node) const {
    if (IsPlainGridMode() && HasActiveDataSet()) return GetDataSet()->GetEof();
    return TCustomqmDBTreeListControl::IsLastNode(node) && (!IsPartialLoadMode() || lastLoaded_);
}

void TCustomqmDBGrid::SetTopVisibleNode(TqmTreeListNode* node) {
    TCustomqmDBTreeListControl::SetTopVisibleNode(node);
    if (!IsPartialLoadMode() || windowLoading_ || internalLoad_ || !node || !HandleAllocated()) return;
    const int index = node->GetIndex();
    const int page = WholeRowCount() + 1;
    if (!firstLoaded_ && index <= page)
        LoadRecordWindow(wlBackward);
    else if (!lastLoaded_ && index >= GetCount() - 2 * page)
        LoadRecordWindow(wlForward);
}
