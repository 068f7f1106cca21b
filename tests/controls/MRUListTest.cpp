// The recent-files list: order, capacity, the menu with its accelerators and hints, clicks,
// and storing and restoring through a form placement in a temporary settings folder.
#include "controls/MRUList.h"

#include "controls/Placement.h"
#include "platform/registry/Registry.h"
#include "platform/stdctrls/Menus.h"
#include "tests/platform/registry/SettingsFolder.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

// Reads by index from 0, so the vector keeps the list's own order and a comparison checks
// positions as well as contents.
std::vector<std::string> Names(const TStrings* strings) {
    std::vector<std::string> names;
    for (int i = 0; i < strings->GetCount(); ++i)
        names.push_back(strings->GetStrings(i));
    return names;
}

// Takes the sub-items as they stand in the menu: separators show up as "-", and items a test added
// itself are included beside the manager's.
std::vector<std::string> Captions(const TMenuItem* menu) {
    std::vector<std::string> captions;
    for (int i = 0; i < menu->GetCount(); ++i)
        captions.push_back(menu->GetItems(i)->GetCaption());
    return captions;
}

// The form owns both the menu item and the manager, so the tests hold plain pointers and don't
// free them, except where freeing is what is tested.
class MRUListTest : public SettingsFolder {
protected:
    void SetUp() override {
        // The settings folder is set up before the form and torn down after it, so the components
        // exist only while the folder does.
        SettingsFolder::SetUp();
        form = new TForm(nullptr);
        form->SetName("MMain");
        recent = new TMenuItem(form);
        recent->SetCaption("&Recent");
        mru = new TMRUManager(form);
        mru->SetName("MRU");
        mru->SetRecentMenu(recent);
    }
    void TearDown() override {
        form->Free();
        SettingsFolder::TearDown();
    }
    TForm* form = nullptr;
    TMenuItem* recent = nullptr;
    TMRUManager* mru = nullptr;
};

} // namespace

TEST_F(MRUListTest, NewNamesGoToTheTopAndExistingOnesMove) {
    mru->Add("a.db", 1);
    mru->Add("b.db", 2);
    // The match ignores case. The list is b.db, a.db at this point; "A.DB" moves the second entry
    // to index 0, keeps its stored spelling "a.db" and replaces its user value 1 with 3.
    mru->Add("A.DB", 3);
    EXPECT_EQ(Names(mru->GetStrings()), (std::vector<std::string>{"a.db", "b.db"}));
    EXPECT_EQ(mru->GetStrings()->GetUserValue(0), 3);
    // In append mode the newest place is the end of the list. b.db is already last, so adding it
    // changes nothing, while a.db then moves from index 0 to index 1.
    mru->SetMode(rmAppend);
    mru->Add("b.db", 2);
    EXPECT_EQ(Names(mru->GetStrings()), (std::vector<std::string>{"a.db", "b.db"}));
    mru->Add("a.db", 0);
    EXPECT_EQ(Names(mru->GetStrings()), (std::vector<std::string>{"b.db", "a.db"}));
}

TEST_F(MRUListTest, CapacityCutsTheOldestEnd) {
    struct Case {
        TRecentMode mode;
        const char* dropped;
    };
    // Eleven names go into a default capacity of ten. The oldest, 0.db, stands last in insert mode
    // and first in append mode, so the cut has to be made at opposite ends.
    const Case cases[] = {{rmInsert, "0.db"}, {rmAppend, "0.db"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        TRecentStrings strings;
        strings.SetMode(c.mode);
        for (int i = 0; i <= 10; ++i)
            strings.Add(std::to_string(i) + ".db");
        EXPECT_EQ(strings.GetCount(), 10);
        EXPECT_EQ(strings.IndexOf(c.dropped), -1);
        EXPECT_EQ(strings.IndexOf("10.db"), c.mode == rmInsert ? 0 : 9);
    }
    TRecentStrings strings;
    // A capacity of zero is raised to 1, so the list can still hold the newest name: y pushes out
    // x.
    strings.SetCapacity(0);
    EXPECT_EQ(strings.GetCapacity(), 1);
    strings.Add("x");
    strings.Add("y");
    EXPECT_EQ(Names(&strings), std::vector<std::string>{"y"});
}

TEST_F(MRUListTest, MenuCaptionsAcceleratorsAndHints) {
    // The text after the bar becomes the item's hint and stays out of the caption.
    mru->Add("C:\\data\\roster.db|The roster file", 0);
    ASSERT_EQ(recent->GetCount(), 1);
    EXPECT_EQ(recent->GetItems(0)->GetCaption(), "&1\tC:\\data\\roster.db");
    EXPECT_EQ(recent->GetItems(0)->GetHint(), "The roster file");
    EXPECT_TRUE(recent->GetEnabled());
    // Nine more names push the roster down to the tenth place. Accelerators run 1 to 9 and then go
    // on with letters, so the tenth entry gets A.
    for (int i = 2; i <= 10; ++i)
        mru->Add(std::string("f").append(std::to_string(i)), 0); // GCC 12 Release warns on "f" + a string
    const std::vector<std::string> captions = Captions(recent);
    ASSERT_EQ(captions.size(), 10u);
    EXPECT_EQ(captions[0], "&1\tf10");
    EXPECT_EQ(captions[8], "&9\tf2");
    EXPECT_EQ(captions[9], "&A\tC:\\data\\roster.db");
    mru->SetAccelDelimiter(adSpace);
    // Accelerator values count on from the digits: 10 is A, so 35 is 10 + 25, which is Z. The
    // first entry takes the start value itself.
    mru->SetStartAccel(35);
    EXPECT_EQ(recent->GetItems(0)->GetCaption(), "&Z f10");
    mru->SetShowAccelChar(false);
    // A separator follows each full group of four. Ten entries get two of them, at indexes 4 and
    // 9, which makes twelve sub-items.
    mru->SetSeparateSize(4);
    EXPECT_EQ(Captions(recent)[4], "-");
    EXPECT_EQ(recent->GetCount(), 12);
}

TEST_F(MRUListTest, OwnItemsOnlyAreCleared) {
    auto* own = new TMenuItem(form);
    own->SetCaption("Clear list");
    recent->Add(own);
    // The manager puts a separator between the foreign item and its own entries. When its last
    // entry goes, the separator must go too, or "Clear list" would be left with a line under it.
    mru->Add("x.db", 0);
    EXPECT_EQ(Captions(recent), (std::vector<std::string>{"Clear list", "-", "&1\tx.db"}));
    mru->Remove("x.db");
    EXPECT_EQ(Captions(recent), std::vector<std::string>{"Clear list"});
    own->Free();
    mru->UpdateRecentMenu();
    EXPECT_FALSE(recent->GetEnabled()); // AutoEnable: no sub-items
}

TEST_F(MRUListTest, ClickReportsTheEntryAndRemoveOnSelectDropsIt) {
    mru->Add("b.db", 0);
    mru->Add("a.db", 42);
    std::vector<std::string> clicked;
    mru->OnClick = [&](TObject*, const std::string& name, const std::string& caption, int user) {
        clicked.push_back(name + "|" + caption + "|" + std::to_string(user));
    };
    // The handler still receives the caption as it was clicked. Afterwards the entry is dropped
    // and the menu rebuilt, so b.db moves up from accelerator 2 to 1.
    mru->SetRemoveOnSelect(true);
    recent->GetItems(0)->Click();
    EXPECT_EQ(clicked, std::vector<std::string>{"a.db|&1\ta.db|42"});
    EXPECT_EQ(Names(mru->GetStrings()), std::vector<std::string>{"b.db"});
    EXPECT_EQ(Captions(recent), std::vector<std::string>{"&1\tb.db"});
    // The click finds its entry through the item's tag. The list holds one entry here, so 5
    // matches none and the handler must not run.
    recent->GetItems(0)->SetTag(5); // outside the list: ignored
    recent->GetItems(0)->Click();
    EXPECT_EQ(clicked.size(), 1u);
}

TEST_F(MRUListTest, StoredThroughThePlacementAndRestored) {
    auto* fms = new TFormStorage(form);
    fms->SetName("fms");
    fms->SetUseRegistry(true);
    fms->SetIniFileName("\\Software\\Quenmarsh\\TavrolinkLite");
    fms->SetIniSection("MMain");
    fms->SetOptions({});
    fms->SetActive(false);
    // Linking the manager to the storage makes the form's save and restore calls carry the list as
    // well; the test never tells the manager itself to save.
    mru->SetIniStorage(fms);
    mru->Add("old.db", 0);
    mru->Add("new.db", 7);
    fms->SaveFormState();
    {
        TRegIniFile registry("\\Software\\Quenmarsh\\TavrolinkLite");
        // The section is the storage's own section followed by the form class and the manager's
        // name. Entries are numbered from 0 in list order.
        EXPECT_EQ(registry.ReadString("MMain\\TForm.MRU", "Item_0", ""), "new.db");
        EXPECT_EQ(registry.ReadString("MMain\\TForm.MRU", "Item_1", ""), "old.db");
        EXPECT_EQ(registry.ReadInteger("MMain\\TForm.MRU", "User_0", 0), 7);
        // A user value of 0 is not written, so old.db has no User_1 and the default comes back.
        EXPECT_EQ(registry.ReadString("MMain\\TForm.MRU", "User_1", "none"), "none");
    }
    mru->GetStrings()->Clear();
    // Restoring replaces the list instead of adding to it: other.db must be gone afterwards, and
    // the saved order must survive even though the list is in insert mode.
    mru->Add("other.db", 0);
    fms->RestoreFormState();
    EXPECT_EQ(Names(mru->GetStrings()), (std::vector<std::string>{"new.db", "old.db"}));
    EXPECT_EQ(mru->GetStrings()->GetUserValue(0), 7);
    EXPECT_EQ(mru->GetMode(), rmInsert);
}

TEST_F(MRUListTest, FreeingTheMenuDetachesIt) {
    mru->Add("x.db", 0);
    // The manager has to drop its pointer when the menu dies, because the next Add updates the
    // menu and would otherwise reach a destroyed object.
    recent->Free();
    EXPECT_EQ(mru->GetRecentMenu(), nullptr);
    mru->Add("y.db", 0);
}
