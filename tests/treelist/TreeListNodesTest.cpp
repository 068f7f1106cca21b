// Nodes and the data model: moves, deletion, cycles, the display list and its maps, the update
// bracket, focus moves on deletion.
#include "TreeListFixture.h"

#include <algorithm>
#include <vector>

namespace {

// Every displayed node answers its own display position, and walking forward gives the list.
void ExpectMapsConsistent(TTestTreeList* list) {
    TqmTreeListNode* walk = list->GetItem(0);
    for (int i = 0; i < list->GetAbsoluteCount(); ++i, walk = walk->GetNextVisible()) {
        SCOPED_TRACE(i);
        ASSERT_EQ(list->GetAbsoluteNode(i), walk);
        EXPECT_EQ(list->GetAbsoluteIndex(walk), i);
    }
    EXPECT_EQ(walk, nullptr);
}

TEST_F(TreeListTest, NodeWithoutOwnerIsRefused) {
    EXPECT_THROW(TTestNode(nullptr), EInvalidqmTreeListOperation);
}

TEST_F(TreeListTest, InsertBeforeANonRootIsRefused) {
    Build(2, 2);
    TqmTreeListNode* child = list->GetItem(0)->GetItem(1);
    EXPECT_THROW(list->Insert(child), EInvalidqmTreeListOperation);
    EXPECT_EQ(list->GetCount(), 2);
    TqmTreeListNode* inserted = list->Insert(list->GetItem(1));
    EXPECT_EQ(inserted->GetIndex(), 1);
}

TEST_F(TreeListTest, MoveToModes) {
    struct Case {
        const char* Name;
        int Mode;
        const char* Expected; // names of root 0's subtree and the roots, in tree order
    };
    // R0{R0.0 R0.1 R0.2} R1{R1.0 R1.1 R1.2}; R0.0 moved relative to R1.1.
    const Case cases[] = {
        {"last sibling", 0, "R0.1 R0.2 | R1.0 R1.1 R1.2 R0.0"},
        {"first sibling", 1, "R0.1 R0.2 | R0.0 R1.0 R1.1 R1.2"},
        {"before", 4, "R0.1 R0.2 | R1.0 R0.0 R1.1 R1.2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        list->ClearNodes();
        Build(2, 3);
        TqmTreeListNode* moved = list->GetItem(0)->GetItem(0);
        moved->MoveTo(list->GetItem(1)->GetItem(1), c.Mode);
        std::string text;
        for (int i = 0; i < list->GetItem(0)->GetCount(); ++i)
            text += Name(list->GetItem(0)->GetItem(i)) + " ";
        text += "|";
        for (int i = 0; i < list->GetItem(1)->GetCount(); ++i)
            text += " " + Name(list->GetItem(1)->GetItem(i));
        EXPECT_EQ(text, c.Expected);
        EXPECT_EQ(list->GetFocusedNode(), moved);
        EXPECT_EQ(moved->GetParent(), list->GetItem(1));
        ExpectMapsConsistent(list);
    }
}

TEST_F(TreeListTest, MoveOntoItselfAndIntoOwnSubtree) {
    Build(2, 1);
    TqmTreeListNode* root = list->GetItem(0);
    TqmTreeListNode* only = root->GetItem(0);
    root->SetExpanded(true);
    // An only child moved to the end of its own siblings stays a child of an expandable parent.
    only->MoveTo(only, 0);
    EXPECT_EQ(only->GetParent(), root);
    EXPECT_TRUE(root->GetHasChildren());
    EXPECT_TRUE(root->GetExpanded());
    EXPECT_TRUE(only->GetIsVisible());
    // Into its own subtree, or onto itself as a child: nothing happens.
    root->MoveTo(only, 2);
    root->MoveTo(root, 3);
    EXPECT_EQ(root->GetParent(), nullptr);
    EXPECT_EQ(list->GetItem(0), root);
    // The last child leaving collapses the old parent.
    only->MoveTo(list->GetItem(1), 2);
    EXPECT_FALSE(root->GetHasChildren());
    EXPECT_FALSE(root->GetExpanded());
    EXPECT_EQ(root->GetCount(), 0);
    // Mode 4 before a root makes a root.
    only->MoveTo(root, 4);
    EXPECT_EQ(only->GetParent(), nullptr);
    EXPECT_EQ(list->IndexOfRoot(only), 0);
    ExpectMapsConsistent(list);
}

TEST_F(TreeListTest, AttachRootToRefusesCycles) {
    Build(3, 0);
    TqmTreeListNode* a = list->GetItem(0);
    TqmTreeListNode* b = list->GetItem(1);
    list->BeginUpdate();
    b->AttachRootTo(0);                    // a under b
    a->AttachRootTo(list->IndexOfRoot(b)); // b under a would loop: refused
    list->EndUpdate();
    EXPECT_EQ(a->GetParent(), b);
    EXPECT_EQ(b->GetParent(), nullptr);
    EXPECT_EQ(list->IndexOfRoot(b), 0);
    EXPECT_EQ(list->GetCount(), 2);
    ExpectMapsConsistent(list);
}

TEST_F(TreeListTest, DeletingAnExpandedSubtreeLeavesNoTraceInTheDisplayList) {
    Build(3, 3);
    TqmTreeListNode* r1 = list->GetItem(1);
    r1->GetItem(1)->AddChild();
    list->GetItem(0)->SetExpanded(true);
    r1->Expand(true);
    EXPECT_EQ(Displayed(), "R0 R0.0 R0.1 R0.2 R1 R1.0 R1.1  R1.2 R2");
    r1->GetItem(2)->SetFocused(true);
    std::vector<TqmTreeListNode*> deleted;
    list->OnDeletion = [&](TObject*, TqmTreeListNode* node) { deleted.push_back(node); };
    r1->Free();
    EXPECT_EQ(deleted.size(), 5u);
    EXPECT_EQ(Displayed(), "R0 R0.0 R0.1 R0.2 R2");
    ExpectMapsConsistent(list);
    // The focus moved to the previous sibling of the deleted root.
    EXPECT_EQ(Name(list->GetFocusedNode()), "R0");
    list->GetItem(1)->Free();
    list->GetItem(0)->Free();
    EXPECT_EQ(list->GetFocusedNode(), nullptr);
    EXPECT_EQ(list->GetTopVisibleNode(), nullptr);
    EXPECT_EQ(list->GetAbsoluteCount(), 0);
}

TEST_F(TreeListTest, DeletingTheFocusedNodeFocusesPreviousSiblingElseParentElseNext) {
    Build(2, 3);
    TqmTreeListNode* r0 = list->GetItem(0);
    r0->SetExpanded(true);
    struct Case {
        int Delete;
        const char* Focus;
    };
    r0->GetItem(1)->SetFocused(true);
    r0->GetItem(1)->Free();
    EXPECT_EQ(Name(list->GetFocusedNode()), "R0.0");
    r0->GetItem(0)->Free(); // focused, first child: the parent
    EXPECT_EQ(Name(list->GetFocusedNode()), "R0");
    r0->Free(); // first root: the next one
    EXPECT_EQ(Name(list->GetFocusedNode()), "R1");
    ExpectMapsConsistent(list);
}

TEST_F(TreeListTest, IncrementalAddsKeepTheDisplayListRight) {
    Build(2, 2);
    list->GetItem(0)->SetExpanded(true);
    list->AddNode(list->GetItem(0), {"R0.2"});
    list->AddNode(nullptr, {"R2"});
    list->AddNode(list->GetItem(1), {"R1.2"}); // under a collapsed root: not displayed
    EXPECT_EQ(Displayed(), "R0 R0.0 R0.1 R0.2 R1 R2");
    ExpectMapsConsistent(list);
    EXPECT_EQ(list->GetNextVisibleNode(list->GetItem(2)), nullptr);
}

TEST_F(TreeListTest, NestedUpdateBracketsRelayoutOnce) {
    Build(1, 0);
    const int layouts = list->Layouts;
    list->BeginUpdate();
    list->BeginUpdate();
    list->AddNode(nullptr, {"a"});
    list->EndUpdate();
    EXPECT_EQ(list->Layouts, layouts);
    // While locked the display order is walked from the tree, so it is right all along.
    EXPECT_EQ(list->GetAbsoluteCount(), 2);
    list->EndUpdate();
    EXPECT_EQ(list->Layouts, layouts + 1);
    ExpectMapsConsistent(list);
}

TEST_F(TreeListTest, ExpandingAsksAndCollapsingMovesTheFocus) {
    Build(1, 2);
    TqmTreeListNode* root = list->GetItem(0);
    bool allow = false;
    list->OnExpanding = [&](TObject*, TqmTreeListNode*, bool& ok) { ok = allow; };
    root->SetExpanded(true);
    EXPECT_FALSE(root->GetExpanded());
    allow = true;
    root->SetExpanded(true);
    root->GetItem(1)->SetFocused(true);
    root->SetExpanded(false);
    EXPECT_EQ(list->GetFocusedNode(), root);
    // A childless node has no button and does not expand.
    TqmTreeListNode* leaf = list->AddNode(nullptr, {"leaf"});
    int events = 0;
    list->OnExpanded = [&](TObject*, TqmTreeListNode*) { ++events; };
    leaf->SetExpanded(true);
    EXPECT_FALSE(leaf->GetExpanded());
    EXPECT_EQ(events, 0);
}

TEST_F(TreeListTest, DeepChainIsWalkedAndFreedWithoutRecursion) {
    list->BeginUpdate();
    TqmTreeListNode* node = list->AddNode(nullptr, {"top"});
    TqmTreeListNode* deepest = node;
    for (int i = 0; i < 100000; ++i) {
        deepest = deepest->AddChild();
        deepest->GetParent()->SetExpanded(true);
    }
    list->EndUpdate();
    EXPECT_EQ(list->GetAbsoluteCount(), 100001);
    EXPECT_EQ(deepest->GetLevel(), 100000);
    list->MakeNodeVisible(deepest);
    EXPECT_EQ(list->GetAbsoluteIndex(deepest), 100000);
    node->Free();
    EXPECT_EQ(list->GetCount(), 0);
}

TEST_F(TreeListTest, FocusByDisplayPositionClampsAndFiresOnce) {
    Build(5, 0);
    std::vector<std::string> changes;
    list->OnChangeNode = [&](TObject*, TqmTreeListNode* old, TqmTreeListNode* node) {
        changes.push_back(Name(old) + ">" + Name(node));
    };
    list->SetFocusedNodeAbsoluteIndex(-5);
    list->SetFocusedNodeAbsoluteIndex(99);
    EXPECT_EQ(changes, (std::vector<std::string>{"R0>R4"}));
    EXPECT_EQ(Name(list->GetFocusedNode()), "R4");
}

TEST_F(TreeListTest, CompareNodePositionsFollowsTreeOrder) {
    Build(2, 2);
    TqmTreeListNode* r0 = list->GetItem(0);
    TqmTreeListNode* r1 = list->GetItem(1);
    EXPECT_LT(CompareNodePositions(r0, r0->GetItem(0)), 0);
    EXPECT_GT(CompareNodePositions(r0->GetItem(1), r0), 0);
    EXPECT_LT(CompareNodePositions(r0->GetItem(1), r1->GetItem(0)), 0);
    EXPECT_EQ(CompareNodePositions(r1, r0), 1);
}

} // namespace
