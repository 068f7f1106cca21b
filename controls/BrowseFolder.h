// Folder browsing: TBrowseFolderDlg shows the platform's folder browser and returns the chosen
// folder, ChooseFolder wraps it in one call; beside them the file-name routines the file and
// folder combo edits use. Names follow this system's file names: '/' separates folders, only
// NUL is not allowed in a name, and a path has no separate short form.
#pragma once

#include "platform/classes/Component.h"
#include "platform/stdctrls/FolderBrowser.h"

#include <string>

enum TBrowseKind { bfFolders, bfComputers };
enum TDialogPosition { dpDefault, dpScreenCenter };
const TEnumInfo& EnumInfoOf(TBrowseKind);
const TEnumInfo& EnumInfoOf(TDialogPosition);

class TBrowseFolderDlg : public TComponent {
    TL_CLASS(TBrowseFolderDlg, TComponent)
    explicit TBrowseFolderDlg(TComponent* owner);

    TBrowseKind GetBrowseKind() const { return browseKind_; }
    void SetBrowseKind(TBrowseKind value) { browseKind_ = value; }
    bool GetDesktopRoot() const { return desktopRoot_; }
    void SetDesktopRoot(bool value) { desktopRoot_ = value; }
    const std::string& GetDialogText() const { return dialogText_; }
    void SetDialogText(const std::string& value) { dialogText_ = value; }
    const std::string& GetFolderName() const { return folderName_; }
    void SetFolderName(const std::string& value) { folderName_ = value; }
    int GetHelpContext() const { return helpContext_; }
    void SetHelpContext(int value) { helpContext_ = value; }
    TDialogPosition GetPosition() const { return position_; }
    void SetPosition(TDialogPosition value) { position_ = value; }
    // The item selected in the dialog while it shows (its path, a computer's name; empty for
    // an item that is no folder), the chosen one afterwards.
    const std::string& GetSelection() const { return selection_; }
    // The chosen item's picture (TBrowseImage).
    int GetSelectionImage() const { return selectionImage_; }

    // True when the user confirmed a selection; FolderName is then the chosen folder (computer).
    bool Execute();

    // OnInitialized: the dialog exists (Help button and selection in place), before it shows.
    // OnSelChanged: every move of the selection, Selection telling where it is.
    TNotifyEvent OnInitialized;
    TNotifyEvent OnSelChanged;

protected:
    virtual void Initialized();
    virtual void SelectionChanged(const TBrowseItem& item);

private:
    // The dialog's window while it shows.
    HWND window_ = nullptr;
    TBrowseKind browseKind_ = bfFolders;
    bool desktopRoot_ = true;
    std::string dialogText_;
    std::string folderName_;
    int helpContext_ = 0;
    TDialogPosition position_ = dpScreenCenter;
    std::string selection_;
    int selectionImage_ = 0;
};

bool ChooseFolder(std::string& folderName, const std::string& dialogText, int helpContext);
bool FolderExists(const std::string& path);
// Not empty and without NUL.
bool FileNameIsValid(const std::string& name);
// Drops a final separator from a text longer than one character, except from a drive root ("C:\").
std::string RemoveTrailingBackslash(const std::string& path);
// The name of the path's last component as the file system has it; empty when it does not exist.
std::string LongNameOfPath(const std::string& path);
std::string ShortNameOfPath(const std::string& path);
// The path itself: there are no separate long and short forms.
std::string PathToLongNames(const std::string& path);
std::string PathToShortNames(const std::string& path);
