// The host widget of a windowed control: Qt's input becomes posted messages (mouse in client
// coordinates with MK_ flags, keys as virtual keys followed by their characters), a window's
// close request becomes WM_CLOSE, activation by the window system WM_ACTIVATE (and, for the
// whole application, WM_ACTIVATEAPP), and painting only copies the control's persistent image.
// Qt's own focus chain and shortcuts are kept out: the layer routes keys itself.
#include "platform/forms/ControlsPrivate.h"
#include "platform/forms/Forms.h"
#include "platform/forms/MessageLog.h"
#include "platform/forms/WindowSystem.h"
#include "platform/graphics/QtSupport.h"
#include "platform/rtl/Clock.h"
#include "platform/rtl/Restore.h"

#include <QApplication>
#include <QChildEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <QWindow>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <optional>
#include <utility>
#include <xcb/xcb.h>

namespace {

struct KeyPair {
    int qt;
    int vk;
    bool keypad;
};

const KeyPair keyTable[] = {
    {Qt::Key_Backspace, VK_BACK, false},
    {Qt::Key_Tab, VK_TAB, false},
    {Qt::Key_Backtab, VK_TAB, false},
    {Qt::Key_Clear, VK_CLEAR, false},
    {Qt::Key_Return, VK_RETURN, false},
    {Qt::Key_Enter, VK_RETURN, true},
    {Qt::Key_Shift, VK_SHIFT, false},
    {Qt::Key_Control, VK_CONTROL, false},
    {Qt::Key_Alt, VK_MENU, false},
    {Qt::Key_Pause, VK_PAUSE, false},
    {Qt::Key_CapsLock, VK_CAPITAL, false},
    {Qt::Key_Escape, VK_ESCAPE, false},
    {Qt::Key_Space, VK_SPACE, false},
    {Qt::Key_PageUp, VK_PRIOR, false},
    {Qt::Key_PageDown, VK_NEXT, false},
    {Qt::Key_End, VK_END, false},
    {Qt::Key_Home, VK_HOME, false},
    {Qt::Key_Left, VK_LEFT, false},
    {Qt::Key_Up, VK_UP, false},
    {Qt::Key_Right, VK_RIGHT, false},
    {Qt::Key_Down, VK_DOWN, false},
    {Qt::Key_Select, VK_SELECT, false},
    {Qt::Key_Print, VK_SNAPSHOT, false},
    {Qt::Key_Execute, VK_EXECUTE, false},
    {Qt::Key_Insert, VK_INSERT, false},
    {Qt::Key_Delete, VK_DELETE, false},
    {Qt::Key_Help, VK_HELP, false},
    {Qt::Key_Meta, VK_LWIN, false},
    {Qt::Key_Menu, VK_APPS, false},
    {Qt::Key_Asterisk, VK_MULTIPLY, true},
    {Qt::Key_Plus, VK_ADD, true},
    {Qt::Key_Minus, VK_SUBTRACT, true},
    {Qt::Key_Period, VK_DECIMAL, true},
    {Qt::Key_Slash, VK_DIVIDE, true},
    {Qt::Key_NumLock, VK_NUMLOCK, false},
    {Qt::Key_ScrollLock, VK_SCROLL, false},
    {Qt::Key_Semicolon, 0xBA, false},
    {Qt::Key_Equal, 0xBB, false},
    {Qt::Key_Plus, 0xBB, false},
    {Qt::Key_Comma, 0xBC, false},
    {Qt::Key_Minus, 0xBD, false},
    {Qt::Key_Period, 0xBE, false},
    {Qt::Key_Slash, 0xBF, false},
    {Qt::Key_QuoteLeft, 0xC0, false},
    {Qt::Key_BracketLeft, 0xDB, false},
    {Qt::Key_Backslash, 0xDC, false},
    {Qt::Key_BracketRight, 0xDD, false},
    {Qt::Key_Apostrophe, 0xDE, false},
};

struct LastClick {
    HWND window = nullptr;
    UINT downMessage = 0;
    DWORD time = 0;
    TPoint screen;
};
LastClick lastClick;

UINT MouseKeys() {
    UINT keys = 0;
    if (GetAsyncKeyState(VK_LBUTTON) < 0) keys |= MK_LBUTTON;
    if (GetAsyncKeyState(VK_RBUTTON) < 0) keys |= MK_RBUTTON;
    if (GetAsyncKeyState(VK_MBUTTON) < 0) keys |= MK_MBUTTON;
    if (GetAsyncKeyState(VK_SHIFT) < 0) keys |= MK_SHIFT;
    if (GetAsyncKeyState(VK_CONTROL) < 0) keys |= MK_CONTROL;
    return keys;
}

void SyncModifiers(Qt::KeyboardModifiers modifiers) {
    auto sync = [](int vk, bool down) {
        if ((GetAsyncKeyState(vk) < 0) != down) InputRouting::SetKeyDown(vk, down);
    };
    sync(VK_SHIFT, modifiers & Qt::ShiftModifier);
    sync(VK_CONTROL, modifiers & Qt::ControlModifier);
    sync(VK_MENU, modifiers & Qt::AltModifier);
}

int ButtonKey(Qt::MouseButton button) {
    switch (button) {
    case Qt::LeftButton:
        return VK_LBUTTON;
    case Qt::RightButton:
        return VK_RBUTTON;
    case Qt::MiddleButton:
        return VK_MBUTTON;
    default:
        return 0;
    }
}

UINT DownMessage(int buttonKey) {
    return buttonKey == VK_LBUTTON   ? WM_LBUTTONDOWN
           : buttonKey == VK_RBUTTON ? WM_RBUTTONDOWN
                                     : WM_MBUTTONDOWN;
}

TWinControl* KeyTarget(TWinControl* source) {
    if (TWinControl* focused = FindControl(GetFocus())) return focused;
    return source;
}

// The distance from the window system's clock to the program's, taken as the least seen lately:
// that of the event handled soonest after it happened. Lately is this window of the clock and the
// one before, so the distance can grow again when the window system's clock jumps back.
class TStampDistance {
public:
    DWORD Map(DWORD stamp, DWORD now) {
        const std::int64_t distance = static_cast<std::int32_t>(now - stamp);
        const auto sinceStart = static_cast<std::int32_t>(now - windowStart_);
        if (!known_ || sinceStart < 0 || sinceStart >= window) {
            earlier_ = known_ ? current_ : distance;
            current_ = distance;
            windowStart_ = now;
            known_ = true;
        } else {
            current_ = std::min(current_, distance);
        }
        // A stamp of another clock (another device's, or from before a jump) would put this
        // input, or the input after it, far from now: it happened now, and the distance starts
        // afresh from it.
        if (distance - std::min(earlier_, current_) > plausibleLateness) {
            earlier_ = current_ = distance;
            windowStart_ = now;
        }
        return stamp + static_cast<DWORD>(std::min(earlier_, current_));
    }

private:
    static constexpr std::int32_t window = 5000;
    // Longer than a busy program keeps input waiting, in all likelihood.
    static constexpr std::int64_t plausibleLateness = 10000;
    bool known_ = false;
    std::int64_t earlier_ = 0, current_ = 0;
    DWORD windowStart_ = 0;
};

// When the input happened, on the program's clock. The window system stamps input on a clock of
// its own, mapped by the distance between the clocks. Input without a stamp happened now.
DWORD InputTime(const QEvent* event) {
    const DWORD now = GetTickCount();
    if (!event || !event->isInputEvent()) return now;
    const auto stamp = static_cast<DWORD>(static_cast<const QInputEvent*>(event)->timestamp());
    if (!stamp) return now;
    static TStampDistance distance;
    return distance.Map(stamp, now);
}

// Posts an input message, timed when its input happened (the time given, else the event's); a native
// control keeps the Qt event (and the part of the widget Qt gave it to) for its DefaultHandler.
void Post(TWinControl* target, UINT message, WPARAM wParam, LPARAM lParam, QEvent* event = nullptr,
          QWidget* receiver = nullptr, std::optional<DWORD> time = std::nullopt) {
    TMsg msg = WindowSystem::MakeMessage(target->GetHandle(), message, wParam, lParam);
    msg.time = time ? *time : InputTime(event);
    msg.keys = InputRouting::KeysNow();
    auto* host = TWinControlAccess::HostOf(target);
    if (host && host->native && event) {
        auto& kept = host->nativeEvents;
        kept.push_back(
            {message, wParam, lParam, msg.time, std::unique_ptr<QEvent>(event->clone()), receiver});
        // Events whose messages a handler removed are never asked for; keep the list short.
        while (kept.size() > 64)
            kept.pop_front();
    }
    WindowSystem::PostInput(msg);
}

// A point of a part of the native widget in the host's (client) coordinates.
QPoint ToHost(TWinControl* control, QWidget* receiver, const QPoint& local) {
    auto* host = TWinControlAccess::HostOf(control);
    const TPoint offset = control->GetClientOffset();
    const QPoint inset(offset.X, offset.Y);
    if (!receiver || !host || !host->widget || receiver == host->widget.data()) return local - inset;
    return receiver->mapTo(host->widget.data(), local) - inset;
}

bool IsInput(QEvent::Type type) {
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
        return true;
    default:
        return false;
    }
}

bool IsMouse(QEvent::Type type) {
    return type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease ||
           type == QEvent::MouseButtonDblClick || type == QEvent::MouseMove;
}

// The deepest part of the native widget under a host point (popup windows of its own excluded).
QWidget* PartAt(QWidget* native, QWidget* hostWidget, const QPoint& hostPoint) {
    QWidget* part = native->childAt(native->mapFrom(hostWidget, hostPoint));
    while (part && part != native && part->isWindow())
        part = part->parentWidget();
    return part ? part : native;
}

// The delivery of a native control's event under way, with no handler of the layer between it and
// Qt's handling, and the first exception a handler raised in it.
struct Delivery {
    std::exception_ptr error;
};
Delivery* currentDelivery = nullptr;

} // namespace

int InputRouting::VirtualKeyOf(int qtKey, bool keypad) {
    if ((qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) || (!keypad && qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9))
        return qtKey; // the same codes
    if (keypad && qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) return VK_NUMPAD0 + (qtKey - Qt::Key_0);
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24) return VK_F1 + (qtKey - Qt::Key_F1);
    for (const KeyPair& pair : keyTable)
        if (pair.qt == qtKey && pair.keypad == keypad) return pair.vk;
    for (const KeyPair& pair : keyTable)
        if (pair.qt == qtKey) return pair.vk;
    return 0;
}

int InputRouting::QtKeyOf(int virtualKey, bool& keypad) {
    keypad = false;
    if ((virtualKey >= 'A' && virtualKey <= 'Z') || (virtualKey >= '0' && virtualKey <= '9'))
        return virtualKey;
    if (virtualKey >= VK_NUMPAD0 && virtualKey <= VK_NUMPAD9) {
        keypad = true;
        return Qt::Key_0 + (virtualKey - VK_NUMPAD0);
    }
    if (virtualKey >= VK_F1 && virtualKey <= VK_F1 + 23) return Qt::Key_F1 + (virtualKey - VK_F1);
    for (const KeyPair& pair : keyTable)
        if (pair.vk == virtualKey) {
            keypad = pair.keypad;
            return pair.qt;
        }
    return Qt::Key_unknown;
}

void InputRouting::PostMouse(TWinControl* source, QEvent* event, QWidget* receiver) {
    auto* mouse = static_cast<QMouseEvent*>(event);
    const QPoint local = ToHost(source, receiver, mouse->position().toPoint());
    const TPoint screen = source->ClientToScreen(Point(local.x(), local.y()));
    WindowSystem::CursorPos() = screen;
    SyncModifiers(mouse->modifiers());
    const int buttonKey = ButtonKey(mouse->button());
    const bool press =
        event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick;
    const bool release = event->type() == QEvent::MouseButtonRelease;
    if ((press || release) && buttonKey == 0) return;
    if (press) SetKeyDown(buttonKey, true);
    if (release) SetKeyDown(buttonKey, false);

    if (const int top = source->GetNonClientTop(); !GetCapture() && local.y() < 0 && local.y() >= -top) {
        // The non-client rows (a form's menu bar) take a left press; the rest passes them by.
        if (press && buttonKey == VK_LBUTTON)
            Post(source, WM_NCLBUTTONDOWN, HTMENU,
                 MAKELPARAM(static_cast<WORD>(screen.X), static_cast<WORD>(screen.Y)));
        return;
    }
    // Buttons on the frame are no client input.
    if (const int frame = source->GetNonClientFrame(); frame > 0 && !GetCapture() && (press || release)) {
        const int right = source->GetWidth() - 2 * frame, bottom = source->GetHeight() - 2 * frame;
        if (local.x() < 0 || local.x() >= right || local.y() < -source->GetNonClientTop() ||
            local.y() >= bottom)
            return;
    }
    HWND target = GetCapture() ? GetCapture() : source->GetHandle();
    TWinControl* targetControl = FindControl(target);
    if (!targetControl) return;
    const TPoint client = targetControl->ScreenToClient(screen);
    const DWORD time = InputTime(mouse);
    UINT message = WM_MOUSEMOVE;
    if (press) {
        message = DownMessage(buttonKey);
        // Double clicks are the layer's own, timed between the presses themselves: a busy program
        // handles them late, and the time of handling says nothing of how quick the hand was.
        const bool isDouble =
            lastClick.window == target && lastClick.downMessage == message &&
            time - lastClick.time <= GetDoubleClickTime() &&
            std::abs(screen.X - lastClick.screen.X) <= GetSystemMetrics(SM_CXDOUBLECLK) / 2 &&
            std::abs(screen.Y - lastClick.screen.Y) <= GetSystemMetrics(SM_CYDOUBLECLK) / 2 &&
            targetControl->GetControlStyle().Contains(csDoubleClicks);
        if (isDouble) {
            message += WM_LBUTTONDBLCLK - WM_LBUTTONDOWN;
            lastClick = LastClick{};
        } else {
            lastClick = LastClick{target, message, time, screen};
        }
    } else if (release) {
        message = DownMessage(buttonKey) + (WM_LBUTTONUP - WM_LBUTTONDOWN);
    }
    if (targetControl != source) {
        // The capture holder gets the event at its own client point (its host's coordinates).
        QMouseEvent moved(mouse->type(), QPointF(client.X, client.Y), mouse->scenePosition(),
                          mouse->globalPosition(), mouse->button(), mouse->buttons(), mouse->modifiers());
        moved.setTimestamp(mouse->timestamp());
        Post(targetControl, message, MouseKeys(),
             MAKELPARAM(static_cast<WORD>(client.X), static_cast<WORD>(client.Y)), &moved, nullptr, time);
        return;
    }
    Post(targetControl, message, MouseKeys(),
         MAKELPARAM(static_cast<WORD>(client.X), static_cast<WORD>(client.Y)), event, receiver, time);
}

void InputRouting::PostWheel(TWinControl* source, QEvent* event, QWidget* receiver) {
    auto* wheel = static_cast<QWheelEvent*>(event);
    const QPoint local = ToHost(source, receiver, wheel->position().toPoint());
    const TPoint screen = source->ClientToScreen(Point(local.x(), local.y()));
    WindowSystem::CursorPos() = screen;
    SyncModifiers(wheel->modifiers());
    TWinControl* target = KeyTarget(source);
    if (target != source) receiver = nullptr;
    const LPARAM at = MAKELPARAM(static_cast<WORD>(screen.X), static_cast<WORD>(screen.Y));
    // Each direction the wheel turned is a message of its own, and a native control keeps for each
    // the event of that direction alone: a diagonal turn the native control used in one direction
    // would otherwise go on to the parent in the other. Qt counts sideways turns positive to the
    // left, the system to the right.
    const QPoint angle = wheel->angleDelta();
    const QPoint pixels = wheel->pixelDelta();
    const auto post = [&](UINT message, int delta, QPoint partAngle, QPoint partPixels) {
        QWheelEvent alone(wheel->position(), wheel->globalPosition(), partPixels, partAngle, wheel->buttons(),
                          wheel->modifiers(), wheel->phase(), wheel->inverted(), wheel->source());
        alone.setTimestamp(wheel->timestamp());
        Post(target, message, MAKEWPARAM(static_cast<WORD>(MouseKeys()), static_cast<WORD>(delta)), at,
             &alone, receiver);
    };
    if (angle.y() != 0 || angle.x() == 0)
        post(WM_MOUSEWHEEL, angle.y(), QPoint(0, angle.y()), QPoint(0, pixels.y()));
    if (angle.x() != 0) post(WM_MOUSEHWHEEL, -angle.x(), QPoint(angle.x(), 0), QPoint(pixels.x(), 0));
}

void InputRouting::PostKey(TWinControl* source, QEvent* event, QWidget* receiver) {
    auto* key = static_cast<QKeyEvent*>(event);
    const bool down = event->type() == QEvent::KeyPress;
    const int vk = VirtualKeyOf(key->key(), key->modifiers() & Qt::KeypadModifier);
    SyncModifiers(key->modifiers());
    if (vk) SetKeyDown(vk, down);
    TWinControl* target = KeyTarget(source);
    const bool alt = key->modifiers() & Qt::AltModifier;
    LPARAM data = 1;
    if (alt) data |= 0x20000000;
    if (key->isAutoRepeat() || !down) data |= 0x40000000;
    if (!down) data |= static_cast<LPARAM>(0x80000000u);
    // Qt's X11 keyboard gives Delete the DEL character, which the system types for no key but
    // Ctrl+Backspace.
    const QString text = vk == VK_DELETE ? QString() : key->text();
    if (target != source) receiver = nullptr;
    if (!down) {
        Post(target, alt ? WM_SYSKEYUP : WM_KEYUP, static_cast<WPARAM>(vk), data, event, receiver);
        return;
    }
    // A key that types goes to a native control with its character, so KeyPress can change it.
    const UINT downMessage = alt || vk == VK_F10 ? WM_SYSKEYDOWN : WM_KEYDOWN;
    Post(target, downMessage, static_cast<WPARAM>(vk), data, text.isEmpty() ? event : nullptr, receiver);
    // The characters follow their key, as TranslateMessage would queue them.
    bool first = true;
    for (const char32_t code : text.toUcs4()) {
        Post(target, alt ? WM_SYSCHAR : WM_CHAR, static_cast<WPARAM>(code), data, first ? event : nullptr,
             receiver);
        first = false;
    }
}

void InputRouting::RetargetKey(TMsg& msg) {
    HWND focus = GetFocus();
    if (!WindowSystem::IsKeyInput(msg) || !IsWindow(focus) || focus == msg.hwnd) return;
    // A native control's Qt event goes along, to the native widget of the focused control.
    TWinControl* from = FindControl(msg.hwnd);
    TWinControl* to = FindControl(focus);
    auto* fromHost = from ? TWinControlAccess::HostOf(from) : nullptr;
    auto* toHost = to ? TWinControlAccess::HostOf(to) : nullptr;
    if (fromHost) {
        auto& kept = fromHost->nativeEvents;
        auto it = std::find_if(kept.begin(), kept.end(), [&](const auto& entry) {
            return entry.message == msg.message && entry.wParam == msg.wParam && entry.lParam == msg.lParam &&
                   entry.time == msg.time;
        });
        if (it != kept.end()) {
            if (toHost && toHost->native) {
                it->receiver = nullptr;
                toHost->nativeEvents.push_back(std::move(*it));
            }
            kept.erase(it);
        }
    }
    msg.hwnd = focus;
}

bool InputRouting::DeliverNative(TWinControl* control, QEvent* event) {
    auto* host = TWinControlAccess::HostOf(control);
    if (!host || !host->native) return false;
    QWidget* receiver = host->currentReceiver.data();
    host->currentReceiver = nullptr;
    std::unique_ptr<QEvent> mapped;
    if (!receiver && IsMouse(event->type()) && host->widget) {
        // Input that came to the host goes where Qt would have delivered it: the part that took
        // the press while a button is down, else the part under the point.
        auto* mouse = static_cast<QMouseEvent*>(event);
        const QPoint hostPoint = mouse->position().toPoint();
        receiver = host->mouseGrab ? host->mouseGrab.data() : PartAt(host->native, host->widget, hostPoint);
        if (receiver != host->native.data() || host->native->pos() != QPoint()) {
            mapped = std::make_unique<QMouseEvent>(mouse->type(),
                                                   QPointF(receiver->mapFrom(host->widget.data(), hostPoint)),
                                                   mouse->scenePosition(), mouse->globalPosition(),
                                                   mouse->button(), mouse->buttons(), mouse->modifiers());
            event = mapped.get();
        }
    }
    if (!receiver) receiver = host->native;
    if (IsMouse(event->type())) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick)
            host->mouseGrab = receiver;
        else if (event->type() == QEvent::MouseButtonRelease && mouse->buttons() == Qt::NoButton)
            host->mouseGrab = nullptr;
    }
    // Deliveries may nest (a native widget running a loop of its own): restore, not clear. The
    // event may free the control or recreate its window; the host lives as long as its widget.
    const bool wasDelivering = host->deliveringNative;
    const QPointer<QWidget> alive = host->widget.data();
    host->deliveringNative = true;
    host->nativeLeftInput = false;
    event->accept();
    Delivery delivery;
    {
        const TRestore<Delivery*> current(currentDelivery, &delivery);
        QCoreApplication::sendEvent(receiver, event);
    }
    const bool used = alive && event->isAccepted() && !host->nativeLeftInput;
    if (alive) host->deliveringNative = wasDelivering;
    if (delivery.error) std::rethrow_exception(delivery.error);
    // Unused input is left unaccepted, or (spontaneous input Qt passes on) came up to the host.
    return !alive || used;
}

void InputRouting::RunHandler(const std::function<void()>& handler) {
    // The handler's own calls into Qt (a text set, a loop of a modal form) are no part of the delivery.
    Delivery* delivery = currentDelivery;
    try {
        const TRestore<Delivery*> outside(currentDelivery, nullptr);
        handler();
    } catch (...) {
        if (!delivery) throw;
        if (!delivery->error) delivery->error = std::current_exception();
    }
}

void THostWidget::WatchNative(QWidget* native) {
    if (native->isWindow() && native != TWinControlAccess::HostOf(control_)->native.data()) return;
    native->installEventFilter(this);
    for (QObject* child : native->children())
        if (auto* widget = qobject_cast<QWidget*>(child)) WatchNative(widget);
}

namespace {

// Tells the application window when the user switches to another program and back. And while a
// window of Qt's own holds the mouse (a popup menu, a drop-down list), the buttons pressed and
// released there never reach the layer's windows: the key state table takes them from its events,
// so a menu closed in any way leaves the buttons as the window system has them.
class TApplicationWatcher : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->spontaneous() && (IsInput(event->type()) || event->type() == QEvent::Close))
            ++WindowSystem::InputCount();
        switch (event->type()) {
        case QEvent::ApplicationStateChange:
            if (watched == QCoreApplication::instance() && Application) {
                const auto state = static_cast<QApplicationStateChangeEvent*>(event)->applicationState();
                SendMessage(Application->GetHandle(), WM_ACTIVATEAPP, state == Qt::ApplicationActive ? 1 : 0,
                            0);
            }
            break;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
            if (auto* widget = qobject_cast<QWidget*>(watched);
                widget && !dynamic_cast<THostWidget*>(widget->window()))
                SyncButtons(static_cast<QMouseEvent*>(event)->buttons());
            break;
        default:
            break;
        }
        return false;
    }

private:
    static void SyncButtons(Qt::MouseButtons buttons) {
        const std::pair<int, Qt::MouseButton> keys[] = {
            {VK_LBUTTON, Qt::LeftButton}, {VK_RBUTTON, Qt::RightButton}, {VK_MBUTTON, Qt::MiddleButton}};
        for (const auto& [key, button] : keys)
            if ((GetAsyncKeyState(key) < 0) != buttons.testFlag(button))
                InputRouting::SetKeyDown(key, buttons & button);
    }
};

} // namespace

THostWidget::THostWidget(TWinControl* control, QWidget* parent, Qt::WindowFlags flags)
    : QWidget(parent, flags), control_(control) {
    [[maybe_unused]] static const bool watching = [] {
        QCoreApplication* application = QCoreApplication::instance();
        application->installEventFilter(new TApplicationWatcher(application));
        return true;
    }();
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);
}

namespace {

// The window a pop-up belongs to: the one it was made for, else the active form, else the main
// form; none where that would make the pop-up its own owner.
QWidget* OwnerWindow(THostWidget* popup) {
    auto* record = WindowSystem::Find(popup->Control()->GetHandle());
    TWinControl* owner = record ? FindControl(record->owner) : nullptr;
    if (!owner && Screen) owner = Screen->GetActiveForm();
    if (!owner && Application) owner = Application->GetMainForm();
    auto* ownerHost = owner ? TWinControlAccess::HostOf(owner) : nullptr;
    QWidget* widget = ownerHost ? ownerHost->widget.data() : nullptr;
    for (QWidget* up = widget; up; up = up->parentWidget())
        if (up == popup) return nullptr;
    return widget ? widget->window() : nullptr;
}

} // namespace

void THostWidget::setVisible(bool visible) {
    auto* host = control_ ? TWinControlAccess::HostOf(control_) : nullptr;
    const bool popup = host && host->popup && isWindow();
    if (visible && popup)
        if (QWidget* owner = OwnerWindow(this); owner != parentWidget()) setParent(owner, windowFlags());
    QWidget::setVisible(visible);
    // Shown again, a window keeps its old place in the stack, under whatever came since.
    if (visible && popup) RaiseWindow(this);
}

bool OffscreenPlatform() {
    return QGuiApplication::platformName() == QLatin1String("offscreen");
}

void RaiseWindow(QWidget* window) {
    if (!OffscreenPlatform()) window->raise();
}

bool BlockedByModal(QWidget* widget) {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal) return false;
    for (QWidget* window = widget->window(); window;
         window = window->parentWidget() ? window->parentWidget()->window() : nullptr)
        if (window == modal) return false;
    return true;
}

void ShowOwnerToWindowManager(QWidget* window) {
    QWindow* handle = window->windowHandle();
    QWindow* owner = handle ? handle->transientParent() : nullptr;
    // Only Qt's X11 platform: the offscreen one may offer an X11 interface too, without a connection.
    auto* x11 = QGuiApplication::platformName() == QLatin1String("xcb")
                    ? qApp->nativeInterface<QNativeInterface::QX11Application>()
                    : nullptr;
    if (!owner || !x11 || !x11->connection() || handle->type() != Qt::Window) return;
    const xcb_window_t ownerWindow = static_cast<xcb_window_t>(owner->winId());
    xcb_change_property(x11->connection(), XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(handle->winId()),
                        XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 32, 1, &ownerWindow);
    xcb_flush(x11->connection());
}

void ShowMaximizedState(QWidget* window, bool maximized) {
    if (OffscreenPlatform() || window->isMaximized() == maximized) return;
    window->setWindowState(maximized ? window->windowState() | Qt::WindowMaximized
                                     : window->windowState() & ~Qt::WindowMaximized);
}

bool THostWidget::event(QEvent* event) {
    if (!control_) return QWidget::event(event);
    if (auto* host = TWinControlAccess::HostOf(control_);
        host && host->deliveringNative && IsInput(event->type())) {
        // Input the native widget left unaccepted comes up to its host: it was a message
        // already, so it ends here instead of being posted again.
        host->nativeLeftInput = true;
        event->accept();
        return true;
    }
    if (InputRouting::TakeFileDrop(control_, event)) return true;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
        InputRouting::PostMouse(control_, event);
        return true;
    case QEvent::Wheel:
        InputRouting::PostWheel(control_, event);
        return true;
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        InputRouting::PostKey(control_, event);
        return true;
    case QEvent::ShortcutOverride:
        // Every key comes to the layer; Qt's shortcuts never see it.
        event->accept();
        return true;
    case QEvent::FocusIn:
    case QEvent::FocusOut:
        // Focus is the layer's own; a popup taking Qt's focus changes nothing.
        return true;
    case QEvent::Close:
        if (isWindow()) {
            event->ignore();
            PostMessage(control_->GetHandle(), WM_CLOSE, 0, 0);
            return true;
        }
        break;
    case QEvent::Resize:
    case QEvent::Move:
        if (isWindow() && event->spontaneous() && !isMinimized()) {
            // A form's position is its frame's, its size the client's (as the layer placed it).
            const QPoint position = frameGeometry().topLeft();
            const QSize size = geometry().size();
            if (Bounds(position.x(), position.y(), size.width(), size.height()) != control_->GetBoundsRect())
                TWinControlAccess::SetBoundsFromWidget(control_, position.x(), position.y(), size.width(),
                                                       size.height());
        }
        break;
    case QEvent::WindowStateChange:
        // The user minimised, maximised or restored the window from its frame.
        if (auto* form = dynamic_cast<TCustomForm*>(control_); form && isWindow() && event->spontaneous()) {
            const TWindowState state = isMinimized() ? wsMinimized : isMaximized() ? wsMaximized : wsNormal;
            if (state != form->GetWindowState()) form->SetWindowState(state);
        }
        break;
    case QEvent::WindowActivate:
    case QEvent::WindowDeactivate:
        // Qt activates the new window before it deactivates the old one, so a window losing the
        // activation to another of ours can name it; to another program it names none.
        if (isWindow()) {
            const bool active = event->type() == QEvent::WindowActivate;
            HWND other = nullptr;
            if (auto* next = dynamic_cast<THostWidget*>(QApplication::activeWindow());
                !active && next && next != this && next->control_)
                other = next->control_->GetHandle();
            SendMessage(control_->GetHandle(), WM_ACTIVATE, active ? WA_ACTIVE : WA_INACTIVE,
                        reinterpret_cast<LPARAM>(other));
        }
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

bool THostWidget::eventFilter(QObject* watched, QEvent* event) {
    auto* host = control_ ? TWinControlAccess::HostOf(control_) : nullptr;
    auto* part = qobject_cast<QWidget*>(watched);
    if (!host || !host->native || !part) return QWidget::eventFilter(watched, event);
    if (event->type() == QEvent::ChildAdded) {
        if (auto* child = qobject_cast<QWidget*>(static_cast<QChildEvent*>(event)->child()))
            WatchNative(child);
        return QWidget::eventFilter(watched, event);
    }
    // Files dropped on any part of a registered window are the window's.
    if (InputRouting::TakeFileDrop(control_, event, part)) return true;
    // Parts that are windows of their own (a combo box's list) take their input directly; so
    // does every part while the layer hands it a message's event (ignored input then travels up
    // to the host, which ends it).
    for (QWidget* widget = part; widget && widget != host->native.data(); widget = widget->parentWidget())
        if (widget->isWindow()) return QWidget::eventFilter(watched, event);
    if (host->deliveringNative) return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
        InputRouting::PostMouse(control_, event, part);
        return true;
    case QEvent::Wheel:
        InputRouting::PostWheel(control_, event, part);
        return true;
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        InputRouting::PostKey(control_, event, part);
        return true;
    case QEvent::ShortcutOverride:
        event->accept();
        return true;
    case QEvent::FocusOut:
        // Focus lost to a popup menu or a drop-down is no change of the active control.
        return static_cast<QFocusEvent*>(event)->reason() == Qt::PopupFocusReason;
    default:
        return QWidget::eventFilter(watched, event);
    }
}

void THostWidget::paintEvent(QPaintEvent* event) {
    if (!control_) return;
    HWND window = control_->GetHandle();
    if (auto* record = WindowSystem::Find(window); record && !record->update.isEmpty()) UpdateWindow(window);
    auto* host = TWinControlAccess::HostOf(control_);
    if (!host) return;
    TWinControlAccess::FlushImage(control_);
    const QImage nonClient = TWinControlAccess::NonClientImage(control_);
    const int frame = control_->GetNonClientFrame();
    const TPoint offset = control_->GetClientOffset();
    QPainter painter(this);
    if (frame > 0) {
        const QImage& image = TWinControlAccess::NonClientFrameImage(control_);
        const int w = width(), h = height();
        for (const QRect& strip :
             {QRect(0, 0, w, frame), QRect(0, h - frame, w, frame), QRect(0, frame, frame, h - 2 * frame),
              QRect(w - frame, frame, frame, h - 2 * frame)})
            painter.drawImage(strip.topLeft(), image, strip);
    }
    if (!nonClient.isNull()) painter.drawImage(frame, frame, nonClient);
    const TRect client = control_->GetClientRect();
    if (host->image.isNull())
        painter.fillRect(offset.X, offset.Y, client.Width(), client.Height(),
                         QtSupport::ToQColor(control_->GetColor()));
    else { // only what is asked for: scrolling windows ask for a strip
        const QRect shown = event->rect().translated(-offset.X, -offset.Y).intersected(host->image.rect());
        painter.drawImage(shown.translated(offset.X, offset.Y), host->image, shown);
    }
    if (TRect caret; CaretSupport::Shown(window, caret))
        CaretSupport::Paint(painter, caret, offset.X, offset.Y);
    // The corner between two scroll bars is the system's, in the button face colour.
    if (host->bars[SB_HORZ].visible && host->bars[SB_VERT].visible)
        painter.fillRect(offset.X + client.Width(), offset.Y + client.Height(),
                         GetSystemMetrics(SM_CXVSCROLL), GetSystemMetrics(SM_CYHSCROLL),
                         QtSupport::ToQColor(clBtnFace));
    if (isWindow()) LogPaintedWindow(control_->GetText());
}

const QImage& TWinControlAccess::NonClientFrameImage(TWinControl* control) {
    TWinControl::Host* host = HostOf(control);
    if (host->frame.isNull() && control->GetWidth() > 0 && control->GetHeight() > 0)
        host->frame = NonClientPart(control, control->GetHeight(), &TWinControl::PaintNonClientFrame);
    return host->frame;
}

QImage TWinControlAccess::NonClientImage(TWinControl* control) {
    const int top = control->GetNonClientTop();
    if (top <= 0 || control->GetWidth() <= 0) return QImage();
    return NonClientPart(control, top, &TWinControl::PaintNonClient);
}

// The window's width by height pixels from its top, on the button face, as paint draws them.
QImage TWinControlAccess::NonClientPart(TWinControl* control, int height,
                                        void (TWinControl::*paint)(TCanvas&, const TRect&)) {
    QImage image(control->GetWidth(), height, QImage::Format_RGB32);
    image.fill(QtSupport::ToQColor(clBtnFace));
    TCanvas canvas;
    QtSupport::AttachCanvas(canvas, image);
    (control->*paint)(canvas, Rect(0, 0, control->GetWidth(), height));
    QtSupport::FlushCanvas(canvas);
    QtSupport::DetachCanvas(canvas);
    return image;
}
