// Settings store routines, form placement and form storage: placement, chosen properties and
// stored values surviving a restart of a form, through the registry store in a temporary folder.
#include "controls/Placement.h"

#include "controls/StoreUtils.h"
#include "platform/classes/StringList.h"
#include "platform/forms/ExtCtrls.h"
#include "platform/registry/IniFiles.h"
#include "platform/registry/Registry.h"
#include "platform/rtl/Files.h"
#include "tests/platform/registry/SettingsFolder.h"

#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <utility>
#include <vector>

namespace {

// Registry key shared by the form's storage component and the fixture's helpers, so a value seeded
// by a test is what the form reads, and what the form saves is what the test looks up.
const std::string storeKey = "\\Software\\Quenmarsh\\TavrolinkLite";

// Form the placement tests work on. Its starting bounds of 40, 50, 300 x 200 give the rectangle
// (40, 50, 340, 250), which tests compare against to show that a restore left the form alone. The
// panel width of 100 serves the same purpose for stored properties.
class TMTest : public TForm {
    TL_CLASS(TMTest, TForm)
    explicit TMTest(TComponent* owner) : TForm(owner) {
        SetName("MTest");
        SetBounds(40, 50, 300, 200);
        pnlLeft = new TPanel(this);
        pnlLeft->SetName("pnlLeft");
        pnlLeft->SetParent(this);
        pnlLeft->SetBounds(0, 0, 100, 200);
        fms = new TFormStorage(this);
        fms->SetName("fms");
        // Starts inactive, in which state SaveFormState writes without a restore before it. Tests
        // that depend on the active behaviour switch it on themselves.
        fms->SetActive(false);
        fms->SetUseRegistry(true);
        fms->SetIniFileName(storeKey);
        fms->SetIniSection("MTest");
        // Names a component and its property with a dot; in the store the dot becomes an
        // underscore, giving the ident pnlLeft_Width.
        fms->GetStoredProps()->Add("pnlLeft.Width");
        TStoredValue* value = fms->GetStoredValues()->Add();
        value->SetName("LastFile");
        // With a key string set, the value is stored as hex of its text XORed with the key, not as
        // plain text.
        value->SetKeyString("key");
    }
    TPanel* pnlLeft;
    TFormStorage* fms;
};

// Lets unique_ptr release a form through Free instead of a plain delete. The panel and the storage
// component are owned by the form, so tests must not release them separately.
struct FormFree {
    void operator()(TCustomForm* form) const { form->Free(); }
};
using TestForm = std::unique_ptr<TMTest, FormFree>;

class PlacementTest : public SettingsFolder {
protected:
    std::string Stored(const std::string& section, const std::string& ident) {
        TRegIniFile registry(storeKey);
        return registry.ReadString(section, ident, "<none>");
    }
    // Seeds a value as if an earlier run had saved it; call it before the restore that should find
    // it.
    void Store(const std::string& section, const std::string& ident, const std::string& value) {
        TRegIniFile registry(storeKey);
        registry.WriteString(section, ident, value);
    }
};

} // namespace

// An object that is neither kind of store, or a null pointer, makes reads return the caller's
// default and writes do nothing. The rest checks the size-suffixed names on the registry store and
// quoting on the INI file.
TEST_F(PlacementTest, StoreRoutinesDispatchByTheStoreClass) {
    TObject neither;
    EXPECT_EQ(StoreReadText(&neither, "S", "I", "def"), "def");
    EXPECT_EQ(StoreReadNumber(nullptr, "S", "I", 5), 5);
    StoreWriteText(&neither, "S", "I", "x"); // nothing happens
    {
        TRegIniFile registry(storeKey);
        StoreWriteText(&registry, "S", "NormPos", "1,2,3,4");
        EXPECT_EQ(StoreReadSized(&registry, "S", "NormPos"), "1,2,3,4"); // falls back to the plain name
        // A sized write goes to the name with the screen size suffix, which the plain read on the
        // next line has to spell out.
        StoreWriteSized(&registry, "S", "MinMaxPos", "5,6,7,8");
        EXPECT_EQ(StoreReadText(&registry, "S", "MinMaxPos" + ScreenSizeSuffix(), ""), "5,6,7,8");
        StoreDeleteValue(&registry, "S", "NormPos");
        EXPECT_EQ(StoreReadText(&registry, "S", "NormPos", "gone"), "gone");
    }
    TIniFile ini((Folder() / "test.ini").string());
    struct Case {
        const char *value, *written;
    };
    const Case cases[] = {
        {"'quoted'", "\"'quoted'\""}, {"\"both\"", "\"\"both\"\""}, {"'one end", "'one end"}};
    // All cases share one ident, so each write must also replace the previous value completely,
    // quotes included.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        StoreWriteText(&ini, "S", "V", c.value);
        EXPECT_EQ(StoreReadText(&ini, "S", "V", ""), c.value);
    }
    StoreEraseSection(&ini, "S");
    EXPECT_FALSE(ini.SectionExists("S"));
}

// The routines see only the settings interface, so every store kind keeps the same values.
TEST_F(PlacementTest, StoreRoutinesBehaveAlikeOverEveryStore) {
    using Store = std::unique_ptr<TObject, TObjectFree>;
    // Declared outside the lambda because the INI factory captures it by reference and is called
    // for both the writing and the reading object.
    const std::string iniName = (Folder() / "alike.ini").string();
    const std::pair<const char*, std::function<Store()>> stores[] = {
        {"registry", [] { return Store(new TRegIniFile(storeKey)); }},
        {"INI file", [&] { return Store(new TIniFile(iniName)); }},
    };
    // Values the INI file alone would change on reading (quotes) must come back as written.
    const std::vector<std::string> texts = {"1,2,3,4", "'single'", "\"double\"", "'one end", "", "a=b"};
    for (const auto& [kind, open] : stores) {
        SCOPED_TRACE(kind);
        {
            // The inner scope destroys the writing object before the store is opened again, so the
            // checks below can't pass on values held only in memory.
            Store store = open();
            for (std::size_t i = 0; i < texts.size(); ++i)
                StoreWriteText(store.get(), "S", "V" + std::to_string(i), texts[i]);
            StoreWriteNumber(store.get(), "S", "Number", -42);
            // A second section, there to show at the end that erasing S leaves its neighbours
            // untouched.
            StoreWriteText(store.get(), "Other", "Kept", "yes");
        }
        Store store = open(); // read back through a fresh object
        for (std::size_t i = 0; i < texts.size(); ++i)
            EXPECT_EQ(StoreReadText(store.get(), "S", "V" + std::to_string(i), "<none>"), texts[i]);
        EXPECT_EQ(StoreReadNumber(store.get(), "S", "Number", 0), -42);
        // Numbers are readable as text too, sign included.
        EXPECT_EQ(StoreReadText(store.get(), "S", "Number", ""), "-42");
        // V1 holds the text 'single', so a numeric read falls back to the default 7 just as it
        // does for a missing value.
        EXPECT_EQ(StoreReadNumber(store.get(), "S", "V1", 7), 7); // not a number
        EXPECT_EQ(StoreReadText(store.get(), "S", "Missing", "def"), "def");
        EXPECT_EQ(StoreReadNumber(store.get(), "Nowhere", "Number", 5), 5);
        StoreDeleteValue(store.get(), "S", "Number");
        EXPECT_EQ(StoreReadNumber(store.get(), "S", "Number", 9), 9);
        StoreEraseSection(store.get(), "S");
        EXPECT_EQ(StoreReadText(store.get(), "S", "V0", "gone"), "gone");
        EXPECT_EQ(StoreReadText(store.get(), "Other", "Kept", ""), "yes");
    }
}

TEST_F(PlacementTest, DefaultNames) {
    EXPECT_EQ(DefaultRegistryKey(), "Software\\" + ChangeFileExt(ExtractFileName(GetProgramFileName()), ""));
    EXPECT_EQ(DefaultIniFileName(), ChangeFileExt(ExtractFileName(GetProgramFileName()), ".INI"));
    TestForm form(new TMTest(nullptr));
    TComponent loose(nullptr);
    loose.SetName("loose");
    // A form's section is its class name, not its component name MTest. A control on it adds its
    // own name with no separator, another component adds its name after a dot, and a component
    // without an owner gives just its name.
    EXPECT_EQ(DefaultStorageSection(nullptr), "");
    EXPECT_EQ(DefaultStorageSection(form.get()), "TMTest");
    EXPECT_EQ(DefaultStorageSection(form->pnlLeft), "TMTestpnlLeft");
    EXPECT_EQ(DefaultStorageSection(form->fms), "TMTest.fms");
    EXPECT_EQ(DefaultStorageSection(&loose), "loose");
}

TEST_F(PlacementTest, PlacementValuesRoundTrip) {
    {
        TestForm form(new TMTest(nullptr));
        form->SetBounds(100, 120, 300, 200);
        TRegIniFile registry(storeKey);
        WriteFormPlacementValues(form.get(), &registry, "P");
    }
    // Positions are stored as left, top, right, bottom, not as width and height: 100 + 300 = 400
    // and 120 + 200 = 320. The same text goes under both the plain and the size-suffixed name.
    EXPECT_EQ(Stored("P", "NormPos"), "100,120,400,320");
    EXPECT_EQ(Stored("P", "NormPos" + ScreenSizeSuffix()), "100,120,400,320");
    EXPECT_EQ(Stored("P", "PixelsPerInch"), "96");
    EXPECT_EQ(Stored("P", "ShowCmd"), "0"); // written while hidden

    TestForm form(new TMTest(nullptr));
    TRegIniFile registry(storeKey);
    ReadFormPlacementValues(form.get(), &registry, "P", true, true);
    EXPECT_EQ(form->GetBoundsRect(), Rect(100, 120, 400, 320));
    EXPECT_EQ(form->GetWindowState(), wsNormal);
}

// The stored 120 pixels per inch differs from the 96 the form itself would write, so the stored
// rectangle is ignored and the form keeps its own bounds. The show command does not depend on
// resolution and still maximises it.
TEST_F(PlacementTest, AnotherResolutionKeepsThePositionButRestoresTheState) {
    Store("P", "NormPos", "10,10,110,110");
    Store("P", "PixelsPerInch", "120");
    Store("P", "ShowCmd", "3");
    TestForm form(new TMTest(nullptr));
    TRegIniFile registry(storeKey);
    ReadFormPlacementValues(form.get(), &registry, "P", true, true);
    // Compares the normal bounds because the form is maximised by now.
    EXPECT_EQ(form->GetNormalBounds(), Rect(40, 50, 340, 250));
    EXPECT_EQ(form->GetWindowState(), wsMaximized);
}

// With a dialog border only the top left corner is taken from the store. The saved rectangle is
// 100 x 40, but the form stays 300 x 200, so it ends at 10 + 300 = 310 and 20 + 200 = 220.
TEST_F(PlacementTest, AFixedBorderKeepsItsSize) {
    Store("P", "NormPos", "10,20,110,60");
    TestForm form(new TMTest(nullptr));
    form->SetBorderStyle(bsDialog);
    TRegIniFile registry(storeKey);
    ReadFormPlacementValues(form.get(), &registry, "P", true, false);
    EXPECT_EQ(form->GetBoundsRect(), Rect(10, 20, 310, 220));
}

TEST_F(PlacementTest, AStateNeverSavedKeepsTheFormsOwnState) {
    // A form made maximised (the roster editor) opens maximised until a normal state is saved.
    struct Case {
        const char* showCommand; // nullptr: nothing saved yet
        TWindowState own, after;
    };
    // With no stored command the form's own state stands. Stored "1" and "0" both turn a maximised
    // form normal, so a form saved while hidden does not reopen maximised; "3" maximises a normal
    // one.
    const Case cases[] = {
        {nullptr, wsMaximized, wsMaximized}, {nullptr, wsNormal, wsNormal}, {"1", wsMaximized, wsNormal},
        {"0", wsMaximized, wsNormal},        {"3", wsNormal, wsMaximized},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.showCommand ? c.showCommand : "nothing saved");
        // The cases share one section, so it is cleared first; a case with nothing saved must not
        // see a command left by an earlier one. The temporary object is gone at the end of the
        // statement, before Store opens the key.
        TRegIniFile(storeKey).EraseSection("P");
        if (c.showCommand) Store("P", "ShowCmd", c.showCommand);
        TestForm form(new TMTest(nullptr));
        form->SetWindowState(c.own);
        TRegIniFile registry(storeKey);
        ReadFormPlacementValues(form.get(), &registry, "P", true, true);
        EXPECT_EQ(form->GetWindowState(), c.after);
    }
}

// Stored "0" normally leads to the normal state, but for the application's main form with the
// default position it maximises instead.
TEST_F(PlacementTest, AHiddenMainFormWithDefaultPositionOpensMaximised) {
    Store("P", "ShowCmd", "0");
    TestForm form(new TMTest(nullptr));
    form->SetPosition(poDefault);
    TCustomForm* previous = Application->GetMainForm();
    Application->SetMainForm(form.get());
    TRegIniFile registry(storeKey);
    ReadFormPlacementValues(form.get(), &registry, "P", false, true);
    // Put back before the form is destroyed at the end of the test, so the application does not
    // keep pointing at a freed form.
    Application->SetMainForm(previous);
    EXPECT_EQ(form->GetWindowState(), wsMaximized);
}

TEST_F(PlacementTest, PlacementPropertiesAndValuesSurviveARestart) {
    {
        TestForm form(new TMTest(nullptr));
        // This restore finds nothing, yet it is needed: once the component is active,
        // SaveFormState writes only if a restore came first.
        form->fms->RestoreFormState(); // nothing stored yet
        form->fms->GetStoredValues()->RestoreAll();
        form->fms->SetActive(true);
        form->SetBounds(60, 70, 420, 310);
        form->pnlLeft->SetWidth(150);
        form->fms->GetStoredValues()->GetItems(0)->SetValue(Variant("C:\\data\\roster.db"));
        form->fms->SaveFormState();
    }
    EXPECT_EQ(Stored("MTest", "pnlLeft_Width"), "150");
    EXPECT_EQ(Stored("MTest", "FormVersion"), "0");
    EXPECT_NE(Stored("MTest", "LastFile"), "C:\\data\\roster.db"); // encoded as hex
    TestForm form(new TMTest(nullptr));
    // The second form's storage is still inactive; an explicit restore applies placement,
    // properties and values all the same. The saved width 420 and height 310 give 60 + 420 = 480
    // and 70 + 310 = 380.
    form->fms->RestoreFormState();
    EXPECT_EQ(form->GetBoundsRect(), Rect(60, 70, 480, 380));
    EXPECT_EQ(form->pnlLeft->GetWidth(), 150);
    EXPECT_EQ(VarToStr(form->fms->GetStoredValues()->GetItems(0)->GetValue()), "C:\\data\\roster.db");
}

// Text that does not convert to the property's type is skipped without an exception, so the panel
// keeps its width of 100.
TEST_F(PlacementTest, ADamagedStoredWidthLeavesThePanel) {
    Store("MTest", "pnlLeft_Width", "wide");
    TestForm form(new TMTest(nullptr));
    form->fms->RestoreFormState();
    EXPECT_EQ(form->pnlLeft->GetWidth(), 100);
}

// Stored version 1 is below the form's version 2, so the saved position is not applied. The
// restore still counts as done, which lets the active component save and raise the stored version
// to 2.
TEST_F(PlacementTest, AnOlderStoredVersionIsNotApplied) {
    Store("MTest", "FormVersion", "1");
    Store("MTest", "NormPos", "1,2,201,202");
    TestForm form(new TMTest(nullptr));
    form->fms->SetVersion(2);
    form->fms->SetActive(true);
    form->fms->RestoreFormState();
    EXPECT_EQ(form->GetBoundsRect(), Rect(40, 50, 340, 250));
    EXPECT_TRUE(form->fms->GetWasRestored());
    form->fms->SaveFormState();
    EXPECT_EQ(Stored("MTest", "FormVersion"), "2");
}

// An active component that was never restored must not overwrite stored settings with the form's
// initial ones, so the first save writes nothing. Once inactive, the same call writes version 0.
TEST_F(PlacementTest, AnActivePlacementNeverRestoredDoesNotSave) {
    TestForm form(new TMTest(nullptr));
    form->fms->SetActive(true);
    form->fms->SaveFormState();
    EXPECT_EQ(Stored("MTest", "FormVersion"), "<none>");
    form->fms->SetActive(false);
    form->fms->SaveFormState();
    EXPECT_EQ(Stored("MTest", "FormVersion"), "0");
}

TEST_F(PlacementTest, WithoutOptionsValuesAreWrittenButNothingIsRestoredExceptLinks) {
    Store("MTest", "NormPos", "1,2,201,202");
    TestForm form(new TMTest(nullptr));
    // Empty options stop the stored position from being applied, but loading still reaches the
    // links, and saving still writes the current bounds over the seeded ones.
    form->fms->SetOptions({});
    int loads = 0, saves = 0;
    TIniLink link;
    link.OnLoad = [&](TObject*) {
        ++loads;
        // The link's store is available while the handler runs, so a handler can read its own
        // values from it.
        EXPECT_NE(link.GetStorageObject(), nullptr);
    };
    link.OnSave = [&](TObject*) { ++saves; };
    link.SetPlacement(form->fms);
    EXPECT_EQ(link.GetBaseSection(), "MTest\\");
    form->fms->RestoreFormState();
    EXPECT_EQ(loads, 1);
    EXPECT_EQ(form->GetBoundsRect(), Rect(40, 50, 340, 250));
    form->fms->SaveFormState();
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(Stored("MTest", "NormPos"), "40,50,340,250");
}

TEST_F(PlacementTest, ShowingAndClosingALoadedFormRestoresAndSaves) {
    Store("MTest", "NormPos", "30,40,330,240");
    TestForm form(new TMTest(nullptr));
    form->fms->SetActive(true);
    form->BeginLoading();
    form->EndLoading(); // chains the form's events
    // Show alone triggers the restore and Close the save; the test calls neither RestoreFormState
    // nor SaveFormState.
    form->Show();
    EXPECT_EQ(form->GetBoundsRect(), Rect(30, 40, 330, 240));
    form->SetBounds(35, 45, 300, 200);
    form->Close();
    EXPECT_EQ(Stored("MTest", "NormPos"), "35,45,335,245");
    EXPECT_EQ(Stored("MTest", "Visible"), "0");
}

TEST_F(PlacementTest, PreventResizeFixesTheSizeAndDropsTheMaximiseIcon) {
    TestForm form(new TMTest(nullptr));
    form->Show();
    // Pins the minimum and maximum track size to the current 300 x 200, so the drag to a width of
    // 460 below changes nothing. Switching it off brings the maximise icon back.
    form->fms->SetPreventResize(true);
    EXPECT_FALSE(form->GetBorderIcons().Contains(biMaximize));
    const TMinMaxInfo info = form->MinMaxInfo();
    EXPECT_EQ(info.ptMinTrackSize, Point(300, 200));
    EXPECT_EQ(info.ptMaxTrackSize, Point(300, 200));
    form->UserResize(Rect(40, 50, 500, 400));
    EXPECT_EQ(form->GetWidth(), 300);
    form->fms->SetPreventResize(false);
    EXPECT_TRUE(form->GetBorderIcons().Contains(biMaximize));
    form->fms->GetMinMaxInfo()->SetMinTrackWidth(250);
    // This drag asks for a width of 100 - 40 = 60, which the minimum track width raises to 250.
    form->UserResize(Rect(40, 50, 100, 400));
    EXPECT_EQ(form->GetWidth(), 250);
    form->Hide();
}

TEST(StoredValues, NamesAreUniqueIgnoringCase) {
    TFormStorage storage(nullptr);
    TStoredValue* first = storage.GetStoredValues()->Add();
    first->SetName("Alpha");
    TStoredValue* second = storage.GetStoredValues()->Add();
    EXPECT_THROW(second->SetName("ALPHA"), Exception);
    // The rejected name leaves the item as it was, still unnamed.
    EXPECT_EQ(second->GetName(), "");
    first->SetName("alpha"); // its own name in other letter case
    EXPECT_EQ(first->GetName(), "alpha");
    EXPECT_EQ(storage.GetStoredValues()->IndexOf("ALPHA"), 0);
    EXPECT_EQ(first->GetDisplayName(), "alpha");
    second->SetValue(Variant(3));
    // Assign copies the name along with the value, so the first item becomes unnamed too. Two
    // empty names do not count as a clash.
    first->Assign(second);
    EXPECT_EQ(first->GetName(), "");
    EXPECT_EQ(first->GetValue().AsInteger(), 3);
}

TEST_F(PlacementTest, StoredItemsOfOneComponentAndItemsNamingNoComponent) {
    {
        TestForm form(new TMTest(nullptr));
        form->fms->GetStoredProps()->Add("pnlLeft.Height");
        form->fms->GetStoredProps()->Add("pnlMissing.Width");
        form->BeginLoading();
        form->EndLoading(); // resolves the items: the one naming no component is dropped
        // The constructor added one item and this test two; dropping pnlMissing.Width leaves 2.
        EXPECT_EQ(form->fms->GetStoredProps()->GetCount(), 2);
        form->pnlLeft->SetBounds(0, 0, 120, 90);
        form->fms->SaveFormState();
    }
    EXPECT_EQ(Stored("MTest", "pnlLeft_Width"), "120");
    EXPECT_EQ(Stored("MTest", "pnlLeft_Height"), "90");
    EXPECT_EQ(Stored("MTest", "pnlMissing_Width"), "<none>");
}

TEST_F(PlacementTest, AStoredValueWithAKeyIsStoredAsHex) {
    {
        TestForm form(new TMTest(nullptr));
        form->fms->GetStoredValues()->GetItems(0)->SetValue(Variant("abc"));
        form->fms->SaveFormState();
    }
    // Byte by byte: 61 XOR 6b = 0a, 62 XOR 65 = 07, 63 XOR 79 = 1a, all in hex.
    EXPECT_EQ(Stored("MTest", "LastFile"), "0a071a"); // "abc" XOR "key"
    TestForm form(new TMTest(nullptr));
    TStoredValue* value = form->fms->GetStoredValues()->GetItems(0);
    // The handler receives the already decoded text and may replace it; what it leaves in the
    // variant becomes the item's value, here "abc!".
    value->OnRestore = [](TStoredValue*, Variant& restored) {
        restored = Variant(restored.AsString() + "!");
    };
    form->fms->RestoreFormState();
    EXPECT_EQ(VarToStr(value->GetValue()), "abc!");
}

TEST_F(PlacementTest, AStoredActiveControlThatCannotTakeTheFocusIsIgnored) {
    Store("MTest", "ActiveControl", "pnlHidden");
    TestForm form(new TMTest(nullptr));
    auto* hidden = new TPanel(form.get());
    hidden->SetName("pnlHidden");
    hidden->SetParent(form.get());
    // An invisible panel cannot take the focus, so restoring its name must leave the active
    // control unchanged.
    hidden->SetVisible(false);
    form->fms->SetOptions({fpActiveControl});
    form->Show();
    TWinControl* before = form->GetActiveControl();
    form->fms->RestoreFormState();
    EXPECT_EQ(form->GetActiveControl(), before);
    // Same form, now with a visible panel's name: this shows that the first restore was refused
    // because of the control and not because the option had no effect.
    Store("MTest", "ActiveControl", "pnlLeft");
    form->fms->RestoreFormState();
    EXPECT_EQ(form->GetActiveControl(), form->pnlLeft);
    form->Hide();
}
