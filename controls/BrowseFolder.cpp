// The folder dialog is the platform's directory dialog (tests answer it through the modal
// responder); the file-name routines never raise: a path that does not exist gives empty names.
#include "controls/BrowseFolder.h"

#include "platform/classes/Properties.h"
#include "platform/rtl/Files.h"
#include "platform/stdctrls/Dialogs.h"

#include <cctype>

const TEnumInfo& EnumInfoOf(TBrowseKind) {
    static const TEnumInfo info("TBrowseKind", {"bfFolders", "bfComputers"});
    return info;
}

const TEnumInfo& EnumInfoOf(TDialogPosition) {
    static const TEnumInfo info("TDialogPosition", {"dpDefault", "dpScreenCenter"});
    return info;
}

namespace {

const TPublished<TBrowseFolderDlg> browseFolderProperties{
    {"BrowseKind", &TBrowseFolderDlg::GetBrowseKind, &TBrowseFolderDlg::SetBrowseKind},
    {"DesktopRoot", &TBrowseFolderDlg::GetDesktopRoot, &TBrowseFolderDlg::SetDesktopRoot},
    {"DialogText", &TBrowseFolderDlg::GetDialogText, &TBrowseFolderDlg::SetDialogText},
    {"FolderName", &TBrowseFolderDlg::GetFolderName, &TBrowseFolderDlg::SetFolderName},
    {"HelpContext", &TBrowseFolderDlg::GetHelpContext, &TBrowseFolderDlg::SetHelpContext},
    {"Position", &TBrowseFolderDlg::GetPosition, &TBrowseFolderDlg::SetPosition},
};

bool IsDriveRoot(const std::string& path) {
    return path.size() == 3 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':' &&
           (path[2] == '\\' || path[2] == '/');
}

bool IsSeparator(char c) {
    return c == '/' || c == '\\';
}

} // namespace

TBrowseFolderDlg::TBrowseFolderDlg(TComponent* owner) : TComponent(owner) {}

void TBrowseFolderDlg::Initialized() {
    if (OnInitialized) OnInitialized(this);
}

void TBrowseFolderDlg::SelectionChanged(const std::string& selection) {
    selection_ = selection;
    if (OnSelChanged) OnSelChanged(this);
}

bool TBrowseFolderDlg::Execute() {
    // The whole file system is the tree; a folder that does not exist opens at the default.
    const std::string root = "/";
    std::string folder =
        browseKind_ == bfComputers || FolderExists(folderName_) ? folderName_ : std::string();
    Initialized();
    if (!SelectDirectory(dialogText_, root, folder)) return false;
    folderName_ = browseKind_ == bfFolders ? RemoveTrailingBackslash(folder) : folder;
    SelectionChanged(folderName_);
    selectionImage_ = 0;
    return true;
}

bool ChooseFolder(std::string& folderName, const std::string& dialogText, int helpContext) {
    TBrowseFolderDlg dialog(nullptr);
    dialog.SetDialogText(dialogText);
    dialog.SetFolderName(folderName);
    dialog.SetHelpContext(helpContext);
    const bool chosen = dialog.Execute();
    if (chosen) folderName = dialog.GetFolderName();
    return chosen;
}

bool FolderExists(const std::string& path) {
    return !path.empty() && DirectoryExists(path);
}

bool FileNameIsValid(const std::string& name) {
    return !name.empty() && name.find('\0') == std::string::npos;
}

std::string RemoveTrailingBackslash(const std::string& path) {
    if (path.size() > 1 && IsSeparator(path.back()) && !IsDriveRoot(path))
        return path.substr(0, path.size() - 1);
    return path;
}

std::string LongNameOfPath(const std::string& path) {
    const std::string trimmed = RemoveTrailingBackslash(path);
    if (!FileExists(trimmed) && !DirectoryExists(trimmed)) return {};
    return ExtractFileName(trimmed);
}

std::string ShortNameOfPath(const std::string& path) {
    return LongNameOfPath(path);
}

std::string PathToLongNames(const std::string& path) {
    return path;
}

std::string PathToShortNames(const std::string& path) {
    return path;
}
