// The main window: the side bar with the four views, one view (a frame) at a time, the File, View,
// Reports and Help menus with their tool bars, the recent files, the plug-ins' report actions, and the
// dialogs of the File menu. Its look follows the main data module: no database, or one open.
#pragma once

#include "platform/forms/Forms.h"

#include <functional>
#include <string>
#include <vector>

class TAction;
class TActionList;
class TAppEvents;
class TBasicAction;
class TDataSet;
class TEPluginManager;
class TFormStorage;
class TImageList;
class TMainMenu;
class TMenuItem;
class TMRUManager;
class TOpenDialog;
class TPanel;
class TqmSideBar;
class TSaveDialog;
class TSplitter;
class TStaticText;
class TStatusBar;
class TToolBar;

// A frame whose in-place editing can be pending (an open editor of a tree list). The main window posts
// it before Save, Close, Exit, a view switch and opening another file; false (or an exception) stops
// that action.
class IFramePendingEdit {
public:
    virtual bool PostPendingEdit() = 0;

protected:
    ~IFramePendingEdit() = default;
};

// One view of the side bar and the View menu.
struct TViewInfo {
    const char* ActionName;
    const char* ItemCaption;
    const char* ActionCaption;
    const char* Hint;
    // The frame class, found by name in the class registry; a view whose class is not registered
    // shows an empty frame.
    const char* FrameClassName;
    const char* ViewCaption;
    const char* HelpTopic;
    int LargeImage;
};
extern const std::vector<TViewInfo> Views;

class TMMain : public TForm {
    TL_CLASS(TMMain, TForm)
    explicit TMMain(TComponent* owner);
    ~TMMain() override;

    // Replaces the current frame by a new frame of the class (none with an empty name). A frame that
    // fails to build leaves the current one in place.
    void ShowFrame(const std::string& frameClassName, const std::string& caption);
    // The component of that name when it is an action, else DummyAction.
    TBasicAction* FindAction(const std::string& name);
    void SelectSideBarItem(const std::string& actionName);
    void UpdateCaption();
    void DatabaseConnected(TObject* sender);
    void DatabaseDisconnected(TObject* sender);
    // A control has the focus and its class name is exactly className.
    bool ActiveControlIs(const std::string& className) const;
    static void CalcDisplayField(TDataSet* dataSet);
    TMenuItem* GetReportsMenu() const { return mniReports; }
    const std::string& GetRegistryKey() const { return registryKey_; }

    // Opens a file as File > Open does, after the current one closed; a failure leaves no database open.
    void OpenDatabase(const std::string& fileName);
    // Posts the current frame's pending edit; false when the frame refused.
    bool PostFrameEdit();
    TWinControl* GetFrame() const { return frame_; }
    const std::string& GetFrameClassName() const { return frameClassName_; }
    // Shows the help topic of the current view, or the contents.
    void ShowViewHelp();

    TPanel* cbr = nullptr;
    TToolBar* tlbFile = nullptr;
    TToolBar* tlbView = nullptr;
    TStatusBar* sb = nullptr;
    TPanel* pnlMain = nullptr;
    TqmSideBar* sbr = nullptr;
    TSplitter* spl = nullptr;
    TPanel* pnlClient = nullptr;
    TStaticText* sttCaption = nullptr;
    TMainMenu* mmn = nullptr;
    TActionList* aclBar = nullptr;
    TImageList* ilsLarge = nullptr;
    TImageList* ilsSmall = nullptr;
    TOpenDialog* opd = nullptr;
    TSaveDialog* svd = nullptr;
    TSaveDialog* svdExport = nullptr;
    TEPluginManager* EPM = nullptr;
    TMRUManager* MRU = nullptr;
    TFormStorage* fms = nullptr;
    TAppEvents* AppEvents = nullptr;

    TAction* actFileNew = nullptr;
    TAction* actFileOpen = nullptr;
    TAction* actFileClose = nullptr;
    TAction* actFileSave = nullptr;
    TAction* actFilePreferences = nullptr;
    TAction* actFileImportExport = nullptr;
    TAction* actFileBackup = nullptr;
    TAction* actFileRestore = nullptr;
    TAction* actFileExit = nullptr;
    TAction* actGridExportText = nullptr;
    TAction* actGridExportHtml = nullptr;
    TAction* actGridExportExcel = nullptr;
    TAction* actTreeExportText = nullptr;
    TAction* actHelpContents = nullptr;
    TAction* actHelpIndex = nullptr;
    TAction* actHelpAbout = nullptr;
    TAction* DummyAction = nullptr;

    TMenuItem* mniFile = nullptr;
    TMenuItem* mniFileRecent = nullptr;
    TMenuItem* mniView = nullptr;
    TMenuItem* mniReports = nullptr;
    TMenuItem* mniHelp = nullptr;

    // The database named on the command line, opened when the window is first shown.
    std::string CommandLineFile;
    // Plug-ins that could not be loaded, with the loader's message; shown once the window is up.
    std::vector<std::string> PluginErrors;

protected:
    void DoShow() override;

private:
    void CreateActions();
    void CreateMenus();
    void CreateToolBars();
    void CreateViews();
    void LoadPluginActions();
    void UpdateActions(TBasicAction* action, bool& handled);
    void FirstShow();
    void ShowView(const TViewInfo& view);
    // The import and export window; an import rebuilds the current view.
    void ImportExport();
    void SideBarSelected(TObject* sender);
    void NewDatabase();
    void OpenDialogDatabase();
    void CloseDatabase();
    void ExitApplication();
    // Exports the focused grid (kind 0 text, 1 HTML, 2 Excel) or tree list (text) into a chosen file.
    void ExportFocused(int kind, bool tree);
    // Closes a connection a failed open left behind, so the window has one state.
    void DropFailedOpen();
    void FormCloseQuery(TObject* sender, bool& canClose);

    std::string registryKey_;
    TWinControl* frame_ = nullptr;
    std::string frameClassName_;
    bool shownOnce_ = false;
};

extern TMMain* MMain;
