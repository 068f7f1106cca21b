// The main window. Its state follows the main data module alone: after connect it shows the side bar and
// the Roster view, after disconnect the bare window. An open that fails leaves no connection behind, so
// every database action follows that one state. Frames are found by class name in the class registry;
// a view whose frame class is not registered shows an empty frame under its caption.
#include "app/ui/M_Main.h"

#include "app/data/D_Main.h"
#include "app/data/M_CreateDatabase.h"
#include "app/ui/ActionToolBar.h"
#include "app/ui/AppImages.h"
#include "app/ui/HelpTopics.h"
#include "app/ui/M_About.h"
#include "app/ui/M_Backup.h"
#include "app/ui/M_ImportExport.h"
#include "app/ui/M_Preferences.h"
#include "app/ui/M_Restore.h"
#include "app/ui/M_Splash.h"
#include "controls/AppEvents.h"
#include "controls/MRUList.h"
#include "controls/Placement.h"
#include "controls/PluginManager.h"
#include "controls/SideBar.h"
#include "controls/VersionInfo.h"
#include "dbtreelist/qmDBTL.h"
#include "dbtreelist/qmGrExpt.h"
#include "odbc/ODBCCore.h"
#include "platform/classes/ClassRegistry.h"
#include "platform/classes/StringList.h"
#include "platform/db/DataSet.h"
#include "platform/db/Fields.h"
#include "platform/forms/ExtCtrls.h"
#include "platform/graphics/ImgList.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Strings.h"
#include "platform/stdctrls/ActnList.h"
#include "platform/stdctrls/ComCtrls.h"
#include "platform/stdctrls/Dialogs.h"
#include "platform/stdctrls/ExtControls.h"
#include "platform/stdctrls/Menus.h"
#include "platform/stdctrls/StdCtrls.h"

#include <cstdlib>
#include <memory>

// Drives the application from one window: a table of views, a shared set of actions, and one frame
// at a time in the client panel. The constructor builds in dependency order and needs DMain to
// exist. Commands that open or close a database do not switch the window themselves: they act on
// DMain, whose AfterConnect and AfterDisconnect events fill or empty it. ShowFrame swaps the frame
// and keeps frame_, frameClassName_ and the caption in step. Commands that would replace the frame
// or close the database first call PostFrameEdit and stop if it refuses.
TMMain* MMain = nullptr;

// One row per view feeds the actions, the View menu, the view tool bar and the side bar, in this
// order. The action names need a three-letter prefix, which the menu code cuts off. The action
// handlers hold references to these rows, so the rows have to stay in place while the window
// lives.
const std::vector<TViewInfo> Views = {
    {"actViewBusinessUnit", "Workgroup", "&Workgroup", "Workgroup", "TABusinessUnit", "Workgroup",
     "HowBusinessUnit.html", 1},
    {"actViewRoster", "Roster", "R&oster", "Roster", "TARoster", "Roster", "HowRosterRosterType.html", 3},
    {"actViewRosterResource", "Resource", "R&esource", "Resource", "TARosterResource", "Roster Resource",
     "HowResource.html", 4},
    {"actViewReferenceData", "Reference Data", "&Reference Data", "Reference data", "TAReference",
     "Reference Data", "HowReferenceData.html", 5},
};

namespace {

constexpr TColor hintColour = static_cast<TColor>(14548957);
const char* const databaseFilter = "Database Files (*.db)|*.db|All Files|*.*";

// The user's documents folder, where New starts.
std::string DocumentsFolder() {
    // The first folder that exists wins: XDG_DOCUMENTS_DIR, then Documents under HOME; HOME itself
    // is the last resort and is returned unchecked. With HOME set to /home/u and no
    // XDG_DOCUMENTS_DIR, the result is /home/u/Documents if that exists.
    const char* home = std::getenv("HOME");
    const std::string homeFolder = home ? home : "";
    const char* documents = std::getenv("XDG_DOCUMENTS_DIR");
    if (documents && DirectoryExists(documents)) return documents;
    if (DirectoryExists(homeFolder + "/Documents")) return homeFolder + "/Documents";
    return homeFolder;
}

// A save dialog that has saved nothing yet starts in the documents folder, not the working folder.
void StartInDocuments(TSaveDialog* dialog) {
    if (dialog->GetFileName().empty() && dialog->GetInitialDir().empty())
        dialog->SetInitialDir(DocumentsFolder());
}

// Null for the empty name, which stands for no frame, as no row has an empty class. The result is
// the address of the row in Views, so ShowView can compare views by pointer.
const TViewInfo* ViewOfFrameClass(const std::string& frameClassName) {
    for (const TViewInfo& view : Views)
        if (frameClassName == view.FrameClassName) return &view;
    return nullptr;
}

} // namespace

// DMain's events are set without a null check, so it has to be there already. They are set near
// the end, because their handlers use the panels, the side bar, EPM and MRU made before.
TMMain::TMMain(TComponent* owner) : TForm(owner) {
    SetName("MMain");
    SetBounds(0, 0, 900, 640);
    SetPosition(poScreenCenter);

    ilsSmall = new TImageList(16, 16, this);
    ilsSmall->SetName("ilsSmall");
    ilsLarge = new TImageList(32, 32, this);
    ilsLarge->SetName("ilsLarge");
    DrawAppImages(ilsSmall, ilsLarge);

    aclBar = NewNamed<TActionList>(this, "aclBar");
    aclBar->SetImages(ilsSmall);
    // Actions come first: CreateMenus and CreateToolBars find the view actions with FindComponent.
    CreateActions();
    CreateMenus();
    CreateToolBars();

    sb = PlaceControl<TStatusBar>(this, this, "sb", alBottom);
    sb->SetHeight(20);
    pnlMain = PlaceControl<TPanel>(this, this, "pnlMain", alClient);
    pnlMain->SetCaption("");
    pnlMain->SetBevelOuter(bvNone);
    pnlMain->SetVisible(false);
    CreateViews();

    opd = NewNamed<TOpenDialog>(this, "opd");
    opd->SetTitle("Open Database");
    opd->SetFilter(databaseFilter);
    opd->SetDefaultExt("db");
    opd->SetOptions({ofPathMustExist, ofFileMustExist});
    svd = NewNamed<TSaveDialog>(this, "svd");
    svd->SetTitle("New Database");
    svd->SetFilter(databaseFilter);
    svd->SetDefaultExt("db");
    svd->SetOptions({ofOverwritePrompt});
    svdExport = NewNamed<TSaveDialog>(this, "svdExport");
    svdExport->SetOptions({ofOverwritePrompt});

    AppEvents = NewNamed<TAppEvents>(this, "AppEvents");
    AppEvents->SetHintColor(hintColour);
    AppEvents->OnHint = [this](TObject*) { sb->SetSimpleText(Application->GetHint()); };

    const TVersionInfo version(GetProgramFileName());
    Application->SetTitle(version.GetProductName());
    SetCaption(version.GetProductName());
    // With company A and product B this gives \Software\A\B, the key for both the plug-ins and
    // this window's storage.
    registryKey_ = "\\Software\\" + version.GetCompanyName() + "\\" + version.GetProductName();

    EPM = NewNamed<TEPluginManager>(this, "EPM");
    EPM->SetRegKey(registryKey_);
    // Both handlers are in place before LoadPlugins runs at the end of the constructor, when the
    // Reports menu exists too.
    EPM->OnAfterLoading = [this](TObject*) { LoadPluginActions(); };
    EPM->OnLoadError = [this](TObject*, const std::string& fileName, const std::string& message) {
        // The program's own libraries share its folder; a library without the entry is no plug-in.
        if (message == std::string(RegisterPluginEntry) + " not found in " + ExtractFileName(fileName))
            return;
        // Kept for FirstShow, which shows them once the splash is gone.
        PluginErrors.push_back(Format("The plug-in '%s' could not be loaded: %s", {fileName, message}));
    };

    fms = NewNamed<TFormStorage>(this, "fms");
    fms->SetActive(false);
    fms->SetUseRegistry(true);
    fms->SetIniFileName(registryKey_);
    fms->SetIniSection("MMain");
    fms->GetStoredProps()->Add("sbr.Width");
    MRU = NewNamed<TMRUManager>(this, "MRU");
    MRU->SetIniStorage(fms);
    MRU->SetRecentMenu(mniFileRecent);
    MRU->OnClick = [this](TObject*, const std::string& recentName, const std::string&, int) {
        OpenDatabase(recentName);
    };
    fms->RestoreFormState();
    fms->SetActive(true);

    OnCloseQuery = [this](TObject* sender, bool& canClose) { FormCloseQuery(sender, canClose); };
    SetHelpKey(this, [this] { ShowViewHelp(); });

    DMain->AfterConnect = [this](TObject* sender) { DatabaseConnected(sender); };
    DMain->AfterDisconnect = [this](TObject* sender) { DatabaseDisconnected(sender); };
    EPM->LoadPlugins();
    UpdateCaption();
}

TMMain::~TMMain() {
    // Closing asked the user already (CloseQuery); here nothing may raise.
    try {
        // The events are still attached here, so the disconnect can empty the window through
        // DatabaseDisconnected while its controls exist.
        if (DMain) DMain->SetActive(false);
    } catch (const Exception&) {}
    if (DMain) {
        DMain->AfterConnect = nullptr;
        DMain->AfterDisconnect = nullptr;
    }
    // May still be set if the close raised. The frame goes before the window's own parts, because
    // its tool bar sits in cbr.
    if (frame_) frame_->Free();
    frame_ = nullptr;
    if (MMain == this) MMain = nullptr;
}

void TMMain::CreateActions() {
    // Action is a reference to the member pointer, so the loop below both makes the action and
    // stores it in the member.
    struct Spec {
        TAction*& Action;
        const char* Name;
        const char* Category;
        const char* Caption;
        const char* Hint;
        int Image;
        std::function<void()> Execute;
    };
    const Spec specs[] = {
        {actFileNew, "actFileNew", "File", "&New", "Create a new database", aiNew, [this] { NewDatabase(); }},
        {actFileOpen, "actFileOpen", "File", "&Open", "Open an existing database", aiOpen,
         [this] { OpenDialogDatabase(); }},
        {actFileClose, "actFileClose", "File", "&Close", "Close the current database", aiClose,
         [this] { CloseDatabase(); }},
        {actFileSave, "actFileSave", "File", "&Save", "Save the current database", aiSave,
         [this] {
             // A refused post stops the save, so the commit does not pass over the row still being
             // edited.
             if (PostFrameEdit()) DMain->Commit();
         }},
        {actFilePreferences, "actFilePreferences", "File", "&Preferences", "", aiPreferences,
         [] { ShowPreferences(); }},
        {actFileImportExport, "actFileImportExport", "File", "&Import/Export..", "Import/Export data",
         aiImportExport, [this] { ImportExport(); }},
        {actFileBackup, "actFileBackup", "File", "&Backup", "Backup the current database", aiBackup,
         [] { ShowBackup(); }},
        {actFileRestore, "actFileRestore", "File", "&Restore", "Restore a database", aiRestore,
         [] { ShowRestore(); }},
        {actFileExit, "actFileExit", "File", "E&xit", "Exit the application", aiExit,
         [this] { ExitApplication(); }},
        {actGridExportText, "actGridExportText", "Grid", "&Text", "Export in text format", -1,
         [this] { ExportFocused(0, false); }},
        {actGridExportHtml, "actGridExportHtml", "Grid", "&HTML", "Export in HTML format", -1,
         [this] { ExportFocused(1, false); }},
        {actGridExportExcel, "actGridExportExcel", "Grid", "&Excel", "Export in Excel format", -1,
         [this] { ExportFocused(2, false); }},
        {actTreeExportText, "actTreeExportText", "Tree", "&Text", "Export in text format", -1,
         [this] { ExportFocused(0, true); }},
        {actHelpContents, "actHelpContents", "Help", "&Contents", "", aiHelp, [] { ShowHelpContents(); }},
        {actHelpIndex, "actHelpIndex", "Help", "&Index", "", -1, [] { ShowHelpIndex(); }},
        {actHelpAbout, "actHelpAbout", "Help", "&About", "About..", aiAbout, [] { ShowAbout(); }},
        {DummyAction, "DummyAction", "", "Dummy", "", -1, nullptr},
    };
    for (const Spec& spec : specs) {
        spec.Action = NewNamed<TAction>(this, spec.Name);
        spec.Action->SetActionList(aclBar);
        spec.Action->SetCategory(spec.Category);
        spec.Action->SetCaption(spec.Caption);
        spec.Action->SetHint(spec.Hint);
        spec.Action->SetImageIndex(spec.Image);
        // The handler keeps its own copy of the function, since specs ends with this method.
        // DummyAction has no function and so gets no handler.
        if (spec.Execute) spec.Action->OnExecute = [execute = spec.Execute](TObject*) { execute(); };
    }
    actGridExportText->SetTag(0);
    actGridExportHtml->SetTag(1);
    actGridExportExcel->SetTag(2);
    for (const TViewInfo& view : Views) {
        auto* action = NewNamed<TAction>(this, view.ActionName);
        action->SetActionList(aclBar);
        action->SetCategory("View");
        action->SetCaption(view.ActionCaption);
        action->SetHint(view.Hint);
        // The position in Views gives the image: Workgroup at 0 takes aiWorkgroup, Roster at 1 the
        // one after it. The small images have to follow the order of Views.
        action->SetImageIndex(aiWorkgroup + static_cast<int>(&view - Views.data()));
        action->OnExecute = [this, &view](TObject*) { ShowView(view); };
    }
    aclBar->OnUpdate = [this](TBasicAction* action, bool& handled) { UpdateActions(action, handled); };
}

// Each state is computed anew from DMain and the focused control; nothing is remembered. Actions
// that no branch names, such as New, Open, Restore and those of Help, stay enabled. DummyAction
// and actions that are not custom ones are left unhandled.
void TMMain::UpdateActions(TBasicAction* action, bool& handled) {
    auto* custom = dynamic_cast<TCustomAction*>(action);
    if (!custom || custom == DummyAction) return;
    const bool open = DMain && DMain->GetActive();
    bool enabled = true;
    if (custom == actFileClose || custom == actFilePreferences || custom == actFileImportExport ||
        custom == actFileBackup || custom->GetCategory() == "View")
        enabled = open;
    else if (custom == actFileSave)
        enabled = open && DMain->Hdbc->GetInTransaction();
    else if (custom->GetCategory() == "Grid")
        enabled = ActiveControlIs("TqmDBGrid");
    else if (custom->GetCategory() == "Tree")
        enabled = ActiveControlIs("TqmDBTreeList");
    custom->SetEnabled(enabled);
    handled = true;
}

void TMMain::CreateMenus() {
    mmn = NewNamed<TMainMenu>(this, "mmn");
    mmn->SetImages(ilsSmall);
    SetMenu(mmn);
    auto item = [this](TMenuItem* parent, const char* name, TAction* action) {
        auto* menuItem = NewNamed<TMenuItem>(this, name);
        if (action)
            menuItem->SetAction(action);
        else
            menuItem->SetCaption("-");
        parent->Add(menuItem);
        return menuItem;
    };
    auto top = [this](const char* name, const char* caption, const char* hint) {
        auto* menuItem = NewNamed<TMenuItem>(this, name);
        menuItem->SetCaption(caption);
        menuItem->SetHint(hint);
        mmn->GetItems()->Add(menuItem);
        return menuItem;
    };
    mniFile = top("mniFile", "&File", "New, Open, Close, Save, Import/Export, ..");
    item(mniFile, "mniFileNew", actFileNew);
    item(mniFile, "mniFileOpen", actFileOpen);
    item(mniFile, "mniFileClose", actFileClose);
    item(mniFile, "mniFileSave", actFileSave);
    item(mniFile, "mniFileLine1", nullptr);
    mniFileRecent = NewNamed<TMenuItem>(this, "mniFileRecent");
    mniFileRecent->SetCaption("Recent..");
    mniFileRecent->SetHint("Recently opened databases..");
    mniFileRecent->SetEnabled(false);
    mniFile->Add(mniFileRecent);
    item(mniFile, "mniFileLine2", nullptr);
    item(mniFile, "mniFilePreferences", actFilePreferences);
    item(mniFile, "mniFileLine3", nullptr);
    item(mniFile, "mniFileImportExport", actFileImportExport);
    auto* backupRestore = NewNamed<TMenuItem>(this, "mniFileBackupRestore");
    backupRestore->SetCaption("&Backup/Restore");
    mniFile->Add(backupRestore);
    item(backupRestore, "mniFileBackup", actFileBackup);
    item(backupRestore, "mniFileRestore", actFileRestore);
    item(mniFile, "mniFileLine4", nullptr);
    item(mniFile, "mniFileExit", actFileExit);

    mniView = top("mniView", "&View", "");
    // The names follow the actions: actViewRoster gives mniViewRoster. An action that
    // FindComponent missed would be null and turn into a separator, so CreateActions has to run
    // before this.
    for (const TViewInfo& view : Views)
        item(mniView, (std::string("mni") + (view.ActionName + 3)).c_str(),
             static_cast<TAction*>(FindComponent(view.ActionName)));
    mniReports = top("mniReports", "&Reports", "");
    mniHelp = top("mniHelp", "&Help", "");
    item(mniHelp, "mniHelpContents", actHelpContents);
    item(mniHelp, "mniHelpIndex", actHelpIndex);
    item(mniHelp, "mniHelpLine1", nullptr);
    item(mniHelp, "mniHelpAbout", actHelpAbout);
}

void TMMain::CreateToolBars() {
    // The platform has no control bar: a panel holds the tool bars, and a frame's own tool bar joins them.
    cbr = PlaceControl<TPanel>(this, this, "cbr", alTop);
    cbr->SetCaption("");
    cbr->SetBevelOuter(bvNone);
    cbr->SetHeight(26);
    tlbFile = CreateActionToolBar(this, cbr, "tlbFile", 0, ilsSmall,
                                  {actFileExit, nullptr, actFileNew, actFileOpen, actFileClose, actFileSave,
                                   nullptr, actFileImportExport, nullptr, actFileBackup, actFileRestore});
    std::vector<TBasicAction*> viewActions;
    for (const TViewInfo& view : Views)
        viewActions.push_back(static_cast<TBasicAction*>(FindComponent(view.ActionName)));
    // Placed one pixel right of tlbFile, so that bar has to be made first; ShowFrame puts a
    // frame's bar after this one in the same way.
    tlbView = CreateActionToolBar(this, cbr, "tlbView", tlbFile->GetWidth() + 1, ilsSmall, viewActions);
}

void TMMain::CreateViews() {
    sbr = PlaceControl<TqmSideBar>(this, pnlMain, "sbr", alLeft);
    sbr->SetWidth(110);
    sbr->SetLargeImages(ilsLarge);
    sbr->SetSmallImages(ilsSmall);
    sbr->SetCanSelected(true);
    sbr->SetShowHint(true);
    TqmSideGroup* group = sbr->GetGroups()->Add();
    group->SetCaption("Tavrolink");
    group->SetIconType(qmsgLargeIcon);
    for (const TViewInfo& view : Views) {
        TqmSideBarItem* item = group->GetItems()->Add();
        item->SetCaption(view.ItemCaption);
        item->SetHint(view.Hint);
        item->SetLargeImage(view.LargeImage);
        // The action name is the link between item and view: SideBarSelected runs it,
        // SelectSideBarItem searches for it.
        item->SetCustomData(view.ActionName);
    }
    sbr->OnChangeSelectedItem = [this](TObject* sender) { SideBarSelected(sender); };
    spl = PlaceControl<TSplitter>(this, pnlMain, "spl", alLeft);
    // Both are aligned left, where the position decides the order; this puts the splitter on the
    // right of the side bar.
    spl->SetLeft(sbr->GetWidth());
    spl->SetWidth(4);
    pnlClient = PlaceControl<TPanel>(this, pnlMain, "pnlClient", alClient);
    pnlClient->SetCaption("");
    pnlClient->SetBevelOuter(bvNone);
    sttCaption = PlaceControl<TStaticText>(this, pnlClient, "sttCaption", alTop);
    sttCaption->SetAutoSize(false);
    sttCaption->SetHeight(24);
    sttCaption->SetAlignment(taCenter);
    sttCaption->SetColor(clGray);
    sttCaption->GetFont()->SetColor(clWhite);
    sttCaption->GetFont()->SetStyle({fsBold});
    sttCaption->GetFont()->SetSize(12);
    sttCaption->SetCaption("");
}

// Runs from EPM's after-loading event. The items belong to the menu, not to the window, and each
// call appends, so a second loading would add them again.
void TMMain::LoadPluginActions() {
    for (int i = 0; i < EPM->GetPluginCount(); ++i) {
        TEPlugin* plugin = EPM->GetPlugin(i);
        for (int command = 0; command < plugin->GetCommandCount(); ++command) {
            TEPluginAction* action = plugin->GetCommand(command);
            auto* menuItem = new TMenuItem(mmn);
            menuItem->SetAction(action);
            menuItem->SetCaption(action->GetCaption());
            menuItem->SetImageIndex(aiReport);
            mniReports->Add(menuItem);
        }
    }
}

void TMMain::DoShow() {
    TForm::DoShow();
    if (shownOnce_) return;
    // Set before FirstShow, which pumps messages: a second show during it, or after a failure,
    // must not start it again.
    shownOnce_ = true;
    try {
        FirstShow();
    } catch (...) {
        // FirstShow may have failed before it hid the splash, which has to go before the error
        // box. The exception ends here and does not reach the code that shows the window.
        HideSplash();
        Application->HandleException(this);
    }
}

void TMMain::FirstShow() {
    Application->ProcessMessages();
    EPM->RosterId = -1;
    // The splash goes before any box of the start-up open (upgrade notice, refusal, error).
    HideSplash();
    for (const std::string& error : PluginErrors)
        MessageDlg(error, mtWarning, TMsgDlgButtons{mbOK}, 0);
    // A file from the command line wins over the first recent one, which is opened only if no
    // database is active yet.
    if (!CommandLineFile.empty())
        OpenDatabase(CommandLineFile);
    else if (MRU->GetStrings()->GetCount() > 0 && !DMain->GetActive())
        OpenDatabase(MRU->GetStrings()->GetStrings(0));
}

// There are three cases: the class already shown returns at once, an empty name removes the frame,
// and another name builds a new frame and then swaps it in.
void TMMain::ShowFrame(const std::string& frameClassName, const std::string& caption) {
    if (frame_ && !frameClassName.empty() && frameClassName_ == frameClassName) return;
    std::unique_ptr<TComponent, TObjectFree> made;
    TWinControl* frame = nullptr;
    if (!frameClassName.empty()) {
        // The new frame is built whole before the old one goes: a failure keeps the old frame.
        const TComponentClass frameClass = GetComponentClass(frameClassName);
        // The new frame belongs to made until the swap, so an exception on the way frees it.
        made.reset(frameClass ? frameClass.Create(this) : new TFrame(this));
        frame = dynamic_cast<TWinControl*>(made.get());
        if (!frame) throw Exception(Format("%s is not a frame.", {frameClassName}));
        frame->SetVisible(false);
        frame->SetParent(pnlClient);
        frame->SetAlign(alClient);
        // The tool bar moves to cbr but stays owned by the frame, so freeing the frame takes it
        // along.
        if (auto* toolBar = dynamic_cast<TControl*>(frame->FindComponent("tlb"))) {
            // Placed beside the window's own bars; an aligned bar would cover them.
            toolBar->SetAlign(alNone);
            toolBar->SetParent(cbr);
            toolBar->SetBounds(tlbView->GetLeft() + tlbView->GetWidth() + 1, 0, toolBar->GetWidth(),
                               toolBar->GetHeight());
            toolBar->SetVisible(true);
        }
        frame->SendToBack();
        frame->SetVisible(true);
    }
    TWinControl* old = frame_;
    // From here frame_ holds the new frame; without the release, made would free it at the end.
    // The members are set before the old frame goes, so whatever runs during its destruction sees
    // the new state.
    made.release();
    frame_ = frame;
    frameClassName_ = frame_ ? frameClassName : std::string();
    sttCaption->SetCaption(frame_ ? caption : std::string());
    if (old) old->Free();
    if (frame_ && frame_->CanFocus()) frame_->SetFocus();
}

void TMMain::ImportExport() {
    // The view is built again after an import, so a pending edit of it is posted first.
    if (!PostFrameEdit()) return;
    // A frame reads its rows and lists when it is made: one made again shows what was imported.
    if (!ShowImportExport(DMain->Hdbc) || !frame_) return;
    // The old frame goes first: the new one takes its name.
    const std::string frameClassName = frameClassName_;
    const std::string caption = sttCaption->GetCaption();
    // Without this call ShowFrame would find the same class shown and keep the old frame.
    ShowFrame("", "");
    ShowFrame(frameClassName, caption);
}

// Does not return null: an unknown name gives DummyAction, so callers can execute the result
// without a check.
TBasicAction* TMMain::FindAction(const std::string& name) {
    if (auto* action = dynamic_cast<TBasicAction*>(FindComponent(name))) return action;
    return DummyAction;
}

// Clears the selection when no item carries the name, as with the empty name ShowView passes if no
// view is shown. If the assignment fires SideBarSelected, ShowView runs again for the view already
// shown, and ShowFrame returns at once.
void TMMain::SelectSideBarItem(const std::string& actionName) {
    TqmSideGroup* group = sbr->GetGroups()->GetItem(0);
    for (int i = 0; i < group->ItemCount(); ++i) {
        TqmSideBarItem* item = group->GetItems()->GetItem(i);
        if (item->GetCustomData() == actionName) {
            sbr->SetSelectedItem(item);
            return;
        }
    }
    sbr->SetSelectedItem(nullptr);
}

void TMMain::SideBarSelected(TObject* sender) {
    if (TqmSideBarItem* item = sbr->GetSelectedItem()) FindAction(item->GetCustomData())->Execute();
}

void TMMain::ShowView(const TViewInfo& view) {
    const TViewInfo* shown = ViewOfFrameClass(frameClassName_);
    const std::string shownAction = shown ? shown->ActionName : "";
    // The side bar may already show the new item: put it back when the view does not change.
    if (&view != shown && !PostFrameEdit()) {
        SelectSideBarItem(shownAction);
        return;
    }
    try {
        // If building fails, ShowFrame has kept the old frame, so the side bar goes back to it
        // before the error travels on.
        ShowFrame(view.FrameClassName, view.ViewCaption);
    } catch (...) {
        SelectSideBarItem(shownAction);
        throw;
    }
    // Needed when the view came from the menu or the tool bar, where the side bar has not moved
    // yet.
    SelectSideBarItem(view.ActionName);
}

void TMMain::UpdateCaption() {
    // With the title Demo and /data/a.db open, the caption reads Demo [/data/a.db].
    if (DMain && DMain->GetActive())
        SetCaption(Format("%s [%s]", {Application->GetTitle(), DMain->GetDatabaseName()}));
    else
        SetCaption(Application->GetTitle());
}

void TMMain::DatabaseConnected(TObject* sender) {
    UpdateCaption();
    pnlMain->SetVisible(true);
    // Empties the window first, so that the early return in ShowFrame cannot keep a frame built on
    // an earlier connection.
    ShowFrame("", "");
    FindAction("actViewRoster")->Execute();
    EPM->Hdbc = DMain->Hdbc;
    // Comes last: if the view raises, the file is not added to the recent list.
    MRU->Add(DMain->GetDatabaseName(), 0);
}

void TMMain::DatabaseDisconnected(TObject* sender) {
    UpdateCaption();
    pnlMain->SetVisible(false);
    EPM->Hdbc = nullptr;
    // The frame's queries would stay on a closed connection.
    ShowFrame("", "");
    sbr->SetSelectedItem(nullptr);
}

// Compares the exact class name, so a derived grid or tree does not count. False when no control
// has the focus.
bool TMMain::ActiveControlIs(const std::string& className) const {
    TWinControl* control = Screen->GetActiveControl();
    return control && control->ClassName() == className;
}

void TMMain::CalcDisplayField(TDataSet* dataSet) {
    const std::string name = dataSet->FieldByName("Name")->GetAsString();
    // The trim only decides: a name of two spaces gives (none), while a name with spaces round it
    // is shown as stored.
    dataSet->FieldByName("Display")->SetAsString(Trim(name).empty() ? "(none)" : name);
}

// False means the frame refused to post and the caller has to stop. No frame, or one that does not
// implement IFramePendingEdit, counts as posted.
bool TMMain::PostFrameEdit() {
    if (auto* pending = dynamic_cast<IFramePendingEdit*>(frame_)) return pending->PostPendingEdit();
    return true;
}

void TMMain::OpenDatabase(const std::string& fileName) {
    if (!PostFrameEdit()) return;
    // The open database is closed under its own name before the name changes; if the close raises,
    // the name stays.
    DMain->SetActive(false);
    // Made absolute, so the caption and the recent list do not depend on the working folder. An
    // empty name is passed on as it is.
    DMain->SetDatabaseName(fileName.empty() ? fileName : ExpandFileName(fileName));
    try {
        DMain->SetActive(true);
    } catch (...) {
        // DropFailedOpen swallows the exceptions of the close, so the one rethrown is that of the
        // open.
        DropFailedOpen();
        throw;
    }
}

void TMMain::DropFailedOpen() {
    // A failed upgrade step leaves the connection open at the version before it; the step itself was
    // rolled back, so nothing is lost by closing.
    try {
        DMain->CloseDatabase();
    } catch (const Exception&) {
        // The plain close failed, so the connection is cut directly. Both failures are dropped,
        // because the caller still has the open's error to report.
        try {
            DMain->Hdbc->Disconnect();
        } catch (const Exception&) {}
    }
}

void TMMain::NewDatabase() {
    StartInDocuments(svd);
    if (!svd->Execute()) return;
    const std::string fileName = ExpandFileName(svd->GetFileName());
    // Closed only after the dialog, so cancelling leaves the current database open.
    CloseDatabase();
    // Still active means the frame refused the post in CloseDatabase, so nothing is created.
    if (DMain->GetActive()) return;
    CreateNewDatabase(fileName);
    OpenDatabase(fileName);
}

void TMMain::OpenDialogDatabase() {
    if (!opd->Execute()) return;
    OpenDatabase(opd->GetFileName());
}

void TMMain::CloseDatabase() {
    if (!PostFrameEdit()) return;
    DMain->SetActive(false);
}

void TMMain::ExitApplication() {
    if (!PostFrameEdit()) return;
    // UpdateActions computes the enabled state, and the post above may just have begun a
    // transaction, so the state is refreshed before it is read.
    actFileSave->Update();
    if (actFileSave->GetEnabled()) actFileSave->Execute();
    Close();
}

void TMMain::FormCloseQuery(TObject* sender, bool& canClose) {
    // A commit that fails keeps the window open with the database, and the error is shown.
    canClose = false;
    if (!PostFrameEdit()) return;
    DMain->SetActive(false);
    canClose = true;
}

void TMMain::ExportFocused(int kind, bool tree) {
    // Both arrays are indexed by kind, so it has to be 0, 1 or 2; the tree action passes 0.
    static const char* const extensions[] = {"txt", "htm", "xls"};
    static const char* const filters[] = {"Text Files (*.txt)|*.txt", "HTML Files (*.htm)|*.htm",
                                          "Excel Files (*.xls)|*.xls"};
    // The exact class check is what makes the casts below hold; without the right control focused
    // nothing happens.
    if (!ActiveControlIs(tree ? "TqmDBTreeList" : "TqmDBGrid")) return;
    // Taken before the save dialog opens, since the dialog moves the focus.
    TWinControl* control = Screen->GetActiveControl();
    svdExport->SetDefaultExt(extensions[kind]);
    svdExport->SetFilter(filters[kind]);
    // The previous export's name is offered again, with the extension of the format chosen now.
    if (!svdExport->GetFileName().empty())
        svdExport->SetFileName(ChangeFileExt(svdExport->GetFileName(), std::string(".") + extensions[kind]));
    // Has an effect only before the first export: a name left from an earlier one, such as
    // list.txt turned into list.xls for kind 2, keeps its own folder.
    StartInDocuments(svdExport);
    if (!svdExport->Execute()) return;
    const std::string fileName = svdExport->GetFileName();
    if (tree) {
        static_cast<TqmDBTreeList*>(control)->SaveAllToTextFile(fileName);
        return;
    }
    auto* grid = static_cast<TqmDBGrid*>(control);
    if (kind == 0) {
        ExportGridToText(grid, fileName, true, ";", "", "");
    } else if (kind == 1) {
        ExportGridToHTML(grid, fileName, true);
    } else if (const int replaced = ExportGridToExcel(grid, fileName, true); replaced > 0) {
        MessageDlg(
            Format("Characters that an Excel worksheet cannot hold were written as \"?\": %d.", {replaced}),
            mtInformation, TMsgDlgButtons{mbOK}, 0);
    }
}

void TMMain::ShowViewHelp() {
    // No frame, or one that belongs to no view, leads to the help contents.
    if (const TViewInfo* view = ViewOfFrameClass(frameClassName_))
        ShowHelpTopic(view->HelpTopic);
    else
        ShowHelpContents();
}
