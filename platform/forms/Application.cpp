// Application: the message loop is the layer's own (PeekMessage/DispatchMessage), with the class
// library's key path in front of dispatching: shortcuts first (popup menus, the form, the
// application), then dialog keys (Tab, arrows, Enter, Esc) for controls that do not ask for them.
// Hints, help, and the modal points and handlers the menus and dialogs register live here too.
#include "platform/forms/CommandLine.h"
#include "platform/forms/ControlsPrivate.h"
#include "platform/forms/Forms.h"
#include "platform/forms/FormsPrivate.h"
#include "platform/forms/MessageLog.h"
#include "platform/forms/WindowSystem.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/GraphicsObjects.h"
#include "platform/graphics/QtSupport.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Strings.h"

#include <QApplication>
#include <QCursor>
#include <QFontDatabase>
#include <QMessageBox>
#include <QPixmap>
#include <QScreen>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>

namespace {

// Function-local, so it is built on first use and can be set from another static object's
// constructor whatever the order of initialisation. Empty means that no responder is set.
TModalResponder& responder() {
    static TModalResponder instance;
    return instance;
}

std::function<void(TPopupMenu*, TControl*, const TPoint&)>& popupHandler() {
    static std::function<void(TPopupMenu*, TControl*, const TPoint&)> instance;
    return instance;
}

std::function<bool(TPopupMenu*, TShortCut)>& popupShortCutHandler() {
    static std::function<bool(TPopupMenu*, TShortCut)> instance;
    return instance;
}

std::function<void()>& actionIdleHandler() {
    static std::function<void()> instance;
    return instance;
}

// Each form leaves the list before it is freed, so its destructor never meets itself there, and a
// form released by that destructor is picked up by the same loop. The last one released goes
// first.
void FreeReleasedForms() {
    auto& released = FormsState::releasedForms();
    while (!released.empty()) {
        TCustomForm* form = released.back();
        released.pop_back();
        form->Free();
    }
}

struct ComponentShortCutHandler {
    int id;
    TComponent* owner;
    std::function<bool(TShortCut)> handler;
};
// Never destroyed, as the released forms below: components freed by static objects at the program's
// end still remove themselves.
std::vector<ComponentShortCutHandler>& componentShortCutHandlers() {
    static auto& instance = *new std::vector<ComponentShortCutHandler>;
    return instance;
}

// Both timers run on the application's own window handle; WndProc tells them apart by WParam.
enum : UINT_PTR { hintShowTimer = 1, hintHideTimer = 2 };

} // namespace

namespace FormsState {

TMenuBarHandler& menuBarHandler() {
    static TMenuBarHandler instance;
    return instance;
}

// Runs the component handlers whose owner passes the test, in registration order.
bool ComponentShortCut(TShortCut shortCut, const std::function<bool(TComponent*)>& applies) {
    // A handler may add or remove handlers while it runs, so the loop walks a copy. Ones added
    // meanwhile wait for the next key.
    for (const auto& entry : std::vector(componentShortCutHandlers())) {
        const auto& live = componentShortCutHandlers();
        // The copy may still hold an entry that an earlier handler removed, and its owner may be
        // gone, so the id is looked up in the live list before the owner or the handler is
        // touched.
        const bool registered =
            std::any_of(live.begin(), live.end(), [&](const auto& e) { return e.id == entry.id; });
        if (registered && applies(entry.owner) && entry.handler(shortCut)) return true;
    }
    return false;
}

// Forms freed by Release, once the message that asked is done.
std::vector<TCustomForm*>& releasedForms() {
    static auto& instance = *new std::vector<TCustomForm*>;
    return instance;
}

} // namespace FormsState

TApplication* Application = new TApplication(nullptr);
TScreen* Screen = new TScreen;

// ---------------------------------------------------------------------------------------------
// TApplication

struct TApplication::HelpViewer {
    // The window deletes itself when the user closes it; the QPointers then turn null, which is
    // how the other methods know that no viewer is open.
    QPointer<QWidget> window;
    QPointer<QTextBrowser> browser;
    std::string page;
};

TApplication::TApplication(TComponent* owner) : TComponent(owner) {
    handle_ = AllocateHWnd([this](TMessage& message) { WndProc(message); });
}

TApplication::~TApplication() {
    CloseHelpViewer();
    DeallocateHWnd(handle_);
}

void SetProgramArguments(int& argc, char** argv) {
    // The address of the caller's own argc is handed on, not a copy; Qt needs argc and argv to
    // stay valid for as long as its application object lives.
    QtSupport::SetArguments(&argc, argv);
}

void TApplication::Initialize() {
    QtSupport::EnsureApplication();
}

int TApplication::HookMainWindow(TWindowHook hook) {
    const int id = nextWindowHook_++;
    // New hooks go in front, so the one installed last sees a message first and can keep it from
    // the older ones. The id returned is what UnhookMainWindow takes.
    windowHooks_.insert(windowHooks_.begin(), {id, std::move(hook)});
    return id;
}

void TApplication::UnhookMainWindow(int id) {
    std::erase_if(windowHooks_, [id](const auto& entry) { return entry.first == id; });
}

// Runs the hooks first; one that returns true ends the handling, and whatever it put in Result
// stands. Otherwise the system commands, activation and the two hint timers are handled here.
void TApplication::WndProc(TMessage& message) {
    message.Result = 0;
    // Iterates over a copy, since a hook may hook or unhook while it runs. A hook removed during
    // the pass still gets this message.
    for (auto& [id, hook] : std::vector(windowHooks_))
        if (hook(message)) return;
    // The low four bits of a WM_SYSCOMMAND parameter are used by the system and must be masked
    // off: 0xF022 & 0xFFF0 gives 0xF020, which is SC_MINIMIZE.
    if (message.Msg == WM_SYSCOMMAND && (message.WParam & 0xFFF0) == SC_MINIMIZE) Minimize();
    if (message.Msg == WM_SYSCOMMAND && (message.WParam & 0xFFF0) == SC_RESTORE) Restore();
    if (message.Msg == WM_CLOSE && mainForm_) mainForm_->Close();
    if (message.Msg == WM_ACTIVATEAPP) SetActive(message.WParam != 0);
    if (message.Msg == WM_TIMER && message.WParam == hintShowTimer) {
        // Window timers repeat until killed; without this the hint would be shown again at every
        // interval.
        KillTimer(handle_, hintShowTimer);
        ShowHintNow();
    }
    if (message.Msg == WM_TIMER && message.WParam == hintHideTimer) HideHintNow();
}

std::string TApplication::GetExeName() const {
    std::error_code error;
    // Linux keeps a link to the running program's file here. When it cannot be read the name is
    // empty, and HelpFolder then leaves a relative help path as it is.
    const auto path = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : path.string();
}

void TApplication::Run() {
    QtSupport::EnsureApplication();
    if (mainForm_ && !mainForm_->GetVisible()) mainForm_->Show();
    while (!terminated_)
        HandleMessage();
}

// The path of every message taken by HandleMessage and ProcessMessages: OnMessage may claim it,
// then IsKeyMsg may use it up as a shortcut or dialog key, and only what is left is dispatched. An
// exception ends this message, not the loop.
void TApplication::ProcessMessage(TMsg& msg) {
    if (msg.message == WM_QUIT) {
        terminated_ = true;
        return;
    }
    // Keys and mouse buttons put a showing hint away.
    const bool button = msg.message >= WM_LBUTTONDOWN && msg.message <= WM_MOUSELAST;
    const bool key = msg.message >= WM_KEYFIRST && msg.message <= WM_KEYLAST;
    // WM_MOUSEMOVE lies just below WM_LBUTTONDOWN, so moving the pointer does not count as a
    // button here and leaves the hint showing.
    if ((button || key) && hintWindow_ && hintWindow_->IsShowing()) CancelHint();
    try {
        bool handled = false;
        if (OnMessage) OnMessage(msg, handled);
        if (!handled && !IsKeyMsg(msg)) DispatchMessage(msg);
    } catch (...) {
        HandleException(this);
    }
    // By now the dispatch has returned, so a form that called Release in its own handler is no
    // longer running code for this message.
    FreeReleasedForms();
}

// Empties the queue without waiting, for code that is busy for long. After WM_QUIT it stops, and
// terminated_ is already set, so Run ends once control gets back to it.
void TApplication::ProcessMessages() {
    TMsg msg;
    while (PeekMessage(msg, nullptr, 0, 0, PM_REMOVE)) {
        ProcessMessage(msg);
        if (msg.message == WM_QUIT) break;
    }
    FreeReleasedForms();
}

void TApplication::HandleMessage() {
    TMsg msg;
    if (PeekMessage(msg, nullptr, 0, 0, PM_REMOVE))
        ProcessMessage(msg);
    else
        Idle();
}

// Runs when the queue is empty. OnIdle clears done to be called again at once, which also puts off
// the action handler; otherwise the call sleeps until a message comes.
void TApplication::Idle() {
    bool done = true;
    try {
        if (OnIdle) OnIdle(this, done);
        if (done && actionIdleHandler()) actionIdleHandler()();
    } catch (...) {
        HandleException(this);
    }
    // An idle handler may have called Terminate, and waiting then could hold up the end of Run.
    if (done && !terminated_) WaitMessage();
}

void TApplication::Terminate() {
    // The flag ends Run's loop at its next test; the posted WM_QUIT wakes a waiting loop and
    // reaches loops that watch for the message.
    terminated_ = true;
    PostQuitMessage(0);
}

bool TApplication::IsShortCut(TWMKey& message) {
    bool handled = false;
    // The event comes before the main form and is asked even when there is no main form or a modal
    // window blocks it.
    if (OnShortCut) OnShortCut(message, handled);
    if (handled) return true;
    if (!mainForm_) return false;
    // While another form is modal the main form is disabled, and takes no shortcuts.
    auto* host = TWinControlAccess::HostOf(mainForm_);
    if (host && host->widget && BlockedByModal(host->widget)) return false;
    return mainForm_->IsShortCut(message);
}

bool TApplication::IsDialogChar(TMsg& msg) {
    TWinControl* control = FindControl(msg.hwnd);
    TCustomForm* form = control ? GetParentForm(control) : nullptr;
    // Only character codes up to 0xFF are tried as accelerators; larger ones go on to the control
    // as ordinary input.
    if (!form || msg.wParam > 0xFF) return false;
    // Alt+letter is always an accelerator; a plain letter only where the focused control takes
    // no characters and is a button (as the dialog manager treats buttons).
    if (msg.message == WM_CHAR) {
        // The control says through its dialog code what it takes. An edit wants characters, so a
        // plain letter typed there must never press a button elsewhere on the form.
        const auto code = static_cast<UINT>(control->Perform(WM_GETDLGCODE));
        const UINT buttons = DLGC_BUTTON | DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON | DLGC_RADIOBUTTON;
        if ((code & (DLGC_WANTCHARS | DLGC_WANTALLKEYS)) || !(code & buttons)) return false;
        // Space, Enter, Tab and the other control characters are no accelerators; a focused button
        // gets its space this way.
        if (msg.wParam <= ' ') return false;
    }
    return form->Perform(CM_DIALOGCHAR, msg.wParam, msg.lParam) != 0;
}

// Returns true when the key is used up, and ProcessMessage then does not dispatch it. The order
// decides who wins: a running drag, popup menus, the form, the application, data modules, and last
// the dialog keys.
bool TApplication::IsKeyMsg(TMsg& msg) {
    if (msg.message == WM_CHAR || msg.message == WM_SYSCHAR) return IsDialogChar(msg);
    if (msg.message != WM_KEYDOWN && msg.message != WM_SYSKEYDOWN) return false;
    TWinControl* control = FindControl(msg.hwnd);
    if (!control) return false;
    // The key's character was queued with it, where TranslateMessage would queue it only for a key
    // no shortcut uses. It is held back while the shortcuts run: a key they use up, or fail on,
    // types nothing, and a modal loop one of them runs does not type it either.
    const UINT charMessage = msg.message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR;
    TMsg typed;
    // Looks before taking: the character is removed only if it is the very next message for this
    // window. Otherwise nothing is held and the queue stays as it was.
    const bool held = PeekMessage(typed, msg.hwnd, 0, 0, PM_NOREMOVE) && typed.message == charMessage &&
                      PeekMessage(typed, msg.hwnd, charMessage, charMessage, PM_REMOVE);
    const WORD key = static_cast<WORD>(msg.wParam);
    bool handled = false;
    // Esc during a drag only cancels the drag; marked as handled, it does not also close a dialog
    // or reach the control.
    if (key == VK_ESCAPE && GetDragObject()) {
        CancelDrag();
        handled = true;
    }
    TWMKey keyMessage{msg.message, key, msg.lParam, 0};
    const TShortCut shortCut = ShortCut(key, KeyDataToShiftState(msg.lParam));
    // Shortcuts: the popup menus up the parent chain, the form, then the application.
    for (TControl* c = control; !handled && c; c = c->GetParent())
        if (c->GetPopupMenu() && popupShortCutHandler())
            handled = popupShortCutHandler()(c->GetPopupMenu(), shortCut);
    TCustomForm* form = GetParentForm(control);
    if (!handled && form) handled = form->IsShortCut(keyMessage);
    // The application's check ends by asking the main form, which was asked just above when the
    // key was typed there. A control without a parent form still gets this check.
    if (!handled && form != mainForm_) handled = IsShortCut(keyMessage);
    if (!handled)
        handled = FormsState::ComponentShortCut(
            shortCut, [](TComponent* owner) { return dynamic_cast<TDataModule*>(owner); });
    if (!handled && form) {
        // The mask is the dialog code bit by which a control claims this key for itself. It stays
        // 0 for other keys, which skip the dialog step.
        UINT mask = 0;
        switch (key) {
        case VK_TAB:
            mask = DLGC_WANTTAB;
            break;
        case VK_LEFT:
        case VK_RIGHT:
        case VK_UP:
        case VK_DOWN:
            mask = DLGC_WANTARROWS;
            break;
        case VK_RETURN:
        case VK_EXECUTE:
        case VK_ESCAPE:
        case VK_CANCEL:
            mask = DLGC_WANTALLKEYS;
            break;
        default:
            break;
        }
        // The form gets the key only if the control declines it twice, by CM_WANTSPECIALKEY and by
        // its dialog code. So arrows stay with a control that reports DLGC_WANTARROWS, and Tab
        // moves the focus unless DLGC_WANTTAB is reported.
        if (mask && control->Perform(CM_WANTSPECIALKEY, key, msg.lParam) == 0 &&
            (control->Perform(WM_GETDLGCODE) & mask) == 0 &&
            form->Perform(CM_DIALOGKEY, key, msg.lParam) != 0)
            handled = true;
    }
    // The character goes back to the front of the input, so it follows its own key, which is
    // dispatched next, and comes before keys typed later. For a handled key it is dropped: a Tab
    // that moved the focus types no tab character.
    if (held && !handled) WindowSystem::PostInputFirst(typed);
    return handled;
}

// Call it only from inside a catch block: the bare throw raises the current exception again to
// sort it by type, and with none active the program would end. EAbort is caught before Exception
// and ends silently; a standard exception is wrapped, so OnException always gets an Exception.
void TApplication::HandleException(TObject* sender) {
    try {
        throw;
    } catch (EAbort&) {
    } catch (Exception& e) {
        if (OnException)
            OnException(sender, &e);
        else
            ShowException(&e);
    } catch (std::exception& e) {
        Exception wrapped(e.what());
        if (OnException)
            OnException(sender, &wrapped);
        else
            ShowException(&wrapped);
    }
}

void TApplication::ShowException(Exception* e) {
    std::string text = e->GetMessage();
    // A full stop is added when the last character sorts after it: "Cannot open" becomes "Cannot
    // open.", while a text ending in "." or "!" stays unchanged.
    if (!text.empty() && text.back() > '.') text += '.';
    text = ShownMessageHead(text);
    LogShownMessage(title_, text);
    // With a responder set, the error is answered there as a message dialog with only an OK
    // button, and no window opens.
    if (HasModalResponder()) {
        TModalRequest request;
        request.Kind = mkMessageDialog;
        request.Caption = title_;
        request.Text = text;
        request.DialogType = 1;   // error
        request.Buttons = 1 << 2; // OK
        AskModalResponder(request);
        return;
    }
    QtSupport::EnsureApplication();
    // The message belongs to the active form, so the window manager keeps it above that form.
    TCustomForm* active = Screen->GetActiveForm();
    QMessageBox::critical(active && active->IsShowing() ? TWinControlAccess::HostOf(active)->widget : nullptr,
                          QString::fromStdString(title_), QString::fromStdString(text));
}

void TApplication::SetHint(const std::string& value) {
    // An unchanged hint raises no event, so setting it on every mouse move costs nothing.
    if (value == hint_) return;
    hint_ = value;
    if (OnHint) OnHint(this);
}

namespace {
std::string ShortHint(const std::string& hint) {
    // A hint has the form "short|long": "Save|Saves the file" gives "Save". Without a bar, find
    // returns npos and the whole text is taken.
    return hint.substr(0, hint.find('|'));
}
} // namespace

void TApplication::CancelHint() {
    KillTimer(handle_, hintShowTimer);
    HideHintNow();
    // Forgetting the control lets the next mouse message over it start the pause anew. When the
    // hide timer ends a hint the control is kept, so the hint does not return while the pointer
    // stays there.
    hintControl_ = nullptr;
}

void TApplication::HintMouseMessage(TControl* control) {
    // Mouse messages over the same control must not restart the timer, or a hint would never show
    // while the pointer moves. A null control puts the hint away and starts nothing.
    if (control == hintControl_) return;
    KillTimer(handle_, hintShowTimer);
    HideHintNow();
    hintControl_ = control;
    if (control && showHint_ && control->GetShowHint() && !ShortHint(control->GetHint()).empty())
        SetTimer(handle_, hintShowTimer, static_cast<UINT>(std::max(hintPause_, 1)));
}

void TApplication::ShowHintNow() {
    if (!hintControl_) return;
    THintInfo info;
    info.HintControl = hintControl_;
    info.HintStr = ShortHint(hintControl_->GetHint());
    info.HintColor = hintColor_;
    info.HintMaxWidth = Screen->GetWidth();
    info.CursorRect = hintControl_->GetClientRect();
    TPoint cursor;
    GetCursorPos(cursor);
    info.CursorPos = hintControl_->ScreenToClient(cursor);
    info.HintPos = Point(cursor.X, cursor.Y + 20);
    bool canShow = true;
    // The handler may change the text, colour, place, width and time in info, or refuse the hint.
    // That is why the window is measured and placed only afterwards, from info and not from the
    // control.
    if (OnShowHint) OnShowHint(info.HintStr, canShow, info);
    if (!canShow || info.HintStr.empty()) return;
    if (!hintWindow_) hintWindow_ = new THintWindow(this);
    TRect rect = hintWindow_->CalcHintRect(info.HintMaxWidth, info.HintStr);
    OffsetRect(rect, info.HintPos.X, info.HintPos.Y);
    hintWindow_->SetColor(info.HintColor);
    hintWindow_->ActivateHint(rect, info.HintStr);
    // A positive time from the handler replaces the application's own; it is kept to at least 1.
    const int hide = info.HideTimeout > 0 ? info.HideTimeout : hintHidePause_;
    SetTimer(handle_, hintHideTimer, static_cast<UINT>(std::max(hide, 1)));
}

void TApplication::HideHintNow() {
    KillTimer(handle_, hintHideTimer);
    if (hintWindow_) hintWindow_->ReleaseHandle();
}

void TApplication::Minimize() {
    if (mainForm_) mainForm_->SetWindowState(wsMinimized);
    if (OnMinimize) OnMinimize(this);
}

void TApplication::Restore() {
    // Only a minimized main form is changed, back to the state it had before, so a maximized form
    // returns maximized. OnRestore is raised either way.
    if (mainForm_ && mainForm_->windowState_ == wsMinimized)
        mainForm_->SetWindowState(mainForm_->restoredState_);
    if (OnRestore) OnRestore(this);
}

void TApplication::SetActive(bool active) {
    // Events are raised only on a real change, so a repeated WM_ACTIVATEAPP does not raise
    // OnActivate twice.
    if (active == active_) return;
    active_ = active;
    if (active && OnActivate) OnActivate(this);
    if (!active && OnDeactivate) OnDeactivate(this);
}

namespace {
enum : WORD { HELP_CONTEXT = 1 };

// The folder of topic pages: HelpFile without its extension, beside the program when relative.
std::filesystem::path HelpFolder(const std::string& helpFile, const std::string& exeName) {
    std::filesystem::path path(helpFile);
    // For "help/app.hlp" and the program "/opt/app/bin/prog" the folder is
    // "/opt/app/bin/help/app".
    if (path.is_relative() && !exeName.empty()) path = std::filesystem::path(exeName).parent_path() / path;
    return path.replace_extension();
}
} // namespace

bool TApplication::HelpContext(int context) {
    if (OnHelp) {
        // The flag starts true, so a handler that leaves it alone lets the built-in help go on;
        // clearing it makes the handler's result final.
        bool callHelp = true;
        const bool result = OnHelp(HELP_CONTEXT, context, callHelp);
        if (!callHelp) return result;
    }
    if (helpFile_.empty()) return false;
    // contexts.txt maps context numbers to pages: one "number=page" per line.
    std::ifstream map(std::filesystem::path(GetHelpFolder()) / "contexts.txt");
    std::string line;
    while (std::getline(map, line)) {
        const auto equals = line.find('=');
        if (equals == std::string::npos) continue;
        // The first line with the number decides, even when its page does not exist. A number that
        // does not parse reads as -1, and a missing file gives no lines, so the result is false.
        if (StrToIntDef(Trim(line.substr(0, equals)), -1) == context)
            return HelpJump(Trim(line.substr(equals + 1)));
    }
    return false;
}

bool TApplication::HelpJump(const std::string& topic) {
    if (helpFile_.empty()) return false;
    std::filesystem::path page = std::filesystem::path(GetHelpFolder()) / topic;
    // The topic "intro" becomes "intro.html". The suffix is appended, not swapped, so "v1.2"
    // becomes "v1.2.html".
    if (page.extension() != ".html" && page.extension() != ".htm") page += ".html";
    // Tested before any window is made, so an unknown topic returns false and leaves an open
    // viewer on its page.
    if (!std::filesystem::exists(page)) return false;
    QtSupport::EnsureApplication();
    if (!helpViewer_) helpViewer_ = std::make_unique<HelpViewer>();
    if (!helpViewer_->window) {
        auto* window = new QWidget(nullptr, Qt::Window);
        // Closing deletes the window, which clears the QPointers; the next jump finds no window
        // and builds a new one.
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->setWindowTitle(QString::fromStdString(title_.empty() ? "Help" : title_ + " Help"));
        auto* layout = new QVBoxLayout(window);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* browser = new QTextBrowser(window);
        browser->setOpenLinks(true);
        layout->addWidget(browser);
        // Placed as the program's windows are: centred on the main window, inside the work area.
        const QSize size(640, 480);
        const TRect area = Screen->GetWorkAreaRect();
        const TRect over = mainForm_ && mainForm_->IsShowing() ? mainForm_->GetBoundsRect() : area;
        const auto centred = [](int from, int length, int inside, int low, int high) {
            // From 100 with length 800 and a viewer 640 wide, the start is 100 + 160 / 2 = 180.
            // From 1500 it would be 1580, but an area ending at 1920 holds it to 1280. The lower
            // bound is applied last, so in an area too small the top left corner stays visible.
            return std::max(std::min(from + (length - inside) / 2, high - inside), low);
        };
        window->setGeometry(centred(over.Left, over.Width(), size.width(), area.Left, area.Right),
                            centred(over.Top, over.Height(), size.height(), area.Top, area.Bottom),
                            size.width(), size.height());
        helpViewer_->window = window;
        helpViewer_->browser = browser;
    }
    helpViewer_->browser->setSource(QUrl::fromLocalFile(QString::fromStdString(page.string())));
    helpViewer_->page = page.filename().string();
    QWidget* window = helpViewer_->window;
    HelpViewerFollowsModality();
    // Asked for again, the viewer comes to the front with its page.
    window->show();
    RaiseWindow(window);
    if (!OffscreenPlatform()) window->activateWindow();
    return true;
}

void TApplication::HelpViewerFollowsModality() {
    // The system's help viewer is a window of its own, which no modal window of the program holds:
    // here the viewer becomes a window of the modal window showing now, so its modality leaves the
    // viewer usable (and help asked for there shows above it).
    if (!helpViewer_ || !helpViewer_->window) return;
    QWidget* window = helpViewer_->window;
    // Asking for the window id makes Qt create the native window; before that windowHandle() is
    // null and the lines below would fail.
    window->winId();
    QWidget* modal = QApplication::activeModalWidget();
    // With no modal window the owner is null, which also releases the viewer from a modal window
    // it belonged to earlier.
    QWindow* owner = modal && modal != window ? modal->windowHandle() : nullptr;
    if (window->windowHandle()->transientParent() != owner) window->windowHandle()->setTransientParent(owner);
}

std::string TApplication::GetHelpFolder() const {
    if (helpFile_.empty()) return std::string();
    return HelpFolder(helpFile_, GetExeName()).string();
}

std::string TApplication::GetHelpViewerPage() const {
    if (!helpViewer_ || !helpViewer_->window) return std::string();
    // The page of the last jump; links followed inside the viewer do not change it.
    return helpViewer_->page;
}

void TApplication::CloseHelpViewer() {
    // The browser is a child of the window and is deleted with it.
    if (helpViewer_ && helpViewer_->window) delete helpViewer_->window.data();
    helpViewer_.reset();
}

// ---------------------------------------------------------------------------------------------
// Modal points

void SetModalResponder(TModalResponder value) {
    responder() = std::move(value);
}

bool HasModalResponder() {
    return static_cast<bool>(responder());
}

int AskModalResponder(TModalRequest& request) {
    // Callers that can do without a responder test HasModalResponder first; calling this with none
    // set is an error.
    if (!responder()) throw EInvalidOperation("No modal responder is set");
    const TModalResponder current = responder(); // the responder may replace itself
    return current(request);
}

// Puts in a responder for the life of the scope; the destructor brings back the earlier one, also
// when an exception leaves the block. Nested scopes must end in reverse order, as local objects
// do.
TModalResponderScope::TModalResponderScope(TModalResponder value) : previous_(std::move(responder())) {
    responder() = std::move(value);
}

TModalResponderScope::~TModalResponderScope() {
    responder() = std::move(previous_);
}

void PopupMenuAt(TPopupMenu* menu, TControl* popupComponent, const TPoint& screen) {
    // A registered handler shows the menu; failing that, the responder is asked, and with neither
    // nothing happens.
    if (popupHandler()) {
        popupHandler()(menu, popupComponent, screen);
        return;
    }
    if (HasModalResponder()) {
        TModalRequest request;
        request.Kind = mkPopupMenu;
        request.Menu = menu;
        request.PopupComponent = popupComponent;
        request.Position = screen;
        AskModalResponder(request);
    }
}

void SetMenuBarHandler(TMenuBarHandler handler) {
    FormsState::menuBarHandler() = std::move(handler);
}

void SetPopupMenuHandler(std::function<void(TPopupMenu*, TControl*, const TPoint&)> handler) {
    popupHandler() = std::move(handler);
}

void SetPopupMenuShortCutHandler(std::function<bool(TPopupMenu*, TShortCut)> handler) {
    popupShortCutHandler() = std::move(handler);
}

int AddComponentShortCutHandler(TComponent* owner, std::function<bool(TShortCut)> handler) {
    // Ids start at 1 and are not given out again, so ComponentShortCut cannot mistake a new
    // handler for a removed one. The entry and the caller get the same number, since the counter
    // moves on only in the return.
    static int nextId = 1;
    componentShortCutHandlers().push_back({nextId, owner, std::move(handler)});
    return nextId++;
}

void RemoveComponentShortCutHandler(int id) {
    // An id that is no longer registered matches nothing, so removing it twice does no harm.
    std::erase_if(componentShortCutHandlers(), [id](const auto& entry) { return entry.id == id; });
}

void SetActionIdleHandler(std::function<void()> handler) {
    actionIdleHandler() = std::move(handler);
}
