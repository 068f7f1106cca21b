// Property value storage: the stored text of each kind of property and the lenient loading,
// through callbacks on a map standing in for the store.
#include "controls/PropsStorage.h"

#include "controls/Placement.h"
#include "platform/classes/StringList.h"
#include "platform/forms/Controls.h"
#include "platform/graphics/GraphicsObjects.h"
#include "platform/rtl/Locale.h"

#include <gtest/gtest.h>
#include <map>
#include <memory>

namespace {

// Has one member for each kind of property. The initial values count: tests that don't set Count,
// Letter or Ratio expect 7, q and 0.5 in the store.
class TProbe : public TComponent {
    TL_CLASS(TProbe, TComponent)
    explicit TProbe(TComponent* owner) : TComponent(owner) {}
    int count = 7;
    char letter = 'q';
    TAlign align = alNone;
    TAnchors anchors{akLeft, akTop};
    double ratio = 0.5;
    std::string caption;
    TStringList lines;
    TComponent* link = nullptr;
    TFont font;
    TStoredValues values{this};
};

// Each entry gives the published name, a getter and, where there is one, a setter. Font and Values
// have no setter, so loading must change the object the getter returns. The setter of Lines copies
// the texts with Assign and keeps the probe's own list.
const TPublished<TProbe> probeProperties{
    {"Count", [](TProbe& p) { return p.count; }, [](TProbe& p, int v) { p.count = v; }},
    {"Letter", [](TProbe& p) { return p.letter; }, [](TProbe& p, char v) { p.letter = v; }},
    {"Align", [](TProbe& p) { return p.align; }, [](TProbe& p, TAlign v) { p.align = v; }},
    {"Anchors", [](TProbe& p) { return p.anchors; }, [](TProbe& p, TAnchors v) { p.anchors = v; }},
    {"Ratio", [](TProbe& p) { return p.ratio; }, [](TProbe& p, double v) { p.ratio = v; }},
    {"Caption", [](TProbe& p) { return p.caption; }, [](TProbe& p, std::string v) { p.caption = v; }},
    {"Lines", [](TProbe& p) { return static_cast<TStrings*>(&p.lines); },
     [](TProbe& p, TStrings* v) { p.lines.Assign(v); }},
    {"Link", [](TProbe& p) { return p.link; }, [](TProbe& p, TComponent* v) { p.link = v; }},
    {"Font", [](TProbe& p) { return &p.font; }},
    {"Values", [](TProbe& p) { return &p.values; }},
};

class PropsStorageTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Both components below belong to this owner and are freed with it, so the raw pointers in
        // the fixture must not be deleted.
        owner = std::make_unique<TComponent>(nullptr);
        probe = new TProbe(owner.get());
        probe->SetName("prb");
        other = new TComponent(owner.get());
        other->SetName("other");
        list.Add("prb.Count");
        list.Add("prb.Letter");
        list.Add("prb.Align");
        list.Add("prb.Anchors");
        list.Add("prb.Ratio");
        list.Add("prb.Caption");
        list.Add("prb.Lines");
        list.Add("prb.Link");
        // Ties each item to its component before any saving or loading. The flag drops items that
        // can't be resolved; all eight here name the probe and stay.
        ResolveStoredList(owner.get(), &list, true);
    }
    // Builds a new storage for each call, so nothing can pass from a save to a load except through
    // the fixture's map. The handlers capture the fixture and remain valid in the returned object.
    TPropsStorage Storage() {
        TPropsStorage storage;
        storage.SetSection("MTest");
        storage.ReadHandler = [this](const std::string& section, const std::string& item,
                                     const std::string& def) {
            // Keys have the form section/item, for example MTest/prb_Count. An absent key gives
            // back the caller's default, which is how the loading learns that nothing was stored.
            auto it = store.find(section + "/" + item);
            return it == store.end() ? def : it->second;
        };
        storage.WriteHandler = [this](const std::string& section, const std::string& item,
                                      const std::string& value) { store[section + "/" + item] = value; };
        storage.EraseHandler = [this](const std::string& section) {
            // rfind at position 0 is a prefix test. The slash belongs to the prefix: erasing MTest
            // must not take along the keys of MTest.prb_Lines.
            std::erase_if(store, [&](const auto& entry) { return entry.first.rfind(section + "/", 0) == 0; });
            erased.push_back(section);
        };
        return storage;
    }
    void Save() { Storage().StoreListedProperties(owner.get(), &list); }
    void Load() { Storage().LoadListedProperties(owner.get(), &list); }

    std::unique_ptr<TComponent> owner;
    TProbe* probe = nullptr;
    TComponent* other = nullptr;
    TStringList list;
    std::map<std::string, std::string> store;
    std::vector<std::string> erased;
};

} // namespace

TEST_F(PropsStorageTest, StoredTextsByKind) {
    probe->align = alClient;
    probe->anchors = {};
    // The leading blanks are lost on saving, so a caption of this sort doesn't survive a round
    // trip unchanged.
    probe->caption = "  padded";
    probe->link = other;
    probe->lines.Add("one");
    probe->lines.Add("two");
    Save();
    EXPECT_EQ(store["MTest/prb_Count"], "7");
    EXPECT_EQ(store["MTest/prb_Letter"], "q");
    EXPECT_EQ(store["MTest/prb_Align"], "alClient");
    EXPECT_EQ(store["MTest/prb_Anchors"], "[]");
    EXPECT_EQ(store["MTest/prb_Ratio"], "0.5");
    EXPECT_EQ(store["MTest/prb_Caption"], "padded");
    EXPECT_EQ(store["MTest/prb_Link"], "other");
    // A string list gets a section of its own, named after the item, with a count and items
    // numbered from 0; Item1 is therefore the second line.
    EXPECT_EQ(store["MTest.prb_Lines/Count"], "2");
    EXPECT_EQ(store["MTest.prb_Lines/Item1"], "two");
}

TEST_F(PropsStorageTest, RoundTripAndLenientLoading) {
    probe->anchors = {};
    probe->align = alRight;
    Save();
    // Both properties now differ from what was saved, so the checks after Load can't pass on
    // leftover values.
    probe->anchors = {akRight};
    probe->align = alNone;
    store["MTest/prb_Count"] = "abc"; // a damaged number leaves the property
    store["MTest/prb_Caption"] = "  lead";
    Load();
    EXPECT_TRUE(probe->anchors.Empty());
    EXPECT_EQ(probe->align, alRight);
    EXPECT_EQ(probe->count, 7);
    EXPECT_EQ(probe->caption, "lead");

    struct Case {
        const char* stored;
        TAlign expected;
    };
    // The order of the cases matters. The first shows that names match in any case and leaves
    // alLeft behind; the unknown name then has to keep that alLeft, and the third proves that
    // loading still works after it.
    const Case cases[] = {{"ALLEFT", alLeft}, {"noSuchAlign", alLeft}, {"alTop", alTop}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        store["MTest/prb_Align"] = c.stored;
        Load();
        EXPECT_EQ(probe->align, c.expected);
    }
    // The blank separates names just as the comma does, and the unknown word is skipped without
    // losing the names around it: akBottom and akLeft both arrive.
    store["MTest/prb_Anchors"] = "[akBottom, nonsense akLeft]";
    Load();
    EXPECT_EQ(probe->anchors, (TAnchors{akLeft, akBottom}));
}

TEST_F(PropsStorageTest, FloatsAreStoredWithAPointOnAnyLocale) {
    TFormatSettings comma = FormatSettings;
    comma.DecimalSeparator = ',';
    {
        // The comma is in force inside this block only. The first load runs under it and the
        // second, after the block, without it; both must read the same stored 2.25.
        TFormatSettingsScope scope(comma);
        probe->ratio = 2.25;
        Save();
        EXPECT_EQ(store["MTest/prb_Ratio"], "2.25");
        probe->ratio = 0;
        Load();
        EXPECT_DOUBLE_EQ(probe->ratio, 2.25);
    }
    probe->ratio = 0;
    Load();
    EXPECT_DOUBLE_EQ(probe->ratio, 2.25);
}

TEST_F(PropsStorageTest, StringListsAndReferences) {
    probe->lines.Add("kept");
    Save();
    probe->lines.Clear();
    Save(); // an empty list erases its section
    EXPECT_EQ(store.count("MTest.prb_Lines/Count"), 0u);
    // The missing count alone could have other causes; the recorded name shows that the erase
    // handler was called for the list's own section.
    EXPECT_NE(std::find(erased.begin(), erased.end(), "MTest.prb_Lines"), erased.end());
    probe->lines.Add("stays");
    Load(); // no count stored: the list is left as it is
    EXPECT_EQ(probe->lines.GetCount(), 1);

    probe->link = other;
    // This text stands for no component and clears the link, unlike the name below that can't be
    // found, which leaves the link as it was.
    store["MTest/prb_Link"] = "(NULL)";
    Load();
    EXPECT_EQ(probe->link, nullptr);
    probe->link = other;
    store["MTest/prb_Link"] = "NoOpenForm.other";
    Load();
    EXPECT_EQ(probe->link, other);
}

TEST(PropsStorageItems, SplitJoinAndResolve) {
    std::string component, property;
    EXPECT_TRUE(SplitStoredItem(" pnlLeft . Width ", component, property));
    EXPECT_EQ(component, "pnlLeft");
    EXPECT_EQ(property, "Width");
    EXPECT_FALSE(SplitStoredItem(".Width", component, property));
    EXPECT_FALSE(SplitStoredItem("pnlLeft.", component, property));
    EXPECT_EQ(JoinStoredItem("a", ""), "");
    EXPECT_EQ(RenameStoredItem("old.Width", "new"), "new.Width");

    TComponent owner(nullptr);
    auto* panel = new TComponent(&owner);
    panel->SetName("pnl");
    TStringList list;
    list.Add("pnl.Width");
    list.Add("missing.Width");
    list.Add(" pnl . Tag ");
    list.Add("broken");
    // Of the four items two remain: one names a component that doesn't exist and one has no point.
    // The item for Tag moves up to index 1.
    ResolveStoredList(&owner, &list, true);
    ASSERT_EQ(list.GetCount(), 2);
    EXPECT_EQ(list.GetObjects(1), panel);
    panel->SetName("renamed");
    // The items now carry the old name, yet the component is found through the object attached by
    // the first call. The texts are rewritten from it, which also removes the blanks around Tag.
    ResolveStoredList(&owner, &list, false);
    EXPECT_EQ(list.GetStrings(0), "renamed.Width");
    EXPECT_EQ(list.GetStrings(1), "renamed.Tag");
}

TEST_F(PropsStorageTest, NestedObjectsAndCollections) {
    TStringList nested;
    nested.Add("prb.Font");
    nested.Add("prb.Values");
    ResolveStoredList(owner.get(), &nested, true);
    probe->font.SetColor(clRed);
    probe->values.Add()->SetName("First");
    probe->values.Add()->SetName("Second");
    Storage().StoreListedProperties(owner.get(), &nested);
    // The name of the nested property follows the object's name directly, Font and Color giving
    // prb_FontColor, and the colour is stored as a decimal number.
    EXPECT_EQ(store["MTest/prb_FontColor"], std::to_string(clRed));
    // A collection keeps its count in the main section and its items in a section of their own,
    // whereas a string list keeps both in its own section.
    EXPECT_EQ(store["MTest/prb_Values.Count"], "2");
    EXPECT_EQ(store["MTest.prb_Values/Item1_Name"], "Second");

    probe->font.SetColor(clBlue);
    // With the collection emptied, loading has to create the items again from the stored count, in
    // their old order.
    probe->values.Clear();
    Storage().LoadListedProperties(owner.get(), &nested);
    EXPECT_EQ(probe->font.GetColor(), clRed);
    ASSERT_EQ(probe->values.GetCount(), 2);
    EXPECT_EQ(probe->values.GetItems(0)->GetName(), "First");
    EXPECT_EQ(probe->values.GetItems(1)->GetName(), "Second");
}
