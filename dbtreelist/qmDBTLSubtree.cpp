// Subtree operations of the data-aware tree list: deleting a node deletes its whole subtree as
// the dataset holds it (children not loaded included), dragging re-parents records and
// Ctrl+dragging copies them with new keys. Every walk over parent links keeps the keys it has
// seen, so a cycle in the data ends it.
#include "dbtreelist/qmDBTL.h"
#include "platform/forms/WinApi.h"

#include <algorithm>

namespace {

// Turns deletes and drops on tree nodes into edits of the dataset's records. A node serves to say
// which record is meant: nodes are reduced to keys before the first delete or post, and each
// record is then found again by key, as every search moves the dataset's one cursor. Deleting
// gathers a subtree's keys parent first and removes them in reverse. A drop goes from the hit test
// through the OnMoveTo handler to MoveNodes, which either rewrites the parent field of the top
// records or reads whole branches into memory and inserts them again.
struct TVariantLess {
    bool operator()(const Variant& a, const Variant& b) const { return VarCompare(a, b) < 0; }
};

bool IsNumericVarType(TVarType type) {
    return type == varSmallint || type == varInteger || type == varSingle || type == varDouble ||
           type == varCurrency || type == varByte || type == varInt64;
}

// A record and, recursively, its child records, as copied.
struct TRecordSnapshot {
    Variant Key;
    std::vector<Variant> Values;
    std::vector<TRecordSnapshot> Children;
};

// Keeps the nodes, shallower first, without those below another kept node.
std::vector<TqmTreeListNode*> PruneDescendants(std::vector<TqmTreeListNode*> nodes) {
    // An ancestor has a lower level than its descendants, so after the sort it comes before them
    // and one pass is enough. If a child, its root and the same root again are passed in, a single
    // root is kept.
    std::stable_sort(nodes.begin(), nodes.end(),
                     [](auto* a, auto* b) { return a->GetLevel() < b->GetLevel(); });
    std::vector<TqmTreeListNode*> kept;
    for (TqmTreeListNode* node : nodes) {
        const bool below =
            std::any_of(kept.begin(), kept.end(), [&](auto* top) { return node->HasAsParent(top); });
        if (!below && std::find(kept.begin(), kept.end(), node) == kept.end()) kept.push_back(node);
    }
    return kept;
}

} // namespace

// Appends the key and the keys of the records below it, parents before children, so that callers
// can delete in reverse. With B and C under A, and D under B, the result is A, B, D, C. A key
// already in seen adds nothing, which lets several calls share one set. The dataset's cursor is
// left wherever the last search put it.
void TCustomqmDBTreeList::CollectSubtreeKeys(const Variant& key, std::vector<Variant>& keys,
                                             std::set<Variant>& seen) {
    TDataSet* dataSet = GetDataSet();
    std::vector<Variant> pending{key};
    while (!pending.empty()) {
        const Variant current = pending.back();
        pending.pop_back();
        if (!seen.insert(current).second) continue;
        keys.push_back(current);
        std::vector<Variant> children;
        // Siblings need not be adjacent, so the scan runs from the first match to the end and
        // compares each record. The children are gathered before the next key is taken, since its
        // search moves the same cursor.
        if (dataSet->Locate(parentFieldName_, current, {}))
            for (; !dataSet->GetEof(); dataSet->Next())
                if (VarCompare(parentField_->GetAsVariant(), current) == 0)
                    children.push_back(GetKeyFieldBinding()->GetAsVariant());
        // Depth first, in dataset order.
        pending.insert(pending.end(), children.rbegin(), children.rend());
    }
}

void TqmDBTreeListNode::DeleteNodeRecord() {
    auto* tree = static_cast<TCustomqmDBTreeList*>(GetOwner());
    TDataSet* dataSet = tree->GetDataSet();
    if (!tree->link_->GetActive() || !dataSet || tree->IsKeyFieldMissing()) return;
    std::vector<Variant> keys;
    {
        TDataSetControlsDisabled disabled(dataSet);
        std::set<Variant> seen;
        // The whole subtree is known before the first delete, so deleting cannot disturb the scan
        // for children.
        tree->CollectSubtreeKeys(Key, keys, seen);
        // Leaves first, the node's own record last.
        for (auto it = keys.rbegin(); it != keys.rend(); ++it)
            if (dataSet->Locate(tree->GetKeyField(), *it, {})) dataSet->Delete();
    }
}

void TCustomqmDBTreeList::DeleteSelection() {
    TCustomqmDBTreeListControl::DeleteSelection();
    TDataSet* dataSet = GetDataSet();
    if (!link_->GetActive() || !dataSet) return;
    // Copied out here because the selection is cleared before the nodes are used.
    std::vector<TqmTreeListNode*> nodes;
    for (int i = 0; i < GetSelectedCount(); ++i)
        if (TqmTreeListNode* node = GetSelectedNode(i)) nodes.push_back(node);
    ClearSelection();
    nodes = PruneDescendants(nodes);
    if (IsDataSetEditing()) dataSet->Cancel();
    std::vector<Variant> keys;
    for (TqmTreeListNode* node : nodes)
        keys.push_back(NodeKey(node));
    TqmTreeListUpdate update(this);
    TDataSetControlsDisabled disabled(dataSet);
    // Shared by all top keys: a record the data places under two of them is collected, and so
    // deleted, once.
    std::set<Variant> seen;
    for (const Variant& top : keys) {
        std::vector<Variant> subtree;
        CollectSubtreeKeys(top, subtree, seen);
        for (auto it = subtree.rbegin(); it != subtree.rend(); ++it)
            if (dataSet->Locate(GetKeyField(), *it, {})) dataSet->Delete();
    }
}

// Leaves value Null when no key can be made. A handler decides alone and is not told the
// increment. Otherwise the result is the largest key among the nodes plus 1 plus increment: with
// 41 as the largest, increments 0 and 2 give 42 and 44. This needs all records loaded, as a larger
// key without a node would be overlooked.
void TCustomqmDBTreeList::GetUniqueKeyValue(const Variant& increment, Variant& value) {
    value = Null;
    if (OnGetUniqueKeyValue) {
        OnGetUniqueKeyValue(this, value);
        return;
    }
    if (!optionsDB_.Contains(etoLoadAllRecords) || IsKeyFieldMissing() || GetCount() == 0) return;
    Variant largest = Null;
    for (TqmTreeListNode* node : AllNodes())
        if (VarCompare(NodeKey(node), largest) > 0) largest = NodeKey(node);
    try {
        if (IsNumericVarType(VarType(largest)))
            value = largest.AsDouble() + 1 + increment.AsDouble();
        else
            value = 0;
        // Integer keys are computed again in 64-bit arithmetic, because a double holds whole
        // numbers exactly only up to 2 to the power of 53.
        if (VarType(largest) == varInteger || VarType(largest) == varSmallint || VarType(largest) == varInt64)
            value = largest.AsInt64() + 1 + increment.AsInt64();
    } catch (const Exception&) {
        value = Null;
    }
}

// The focused node stands in only when nothing is selected. The result may hold both a node and
// its descendant; MoveNodes prunes that.
std::vector<TqmTreeListNode*> TCustomqmDBTreeList::DraggedNodes() const {
    std::vector<TqmTreeListNode*> nodes;
    for (int i = 0; i < GetSelectedCount(); ++i)
        if (TqmTreeListNode* node = GetSelectedNode(i)) nodes.push_back(node);
    if (nodes.empty() && GetFocusedNode()) nodes.push_back(GetFocusedNode());
    return nodes;
}

// Answers whether a drop at this point is allowed. Over a row, node is that row and attachMode is
// 2, which MoveNodes reads as "child of node".
bool TCustomqmDBTreeList::GetDropTarget(int x, int y, int& attachMode, TqmTreeListNode*& node) {
    node = nullptr;
    attachMode = 2;
    TqmTreeListHitInfo hit;
    CalcHitInfo(Point(x, y), hit);
    switch (hit.HitTest) {
    case htButton:
    case htIcon:
    case htStateIcon:
    case htIndent:
    case htCell:
    case htRow:
    case htPreview:
        node = hit.Node;
        break;
    default: {
        TqmTreeListDrawInfo info;
        CalcAreaRects(info);
        if (hit.Node || y < info.Nodes.Top || x < info.Nodes.Left || x > info.Nodes.Right) return false;
        // Below the rows: the dragged nodes become top-level nodes.
        attachMode = 0;
        // The first top-level node stands for the empty area, so an empty tree accepts no drop
        // there.
        node = GetItem(0);
        if (!node) return false;
        break;
    }
    }
    if (!node) return false;
    // A copy skips the CanMoveTo test: the originals stay where they are, so even a drop below a
    // dragged node makes no cycle.
    const bool copying = optionsBehavior_.Contains(etoAutoDragDropCopy) && GetKeyState(VK_CONTROL) < 0;
    if (copying) return true;
    const std::vector<TqmTreeListNode*> nodes = DraggedNodes();
    return !nodes.empty() && std::all_of(nodes.begin(), nodes.end(), [&](TqmTreeListNode* dragged) {
        return attachMode == 0 || dragged->CanMoveTo(node, attachMode);
    });
}

void TCustomqmDBTreeList::DragOver(TObject* source, int x, int y, TDragState state, bool& accept) {
    auto* dragObject = dynamic_cast<TDragControlObject*>(source);
    const bool own = source == this || (dragObject && dragObject->GetControl() == this);
    int mode = 0;
    TqmTreeListNode* target = nullptr;
    const bool answer = IsAutoDragDrop() && own && GetDropTarget(x, y, mode, target);
    TCustomqmDBTreeListControl::DragOver(source, x, y, state, accept);
    // Set after the inherited call so that the tree's own answer wins, unless an OnDragOver
    // handler exists, whose answer then stands.
    if (!OnDragOver) accept = answer;
}

void TCustomqmDBTreeList::DragDrop(TObject* source, int x, int y) {
    if (!IsAutoDragDrop()) {
        TCustomqmDBTreeListControl::DragDrop(source, x, y);
        return;
    }
    bool isCopy = optionsBehavior_.Contains(etoAutoDragDropCopy) && GetKeyState(VK_CONTROL) < 0;
    int mode = 0;
    TqmTreeListNode* target = nullptr;
    if (!GetDropTarget(x, y, mode, target)) return;
    std::vector<TqmTreeListNode*> nodes = DraggedNodes();
    bool done = false;
    if (OnMoveTo) OnMoveTo(this, target, mode, nodes, isCopy, done);
    if (done) return;
    // Below the rows the records take the root value itself.
    TqmTreeListHitInfo hit;
    CalcHitInfo(Point(x, y), hit);
    // For a drop below the rows, target is merely the first top-level node. Passing null instead
    // makes MoveNodes ask for the root value rather than take that node's parent key.
    MoveNodes(hit.Node ? target : nullptr, mode, nodes, isCopy);
}

void TCustomqmDBTreeList::MoveNodes(TqmTreeListNode* target, int attachMode,
                                    std::vector<TqmTreeListNode*> nodes, bool isCopy) {
    TDataSet* dataSet = GetDataSet();
    if (!dataSet || IsKeyFieldMissing() || nodes.empty()) return;
    Variant parentValue;
    if (!target) {
        if (!RootForParentField(parentValue)) return;
    } else if (attachMode == 2 || attachMode == 3) {
        parentValue = NodeKey(target);
    } else {
        parentValue = TreeNode(target)->ParentKey;
    }
    std::vector<Variant> keys;
    // Descendants of a dragged node are dropped from the list: they follow it through their own
    // parent links, and re-parenting them too would flatten the branch.
    for (TqmTreeListNode* node : PruneDescendants(nodes))
        keys.push_back(NodeKey(node));
    if (!isCopy) {
        TDataSetControlsDisabled disabled(dataSet);
        for (const Variant& key : keys)
            if (dataSet->Locate(GetKeyField(), key, {})) {
                dataSet->Edit();
                parentField_->SetAsVariant(parentValue);
                dataSet->Post();
            }
        return;
    }
    // Copied fields: data fields that can change, lookups by their key field, never the keys.
    std::vector<TField*> fields;
    for (int i = 0; i < dataSet->GetFieldCount(); ++i) {
        TField* field = dataSet->GetFields()->GetFields(i);
        // A lookup field is replaced by the field that holds its key. That field usually also
        // turns up by itself, hence the test for duplicates below.
        if (field->GetLookup()) field = dataSet->FindField(field->GetKeyFields());
        if (!field || field == GetKeyFieldBinding() || field == parentField_ ||
            field->GetFieldKind() != fkData || !field->GetCanModify() ||
            std::find(fields.begin(), fields.end(), field) != fields.end())
            continue;
        fields.push_back(field);
    }
    if (fields.empty()) return;
    TField* key = GetKeyFieldBinding();
    const bool autoKey = optionsDB_.Contains(etoAutoCalcKeyValue);
    if (autoKey) {
        // A copy needs new keys: refused before anything is inserted when none can be made.
        Variant first;
        GetUniqueKeyValue(0, first);
        if (VarIsNull(first) || !IsNumericVarType(VarType(first)) || key->GetDataType() == ftString)
            throw EDatabaseError("Cannot copy the records: no new key value for field '" + GetKeyField() +
                                 "'");
    }
    TDataSetControlsDisabled disabled(dataSet);
    // Everything is read before the first insert. Otherwise copies dropped inside the branch being
    // copied would be found as its children and copied again.
    std::vector<TRecordSnapshot> snapshots;
    std::set<Variant> seen;
    std::function<void(TRecordSnapshot&)> addChildren = [&](TRecordSnapshot& snapshot) {
        std::vector<TRecordSnapshot> children;
        if (dataSet->Locate(parentFieldName_, snapshot.Key, {}))
            for (; !dataSet->GetEof(); dataSet->Next())
                if (VarCompare(parentField_->GetAsVariant(), snapshot.Key) == 0 &&
                    seen.insert(key->GetAsVariant()).second) {
                    TRecordSnapshot child{key->GetAsVariant(), {}, {}};
                    for (TField* field : fields)
                        child.Values.push_back(field->GetAsVariant());
                    children.push_back(std::move(child));
                }
        // Recursion waits until the scan is over, because the searches for grandchildren move the
        // cursor the scan depends on.
        for (TRecordSnapshot& child : children)
            addChildren(child);
        snapshot.Children = std::move(children);
    };
    for (const Variant& top : keys) {
        // Skips a top record already copied as part of an earlier branch, or no longer in the
        // dataset.
        if (!seen.insert(top).second || !dataSet->Locate(GetKeyField(), top, {})) continue;
        TRecordSnapshot snapshot{top, {}, {}};
        for (TField* field : fields)
            snapshot.Values.push_back(field->GetAsVariant());
        addChildren(snapshot);
        snapshots.push_back(std::move(snapshot));
    }
    int counter = 0;
    // Inserts a record, then its children under the new key. Copying 7 with its child 8 to parent
    // 3, while 41 stays the largest key among the nodes, gives 42 under 3 and 43 under 42; the
    // rising counter keeps the two apart.
    std::function<void(const TRecordSnapshot&, const Variant&)> insert = [&](const TRecordSnapshot& snapshot,
                                                                             const Variant& parent) {
        dataSet->Insert();
        // A key the dataset already filled in during the insert is kept.
        if (autoKey && key->IsNull()) {
            Variant value;
            GetUniqueKeyValue(counter++, value);
            key->SetAsVariant(value);
        }
        parentField_->SetAsVariant(parent);
        // Values were read in the order of fields, so both share one index.
        for (size_t i = 0; i < fields.size(); ++i)
            fields[i]->SetAsVariant(snapshot.Values[i]);
        dataSet->Post();
        // The children take the key as it stands after the post (the dataset may give it there).
        const Variant newKey = key->GetAsVariant();
        // Without a key the children would have no parent to point to, so the branch ends here.
        if (VarIsNull(newKey)) return;
        for (const TRecordSnapshot& child : snapshot.Children)
            insert(child, newKey);
    };
    for (const TRecordSnapshot& snapshot : snapshots)
        insert(snapshot, parentValue);
}
