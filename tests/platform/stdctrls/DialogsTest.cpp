// Dialogs answered by the test responder: message dialogs and boxes, InputQuery through its form,
// file dialogs with their option rules, and folder selection with creation.
#include "platform/stdctrls/Dialogs.h"

#include "platform/forms/Input.h"
#include "platform/rtl/Clock.h"
#include "platform/rtl/Files.h"
#include "platform/stdctrls/StdCtrls.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// A temporary folder for the file dialogs' answers.
class TempFolder {
public:
    // Must run inside a test, because the folder is named after the current one and there is none
    // outside. The seed can repeat between runs, so whatever an earlier run left under the same
    // name is removed first.
    TempFolder() {
        path_ = std::filesystem::temp_directory_path() /
                ("stdctrls-dialogs-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                 "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~TempFolder() { std::filesystem::remove_all(path_); }
    // Builds a path in the folder and returns it whether or not the file exists. With create it
    // writes one byte; the temporary stream closes at the end of that statement, so the file is
    // complete on return. Folders within the name are not created.
    std::string File(const std::string& name, bool create = false) const {
        const std::string file = (path_ / name).string();
        if (create) std::ofstream(file) << "x";
        return file;
    }

private:
    std::filesystem::path path_;
};

} // namespace

// The responder receives the request in place of a user, and its return value must come back from
// MessageDlg unchanged. The caption is not passed in but follows from the dialog type.
TEST(MessageDialogs, TheResponderSeesTheDialogAndAnswers) {
    struct Case {
        TMsgDlgType type;
        TMsgDlgButtons buttons;
        const char* caption;
        int answer;
    };
    const Case cases[] = {
        {mtConfirmation, TMsgDlgButtons{mbYes, mbNo}, "Confirm", mrNo},
        {mtWarning, TMsgDlgButtons{mbOK}, "Warning", mrOk},
        {mtError, mbOKCancel, "Error", mrCancel},
        {mtInformation, mbYesNoCancel, "Information", mrYes},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.caption);
        TModalRequest seen;
        TModalResponderScope responder([&](TModalRequest& request) {
            // Copied, because the checks run after MessageDlg has returned and the request belongs
            // to that call.
            seen = request;
            return c.answer;
        });
        EXPECT_EQ(
            MessageDlg("Are you sure you want to permanently delete this record ?", c.type, c.buttons, 7),
            c.answer);
        EXPECT_EQ(seen.Kind, mkMessageDialog);
        EXPECT_EQ(seen.Caption, c.caption);
        EXPECT_EQ(seen.Text, "Are you sure you want to permanently delete this record ?");
        EXPECT_EQ(seen.DialogType, c.type);
        EXPECT_EQ(seen.Buttons, MsgDlgButtonsMask(c.buttons));
        EXPECT_EQ(seen.HelpContext, 7);
    }
}

TEST(MessageDialogs, EscapeAndTheCloseButtonAnswerCancelElseNoElseOk) {
    // The platform's own message box, without a responder: Escape and the frame's close button
    // answer as the Cancel button would.
    struct Case {
        const char* name;
        TMsgDlgButtons buttons;
        bool closeButton;
        int answer;
    };
    const Case cases[] = {
        {"Escape on Yes, No, Cancel", mbYesNoCancel, false, mrCancel},
        {"Escape on Yes, No", {mbYes, mbNo}, false, mrNo},
        {"Escape on OK, Cancel", mbOKCancel, false, mrCancel},
        {"Escape on OK", {mbOK}, false, mrOk},
        {"the close button on Yes, No, Cancel", mbYesNoCancel, true, mrCancel},
        {"the close button on Yes, No", {mbYes, mbNo}, true, mrNo},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Has to be set up before MessageDlg, which does not return until the dialog ends. If
        // Escape did nothing on Yes and No, the Enter sent after it would answer mrYes, so the
        // case fails by comparison and does not hang.
        Input::WhenDialogShows([&c] {
            if (c.closeButton)
                Input::CloseActiveWindow();
            else
                Input::Key(VK_ESCAPE);
            // Where that did nothing, Enter ends the dialog with its first button.
            Input::Key(VK_RETURN);
        });
        EXPECT_EQ(MessageDlg("Do you want to save changes ?", mtConfirmation, c.buttons, 0), c.answer);
    }
}

TEST(MessageDialogs, MessageBoxTranslatesItsFlags) {
    TModalRequest seen;
    TModalResponderScope responder([&](TModalRequest& request) {
        seen = request;
        return int(mrCancel);
    });
    // The flags travel in both directions: the question icon becomes mtConfirmation, the button
    // flag becomes the set of OK and Cancel, and the answer mrCancel returns as IDCANCEL.
    EXPECT_EQ(MessageBox(nullptr, "Delete record?", "Confirm", MB_OKCANCEL | MB_ICONQUESTION), IDCANCEL);
    EXPECT_EQ(seen.Caption, "Confirm");
    EXPECT_EQ(seen.DialogType, mtConfirmation);
    EXPECT_EQ(seen.Buttons, MsgDlgButtonsMask(mbOKCancel));
}

TEST(MessageDialogs, ShowMessageUsesTheApplicationTitle) {
    // The application object is shared by all tests, so its title is saved here and restored right
    // after the call, before anything is checked.
    const std::string title = Application->GetTitle();
    Application->SetTitle("TavrolinkLite");
    TModalRequest seen;
    TModalResponderScope responder([&](TModalRequest& request) {
        seen = request;
        return int(mrOk);
    });
    ShowMessage("Done");
    Application->SetTitle(title);
    EXPECT_EQ(seen.Caption, "TavrolinkLite");
    EXPECT_EQ(seen.DialogType, mtCustom);
    EXPECT_EQ(seen.Buttons, MsgDlgButtonsMask(TMsgDlgButtons{mbOK}));
}

TEST(InputQueryDialog, TheResponderFillsTheFormOrCancels) {
    Input::TTestClock clock;
    // The new text is typed in both rounds. Only the accepted one may pass it to the caller; after
    // a cancel the variable still holds "old".
    for (const bool accept : {true, false}) {
        SCOPED_TRACE(accept);
        std::string value = "old";
        std::string prompt;
        TModalResponderScope responder([&](TModalRequest& request) {
            EXPECT_EQ(request.Kind, mkShowModal);
            // The subject of this request is the form that InputQuery built. Its label and edit
            // are found by component name, so "Prompt" and "Value" must stay the names used there.
            auto* form = dynamic_cast<TForm*>(request.Subject);
            prompt = dynamic_cast<TLabel*>(form->FindComponent("Prompt"))->GetCaption();
            dynamic_cast<TEdit*>(form->FindComponent("Value"))->SetText("new");
            return accept ? int(mrOk) : int(mrCancel);
        });
        EXPECT_EQ(InputQuery("Rename", "New name:", value), accept);
        EXPECT_EQ(value, accept ? "new" : "old");
        EXPECT_EQ(prompt, "New name:");
    }
}

// Runs one dialog twice: first with a name that lacks its extension, then with a file that does
// not exist.
TEST(FileDialogs, OpenTakesTheAnswerWithDefaultExtension) {
    TempFolder folder;
    const std::string existing = folder.File("roster.db", true);
    std::unique_ptr<TOpenDialog, TObjectFree> dialog(new TOpenDialog(nullptr));
    dialog->SetTitle("Open Database");
    dialog->SetFilter("Database Files (*.db)|*.db|All Files|*.*");
    dialog->SetDefaultExt("db");
    dialog->SetOptions(TOpenOptions{ofPathMustExist, ofFileMustExist});
    TModalRequest seen;
    std::vector<std::string> asked;
    // Captured by reference, so the second Execute gets the other name from the same responder.
    std::string answer = folder.File("roster");
    TModalResponderScope responder([&](TModalRequest& request) {
        // Records every request in order: messages by their text, and the file dialog, which has
        // no text, by its caption.
        asked.push_back(request.Text.empty() ? request.Caption : request.Text);
        // The refusal message reaches the same responder while Execute is still running. Returning
        // here keeps seen on the file dialog's request.
        if (request.Kind == mkMessageDialog) return int(mrOk);
        seen = request;
        request.FileNames = {answer};
        return int(mrOk);
    });
    ASSERT_TRUE(dialog->Execute());
    // The answer was "roster". Adding the default extension gives "roster.db", which exists and so
    // meets ofFileMustExist.
    EXPECT_EQ(dialog->GetFileName(), existing);
    EXPECT_EQ(seen.Kind, mkFileDialog);
    EXPECT_EQ(seen.Subject, dialog.get());
    EXPECT_EQ(seen.Filter, "Database Files (*.db)|*.db|All Files|*.*");
    // The filter alternates descriptions and patterns between bars, so its four parts make two
    // entries.
    ASSERT_EQ(dialog->FilterEntries().size(), 2u);
    EXPECT_EQ(dialog->FilterEntries()[1].second, "*.*");

    // A file that must exist and does not: refused with a message, the old name kept.
    asked.clear();
    answer = folder.File("missing.db");
    EXPECT_FALSE(dialog->Execute());
    EXPECT_EQ(dialog->GetFileName(), existing);
    // One file dialog and one message: after the refusal Execute returns false and does not ask
    // again.
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[1], answer + "\nFile not found.\nPlease verify the correct file name was given.");
}

TEST(FileDialogs, FileTypesShowAsTheFilterDescribesThem) {
    // Descriptions that name their patterns already show once, and one without them shows alone.
    const std::vector<std::string> types = {"Text Files (*.txt)", "Database Files (*.db)", "All Files"};
    for (const bool save : {false, true}) {
        SCOPED_TRACE(save ? "save" : "open");
        std::unique_ptr<TOpenDialog, TObjectFree> dialog(save ? new TSaveDialog(nullptr)
                                                              : new TOpenDialog(nullptr));
        dialog->SetFilter("Text Files (*.txt)|*.txt|Database Files (*.db)|*.db|All Files|*");
        // The index counts from 1, so 2 is the database entry.
        dialog->SetFilterIndex(2);
        std::vector<std::string> shown;
        // No responder is set here, so the platform's own dialog opens. Its list can be read only
        // while it shows, and Escape then lets Execute return.
        Input::WhenDialogShows([&shown] {
            shown = Input::DialogComboItems();
            Input::Key(VK_ESCAPE);
        });
        EXPECT_FALSE(dialog->Execute());
        // The folder list comes first; the file types are the last items.
        ASSERT_GE(shown.size(), types.size());
        EXPECT_EQ(
            std::vector<std::string>(shown.end() - static_cast<std::ptrdiff_t>(types.size()), shown.end()),
            types);
        // A cancelled dialog keeps the index that was set.
        EXPECT_EQ(dialog->GetFilterIndex(), 2);
    }
}

// The question about replacing comes from within Execute, so the same responder gets it after it
// has named the file. A No makes Execute return false, a Yes true. The dialog only chooses a name
// and writes nothing itself.
TEST(FileDialogs, SaveAsksBeforeReplacingAFile) {
    TempFolder folder;
    const std::string existing = folder.File("export.txt", true);
    std::unique_ptr<TSaveDialog, TObjectFree> dialog(new TSaveDialog(nullptr));
    dialog->SetOptions(TOpenOptions{ofOverwritePrompt});
    for (const int reply : {int(mrNo), int(mrYes)}) {
        SCOPED_TRACE(reply);
        std::string question;
        TModalResponderScope responder([&](TModalRequest& request) {
            if (request.Kind == mkMessageDialog) {
                question = request.Text;
                return reply;
            }
            request.FileNames = {existing};
            return int(mrOk);
        });
        EXPECT_EQ(dialog->Execute(), reply == mrYes);
        EXPECT_EQ(question, existing + " already exists.\nDo you want to replace it?");
    }
    // Cancelling the file dialog itself also yields false.
    TModalResponderScope cancel([](TModalRequest&) { return int(mrCancel); });
    EXPECT_FALSE(dialog->Execute());
}

TEST(FolderDialogs, SelectDirectoryCreatesAfterAYes) {
    TempFolder folder;
    // Neither "backup" nor "2026" exists, so a Yes has to create both levels.
    const std::string wanted = folder.File("backup/2026");
    // No comes first because the Yes creates the directory, after which there would be nothing to
    // ask.
    for (const int reply : {int(mrNo), int(mrYes)}) {
        SCOPED_TRACE(reply);
        std::string question;
        TModalResponderScope responder([&](TModalRequest& request) {
            if (request.Kind == mkMessageDialog) {
                question = request.Text;
                return reply;
            }
            request.FileNames = {wanted};
            return int(mrOk);
        });
        std::string directory = "start";
        EXPECT_EQ(SelectDirectory(directory, TSelectDirOpts{sdAllowCreate, sdPerformCreate, sdPrompt}, 0),
                  reply == mrYes);
        EXPECT_EQ(question, "The " + wanted + " directory does not exist. Create it?");
        EXPECT_EQ(DirectoryExists(wanted), reply == mrYes);
        // A refusal leaves the caller's variable as it was.
        EXPECT_EQ(directory, reply == mrYes ? wanted : "start");
    }
}

// A work slower than its delay names itself in a window of the application's title until it ends;
// a quick one shows nothing.
TEST(ProgressWindow, ShowsTheTextWhileASlowWorkRunsAndGoesWithIt) {
    TempFolder folder;
    const std::string log = folder.File("messages.log");
    // Names the file in which shown messages are recorded, which lets the work below see its own
    // window's text while it runs.
    setenv("TAVROLINK_MESSAGE_LOG", log.c_str(), 1);
    // Opens and reads the file anew on each call. A file that does not exist yet reads as empty
    // text.
    auto logged = [&] {
        std::ifstream file(log);
        return std::string(std::istreambuf_iterator<char>(file), {});
    };
    const std::string title = Application->GetTitle();
    Application->SetTitle("Roster");
    {
        TManualClock clock; // never a second long
        // Lasts until the end of this block, so the slow run below is not timed by the manual
        // clock.
        TClockScope scope(clock);
        RunShowingProgress("Adding the indexes...", [] {});
        EXPECT_EQ(logged(), "");
    }
    bool shown = false;
    // The delay of 0, passed last, makes the text due at once. The work then waits for it, so it
    // cannot finish before the window had a chance to show.
    RunShowingProgress(
        "Adding the indexes...",
        [&] {
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            // The assignment inside the condition keeps the last result. The loop ends once the
            // title, a tab and the text are logged; after 30 seconds it gives up with shown still
            // false, so a missing window fails the test and does not hang it.
            while (!(shown = logged() == "Roster\tAdding the indexes...\n") &&
                   std::chrono::steady_clock::now() < end)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        },
        0);
    // The environment and the title belong to the whole process and are put back before the
    // checks.
    unsetenv("TAVROLINK_MESSAGE_LOG");
    Application->SetTitle(title);
    EXPECT_TRUE(shown);
    // No form of that name may remain once the work has ended.
    for (int i = 0; i < Screen->GetFormCount(); ++i)
        EXPECT_NE(Screen->GetForms(i)->GetName(), "ProgressWindow");
}
