// Load-all mode of the data-aware grid: every record becomes a node, under group rows built level
// by level from the group columns' values (siblings kept in the sort order of their column by a
// binary search, so no sort pass is needed), with the group and footer summaries added in the
// same pass; then moving the dataset to a focused node and back.
#include "dbtreelist/qmDBGrid.h"
#include "platform/forms/Forms.h"
#include "platform/rtl/Restore.h"
#include "platform/rtl/Strings.h"

#include <algorithm>

// Answers null outside the group levels. Record rows sit one level below the last group, so asking
// with their level gives null as well.
TqmDBTreeListColumn* TCustomqmDBGrid::LevelColumn(int level) const {
    return level >= 0 && level < GetGroupColumnCount() ? groupColumns_[level] : nullptr;
}

void TCustomqmDBGrid::DoClearNodeData() {
    if (OnClearNodeData) OnClearNodeData(this);
}

// Runs before a reload or a regroup, so that no pending edit is lost when the nodes go. It does
// nothing without an active dataset.
void TCustomqmDBGrid::PostPendingEdit() {
    TDataSet* dataSet = GetDataSet();
    if (!dataSet || !dataSet->GetActive()) return;
    // The editor is closed before the state is tested, so a change made by closing it still counts
    // as a modification.
    if (GetState() == tsEditing) HideEditor();
    // A modified record is posted (a refused post propagates and nothing reloads); only an
    // untouched insert is dropped.
    if (dataSet->GetState() == dsInsert && !dataSet->GetModified() && !link_->GetModified())
        dataSet->Cancel();
    else if (IsDataSetEditing())
        dataSet->Post();
}

// Finds the group row of value among parent's children (the roots for nil), or answers the
// sibling before which a new one belongs (nil: at the end).
TqmDBGridNode* TCustomqmDBGrid::FindGroupNode(TqmTreeListNode* parent, int level, const Variant& value,
                                              TqmTreeListNode*& before) {
    TqmDBTreeListColumn* column = LevelColumn(level);
    const bool descending = column && column->GetSorted() == csDown;
    const int count = parent ? parent->GetCount() : GetCount();
    auto sibling = [&](int index) { return GridNode(parent ? parent->GetItem(index) : GetItem(index)); };
    // Null is one group, first (VarCompare's order); equal values by tree position.
    auto order = [&](int index) {
        // Negative means the sibling stands before the value in the column's direction; a
        // descending column just flips the sign, and the search below stays the same.
        const int compare = VarCompare(sibling(index)->GetGroupValue(), value);
        return descending ? -compare : compare;
    };
    // Groups sorted by their summary are not in value order, so a binary search could miss an
    // existing one. They are scanned one by one, and a new group goes to the end until ApplySort
    // places it.
    if (column && column->GetSortBySummary()) {
        before = nullptr;
        for (int i = 0; i < count; ++i)
            if (VarCompare(sibling(i)->GetGroupValue(), value) == 0) return sibling(i);
        return nullptr;
    }
    // Among 10, 20 and 40 the value 30 first meets 20 (low becomes 2), then 40 (high becomes 1),
    // and ends with low at 2: the new group goes before 40. For 50, low ends at 3, the count, so
    // there is no sibling to go before.
    int low = 0, high = count - 1;
    while (low <= high) {
        const int middle = (low + high) / 2;
        const int compare = order(middle);
        if (compare == 0) return sibling(middle);
        if (compare < 0)
            low = middle + 1;
        else
            high = middle - 1;
    }
    before = low < count ? sibling(low) : nullptr;
    return nullptr;
}

// A held record answers by the column bound to the field: its held value, else its text ("" is
// Null), as GetCellValue reads a node.
Variant TCustomqmDBGrid::ReadValue(TField* field, const THeldRecord* held) const {
    if (!field) return Null;
    // Without a held record the value comes from the dataset's current record, so the caller must
    // have moved the dataset there first.
    if (!held) return field->GetAsVariant();
    for (int i = 0; i < GetColumnCount(); ++i) {
        const TqmDBTreeListColumn* column = GetDBColumn(i);
        if (!column || column->GetField() != field) continue;
        const size_t index = static_cast<size_t>(i);
        if (!held->Values.IsEmpty(index)) return held->Values.Get(index);
        if (!held->Strings.Get(index).empty()) return std::string(held->Strings.Get(index));
        return Null;
    }
    return Null;
}

// Walks the group columns from the outermost in, finding or making one group row per level, and
// returns the innermost; it is null when there are no group columns, and the caller then adds the
// record as a root. The record is the dataset's current one unless a held record is passed.
TqmDBGridNode* TCustomqmDBGrid::GroupPathForRecord(const THeldRecord* held) {
    TqmTreeListNode* parent = nullptr;
    for (int level = 0; level < GetGroupColumnCount(); ++level) {
        TqmDBTreeListColumn* column = groupColumns_[level];
        const Variant value = ReadValue(column->GetField(), held);
        TqmTreeListNode* before = nullptr;
        TqmDBGridNode* group = FindGroupNode(parent, level, value, before);
        if (!group) {
            // The new row goes exactly where the search stopped. Adding it elsewhere would break
            // the sibling order that the next binary search relies on.
            TqmTreeListNode* made = before ? (parent ? parent->InsertChild(before) : Insert(before))
                                           : (parent ? parent->AddChild() : Add());
            group = GridNode(made);
            group->EditGroupRow().GroupValue = value;
            if (held) {
                // The group row shows its column's cell as the record it came from held it.
                const size_t index = static_cast<size_t>(column->GetIndex());
                group->Key = held->Key;
                group->Values.Set(index, held->Values.Get(index));
                if (const int slot = LookupSlot(column->GetIndex());
                    slot >= 0 && !held->LookupKeys.IsEmpty(static_cast<size_t>(slot)))
                    group->LookupKeys.Set(static_cast<size_t>(slot),
                                          held->LookupKeys.Get(static_cast<size_t>(slot)));
                group->Strings.Set(index, held->Strings.Get(index));
                group->RecordPosition = held->RecordPosition;
            } else {
                // The key and position of the record that opened the group are provisional:
                // CopyGroupKeys sets them again after the sort.
                group->Key = GetKeyFieldBinding() ? GetKeyFieldBinding()->GetAsVariant() : Variant(Null);
                LoadNodeValue(group, column);
                group->RecordPosition = recordCounter_;
            }
            // The accumulator takes its kind from the summary field's type, and counts as floating
            // point when no field is bound.
            group->EditGroupRow().Summary.Reset(
                column->SummaryFieldBinding
                    ? TqmSummaryAccumulator::KindOf(column->SummaryFieldBinding->GetDataType())
                    : TqmSummaryAccumulator::skFloat);
            DoRefreshNodeData(group);
        }
        parent = group;
    }
    return GridNode(parent);
}

// The default group serves columns that have neither a summary group name nor a summary type of
// their own. The answer can be null, which the callers test for.
TqmDBGridSummaryGroup* TCustomqmDBGrid::ColumnSummaryGroup(TqmDBTreeListColumn* column) const {
    if (!column) return nullptr;
    if (column->GetSummaryGroupName().empty() && column->GetSummaryType() == cstNone)
        return summaryGroups_->GetDefaultGroup();
    return summaryGroups_->FindByName(column->GetSummaryGroupName());
}

// Resolves the summary fields by name once, so the pass over the records works with the bound
// fields. It also sets the record counter to 0, so it has to run before the first record is added.
void TCustomqmDBGrid::PrepareSummaryGroups() {
    TDataSet* dataSet = GetDataSet();
    for (TqmDBTreeListColumn* column : groupColumns_)
        column->SummaryFieldBinding = dataSet ? dataSet->FindField(column->GetSummaryField()) : nullptr;
    for (int g = 0; g < summaryGroups_->GetCount(); ++g) {
        TqmDBGridSummaryItems* items = summaryGroups_->GetItem(g)->GetSummaryItems();
        for (int i = 0; i < items->GetCount(); ++i) {
            TqmDBGridSummaryItem* item = items->GetItem(i);
            std::string name = item->GetSummaryField();
            // An item without a summary field of its own falls back to the field of the column it
            // names.
            if (name.empty())
                if (TqmDBTreeListColumn* column = ColumnByName(item->GetColumnName()))
                    name = column->GetFieldName();
            item->Field = dataSet && !name.empty() ? dataSet->FindField(name) : nullptr;
        }
    }
    recordCounter_ = 0;
}

// Adds one record to each group row above it, so a single pass completes the summaries of all
// levels. A record under two levels of groups is added twice, once to its own group and once to
// the outer one.
void TCustomqmDBGrid::AccumulateGroupSummaries(TqmDBGridNode* recordNode, const THeldRecord* held) {
    TDataSet* dataSet = GetDataSet();
    for (TqmTreeListNode* node = recordNode->GetParent(); node; node = node->GetParent()) {
        TqmDBTreeListColumn* column = LevelColumn(node->GetLevel());
        if (!column) continue;
        TqmDBGridNode::TGroupRow& group = GridNode(node)->EditGroupRow();
        const TqmSummaryType type = column->GetSummaryType();
        // A handler is enough to run this part: with OnGroupSummary set, a column without a
        // summary type still has its value offered.
        if (type != cstNone || OnGroupSummary) {
            Variant value = column->SummaryFieldBinding && type != cstCount
                                ? ReadValue(column->SummaryFieldBinding, held)
                                : Variant(0);
            if ((column->OnSummary || OnGroupSummary) && dataSet) {
                // Handlers work on a number, so Null reaches them as 0 and the result replaces the
                // value. Without a handler Null is passed on to the accumulator as it is.
                long double number = VarIsNull(value) ? 0 : value.AsDouble();
                if (column->OnSummary) column->OnSummary(column, dataSet, number);
                if (OnGroupSummary) OnGroupSummary(this, node, dataSet, number);
                value = static_cast<double>(number);
            }
            group.Summary.Add(type, value);
        }
        TqmDBGridSummaryGroup* summaryGroup = ColumnSummaryGroup(column);
        if (!summaryGroup) continue;
        TqmDBGridSummaryItems* items = summaryGroup->GetSummaryItems();
        // The item accumulators are made when the first record reaches the group, since a new
        // group row has none. They need the fields bound by PrepareSummaryGroups to pick their
        // kind.
        if (static_cast<int>(group.ItemSummaries.size()) != items->GetCount()) {
            group.ItemSummaries.assign(items->GetCount(), TqmSummaryAccumulator());
            for (int i = 0; i < items->GetCount(); ++i)
                if (TField* field = items->GetItem(i)->Field)
                    group.ItemSummaries[i].Reset(TqmSummaryAccumulator::KindOf(field->GetDataType()));
        }
        for (int i = 0; i < items->GetCount(); ++i) {
            TqmDBGridSummaryItem* item = items->GetItem(i);
            const TqmSummaryType itemType = item->GetSummaryType();
            // A count needs no field value, so 0 stands in for it.
            Variant value = item->Field && itemType != cstNone && itemType != cstCount
                                ? ReadValue(item->Field, held)
                                : Variant(0);
            if (item->OnSummary && dataSet) {
                long double number = VarIsNull(value) ? 0 : value.AsDouble();
                item->OnSummary(column, dataSet, number);
                value = static_cast<double>(number);
            }
            group.ItemSummaries[i].Add(itemType, value);
        }
    }
}

namespace {

// The records below a group row: its child count over record rows, else the sum over its groups.
int RecordsBelow(const TqmTreeListNode* node) {
    // A childless row counts as one record, which also ends the recursion.
    if (node->GetCount() == 0) return 1;
    // The first child speaks for all: the children of a row are either all groups or all records.
    // A group over two groups with 3 and 2 records goes on to the loop and gets 3 + 2 = 5.
    if (node->GetFirstChild()->GetCount() == 0) return node->GetCount();
    int count = 0;
    for (int i = 0; i < node->GetCount(); ++i)
        count += RecordsBelow(node->GetItem(i));
    return count;
}

} // namespace

// Closes the accumulators with the number of records below each group. It has to run after the
// last record was added and before ApplySort, which may order groups by these results.
void TCustomqmDBGrid::FinishGroupSummaries() {
    if (groupColumns_.empty()) return;
    for (TqmTreeListNode* node : AllNodes()) {
        if (node->GetCount() == 0) continue;
        TqmDBTreeListColumn* column = LevelColumn(node->GetLevel());
        if (!column) continue;
        TqmDBGridNode::TGroupRow& group = GridNode(node)->EditGroupRow();
        const int records = RecordsBelow(node);
        group.Summary.Finish(column->GetSummaryType(), records);
        if (TqmDBGridSummaryGroup* summaryGroup = ColumnSummaryGroup(column)) {
            TqmDBGridSummaryItems* items = summaryGroup->GetSummaryItems();
            // Bounded by both sizes, because the accumulators exist only for the items met while
            // records were added.
            for (int i = 0; i < items->GetCount() && i < static_cast<int>(group.ItemSummaries.size()); ++i)
                group.ItemSummaries[i].Finish(items->GetItem(i)->GetSummaryType(), records);
        }
    }
}

// Gives a group row the key and position of the first record below it, at any depth, so locating a
// group row moves the dataset to that record. It runs after the sort, which can change which
// record comes first.
void TCustomqmDBGrid::CopyGroupKeys() {
    if (groupColumns_.empty()) return;
    for (TqmTreeListNode* node : AllNodes()) {
        if (node->GetCount() == 0) continue;
        const TqmTreeListNode* first = node;
        while (first->GetCount() > 0)
            first = first->GetFirstChild();
        GridNode(node)->Key = NodeKey(first);
        GridNode(node)->RecordPosition = static_cast<const TqmDBGridNode*>(first)->RecordPosition;
    }
}

// A hidden column can wait when loading itself has no use for its values: it is not sorted, has no
// footer summary and does not group.
bool TCustomqmDBGrid::CanDeferColumn(const TqmDBTreeListColumn* column) const {
    return !column->GetVisible() && column->GetSorted() == csNone &&
           column->GetSummaryFooterType() == cstNone &&
           std::find(groupColumns_.begin(), groupColumns_.end(), column) == groupColumns_.end();
}

TqmLoadPlan TCustomqmDBGrid::DeferHiddenCells(TqmLoadPlan plan) {
    deferred_.clear();
    // A record the grid cannot find again by key, or one being edited, must be read as it loads.
    // A node's handler reads its cells while the dataset stands on its record.
    if (!GetKeyFieldBinding() || GetDataSet()->GetCanModify() || OnRefreshNodeData) return plan;
    // The cells taken out of the plan are remembered in deferred_, where LoadDeferredCells finds
    // them when one is needed.
    std::erase_if(plan.Cells, [this](const TqmLoadPlan::TCell& cell) {
        if (!CanDeferColumn(cell.Column)) return false;
        deferred_.push_back(cell.Column);
        return true;
    });
    return plan;
}

// Reads the cells that DeferHiddenCells left out. A column that is not deferred costs nothing; any
// deferred one, or null, loads all of them in a single walk over the dataset.
void TCustomqmDBGrid::LoadDeferredCells(const TqmDBTreeListColumn* column) {
    if (column && std::find(deferred_.begin(), deferred_.end(), column) == deferred_.end()) return;
    // Taken out first, so a need met while the walk runs starts no walk of its own.
    const std::vector<TqmDBTreeListColumn*> taken = std::exchange(deferred_, {});
    TField* keyField = GetKeyFieldBinding();
    if (taken.empty() || !keyField || !HasActiveDataSet()) return;
    // The cells left out, in index order: each node's texts are joined once, as a load joins them.
    TqmLoadPlan plan;
    for (TqmDBTreeListColumn* left : taken)
        if (left->GetIndex() >= 0 && left->GetField()) plan.Add(PlanCell(left));
    std::sort(plan.Cells.begin(), plan.Cells.end(),
              [](const TqmLoadPlan::TCell& a, const TqmLoadPlan::TCell& b) { return a.Index < b.Index; });
    // Record rows are sorted by key, so that each dataset record finds its row by binary search
    // instead of a scan over all nodes.
    std::vector<std::pair<Variant, TqmDBGridNode*>> rows;
    for (TqmTreeListNode* node : AllNodes())
        if (node->GetCount() == 0) rows.emplace_back(NodeKey(node), GridNode(node));
    auto byKey = [](const auto& a, const auto& b) { return VarCompare(a.first, b.first) < 0; };
    std::stable_sort(rows.begin(), rows.end(), byKey);
    TDataSet* dataSet = GetDataSet();
    const std::string bookmark = dataSet->GetBookmarkStr();
    const bool wasBof = dataSet->GetBof(), wasEof = dataSet->GetEof();
    // While this flag is set, LocateNode returns at once, so the walk is not disturbed by moves
    // that follow the focus.
    TRestore<bool> load(internalLoad_, true);
    TDataSetControlsDisabled disabled(dataSet);
    try {
        // Lives inside the try block, so the dataset is back on its record before the Bof and Eof
        // repair below.
        TDataSetReturn back(dataSet, bookmark);
        for (dataSet->First(); !dataSet->GetEof(); dataSet->Next()) {
            const std::pair<Variant, TqmDBGridNode*> wanted(keyField->GetAsVariant(), nullptr);
            // Every row with this key is filled, should several share it; a record without a row
            // gives an empty range and is passed over.
            const auto [from, to] = std::equal_range(rows.begin(), rows.end(), wanted, byKey);
            for (auto row = from; row != to; ++row)
                LoadNodeValues(row->second, plan);
        }
    } catch (...) {
        // Read again at the next need.
        deferred_.insert(deferred_.end(), taken.begin(), taken.end());
        throw;
    }
    // Going to a bookmark clears Bof and Eof even on the first or last record. One more step
    // against the edge stays on the same record and sets the flag again.
    if (wasBof && !dataSet->GetBof()) dataSet->Prior();
    if (wasEof && !dataSet->GetEof()) dataSet->Next();
}

void TCustomqmDBGrid::RemoveColumn(TqmTreeListColumn* column) {
    // Forgotten before the base control removes the column, so that deferred_ keeps no pointer to
    // a column that is gone.
    std::erase(deferred_, column);
    TCustomqmDBTreeListControl::RemoveColumn(column);
}

// Reads the whole dataset once and builds groups, rows, summaries and footers on the way. It does
// not clear old nodes; ReloadNodes does that first. A load that returns early or fails leaves
// heldLoad_ false, so nothing later regroups or refreshes from incomplete rows.
void TCustomqmDBGrid::LoadNodes() {
    if (IsLoading()) return;
    heldLoad_ = false;
    deferred_.clear();
    TRestore<bool> load(internalLoad_, true);
    BindKeyField();
    if (options_.Contains(egoCanNavigation) && !GetKeyFieldBinding()) return;
    // Goes from the last level down, because removing a group column shifts the levels after it,
    // and those have been checked already.
    for (int level = GetGroupColumnCount() - 1; level >= 0; --level)
        if (!groupColumns_[level]->GetField()) RemoveGroupColumn(level);
    for (TqmDBTreeListColumn* column : groupColumns_)
        if (column->GetField()->IsBlob()) return;
    if (!HasActiveDataSet()) return;
    TDataSet* dataSet = GetDataSet();
    PrepareSummaryGroups();
    PrepareSummaryFooters();
    DoBeforeCalcSummary();
    const std::string bookmark = dataSet->GetBookmarkStr();
    // The flags are saved along with the bookmark, which tells the record but not whether the
    // dataset stood at its edge.
    const bool wasBof = dataSet->GetBof(), wasEof = dataSet->GetEof();
    TqmTreeListNode* noted = nullptr;
    {
        TDataSetControlsDisabled disabled(dataSet);
        groupListChanged_ = false;
        // An interrupted load goes back to the record it started on.
        TDataSetReturn back(dataSet, bookmark);
        TScreenCursor hourGlass(options_.Contains(egoShowHourGlass));
        TqmTreeListUpdate update(this);
        DoClearNodeData();
        // Relinking during the pass serves selections kept by bookmark; ReloadNodes finds those
        // kept by key again afterwards.
        const bool collectSelection = IsUseBookmarks() && !selected_.empty();
        GiveLookupSlots();
        const TqmLoadPlan plan = DeferHiddenCells(MakeLoadPlan());
        for (dataSet->First(); !dataSet->GetEof(); dataSet->Next()) {
            // The group rows come first, since the record's own node is added under the innermost
            // of them.
            TqmDBGridNode* parent = GroupPathForRecord();
            TqmDBGridNode* node = GridNode(parent ? parent->AddChild() : Add());
            LoadNodeValues(node, plan);
            // The position is the record's distance from the first one, counted from 0. LocateNode
            // subtracts two of these to know how far to move the dataset.
            node->RecordPosition = recordCounter_;
            DoRefreshNodeData(node);
            if (collectSelection) {
                int index = 0;
                if (FindBookmark(dataSet->GetBookmarkStr(), index)) selected_[index].Node = node;
            }
            AccumulateGroupSummaries(node);
            AccumulateFooters(plan);
            // The first row with the key that was focused before the reload is remembered, to be
            // scrolled to once the load is over.
            if (!noted && !VarIsNull(focusedKey_) && VarCompare(node->Key, focusedKey_) == 0) noted = node;
            ++recordCounter_;
        }
        // The order of these steps matters: finished summaries feed the sort by summary, and the
        // sort decides which record is first below a group, whose key CopyGroupKeys then takes.
        FinishGroupSummaries();
        FinishFooters(recordCounter_);
        ApplySort();
        CopyGroupKeys();
        // Set only here, once everything is built, so an exception on the way leaves the rows
        // marked as not complete.
        heldLoad_ = true;
        // A finished load goes back by hand instead, as the Bof and Eof flags have to be brought
        // back too.
        back.Stay();
        if (!bookmark.empty() && dataSet->BookmarkValid(bookmark.c_str())) {
            dataSet->SetBookmarkStr(bookmark);
            if (wasBof && !dataSet->GetBof()) dataSet->Prior();
            if (wasEof && !dataSet->GetEof()) dataSet->Next();
        }
    }
    // Left until the block has closed, when the tree update is over and the dataset's controls are
    // enabled again.
    if (noted) SetTopVisibleNode(noted);
}

// Group rows keep their expansion across a reload, by their path of values.
std::vector<std::vector<Variant>> TCustomqmDBGrid::ExpandedGroupPaths() const {
    std::vector<std::vector<Variant>> expanded;
    for (TqmTreeListNode* node : groupColumns_.empty() ? std::vector<TqmTreeListNode*>() : AllNodes())
        if (node->GetCount() > 0 && node->GetExpanded()) {
            std::vector<Variant> path;
            // Climbing to the root and inserting at the front puts the outermost value first: a
            // row B under A gives the path A, B.
            for (TqmTreeListNode* up = node; up; up = up->GetParent())
                path.insert(path.begin(), GridNode(up)->GetGroupValue());
            expanded.push_back(std::move(path));
        }
    return expanded;
}

// Follows the values down from the root, since the nodes the paths were taken from no longer
// exist. Only the last row of a path is opened: an outer group that was open has a path of its
// own.
void TCustomqmDBGrid::ExpandGroupPaths(const std::vector<std::vector<Variant>>& paths) {
    for (const auto& path : paths) {
        TqmTreeListNode* node = nullptr;
        for (size_t level = 0; level < path.size(); ++level) {
            TqmTreeListNode* before = nullptr;
            node = FindGroupNode(node, static_cast<int>(level), path[level], before);
            // A group that is gone after the reload ends its path, and nothing is opened for it.
            if (!node) break;
        }
        if (node) node->SetExpanded(true);
    }
}

// Rebuilds the rows in the way the current mode asks for. Plain and partial modes go their own way
// early; the full load saves selection and expansion, clears, loads and puts both back.
void TCustomqmDBGrid::ReloadNodes() {
    PostPendingEdit();
    deferred_.clear();
    TqmTreeListNode* focused = GetFocusedNode();
    // Kept as a key, because the node itself does not survive the clearing.
    focusedKey_ = focused ? NodeKey(focused) : Variant(Null);
    if (IsPlainGridMode()) {
        heldLoad_ = false;
        ClearNodes();
        SyncPlainNodes();
        return;
    }
    if (IsPartialLoadMode()) {
        LoadRecordWindow(wlAround);
        return;
    }
    const std::vector<std::vector<Variant>> expanded = ExpandedGroupPaths();
    TqmTreeListUpdate update(this);
    // Selected records stay selected: by bookmark (the load finds their new rows), else by key.
    std::vector<TSelectedEntry> selection = IsUseBookmarks() ? selected_ : std::vector<TSelectedEntry>();
    std::vector<Variant> selectedKeys;
    if (!IsUseBookmarks())
        for (const TSelectedEntry& entry : selected_)
            if (entry.Node && entry.Node->GetCount() == 0) selectedKeys.push_back(NodeKey(entry.Node));
    // Sorted with the same comparison as the binary search below, which depends on it.
    std::sort(selectedKeys.begin(), selectedKeys.end(),
              [](const Variant& a, const Variant& b) { return VarCompare(a, b) < 0; });
    ClearNodes();
    for (TSelectedEntry& entry : selection)
        entry.Node = nullptr;
    // The list must be back before LoadNodes, which links bookmarks to new rows only if the
    // selection is not empty.
    selected_ = std::move(selection);
    SelectedChanged();
    LoadNodes();
    // Entries still without a node belong to records that the load did not meet, so they leave the
    // selection.
    std::erase_if(selected_, [](const TSelectedEntry& entry) { return entry.Node == nullptr; });
    if (!selectedKeys.empty())
        for (TqmTreeListNode* node : AllNodes())
            if (node->GetCount() == 0 &&
                std::binary_search(selectedKeys.begin(), selectedKeys.end(), NodeKey(node),
                                   [](const Variant& a, const Variant& b) { return VarCompare(a, b) < 0; }))
                ChangeSelectedEntry(node, true, std::string());
    SelectedChanged();
    ExpandGroupPaths(expanded);
    // Comes after the expansion is restored, because it leaves the dataset alone when the current
    // record's group is open.
    SeekCollapsedGroup();
}

// When the outermost group of the current record is closed, moves the dataset to the record that
// group row stands for. It needs a key and navigation, and does not move while a record is being
// edited.
void TCustomqmDBGrid::SeekCollapsedGroup() {
    TDataSet* dataSet = GetDataSet();
    if (!optionsEx_.Contains(egoCollapsedReload) || groupColumns_.empty() ||
        !options_.Contains(egoCanNavigation) || !HasActiveDataSet() || !GetKeyFieldBinding() ||
        IsDataSetEditing())
        return;
    TqmTreeListNode* before = nullptr;
    TqmDBGridNode* group =
        FindGroupNode(nullptr, 0, ReadValue(groupColumns_[0]->GetField(), nullptr), before);
    if (!group || group->GetExpanded()) return;
    if (VarCompare(GetKeyFieldBinding()->GetAsVariant(), group->Key) == 0) return;
    TRestore<bool> load(internalLoad_, true);
    if (options_.Contains(egoUseLocate) || options_.Contains(egoSmartRefresh)) {
        dataSet->Locate(GetKeyField(), group->Key, {});
        return;
    }
    // The position counts from 0, so a group at position 7 is reached by First and seven steps on.
    dataSet->First();
    dataSet->MoveBy(group->RecordPosition);
    // A stale position reaches another record: find the group's own by key.
    if (VarCompare(GetKeyFieldBinding()->GetAsVariant(), group->Key) != 0)
        dataSet->Locate(GetKeyField(), group->Key, {});
}

// Rebuilds the tree from the rows in memory: the contents are moved out of the nodes, the nodes
// cleared, and the groups and summaries made again as LoadNodes does, but from held records. The
// dataset is walked only if deferred cells are still to be read.
void TCustomqmDBGrid::RegroupHeldRecords() {
    // Group rows and summaries read what the records hold.
    LoadDeferredCells(nullptr);
    std::vector<TqmTreeListNode*> rows = AllNodes();
    std::erase_if(rows, [](TqmTreeListNode* node) { return node->GetCount() > 0; });
    // Records in the order of the load that read them, so groups and ties come out as a full
    // load would make them.
    std::stable_sort(rows.begin(), rows.end(), [this](TqmTreeListNode* a, TqmTreeListNode* b) {
        return GridNode(a)->RecordPosition < GridNode(b)->RecordPosition;
    });
    std::vector<THeldRecord> records;
    records.reserve(rows.size());
    // Maps a node to the place of its record, sorted by pointer for the binary search in recordOf.
    std::vector<std::pair<const TqmTreeListNode*, size_t>> rowIndex;
    rowIndex.reserve(rows.size());
    for (TqmTreeListNode* row : rows) {
        TqmDBGridNode* node = GridNode(row);
        rowIndex.emplace_back(row, records.size());
        // From here on the old record nodes are emptied, so nothing may read their keys or values;
        // they serve just as identities until ClearNodes.
        records.push_back({std::move(node->Key), node->RecordPosition, std::move(node->Values),
                           std::move(node->LookupKeys), std::move(node->Strings),
                           std::move(node->PreviewText)});
    }
    std::sort(rowIndex.begin(), rowIndex.end());
    // Group rows and entries without a node are not in the index and answer -1, which drops them
    // from the selection at the end.
    auto recordOf = [&](const TqmTreeListNode* node) -> long {
        auto found = std::lower_bound(rowIndex.begin(), rowIndex.end(), std::make_pair(node, size_t(0)));
        return found != rowIndex.end() && found->first == node ? static_cast<long>(found->second) : -1;
    };
    std::vector<std::pair<TSelectedEntry, long>> selection;
    // The selection is turned into record numbers while the old nodes still exist.
    for (const TSelectedEntry& entry : selected_)
        selection.emplace_back(entry, recordOf(entry.Node));
    const std::vector<std::vector<Variant>> expanded = ExpandedGroupPaths();
    // The edited row belongs to the tree about to be cleared, so the pointer must not outlive it.
    editedNode_ = nullptr;

    TqmTreeListUpdate update(this);
    // The records keep their lookup keys in the slots they have: none is given here.
    const TqmLoadPlan plan = MakeLoadPlan();
    ClearNodes();
    // Every summary starts from zero, as in a full load.
    PrepareSummaryGroups();
    PrepareSummaryFooters();
    DoBeforeCalcSummary();
    std::vector<TqmDBGridNode*> made(records.size(), nullptr);
    const THeldRecord* current = nullptr;
    // Refers to the variable current, not to one record, so the same function reads whichever
    // record the loop is at.
    const std::function<Variant(TField*)> read = [&](TField* field) { return ReadValue(field, current); };
    for (size_t i = 0; i < records.size(); ++i) {
        THeldRecord& record = records[i];
        current = &record;
        TqmDBGridNode* parent = GroupPathForRecord(current);
        TqmDBGridNode* node = GridNode(parent ? parent->AddChild() : Add());
        // Summaries and footers read the held record, so both must come before its contents are
        // moved into the node.
        AccumulateGroupSummaries(node, current);
        AccumulateFooters(plan, read);
        node->Key = std::move(record.Key);
        // The record keeps its place in the dataset, not its turn in this loop, because LocateNode
        // still uses it as a distance.
        node->RecordPosition = record.RecordPosition;
        node->Values = std::move(record.Values);
        node->LookupKeys = std::move(record.LookupKeys);
        node->Strings = std::move(record.Strings);
        node->PreviewText = std::move(record.PreviewText);
        made[i] = node;
        ++recordCounter_;
    }
    FinishGroupSummaries();
    FinishFooters(recordCounter_);
    ApplySort();
    CopyGroupKeys();
    // The rows now match the group list, so the next RegroupNodes does not take this path again
    // without a new change.
    groupListChanged_ = false;

    selected_.clear();
    for (auto& [entry, index] : selection)
        if (index >= 0) selected_.push_back({entry.Bookmark, made[static_cast<size_t>(index)]});
    // Without bookmarks the list is kept in order of node address, and the rebuilt nodes have new
    // addresses.
    if (!IsUseBookmarks())
        std::sort(selected_.begin(), selected_.end(), [](const TSelectedEntry& a, const TSelectedEntry& b) {
            return std::less<>()(a.Node, b.Node);
        });
    SelectedChanged();
    ExpandGroupPaths(expanded);
}

// Tells whether one changed record can be refreshed in place. This needs a key, a completed load
// and a dataset that is not being edited, and as many records as there are record rows.
bool TCustomqmDBGrid::CanSmartRefresh() const {
    TDataSet* dataSet = GetDataSet();
    if (!options_.Contains(egoSmartRefresh) || !options_.Contains(egoCanNavigation) || IsPlainGridMode() ||
        !heldLoad_ || !GetKeyFieldBinding() || !dataSet || dataSet->GetState() != dsBrowse)
        return false;
    // A record added or deleted past the grid (or a count the dataset cannot tell) needs a load.
    int rows = 0;
    for (TqmTreeListNode* node : AllNodes())
        if (node->GetCount() == 0) ++rows;
    return const_cast<TDataSet*>(dataSet)->GetRecordCount() == rows;
}

// Refreshes the row of the dataset's current record and regroups the held rows, since the change
// may alter its group, its place or the summaries. The caller has to make sure that a key field is
// bound.
void TCustomqmDBGrid::SmartRefreshRecord(TqmDBGridNode* edited) {
    const Variant current = GetKeyFieldBinding()->GetAsVariant();
    TqmDBGridNode* found = nullptr;
    bool editedShown = false;
    for (TqmTreeListNode* node : AllNodes()) {
        if (node->GetCount() > 0) continue;
        // The edited row is only compared by address here, and is used later only if it was met in
        // the tree, so a pointer to a row that is gone is never followed.
        if (node == edited) editedShown = true;
        if (!found && VarCompare(NodeKey(node), current) == 0) found = GridNode(node);
    }
    // A posted insert, or a record whose key was edited, is the row that was being edited.
    if (!found && editedShown) found = edited;
    if (!found) {
        // With no row to update, a full reload takes over.
        ReloadNodes();
        return;
    }
    LoadNodeValues(found);
    DoRefreshNodeData(found);
    RegroupHeldRecords();
}

// Applies a changed layout: posts the pending edit, binds the fields again, rebuilds the rows from
// memory or from the dataset, and finally focuses the current record's row.
void TCustomqmDBGrid::RegroupNodes() {
    if (IsLoading()) return;
    PostPendingEdit();
    TqmTreeListUpdate update(this);
    {
        // While this flag is set SortedColumnChanged does not sort, so the rows are not ordered
        // just before they are rebuilt.
        TRestore<bool> relayout(relayout_, true);
        RecalcFieldLayout();
        BindKeyField();
    }
    // A changed group list regroups the rows held without reading the dataset (egoSmartReload).
    if (options_.Contains(egoSmartReload) && groupListChanged_ && heldLoad_ && !IsPlainGridMode() &&
        HasActiveDataSet())
        RegroupHeldRecords();
    else
        ReloadNodes();
    if (OnReloadGroupList) OnReloadGroupList(this);
    FocusCurrentRecord();
}

// Moves the dataset to the record of a node. The answer is true in all cases, also when there was
// nothing to do, such as during a load or without a key.
bool TCustomqmDBGrid::LocateNode(TqmTreeListNode* node) {
    if (internalLoad_ || !node) return true;
    TDataSet* dataSet = GetDataSet();
    TField* key = GetKeyFieldBinding();
    if (!dataSet || !key) return true;
    // Already there: the focused row and the current record have the same key.
    if (node == GetFocusedNode() && VarCompare(key->GetAsVariant(), NodeKey(node)) == 0) return true;
    if (!options_.Contains(egoCanNavigation) || node == editedNode_) return true;
    const bool editing = IsDataSetEditing();
    TRestore<bool> load(internalLoad_, true);
    // For a record being edited the flag goes back to false, so that what it holds back can run as
    // the edit is left. The old value still returns at the end.
    if (editing) internalLoad_ = false;
    // A relative move needs a focused row to measure from, so without one the record is sought by
    // key.
    if (options_.Contains(egoUseLocate) || options_.Contains(egoSmartRefresh) || !GetFocusedNode()) {
        TRestore<bool> locate(locating_, true);
        dataSet->Locate(GetKeyField(), NodeKey(node), {});
        return true;
    }
    {
        TRestore<bool> moving(moveBy_, true);
        // From a focused row at position 12 to a node at 15 this moves by 3; towards an earlier
        // node the distance is negative.
        dataSet->MoveBy(GridNode(node)->RecordPosition - GridNode(GetFocusedNode())->RecordPosition);
    }
    // A stale position reaches another record: find the node's own by key.
    if (VarCompare(key->GetAsVariant(), NodeKey(node)) != 0) {
        TRestore<bool> locate(locating_, true);
        dataSet->Locate(GetKeyField(), NodeKey(node), {});
    }
    return true;
}

TqmTreeListNode* TCustomqmDBGrid::FirstDetailRow(TqmTreeListNode* node) {
    while (node->GetCount() > 0)
        node = node->GetFirstChild();
    return node;
}

// Follows the current record's group values down the tree and looks for its key among the children
// of the innermost group found, so the other groups are not searched.
void TCustomqmDBGrid::FocusCurrentRecord() {
    TField* key = GetKeyFieldBinding();
    if (IsPlainGridMode() || !options_.Contains(egoCanNavigation) || !key || internalLoad_ ||
        !HasActiveDataSet())
        return;
    const Variant current = key->GetAsVariant();
    TqmTreeListNode* parent = nullptr;
    for (int level = 0; level < GetGroupColumnCount(); ++level) {
        TField* field = groupColumns_[level]->GetField();
        TqmTreeListNode* before = nullptr;
        TqmTreeListNode* group =
            FindGroupNode(parent, level, field ? field->GetAsVariant() : Variant(Null), before);
        // If a group is missing the search stays at the last one found. The children there are
        // group rows, which the key search passes over, so that group itself gets the focus.
        if (!group) break;
        parent = group;
    }
    TqmTreeListNode* found = nullptr;
    const int count = parent ? parent->GetCount() : GetCount();
    for (int i = 0; i < count && !found; ++i) {
        TqmTreeListNode* node = parent ? parent->GetItem(i) : GetItem(i);
        if (node->GetCount() == 0 && VarCompare(NodeKey(node), current) == 0) found = node;
    }
    if (!found) found = parent;
    if (!found) return;
    // A collapsed group shows its record through its visible ancestor.
    TqmTreeListNode* shown = found;
    // The loop goes on to the root, so the outermost closed group wins. With both A and B inside
    // it closed, the focus goes to A, as B is not visible.
    for (TqmTreeListNode* up = found->GetParent(); up; up = up->GetParent())
        if (!up->GetExpanded()) shown = up;
    // Seeking the detail shows the record's own row, its group opened.
    if (options_.Contains(egoSeekDetail)) shown = FirstDetailRow(found);
    // Marks the focus change as one that follows the dataset; the base method is called directly
    // for the same reason, as the dataset is already on the record.
    TRestore<bool> sync(syncingFocus_, true);
    TCustomqmDBTreeListControl::SetFocusedNodeColumn(shown, GetFocusedColumn(), true);
}

// Makes a row for the record being inserted: before the focused row, or last under the same parent
// when the record is appended. Without a focused row it becomes a root.
void TCustomqmDBGrid::InsertNodeForRecord(bool atEnd) {
    TqmTreeListNode* focused = GetFocusedNode();
    TqmTreeListNode* node = nullptr;
    if (!focused)
        node = Add();
    else if (atEnd)
        node = focused->GetParent() ? focused->GetParent()->AddChild() : Add();
    else
        node = focused->GetParent() ? focused->GetParent()->InsertChild(focused) : Insert(focused);
    TqmDBGridNode* gridNode = GridNode(node);
    gridNode->RecordPosition = recordCounter_;
    LoadNodeValues(gridNode);
    // The new record has no key until it is posted. This follows LoadNodeValues, which fills the
    // key; until then editedNode_ is what identifies the row.
    gridNode->Key = Null;
    editedNode_ = gridNode;
    // The new record takes the group values of the rows it lands under.
    for (TqmTreeListNode* up = node->GetParent(); up; up = up->GetParent()) {
        TqmDBTreeListColumn* column = LevelColumn(up->GetLevel());
        TField* field = column ? column->GetField() : nullptr;
        if (!field) continue;
        // A lookup field shows a value found through another field, so the group's stored lookup
        // key is written to that key field instead.
        if (field->GetLookup()) {
            TField* keyField = GetDataSet()->FindField(field->GetKeyFields());
            const Variant key = GetLookupKey(up, column->GetIndex());
            if (!key.IsEmpty() && keyField && keyField->GetCanModify()) keyField->SetAsVariant(key);
        } else if (field->GetCanModify()) {
            field->SetAsVariant(GridNode(up)->GetGroupValue());
        }
    }
    // Focusing the node can change this state, so it is noted before and put back after.
    const bool newItemRow = GetNewItemRowActive();
    TRestore<bool> sync(syncingFocus_, true);
    TCustomqmDBTreeListControl::SetFocusedNodeColumn(node, GetFocusedColumn(), true);
    SetNewItemRowActive(newItemRow);
}

// --- Sorting ------------------------------------------------------------------------------------

Variant TCustomqmDBGrid::GetSortValue(TqmTreeListNode* node, int header) {
    // Group rows sort by their finished summary or by their group value, record rows by the cell
    // of the column.
    if (!IsPlainGridMode() && node->GetCount() > 0) {
        TqmDBTreeListColumn* column = LevelColumn(node->GetLevel());
        if (column && column->GetSortBySummary())
            return static_cast<double>(GridNode(node)->GetGroupRow().Summary.Value());
        return GridNode(node)->GetGroupValue();
    }
    const Variant value = GetCellValue(node, header);
    // Upper case on both sides makes "abc" and "ABC" equal for the sort; values other than strings
    // are left as they are.
    if (VarType(value) == varString && options_.Contains(egoCaseInsensitive))
        return AnsiUpperCase(value.AsString());
    return value;
}

// A grouping column takes no part in a multiple sort; a group index of -1 means the column does
// not group.
bool TCustomqmDBGrid::IsMultiSortEnabled(int header) const {
    const TqmDBTreeListColumn* column = GetDBColumn(header);
    return TCustomqmDBTreeListControl::IsMultiSortEnabled(header) &&
           (!column || column->GetGroupIndex() == -1);
}

void TCustomqmDBGrid::SortedColumnChanged(TqmTreeListColumn* column) {
    auto* dbColumn = dynamic_cast<TqmDBTreeListColumn*>(column);
    if (!dbColumn || dbColumn->GetSorted() == csNone || IsLoading()) return;
    // A column showing a group column's field sorts nothing: its values are the group's.
    if (dbColumn->GetGroupIndex() == -1)
        for (TqmDBTreeListColumn* grouped : groupColumns_)
            if (AnsiCompareText(grouped->GetFieldName(), dbColumn->GetFieldName()) == 0) return;
    // The ruling sort enters the sorted-column list before the new one.
    if (IsMultiSort()) GetFirstSortedColumn();
    // The base control notes the change even when the rows are not sorted now, so a later
    // ApplySort can take it into account.
    TCustomqmDBTreeListControl::SortedColumnChanged(column);
    // Loads and regroups sort as they finish; a changed group list regroups the rows next.
    if (!IsAutoSort() || IsSortingLocked() || internalLoad_ || relayout_ || groupingLock_ > 0 ||
        groupListChanged_)
        return;
    // A group column sorts the group rows of its own level, any other column the records below all
    // groups. With two group columns the records are at level 2.
    const int level = dbColumn->GetGroupIndex() >= 0 ? dbColumn->GetGroupIndex() : GetGroupColumnCount();
    TqmTreeListUpdate update(this);
    SortNodes(level, dbColumn->GetIndex(), dbColumn->GetSorted() == csDown);
}

// Orders the records first, then the groups sorted by summary. Groups sorted by value need nothing
// here, as FindGroupNode already placed them in order.
void TCustomqmDBGrid::ApplySort() {
    if (!IsAutoSort()) return;
    if (TqmDBTreeListColumn* column = GetFirstSortedColumn())
        SortNodes(GetGroupColumnCount(), column->GetIndex(), column->GetSorted() == csDown);
    for (TqmDBTreeListColumn* column : groupColumns_)
        if (column->GetSortBySummary() && column->GetSorted() != csNone)
            SortNodes(column->GetGroupIndex(), column->GetIndex(), column->GetSorted() == csDown);
}

// Opens the sort lock of the base control and then the grouping lock; EndSortUpdate closes them in
// the reverse order.
void TCustomqmDBGrid::BeginSortUpdate() {
    TCustomqmDBTreeListControl::BeginSortUpdate();
    BeginGrouping();
}

void TCustomqmDBGrid::EndSortUpdate() {
    // A failing regroup still releases the sorting lock and the update.
    try {
        // Closing the grouping may regroup the rows, and this happens while the sort lock is still
        // held.
        EndGrouping();
    } catch (...) {
        TCustomqmDBTreeListControl::EndSortUpdate();
        throw;
    }
    TCustomqmDBTreeListControl::EndSortUpdate();
}
