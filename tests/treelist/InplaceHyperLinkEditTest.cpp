// The hyperlink and memo editors on a container: which links open (a recording launcher stands
// in for the desktop), the start key, the click, the link's look; the memo's lines, Enter, the
// vertical keys and a text beyond its capacity.
#include "treelist/InplaceHyperLinkEdit.h"

#include "EditorFixture.h"
#include "platform/forms/Resources.h"
#include "platform/forms/UrlLauncher.h"
#include "platform/forms/WinApi.h"
#include "platform/graphics/Graphics.h"
#include "platform/graphics/GraphicsObjects.h"
#include "resources/Resources.h"
#include "treelist/InplaceMemoEdit.h"

namespace {

// Answers the base class from a plain field, so a test can switch the single-click mode while the
// editor is open.
class TTestHyperLinkEdit : public TqmInplaceHyperLinkEdit {
    TL_CLASS(TTestHyperLinkEdit, TqmInplaceHyperLinkEdit)
    using TqmInplaceHyperLinkEdit::TqmInplaceHyperLinkEdit;

    bool SingleClick = false;
    bool GetSingleClick() override { return SingleClick; }
};

class HyperLinkEditTest : public EditorTest<TTestHyperLinkEdit> {
protected:
    // Needed for the pointer test, which looks up the cursor QM_HANDPOINT among the registered
    // resources.
    static void SetUpTestSuite() { RegisterResources(); }
    // A member of the fixture, so it is new for each test and its record starts empty.
    TRecordingUrlLauncher launcher;
};

using MemoEditTest = EditorTest<TqmInplaceMemoEdit>;

} // namespace

TEST(UrlLauncherTest, OpensOnlyTrimmedWebAndMailLinks) {
    TRecordingUrlLauncher launcher;
    // The second text is what should reach the launcher, with nullptr for a refusal. Outer blanks
    // are trimmed and the case of the scheme is kept. Refused are blank texts, paths and program
    // names, other schemes, a scheme with nothing after it, and links with a blank or line break
    // inside.
    const std::pair<const char*, const char*> cases[] = {
        {"http://example.org", "http://example.org"},
        {"  HTTPS://example.org/a?b=1  ", "HTTPS://example.org/a?b=1"},
        {"mailto:someone@example.org", "mailto:someone@example.org"},
        {"", nullptr},
        {"   ", nullptr},
        {"calc.exe", nullptr},
        {"/usr/bin/xterm", nullptr},
        {"file:///etc/passwd", nullptr},
        {"javascript:alert(1)", nullptr},
        {"http://", nullptr},
        {"https://example.org /usr/bin/xterm", nullptr},
        {"http://example.org\n-rf", nullptr},
        {"mailto:", nullptr},
    };
    std::vector<std::string> expected;
    for (const auto& [text, opened] : cases) {
        SCOPED_TRACE(text);
        // The return value has to agree with the launcher's record, which is compared after the
        // loop.
        EXPECT_EQ(OpenUrl(text), opened != nullptr);
        if (opened) expected.push_back(opened);
    }
    // One comparison at the end also catches a refused text that was opened all the same, and a
    // wrong order.
    EXPECT_EQ(launcher.Opened(), expected);
}

TEST_F(HyperLinkEditTest, StartKeyOpensTheLinkAndTypesNothing) {
    // The blanks around the link separate two things: the launcher receives it trimmed, while the
    // text in the editor keeps them.
    container->EditingText = " https://example.org ";
    Open();
    Input::Key(VK_RETURN, {ssCtrl});
    EXPECT_EQ(launcher.Opened(), std::vector<std::string>{"https://example.org"});
    EXPECT_EQ(editor->GetText(), " https://example.org ");
    // Ctrl+Enter is used up by the editor here, so the container does not see an Enter that would
    // end the edit.
    EXPECT_TRUE(container->KeysDown.empty());
    // Enter alone goes to the grid.
    Input::Key(VK_RETURN);
    EXPECT_EQ(container->KeysDown, std::vector<WORD>{VK_RETURN});
    // Still one link: Enter without Ctrl added none.
    EXPECT_EQ(launcher.Opened().size(), 1u);
}

TEST_F(HyperLinkEditTest, BlankOrUnsafeLinksOpenNothing) {
    for (const char* text : {"   ", "rm -rf /", "/bin/sh"}) {
        SCOPED_TRACE(text);
        container->EditingText = text;
        // Loads the new text into the editor; both ways of opening, the key and the click, are
        // then tried on it.
        Open();
        Input::Key(VK_RETURN, {ssCtrl});
        Input::Click(editor, 10, 5);
    }
    // Checked once after the loop, for six attempts together: three texts with two ways each.
    EXPECT_TRUE(launcher.Opened().empty());
}

TEST_F(HyperLinkEditTest, ClickOpensTheOpeningClickOnlyWithSingleClick) {
    container->EditingText = "http://example.org";
    Open();
    // Stands for the click that opened the editor, as against Input::Click below, which is a click
    // in the editor already open.
    editor->ActivateByClick();
    EXPECT_TRUE(launcher.Opened().empty());
    editor->SingleClick = true;
    editor->ActivateByClick();
    EXPECT_EQ(launcher.Opened().size(), 1u);
    Input::Click(editor, 10, 5);
    // The record adds up: one link from the opening click with SingleClick on, one from the click
    // in the open editor.
    EXPECT_EQ(launcher.Opened().size(), 2u);
}

TEST_F(HyperLinkEditTest, LooksLikeALinkAndKeepsItUnselected) {
    container->EditingText = "http://example.org";
    // Yellow, so that the white found below cannot have been taken over from the container.
    container->SetColor(clYellow);
    Open();
    EXPECT_EQ(editor->GetFont()->GetColor(), clBlue);
    EXPECT_TRUE(editor->GetFont()->GetStyle().Contains(fsUnderline));
    EXPECT_EQ(editor->GetColor(), clWhite);
    // Selected text would be drawn in the selection's colours and hide the link's blue.
    EXPECT_EQ(editor->GetSelLength(), 0);
    bool blue = false;
    // Where the letters fall depends on the font, so the area is searched until the first pure
    // blue pixel, and both loops stop there.
    for (int x = 2; x < 80 && !blue; ++x)
        for (int y = 1; y < editor->GetClientHeight() && !blue; ++y)
            blue = Input::Pixel(editor, x, y) == clBlue;
    EXPECT_TRUE(blue);
}

TEST_F(HyperLinkEditTest, ThePointerOverTheLinkIsTheProgramsOwnHand) {
    container->EditingText = "http://example.org";
    Open();
    // The pointer has to be over the editor before GetCursor can tell which cursor it chose.
    Input::Move(editor, 10, 5);
    // Checked first, because two null handles would make the next comparison pass.
    ASSERT_NE(Screen->GetCursors(crQmHandPoint), nullptr);
    EXPECT_EQ(GetCursor(), Screen->GetCursors(crQmHandPoint));
    EXPECT_NE(GetCursor(), Screen->GetCursors(crHandPoint)) << "not the system's hand";
    EXPECT_TRUE(HasResource(rkCursor, "QM_HANDPOINT")) << "a resource of the program";
}

TEST_F(MemoEditTest, LoadsLinesAndEnterBreaksTheLine) {
    // Mixed line ends on purpose: a lone \n and a lone \r are both loaded as \r\n.
    container->EditingText = "one\ntwo\rthree";
    Open(Rect(20, 20, 200, 90));
    EXPECT_EQ(editor->GetText(), "one\r\ntwo\r\nthree");
    // Moves the caret behind "three", so that Enter and the typed word are appended.
    Input::Key(VK_END, {ssCtrl});
    Input::Key(VK_RETURN);
    Input::Type("four");
    EXPECT_EQ(editor->GetText(), "one\r\ntwo\r\nthree\r\nfour");
    EXPECT_TRUE(editor->GetModified());
    // Enter alone stayed in the memo, unlike in the hyperlink editor, where it goes to the
    // container.
    EXPECT_TRUE(container->KeysDown.empty());
    // Ctrl+Enter ends the edit as in every editor.
    Input::Key(VK_RETURN, {ssCtrl});
    EXPECT_EQ(container->KeysDown, std::vector<WORD>{VK_RETURN});
}

TEST_F(MemoEditTest, VerticalKeysMoveBetweenLinesNotRows) {
    container->EditingText = "one\ntwo\nthree";
    WORD told = 0;
    container->OnKeyDown = [&](TObject*, WORD& key, TShiftState) { told = key; };
    Open(Rect(20, 20, 200, 90));
    // From the top, two Downs reach the start of "three", where "x" is typed. The caret then
    // stands at column 1, Up takes it to column 1 of "two", and "y" makes "tywo".
    Input::Key(VK_HOME, {ssCtrl});
    Input::Key(VK_DOWN);
    Input::Key(VK_DOWN);
    EXPECT_EQ(told, VK_DOWN);                 // the container was told
    EXPECT_TRUE(container->KeysDown.empty()); // but did not move
    Input::Type("x");
    EXPECT_EQ(editor->GetText(), "one\r\ntwo\r\nxthree");
    Input::Key(VK_UP); // the caret keeps its column
    Input::Type("y");
    EXPECT_EQ(editor->GetText(), "one\r\ntywo\r\nxthree");
}

TEST_F(MemoEditTest, ATextBeyondItsCapacityIsShownAsTheErrorAndNeverPosted) {
    container->EditingText = "0123456789";
    // Ten characters against a limit of five, so loading has to fail.
    container->MaxLength = 5;
    Open(Rect(20, 20, 200, 90));
    EXPECT_TRUE(editor->GetLoadFailed());
    EXPECT_EQ(editor->GetText(), "(Text exceeds memo capacity)");
    // Neither typing nor Enter nor Esc may change the message, since it stands in place of the
    // value.
    Input::Type("x");
    Input::Key(VK_RETURN);
    Input::Key(VK_ESCAPE);
    EXPECT_EQ(editor->GetText(), "(Text exceeds memo capacity)");
    // The value read back is the original text and not the message, so closing the editor cannot
    // overwrite the cell with it.
    EXPECT_EQ(editor->GetEditText(), "0123456789");
    // The next cell loads normally.
    container->EditingText = "ok";
    Open(Rect(20, 20, 200, 90));
    // The failure belongs to one load: the limit is still five, but "ok" fits and clears it.
    EXPECT_FALSE(editor->GetLoadFailed());
    EXPECT_EQ(editor->GetEditText(), "ok");
}
