// The combo edits on a shown form: the button's place and picture, the file and folder dialogs
// (answered by a responder), names dropped from a file manager, keys and read-only edits.
#include "controls/ToolEdit.h"

#include "platform/classes/Properties.h"
#include "platform/classes/StringList.h"
#include "platform/forms/Forms.h"
#include "platform/forms/Input.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/Colors.h"
#include "platform/rtl/Files.h"
#include "platform/stdctrls/FolderBrowser.h"
#include "platform/stdctrls/StdCtrls.h"
#include "resources/Resources.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Each test starts with a shown form holding one file edit and one folder edit, plus a temporary
// folder with three small files and a subfolder whose name needs quoting. Modal dialogs are
// answered by a responder that a test puts in force for a scope.
class ToolEditTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterResources();
        // The process id keeps test programs running at the same time out of each other's folder.
        // Tests within one process reuse the path, which TearDown has emptied in between.
        folder = std::filesystem::temp_directory_path() / ("tooledit-" + std::to_string(::getpid()));
        // Creating the subfolder also creates the folder above it, so the files can be written
        // right after.
        std::filesystem::create_directories(folder / "with blank");
        for (const char* name : {"a.db", "b.db", "c.db"})
            ReplaceFile((folder / name).string(), "x");
        form = new TForm(nullptr);
        form->SetBounds(0, 0, 400, 200);
        fileEdit = new TFilenameEdit(form);
        fileEdit->SetBounds(10, 10, 200, 21);
        fileEdit->SetParent(form);
        dirEdit = new TDirectoryEdit(form);
        dirEdit->SetBounds(10, 50, 200, 21);
        dirEdit->SetParent(form);
        form->Show();
        Input::ProcessMessages();
    }
    void TearDown() override {
        // The form owns both edits and frees them with itself, so no test frees an edit. The
        // folder goes last, once the edits are gone.
        form->Free();
        Input::ProcessMessages();
        std::filesystem::remove_all(folder);
    }
    // Only joins the strings and does not look at the disk, so tests also use it for names that do
    // not exist.
    std::string Path(const std::string& name) const { return (folder / name).string(); }
    // Answers every file dialog with names (none: cancel) and records what it was asked.
    TModalResponder Answer(std::vector<std::string> names) {
        // The names are captured by value because the argument is gone by the time a dialog opens.
        // The fixture is captured by pointer, so the responder must not outlive the test.
        return [this, names](TModalRequest& request) {
            // Other requests, such as messages, are cancelled without being recorded, so the size
            // of asked counts file dialogs alone.
            if (request.Kind != mkFileDialog) return int(mrCancel);
            // The copy is taken before the names are filled in, so asked shows the request as the
            // edit made it, not the answer.
            asked.push_back(request);
            if (names.empty()) return int(mrCancel);
            request.FileNames = names;
            return int(mrOk);
        };
    }

    std::filesystem::path folder;
    TForm* form = nullptr;
    TFilenameEdit* fileEdit = nullptr;
    TDirectoryEdit* dirEdit = nullptr;
    // Grows with each file dialog of a test. A test that counts per case has to clear it between
    // the cases.
    std::vector<TModalRequest> asked;
};

TEST_F(ToolEditTest, TheButtonSitsInsideTheRightEdgeWithTheDefaultPicture) {
    TWinControl* container = fileEdit->GetButtonContainer();
    EXPECT_EQ(fileEdit->GetGlyphKind(), gkDefault);
    EXPECT_EQ(fileEdit->GetButtonWidth(), 21);
    // With an edit of 200 x 21 and a button of 21 this is Rect(177, 2, 198, 19): two pixels stay
    // free above, below and to the right, which leaves the height of 17 checked next.
    EXPECT_EQ(container->GetBoundsRect(), Rect(200 - 21 - 2, 2, 200 - 2, 21 - 2));
    EXPECT_EQ(fileEdit->GetButton()->GetHeight(), 17);
    // The picture's yellow folder shows on the button face.
    bool yellow = false;
    // Every pixel of the 21 x 17 button is searched for one of exactly the folder's yellow, so the
    // check does not depend on where the picture is placed.
    for (int y = 0; y < 17; ++y)
        for (int x = 0; x < 21; ++x)
            yellow = yellow || Input::Pixel(fileEdit->GetButton(), x, y) == clYellow;
    EXPECT_TRUE(yellow);
    // A wider button moves the container; a width past the edit is refused.
    fileEdit->SetButtonWidth(30);
    // Only the left edge moves, from 177 to 168; the right edge stays at 198.
    EXPECT_EQ(container->GetBoundsRect(), Rect(200 - 30 - 2, 2, 200 - 2, 21 - 2));
    fileEdit->SetButtonWidth(500);
    EXPECT_EQ(fileEdit->GetButtonWidth(), 30);
    // A width of zero is accepted, unlike one that is too large, and hides the container.
    fileEdit->SetButtonWidth(0);
    EXPECT_FALSE(container->GetVisible());
}

TEST_F(ToolEditTest, ANameWithBlanksIsQuotedAfterTheDialogAndReadBackWithout) {
    // The folder exists but the file does not; the edit takes the name all the same.
    const std::string chosen = Path("with blank") + "/new file.db";
    fileEdit->SetText(Path("a.db"));
    TModalResponderScope responder(Answer({chosen}));
    Input::Click(fileEdit->GetButton(), 5, 5);
    ASSERT_EQ(asked.size(), 1u);
    // The dialog gets the whole name from the text, and the folder part of that name as its
    // starting folder.
    EXPECT_EQ(asked[0].FileName, Path("a.db"));
    EXPECT_EQ(asked[0].InitialDir, folder.string());
    EXPECT_EQ(asked[0].Caption, "Browse");
    // The quotes belong to the text only: GetText shows them, while GetFileName gives the bare
    // name. The initial folder then follows the chosen file.
    EXPECT_EQ(fileEdit->GetText(), "\"" + chosen + "\"");
    EXPECT_EQ(fileEdit->GetFileName(), chosen);
    EXPECT_EQ(fileEdit->GetInitialDir(), Path("with blank"));
    EXPECT_TRUE(fileEdit->Focused());
}

TEST_F(ToolEditTest, TheDialogEventsSeeAndChangeTheName) {
    // The name ends at the closing quote, so the handler must see b.db without the quotes and
    // without the words behind them.
    fileEdit->SetText("\"" + Path("b.db") + "\" and more");
    std::vector<std::string> before;
    fileEdit->OnBeforeDialog = [&](TObject*, std::string& name, bool& action) {
        before.push_back(name);
        // The first call finds one entry and refuses; the second finds two and lets the dialog
        // open.
        action = before.size() > 1;
    };
    fileEdit->OnAfterDialog = [&](TObject*, std::string& name, bool& action) {
        EXPECT_TRUE(action);
        // Replaces the a.db chosen in the dialog, so the text at the end shows which of the two
        // names was taken.
        name = Path("c.db");
    };
    TModalResponderScope responder(Answer({Path("a.db")}));
    fileEdit->DoButtonAction(); // refused before the dialog
    EXPECT_TRUE(asked.empty());
    fileEdit->DoButtonAction();
    ASSERT_EQ(before.size(), 2u);
    EXPECT_EQ(before[0], Path("b.db"));
    EXPECT_EQ(asked.size(), 1u);
    EXPECT_EQ(fileEdit->GetText(), Path("c.db"));
}

TEST_F(ToolEditTest, AnInvalidFileNameIsRefusedAndTheTextKept) {
    fileEdit->SetText("kept");
    // The length has to be given: built from the literal alone, the string would end at the zero
    // character and be the valid name "a".
    const std::string bad("a\0b", 3);
    try {
        fileEdit->SetFileName(bad);
        // Reached only when nothing was thrown; an exception of another type passes the handler
        // below and fails the test as well.
        FAIL() << "no error";
    } catch (const EComboEditError& error) {
        // Both sides are std::string, so the comparison runs past the zero character and covers
        // the whole name.
        EXPECT_EQ(error.GetMessage(), "Invalid file name - " + bad);
    }
    EXPECT_EQ(fileEdit->GetText(), "kept");
    // An empty name is valid and clears the edit. The name after it shows that setting a name from
    // code adds the quotes just as the dialog does.
    fileEdit->SetFileName("");
    EXPECT_EQ(fileEdit->GetText(), "");
    fileEdit->SetFileName("/tmp/two words.txt");
    EXPECT_EQ(fileEdit->GetText(), "\"/tmp/two words.txt\"");
}

TEST_F(ToolEditTest, TheFolderDialogStartsAtTheTextTheInitialFolderOrTheRoot) {
    struct Case {
        const char* name;
        std::string text, initialDir, startsAt;
    };
    // The initial folder counts only while the text is empty. In the last row the text names a
    // file, and the dialog starts at the root even though the initial folder exists.
    const Case cases[] = {
        {"existing text", folder.string(), "", folder.string()},
        {"empty, initial folder", "", Path("with blank"), Path("with blank")},
        {"empty, no initial folder", "", "", "/"},
        {"empty, initial folder missing", "", Path("missing"), "/"},
        {"text not a folder", Path("a.db"), Path("with blank"), "/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this the second case would find two requests and fail the size check.
        asked.clear();
        dirEdit->SetText(c.text);
        dirEdit->SetInitialDir(c.initialDir);
        // No names means cancel, so the text has to come through each case unchanged.
        TModalResponderScope responder(Answer({}));
        dirEdit->DoButtonAction();
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].InitialDir, c.startsAt);
        EXPECT_EQ(dirEdit->GetText(), c.text); // cancelled
    }
}

TEST_F(ToolEditTest, MultipleFoldersGoInFrontSeparatedBySemicolons) {
    dirEdit->SetMultipleDirs(true);
    dirEdit->SetText(folder.string());
    {
        // The inner scope ends this responder before the next one is set up with another answer.
        TModalResponderScope responder(Answer({Path("with blank")}));
        Input::Click(dirEdit->GetButton(), 5, 5);
    }
    // The new folder goes in front, joined by a bare semicolon. Unlike a file name, a folder with
    // a blank gets no quotes here.
    EXPECT_EQ(dirEdit->GetText(), Path("with blank") + ";" + folder.string());
    EXPECT_EQ(dirEdit->GetInitialDir(), Path("with blank"));
    EXPECT_EQ(dirEdit->LongPathText(), dirEdit->GetText());
    // Without MultipleDirs the choice replaces the text.
    dirEdit->SetMultipleDirs(false);
    TModalResponderScope responder(Answer({folder.string()}));
    dirEdit->DoButtonAction();
    EXPECT_EQ(dirEdit->GetText(), folder.string());
}

TEST_F(ToolEditTest, TheShellKindBrowsesTheFolderTreeFromTheText) {
    dirEdit->SetDialogKind(dkWin32);
    dirEdit->SetDialogText("Import folder");
    dirEdit->SetMultipleDirs(true);
    dirEdit->SetText(folder.string());
    std::string text, startsAt;
    // This kind opens a form of its own rather than a file dialog, so the responder reads the
    // form's components and works it with keys, as a user would.
    TModalResponderScope responder([&](TModalRequest& request) {
        auto* browser = dynamic_cast<TForm*>(request.Subject);
        text = dynamic_cast<TLabel*>(browser->FindComponent("Text"))->GetCaption();
        // Read before the keys are sent, since they move the selection away from the starting
        // folder.
        startsAt = dynamic_cast<TFolderTree*>(browser->FindComponent("Folders"))->GetSelected()->Path;
        // Right opens the selected folder, Down goes to its first child and Return accepts. The
        // child is "with blank", because the other entries are files. Return must come before the
        // modal result is read.
        Input::Key(VK_RIGHT);
        Input::Key(VK_DOWN);
        Input::Key(VK_RETURN);
        return int(browser->GetModalResult());
    });
    Input::Click(dirEdit->GetButton(), 5, 5);
    EXPECT_EQ(text, "Import folder");
    EXPECT_EQ(startsAt, folder.string());
    EXPECT_EQ(dirEdit->GetText(), Path("with blank") + ";" + folder.string());
}

// Each dialog an edit opens takes the edit's help context: the file dialog, the folder browser (which
// then shows its Help button) and the messages of the plain folder dialog.
TEST_F(ToolEditTest, TheDialogsTakeTheEditsHelpContext) {
    // The file edit's context is set by property name and as text, the folder edit's by its
    // setter, so both ways are covered.
    SetPropText(fileEdit, "HelpContext", "120");
    dirEdit->SetHelpContext(120);
    // Starts at a value the test never sets, so a dialog that did not open cannot pass for one
    // with the right context.
    int fileDialogContext = -1;
    {
        TModalResponderScope responder([&](TModalRequest& request) {
            fileDialogContext = dynamic_cast<TCommonDialog*>(request.Subject)->GetHelpContext();
            return int(mrCancel);
        });
        fileEdit->DoButtonAction();
    }
    EXPECT_EQ(fileDialogContext, 120);

    bool helpShown = false;
    dirEdit->SetDialogKind(dkWin32);
    {
        TModalResponderScope responder([&](TModalRequest& request) {
            auto* browser = dynamic_cast<TForm*>(request.Subject);
            // The form is tested first, so a request whose subject is no form leaves the flag
            // false instead of using a null pointer.
            helpShown = browser && browser->FindComponent("Help") != nullptr;
            return int(mrCancel);
        });
        dirEdit->DoButtonAction();
    }
    EXPECT_TRUE(helpShown);

    // A missing folder typed into the plain dialog is refused in a message with the context.
    int messageContext = -1;
    dirEdit->SetDialogKind(dkVCL);
    {
        TModalResponderScope responder([&](TModalRequest& request) {
            // Two requests arrive here in turn: the file dialog, answered with a folder that does
            // not exist, and then the message about it, whose context is kept.
            if (request.Kind == mkFileDialog) {
                request.FileNames = {Path("missing")};
                return int(mrOk);
            }
            messageContext = request.HelpContext;
            return int(mrOk);
        });
        dirEdit->DoButtonAction();
    }
    EXPECT_EQ(messageContext, 120);
}

TEST_F(ToolEditTest, DroppedFilesFillTheEditByItsMultipleFlag) {
    // The link stands between local names, so taking the first name only and leaving out the links
    // can be told apart.
    const std::vector<std::string> three = {Path("a.db"), "https://example.com/b.db", Path("b.db"),
                                            Path("c.db")};
    int drops = 0;
    fileEdit->OnDropFiles = [&](TObject*) { ++drops; };
    // Not registered yet: nothing arrives.
    Input::DropFiles(fileEdit, 20, 10, three);
    EXPECT_EQ(drops, 0);
    fileEdit->SetAcceptFiles(true);
    Input::DropFiles(fileEdit, 20, 10, three);
    // The event comes once for the whole drop, not once for each name.
    EXPECT_EQ(drops, 1);
    EXPECT_EQ(fileEdit->GetFileName(), Path("a.db"));
    EXPECT_TRUE(fileEdit->GetSelectedFiles().empty());
    // With multiple selection every local name is taken, the first also as the file name.
    fileEdit->SetDialogOptions(TOpenOptions{ofHideReadOnly, ofAllowMultiSelect});
    // The names keep the order of the drop, so c.db becomes the file name although b.db sorts
    // before it; the link is left out.
    Input::DropFiles(fileEdit, 20, 10, {Path("c.db"), Path("b.db"), "ftp://host/x"});
    EXPECT_EQ(drops, 2);
    EXPECT_EQ(fileEdit->GetFileName(), Path("c.db"));
    EXPECT_EQ(fileEdit->GetSelectedFiles(), (std::vector<std::string>{Path("c.db"), Path("b.db")}));
    // Only links that are not local: no drop at all.
    Input::DropFiles(fileEdit, 20, 10, {"https://example.com/only"});
    EXPECT_EQ(drops, 2);
    // The registration survives a new window.
    fileEdit->SetDialogKind(dkSave);
    // Windows are registered for drops by handle, so a new window receives nothing unless the edit
    // registers it again. The messages are processed before the next drop.
    fileEdit->RecreateWnd();
    Input::ProcessMessages();
    Input::DropFiles(fileEdit, 20, 10, {Path("a.db")});
    EXPECT_EQ(drops, 3);
}

TEST_F(ToolEditTest, AFolderEditTakesTheFolderOfADroppedFileAndLongNamesWhole) {
    dirEdit->SetAcceptFiles(true);
    Input::DropFiles(dirEdit, 20, 10, {Path("a.db"), Path("with blank")});
    // The file a.db stands for the folder that holds it, and without MultipleDirs the second name
    // is not added.
    EXPECT_EQ(dirEdit->GetText(), folder.string());
    // A name far past 255 characters arrives whole.
    const std::string deep = folder.string() + "/" + std::string(300, 'd');
    dirEdit->SetMultipleDirs(true);
    Input::DropFiles(dirEdit, 20, 10, {deep, Path("with blank")});
    // Each name goes in front of what is already there, so the last one dropped comes first:
    // folder, then deep;folder, then "with blank" before both.
    EXPECT_EQ(dirEdit->GetText(), Path("with blank") + ";" + deep + ";" + folder.string());
}

TEST_F(ToolEditTest, AltDownClicksTheButtonUnlessReadOnly) {
    int clicks = 0;
    dirEdit->OnButtonClick = [&](TObject*) { ++clicks; };
    TModalResponderScope responder(Answer({}));
    // Keys go to the focused control, and the typing further down relies on this focus too.
    dirEdit->SetFocus();
    Input::Key(VK_DOWN, {ssAlt});
    // The handler does not take the place of the dialog: one key press gives one event and one
    // dialog.
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(asked.size(), 1u);
    dirEdit->SetReadOnly(true);
    Input::Key(VK_DOWN, {ssAlt});
    // Read-only blocks the mouse as well as the key, so the count stays at one.
    Input::Click(dirEdit->GetButton(), 5, 5);
    EXPECT_EQ(clicks, 1);
    // Read-only or without direct input, typing changes nothing.
    dirEdit->SetText("abc");
    Input::Type("x");
    EXPECT_EQ(dirEdit->GetText(), "abc");
    dirEdit->SetReadOnly(false);
    dirEdit->SetDirectInput(false);
    Input::Type("x");
    EXPECT_EQ(dirEdit->GetText(), "abc");
    dirEdit->SetDirectInput(true);
    // With everything selected the typed letter replaces "abc", so the text becomes "x" and not a
    // mix of the two.
    dirEdit->SelectAll();
    Input::Type("x");
    EXPECT_EQ(dirEdit->GetText(), "x");
}

TEST_F(ToolEditTest, GlyphKindsGiveTheirPictureAndWidth) {
    fileEdit->SetGlyphKind(gkEllipsis);
    // The button's width of 21 less 6 gives 15, the same as the first row of the ellipsis bitmap
    // test at the end.
    EXPECT_EQ(fileEdit->GetGlyph()->GetWidth(), 21 - 6);
    EXPECT_EQ(fileEdit->GetNumGlyphs(), 1);
    fileEdit->SetGlyphKind(gkDropDown);
    EXPECT_EQ(fileEdit->GetButtonWidth(), GetSystemMetrics(SM_CXVSCROLL));
    // Looks at the middle of the button, where the black arrow has to be.
    EXPECT_EQ(Input::Pixel(fileEdit->GetButton(), fileEdit->GetButtonWidth() / 2, 8), clBlack);
    // A glyph of its own makes the kind custom.
    TBitmap own;
    // Twice as wide as high, so it counts as two images of 16 x 16.
    own.SetSize(32, 16);
    fileEdit->SetGlyph(&own);
    EXPECT_EQ(fileEdit->GetGlyphKind(), gkCustom);
    EXPECT_EQ(fileEdit->GetNumGlyphs(), 2);
    fileEdit->SetGlyphKind(gkDefault);
    EXPECT_EQ(fileEdit->GetGlyph()->GetHeight(), 12); // "FEDITBMP"
}

TEST_F(ToolEditTest, TheHistoryListIsOfferedInTheComboBoxStyleAndKeptAcrossKinds) {
    TStringList history;
    history.SetText(Path("a.db") + "\n" + Path("b.db"));
    fileEdit->SetHistoryList(&history);
    fileEdit->SetFileEditStyle(fsComboBox);
    // A dialog of another kind keeps both.
    fileEdit->SetDialogKind(dkSave);
    EXPECT_EQ(fileEdit->GetFileEditStyle(), fsComboBox);
    EXPECT_EQ(fileEdit->GetHistoryList()->GetCount(), 2);
    TModalResponderScope responder(Answer({}));
    fileEdit->DoButtonAction();
    // The list stays assigned; only the style changes, and that alone must keep the history out of
    // the second request.
    fileEdit->SetFileEditStyle(fsEdit);
    fileEdit->DoButtonAction();
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].History, (std::vector<std::string>{Path("a.db"), Path("b.db")}));
    EXPECT_TRUE(asked[1].History.empty());
}

TEST_F(ToolEditTest, ADisabledEditDrawsItsTextGrey) {
    fileEdit->SetText("MMMMMMMM");
    // Finds the lowest red value in the text area, which is the low byte of the colour. For greys
    // all three parts are equal, so one is enough; an area without text on white gives 255.
    const auto darkest = [&] {
        Input::ProcessMessages();
        TBitmap shown;
        Input::Snapshot(fileEdit, &shown);
        int darkest = 255;
        // Leaves out the button and a small margin, since dark pixels of its picture would
        // otherwise count as text.
        const int textRight = fileEdit->GetClientWidth() - fileEdit->GetButtonWidth() - 4;
        for (int y = 2; y < fileEdit->GetClientHeight() - 2; ++y)
            for (int x = 2; x < textRight; ++x)
                darkest = std::min(darkest,
                                   static_cast<int>(ColorToRGB(shown.GetCanvas()->GetPixels(x, y)) & 0xFF));
        return darkest;
    };
    EXPECT_LT(darkest(), 64); // black text
    fileEdit->SetEnabled(false);
    const int grey = ColorToRGB(clGrayText) & 0xFF;
    const int disabled = darkest();
    // Allows 16 steps below the grey. The upper limit is needed too, because an edit that drew no
    // text at all would pass this check with 255.
    EXPECT_GE(disabled, grey - 16);
    EXPECT_LT(disabled, 255); // some text shows
    // On a grey background the text keeps its own colour.
    fileEdit->SetColor(clGrayText);
    EXPECT_LT(darkest(), 64);
}

TEST_F(ToolEditTest, TheFocusedEditsCaretIsSizedToTheFont) {
    // The dark pixels inside the edit's frame left of the button: the text and the caret.
    const auto caretShown = [&](TCustomComboEdit* edit) {
        Input::ProcessMessages();
        TBitmap shown;
        Input::Snapshot(edit, &shown);
        // Starts inside out, so the first dark pixel sets all four sides. Right and bottom lie one
        // past the pixel: a single one at x = 5 gives 5 to 6, a width of 1. A right side still at
        // -1 means nothing was found.
        TRect dark(1000, 1000, -1, -1);
        const int textRight = edit->GetClientWidth() - edit->GetButtonWidth() - 4;
        for (int y = 2; y < edit->GetClientHeight() - 2; ++y)
            for (int x = 2; x < textRight; ++x)
                if ((ColorToRGB(shown.GetCanvas()->GetPixels(x, y)) & 0xFF) < 64)
                    dark = Rect(std::min(dark.Left, x), std::min(dark.Top, y), std::max(dark.Right, x + 1),
                                std::max(dark.Bottom, y + 1));
        return dark.Right < 0 ? TRect() : dark;
    };
    // Serves only as a canvas to measure text on; nothing is drawn, so one pixel is enough.
    TBitmap surface;
    surface.SetSize(1, 1);
    const auto textHeight = [&](TFont* font) {
        surface.GetCanvas()->SetFont(font);
        return surface.GetCanvas()->TextHeight("M");
    };
    std::unique_ptr<TFont, TObjectFree> systemFont(new TFont);
    const int systemHeight = textHeight(systemFont.get());
    struct Case {
        const char* name;
        int size;
        bool bold;
        int width;
        bool higherThanSystem; // the font's text: the caret is cut to the system font's
    };
    const Case cases[] = {
        {"small", 6, false, 1, false}, {"small bold", 6, true, 2, false}, {"large", 20, false, 1, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fileEdit->GetFont()->SetSize(c.size);
        fileEdit->GetFont()->SetStyle(c.bold ? TFontStyles{fsBold} : TFontStyles{});
        // Follows the font change because the minimum height depends on the font; too low an edit
        // would cut the caret off.
        fileEdit->SetHeight(fileEdit->MinHeight() + 8);
        // The focus leaves and comes back so that the caret is made again for the new font.
        dirEdit->SetFocus();
        fileEdit->SetFocus();
        const TRect caret = caretShown(fileEdit);
        // As high as the smaller of the system font's and the edit's font's text.
        ASSERT_EQ(textHeight(fileEdit->GetFont()) > systemHeight, c.higherThanSystem);
        const int height = std::min(systemHeight, textHeight(fileEdit->GetFont()));
        EXPECT_EQ(caret.Width(), c.width);
        EXPECT_EQ(caret.Height(), height);
        TPoint at;
        ASSERT_TRUE(GetCaretPos(at));
        // The position the system reports must agree with the pixels drawn.
        EXPECT_EQ(at, caret.TopLeft());
    }
    // Typing moves the caret on; with the focus it goes to the other edit.
    Input::Type("MM");
    const TRect typed = caretShown(fileEdit);
    // A caret is at most 2 wide in the cases above, so anything wider includes the typed letters.
    EXPECT_GT(typed.Width(), 2); // text and caret
    TPoint at;
    ASSERT_TRUE(GetCaretPos(at));
    // The last case leaves a font whose caret is 1 wide. It stands behind the text, so the column
    // after it is the right side of the rectangle.
    EXPECT_EQ(at.X + 1, typed.Right);
    dirEdit->SetFocus();
    fileEdit->SetText("");
    // With the text cleared, any dark pixel left would be a caret that stayed behind after the
    // focus moved.
    EXPECT_EQ(caretShown(fileEdit), TRect());
    EXPECT_EQ(caretShown(dirEdit).Height(), std::min(systemHeight, textHeight(dirEdit->GetFont())));
}

TEST(ComboEdit, EllipsisBitmapHasThreeDots) {
    struct Case {
        int buttonWidth, width, firstDot, gap;
    };
    // Each width is the button's less 6. A dot is 2 wide, so for 21 the dots start at 4, 9 and 14.
    const Case cases[] = {{21, 15, 4, 3}, {10, 4, 0, 2}, {12, 6, 0, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.buttonWidth);
        std::unique_ptr<TBitmap, TObjectFree> dots(MakeEllipsisBitmap(c.buttonWidth));
        ASSERT_EQ(dots->GetWidth(), c.width);
        EXPECT_EQ(dots->GetHeight(), 4);
        for (int dot = 0; dot < 3; ++dot) {
            const int x = c.firstDot + dot * (2 + c.gap);
            // Narrow pictures have no room for all the dots: at width 4 the second would start at
            // 4, so only one is checked, and at width 6 the starts 0 and 5 are.
            if (x >= c.width) break;
            EXPECT_EQ(dots->GetCanvas()->GetPixels(x, 1), clBlack) << dot;
            // The top row stays white above each dot, so the dots begin in the second row.
            EXPECT_EQ(dots->GetCanvas()->GetPixels(x, 0), clWhite) << dot;
        }
    }
}

} // namespace
