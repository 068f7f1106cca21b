// Folder browsing through the platform's folder browser, driven with keys and clicks while the
// modal dialog shows (the responder runs inside it), and the file-name routines.
#include "controls/BrowseFolder.h"

#include "platform/forms/Forms.h"
#include "platform/forms/Input.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Files.h"
#include "platform/stdctrls/StdCtrls.h"
#include "tests/support/TempFolder.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

// Drives TBrowseFolderDlg and ChooseFolder against real folders in a temporary directory. Execute
// installs a modal responder, which passes the shown form to the test's drive function; keys and
// clicks there change the selection, and the form's modal result decides what the dialog returns.
// The events OnInitialized and OnSelChanged write to heard, so tests can check both the order of
// the events and the selection at that moment. The last test covers the path and file-name
// functions, which need no dialog.
class BrowseFolderTest : public ::testing::Test {
protected:
    BrowseFolderTest() {
        for (const char* name : {"Backups/2026", "Data"})
            std::filesystem::create_directories(temporary.Path() / name);
        // Notes the selection and then searches the open forms by caption, so dialogExisted turns
        // true only if the browser form and its folder tree are already there when the event
        // fires.
        dialog.OnInitialized = [this](TObject*) {
            heard.push_back("init:" + dialog.GetSelection());
            TCustomForm* browser = nullptr;
            for (int i = 0; i < Screen->GetFormCount(); ++i)
                if (Screen->GetForms(i)->GetCaption() == "Browse for Folder") browser = Screen->GetForms(i);
            dialogExisted = browser && browser->FindComponent("Folders");
        };
        dialog.OnSelChanged = [this](TObject*) { heard.push_back("sel:" + dialog.GetSelection()); };
    }

    // Runs Execute; drive works in the dialog while it shows and answers its modal result.
    bool Execute(const std::function<void(TForm* form)>& drive) {
        // The responder is in force for this one call and is removed when Execute returns.
        TModalResponderScope responder([&](TModalRequest& request) {
            EXPECT_EQ(request.Kind, mkShowModal);
            auto* form = dynamic_cast<TForm*>(request.Subject);
            // Looked up again for each dialog, before drive runs; the tests use the pointer only
            // inside drive.
            ok = dynamic_cast<TButton*>(form->FindComponent("OK"));
            drive(form);
            // The keys or clicks in drive set the form's modal result, and that value is handed
            // back as the user's answer.
            return int(form->GetModalResult());
        });
        return dialog.Execute();
    }
    std::string Path(const std::string& name) const { return (temporary.Path() / name).string(); }

    tavrolink::test::TempFolder temporary;
    // Initialised from temporary, so it must stay declared after it: members are built in
    // declaration order.
    const std::string folder = temporary.Path().string();
    Input::TTestClock clock;
    TBrowseFolderDlg dialog{nullptr};
    std::vector<std::string> heard;
    bool dialogExisted = false;
    TButton* ok = nullptr;
};

} // namespace

TEST_F(BrowseFolderTest, TheSelectionFollowsTheUserAndOkFollowsTheFolders) {
    dialog.SetFolderName(folder);
    std::vector<bool> okEnabled;
    EXPECT_TRUE(Execute([&](TForm*) {
        // The folder was selected before OnInitialized, in the dialog that exists by then.
        EXPECT_EQ(heard, (std::vector<std::string>{"sel:" + folder, "init:" + folder}));
        EXPECT_TRUE(dialogExisted);
        heard.clear();
        // Right opens the selected folder without changing the selection, which is why heard gets
        // no entry for it. Down then moves to the first child, Backups.
        Input::Key(VK_RIGHT);
        Input::Key(VK_DOWN);
        okEnabled.push_back(ok->GetEnabled());
        // A folder that went after it was listed: shown, but no folder to choose.
        std::filesystem::remove_all(Path("Data"));
        // Data was listed when its parent was opened, so it can still be selected after its
        // removal, but OK goes off. Moving back up to Backups turns OK on again.
        Input::Key(VK_DOWN);
        okEnabled.push_back(ok->GetEnabled());
        Input::Key(VK_UP);
        okEnabled.push_back(ok->GetEnabled());
        Input::Key(VK_RETURN);
    }));
    EXPECT_EQ(heard, (std::vector<std::string>{"sel:" + Path("Backups"), "sel:" + Path("Data"),
                                               "sel:" + Path("Backups")}));
    // One value for each stop: Backups, the removed Data, Backups again.
    EXPECT_EQ(okEnabled, (std::vector<bool>{true, false, true}));
    EXPECT_EQ(dialog.GetFolderName(), Path("Backups"));
    EXPECT_EQ(dialog.GetSelection(), Path("Backups"));
    EXPECT_EQ(dialog.GetSelectionImage(), biFolder);
}

TEST_F(BrowseFolderTest, AMissingFolderOpensAtTheRootWhereOkIsDisabled) {
    // The root is no folder: an empty selection and OK disabled. Cancel keeps the name.
    for (const bool desktop : {true, false}) {
        SCOPED_TRACE(desktop);
        heard.clear();
        dialog.SetDesktopRoot(desktop);
        dialog.SetFolderName(Path("missing"));
        std::string root;
        EXPECT_FALSE(Execute([&](TForm* form) {
            root = dynamic_cast<TFolderTree*>(form->FindComponent("Folders"))->GetSelected()->DisplayName;
            EXPECT_FALSE(ok->GetEnabled());
            Input::Key(VK_ESCAPE);
        }));
        EXPECT_EQ(root, desktop ? "Desktop" : "Computer");
        // With no folder to select, the event order is the reverse of the normal case:
        // OnInitialized comes first and the selection event follows, both with an empty selection.
        EXPECT_EQ(heard, (std::vector<std::string>{"init:", "sel:"}));
        EXPECT_EQ(dialog.GetFolderName(), Path("missing"));
    }
}

TEST_F(BrowseFolderTest, TheHelpButtonOpensTheHelpContext) {
    const std::filesystem::path help = temporary.Path() / "help";
    std::filesystem::create_directories(help);
    std::ofstream(help / "backup.html") << "<html><body>Backup</body></html>";
    // Maps help context 120 to a page. The folder has the base name of the help file set below,
    // and the .chm file itself is not created.
    std::ofstream(help / "contexts.txt") << "120=backup.html\n";
    Application->SetHelpFile((temporary.Path() / "help.chm").string());
    for (const int context : {120, 0}) {
        SCOPED_TRACE(context);
        dialog.SetHelpContext(context);
        EXPECT_FALSE(Execute([&](TForm* form) {
            auto* button = dynamic_cast<TButton*>(form->FindComponent("Help"));
            // A context of 0 means no Help button. The assertion and the return leave just this
            // lambda, so in that pass no key is pressed and Execute returns false with the modal
            // result as it stood.
            ASSERT_EQ(button != nullptr, context != 0);
            if (!button) return;
            EXPECT_EQ(button->GetCaption(), "&Help");
            // Help sits 12 pixels from the left edge, in line with OK and of the same size.
            EXPECT_EQ(button->GetBoundsRect(), Bounds(12, ok->GetTop(), ok->GetWidth(), ok->GetHeight()));
            Input::Click(button, 10, 10);
            EXPECT_EQ(Application->GetHelpViewerPage(), "backup.html");
            // Help must not end the dialog: the modal result is still mrNone, and the click on
            // Cancel below closes it.
            EXPECT_EQ(form->GetModalResult(), mrNone);
            Application->CloseHelpViewer();
            Input::Click(dynamic_cast<TButton*>(form->FindComponent("Cancel")), 10, 10);
        }));
    }
    // The help file belongs to the application, not to the dialog, so it is cleared for the tests
    // that follow.
    Application->SetHelpFile("");
}

TEST_F(BrowseFolderTest, PositionCentresOnTheScreenOrOverTheActiveForm) {
    std::unique_ptr<TForm, TObjectFree> owner(new TForm(nullptr));
    // Placed with its centre at (320, 280), so that centring over this form can be told from
    // centring on the screen. The form stays active in both passes, and dpScreenCenter has to
    // ignore it.
    owner->SetBounds(20, 30, 600, 500);
    owner->Show();
    for (const TDialogPosition position : {dpScreenCenter, dpDefault}) {
        SCOPED_TRACE(position);
        dialog.SetPosition(position);
        TRect bounds;
        Execute([&](TForm* form) {
            bounds = form->GetBoundsRect();
            Input::Key(VK_ESCAPE);
        });
        const TRect around = position == dpScreenCenter ? Rect(0, 0, Screen->GetWidth(), Screen->GetHeight())
                                                        : owner->GetBoundsRect();
        // Halving whole pixels can put the two centres one pixel apart when a size is odd, hence
        // the tolerance of 1.
        EXPECT_NEAR((bounds.Left + bounds.Right) / 2, (around.Left + around.Right) / 2, 1);
        EXPECT_NEAR((bounds.Top + bounds.Bottom) / 2, (around.Top + around.Bottom) / 2, 1);
    }
}

TEST_F(BrowseFolderTest, ComputersAreChosenByName) {
    dialog.SetBrowseKind(bfComputers);
    std::string host;
    EXPECT_TRUE(Execute([&](TForm* form) {
        // The dialog opens on an item that is no computer, so OK is off until Down reaches the
        // first host.
        EXPECT_FALSE(ok->GetEnabled());
        Input::Key(VK_DOWN);
        host = dynamic_cast<TFolderTree*>(form->FindComponent("Folders"))->GetSelected()->DisplayName;
        EXPECT_EQ(dialog.GetSelection(), host);
        EXPECT_TRUE(ok->GetEnabled());
        Input::Key(VK_RETURN);
    }));
    EXPECT_FALSE(host.empty());
    // When browsing for computers, the folder name takes the plain display name of the host, not a
    // path.
    EXPECT_EQ(dialog.GetFolderName(), host);
    EXPECT_EQ(dialog.GetSelectionImage(), biHost);
}

TEST_F(BrowseFolderTest, AChosenItemThatIsNoFolderRaises) {
    // Only a handler that enables OK against the rule lets the user confirm the desktop.
    EXPECT_THROW(Execute([&](TForm* form) {
                     // The last argument, 1, turns OK on although the root is selected; Return
                     // then confirms an item without a folder path, and Execute raises.
                     SendMessage(form->GetHandle(), BFFM_ENABLEOK, 0, 1);
                     Input::Key(VK_RETURN);
                 }),
                 EInOutError);
}

TEST_F(BrowseFolderTest, ChooseFolderTakesTheChoice) {
    for (const bool accept : {true, false}) {
        SCOPED_TRACE(accept);
        std::string chosen = folder;
        // ChooseFolder creates its own dialog, so the fixture's Execute cannot be used and the
        // responder is installed here.
        TModalResponderScope responder([&](TModalRequest& request) {
            auto* form = dynamic_cast<TForm*>(request.Subject);
            EXPECT_EQ(dynamic_cast<TLabel*>(form->FindComponent("Text"))->GetCaption(), "Backup folder");
            EXPECT_NE(form->FindComponent("Help"), nullptr);
            Input::Key(VK_RIGHT);
            Input::Key(VK_DOWN);
            Input::Key(accept ? VK_RETURN : VK_ESCAPE);
            return int(form->GetModalResult());
        });
        // The string is both input and output: it holds the folder to start from and is replaced
        // only when the user accepts. The context 7 is what brings up the Help button.
        EXPECT_EQ(ChooseFolder(chosen, "Backup folder", 7), accept);
        EXPECT_EQ(chosen, accept ? Path("Backups") : folder);
    }
}

TEST_F(BrowseFolderTest, FileNameRoutines) {
    struct Case {
        std::string name;
        bool valid;
    };
    // The last name needs its length of 8 spelled out, because construction from the bare literal
    // would stop at the zero character and give the valid name "bad".
    const Case cases[] = {{"", false},
                          {"/home/user/roster.db", true},
                          {"a|b[1].db", true},
                          {std::string("bad\0name", 8), false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FileNameIsValid(c.name), c.valid);
    }
    // The separator stays where it is the root itself, as in "C:\" and "/"; elsewhere one trailing
    // separator is removed.
    EXPECT_EQ(RemoveTrailingBackslash("C:\\"), "C:\\");
    EXPECT_EQ(RemoveTrailingBackslash("C:\\Data\\"), "C:\\Data");
    EXPECT_EQ(RemoveTrailingBackslash("/"), "/");
    EXPECT_EQ(RemoveTrailingBackslash("/tmp/"), "/tmp");
    EXPECT_TRUE(FolderExists(folder));
    EXPECT_FALSE(FolderExists(folder + "/nothing"));
    // The trailing slash does not count as an empty last part: the name of the folder itself comes
    // back.
    EXPECT_EQ(LongNameOfPath(folder + "/"), std::filesystem::path(folder).filename().string());
    EXPECT_EQ(ShortNameOfPath(folder + "/nothing"), "");
    // The file does not exist and has a space in its name, yet the path comes back as it was
    // given.
    EXPECT_EQ(PathToShortNames(folder + "/a b.db"), folder + "/a b.db");
    EXPECT_EQ(PathToLongNames(folder), folder);
}
