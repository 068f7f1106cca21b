// The data-aware tree list over an in-memory dataset of (ID, Parent, Name) rows: which records
// are top-level nodes, parents met after their children, orphans and cycles, lazy loading of
// an unordered dataset, nodes kept across reloads, following the dataset, new keys, and deleting,
// moving and copying whole subtrees.
#include "controls/MemoryData.h"
#include "dbtreelist/qmDBTL.h"
#include "platform/forms/Forms.h"
#include "platform/forms/Input.h"
#include "resources/Resources.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Builds a small dataset from rows of key, parent key and name, hangs a tree list on it and
// compares the resulting tree, written as text, with the expected one. Make creates dataset,
// source and tree; a test then sets its options and calls Connect, which attaches the source and
// lets the first load run. After that the tests change either the dataset or the tree and check
// that the other side followed. Changes to the dataset may reach the tree through the message
// queue, so many checks come after Input::ProcessMessages.
struct Row {
    Variant Id;
    Variant Parent;
    std::string Name;
};

class DBTreeListTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { RegisterResources(); }
    void SetUp() override {
        form = new TForm(nullptr);
        form->SetBounds(0, 0, 400, 300);
        form->Show();
    }
    void TearDown() override {
        form->Free();
        Input::ProcessMessages();
    }
    // A dataset with keys of keyType and the rows, a tree list on it (not yet connected).
    void Make(const std::vector<Row>& rows, TFieldType keyType = ftInteger) {
        // The form owns what is created here, and the members point only to the latest set. A test
        // that calls Make repeatedly has to free the earlier tree itself.
        data = new TqmMemoryData(form);
        data->GetFieldDefs()->Add("ID", keyType, keyType == ftString ? 20 : 0);
        data->GetFieldDefs()->Add("Parent", keyType, keyType == ftString ? 20 : 0);
        data->GetFieldDefs()->Add("Name", ftString, 20);
        data->Open();
        for (const Row& row : rows)
            data->AppendRecord({row.Id, row.Parent, Variant(row.Name)});
        // Appending leaves the dataset on the last row; the tests start from the first.
        data->First();
        source = new TDataSource(form);
        source->SetDataSet(data);
        tree = new TqmDBTreeList(form);
        tree->SetName("Tree1");
        tree->SetParent(form);
        tree->SetAlign(alClient);
        tree->CreateColumnEx(TComponentClass::Of<TqmDBTreeListColumn>(), form)->SetFieldName("Name");
        tree->SetKeyField("ID");
        tree->SetParentField("Parent");
    }
    void Connect() {
        // The source comes last so that the key fields, root value and options are all in place
        // when the tree first loads.
        tree->SetDataSource(source);
        Input::ProcessMessages();
    }
    // Call it between Make and Connect; once connected, the tree has already loaded all records.
    void SetLazy() { tree->SetOptionsDB(tree->GetOptionsDB() - etoLoadAllRecords); }
    // Every node: name, then its children in brackets; collapsed nodes with unloaded children "+".
    std::string Shape() const {
        std::string text;
        for (int i = 0; i < tree->GetCount(); ++i)
            text += (i ? " " : "") + Shape(tree->GetItem(i));
        return text;
    }
    std::string Shape(TqmTreeListNode* node) const {
        std::string text = node->GetText(0);
        // A childless node is just its name, and "+" marks children known but not loaded: "A+ E"
        // means A still has records below it, while E has none.
        if (node->GetCount() == 0) return text + (node->GetHasChildren() ? "+" : "");
        text += "(";
        for (int i = 0; i < node->GetCount(); ++i)
            text += (i ? " " : "") + Shape(node->GetItem(i));
        return text + ")";
    }
    // Finds loaded nodes only, so in lazy mode a record under a node not yet expanded gives
    // nullptr. With duplicate names the first in tree order wins.
    TqmTreeListNode* Node(const std::string& name) const {
        for (TqmTreeListNode* node = tree->GetFirstNode(); node; node = node->GetNext())
            if (node->GetText(0) == name) return node;
        return nullptr;
    }
    // Reads the records rather than the nodes, so it also sees what the tree never loaded. It
    // leaves the dataset at its end; sorting makes the result independent of record order.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (data->First(); !data->GetEof(); data->Next())
            names.push_back(data->FieldByName("Name")->GetAsString());
        std::sort(names.begin(), names.end());
        return names;
    }

    Input::TTestClock clock;
    TForm* form = nullptr;
    TqmMemoryData* data = nullptr;
    TDataSource* source = nullptr;
    TqmDBTreeList* tree = nullptr;
};

// A holds B and C, B holds D, and E stands alone. The largest key is 5, so the first automatic key
// is 6.
const std::vector<Row> family = {
    {1, Null, "A"}, {2, 1, "B"}, {3, 1, "C"}, {4, 2, "D"}, {5, Null, "E"},
};

} // namespace

TEST_F(DBTreeListTest, RootValueChoosesTheTopNodes) {
    struct Case {
        const char* root;
        TFieldType keyType;
        std::vector<Row> rows;
        const char* shape; // lazily loaded, every node expanded
    };
    // The orphan in the "ROOT" case names parent "Y", which is neither the root value nor a
    // record, so lazy loading never reaches it. With root "5" the record Top is itself left out,
    // and its children A and C become the top nodes.
    const Case cases[] = {
        {"", ftInteger, family, "A(B(D) C) E"},
        {"ROOT", ftString, {{"T1", "ROOT", "A"}, {"R1", "T1", "B"}, {"X", "Y", "Orphan"}}, "A(B)"},
        // Text converted to the parent field's type: "5" finds 5, "x" finds nothing.
        {"5", ftInteger, {{5, Null, "Top"}, {6, 5, "A"}, {7, 6, "B"}, {8, 5, "C"}}, "A(B) C"},
        {"x", ftInteger, {{5, Null, "Top"}, {6, 5, "A"}}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.root);
        Make(c.rows, c.keyType);
        tree->SetRootValue(c.root);
        SetLazy();
        Connect();
        // Each node is expanded before GetNext is asked for its successor, so children loaded by
        // the expansion are visited and expanded in turn.
        for (TqmTreeListNode* node = tree->GetFirstNode(); node; node = node->GetNext())
            if (node->GetHasChildren()) node->Expand(true);
        EXPECT_EQ(Shape(), c.shape);
        // The next case creates another tree named "Tree1" on the same form, so this one has to go
        // first.
        tree->Free();
    }
}

TEST_F(DBTreeListTest, LoadAllPlacesLateParentsOrphansAndCycles) {
    // C comes before its parent B; Z names no record; P and Q name each other; S is its own parent.
    Make({{3, 2, "C"},
          {1, Null, "A"},
          {2, 1, "B"},
          {9, 77, "Z"},
          {10, 11, "P"},
          {11, 10, "Q"},
          {12, 12, "S"}});
    Connect();
    // Loading all records leaves none out: Z becomes a top node for want of its parent 77, the
    // cycle is cut at P, the first of the pair in the dataset, and S, its own parent, stands at
    // the top.
    EXPECT_EQ(Shape(), "A(B(C)) Z P(Q) S");
}

TEST_F(DBTreeListTest, LazyLoadingFindsChildrenInAnUnorderedDataSet) {
    Make({{1, Null, "A"}, {2, 1, "B"}, {5, Null, "E"}, {3, 1, "C"}, {4, 3, "D"}, {6, 4, "F"}});
    SetLazy();
    Connect();
    EXPECT_EQ(Shape(), "A+ E");
    Node("A")->SetExpanded(true);
    // C gets its "+" because D names key 3 as parent, though D's record comes after E's; B has no
    // such record.
    EXPECT_EQ(Shape(), "A(B C+) E");
    // Focusing a record deep down loads its ancestry.
    data->Locate("ID", 6, {});
    Input::ProcessMessages();
    ASSERT_TRUE(tree->GetFocusedNode());
    EXPECT_EQ(tree->GetFocusedNode()->GetText(0), "F");
}

TEST_F(DBTreeListTest, ACycleInLazyModeEndsTheAncestryWalk) {
    Make({{1, Null, "A"}, {10, 11, "P"}, {11, 10, "Q"}});
    SetLazy();
    Connect();
    // From P the walk goes to 11 (Q) and back to 10 (P), never meeting a top node. It has to stop
    // there, and neither record gets a node.
    data->Locate("ID", 10, {});
    Input::ProcessMessages();
    EXPECT_EQ(Shape(), "A");
}

TEST_F(DBTreeListTest, NodesAreKeptAcrossReloadsAndFollowTheirParent) {
    Make(family);
    Connect();
    // The pointer is kept to show that the reload moves the same node object from B to E instead
    // of building a new one.
    TqmTreeListNode* d = Node("D");
    data->Locate("ID", 4, {});
    data->Edit();
    data->FieldByName("Parent")->SetAsInteger(5);
    data->Post();
    Input::ProcessMessages();
    EXPECT_EQ(Shape(), "A(B C) E(D)");
    EXPECT_EQ(Node("D"), d);
}

TEST_F(DBTreeListTest, FocusAndTheDataSetFollowEachOther) {
    Make(family);
    Connect();
    Node("C")->SetFocused(true);
    // Focusing a node moves the dataset at once, with no messages processed in between.
    EXPECT_EQ(data->FieldByName("Name")->GetAsString(), "C");
    data->Locate("ID", 4, {});
    Input::ProcessMessages();
    EXPECT_EQ(tree->GetFocusedNode(), Node("D"));
    // Focusing another node posts the record being edited first.
    data->Edit();
    data->FieldByName("Name")->SetAsString("D2");
    Node("E")->SetFocused(true);
    EXPECT_EQ(data->GetState(), dsBrowse);
    EXPECT_EQ(data->FieldByName("Name")->GetAsString(), "E");
    EXPECT_TRUE(Node("D2"));
}

TEST_F(DBTreeListTest, InsertKeepsAKeyGivenByOnNewRecord) {
    Make(family);
    Connect();
    // The handler runs inside Insert, so the key is already 100 when the tree would choose one;
    // the automatic key must not replace it.
    data->OnNewRecord = [](TDataSet* dataSet) { dataSet->FieldByName("ID")->SetAsInteger(100); };
    Node("B")->SetFocused(true);
    data->Insert();
    EXPECT_EQ(data->FieldByName("ID")->GetAsInteger(), 100);
    // Without the handler the next record starts with a Null key, which the tree may fill. The
    // cancelled 100 was never stored, so the largest key is still 5.
    data->OnNewRecord = nullptr;
    data->Cancel();
    data->Insert();
    // The automatic key: the largest key + 1, only into a Null key.
    EXPECT_EQ(data->FieldByName("ID")->GetAsInteger(), 6);
    // A record inserted at B would be B's sibling under A; parent 2 puts it under B instead, next
    // to D.
    data->FieldByName("Parent")->SetAsInteger(2);
    data->FieldByName("Name")->SetAsString("New");
    data->Post();
    Input::ProcessMessages();
    EXPECT_EQ(Shape(), "A(B(D New) C) E");
}

TEST_F(DBTreeListTest, DeletingACollapsedNodeDeletesRecordsNeverLoaded) {
    Make({{1, Null, "A"}, {2, 1, "B"}, {3, 2, "C"}, {4, 3, "D"}, {5, Null, "E"}});
    SetLazy();
    Connect();
    ASSERT_EQ(Shape(), "A+ E");
    // Only A and E have nodes here. The records 2, 3 and 4 must be found in the dataset through
    // their parent keys, 1 to 2 to 3 to 4, or they would stay behind as orphans.
    static_cast<TqmDBTreeListNode*>(Node("A"))->DeleteNodeRecord();
    Input::ProcessMessages();
    EXPECT_EQ(Names(), std::vector<std::string>{"E"});
    EXPECT_EQ(Shape(), "E");
}

TEST_F(DBTreeListTest, DeletingACycleEnds) {
    Make({{10, 11, "P"}, {11, 10, "Q"}, {1, Null, "A"}});
    Connect();
    // Q is a child of P and P a child of Q, so deleting descendants must not return to a record
    // already taken. Both go, and A stays.
    static_cast<TqmDBTreeListNode*>(Node("P"))->DeleteNodeRecord();
    Input::ProcessMessages();
    EXPECT_EQ(Names(), std::vector<std::string>{"A"});
}

TEST_F(DBTreeListTest, CopyingASelectionCopiesEachSubtreeOnce) {
    Make(family);
    Connect();
    // A and its descendants B and D: only A's subtree is copied, once, under E.
    tree->MoveNodes(Node("E"), 2, {Node("A"), Node("B"), Node("D")}, true);
    Input::ProcessMessages();
    EXPECT_EQ(Shape(), "A(B(D) C) E(A(B(D) C))");
    // Five records plus four copies: C is copied too, as part of A's subtree, though it was not in
    // the list. A second copy of B or D would raise the count.
    EXPECT_EQ(data->GetRecordCount(), 9);
    // New keys max + 1, max + 2, ...
    EXPECT_TRUE(data->Locate("ID", 9, {}));
    EXPECT_FALSE(data->Locate("ID", 10, {}));
}

TEST_F(DBTreeListTest, CopyWithoutNewKeysIsRefusedBeforeAnyInsert) {
    Make({{"K1", Null, "A"}, {"K2", "K1", "B"}}, ftString);
    Connect();
    // Text keys such as "K2" have no "largest plus one", so no new key can be made. The unchanged
    // count shows that the error comes before a half-made copy is stored.
    EXPECT_THROW(tree->MoveNodes(Node("A"), 2, {Node("B")}, true), EDatabaseError);
    EXPECT_EQ(data->GetRecordCount(), 2);
}

TEST_F(DBTreeListTest, MovingReparentsAndTheEmptyAreaIsTheRoot) {
    Make(family);
    Connect();
    // D still names B's key as its parent, so it comes along under E.
    tree->MoveNodes(Node("E"), 2, {Node("B")}, false);
    Input::ProcessMessages();
    EXPECT_EQ(Shape(), "A(C) E(B(D))");
    tree->MoveNodes(nullptr, 0, {Node("D")}, false);
    Input::ProcessMessages();
    EXPECT_EQ(Shape(), "A(C) E(B) D");
    // The shape alone shows only the node; this reads the stored record, whose parent must be Null
    // for a top node.
    data->Locate("ID", 4, {});
    EXPECT_TRUE(data->FieldByName("Parent")->IsNull());
}

TEST_F(DBTreeListTest, SelectedNodesOrderByKeyNullFirstThenPosition) {
    Make({{Null, Null, "N"}, {2, Null, "B"}, {1, Null, "A"}, {3, Null, "C1"}, {3, Null, "C2"}});
    Connect();
    std::vector<TqmTreeListNode*> nodes;
    for (int i = 0; i < tree->GetCount(); ++i)
        nodes.push_back(tree->GetItem(i));
    // C1 and C2 share key 3, so only their position can order them; std::sort does not keep the
    // order of equal elements. The comparison must give a strict order, with Null before 1.
    std::sort(nodes.begin(), nodes.end(),
              [&](auto* a, auto* b) { return tree->CompareSelectedNodes(a, b) < 0; });
    std::string order;
    for (TqmTreeListNode* node : nodes)
        order += node->GetText(0) + " ";
    EXPECT_EQ(order, "N A B C1 C2 ");
}

TEST_F(DBTreeListTest, KeysInsertASiblingAndUpCancelsAnUntouchedAppend) {
    Make(family);
    tree->SetOptionsDB(tree->GetOptionsDB() + etoCanInsert);
    tree->SetOptionsView(tree->GetOptionsView() - etoRowSelect);
    Connect();
    tree->SetFocus();
    Node("D")->SetFocused(true);
    // The dataset's own Insert while a child is focused: the new node is that child's sibling.
    data->Insert();
    ASSERT_TRUE(tree->GetFocusedNode());
    EXPECT_EQ(tree->GetFocusedNode()->GetParent(), Node("B"));
    data->Cancel();
    Input::ProcessMessages();
    EXPECT_EQ(Shape(), "A(B(D) C) E");
    // Up on an untouched record appended at the end cancels it.
    Node("E")->SetFocused(true);
    // No field is set after this, which is what lets Up drop the record instead of posting it. The
    // count of 5 below confirms that nothing was stored.
    data->Append();
    Input::ProcessMessages();
    EXPECT_EQ(data->GetState(), dsInsert);
    Input::Key(VK_UP);
    EXPECT_EQ(data->GetState(), dsBrowse);
    EXPECT_EQ(data->GetRecordCount(), 5);
    EXPECT_EQ(Shape(), "A(B(D) C) E");
}

TEST_F(DBTreeListTest, ARemovedParentFieldRelinksTheTree) {
    Make(family);
    Connect();
    ASSERT_EQ(Shape(), "A(B(D) C) E");
    // Freed with the controls disabled, the field closes the dataset before the tree hears of it.
    data->DisableControls();
    data->FieldByName("Parent")->Free();
    // Checked while the controls are still disabled: the binding must be dropped as soon as the
    // field goes, not at the later reload, or the tree would hold a pointer to a freed field.
    EXPECT_EQ(tree->GetKeyFieldBinding(), nullptr);
    data->EnableControls();
    Input::ProcessMessages();
    EXPECT_EQ(tree->GetCount(), 0);
    // Reopened, the tree binds the new fields and builds its nodes again.
    data->Open();
    // The rows are put in again after reopening, and the tree must show each one once, bound to
    // the new ID field.
    for (const Row& row : family)
        data->AppendRecord({row.Id, row.Parent, Variant(row.Name)});
    Input::ProcessMessages();
    EXPECT_EQ(tree->GetKeyFieldBinding(), data->FieldByName("ID"));
    EXPECT_EQ(Shape(), "A(B(D) C) E");
}

TEST_F(DBTreeListTest, OnChangeNodeExReportsTheFocusedRecordAndItsSelection) {
    Make(family);
    tree->SetOptionsBehavior(tree->GetOptionsBehavior() + etoMultiSelect);
    Connect();
    int changes = 0;
    tree->OnChangeNodeEx = [&](TObject*) { ++changes; };
    // The count is a running total over the whole test, and messages are processed first so that
    // an event still waiting is counted in its own step.
    const auto expect = [&](const char* step, int count) {
        SCOPED_TRACE(step);
        Input::ProcessMessages();
        EXPECT_EQ(changes, count);
    };
    Node("C")->SetFocused(true);
    expect("a node focused", 1);
    data->Locate("ID", 4, {});
    expect("the dataset moved", 2);
    data->Edit();
    data->FieldByName("Name")->SetAsString("D2");
    data->Post();
    // Posting reloads the tree, but the focused record is the same one, so the total stays at 2.
    expect("the same record posted and reloaded", 2);
    tree->GetFocusedNode()->SetSelected(true);
    expect("the focused node selected", 3);
}

TEST_F(DBTreeListTest, TheLayoutKeepsTheNewItemRowAndTheFooter) {
    Make(family);
    Connect();
    tavrolink::test::TempFolder folder;
    const std::string iniFile = (folder.Path() / "tree.ini").string();
    tree->SetIniSectionName("Tree");
    tree->SetShowNewItemRow(true);
    tree->SetShowFooter(true);
    tree->SaveToIniFile(iniFile);
    // Both are switched off before loading, so the values checked below can come only from the
    // file.
    tree->SetShowNewItemRow(false);
    tree->SetShowFooter(false);
    tree->LoadFromIniFile(iniFile);
    EXPECT_TRUE(tree->GetShowNewItemRow());
    EXPECT_TRUE(tree->GetShowFooter());
}

TEST_F(DBTreeListTest, OptionsFollowTheCoreAndFocusControlReachesTheNewItemRow) {
    Make(family);
    tree->SetOptionsDB(tree->GetOptionsDB() + etoCanInsert);
    tree->SetOptionsView(tree->GetOptionsView() - etoRowSelect + etoAutoHeaderPanelHeight);
    Connect();
    // Setting the row count by hand turns the automatic height off, both in the view options and
    // in the core's own set.
    tree->SetHeaderPanelRowCount(2);
    EXPECT_FALSE(tree->GetOptionsView().Contains(etoAutoHeaderPanelHeight));
    // Changing an unrelated view option passes the options to the core again, which must not bring
    // the automatic height back there. The cast reaches the base class's GetOptionsEx.
    tree->SetOptionsView(tree->GetOptionsView() + etoIndicator);
    EXPECT_FALSE(static_cast<TCustomqmTreeList*>(tree)->GetOptionsEx().Contains(tlxAutoHeaderPanelHeight));

    // The new-item row shows under a header panel of one row.
    tree->SetHeaderPanelRowCount(1);
    tree->SetShowNewItemRow(true);
    Node("B")->SetFocused(true);
    data->Insert();
    Input::ProcessMessages();
    // The record being inserted is edited in the new-item row, so asking its field for the focus
    // must activate that row rather than a cell of B.
    data->FieldByName("Name")->FocusControl();
    EXPECT_TRUE(tree->GetNewItemRowActive());
    data->Cancel();
}
