// The folder browser, the shell's browse-for-folder dialog: a modal dialog with a text, a tree of
// folders (or of the computers on the network), OK and Cancel. A callback hears when the dialog
// is initialised and each time the selection moves, and steers it through the dialog's messages:
// BFFM_SETSELECTION selects a folder by its path, BFFM_ENABLEOK enables or disables OK.
// The responder sees the dialog as mkShowModal (Subject: the dialog form, with the label "Text",
// the tree "Folders" and the buttons "OK" and "Cancel"), so tests drive it with the input facade.
#pragma once

#include "platform/forms/Controls.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

// The picture an item shows; an item's Image is one of these.
enum TBrowseImage { biFolder, biDesktop, biHome, biComputer, biFileSystem, biNetwork, biHost };

// One item of the tree: a folder of the file system (Path its absolute path), or a virtual item
// without a path (the desktop, the computer, the network, a computer on it).
struct TBrowseItem {
    std::string DisplayName;
    std::string Path;
    int Image = biFolder;
};

// Where the tree starts. The desktop holds the home folder and the computer; the computer holds
// the file system's root; the network holds this computer.
enum TBrowseRoot { brDesktop, brComputer, brNetwork };

// The browser's flags and messages, by the shell's values. BIF_RETURNONLYFSDIRS offers OK on
// folders only, BIF_BROWSEFORCOMPUTER on computers only; the callback may overrule either.
enum : UINT { BIF_RETURNONLYFSDIRS = 0x1, BIF_RETURNFSANCESTORS = 0x8, BIF_BROWSEFORCOMPUTER = 0x1000 };
enum : UINT { BFFM_INITIALIZED = 1, BFFM_SELCHANGED = 2 };
// BFFM_ENABLEOK: LParam non-zero enables OK. BFFM_SETSELECTION: WParam TRUE, LParam the path (a
// const char*); a computer is selected by its name.
enum : UINT { BFFM_ENABLEOK = WM_USER + 101, BFFM_SETSELECTION = WM_USER + 102 };

// The callback: BFFM_INITIALIZED once the dialog's window and controls exist, placed but not yet
// on screen (item nullptr); BFFM_SELCHANGED with the newly selected item.
using BFFCALLBACK = std::function<void(HWND dialog, UINT message, const TBrowseItem* item)>;

struct TBrowseInfo {
    TBrowseRoot Root = brDesktop;
    // The text above the tree.
    std::string Title;
    UINT Flags = 0;
    BFFCALLBACK Callback;
    // The chosen item's name and picture, filled when the user confirmed one.
    std::string DisplayName;
    int Image = biFolder;
};

// Shows the browser modally, centred over the active form, with the root item expanded and
// selected unless the callback selected another one. Answers the chosen item, nothing on Cancel.
std::optional<TBrowseItem> SHBrowseForFolder(TBrowseInfo& info);

// The browser's tree: folders listed when their parent opens (hidden ones only when a path leads
// through them), by name, case aside. Keys and mouse as in any tree: arrows move and open, Home, End, pages,
// typing finds an item; a double click opens or closes. Collapsing the selected item's parent
// selects that parent.
class TFolderTree : public TWinControl {
    TL_CLASS(TFolderTree, TWinControl)
    explicit TFolderTree(TComponent* owner);
    ~TFolderTree() override;

    // Starts the tree afresh at root, expanded, with nothing selected.
    void SetRoot(TBrowseRoot root);
    void SelectRoot();
    // The selected item; nullptr before anything is selected.
    const TBrowseItem* GetSelected() const;
    // Opens the tree down to the folder at an absolute path (a computer on the network by its
    // name) and selects it; false, changing nothing, when there is no such item.
    bool Select(const std::string& pathOrName);
    // The item's row in client coordinates; empty while it does not show (a parent is closed, or
    // it is scrolled out of view).
    TRect ItemRect(const std::string& pathOrName) const;
    bool GetExpanded(const std::string& pathOrName) const;

    // The selection moved, by the user or by Select.
    TNotifyEvent OnChange;

    void Dispatch(TMessage& message) override;

    // An item of the tree (kept by the source).
    struct Node;

protected:
    QWidget* CreateNativeWidget(QWidget* host) override;
    void FontChanged() override;

private:
    struct Native;
    // Reads a folder's subfolders once.
    void List(Node* node);
    Node* Find(const std::string& pathOrName) const;
    // Find, or for a path the folder reached along it, listing the folders on the way.
    Node* Locate(const std::string& pathOrName);
    void ShowState(Node* current);
    void SelectNode(Node* node);
    void Selected(Node* node);
    std::unique_ptr<Node> root_;
    Node* selected_ = nullptr;
    std::unique_ptr<Native> native_;
};
