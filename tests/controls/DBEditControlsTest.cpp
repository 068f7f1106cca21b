// The data-aware spin edit and combo boxes on in-memory datasets, on a shown form: what they show
// of a field, what they write into it and when the dataset refuses.
#include "controls/ADBLookupComboBox.h"
#include "controls/DBDateTimeSpin.h"
#include "controls/MemoryData.h"
#include "controls/qmDBComb.h"
#include "platform/db/DataSource.h"
#include "platform/forms/Input.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Locale.h"
#include "resources/Resources.h"

#include <gtest/gtest.h>
#include <string>

namespace {

// Runs the data-aware controls against a one-record dataset, as a user would with focus, keys and
// typing. A control writes through its data source, which may put the dataset into edit state, so
// the tests check three things side by side: what the control shows, what the field holds and the
// dataset's state. The spin edit starts on a null Begins field, and the teams dataset supplies the
// words for the lookup combo box. Moving the focus to the control named other is how a test leaves
// the control it is working on.
class DBEditControlsTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterResources();
        // FormatSettings is global, so it is kept here and put back in TearDown. The day comes
        // first in the chosen format, which is why Up and typed digits act on the day in the tests
        // below.
        saved = FormatSettings;
        FormatSettings = DefaultFormatSettings();
        FormatSettings.ShortDateFormat = "dd/mm/yyyy";
        form = new TForm(nullptr);
        form->SetBounds(0, 0, 400, 300);
        data = new TqmMemoryData(form);
        TFieldDefs* defs = data->GetFieldDefs();
        defs->Add("Begins", ftDateTime);
        defs->Add("Scale", ftString, 1);
        defs->Add("Team", ftInteger);
        data->Open();
        // Begins is not set, so the record is posted with a null date.
        data->Append();
        data->FieldByName("Scale")->SetAsString("2");
        data->FieldByName("Team")->SetAsInteger(20);
        data->Post();
        source = new TDataSource(form);
        source->SetDataSet(data);
        teams = new TqmMemoryData(form);
        teams->GetFieldDefs()->Add("ID", ftInteger);
        teams->GetFieldDefs()->Add("Display", ftString, 20);
        teams->Open();
        // Team 20 in the record above matches the second row here, "Days".
        for (const auto& [id, name] : {std::pair{10, "Nights"}, std::pair{20, "Days"}}) {
            teams->Append();
            teams->FieldByName("ID")->SetAsInteger(id);
            teams->FieldByName("Display")->SetAsString(name);
            teams->Post();
        }
        teamSource = new TDataSource(form);
        teamSource->SetDataSet(teams);
        spin = new TDBDateTimeSpin(form);
        spin->SetBounds(10, 10, 150, 21);
        spin->SetParent(form);
        spin->SetDataSource(source);
        spin->SetDataField("Begins");
        spin->OnChange = [this](TObject*) { ++changes; };
        other = new TqmDBComboBox(form);
        other->SetBounds(10, 200, 100, 21);
        other->SetParent(form);
        form->Show();
        Input::ProcessMessages();
    }
    void TearDown() override {
        // The datasets, sources and controls were created with the form as owner and go with it.
        form->Free();
        Input::ProcessMessages();
        FormatSettings = saved;
    }
    TField* Begins() const { return data->FieldByName("Begins"); }

    // Holds the time at 10 April 2024, 15:00, so comparisons with Now() can be exact.
    Input::TTestClock clock{EncodeDate(2024, 4, 10) + EncodeTime(15, 0, 0, 0)};
    TFormatSettings saved;
    TForm* form = nullptr;
    TqmMemoryData* data = nullptr;
    TDataSource* source = nullptr;
    TqmMemoryData* teams = nullptr;
    TDataSource* teamSource = nullptr;
    TDBDateTimeSpin* spin = nullptr;
    TqmDBComboBox* other = nullptr;
    int changes = 0;
};

TEST_F(DBEditControlsTest, ANullFieldShowsEmptyAndEveryKeyWritesTheField) {
    EXPECT_TRUE(spin->GetIsNull());
    EXPECT_TRUE(spin->GetReadOnly() == false);
    spin->SetFocus();
    // Insert on an empty field enters the current date and time, and it is this write that puts
    // the dataset into edit state.
    Input::Key(VK_INSERT);
    EXPECT_EQ(data->GetState(), dsEdit);
    EXPECT_EQ(Begins()->GetAsDateTime(), Now());
    Input::Key(VK_UP); // the day
    EXPECT_EQ(Begins()->GetAsDateTime(), Now() + 1);
    Input::Key(VK_DELETE);
    EXPECT_TRUE(Begins()->IsNull());
    // One change each for Insert, Up and Delete; taking the focus counted for nothing.
    EXPECT_EQ(changes, 3);
    data->Post();
    EXPECT_TRUE(Begins()->IsNull());
    // Escape on a field that was empty on entry leaves it empty.
    other->SetFocus();
    // Entering again makes the empty field the value that Escape returns to. The typed 4 writes a
    // date at once, and Escape has to take it out of the field again.
    spin->SetFocus();
    Input::Type("4");
    EXPECT_FALSE(Begins()->IsNull());
    Input::Key(VK_ESCAPE);
    EXPECT_TRUE(Begins()->IsNull());
    EXPECT_TRUE(spin->GetIsNull());
}

TEST_F(DBEditControlsTest, TheHalfOfTheDaySurvivesPost) {
    data->Edit();
    Begins()->SetAsDateTime(EncodeDate(2024, 4, 10) + EncodeTime(9, 30, 0, 0));
    data->Post();
    spin->SetDTFormat(dtfCustom);
    spin->SetDTCustomFormat("h:nn am/pm");
    spin->SetFocus();
    // Typing p moves 9:30 to 21:30 and keeps the date. After Post the field must still hold 21:30,
    // not the morning time.
    Input::Type("p");
    EXPECT_EQ(spin->GetDateTime(), EncodeDate(2024, 4, 10) + EncodeTime(21, 30, 0, 0));
    data->Post();
    EXPECT_EQ(Begins()->GetAsDateTime(), EncodeDate(2024, 4, 10) + EncodeTime(21, 30, 0, 0));
}

TEST_F(DBEditControlsTest, ADatasetThatRefusesEditingRefusesTheChange) {
    data->Edit();
    Begins()->SetAsDateTime(EncodeDate(2024, 4, 10));
    data->Post();
    // Each pass blocks editing in one way. First the link is read-only while automatic edit is on,
    // then the link is writable but automatic edit is off.
    for (const bool readOnlyLink : {true, false}) {
        SCOPED_TRACE(readOnlyLink);
        spin->SetReadOnly(readOnlyLink);
        source->SetAutoEdit(readOnlyLink);
        spin->SetFocus();
        // Tries an arrow, a digit and Delete, since each reaches the value by its own way. None
        // may change the value, raise OnChange or take the dataset out of browse state.
        Input::Key(VK_UP);
        Input::Type("7");
        Input::Key(VK_DELETE);
        EXPECT_EQ(spin->GetDateTime(), EncodeDate(2024, 4, 10));
        EXPECT_FALSE(spin->GetIsNull());
        EXPECT_EQ(data->GetState(), dsBrowse);
        EXPECT_EQ(changes, 0);
        other->SetFocus();
    }
    // In edit state the spin edit's own flag follows.
    spin->SetReadOnly(false);
    // The qualified call reads the base class's own flag, not the link's setting. It stays true
    // while the dataset is browsing, even though the link is writable, and turns false once Edit
    // is called.
    EXPECT_TRUE(spin->TDateTimeSpin::GetReadOnly());
    data->Edit();
    EXPECT_FALSE(spin->TDateTimeSpin::GetReadOnly());
}

TEST_F(DBEditControlsTest, LeavingWithHalfTypedPartsWritesTheValueHeldOnEntry) {
    data->Edit();
    Begins()->SetAsDateTime(EncodeDate(2024, 4, 10));
    data->Post();
    other->SetFocus();
    spin->SetFocus();
    Input::Type("3"); // 3 April, written
    EXPECT_EQ(Begins()->GetAsDateTime(), EncodeDate(2024, 4, 3));
    Input::Type("1"); // 31 April: no date
    EXPECT_FALSE(spin->GetValid());
    other->SetFocus();
    // Leaving with an invalid date returns to the value held on entry, 10 April, not to 3 April,
    // the last one written.
    EXPECT_EQ(Begins()->GetAsDateTime(), EncodeDate(2024, 4, 10));
}

TEST_F(DBEditControlsTest, ValuesStoreCodesWhileItemsShowWords) {
    auto* combo = new TqmDBComboBox(form);
    combo->SetBounds(10, 60, 120, 21);
    combo->SetParent(form);
    combo->GetItems()->Add("Hourly");
    combo->GetItems()->Add("Daily");
    combo->GetValues()->Add("1");
    combo->GetValues()->Add("2");
    EXPECT_EQ(combo->GetStyle(), csDropDown);
    combo->SetEnableValues(true);
    // With values enabled the text must be one of the items, so the style is forced to a pure
    // list, and the attempt to set csSimple below has no effect.
    EXPECT_EQ(combo->GetStyle(), csDropDownList);
    combo->SetStyle(csSimple);
    EXPECT_EQ(combo->GetStyle(), csDropDownList);
    combo->SetDataSource(source);
    combo->SetDataField("Scale");
    Input::ProcessMessages();
    // The two lists are matched by position: the code "2" is at index 1 of Values, so index 1 of
    // Items, "Daily", is shown.
    EXPECT_EQ(combo->GetItemIndex(), 1);
    EXPECT_EQ(combo->GetText(), "Daily");
    combo->SetFocus();
    Input::Key(VK_UP);
    EXPECT_EQ(combo->GetText(), "Hourly");
    EXPECT_EQ(data->GetState(), dsEdit);
    other->SetFocus();
    data->Post();
    // The field gets the code that belongs to "Hourly", not the word.
    EXPECT_EQ(data->FieldByName("Scale")->GetAsString(), "1");
    // A code that Values does not hold shows no selection.
    data->Edit();
    data->FieldByName("Scale")->SetAsString("9");
    EXPECT_EQ(combo->GetItemIndex(), -1);
    EXPECT_EQ(combo->ComboValue(), "");
    data->Cancel();
}

TEST_F(DBEditControlsTest, DeleteInALookupComboBoxClearsTheKeyOnlyThroughTheLink) {
    auto* lookup = new TADBLookupComboBox(form);
    lookup->SetBounds(10, 100, 150, 25);
    lookup->SetParent(form);
    lookup->SetListSource(teamSource);
    lookup->SetKeyField("ID");
    lookup->SetListField("Display");
    lookup->SetDataSource(source);
    lookup->SetDataField("Team");
    Input::ProcessMessages();
    EXPECT_EQ(lookup->GetText(), "Days");
    struct Case {
        const char* name;
        bool required, readOnly, autoEdit, cleared;
    };
    // The first three cases each have one obstacle that must stop Delete. The case that succeeds
    // has to come last, because it leaves the field null and the dataset in edit state, while the
    // others expect a filled field in browse state.
    const Case cases[] = {{"required", true, false, true, false},
                          {"read-only", false, true, true, false},
                          {"no automatic edit", false, false, false, false},
                          {"browsing", false, false, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All three settings are written in each pass, so nothing is left over from the case
        // before.
        data->FieldByName("Team")->SetRequired(c.required);
        lookup->SetReadOnly(c.readOnly);
        source->SetAutoEdit(c.autoEdit);
        lookup->SetFocus();
        Input::Key(VK_DELETE);
        EXPECT_EQ(data->FieldByName("Team")->IsNull(), c.cleared);
        EXPECT_EQ(data->GetState(), c.cleared ? dsEdit : dsBrowse);
        other->SetFocus();
    }
}

} // namespace
