// The data-aware tree list: options, loading the records into nodes (all at once or a node's
// children on expansion), reusing nodes by key across reloads, and following the dataset both
// ways. Walks over parent links stop at a key seen twice, so cycles in the data never hang them.
#include "dbtreelist/qmDBTL.h"

#include "platform/forms/Forms.h"
#include "platform/forms/WinApi.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Restore.h"
#include "platform/rtl/Strings.h"
#include "treelist/qmTLStorage.h"

#include <algorithm>
#include <map>

namespace {

struct TVariantLess {
    // Both maps treat two keys as one when neither sorts before the other, the same VarCompare
    // result of 0 that the other key tests in the tree ask for.
    bool operator()(const Variant& a, const Variant& b) const { return VarCompare(a, b) < 0; }
};

// Decides two things: whether the root value must be turned into a number before it is compared
// with the parent field, and whether a new record's key can be filled in automatically.
bool IsNumericType(TFieldType type) {
    switch (type) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc:
    case ftLargeint:
    case ftFloat:
    case ftCurrency:
    case ftBCD:
        return true;
    default:
        return false;
    }
}

} // namespace

// One load: every node by key (old and new, the first of equal keys) and the old nodes not met
// again yet.
struct TCustomqmDBTreeList::TLoad {
    std::map<Variant, TqmTreeListNode*, TVariantLess> byKey;
    // Filled for a whole load only. When just one node's children are loaded it stays empty, so
    // that load frees no old node.
    std::map<Variant, TqmTreeListNode*, TVariantLess> pool;
    std::vector<TqmTreeListNode*> unloaded;
    int records = 0;
    TqmLoadPlan plan;

    // The node of the current record, reused by key or made under the node of its parent.
    TqmDBTreeListNode* AddOrReuse(TCustomqmDBTreeList* tree) {
        // Both keys are read from the record under the dataset's cursor, so the caller has to
        // place the cursor first. Nothing in here moves it.
        const Variant key = tree->GetKeyFieldBinding()->GetAsVariant();
        const Variant parentKey = tree->parentField_->GetAsVariant();
        // Null names no parent, even when a record has a Null key.
        const auto parentFound = VarIsNull(parentKey) ? byKey.end() : byKey.find(parentKey);
        TqmTreeListNode* parent = parentFound != byKey.end() ? parentFound->second : nullptr;
        TqmDBTreeListNode* node = nullptr;
        if (const auto reused = pool.find(key); reused != pool.end()) {
            node = tree->TreeNode(reused->second);
            pool.erase(reused);
            // A reused node moves when its record names another parent, or when the node above it
            // has a different key. A node at root level whose parent key did not change still
            // moves if the parent has a node by now: with parent key 5 and node 5 just made, the
            // last test gives true.
            const bool moved = VarCompare(node->ParentKey, parentKey) != 0 ||
                               (node->GetParent() ? VarCompare(NodeKey(node->GetParent()), parentKey) != 0
                                                  : parent != nullptr);
            if (moved) {
                // If the parent has no node, or the node can't go there, a node still lying under
                // another one is brought to root level beside the last root.
                if (parent && node->CanMoveTo(parent, 2))
                    node->MoveTo(parent, 2);
                else if (node->GetParent() && tree->GetCount() > 0)
                    node->MoveTo(tree->GetItem(tree->GetCount() - 1), 0);
            }
        } else {
            node = tree->TreeNode(parent ? parent->AddChild() : tree->Add());
        }
        // LoadNodeValues has to run before the node enters byKey, because the entry is made from
        // node->Key. If another node already has that key the entry stays as it is, so children
        // are attached to the earlier node.
        node->ParentKey = parentKey;
        tree->LoadNodeValues(node, plan);
        byKey.emplace(node->Key, node);
        return node;
    }
};

// --- Data link ----------------------------------------------------------------------------------

TqmDBTreeListDataLink::TqmDBTreeListDataLink(TCustomqmDBTreeList* tree)
    : TqmDBTreeListControlDataLink(tree) {}

// Loads again without clearing first, so nodes whose keys come up again are reused. RefreshNodes,
// in contrast, starts from an empty tree.
void TqmDBTreeListDataLink::LayoutChanged() {
    static_cast<TCustomqmDBTreeList*>(control_)->LoadNodes(nullptr);
}

void TqmDBTreeListDataLink::FocusControl(TField** field) {
    auto* tree = static_cast<TCustomqmDBTreeList*>(control_);
    TqmTreeListNode* focused = tree->GetFocusedNode();
    // With whole rows selected there is no single cell to edit, so the request is passed over, as
    // it is without a focused node or without navigation.
    if (!field || !*field || !tree->IsCanNavigation() || tree->optionsView_.Contains(etoRowSelect) ||
        !focused)
        return;
    focused->MakeVisible();
    tree->EditFieldColumn(field);
}

// --- Construction and options -------------------------------------------------------------------

TCustomqmDBTreeList::TCustomqmDBTreeList(TComponent* owner)
    : TCustomqmDBTreeListControl(owner), link_(std::make_unique<TqmDBTreeListDataLink>(this)) {
    RegisterDBControl();
    // The sets are written straight to the fields, not through their setters, which would map the
    // options after each one and could reload the nodes. One MapOptions call at the end covers
    // them.
    optionsBehavior_ = {etoAutoDragDrop,    etoAutoDragDropCopy, etoAutoSort,
                        etoDragExpand,      etoDragScroll,       etoEditing,
                        etoEnterShowEditor, etoImmediateEditor,  etoTabThrough};
    optionsCustomize_ = {etoBandMoving, etoBandSizing, etoColumnMoving, etoColumnSizing, etoKeepColumnWidth};
    optionsDB_ = {etoAutoCalcKeyValue, etoCancelOnExit,  etoCanDelete,     etoCanNavigation,
                  etoCheckHasChildren, etoConfirmDelete, etoLoadAllRecords};
    optionsView_ = {etoBandHeaderWidth, etoRowSelect, etoUseBitmap, etoUseImageIndexForSelected};
    SetHideFocusRect(false);
    SetHideSelection(false);
    MapOptions();
}

TCustomqmDBTreeList::~TCustomqmDBTreeList() {
    UnregisterDBControl();
    // The link lets go of its source here, while the members of the tree still exist, and not
    // during their destruction.
    link_->SetDataSource(nullptr);
}

// Builds both base sets from nothing on each call, so a flag is on only if its option is set now.
// With etoEditing in optionsBehavior_, for example, base receives tloEditing. Options such as
// etoUseImageIndexForSelected have no base flag and are read directly where they matter. A new
// option that the base control must see needs a row in one of these tables.
void TCustomqmDBTreeList::MapOptions() {
    TqmTreeListOptions base;
    TqmTreeListOptionsEx baseEx;
    static const std::pair<TqmDBTreeListOptionBehavior, TqmTreeListOption> behavior[] = {
        {etoAutoSort, tloAutoSort},
        {etoCaseInsensitive, tloCaseInsensitive},
        {etoEditing, tloEditing},
        {etoImmediateEditor, tloImmediateEditor},
        {etoMultiSelect, tloMultiSelect},
        {etoStoreToIniFile, tloStoreToIniFile},
        {etoStoreToRegistry, tloStoreToRegistry},
        {etoTabs, tloTabs},
        {etoTabThrough, tloTabThrough}};
    static const std::pair<TqmDBTreeListOptionBehavior, TqmTreeListOptionEx> behaviorEx[] = {
        {etoAnsiSort, tlxAnsiSort},
        {etoAutoSearch, tlxAutoSearch},
        {etoBandButtonClicking, tlxBandButtonClicking},
        {etoDragCollapse, tlxDragCollapse},
        {etoDragExpand, tlxDragExpand},
        {etoDragScroll, tlxDragScroll},
        {etoEnterShowEditor, tlxEnterShowEditor},
        {etoEnterThrough, tlxEnterThrough},
        {etoHeaderButtonClicking, tlxHeaderButtonClicking},
        {etoHorzThrough, tlxHorzThrough},
        {etoMouseScroll, tlxMouseScroll},
        {etoShowHourGlass, tlxShowHourGlass},
        {etoVertThrough, tlxVertThrough}};
    static const std::pair<TqmDBTreeListOptionCustomize, TqmTreeListOption> customize[] = {
        {etoColumnMoving, tloColumnMoving},
        {etoColumnSizing, tloColumnSizing},
        {etoExtCustomizing, tloExtCustomizing}};
    static const std::pair<TqmDBTreeListOptionCustomize, TqmTreeListOptionEx> customizeEx[] = {
        {etoBandMoving, tlxBandMoving},
        {etoBandPanelSizing, tlxBandPanelSizing},
        {etoBandSizing, tlxBandSizing},
        {etoFullSizing, tlxFullSizing},
        {etoHeaderPanelSizing, tlxHeaderPanelSizing},
        {etoKeepColumnWidth, tlxKeepColumnWidth},
        {etoRowSizing, tlxRowSizing}};
    static const std::pair<TqmDBTreeListOptionView, TqmTreeListOption> view[] = {
        {etoAutoWidth, tloAutoWidth},
        {etoDrawEndEllipsis, tloDrawEndEllipsis},
        {etoHideFocusRect, tloHideFocusRect},
        {etoPreview, tloPreview},
        {etoRowSelect, tloRowSelect}};
    static const std::pair<TqmDBTreeListOptionView, TqmTreeListOptionEx> viewEx[] = {
        {etoAutoCalcPreviewLines, tlxAutoCalcPreviewLines},
        {etoAutoHeaderPanelHeight, tlxAutoHeaderPanelHeight},
        {etoBandHeaderWidth, tlxBandHeaderWidth},
        {etoInvertSelect, tlxInvertSelect},
        {etoRowAutoHeight, tlxRowAutoHeight},
        {etoShowButtonAlways, tlxShowButtonAlways},
        {etoUseBitmap, tlxUseBitmap}};
    for (const auto& [option, flag] : behavior)
        if (optionsBehavior_.Contains(option)) base.Include(flag);
    for (const auto& [option, flag] : behaviorEx)
        if (optionsBehavior_.Contains(option)) baseEx.Include(flag);
    for (const auto& [option, flag] : customize)
        if (optionsCustomize_.Contains(option)) base.Include(flag);
    for (const auto& [option, flag] : customizeEx)
        if (optionsCustomize_.Contains(option)) baseEx.Include(flag);
    for (const auto& [option, flag] : view)
        if (optionsView_.Contains(option)) base.Include(flag);
    for (const auto& [option, flag] : viewEx)
        if (optionsView_.Contains(option)) baseEx.Include(flag);
    // Nodes of different parents may always be selected together.
    base.Include(tloExtMultiSelect);
    // Row selection wins over inverted selection if optionsView_ holds both.
    if (optionsView_.Contains(etoRowSelect)) baseEx.Exclude(tlxInvertSelect);
    // The two base setters and the indicator change run as one update.
    TqmTreeListUpdate update(this);
    TCustomqmTreeList::SetOptions(base);
    TCustomqmTreeList::SetOptionsEx(baseEx);
    SetShowIndicator(optionsView_.Contains(etoIndicator));
}

void TCustomqmDBTreeList::SetOptionsBehavior(TqmDBTreeListOptionsBehavior value) {
    if (optionsBehavior_ == value) return;
    optionsBehavior_ = value;
    MapOptions();
}

void TCustomqmDBTreeList::SetOptionsCustomize(TqmDBTreeListOptionsCustomize value) {
    if (optionsCustomize_ == value) return;
    optionsCustomize_ = value;
    MapOptions();
}

void TCustomqmDBTreeList::SetOptionsView(TqmDBTreeListOptionsView value) {
    if (optionsView_ == value) return;
    // Turning etoInvertSelect on drops etoRowSelect. In the other direction, adding etoRowSelect
    // while etoInvertSelect is already on, both stay in optionsView_ and MapOptions leaves out
    // tlxInvertSelect.
    if (value.Contains(etoInvertSelect) && !optionsView_.Contains(etoInvertSelect))
        value.Exclude(etoRowSelect);
    // LoadNodeValues copies the selected image index into each node, so a change of this option
    // reaches existing nodes only through a reload. The comparison has to come before optionsView_
    // is overwritten.
    const bool reload =
        value.Contains(etoUseImageIndexForSelected) != optionsView_.Contains(etoUseImageIndexForSelected);
    optionsView_ = value;
    MapOptions();
    if (reload) RefreshNodes();
}

void TCustomqmDBTreeList::ClearAutoHeaderPanelHeight() {
    SetOptionsView(optionsView_ - etoAutoHeaderPanelHeight);
}

void TCustomqmDBTreeList::SetOptionsDB(TqmDBTreeListOptionsDB value) {
    if (optionsDB_ == value) return;
    const TqmDBTreeListOptionsDB old = optionsDB_;
    optionsDB_ = value;
    // Selected entries are looked up by bookmark in one mode and by key in the other, so a
    // selection made in one mode can't be carried into the other.
    if (old.Contains(etoUseBookmarks) != value.Contains(etoUseBookmarks)) ClearSelection();
    // Navigation and the check for children need a reload only when they are switched on;
    // switching them off leaves the loaded nodes as they are. etoLoadAllRecords reloads in both
    // directions, because it decides which records have nodes.
    const bool switchedOn = (value.Contains(etoCanNavigation) && !old.Contains(etoCanNavigation)) ||
                            (value.Contains(etoCheckHasChildren) && !old.Contains(etoCheckHasChildren));
    if (switchedOn || old.Contains(etoLoadAllRecords) != value.Contains(etoLoadAllRecords)) RefreshNodes();
}

bool TCustomqmDBTreeList::IsAutoSearch() const {
    // With lazy loading some records have no node yet, so a search over the nodes could miss them.
    return TCustomqmDBTreeListControl::IsAutoSearch() && optionsDB_.Contains(etoLoadAllRecords);
}

void TCustomqmDBTreeList::SetDataSource(TDataSource* value) {
    if (value == link_->GetDataSource()) return;
    // The selection belongs to the records of the old source and is cleared while that source is
    // still linked.
    ClearSelection();
    link_->SetDataSource(value);
    // Asks to be told when the source is destroyed; Notification then unlinks it.
    if (value) value->FreeNotification(this);
}

void TCustomqmDBTreeList::SetParentField(const std::string& value) {
    if (parentFieldName_ == value) return;
    parentFieldName_ = value;
    // Passing the link's present state changes nothing about the link itself. It runs
    // RefreshNodes, whose load looks up the fields by name again.
    ActiveChanged(link_->GetActive());
}

void TCustomqmDBTreeList::SetRootValue(const std::string& value) {
    // The value is kept as text, or as Null when empty. Its conversion to a number waits for
    // RootForParentField, since the parent field and its type may not be known yet.
    const Variant root = value.empty() ? Variant(Null) : Variant(value);
    if (VarCompare(root, rootValue_) == 0 && VarType(root) == VarType(rootValue_)) return;
    rootValue_ = root;
    ActiveChanged(link_->GetActive());
}

void TCustomqmDBTreeList::SetImageIndexFieldName(const std::string& value) {
    if (imageFieldName_ == value) return;
    imageFieldName_ = value;
    ActiveChanged(link_->GetActive());
}

void TCustomqmDBTreeList::SetStateIndexFieldName(const std::string& value) {
    if (stateFieldName_ == value) return;
    stateFieldName_ = value;
    ActiveChanged(link_->GetActive());
}

void TCustomqmDBTreeList::SetSelectedIndex(int value) {
    if (selectedIndex_ == value) return;
    selectedIndex_ = value;
    // The index is stored in the nodes by LoadNodeValues, so existing nodes have to be loaded
    // again to show the new one.
    ActiveChanged(link_->GetActive());
}

TComponentClass TCustomqmDBTreeList::GetColumnClassForField(TField* field) const {
    return TreeListColumnClasses().ClassForField(field);
}

void TCustomqmDBTreeList::Notification(TComponent* component, TOperation operation) {
    TCustomqmDBTreeListControl::Notification(component, operation);
    if (operation != opRemove) return;
    if (component == link_->GetDataSource()) {
        link_->SetDataSource(nullptr);
        return;
    }
    // A load needs both the key and the parent field, so the loss of either clears both bindings
    // before anything can read through the dying field. The reload then looks the names up again.
    // The image and state fields are optional, and losing one merely clears its pointer.
    if (component == GetKeyFieldBinding() || component == parentField_) {
        SetKeyFieldBinding(nullptr);
        parentField_ = nullptr;
        if (link_->GetActive()) ActiveChanged(true);
    }
    if (component == imageField_) imageField_ = nullptr;
    if (component == stateField_) stateField_ = nullptr;
}

void TCustomqmDBTreeList::Loaded() {
    TqmTreeListUpdate update(this);
    {
        // Under the lock, dataset notifications that arrive while the inherited Loaded runs start
        // no load of their own. RefreshNodes then does the work once, with the lock released.
        TRestore<bool> loading(loadingLock_, true);
        TCustomqmDBTreeListControl::Loaded();
    }
    RefreshNodes();
}

void TCustomqmDBTreeList::SaveSettingsToRegIni(TqmRegIniWrapper& store, const std::string& path) {
    TCustomqmDBTreeListControl::SaveSettingsToRegIni(store, path);
    store.WriteBool(path, "ShowNewItemRow", GetShowNewItemRow());
    store.WriteBool(path, "ShowFooter", GetShowFooter());
}

void TCustomqmDBTreeList::LoadSettingsFromRegIni(TqmRegIniWrapper& store, const std::string& path) {
    TCustomqmDBTreeListControl::LoadSettingsFromRegIni(store, path);
    // The present setting serves as the default, so a store without the entry leaves it unchanged.
    SetShowNewItemRow(store.ReadBool(path, "ShowNewItemRow", GetShowNewItemRow()));
    SetShowFooter(store.ReadBool(path, "ShowFooter", GetShowFooter()));
}

// --- Binding and loading ------------------------------------------------------------------------

void TCustomqmDBTreeList::BindFields() {
    // An inactive link gives no dataset, and then each binding becomes null. An empty or unknown
    // name gives null too, so callers must test the fields before use.
    TDataSet* dataSet = link_->GetActive() ? GetDataSet() : nullptr;
    auto find = [&](const std::string& name) {
        return dataSet && !name.empty() ? dataSet->FindField(name) : nullptr;
    };
    SetKeyFieldBinding(find(GetKeyField()));
    parentField_ = find(parentFieldName_);
    imageField_ = find(imageFieldName_);
    stateField_ = find(stateFieldName_);
    // Needed for Notification to hear of a field's destruction and drop the pointer.
    for (TField* field : {GetKeyFieldBinding(), parentField_, imageField_, stateField_})
        if (field) field->FreeNotification(this);
}

// Gives the parent value that marks top-level records, in a form that compares with the parent
// field. False means that no record can match it, and the callers then load nothing from the root.
bool TCustomqmDBTreeList::RootForParentField(Variant& root) const {
    root = rootValue_;
    if (VarType(root) == varString && root.AsString().empty()) root = Null;
    // Null and values for text fields are used as they stand; only a numeric parent field needs
    // the conversion.
    if (root.IsNull() || !parentField_ || !IsNumericType(parentField_->GetDataType())) return true;
    // VarCompare never converts across kinds: "5" finds the number 5, "x" finds nothing.
    double number = 0;
    if (!TryStrToFloat(root.AsString(), number)) return false;
    root = number;
    return true;
}

void TCustomqmDBTreeList::LoadNodeValues(TqmDBTreeListControlNode* node, const TqmLoadPlan& plan) {
    TCustomqmDBTreeListControl::LoadNodeValues(node, plan);
    // Without an image or state field the index is -1. The selected image either repeats the
    // node's own image or is the one index set for the whole tree.
    const int image = imageField_ ? imageField_->GetAsInteger() : -1;
    node->ImageIndex = image;
    node->StateIndex = stateField_ ? stateField_->GetAsInteger() : -1;
    node->SelectedIndex = optionsView_.Contains(etoUseImageIndexForSelected) ? image : selectedIndex_;
    // Comes last, when the inherited values and the image indexes are already in the node.
    DoRefreshNodeData(node);
}

// With nullptr the whole tree is loaded, and old nodes whose keys do not come up are freed. With a
// node, only its children are loaded and the other nodes stay. The cursor is moved around during
// the load and put back at the end.
void TCustomqmDBTreeList::LoadNodes(TqmTreeListNode* node) {
    TDataSet* dataSet = GetDataSet();
    if (IsLoading() || !link_->GetActive() || !dataSet || !dataSet->GetActive()) return;
    // Held until the method ends, also when an exception leaves it. DataSetChanged and
    // DataSetScrolled return early under this lock, so the cursor moves and the post below can't
    // start a second load.
    TRestore<bool> loading(loadingLock_, true);
    BindFields();
    BindPreviewField();
    if (IsKeyFieldMissing()) return;
    const bool loadAll = optionsDB_.Contains(etoLoadAllRecords);
    // Footers are calculated only when the load passes over each record. A lazy or partial load
    // sees some of them, and its sums would be incomplete.
    if (loadAll && !node) {
        PrepareSummaryFooters();
        DoBeforeCalcSummary();
    }
    // A pending change is posted first (a refused post propagates, nothing reloads); only an
    // untouched insert is dropped.
    if (GetState() == tsEditing) HideEditor();
    if (IsUntouchedInsert()) {
        dataSet->Cancel();
    } else if (dataSet->GetState() == dsEdit || dataSet->GetState() == dsInsert) {
        dataSet->Post();
    }
    // The node of the new record goes before the existing nodes are gathered, so neither byKey nor
    // the pool can hold a pointer to it. A record that was just posted is met by the load like the
    // others.
    if (newRecordNode_) {
        newRecordNode_->Free();
        newRecordNode_ = nullptr;
    }
    // Taken after the post or cancel above, since either can change the current record.
    const std::string bookmark = dataSet->GetBookmarkStr();
    const bool wasBof = dataSet->GetBof(), wasEof = dataSet->GetEof();
    const int activeRecord = dataSet->GetActiveRecord();
    TLoad load;
    GiveLookupSlots();
    load.plan = MakeLoadPlan();
    {
        // These guards end in reverse order at the closing brace, and the cursor is restored
        // before it. Linked controls therefore stay disabled until the dataset is back in place.
        TDataSetControlsDisabled disabled(dataSet);
        TScreenCursor hourGlass(optionsBehavior_.Contains(etoShowHourGlass));
        TqmTreeListUpdate update(this);
        for (TqmTreeListNode* each : AllNodes()) {
            load.byKey.emplace(NodeKey(each), each);
            if (!node) load.pool.emplace(NodeKey(each), each);
        }
        if (node) {
            LoadChildren(load, NodeKey(node), node, nullptr);
        } else if (loadAll) {
            // One pass over the records makes or reuses the nodes and adds to the footers. A child
            // that comes before its parent starts as a root.
            for (dataSet->First(); !dataSet->GetEof(); dataSet->Next()) {
                load.AddOrReuse(this);
                AccumulateFooters(load.plan);
                ++load.records;
            }
            // Parents that came after their children: attach those roots now, last first.
            for (int i = GetCount() - 1; i >= 0; --i) {
                auto* root = TreeNode(GetItem(i));
                const auto parent =
                    VarIsNull(root->ParentKey) ? load.byKey.end() : load.byKey.find(root->ParentKey);
                // A record that names itself as parent finds its own node here and stays a root.
                if (parent != load.byKey.end() && parent->second != root) parent->second->AttachRootTo(i);
            }
        } else {
            // The current record's keys are read now because LoadChildren moves the cursor away
            // from it.
            const Variant currentKey = GetKeyFieldBinding()->GetAsVariant();
            const Variant currentParent = parentField_->GetAsVariant();
            Variant root;
            if (RootForParentField(root)) LoadChildren(load, root, nullptr, nullptr);
            if (!dataSet->IsEmpty()) LoadPathToCurrent(load, currentKey, currentParent);
        }
        // Nodes whose records are gone, deepest first.
        std::vector<TqmTreeListNode*> gone;
        for (const auto& [key, old] : load.pool)
            gone.push_back(old);
        // Levels are compared while the nodes still exist. Freeing children before their parents
        // keeps the list from reaching a node that already went with its parent.
        std::stable_sort(gone.begin(), gone.end(),
                         [](auto* a, auto* b) { return a->GetLevel() > b->GetLevel(); });
        for (TqmTreeListNode* old : gone)
            old->Free();
        // The mark is set once more after the old nodes have been freed, so that nothing done to
        // it by their removal remains.
        for (TqmTreeListNode* marked : load.unloaded)
            marked->SetHasChildren(true);
        ApplySort();
        // The record count is needed for counts and averages, and it is complete only after the
        // pass.
        if (loadAll && !node) FinishFooters(load.records);
        if (!bookmark.empty() && dataSet->BookmarkValid(bookmark.c_str())) {
            dataSet->SetBookmarkStr(bookmark);
            dataSet->MoveBy(activeRecord - dataSet->GetActiveRecord());
        }
        // A jump to a bookmark leaves Bof and Eof false even on the first or last record. A step
        // beyond the end sets the flag again without leaving that record.
        if (wasBof && !dataSet->GetBof()) dataSet->Prior();
        if (wasEof && !dataSet->GetEof()) dataSet->Next();
    }
}

// The children of parentValue: every record from the first match to the end (an unordered
// dataset keeps no children apart), then the grandchildren of expanded children and the
// has-children mark of collapsed ones.
void TCustomqmDBTreeList::LoadChildren(TLoad& load, const Variant& parentValue, TqmTreeListNode* parent,
                                       std::vector<TqmTreeListNode*>* made) {
    TDataSet* dataSet = GetDataSet();
    // A work list takes the place of recursion. Each entry pairs a parent key with the node that
    // receives the children, and a null node stands for root level.
    std::vector<std::pair<const Variant, TqmTreeListNode*>> pending{{parentValue, parent}};
    std::set<Variant, TVariantLess> seen;
    while (!pending.empty()) {
        // The entry is copied before it is removed, so value and owner stay valid while new
        // entries are added below.
        const auto [value, owner] = pending.back();
        pending.pop_back();
        // Each parent key is expanded once per call. If 3 lies under 4 and 4 under 3, the second
        // visit to a key ends here.
        if (!seen.insert(value).second) continue;
        std::vector<TqmTreeListNode*> children;
        // Locate goes to the first match, and the scan then runs to the last record, comparing
        // each one. Each expanded node therefore costs up to a full pass over the dataset.
        if (dataSet->Locate(parentFieldName_, value, {}))
            for (; !dataSet->GetEof(); dataSet->Next())
                if (VarCompare(parentField_->GetAsVariant(), value) == 0) {
                    TqmDBTreeListNode* child = load.AddOrReuse(this);
                    // Children of the root value belong at root level even if some record has that
                    // value as its key. With root value 1 and a node of key 1, AddOrReuse puts the
                    // child under node 1 and it is moved out again here. Since the child has a
                    // parent, there is at least one root to move beside.
                    if (!owner && child->GetParent()) child->MoveTo(GetItem(GetCount() - 1), 0);
                    children.push_back(child);
                }
        // Runs after the scan has finished, because the Locate below moves the cursor and would
        // break the scan off.
        for (TqmTreeListNode* child : children) {
            if (made && owner == parent) made->push_back(child);
            // An expanded child, for instance one reused from before the reload, shows its
            // children and needs them now. Its key joins the work list.
            if (child->GetExpanded()) {
                pending.emplace_back(NodeKey(child), child);
            } else if (child->GetCount() == 0) {
                // Without etoCheckHasChildren a collapsed child is assumed to have children, which
                // saves a search for each one. DoExpanding corrects the mark if the load on
                // expansion finds none.
                const bool has = !optionsDB_.Contains(etoCheckHasChildren) ||
                                 dataSet->Locate(parentFieldName_, NodeKey(child), {});
                if (has) load.unloaded.push_back(child);
                child->SetHasChildren(has);
            }
        }
    }
}

// With lazy loading, the current record's ancestors up to the root are loaded so that its node
// exists; a key met twice (a cycle in the data) ends the walk.
void TCustomqmDBTreeList::LoadPathToCurrent(TLoad& load, const Variant& currentKey,
                                            const Variant& currentParent) {
    TDataSet* dataSet = GetDataSet();
    // Nothing to do if loading from the root already gave the current record a node.
    if (load.byKey.count(currentKey)) return;
    Variant root;
    if (!RootForParentField(root)) return;
    std::vector<Variant> chain;
    // The current key counts as seen from the start, so a chain that leads back to the record
    // itself ends as well.
    std::set<Variant, TVariantLess> seen{currentKey};
    Variant value = currentParent;
    bool reachesRoot = false;
    // Climbs from the parent of the current record to the root value. With root 0, current record
    // 9 under 4, and 4 under 1, the chain becomes 4, 1 and the walk stops at 0.
    while (true) {
        if (VarCompare(value, root) == 0) {
            reachesRoot = true;
            break;
        }
        if (!seen.insert(value).second || !dataSet->Locate(GetKeyField(), value, {})) break;
        chain.push_back(value);
        value = parentField_->GetAsVariant();
    }
    // A record whose ancestors do not lead to the root value has no place in the tree and gets no
    // node.
    if (!reachesRoot) return;
    // From the top: each level's children load under the node made the step before.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        const auto found = load.byKey.find(*it);
        if (found == load.byKey.end()) break;
        if (found->second->GetCount() == 0) LoadChildren(load, *it, found->second, nullptr);
        // DoExpanding does not start another load for this, since the children are present and
        // loadingLock_ is set.
        found->second->SetExpanded(true);
    }
}

// --- Following the dataset ----------------------------------------------------------------------

void TCustomqmDBTreeList::ActiveChanged(bool active) {
    // An open editor is closed before the rebuild when the dataset goes inactive. The property
    // setters also come through here to bind and load again.
    if (!active && GetState() == tsEditing) HideEditor();
    RefreshNodes();
}

// Rebuilds from an empty tree, for changes that make the old nodes useless. Changes to the records
// alone go through LoadNodes, which reuses nodes.
void TCustomqmDBTreeList::RefreshNodes() {
    // Between BeginLoad and EndLoad nothing is rebuilt; the last EndLoad calls here again.
    if (loadLockCount_ > 0) return;
    TqmTreeListUpdate update(this);
    if (GetState() == tsEditing) HideEditor();
    // ClearNodes removes the node this points to, so the pointer has to be dropped as well.
    newRecordNode_ = nullptr;
    ClearNodes();
    RecalcFieldLayout();
    {
        // While rebuilding_ is set, focus changes caused by the load do not move the dataset. The
        // flag must be off again before FocusRecordNode, which otherwise returns at once.
        TRestore<bool> rebuilding(rebuilding_, true);
        LoadNodes(nullptr);
    }
    FocusRecordNode();
}

void TCustomqmDBTreeList::ColumnFieldChanged(TqmDBTreeListColumn*) {
    if (inColumnFieldChanged_ || IsLoading()) return;
    // Keeps a column field change that happens during the reload from starting another one.
    TRestore<bool> guard(inColumnFieldChanged_, true);
    RefreshNodes();
}

void TCustomqmDBTreeList::BeginLoad() {
    BeginUpdate();
    // Calls may be nested: the first one sets the lock, and the EndLoad that brings the count back
    // to 0 releases it. After two BeginLoad calls the first EndLoad goes from 2 to 1 and reloads
    // nothing.
    if (loadLockCount_++ == 0) loadingLock_ = true;
}

void TCustomqmDBTreeList::EndLoad() {
    if (--loadLockCount_ == 0) {
        // Released before the reload, so that the focus and the events work normally again.
        // EndUpdate follows the reload, which keeps both in one update.
        loadingLock_ = false;
        RefreshNodes();
    }
    EndUpdate();
}

void TCustomqmDBTreeList::DataSetChanged() {
    TDataSet* dataSet = GetDataSet();
    // Once the dataset has left insert state the node is no longer special. The next whole load
    // treats it like other nodes, reusing it if its key comes up and freeing it if not.
    if (dataSet && dataSet->GetState() != dsInsert) newRecordNode_ = nullptr;
    // The change comes from the tree's own move or post. It is swallowed and the flag cleared, so
    // it absorbs one such notification.
    if (locating_) {
        locating_ = false;
        return;
    }
    if (loadingLock_ || !dataSet) return;
    if (IsDataSetChangeLocked(dataSet)) {
        DataSetScrolled(0);
        return;
    }
    const TDataSetState state = dataSet->GetState();
    // In edit state the changes arrive field by field through RecordChanged, and in key state the
    // fields hold search values, so neither calls for a reload.
    if (state == dsEdit || state == dsSetKey) return;
    if (state == dsInsert) {
        // An insert can announce itself more than once; the test for newRecordNode_ keeps it to
        // one node.
        if (GetKeyFieldBinding() && !newRecordNode_) {
            InsertNewRecordNode();
            if (optionsDB_.Contains(etoResetColumnFocus)) SetFocusedColumn(0);
        }
        return;
    }
    {
        TqmTreeListUpdate update(this);
        TRestore<bool> rebuilding(rebuilding_, true);
        // Reuses nodes by key, so the tree keeps its nodes when records are posted or deleted. The
        // focus is matched to the current record after the flag is released.
        LoadNodes(nullptr);
    }
    FocusRecordNode();
    CheckChangeNodeEx();
}

void TCustomqmDBTreeList::DataSetScrolled(int) {
    if (locating_ || loadingLock_) return;
    FocusRecordNode();
    if (optionsDB_.Contains(etoSyncSelection)) SyncSelectionWithFocus();
    CheckChangeNodeEx();
}

void TCustomqmDBTreeList::RecordChanged(TField* field) {
    TDataSet* dataSet = GetDataSet();
    if (!dataSet || dataSet->GetState() == dsSetKey) return;
    // A change to another field than the key means that the insert holds more than the automatic
    // key, and IsUntouchedInsert then no longer lets it be dropped.
    if (field && field != GetKeyFieldBinding()) autoKeyOnly_ = false;
    // A new record changes only its own node, once that exists and has the focus.
    if (dataSet->GetState() == dsInsert && (!newRecordNode_ || newRecordNode_ != GetFocusedNode())) return;
    TCustomqmDBTreeListControl::RecordChanged(field);
}

void TCustomqmDBTreeList::RefreshNode(TqmTreeListNode*& node) {
    if (!node) return;
    if (IsCanNavigation() && !IsKeyFieldMissing()) {
        // Reads the record under the cursor, so the dataset must already be on the record of this
        // node.
        LoadNodeValues(TreeNode(node));
        TreeNode(node)->ParentKey = parentField_->GetAsVariant();
    }
    // New values can change the height of the row and so move the rows below it. Then the cached
    // heights are dropped and everything is repainted; otherwise one row is enough.
    if (optionsView_.Contains(etoRowAutoHeight) || (IsShowPreview() && IsAutoCalcPreviewLines())) {
        ClearRowHeightCache();
        Invalidate();
    } else {
        RepaintNodeRow(node);
    }
}

void TCustomqmDBTreeList::UpdateData() {
    if (GetState() == tsEditing) HideEditor();
}

TqmTreeListNode* TCustomqmDBTreeList::FindNodeByKey(const Variant& key) const {
    // Walks the nodes one by one, so the cost grows with the tree. With equal keys the first node
    // met is returned.
    for (TqmTreeListNode* node : AllNodes())
        if (VarCompare(NodeKey(node), key) == 0) return node;
    return nullptr;
}

// The focused node follows the current record; a record without a node reloads the tree.
void TCustomqmDBTreeList::FocusRecordNode() {
    TDataSet* dataSet = GetDataSet();
    if (syncing_ || rebuilding_ || !link_->GetActive() || !dataSet || !dataSet->GetActive() || IsLoading() ||
        !GetKeyFieldBinding() || dataSet->IsEmpty())
        return;
    // Tells SetFocusedNodeColumn that the focus is following the dataset, so it does not move the
    // dataset in turn.
    TRestore<bool> syncing(syncing_, true);
    const Variant key = GetKeyFieldBinding()->GetAsVariant();
    TqmTreeListNode* node = GetFocusedNode();
    // The focused node is tried first, which saves the walk when just the values changed and keeps
    // the focus in place among equal keys.
    if (!node || VarCompare(NodeKey(node), key) != 0) node = FindNodeByKey(key);
    // Mostly a matter of lazy loading, where the reload also loads the ancestors of the current
    // record. It is tried once; if there is still no node, the focus stays where it is.
    if (!node) {
        {
            TRestore<bool> rebuilding(rebuilding_, true);
            LoadNodes(nullptr);
        }
        node = FindNodeByKey(key);
    }
    if (node && node != GetFocusedNode()) {
        node->MakeVisible();
        TCustomqmDBTreeListControl::SetFocusedNodeColumn(node, GetFocusedColumn(), true);
    }
    if (HandleAllocated()) UpdateScrollBars();
}

// The opposite direction to FocusRecordNode: the dataset follows a focus set by the user or by
// code. The dataset moves first and the focus second, so a failed post leaves the focus on the old
// node.
void TCustomqmDBTreeList::SetFocusedNodeColumn(TqmTreeListNode* node, int column, bool makeVisible) {
    if (!node) {
        TCustomqmDBTreeListControl::SetFocusedNodeColumn(node, column, makeVisible);
        return;
    }
    // Events raised by the post or the move can free the node. The watch lets the code ask whether
    // it still exists before using it again.
    TqmDBNodeWatch watch(this, node);
    TDataSet* dataSet = GetDataSet();
    if (!syncing_ && !rebuilding_ && dataSet && dataSet->GetActive() && !IsKeyFieldMissing()) {
        const bool here = VarCompare(GetKeyFieldBinding()->GetAsVariant(), NodeKey(node)) == 0;
        // A new record has no stored record to move to. Moving to another column of the current
        // record's focused node must not post either, so an edit can go on across the cells of a
        // row.
        if (node != newRecordNode_ && IsCanNavigation() && !(here && node == GetFocusedNode())) {
            if (GetState() == tsEditing) HideEditor();
            // Both flags are needed: they keep the notifications from Post and Locate from
            // reloading the tree or pulling the focus back.
            TRestore<bool> lock(loadingLock_, true);
            TRestore<bool> locating(locating_, true);
            if (dataSet->GetState() == dsEdit || dataSet->GetState() == dsInsert) dataSet->Post();
            if (!IsNodeWatched(node)) return;
            // Compared again, not taken from the earlier result, because the post may have changed
            // the current record.
            if (VarCompare(GetKeyFieldBinding()->GetAsVariant(), NodeKey(node)) != 0)
                dataSet->Locate(GetKeyField(), NodeKey(node), {});
        }
    }
    if (IsNodeWatched(node)) TCustomqmDBTreeListControl::SetFocusedNodeColumn(node, column, makeVisible);
}

void TCustomqmDBTreeList::DoExpanding(TqmTreeListNode* node, bool& allow) {
    TCustomqmDBTreeListControl::DoExpanding(node, allow);
    // Children are fetched on the first expansion with lazy loading. The lock test keeps an
    // expansion made during a load from starting another load.
    if (!allow || optionsDB_.Contains(etoLoadAllRecords) || node->GetCount() > 0 || loadingLock_) return;
    LoadNodes(node);
    // Replaces an assumed mark by the facts. If no children were found, the expand button goes and
    // the expansion is refused.
    node->SetHasChildren(node->GetCount() > 0);
    allow = node->GetCount() > 0;
}

void TCustomqmDBTreeList::InsertNewRecordNode() {
    TDataSet* dataSet = GetDataSet();
    TqmTreeListNode* focused = GetFocusedNode();
    // Read before the automatic key is written, because writing a field makes the dataset count as
    // modified.
    const bool touched = dataSet->GetModified();
    // Starts beside the focused node, or at root level. The record's own parent value may move it
    // further down.
    TqmTreeListNode* node = focused && focused->GetParent() ? focused->GetParent()->AddChild() : Add();
    TqmDBTreeListNode* treeNode = TreeNode(node);
    autoKeyOnly_ = false;
    treeNode->Key = Null;
    TField* key = GetKeyFieldBinding();
    // The automatic key goes only into a numeric key that is still Null (OnNewRecord may have set it).
    if (optionsDB_.Contains(etoAutoCalcKeyValue) && key->IsNull() && IsNumericType(key->GetDataType())) {
        Variant value;
        GetUniqueKeyValue(0, value);
        if (!VarIsNull(value)) key->SetAsVariant(value);
        // True if the automatic key is the one value the record holds. Had a handler filled in
        // something before, the insert would count as touched and be kept.
        autoKeyOnly_ = !touched && !VarIsNull(value);
    }
    // Set after the key has been written, so the RecordChanged caused by that write finds no new
    // node and returns.
    newRecordNode_ = treeNode;
    LoadNodeValues(treeNode);
    if (parentField_) treeNode->ParentKey = parentField_->GetAsVariant();
    if (!VarIsNull(treeNode->ParentKey))
        if (TqmTreeListNode* parent = FindNodeByKey(treeNode->ParentKey); parent && parent != node)
            node->MoveTo(parent, 2);
    // Saved and set again around the focus change, so that moving the focus does not alter it.
    const bool newItemRow = GetNewItemRowActive();
    TRestore<bool> syncing(syncing_, true);
    node->MakeVisible();
    TCustomqmDBTreeListControl::SetFocusedNodeColumn(node, GetFocusedColumn(), true);
    SetNewItemRowActive(newItemRow);
}

bool TCustomqmDBTreeList::IsUntouchedInsert() const {
    const TDataSet* dataSet = GetDataSet();
    // Example: an insert given just an automatic key is modified, but autoKeyOnly_ is true, so it
    // still counts as untouched. Typing into another field clears the flag. A change still pending
    // in the link also counts as touched.
    return dataSet && dataSet->GetState() == dsInsert && (!dataSet->GetModified() || autoKeyOnly_) &&
           !link_->GetModified();
}

// --- Texts and sorting --------------------------------------------------------------------------

std::string TCustomqmDBTreeList::GetNodeString(TqmTreeListNode* node, int column) {
    std::string text = TCustomqmDBTreeListControl::GetNodeString(node, column);
    // The handler runs last and may replace the text. Text columns are sorted by this result, so
    // it affects their order too.
    if (TqmDBTreeListColumn* dbColumn = GetDBColumn(column); dbColumn && dbColumn->OnGetText)
        dbColumn->OnGetText(dbColumn, node, text);
    return text;
}

Variant TCustomqmDBTreeList::GetNodeVariant(TqmTreeListNode* node, int column) {
    // Held values keep their type, which sorting relies on. Other columns give the inherited text,
    // without passing through OnGetText.
    if (DBNode(node)->HoldsValue(column)) return DBNode(node)->GetHeldValue(column);
    return TCustomqmDBTreeListControl::GetNodeString(node, column);
}

Variant TCustomqmDBTreeList::GetSortValue(TqmTreeListNode* node, int header) {
    const TqmDBTreeListColumn* column = GetDBColumn(header);
    // Text columns, and columns that are not data-aware, sort by the text shown. Others sort by
    // value, so 9 comes before 10, while as text \"10\" would come first.
    if (!column || column->GetValueVarType() == varString) {
        const std::string text = GetNodeString(node, header);
        return optionsBehavior_.Contains(etoCaseInsensitive) ? AnsiUpperCase(text) : text;
    }
    return GetNodeVariant(node, header);
}

std::string TCustomqmDBTreeList::GetFooterText(TqmTreeListNode*, int header, int level) {
    const TqmDBTreeListColumn* column = GetDBColumn(header);
    // Only a negative level has a footer text; footers inside the tree stay empty.
    return level < 0 && column ? column->GetSummaryFooterText() : "";
}

void TCustomqmDBTreeList::SortedColumnChanged(TqmTreeListColumn* column) {
    TCustomqmDBTreeListControl::SortedColumnChanged(column);
    // A load sorts at its end anyway, so a change during one needs no sort here.
    if (!loadingLock_ && !IsLoading()) ApplySort();
}

void TCustomqmDBTreeList::ApplySort() {
    if (!optionsBehavior_.Contains(etoAutoSort)) return;
    for (int i = 0; i < GetColumnCount(); ++i)
        if (TqmTreeListColumn* column = GetColumn(i); column->GetSorted() != csNone) {
            TqmTreeListUpdate update(this);
            SortNodes(-1, i, column->GetSorted() == csDown);
            // The first sorted column by index decides the order; further sorted columns are not
            // used.
            return;
        }
}

// --- Selection and keys -------------------------------------------------------------------------

bool TCustomqmDBTreeList::IsNodeSelected(TqmTreeListNode* node) const {
    if (selected_.empty() || !node) return false;
    if (IsUseBookmarks()) return IndexOfSelectedNode(node) >= 0;
    int index = 0;
    return FindSelectedNode(node, index);
}

void TCustomqmDBTreeList::SetNodeSelected(TqmTreeListNode* node, bool selected) {
    if (!optionsBehavior_.Contains(etoMultiSelect) || !link_->GetActive() || !node) return;
    // Applies to selecting only, so a node that may no longer be selected can still be deselected.
    if (selected && !CanNodeSelected(node)) return;
    std::string bookmark;
    if (IsUseBookmarks() && selected) {
        TDataSet* dataSet = GetDataSet();
        // A bookmark can be taken only from the current record, so the dataset first goes to the
        // record of the node. The two flags keep the tree from reacting to the move. If the record
        // can't be found, the selection stays unchanged.
        if (!GetKeyFieldBinding() || VarCompare(GetKeyFieldBinding()->GetAsVariant(), NodeKey(node)) != 0) {
            TRestore<bool> lock(loadingLock_, true);
            TRestore<bool> locating(locating_, true);
            if (!dataSet->Locate(GetKeyField(), NodeKey(node), {})) return;
        }
        bookmark = dataSet->GetBookmarkStr();
    }
    ChangeSelectedEntry(node, selected, bookmark);
    RepaintNodeRow(node);
    TCustomqmDBTreeListControl::SetNodeSelected(node, selected);
}

bool TCustomqmDBTreeList::ConfirmDelete() {
    return !optionsDB_.Contains(etoConfirmDelete) || ConfirmDeleteRecords(GetSelectedCount() > 0);
}

void TCustomqmDBTreeList::KeyDown(WORD& key, TShiftState shift) {
    // The handler comes first and may set key to 0 to stop further processing.
    if (OnKeyDown) OnKeyDown(this, key, shift);
    TRestore<bool> fired(keyDownEventFired_, true);
    TqmTreeListSelectionUpdate batch(this);
    if (key == 0) return;
    TDataSet* dataSet = GetDataSet();
    const bool ctrl = shift.Contains(ssCtrl);
    const bool searchKey = key == VK_BACK || key == VK_ESCAPE || key == VK_DELETE ||
                           (key == VK_RETURN && (shift.Contains(ssShift) || ctrl));
    // During a search, the keys that control it go straight to the inherited method, so
    // Ctrl+Delete does not delete a record then.
    if ((IsSearching() && searchKey) || !link_->GetActive() || !dataSet || !CanKeyDown(key, shift)) {
        TCustomqmDBTreeListControl::KeyDown(key, shift);
        return;
    }
    TqmTreeListNode* focused = GetFocusedNode();
    // Read once before the calls below, which can change the state it depends on.
    const bool untouchedInsert = IsUntouchedInsert();
    if (key == VK_DELETE && ctrl && !IsNewItemRowActive()) {
        // The key is used up even when deletion is not allowed or not confirmed.
        key = 0;
        if (optionsDB_.Contains(etoCanDelete) && IsCanNavigation() && !GetReadOnly() && focused &&
            !dataSet->IsEmpty() && dataSet->GetCanModify() && ConfirmDelete()) {
            // With a selection the selected records are deleted; the focused one goes only when
            // nothing is selected.
            if (GetSelectedCount() == 0)
                TreeNode(focused)->DeleteNodeRecord();
            else
                DeleteSelection();
        }
        return;
    }
    if (key == VK_ESCAPE && GetState() != tsEditing) link_->Reset();
    if (key == VK_INSERT && !ctrl && !optionsView_.Contains(etoRowSelect) && dataSet->GetCanModify() &&
        IsCanInsert() && IsCanNavigation() && !IsKeyFieldMissing()) {
        if (GetState() == tsEditing) HideEditor();
        ClearSelection();
        dataSet->Insert();
        ShowEditor();
    } else if (key == VK_UP && IsDataSetEditing()) {
        // Going up from an untouched new record at the end gives it up. The last visible node is
        // looked up after the cancel, which can change the nodes.
        if (untouchedInsert && dataSet->GetEof()) {
            dataSet->Cancel();
            if (TqmTreeListNode* last = GetLastVisibleNode()) last->SetFocused(true);
            key = 0;
            return;
        }
        // Going up from the first row reaches no other node, so no focus change would post the
        // record. The same holds for going down from the last visible row below.
        if (focused && GetAbsoluteIndex(focused) == 0) dataSet->Post();
    } else if (key == VK_DOWN && focused == GetLastVisibleNode() && IsDataSetEditing() && !untouchedInsert) {
        dataSet->Post();
    }
    TCustomqmDBTreeListControl::KeyDown(key, shift);
}
