// Forms, frames and data modules: showing, closing and modal loops of forms, their focus, and the
// key path of the form (KeyPreview, shortcuts, dialog keys).
#include "platform/forms/Forms.h"

#include "platform/forms/ControlsPrivate.h"
#include "platform/forms/FormsPrivate.h"
#include "platform/forms/WinApi.h"
#include "platform/forms/WindowSystem.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/GraphicsObjects.h"
#include "platform/graphics/QtSupport.h"
#include "platform/rtl/Strings.h"

#include <QApplication>
#include <QCursor>
#include <QFontDatabase>
#include <QFontMetrics>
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

// Sends a focus message; false when the handler moved the focus elsewhere meanwhile.
bool SendFocusMessage(TControl* control, UINT message, HWND expectedFocus) {
    control->Perform(message);
    return GetFocus() == expectedFocus;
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
    {"KeyPreview", &TCustomForm::GetKeyPreview, &TCustomForm::SetKeyPreview},
    {"Position", &TCustomForm::GetPosition, &TCustomForm::SetPosition},
    {"WindowState", &TCustomForm::GetWindowState, &TCustomForm::SetWindowState},
};

} // namespace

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
    std::erase(FormsState::releasedForms(), this);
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
    TellMoment(fmDestroy);
    if (OnDestroy) OnDestroy(this);
}

void TCustomForm::DoShow() {
    TellMoment(fmShow);
    if (OnShow) OnShow(this);
}

int TCustomForm::AddMomentHandler(TFormMoment moment, std::function<void()> handler) {
    const int id = nextMomentHandler_++;
    momentHandlers_.push_back({id, moment, std::move(handler)});
    return id;
}

void TCustomForm::RemoveMomentHandler(int id) {
    std::erase_if(momentHandlers_, [id](const TMomentHandler& entry) { return entry.Id == id; });
}

void TCustomForm::TellMoment(TFormMoment moment) {
    // A handler may remove itself or others: each runs from a copy, if still registered.
    const std::vector<TMomentHandler> handlers = momentHandlers_;
    for (const TMomentHandler& entry : handlers) {
        if (entry.Moment != moment) continue;
        const bool registered = std::any_of(momentHandlers_.begin(), momentHandlers_.end(),
                                            [&](const TMomentHandler& held) { return held.Id == entry.Id; });
        if (registered) entry.Handler();
    }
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
    // Each border style offers only the icons its frame has room for: a dialog a close and a help
    // button, a tool window a close button, a borderless form none.
    TBorderIcons icons = borderIcons_;
    switch (borderStyle_) {
    case bsNone:
        params.Style |= WS_POPUP;
        icons = {};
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
        icons = icons * TBorderIcons{biSystemMenu, biHelp};
        break;
    }
    if (borderStyle_ == bsToolWindow || borderStyle_ == bsSizeToolWin) {
        params.ExStyle |= WS_EX_TOOLWINDOW;
        icons = icons * TBorderIcons{biSystemMenu};
    }
    if (icons.Contains(biSystemMenu)) params.Style |= WS_SYSMENU;
    if (icons.Contains(biMinimize)) params.Style |= WS_MINIMIZEBOX;
    if (icons.Contains(biMaximize)) params.Style |= WS_MAXIMIZEBOX;
    if (icons.Contains(biHelp)) params.ExStyle |= WS_EX_CONTEXTHELP;
    if (formStyle_ == fsStayOnTop) params.ExStyle |= WS_EX_TOPMOST;
    if (popup_) params.ExStyle |= WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW;
}

void TCustomForm::CreateWindowHandle(const TCreateParams& params) {
    TWinControl::CreateWindowHandle(params);
    QWidget* widget = GetHostWidget();
    TWinControlAccess::HostOf(this)->popup = popup_;
    Qt::WindowFlags flags = widget->windowFlags();
    if (popup_) {
        widget->setWindowFlags(flags | Qt::Tool | Qt::FramelessWindowHint | Qt::BypassWindowManagerHint);
        widget->setAttribute(Qt::WA_ShowWithoutActivating);
        return;
    }
    // A form placed in another control is a child there, with no frame of the window manager's.
    if (!widget->isWindow()) return;
    // The frame's buttons are told to the window manager one by one: without any, Qt would offer all.
    // As on the system, the buttons come with the system menu, and help only where neither minimize
    // nor maximize is offered.
    const bool frame = !(flags & Qt::FramelessWindowHint);
    const bool systemMenu = frame && (params.Style & WS_SYSMENU);
    const bool minimize = systemMenu && (params.Style & WS_MINIMIZEBOX);
    const bool maximize = systemMenu && (params.Style & WS_MAXIMIZEBOX);
    // A dialog frame makes a dialog for the window manager, which keeps it above the program's windows.
    const Qt::WindowFlags type = params.ExStyle & WS_EX_TOOLWINDOW      ? Qt::Tool
                                 : params.ExStyle & WS_EX_DLGMODALFRAME ? Qt::Dialog
                                                                        : Qt::Window;
    flags = (flags & (Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)) | type | Qt::CustomizeWindowHint;
    flags.setFlag(Qt::WindowTitleHint, frame);
    flags.setFlag(Qt::WindowSystemMenuHint, systemMenu);
    flags.setFlag(Qt::WindowCloseButtonHint, systemMenu);
    flags.setFlag(Qt::WindowMinimizeButtonHint, minimize);
    flags.setFlag(Qt::WindowMaximizeButtonHint, maximize);
    flags.setFlag(Qt::WindowContextHelpButtonHint,
                  systemMenu && (params.ExStyle & WS_EX_CONTEXTHELP) && !minimize && !maximize);
    widget->setWindowFlags(flags);
}

void TCustomForm::SetMenu(TMainMenu* value) {
    if (value == menu_) return;
    menu_ = value;
    MenuChanged();
}

void TCustomForm::MenuChanged() {
    if (GetComponentState().Contains(csDestroying)) return;
    const TMenuBarHandler& handler = FormsState::menuBarHandler();
    SetNonClientTop(menu_ && handler.Height ? handler.Height(menu_) : 0);
    if (QWidget* widget = GetHostWidget()) widget->update(0, 0, GetWidth(), GetNonClientTop());
}

void TCustomForm::PaintNonClient(TCanvas& canvas, const TRect& rect) {
    if (menu_ && FormsState::menuBarHandler().Paint) FormsState::menuBarHandler().Paint(menu_, canvas, rect);
}

bool TCustomForm::IsShowing() const {
    auto* host = TWinControlAccess::HostOf(const_cast<TCustomForm*>(this));
    return GetVisible() && host && host->widget && host->widget->isVisible();
}

namespace {

// The window manager's frame around a window: its own once it shows framed, else the widest of
// the frames of the program's other windows (a maximised one has no border), as the frame is
// known only once a window shows. The offscreen platform has no window manager.
QMargins FrameMargins(QWidget* widget) {
    if (OffscreenPlatform()) return QMargins();
    const auto margins = [](QWidget* window) {
        return window->windowHandle() ? window->windowHandle()->frameMargins() : QMargins();
    };
    if (widget && widget->isVisible() && !margins(widget).isNull()) return margins(widget);
    QMargins widest;
    for (QWidget* other : QApplication::topLevelWidgets()) {
        if (other == widget || !other->isVisible()) continue;
        const QMargins frame = margins(other);
        widest = QMargins(std::max(widest.left(), frame.left()), std::max(widest.top(), frame.top()),
                          std::max(widest.right(), frame.right()), std::max(widest.bottom(), frame.bottom()));
    }
    return widest;
}

} // namespace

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
    const bool wasMaximized = windowState_ == wsMaximized;
    if (windowState_ == wsNormal) normalBounds_ = GetBoundsRect();
    if (value == wsMinimized) restoredState_ = windowState_;
    windowState_ = value;
    // The window manager hears of the state before the layer places the window, so that what it
    // restores does not undo the placement.
    QWidget* widget = GetHostWidget();
    const bool shown = widget && widget->isVisible();
    if (shown && value != wsMinimized) {
        if (widget->isMinimized()) widget->showNormal();
        ShowMaximizedState(widget, value == wsMaximized);
    }
    // A window manager places a shown window it maximises (the user's click on its frame, or the
    // request above); bounds of the layer's own would make it give the maximised state up again.
    if (value == wsMaximized && !(shown && !FrameMargins(widget).isNull())) {
        const TMinMaxInfo info = MinMaxInfo();
        SetBounds(info.ptMaxPosition.X, info.ptMaxPosition.Y, info.ptMaxSize.X, info.ptMaxSize.Y);
    } else if (value == wsNormal) {
        SetBoundsRect(normalBounds_);
        // Qt places a window by the frame it last heard of, here the maximised one without side
        // borders, which puts the restored frame off by them: the frame's place goes to the window
        // manager as such.
        if (shown && wasMaximized && !OffscreenPlatform())
            widget->windowHandle()->setFramePosition(QPoint(normalBounds_.Left, normalBounds_.Top));
    }
    // The layer places maximised windows itself; minimising is left to the window system.
    if (shown && value == wsMinimized) widget->showMinimized();
}

TRect TCustomForm::GetNormalBounds() const {
    return windowState_ == wsNormal ? GetBoundsRect() : normalBounds_;
}

void TCustomForm::SetNormalBounds(const TRect& rect) {
    normalBounds_ = rect;
    if (windowState_ == wsNormal) SetBoundsRect(rect);
}

void TCustomForm::ConstrainedResize(int& width, int& height) {
    // The title's room comes first, so that the form's own constraints have the last word.
    if (!popup_ && borderStyle_ != bsNone && windowState_ == wsNormal && !GetText().empty()) {
        // The title bar's height is its frame's top; beside the caption in a bold title font it
        // holds the icon and up to three buttons with their padding, some six squares of that height.
        // A frame without side borders is a maximised one, which the window manager may still
        // report while it restores the window to a size it kept: no measure of the room.
        const QMargins frame = FrameMargins(GetHostWidget());
        if (const int titleHeight = frame.top(); titleHeight > 0 && frame.left() + frame.right() > 0) {
            // Measured once a caption: sizing runs on every move of a sizing border.
            if (captionWidth_ < 0) {
                QFont font = QFontDatabase::systemFont(QFontDatabase::TitleFont);
                font.setBold(true);
                captionWidth_ = QFontMetrics(font).horizontalAdvance(QString::fromStdString(GetText()));
            }
            // A caption longer than the screen is shortened by the window manager: the title's room
            // ends at the work area, frame included.
            const int room = Screen->GetWorkAreaRect().Width() - frame.left() - frame.right();
            width = std::max(width, std::min(captionWidth_ + 6 * titleHeight, room));
        }
    }
    TWinControl::ConstrainedResize(width, height);
}

void TCustomForm::TextChanged() {
    TWinControl::TextChanged();
    captionWidth_ = -1;
    // A longer caption may need a wider title bar than the form was given; widened, the form
    // stays whole on the screen.
    const int width = GetWidth();
    SetBounds(GetLeft(), GetTop(), GetWidth(), GetHeight());
    if (GetWidth() > width) MakeFullyVisible();
}

void TCustomForm::MakeFullyVisible() {
    const TRect area = Screen->GetWorkAreaRect();
    const QMargins frame = FrameMargins(GetHostWidget());
    const int width = GetWidth() + frame.left() + frame.right();
    const int height = GetHeight() + frame.top() + frame.bottom();
    const int left = std::max(std::min(GetLeft(), area.Right - width), area.Left);
    const int top = std::max(std::min(GetTop(), area.Bottom - height), area.Top);
    SetBounds(left, top, GetWidth(), GetHeight());
}

namespace {

// A dialog, and a form shown modally, belongs to the form it was made for, else the active form,
// else the main form: the window manager keeps it above that window and minimises the two together,
// so a modal window never hides alone behind the window it blocks.
void BelongToOwnerWindow(TCustomForm* form, QWidget* widget) {
    auto* record = WindowSystem::Find(form->GetHandle());
    TCustomForm* owner = record ? GetParentForm(FindControl(record->owner)) : nullptr;
    if (!owner && Screen) owner = Screen->GetActiveForm();
    if (!owner && Application) owner = Application->GetMainForm();
    if (!owner || owner == form || !owner->IsShowing()) return;
    QWindow* ownerWindow = TWinControlAccess::HostOf(owner)->widget->window()->windowHandle();
    widget->winId();
    QWindow* window = widget->windowHandle();
    for (QWindow* up = ownerWindow; up; up = up->transientParent())
        if (up == window) return;
    window->setTransientParent(ownerWindow);
}

} // namespace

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
    // As on the system, a form shown while another one is modal is not held by that modality (a
    // tool window the modal form opens): it becomes a window of the modal form.
    if (auto* modal = dynamic_cast<THostWidget*>(QApplication::activeModalWidget());
        modal && modal != widget && !modal_ && !popup_ && !widget->parentWidget())
        widget->setParent(modal, widget->windowFlags());
    if (!wasShowing && !popup_ && !widget->parentWidget() && (modal_ || widget->windowType() == Qt::Dialog))
        BelongToOwnerWindow(this, widget);
    if (windowState_ == wsMinimized)
        widget->showMinimized();
    else {
        // Maximised to the window manager too, which then frames it as such.
        ShowMaximizedState(widget, windowState_ == wsMaximized);
        widget->show();
        // Shown again, a window would keep its old place in the stack (a dialog shown a second
        // time under the one that raised it) where no window manager raises it.
        RaiseWindow(widget);
    }
    ShowOwnerToWindowManager(widget);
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
    // A window that holds the mouse (a double-click that opens this form) ends its mode and lets go,
    // so the modal form gets the mouse.
    CancelDrag();
    if (HWND capture = GetCapture()) SendMessage(capture, WM_CANCELMODE, 0, 0);
    ReleaseCapture();
    // Input goes to the modal form alone while it shows.
    HandleNeeded();
    GetHostWidget()->setWindowModality(Qt::ApplicationModal);
    // Ends the modal state; the windows the form adopted meanwhile stand alone again, as shown.
    const auto endModal = [this] {
        modal_ = false;
        Hide();
        QWidget* widget = GetHostWidget();
        if (!widget) return;
        widget->setWindowModality(Qt::NonModal);
        const QObjectList children = widget->children();
        for (QObject* child : children)
            if (auto* window = dynamic_cast<THostWidget*>(child); window && window->isWindow()) {
                const bool shown = window->isVisible();
                window->setParent(nullptr, window->windowFlags());
                if (shown) window->show();
            }
        Application->HelpViewerFollowsModality();
    };
    Show();
    Application->HelpViewerFollowsModality();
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
        endModal();
        throw;
    }
    endModal();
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
    if (std::find(FormsState::releasedForms().begin(), FormsState::releasedForms().end(), this) ==
        FormsState::releasedForms().end())
        FormsState::releasedForms().push_back(this);
    PostThreadMessage(WM_NULL, 0, 0); // wakes the loop so the form goes soon
}

bool TCustomForm::CloseQuery() {
    bool canClose = true;
    if (OnCloseQuery) OnCloseQuery(this, canClose);
    if (canClose) TellMoment(fmClose);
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
    bool completed = true;
    {
        // Cleared on every path: a leave that raises (a field refusing what was typed) would otherwise leave
        // the control unable ever to take the focus again.
        struct TFocusing {
            TWinControl* Control;
            explicit TFocusing(TWinControl* control) : Control(control) {
                Control->SetControlState(Control->GetControlState() + csFocusing);
            }
            ~TFocusing() { Control->SetControlState(Control->GetControlState() - csFocusing); }
        } focusing(control);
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
    }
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
    return FormsState::ComponentShortCut(shortCut, [this](TComponent* owner) {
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

void TCustomForm::StartMove() {
    QWidget* widget = GetHostWidget();
    if (widget && widget->windowHandle() && widget->windowHandle()->startSystemMove()) return;
    moving_ = true;
    GetCursorPos(moveStart_);
    moveOrigin_ = Point(GetLeft(), GetTop());
    SetCaptureControl(this);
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
        case SC_MOVE:
            StartMove();
            return;
        default:
            break;
        }
        break;
    case WM_MOUSEMOVE:
        if (moving_) {
            TPoint pointer;
            GetCursorPos(pointer);
            SetBounds(moveOrigin_.X + pointer.X - moveStart_.X, moveOrigin_.Y + pointer.Y - moveStart_.Y,
                      GetWidth(), GetHeight());
            return;
        }
        break;
    case WM_LBUTTONUP:
        if (moving_) {
            moving_ = false;
            SetCaptureControl(nullptr);
            return;
        }
        break;
    case CM_RELEASE:
        Release();
        return;
    case CM_MENUCHANGED:
        MenuChanged();
        return;
    case WM_NCLBUTTONDOWN:
        if (message.WParam == HTMENU && menu_ && FormsState::menuBarHandler().Press) {
            // The press comes in screen coordinates; the bar's own start at its top-left corner.
            const TPoint client = ScreenToClient(Point(message.LParamLo(), message.LParamHi()));
            FormsState::menuBarHandler().Press(menu_, this, Point(client.X, client.Y + GetNonClientTop()));
            return;
        }
        break;
    case CM_DIALOGCHAR:
        // Captions of the client area first, then the menu bar's items (Alt+letter only).
        TWinControl::Dispatch(message);
        if (message.Result == 0 && menu_ && (message.LParam & 0x20000000) &&
            FormsState::menuBarHandler().Accelerator && message.WParam < 0x80)
            message.Result =
                FormsState::menuBarHandler().Accelerator(menu_, this, static_cast<char>(message.WParam)) ? 1
                                                                                                         : 0;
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
