// Dialogs: message dialogs and boxes, ShowMessage, InputQuery, the file open and save dialogs
// (also for pictures) and folder selection. Each answers from the test responder when one is set
// (Forms.h: mkMessageDialog, mkFileDialog, mkShowModal) and shows a modal Qt dialog otherwise.
#pragma once

#include "platform/classes/StringList.h"
#include "platform/forms/Forms.h"
#include "platform/forms/WinApi.h" // MessageBeep
#include "platform/rtl/Sets.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };
enum TMsgDlgBtn {
    mbYes,
    mbNo,
    mbOK,
    mbCancel,
    mbAbort,
    mbRetry,
    mbIgnore,
    mbAll,
    mbNoToAll,
    mbYesToAll,
    mbHelp
};
using TMsgDlgButtons = TSet<TMsgDlgBtn>;
extern const TMsgDlgButtons mbYesNoCancel;
extern const TMsgDlgButtons mbOKCancel;
extern const TMsgDlgButtons mbAbortRetryIgnore;

// The button set as the responder sees it (TModalRequest::Buttons): bit n for member n.
int MsgDlgButtonsMask(const TMsgDlgButtons& buttons);
// The caption a dialog type gets: "Warning", "Error", "Information", "Confirm"; mtCustom the
// application's title.
std::string MsgDlgCaption(TMsgDlgType type);
// A button's caption ("&Yes", "OK", "Cancel", ...).
std::string MsgDlgButtonCaption(TMsgDlgBtn button);

// Shows a message with an icon for its type and the buttons; answers the chosen button's modal
// result (mrYes, mrNo, mrOk, mrCancel, ...). Closing the dialog answers mrCancel.
int MessageDlg(const std::string& msg, TMsgDlgType type, TMsgDlgButtons buttons, int helpContext);
int MessageDlgPos(const std::string& msg, TMsgDlgType type, TMsgDlgButtons buttons, int helpContext, int x,
                  int y);
// An information message with OK, captioned with the application's title.
void ShowMessage(const std::string& msg);

// Runs work on a thread of its own (RunInBackground, Background.h). When it has not ended after delay
// milliseconds, a small window captioned with the application's title shows text, which names what the
// work does, until it ends; the window is logged as a shown message.
void RunShowingProgress(const std::string& text, const std::function<void()>& work, unsigned delay = 1000);

// The system's message box: MB_ button and icon flags, answers an ID_ code.
enum : UINT {
    MB_OK = 0x0,
    MB_OKCANCEL = 0x1,
    MB_ABORTRETRYIGNORE = 0x2,
    MB_YESNOCANCEL = 0x3,
    MB_YESNO = 0x4,
    MB_RETRYCANCEL = 0x5,
    MB_ICONHAND = 0x10,
    MB_ICONERROR = 0x10,
    MB_ICONSTOP = 0x10,
    MB_ICONQUESTION = 0x20,
    MB_ICONEXCLAMATION = 0x30,
    MB_ICONWARNING = 0x30,
    MB_ICONASTERISK = 0x40,
    MB_ICONINFORMATION = 0x40,
    MB_DEFBUTTON1 = 0x0,
    MB_DEFBUTTON2 = 0x100,
    MB_DEFBUTTON3 = 0x200,
    MB_APPLMODAL = 0x0,
    MB_SYSTEMMODAL = 0x1000,
    MB_TASKMODAL = 0x2000,
};
enum : int { IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6, IDNO = 7 };
// A message box asks the responder as a message dialog: a question icon is DialogType
// mtConfirmation, the buttons travel as TMsgDlgButtons.
int MessageBox(HWND owner, const std::string& text, const std::string& caption, UINT type);

// Asks for a value in a small form with a prompt, an edit, OK and Cancel (the responder sees
// the form as mkShowModal). True and the new value on OK; value stays as it was on Cancel.
bool InputQuery(const std::string& caption, const std::string& prompt, std::string& value);
std::string InputBox(const std::string& caption, const std::string& prompt, const std::string& defaultValue);

enum TOpenOption {
    ofReadOnly,
    ofOverwritePrompt,
    ofHideReadOnly,
    ofNoChangeDir,
    ofShowHelp,
    ofNoValidate,
    ofAllowMultiSelect,
    ofExtensionDifferent,
    ofPathMustExist,
    ofFileMustExist,
    ofCreatePrompt,
    ofShareAware,
    ofNoReadOnlyReturn,
    ofNoTestFileCreate,
    ofNoNetworkButton,
    ofNoLongNames,
    ofOldStyleDialog,
    ofNoDereferenceLinks,
    ofEnableIncludeNotify,
    ofEnableSizing
};
using TOpenOptions = TSet<TOpenOption>;
const TEnumInfo& EnumInfoOf(TOpenOption);
// How the file dialog takes a name: a plain edit, or a combo box that also offers HistoryList.
enum TFileEditStyle { fsEdit, fsComboBox };
const TEnumInfo& EnumInfoOf(TFileEditStyle);

class TCommonDialog : public TComponent {
    TL_CLASS(TCommonDialog, TComponent)
    explicit TCommonDialog(TComponent* owner);
    virtual bool Execute() = 0;
    int GetHelpContext() const { return helpContext_; }
    void SetHelpContext(int value) { helpContext_ = value; }
    TNotifyEvent OnShow;
    TNotifyEvent OnClose;

protected:
    virtual void DoShow();
    virtual void DoClose();

private:
    int helpContext_ = 0;
};

// The file open dialog. Filter is "Description|*.ext;*.ext2|Description|*.*"; FilterIndex counts
// from 1. A chosen name without extension gets DefaultExt when set. Bad answers (a file that must
// exist and does not) are refused with a message and the dialog answers false.
class TOpenDialog : public TCommonDialog {
    TL_CLASS(TOpenDialog, TCommonDialog)
    explicit TOpenDialog(TComponent* owner);

    bool Execute() override;
    const std::string& GetTitle() const { return title_; }
    void SetTitle(const std::string& value) { title_ = value; }
    const std::string& GetFilter() const { return filter_; }
    void SetFilter(const std::string& value) { filter_ = value; }
    int GetFilterIndex() const { return filterIndex_; }
    void SetFilterIndex(int value) { filterIndex_ = value; }
    const std::string& GetDefaultExt() const { return defaultExt_; }
    void SetDefaultExt(const std::string& value) { defaultExt_ = value; }
    const std::string& GetInitialDir() const { return initialDir_; }
    void SetInitialDir(const std::string& value) { initialDir_ = value; }
    const std::string& GetFileName() const { return fileName_; }
    void SetFileName(const std::string& value) { fileName_ = value; }
    // Every chosen file (one unless ofAllowMultiSelect).
    const std::vector<std::string>& GetFiles() const { return files_; }
    TOpenOptions GetOptions() const { return options_; }
    void SetOptions(TOpenOptions value) { options_ = value; }
    TFileEditStyle GetFileEditStyle() const { return fileEditStyle_; }
    void SetFileEditStyle(TFileEditStyle value) { fileEditStyle_ = value; }
    // Names offered for choosing again with fsComboBox (the dialog's history); the setter copies.
    TStrings* GetHistoryList() const { return historyList_.get(); }
    void SetHistoryList(TStrings* value);
    // What the dialog offers from HistoryList: its names with fsComboBox, none with fsEdit.
    std::vector<std::string> OfferedHistory() const;

    // The filter's patterns per entry: {"Database Files (*.db)", "*.db"}, ...
    std::vector<std::pair<std::string, std::string>> FilterEntries() const;

protected:
    virtual bool IsSaveDialog() const { return false; }
    // Checks the chosen names against the options (file must exist, overwrite prompt).
    virtual bool Accept(std::vector<std::string>& names);
    std::string WithDefaultExt(const std::string& name) const;

private:
    bool Ask(std::vector<std::string>& names);
    std::string title_;
    std::string filter_;
    int filterIndex_ = 1;
    std::string defaultExt_;
    std::string initialDir_;
    std::string fileName_;
    std::vector<std::string> files_;
    TOpenOptions options_{ofHideReadOnly, ofEnableSizing};
    TFileEditStyle fileEditStyle_ = fsEdit;
    std::unique_ptr<TStringList, TObjectFree> historyList_;
};

// The save dialog: with ofOverwritePrompt an existing file is only taken after a Yes to
// "<name> already exists.\nDo you want to replace it?".
class TSaveDialog : public TOpenDialog {
    TL_CLASS(TSaveDialog, TOpenDialog)
    explicit TSaveDialog(TComponent* owner);

protected:
    bool IsSaveDialog() const override { return true; }
    bool Accept(std::vector<std::string>& names) override;
};

// The picture dialogs: the same, with the picture formats as the default filter.
class TOpenPictureDialog : public TOpenDialog {
    TL_CLASS(TOpenPictureDialog, TOpenDialog)
    explicit TOpenPictureDialog(TComponent* owner);
};

class TSavePictureDialog : public TSaveDialog {
    TL_CLASS(TSavePictureDialog, TSaveDialog)
    explicit TSavePictureDialog(TComponent* owner);
};

// Folder choice. The responder sees mkFileDialog with Caption and InitialDir and answers mrOk
// with FileNames[0] the folder. With sdAllowCreate a folder that does not exist is accepted;
// sdPerformCreate creates it (and its parents), after a Yes to "The %s directory does not
// exist. Create it?" when sdPrompt is set.
enum TSelectDirOpt { sdAllowCreate, sdPerformCreate, sdPrompt };
using TSelectDirOpts = TSet<TSelectDirOpt>;
const TEnumInfo& EnumInfoOf(TSelectDirOpt);
bool SelectDirectory(const std::string& caption, const std::string& root, std::string& directory);
bool SelectDirectory(std::string& directory, TSelectDirOpts options, int helpContext);
