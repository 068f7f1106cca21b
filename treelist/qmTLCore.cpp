// The tree-list control core: construction values, option sets, the update bracket, the root
// list and the display list with its address-sorted index maps, deletion bookkeeping, focus
// and the node notifications. The display list is kept right under every change: patched in
// place for a single displayed node, rebuilt otherwise, and never trusted while marked stale.
#include "platform/forms/Resources.h"
#include "platform/forms/WinApi.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/ImgList.h"
#include "treelist/DrawUtils.h"
#include "treelist/TreeListRoutines.h"
#include "treelist/qmTL.h"

#include <algorithm>

// The display list (display order) and, sorted by node address, each displayed node with its
// display position.
struct TCustomqmTreeList::TDisplayMaps {
    // The index in this list is the display position, counted from 0.
    std::vector<TqmTreeListNode*> List;
    // Holds the same nodes as List, and second is the node's index there. Whoever changes one must
    // change the other, or MapPosition answers with wrong rows.
    std::vector<std::pair<const TqmTreeListNode*, int>> ByAddress;

    auto Find(const TqmTreeListNode* node) {
        auto found =
            std::lower_bound(ByAddress.begin(), ByAddress.end(), node, [](const auto& entry, auto* key) {
                // std::less orders unrelated pointers consistently, which the plain < operator
                // does not promise. The sort in RefreshNodeList and the insertion in
                // DisplayedNodeAdded must use the same order.
                return std::less<const TqmTreeListNode*>()(entry.first, key);
            });
        // lower_bound gives the first entry not below the key, which may be another node, so the
        // address is compared before the entry counts as found.
        return found != ByAddress.end() && found->first == node ? found : ByAddress.end();
    }
};

TCustomqmTreeList::TCustomqmTreeList(TComponent* owner)
    : TCustomqmContainer(owner),
      maps_(std::make_unique<TDisplayMaps>()), options_{tloColumnSizing, tloColumnMoving, tloEditing,
                                                        tloTabThrough, tloRowSelect},
      optionsEx_{tlxUseBitmap,  tlxBandHeaderWidth, tlxAutoCalcPreviewLines, tlxBandSizing, tlxBandMoving,
                 tlxDragScroll, tlxDragExpand},
      arrowsColor_(clLime), bandColor_(clBtnFace), fixedBandLineColor_(clWindowFrame),
      rowFooterColor_(cl3DLight), rowFooterTextColor_(clWindowText), gridLineColor_(clNone),
      groupNodeColor_(clBtnFace), groupNodeTextColor_(clNone), headerColor_(clBtnFace),
      hideSelectionColor_(clBtnFace), hideSelectionTextColor_(clBtnText), highlightColor_(clHighlight),
      highlightTextColor_(clHighlightText), treeLineColor_(clGrayText), autoSearchColor_(clNone),
      autoSearchTextColor_(clNone), bandFont_(std::make_unique<TFont>()),
      headerFont_(std::make_unique<TFont>()), previewFont_(std::make_unique<TFont>()),
      imagesLink_(std::make_unique<TChangeLink>()), stateImagesLink_(std::make_unique<TChangeLink>()),
      measure_(std::make_unique<TBitmap>()) {
    SetControlStyle({csCaptureMouse, csOpaque, csDoubleClicks, csDisplayDragImage});
    SetBounds(GetLeft(), GetTop(), 250, 150);
    SetColor(clWindow);
    SetParentColor(false);
    SetTabStop(true);
    // Coloured before the handlers below are attached, so this change does not run FontsChanged
    // during construction.
    previewFont_->SetColor(clBlue);
    for (TFont* font : {bandFont_.get(), headerFont_.get(), previewFont_.get()})
        font->OnChange = [this](TObject*) { FontsChanged(); };
    imagesLink_->OnChange = [this](TObject* sender) { ImagesChanged(sender); };
    stateImagesLink_->OnChange = [this](TObject* sender) { ImagesChanged(sender); };
    measure_->SetSize(1, 1);
    LoadGridResources();
    CreateCheckerBrush();
    DrawExpandButtonBitmaps();
    LoadModuleCursors();
    CalcLayout();
}

TCustomqmTreeList::~TCustomqmTreeList() {
    // BeforeDestruction has normally emptied the tree already, so this only frees roots that are
    // still there.
    if (!roots_.empty()) ClearNodes();
    FreeModuleCursors();
    ReleaseBrushes();
    ReleaseCheckerBrush();
    FreeGridResources();
}

void TCustomqmTreeList::BeforeDestruction() {
    TCustomqmContainer::BeforeDestruction();
    CancelMode();
    EndPan();
    DetachBeforeDestroy();
    ClearViewInfo();
    // The display list goes before the nodes do. With ByAddress empty, MapsInUse answers false and
    // no lookup can return a pointer to a freed node.
    maps_->List.clear();
    maps_->ByAddress.clear();
    if (customizingForm_) FreeAndNil(customizingForm_);
    ClearNodes();
}

void TCustomqmTreeList::DetachBeforeDestroy() {
    editorColumn_ = -1;
    editorNode_ = nullptr;
    KillShowEditorTimer();
}

// --- Properties -----------------------------------------------------------------------------

void TCustomqmTreeList::SetColorProperty(TColor& field, TColor value) {
    if (field == value) return;
    field = value;
    Invalidate();
}

// The layout argument chooses between a full layout and a mere repaint. An unchanged value costs
// neither.
void TCustomqmTreeList::SetFlagProperty(bool& field, bool value, bool layout) {
    if (field == value) return;
    field = value;
    if (layout)
        LayoutChanged();
    else
        Invalidate();
}

void TCustomqmTreeList::FontsChanged() {
    // A font changed on its own detaches the control from its parent's font. Loading is exempt,
    // and so is FontChanged, whose own copying would otherwise switch the parent font off.
    if (!GetComponentState().Contains(csLoading) && !applyingParentFont_) SetParentFont(false);
    LayoutChanged();
}

// The parent's font reaches the band and header fonts, and the preview font keeps its blue.
void TCustomqmTreeList::FontChanged() {
    if (GetParentFont()) {
        TRestore<bool> applying(applyingParentFont_, true);
        // Each Assign below fires the font's OnChange and so asks for a layout. Under the bracket
        // these requests are dropped, and one layout follows at the end.
        TqmTreeListUpdate update(this);
        bandFont_->Assign(GetFont());
        headerFont_->Assign(GetFont());
        previewFont_->Assign(GetFont());
        // Assign also copied the colour, so the blue has to be set again after it.
        previewFont_->SetColor(clBlue);
    }
    TCustomqmContainer::FontChanged();
    LayoutChanged();
}

void TCustomqmTreeList::SetBandFont(TFont* value) {
    bandFont_->Assign(value);
}

void TCustomqmTreeList::SetHeaderFont(TFont* value) {
    headerFont_->Assign(value);
}

void TCustomqmTreeList::SetPreviewFont(TFont* value) {
    previewFont_->Assign(value);
}

void TCustomqmTreeList::ColorChanged() {
    TCustomqmContainer::ColorChanged();
    LayoutChanged();
}

void TCustomqmTreeList::ImagesChanged(TObject*) {
    if (HandleAllocated()) LayoutChanged();
}

void TCustomqmTreeList::SetImages(TCustomImageList* value) {
    if (images_ == value) return;
    TqmTreeListUpdate update(this);
    // The link must leave the old list before the pointer is replaced, or changes to a list no
    // longer used would still reach ImagesChanged.
    if (images_) images_->UnRegisterChanges(imagesLink_.get());
    images_ = value;
    if (images_) {
        images_->RegisterChanges(imagesLink_.get());
        // Asks the list to report its own destruction, which arrives in Notification as opRemove
        // and clears the pointer.
        images_->FreeNotification(this);
    }
}

void TCustomqmTreeList::SetStateImages(TCustomImageList* value) {
    if (stateImages_ == value) return;
    TqmTreeListUpdate update(this);
    if (stateImages_) stateImages_->UnRegisterChanges(stateImagesLink_.get());
    stateImages_ = value;
    if (stateImages_) {
        stateImages_->RegisterChanges(stateImagesLink_.get());
        stateImages_->FreeNotification(this);
    }
}

void TCustomqmTreeList::Notification(TComponent* component, TOperation operation) {
    TCustomqmContainer::Notification(component, operation);
    if (operation != opRemove) return;
    // Going through the setter also unregisters the change link from the list being removed. If
    // one list serves both properties, both tests match and both are cleared.
    if (component == images_) SetImages(nullptr);
    if (component == stateImages_) SetStateImages(nullptr);
}

void TCustomqmTreeList::SetBorderStyle(TFormBorderStyle value) {
    if (borderStyle_ == value) return;
    borderStyle_ = value;
    // The border belongs to the window's creation style, so an existing window has to be made
    // again. Without a handle the new value is simply there when the window is created.
    if (HandleAllocated()) RecreateWnd();
}

void TCustomqmTreeList::SetScrollBars(TScrollStyle value) {
    if (scrollBars_ == value) return;
    scrollBars_ = value;
    if (HandleAllocated()) RecreateWnd();
    LayoutChanged();
}

void TCustomqmTreeList::SetLookAndFeel(TqmLookAndFeel value) {
    if (lookAndFeel_ == value) return;
    CancelMode();
    lookAndFeel_ = value;
    if (HandleAllocated()) RecreateWnd();
    LayoutChanged();
    UpdateCustomizingLookAndFeel();
}

void TCustomqmTreeList::SetFixedBandLineWidth(int value) {
    SetLayoutProperty(fixedBandLineWidth_, std::max(value, 1));
}

void TCustomqmTreeList::SetIndentDesc(int value) {
    // Clamped before the comparison, so that -5 on a field already holding 0 counts as no change
    // and repaints nothing.
    value = std::max(value, 0);
    if (indentDesc_ == value) return;
    indentDesc_ = value;
    Invalidate();
}

void TCustomqmTreeList::SetMaxRowLineCount(int value) {
    // -1 is the lowest value kept: -7 is stored as -1, while 0 and above pass unchanged.
    SetLayoutProperty(maxRowLineCount_, std::max(value, -1));
}

void TCustomqmTreeList::SetPreviewLines(int value) {
    SetLayoutProperty(previewLines_, std::max(value, -1));
}

int TCustomqmTreeList::GetRowSeparatorLineWidth() const {
    return std::max(rowSeparatorLineWidth_, 1);
}

void TCustomqmTreeList::SetRowSeparatorLineWidth(int value) {
    SetLayoutProperty(rowSeparatorLineWidth_, std::max(value, 1));
}

void TCustomqmTreeList::SetTreeLineStyle(TqmTreeLineStyle value) {
    if (treeLineStyle_ == value) return;
    treeLineStyle_ = value;
    Invalidate();
}

void TCustomqmTreeList::SetShowNewItemRow(bool value) {
    if (showNewItemRow_ == value) return;
    // Must come before the flag is cleared: SetNewItemRowActive ignores calls once the row is not
    // visible, and newItemRowActive_ would stay set.
    if (!value) SetNewItemRowActive(false);
    showNewItemRow_ = value;
    LayoutChanged();
}

void TCustomqmTreeList::SetNewItemRowActive(bool active) {
    if (!IsNewItemRowVisible() || newItemRowActive_ == active) return;
    newItemRowActive_ = active;
    // The focused node's row and the new item row are both repainted, since the active state
    // passes from one to the other.
    RepaintNodeRow(focused_);
    TqmTreeListDrawInfo info;
    CalcAreaRects(info);
    InvalidateRect(info.NewItemRow);
}

void TCustomqmTreeList::SetOptions(TqmTreeListOptions value) {
    if (options_ == value) return;
    // Done before the bracket opens, because BeginUpdate forgets the editor's node and column.
    HideEditor();
    {
        TqmTreeListUpdate update(this);
        const TqmTreeListOptions old = options_;
        // Row selection and inverted selection exclude each other, and the one set last wins.
        // SetOptionsEx does the same the other way round.
        if (value.Contains(tloRowSelect)) optionsEx_ -= tlxInvertSelect;
        // Only the change from off to on drops the sorted columns; setting other options while
        // automatic sorting stays on keeps them.
        if (value.Contains(tloAutoSort) && !old.Contains(tloAutoSort)) ClearSortedColumns();
        // The widths on screen are taken while they are still shared out.
        if (old.Contains(tloAutoWidth) && !value.Contains(tloAutoWidth) &&
            optionsEx_.Contains(tlxKeepColumnWidth))
            FitFirstBand();
        options_ = value;
        if (!GetComponentState().Contains(csLoading)) {
            // The selection made under the old options is dropped and starts again from the
            // focused node alone. While loading, the selection is left as it is.
            ClearSelection();
            if (focused_) SetNodeSelected(focused_, true);
            // Without row selection a cell has the focus, so an unset column of -1 becomes 0.
            if (!IsRowSelect() && focusedColumn_ < 0) focusedColumn_ = 0;
        }
    }
}

void TCustomqmTreeList::SetOptionsEx(TqmTreeListOptionsEx value) {
    if (optionsEx_ == value) return;
    HideEditor();
    TqmTreeListUpdate update(this);
    const TqmTreeListOptionsEx old = optionsEx_;
    if (value.Contains(tlxInvertSelect)) options_ -= tloRowSelect;
    // The sorted columns are dropped when multi-sort goes off or when the Ansi option changes in
    // either direction. Switching multi-sort on keeps them.
    if ((old.Contains(tlxMultiSort) && !value.Contains(tlxMultiSort)) ||
        old.Contains(tlxAnsiSort) != value.Contains(tlxAnsiSort))
        ClearSortedColumns();
    optionsEx_ = value;
    // Runs after the assignment, so the row count is adjusted under the new options, and only when
    // the option has just been switched on.
    if (value.Contains(tlxAutoHeaderPanelHeight) && !old.Contains(tlxAutoHeaderPanelHeight))
        AdjustHeaderPanelRowCount();
    if (searching_ && !value.Contains(tlxAutoSearch)) EndSearch();
}

// With band-header widths and one visible band the first header keeps its on-screen width;
// otherwise band 0 does, with the group indent.
void TCustomqmTreeList::FitFirstBand() {
    if (GetVisibleBandCount() == 0) return;
    if (IsBandHeaderWidth() && GetVisibleBandCount() == 1 && GetVisibleHeaderCount() > 0) {
        const int header = GetHeaderAbsoluteIndex(0);
        SetHeaderWidth(header, GetHeaderDisplayWidth(header));
    } else {
        SetBandWidth(0, GetBandDisplayWidth(0) + GetGroupIndentWidth());
    }
}

bool TCustomqmTreeList::IsEnterThrough() const {
    return optionsEx_.Contains(tlxEnterThrough) && optionsEx_.Contains(tlxEnterShowEditor);
}

bool TCustomqmTreeList::IsMouseScroll() const {
    // Scrolling with the mouse is limited to the cases where cells are not edited: with row
    // selection, or with editing disabled.
    return optionsEx_.Contains(tlxMouseScroll) && (IsRowSelect() || !IsEditingEnabled());
}

bool TCustomqmTreeList::CanHeaderSizing(int header) const {
    return options_.Contains(tloColumnSizing) && IsHeaderSizable(header);
}

// --- Roots and the update bracket -----------------------------------------------------------

TqmTreeListNode* TCustomqmTreeList::GetItem(int index) const {
    // An index out of range gives null. The walks that start with GetItem(0) rely on this when the
    // tree is empty.
    if (index < 0 || index >= GetCount()) return nullptr;
    return roots_[index];
}

// From the back: nodes are added and asked about at the end most often (a load of many roots).
int TCustomqmTreeList::IndexOfRoot(const TqmTreeListNode* node) const {
    const auto found = std::find(roots_.rbegin(), roots_.rend(), node);
    // With five roots and a match at index 3, rend - found is 4, and taking 1 off gives 3.
    return found == roots_.rend() ? -1 : static_cast<int>(roots_.rend() - found) - 1;
}

TqmTreeListNode* TCustomqmTreeList::Add() {
    return Insert(nullptr);
}

TqmTreeListNode* TCustomqmTreeList::Insert(TqmTreeListNode* before) {
    // With no node to insert before, the index stays at the count and the new root goes last.
    int index = GetCount();
    if (before) {
        index = IndexOfRoot(before);
        // Checked before CreateNode, so a node that is not a root raises the error with nothing
        // created yet.
        if (index < 0) RaiseTreeListError(LoadStr(SInvalidqmTreeListOwner));
    }
    TqmTreeListNode* node = CreateNode();
    roots_.insert(roots_.begin() + index, node);
    // Called once the node is linked in, because NodeAdded asks for its siblings and its place in
    // the display.
    NodeAdded(node);
    return node;
}

void TCustomqmTreeList::ClearNodes() {
    const bool destroying = GetComponentState().Contains(csDestroying);
    // While the control is being destroyed the bracket gets null instead of the control, so no
    // layout is asked for at the end.
    TqmTreeListUpdate update(destroying ? nullptr : this);
    // While this is set, NodeDeleting leaves out its repairs of links, maps and references, and
    // FireDeletion does not deselect node by node.
    TRestore<bool> clearing(clearing_, true);
    // A root whose freeing fails leaves no list behind to free twice.
    struct TForgetRoots {
        TCustomqmTreeList* self;
        // Locals are destroyed in reverse order, so this runs before the update bracket closes:
        // the layout made there finds no roots, and maps marked stale instead of pointers to freed
        // nodes.
        ~TForgetRoots() {
            self->roots_.clear();
            self->InvalidateMaps();
        }
    } forget{this};
    ClearViewInfo();
    {
        TRestore<bool> clearingSelection(clearingSelection_, true);
        ClearSelection();
    }
    // Top, focus, anchor and the other references are cleared while the nodes still exist, so none
    // points at a freed node during the loop.
    ResetNodeReferences();
    // Freed from the back, so the list never shifts.
    while (!roots_.empty()) {
        TqmTreeListNode* root = roots_.back();
        // Taken off the list before it is freed, because with clearing_ set NodeDeleting returns
        // before Unlink and would not remove the root itself.
        roots_.pop_back();
        root->Free();
    }
}

void TCustomqmTreeList::BeginUpdate() {
    // Raised first, so that any layout request made by the steps below is already held back. Every
    // call needs one EndUpdate or UnlockUpdate.
    ++lockCount_;
    editorColumn_ = -1;
    editorNode_ = nullptr;
    if (state_ == tsEditing) state_ = tsNormal;
    HideEditorWindow(false);
    ClearViewInfo();
    BeginSelectionUpdate();
}

void TCustomqmTreeList::EndUpdate() {
    --lockCount_;
    // In a nested bracket the count is still above zero and this does nothing; only the outermost
    // EndUpdate gets a layout.
    LayoutChanged();
    // Comes after the layout, so a handler of the selection event sees the control already up to
    // date.
    EndSelectionUpdate();
}

void TCustomqmTreeList::UnlockUpdate() {
    // Closes a BeginUpdate without a layout: whatever changed in between is laid out only by a
    // later LayoutChanged.
    --lockCount_;
    EndSelectionUpdate();
}

void TCustomqmTreeList::LayoutChanged() {
    if (lockCount_ > 0) return;
    // The lock stays raised while the layout is calculated, so a LayoutChanged called from inside
    // returns at once instead of recursing.
    TRestore<int> lock(lockCount_, lockCount_ + 1);
    CalcLayout();
}

void TCustomqmTreeList::BeginSelectionUpdate() {
    // Only the outermost bracket notes the count, which EndSelectionUpdate compares at the end.
    if (selectionLock_++ == 0) selectionCountAtLock_ = GetSelectedCount();
}

void TCustomqmTreeList::EndSelectionUpdate() {
    if (--selectionLock_ > 0) return;
    // A surplus call would leave the counter at -1; it is put back to 0 so that the next bracket
    // counts properly.
    selectionLock_ = 0;
    // Only the counts are compared. Going from 1 selected node to 3 is reported, while replacing
    // one selected node by another is not.
    if (GetSelectedCount() != selectionCountAtLock_) DoSelectedCountChange();
}

// --- The display list -----------------------------------------------------------------------

bool TCustomqmTreeList::MapsInUse() const {
    // Maps that are empty count as not in use, and so do all maps during destruction. Callers then
    // walk the nodes themselves, which gives the same answers more slowly.
    return mapsValid_ && !maps_->ByAddress.empty() && !GetComponentState().Contains(csDestroying);
}

int TCustomqmTreeList::MapPosition(const TqmTreeListNode* node) const {
    const auto found = maps_->Find(node);
    // -1 means that the node is not displayed. The answer holds only while MapsInUse is true, so
    // callers test that first.
    return found == maps_->ByAddress.end() ? -1 : found->second;
}

TqmTreeListNode* TCustomqmTreeList::GetNextAfterSubtree(const TqmTreeListNode* node) const {
    // Takes the next sibling of the node or, failing that, of its nearest ancestor that has one.
    // The node's own children are passed over, and null means that nothing follows the subtree.
    for (; node; node = node->parent_) {
        if (TqmTreeListNode* next = node->GetNextSibling()) return next;
    }
    return nullptr;
}

TqmTreeListNode* TCustomqmTreeList::GetNextVisibleNode(const TqmTreeListNode* node) const {
    if (!node) return nullptr;
    if (MapsInUse()) {
        const int position = MapPosition(node);
        // A node hidden under a collapsed ancestor has no position and so no next node. The last
        // displayed node gets null from GetAbsoluteNode.
        return position < 0 ? nullptr : GetAbsoluteNode(position + 1);
    }
    if (node->expanded_ && node->GetCount() > 0) return node->GetFirstChild();
    return GetNextAfterSubtree(node);
}

TqmTreeListNode* TCustomqmTreeList::GetLastVisibleNode() const {
    if (roots_.empty()) return nullptr;
    return roots_.back()->GetLastVisibleDescendant();
}

void TCustomqmTreeList::RefreshNodeList() {
    std::vector<TqmTreeListNode*>& list = maps_->List;
    list.clear();
    // A stack of (children list, next index) keeps the walk linear for wide and deep trees.
    std::vector<std::pair<const std::vector<TqmTreeListNode*>*, std::size_t>> stack{{&roots_, 0}};
    while (!stack.empty()) {
        auto& [children, index] = stack.back();
        if (index >= children->size()) {
            stack.pop_back();
            continue;
        }
        // The index is advanced before anything is pushed: emplace_back may move the stack's
        // storage, after which children and index must not be used.
        TqmTreeListNode* node = (*children)[index++];
        list.push_back(node);
        // Pushing the children at once places them right after their parent and before its next
        // sibling. An expanded A with A1 and A2, followed by B, gives A, A1, A2, B.
        if (node->expanded_ && node->children_) stack.emplace_back(node->children_.get(), 0);
    }
    auto& byAddress = maps_->ByAddress;
    byAddress.clear();
    byAddress.reserve(list.size());
    for (std::size_t i = 0; i < list.size(); ++i)
        byAddress.emplace_back(list[i], static_cast<int>(i));
    std::sort(byAddress.begin(), byAddress.end(), [](const auto& a, const auto& b) {
        return std::less<const TqmTreeListNode*>()(a.first, b.first);
    });
    // Set only after both the list and the address map are complete, since lookups trust the two
    // together.
    mapsValid_ = true;
    if (IsRowAutoHeight()) ClearRowHeightCache();
}

void TCustomqmTreeList::DisplayedNodeAdded(TqmTreeListNode* node) {
    if (!MapsInUse()) {
        // Maps that are not in use cannot be patched, so they are marked stale for a later
        // rebuild.
        InvalidateMaps();
        return;
    }
    // A node under a collapsed ancestor does not appear in the list, so the maps are already
    // right.
    if (!node->GetIsVisible()) return;
    const TqmTreeListNode* next = GetNextAfterSubtree(node);
    // The new node takes the place of whatever follows it. In A, A1, B a new A2 under A finds B at
    // 2, takes position 2, and B moves on to 3. With nothing after it, it goes to the end.
    const int position = next ? MapPosition(next) : static_cast<int>(maps_->List.size());
    // The later entries move up before the new one is inserted, or the new entry would be shifted
    // along with them.
    for (auto& entry : maps_->ByAddress)
        if (entry.second >= position) ++entry.second;
    auto& byAddress = maps_->ByAddress;
    const auto place =
        std::lower_bound(byAddress.begin(), byAddress.end(), node, [](const auto& entry, auto* key) {
            return std::less<const TqmTreeListNode*>()(entry.first, key);
        });
    // Inserted at its place by address, because Find searches by halves and would miss entries in
    // an unsorted map.
    byAddress.insert(place, {node, position});
    maps_->List.insert(maps_->List.begin() + position, node);
    if (IsRowAutoHeight()) ClearRowHeightCache();
}

// Takes a displayed node and its displayed descendants (one run of the display list) out of
// the list and the maps, before any of them is freed.
void TCustomqmTreeList::DisplayedSubtreeRemoved(TqmTreeListNode* node) {
    if (!MapsInUse()) {
        InvalidateMaps();
        return;
    }
    const int first = MapPosition(node);
    if (first < 0) return;
    const TqmTreeListNode* next = GetNextAfterSubtree(node);
    // This needs the node still linked to its parent and siblings, which is why NodeDeleting calls
    // in before Unlink.
    const int end = next ? MapPosition(next) : static_cast<int>(maps_->List.size());
    // In A, A1, A2, B, removing A gives first 0, end 3 and removed 3, so B moves from 3 to 0.
    const int removed = end - first;
    maps_->List.erase(maps_->List.begin() + first, maps_->List.begin() + end);
    auto& byAddress = maps_->ByAddress;
    // The removed entries must go before the others are renumbered: in the example above B ends at
    // 0, inside the removed range, and would be erased too.
    std::erase_if(byAddress, [&](const auto& entry) { return entry.second >= first && entry.second < end; });
    for (auto& entry : byAddress)
        if (entry.second >= end) entry.second -= removed;
}

int TCustomqmTreeList::GetAbsoluteCount() const {
    if (MapsInUse()) return static_cast<int>(maps_->List.size());
    int count = 0;
    // Without the maps the displayed nodes are counted one by one, so the cost grows with their
    // number.
    for (TqmTreeListNode* node = GetItem(0); node; node = GetNextVisibleNode(node))
        ++count;
    return count;
}

int TCustomqmTreeList::GetAbsoluteIndex(const TqmTreeListNode* node) const {
    if (!node || roots_.empty()) return -1;
    if (MapsInUse()) return MapPosition(node);
    // A hidden node would never be met by the walk below, so it is answered without walking the
    // whole tree.
    if (!node->GetIsVisible()) return -1;
    int index = 0;
    for (TqmTreeListNode* walk = GetItem(0); walk; walk = GetNextVisibleNode(walk), ++index)
        if (walk == node) return index;
    return -1;
}

TqmTreeListNode* TCustomqmTreeList::GetAbsoluteNode(int index) const {
    if (index < 0) return nullptr;
    if (MapsInUse()) return index < static_cast<int>(maps_->List.size()) ? maps_->List[index] : nullptr;
    TqmTreeListNode* node = GetItem(0);
    // Running past the last displayed node leaves null, the same answer the maps give for an index
    // too high.
    for (; node && index > 0; --index)
        node = GetNextVisibleNode(node);
    return node;
}

bool TCustomqmTreeList::IsFirstNode(const TqmTreeListNode* node) const {
    return node && node == GetItem(0);
}

bool TCustomqmTreeList::IsLastNode(const TqmTreeListNode* node) const {
    return node && node == GetLastVisibleNode();
}

void TCustomqmTreeList::MakeNodeVisible(TqmTreeListNode* node) {
    if (!node) return;
    std::vector<TqmTreeListNode*> collapsed;
    // Ancestors are collected from the nearest outwards and expanded in reverse, outermost first,
    // all within one bracket.
    for (TqmTreeListNode* ancestor = node->parent_; ancestor; ancestor = ancestor->parent_)
        if (!ancestor->expanded_) collapsed.push_back(ancestor);
    if (!collapsed.empty()) {
        TqmTreeListUpdate update(this);
        for (auto it = collapsed.rbegin(); it != collapsed.rend(); ++it)
            (*it)->SetExpanded(true);
    }
    const int top = GetTopIndex();
    // Looked up only after the expansion, which shifts positions. A node that is still hidden has
    // none, and then nothing scrolls.
    const int position = GetAbsoluteIndex(node);
    if (position < 0) return;
    // The page is the rows shown entirely: a partly shown last row scrolls into full view.
    if (collapsed.empty() && top <= position && position < top + pageRowCount_) return;
    if (position < top)
        SetTopIndex(position);
    else
        SetTopIndex(GetTopIndexForLast(position));
}

// --- Nodes added and deleted ----------------------------------------------------------------

void TCustomqmTreeList::NodeAdded(TqmTreeListNode* node) {
    editorColumn_ = -1;
    editorNode_ = nullptr;
    // The first node becomes the top, and the focus follows it when nothing has the focus yet.
    // OnChangeNode is not fired for this.
    if (!top_) SetTopVisibleNode(node);
    if (!focused_) focused_ = top_;
    // The previous last sibling loses its group footers: measure its chain of last rows again.
    if (node->IsLast())
        for (TqmTreeListNode* previous = node->GetPrevSibling(); previous;
             previous = previous->GetLastChild())
            previous->CachedRowHeight = 0;
    if (IsLocked()) {
        // Inside a bracket the maps are only marked stale. Patching shifts entries for every node,
        // so adding many nodes would cost far more than one rebuild.
        InvalidateMaps();
        return;
    }
    if (GetComponentState().Contains(csLoading) || GetComponentState().Contains(csDestroying)) return;
    DisplayedNodeAdded(node);
    // The repaint starts at the parent's row, as a first child changes how the parent itself is
    // drawn; a root starts at its own row.
    InvalidateNode(node->parent_ ? node->parent_ : node, true);
}

void TCustomqmTreeList::FireDeletion(TqmTreeListNode* node) {
    if (OnDeletion) OnDeletion(this, node);
    // A node being deleted must leave the selection. ClearNodes has already cleared the whole
    // selection, so there it is skipped.
    if (!clearing_ && IsNodeSelected(node)) SetNodeSelected(node, false);
}

// Called by a node's destructor. Descendants are freed first, deepest first and without any
// bookkeeping of their own (one deletion repaints and moves the references once).
void TCustomqmTreeList::NodeDeleting(TqmTreeListNode* node) {
    // A node whose parent is going too only reports its deletion; the call for the topmost deleted
    // node repairs links, maps and references for the whole subtree.
    if (node->parent_ && node->parent_->deleting_) {
        FireDeletion(node);
        return;
    }
    TqmTreeListNode* previous = nullptr;
    TqmTreeListNode* next = nullptr;
    bool wasVisible = false;
    bool wasLast = false;
    bool referencedInside[3] = {};
    if (!clearing_) {
        // These answers come from the node's links, so they are collected before the descendants
        // are freed and before Unlink.
        previous = node->GetPrevSiblingOrParent();
        next = GetNextAfterSubtree(node);
        wasVisible = node->GetIsVisible();
        wasLast = node->IsLast();
        // HasAsParent follows the links of the referenced node, which may lie in the subtree, so
        // it must be asked while that subtree still exists.
        TqmTreeListNode* references[3] = {top_, focused_, anchor_};
        for (int i = 0; i < 3; ++i)
            referencedInside[i] =
                references[i] && (references[i] == node || references[i]->HasAsParent(node));
        if (wasVisible)
            DisplayedSubtreeRemoved(node);
        else if (lockCount_ > 0)
            InvalidateMaps();
    }
    // Every descendant, parents before children, then freed children before parents.
    std::vector<TqmTreeListNode*> subtree;
    std::vector<TqmTreeListNode*> pending;
    node->AddChildrenToList(pending);
    while (!pending.empty()) {
        TqmTreeListNode* child = pending.back();
        pending.pop_back();
        // Marked before anything is freed, so that each descendant finds its parent being deleted
        // and takes the short way out above.
        child->deleting_ = true;
        subtree.push_back(child);
        child->AddChildrenToList(pending);
    }
    // The list runs parents first, so going backwards frees children first: for child C with its
    // own child D it holds C, D, and D goes before C. Each children list is dropped before Free
    // because the nodes in it are already gone.
    for (auto it = subtree.rbegin(); it != subtree.rend(); ++it) {
        (*it)->children_.reset();
        (*it)->Free();
    }
    node->children_.reset();
    if (clearing_) {
        FireDeletion(node);
        return;
    }
    TqmTreeListNode* oldParent = node->parent_;
    node->Unlink();
    // Told after Unlink, so the old parent already counts its children without this node.
    if (oldParent) oldParent->ChildLeft();
    TqmTreeListNode** references[3] = {&top_, &focused_, &anchor_};
    // References into the subtree move to the previous sibling or parent, and for the first root
    // to the node after the subtree. They are written directly, so top_ moves without firing
    // OnChangeTopVisibleNode.
    for (int i = 0; i < 3; ++i)
        if (referencedInside[i]) *references[i] = previous ? previous : next;
    DoDeletion(node, previous, wasVisible, wasLast, next);
}

void TCustomqmTreeList::DoDeletion(TqmTreeListNode* node, TqmTreeListNode* previous, bool wasVisible,
                                   bool wasLast, TqmTreeListNode* next) {
    // The node is already unlinked when the handler runs, but it still exists and can be read.
    FireDeletion(node);
    for (TqmTreeListNode** reference : {&dragNode_, &previousFocused_, &expandCandidate_})
        if (*reference == node || (*reference && (*reference)->IsBeingDeleted())) *reference = nullptr;
    // After the last root no node is left to focus or repaint, so every reference is cleared and
    // the whole control is repainted.
    if (roots_.empty()) {
        ResetNodeReferences();
        if (!IsLocked() && !GetComponentState().Contains(csDestroying)) {
            UpdateScrollBars();
            Invalidate();
        }
        return;
    }
    if (editorNode_ == node || (editorNode_ && editorNode_->IsBeingDeleted())) {
        editorColumn_ = -1;
        editorNode_ = nullptr;
        HideEditor();
    }
    // Deleting a hidden node changes no displayed row, and inside a bracket the layout at its end
    // does the repainting.
    if (!wasVisible || IsLocked() || GetComponentState().Contains(csDestroying)) return;
    TqmTreeListNode* repaint = focused_ ? focused_ : top_;
    if (!repaint) repaint = previous ? previous : next;
    InvalidateNode(repaint, true);
}

void TCustomqmTreeList::ResetNodeReferences() {
    SetTopVisibleNode(nullptr);
    focused_ = nullptr;
    editorColumn_ = -1;
    editorNode_ = nullptr;
    anchor_ = nullptr;
    rangeStarted_ = false;
    previousFocused_ = nullptr;
    dragNode_ = nullptr;
    expandCandidate_ = nullptr;
}

void TCustomqmTreeList::ResetTopNode() {
    // The focus is set before the top node, so that a handler of OnChangeTopVisibleNode already
    // sees the new focus. OnChangeNode is not fired.
    focused_ = GetItem(0);
    SetTopVisibleNode(GetItem(0));
}

// --- Notifications --------------------------------------------------------------------------

void TCustomqmTreeList::DoCollapsed(TqmTreeListNode* node) {
    if (OnCollapsed) OnCollapsed(this, node);
}

void TCustomqmTreeList::DoExpanded(TqmTreeListNode* node) {
    if (OnExpanded) OnExpanded(this, node);
}

void TCustomqmTreeList::DoCollapsing(TqmTreeListNode* node, bool& allow) {
    // The handler refuses by clearing allow. Without a handler the caller's value stays as it was
    // passed in; expanding and editing work the same way.
    if (OnCollapsing) OnCollapsing(this, node, allow);
}

void TCustomqmTreeList::DoExpanding(TqmTreeListNode* node, bool& allow) {
    if (OnExpanding) OnExpanding(this, node, allow);
}

void TCustomqmTreeList::DoEdited(TqmTreeListNode* node) {
    if (OnEdited) OnEdited(this, node);
}

void TCustomqmTreeList::DoEditing(TqmTreeListNode* node, bool& allow) {
    if (OnEditing) OnEditing(this, node, allow);
}

void TCustomqmTreeList::DoChangeNode(TqmTreeListNode* oldNode, TqmTreeListNode* node) {
    if (OnChangeNode) OnChangeNode(this, oldNode, node);
}

void TCustomqmTreeList::DoChangeColumn(TqmTreeListNode* node, int column) {
    if (OnChangeColumn) OnChangeColumn(this, node, column);
}

void TCustomqmTreeList::DoChangeLeftCoord() {
    if (OnChangeLeftCoord) OnChangeLeftCoord(this);
}

void TCustomqmTreeList::SetTopVisibleNode(TqmTreeListNode* node) {
    top_ = node;
    // Fires on every call, even when the node is the same as before.
    if (OnChangeTopVisibleNode) OnChangeTopVisibleNode(this);
}

bool TCustomqmTreeList::FocusCollapsingNode(TqmTreeListNode* node) {
    // Moves the focus onto the collapsing node without scrolling, so it does not stay on a
    // descendant about to be hidden.
    SetFocusedNodeColumn(node, GetFocusedColumn(), false);
    return true;
}

void TCustomqmTreeList::ClearViewInfo() {
    if (clearing_) return;
    focusedAbsoluteHeader_ = -1;
    ClearRowHeightCache();
}

void TCustomqmTreeList::ClearRowHeightCache() {
    if (clearing_ || GetComponentState().Contains(csDestroying)) return;
    // Moving the stamp on touches no node, while resetting each CachedRowHeight would mean a walk
    // over the whole tree.
    ++rowHeightStamp_;
}

// --- Focus ----------------------------------------------------------------------------------

int TCustomqmTreeList::GetFocusedColumn() const {
    // The stored column may be -1 or lie beyond the visible headers, and with row selection it has
    // no meaning; in these cases callers get 0 and the field is left alone.
    if (IsRowSelect() || focusedColumn_ < 0 || focusedColumn_ >= GetVisibleHeaderCount()) return 0;
    return focusedColumn_;
}

void TCustomqmTreeList::SetFocusedColumn(int column) {
    if (column == GetFocusedColumn() || column < 0 || column >= GetVisibleHeaderCount()) return;
    SetFocusedNodeColumn(focused_, column, true);
}

int TCustomqmTreeList::GetFocusedAbsoluteIndex() {
    // Worked out on first use and then kept. ClearViewInfo and SetFocusedNodeColumn put it back to
    // -1, which means unknown.
    if (focusedAbsoluteHeader_ < 0) focusedAbsoluteHeader_ = GetHeaderAbsoluteIndex(GetFocusedColumn());
    return focusedAbsoluteHeader_;
}

void TCustomqmTreeList::SetFocusedNodeColumn(TqmTreeListNode* node, int column, bool makeVisible) {
    if (!node) return;
    // The editor belongs to the old cell, so it is closed while focused_ and focusedColumn_ still
    // name that cell.
    HideEditor();
    focusedAbsoluteHeader_ = -1;
    TqmTreeListNode* oldNode = focused_;
    const int oldColumn = focusedColumn_;
    bool nodeChanged = false;
    bool columnChanged = false;
    struct TEpilogue {
        TCustomqmTreeList* self;
        bool makeVisible;
        TqmTreeListNode* oldNode;
        // The two flags are references, so the destructor sees the values set later in the method.
        bool& nodeChanged;
        bool& columnChanged;
        // Runs on every way out, the early return for a locked control included. Scrolling and
        // ending the search come first, so the event handlers find the move finished.
        ~TEpilogue() {
            if (makeVisible && self->focused_) self->MakeNodeVisible(self->focused_);
            // A search that moves the focus itself raises searchNesting_ and so survives the
            // change of node. A change of column always ends it.
            if ((nodeChanged && self->searchNesting_ == 0) || columnChanged) self->EndSearch();
            if (nodeChanged) self->DoChangeNode(oldNode, self->focused_);
            if (columnChanged) self->DoChangeColumn(self->focused_, self->focusedColumn_);
        }
    } epilogue{this, makeVisible, oldNode, nodeChanged, columnChanged};
    if (IsLocked()) {
        // Under a lock the new focus is only recorded, without repainting, yet the events still
        // fire when the method ends.
        nodeChanged = node != oldNode;
        columnChanged = !IsRowSelect() && column != oldColumn;
        focused_ = node;
        if (!IsRowSelect()) focusedColumn_ = column;
        return;
    }
    if (node != oldNode) {
        if (!IsRowSelect() && column != oldColumn) {
            focusedColumn_ = column;
            columnChanged = true;
            MakeColumnVisible(GetHeaderAbsoluteIndex(column));
        }
        // Repainting only marks the row's rectangle as invalid, and the drawing comes later with
        // the new focus. Both the row losing the focus and the row gaining it have to be marked.
        RepaintNodeRow(oldNode);
        focused_ = node;
        nodeChanged = true;
        RepaintNodeRow(node);
        // Focusing another node leaves the new item row.
        SetNewItemRowActive(false);
    } else if (!IsRowSelect() && column != oldColumn) {
        MakeColumnVisible(GetHeaderAbsoluteIndex(column));
        RepaintNodeRow(node);
        focusedColumn_ = column;
        columnChanged = true;
        RepaintNodeRow(node);
        // The new item row is repainted too when only the column changes, since it belongs to the
        // same columns as the node rows.
        if (IsNewItemRowVisible()) {
            TqmTreeListDrawInfo info;
            CalcAreaRects(info);
            InvalidateRect(info.NewItemRow);
        }
    }
}

void TCustomqmTreeList::SetFocusedNodeAbsoluteIndex(int index) {
    if (roots_.empty()) return;
    const int focusedPosition = GetAbsoluteIndex(focused_);
    if (index == focusedPosition) return;
    // The roots are not empty here, so the upper bound is at least 0. In a list of 20, index 100
    // becomes 19, hence the second comparison with the focused position.
    index = std::clamp(index, 0, GetAbsoluteCount() - 1);
    if (index == focusedPosition) return;
    SetFocusedNodeColumn(GetAbsoluteNode(index), focusedColumn_, true);
}

void TCustomqmTreeList::RepaintNodeRow(TqmTreeListNode* node) {
    if (!node || IsLocked() || !HandleAllocated()) return;
    const TRect rect = GetNodeRect(node);
    // A negative Left means that the node has no rectangle on screen, so there is nothing to
    // repaint.
    if (rect.Left >= 0) InvalidateRect(rect);
}

void TCustomqmTreeList::InvalidateNode(TqmTreeListNode* node, bool recalc) {
    if (!node || node->IsBeingDeleted() || IsLocked() || GetComponentState().Contains(csDestroying)) return;
    if (GetAbsoluteIndex(node) < 0) return;
    if (!recalc) {
        RepaintNodeRow(node);
        return;
    }
    // Cleared first, so that the scroll bars and the visible row count below work with a newly
    // measured height.
    node->CachedRowHeight = 0;
    UpdateScrollBars();
    CalcVisibleRowCount();
    if (!HandleAllocated()) return;
    TqmTreeListDrawInfo info;
    CalcAreaRects(info);
    TRect rect = GetNodeRect(node);
    TRect area = info.Nodes;
    // Rows below the node may have moved, so everything from its row to the bottom is repainted.
    // If the node is not on screen, the whole node area is.
    if (rect.Left >= 0) area.Top = rect.Top;
    // Widened to the client edge, so that whatever is drawn to the left of the node area is
    // repainted as well.
    area.Left = info.Client.Left;
    InvalidateRect(area);
}

void TCustomqmTreeList::InvalidateRect(const TRect& rect) {
    // The last argument leaves the background unerased, which avoids flicker. The leading :: calls
    // the Windows function instead of this method.
    if (HandleAllocated()) ::InvalidateRect(GetHandle(), &rect, false);
}

// --- Selection protocol ---------------------------------------------------------------------

bool TCustomqmTreeList::CanNodeSelected(TqmTreeListNode* node) {
    bool allow = true;
    if (OnCanNodeSelected) OnCanNodeSelected(this, node, allow);
    if (allow && !IsExtMultiSelect()) {
        // Without extended multi-selection, all selected nodes must share the parent of the first
        // one. With nothing selected yet, any parent will do.
        TqmTreeListNode* first = GetFirstSelectedNode();
        if (first && first->parent_ != node->parent_) allow = false;
    }
    return allow;
}

void TCustomqmTreeList::ClearSelection() {
    rangeStarted_ = false;
    DoSelectedCountChange();
}

int TCustomqmTreeList::CompareToSelectionAnchor(TqmTreeListNode* node) const {
    const int position = GetAbsoluteIndex(node);
    const int anchor = GetAbsoluteIndex(anchor_);
    // With the anchor at 5, a node at 3 gives -1 and one at 8 gives 1. A hidden node counts as
    // position -1 and so lies before any displayed anchor.
    return position < anchor ? -1 : position > anchor ? 1 : 0;
}

void TCustomqmTreeList::DoSelectedCountChange() {
    // Inside a selection bracket nothing is fired here. EndSelectionUpdate sets the lock to 0
    // before it calls, so its own report gets through.
    if (GetComponentState().Contains(csDestroying) || selectionLock_ > 0) return;
    if (OnSelectedCountChange) OnSelectedCountChange(this);
}

void TCustomqmTreeList::InvalidateSelection() {
    RepaintNodeRow(focused_);
    const int count = GetSelectedCount();
    // Beyond 10 nodes one repaint of the whole control replaces looking up and marking each row.
    if (count > 10) {
        Invalidate();
        return;
    }
    for (int i = 0; i < count; ++i)
        RepaintNodeRow(GetSelectedNode(i));
}

void TCustomqmTreeList::SetNodeSelected(TqmTreeListNode* node, bool selected) {
    // No selection is stored at this level: the call only passes on the count notification.
    DoSelectedCountChange();
}

void TCustomqmTreeList::SelectRange(TqmTreeListNode* from, TqmTreeListNode* to) {
    // The whole range counts as one change, so the count event fires at most once, when this batch
    // closes.
    TqmTreeListSelectionUpdate batch(this);
    int first = GetAbsoluteIndex(from);
    int last = GetAbsoluteIndex(to);
    // Both ends must be displayed, otherwise nothing is selected.
    if (first < 0 || last < 0) return;
    if (first > last) {
        // The walk only goes downwards, so the ends are put in display order. From 7 to 4 becomes
        // 4 to 7, and 4 nodes are selected.
        std::swap(first, last);
        std::swap(from, to);
    }
    // A failure inside the walk propagates once the batch is closed.
    TRestore<TqmTreeListNode*> reference(rangeReference_, from);
    TqmTreeListNode* node = from;
    for (int count = last - first + 1; node && count > 0; --count, node = GetNextVisibleNode(node))
        SetNodeSelected(node, true);
}

TqmTreeListNode* TCustomqmTreeList::GetFirstSelectedNode() const {
    return GetSelectedCount() > 0 ? GetSelectedNode(0) : rangeReference_;
}
