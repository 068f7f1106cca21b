// Forms, frames and data modules, and the three objects of the running program: Application
// (the message loop, exceptions, hints, help), Screen (forms, focus, cursors, the work area)
// and Mouse (Controls.h). Modal points (message dialogs, popup menus, file dialogs, ShowModal)
// answer from a responder when a test has set one.
#pragma once

#include "platform/forms/Controls.h"

#include <functional>
#include <string>
#include <vector>

class TCanvas;
class TBasicAction;
class TMainMenu;

enum TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
enum TBorderIcon { biSystemMenu, biMinimize, biMaximize, biHelp };
using TBorderIcons = TSet<TBorderIcon>;
enum TPosition {
    poDesigned,
    poDefault,
    poDefaultPosOnly,
    poDefaultSizeOnly,
    poScreenCenter,
    poDesktopCenter,
    poMainFormCenter,
    poOwnerFormCenter
};
enum TWindowState { wsNormal, wsMinimized, wsMaximized };
enum TFormStyle { fsNormal, fsMDIChild, fsMDIForm, fsStayOnTop };
enum TCloseAction { caNone, caHide, caFree, caMinimize };
const TEnumInfo& EnumInfoOf(TFormBorderStyle);
const TEnumInfo& EnumInfoOf(TBorderIcon);
const TEnumInfo& EnumInfoOf(TPosition);
const TEnumInfo& EnumInfoOf(TWindowState);
const TEnumInfo& EnumInfoOf(TFormStyle);

using TModalResult = int;
enum : TModalResult {
    mrNone = 0,
    mrOk = 1,
    mrCancel = 2,
    mrAbort = 3,
    mrRetry = 4,
    mrIgnore = 5,
    mrYes = 6,
    mrNo = 7,
    mrAll = 8,
    mrNoToAll = 9,
    mrYesToAll = 10
};

// The key message view of shortcut events.
struct TWMKey {
    UINT Msg = 0;
    WORD CharCode = 0;
    LPARAM KeyData = 0;
    LRESULT Result = 0;
};

using TCloseEvent = std::function<void(TObject* sender, TCloseAction& action)>;
using TCloseQueryEvent = std::function<void(TObject* sender, bool& canClose)>;
using TShortCutEvent = std::function<void(TWMKey& message, bool& handled)>;
using TMessageEvent = std::function<void(TMsg& msg, bool& handled)>;
using TIdleEvent = std::function<void(TObject* sender, bool& done)>;
using TExceptionEvent = std::function<void(TObject* sender, Exception* e)>;
using TActionEvent = std::function<void(TBasicAction* action, bool& handled)>;
using THelpEvent = std::function<bool(WORD command, LONG_PTR data, bool& callHelp)>;

// What a hint about to show looks like; OnShowHint may change it.
struct THintInfo {
    TControl* HintControl = nullptr;
    TPoint HintPos; // screen position of the window's top-left corner
    int HintMaxWidth = 0;
    TColor HintColor = clInfoBk;
    TRect CursorRect; // client rectangle of the control in which the hint stays
    TPoint CursorPos; // the pointer, in the control's client coordinates
    int ReshowTimeout = 0;
    int HideTimeout = 0; // ms; 0 takes HintHidePause
    std::string HintStr;
};
using TShowHintEvent = std::function<void(std::string& hintStr, bool& canShow, THintInfo& hintInfo)>;
// A hook on the application window's messages; true when it handled the message.
using TWindowHook = std::function<bool(TMessage& message)>;

class TCustomForm : public TWinControl {
    TL_CLASS(TCustomForm, TWinControl)
    explicit TCustomForm(TComponent* owner);
    ~TCustomForm() override;

    // Runs OnCreate; Application->CreateForm calls it once the form is built.
    virtual void AfterConstruction();

    TFormBorderStyle GetBorderStyle() const { return borderStyle_; }
    void SetBorderStyle(TFormBorderStyle value);
    TBorderIcons GetBorderIcons() const { return borderIcons_; }
    void SetBorderIcons(TBorderIcons value);
    TPosition GetPosition() const { return position_; }
    void SetPosition(TPosition value) { position_ = value; }
    TWindowState GetWindowState() const { return windowState_; }
    void SetWindowState(TWindowState value);
    TFormStyle GetFormStyle() const { return formStyle_; }
    void SetFormStyle(TFormStyle value);
    bool GetKeyPreview() const { return keyPreview_; }
    void SetKeyPreview(bool value) { keyPreview_ = value; }
    TModalResult GetModalResult() const { return modalResult_; }
    void SetModalResult(TModalResult value) { modalResult_ = value; }
    TCanvas* GetCanvas() const { return canvas_.get(); }
    // The menu bar above the client area (the menu unit draws it and opens its items).
    TMainMenu* GetMenu() const { return menu_; }
    void SetMenu(TMainMenu* value);

    TWinControl* GetActiveControl() const { return activeControl_; }
    void SetActiveControl(TWinControl* control);
    // Gives control the focus when the form is active, else remembers it for activation.
    void FocusControl(TWinControl* control);
    // Called when a window of this form receives the focus: Exit and Enter along the change.
    bool SetFocusedControl(TWinControl* control);
    bool GetActive() const { return active_; }

    // The bounds the form has when neither minimised nor maximised (for placement storage).
    TRect GetNormalBounds() const;
    void SetNormalBounds(const TRect& rect);
    // Moves the form so that its whole window, the window manager's frame included, lies inside
    // the work area (its top-left corner first when it is larger).
    void MakeFullyVisible();

    void Show();
    void Hide();
    // Shows the form and runs a nested loop until ModalResult is set (or the responder answers).
    virtual TModalResult ShowModal();
    bool IsModal() const { return modal_; }
    bool IsPopup() const { return popup_; }
    // Shows the form without activating it, inside the work area at (x, y), keeping the owner's
    // caption active (calendars, drop-downs).
    void ShowPopup(int x, int y);
    void Close();
    // Frees the form once the message being handled is done.
    void Release();
    virtual bool CloseQuery();

    // Shortcut dispatch: OnShortCut, then the handlers menus and action lists registered, first
    // match wins.
    virtual bool IsShortCut(TWMKey& message);
    int AddShortCutHandler(std::function<bool(TShortCut)> handler);
    void RemoveShortCutHandler(int id);

    // Components that follow their form (a form storage) hear of its showing, of a close that
    // OnCloseQuery allowed, and of its destruction, whatever the form's own events are set to: shown
    // before OnShow, closing after OnCloseQuery, destroyed before OnDestroy.
    enum TFormMoment { fmShow, fmClose, fmDestroy };
    int AddMomentHandler(TFormMoment moment, std::function<void()> handler);
    void RemoveMomentHandler(int id);

    TNotifyEvent OnCreate;
    TNotifyEvent OnDestroy;
    TNotifyEvent OnShow;
    TNotifyEvent OnHide;
    TNotifyEvent OnActivate;
    TNotifyEvent OnDeactivate;
    TNotifyEvent OnPaint;
    TCloseEvent OnClose;
    TCloseQueryEvent OnCloseQuery;
    TShortCutEvent OnShortCut;

    void Dispatch(TMessage& message) override;
    bool IsShowing() const override;

    // The sizes the window may take (WM_GETMINMAXINFO over the screen's defaults).
    TMinMaxInfo MinMaxInfo();
    // Called by the windowing layer.
    void ControlRemoved(TWinControl* control);
    // The user moved or sized the window to rect.
    void UserResize(TRect rect);
    // Activates (or deactivates) the form; activation focuses its active control unless takeFocus
    // is false (the caller is about to focus a window of it).
    void Activate(bool active, bool takeFocus = true);

protected:
    virtual void DoCreate();
    virtual void DoDestroy();
    virtual void DoShow();
    virtual void DoHide();
    virtual void DoClose(TCloseAction& action);
    virtual void Paint();
    void CreateParams(TCreateParams& params) override;
    void CreateWindowHandle(const TCreateParams& params) override;
    void PaintWindow(HDC dc) override;
    void PaintNonClient(TCanvas& canvas, const TRect& rect) override;
    bool DialogKey(WORD key, TShiftState shift) override;
    void BeforeDestruction() override;
    // Where a window manager frames the window, it is never narrower than its title bar needs to
    // show the caption whole, also after the caption changes.
    void ConstrainedResize(int& width, int& height) override;
    void TextChanged() override;

private:
    friend class TWinControl;
    friend class TApplication;
    void PlaceOnShow();
    // Takes the menu bar's height from the menu unit and repaints the bar.
    void MenuChanged();
    // The window system's move (SC_MOVE); where it refuses, the form follows the pointer until
    // the left button goes up.
    void StartMove();

    TFormBorderStyle borderStyle_ = bsSizeable;
    TBorderIcons borderIcons_{biSystemMenu, biMinimize, biMaximize};
    TPosition position_ = poDesigned;
    TWindowState windowState_ = wsNormal;
    TWindowState restoredState_ = wsNormal; // what a minimised window comes back to
    TFormStyle formStyle_ = fsNormal;
    bool keyPreview_ = false;
    TModalResult modalResult_ = mrNone;
    std::unique_ptr<TCanvas> canvas_;
    TMainMenu* menu_ = nullptr;
    TWinControl* activeControl_ = nullptr;
    TWinControl* focusedControl_ = nullptr;
    bool active_ = false;
    bool modal_ = false;
    bool popup_ = false;
    bool shownOnce_ = false;
    int captionWidth_ = -1; // of the caption in the title font; -1 until measured
    TRect normalBounds_;
    bool moving_ = false;
    TPoint moveStart_;  // the pointer where the move began (screen)
    TPoint moveOrigin_; // the form's top-left corner then
    std::vector<std::pair<int, std::function<bool(TShortCut)>>> shortCutHandlers_;
    int nextShortCutHandler_ = 1;
    struct TMomentHandler {
        int Id;
        TFormMoment Moment;
        std::function<void()> Handler;
    };
    std::vector<TMomentHandler> momentHandlers_;
    int nextMomentHandler_ = 1;
    void TellMoment(TFormMoment moment);
};

class TForm : public TCustomForm {
    TL_CLASS(TForm, TCustomForm)
    using TCustomForm::TCustomForm;
};

// A reusable panel of controls placed on a form.
class TFrame : public TWinControl {
    TL_CLASS(TFrame, TWinControl)
    explicit TFrame(TComponent* owner);
};

// A non-visual container of components (queries, actions), created and freed with its owner.
class TDataModule : public TComponent {
    TL_CLASS(TDataModule, TComponent)
    explicit TDataModule(TComponent* owner);
    ~TDataModule() override;
    virtual void AfterConstruction();
    TNotifyEvent OnCreate;
    TNotifyEvent OnDestroy;

protected:
    void BeforeDestruction() override;
};

// The cursor behind an id: a Qt cursor shape or a picture with a hot spot.
struct TCursorObject;

class TScreen {
public:
    TScreen();
    ~TScreen();
    TScreen(const TScreen&) = delete;
    TScreen& operator=(const TScreen&) = delete;

    int GetFormCount() const { return static_cast<int>(forms_.size()); }
    TCustomForm* GetForms(int index) const { return forms_.at(static_cast<std::size_t>(index)); }
    int GetDataModuleCount() const { return static_cast<int>(dataModules_.size()); }
    TDataModule* GetDataModules(int index) const { return dataModules_.at(static_cast<std::size_t>(index)); }
    TCustomForm* GetActiveForm() const { return activeForm_; }
    TWinControl* GetActiveControl() const;

    // The cursor shown everywhere while not crDefault (crHourGlass during long work).
    TCursor GetCursor() const { return cursor_; }
    void SetCursor(TCursor value);
    // The cursor handle of an id; unknown ids give the arrow. Setting an id adopts the handle.
    HCURSOR GetCursors(TCursor id) const;
    void SetCursors(TCursor id, HCURSOR cursor);

    int GetWidth() const;
    int GetHeight() const;
    TRect GetWorkAreaRect() const;
    int GetPixelsPerInch() const { return 96; }
    std::vector<std::string> GetFonts() const;

    TNotifyEvent OnActiveFormChange;
    TNotifyEvent OnActiveControlChange;

private:
    friend class TCustomForm;
    friend class TDataModule;
    void SetActiveForm(TCustomForm* form);
    std::vector<TCustomForm*> forms_;
    std::vector<TDataModule*> dataModules_;
    TCustomForm* activeForm_ = nullptr;
    TCursor cursor_ = crDefault;
    struct Cursors;
    std::unique_ptr<Cursors> cursors_;
};

// Shows a cursor everywhere (the hourglass during long work) for the life of the object; the cursor
// shown before is back on every path out.
class TScreenCursor {
public:
    explicit TScreenCursor(bool show = true, TCursor cursor = crHourGlass);
    ~TScreenCursor();
    TScreenCursor(const TScreenCursor&) = delete;
    TScreenCursor& operator=(const TScreenCursor&) = delete;

private:
    TCursor saved_;
};

// The small window that shows a hint: a non-activating popup in the hint colour, sized to its
// text and kept on the screen.
class THintWindow : public TCustomControl {
    TL_CLASS(THintWindow, TCustomControl)
    explicit THintWindow(TComponent* owner);
    // Shows hint in rect (screen coordinates), moved inside the screen when it would leave it.
    virtual void ActivateHint(TRect rect, const std::string& hint);
    // The rectangle (at 0, 0) the hint needs, broken into lines no wider than maxWidth.
    virtual TRect CalcHintRect(int maxWidth, const std::string& hint);
    // Hides the window.
    void ReleaseHandle();
    bool IsShowing() const override;

protected:
    void CreateParams(TCreateParams& params) override;
    void Paint() override;
};

class TApplication : public TComponent {
    TL_CLASS(TApplication, TComponent)
    explicit TApplication(TComponent* owner);
    ~TApplication() override;

    void Initialize();
    // Creates a form (or data module) owned by the application; the first form becomes MainForm.
    template <typename T> void CreateForm(T*& reference) {
        reference = new T(this);
        if (auto* form = dynamic_cast<TCustomForm*>(reference); form && !mainForm_) mainForm_ = form;
        reference->AfterConstruction();
    }
    // Shows the main form and runs the message loop until Terminate or the main form closes.
    void Run();
    // Dispatches every waiting message, then returns.
    void ProcessMessages();
    // Dispatches one message, or idles (OnIdle) and waits for one.
    void HandleMessage();
    void Terminate();
    bool GetTerminated() const { return terminated_; }

    // Exceptions that reach the loop: OnException, else ShowException (EAbort is silent).
    void HandleException(TObject* sender);
    void ShowException(Exception* e);

    const std::string& GetTitle() const { return title_; }
    void SetTitle(const std::string& value) { title_ = value; }
    const std::string& GetHelpFile() const { return helpFile_; }
    void SetHelpFile(const std::string& value) { helpFile_ = value; }
    std::string GetExeName() const;
    TCustomForm* GetMainForm() const { return mainForm_; }
    void SetMainForm(TCustomForm* form) { mainForm_ = form; }
    HWND GetHandle() const { return handle_; }
    bool GetActive() const { return active_; }

    // Hints: the current hint text (OnHint fires on change) and the hint window's settings.
    const std::string& GetHint() const { return hint_; }
    void SetHint(const std::string& value);
    bool GetShowHint() const { return showHint_; }
    void SetShowHint(bool value) { showHint_ = value; }
    TColor GetHintColor() const { return hintColor_; }
    void SetHintColor(TColor value) { hintColor_ = value; }
    int GetHintPause() const { return hintPause_; }
    void SetHintPause(int value) { hintPause_ = value; }
    int GetHintShortPause() const { return hintShortPause_; }
    void SetHintShortPause(int value) { hintShortPause_ = value; }
    int GetHintHidePause() const { return hintHidePause_; }
    void SetHintHidePause(int value) { hintHidePause_ = value; }
    // Hides the hint window and starts the pause anew.
    void CancelHint();
    // The application's hint window (nullptr until a hint was shown).
    THintWindow* GetHintWindow() const { return hintWindow_; }
    TControl* GetHintControl() const { return hintControl_; }
    // Called by the windowing layer when the pointer moves onto another control.
    void HintMouseMessage(TControl* control);

    void Minimize();
    void Restore();

    // Help: topic pages (HTML) from the help folder beside HelpFile, shown in the help viewer.
    bool HelpContext(int context);
    bool HelpJump(const std::string& topic);
    // The folder of topic pages: HelpFile without its extension, beside the program when relative
    // ("" without a HelpFile).
    std::string GetHelpFolder() const;
    // The page the help viewer shows ("" when it has not been opened).
    std::string GetHelpViewerPage() const;
    void CloseHelpViewer();

    // The key shortcut path of the loop: OnShortCut, then the main form.
    bool IsShortCut(TWMKey& message);
    // Runs one message through the loop's filters and dispatches it.
    void ProcessMessage(TMsg& msg);

    TMessageEvent OnMessage;
    TIdleEvent OnIdle;
    TExceptionEvent OnException;
    TNotifyEvent OnHint;
    TNotifyEvent OnActivate;
    TNotifyEvent OnDeactivate;
    TNotifyEvent OnMinimize;
    TNotifyEvent OnRestore;
    TShortCutEvent OnShortCut;
    TActionEvent OnActionExecute;
    TActionEvent OnActionUpdate;
    THelpEvent OnHelp;
    TShowHintEvent OnShowHint;

    // Hooks on the application window, newest first; answers an id for UnhookMainWindow.
    int HookMainWindow(TWindowHook hook);
    void UnhookMainWindow(int id);

    // Called by the windowing layer when a form of the program is activated or none is.
    void SetActive(bool active);

private:
    friend class TCustomForm;
    // A modal window shows or goes: the help viewer becomes a window of the modal window showing now.
    void HelpViewerFollowsModality();
    bool IsKeyMsg(TMsg& msg);
    // CM_DIALOGCHAR to the form for a character that may be a caption's accelerator.
    bool IsDialogChar(TMsg& msg);
    void Idle();
    void WndProc(TMessage& message);

    HWND handle_ = nullptr;
    std::string title_;
    std::string helpFile_;
    std::string hint_;
    TCustomForm* mainForm_ = nullptr;
    bool terminated_ = false;
    bool active_ = false;
    bool showHint_ = true;
    TColor hintColor_ = clInfoBk;
    int hintPause_ = 500;
    int hintShortPause_ = 50;
    int hintHidePause_ = 2500;
    struct HelpViewer;
    std::unique_ptr<HelpViewer> helpViewer_;
    THintWindow* hintWindow_ = nullptr;
    std::vector<std::pair<int, TWindowHook>> windowHooks_;
    int nextWindowHook_ = 1;
    TControl* hintControl_ = nullptr;
    void ShowHintNow();
    void HideHintNow();
};

extern TApplication* Application;
extern TScreen* Screen;

// ---------------------------------------------------------------------------------------------
// Modal points

enum TModalKind { mkMessageDialog, mkPopupMenu, mkFileDialog, mkShowModal };

// What a modal point asks. Message dialogs fill Caption, Text, DialogType, Buttons and
// HelpContext (the dialog unit's values); a popup menu sets Menu, PopupComponent and Position;
// a file dialog sets Subject, Caption, FileName, Filter and InitialDir and takes the answer's
// FileNames; a form shown modally is Subject.
struct TModalRequest {
    TModalKind Kind = mkMessageDialog;
    std::string Caption;
    std::string Text;
    int DialogType = 0;
    int Buttons = 0;
    int HelpContext = 0;
    TObject* Subject = nullptr;
    TPopupMenu* Menu = nullptr;
    TControl* PopupComponent = nullptr;
    TPoint Position;
    std::string FileName;
    std::string Filter;
    std::string InitialDir;
    // The names a file dialog offers besides its folder's (a combo box's history).
    std::vector<std::string> History;
    std::vector<std::string> FileNames;
};
// Answers a modal point: the button's modal result, the chosen menu item's index (-1: none),
// mrOk with FileNames filled or mrCancel for a file dialog, the form's modal result.
using TModalResponder = std::function<int(TModalRequest& request)>;

void SetModalResponder(TModalResponder responder);
bool HasModalResponder();
// Asks the responder (there must be one).
int AskModalResponder(TModalRequest& request);

// Installs a responder for a scope (a test), then restores the previous one.
class TModalResponderScope {
public:
    explicit TModalResponderScope(TModalResponder responder);
    ~TModalResponderScope();
    TModalResponderScope(const TModalResponderScope&) = delete;
    TModalResponderScope& operator=(const TModalResponderScope&) = delete;

private:
    TModalResponder previous_;
};

// The automatic popup of a control's menu (WM_CONTEXTMENU after a right click): the handler the
// menu unit installed (which honours the menu's AutoPopup and asks the responder itself), else
// the responder when one is set.
void PopupMenuAt(TPopupMenu* menu, TControl* popupComponent, const TPoint& screen);
void SetPopupMenuHandler(std::function<void(TPopupMenu*, TControl*, const TPoint&)> handler);
// The shortcut test of a control's popup menu, installed by the menu unit.
void SetPopupMenuShortCutHandler(std::function<bool(TPopupMenu*, TShortCut)> handler);
// Shortcut handlers of components that are no form (action lists): one owned by a control
// works on the control's parent form, after the form's own handlers; one owned by a data module
// works on every form, after the forms and the application. Answers an id for removal.
int AddComponentShortCutHandler(TComponent* owner, std::function<bool(TShortCut)> handler);
void RemoveComponentShortCutHandler(int id);
// A form's menu bar as the menu unit serves it: its height (0: no bar), its drawing on the
// bar's canvas, a press at a point of the bar, and an Alt+letter (true when it opened an item).
struct TMenuBarHandler {
    std::function<int(TMainMenu*)> Height;
    std::function<void(TMainMenu*, TCanvas&, const TRect&)> Paint;
    std::function<void(TMainMenu*, TCustomForm*, const TPoint&)> Press;
    std::function<bool(TMainMenu*, TCustomForm*, char)> Accelerator;
};
void SetMenuBarHandler(TMenuBarHandler handler);
// The update of the program's actions at idle, installed by the action unit: the loop runs it
// after OnIdle when OnIdle leaves Done set, whatever OnIdle a program assigns.
void SetActionIdleHandler(std::function<void()> handler);
