// The side bar's registry layout: saving replaces the old layout whole, loading rebuilds the
// groups and items and survives damaged keys without raising or hanging.
#include "SideBarFixture.h"
#include "platform/registry/Registry.h"

#include <climits>

namespace {

// Root key for the layouts these tests save and load; the group keys "Group0", "Group1" and so on
// lie below it, each with its "Item0", "Item1" and so on.
const std::string path = "\\Software\\TavrolinkTest\\SideBar";

// Adds a registry object of the test's own to the fixture, to plant keys before a load and inspect
// them after a save. SubKeys and Write close the key they open, so each call starts from a full
// path with no key left current.
class SideBarRegistryTest : public SideBarTest {
protected:
    void SetUp() override {
        SideBarTest::SetUp();
        registry.reset(new TRegistry);
        // Removes what an earlier test or an aborted run left, since some tests depend on the key
        // being absent at first.
        registry->DeleteKey(path);
    }
    void TearDown() override {
        // Gives up a key still open if a test threw between OpenKey and CloseKey.
        registry->CloseKey();
        registry->DeleteKey(path);
        registry.reset();
        SideBarTest::TearDown();
    }
    std::vector<std::string> SubKeys(const std::string& key) {
        std::vector<std::string> names;
        registry->OpenKey(key, false);
        registry->GetKeyNames(names);
        registry->CloseKey();
        return names;
    }
    // Creates the key when it is missing, even if the callback writes nothing; a callback that
    // does nothing thus plants an empty key.
    void Write(const std::string& key, const std::function<void(TRegistry&)>& write) {
        registry->OpenKey(key, true);
        write(*registry);
        registry->CloseKey();
    }
    // Despite the name, the bar has one group. Its caption is a marker: still there after a load,
    // the load left the groups alone; gone, they were replaced.
    TqmSideBar* EmptySideBar() {
        auto* bar = new TqmSideBar(form);
        bar->GetGroups()->Add()->SetCaption("From the layout");
        return bar;
    }

    std::unique_ptr<TRegistry, TObjectFree> registry;
};

TEST_F(SideBarRegistryTest, SavedLayoutLoadsBackIntoAnotherSideBar) {
    auto* store = new TqmSideBarStore(form);
    auto* stored = new TqmStoredSideItem(form);
    // The name is what the layout records for a stored item, so it must be set before saving, and
    // the loading bar needs the same store to find the item again.
    stored->SetName("siOpen");
    stored->SetStore(store);
    stored->SetCaption("Open");
    sideBar->SetStore(store);
    FillDemoSideBar(sideBar);
    // Becomes the ninth item of the first group, hence "Item8" and the count of 9 below.
    sideBar->GetActiveGroup()->GetItems()->Add()->SetStoredItem(stored);
    Item(sideBar, 0)->SetTag(42);
    sideBar->SaveToRegistry(path);

    registry->OpenKey(path + "\\Group0\\Item0", false);
    EXPECT_FALSE(registry->ValueExists("StoredItem")) << "an item without a stored item";
    EXPECT_EQ(registry->ReadString("CustomData"), "actRoster");
    registry->CloseKey();
    registry->OpenKey(path + "\\Group0\\Item8", false);
    EXPECT_EQ(registry->ReadString("StoredItem"), "siOpen");
    registry->CloseKey();

    TqmSideBar* loaded = EmptySideBar();
    loaded->SetStore(store);
    loaded->LoadFromRegistry(path);
    // Three and not four: the marker group was replaced, not added to.
    ASSERT_EQ(loaded->GetGroups()->GetCount(), 3);
    EXPECT_EQ(loaded->GetGroups()->GetItem(1)->GetCaption(), "Tools");
    EXPECT_EQ(loaded->GetGroups()->GetItem(1)->GetIconType(), qmsgSmallIcon);
    TqmSideBarItems* views = loaded->GetGroups()->GetItem(0)->GetItems();
    ASSERT_EQ(views->GetCount(), 9);
    EXPECT_EQ(views->GetItem(0)->GetCaption(), "Roster");
    EXPECT_EQ(views->GetItem(0)->GetTag(), 42);
    EXPECT_EQ(views->GetItem(3)->GetLargeImage(), 3);
    EXPECT_EQ(views->GetItem(3)->GetHint(), "Shows the Reference Data view|Opens the Reference Data list");
    EXPECT_EQ(views->GetItem(8)->GetStoredItem(), stored);
    EXPECT_TRUE(views->GetItem(8)->GetIsDefault());
    EXPECT_TRUE(loaded->GetGroups()->GetItem(1)->GetItems()->GetItem(2)->GetEnabled())
        << "the enabled flag is not part of the layout";
}

TEST_F(SideBarRegistryTest, SavingTwoGroupsOverFiveLeavesExactlyTwo) {
    // Plants an older, larger layout by hand. Had saving only overwritten matching keys, Group2 to
    // Group4 would survive.
    Write(path, [](TRegistry& r) { r.WriteInteger("GroupCount", 5); });
    for (int g = 0; g < 5; ++g)
        Write(path + "\\Group" + std::to_string(g) + "\\Item0",
              [](TRegistry& r) { r.WriteString("Caption", "old"); });
    sideBar->GetGroups()->GetItem(2)->Free();
    sideBar->SaveToRegistry(path);
    EXPECT_EQ(SubKeys(path), (std::vector<std::string>{"Group0", "Group1"}));
    // The old Group1 held a single Item0, so five subkeys can only come from the new save.
    EXPECT_EQ(SubKeys(path + "\\Group1").size(), 5u) << "the Tools group's five items";
}

TEST_F(SideBarRegistryTest, MissingKeysAndValuesKeepWhatTheyCan) {
    // No key at all, and a key without "GroupCount": the stored layout's groups stay.
    TqmSideBar* bar = EmptySideBar();
    // SetUp deleted the key, so this load finds nothing; the next one finds a key holding only
    // "Other".
    bar->LoadFromRegistry(path);
    Write(path, [](TRegistry& r) { r.WriteString("Other", "x"); });
    bar->LoadFromRegistry(path);
    ASSERT_EQ(bar->GetGroups()->GetCount(), 1);
    EXPECT_EQ(bar->GetGroups()->GetItem(0)->GetCaption(), "From the layout");

    // Three groups counted, only the first has a key.
    Write(path, [](TRegistry& r) { r.WriteInteger("GroupCount", 3); });
    // The same bar is loaded a third time. Now that "GroupCount" is readable, the marker group
    // gives way to three new ones.
    Write(path + "\\Group0", [](TRegistry& r) {
        r.WriteString("Caption", "Only");
        r.WriteInteger("ItemCount", 1);
    });
    Write(path + "\\Group0\\Item0", [](TRegistry& r) { r.WriteString("Caption", "Lonely"); });
    bar->LoadFromRegistry(path);
    ASSERT_EQ(bar->GetGroups()->GetCount(), 3);
    EXPECT_EQ(bar->GetGroups()->GetItem(0)->GetCaption(), "Only");
    EXPECT_EQ(bar->GetGroups()->GetItem(0)->GetItems()->GetItem(0)->GetCaption(), "Lonely");
    EXPECT_EQ(bar->GetGroups()->GetItem(0)->GetItems()->GetItem(0)->GetLargeImage(), -1)
        << "a missing number keeps the default";
    // Counted groups without a key are still created and keep the default caption. A key that
    // exists without "Caption" gives an empty caption instead, as the damaged cases below expect.
    for (int g : {1, 2}) {
        EXPECT_EQ(bar->GetGroups()->GetItem(g)->GetCaption(), "New Group");
        EXPECT_EQ(bar->GetGroups()->GetItem(g)->ItemCount(), 0);
    }
}

TEST_F(SideBarRegistryTest, DamagedKeysLoadWithoutRaising) {
    // One damaged layout: the two callbacks fill the keys Group0 and Item0, and the last three
    // fields hold what the bar must show after loading.
    struct Case {
        const char* Name;
        int GroupCount;
        std::function<void(TRegistry&)> Group0;
        std::function<void(TRegistry&)> Item0;
        int Groups;          // after loading
        int Items;           // of group 0
        const char* Caption; // of group 0: a missing text reads as empty
    };
    auto none = [](TRegistry&) {};
    // A bad "GroupCount" leaves the bar's own group untouched, caption included, although a Group0
    // key exists. A bad "ItemCount" costs only the items: the group is loaded with none. Taken at
    // its word, 2^31-1 would mean creating items or groups almost without end.
    const Case cases[] = {
        {"IconType 7", 1, [](TRegistry& r) { r.WriteInteger("IconType", 7); }, none, 1, 0, ""},
        {"IconType as text", 1, [](TRegistry& r) { r.WriteString("IconType", "small"); }, none, 1, 0, ""},
        {"GroupCount -1", -1, none, none, 1, 0, "From the layout"},
        {"GroupCount 2^31-1", INT_MAX, none, none, 1, 0, "From the layout"},
        {"ItemCount -5", 1, [](TRegistry& r) { r.WriteInteger("ItemCount", -5); }, none, 1, 0, ""},
        {"ItemCount 2^31-1", 1, [](TRegistry& r) { r.WriteInteger("ItemCount", INT_MAX); }, none, 1, 0, ""},
        {"item values of the wrong type", 1, [](TRegistry& r) { r.WriteInteger("ItemCount", 1); },
         [](TRegistry& r) {
             // Text where a number or flag is expected, and below a number where text is expected;
             // the item must still be created, hence one item in the expected counts.
             r.WriteString("Tag", "seven");
             r.WriteString("IsDefault", "yes");
             r.WriteInteger("Caption", 5);
         },
         1, 1, ""},
        {"unknown stored item", 1, [](TRegistry& r) { r.WriteInteger("ItemCount", 1); },
         [](TRegistry& r) { r.WriteString("StoredItem", "siGone"); }, 1, 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Keeps one case's values, such as "IconType", from leaking into the next.
        registry->DeleteKey(path);
        Write(path, [&](TRegistry& r) { r.WriteInteger("GroupCount", c.GroupCount); });
        Write(path + "\\Group0", c.Group0);
        Write(path + "\\Group0\\Item0", c.Item0);
        auto* bar = new TqmSideBar(form);
        // An empty store, so "siGone" names an item that cannot be found there.
        bar->SetStore(new TqmSideBarStore(form));
        bar->GetGroups()->Add()->SetCaption("From the layout");
        EXPECT_NO_THROW(bar->LoadFromRegistry(path));
        ASSERT_EQ(bar->GetGroups()->GetCount(), c.Groups);
        EXPECT_EQ(bar->GetGroups()->GetItem(0)->GetCaption(), c.Caption);
        // Holds for each case: an icon type out of range or of the wrong type falls back to large
        // icons.
        EXPECT_EQ(bar->GetGroups()->GetItem(0)->GetIconType(), qmsgLargeIcon);
        EXPECT_EQ(bar->GetGroups()->GetItem(0)->ItemCount(), c.Items);
        if (c.Items > 0) {
            EXPECT_EQ(bar->GetGroups()->GetItem(0)->GetItems()->GetItem(0)->GetStoredItem(), nullptr);
        }
        bar->Free();
    }
}

TEST_F(SideBarRegistryTest, StoreInRegistryLoadsAfterTheLayoutAndSavesAtDestruction) {
    auto* bar = new TqmSideBar(form);
    // BeginLoading and EndLoading bracket the setters as when a form's layout is read. The
    // registry is read at EndLoading, after the layout's groups exist; here the key is still
    // missing, so "Saved" stays.
    bar->BeginLoading();
    bar->SetStoreInRegistry(true);
    bar->SetRegistryPath(path);
    bar->GetGroups()->Add()->SetCaption("Saved");
    bar->EndLoading();
    // Nothing here calls SaveToRegistry, so the Group0 key checked next comes from the
    // destruction.
    bar->Free();
    EXPECT_EQ(SubKeys(path), std::vector<std::string>{"Group0"});

    // Changes the caption behind the side bar's back, so that "Changed" can only come from the
    // registry.
    Write(path + "\\Group0", [](TRegistry& r) { r.WriteString("Caption", "Changed"); });
    auto* again = new TqmSideBar(form);
    again->BeginLoading();
    again->SetStoreInRegistry(true);
    again->SetRegistryPath(path);
    again->GetGroups()->Add()->SetCaption("From the layout");
    again->EndLoading();
    ASSERT_EQ(again->GetGroups()->GetCount(), 1);
    EXPECT_EQ(again->GetGroups()->GetItem(0)->GetCaption(), "Changed");
    // The active group must be the newly loaded one, not the layout's group it replaced.
    EXPECT_EQ(again->GetActiveGroup(), again->GetGroups()->GetItem(0));
}

} // namespace
