// The folder browser driven as the user drives it: keys and clicks on its tree inside the modal
// dialog (the responder runs while the dialog shows), the callback's messages as they come, and
// the messages the callback sends back.
#include "platform/stdctrls/FolderBrowser.h"

#include "platform/forms/Forms.h"
#include "platform/forms/Input.h"
#include "platform/stdctrls/StdCtrls.h"
#include "tests/support/TempFolder.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace {

// One call of the browser's callback. The item is kept as its path, or as its display name where
// the path is empty, and as empty text when the message came without an item.
struct Heard {
    UINT message;
    std::string item;
};

// Runs the browser over a small folder tree. The callback set in the constructor records every
// message and the dialog's window, and Browse fetches the tree and the OK button before it hands
// over to the test's drive function. The pointers dialog, tree and ok belong to the dialog of the
// current Browse call and are meant for use inside drive.
class FolderBrowserTest : public ::testing::Test {
protected:
    FolderBrowserTest() {
        for (const char* name : {"beta/inner", "Alpha", ".hidden/deep"})
            std::filesystem::create_directories(temporary.Path() / name);
        info.Root = brComputer;
        info.Flags = BIF_RETURNONLYFSDIRS;
        // The window is stored and the message recorded before onMessage runs. A handler may call
        // SelectInDialog, which needs the window and brings a nested callback, and this order
        // keeps the records in sequence.
        info.Callback = [this](HWND window, UINT message, const TBrowseItem* item) {
            dialog = window;
            heard.push_back({message, item ? (item->Path.empty() ? item->DisplayName : item->Path) : ""});
            if (onMessage) onMessage(message);
        };
    }

    // Runs the browser; drive works in the dialog while it shows and answers its modal result.
    std::optional<TBrowseItem> Browse(std::function<void(TForm* form)> drive) {
        // The responder runs while the dialog shows. It returns the modal result that the keys and
        // clicks in drive gave the form, so the dialog ends as the user's action decided.
        TModalResponderScope responder([&](TModalRequest& request) {
            EXPECT_EQ(request.Kind, mkShowModal);
            auto* form = dynamic_cast<TForm*>(request.Subject);
            tree = dynamic_cast<TFolderTree*>(form->FindComponent("Folders"));
            ok = dynamic_cast<TButton*>(form->FindComponent("OK"));
            drive(form);
            return int(form->GetModalResult());
        });
        return SHBrowseForFolder(info);
    }
    std::string Path(const std::string& name) const { return (temporary.Path() / name).string(); }
    void SelectInDialog(const std::string& path) {
        // TRUE says that the last argument is a path and not an item identifier. SendMessage
        // returns only after handling it, so the pointer stays valid long enough.
        SendMessage(dialog, BFFM_SETSELECTION, TRUE, reinterpret_cast<LPARAM>(path.c_str()));
    }
    void ClickRow(const std::string& path) {
        // An item that is not on show has an empty rectangle, so the check stops a click from
        // going to a meaningless place. Eight pixels in from the left hits the row itself and not
        // the branch mark before it.
        const TRect row = tree->ItemRect(path);
        ASSERT_FALSE(IsRectEmpty(row)) << path;
        Input::Click(tree, row.Left + 8, (row.Top + row.Bottom) / 2);
    }

    tavrolink::test::TempFolder temporary;
    Input::TTestClock clock;
    TBrowseInfo info;
    std::vector<Heard> heard;
    std::function<void(UINT)> onMessage;
    HWND dialog = nullptr;
    TFolderTree* tree = nullptr;
    TButton* ok = nullptr;
};

} // namespace

// Checks the order of the messages, then walks the selection by path, key and click, and finally
// compares the whole walk with the list of items heard.
TEST_F(FolderBrowserTest, TheSelectionFollowsKeysAndClicksAndOkTakesIt) {
    const std::string folder = temporary.Path().string();
    std::vector<bool> okEnabled;
    const auto chosen = Browse([&](TForm* form) {
        // Initialised first, with the window there; then the root item, selected by default.
        ASSERT_GE(heard.size(), 2u);
        EXPECT_EQ(heard[0].message, UINT(BFFM_INITIALIZED));
        EXPECT_EQ(FindControl(dialog), form);
        EXPECT_EQ(heard[1].message, UINT(BFFM_SELCHANGED));
        EXPECT_EQ(heard[1].item, "Computer");
        EXPECT_FALSE(ok->GetEnabled()); // a virtual item: no folder to return
        // Drops the two opening messages, so that heard holds only the selections made from here
        // on.
        heard.clear();
        SelectInDialog(folder);
        EXPECT_TRUE(ok->GetEnabled());
        // Selecting a path opens the folders above it.
        EXPECT_TRUE(tree->GetExpanded("/"));
        Input::Key(VK_RIGHT); // opens the folder
        EXPECT_TRUE(tree->GetExpanded(folder));
        EXPECT_TRUE(IsRectEmpty(tree->ItemRect(Path(".hidden"))));
        // The two steps go to Alpha and then beta, as the hidden folder has no row. Home then
        // returns to the virtual root, where OK is disabled again.
        Input::Key(VK_DOWN);
        Input::Key(VK_DOWN);
        Input::Key(VK_HOME);
        okEnabled.push_back(ok->GetEnabled());
        SelectInDialog(Path("beta"));
        ClickRow(Path("Alpha"));
        okEnabled.push_back(ok->GetEnabled());
        Input::Key(VK_RETURN);
    });
    // Opening the folder with the right arrow adds no entry, because it does not move the
    // selection.
    const std::vector<std::string> items = {folder,     Path("Alpha"), Path("beta"),
                                            "Computer", Path("beta"),  Path("Alpha")};
    std::vector<std::string> seen;
    for (const Heard& h : heard) {
        EXPECT_EQ(h.message, UINT(BFFM_SELCHANGED));
        seen.push_back(h.item);
    }
    EXPECT_EQ(seen, items);
    EXPECT_EQ(okEnabled, (std::vector<bool>{false, true}));
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->Path, Path("Alpha"));
    // The browser also reports the choice through the info structure.
    EXPECT_EQ(info.DisplayName, "Alpha");
    EXPECT_EQ(info.Image, biFolder);
}

TEST_F(FolderBrowserTest, CancelAndEscapeChooseNothing) {
    for (const bool escape : {false, true}) {
        SCOPED_TRACE(escape);
        const auto chosen = Browse([&](TForm* form) {
            // A real folder is selected first, so an empty result comes from the cancelling and
            // not from a lack of choice.
            SelectInDialog(temporary.Path().string());
            if (escape)
                Input::Key(VK_ESCAPE);
            else
                Input::Click(dynamic_cast<TButton*>(form->FindComponent("Cancel")), 10, 10);
        });
        EXPECT_FALSE(chosen);
    }
}

TEST_F(FolderBrowserTest, TheCallbackSelectsAndOverrulesOk) {
    // A path through a hidden folder shows it; a path that leads nowhere changes nothing; the
    // callback's word on OK holds over the flags' until the selection moves.
    onMessage = [&](UINT message) {
        if (message == BFFM_INITIALIZED) SelectInDialog(Path(".hidden/deep"));
    };
    const auto chosen = Browse([&](TForm*) {
        EXPECT_EQ(heard.back().item, Path(".hidden/deep"));
        EXPECT_FALSE(IsRectEmpty(tree->ItemRect(Path(".hidden"))));
        const std::size_t before = heard.size();
        SelectInDialog(Path("missing/folder"));
        // A path that cannot be followed must not even be reported, so the count stays the same.
        EXPECT_EQ(heard.size(), before);
        EXPECT_EQ(tree->GetSelected()->Path, Path(".hidden/deep"));
        // A last argument of zero disables the button although the selected folder would allow it.
        SendMessage(dialog, BFFM_ENABLEOK, 0, 0);
        EXPECT_FALSE(ok->GetEnabled());
        Input::Key(VK_RETURN); // the default button is disabled: nothing happens
        // Moves from "deep" to its parent row. The change of selection applies the flags again,
        // which enables OK for this real folder.
        Input::Key(VK_UP);
        EXPECT_TRUE(ok->GetEnabled());
        Input::Click(ok, 10, 10);
    });
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->Path, Path(".hidden"));
}

TEST_F(FolderBrowserTest, ClosingTheSelectedItemsParentSelectsTheParent) {
    const auto chosen = Browse([&](TForm*) {
        SelectInDialog(Path("beta/inner"));
        // Leaves only what closing the parent reports.
        heard.clear();
        const TRect parent = tree->ItemRect(Path("beta"));
        // The branch mark left of the row closes it.
        Input::Click(tree, parent.Left - 10, (parent.Top + parent.Bottom) / 2);
        EXPECT_FALSE(tree->GetExpanded(Path("beta")));
        Input::Key(VK_RETURN);
    });
    // Closing hides the selected row, so the selection moves up to "beta" and is reported once.
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].item, Path("beta"));
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->Path, Path("beta"));
}

TEST_F(FolderBrowserTest, RootsAndTheirItems) {
    struct Case {
        TBrowseRoot root;
        UINT flags;
        const char* top;
        const char* caption;
    };
    const Case cases[] = {{brDesktop, BIF_RETURNONLYFSDIRS, "Desktop", "Browse for Folder"},
                          {brComputer, BIF_RETURNONLYFSDIRS, "Computer", "Browse for Folder"},
                          {brNetwork, BIF_BROWSEFORCOMPUTER, "Network", "Browse for Computer"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.top);
        info.Root = c.root;
        info.Flags = c.flags;
        info.Title = "Choose one";
        heard.clear();
        std::vector<std::string> shown;
        const auto chosen = Browse([&](TForm* form) {
            EXPECT_EQ(form->GetCaption(), c.caption);
            EXPECT_EQ(dynamic_cast<TLabel*>(form->FindComponent("Text"))->GetCaption(), "Choose one");
            EXPECT_EQ(tree->GetSelected()->DisplayName, c.top);
            EXPECT_FALSE(ok->GetEnabled());
            // Goes from the root item, which cannot be chosen with these flags, to the first item
            // under it.
            Input::Key(VK_DOWN);
            shown.push_back(tree->GetSelected()->DisplayName);
            Input::Key(VK_RETURN);
        });
        ASSERT_TRUE(chosen);
        // A computer on the network has no path, so the result is known by its image and display
        // name.
        if (c.root == brNetwork) {
            EXPECT_EQ(chosen->Image, biHost);
            EXPECT_TRUE(chosen->Path.empty());
        } else {
            // The desktop shows the home folder first, the computer its file system.
            EXPECT_EQ(chosen->Path, c.root == brDesktop ? std::string(std::getenv("HOME")) : "/");
            EXPECT_EQ(chosen->Image, c.root == brDesktop ? biHome : biFileSystem);
        }
        EXPECT_EQ(info.DisplayName, shown.front());
    }
}

// Builds a new tree for each value of HOME and checks two things: whether a Home item appears, and
// that the different spellings of one folder all lead to the same path.
TEST_F(FolderBrowserTest, TheDesktopShowsTheHomeFolderOnceWhateverHomeSays) {
    const std::string folder = temporary.Path().string();
    struct Case {
        const char* name;
        std::optional<std::string> home; // nullopt: unset
        std::string shown;               // the Home item's path; empty: no Home item
    };
    const Case cases[] = {
        {"a folder", folder, folder},
        {"with a slash at the end", folder + "/", folder},
        {"with doubled slashes", "/" + folder + "//", folder},
        {"the root", "/", ""},
        {"the root written twice", "//", ""},
        {"empty", "", ""},
        {"unset", std::nullopt, ""},
        {"a folder that does not exist", folder + "/missing", ""},
        {"a relative path", "beta", ""},
    };
    const char* previous = std::getenv("HOME");
    // Copied into a string, because the pointer from getenv may no longer be valid once setenv has
    // run.
    const std::optional<std::string> saved = previous ? std::optional<std::string>(previous) : std::nullopt;
    auto* form = new TForm(nullptr);
    form->SetBounds(0, 0, 300, 400);
    form->Show();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.home)
            setenv("HOME", c.home->c_str(), 1);
        else
            unsetenv("HOME");
        // Created after HOME has changed, so each case sees its own value.
        auto* tree = new TFolderTree(form);
        tree->SetParent(form);
        tree->SetAlign(alClient);
        tree->SetRoot(brDesktop);
        Input::ProcessMessages();
        // Under the open desktop: Home, if any, then the computer, closed.
        const TRect desktop = tree->ItemRect("Desktop"), computer = tree->ItemRect("Computer");
        ASSERT_FALSE(IsRectEmpty(computer));
        // The distance in row heights tells how many rows lie between: 1 means that the computer
        // follows the desktop directly, 2 that Home stands between them.
        EXPECT_EQ((computer.Top - desktop.Top) / desktop.Height(), c.shown.empty() ? 1 : 2);
        if (!c.shown.empty()) {
            // A folder under it is reached through Home, not through the file system.
            ASSERT_TRUE(tree->Select(c.shown + "/beta/inner"));
            // The file system's own branch stays closed, which proves that the selection went
            // through Home.
            EXPECT_FALSE(tree->GetExpanded("/"));
            ASSERT_TRUE(tree->Select(c.shown));
            EXPECT_EQ(tree->GetSelected()->Image, biHome);
            // The path has lost the extra slashes of the spelling in HOME.
            EXPECT_EQ(tree->GetSelected()->Path, folder);
        }
        // Makes room for the next case's tree, which fills the same form.
        tree->Free();
    }
    // Later tests read HOME too, so it gets its old value back, or is unset if it had none.
    if (saved)
        setenv("HOME", saved->c_str(), 1);
    else
        unsetenv("HOME");
    form->Free();
}
