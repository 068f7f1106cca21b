// The side bar's model: store categories that keep the items' categories in step and refuse to
// lose items, items linked to stored items, actions reaching stored items, and the side bar's
// bookkeeping of groups and items as they come and go.
#include "controls/SideBar.h"
#include "platform/classes/Filer.h"
#include "platform/forms/Forms.h"
#include "platform/rtl/Streams.h"
#include "platform/stdctrls/ActnList.h"
#include "resources/Resources.h"

#include <gtest/gtest.h>

namespace {

// Drives the side bar's model by direct calls, with no form shown and no mouse. Each test starts
// with a store and one side bar attached to it, both owned by a plain component. Tests fill the
// store's category list, add stored items or side bar groups, change one side and read the effect
// back from the other. Events are counted through handlers that refer to a test's local variables.
class SideBarModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterResources();
        owner = new TComponent(nullptr);
        store = new TqmSideBarStore(owner);
        sideBar = new TqmSideBar(owner);
        sideBar->SetStore(store);
    }
    // Freeing the owner frees the components it owns, so tests need not free the stored items,
    // actions and side bars they leave behind.
    void TearDown() override { owner->Free(); }

    // The category is an index into the store's list, so a test sets up the list before it adds
    // items.
    TqmStoredSideItem* AddStored(const std::string& caption, int category) {
        auto* stored = new TqmStoredSideItem(owner);
        stored->SetStore(store);
        stored->SetCaption(caption);
        stored->SetCategory(category);
        return stored;
    }
    // Follows the order of the given items, not that of the store, so a result tells where each
    // known item went.
    std::vector<int> Categories(const std::vector<TqmStoredSideItem*>& items) const {
        std::vector<int> result;
        for (TqmStoredSideItem* item : items)
            result.push_back(item->GetCategory());
        return result;
    }
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (int i = 0; i < store->GetCategories()->GetCount(); ++i)
            names.push_back(store->GetCategories()->GetStrings(i));
        return names;
    }

    TComponent* owner = nullptr;
    TqmSideBarStore* store = nullptr;
    TqmSideBar* sideBar = nullptr;
};

TEST_F(SideBarModelTest, AStoreAlwaysKeepsACategory) {
    EXPECT_EQ(Names(), std::vector<std::string>{"Default"});
    // Deleting the last category brings "Default" back, and so does clearing a list whose
    // categories hold no items.
    store->GetCategories()->Delete(0);
    EXPECT_EQ(Names(), std::vector<std::string>{"Default"});
    store->GetCategories()->Add("Views");
    store->GetCategories()->Clear();
    EXPECT_EQ(Names(), std::vector<std::string>{"Default"});
}

TEST_F(SideBarModelTest, CategoryChangesCarryTheItemsAlong) {
    // Categories A, B, C with one item each, and an operation on the list.
    struct Case {
        const char* Name;
        std::function<void(TStrings*)> Change;
        std::vector<std::string> Names;
        std::vector<int> ItemCategories; // of the items first in A, B, C
    };
    // In the first case B moves from 1 to 2 and C from 2 to 3 while A stays at 0, hence {0, 2, 3}.
    // Moving A to the end gives B, C, A, so the items of A, B and C end at 2, 0 and 1.
    const Case cases[] = {
        {"insert before B", [](TStrings* list) { list->Insert(1, "N"); }, {"A", "N", "B", "C"}, {0, 2, 3}},
        {"exchange A and C", [](TStrings* list) { list->Exchange(0, 2); }, {"C", "B", "A"}, {2, 1, 0}},
        {"move A to the end", [](TStrings* list) { list->Move(0, 2); }, {"B", "C", "A"}, {2, 0, 1}},
        {"move C to the front", [](TStrings* list) { list->Move(2, 0); }, {"C", "A", "B"}, {1, 2, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        store->GetCategories()->SetText("A\nB\nC");
        std::vector<TqmStoredSideItem*> items{AddStored("a", 0), AddStored("b", 1), AddStored("c", 2)};
        c.Change(store->GetCategories());
        EXPECT_EQ(Names(), c.Names);
        EXPECT_EQ(Categories(items), c.ItemCategories);
        // The next pass replaces the whole list, so the items go first: a category that holds
        // items can't be dropped.
        for (TqmStoredSideItem* item : items)
            item->Free();
    }
}

TEST_F(SideBarModelTest, DeletingACategoryShiftsTheLaterOnesAndRefusesAFullOne) {
    store->GetCategories()->SetText("A\nB\nC");
    std::vector<TqmStoredSideItem*> items{AddStored("a", 0), AddStored("c", 2)};
    // B is empty and may go. C slides from 2 to 1, and its item's category must follow.
    store->GetCategories()->Delete(1);
    EXPECT_EQ(Names(), (std::vector<std::string>{"A", "C"}));
    EXPECT_EQ(Categories(items), (std::vector<int>{0, 1}));

    // Caught by hand instead of with EXPECT_THROW, because the message is checked too. Index 1 is
    // C by now, which holds an item.
    try {
        store->GetCategories()->Delete(1);
        FAIL() << "a category with items was deleted";
    } catch (const EqmSideBarError& e) {
        EXPECT_STREQ(e.what(), "Can't delete the group. It has items.");
    }
    // A refused clear leaves the list as it was, with no category lost on the way.
    EXPECT_THROW(store->GetCategories()->Clear(), EqmSideBarError);
    EXPECT_EQ(Names(), (std::vector<std::string>{"A", "C"}));
}

TEST_F(SideBarModelTest, CategoriesSetterChecksEverythingItWouldDropFirst) {
    store->GetCategories()->SetText("A\nB\nC\nD");
    TqmStoredSideItem* item = AddStored("d", 3);
    // One name against four would drop the indexes 1 to 3, and the item sits in the last of them.
    std::unique_ptr<TStringList, TObjectFree> shorter(new TStringList);
    shorter->SetText("One");
    // C is empty, D is not: nothing may go, not even C.
    EXPECT_THROW(store->SetCategories(shorter.get()), EqmSideBarError);
    EXPECT_EQ(Names(), (std::vector<std::string>{"A", "B", "C", "D"}));

    item->Free();
    // With the item gone the same call passes, first growing the list from four names to five and
    // then shrinking it to one.
    shorter->SetText("One\nTwo\nThree\nFour\nFive");
    store->SetCategories(shorter.get());
    EXPECT_EQ(Names(), (std::vector<std::string>{"One", "Two", "Three", "Four", "Five"}));
    shorter->SetText("X");
    store->SetCategories(shorter.get());
    EXPECT_EQ(Names(), std::vector<std::string>{"X"});
}

TEST_F(SideBarModelTest, StoreFindsItemsByCategoryNameIgnoringCase) {
    store->GetCategories()->SetText("Views\nTools");
    AddStored("a", 1);
    AddStored("b", 1);
    AddStored("c", 0);
    std::vector<TqmStoredSideItem*> found;
    // Both items of "Tools" are found in the order they were added, although the name is given in
    // capitals.
    store->GetCategoryItems("TOOLS", found);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0]->GetCaption(), "a");
    EXPECT_EQ(store->CategoryItemCount("nowhere"), 0);
    // Three items take the indexes 0 to 2, so 3 is the first one past the end and gives null.
    EXPECT_EQ(store->Items(3), nullptr);
    EXPECT_EQ(store->SideBars(0), sideBar);
}

TEST_F(SideBarModelTest, LinkedItemShowsTheStoredValuesUntilItsOwnAreSet) {
    TqmStoredSideItem* stored = AddStored("Rosters", 0);
    stored->SetHint("All rosters");
    stored->SetLargeImage(3);
    TqmSideBarItem* item = sideBar->GetGroups()->Add()->GetItems()->Add();
    // From here the item has no caption of its own and reads the stored one, so a later change of
    // the stored caption shows at once.
    item->SetStoredItem(stored);
    EXPECT_TRUE(item->GetIsDefault());
    EXPECT_EQ(item->GetCaption(), "Rosters");
    EXPECT_EQ(item->GetLargeImage(), 3);

    stored->SetCaption("Roster list");
    EXPECT_EQ(item->GetCaption(), "Roster list");

    // One value set on the item itself ends the default state, and the stored caption no longer
    // shows through.
    item->SetCaption("Mine");
    EXPECT_FALSE(item->GetIsDefault());
    EXPECT_EQ(item->GetCaption(), "Mine");
    EXPECT_EQ(item->GetLargeImage(), 3) << "the image was copied when linking";

    // Going back to the default drops "Mine" and shows the stored caption as it is now, not as it
    // was when linked.
    item->SetIsDefault(true);
    EXPECT_EQ(item->GetCaption(), "Roster list");
}

TEST_F(SideBarModelTest, FreeingAStoredItemFreesEveryLinkedItem) {
    auto* second = new TqmSideBar(owner);
    second->SetStore(store);
    TqmStoredSideItem* stored = AddStored("Linked", 0);
    TqmSideGroup* first = sideBar->GetGroups()->Add();
    TqmSideGroup* other = sideBar->GetGroups()->Add();
    TqmSideGroup* elsewhere = second->GetGroups()->Add();
    // Every group gets one linked and one plain item, so a wrong deletion shows in either the
    // count or the caption left over.
    for (TqmSideGroup* group : {first, other, elsewhere}) {
        group->GetItems()->Add()->SetStoredItem(stored);
        group->GetItems()->Add()->SetCaption("plain");
    }
    int deleted = 0;
    // The handler hangs on the first side bar alone. Three linked items go, but the one in the
    // second side bar is not counted here, so the total is 2.
    sideBar->OnDeleteItem = [&](TObject*, TqmSideBarItem*) { ++deleted; };
    stored->Free();
    for (TqmSideGroup* group : {first, other, elsewhere}) {
        ASSERT_EQ(group->ItemCount(), 1);
        EXPECT_EQ(group->GetItems()->GetItem(0)->GetCaption(), "plain");
    }
    EXPECT_EQ(deleted, 2);
}

TEST_F(SideBarModelTest, ActionReachesTheStoredItemWhileItShowsTheActionsValue) {
    auto* action = new TAction(owner);
    action->SetCaption("Open");
    action->SetHint("Open a database");
    TqmStoredSideItem* stored = AddStored("New Item", 0);
    stored->SetAction(action);
    EXPECT_EQ(stored->GetCaption(), "Open");
    EXPECT_EQ(stored->GetHint(), "Open a database");

    action->SetCaption("Open...");
    EXPECT_EQ(stored->GetCaption(), "Open...");
    // The stored caption now differs from the action's, which cuts it loose: the action's next
    // caption must not overwrite it.
    stored->SetCaption("Own");
    action->SetCaption("Open again");
    EXPECT_EQ(stored->GetCaption(), "Own");

    int runs = 0;
    action->OnExecute = [&](TObject*) { ++runs; };
    stored->Click(sideBar, nullptr);
    EXPECT_EQ(runs, 1);
    // The stored item outlives its action and must drop the reference, or it would point to freed
    // memory.
    action->Free();
    EXPECT_EQ(stored->GetAction(), nullptr);
}

TEST_F(SideBarModelTest, ValuesThatComeFromTheActionAreNotStored) {
    auto* action = new TAction(owner);
    // A reference to a component is written by name, so the action needs one for "Action =
    // actOpen" to appear below.
    action->SetName("actOpen");
    action->SetCaption("Open");
    action->SetHint("Open a database");
    TqmStoredSideItem* stored = AddStored("New Item", 0);
    stored->SetAction(action);
    // Differs from the action's hint, which makes it the item's own value and so one that has to
    // be written.
    stored->SetHint("Own hint");
    // Writes the stored item's properties to memory and returns them as text. The owner is set as
    // the root, the component within which the action's name is looked up.
    const auto written = [&] {
        TMemoryStream stream;
        TWriter writer(&stream);
        writer.SetRoot(owner);
        writer.WriteProperties(stored);
        std::string text(static_cast<std::size_t>(stream.GetSize()), '\0');
        // Writing left the position at the end, so without the rewind the read would find nothing.
        stream.SetPosition(0);
        stream.Read(text.data(), static_cast<std::int64_t>(text.size()));
        return text;
    };
    std::string text = written();
    // Caption, Enabled and LargeImage follow the action; the hint is the item's own.
    EXPECT_EQ(text.find("Caption ="), std::string::npos) << text;
    EXPECT_EQ(text.find("Enabled ="), std::string::npos) << text;
    EXPECT_EQ(text.find("LargeImage ="), std::string::npos) << text;
    EXPECT_NE(text.find("Hint = 'Own hint'"), std::string::npos) << text;
    EXPECT_NE(text.find("Action = actOpen"), std::string::npos) << text;
    // Without the action every value is the item's own.
    stored->SetAction(nullptr);
    // Taking the action away keeps the values it had supplied: the caption is still "Open", but
    // now it has to be written.
    text = written();
    EXPECT_NE(text.find("Caption = 'Open'"), std::string::npos) << text;
    EXPECT_NE(text.find("Enabled = True"), std::string::npos) << text;
}

// A side bar read from a stored layout takes the panel's and the control's properties as well as its
// own, Locked among them, and writes them back.
TEST_F(SideBarModelTest, AStoredLayoutSetsThePanelsPropertiesToo) {
    // One property to a line, mixing the side bar's own ones with inherited ones such as Align and
    // Ctl3D.
    const std::string layout = "Align = alRight\n"
                               "CanSelected = True\n"
                               "PaintStyle = sbpsStandard\n"
                               "ScrollDelay = 150\n"
                               "SpaceHeight = 9\n"
                               "BorderStyle = bsSingle\n"
                               "Ctl3D = False\n"
                               "Locked = True\n"
                               "ParentShowHint = False\n"
                               "ShowHint = True\n";
    auto* loaded = new TqmSideBar(owner);
    TStringStream in(layout);
    TReader reader(&in);
    reader.ReadComponent(loaded);
    EXPECT_EQ(loaded->GetAlign(), alRight);
    EXPECT_TRUE(loaded->GetCanSelected());
    EXPECT_EQ(loaded->GetPaintStyle(), sbpsStandard);
    EXPECT_EQ(loaded->GetScrollDelay(), 150);
    EXPECT_EQ(loaded->GetBorderStyle(), bsSingle);
    EXPECT_FALSE(loaded->GetCtl3D());
    EXPECT_TRUE(loaded->GetLocked());
    EXPECT_TRUE(loaded->GetShowHint());
    // The fixture's side bar did not take part in the reading, so its value shows that Locked
    // belongs to one side bar and is not shared.
    EXPECT_FALSE(sideBar->GetLocked());

    TStringStream out;
    TWriter writer(&out);
    writer.WriteProperties(loaded);
    EXPECT_NE(out.GetDataString().find("Locked = True"), std::string::npos) << out.GetDataString();
}

TEST_F(SideBarModelTest, BackgroundIgnoresAStepOfZero) {
    TqmSideBarBackGround* back = sideBar->GetBkGround();
    int changes = 0;
    back->OnChange = [&](TObject*) { ++changes; };
    // A step of zero or less is refused: the old value of 2 stays and no change is reported.
    back->SetStep(0);
    back->SetStep(-3);
    EXPECT_EQ(back->GetStep(), 2);
    EXPECT_EQ(changes, 0);
    // A fill direction alone makes no gradient. It also takes two different colours, which the
    // next step supplies.
    back->SetFillStyle(bfsVert);
    EXPECT_FALSE(back->IsGradient()) << "both colours are still the same";
    back->SetEndColor(clNavy);
    EXPECT_TRUE(back->IsGradient());
}

TEST_F(SideBarModelTest, ActivationFollowsGroupsAsTheyComeAndGo) {
    TqmSideGroups* groups = sideBar->GetGroups();
    int changes = 0;
    sideBar->OnChangeActiveGroup = [&](TObject*) { ++changes; };
    TqmSideGroup* a = groups->Add();
    TqmSideGroup* b = groups->Add();
    TqmSideGroup* c = groups->Add();
    EXPECT_EQ(sideBar->GetActiveGroup(), a) << "the first group becomes active";
    EXPECT_EQ(a->GetCaption(), "New Group");
    // Three groups were added, but just the first one changed the active group, so the event ran
    // once.
    EXPECT_EQ(changes, 1);

    sideBar->SetActiveGroupIndex(2);
    EXPECT_EQ(sideBar->GetActiveGroup(), c);
    // The index counts shown groups. With b hidden the list is a, c, so c goes from 2 to 1 while
    // it stays active.
    b->SetVisible(false);
    EXPECT_EQ(sideBar->GetActiveGroupIndex(), 1) << "c is the second shown group now";
    c->SetVisible(false);
    EXPECT_EQ(sideBar->GetActiveGroup(), a) << "a hidden active group gives way to the first shown one";

    // c is still hidden, so the shown groups are a and b, and index 1 means b.
    b->SetVisible(true);
    sideBar->SetActiveGroupIndex(1);
    ASSERT_EQ(sideBar->GetActiveGroup(), b);
    b->Free();
    EXPECT_EQ(sideBar->GetActiveGroup(), a);
    EXPECT_EQ(sideBar->GetActiveGroupIndex(), 0);
    // With a gone the one group left is hidden. Once c is freed too there is no active group,
    // which reads as null and -1.
    a->Free();
    c->Free();
    EXPECT_EQ(sideBar->GetActiveGroup(), nullptr);
    EXPECT_EQ(sideBar->GetActiveGroupIndex(), -1);
}

TEST_F(SideBarModelTest, FreeingTheSelectedItemLeavesNoSelection) {
    sideBar->SetCanSelected(true);
    TqmSideGroup* group = sideBar->GetGroups()->Add();
    TqmSideBarItem* item = group->GetItems()->Add();
    sideBar->SetSelectedItem(item);
    ASSERT_EQ(sideBar->GetSelectedItem(), item);
    // Starts as the item, so a null afterwards proves both that the event ran and that the
    // selection was already cleared when it did.
    TqmSideBarItem* selectedWhenTold = item;
    sideBar->OnChangeSelectedItem = [&](TObject*) { selectedWhenTold = sideBar->GetSelectedItem(); };
    item->Free();
    EXPECT_EQ(sideBar->GetSelectedItem(), nullptr);
    EXPECT_EQ(selectedWhenTold, nullptr);
}

TEST_F(SideBarModelTest, TopVisibleItemStaysWithinTheItems) {
    TqmSideGroup* group = sideBar->GetGroups()->Add();
    for (int i = 0; i < 3; ++i)
        group->GetItems()->Add();
    // Indexes outside 0 to 2 leave the top at 0. A value too large is not cut down to the last
    // item, or 3 and 10 would give 2.
    for (int wrong : {-1, 3, 10}) {
        group->SetTopVisibleItem(wrong);
        EXPECT_EQ(group->GetTopVisibleItem(), 0) << wrong;
    }
    group->SetTopVisibleItem(2);
    EXPECT_EQ(group->GetTopVisibleItem(), 2);
    group->SetIconType(qmsgSmallIcon);
    EXPECT_EQ(group->GetTopVisibleItem(), 0) << "a new icon type starts at the top";
}

} // namespace
