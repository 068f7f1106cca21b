// Tree-list nodes: navigation, expansion, moves and deletion. Every structural change is
// reported to the owner, which keeps its display list, focus, top row and selection right.
// Walks are iterative, so a chain of any depth neither recurses nor overflows the stack.
#include "platform/forms/Resources.h"
#include "treelist/TreeListRoutines.h"
#include "treelist/qmTL.h"

#include <algorithm>

// Links nodes into a tree through a parent pointer and an optional children list, while root nodes
// sit in the owner's roots_. Navigation reads those links and turns to the owner for the roots and
// the display order. A move runs Unlink, LinkInto and ChildLeft on the old parent, then the
// owner's refresh, in that order. Values, texts, images and multiple selection are asked of the
// owner, not stored by the methods here. The constructor raises an error for a null owner because
// the other methods use owner_ without testing it.
TqmTreeListNode::TqmTreeListNode(TCustomqmTreeList* owner) : owner_(owner) {
    if (!owner) RaiseTreeListError(LoadStr(SInvalidqmTreeListOwner));
}

TqmTreeListNode::~TqmTreeListNode() {
    // Set before the owner is told, so that while it reacts IsBeingDeleted is true for this node
    // and its direct children, and GetIsVisible is false for everything below it.
    deleting_ = true;
    owner_->NodeDeleting(this);
}

// An index outside the list gives nullptr, and callers lean on that: GetLastChild of a childless
// node asks for -1, and GetNextSibling of a last child asks for one past the end.
TqmTreeListNode* TqmTreeListNode::GetItem(int index) const {
    if (index < 0 || index >= GetCount()) return nullptr;
    return (*children_)[index];
}

TqmTreeListNode* TqmTreeListNode::GetFirstChild() const {
    return GetItem(0);
}

TqmTreeListNode* TqmTreeListNode::GetLastChild() const {
    return GetItem(GetCount() - 1);
}

int TqmTreeListNode::IndexOfChild(const TqmTreeListNode* node) const {
    if (!children_) return -1;
    // Searches from the back, which finds recently appended children quickly. The reverse distance
    // is turned into a forward index: the last of 5 children has a distance of 5 to rend, giving
    // 4.
    const auto found = std::find(children_->rbegin(), children_->rend(), node);
    return found == children_->rend() ? -1 : static_cast<int>(children_->rend() - found) - 1;
}

int TqmTreeListNode::GetIndex() const {
    return parent_ ? parent_->IndexOfChild(this) : owner_->IndexOfRoot(this);
}

TqmTreeListNode* TqmTreeListNode::GetNextSibling() const {
    const int index = GetIndex();
    return parent_ ? parent_->GetItem(index + 1) : owner_->GetItem(index + 1);
}

TqmTreeListNode* TqmTreeListNode::GetPrevSibling() const {
    const int index = GetIndex();
    if (index <= 0) return nullptr;
    return parent_ ? parent_->GetItem(index - 1) : owner_->GetItem(index - 1);
}

// Steps in document order whatever is expanded: the first child if there is one, otherwise
// whatever follows this node's subtree.
TqmTreeListNode* TqmTreeListNode::GetNext() const {
    if (GetCount() > 0) return GetFirstChild();
    return owner_->GetNextAfterSubtree(this);
}

TqmTreeListNode* TqmTreeListNode::GetPrev() const {
    TqmTreeListNode* previous = GetPrevSibling();
    if (!previous) return parent_;
    // The node just before this one is the deepest last descendant of the previous sibling, so the
    // walk goes down even through collapsed nodes.
    while (previous->GetCount() > 0)
        previous = previous->GetLastChild();
    return previous;
}

TqmTreeListNode* TqmTreeListNode::GetNextVisible() const {
    return owner_->GetNextVisibleNode(this);
}

TqmTreeListNode* TqmTreeListNode::GetLastVisibleDescendant() const {
    const TqmTreeListNode* node = this;
    while (node->expanded_ && node->GetCount() > 0)
        node = node->GetLastChild();
    return const_cast<TqmTreeListNode*>(node);
}

TqmTreeListNode* TqmTreeListNode::GetPriorVisible() const {
    // With maps in use the display position gives the answer directly; position 0, or a negative
    // one for a node without a row, has no predecessor. Otherwise the links are walked, entering
    // expanded nodes only.
    if (owner_->MapsInUse()) {
        const int position = owner_->MapPosition(this);
        return position <= 0 ? nullptr : owner_->GetAbsoluteNode(position - 1);
    }
    TqmTreeListNode* previous = GetPrevSibling();
    if (!previous) return parent_;
    return previous->GetLastVisibleDescendant();
}

TqmTreeListNode* TqmTreeListNode::GetPrevSiblingOrParent() const {
    TqmTreeListNode* previous = GetPrevSibling();
    return previous ? previous : parent_;
}

int TqmTreeListNode::GetLevel() const {
    int level = 0;
    for (const TqmTreeListNode* node = parent_; node; node = node->parent_)
        ++level;
    return level;
}

int TqmTreeListNode::GetAbsoluteIndex() const {
    return owner_->GetAbsoluteIndex(this);
}

// Tells whether every ancestor is expanded, not whether the node is scrolled into view. Its own
// expanded state plays no part, and a root node is visible.
bool TqmTreeListNode::GetIsVisible() const {
    for (const TqmTreeListNode* node = parent_; node; node = node->parent_)
        if (!node->expanded_ || node->deleting_) return false;
    return true;
}

// Not a search for the index: asked for every painted row of a long root list.
bool TqmTreeListNode::IsLast() const {
    const int count = parent_ ? parent_->GetCount() : owner_->GetCount();
    return count == 0 || (parent_ ? parent_->GetItem(count - 1) : owner_->GetItem(count - 1)) == this;
}

bool TqmTreeListNode::HasAsParent(const TqmTreeListNode* node) const {
    if (!node) return false;
    for (const TqmTreeListNode* ancestor = parent_; ancestor; ancestor = ancestor->parent_)
        if (ancestor == node) return true;
    return false;
}

bool TqmTreeListNode::IsBeingDeleted() const {
    return deleting_ || (parent_ && parent_->deleting_);
}

void TqmTreeListNode::SetExpanded(bool value) {
    if (!hasChildren_ || value == expanded_) return;
    bool allow = true;
    if (value)
        owner_->DoExpanding(this, allow);
    else
        owner_->DoCollapsing(this, allow);
    if (!allow) return;
    if (!value) {
        // The top row and the focus must leave the branch before expanded_ changes, as their nodes
        // are about to lose their rows. FocusCollapsingNode can still stop the collapse by
        // returning false.
        TqmTreeListNode* top = owner_->GetTopVisibleNode();
        if (top && top->HasAsParent(this)) owner_->SetTopVisibleNode(this);
        TqmTreeListNode* focused = owner_->GetFocusedNode();
        if (focused && focused->HasAsParent(this) && !owner_->FocusCollapsingNode(this)) return;
    }
    expanded_ = value;
    // While the owner is locked or being destroyed the maps are only marked stale; rebuilding the
    // rows for each node would be wasted work.
    if (owner_->IsLocked() || owner_->GetComponentState().Contains(csDestroying))
        owner_->InvalidateMaps();
    else
        owner_->RefreshNodeList();
    owner_->InvalidateNode(this, true);
    if (value)
        owner_->DoExpanded(this);
    else
        owner_->DoCollapsed(this);
}

void TqmTreeListNode::Expand(bool recursive) {
    if (!hasChildren_) return;
    TqmTreeListUpdate update(owner_->IsLocked() ? nullptr : owner_);
    std::vector<TqmTreeListNode*> pending{this};
    while (!pending.empty()) {
        TqmTreeListNode* node = pending.back();
        pending.pop_back();
        node->SetExpanded(true);
        if (!recursive) continue;
        // Children are read after SetExpanded, so those added during the expanding event are
        // included. They are pushed last to first because the stack pops from its end, which makes
        // the first child come next.
        for (int i = node->GetCount() - 1; i >= 0; --i)
            pending.push_back(node->GetItem(i));
    }
}

void TqmTreeListNode::SetHasChildren(bool value) {
    if (value == hasChildren_) return;
    // A node that still has children keeps its flag even when false is asked for; true may be set
    // without children, for a node to be filled on expanding.
    hasChildren_ = value || GetCount() > 0;
    owner_->InvalidateNode(this, false);
}

bool TqmTreeListNode::GetFocused() const {
    return owner_->GetFocusedNode() == this;
}

void TqmTreeListNode::SetFocused(bool value) {
    if (value == GetFocused()) return;
    owner_->SetFocusedNodeColumn(value ? this : nullptr, owner_->GetFocusedColumn(), true);
}

bool TqmTreeListNode::GetSelected() const {
    if (!owner_->IsMultiSelect()) return GetFocused();
    return owner_->IsNodeSelected(const_cast<TqmTreeListNode*>(this));
}

void TqmTreeListNode::SetSelected(bool value) {
    owner_->SetNodeSelected(this, value);
}

Variant TqmTreeListNode::GetValue(int index) const {
    return owner_->GetNodeVariant(const_cast<TqmTreeListNode*>(this), index);
}

void TqmTreeListNode::SetValue(int index, const Variant& value) {
    owner_->SetNodeVariant(this, index, value);
}

std::string TqmTreeListNode::GetText(int index) const {
    return owner_->GetNodeString(const_cast<TqmTreeListNode*>(this), index);
}

void TqmTreeListNode::SetText(int index, const std::string& text) {
    owner_->SetNodeString(this, index, text);
}

int TqmTreeListNode::GetImageIndex() const {
    return owner_->GetNodeImageIndex(const_cast<TqmTreeListNode*>(this));
}

void TqmTreeListNode::SetImageIndex(int value) {
    owner_->SetNodeImageIndex(this, value);
}

int TqmTreeListNode::GetSelectedIndex() const {
    return owner_->GetNodeSelectedIndex(const_cast<TqmTreeListNode*>(this));
}

void TqmTreeListNode::SetSelectedIndex(int value) {
    owner_->SetNodeSelectedIndex(this, value);
}

int TqmTreeListNode::GetStateIndex() const {
    return owner_->GetNodeStateIndex(const_cast<TqmTreeListNode*>(this));
}

void TqmTreeListNode::SetStateIndex(int value) {
    owner_->SetNodeStateIndex(this, value);
}

TqmTreeListNode* TqmTreeListNode::InsertChild(TqmTreeListNode* before) {
    int index = GetCount();
    if (before) {
        index = IndexOfChild(before);
        // Inserting before a node that is not a child would land at -1.
        if (index < 0) RaiseTreeListError(LoadStr(SInvalidqmTreeListOwner));
    }
    // Created only after the index is settled, so a wrong before node is reported before anything
    // has been made or linked.
    TqmTreeListNode* node = owner_->CreateNode();
    if (!children_) children_ = std::make_unique<TNodeList>();
    node->LinkInto(*children_, index, this);
    hasChildren_ = true;
    owner_->NodeAdded(node);
    return node;
}

void TqmTreeListNode::LinkInto(TNodeList& list, int index, TqmTreeListNode* parent) {
    list.insert(list.begin() + index, this);
    parent_ = parent;
    if (parent) parent->hasChildren_ = true;
}

// Takes the node out of its list; an emptied children list goes with it, but the old parent's
// state is settled by the caller once the node has landed (it may land there again).
void TqmTreeListNode::Unlink() {
    // parent_ keeps its old value here and is replaced by LinkInto. IndexOfChild must run while
    // the node is still in the list.
    if (parent_) {
        parent_->children_->erase(parent_->children_->begin() + parent_->IndexOfChild(this));
        if (parent_->children_->empty()) parent_->children_.reset();
    } else {
        owner_->roots_.erase(owner_->roots_.begin() + owner_->IndexOfRoot(this));
    }
}

// The last child has left: the node keeps an expand button only when the owner says so.
void TqmTreeListNode::ChildLeft() {
    // A list still present means that siblings remain or that the moved node has landed here
    // again, so nothing changes.
    if (children_) return;
    hasChildren_ = owner_->NodeHasChildren(this);
    expanded_ = false;
}

void TqmTreeListNode::MakeVisible() {
    owner_->MakeNodeVisible(this);
}

bool TqmTreeListNode::CanMoveTo(const TqmTreeListNode* destination, int mode) const {
    if (!destination || destination->owner_ != owner_ || mode < 0 || mode > 4) return false;
    // Relative to itself a node can only become the last (0) or first (1) of its siblings. Any
    // other destination is refused if it lies inside this node's subtree, which would form a
    // cycle.
    if (destination == this) return mode == 0 || mode == 1;
    return !destination->HasAsParent(this);
}

void TqmTreeListNode::MoveTo(TqmTreeListNode* destination, int mode) {
    if (!CanMoveTo(destination, mode)) return;
    TqmTreeListUpdate update(owner_);
    TqmTreeListNode* oldParent = parent_;
    // Modes 2 and 3 go under the destination, as last or first child; 0, 1 and 4 go beside it, as
    // last sibling, first sibling or just before it. The parent is read before Unlink.
    TqmTreeListNode* newParent = mode >= 2 && mode <= 3 ? destination : destination->parent_;
    Unlink();
    TNodeList* list = &owner_->roots_;
    if (newParent) {
        if (!newParent->children_) newParent->children_ = std::make_unique<TNodeList>();
        list = newParent->children_.get();
    }
    int index = static_cast<int>(list->size());
    if (mode == 1 || mode == 3)
        index = 0;
    else if (mode == 4)
        index = destination->GetIndex();
    LinkInto(*list, index, newParent);
    if (oldParent) oldParent->ChildLeft();
    owner_->focused_ = this;
    owner_->RefreshNodeList();
    MakeVisible();
}

void TqmTreeListNode::DeleteChildren() {
    TqmTreeListUpdate update(owner_->IsLocked() ? nullptr : owner_);
    // Takes the first child afresh each time instead of iterating, since the list shrinks as nodes
    // are freed; the loop relies on Free removing the child from it.
    while (GetCount() > 0)
        GetItem(0)->Free();
}

void TqmTreeListNode::AddChildrenToList(std::vector<TqmTreeListNode*>& list) const {
    if (children_) list.insert(list.end(), children_->begin(), children_->end());
}

void TqmTreeListNode::AttachRootTo(int rootIndex) {
    TqmTreeListNode* root = owner_->GetItem(rootIndex);
    // Looping parent keys would make a cycle that hangs every walk.
    if (!root || root == this || HasAsParent(root)) return;
    owner_->roots_.erase(owner_->roots_.begin() + rootIndex);
    if (!children_) children_ = std::make_unique<TNodeList>();
    root->LinkInto(*children_, GetCount(), this);
    owner_->InvalidateMaps();
}

void TqmTreeListNode::MoveChildrenToRoot() {
    if (children_) {
        // Parents are cleared before the list is dropped. The children keep their order at the end
        // of the roots, and ChildLeft then finds no list and collapses this node.
        for (TqmTreeListNode* child : *children_)
            child->parent_ = nullptr;
        owner_->roots_.insert(owner_->roots_.end(), children_->begin(), children_->end());
        children_.reset();
    }
    ChildLeft();
    owner_->focused_ = this;
    owner_->InvalidateMaps();
}

// Orders two nodes of one tree as they appear from top to bottom: negative when a comes first, 0
// for the same node. An ancestor precedes its descendants. Neither pointer may be null.
int CompareNodePositions(const TqmTreeListNode* a, const TqmTreeListNode* b) {
    if (a == b) return 0;
    if (a->HasAsParent(b)) return 1;
    if (b->HasAsParent(a)) return -1;
    int levelA = a->GetLevel(), levelB = b->GetLevel();
    for (; levelA > levelB; --levelA)
        a = a->GetParent();
    for (; levelB > levelA; --levelB)
        b = b->GetParent();
    // Both nodes are now at the same level, so climbing in step ends at siblings, or at two roots
    // whose parents are both null. Their indexes decide.
    while (a->GetParent() != b->GetParent()) {
        a = a->GetParent();
        b = b->GetParent();
    }
    return a->GetIndex() - b->GetIndex();
}
