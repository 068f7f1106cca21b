// The data-aware grid: construction, options and modes, plain grid mode (one node per visible
// row, cells read from the data link's buffers, the scroll bar and the keys moving the dataset),
// following the dataset's notifications, editing, deleting and selecting records.
#include "dbtreelist/qmDBGrid.h"

#include "platform/forms/Forms.h"
#include "platform/forms/WinApi.h"
#include "platform/rtl/Restore.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Stored forms and AssignColumns make columns by class name.
const bool dbGridColumnClassesRegistered = [] {
    RegisterClasses<TqmDBGridColumn, TqmDBGridMaskColumn>();
    return true;
}();

} // namespace

// The table is built on first use, so a chooser can be registered during static initialisation of
// another module without depending on the order in which modules start.
TqmDefaultColumnClasses& GridColumnClasses() {
    static TqmDefaultColumnClasses table(TComponentClass::Of<TqmDBGridColumn>());
    return table;
}

void DefaultGridColumnClassByField(const TqmColumnClassChooser& chooser) {
    GridColumnClasses().Register(chooser);
}

void ResetDefaultGridColumnClasses() {
    GridColumnClasses().Reset();
}

// --- Data link ----------------------------------------------------------------------------------

TqmGridDataLink::TqmGridDataLink(TCustomqmDBGrid* grid) : TqmDBTreeListControlDataLink(grid) {}

// Clearing heldLoad_ makes the regroup read the dataset again instead of working from the rows
// already loaded, whose values belong to the former layout.
void TqmGridDataLink::LayoutChanged() {
    auto* grid = static_cast<TCustomqmDBGrid*>(control_);
    grid->heldLoad_ = false;
    grid->RegroupNodes();
}

// In node mode the focus first goes from a group row to its first detail row, since a group row
// has no record to edit. With row selection the work ends there, because no single column is
// focused.
void TqmGridDataLink::FocusControl(TField** field) {
    auto* grid = static_cast<TCustomqmDBGrid*>(control_);
    if (!field || !*field || !grid->options_.Contains(egoCanNavigation)) return;
    if (!grid->IsPlainGridMode())
        if (TqmTreeListNode* node = grid->GetFocusedNode()) {
            node = TCustomqmDBGrid::FirstDetailRow(node);
            node->MakeVisible();
            node->SetFocused(true);
        }
    if (grid->options_.Contains(egoRowSelect)) return;
    grid->EditFieldColumn(field);
}

// --- Construction and options -------------------------------------------------------------------

TCustomqmDBGrid::TCustomqmDBGrid(TComponent* owner)
    : TCustomqmDBTreeListControl(owner), link_(std::make_unique<TqmGridDataLink>(this)),
      groupPanelColor_(clBtnShadow), groupPanelFontColor_(clBtnFace),
      summaryGroups_(std::make_unique<TqmDBGridSummaryGroups>(this)) {
    options_ = {egoColumnSizing,  egoColumnMoving,  egoEditing,      egoTabThrough,      egoCanDelete,
                egoConfirmDelete, egoCanNavigation, egoCancelOnExit, egoImmediateEditor, egoCanInsert};
    optionsEx_ = {egoUseBitmap,   egoBandHeaderWidth, egoBandSizing, egoBandMoving,
                  egoVertThrough, egoEnterShowEditor, egoDragScroll, egoAutoSort};
    SetHideFocusRect(false);
    SetHideSelection(false);
    SetPaintStyle(psOutlook);
    SetShowGrid(true);
    // The option sets are assigned directly above, so this single call carries them to the tree;
    // SetOptions and SetOptionsEx do the same for later changes.
    MapOptions();
    RegisterDBControl();
}

TCustomqmDBGrid::~TCustomqmDBGrid() {
    // The link is detached while the grid's members still exist, because the link calls back into
    // the grid. ActiveChanged returns at once for a grid being destroyed.
    UnregisterDBControl();
    link_->SetDataSource(nullptr);
}

// Rebuilds the tree's two option sets from the grid's own sets, which are the master copy. A tree
// flag set by another route is lost at the next call, so a new option needs an entry here to reach
// the tree.
void TCustomqmDBGrid::MapOptions() {
    TqmTreeListOptions base;
    static const std::pair<TqmDBGridOption, TqmTreeListOption> first[] = {
        {egoColumnSizing, tloColumnSizing},
        {egoColumnMoving, tloColumnMoving},
        {egoEditing, tloEditing},
        {egoTabs, tloTabs},
        {egoTabThrough, tloTabThrough},
        {egoRowSelect, tloRowSelect},
        {egoMultiSelect, tloMultiSelect},
        {egoImmediateEditor, tloImmediateEditor},
        {egoPreview, tloPreview},
        {egoDrawEndEllipsis, tloDrawEndEllipsis},
        {egoAutoWidth, tloAutoWidth},
        {egoExtMultiSelect, tloExtMultiSelect},
        {egoExtCustomizing, tloExtCustomizing},
        {egoHideFocusRect, tloHideFocusRect},
        {egoCaseInsensitive, tloCaseInsensitive},
        {egoStoreToRegistry, tloStoreToRegistry},
        {egoStoreToIniFile, tloStoreToIniFile}};
    for (const auto& [option, flag] : first)
        if (options_.Contains(option)) base.Include(flag);
    // Row selection wins over editing in the tree only. options_ keeps egoEditing, so editing
    // returns by itself when egoRowSelect is taken out.
    if (options_.Contains(egoRowSelect)) base.Exclude(tloEditing);
    TqmTreeListOptionsEx baseEx;
    // Options in this range are carried over by their number, so both enumerations must keep the
    // same order and values from egoUseBitmap to egoRowAutoHeight. Options handled by name are in
    // the table below.
    for (int bit = egoUseBitmap; bit <= egoRowAutoHeight; ++bit)
        if (optionsEx_.Contains(static_cast<TqmDBGridOptionEx>(bit)))
            baseEx.Include(static_cast<TqmTreeListOptionEx>(bit));
    static const std::pair<TqmDBGridOptionEx, TqmTreeListOptionEx> second[] = {
        {egoInvertSelect, tlxInvertSelect},
        {egoBandButtonClicking, tlxBandButtonClicking},
        {egoBandPanelSizing, tlxBandPanelSizing},
        {egoHeaderButtonClicking, tlxHeaderButtonClicking},
        {egoHeaderPanelSizing, tlxHeaderPanelSizing},
        {egoRowSizing, tlxRowSizing},
        {egoShowButtonAlways, tlxShowButtonAlways},
        {egoAutoHeaderPanelHeight, tlxAutoHeaderPanelHeight},
        {egoKeepColumnWidth, tlxKeepColumnWidth},
        {egoAnsiSort, tlxAnsiSort},
        {egoMouseScroll, tlxMouseScroll},
        {egoAutoSearch, tlxAutoSearch}};
    for (const auto& [option, flag] : second)
        if (optionsEx_.Contains(option)) baseEx.Include(flag);
    if (options_.Contains(egoShowHourGlass)) baseEx.Include(tlxShowHourGlass);
    TqmTreeListUpdate update(this);
    TCustomqmTreeList::SetOptions(base);
    TCustomqmTreeList::SetOptionsEx(baseEx);
    SetShowIndicator(options_.Contains(egoIndicator));
}

// Row selection and inverted selection exclude each other, and the one set last wins: this method
// drops egoInvertSelect, while SetOptionsEx drops egoRowSelect. Loading all records likewise
// switches off the default fields.
void TCustomqmDBGrid::SetOptions(TqmDBGridOptions value) {
    if (options_ == value) return;
    const TqmDBGridOptions old = options_;
    if (value.Contains(egoRowSelect)) optionsEx_.Exclude(egoInvertSelect);
    options_ = value;
    if (value.Contains(egoLoadAllRecords)) defaultFields_ = false;
    MapOptions();
    // With group columns on an active link the rows are loaded as nodes whether or not
    // egoLoadAllRecords is set, as IsGridMode shows, so the switch needs a regroup only when
    // nothing is grouped. The empty change still makes ChangeGrouping rebuild the rows.
    if (old.Contains(egoLoadAllRecords) != value.Contains(egoLoadAllRecords) && groupColumns_.empty()) {
        ClearUngroupedSorts();
        ChangeGrouping([] {});
    } else if (old.Contains(egoCanNavigation) != value.Contains(egoCanNavigation)) {
        RefreshNodes();
    }
}

void TCustomqmDBGrid::SetOptionsEx(TqmDBGridOptionsEx value) {
    if (optionsEx_ == value) return;
    if (value.Contains(egoInvertSelect)) options_.Exclude(egoRowSelect);
    const TqmDBGridOptionsEx old = optionsEx_;
    optionsEx_ = value;
    // Rows not sorted while auto-sort was off, or no longer sorted by several columns, would
    // contradict the marks.
    if ((value.Contains(egoAutoSort) && !old.Contains(egoAutoSort)) ||
        (old.Contains(egoMultiSort) && !value.Contains(egoMultiSort)))
        ClearSortedColumns();
    MapOptions();
}

void TCustomqmDBGrid::ClearAutoHeaderPanelHeight() {
    SetOptionsEx(optionsEx_ - egoAutoHeaderPanelHeight);
}

void TCustomqmDBGrid::SetDefaultFields(bool value) {
    if (defaultFields_ == value) return;
    TqmTreeListUpdate update(this);
    // The counterpart of the rule in SetOptions: load-all and default fields are not kept
    // together. This option has no tree flag, so MapOptions need not run.
    options_.Exclude(egoLoadAllRecords);
    // Grouping goes first, because groupColumns_ points to the columns that DestroyColumns is
    // about to free. columnRebuild_ marks that removal as part of a rebuild.
    ClearGroupColumns();
    columnRebuild_ = true;
    DestroyColumns();
    columnRebuild_ = false;
    defaultFields_ = value;
    SetDefaultLayout(true);
    RegroupNodes();
}

void TCustomqmDBGrid::SetUseBookmarks(bool value) {
    if (useBookmarks_ == value) return;
    useBookmarks_ = value;
    // Entries selected while bookmarks were off hold an empty bookmark, which could not be found
    // again once selection goes by bookmark.
    if (value) ClearSelection();
}

void TCustomqmDBGrid::SetGroupPanelColor(TColor value) {
    if (groupPanelColor_ == value) return;
    groupPanelColor_ = value;
    if (showGroupPanel_) Invalidate();
}

void TCustomqmDBGrid::SetGroupPanelFontColor(TColor value) {
    if (groupPanelFontColor_ == value) return;
    groupPanelFontColor_ = value;
    if (showGroupPanel_) Invalidate();
}

void TCustomqmDBGrid::SetSummarySeparator(const std::string& value) {
    if (summarySeparator_ == value) return;
    summarySeparator_ = value;
    Invalidate();
}

void TCustomqmDBGrid::SetDataSource(TDataSource* value) {
    if (value == link_->GetDataSource()) return;
    // Selected entries hold bookmarks or nodes of the present dataset, so they are dropped before
    // the link moves to another source.
    ClearSelection();
    link_->SetDataSource(value);
    // Asks to be told when the source is freed; Notification then detaches the link, so that it
    // does not keep a dangling pointer.
    if (value) value->FreeNotification(this);
    if (IsPlainGridMode()) ActiveChanged(link_->GetActive());
}

void TCustomqmDBGrid::Notification(TComponent* component, TOperation operation) {
    TCustomqmDBTreeListControl::Notification(component, operation);
    if (operation != opRemove) return;
    if (component == link_->GetDataSource()) {
        link_->SetDataSource(nullptr);
        return;
    }
    const bool keyLost = component == GetKeyFieldBinding();
    if (keyLost) SetKeyFieldBinding(nullptr);
    TDataSet* dataSet = GetDataSet();
    // While the dataset's controls are disabled, the pointers to the freed field are cleared but
    // no new field is looked up, as the fields may still be changing.
    const bool rebind = !dataSet || !dataSet->ControlsDisabled();
    for (int i = 0; i < GetColumnCount(); ++i)
        if (TqmDBTreeListColumn* column = GetDBColumn(i); column && column->GetField() == component) {
            // The stale pointer is cleared first; giving the column its own field name again then
            // lets it bind to a replacement field of that name.
            column->field_ = nullptr;
            if (rebind) column->SetFieldName(column->GetFieldName());
        }
    // Rows found by key need the key field again.
    if (keyLost && rebind && !IsPlainGridMode() && link_->GetActive()) ActiveChanged(true);
}

TComponentClass TCustomqmDBGrid::GetDefaultColumnClass() const {
    return TComponentClass::Of<TqmDBGridColumn>();
}

TComponentClass TCustomqmDBGrid::GetColumnClassForField(TField* field) const {
    return GridColumnClasses().ClassForField(field);
}

// An inactive link counts as grid mode even when group columns are set, because there are no
// records to group. With egoLoadAllRecords the answer is false, active or not.
bool TCustomqmDBGrid::IsGridMode() const {
    return (!link_->GetActive() || groupColumns_.empty()) && !options_.Contains(egoLoadAllRecords);
}

bool TCustomqmDBGrid::HasActiveDataSet() const {
    const TDataSet* dataSet = GetDataSet();
    return link_->GetActive() && dataSet && dataSet->GetActive();
}

// The binding becomes null when the link is inactive, no key field is named, or the dataset has no
// field of that name. Code that finds rows by key has to test for that. The free notification lets
// Notification clear the binding before it dangles.
void TCustomqmDBGrid::BindKeyField() {
    TDataSet* dataSet = GetDataSet();
    SetKeyFieldBinding(link_->GetActive() && dataSet && !GetKeyField().empty()
                           ? dataSet->FindField(GetKeyField())
                           : nullptr);
    if (TField* key = GetKeyFieldBinding()) key->FreeNotification(this);
}

void TCustomqmDBGrid::Loaded() {
    TqmTreeListUpdate update(this);
    TCustomqmDBTreeListControl::Loaded();
    std::vector<TqmDBTreeListColumn*> grouped;
    for (int i = 0; i < GetColumnCount(); ++i)
        if (TqmDBTreeListColumn* column = GetDBColumn(i); column && column->GetGroupIndex() >= 0)
            grouped.push_back(column);
    // Stored columns arrive in column order, while grouping needs the order of their group
    // indexes. Columns with indexes 1, 0 and -1 give the second, then the first; the third is not
    // grouped. A stable sort keeps equal indexes in column order.
    std::stable_sort(grouped.begin(), grouped.end(),
                     [](auto* a, auto* b) { return a->GetGroupIndex() < b->GetGroupIndex(); });
    ChangeGrouping([&] {
        groupColumns_.clear();
        for (TqmDBTreeListColumn* column : grouped)
            InsertGroupColumn(GetGroupColumnCount(), column);
    });
    EnsureSingleSort();
}

// --- Following the dataset ----------------------------------------------------------------------

void TCustomqmDBGrid::ActiveChanged(bool active) {
    // A grid being freed lets its link go: its rows go with it, and no handler hears of a reload.
    if (IsDestroying()) return;
    // The editor is closed before the regroup takes away the row it stands on.
    if (!active && GetState() == tsEditing) HideEditor();
    heldLoad_ = false;
    RegroupNodes();
}

void TCustomqmDBGrid::RefreshNodes() {
    heldLoad_ = false;
    RegroupNodes();
}

void TCustomqmDBGrid::ColumnFieldChanged(TqmDBTreeListColumn* column) {
    if (IsLoading() || relayout_) return;
    if (column) {
        TField* field = column->GetField();
        // A column cannot stay grouped without a bound field, or on a blob field unless it is a
        // blob column. It leaves the grouping before the rows are rebuilt.
        if (column->GetFieldName().empty() || !field || (field->IsBlob() && !column->IsBlobColumn()))
            if (column->GetGroupIndex() != -1) RemoveGroupColumn(column->GetGroupIndex());
    }
    // The rows hold the values of the fields bound before: the next regroup reads the dataset.
    heldLoad_ = false;
    ChangeGrouping([] {});
}

void TCustomqmDBGrid::UpdateData() {
    if (GetState() == tsEditing) HideEditor();
}

void TCustomqmDBGrid::DataSetChanged() {
    if (internalLoad_) return;
    // The flag swallows exactly one notification, the one caused by the grid's own locating, and
    // is then reset so that the next real change is followed.
    if (locating_) {
        locating_ = false;
        return;
    }
    TDataSet* dataSet = GetDataSet();
    if (!dataSet) return;
    // The edited node is kept in a local because the member is cleared on the next line, before
    // SmartRefreshRecord needs it. During an insert the member stays, as the record is not yet
    // posted.
    TqmDBGridNode* edited = editedNode_;
    if (dataSet->GetState() != dsInsert) editedNode_ = nullptr;
    if (IsPlainGridMode()) {
        SyncPlainNodes();
        if (HandleAllocated()) {
            UpdateScrollBars();
            if (dataSet->GetState() == dsInsert && options_.Contains(egoResetColumnFocus))
                SetFocusedColumn(0);
            Invalidate();
        }
        CheckChangeNodeEx();
        return;
    }
    // With changes locked, the rows are not reloaded; the notification is treated as a scroll by
    // 0, which only brings focus and selection back in step.
    if (IsDataSetChangeLocked(dataSet)) {
        DataSetScrolled(0);
        return;
    }
    const TDataSetState state = dataSet->GetState();
    // Starting an edit or entering a search key changes no stored record, so the loaded rows stay.
    if (state == dsEdit || state == dsSetKey) return;
    // A posted or cancelled record regroups alone from the rows' values (egoSmartRefresh).
    if (CanSmartRefresh()) {
        SmartRefreshRecord(edited);
        FocusCurrentRecord();
        CheckChangeNodeEx();
        return;
    }
    if (state == dsInsert) {
        // A new record gets a node only when the rows have a key field. At the end of the dataset
        // the flag passed is true.
        if (GetKeyFieldBinding()) {
            InsertNodeForRecord(dataSet->GetEof());
            if (options_.Contains(egoResetColumnFocus)) SetFocusedColumn(0);
        }
        return;
    }
    ReloadNodes();
    // With moveBy_ set, a move is still under way, and focusing the current record here would
    // interfere with it.
    if (!moveBy_) FocusCurrentRecord();
    CheckChangeNodeEx();
}

void TCustomqmDBGrid::DataSetScrolled(int distance) {
    if (internalLoad_) return;
    if (IsPlainGridMode()) {
        if (HandleAllocated()) {
            // The old focused row is remembered before the focus is synchronised, since it has to
            // be repainted without its focus look.
            TqmTreeListNode* old = GetFocusedNode();
            // Other records in the window: rows of their own heights fit another count.
            if (HasVariableRowHeights())
                SyncPlainNodes();
            else
                SyncFocusWithDataSet();
            UpdateScrollBars();
            // A move by fewer rows than are visible shifts the pixels: 3 records at 20 pixels a
            // row scroll the area by 60. A move of a full window or more, a distance of 0, or rows
            // of differing heights leave nothing reusable, so everything is repainted.
            if (std::abs(distance) >= GetVisibleRowCount() || distance == 0 || HasVariableRowHeights()) {
                Invalidate();
            } else {
                RepaintNodeRow(old);
                ScrollNodesArea(distance * GetDefaultRowHeight());
                RepaintNodeRow(GetFocusedNode());
            }
        }
    } else {
        // A record outside the window brings a window around it.
        // The link's records move up (a negative distance) as the dataset goes forwards.
        if (IsPartialLoadMode() && !CurrentRecordRow())
            LoadRecordWindow(wlAround, distance < 0   ? wtFocusedAtBottom
                                       : distance > 0 ? wtFocusedAtTop
                                                      : wtInPlace);
        SyncFocusWithDataSet();
    }
    if (optionsEx_.Contains(egoSyncSelection)) SyncSelectionWithFocus();
    CheckChangeNodeEx();
}

void TCustomqmDBGrid::RecordChanged(TField* field) {
    TDataSet* dataSet = GetDataSet();
    if (!IsPlainGridMode() && dataSet) {
        // An insert that has no node yet, and the entry of search keys, have no row to update.
        // Otherwise the first change of an edit records the focused node as the edited one, for
        // DataSetChanged to use after the post.
        if ((dataSet->GetState() == dsInsert && !editedNode_) || dataSet->GetState() == dsSetKey) return;
        if (!editedNode_ && GetFocusedNode() && dataSet->GetState() != dsBrowse)
            editedNode_ = GridNode(GetFocusedNode());
    }
    TCustomqmDBTreeListControl::RecordChanged(field);
    if (IsPlainGridMode() && HandleAllocated()) RepaintNodeRow(GetFocusedNode());
}

// The node is passed by reference and may be replaced. If a group row has the focus while the
// current record's key is 42, the detail row with key 42 is looked up, loaded and handed back;
// with no such row, nothing changes.
void TCustomqmDBGrid::RefreshNode(TqmTreeListNode*& node) {
    if (!node) return;
    if (!IsPlainGridMode()) {
        if (!options_.Contains(egoCanNavigation) || !GetKeyFieldBinding()) return;
        // Only the row of the current record takes its values: a group row (or a stale focus)
        // stands for another record.
        const Variant current = GetKeyFieldBinding()->GetAsVariant();
        // A node whose key is still null is accepted as it stands, because a row just added for a
        // new record has no key to compare.
        if (node->GetCount() > 0 || (!VarIsNull(NodeKey(node)) && VarCompare(NodeKey(node), current) != 0)) {
            TqmTreeListNode* row = nullptr;
            for (TqmTreeListNode* candidate : AllNodes())
                if (candidate->GetCount() == 0 && VarCompare(NodeKey(candidate), current) == 0) {
                    row = candidate;
                    break;
                }
            if (!row) return;
            node = row;
        }
        LoadNodeValues(GridNode(node));
        DoRefreshNodeData(node);
    }
    if (IsAutoHeightRows()) {
        // A changed value may change the height of its row and so move the rows below it, which is
        // why repainting one row is not enough.
        ClearRowHeightCache();
        Invalidate();
    } else {
        RepaintNodeRow(node);
    }
}

// --- Plain grid mode ----------------------------------------------------------------------------

int TCustomqmDBGrid::WholeRowCount() {
    // With rows of differing heights, SyncPlainNodes has already cut the link's buffer to the rows
    // that fit whole, so its size is the answer. Otherwise the count comes from the default row
    // height.
    if (IsPlainGridMode() && HasVariableRowHeights() && link_->GetActive())
        return std::max(link_->GetBufferCount(), 1);
    return LineRowCapacity();
}

int TCustomqmDBGrid::LineRowCapacity() {
    TqmTreeListDrawInfo info;
    CalcAreaRects(info);
    // An area of 205 pixels with rows of 20 gives 10, the partly visible row not being counted.
    // Both minimums guard the result: no division by zero, and at least one row even in a tiny
    // window.
    return std::max(info.Nodes.Height() / std::max(GetDefaultRowHeight(), 1), 1);
}

bool TCustomqmDBGrid::HasVariableRowHeights() const {
    return IsAutoHeightRows() || IsShowPreview();
}

// Adds up row heights from the top until one no longer fits. In an area of 100 pixels, rows of 40,
// 40 and 30 give 2, as the third would end at 110. A first row taller than the area still counts
// as 1.
int TCustomqmDBGrid::MeasuredRowCount() {
    TqmTreeListDrawInfo info;
    CalcAreaRects(info);
    const int area = info.Nodes.Height();
    int used = 0, whole = 0;
    for (int row = 0; row < GetCount(); ++row) {
        used += GetNodeRowHeight(GetItem(row), GetDefaultRowHeight(), true);
        if (used > area) break;
        ++whole;
    }
    return std::max(whole, 1);
}

// Nodes are removed and added at the end, so that a node's index stays equal to the buffer row it
// shows. An editor on a row that is no longer the active record is closed before nodes are freed.
void TCustomqmDBGrid::SetPlainNodeCount(int wanted) {
    if (GetCount() == wanted) return;
    if (GetState() == tsEditing && link_->GetActiveRecord() != GetFocusedNodeAbsoluteIndex()) HideEditor();
    TqmTreeListUpdate update(this);
    while (GetCount() > wanted)
        GetItem(GetCount() - 1)->Free();
    while (GetCount() < wanted)
        Add();
}

bool TCustomqmDBGrid::IsRowNode(TqmTreeListNode* node) const {
    // An empty dataset still shows one node, which stands for no record. In plain mode a node is a
    // real row only if its index lies within the link's records.
    return !IsPlainGridMode() || !link_->GetActive() || node->GetIndex() < link_->GetRecordCount();
}

void TCustomqmDBGrid::SyncPlainNodes() {
    if (!IsPlainGridMode() || syncingNodes_) return;
    // Changing the buffer size can make the dataset notify the grid, which would lead back here;
    // the flag stops that inner call.
    TRestore<bool> syncing(syncingNodes_, true);
    if (!link_->GetActive()) {
        SetPlainNodeCount(0);
        SyncFocusWithDataSet();
        return;
    }
    // Rows of one line each bound the count; rows taller than that (their own height, preview
    // lines) are measured from the top, and only those that fit whole stay.
    link_->SetBufferCount(LineRowCapacity());
    SetPlainNodeCount(std::max(link_->GetRecordCount(), 1));
    // A smaller window may move to keep the current record: its rows are measured again.
    if (HasVariableRowHeights())
        for (int whole = MeasuredRowCount(); whole < link_->GetBufferCount(); whole = MeasuredRowCount()) {
            // Each pass asks for fewer rows than the buffer has, and the measurement never goes
            // below 1, so the loop ends. Starting from 10 with 6 fitting, the buffer shrinks to 6;
            // if the window then moves to taller rows and 5 fit, one more pass follows.
            link_->SetBufferCount(whole);
            SetPlainNodeCount(std::max(link_->GetRecordCount(), 1));
        }
    SyncFocusWithDataSet();
}

void TCustomqmDBGrid::SyncFocusWithDataSet() {
    if (!link_->GetActive() || syncingFocus_) return;
    // The flag does two jobs: it stops re-entry, and it tells SetFocusedNodeColumn that the focus
    // is following the dataset, so that it does not move the dataset in turn.
    TRestore<bool> syncing(syncingFocus_, true);
    if (IsPlainGridMode()) {
        TqmTreeListNode* row = GetItem(link_->GetActiveRecord());
        if (row && row != GetFocusedNode()) {
            if (GetState() == tsEditing) HideEditor();
            SetFocusedNodeColumn(row, GetFocusedColumn(), true);
        }
        return;
    }
    TqmTreeListNode* focused = GetFocusedNode();
    const TField* key = GetKeyFieldBinding();
    // Matching keys mean that the focus is already on the current record, so the search for its
    // row is skipped.
    if (focused && key && VarCompare(NodeKey(focused), key->GetAsVariant()) == 0) return;
    FocusCurrentRecord();
}

void TCustomqmDBGrid::AfterLayoutChanged() {
    TCustomqmDBTreeListControl::AfterLayoutChanged();
    // The key field is bound before the focus is synchronised, because in node mode the focused
    // row is recognised by its key.
    BindKeyField();
    if (IsPlainGridMode())
        SyncPlainNodes();
    else
        SyncFocusWithDataSet();
}

void TCustomqmDBGrid::Resize() {
    TCustomqmDBTreeListControl::Resize();
    SyncPlainNodes();
}

// Returns an empty string when the node has no record. The bookmark is read by switching the
// link's active record to the row for a moment and then back, so the window does not scroll.
std::string TCustomqmDBGrid::RowBookmark(TqmTreeListNode* node) {
    if (!node || !link_->GetActive()) return "";
    const int row = node->GetIndex();
    if (row >= link_->GetRecordCount()) return "";
    const int saved = link_->GetActiveRecord();
    link_->SetActiveRecord(row);
    std::string bookmark = GetDataSet()->GetBookmarkStr();
    link_->SetActiveRecord(saved);
    return bookmark;
}

void TCustomqmDBGrid::BeginNodeDraw(TqmTreeListNode* node) {
    // Calls may nest, and only the outermost one switches the link to the node's record. Each call
    // must be matched by EndNodeDraw, or later draws would be taken for nested ones and read the
    // wrong record.
    if (nodeDrawNesting_++ > 0 || !IsPlainGridMode() || !link_->GetActive() || !node) return;
    savedActiveRecord_ = link_->GetActiveRecord();
    const int row = node->GetIndex();
    if (row < link_->GetRecordCount()) link_->SetActiveRecord(row);
}

void TCustomqmDBGrid::EndNodeDraw(TqmTreeListNode* node) {
    // The outermost end puts back the record saved by the outermost begin; inner ends just lower
    // the count.
    if (--nodeDrawNesting_ > 0 || !IsPlainGridMode() || !link_->GetActive() || !node) return;
    link_->SetActiveRecord(savedActiveRecord_);
}

std::string TCustomqmDBGrid::GetNodeString(TqmTreeListNode* node, int column) {
    TqmDBTreeListColumn* dbColumn = GetDBColumn(column);
    if (!IsPlainGridMode() && GridNode(node)->IsGroup()) return GetGroupRowText(node);
    std::string text;
    if (IsPlainGridMode()) {
        // The spare node of an empty dataset returns here, before the text event, as group rows do
        // above. OnGetText is thus called for rows that stand for a record.
        if (!link_->GetActive() || !dbColumn || node->GetIndex() >= link_->GetRecordCount()) return "";
        TqmTreeListNodeDraw drawing(this, node);
        text = dbColumn->VariantToText(dbColumn->GetDisplayText());
    } else {
        text = TCustomqmDBTreeListControl::GetNodeString(node, column);
    }
    if (dbColumn && dbColumn->OnGetText) dbColumn->OnGetText(dbColumn, node, text);
    return text;
}

Variant TCustomqmDBGrid::GetNodeVariant(TqmTreeListNode* node, int column) {
    if (IsPlainGridMode()) {
        TqmDBTreeListColumn* dbColumn = GetDBColumn(column);
        if (!link_->GetActive() || !dbColumn || !dbColumn->GetField() ||
            node->GetIndex() >= link_->GetRecordCount())
            return Null;
        TqmTreeListNodeDraw drawing(this, node);
        return dbColumn->GetField()->GetAsVariant();
    }
    if (GridNode(node)->IsGroup()) return GridNode(node)->GetGroupValue();
    // A value held by the node keeps its own type. Without one, the row's text is returned as the
    // variant.
    if (DBNode(node)->HoldsValue(column)) return DBNode(node)->GetHeldValue(column);
    return TCustomqmDBTreeListControl::GetNodeString(node, column);
}

std::string TCustomqmDBGrid::GetPreviewText(TqmTreeListNode* node) {
    if (!IsPlainGridMode()) return TCustomqmDBTreeListControl::GetPreviewText(node);
    std::string text;
    if (TField* field = GetPreviewField(); field && node->GetIndex() < link_->GetRecordCount()) {
        BeginNodeDraw(node);
        // A field with its own text event supplies the preview as displayed; otherwise the raw
        // string is cut to preview length. OnGetPreviewText runs afterwards and has the last word,
        // even when the text is empty.
        text = field->OnGetText ? field->GetDisplayText() : CutPreviewText(field->GetAsString());
        EndNodeDraw(node);
    }
    if (OnGetPreviewText) OnGetPreviewText(this, node, text);
    return text;
}

void TCustomqmDBGrid::GetVScrollInfo(int& max, int& page, int& pos) {
    TDataSet* dataSet = GetDataSet();
    if (!IsPlainGridMode() || !link_->GetActive() || !dataSet || !dataSet->GetActive()) {
        TCustomqmDBTreeListControl::GetVScrollInfo(max, page, pos);
        return;
    }
    // A buffer with room to spare, or no more records than whole rows, holds every record: nothing
    // to scroll, whether the dataset numbers its records or not.
    const bool sequenced = dataSet->IsSequenced();
    if (link_->GetRecordCount() < link_->GetBufferCount() ||
        (sequenced && dataSet->GetRecordCount() <= WholeRowCount())) {
        max = page = pos = 0;
        return;
    }
    if (sequenced) {
        // With 100 records and 10 whole rows, max is 109. The furthest thumb position is max -
        // page + 1 = 100, so positions match record numbers right up to the last record.
        page = WholeRowCount();
        const int count = dataSet->GetRecordCount();
        max = count + page - 1;
        // A record being inserted has no number yet, so pos keeps the value it came with; a
        // dataset that raises an error for the number is treated the same way.
        if (dataSet->GetState() != dsInsert) {
            try {
                pos = dataSet->GetRecNo();
            } catch (const Exception&) {}
        }
        return;
    }
    // Without record numbers the bar has five positions: 0 at the start, 4 at the end and 2 in
    // between. PlainScroll reads a thumb dropped at 1 or 3 as a page up or down.
    page = 0;
    max = 4;
    pos = dataSet->GetBof() ? 0 : dataSet->GetEof() ? 4 : 2;
}

void TCustomqmDBGrid::PlainScroll(int code) {
    TDataSet* dataSet = GetDataSet();
    if (!link_->GetActive() || !dataSet) return;
    if (GetState() == tsEditing) HideEditor();
    const int rows = WholeRowCount();
    switch (code) {
    case SB_LINEUP:
        // Moves to the record just above the window, so that the window shifts by one row wherever
        // the current record is. With active row 3 the move is -4: three rows to the top and one
        // beyond.
        dataSet->MoveBy(-(link_->GetActiveRecord() + 1));
        break;
    case SB_LINEDOWN:
        // The same downwards: with 10 records in the window and active row 3, a move of 7 reaches
        // the first record below it.
        dataSet->MoveBy(link_->GetRecordCount() - link_->GetActiveRecord());
        break;
    case SB_PAGEUP:
        dataSet->MoveBy(-rows);
        break;
    case SB_PAGEDOWN:
        dataSet->MoveBy(rows);
        break;
    case SB_THUMBTRACK: {
        // The 32-bit position of the drag, for the release that follows.
        TScrollInfo info;
        info.fMask = SIF_TRACKPOS;
        GetScrollInfo(GetHandle(), SB_VERT, info);
        thumbTrack_ = info.nTrackPos;
        break;
    }
    case SB_THUMBPOSITION: {
        int track = thumbTrack_;
        thumbTrack_ = -1;
        // A release with no tracked drag before it leaves -1 here, so the position is read from
        // the scroll bar now.
        if (track < 0) {
            TScrollInfo info;
            info.fMask = SIF_TRACKPOS;
            GetScrollInfo(GetHandle(), SB_VERT, info);
            track = info.nTrackPos;
        }
        // The thumb position is used as a record number: with 100 records, 57 goes to record 57, 1
        // or less to the first and 100 or more to the last.
        if (dataSet->IsSequenced()) {
            if (track <= 1)
                dataSet->First();
            else if (track >= dataSet->GetRecordCount())
                dataSet->Last();
            else
                dataSet->SetRecNo(track);
        } else if (track <= 0) {
            dataSet->First();
        } else if (track == 1) {
            dataSet->MoveBy(-rows);
        } else if (track == 3) {
            dataSet->MoveBy(rows);
        } else if (track >= 4) {
            dataSet->Last();
        }
        break;
    }
    case SB_TOP:
        dataSet->First();
        break;
    case SB_BOTTOM:
        dataSet->Last();
        break;
    default:
        break;
    }
}

bool TCustomqmDBGrid::CanWheelScroll() {
    if (!IsPlainGridMode()) return TCustomqmDBTreeListControl::CanWheelScroll();
    TDataSet* dataSet = GetDataSet();
    return link_->GetActive() && dataSet && !dataSet->IsEmpty();
}

void TCustomqmDBGrid::WheelScroll(int rows) {
    // Showing only the visible rows, the wheel moves the dataset's record by the rows.
    if (!IsPlainGridMode()) {
        TCustomqmDBTreeListControl::WheelScroll(rows);
        return;
    }
    // CanWheelScroll has to have agreed beforehand; it checks for an active, non-empty dataset,
    // which this line uses without a test.
    if (rows != 0) GetDataSet()->MoveBy(rows);
}

void TCustomqmDBGrid::WndProc(TMessage& message) {
    if (message.Msg == WM_VSCROLL && IsPlainGridMode()) {
        // If the grid cannot take the focus, the scroll is dropped. The message is not passed on,
        // because in plain mode scrolling moves the dataset and not the nodes.
        if (TakeFocus()) PlainScroll(message.WParamLo());
        return;
    }
    TCustomqmDBTreeListControl::WndProc(message);
}

void TCustomqmDBGrid::SaveRecordsToStrings(TStrings* list, bool selectedOnly) {
    list->Add(GetHeadersText());
    TDataSet* dataSet = GetDataSet();
    if (!HasActiveDataSet() || !GetItem(0)) return;
    WalkDataSet([&] {
        TDataSetReturn back(dataSet, dataSet->GetBookmarkStr());
        // Row 0's texts read the current record while the nesting keeps the link's row untouched.
        TRestore<int> nesting(nodeDrawNesting_, nodeDrawNesting_ + 1);
        TqmTreeListNode* row = GetItem(0);
        if (!selectedOnly) {
            for (dataSet->First(); !dataSet->GetEof(); dataSet->Next())
                list->Add(GetNodeText(row));
            return;
        }
        // Records are written in the order of the selection list, and entries whose bookmark no
        // longer leads to a record are skipped.
        for (const TSelectedEntry& entry : selected_)
            if (dataSet->BookmarkValid(entry.Bookmark.c_str())) {
                dataSet->SetBookmarkStr(entry.Bookmark);
                list->Add(GetNodeText(row));
            }
    });
}

void TCustomqmDBGrid::SaveAllToStrings(TStrings* list) {
    if (IsPlainGridMode())
        SaveRecordsToStrings(list, false);
    else
        TCustomqmDBTreeListControl::SaveAllToStrings(list);
}

void TCustomqmDBGrid::SaveSelectedToStrings(TStrings* list) {
    if (IsPlainGridMode() && options_.Contains(egoMultiSelect))
        SaveRecordsToStrings(list, true);
    else
        TCustomqmDBTreeListControl::SaveSelectedToStrings(list);
}

// --- Focus --------------------------------------------------------------------------------------

void TCustomqmDBGrid::SetFocusedNodeColumn(TqmTreeListNode* node, int column, bool makeVisible) {
    if (!IsPlainGridMode() && options_.Contains(egoSeekDetail) && !collapsingFocus_ && node &&
        node->GetCount() > 0) {
        node = FirstDetailRow(node);
        makeVisible = true;
    }
    // Moving the dataset can set off notifications that rebuild the rows and free the node passed
    // in. The watch tells afterwards whether it still exists.
    TqmDBNodeWatch watch(this, node);
    if (!syncingFocus_ && node && node != GetFocusedNode()) {
        if (IsPlainGridMode()) {
            if (TDataSet* dataSet = GetDataSet(); dataSet && link_->GetActive()) {
                dataSet->MoveBy(node->GetIndex() - link_->GetActiveRecord());
                // The window may have shifted, so the node that now shows the record is fetched
                // again; the one passed in may stand for another record.
                node = GetItem(link_->GetActiveRecord());
            }
        } else if (!LocateNode(node)) {
            return;
        }
    }
    // A node freed during the move must not be focused, unless the pointer equals the row of the
    // active record just fetched.
    if (node && !IsNodeWatched(node) && node != GetItem(link_->GetActiveRecord())) return;
    TCustomqmDBTreeListControl::SetFocusedNodeColumn(node, column, makeVisible);
}

void TCustomqmDBGrid::SetFocusedNodeAbsoluteIndex(int index) {
    if (!IsPlainGridMode() || !HasActiveDataSet()) {
        TCustomqmDBTreeListControl::SetFocusedNodeAbsoluteIndex(index);
        return;
    }
    // Only the dataset is moved; the focus follows through DataSetScrolled, which brings it to the
    // active record.
    GetDataSet()->MoveBy(index - link_->GetActiveRecord());
}

bool TCustomqmDBGrid::FocusCollapsingNode(TqmTreeListNode* node) {
    // The group row being closed keeps the focus, egoSeekDetail or not.
    TRestore<bool> collapsing(collapsingFocus_, true);
    return TCustomqmDBTreeListControl::FocusCollapsingNode(node);
}

void TCustomqmDBGrid::DoEditing(TqmTreeListNode* node, bool& allow) {
    TCustomqmDBTreeListControl::DoEditing(node, allow);
    // Tested after the inherited call, so that nothing decided there can open an editor on a group
    // row.
    if (!IsPlainGridMode() && node && GridNode(node)->IsGroup()) allow = false;
}

bool TCustomqmDBGrid::GetReadOnly() {
    const TDataSet* dataSet = GetDataSet();
    // Being at both the beginning and the end means that the dataset is empty. Typing there would
    // start a new record, so without egoCanInsert the grid is read-only.
    if (HasActiveDataSet() && !options_.Contains(egoCanInsert) && dataSet->GetBof() && dataSet->GetEof())
        return true;
    return TCustomqmDBTreeListControl::GetReadOnly();
}

bool TCustomqmDBGrid::IsEditorActive() const {
    TqmTreeListNode* node = GetFocusedNode();
    if (!IsPlainGridMode() && node && node->GetCount() > 0) return false;
    return TCustomqmDBTreeListControl::IsEditorActive();
}

// --- Selection ----------------------------------------------------------------------------------

bool TCustomqmDBGrid::IsNodeSelected(TqmTreeListNode* node) const {
    if (selected_.empty() || !node) return false;
    // RowBookmark is not const because it switches the link's active record for the read, but it
    // puts the record back, so the cast leaves no visible change.
    auto* self = const_cast<TCustomqmDBGrid*>(this);
    if (IsPlainGridMode()) {
        int index = 0;
        const std::string bookmark = self->RowBookmark(node);
        return !bookmark.empty() && self->FindBookmark(bookmark, index);
    }
    if (IsUseBookmarks()) return IndexOfSelectedNode(node) >= 0;
    int index = 0;
    return FindSelectedNode(node, index);
}

bool TCustomqmDBGrid::CanNodeSelected(TqmTreeListNode* node) {
    if (!TCustomqmDBTreeListControl::CanNodeSelected(node)) return false;
    // Without egoExtMultiSelect, group rows cannot be selected, and nothing can be added while the
    // first selected entry is a group row.
    if (IsPlainGridMode() || options_.Contains(egoExtMultiSelect)) return true;
    const TqmTreeListNode* first = GetSelectedNode(0);
    return !GridNode(node)->IsGroup() && !(first && first->GetCount() > 0);
}

void TCustomqmDBGrid::SetNodeSelected(TqmTreeListNode* node, bool selected) {
    if (!options_.Contains(egoMultiSelect) || !link_->GetActive() || !node) return;
    if (selected && !CanNodeSelected(node)) return;
    if (IsUseBookmarks()) {
        std::string bookmark;
        if (IsPlainGridMode()) {
            bookmark = RowBookmark(node);
            if (bookmark.empty()) return;
            // In plain mode a node is just a place in the window and shows other records after
            // scrolling, so the entry is stored by bookmark with no node.
            ChangeSelectedEntry(nullptr, selected, bookmark);
        } else {
            // The bookmark comes from the dataset's current record, which matches the focused node
            // only. Deselecting needs no bookmark, so it works for other nodes as well.
            if (selected && node != GetFocusedNode()) return;
            if (selected) bookmark = GetDataSet()->GetBookmarkStr();
            ChangeSelectedEntry(node, selected, bookmark);
        }
    } else {
        ChangeSelectedEntry(node, selected, std::string());
    }
    RepaintNodeRow(node);
    TCustomqmDBTreeListControl::SetNodeSelected(node, selected);
}

void TCustomqmDBGrid::SetSelectionAnchor(TqmTreeListNode* node) {
    TCustomqmDBTreeListControl::SetSelectionAnchor(node);
    if (IsPlainGridMode())
        anchorBookmark_ = RowBookmark(node);
    else if (IsPartialLoadMode())
        anchorBookmark_ = node ? GridNode(node)->Bookmark : std::string();
}

void TCustomqmDBGrid::InvalidateSelection() {
    if (!IsPlainGridMode()) {
        TCustomqmDBTreeListControl::InvalidateSelection();
        return;
    }
    bool any = false;
    for (int i = 0; i < GetCount(); ++i)
        if (IsNodeSelected(GetItem(i))) {
            RepaintNodeRow(GetItem(i));
            any = true;
        }
    // With no selected row in the window, the focused row is still repainted, as its look can
    // depend on the grid's state.
    if (!any) RepaintNodeRow(GetFocusedNode());
}

// --- Deleting -----------------------------------------------------------------------------------

bool TCustomqmDBGrid::ConfirmDelete() {
    if (!options_.Contains(egoConfirmDelete)) return true;
    return ConfirmDeleteRecords(GetSelectedCount() > 0);
}

const TqmDBGridNode::TGroupRow& TqmDBGridNode::GetGroupRow() const {
    // Rows without group data share one empty object, so reading never allocates; EditGroupRow
    // creates a row's own data when it is first changed.
    static const TGroupRow none;
    return groupRow_ ? *groupRow_ : none;
}

TqmDBGridNode::TGroupRow& TqmDBGridNode::EditGroupRow() {
    if (!groupRow_) groupRow_ = std::make_unique<TGroupRow>();
    return *groupRow_;
}

void TqmDBGridNode::DeleteNodeRecord() {
    auto* grid = static_cast<TCustomqmDBGrid*>(GetOwner());
    TDataSet* dataSet = grid->GetDataSet();
    if (!grid->link_->GetActive() || !dataSet) return;
    if (grid->IsPlainGridMode()) {
        // Plain mode deletes the dataset's current record without looking at this node, so the
        // node must be the focused one when this is called.
        dataSet->Delete();
        return;
    }
    if (IsGroup() || !grid->options_.Contains(egoCanNavigation)) return;
    TField* key = grid->GetKeyFieldBinding();
    if (!grid->LocateNode(this)) return;
    // Never a record whose key is not this node's.
    if (!key || VarCompare(key->GetAsVariant(), Key) != 0) return;
    // Names the node for the change notification that the deletion sends, where DataSetChanged
    // picks it up for the smart refresh. After an error it is cleared, so a later change is not
    // blamed on this row.
    grid->editedNode_ = this;
    try {
        dataSet->Delete();
    } catch (...) {
        grid->editedNode_ = nullptr;
        throw;
    }
}

void TCustomqmDBGrid::DeleteSelection() {
    TCustomqmDBTreeListControl::DeleteSelection();
    TDataSet* dataSet = GetDataSet();
    if (!link_->GetActive() || !dataSet) return;
    if (GetState() == tsEditing) HideEditor();
    // An edit still pending is cancelled and not posted, because moving to the selected records
    // would otherwise try to save it.
    if (IsDataSetEditing()) dataSet->Cancel();
    std::string saved = dataSet->GetBookmarkStr();
    int failures = 0;
    std::string firstError;
    std::vector<TSelectedEntry> kept;
    {
        TDataSetControlsDisabled disabled(dataSet);
        // With internalLoad_ set, change and scroll notifications are ignored, so the rows and
        // selected_ stay as they are while the loop runs through them.
        TRestore<bool> load(internalLoad_, true);
        // Runs from the last entry to the first, so that the erase on failure leaves the entries
        // still to be handled at their indexes.
        for (int i = GetSelectedCount() - 1; i >= 0; --i) {
            const TSelectedEntry entry = selected_[i];
            if (!IsPlainGridMode() && entry.Node && entry.Node->GetCount() > 0) continue;
            try {
                if (IsUseBookmarks()) {
                    if (!dataSet->BookmarkValid(entry.Bookmark.c_str())) continue;
                    dataSet->SetBookmarkStr(entry.Bookmark);
                    // The current record is about to go, so there is no place to return to after
                    // the loop.
                    if (entry.Bookmark == saved) saved.clear();
                    dataSet->Delete();
                } else if (entry.Node && GetKeyFieldBinding() &&
                           dataSet->Locate(GetKeyField(), NodeKey(entry.Node), {})) {
                    dataSet->Delete();
                }
            } catch (const Exception& error) {
                if (!options_.Contains(egoExtMultiSelect)) {
                    // Without egoExtMultiSelect the first failure stops the work. If 5 are
                    // selected and index 2 fails, 4 and 3 are already deleted, entries 2 to 4
                    // leave the selection, and 0 and 1 stay selected but undeleted.
                    selected_.erase(selected_.begin() + i, selected_.end());
                    SelectedChanged();
                    throw;
                }
                // With egoExtMultiSelect the loop goes on after a failure. Just the first message
                // is kept, and a single error with the count is raised once the selection has been
                // updated.
                if (failures++ == 0) firstError = error.GetMessage();
                kept.push_back(entry);
            }
        }
        if (!saved.empty() && dataSet->BookmarkValid(saved.c_str())) {
            try {
                // Returning to the former record is a convenience; if it fails, the dataset stays
                // where the last deletion left it.
                dataSet->SetBookmarkStr(saved);
            } catch (const Exception&) {}
        }
    }
    // Failed rows stay selected, in bookmark order.
    std::reverse(kept.begin(), kept.end());
    selected_ = std::move(kept);
    SelectedChanged();
    Invalidate();
    if (failures > 0)
        throw EDatabaseError(std::to_string(failures) +
                             " selected record(s) could not be deleted: " + firstError);
}
