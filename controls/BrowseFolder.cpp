// The folder dialog is the platform's folder browser, steered through its callback and messages
// as the shell's is; the file-name routines never raise: a path that does not exist gives empty
// names.
#include "controls/BrowseFolder.h"

#include "controls/QmUtils.h"
#include "platform/classes/Properties.h"
#include "platform/forms/Forms.h"
#include "platform/rtl/Files.h"
#include "platform/stdctrls/Dialogs.h"
#include "platform/stdctrls/StdCtrls.h"

#include <cctype>

// Lets the user pick a folder or a computer in the platform's browser, and trims, checks and names
// paths. Execute fills a TBrowseInfo and calls SHBrowseForFolder, whose callback stores the window
// in window_ before it runs Initialized or SelectionChanged; both send messages to that window, so
// they have a target only during Execute. A confirmed choice goes to folderName_, selection_ and
// selectionImage_. ChooseFolder wraps one such run around a temporary dialog object.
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
    // The cast is needed because isalpha is undefined for negative char values, such as UTF-8
    // bytes. "C:\" and "c:/" match; "C:" and "C:\a" fail on the length.
    return path.size() == 3 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':' &&
           (path[2] == '\\' || path[2] == '/');
}

bool IsSeparator(char c) {
    return c == '/' || c == '\\';
}

} // namespace

TBrowseFolderDlg::TBrowseFolderDlg(TComponent* owner) : TComponent(owner) {}

void TBrowseFolderDlg::Initialized() {
    // A computer's name cannot be tested as a folder, so it is sent unchecked. An empty or
    // vanished folder is not sent.
    if (browseKind_ == bfComputers || FolderExists(folderName_))
        SendMessage(window_, BFFM_SETSELECTION, TRUE, reinterpret_cast<LPARAM>(folderName_.c_str()));
    if (helpContext_ != 0)
        if (auto* dialog = FindControl(window_)) {
            // The first button found lends its row and size to Help; a dialog without buttons gets
            // no Help.
            TButton* first = nullptr;
            for (int i = 0; i < dialog->GetControlCount() && !first; ++i)
                first = dynamic_cast<TButton*>(dialog->GetControls(i));
            if (first) {
                auto* help = new TButton(dialog);
                help->SetName("Help");
                help->SetCaption(MsgDlgButtonCaption(mbHelp));
                help->SetBounds(12, first->GetTop(), first->GetWidth(), first->GetHeight());
                help->SetParent(dialog);
                // The context is read again at the click, so setting it to 0 while the dialog
                // shows silences the button.
                help->OnClick = [this](TObject*) {
                    if (helpContext_ != 0) Application->HelpContext(helpContext_);
                };
                dialog->Invalidate();
            }
        }
    if (OnInitialized) OnInitialized(this);
}

void TBrowseFolderDlg::SelectionChanged(const TBrowseItem& item) {
    if (browseKind_ == bfComputers) {
        selection_ = item.DisplayName;
    } else {
        selection_ = item.Path;
        // OK is enabled only while the selected item has a path to an existing folder; the last
        // argument carries the on or off.
        SendMessage(window_, BFFM_ENABLEOK, 0, !item.Path.empty() && FolderExists(item.Path));
    }
    if (OnSelChanged) OnSelChanged(this);
}

bool TBrowseFolderDlg::Execute() {
    TBrowseInfo info;
    // DesktopRoot counts only when browsing folders; computers are looked up under the network.
    info.Root = browseKind_ == bfComputers ? brNetwork : desktopRoot_ ? brDesktop : brComputer;
    info.Title = dialogText_;
    info.Flags =
        browseKind_ == bfComputers ? BIF_BROWSEFORCOMPUTER : BIF_RETURNONLYFSDIRS | BIF_RETURNFSANCESTORS;
    info.Callback = [this](HWND window, UINT message, const TBrowseItem* item) {
        window_ = window;
        if (message == BFFM_INITIALIZED) {
            if (position_ == dpScreenCenter) CenterWindowOnScreen(window);
            Initialized();
        } else if (message == BFFM_SELCHANGED) {
            SelectionChanged(*item);
        }
    };
    // The dialog state goes with the dialog, however it ends.
    struct TForget {
        // A reference, so the destructor clears the member itself on confirmation, cancel or
        // exception alike.
        HWND& window;
        ~TForget() { window = nullptr; }
    } forget{window_};
    const std::optional<TBrowseItem> chosen = SHBrowseForFolder(info);
    if (!chosen) return false;
    if (browseKind_ == bfComputers) {
        folderName_ = info.DisplayName;
    } else {
        // A confirmed item without a path raises before folderName_ is touched.
        if (chosen->Path.empty()) throw EInOutError("A call to an OS function failed");
        folderName_ = RemoveTrailingBackslash(chosen->Path);
    }
    selection_ = folderName_;
    selectionImage_ = info.Image;
    return true;
}

// folderName is both the starting folder and the result; a cancel leaves it as it was.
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
    // "/home/" becomes "/home", while "/" is kept by the length test and "C:\" by IsDriveRoot.
    // Only one separator goes: "a//" gives "a/".
    if (path.size() > 1 && IsSeparator(path.back()) && !IsDriveRoot(path))
        return path.substr(0, path.size() - 1);
    return path;
}

std::string LongNameOfPath(const std::string& path) {
    // Trimmed first, since the name is what follows the last separator: "/home/docs/" must give
    // "docs", not an empty text.
    const std::string trimmed = RemoveTrailingBackslash(path);
    if (!FileExists(trimmed) && !DirectoryExists(trimmed)) return {};
    return ExtractFileName(trimmed);
}

std::string ShortNameOfPath(const std::string& path) {
    return LongNameOfPath(path);
}

// Unlike LongNameOfPath, this does not check that the path exists.
std::string PathToLongNames(const std::string& path) {
    return path;
}

std::string PathToShortNames(const std::string& path) {
    return path;
}
