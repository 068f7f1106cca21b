// The data-aware column kinds in a grid: each kind edits its field in a cell and writes it back,
// the kinds' own rules (check texts and toggling, a picked date keeping the time of day, bounds
// from the field, restored defaults), the default kind per field type, and the lookup editor's
// incremental search and list.
#include "ColumnKindsFixture.h"
#include "platform/forms/Clipboard.h"
#include "platform/forms/WinApi.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"
#include "platform/stdctrls/Buttons.h"
#include "treelist/qmGrDate.h"

#include <functional>

// Every case adds its column, edits the cell of Ann's record by keys or mouse, closes the editor,
// which also posts, and then reads the field. The lambdas capture the fixture and not its grid or
// dataset, because both are replaced before each case and captured pointers would dangle.
TEST_F(ColumnKindsTest, EachKindEditsItsFieldInACell) {
    struct Case {
        const char* name;
        std::function<TqmDBTreeListColumn*()> add;
        std::function<void()> edit;
        std::function<void()> check;
    };
    // The counter lives outside the cases and is captured by reference; only the button case
    // raises it, so that case can expect exactly one click.
    int clicks = 0;
    const Case cases[] = {
        {"mask", [this] { return AddColumn<TqmDBGridMaskColumn>("Name"); },
         [] {
             // End drops any selection and puts the caret behind "Ann", so the letter is added
             // instead of replacing the name.
             Input::Key(VK_END);
             Input::Type("e");
         },
         [this] { EXPECT_EQ(Field("Name")->GetAsString(), "Anne"); }},
        {"date keeps the hidden seconds", [this] { return AddColumn<TqmDBGridDateColumn>("Start"); },
         [] {
             // The time as the text shows it: to the second, or to the minute.
             Input::Key(VK_HOME);
             Input::Key(VK_END, {ssShift});
             Input::Type("4/2/2026 10:15 AM");
         },
         [this] {
             // The typed text gives 10:15 without seconds. As this is the minute the field already
             // held, its 30 seconds and 250 milliseconds survive the change of day.
             EXPECT_EQ(Field("Start")->GetAsDateTime(), EncodeDate(2026, 4, 2) + EncodeTime(10, 15, 30, 250));
         }},
        {"time", [this] { return AddColumn<TqmDBGridTimeColumn>("Shift"); },
         [] {
             // The digits are typed without the colon and go to the hour and minute places from
             // the start of the text: 0930 over 08:00 gives 09:30.
             Input::Key(VK_HOME);
             Input::Type("0930");
         },
         [this] { EXPECT_EQ(FormatDateTime("hh:nn", Field("Shift")->GetAsDateTime()), "09:30"); }},
        {"time of a date-time keeps the date", [this] { return AddColumn<TqmDBGridTimeColumn>("Start"); },
         [] {
             Input::Key(VK_HOME);
             Input::Type("1745");
         },
         [this] {
             // Only the time was typed, so the day must still be 2 March, the one the field held
             // before.
             EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh:nn", Field("Start")->GetAsDateTime()),
                       "2026-03-02 17:45");
         }},
        {"check", [this] { return AddColumn<TqmDBGridCheckColumn>("Active"); }, [] { Input::Key(VK_SPACE); },
         [this] { EXPECT_FALSE(Field("Active")->GetAsBoolean()); }},
        {"spin", [this] { return AddColumn<TqmDBGridSpinColumn>("Hours"); }, [] { Input::Key(VK_UP); },
         [this] { EXPECT_EQ(Field("Hours")->GetAsInteger(), 9); }},
        {"currency", [this] { return AddColumn<TqmDBGridCurrencyColumn>("Rate"); },
         [] {
             // The digit is inserted in front of the shown amount, which turns 10.5 into 110.5;
             // with the text still selected it would have replaced the amount.
             Input::Key(VK_HOME);
             Input::Type("1");
         },
         [this] { EXPECT_DOUBLE_EQ(Field("Rate")->GetAsFloat(), 110.5); }},
        {"memo", [this] { return AddColumn<TqmDBGridMemoColumn>("Note"); },
         [] {
             // Ctrl+End reaches the end of the last line, where End alone would stop at the end of
             // the caret's own line.
             Input::Key(VK_END, {ssCtrl});
             Input::Type("!");
         },
         [this] { EXPECT_EQ(Field("Note")->GetAsString(), "Line one\nLine two!"); }},
        {"lookup", [this] { return AddColumn<TqmDBGridLookupColumn>("Team"); }, [] { Input::Type("gr"); },
         [this] {
             // The lookup field is not written itself: the key of the row found goes to TeamId,
             // and Team then reads the name belonging to key 4.
             EXPECT_EQ(Field("TeamId")->GetAsInteger(), 4);
             EXPECT_EQ(Field("Team")->GetAsString(), "Green");
         }},
        {"pick",
         [this] {
             auto* column = AddColumn<TqmDBGridPickColumn>("Name");
             column->GetItems()->SetText("Ann\nBea\nCid");
             return column;
         },
         [] {
             Input::Key(VK_HOME, {ssShift});
             Input::Key(VK_END, {ssShift});
             // One letter is enough, as the editor completes it from the items: "b" becomes "Bea".
             Input::Type("b");
         },
         [this] { EXPECT_EQ(Field("Name")->GetAsString(), "Bea"); }},
        {"button: typed text, and Ctrl+Enter clicks",
         [this, &clicks] {
             auto* column = AddColumn<TqmDBGridButtonColumn>("Name");
             column->OnEditButtonClick = [&clicks](TObject*) { ++clicks; };
             return column;
         },
         [] {
             Input::Key(VK_END);
             Input::Type("e");
             // Ctrl+Enter clicks the button from the keyboard and must leave the typed text in
             // place, so the check wants both "Anne" and one click.
             Input::Key(VK_RETURN, {ssCtrl});
         },
         [this, &clicks] {
             EXPECT_EQ(Field("Name")->GetAsString(), "Anne");
             EXPECT_EQ(clicks, 1);
         }},
        {"image: chosen from its list",
         [this] {
             auto* column = AddColumn<TqmDBGridImageColumn>("Name");
             // Values and descriptions are paired by position. The list shows "Beatrice", but the
             // field receives "Bea", the value on the same line.
             column->GetValues()->SetText("Ann\nBea\nCid");
             column->GetDescriptions()->SetText("Annie\nBeatrice\nCidney");
             return column;
         },
         [] {
             Input::Key(VK_F4);
             // The list opens on the current value "Ann", the first line, so one step down reaches
             // the second.
             Input::Key(VK_DOWN);
             Input::Key(VK_RETURN);
         },
         [this] { EXPECT_EQ(Field("Name")->GetAsString(), "Bea"); }},
        {"calculator", [this] { return AddColumn<TqmDBGridCalcColumn>("Rate"); },
         [] {
             // As with the currency cell, the digit goes in front: 10.5 becomes 210.5.
             Input::Key(VK_HOME);
             Input::Type("2");
         },
         [this] { EXPECT_DOUBLE_EQ(Field("Rate")->GetAsFloat(), 210.5); }},
        {"link", [this] { return AddColumn<TqmDBGridHyperLinkColumn>("Name"); },
         [] {
             Input::Key(VK_END);
             Input::Type(".org");
         },
         [this] { EXPECT_EQ(Field("Name")->GetAsString(), "Ann.org"); }},
        {"graphic: pasted from its tool bar", [this] { return AddColumn<TqmDBGridGraphicColumn>("Photo"); },
         [this] {
             std::unique_ptr<TBitmap, TObjectFree> bitmap(new TBitmap);
             // Width and height differ so that swapped sides would be noticed when the stored
             // picture is read back.
             bitmap->SetSize(6, 5);
             Clipboard()->Assign(bitmap.get());
             auto* editor = dynamic_cast<TqmInplaceGraphicEdit*>(grid->GetInplaceEditor());
             // A failed ASSERT leaves only this lambda. The loop still closes the editor and runs
             // the check, which then fails as well.
             ASSERT_TRUE(editor);
             TSpeedButton* paste = editor->GetToolBar()->GetButton(ptbPaste);
             // The paste button is clicked with the mouse at its middle, so the whole way through
             // the tool bar is tested.
             Input::Click(paste, paste->GetWidth() / 2, paste->GetHeight() / 2);
         },
         [this] {
             std::unique_ptr<TBitmap, TObjectFree> stored(new TBitmap);
             // The graphic field hands over its bytes as a string, which may contain zero bytes;
             // they are loaded as a picture to compare the size.
             stored->LoadFromBytes(Field("Photo")->GetAsString());
             EXPECT_EQ(stored->GetWidth(), 6);
             EXPECT_EQ(stored->GetHeight(), 5);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The test framework has already called SetUp once and calls TearDown once more at the
        // end, so this order keeps every SetUp matched by one TearDown and gives each case
        // unchanged records.
        TearDown();
        SetUp();
        TqmDBTreeListColumn* column = c.add();
        TqmInplaceEdit* editor = OpenEditor(column);
        ASSERT_TRUE(editor);
        // The grid must have used the editor class the column names, not some general text editor
        // that would happen to pass the check.
        EXPECT_TRUE(editor->InheritsFrom(column->GetEditorClass().ClassType()));
        c.edit();
        CloseEditor();
        c.check();
        // The cell shows what was written.
        EXPECT_EQ(grid->GetNodeString(grid->GetFocusedNode(), column->GetIndex()),
                  column->VariantToText(column->GetDisplayText()));
    }
}

// Two picks follow each other on the same record: from 2 to 3 March with the time kept, then from
// 3 to 4 March with it dropped.
TEST_F(ColumnKindsTest, APickedDateKeepsTheWholeTimeOfDay) {
    TqmDBGridDateColumn* column = AddColumn<TqmDBGridDateColumn>("Start");
    auto* editor = dynamic_cast<TqmInplaceDBTreeListDateEdit*>(OpenEditor(column));
    ASSERT_TRUE(editor);
    Input::Key(VK_F4);
    ASSERT_TRUE(editor->GetPopup());
    // The field is not required yet, so the calendar may offer to clear it.
    EXPECT_TRUE(editor->GetPopup()->GetShowClear());
    Input::Key(VK_RIGHT);
    Input::Key(VK_RETURN);
    CloseEditor();
    EXPECT_EQ(Field("Start")->GetAsDateTime(), EncodeDate(2026, 3, 3) + EncodeTime(10, 15, 30, 250));
    // Without SaveTime the picked day is taken at midnight; a required field offers no Clear.
    column->SetSaveTime(false);
    Field("Start")->SetRequired(true);
    // The result is not taken here: the pointer from the first opening is used again, which relies
    // on the grid giving the column the same editor object when it reopens.
    OpenEditor(column);
    Input::Key(VK_F4);
    EXPECT_FALSE(editor->GetPopup()->GetShowClear());
    Input::Key(VK_RIGHT);
    Input::Key(VK_RETURN);
    CloseEditor();
    // A date without a time part is midnight, so equality with the bare day proves that
    // 10:15:30.250 is gone.
    EXPECT_EQ(Field("Start")->GetAsDateTime(), EncodeDate(2026, 3, 4));
}

// In contrast to typing over single places, the whole text is selected and replaced here. The
// cases differ in how the column reads the text: as a time, as a time within a date-time, as a
// free date and through an edit mask.
TEST_F(ColumnKindsTest, TimeAndDateCellsTakeAValueRetypedOverEverything) {
    struct Case {
        const char* name;
        std::function<TqmDBTreeListColumn*()> add;
        const char* typed;
        const char* field;
        const char* format; // the part of the field's value compared
        const char* expected;
    };
    const Case cases[] = {
        {"time", [this] { return AddColumn<TqmDBGridTimeColumn>("Shift"); }, "17:45", "Shift", "hh:nn",
         "17:45"},
        {"time of a date-time", [this] { return AddColumn<TqmDBGridTimeColumn>("Start"); }, "17:45", "Start",
         "yyyy-mm-dd hh:nn", "2026-03-02 17:45"},
        {"date", [this] { return AddColumn<TqmDBGridDateColumn>("Start"); }, "4/2/2026", "Start",
         "yyyy-mm-dd", "2026-04-02"},
        {"masked date",
         [this] {
             auto* column = AddColumn<TqmDBGridDateColumn>("Start");
             // With the mask the typed date has two digits for month and day, as every place of
             // the mask is filled.
             column->SetUseEditMask(true);
             return column;
         },
         "04/02/2026", "Start", "yyyy-mm-dd", "2026-04-02"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        TqmDBTreeListColumn* column = c.add();
        grid->SetFocusedColumn(grid->GetHeaderVisibleIndex(column->GetIndex()));
        // The grid needs the keyboard focus and the cell must already be the focused one, so that
        // the click below opens the editor and does not merely move the focus.
        grid->SetFocus();
        Input::ProcessMessages();
        // A click on the focused cell opens its editor with the caret where the click was (past
        // the text); F2 then changes nothing, and Ctrl+A selects the text to be typed over.
        const TRect cell = grid->GetCellRect(grid->GetFocusedNode(), grid->GetFocusedColumn());
        // Two thirds of the width lies behind the short text: in a cell 110 pixels wide that is 73
        // pixels from its left edge.
        Input::Click(grid, cell.Left + cell.Width() * 2 / 3, cell.Top + cell.Height() / 2);
        Input::Key(VK_F2);
        ASSERT_TRUE(grid->GetInplaceEditor());
        // The virtual key code of a letter key equals its capital letter, hence the plain
        // character.
        Input::Key('A', {ssCtrl});
        Input::Type(c.typed);
        Input::Key(VK_RETURN);
        // Enter hides the editor but the grid still returns the object, so its visibility is
        // tested and not the pointer. The field is read without a Post, from the record as the
        // editor left it.
        EXPECT_FALSE(grid->GetInplaceEditor()->GetVisible());
        EXPECT_EQ(FormatDateTime(c.format, Field(c.field)->GetAsDateTime()), c.expected);
    }
}

// A time the column cannot read is refused in the class library's words, naming at most the text's
// head, and the field keeps its value, for a time field and for the time of a date-time field.
TEST_F(ColumnKindsTest, TimeColumnsRefuseATimeTheyCannotRead) {
    // A text of 3,000,001 characters shows that the message has a limit: it quotes the first 60,
    // here the 9 and 59 zeros, followed by three dots.
    const std::string huge = "9" + std::string(3'000'000, '0');
    // The third entry points into the string above, which must therefore outlive this table and
    // stay unchanged.
    const std::pair<const char*, std::string> texts[] = {
        {"25:61", "'25:61' is not a valid time"},
        {"noon", "'noon' is not a valid time"},
        {huge.c_str(), "'" + huge.substr(0, 60) + "...' is not a valid time"},
    };
    for (const char* fieldName : {"Shift", "Start"}) {
        auto* column = AddColumn<TqmDBGridTimeColumn>(fieldName);
        TField* field = Field(fieldName);
        const TDateTime before = field->GetAsDateTime();
        // Setting a field's text needs a dataset in edit state. One edit serves all texts of the
        // field, and Cancel below drops it.
        data->Edit();
        for (const auto& [text, message] : texts) {
            SCOPED_TRACE(std::string(fieldName) + " " + std::string(text).substr(0, 10));
            try {
                // The column's conversion is called directly, with no editor between, so that the
                // exception arrives here. The line after it is reached only if the text was
                // accepted.
                column->SetFieldText(field, text);
                ADD_FAILURE() << "converted";
            } catch (const EConvertError& error) {
                EXPECT_EQ(error.GetMessage(), message);
            }
            // The value is compared while the record is still being edited; after Cancel it would
            // match even if the refused text had changed it.
            EXPECT_EQ(field->GetAsDateTime(), before);
        }
        data->Cancel();
    }
}

// The column lies over a text field, so its states come from comparing texts. Each case writes a
// text past the editor, checks state and display, then clicks the cell and reads what was stored.
TEST_F(ColumnKindsTest, CheckStatesIgnoreLetterCaseAndToggleByState) {
    TqmDBGridCheckColumn* column = AddColumn<TqmDBGridCheckColumn>("Name");
    struct Case {
        const char* text;
        TqmCheckBoxState state;
        const char* toggled;
    };
    // A "TRUE" cell shows checked, so a click unchecks it.
    const Case cases[] = {{"True", cbsChecked, "False"},
                          {"TRUE", cbsChecked, "False"},
                          {"false", cbsUnchecked, "True"},
                          {"maybe", cbsGrayed, "True"},
                          {"", cbsGrayed, "True"}};
    std::string fired;
    // The handler joins the new text and the number of the state, so "False/0" or "True/1" shows
    // that both arguments describe the state after the toggle.
    column->OnToggleClick = [&](TObject*, const std::string& text, TqmCheckBoxState state) {
        fired = text + "/" + std::to_string(state);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        data->Edit();
        Field("Name")->SetAsString(c.text);
        data->Post();
        EXPECT_EQ(column->GetStateByText(c.text), c.state);
        // The display uses the column's own spelling and not the stored one: "TRUE" shows "True",
        // "false" shows "False", and "maybe" and the empty text show nothing.
        EXPECT_EQ(column->GetDisplayText(std::string(c.text)), c.state == cbsGrayed ? ""
                                                               : c.text[0] == 'f'   ? "False"
                                                                                    : "True");
        TqmInplaceEdit* editor = OpenEditor(column);
        // The mouse click lands on the middle of the editor, where the check box is expected.
        Input::Click(editor, editor->GetWidth() / 2, editor->GetHeight() / 2);
        CloseEditor();
        // From the grayed state the toggle goes to checked, so both "maybe" and the empty text end
        // as "True".
        EXPECT_EQ(Field("Name")->GetAsString(), c.toggled);
        EXPECT_EQ(fired, std::string(c.toggled) + "/" + (c.toggled[0] == 'T' ? "1" : "0"));
    }
    // The grid's display texts replace the states' texts where set.
    column->SetDisplayChecked("Yes");
    EXPECT_EQ(column->ValueToDisplayText("TRUE"), "Yes");
    // Only the checked text was replaced, so the unchecked state still falls back to its own text.
    EXPECT_EQ(column->ValueToDisplayText("False"), "False");
    // A read-only column never toggles.
    column->SetReadOnly(true);
    // The last case left "True" in the field; Space would turn it into "False" if the column could
    // still be edited.
    OpenEditor(column);
    Input::Key(VK_SPACE);
    CloseEditor();
    EXPECT_EQ(Field("Name")->GetAsString(), "True");
}

// The spin column asks its field for bounds as long as none were assigned to it. An assignment
// takes their place and marks the bound as stored, and restoring the defaults brings the field's
// bounds back.
TEST_F(ColumnKindsTest, BoundsComeFromTheFieldUntilAssigned) {
    auto* rate = dynamic_cast<TFloatField*>(Field("Rate"));
    // The precision counts significant digits and rounds the bounds too: with 4 digits 1.23456
    // becomes 1.235 and 99.987 becomes 99.99.
    rate->SetPrecision(4);
    rate->SetMinValue(1.23456);
    rate->SetMaxValue(99.987);
    auto* spin = AddColumn<TqmDBGridSpinColumn>("Rate");
    EXPECT_DOUBLE_EQ(spin->GetMinValue(), 1.235);
    EXPECT_DOUBLE_EQ(spin->GetMaxValue(), 99.99);
    // A bound taken from the field does not count as stored, since it can be read from the field
    // again.
    EXPECT_FALSE(spin->IsMinValueStored());
    auto* editor = dynamic_cast<TqmInplaceDBTreeListSpinEdit*>(OpenEditor(spin));
    ASSERT_TRUE(editor);
    // The editor's value type is 1 over this currency field and 0 over the integer field at the
    // end of the test.
    EXPECT_EQ(editor->GetValueType(), 1);
    EXPECT_DOUBLE_EQ(editor->GetMinValue(), 1.235);
    spin->SetMinValue(5);
    // The editor is still open while the column changes, and it has to follow at once without
    // being reopened.
    EXPECT_DOUBLE_EQ(editor->GetMinValue(), 5);
    EXPECT_TRUE(spin->IsMinValueStored());
    spin->RestoreDefaults();
    EXPECT_DOUBLE_EQ(spin->GetMinValue(), 1.235);
    // Over an integer field the bounds are the field's and the value is whole.
    auto* hours = dynamic_cast<TIntegerField*>(Field("Hours"));
    hours->SetMaxValue(24);
    auto* whole = AddColumn<TqmDBGridSpinColumn>("Hours");
    EXPECT_DOUBLE_EQ(whole->GetMaxValue(), 24);
    // The editor of the first column is closed before the second column's is opened.
    CloseEditor();
    EXPECT_EQ(dynamic_cast<TqmInplaceDBTreeListSpinEdit*>(OpenEditor(whole))->GetValueType(), 0);
}

// A new pick or graphic column starts with its switch on, yet RestoreDefaults turns it off. Both
// values are pinned here, so making them equal would be a change of behaviour.
TEST_F(ColumnKindsTest, RestoredDefaultsDifferFromNewColumnsWhereTheyShould) {
    auto* pick = AddColumn<TqmDBGridPickColumn>("Name");
    auto* graphic = AddColumn<TqmDBGridGraphicColumn>("Note");
    EXPECT_TRUE(pick->GetImmediateDropDown());
    EXPECT_TRUE(graphic->GetStretch());
    pick->RestoreDefaults();
    graphic->RestoreDefaults();
    EXPECT_FALSE(pick->GetImmediateDropDown());
    EXPECT_FALSE(graphic->GetStretch());
    // Assign copies the kind's settings.
    auto* copy = AddColumn<TqmDBGridPickColumn>("Team");
    pick->GetItems()->SetText("a\nb");
    pick->SetDropDownRows(3);
    copy->Assign(pick);
    EXPECT_EQ(copy->GetItems()->GetCount(), 2);
    EXPECT_EQ(copy->GetDropDownRows(), 3);
    // Assign also takes over the field name, so the copy leaves "Team" and now shows "Name".
    EXPECT_EQ(copy->GetFieldName(), "Name");
    // A column of another kind takes only what every column has; one of the grid's own check kind
    // takes its display texts too.
    auto* check = AddColumn<TqmDBGridCheckColumn>("Active");
    check->SetDisplayChecked("Yes");
    auto* other = AddColumn<TqmDBGridCheckColumn>("Team");
    // A pick column has no display texts to give, so the check column changes its field but keeps
    // an empty text for the checked state.
    other->Assign(pick);
    EXPECT_EQ(other->GetFieldName(), "Name");
    EXPECT_EQ(other->GetDisplayChecked(), "");
    other->Assign(check);
    EXPECT_EQ(other->GetFieldName(), "Active");
    EXPECT_EQ(other->GetDisplayChecked(), "Yes");
}

TEST_F(ColumnKindsTest, FieldsGetTheirKindByDefault) {
    // The field is added while the dataset is closed. Closing empties it, which does not matter
    // here because the class is chosen from the field and not from any record.
    data->Close();
    AddField("Blob", ftBlob);
    data->Open();
    struct Case {
        const char* field;
        const char* grid;
        const char* tree;
    };
    // Both registries are asked for the same field and must answer with matching kinds, one for
    // the grid and one for the tree list. Fields without a kind of their own, such as the integer
    // ID, get the mask column.
    const Case cases[] = {
        {"ID", "TqmDBGridMaskColumn", "TqmDBTreeListMaskColumn"},
        {"Name", "TqmDBGridMaskColumn", "TqmDBTreeListMaskColumn"},
        {"Start", "TqmDBGridDateColumn", "TqmDBTreeListDateColumn"},
        {"Shift", "TqmDBGridTimeColumn", "TqmDBTreeListTimeColumn"},
        {"Active", "TqmDBGridCheckColumn", "TqmDBTreeListCheckColumn"},
        {"Rate", "TqmDBGridCurrencyColumn", "TqmDBTreeListCurrencyColumn"},
        {"Note", "TqmDBGridMemoColumn", "TqmDBTreeListMemoColumn"},
        {"Blob", "TqmDBGridBlobColumn", "TqmDBTreeListBlobColumn"},
        {"Photo", "TqmDBGridGraphicColumn", "TqmDBTreeListGraphicColumn"},
        {"Team", "TqmDBGridLookupColumn", "TqmDBTreeListLookupColumn"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        EXPECT_EQ(GridColumnClasses().ClassForField(Field(c.field)).ClassName(), c.grid);
        EXPECT_EQ(TreeListColumnClasses().ClassForField(Field(c.field)).ClassName(), c.tree);
    }
    // A formatted memo is a blob, not a memo.
    TqmColumnClassEntry entry;
    // The chooser is called directly with a field type and kind, so no field of that type has to
    // exist; it fills in the class and its priority.
    ChooseGridColumnClass(ftFmtMemo, fkData, entry);
    EXPECT_EQ(entry.Class.ClassName(), "TqmDBGridBlobColumn");
    EXPECT_EQ(entry.Priority, 1);
    // The grid's default-fields mode makes its columns of those kinds.
    grid->SetDefaultFields(true);
    // Messages are processed before the columns are looked up, so that work the grid has put off
    // is done.
    Input::ProcessMessages();
    ASSERT_TRUE(grid->ColumnByFieldName("Active"));
    EXPECT_TRUE(grid->ColumnByFieldName("Active")->InheritsFrom(TqmDBGridCheckColumn::StaticClass()));
}

// --- Lookup ---------------------------------------------------------------------------------------

class LookupEditTest : public ColumnKindsTest {
protected:
    void SetUp() override {
        // The base comes first, as the column can only be added to a grid that exists.
        ColumnKindsTest::SetUp();
        column = AddColumn<TqmDBGridLookupColumn>("Team");
    }
    TqmInplaceDBTreeListLookupEdit* Open() {
        // The result is null when another kind of editor was opened, so the tests wrap the call in
        // ASSERT_TRUE before using editor.
        editor = dynamic_cast<TqmInplaceDBTreeListLookupEdit*>(OpenEditor(column));
        return editor;
    }
    bool ListShowing() const {
        // The handle is asked for only if it has been allocated, because reading GetHandle would
        // itself create the window.
        return editor->GetListBox()->HandleAllocated() && IsWindowVisible(editor->GetListBox()->GetHandle());
    }
    std::string Selected() const {
        // While searching, the selected part is the completion the user has not typed: after "r"
        // the text "Red" has "ed" selected, starting at 1 with length 2.
        return editor->GetText().substr(editor->GetSelStart(), editor->GetSelLength());
    }

    TqmDBGridLookupColumn* column = nullptr;
    TqmInplaceDBTreeListLookupEdit* editor = nullptr;
};

TEST_F(LookupEditTest, TypingFindsAndCompletesAndWritesTheKey) {
    ASSERT_TRUE(Open());
    EXPECT_EQ(editor->GetText(), "Blue");
    // Both "Red" and "Redwood" begin with r; the first in the dataset's order wins. Its key is
    // written at once, before the editor is closed.
    Input::Type("r");
    EXPECT_EQ(editor->GetText(), "Red");
    EXPECT_EQ(Selected(), "ed");
    EXPECT_EQ(Field("TeamId")->GetAsInteger(), 2);
    EXPECT_FALSE(ListShowing());
    // The search goes on from the letters already typed and ignores case: "rEDW" finds only
    // "Redwood", and the text takes the dataset's spelling.
    Input::Type("EDW");
    EXPECT_EQ(editor->GetText(), "Redwood");
    EXPECT_EQ(Selected(), "ood");
    EXPECT_EQ(Field("TeamId")->GetAsInteger(), 3);
    // Backspace shortens the search and selects the completion again, searching nothing.
    Input::Key(VK_BACK);
    // The search keeps the letters as typed. A new search for "rED" would land on "Red" with key
    // 2, so the key staying at 3 proves that none took place.
    EXPECT_EQ(editor->GetSearchText(), "rED");
    EXPECT_EQ(Selected(), "wood");
    EXPECT_EQ(Field("TeamId")->GetAsInteger(), 3);
    CloseEditor();
    EXPECT_EQ(Field("Team")->GetAsString(), "Redwood");
    EXPECT_EQ(grid->GetNodeString(grid->GetFocusedNode(), column->GetIndex()), "Redwood");
}

// All cases run in one fixture, so every round ends by putting key 1 back. That makes "Blue" the
// text each search starts from.
TEST_F(LookupEditTest, AMissKeepsTheMatchOrOpensTheList) {
    struct Case {
        const char* name;
        bool immediate;
        const char* typed;
        const char* text;
        int key;
        const char* search;
        bool list;
    };
    const Case cases[] = {
        // The typed character is rejected: the previous match, its key and its search stay.
        {"rejected after a match", true, "rx", "Red", 2, "r", true},
        // Without immediate drop-down the search starts again and the list opens.
        {"restarted after a match", false, "rx", "Red", 2, "", true},
        // A first character that matches nothing is never rejected.
        {"first miss", true, "x", "Blue", 1, "", true},
        {"first miss, no immediate drop-down", false, "x", "Blue", 1, "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The setting is changed while no editor is open, so each opening starts with the value of
        // its case.
        column->SetImmediateDropDown(c.immediate);
        ASSERT_TRUE(Open());
        Input::Type(c.typed);
        EXPECT_EQ(editor->GetText(), c.text);
        EXPECT_EQ(Field("TeamId")->GetAsInteger(), c.key);
        EXPECT_EQ(editor->GetSearchText(), c.search);
        EXPECT_EQ(ListShowing(), c.list);
        // The list is open in every case, so Escape is pressed twice, once for the list and once
        // for the editor below it.
        Input::Key(VK_ESCAPE);
        Input::Key(VK_ESCAPE);
        CloseEditor();
        data->Edit();
        Field("TeamId")->SetAsInteger(1);
        data->Post();
    }
}

TEST_F(LookupEditTest, TheListWritesTheKeyOfTheRowReleasedOn) {
    ASSERT_TRUE(Open());
    Input::Key(VK_F4);
    ASSERT_TRUE(ListShowing());
    TPopupDBLookupListBox* list = editor->GetListBox();
    // The list opens on the row of the current key: TeamId 1 is "Blue", item 0.
    EXPECT_EQ(list->GetItemIndex(), 0);
    EXPECT_EQ(list->GetItems()->GetCount(), 4);
    // Released beside the items: the list closes and nothing is written.
    const TRect green = list->ItemRect(3);
    Input::Press(list, green.Left + 2, green.Top + 2);
    // The button goes down on a row and comes up 5 pixels beyond the list's right edge, so a list
    // that acted on the press would write key 4.
    Input::Release(list, list->GetClientWidth() + 5, green.Top + 2);
    EXPECT_FALSE(ListShowing());
    EXPECT_EQ(Field("TeamId")->GetAsInteger(), 1);
    // Released on a row: its key is written and the text follows.
    Input::Key(VK_F4);
    Input::Click(list, green.Left + 2, green.Top + 2);
    EXPECT_FALSE(ListShowing());
    EXPECT_EQ(Field("TeamId")->GetAsInteger(), 4);
    EXPECT_EQ(editor->GetText(), "Green");
    // Keys move the list's row; Enter takes it.
    Input::Key(VK_F4);
    // The list reopens on "Green"; one step up is "Redwood", whose key is 3.
    Input::Key(VK_UP);
    Input::Key(VK_RETURN);
    EXPECT_EQ(Field("TeamId")->GetAsInteger(), 3);
    EXPECT_EQ(editor->GetText(), "Redwood");
    // The lookup dataset closed under the open list: closing it writes no other key.
    Input::Key(VK_F4);
    // With the dataset closed there is no row left to take a key from, so Enter can only close the
    // list and TeamId must keep 3.
    teams->Close();
    Input::Key(VK_RETURN);
    EXPECT_FALSE(ListShowing());
    CloseEditor();
    EXPECT_EQ(Field("TeamId")->GetAsInteger(), 3);
}

// The list keeps the rows it read between drop-downs: each change of the lookup dataset made while it is
// closed shows at the next drop-down, and a search's cursor moves change nothing.
TEST_F(LookupEditTest, TheListShowsTheLookupsChangesMadeBetweenDropDowns) {
    ASSERT_TRUE(Open());
    TPopupDBLookupListBox* list = editor->GetListBox();
    // Each call opens the list, reads its items and closes it again with Escape, so the change
    // that follows always meets a closed list.
    const auto dropped = [&] {
        Input::Key(VK_F4);
        EXPECT_TRUE(ListShowing());
        std::string texts = list->GetItems()->GetCommaText();
        Input::Key(VK_ESCAPE);
        return texts;
    };
    EXPECT_EQ(dropped(), "Blue,Red,Redwood,Green");
    // The cases build on each other and depend on their order: every expected list contains the
    // changes of the cases before it.
    const struct {
        const char* name;
        std::function<void()> change;
        const char* texts;
    } cases[] = {
        {"appended",
         [&] {
             teams->AppendRecord({Variant(5), Variant("Amber")});
         },
         "Blue,Red,Redwood,Green,Amber"},
        {"edited",
         [&] {
             // Locate moves the cursor of teams to the row to be changed; that move alone must not
             // alter the list, as the case that only searches shows.
             teams->Locate("Id", Variant(2), {});
             teams->Edit();
             teams->FieldByName("Name")->SetAsString("Rose");
             teams->Post();
         },
         "Blue,Rose,Redwood,Green,Amber"},
        {"deleted",
         [&] {
             teams->Locate("Id", Variant(4), {});
             teams->Delete();
         },
         "Blue,Rose,Redwood,Amber"},
        {"searched only", [&] { teams->Locate("Id", Variant(3), {}); }, "Blue,Rose,Redwood,Amber"},
        {"closed (emptied) and filled again",
         [&] {
             // Closing this in-memory dataset drops its rows, so after reopening only the newly
             // added one may appear, with none left over from before.
             teams->Close();
             teams->Open();
             teams->AppendRecord({Variant(1), Variant("Navy")});
         },
         "Navy"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.change();
        EXPECT_EQ(dropped(), c.texts);
    }
    CloseEditor();
}

TEST_F(LookupEditTest, TheClearKeyClearsTheKeyOnlyWhenSet) {
    ASSERT_TRUE(Open());
    // The same key is pressed twice, before and after it is made the clear key; the first press
    // must leave key 1 untouched.
    Input::Key(VK_DELETE, {ssCtrl});
    EXPECT_EQ(Field("TeamId")->GetAsInteger(), 1);
    column->SetClearKey(ShortCut(VK_DELETE, {ssCtrl}));
    Input::Key(VK_DELETE, {ssCtrl});
    // Clearing stores Null and not zero, so the lookup finds no row and both the text and Team are
    // empty.
    EXPECT_TRUE(Field("TeamId")->IsNull());
    EXPECT_EQ(editor->GetText(), "");
    CloseEditor();
    EXPECT_TRUE(Field("Team")->IsNull());
}

TEST_F(LookupEditTest, ALookupOverTwoKeysIsNotEdited) {
    // Key fields are separated by a semicolon. With two of them the column refuses to modify the
    // field, yet the editor still opens, so typing and F4 are tried to see that TeamId stays 1.
    Field("Team")->SetKeyFields("TeamId;ID");
    EXPECT_FALSE(column->CanModifyField());
    ASSERT_TRUE(Open());
    Input::Type("r");
    Input::Key(VK_F4);
    CloseEditor();
    EXPECT_EQ(Field("TeamId")->GetAsInteger(), 1);
    EXPECT_EQ(data->GetState(), dsBrowse);
}

TEST_F(ColumnKindsTest, NullCheckCellsLookAsTheirStyleSays) {
    auto* column = AddColumn<TqmDBGridCheckColumn>("Active");
    // Bob's Null is replaced by false, then two records follow. By absolute row this gives 1
    // unchecked, 2 Null and 3 checked, while the focus stays on row 0, away from the compared
    // cells.
    data->Last();
    data->Edit();
    Field("Active")->SetAsBoolean(false);
    data->Post();
    data->AppendRecord({Variant(3)});
    data->AppendRecord({Variant(4), Null, Null, Null, Variant(true)});
    data->First();
    Input::ProcessMessages();
    // Rows past the focused one: unchecked, Null, checked.
    const auto cell = [&](int row) {
        std::unique_ptr<TBitmap, TObjectFree> shot(new TBitmap);
        Input::Snapshot(grid, shot.get());
        const TRect rect =
            grid->GetCellRect(grid->GetAbsoluteNode(row), grid->GetHeaderVisibleIndex(column->GetIndex()));
        std::string pixels;
        // Two pixels on each side are left out, so that lines at the cell's edge do not count as a
        // difference.
        for (int y = rect.Top + 2; y < rect.Bottom - 2; ++y)
            for (int x = rect.Left + 2; x < rect.Right - 2; ++x)
                pixels += std::to_string(shot->GetCanvas()->GetPixels(x, y)) + ",";
        return pixels;
    };
    EXPECT_EQ(column->GetDisplayText(std::string()), "");
    column->SetShowNullFieldStyle(nsUnchecked);
    Input::ProcessMessages();
    // Drawn as unchecked, the Null cell must match the false cell pixel for pixel, while the true
    // cell shows that the comparison can tell states apart.
    EXPECT_EQ(cell(2), cell(1));
    EXPECT_NE(cell(3), cell(1));
    column->SetShowNullFieldStyle(nsGrayedChecked);
    Input::ProcessMessages();
    // The grayed look has to differ from both other states, hence two comparisons.
    EXPECT_NE(cell(2), cell(1));
    EXPECT_NE(cell(2), cell(3));
}

TEST_F(ColumnKindsTest, ImagesAndDescriptionsFollowTheValues) {
    auto* column = AddColumn<TqmDBGridImageColumn>("Name");
    // The three lists are matched by line number and may have different lengths: here there are
    // three values, two descriptions and two image indexes.
    column->GetValues()->SetText("ann\nBob\nCid");
    column->GetDescriptions()->SetText("Annie\nRobert");
    column->GetImageIndexes()->SetText("5\nx");
    struct Case {
        const char* value;
        bool defaultImages;
        int image, description;
        const char* shown;
    };
    const Case cases[] = {
        {"Ann", true, 0, 0, "Annie"},    // letter case ignored
        {"Cid", true, 2, -1, "Cid"},     // no description: the value
        {"Ann", false, 5, 0, "Annie"},   // the line of ImageIndexes
        {"Bob", false, -1, 1, "Robert"}, // a line that is no number
        {"Cid", false, -1, -1, "Cid"},   // fewer lines than the position
        {"Dan", true, -1, -1, "Dan"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.value) + (c.defaultImages ? " default" : ""));
        column->SetDefaultImages(c.defaultImages);
        // Both start at 0, so a result of -1, meaning nothing found, must have been written by the
        // call.
        int image = 0, description = 0;
        column->GetIndexesByValue(c.value, image, description);
        EXPECT_EQ(image, c.image);
        EXPECT_EQ(description, c.description);
        EXPECT_EQ(column->ValueToDisplayText(c.value), c.shown);
        Variant value = c.value;
        // ConvertValue changes the variant in place, so a copy of the case's text is passed in.
        EXPECT_TRUE(column->ConvertValue(value, vfText));
        EXPECT_EQ(VarToStr(value), c.shown);
    }
    column->GetDescriptions()->SetText("<b>&");
    Variant value = "ann";
    // For HTML the description is escaped, so its markup characters appear as text: "<b>&" becomes
    // "&lt;b&gt;&amp;".
    ASSERT_TRUE(column->ConvertValue(value, vfHTML));
    EXPECT_EQ(VarToStr(value), "&lt;b&gt;&amp;");
}

TEST_F(ColumnKindsTest, OnlyWebAndMailLinksBecomeAnchors) {
    auto* column = AddColumn<TqmDBGridHyperLinkColumn>("Name");
    struct Case {
        const char* text;
        const char* html; // nullptr: stays a text
    };
    // Spaces around the link are dropped, and ampersands and quotes are escaped both in the
    // address and in the visible text. The scheme is recognised in any letter case but written as
    // it was stored.
    const Case cases[] = {
        {" https://example.org/?a=1&b=\"2\" ", "<a "
                                               "href=\"https://example.org/?a=1&amp;b=&quot;2&quot;\">https:/"
                                               "/example.org/?a=1&amp;b=&quot;2&quot;</a>"},
        {"MAILTO:ann@example.org", "<a href=\"MAILTO:ann@example.org\">MAILTO:ann@example.org</a>"},
        {"javascript:alert(1)", nullptr},
        {"<script>", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Variant value = c.text;
        // The return value tells whether the column made the HTML itself; false leaves the value
        // to be treated as ordinary text.
        EXPECT_EQ(column->ConvertValue(value, vfHTML), c.html != nullptr);
        if (c.html) {
            EXPECT_EQ(VarToStr(value), c.html);
        }
        // The first conversion may have replaced the value, so it is set again before the text
        // format is tried.
        value = c.text;
        EXPECT_FALSE(column->ConvertValue(value, vfText));
    }
    // An assigned start event replaces opening the link.
    int started = 0;
    // The comparison adds 1 only if the column itself is the sender, so the count of 1 checks both
    // the number of calls and who made them.
    column->OnStartClick = [&](TObject* sender) { started += sender == column; };
    OpenEditor(column);
    Input::Key(VK_RETURN, {ssCtrl});
    EXPECT_EQ(started, 1);
}
