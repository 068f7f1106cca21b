// The masked editor: typing position by position, separators that move on, case directives,
// blanking, pasting, the value with and without literals, and validation on leaving.
#include "treelist/InplaceMaskEdit.h"

#include "EditorFixture.h"
#include "platform/forms/Clipboard.h"
#include "platform/rtl/Locale.h"

namespace {

class MaskEditTest : public EditorTest<TqmInplaceMaskEdit> {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        Application->OnException = [this](TObject*, Exception* e) { errors.push_back(e->GetMessage()); };
    }
    void TearDown() override {
        Application->OnException = nullptr;
        EditorTest::TearDown();
    }
    void OpenMasked(const std::string& mask, const std::string& text = "") {
        container->Mask = mask;
        container->EditingText = text;
        Open();
    }
    std::vector<std::string> errors;
};

const char* const InvalidInput = "Invalid input value.  Use escape key to abandon changes";

} // namespace

TEST_F(MaskEditTest, OptionalDigitsStartBlankAndRefuseLetters) {
    OpenMasked("9999");
    EXPECT_EQ(editor->GetText(), "____");
    EXPECT_EQ(editor->GetEditText(), "");
    EXPECT_EQ(editor->GetSelText(), "____"); // opened with everything selected
    const int beeps = Input::BeepCount();
    Input::Type("a");
    EXPECT_EQ(Input::BeepCount(), beeps + 1);
    EXPECT_EQ(editor->GetText(), "____");
    Input::Type("12");
    EXPECT_EQ(editor->GetText(), "12__");
    EXPECT_EQ(editor->GetSelText(), "_");     // the caret: the next position selected
    EXPECT_EQ(editor->GetEditText(), "12  "); // literals saved: blanks kept as spaces
    EXPECT_NO_THROW(editor->ValidateEdit());  // every position optional
    Input::Type("€");
    EXPECT_EQ(editor->GetText(), "12__");
}

TEST_F(MaskEditTest, SeparatorMovesOnAndAMissingDigitKeepsTheEditorOpen) {
    const std::string separator(1, DateSeparator);
    OpenMasked("00/00");
    Input::Type("1" + separator);
    EXPECT_EQ(editor->GetText(), "1_" + separator + "__");
    EXPECT_EQ(editor->GetCaretPosition(), 3);
    Input::Type("45");
    EXPECT_THROW(editor->ValidateEdit(), EDBEditError);
    EXPECT_EQ(editor->GetCaretPosition(), 1); // on the empty required position
    EXPECT_EQ(editor->GetSelStart(), 1);
    // Tab while it is empty raises too, and the key goes no further.
    container->Tabs = true;
    Input::Key(VK_TAB);
    EXPECT_EQ(errors, std::vector<std::string>{InvalidInput});
    EXPECT_TRUE(container->KeysDown.empty());
    EXPECT_TRUE(editor->IsFocused());
    // Esc gives the value on entry back; then leaving succeeds.
    Input::Key(VK_ESCAPE);
    EXPECT_EQ(editor->GetText(), "__" + separator + "__");
    Input::Key(VK_TAB);
    EXPECT_EQ(errors.size(), 1u);
    EXPECT_EQ(container->KeysDown, (std::vector<WORD>{VK_ESCAPE, VK_TAB}));
}

TEST_F(MaskEditTest, TypedSeparatorsKeepEachSectionInItsPlace) {
    struct Case {
        const char* typed;
        const char* text;
    };
    const Case cases[] = {
        {"12:34:56", "12:34:56"}, // each after a full section: the one just passed
        {"123456", "12:34:56"},
        {"1:2:3", "1_:2_:3_"}, // each early: on to the next section
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        OpenMasked("00:00:00;1;_");
        Input::Type(c.typed);
        EXPECT_EQ(editor->GetText(), c.text);
    }
}

TEST_F(MaskEditTest, TheValueKeepsLiteralsUnlessTheSaveFieldIsZero) {
    struct Case {
        const char* mask;
        const char* typed;
        const char* value;
    };
    const Case cases[] = {
        {"99-99;0;_", "12", "12"},    // literals left out
        {"99-99;1;_", "12", "12-  "}, // kept, blanks as spaces
        {"99-99", "1234", "12-34"},   // no fields: kept
        {"!99-99;0;_", "12", "12  "}, // trimmed at the start only
        {"00:00;0;*", "", ""},        // nothing typed: empty, whatever the blank
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mask);
        OpenMasked(c.mask);
        Input::Type(c.typed);
        EXPECT_EQ(editor->GetEditText(), c.value);
    }
    // Loading a value puts it back where its literals say.
    OpenMasked("99-99;1;_", "12-34");
    EXPECT_EQ(editor->GetText(), "12-34");
    OpenMasked("!99/99;1;_", "1/2");
    EXPECT_EQ(editor->GetText(), "_1/_2");
    OpenMasked("99-99;0;_", "1234");
    EXPECT_EQ(editor->GetText(), "12-34");
}

TEST_F(MaskEditTest, TypingGoesWhereTheSelectionIs) {
    OpenMasked("0000;1;_", "1234");
    editor->Perform(EM_SETSEL, 2, 3);
    Input::Type("9");
    EXPECT_EQ(editor->GetText(), "1294");
    EXPECT_EQ(editor->GetCaretPosition(), 3);
}

TEST_F(MaskEditTest, CaseDirectivesApplyFromTheirPosition) {
    OpenMasked(">LL<>LL<ll;0;_");
    Input::Type("abcdef");
    EXPECT_EQ(editor->GetText(), "ABcdef");
    OpenMasked("<LL;0;_");
    Input::Type("XY");
    EXPECT_EQ(editor->GetText(), "xy");
}

TEST_F(MaskEditTest, DeletingBlanksPositionsAndLeavesLiterals) {
    OpenMasked("00-00;1;_", "12-34");
    editor->Perform(EM_SETSEL, 2, 3); // the literal
    Input::Key(VK_DELETE);
    EXPECT_EQ(editor->GetText(), "12-34");
    editor->Perform(EM_SETSEL, 1, 4); // across it
    Input::Key(VK_DELETE);
    EXPECT_EQ(editor->GetText(), "1_-_4");
    Input::Key(VK_END);
    Input::Key(VK_BACK);
    EXPECT_EQ(editor->GetText(), "1_-__");
    EXPECT_EQ(editor->GetCaretPosition(), 4);
    Input::Key(VK_BACK);
    Input::Key(VK_BACK); // over the literal
    EXPECT_EQ(editor->GetCaretPosition(), 1);
    Input::Key(VK_BACK);
    EXPECT_EQ(editor->GetText(), "__-__");
    // Without permission nothing is blanked.
    container->Modify = false;
    OpenMasked("00-00;1;_", "12-34");
    Input::Key(VK_DELETE);
    Input::Key(VK_BACK);
    EXPECT_EQ(editor->GetText(), "12-34");
}

TEST_F(MaskEditTest, PastingTestsEachPositionAndValidatesAtOnce) {
    OpenMasked("00-00;1;_");
    Clipboard()->SetAsText("ab-cd");
    Input::Key('V', {ssCtrl});
    EXPECT_EQ(editor->GetText(), "__-__");
    EXPECT_EQ(errors, std::vector<std::string>{InvalidInput});
    EXPECT_EQ(editor->GetCaretPosition(), 0);
    // Digits fill in, and a missing literal is stepped over.
    Clipboard()->SetAsText("1234");
    editor->Perform(EM_SETSEL, 0, 5);
    Input::Key('V', {ssCtrl});
    EXPECT_EQ(editor->GetText(), "12-34");
    EXPECT_EQ(errors.size(), 1u);
    // Esc takes the value before the paste back.
    Input::Key(VK_ESCAPE);
    EXPECT_EQ(editor->GetText(), "__-__");
}

TEST_F(MaskEditTest, CutCopiesAndBlanks) {
    OpenMasked("000;1;_", "123");
    editor->Perform(EM_SETSEL, 0, 2);
    Input::Key('X', {ssCtrl});
    EXPECT_EQ(Clipboard()->GetAsText(), "12");
    EXPECT_EQ(editor->GetText(), "__3");
}

TEST_F(MaskEditTest, QuietValidationRestoresInsteadOfRaising) {
    OpenMasked("00;1;_", "12");
    Input::Key(VK_END);
    Input::Key(VK_BACK);
    EXPECT_EQ(editor->GetText(), "1_");
    editor->SetQuietValidation(true);
    EXPECT_NO_THROW(editor->ValidateEdit());
    EXPECT_EQ(editor->GetText(), "12");
}
