// Forms, frames, data modules, Screen and Application. The message loop is the layer's own
// (PeekMessage/DispatchMessage), with the class library's key path in front of dispatching:
// shortcuts first (popup menus, the form, the application), then dialog keys (Tab, arrows,
// Enter, Esc) for controls that do not ask for them.
#include "platform/forms/Forms.h"

#include "platform/forms/ControlsPrivate.h"
#include "platform/forms/WindowSystem.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/GraphicsObjects.h"
#include "platform/graphics/QtSupport.h"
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
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>

struct TCursorObject {
    Qt::CursorShape shape = Qt::ArrowCursor;
    QImage image; // a picture cursor when not null
    QPoint hotSpot;
};

namespace {

TModalResponder& responder() {
    static TModalResponder instance;
    return instance;
}

TMenuBarHandler& menuBarHandler() {
    static TMenuBarHandler instance;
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

struct ComponentShortCutHandler {
    int id;
    TComponent* owner;
    std::function<bool(TShortCut)> handler;
};
std::vector<ComponentShortCutHandler>& componentShortCutHandlers() {
    static std::vector<ComponentShortCutHandler> instance;
    return instance;
}

// Runs the component handlers whose owner passes the test, in registration order.
bool ComponentShortCut(TShortCut shortCut, const std::function<bool(TComponent*)>& applies) {
    for (const auto& entry : std::vector(componentShortCutHandlers())) {
        const auto& live = componentShortCutHandlers();
        const bool registered =
            std::any_of(live.begin(), live.end(), [&](const auto& e) { return e.id == entry.id; });
        if (registered && applies(entry.owner) && entry.handler(shortCut)) return true;
    }
    return false;
}

std::function<void()>& actionIdleHandler() {
    static std::function<void()> instance;
    return instance;
}

// Forms freed by Release, once the message that asked is done.
std::vector<TCustomForm*>& releasedForms() {
    static std::vector<TCustomForm*> instance;
    return instance;
}

void FreeReleasedForms() {
    auto& released = releasedForms();
    while (!released.empty()) {
        TCustomForm* form = released.back();
        released.pop_back();
        form->Free();
    }
}

// Sends a focus message; false when the handler moved the focus elsewhere meanwhile.
bool SendFocusMessage(TControl* control, UINT message, HWND expectedFocus) {
    control->Perform(message);
    return GetFocus() == expectedFocus;
}

const std::pair<TCursor, Qt::CursorShape> stockCursors[] = {
    {crDefault, Qt::ArrowCursor},
    {crNone, Qt::BlankCursor},
    {crArrow, Qt::ArrowCursor},
    {crCross, Qt::CrossCursor},
    {crIBeam, Qt::IBeamCursor},
    {crSizeNESW, Qt::SizeBDiagCursor},
    {crSizeNS, Qt::SizeVerCursor},
    {crSizeNWSE, Qt::SizeFDiagCursor},
    {crSizeWE, Qt::SizeHorCursor},
    {crUpArrow, Qt::UpArrowCursor},
    {crHourGlass, Qt::WaitCursor},
    {crDrag, Qt::DragCopyCursor},
    {crNoDrop, Qt::ForbiddenCursor},
    {crHSplit, Qt::SplitHCursor},
    {crVSplit, Qt::SplitVCursor},
    {crMultiDrag, Qt::DragMoveCursor},
    {crSQLWait, Qt::WaitCursor},
    {crNo, Qt::ForbiddenCursor},
    {crAppStart, Qt::BusyCursor},
    {crHelp, Qt::WhatsThisCursor},
    {crHandPoint, Qt::PointingHandCursor},
    {crSizeAll, Qt::SizeAllCursor},
};

QRect PrimaryScreen(bool available) {
    QtSupport::EnsureApplication();
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return QRect(0, 0, 1024, 768);
    return available ? screen->availableGeometry() : screen->geometry();
}

} // namespace

const TEnumInfo& EnumInfoOf(TFormBorderStyle) {
    static const TEnumInfo info("TFormBorderStyle", {"bsNone", "bsSingle", "bsSizeable", "bsDialog",
                                                     "bsToolWindow", "bsSizeToolWin"});
    return info;
}

const TEnumInfo& EnumInfoOf(TBorderIcon) {
    static const TEnumInfo info("TBorderIcon", {"biSystemMenu", "biMinimize", "biMaximize", "biHelp"});
    return info;
}

const TEnumInfo& EnumInfoOf(TPosition) {
    static const TEnumInfo info("TPosition", {"poDesigned", "poDefault", "poDefaultPosOnly",
                                              "poDefaultSizeOnly", "poScreenCenter", "poDesktopCenter",
                                              "poMainFormCenter", "poOwnerFormCenter"});
    return info;
}

const TEnumInfo& EnumInfoOf(TWindowState) {
    static const TEnumInfo info("TWindowState", {"wsNormal", "wsMinimized", "wsMaximized"});
    return info;
}

const TEnumInfo& EnumInfoOf(TFormStyle) {
    static const TEnumInfo info("TFormStyle", {"fsNormal", "fsMDIChild", "fsMDIForm", "fsStayOnTop"});
    return info;
}

namespace {
const TPublished<TCustomForm> formProperties{
    {"BorderIcons", &TCustomForm::GetBorderIcons, &TCustomForm::SetBorderIcons},
    {"BorderStyle", &TCustomForm::GetBorderStyle, &TCustomForm::SetBorderStyle},
    {"FormStyle", &TCustomForm::GetFormStyle, &TCustomForm::SetFormStyle},
    {"HelpContext", &TCustomForm::GetHelpContext, &TCustomForm::SetHelpContext},
    {"KeyPreview", &TCustomForm::GetKeyPreview, &TCustomForm::SetKeyPreview},
    {"Position", &TCustomForm::GetPosition, &TCustomForm::SetPosition},
    {"WindowState", &TCustomForm::GetWindowState, &TCustomForm::SetWindowState},
};
enum : UINT_PTR { hintShowTimer = 1, hintHideTimer = 2 };

} // namespace

TApplication* Application = new TApplication(nullptr);
TScreen* Screen = new TScreen;

QCursor QtCursorOf(HCURSOR cursor) {
    auto* object = static_cast<TCursorObject*>(cursor);
    if (!object) return QCursor(Qt::ArrowCursor);
    if (object->image.isNull()) return QCursor(object->shape);
    return QCursor(QPixmap::fromImage(object->image), object->hotSpot.x(), object->hotSpot.y());
}

HCURSOR CreateCursorHandle(const QImage& image, int hotX, int hotY) {
    return new TCursorObject{Qt::BitmapCursor, image, QPoint(hotX, hotY)};
}

// ---------------------------------------------------------------------------------------------
// TCustomForm

TCustomForm::TCustomForm(TComponent* owner)
    : TWinControl(owner), canvas_(std::make_unique<TControlCanvas>(this)) {
    SetVisible(false);
    SetControlStyle(GetControlStyle() + csAcceptsControls);
    SetColor(clBtnFace);
    SetBounds(0, 0, 320, 240);
    normalBounds_ = GetBoundsRect();
    Screen->forms_.push_back(this);
}

TCustomForm::~TCustomForm() {
    static_cast<TControlCanvas*>(canvas_.get())->Release();
    std::erase(releasedForms(), this);
    if (Screen) {
        std::erase(Screen->forms_, this);
        if (Screen->activeForm_ == this) Screen->activeForm_ = nullptr;
    }
    if (Application && Application->GetMainForm() == this) Application->SetMainForm(nullptr);
}

void TCustomForm::AfterConstruction() {
    DoCreate();
}

void TCustomForm::BeforeDestruction() {
    DoDestroy();
    TWinControl::BeforeDestruction();
}

void TCustomForm::DoCreate() {
    if (OnCreate) OnCreate(this);
}

void TCustomForm::DoDestroy() {
    if (OnDestroy) OnDestroy(this);
}

void TCustomForm::DoShow() {
    if (OnShow) OnShow(this);
}

void TCustomForm::DoHide() {
    if (OnHide) OnHide(this);
}

void TCustomForm::DoClose(TCloseAction& action) {
    if (OnClose) OnClose(this, action);
}

void TCustomForm::Paint() {
    if (OnPaint) OnPaint(this);
}

void TCustomForm::PaintWindow(HDC dc) {
    static_cast<TControlCanvas*>(canvas_.get())->RunWindowPaint(this, [this] { Paint(); });
}

void TCustomForm::SetBorderStyle(TFormBorderStyle value) {
    if (value == borderStyle_) return;
    borderStyle_ = value;
    RecreateWnd();
}

void TCustomForm::SetBorderIcons(TBorderIcons value) {
    if (value == borderIcons_) return;
    borderIcons_ = value;
    RecreateWnd();
}

void TCustomForm::SetFormStyle(TFormStyle value) {
    if (value == formStyle_) return;
    formStyle_ = value;
    RecreateWnd();
}

void TCustomForm::CreateParams(TCreateParams& params) {
    TWinControl::CreateParams(params);
    params.Style &= ~static_cast<DWORD>(WS_CHILD);
    switch (borderStyle_) {
    case bsNone:
        params.Style |= WS_POPUP;
        break;
    case bsSingle:
    case bsToolWindow:
        params.Style |= WS_CAPTION | WS_BORDER;
        break;
    case bsSizeable:
    case bsSizeToolWin:
        params.Style |= WS_CAPTION | WS_THICKFRAME;
        break;
    case bsDialog:
        params.Style |= WS_POPUP | WS_CAPTION | WS_DLGFRAME;
        params.ExStyle |= WS_EX_DLGMODALFRAME;
        break;
    }
    if (borderStyle_ == bsToolWindow || borderStyle_ == bsSizeToolWin) params.ExStyle |= WS_EX_TOOLWINDOW;
    if (borderIcons_.Contains(biSystemMenu) && borderStyle_ != bsNone) params.Style |= WS_SYSMENU;
    if (borderIcons_.Contains(biMinimize)) params.Style |= WS_MINIMIZEBOX;
    if (borderIcons_.Contains(biMaximize)) params.Style |= WS_MAXIMIZEBOX;
    if (formStyle_ == fsStayOnTop) params.ExStyle |= WS_EX_TOPMOST;
    if (popup_) params.ExStyle |= WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW;
}

void TCustomForm::CreateWindowHandle(const TCreateParams& params) {
    TWinControl::CreateWindowHandle(params);
    QWidget* widget = GetHostWidget();
    Qt::WindowFlags flags = widget->windowFlags();
    if (popup_) flags |= Qt::Tool | Qt::FramelessWindowHint;
    if (!(params.Style & WS_SYSMENU)) flags &= ~Qt::WindowSystemMenuHint;
    if (!(params.Style & WS_MINIMIZEBOX)) flags &= ~Qt::WindowMinimizeButtonHint;
    if (!(params.Style & WS_MAXIMIZEBOX)) flags &= ~Qt::WindowMaximizeButtonHint;
    widget->setWindowFlags(flags);
    if (popup_) widget->setAttribute(Qt::WA_ShowWithoutActivating);
}

void TCustomForm::SetMenu(TMainMenu* value) {
    if (value == menu_) return;
    menu_ = value;
    MenuChanged();
}

void TCustomForm::MenuChanged() {
    if (GetComponentState().Contains(csDestroying)) return;
    const TMenuBarHandler& handler = menuBarHandler();
    SetNonClientTop(menu_ && handler.Height ? handler.Height(menu_) : 0);
    if (QWidget* widget = GetHostWidget()) widget->update(0, 0, GetWidth(), GetNonClientTop());
}

void TCustomForm::PaintNonClient(TCanvas& canvas, const TRect& rect) {
    if (menu_ && menuBarHandler().Paint) menuBarHandler().Paint(menu_, canvas, rect);
}

bool TCustomForm::IsShowing() const {
    auto* host = TWinControlAccess::HostOf(const_cast<TCustomForm*>(this));
    return GetVisible() && host && host->widget && host->widget->isVisible();
}

TMinMaxInfo TCustomForm::MinMaxInfo() {
    // The window's defaults, then whatever its window procedure (or a hook on it) answers.
    const TRect area = Screen->GetWorkAreaRect();
    TMinMaxInfo info;
    info.ptMaxPosition = area.TopLeft();
    info.ptMaxSize = Point(area.Width(), area.Height());
    info.ptMinTrackSize = Point(GetSystemMetrics(SM_CXMIN), GetSystemMetrics(SM_CYMIN));
    info.ptMaxTrackSize = Point(Screen->GetWidth(), Screen->GetHeight());
    if (HandleAllocated()) SendMessage(GetHandle(), WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    return info;
}

void TCustomForm::UserResize(TRect rect) {
    // Sizing by the user stays within the tracking sizes.
    const TMinMaxInfo info = MinMaxInfo();
    const int width = std::clamp(rect.Width(), info.ptMinTrackSize.X,
                                 std::max(info.ptMinTrackSize.X, info.ptMaxTrackSize.X));
    const int height = std::clamp(rect.Height(), info.ptMinTrackSize.Y,
                                  std::max(info.ptMinTrackSize.Y, info.ptMaxTrackSize.Y));
    SetBounds(rect.Left, rect.Top, width, height);
    if (width != rect.Width() || height != rect.Height())
        if (QWidget* widget = GetHostWidget()) widget->resize(width, height);
}

void TCustomForm::SetWindowState(TWindowState value) {
    if (value == windowState_) return;
    if (windowState_ == wsNormal) normalBounds_ = GetBoundsRect();
    if (value == wsMinimized) restoredState_ = windowState_;
    windowState_ = value;
    if (value == wsMaximized) {
        const TMinMaxInfo info = MinMaxInfo();
        SetBounds(info.ptMaxPosition.X, info.ptMaxPosition.Y, info.ptMaxSize.X, info.ptMaxSize.Y);
    } else if (value == wsNormal)
        SetBoundsRect(normalBounds_);
    // The layer places maximised windows itself; only minimising is left to the window system.
    if (QWidget* widget = GetHostWidget(); widget && widget->isVisible()) {
        if (value == wsMinimized)
            widget->showMinimized();
        else if (widget->isMinimized())
            widget->showNormal();
    }
}

TRect TCustomForm::GetNormalBounds() const {
    return windowState_ == wsNormal ? GetBoundsRect() : normalBounds_;
}

void TCustomForm::SetNormalBounds(const TRect& rect) {
    normalBounds_ = rect;
    if (windowState_ == wsNormal) SetBoundsRect(rect);
}

void TCustomForm::PlaceOnShow() {
    if (shownOnce_) return;
    shownOnce_ = true;
    TRect area = Screen->GetWorkAreaRect();
    TCustomForm* over = nullptr;
    if (position_ == poMainFormCenter) over = Application->GetMainForm();
    if (position_ == poOwnerFormCenter) over = dynamic_cast<TCustomForm*>(GetOwner());
    if (over && over != this) area = over->GetBoundsRect();
    if (position_ == poScreenCenter || position_ == poDesktopCenter || over)
        SetBounds(area.Left + (area.Width() - GetWidth()) / 2, area.Top + (area.Height() - GetHeight()) / 2,
                  GetWidth(), GetHeight());
}

void TCustomForm::Show() {
    const bool wasShowing = IsShowing();
    SetVisible(true);
    HandleNeeded();
    PlaceOnShow();
    if (!wasShowing) DoShow();
    QWidget* widget = GetHostWidget();
    if (windowState_ == wsMinimized)
        widget->showMinimized();
    else
        widget->show();
    ApplyWindowGeometry();
    if (!activeControl_) {
        if (TWinControl* first = FindNextControl(nullptr, true, true, false)) activeControl_ = first;
    }
    Activate(true);
}

void TCustomForm::ShowPopup(int x, int y) {
    if (!popup_) {
        popup_ = true;
        RecreateWnd();
    }
    const TRect area = Screen->GetWorkAreaRect();
    x = std::max(std::min(x, area.Right - GetWidth()), area.Left);
    y = std::max(std::min(y, area.Bottom - GetHeight()), area.Top);
    SetBounds(x, y, GetWidth(), GetHeight());
    const bool wasShowing = IsShowing();
    SetVisible(true);
    HandleNeeded();
    if (!wasShowing) DoShow();
    GetHostWidget()->show();
}

void TCustomForm::Hide() {
    if (!GetVisible()) return;
    SetVisible(false);
    if (QWidget* widget = GetHostWidget()) widget->hide();
    DoHide();
    if (active_) {
        Activate(false);
        // Another shown form takes over, the main form first.
        TCustomForm* next = nullptr;
        if (Application->GetMainForm() && Application->GetMainForm()->IsShowing())
            next = Application->GetMainForm();
        for (int i = 0; !next && i < Screen->GetFormCount(); ++i)
            if (Screen->GetForms(i)->IsShowing() && !Screen->GetForms(i)->popup_) next = Screen->GetForms(i);
        if (next)
            next->Activate(true);
        else
            Screen->SetActiveForm(nullptr);
    }
}

TModalResult TCustomForm::ShowModal() {
    if (GetVisible() || modal_) throw EInvalidOperation("Cannot make a visible window modal");
    modal_ = true;
    modalResult_ = mrNone;
    TCustomForm* previous = Screen->GetActiveForm();
    // Input goes to the modal form alone while it shows.
    HandleNeeded();
    GetHostWidget()->setWindowModality(Qt::ApplicationModal);
    Show();
    try {
        if (HasModalResponder()) {
            TModalRequest request;
            request.Kind = mkShowModal;
            request.Subject = this;
            const int answer = AskModalResponder(request);
            if (modalResult_ == mrNone) modalResult_ = answer;
        } else {
            while (true) {
                Application->HandleMessage();
                if (Application->GetTerminated()) modalResult_ = mrCancel;
                if (modalResult_ == mrNone) continue;
                // Closing may be refused; the loop then goes on.
                if (!CloseQuery()) {
                    modalResult_ = mrNone;
                    continue;
                }
                TCloseAction action = caHide;
                DoClose(action);
                if (action == caNone) {
                    modalResult_ = mrNone;
                    continue;
                }
                break;
            }
        }
    } catch (...) {
        modal_ = false;
        Hide();
        if (QWidget* widget = GetHostWidget()) widget->setWindowModality(Qt::NonModal);
        throw;
    }
    modal_ = false;
    Hide();
    if (QWidget* widget = GetHostWidget()) widget->setWindowModality(Qt::NonModal);
    if (previous && previous != this && previous->IsShowing()) previous->Activate(true);
    return modalResult_;
}

void TCustomForm::Close() {
    if (modal_) {
        modalResult_ = mrCancel;
        return;
    }
    if (!CloseQuery()) return;
    TCloseAction action = Application->GetMainForm() == this ? caFree : caHide;
    DoClose(action);
    if (action == caNone) return;
    if (Application->GetMainForm() == this) {
        Application->Terminate();
        return;
    }
    switch (action) {
    case caHide:
        Hide();
        break;
    case caMinimize:
        SetWindowState(wsMinimized);
        break;
    case caFree:
        Release();
        break;
    default:
        break;
    }
}

void TCustomForm::Release() {
    Hide();
    if (std::find(releasedForms().begin(), releasedForms().end(), this) == releasedForms().end())
        releasedForms().push_back(this);
    PostThreadMessage(WM_NULL, 0, 0); // wakes the loop so the form goes soon
}

bool TCustomForm::CloseQuery() {
    bool canClose = true;
    if (OnCloseQuery) OnCloseQuery(this, canClose);
    return canClose;
}

void TCustomForm::SetActiveControl(TWinControl* control) {
    if (control == activeControl_) return;
    if (control && (!ContainsControl(control) || !control->CanFocus()))
        throw EInvalidOperation("Cannot focus a disabled or invisible window");
    activeControl_ = control;
    if (active_ && IsShowing()) ::SetFocus(control ? control->GetHandle() : GetHandle());
}

void TCustomForm::FocusControl(TWinControl* control) {
    if (!control || !control->CanFocus())
        throw EInvalidOperation("Cannot focus a disabled or invisible window");
    // A shown form is activated with the control focused; a hidden one remembers it.
    if (IsShowing())
        ::SetFocus(control->GetHandle());
    else
        activeControl_ = control;
}

bool TCustomForm::SetFocusedControl(TWinControl* control) {
    if (control->GetControlState().Contains(csFocusing)) return false;
    activeControl_ = control == this ? nullptr : control;
    HWND expected = GetFocus();
    control->SetControlState(control->GetControlState() + csFocusing);
    bool completed = true;
    if (!focusedControl_) focusedControl_ = this;
    if (focusedControl_ != control) {
        // Exit from the old control up to the common parent, then Enter down to the new one.
        while (focusedControl_ && !focusedControl_->ContainsControl(control)) {
            TWinControl* leaving = focusedControl_;
            focusedControl_ = focusedControl_->GetParent();
            if (!SendFocusMessage(leaving, CM_EXIT, expected)) {
                completed = false;
                break;
            }
        }
        while (completed && focusedControl_ != control) {
            TWinControl* entering = control;
            while (entering->GetParent() != focusedControl_)
                entering = entering->GetParent();
            focusedControl_ = entering;
            if (!SendFocusMessage(entering, CM_ENTER, expected)) completed = false;
        }
    }
    control->SetControlState(control->GetControlState() - csFocusing);
    if (completed) {
        Perform(CM_FOCUSCHANGED, 0, reinterpret_cast<LPARAM>(control));
        if (Screen->OnActiveControlChange) Screen->OnActiveControlChange(Screen->GetActiveForm());
    }
    return completed;
}

void TCustomForm::ControlRemoved(TWinControl* control) {
    if (activeControl_ && control->ContainsControl(activeControl_)) activeControl_ = nullptr;
    if (focusedControl_ && control->ContainsControl(focusedControl_)) focusedControl_ = control->GetParent();
}

void TCustomForm::Activate(bool active, bool takeFocus) {
    if (active == active_) return;
    active_ = active;
    if (active) {
        Screen->SetActiveForm(this);
        Perform(CM_ACTIVATE);
        if (OnActivate) OnActivate(this);
        if (takeFocus)
            ::SetFocus(activeControl_ && activeControl_->CanFocus() ? activeControl_->GetHandle()
                                                                    : GetHandle());
    } else {
        Perform(CM_DEACTIVATE);
        if (OnDeactivate) OnDeactivate(this);
    }
}

bool TCustomForm::IsShortCut(TWMKey& message) {
    bool handled = false;
    if (OnShortCut) OnShortCut(message, handled);
    if (handled) return true;
    const TShortCut shortCut = ShortCut(message.CharCode, KeyDataToShiftState(message.KeyData));
    for (auto& [id, handler] : std::vector(shortCutHandlers_))
        if (handler(shortCut)) return true;
    return ComponentShortCut(shortCut, [this](TComponent* owner) {
        auto* control = dynamic_cast<TControl*>(owner);
        return control && GetParentForm(control) == this;
    });
}

int TCustomForm::AddShortCutHandler(std::function<bool(TShortCut)> handler) {
    const int id = nextShortCutHandler_++;
    shortCutHandlers_.emplace_back(id, std::move(handler));
    return id;
}

void TCustomForm::RemoveShortCutHandler(int id) {
    std::erase_if(shortCutHandlers_, [id](const auto& entry) { return entry.first == id; });
}

bool TCustomForm::DialogKey(WORD key, TShiftState shift) {
    if (GetKeyState(VK_MENU) >= 0) {
        switch (key) {
        case VK_TAB:
            if (GetKeyState(VK_CONTROL) >= 0) {
                SelectNext(activeControl_, GetKeyState(VK_SHIFT) >= 0, true);
                return true;
            }
            break;
        case VK_LEFT:
        case VK_RIGHT:
        case VK_UP:
        case VK_DOWN:
            if (activeControl_ && activeControl_->GetParent()) {
                activeControl_->GetParent()->SelectNext(activeControl_, key == VK_RIGHT || key == VK_DOWN,
                                                        false);
                return true;
            }
            return false;
        default:
            break;
        }
    }
    return TWinControl::DialogKey(key, shift);
}

void TCustomForm::Dispatch(TMessage& message) {
    switch (message.Msg) {
    case WM_CLOSE:
        Close();
        return;
    case WM_SYSCOMMAND:
        switch (message.WParam & 0xFFF0) {
        case SC_MINIMIZE:
            if (Application->GetMainForm() == this)
                Application->Minimize();
            else
                SetWindowState(wsMinimized);
            return;
        case SC_MAXIMIZE:
            SetWindowState(wsMaximized);
            return;
        case SC_RESTORE:
            // A minimised window comes back as it was before, maximised or not.
            SetWindowState(windowState_ == wsMinimized ? restoredState_ : wsNormal);
            return;
        case SC_CLOSE:
            Close();
            return;
        default:
            break;
        }
        break;
    case CM_RELEASE:
        Release();
        return;
    case CM_MENUCHANGED:
        MenuChanged();
        return;
    case WM_NCLBUTTONDOWN:
        if (message.WParam == HTMENU && menu_ && menuBarHandler().Press) {
            // The press comes in screen coordinates; the bar's own start at its top-left corner.
            const TPoint client = ScreenToClient(Point(message.LParamLo(), message.LParamHi()));
            menuBarHandler().Press(menu_, this, Point(client.X, client.Y + GetNonClientTop()));
            return;
        }
        break;
    case CM_DIALOGCHAR:
        // Captions of the client area first, then the menu bar's items (Alt+letter only).
        TWinControl::Dispatch(message);
        if (message.Result == 0 && menu_ && (message.LParam & 0x20000000) && menuBarHandler().Accelerator &&
            message.WParam < 0x80)
            message.Result =
                menuBarHandler().Accelerator(menu_, this, static_cast<char>(message.WParam)) ? 1 : 0;
        return;
    case WM_ACTIVATE:
        // A form the window system activates becomes the active form (the previous one gets its
        // OnDeactivate then). Losing the activation to another program changes nothing: the
        // form stays the application's active form, as Application->OnDeactivate reports.
        if ((message.WParam & 0xFFFF) != WA_INACTIVE && !active_ && !popup_) Activate(true);
        return;
    case WM_MOUSEACTIVATE:
        // Popups (calendars, drop-downs) never take the activation from their owner.
        message.Result = popup_ ? MA_NOACTIVATE : MA_ACTIVATE;
        return;
    default:
        TWinControl::Dispatch(message);
    }
}

// ---------------------------------------------------------------------------------------------
// TFrame and TDataModule

TFrame::TFrame(TComponent* owner) : TWinControl(owner) {
    SetControlStyle(GetControlStyle() + csAcceptsControls);
    SetParentColor(true);
    SetBounds(0, 0, 320, 240);
}

TDataModule::TDataModule(TComponent* owner) : TComponent(owner) {
    Screen->dataModules_.push_back(this);
}

TDataModule::~TDataModule() {
    if (Screen) std::erase(Screen->dataModules_, this);
}

void TDataModule::AfterConstruction() {
    if (OnCreate) OnCreate(this);
}

void TDataModule::BeforeDestruction() {
    if (OnDestroy) OnDestroy(this);
    TComponent::BeforeDestruction();
}

// ---------------------------------------------------------------------------------------------
// TScreen

struct TScreen::Cursors {
    std::map<TCursor, TCursorObject*> byId;
    ~Cursors() {
        for (auto& [id, cursor] : byId)
            delete cursor;
    }
};

TScreen::TScreen() : cursors_(std::make_unique<Cursors>()) {
    for (const auto& [id, shape] : stockCursors)
        cursors_->byId[id] = new TCursorObject{shape, QImage(), QPoint()};
}

TScreen::~TScreen() = default;

TWinControl* TScreen::GetActiveControl() const {
    return activeForm_ ? activeForm_->GetActiveControl() : nullptr;
}

void TScreen::SetCursor(TCursor value) {
    if (value == cursor_) return;
    cursor_ = value;
    if (value != crDefault) {
        ::SetCursor(GetCursors(value));
        return;
    }
    TPoint point;
    GetCursorPos(point);
    TControl* over = GetCaptureControl() ? GetCaptureControl() : FindDragTarget(point, true);
    TCursor cursor = crDefault;
    for (TControl* control = over; control && cursor == crDefault; control = control->GetParent())
        cursor = control->GetCursor();
    ::SetCursor(GetCursors(cursor));
}

HCURSOR TScreen::GetCursors(TCursor id) const {
    auto it = cursors_->byId.find(id);
    if (it == cursors_->byId.end()) it = cursors_->byId.find(crDefault);
    return it->second;
}

void TScreen::SetCursors(TCursor id, HCURSOR cursor) {
    auto* object = static_cast<TCursorObject*>(cursor);
    auto& slot = cursors_->byId[id];
    if (slot == object) return;
    delete slot;
    slot = object ? object : new TCursorObject{};
}

int TScreen::GetWidth() const {
    return PrimaryScreen(false).width();
}

int TScreen::GetHeight() const {
    return PrimaryScreen(false).height();
}

TRect TScreen::GetWorkAreaRect() const {
    const QRect area = PrimaryScreen(true);
    return Bounds(area.x(), area.y(), area.width(), area.height());
}

std::vector<std::string> TScreen::GetFonts() const {
    QtSupport::EnsureApplication();
    std::vector<std::string> fonts;
    for (const QString& family : QFontDatabase::families())
        fonts.push_back(family.toStdString());
    return fonts;
}

void TScreen::SetActiveForm(TCustomForm* form) {
    if (form == activeForm_) return;
    TCustomForm* old = activeForm_;
    activeForm_ = form;
    if (old && old->GetActive()) old->Activate(false);
    // The active form comes first, as the z-order goes.
    if (form) {
        std::erase(forms_, form);
        forms_.insert(forms_.begin(), form);
    }
    if (Application) Application->SetActive(form != nullptr);
    if (OnActiveFormChange) OnActiveFormChange(nullptr);
}

// ---------------------------------------------------------------------------------------------
// TApplication

struct TApplication::HelpViewer {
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

void TApplication::Initialize() {
    QtSupport::EnsureApplication();
}

int TApplication::HookMainWindow(TWindowHook hook) {
    const int id = nextWindowHook_++;
    windowHooks_.insert(windowHooks_.begin(), {id, std::move(hook)});
    return id;
}

void TApplication::UnhookMainWindow(int id) {
    std::erase_if(windowHooks_, [id](const auto& entry) { return entry.first == id; });
}

void TApplication::WndProc(TMessage& message) {
    message.Result = 0;
    for (auto& [id, hook] : std::vector(windowHooks_))
        if (hook(message)) return;
    if (message.Msg == WM_SYSCOMMAND && (message.WParam & 0xFFF0) == SC_MINIMIZE) Minimize();
    if (message.Msg == WM_SYSCOMMAND && (message.WParam & 0xFFF0) == SC_RESTORE) Restore();
    if (message.Msg == WM_CLOSE && mainForm_) mainForm_->Close();
    if (message.Msg == WM_ACTIVATEAPP) SetActive(message.WParam != 0);
    if (message.Msg == WM_TIMER && message.WParam == hintShowTimer) {
        KillTimer(handle_, hintShowTimer);
        ShowHintNow();
    }
    if (message.Msg == WM_TIMER && message.WParam == hintHideTimer) HideHintNow();
}

std::string TApplication::GetExeName() const {
    std::error_code error;
    const auto path = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : path.string();
}

void TApplication::Run() {
    QtSupport::EnsureApplication();
    if (mainForm_ && !mainForm_->GetVisible()) mainForm_->Show();
    while (!terminated_)
        HandleMessage();
}

void TApplication::ProcessMessage(TMsg& msg) {
    if (msg.message == WM_QUIT) {
        terminated_ = true;
        return;
    }
    // Keys and mouse buttons put a showing hint away.
    const bool button = msg.message >= WM_LBUTTONDOWN && msg.message <= WM_MOUSELAST;
    const bool key = msg.message >= WM_KEYFIRST && msg.message <= WM_KEYLAST;
    if ((button || key) && hintWindow_ && hintWindow_->IsShowing()) CancelHint();
    try {
        bool handled = false;
        if (OnMessage) OnMessage(msg, handled);
        if (!handled && !IsKeyMsg(msg)) DispatchMessage(msg);
    } catch (...) {
        HandleException(this);
    }
    FreeReleasedForms();
}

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

void TApplication::Idle() {
    bool done = true;
    try {
        if (OnIdle) OnIdle(this, done);
        if (done && actionIdleHandler()) actionIdleHandler()();
    } catch (...) {
        HandleException(this);
    }
    if (done && !terminated_) WaitMessage();
}

void TApplication::Terminate() {
    terminated_ = true;
    PostQuitMessage(0);
}

bool TApplication::IsShortCut(TWMKey& message) {
    bool handled = false;
    if (OnShortCut) OnShortCut(message, handled);
    if (handled) return true;
    return mainForm_ && mainForm_->IsShortCut(message);
}

bool TApplication::IsDialogChar(TMsg& msg) {
    TWinControl* control = FindControl(msg.hwnd);
    TCustomForm* form = control ? GetParentForm(control) : nullptr;
    if (!form || msg.wParam > 0xFF) return false;
    // Alt+letter is always an accelerator; a plain letter only where the focused control takes
    // no characters and is a button (as the dialog manager treats buttons).
    if (msg.message == WM_CHAR) {
        const auto code = static_cast<UINT>(control->Perform(WM_GETDLGCODE));
        const UINT buttons = DLGC_BUTTON | DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON | DLGC_RADIOBUTTON;
        if ((code & (DLGC_WANTCHARS | DLGC_WANTALLKEYS)) || !(code & buttons)) return false;
        if (msg.wParam <= ' ') return false;
    }
    return form->Perform(CM_DIALOGCHAR, msg.wParam, msg.lParam) != 0;
}

bool TApplication::IsKeyMsg(TMsg& msg) {
    if (msg.message == WM_CHAR || msg.message == WM_SYSCHAR) return IsDialogChar(msg);
    if (msg.message != WM_KEYDOWN && msg.message != WM_SYSKEYDOWN) return false;
    TWinControl* control = FindControl(msg.hwnd);
    if (!control) return false;
    const WORD key = static_cast<WORD>(msg.wParam);
    bool handled = false;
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
    if (!handled && form != mainForm_) handled = IsShortCut(keyMessage);
    if (!handled)
        handled =
            ComponentShortCut(shortCut, [](TComponent* owner) { return dynamic_cast<TDataModule*>(owner); });
    if (!handled && form) {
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
        if (mask && control->Perform(CM_WANTSPECIALKEY, key, msg.lParam) == 0 &&
            (control->Perform(WM_GETDLGCODE) & mask) == 0 &&
            form->Perform(CM_DIALOGKEY, key, msg.lParam) != 0)
            handled = true;
    }
    if (handled) {
        // The key is used up, so its character never arrives.
        TMsg next;
        const UINT charMessage = msg.message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR;
        TMsg peek;
        if (PeekMessage(peek, msg.hwnd, 0, 0, PM_NOREMOVE) && peek.message == charMessage)
            PeekMessage(next, msg.hwnd, charMessage, charMessage, PM_REMOVE);
    }
    return handled;
}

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
    if (!text.empty() && text.back() > '.') text += '.';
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
    QMessageBox::critical(nullptr, QString::fromStdString(title_), QString::fromStdString(text));
}

void TApplication::SetHint(const std::string& value) {
    if (value == hint_) return;
    hint_ = value;
    if (OnHint) OnHint(this);
}

namespace {
std::string ShortHint(const std::string& hint) {
    return hint.substr(0, hint.find('|'));
}
} // namespace

void TApplication::CancelHint() {
    KillTimer(handle_, hintShowTimer);
    HideHintNow();
    hintControl_ = nullptr;
}

void TApplication::HintMouseMessage(TControl* control) {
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
    if (OnShowHint) OnShowHint(info.HintStr, canShow, info);
    if (!canShow || info.HintStr.empty()) return;
    if (!hintWindow_) hintWindow_ = new THintWindow(this);
    TRect rect = hintWindow_->CalcHintRect(info.HintMaxWidth, info.HintStr);
    OffsetRect(rect, info.HintPos.X, info.HintPos.Y);
    hintWindow_->SetColor(info.HintColor);
    hintWindow_->ActivateHint(rect, info.HintStr);
    const int hide = info.HideTimeout > 0 ? info.HideTimeout : hintHidePause_;
    SetTimer(handle_, hintHideTimer, static_cast<UINT>(std::max(hide, 1)));
}

void TApplication::HideHintNow() {
    KillTimer(handle_, hintHideTimer);
    if (hintWindow_) hintWindow_->ReleaseHandle();
}

// ---------------------------------------------------------------------------------------------
// THintWindow

THintWindow::THintWindow(TComponent* owner) : TCustomControl(owner) {
    SetControlStyle(GetControlStyle() + csOpaque);
    SetColor(Application ? Application->GetHintColor() : clInfoBk);
    SetBounds(0, 0, 0, 0);
}

void THintWindow::CreateParams(TCreateParams& params) {
    TCustomControl::CreateParams(params);
    params.Style = WS_POPUP | WS_BORDER;
    params.ExStyle |= WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE | WS_EX_TOPMOST;
}

TRect THintWindow::CalcHintRect(int maxWidth, const std::string& hint) {
    TRect rect = Rect(0, 0, maxWidth, 0);
    GetCanvas()->SetFont(GetFont());
    DrawText(GetCanvas()->GetHandle(), hint, rect, DT_CALCRECT | DT_LEFT | DT_WORDBREAK | DT_NOPREFIX);
    rect.Right += 6;
    rect.Bottom += 2;
    return rect;
}

void THintWindow::ActivateHint(TRect rect, const std::string& hint) {
    SetCaption(hint);
    const int screenWidth = Screen->GetWidth(), screenHeight = Screen->GetHeight();
    if (rect.Right > screenWidth) OffsetRect(rect, screenWidth - rect.Right, 0);
    if (rect.Bottom > screenHeight) OffsetRect(rect, 0, screenHeight - rect.Bottom);
    if (rect.Left < 0) OffsetRect(rect, -rect.Left, 0);
    if (rect.Top < 0) OffsetRect(rect, 0, -rect.Top);
    SetBoundsRect(rect);
    HandleNeeded();
    GetHostWidget()->show();
    Invalidate();
}

void THintWindow::ReleaseHandle() {
    if (QWidget* widget = GetHostWidget()) widget->hide();
}

bool THintWindow::IsShowing() const {
    QWidget* widget = GetHostWidget();
    return widget && widget->isVisible();
}

void THintWindow::Paint() {
    TCanvas* canvas = GetCanvas();
    TRect rect = GetClientRect();
    canvas->GetBrush()->SetColor(GetColor());
    canvas->GetBrush()->SetStyle(bsSolid);
    canvas->FillRect(rect);
    canvas->GetBrush()->SetColor(clWindowFrame);
    canvas->FrameRect(rect);
    canvas->SetFont(GetFont());
    canvas->GetBrush()->SetStyle(bsClear);
    InflateRect(rect, -2, -1);
    DrawText(canvas->GetHandle(), GetCaption(), rect, DT_LEFT | DT_WORDBREAK | DT_NOPREFIX);
}

void TApplication::Minimize() {
    if (mainForm_) mainForm_->SetWindowState(wsMinimized);
    if (OnMinimize) OnMinimize(this);
}

void TApplication::Restore() {
    if (mainForm_ && mainForm_->windowState_ == wsMinimized)
        mainForm_->SetWindowState(mainForm_->restoredState_);
    if (OnRestore) OnRestore(this);
}

void TApplication::SetActive(bool active) {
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
    if (path.is_relative() && !exeName.empty()) path = std::filesystem::path(exeName).parent_path() / path;
    return path.replace_extension();
}
} // namespace

bool TApplication::HelpContext(int context) {
    if (OnHelp) {
        bool callHelp = true;
        const bool result = OnHelp(HELP_CONTEXT, context, callHelp);
        if (!callHelp) return result;
    }
    if (helpFile_.empty()) return false;
    // contexts.txt maps context numbers to pages: one "number=page" per line.
    std::ifstream map(HelpFolder(helpFile_, GetExeName()) / "contexts.txt");
    std::string line;
    while (std::getline(map, line)) {
        const auto equals = line.find('=');
        if (equals == std::string::npos) continue;
        if (StrToIntDef(Trim(line.substr(0, equals)), -1) == context)
            return HelpJump(Trim(line.substr(equals + 1)));
    }
    return false;
}

bool TApplication::HelpJump(const std::string& topic) {
    if (helpFile_.empty()) return false;
    std::filesystem::path page = HelpFolder(helpFile_, GetExeName()) / topic;
    if (page.extension() != ".html" && page.extension() != ".htm") page += ".html";
    if (!std::filesystem::exists(page)) return false;
    QtSupport::EnsureApplication();
    if (!helpViewer_) helpViewer_ = std::make_unique<HelpViewer>();
    if (!helpViewer_->window) {
        auto* window = new QWidget(nullptr, Qt::Window);
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->setWindowTitle(QString::fromStdString(title_.empty() ? "Help" : title_ + " Help"));
        auto* layout = new QVBoxLayout(window);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* browser = new QTextBrowser(window);
        browser->setOpenLinks(true);
        layout->addWidget(browser);
        window->resize(640, 480);
        helpViewer_->window = window;
        helpViewer_->browser = browser;
    }
    helpViewer_->browser->setSource(QUrl::fromLocalFile(QString::fromStdString(page.string())));
    helpViewer_->page = page.filename().string();
    helpViewer_->window->show();
    return true;
}

std::string TApplication::GetHelpViewerPage() const {
    if (!helpViewer_ || !helpViewer_->window) return std::string();
    return helpViewer_->page;
}

void TApplication::CloseHelpViewer() {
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
    if (!responder()) throw EInvalidOperation("No modal responder is set");
    const TModalResponder current = responder(); // the responder may replace itself
    return current(request);
}

TModalResponderScope::TModalResponderScope(TModalResponder value) : previous_(std::move(responder())) {
    responder() = std::move(value);
}

TModalResponderScope::~TModalResponderScope() {
    responder() = std::move(previous_);
}

void PopupMenuAt(TPopupMenu* menu, TControl* popupComponent, const TPoint& screen) {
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
    menuBarHandler() = std::move(handler);
}

void SetPopupMenuHandler(std::function<void(TPopupMenu*, TControl*, const TPoint&)> handler) {
    popupHandler() = std::move(handler);
}

void SetPopupMenuShortCutHandler(std::function<bool(TPopupMenu*, TShortCut)> handler) {
    popupShortCutHandler() = std::move(handler);
}

int AddComponentShortCutHandler(TComponent* owner, std::function<bool(TShortCut)> handler) {
    static int nextId = 1;
    componentShortCutHandlers().push_back({nextId, owner, std::move(handler)});
    return nextId++;
}

void RemoveComponentShortCutHandler(int id) {
    std::erase_if(componentShortCutHandlers(), [id](const auto& entry) { return entry.id == id; });
}

void SetActionIdleHandler(std::function<void()> handler) {
    actionIdleHandler() = std::move(handler);
}
