// Partial load mode of the data-aware grid: the nodes hold a window of records around the current
// one, read with the dataset's controls disabled and the grid's own notifications ignored; the
// window grows when the rows scroll near one of its ends and moves when the dataset jumps away.
#include "dbtreelist/qmDBGrid.h"
#include "platform/rtl/Restore.h"

#include <algorithm>
#include <limits>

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
        auto fill = [&](TqmTreeListNode* node, int position) {
            TqmDBGridNode* row = GridNode(node);
            LoadNodeValues(row, plan);
            row->RecordPosition = position;
            row->Bookmark = dataSet->GetBookmarkStr();
            DoRefreshNodeData(row);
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
        auto appendFrom = [&](int position, int count) {
            for (int added = 0; added < count; ++added) {
                if (!forward()) {
                    lastLoaded_ = true;
                    return;
                }
                fill(Add(), ++position);
            }
            lastLoaded_ = !forward();
        };
        auto prependFrom = [&](int position, int count) {
            for (int added = 0; added < count; ++added) {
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
        }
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
            prependFrom(currentPosition, before);
            dataSet->SetBookmarkStr(bookmark);
            appendFrom(currentPosition, after);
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
