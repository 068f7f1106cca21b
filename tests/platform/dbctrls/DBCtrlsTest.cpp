// Data-aware controls editing and posting fields of the in-memory dataset on a shown form:
// typing puts the dataset in edit state, leaving or posting writes the field, Esc takes the
// value back, read-only and required fields refuse, and lookups write the key of the chosen row.
#include "platform/dbctrls/DBCtrls.h"

#include "controls/MemoryData.h"
#include "platform/db/Fields.h"
#include "platform/forms/Input.h"
#include "platform/forms/WinApi.h"

#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

// Gives each test its own shown form, with a two-row people dataset, a three-row teams dataset and
// a source for each. The form owns them, so raw pointers are enough and freeing the form ends
// their life. A test may free a control sooner, but must not use it afterwards.
class DBCtrlsTest : public ::testing::Test {
protected:
    // Field definitions have to be in place before Open, and the form must be shown before a test
    // sends focus or input to its controls.
    void SetUp() override {
        form = new TForm(nullptr);
        form->SetBounds(10, 20, 400, 300);
        people = new TqmMemoryData(form);
        people->GetFieldDefs()->Add("ID", ftInteger);
        people->GetFieldDefs()->Add("Name", ftString, 20);
        people->GetFieldDefs()->Add("Active", ftBoolean);
        people->GetFieldDefs()->Add("Kind", ftString, 1);
        people->GetFieldDefs()->Add("Team", ftInteger);
        people->GetFieldDefs()->Add("Shift", ftString, 12);
        people->GetFieldDefs()->Add("Notes", ftMemo);
        people->Open();
        Add(1, "Ann", true, "F", 10, "Days", "Keys at the desk");
        Add(2, "Bob", false, "P", 20, "Nights", "");
        // Appending leaves the dataset on its last row, so it is moved back and tests begin on
        // Ann.
        people->First();
        source = new TDataSource(form);
        source->SetDataSet(people);
        teams = new TqmMemoryData(form);
        teams->GetFieldDefs()->Add("TeamID", ftInteger);
        teams->GetFieldDefs()->Add("TeamName", ftString, 20);
        teams->Open();
        // The teams stay on their last row, key 30, and a lookup test relies on that to see that
        // filling a list doesn't move the dataset. The names aren't in alphabetical order, so
        // dataset order and sorted order can be told apart.
        for (auto [id, name] : {std::pair{10, "Nights"}, std::pair{20, "Days"}, std::pair{30, "Weekends"}}) {
            teams->Append();
            teams->FieldByName("TeamID")->SetAsInteger(id);
            teams->FieldByName("TeamName")->SetAsString(name);
            teams->Post();
        }
        teamSource = new TDataSource(form);
        teamSource->SetDataSet(teams);
        // A plain edit without data, there to take the focus so that a data-aware control is
        // really left.
        other = new TEdit(form);
        other->SetBounds(200, 200, 100, 25);
        other->SetParent(form);
        form->Show();
        Input::ProcessMessages();
    }
    void TearDown() override {
        // Frees the controls, datasets and sources along with the form. The messages are then run
        // so that none stay queued for the next test.
        form->Free();
        Input::ProcessMessages();
    }
    void Add(int id, const char* name, bool active, const char* kind, int team, const char* shift,
             const char* notes) {
        people->Append();
        people->FieldByName("ID")->SetAsInteger(id);
        people->FieldByName("Name")->SetAsString(name);
        people->FieldByName("Active")->SetAsBoolean(active);
        people->FieldByName("Kind")->SetAsString(kind);
        people->FieldByName("Team")->SetAsInteger(team);
        people->FieldByName("Shift")->SetAsString(shift);
        people->FieldByName("Notes")->SetAsString(notes);
        people->Post();
    }
    // Builds a control, puts it on the form and binds it to a field of the current person. Callers
    // pass different tops when several controls share the form, so they don't overlap. The form
    // owns the result.
    template <typename T> T* Make(const std::string& field, int top) {
        auto* control = new T(form);
        control->SetBounds(10, top, 150, 25);
        control->SetParent(form);
        control->SetDataSource(source);
        control->SetDataField(field);
        Input::ProcessMessages();
        return control;
    }
    // Messages are processed before returning, so the leaving of the previous control, and any
    // field it writes, is done when the caller checks.
    void Focus(TWinControl* control) {
        control->SetFocus();
        Input::ProcessMessages();
    }
    Input::TTestClock clock;
    TForm* form = nullptr;
    TqmMemoryData* people = nullptr;
    TqmMemoryData* teams = nullptr;
    TDataSource* source = nullptr;
    TDataSource* teamSource = nullptr;
    TEdit* other = nullptr;
};

} // namespace

TEST_F(DBCtrlsTest, EditShowsTheFieldAndFollowsTheRecord) {
    auto* edit = Make<TDBEdit>("Name", 10);
    EXPECT_EQ(edit->GetText(), "Ann");
    people->Next();
    EXPECT_EQ(edit->GetText(), "Bob");
    EXPECT_EQ(edit->GetMaxLength(), 20);
    // The message result is a plain integer that carries the link's address, hence the cast back
    // to a pointer.
    EXPECT_EQ(reinterpret_cast<TDataLink*>(edit->Perform(CM_GETDATALINK)), edit->GetDataLink());
}

TEST_F(DBCtrlsTest, TypingEditsAndLeavingWritesTheField) {
    auto* edit = Make<TDBEdit>("Name", 10);
    Focus(edit);
    // With the old text selected, typing replaces it; otherwise "Anna" would be added to "Ann".
    edit->SelectAll();
    Input::Type("Anna");
    EXPECT_EQ(people->GetState(), dsEdit);
    EXPECT_EQ(people->FieldByName("Name")->GetAsString(), "Ann"); // not yet written
    // Losing the focus is what writes the field. The record itself is still in edit state and
    // needs the Post below.
    Focus(other);
    EXPECT_EQ(people->FieldByName("Name")->GetAsString(), "Anna");
    people->Post();
    people->First();
    EXPECT_EQ(people->FieldByName("Name")->GetAsString(), "Anna");
}

TEST_F(DBCtrlsTest, PostWritesThePendingTextAndEscTakesItBack) {
    auto* edit = Make<TDBEdit>("Name", 10);
    Focus(edit);
    edit->SelectAll();
    Input::Type("Zed");
    people->Post(); // the link is asked for its value
    EXPECT_EQ(people->FieldByName("Name")->GetAsString(), "Zed");
    edit->SelectAll();
    Input::Type("Xy");
    // Esc goes back to what the field holds, which is "Zed" since the Post above, and not to the
    // text first shown.
    Input::Key(VK_ESCAPE);
    EXPECT_EQ(edit->GetText(), "Zed");
    people->Cancel();
}

TEST_F(DBCtrlsTest, TextTooLongForTheFieldIsRefusedWholeAndStaysInTheEdit) {
    auto* edit = Make<TDBEdit>("Name", 10);
    std::vector<std::string> errors;
    // Errors raised while input is handled reach the application's handler instead of this test,
    // so they are collected there. The old handler has to be put back before the test ends,
    // because the new one refers to a local vector.
    const TExceptionEvent previous = Application->OnException;
    Application->OnException = [&](TObject*, Exception* e) { errors.push_back(e->GetMessage()); };
    // Twenty letters of two bytes each: as many characters as the field has bytes.
    std::string letters;
    for (int i = 0; i < 20; ++i)
        letters += "\xC3\xA9";
    Focus(edit);
    edit->SelectAll();
    Input::Type(letters);
    // The click tries to leave the edit, which makes it write its text. That needs 40 bytes
    // against a limit of 20, so the field keeps "Ann", the focus stays and the typed text isn't
    // lost.
    Input::Click(other, 5, 5);
    EXPECT_EQ(errors, std::vector<std::string>{"Value too long for field 'Name' (at most 20 bytes)."});
    EXPECT_EQ(edit->GetText(), letters);
    EXPECT_TRUE(edit->Focused());
    EXPECT_EQ(people->FieldByName("Name")->GetAsString(), "Ann");
    // Half of them fit, whole, and leaving writes them.
    edit->SelectAll();
    // Twenty bytes are ten letters of two bytes each, so the cut doesn't split a letter and the
    // text exactly fills the field.
    Input::Type(letters.substr(0, 20));
    Input::Click(other, 5, 5);
    Application->OnException = previous;
    EXPECT_EQ(errors.size(), 1u);
    EXPECT_EQ(people->FieldByName("Name")->GetAsString(), letters.substr(0, 20));
    people->Cancel();
}

// Three separate places can forbid editing: the control, the field and the source. Any one of them
// must keep both the text and the dataset's browse state unchanged.
TEST_F(DBCtrlsTest, ReadOnlyRefusesTyping) {
    struct Case {
        const char* name;
        std::function<void(TDBEdit*)> setup;
    };
    const Case cases[] = {
        {"control read-only", [](TDBEdit* e) { e->SetReadOnly(true); }},
        {"field read-only", [this](TDBEdit*) { people->FieldByName("Name")->SetReadOnly(true); }},
        {"source cannot edit", [this](TDBEdit*) { source->SetAutoEdit(false); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto* edit = Make<TDBEdit>("Name", 10);
        c.setup(edit);
        Focus(edit);
        Input::Type("Q");
        EXPECT_EQ(edit->GetText(), "Ann");
        EXPECT_EQ(people->GetState(), dsBrowse);
        // The edit goes first, then the field and source are set back. Those two are shared by the
        // cases, so a setting left behind would make a later case pass for the wrong reason.
        edit->Free();
        people->FieldByName("Name")->SetReadOnly(false);
        source->SetAutoEdit(true);
    }
}

TEST_F(DBCtrlsTest, MemoAndComboBoxRefuseEditPostAndTakeBackTheirField) {
    // An arrow key chooses without asking to edit first: the combo box asks afterwards, takes a
    // refused choice back, and puts an accepted one back after edit state showed the field again.
    enum TBy { byTyping, byArrows };
    struct Case {
        const char* name;
        const char* field;
        std::function<TWinControl*()> make;
        TBy by;
        std::string original, first, second; // by arrows: each the item after the one before
    };
    // Returns a maker instead of a control, so each case builds its own when its turn comes. The
    // style is captured by value because the maker outlives this call. Items are added before the
    // field is bound, so its text can be matched to one of them.
    const auto combo = [this](TComboBoxStyle style) {
        return [this, style]() -> TWinControl* {
            auto* control = new TDBComboBox(form);
            control->SetBounds(10, 10, 150, 25);
            control->SetParent(form);
            control->SetStyle(style);
            for (const char* shift : {"Days", "Nights", "Weekends"})
                control->GetItems()->Add(shift);
            control->SetDataSource(source);
            control->SetDataField("Shift");
            Input::ProcessMessages();
            return control;
        };
    };
    // For cases chosen by arrow, the three values must be neighbours in the item list, since each
    // entry presses Down once: Days, then Nights, then Weekends.
    const Case cases[] = {
        {"memo typed into", "Notes", [this] { return Make<TDBMemo>("Notes", 10); }, byTyping,
         "Keys at the desk", "Late on Mondays", "Xy"},
        {"combo box typed into", "Shift", combo(csDropDown), byTyping, "Days", "Evenings", "Xy"},
        {"combo box chosen from", "Shift", combo(csDropDown), byArrows, "Days", "Nights", "Weekends"},
        {"drop-down list chosen from", "Shift", combo(csDropDownList), byArrows, "Days", "Nights",
         "Weekends"},
    };
    // Brings a value in as a user would. Edits and combo boxes have SelectAll in separate classes,
    // hence the two casts. With arrows the value isn't used, and the result depends on the item
    // chosen before.
    const auto enter = [](TWinControl* control, TBy by, const std::string& value) {
        if (by == byTyping) {
            if (auto* edit = dynamic_cast<TCustomEdit*>(control)) edit->SelectAll();
            if (auto* box = dynamic_cast<TCustomComboBox*>(control)) box->SelectAll();
            Input::Type(value);
            return;
        }
        Input::Key(VK_DOWN); // the next item is the value
    };
    // The message hands back a TDataLink address, so the integer is cast to that type first. Only
    // then can dynamic_cast check that it is a field link, which is what offers SetReadOnly and
    // GetField.
    const auto linkOf = [](TWinControl* control) {
        return dynamic_cast<TFieldDataLink*>(reinterpret_cast<TDataLink*>(control->Perform(CM_GETDATALINK)));
    };
    // Each refusal can be switched on and off, so one control goes through all three in turn and
    // must accept input again afterwards.
    struct Refusal {
        const char* name;
        std::function<void(TWinControl*, bool)> set;
    };
    const Refusal refusals[] = {
        {"control read-only", [&](TWinControl* control, bool on) { linkOf(control)->SetReadOnly(on); }},
        {"field read-only",
         [&](TWinControl* control, bool on) { linkOf(control)->GetField()->SetReadOnly(on); }},
        {"source cannot edit", [this](TWinControl*, bool on) { source->SetAutoEdit(!on); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TField* field = people->FieldByName(c.field);
        TWinControl* control = c.make();
        EXPECT_EQ(control->GetText(), c.original);
        // After a refused entry the control must show the field's text again and the dataset must
        // not have entered edit state. The refusal is then lifted, or it would spill over into the
        // next one.
        for (const auto& refusal : refusals) {
            SCOPED_TRACE(refusal.name);
            refusal.set(control, true);
            Focus(control);
            enter(control, c.by, c.first);
            EXPECT_EQ(control->GetText(), c.original);
            EXPECT_EQ(people->GetState(), dsBrowse);
            refusal.set(control, false);
        }

        Focus(control);
        enter(control, c.by, c.first);
        EXPECT_EQ(control->GetText(), c.first);
        EXPECT_EQ(people->GetState(), dsEdit);
        EXPECT_EQ(field->GetAsString(), c.original); // written when posted or left
        // The control still has the focus, so Post itself has to fetch the pending value from it.
        people->Post();
        EXPECT_EQ(field->GetAsString(), c.first);
        EXPECT_EQ(control->GetText(), c.first);

        enter(control, c.by, c.second);
        EXPECT_EQ(control->GetText(), c.second);
        // Esc restores the text of the control. The dataset is still in edit state from the entry,
        // which is why Cancel follows.
        Input::Key(VK_ESCAPE);
        EXPECT_EQ(control->GetText(), c.first);
        people->Cancel();
        EXPECT_EQ(field->GetAsString(), c.first);

        enter(control, c.by, c.second);
        // Leaving writes the field but doesn't post it, so the Cancel below still returns the
        // record to the first value, and the next control starts from a known row.
        Focus(other);
        EXPECT_EQ(field->GetAsString(), c.second);
        people->Cancel();

        // The control is freed before the row is repaired, so it can't take part in the edit. The
        // row then gets its original value back, because the three combo box cases use the same
        // field and each expects to begin at "Days".
        control->Free();
        people->Edit();
        field->SetAsString(c.original);
        people->Post();
    }
}

TEST_F(DBCtrlsTest, RequiredFieldRefusesAnEmptyPostAndKeepsTheFocus) {
    people->FieldByName("Name")->SetRequired(true);
    auto* edit = Make<TDBEdit>("Name", 10);
    Focus(edit);
    edit->SelectAll();
    // Deleting the selection counts as an edit, so the dataset enters edit state with an empty
    // text pending. The Post then refuses it, and the dataset has to stay in edit state so the
    // user can correct the text or cancel.
    Input::Key(VK_DELETE);
    Input::ProcessMessages();
    EXPECT_EQ(edit->GetText(), "");
    EXPECT_THROW(people->Post(), EDatabaseError);
    EXPECT_EQ(people->GetState(), dsEdit);
    people->Cancel();
    EXPECT_EQ(edit->GetText(), "Ann");
}

TEST_F(DBCtrlsTest, TextShowsTheDisplayText) {
    auto* text = new TDBText(form);
    text->SetParent(form);
    text->SetDataSource(source);
    text->SetDataField("Name");
    EXPECT_EQ(text->GetCaption(), "Ann");
    // Moving to another row is enough to change the caption; the label follows the record without
    // being told.
    people->Last();
    EXPECT_EQ(text->GetCaption(), "Bob");
}

TEST_F(DBCtrlsTest, CheckBoxEditsBooleanAndTextFields) {
    auto* active = Make<TDBCheckBox>("Active", 10);
    auto* kind = Make<TDBCheckBox>("Kind", 40);
    // A semicolon separates alternatives, and the field's "F" matches the first of them. The
    // unchecked side has the single value "P", which is what the click below makes the box write.
    kind->SetValueChecked("F;Full");
    kind->SetValueUnchecked("P");
    EXPECT_TRUE(active->GetChecked());
    EXPECT_EQ(kind->GetState(), cbChecked);
    // Both boxes start checked, so one click each turns Active to false and Kind to "P". The two
    // changes belong to one edit and are posted together.
    Input::Click(active, 5, 10);
    Input::Click(kind, 5, 10);
    EXPECT_EQ(people->GetState(), dsEdit);
    people->Post();
    EXPECT_FALSE(people->FieldByName("Active")->GetAsBoolean());
    EXPECT_EQ(people->FieldByName("Kind")->GetAsString(), "P");
    people->Edit();
    people->FieldByName("Kind")->SetAsString("X"); // neither value: grayed
    EXPECT_EQ(kind->GetState(), cbGrayed);
    people->Cancel();
    // The Post above left Active false, so a click that got through would check the box. It must
    // stay unchecked, and the dataset must stay in browse state.
    active->SetReadOnly(true);
    Input::Click(active, 5, 10);
    EXPECT_FALSE(active->GetChecked());
    EXPECT_EQ(people->GetState(), dsBrowse);
}

TEST_F(DBCtrlsTest, RadioGroupWritesTheValueOfTheItem) {
    auto* group = new TDBRadioGroup(form);
    group->SetBounds(10, 10, 200, 100);
    group->SetParent(form);
    group->GetItems()->Add("Full time");
    group->GetItems()->Add("Part time");
    // Values pair with items by index: "F" belongs to "Full time" at 0 and "P" to "Part time" at
    // 1. The field stores the value and not the caption, so both lists need the same order.
    group->GetValues()->Add("F");
    group->GetValues()->Add("P");
    group->SetDataSource(source);
    group->SetDataField("Kind");
    Input::ProcessMessages();
    EXPECT_EQ(group->GetItemIndex(), 0);
    TRadioButton* part = group->GetButtons(1);
    // Half the button's height puts the click on its middle line, whatever height the group gave
    // it.
    Input::Click(part, 5, part->GetHeight() / 2);
    EXPECT_EQ(group->GetValue(), "P");
    people->Post();
    EXPECT_EQ(people->FieldByName("Kind")->GetAsString(), "P");
}

TEST_F(DBCtrlsTest, LookupComboBoxWritesTheKeyOfTheChosenRow) {
    auto* lookup = new TDBLookupComboBox(form);
    lookup->SetBounds(10, 10, 150, 25);
    lookup->SetParent(form);
    lookup->SetListSource(teamSource);
    lookup->SetKeyField("TeamID");
    lookup->SetListField("TeamName");
    lookup->SetDataSource(source);
    lookup->SetDataField("Team");
    Input::ProcessMessages();
    // Ann's team is 10, and the teams dataset calls that "Nights". Her Shift field says "Days", so
    // the text can only have come from the lookup.
    EXPECT_EQ(lookup->GetText(), "Nights");
    EXPECT_EQ(lookup->GetItems()->GetCount(), 3);
    EXPECT_EQ(teams->FieldByName("TeamID")->GetAsInteger(), 30); // the list dataset stays where it was
    Focus(lookup);
    // Down moves to the next row in dataset order, from key 10 to key 20, whose name is "Days".
    // The box shows the name, but Post stores the key.
    Input::Key(VK_DOWN);
    EXPECT_EQ(lookup->GetText(), "Days");
    EXPECT_EQ(people->GetState(), dsEdit);
    people->Post();
    EXPECT_EQ(people->FieldByName("Team")->GetAsInteger(), 20);
    // Bob's team is 20 as well, so the text stays "Days" although the record has changed.
    people->Next();
    EXPECT_EQ(lookup->GetText(), "Days");
}

TEST_F(DBCtrlsTest, LookupListBoxChoosesAKeyWithoutADataSource) {
    auto* list = new TPopupDataList(form);
    list->SetListSource(teamSource);
    list->SetKeyField("TeamID");
    list->SetListField("TeamName");
    // Setting the key selects its row: 30 is the third team, so the index is 2. This works without
    // a data source, as the key lives in the list itself.
    list->SetKeyValue(Variant(30));
    EXPECT_EQ(list->GetItemIndex(), 2);
    Variant chosen;
    list->OnKeyValueChange = [&](TObject*) { chosen = list->GetKeyValue(); };
    list->SetParent(form);
    Input::ProcessMessages();
    const TRect first = list->ItemRect(0);
    // Three pixels in from the corner of the first item is still inside it, so the click chooses
    // key 10 and the handler above sees the new key.
    Input::Click(list, first.Left + 3, first.Top + 3);
    EXPECT_EQ(VarToStr(chosen), "10");
    list->SetRowCount(5);
    EXPECT_EQ(list->GetRowCount(), 5);
    // With several list fields the one at the list field index is shown. That index is 0 at first,
    // so row 1 reads "20", and setting it to 1 makes the same row read "Days".
    list->SetListField("TeamID;TeamName");
    EXPECT_EQ(list->GetItems()->GetStrings(1), "20");
    list->SetListFieldIndex(1);
    EXPECT_EQ(list->GetItems()->GetStrings(1), "Days");
}

TEST_F(DBCtrlsTest, ALookupListReadsItsRowsOnceAndFollowsOutsideChanges) {
    auto* list = new TPopupDataList(form);
    // Key and list field are set before the source, so the rows are read when the source arrives
    // and the scroll count below measures that one binding.
    list->SetKeyField("TeamID");
    list->SetListField("TeamName");
    int scrolls = 0;
    teams->AfterScroll = [&](TDataSet*) { ++scrolls; };
    // Bound: one walk over the three rows (four moves and back to the current row), not two.
    list->SetListSource(teamSource);
    EXPECT_EQ(list->GetItems()->GetCount(), 3);
    EXPECT_LE(scrolls, 5);
    // A row changed from outside is read again.
    ASSERT_TRUE(teams->Locate("TeamID", Variant(20), {}));
    // Nothing is called on the list itself: posting the row has to reach it through its list
    // source and make it read the new name.
    teams->Edit();
    teams->FieldByName("TeamName")->SetAsString("Day shift");
    teams->Post();
    EXPECT_EQ(list->GetItems()->GetStrings(1), "Day shift");
    // Without a source there are no rows to show, so the items read earlier must not linger.
    list->SetListSource(nullptr);
    EXPECT_EQ(list->GetItems()->GetCount(), 0);
}

TEST_F(DBCtrlsTest, EveryControlAnswersItsLinkAndLetsGoOfAFreedSource) {
    // TControl is the common type kept here, so each entry also carries a function that remembers
    // the concrete control and asks it for its source.
    std::vector<std::pair<TControl*, std::function<TDataSource*()>>> controls;
    const auto add = [&](auto* control) {
        controls.emplace_back(control, [control] { return control->GetDataSource(); });
    };
    add(Make<TDBEdit>("Name", 10));
    add(Make<TDBMemo>("Notes", 40));
    add(Make<TDBText>("Name", 70));
    add(Make<TDBCheckBox>("Active", 100));
    add(Make<TDBComboBox>("Shift", 130));
    add(Make<TDBRadioGroup>("Kind", 160));
    // The two lookup controls hold a second source for their list rows. Both links have to let go
    // when their source is freed, so the list source is checked separately at the end.
    auto* lookup = Make<TDBLookupComboBox>("Team", 190);
    lookup->SetListSource(teamSource);
    add(lookup);
    auto* list = Make<TDBLookupListBox>("Team", 220);
    list->SetListSource(teamSource);
    add(list);
    const auto linkOf = [](TControl* control) {
        return reinterpret_cast<TDataLink*>(control->Perform(CM_GETDATALINK));
    };
    for (const auto& [control, dataSource] : controls) {
        SCOPED_TRACE(control->ClassName());
        ASSERT_NE(linkOf(control), nullptr);
        EXPECT_EQ(linkOf(control)->GetDataSource(), source);
        EXPECT_EQ(dataSource(), source);
    }
    // The sources are freed while the controls still live, the reverse of what a user of the form
    // would usually see. Each control must then answer null instead of keeping the address of a
    // freed object. FreeAndNil also clears the fixture's own pointers.
    FreeAndNil(source);
    FreeAndNil(teamSource);
    for (const auto& [control, dataSource] : controls) {
        SCOPED_TRACE(control->ClassName());
        EXPECT_EQ(dataSource(), nullptr);
        EXPECT_EQ(linkOf(control)->GetDataSource(), nullptr);
    }
    EXPECT_EQ(lookup->GetListSource(), nullptr);
    EXPECT_EQ(list->GetListSource(), nullptr);
}

TEST_F(DBCtrlsTest, AListChosenByKeysStaysClosedWhenAnotherControlIsClicked) {
    // The click that opens the list leaves its release to the list; the next click elsewhere must
    // reach that control, not open the list again and take the keys meant for it.
    const auto dropDownList = [this](TCustomComboBox* combo) {
        // Finishes a combo box the same way for each case: placed, put on the form, and its
        // messages processed. It takes the common base type, so plain, data-aware and lookup boxes
        // can all pass through.
        combo->SetBounds(10, 10, 150, 25);
        combo->SetParent(form);
        Input::ProcessMessages();
        return combo;
    };
    struct Case {
        const char* name;
        std::function<TCustomComboBox*()> make;
        const char* chosen;
    };
    const Case cases[] = {
        {"plain drop-down list",
         [&] {
             auto* combo = new TComboBox(form);
             combo->SetStyle(csDropDownList);
             for (const char* shift : {"Days", "Nights", "Weekends"})
                 combo->GetItems()->Add(shift);
             combo->SetItemIndex(0);
             return dropDownList(combo);
         },
         "Nights"},
        {"data-aware drop-down list",
         [&] {
             auto* combo = new TDBComboBox(form);
             combo->SetStyle(csDropDownList);
             for (const char* shift : {"Days", "Nights", "Weekends"})
                 combo->GetItems()->Add(shift);
             combo->SetDataSource(source);
             combo->SetDataField("Shift");
             return dropDownList(combo);
         },
         "Nights"},
        {"lookup combo box",
         [&] {
             auto* lookup = new TDBLookupComboBox(form);
             lookup->SetListSource(teamSource);
             lookup->SetKeyField("TeamID");
             lookup->SetListField("TeamName");
             lookup->SetDataSource(source);
             lookup->SetDataField("Team");
             return dropDownList(lookup);
         },
         "Days"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TCustomComboBox* combo = c.make();
        // The edit is shared by the cases, so the text typed in the previous round has to go. It
        // then takes the focus, so the click on the combo box has to move the focus as a real one
        // would.
        other->SetText("");
        Focus(other);
        Input::Click(combo, 20, 10);
        ASSERT_TRUE(combo->GetDroppedDown());
        // One step down from the starting item, then Return accepts it and closes the list. The
        // shifts go from "Days" to "Nights", while the lookup starts at Ann's team "Nights" and
        // moves to "Days".
        Input::Key(VK_DOWN);
        Input::Key(VK_RETURN);
        EXPECT_FALSE(combo->GetDroppedDown());
        EXPECT_EQ(combo->GetText(), c.chosen);
        Input::Click(other, 10, 10);
        EXPECT_FALSE(combo->GetDroppedDown());
        // GetFocus gives a window handle, and FindControl turns it into the control it belongs to
        // so the two can be compared.
        EXPECT_EQ(FindControl(GetFocus()), other);
        Input::Type("xyz");
        EXPECT_EQ(other->GetText(), "xyz");
        EXPECT_EQ(combo->GetText(), c.chosen);
        combo->SetDroppedDown(false);
        // Choosing in a bound box puts people into edit state. Cancelling gives the next case the
        // stored row again, and freeing the box clears the place where the next one will stand.
        people->Cancel();
        combo->Free();
    }
}
