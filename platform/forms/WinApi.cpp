// The Windows user-interface calls over the layer's windows. Focus, capture and key state are
// the layer's own (Qt's focus only follows), so routing and Enter/Exit never depend on what the
// window system does with popups; painting goes through each window's persistent image.
#include "platform/forms/WinApi.h"

#include "platform/forms/ControlsPrivate.h"
#include "platform/forms/Forms.h"
#include "platform/forms/WindowSystem.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/QtSupport.h"

#include <QApplication>
#include <QCursor>
#include <QPainter>
#include <QScrollBar>
#include <array>
#include <cstring>
#include <map>
#include <utility>

namespace {

// Input and drawing state shared by the calls below. The focus and capture handles can outlive
// their windows, so read them through GetFocus and GetCapture, which drop a dead one first. The
// context map records which window a context was made for, and ReleaseDC frees a context only if
// it finds it there.
struct UiState {
    HWND focus = nullptr;
    HWND capture = nullptr;
    std::array<BYTE, 256> keys{};    // as of the input last taken from the queue (GetKeyState)
    std::array<BYTE, 256> keysNow{}; // as the keyboard holds them (GetAsyncKeyState)
    UINT doubleClickTime = 500;
    HCURSOR cursor = nullptr;
    std::map<HDC, HWND> dcs; // contexts from GetDC and BeginPaint
    QImage screenImage;      // what GetDC(nullptr) draws on
};

// Never destroyed: windows and contexts let go at the program's end still find it.
UiState& ui() {
    static UiState& instance = *new UiState;
    return instance;
}

TWinControl* ControlOf(HWND window) {
    return FindControl(window);
}

// A TRect's right and bottom edges lie outside it, so the size is passed: Left 10 and Right 20
// give a width of 10, and Qt's right() is then 19.
QRect ToQRect(const TRect& rect) {
    return QRect(rect.Left, rect.Top, rect.Width(), rect.Height());
}

// Built from the size because Qt's right() and bottom() name the last pixel inside, one less than
// a TRect needs.
TRect FromQRect(const QRect& rect) {
    return Bounds(rect.x(), rect.y(), rect.width(), rect.height());
}

QRect ClientQRect(TWinControl* control) {
    return ToQRect(control->GetClientRect());
}

// Asks Qt to redraw part of the widget from client coordinates. A rectangle of zero width and
// height means the whole widget, so an EndPaint whose rcPaint is empty also refreshes everything.
void UpdateWidget(TWinControl* control, const QRect& rect = QRect()) {
    auto* host = TWinControlAccess::HostOf(control);
    if (!host || !host->widget) return;
    if (rect.isNull())
        host->widget->update();
    else {
        const TPoint offset = control->GetClientOffset(); // client to widget
        host->widget->update(rect.translated(offset.X, offset.Y));
    }
}

// The caller owns the canvas and must give it to FreeImageCanvas, which detaches it from the
// window's image before deleting it.
TCanvas* NewImageCanvas(TWinControl* control) {
    auto* canvas = new TCanvas;
    TWinControlAccess::AttachToImage(control, *canvas);
    return canvas;
}

void FreeImageCanvas(TWinControl* control, HDC dc) {
    // The window may have been destroyed while the context was out; then there is no image to
    // detach from and the canvas is just deleted.
    if (control) TWinControlAccess::DetachFromImage(control, *dc);
    delete dc;
}

// Adds region to the window's update region (client coordinates).
bool Invalidate(HWND window, const QRegion& region, bool erase) {
    auto* record = WindowSystem::Find(window);
    if (!record || !record->control) return false;
    // Parts outside the client area are dropped. If nothing is left the call still succeeds, but
    // no paint is asked for.
    const QRegion clipped = region.intersected(ClientQRect(record->control));
    if (clipped.isEmpty()) return true;
    record->update += clipped;
    // The flag is only raised here, so one call that wants erasing is enough even if later ones do
    // not; BeginPaint takes it down.
    if (erase) record->erase = true;
    WindowSystem::PaintPending(window);
    UpdateWidget(record->control, clipped.boundingRect());
    return true;
}

TScrollBarState* BarState(HWND window, int bar) {
    // SB_HORZ and SB_VERT are also the indexes into the host's bars, so other values such as
    // SB_BOTH must be stopped before the lookup.
    if (bar != SB_HORZ && bar != SB_VERT) return nullptr;
    TWinControl* control = ControlOf(window);
    if (!control) return nullptr;
    auto* host = TWinControlAccess::HostOf(control);
    return host ? &host->bars[bar] : nullptr;
}

// The highest position the thumb can take, where the last page ends at nMax: with nMax 99 and
// nPage 10 it is 90, and with no page it is 99. It can fall below nMin when the page is larger
// than the range, so callers raise it to nMin.
int MaxScrollPos(const TScrollInfo& info) {
    return info.nPage > 0 ? info.nMax - std::max(static_cast<int>(info.nPage) - 1, 0) : info.nMax;
}

// Shows or hides a bar; the client area changes, so the window hears WM_SIZE.
void SetBarVisible(HWND window, int bar, bool visible) {
    TWinControl* control = ControlOf(window);
    TScrollBarState* state = BarState(window, bar);
    // Ending here when nothing changes also stops a loop: a WM_SIZE handler that sets its scroll
    // range again comes back to this method with the same visibility.
    if (!state || state->visible == visible) return;
    state->visible = visible;
    auto* record = WindowSystem::Find(window);
    const LONG_PTR flag = bar == SB_HORZ ? WS_HSCROLL : WS_VSCROLL;
    if (visible)
        record->style |= flag;
    else
        record->style &= ~flag;
    // The bars are laid out before WM_SIZE goes out, so a handler that asks for the client size
    // gets the one the message carries.
    TWinControlAccess::LayoutScrollBars(control);
    InvalidateRect(window, nullptr, true);
    control->Perform(WM_SIZE, SIZE_RESTORED,
                     MAKELPARAM(static_cast<WORD>(control->GetClientWidth()),
                                static_cast<WORD>(control->GetClientHeight())));
    control->Realign();
}

// Moves the pixels that end in target by (dx, dy) inside the image, row by row in the order
// that reads every row before it is overwritten.
void ShiftPixels(QImage& image, const QRect& target, int dx, int dy) {
    const int bytes = image.depth() / 8;
    const auto width = static_cast<std::size_t>(target.width()) * bytes;
    image.bits(); // a shared image gets its own pixels first
    // The source row is y - dy and the source column target.left() - dx. Moving down by 2 into
    // rows 2 to 9 starts with row 9, read from row 7; starting at row 2 would overwrite row 4
    // before row 6 had read it. Within a row, and so for a purely sideways move, memmove copes
    // with the overlap.
    const auto row = [&](int y) {
        std::memmove(image.scanLine(y) + static_cast<std::ptrdiff_t>(target.left()) * bytes,
                     image.constScanLine(y - dy) + static_cast<std::ptrdiff_t>(target.left() - dx) * bytes,
                     width);
    };
    if (dy > 0)
        for (int y = target.bottom(); y >= target.top(); --y)
            row(y);
    else
        for (int y = target.top(); y <= target.bottom(); ++y)
            row(y);
}

void SyncBar(TScrollBarState& state) {
    if (!state.bar) return;
    // Without the blocker, setting the range and value here would send Qt's change signals as if
    // the user had moved the bar.
    const QSignalBlocker blocker(state.bar);
    // Qt's range ends at the last thumb position and not at the last unit, so the page is taken
    // off first: 0 to 99 with a page of 10 becomes 0 to 90.
    state.bar->setRange(state.info.nMin, std::max(MaxScrollPos(state.info), state.info.nMin));
    state.bar->setPageStep(std::max<int>(static_cast<int>(state.info.nPage), 1));
    if (!state.tracking) state.bar->setSliderPosition(state.info.nPos);
    state.bar->setValue(state.info.nPos);
    state.bar->setEnabled(state.enabled);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Focus, capture, keys, cursor

HWND GetFocus() {
    if (ui().focus && !IsWindow(ui().focus)) ui().focus = nullptr;
    return ui().focus;
}

HWND SetFocus(HWND window) {
    // A dead handle changes nothing and the present focus is answered; a null handle goes on and
    // takes the focus away.
    if (window && !IsWindow(window)) return GetFocus();
    TWinControl* control = ControlOf(window);
    // Focus in an inactive form activates it first (without its own choice of focus).
    if (control)
        if (TCustomForm* form = GetParentForm(control); form && !form->GetActive() && form->IsShowing())
            form->Activate(true, false);
    // Read after the activation above, which can run code that moves the focus itself.
    HWND old = GetFocus();
    if (window == old) return old;
    // The old window hears of its loss while GetFocus still answers it; the new handle is stored
    // afterwards.
    if (old) SendMessage(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(window), 0);
    ui().focus = window;
    if (control) {
        auto* host = TWinControlAccess::HostOf(control);
        // An embedded native widget takes Qt's focus in place of the window's own widget, so that
        // typing reaches it.
        QWidget* target = host ? (host->native ? host->native.data() : host->widget.data()) : nullptr;
        if (target) {
            target->setFocus(Qt::OtherFocusReason);
            // Focus marks (a check box's, a button's) show whichever way the focus came.
            target->window()->setAttribute(Qt::WA_KeyboardFocusChange);
        }
    }
    // The steps above can run handlers that move the focus on. The check keeps a window that has
    // already lost it again from hearing WM_SETFOCUS.
    if (window && ui().focus == window) SendMessage(window, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
    return old;
}

HWND GetActiveWindow() {
    TCustomForm* form = Screen ? Screen->GetActiveForm() : nullptr;
    // A form without a handle yet counts as no active window; asking does not create one.
    return form && form->HandleAllocated() ? form->GetHandle() : nullptr;
}

HWND GetCapture() {
    if (ui().capture && !IsWindow(ui().capture)) ui().capture = nullptr;
    return ui().capture;
}

HWND SetCapture(HWND window) {
    HWND old = GetCapture();
    if (old == window) return old;
    // Stored before the message, so the window losing the capture already finds the new owner
    // through GetCapture.
    ui().capture = window;
    if (old) SendMessage(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(window));
    return old;
}

bool ReleaseCapture() {
    HWND old = GetCapture();
    // Cleared first, so a WM_CAPTURECHANGED handler that calls ReleaseCapture again finds no owner
    // and sends no second message.
    ui().capture = nullptr;
    if (old) SendMessage(old, WM_CAPTURECHANGED, 0, 0);
    return true;
}

SHORT GetKeyState(int virtualKey) {
    // Bit 0x80 of the table means down and bit 0x01 toggled. They move to 0x8000 and 1 of the
    // result, so a table value of 0x81 gives 0x8001, which is negative as a SHORT.
    const BYTE state = ui().keys[static_cast<std::size_t>(virtualKey & 0xFF)];
    SHORT result = (state & 0x80) ? static_cast<SHORT>(0x8000) : 0;
    if (state & 0x01) result |= 1;
    return result;
}

SHORT GetAsyncKeyState(int virtualKey) {
    return (ui().keysNow[static_cast<std::size_t>(virtualKey & 0xFF)] & 0x80) ? static_cast<SHORT>(0x8000)
                                                                              : 0;
}

// Records a key in the live table. The toggle bit flips on the change from up to down, so
// auto-repeat leaves it alone: from 0x00 a first press gives 0x81 and its release 0x01, a second
// press gives 0x80 and its release 0x00.
void InputRouting::SetKeyDown(int virtualKey, bool down) {
    auto& state = ui().keysNow[static_cast<std::size_t>(virtualKey & 0xFF)];
    if (down && !(state & 0x80)) state ^= 0x01; // toggles on every press
    state = static_cast<BYTE>(down ? (state | 0x80) : (state & ~0x80));
    // The left and right modifier keys also count as the generic one.
    switch (virtualKey) {
    case VK_LSHIFT:
    case VK_RSHIFT:
        SetKeyDown(VK_SHIFT, down);
        break;
    case VK_LCONTROL:
    case VK_RCONTROL:
        SetKeyDown(VK_CONTROL, down);
        break;
    case VK_LMENU:
    case VK_RMENU:
        SetKeyDown(VK_MENU, down);
        break;
    default:
        break;
    }
    // While keyed input waits in the queue, GetKeyState must go on answering for the message last
    // taken, so the live table is copied over only when none is waiting. TakeKeys catches up
    // later.
    if (!WindowSystem::KeyedInputWaiting()) ui().keys = ui().keysNow;
}

// A copy fixed at the time of the call. A message that carries it keeps the key state of its own
// moment, whatever is pressed before it is handled.
std::shared_ptr<const std::array<BYTE, 256>> InputRouting::KeysNow() {
    return std::make_shared<const std::array<BYTE, 256>>(ui().keysNow);
}

void InputRouting::TakeKeys(const TMsg& msg) {
    if (!msg.keys) return;
    // With more keyed input behind this message its own snapshot applies. After the last one the
    // live table does, which also takes in key changes made since the snapshot.
    ui().keys = WindowSystem::KeyedInputWaiting() ? *msg.keys : ui().keysNow;
}

bool GetCursorPos(TPoint& point) {
    point = WindowSystem::CursorPos();
    return true;
}

bool SetCursorPos(int x, int y) {
    // Moves the layer's own pointer position, the one GetCursorPos answers; no mouse message is
    // sent from here.
    WindowSystem::CursorPos() = Point(x, y);
    return true;
}

// Finds the deepest window at a screen point. Candidates are gathered from the top down:
// parentless pop-ups, then stay-on-top and pop-up forms, then the active form, then the rest. The
// first showing one that contains the point is searched for children.
HWND WindowFromPoint(const TPoint& point) {
    if (!Screen) return nullptr;
    std::vector<TWinControl*> windows;
    if (TCustomForm* active = Screen->GetActiveForm()) windows.push_back(active);
    // The active form is already at the front of the list, so it is left out here.
    for (int i = 0; i < Screen->GetFormCount(); ++i)
        if (Screen->GetForms(i) != Screen->GetActiveForm()) windows.push_back(Screen->GetForms(i));
    // Parentless windows that are no forms (the pop-ups of drop-down editors), topmost ones first.
    std::vector<TWinControl*> popups;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* host = dynamic_cast<THostWidget*>(widget);
        TWinControl* control = host ? host->Control() : nullptr;
        // Hints let the pointer through, as the system's hint windows do.
        if (control && !control->GetParent() && !dynamic_cast<TCustomForm*>(control) &&
            !dynamic_cast<THintWindow*>(control))
            popups.push_back(control);
    }
    std::stable_partition(popups.begin(), popups.end(), [](TWinControl* popup) {
        return (GetWindowLong(popup->GetHandle(), GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
    });
    windows.insert(windows.begin(), popups.begin(), popups.end());
    // Popups and stay-on-top forms lie over the others.
    std::stable_partition(windows.begin(), windows.end(), [](TWinControl* window) {
        auto* form = dynamic_cast<TCustomForm*>(window);
        return !form || form->GetFormStyle() == fsStayOnTop || form->IsPopup();
    });
    for (TWinControl* window : windows) {
        if (!window->IsShowing() || !PtInRect(window->GetBoundsRect(), point)) continue;
        // Goes down one level per round until no visible child contains the point. Controls are
        // tried from the last to the first, so of two that overlap the later one wins. Controls
        // without a window of their own are passed over, and a disabled child is still found.
        for (bool descended = true; descended;) {
            descended = false;
            const TPoint client = window->ScreenToClient(point);
            for (int i = window->GetControlCount() - 1; i >= 0; --i) {
                auto* child = dynamic_cast<TWinControl*>(window->GetControls(i));
                if (child && child->GetVisible() && PtInRect(child->GetBoundsRect(), client)) {
                    window = child;
                    descended = true;
                    break;
                }
            }
        }
        return window->GetHandle();
    }
    return nullptr;
}

UINT GetDoubleClickTime() {
    return ui().doubleClickTime;
}

bool SetDoubleClickTime(UINT milliseconds) {
    // Zero puts back the starting value of 500 milliseconds.
    ui().doubleClickTime = milliseconds == 0 ? 500 : milliseconds;
    return true;
}

HCURSOR SetCursor(HCURSOR cursor) {
    HCURSOR old = ui().cursor;
    ui().cursor = cursor;
    // Qt shows the cursor on the window under the pointer.
    TPoint point;
    GetCursorPos(point);
    // The capturing window comes first, since it gets the mouse wherever the pointer is. With no
    // window found the cursor is still remembered for GetCursor.
    HWND window = GetCapture() ? GetCapture() : WindowFromPoint(point);
    if (TWinControl* control = ControlOf(window))
        if (auto* host = TWinControlAccess::HostOf(control); host && host->widget)
            host->widget->setCursor(QtCursorOf(cursor));
    return old;
}

HCURSOR GetCursor() {
    return ui().cursor;
}

void MessageBeep(UINT) {
    ++WindowSystem::BeepCount();
    QApplication::beep();
}

// ---------------------------------------------------------------------------------------------
// Window geometry and state

HWND GetParent(HWND window) {
    TWinControl* control = ControlOf(window);
    return control && control->GetParent() ? control->GetParent()->GetHandle() : nullptr;
}

bool IsWindowVisible(HWND window) {
    TWinControl* control = ControlOf(window);
    return control && control->IsShowing();
}

bool IsWindowEnabled(HWND window) {
    TWinControl* control = ControlOf(window);
    return control && control->GetEnabled();
}

// Answers whether the window was disabled before, not whether the call worked: enabling a disabled
// window gives true, disabling an enabled one false. A handle without a control gives false as
// well.
bool EnableWindow(HWND window, bool enable) {
    TWinControl* control = ControlOf(window);
    if (!control) return false;
    const bool wasDisabled = !control->GetEnabled();
    control->SetEnabled(enable);
    return wasDisabled;
}

// Answers whether the window was visible before the call. Forms go through their own showing
// methods; other controls just have their visibility set.
bool ShowWindow(HWND window, int command) {
    TWinControl* control = ControlOf(window);
    if (!control) return false;
    const bool wasVisible = control->GetVisible();
    auto* form = dynamic_cast<TCustomForm*>(control);
    if (!form && !control->GetParent()) {
        // A window of its own that is not a form (a popup marker): shown as it is, never activated.
        control->SetVisible(command != SW_HIDE);
        if (QWidget* widget = TWinControlAccess::HostOf(control)
                                  ? TWinControlAccess::HostOf(control)->widget.data()
                                  : nullptr)
            widget->setVisible(command != SW_HIDE);
        return wasVisible;
    }
    switch (command) {
    case SW_HIDE:
        if (form)
            form->Hide();
        else
            control->SetVisible(false);
        break;
    case SW_SHOWMAXIMIZED:
        // Maximizing sets the state here and falls through to the default branch, where Show
        // activates the form.
        if (form) form->SetWindowState(wsMaximized);
        [[fallthrough]];
    case SW_SHOWNOACTIVATE:
    case SW_SHOWNA:
        // The commands that must not activate show a form as a pop-up at its present place. A
        // control that is no form falls through and is made visible like any other.
        if (form && command != SW_SHOWMAXIMIZED) {
            form->ShowPopup(form->GetLeft(), form->GetTop());
            break;
        }
        [[fallthrough]];
    default:
        if (form) {
            if (command == SW_SHOWMINIMIZED || command == SW_MINIMIZE) form->SetWindowState(wsMinimized);
            if (command == SW_RESTORE || command == SW_SHOWNORMAL) form->SetWindowState(wsNormal);
            form->Show();
        } else {
            control->SetVisible(true);
        }
        break;
    }
    return wasVisible;
}

bool GetClientRect(HWND window, TRect& rect) {
    TWinControl* control = ControlOf(window);
    if (!control) return false;
    rect = control->GetClientRect();
    return true;
}

bool GetWindowRect(HWND window, TRect& rect) {
    TWinControl* control = ControlOf(window);
    if (!control) return false;
    // A child's bounds are relative to its parent's client area and need converting; those of a
    // parentless window are screen coordinates already.
    const TPoint origin = control->GetParent()
                              ? control->GetParent()->ClientToScreen(control->GetBoundsRect().TopLeft())
                              : control->GetBoundsRect().TopLeft();
    rect = Bounds(origin.X, origin.Y, control->GetWidth(), control->GetHeight());
    return true;
}

bool ClientToScreen(HWND window, TPoint& point) {
    TWinControl* control = ControlOf(window);
    if (!control) return false;
    point = control->ClientToScreen(point);
    return true;
}

bool ScreenToClient(HWND window, TPoint& point) {
    TWinControl* control = ControlOf(window);
    if (!control) return false;
    point = control->ScreenToClient(point);
    return true;
}

int MapWindowPoints(HWND from, HWND to, TPoint* points, int count) {
    TWinControl* source = ControlOf(from);
    TWinControl* target = ControlOf(to);
    // A null window stands for the screen, whose origin is (0, 0). With client origins at (100,
    // 50) and (30, 20) the shift is (70, 30), so the point (5, 5) becomes (75, 35).
    const TPoint a = source ? source->ClientToScreen({}) : TPoint{};
    const TPoint b = target ? target->ClientToScreen({}) : TPoint{};
    const int dx = a.X - b.X, dy = a.Y - b.Y;
    for (int i = 0; i < count; ++i) {
        points[i].X += dx;
        points[i].Y += dy;
    }
    // The shift is packed with dx in the low word and dy in the high word. A negative one has to
    // be read back as a signed 16-bit value.
    return MAKELONG(static_cast<WORD>(dx), static_cast<WORD>(dy));
}

bool GetWindowPlacement(HWND window, TWindowPlacement& placement) {
    auto* form = dynamic_cast<TCustomForm*>(ControlOf(window));
    auto* record = WindowSystem::Find(window);
    if (!form || !record) return false;
    placement.flags = 0;
    switch (form->GetWindowState()) {
    case wsMaximized:
        placement.showCmd = SW_SHOWMAXIMIZED;
        break;
    case wsMinimized:
        placement.showCmd = SW_SHOWMINIMIZED;
        break;
    default:
        placement.showCmd = SW_SHOWNORMAL;
        break;
    }
    // Being hidden overrides the state found above, so a hidden maximized form reports SW_HIDE.
    if (!form->GetVisible()) placement.showCmd = SW_HIDE;
    placement.ptMinPosition = record->minPosition;
    placement.ptMaxPosition = record->maxPosition;
    placement.rcNormalPosition = form->GetNormalBounds();
    return true;
}

bool SetWindowPlacement(HWND window, const TWindowPlacement& placement) {
    auto* form = dynamic_cast<TCustomForm*>(ControlOf(window));
    auto* record = WindowSystem::Find(window);
    if (!form || !record) return false;
    // The positions and normal bounds are stored before ShowWindow runs, so a form that is then
    // restored comes up with the new bounds.
    record->minPosition = placement.ptMinPosition;
    record->maxPosition = placement.ptMaxPosition;
    form->SetNormalBounds(placement.rcNormalPosition);
    // Hiding takes a window on the screen: one being shown (its OnShow runs before it appears, and a
    // placement restored there reads it as hidden) goes on to the screen.
    if (placement.showCmd != SW_HIDE || IsWindowVisible(window))
        ShowWindow(window, static_cast<int>(placement.showCmd));
    return true;
}

bool IsIconic(HWND window) {
    auto* form = dynamic_cast<TCustomForm*>(ControlOf(window));
    return form && form->GetWindowState() == wsMinimized;
}

bool IsZoomed(HWND window) {
    auto* form = dynamic_cast<TCustomForm*>(ControlOf(window));
    return form && form->GetWindowState() == wsMaximized;
}

bool SystemParametersInfo(UINT action, UINT, void* data, UINT) {
    // The work area is the one setting answered here; other actions give false and leave the
    // caller's data alone.
    if (action != SPI_GETWORKAREA || !data || !Screen) return false;
    *static_cast<TRect*>(data) = Screen->GetWorkAreaRect();
    return true;
}

// Limits the window to a region, or lifts the limit when region is null. On success the window
// keeps a copy and frees the handle, so the caller must not use or delete it afterwards; when 0 is
// answered the handle is still the caller's.
int SetWindowRgn(HWND window, HRGN region, bool redraw) {
    TWinControl* control = ControlOf(window);
    if (!control) return 0;
    auto* host = TWinControlAccess::HostOf(control);
    if (host && host->widget) {
        if (region)
            host->widget->setMask(QtSupport::RegionOf(region));
        else
            host->widget->clearMask();
    }
    WindowSystem::WindowRecord* record = WindowSystem::Find(window);
    if (region)
        record->windowRegion = QtSupport::RegionOf(region);
    else
        record->windowRegion.reset();
    if (region) DeleteObject(region);
    if (redraw) InvalidateRect(window, nullptr, true);
    return 1;
}

int GetWindowRgn(HWND window, HRGN region) {
    WindowSystem::WindowRecord* record = WindowSystem::Find(window);
    if (!record || !record->windowRegion || !region) return RGN_ERROR;
    // The stored region is copied into the caller's own handle by way of a temporary one, so the
    // caller never holds the window's region itself.
    HRGN copy = QtSupport::MakeRegion(*record->windowRegion);
    const int kind = CombineRgn(region, copy, nullptr, RGN_COPY);
    DeleteObject(copy);
    return kind;
}

// ---------------------------------------------------------------------------------------------
// Painting

bool InvalidateRect(HWND window, const TRect* rect, bool erase) {
    auto* record = WindowSystem::Find(window);
    if (!record || !record->control) return false;
    return Invalidate(window, rect ? QRegion(ToQRect(*rect)) : QRegion(ClientQRect(record->control)), erase);
}

bool InvalidateRgn(HWND window, HRGN region, bool erase) {
    auto* record = WindowSystem::Find(window);
    if (!record || !record->control) return false;
    return Invalidate(window, region ? QtSupport::RegionOf(region) : QRegion(ClientQRect(record->control)),
                      erase);
}

bool ValidateRect(HWND window, const TRect* rect) {
    auto* record = WindowSystem::Find(window);
    if (!record) return false;
    if (rect)
        record->update -= QRegion(ToQRect(*rect));
    else
        record->update = QRegion();
    return true;
}

bool GetUpdateRect(HWND window, TRect* rect, bool erase) {
    auto* record = WindowSystem::Find(window);
    if (!record) return false;
    // This is the box around the update region, so it can cover places that need no painting: two
    // marked opposite corners give nearly the whole window.
    if (rect) *rect = record->update.isEmpty() ? TRect{} : FromQRect(record->update.boundingRect());
    return !record->update.isEmpty();
}

bool UpdateWindow(HWND window) {
    auto* record = WindowSystem::Find(window);
    if (!record || !record->control) return false;
    // Sends WM_PAINT at once. A window that is not showing keeps its update region for later.
    if (!record->update.isEmpty() && record->control->IsShowing()) SendMessage(window, WM_PAINT, 0, 0);
    return true;
}

bool RedrawWindow(HWND window, const TRect* rect, HRGN region, UINT flags) {
    auto* record = WindowSystem::Find(window);
    if (!record || !record->control) return false;
    // A region takes precedence over a rectangle; with neither, the whole client area is meant.
    QRegion area = region ? QtSupport::RegionOf(region)
                          : (rect ? QRegion(ToQRect(*rect)) : QRegion(ClientQRect(record->control)));
    if (flags & RDW_INVALIDATE) Invalidate(window, area, (flags & RDW_ERASE) != 0);
    if (flags & RDW_VALIDATE) record->update -= area;
    // Children with handles are treated over their whole client area, whatever part of the parent
    // was named. With RDW_UPDATENOW they paint before the parent does, because the parent's own
    // update follows this loop.
    if (flags & RDW_ALLCHILDREN)
        for (int i = 0; i < record->control->GetControlCount(); ++i)
            if (auto* child = dynamic_cast<TWinControl*>(record->control->GetControls(i));
                child && child->HandleAllocated())
                RedrawWindow(child->GetHandle(), nullptr, nullptr, flags);
    if (flags & RDW_UPDATENOW) UpdateWindow(window);
    return true;
}

// Opens a paint: takes the pending region, makes a canvas on the window's image clipped to it, and
// has the background erased if asked. A call that answers a canvas must be paired with EndPaint,
// which frees it.
HDC BeginPaint(HWND window, TPaintStruct& paint) {
    auto* record = WindowSystem::Find(window);
    paint = TPaintStruct{};
    if (!record || !record->control) return nullptr;
    TWinControl* control = record->control;
    const QRegion region = record->update.intersected(ClientQRect(control));
    // Emptied before anything is drawn, so parts invalidated during the paint are kept for the
    // next one and not lost at the end.
    record->update = QRegion();
    const bool erase = std::exchange(record->erase, false);
    TCanvas* canvas = NewImageCanvas(control);
    QtSupport::SetCanvasSystemClip(*canvas, &region);
    record->painting = region;
    // Paints of one window can nest; EndPaint forgets the painted region when the count is back at
    // 0.
    ++record->paintDepth;
    ui().dcs[canvas] = window;
    paint.hdc = canvas;
    paint.rcPaint = region.isEmpty() ? TRect{} : FromQRect(region.boundingRect());
    // Sent after the canvas is clipped and registered, so the handler can draw on it. A handler
    // that answers 0 has not erased, and fErase tells the painter to do so.
    if (erase) paint.fErase = SendMessage(window, WM_ERASEBKGND, reinterpret_cast<WPARAM>(canvas), 0) == 0;
    return canvas;
}

bool EndPaint(HWND window, const TPaintStruct& paint) {
    if (!paint.hdc) return false;
    // Removed before the canvas is deleted, so the map holds no pointer to a freed context.
    ui().dcs.erase(paint.hdc);
    TWinControl* control = ControlOf(window);
    if (auto* record = WindowSystem::Find(window); record && --record->paintDepth == 0)
        record->painting = QRegion();
    QtSupport::SetCanvasSystemClip(*paint.hdc, nullptr);
    FreeImageCanvas(control, paint.hdc);
    // The drawing went into the window's image; this asks Qt to bring the painted part to the
    // screen.
    if (control) UpdateWidget(control, ToQRect(paint.rcPaint));
    return true;
}

HDC GetDC(HWND window) {
    if (!window) {
        auto& image = ui().screenImage;
        // The image is made on first use and kept, so one screen context finds what an earlier one
        // drew. Its size is not adjusted afterwards.
        if (image.isNull()) {
            image = QImage(Screen ? Screen->GetWidth() : 1024, Screen ? Screen->GetHeight() : 768,
                           QImage::Format_RGB32);
            image.fill(Qt::white);
        }
        auto* canvas = new TCanvas;
        QtSupport::AttachCanvas(*canvas, image);
        ui().dcs[canvas] = nullptr;
        return canvas;
    }
    TWinControl* control = ControlOf(window);
    if (!control) return nullptr;
    // Unlike the canvas of BeginPaint, this one is not clipped to the update region and leaves
    // that region as it is.
    TCanvas* canvas = NewImageCanvas(control);
    ui().dcs[canvas] = window;
    return canvas;
}

// A context as from GetDC, with its drawing limited to clip when one is given. The flags have no
// effect.
HDC GetDCEx(HWND window, HRGN clip, DWORD) {
    HDC dc = GetDC(window);
    if (dc && clip) SelectClipRgn(dc, clip);
    return dc;
}

int ReleaseDC(HWND window, HDC dc) {
    auto it = ui().dcs.find(dc);
    // A context that is not registered gives 0 and is left alone, so a second release does not
    // delete it twice.
    if (it == ui().dcs.end()) return 0;
    ui().dcs.erase(it);
    TWinControl* control = ControlOf(window);
    if (!window) {
        QtSupport::DetachCanvas(*dc);
        delete dc;
        return 1;
    }
    FreeImageCanvas(control, dc);
    // What was drawn through the context is not tracked, so the whole widget is refreshed.
    if (control) UpdateWidget(control);
    return 1;
}

// Moves the client pixels inside scroll by (dx, dy), keeping the change within clip, and reports
// the uncovered part as a region, a rectangle and a region kind. The uncovered part is marked for
// painting only with SW_INVALIDATE; otherwise that is left to the caller.
int ScrollWindowEx(HWND window, int dx, int dy, const TRect* scroll, const TRect* clip, HRGN update,
                   TRect* updateRect, UINT flags) {
    auto* record = WindowSystem::Find(window);
    if (!record || !record->control) return RGN_ERROR;
    TWinControl* control = record->control;
    control->HandleNeeded();
    TWinControlAccess::FlushImage(control);
    auto* host = TWinControlAccess::HostOf(control);
    const QRect client = ClientQRect(control);
    const QRect area = (scroll ? ToQRect(*scroll) : client).intersected(client);
    const QRect limit = (clip ? ToQRect(*clip) : client).intersected(client);
    // The place where moved pixels end up. In a client area 100 pixels high, a dy of -10 takes
    // rows 0 to 99 to -10 to 89, cut to 0 to 89; rows 90 to 99 are then uncovered.
    const QRect moved = area.translated(dx, dy).intersected(area).intersected(limit);
    if (!host->image.isNull() && !moved.isEmpty()) ShiftPixels(host->image, moved, dx, dy);
    // What was waiting to be painted inside the area moves with the pixels.
    const QRegion pending = record->update.intersected(area);
    // The update region outside the area stays where it is; inside, a waiting strip at rows 50 to
    // 59 goes to 40 to 49 for a dy of -10. What leaves the area is dropped.
    record->update = record->update.subtracted(area) + pending.translated(dx, dy).intersected(area);
    const QRegion uncovered = QRegion(area.intersected(limit)).subtracted(QRegion(moved));
    if (flags & SW_SCROLLCHILDREN) {
        for (int i = 0; i < control->GetControlCount(); ++i) {
            auto* child = dynamic_cast<TWinControl*>(control->GetControls(i));
            // Without a scroll rectangle every child moves, those scrolled out of sight too.
            if (child && (!scroll || area.intersects(ToQRect(child->GetBoundsRect()))))
                child->SetBounds(child->GetLeft() + dx, child->GetTop() + dy, child->GetWidth(),
                                 child->GetHeight());
        }
    }
    if (flags & SW_INVALIDATE) Invalidate(window, uncovered, (flags & SW_ERASE) != 0);
    if (update) {
        HRGN result = QtSupport::MakeRegion(uncovered);
        CombineRgn(update, result, nullptr, RGN_COPY);
        DeleteObject(result);
    }
    if (updateRect) *updateRect = uncovered.isEmpty() ? TRect{} : FromQRect(uncovered.boundingRect());
    // The screen moves its pixels too, so only the uncovered part is drawn again.
    if (host->widget && !moved.isEmpty()) {
        const TPoint offset = control->GetClientOffset();
        // Qt's scroll of a rectangle leaves child widgets in place, which is why children are
        // moved separately above. If the shift is so large that no pixel stays, the other branch
        // redraws the area instead.
        host->widget->scroll(dx, dy, area.translated(offset.X, offset.Y));
    } else {
        UpdateWidget(control, area);
    }
    if (uncovered.isEmpty()) return NULLREGION;
    // A straight scroll uncovers one strip, a simple region; a diagonal one uncovers an L of more
    // than one rectangle, a complex one.
    return uncovered.rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

bool ScrollWindow(HWND window, int dx, int dy, const TRect* scroll, const TRect* clip) {
    // Without a scroll rectangle the children move along with the contents; with one they stay.
    // The uncovered part is marked for painting and erasing in both cases.
    return ScrollWindowEx(window, dx, dy, scroll, clip, nullptr, nullptr,
                          SW_INVALIDATE | SW_ERASE | (scroll ? 0u : static_cast<UINT>(SW_SCROLLCHILDREN))) !=
           RGN_ERROR;
}

// ---------------------------------------------------------------------------------------------
// Scroll bars

int SetScrollInfo(HWND window, int bar, const TScrollInfo& info, bool redraw) {
    TScrollBarState* state = BarState(window, bar);
    if (!state) return 0;
    TScrollInfo& current = state->info;
    if (info.fMask & SIF_RANGE) {
        current.nMin = info.nMin;
        current.nMax = info.nMax;
    }
    // The range is set before this, because the page is limited by it: with 0 to 99 a page of 200
    // becomes 100.
    if (info.fMask & SIF_PAGE)
        current.nPage =
            std::min<UINT>(info.nPage, static_cast<UINT>(std::max(current.nMax - current.nMin + 1, 0)));
    if (info.fMask & SIF_POS) current.nPos = info.nPos;
    // Done whatever the mask says, since a smaller range or larger page can leave the old position
    // too high. With 0 to 99 and a page of 10, position 95 becomes 90.
    current.nPos = std::clamp(current.nPos, current.nMin, std::max(MaxScrollPos(current), current.nMin));
    // A bar shows while there is something to scroll; with SIF_DISABLENOSCROLL it stays, disabled.
    const bool scrollable =
        current.nMax > current.nMin &&
        (current.nPage == 0 || static_cast<int>(current.nPage) <= current.nMax - current.nMin);
    // A change of position alone must not show or hide the bar, so that a ShowScrollBar setting
    // survives it.
    if (info.fMask & (SIF_RANGE | SIF_PAGE)) {
        if (info.fMask & SIF_DISABLENOSCROLL) {
            state->enabled = scrollable;
            SetBarVisible(window, bar, true);
        } else {
            state->enabled = true;
            SetBarVisible(window, bar, scrollable);
        }
    }
    SyncBar(*state);
    return current.nPos;
}

bool GetScrollInfo(HWND window, int bar, TScrollInfo& info) {
    TScrollBarState* state = BarState(window, bar);
    if (!state) return false;
    const UINT mask = info.fMask;
    if (mask & SIF_RANGE) {
        info.nMin = state->info.nMin;
        info.nMax = state->info.nMax;
    }
    if (mask & SIF_PAGE) info.nPage = state->info.nPage;
    if (mask & SIF_POS) info.nPos = state->info.nPos;
    // Outside a drag the track position equals the normal one.
    if (mask & SIF_TRACKPOS) info.nTrackPos = state->tracking ? state->info.nTrackPos : state->info.nPos;
    return true;
}

int SetScrollPos(HWND window, int bar, int position, bool redraw) {
    TScrollBarState* state = BarState(window, bar);
    if (!state) return 0;
    // Kept from before the change, because the answer is the old position while SetScrollInfo
    // answers the new one.
    const int old = state->info.nPos;
    TScrollInfo info;
    info.fMask = SIF_POS;
    info.nPos = position;
    SetScrollInfo(window, bar, info, redraw);
    return old;
}

int GetScrollPos(HWND window, int bar) {
    TScrollBarState* state = BarState(window, bar);
    return state ? state->info.nPos : 0;
}

bool SetScrollRange(HWND window, int bar, int minimum, int maximum, bool redraw) {
    TScrollInfo info;
    info.fMask = SIF_RANGE;
    info.nMin = minimum;
    info.nMax = maximum;
    // The comma makes the answer true whenever the bar exists; SetScrollInfo's own answer is a
    // position, and a position of 0 would read as failure.
    return BarState(window, bar) && (SetScrollInfo(window, bar, info, redraw), true);
}

bool GetScrollRange(HWND window, int bar, int& minimum, int& maximum) {
    TScrollBarState* state = BarState(window, bar);
    if (!state) return false;
    minimum = state->info.nMin;
    maximum = state->info.nMax;
    return true;
}

bool ShowScrollBar(HWND window, int bar, bool show) {
    if (bar == SB_BOTH) return ShowScrollBar(window, SB_HORZ, show) && ShowScrollBar(window, SB_VERT, show);
    if (!BarState(window, bar)) return false;
    // This holds until the next SetScrollInfo that changes range or page, which decides the
    // visibility anew.
    SetBarVisible(window, bar, show);
    return true;
}

bool EnableScrollBar(HWND window, int bar, UINT arrows) {
    if (bar == SB_BOTH)
        return EnableScrollBar(window, SB_HORZ, arrows) && EnableScrollBar(window, SB_VERT, arrows);
    TScrollBarState* state = BarState(window, bar);
    if (!state) return false;
    // Only ESB_DISABLE_BOTH disables the bar; other values enable it as a whole, so single arrows
    // are not told apart.
    state->enabled = arrows != ESB_DISABLE_BOTH;
    SyncBar(*state);
    return true;
}

void TWinControlAccess::LayoutScrollBars(TWinControl* control) {
    auto* host = control->host_.get();
    if (!host || !host->widget) return;
    // The bars stand inside the frame, below the non-client rows.
    const int frame = control->GetNonClientFrame();
    const int width = control->GetWidth() - frame, height = control->GetHeight() - frame;
    const int top = frame + control->GetNonClientTop();
    const int cx = GetSystemMetrics(SM_CXVSCROLL), cy = GetSystemMetrics(SM_CYHSCROLL);
    auto& vertical = host->bars[SB_VERT];
    auto& horizontal = host->bars[SB_HORZ];
    if (vertical.bar) {
        // Where both bars show, each leaves the corner free. A 200 by 100 window with a frame of
        // 2, no non-client rows and bars 17 thick gets a vertical bar at (181, 2) with height 79
        // and a horizontal one at (2, 81) with width 179.
        vertical.bar->setGeometry(width - cx, top, cx, height - top - (horizontal.visible ? cy : 0));
        vertical.bar->setVisible(vertical.visible);
    }
    if (horizontal.bar) {
        horizontal.bar->setGeometry(frame, height - cy, width - frame - (vertical.visible ? cx : 0), cy);
        horizontal.bar->setVisible(horizontal.visible);
    }
    host->frame = QImage();
    control->UpdateNativeRect();
}

// Turns a user action on Qt's bar into the WM_HSCROLL or WM_VSCROLL code and queues it as input.
// Both directions share the codes, so SB_LINEUP also means left.
void InputRouting::ScrollBarAction(TWinControl* control, int bar, int action) {
    auto* host = TWinControlAccess::HostOf(control);
    if (!host) return;
    TScrollBarState& state = host->bars[bar];
    int code = -1;
    switch (action) {
    case QAbstractSlider::SliderSingleStepSub:
        code = SB_LINEUP;
        break;
    case QAbstractSlider::SliderSingleStepAdd:
        code = SB_LINEDOWN;
        break;
    case QAbstractSlider::SliderPageStepSub:
        code = SB_PAGEUP;
        break;
    case QAbstractSlider::SliderPageStepAdd:
        code = SB_PAGEDOWN;
        break;
    case QAbstractSlider::SliderToMinimum:
        code = SB_TOP;
        break;
    case QAbstractSlider::SliderToMaximum:
        code = SB_BOTTOM;
        break;
    case QAbstractSlider::SliderMove:
        code = SB_THUMBTRACK;
        // Set for the length of a drag: GetScrollInfo then answers the thumb's place as the track
        // position, until ScrollBarReleased ends it.
        state.tracking = true;
        state.info.nTrackPos = state.bar->sliderPosition();
        break;
    default:
        return;
    }
    // The message has just 16 bits for the position, so 70000 arrives as 4464. While the drag
    // lasts, GetScrollInfo with SIF_TRACKPOS gives the full value.
    const int position = code == SB_THUMBTRACK ? state.info.nTrackPos : 0;
    WindowSystem::PostInput(
        WindowSystem::MakeMessage(control->GetHandle(), bar == SB_HORZ ? WM_HSCROLL : WM_VSCROLL,
                                  MAKEWPARAM(static_cast<WORD>(code), static_cast<WORD>(position)), 0));
    // The window moves the thumb itself (SetScrollInfo); only a dragged thumb follows the pointer.
    if (code != SB_THUMBTRACK) state.bar->setSliderPosition(state.info.nPos);
}

void InputRouting::ScrollBarReleased(TWinControl* control, int bar) {
    auto* host = TWinControlAccess::HostOf(control);
    if (!host) return;
    TScrollBarState& state = host->bars[bar];
    // Reacts to the end of a drag only; releasing the button after a click on an arrow or the page
    // area queues nothing here.
    if (!state.tracking) return;
    const UINT message = bar == SB_HORZ ? WM_HSCROLL : WM_VSCROLL;
    HWND window = control->GetHandle();
    const WORD position = static_cast<WORD>(state.info.nTrackPos);
    WindowSystem::PostInput(
        WindowSystem::MakeMessage(window, message, MAKEWPARAM(SB_THUMBPOSITION, position), 0));
    // Queued after SB_THUMBPOSITION, so the window gets the final position before it hears that
    // scrolling has ended.
    WindowSystem::PostInput(WindowSystem::MakeMessage(window, message, MAKEWPARAM(SB_ENDSCROLL, 0), 0));
    state.tracking = false;
}
