// The text editor on a container: loading, Esc, permission for every change (characters above
// 255 included), the length limit, read-only state, selection and pasting one line.
#include "treelist/InplaceTextEdit.h"

#include "EditorFixture.h"
#include "platform/forms/Clipboard.h"

namespace {

class TextEditTest : public EditorTest<TqmInplaceTextEdit> {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        container->EditingText = "abc";
    }
};

} // namespace

TEST_F(TextEditTest, OpensWithTheCellTextSelectedAndEscRestoresIt) {
    Open();
    EXPECT_EQ(editor->GetText(), "abc");
    EXPECT_EQ(editor->GetSelText(), "abc");
    Input::Type("xy");
    EXPECT_EQ(editor->GetText(), "xy");
    EXPECT_TRUE(editor->GetModified());
    Input::Key(VK_ESCAPE);
    EXPECT_EQ(editor->GetText(), "abc");
    EXPECT_EQ(container->KeysDown, std::vector<WORD>{VK_ESCAPE});
    // Enter goes to the container and types nothing.
    Input::Key(VK_RETURN);
    EXPECT_EQ(container->KeysDown.back(), VK_RETURN);
    EXPECT_EQ(editor->GetText(), "abc");
}

TEST_F(TextEditTest, WithoutPermissionNothingChangesTheText) {
    container->Modify = false;
    Clipboard()->SetAsText("pasted");
    Open();
    Input::Key(VK_END);
    const auto attempts = {
        +[] { Input::Key(VK_DELETE); },
        +[] { Input::Key(VK_BACK); },
        +[] { Input::Key('V', {ssCtrl}); },
        +[] { Input::Key('X', {ssCtrl}); },
        +[] { Input::Key(VK_INSERT, {ssShift}); },
        +[] { Input::Type("q"); },
        +[] { Input::Type("€"); },
    };
    int index = 0;
    for (auto attempt : attempts) {
        SCOPED_TRACE(index++);
        editor->SelectAll();
        attempt();
        EXPECT_EQ(editor->GetText(), "abc");
    }
    for (UINT message : {WM_CUT, WM_PASTE, WM_CLEAR}) {
        editor->SelectAll();
        editor->Perform(message);
        EXPECT_EQ(editor->GetText(), "abc");
    }
    EXPECT_EQ(Clipboard()->GetAsText(), "pasted"); // nothing was cut
    // Moving the caret still works.
    Input::Key(VK_HOME);
    EXPECT_EQ(editor->GetSelStart(), 0);
    Input::Key(VK_RIGHT);
    EXPECT_EQ(editor->GetSelStart(), 1);
}

TEST_F(TextEditTest, CharactersAboveLatinOneEnterWhenAllowed) {
    Open();
    Input::Type("€5");
    EXPECT_EQ(editor->GetText(), "€5");
    container->AcceptAll = false;
    const int beeps = Input::BeepCount();
    Input::Type("é");
    EXPECT_EQ(editor->GetText(), "€5");
    EXPECT_EQ(Input::BeepCount(), beeps + 1);
}

TEST_F(TextEditTest, TabLeavesNoCharacter) {
    container->Tabs = true;
    Open();
    Input::Key(VK_END);
    Input::Key(VK_TAB);
    EXPECT_EQ(editor->GetText(), "abc");
    EXPECT_EQ(container->KeysDown, std::vector<WORD>{VK_TAB});
}

TEST_F(TextEditTest, PastedLineBreaksBecomeBlanks) {
    Clipboard()->SetAsText("one\r\ntwo\nthree");
    Open();
    Input::Key('V', {ssCtrl});
    EXPECT_EQ(editor->GetText(), "one two three");
    Input::Key(VK_HOME);
    Input::Key(VK_INSERT, {ssShift});
    EXPECT_EQ(editor->GetText(), "one two threeone two three");
    EXPECT_TRUE(editor->GetModified());
}

TEST_F(TextEditTest, LengthLimitAndReadOnlyApplyBeforeAndAfterTheWindow) {
    // A limit set before the window exists holds once it is made.
    auto* fresh = new TqmInplaceTextEdit(container);
    fresh->SetContainer(container);
    fresh->SetMaxLength(4);
    ASSERT_FALSE(fresh->HandleAllocated());
    fresh->SetParent(container);
    fresh->SetEditBounds(Rect(20, 60, 140, 80));
    Input::Type("abcdef");
    EXPECT_EQ(fresh->GetText(), "abcd");
    fresh->Free();
    container->MaxLength = 4;
    container->EditingText = "abcd";
    Open();
    Input::Key(VK_END);
    // Read-only on the open editor refuses typing at once.
    editor->SetReadOnly(true);
    Input::Key(VK_BACK);
    Input::Type("z");
    EXPECT_EQ(editor->GetText(), "abcd");
    // The next cell's own limit, not the previous one, bounds its text.
    editor->SetReadOnly(false);
    container->MaxLength = 0;
    container->EditingText = "a longer text";
    Open();
    EXPECT_EQ(editor->GetText(), "a longer text");
}

TEST_F(TextEditTest, SelectionAccess) {
    container->EditingText = "abcdef";
    Open();
    editor->SetSelStart(2);
    editor->SetSelLength(3);
    EXPECT_EQ(editor->GetSelText(), "cde");
    char buffer[8];
    EXPECT_EQ(editor->GetSelTextBuf(buffer, 1), 0);
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(editor->GetSelTextBuf(buffer, 3), 2);
    EXPECT_STREQ(buffer, "cd");
    editor->Deselect();
    EXPECT_EQ(editor->GetSelStart(), 6);
    EXPECT_EQ(editor->GetSelLength(), 0);
    // The container's character case applies to the loaded and typed text.
    container->CharCase = 1;
    container->EditingText = "mixed";
    Open();
    Input::Key(VK_END);
    Input::Type("up");
    EXPECT_EQ(editor->GetText(), "MIXEDUP");
}
