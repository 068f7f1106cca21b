// The test input facade. Events are real Qt events sent to the widget that would receive them
// (the deepest widget under the point of the window there, the widget that took the press while
// a button is down, the focused window for keys), then the queue is processed, so routing,
// capture, double clicks and key translation are exercised exactly as in use.
#include "platform/forms/Input.h"

#include "platform/forms/ControlsPrivate.h"
#include "platform/forms/Forms.h"
#include "platform/forms/WindowSystem.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/QtSupport.h"

#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QScrollBar>
#include <QUrl>
#include <QWheelEvent>
#include <memory>
#include <vector>

namespace Input {
namespace {

Qt::KeyboardModifiers Modifiers(TShiftState shift) {
    Qt::KeyboardModifiers modifiers;
    if (shift.Contains(ssShift)) modifiers |= Qt::ShiftModifier;
    if (shift.Contains(ssCtrl)) modifiers |= Qt::ControlModifier;
    if (shift.Contains(ssAlt)) modifiers |= Qt::AltModifier;
    return modifiers;
}

Qt::MouseButton QtButton(TMouseButton button) {
    switch (button) {
    case mbRight:
        return Qt::RightButton;
    case mbMiddle:
        return Qt::MiddleButton;
    default:
        return Qt::LeftButton;
    }
}

Qt::MouseButtons HeldButtons() {
    Qt::MouseButtons buttons;
    if (GetAsyncKeyState(VK_LBUTTON) < 0) buttons |= Qt::LeftButton;
    if (GetAsyncKeyState(VK_RBUTTON) < 0) buttons |= Qt::RightButton;
    if (GetAsyncKeyState(VK_MBUTTON) < 0) buttons |= Qt::MiddleButton;
    return buttons;
}

// The windowed control whose widget gets an event at a screen point: the capture holder,
// else the window under the point, else the control's own window.
TWinControl* ReceiverAt(TControl* control, const TPoint& screen) {
    if (TWinControl* capture = FindControl(GetCapture())) return capture;
    if (TWinControl* under = FindControl(WindowFromPoint(screen))) return under;
    auto* window = dynamic_cast<TWinControl*>(control);
    return window ? window : control->GetParent();
}

// The input waiting while the program is busy (a TBusyProgram lives), in the order given.
struct THeldEvent {
    QPointer<QWidget> target;
    std::unique_ptr<QEvent> event;
};
std::vector<THeldEvent>* heldInput = nullptr;
// How far the clock the mouse input is stamped on lies from the program's (TInputStampOffset).
std::int32_t stampOffset = 0;

void SendMouse(QEvent::Type type, TControl* control, int x, int y, Qt::MouseButton button,
               TShiftState shift) {
    QtSupport::EnsureApplication();
    const TPoint screen = control->ClientToScreen(Point(x, y));
    TWinControl* receiver = ReceiverAt(control, screen);
    if (!receiver) return;
    auto* host = TWinControlAccess::HostOf(receiver);
    if (!host || !host->widget) return;
    // The receiver's widget holds its frame and non-client rows around the client area.
    const TPoint client = receiver->ScreenToClient(screen);
    const TPoint local = TWinControlAccess::ClientToWindow(receiver, client);
    Qt::MouseButtons buttons = HeldButtons();
    if (type == QEvent::MouseButtonPress) buttons |= button;
    if (type == QEvent::MouseButtonRelease) buttons &= ~Qt::MouseButtons(button);
    // Qt gives the event to the deepest widget there (a part of a native control), and keeps
    // giving it to the widget that took the press until the buttons are released.
    static QPointer<QWidget> pressed;
    static TWinControl* pressedControl = nullptr;
    QWidget* target = host->widget.data();
    if (pressed && pressedControl == receiver && HeldButtons() != Qt::NoButton)
        target = pressed.data();
    else if (QWidget* child = host->widget->childAt(QPoint(local.X, local.Y)))
        target = child;
    if (type == QEvent::MouseButtonPress && HeldButtons() == Qt::NoButton) {
        pressed = target;
        pressedControl = receiver;
    }
    QPoint at = target->mapFrom(host->widget.data(), QPoint(local.X, local.Y));
    // An open popup holds the mouse, as it holds the keys: it gets the event wherever it is.
    if (QWidget* popup = QApplication::activePopupWidget()) {
        target = popup;
        at = popup->mapFromGlobal(QPoint(screen.X, screen.Y));
    }
    if (!QApplication::activePopupWidget() && BlockedByModal(target)) {
        ProcessMessages();
        return;
    }
    QMouseEvent event(type, QPointF(at), QPointF(screen.X, screen.Y), button, buttons, Modifiers(shift));
    // Stamped with the clock's time, as the window system stamps input when it happens.
    event.setTimestamp(static_cast<DWORD>(GetTickCount() + static_cast<DWORD>(stampOffset)));
    if (heldInput) {
        heldInput->push_back({target, std::unique_ptr<QEvent>(event.clone())});
        return;
    }
    QCoreApplication::sendEvent(target, &event);
    ProcessMessages();
}

// The text of a key's Qt event: the characters a US keyboard types under Windows, but for Delete
// the DEL character that Qt's X11 keyboard gives it, which the window system must not type.
QString KeyText(WORD key, TShiftState shift) {
    if (key == VK_DELETE) return QString(QChar(0x7F));
    const bool upper = shift.Contains(ssShift);
    if (shift.Contains(ssCtrl) && !shift.Contains(ssAlt)) {
        if (key >= 'A' && key <= 'Z') return QString(QChar(key - 'A' + 1));
        if (key == VK_RETURN) return QString(QChar(10));
        return QString();
    }
    if (key >= 'A' && key <= 'Z') return QString(QChar(upper ? key : key + ('a' - 'A')));
    if (key >= '0' && key <= '9') {
        static const char shifted[] = ")!@#$%^&*(";
        return QString(QChar(upper ? shifted[key - '0'] : static_cast<char>(key)));
    }
    if (key >= VK_NUMPAD0 && key <= VK_NUMPAD9) return QString(QChar('0' + (key - VK_NUMPAD0)));
    switch (key) {
    case VK_SPACE:
        return " ";
    case VK_RETURN:
        return "\r";
    case VK_ESCAPE:
        return QString(QChar(27));
    case VK_BACK:
        return QString(QChar(8));
    case VK_TAB:
        return "\t";
    case VK_ADD:
        return "+";
    case VK_SUBTRACT:
        return "-";
    case VK_MULTIPLY:
        return "*";
    case VK_DIVIDE:
        return "/";
    case VK_DECIMAL:
        return ".";
    case 0xBA:
        return upper ? ":" : ";";
    case 0xBB:
        return upper ? "+" : "=";
    case 0xBC:
        return upper ? "<" : ",";
    case 0xBD:
        return upper ? "_" : "-";
    case 0xBE:
        return upper ? ">" : ".";
    case 0xBF:
        return upper ? "?" : "/";
    case 0xC0:
        return upper ? "~" : "`";
    case 0xDB:
        return upper ? "{" : "[";
    case 0xDC:
        return upper ? "|" : "\\";
    case 0xDD:
        return upper ? "}" : "]";
    case 0xDE:
        return upper ? "\"" : "'";
    default:
        return QString();
    }
}

QWidget* KeyReceiver() {
    // An open popup (a menu, a drop-down list) takes every key, as it holds the keyboard grab: its
    // focused part (a list's view) gets them, as Qt gives them.
    if (QWidget* popup = QApplication::activePopupWidget())
        return popup->focusWidget() ? popup->focusWidget() : popup;
    // Keys go to the active window, which is the modal one while a modal window (a message box)
    // shows over the focused control's.
    QWidget* modal = QApplication::activeModalWidget();
    QWidget* modalFocus = modal && modal->focusWidget() ? modal->focusWidget() : modal;
    TWinControl* focused = FindControl(GetFocus());
    auto* host = focused ? TWinControlAccess::HostOf(focused) : nullptr;
    QWidget* receiver = host ? (host->native ? host->native.data() : host->widget.data()) : nullptr;
    if (modal && (!receiver || BlockedByModal(receiver))) return modalFocus;
    return receiver;
}

void SendKey(QEvent::Type type, int qtKey, Qt::KeyboardModifiers modifiers, const QString& text) {
    QtSupport::EnsureApplication();
    QWidget* receiver = KeyReceiver();
    if (!receiver) return;
    QKeyEvent event(type, qtKey, modifiers, text);
    if (heldInput) {
        heldInput->push_back({receiver, std::unique_ptr<QEvent>(event.clone())});
        return;
    }
    QCoreApplication::sendEvent(receiver, &event);
    ProcessMessages();
}

// Waits for the next window of a kind to show, then queues its action, which so runs inside the
// window's own loop.
class TPopupWatcher : public QObject {
public:
    TPopupWatcher(std::function<bool(QWidget*)> kind, std::function<void()> action)
        : kind_(std::move(kind)), action_(std::move(action)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && watched->isWidgetType() &&
            kind_(static_cast<QWidget*>(watched))) {
            QCoreApplication::instance()->removeEventFilter(this);
            QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(action_), Qt::QueuedConnection);
            deleteLater();
        }
        return false;
    }

private:
    std::function<bool(QWidget*)> kind_;
    std::function<void()> action_;
};

void SendApplicationState(Qt::ApplicationState state) {
    QApplicationStateChangeEvent event(state);
    QCoreApplication::sendEvent(QCoreApplication::instance(), &event);
}

} // namespace

void Press(TControl* control, int x, int y, TMouseButton button, TShiftState shift) {
    SendMouse(QEvent::MouseButtonPress, control, x, y, QtButton(button), shift);
}

void Move(TControl* control, int x, int y, TShiftState shift) {
    SendMouse(QEvent::MouseMove, control, x, y, Qt::NoButton, shift);
}

void Release(TControl* control, int x, int y, TMouseButton button, TShiftState shift) {
    SendMouse(QEvent::MouseButtonRelease, control, x, y, QtButton(button), shift);
}

void Click(TControl* control, int x, int y, TMouseButton button, TShiftState shift) {
    Press(control, x, y, button, shift);
    Release(control, x, y, button, shift);
}

void DoubleClick(TControl* control, int x, int y, TMouseButton button, TShiftState shift) {
    Click(control, x, y, button, shift);
    Click(control, x, y, button, shift);
}

namespace {
// A wheel event of angle (Qt's: x positive to the left, y positive away from the user) at a point.
void SendWheel(TControl* control, int x, int y, QPoint angle, TShiftState shift) {
    QtSupport::EnsureApplication();
    const TPoint screen = control->ClientToScreen(Point(x, y));
    TWinControl* receiver = ReceiverAt(control, screen);
    auto* host = receiver ? TWinControlAccess::HostOf(receiver) : nullptr;
    if (!host || !host->widget) return;
    const TPoint client = receiver->ScreenToClient(screen);
    const TPoint local = TWinControlAccess::ClientToWindow(receiver, client);
    QWidget* target = host->widget->childAt(QPoint(local.X, local.Y));
    if (!target) target = host->widget.data();
    const QPoint at = target->mapFrom(host->widget.data(), QPoint(local.X, local.Y));
    QWheelEvent event(QPointF(at), QPointF(screen.X, screen.Y), QPoint(), angle, HeldButtons(),
                      Modifiers(shift), Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(target, &event);
    ProcessMessages();
}
} // namespace

void Wheel(TControl* control, int x, int y, int delta, TShiftState shift) {
    SendWheel(control, x, y, QPoint(0, delta), shift);
}

void WheelSideways(TControl* control, int x, int y, int delta, TShiftState shift) {
    SendWheel(control, x, y, QPoint(-delta, 0), shift);
}

void WheelDiagonal(TControl* control, int x, int y, int delta, int sideways, TShiftState shift) {
    SendWheel(control, x, y, QPoint(-sideways, delta), shift);
}

void KeyDown(WORD key, TShiftState shift) {
    bool keypad = false;
    const int qtKey = InputRouting::QtKeyOf(key, keypad);
    Qt::KeyboardModifiers modifiers = Modifiers(shift);
    if (keypad) modifiers |= Qt::KeypadModifier;
    SendKey(QEvent::KeyPress, qtKey, modifiers, KeyText(key, shift));
}

void KeyUp(WORD key, TShiftState shift) {
    bool keypad = false;
    const int qtKey = InputRouting::QtKeyOf(key, keypad);
    Qt::KeyboardModifiers modifiers = Modifiers(shift);
    if (keypad) modifiers |= Qt::KeypadModifier;
    SendKey(QEvent::KeyRelease, qtKey, modifiers, QString());
}

void Key(WORD key, TShiftState shift) {
    KeyDown(key, shift);
    KeyUp(key, shift);
}

void Type(const std::string& text) {
    for (const char32_t code : QString::fromStdString(text).toUcs4()) {
        const QString character = QString::fromUcs4(&code, 1);
        int qtKey = Qt::Key_unknown;
        if (code < 128) qtKey = QChar(static_cast<char16_t>(code)).toUpper().unicode();
        const Qt::KeyboardModifiers modifiers = QChar::isUpper(code) ? Qt::ShiftModifier : Qt::NoModifier;
        SendKey(QEvent::KeyPress, qtKey, modifiers, character);
        SendKey(QEvent::KeyRelease, qtKey, modifiers, QString());
    }
}

void ScrollBar(TWinControl* control, int bar, int code) {
    auto* host = TWinControlAccess::HostOf(control);
    if (!host || !host->bars[bar].bar) return;
    static const QAbstractSlider::SliderAction actions[] = {
        QAbstractSlider::SliderSingleStepSub, QAbstractSlider::SliderSingleStepAdd,
        QAbstractSlider::SliderPageStepSub,   QAbstractSlider::SliderPageStepAdd,
        QAbstractSlider::SliderNoAction,      QAbstractSlider::SliderNoAction,
        QAbstractSlider::SliderToMinimum,     QAbstractSlider::SliderToMaximum};
    if (code < 0 || code > SB_BOTTOM || actions[code] == QAbstractSlider::SliderNoAction) return;
    host->bars[bar].bar->triggerAction(actions[code]);
    ProcessMessages();
}

void TrackThumb(TWinControl* control, int bar, int position) {
    auto* host = TWinControlAccess::HostOf(control);
    if (!host || !host->bars[bar].bar) return;
    QScrollBar* scrollBar = host->bars[bar].bar;
    scrollBar->setSliderDown(true);
    scrollBar->setSliderPosition(position);
    ProcessMessages();
}

void ReleaseThumb(TWinControl* control, int bar) {
    auto* host = TWinControlAccess::HostOf(control);
    if (!host || !host->bars[bar].bar) return;
    host->bars[bar].bar->setSliderDown(false);
    ProcessMessages();
}

void DropFiles(TWinControl* window, int x, int y, const std::vector<std::string>& names) {
    QtSupport::EnsureApplication();
    auto* host = TWinControlAccess::HostOf(window);
    if (!host || !host->widget) return;
    QList<QUrl> urls;
    for (const std::string& name : names) {
        const QString text = QString::fromStdString(name);
        urls.append(text.contains("://") ? QUrl(text) : QUrl::fromLocalFile(text));
    }
    QMimeData data;
    data.setUrls(urls);
    // Qt offers the drag to the deepest widget there: a part of a native control, or the host.
    const TPoint inWindow = TWinControlAccess::ClientToWindow(window, Point(x, y));
    const QPoint local(inWindow.X, inWindow.Y);
    QWidget* target = host->widget->childAt(local);
    if (!target) target = host->widget.data();
    const QPoint at = target->mapFrom(host->widget.data(), local);
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    if (enter.isAccepted()) {
        QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &drop);
    }
    ProcessMessages();
}

void UserResize(TCustomForm* form, const TRect& rect) {
    TWinControlAccess::SetBoundsFromWidget(form, rect.Left, rect.Top, rect.Width(), rect.Height());
    ProcessMessages();
}

void SwitchToOtherProgram() {
    QtSupport::EnsureApplication();
    SendApplicationState(Qt::ApplicationInactive);
    QApplication::setActiveWindow(nullptr);
    ProcessMessages();
}

void ActivateWindow(TCustomForm* form) {
    QtSupport::EnsureApplication();
    auto* host = TWinControlAccess::HostOf(form);
    if (!host || !host->widget) return;
    if (!QApplication::activeWindow()) SendApplicationState(Qt::ApplicationActive);
    QApplication::setActiveWindow(host->widget);
    ProcessMessages();
}

void WhenPopupShows(std::function<void()> action) {
    QtSupport::EnsureApplication();
    QCoreApplication::instance()->installEventFilter(new TPopupWatcher(
        [](QWidget* widget) { return widget->windowType() == Qt::Popup; }, std::move(action)));
}

void WhenDialogShows(std::function<void()> action) {
    QtSupport::EnsureApplication();
    QCoreApplication::instance()->installEventFilter(new TPopupWatcher(
        [](QWidget* widget) {
            return widget->isWindow() && widget->isModal() && !dynamic_cast<THostWidget*>(widget);
        },
        std::move(action)));
}

void CloseActiveWindow() {
    QtSupport::EnsureApplication();
    QWidget* window = QApplication::activeModalWidget();
    if (!window) window = QApplication::activeWindow();
    if (window) window->close();
    ProcessMessages();
}

std::vector<std::string> DialogComboItems() {
    std::vector<std::string> items;
    if (QWidget* dialog = QApplication::activeModalWidget())
        for (const QComboBox* combo : dialog->findChildren<QComboBox*>())
            for (int i = 0; i < combo->count(); ++i)
                items.push_back(combo->itemText(i).toStdString());
    return items;
}

void SetKeyState(int virtualKey, bool down) {
    InputRouting::SetKeyDown(virtualKey, down);
    InputRouting::TakeKeys(TMsg{.keys = InputRouting::KeysNow()}); // GetKeyState too, at once
}

int BeepCount() {
    return WindowSystem::BeepCount();
}

void ProcessMessages() {
    Application->ProcessMessages();
}

TBusyProgram::TBusyProgram() {
    if (!heldInput) heldInput = new std::vector<THeldEvent>;
}

TBusyProgram::~TBusyProgram() {
    if (!heldInput) return;
    const std::unique_ptr<std::vector<THeldEvent>> held(heldInput);
    heldInput = nullptr;
    for (THeldEvent& entry : *held)
        if (entry.target) QCoreApplication::sendEvent(entry.target, entry.event.get());
    ProcessMessages();
}

TInputStampOffset::TInputStampOffset(std::int32_t offset) : previous_(stampOffset) {
    stampOffset = offset;
}

TInputStampOffset::~TInputStampOffset() {
    stampOffset = previous_;
}

TTestClock::TTestClock(TDateTime now) : clock_(now, 1000000), scope_(clock_) {}

TTestClock::~TTestClock() = default;

void TTestClock::Advance(std::uint64_t milliseconds) {
    const std::uint64_t target = clock_.Ticks() + milliseconds;
    // Step from due time to due time, so every tick on the way fires in order.
    while (true) {
        std::uint64_t dueTicks = 0;
        if (!WindowSystem::NextTimerDue(dueTicks) || dueTicks > target) break;
        const std::uint64_t now = clock_.Ticks();
        if (dueTicks > now) clock_.Advance(dueTicks - now);
        while (WindowSystem::DispatchDueTimer()) {}
        Application->ProcessMessages();
    }
    if (clock_.Ticks() < target) clock_.Advance(target - clock_.Ticks());
    while (WindowSystem::DispatchDueTimer()) {}
    Application->ProcessMessages();
}

namespace {

// The client area of a window as it shows, after what is waiting to be painted was painted: the
// control's image, or, for a standard control, what its native widget draws (not in the image).
QImage ShownClient(TWinControl* window) {
    UpdateWindow(window->GetHandle());
    TWinControlAccess::FlushImage(window);
    auto* host = TWinControlAccess::HostOf(window);
    if (!host) return QImage();
    if (host->native && host->widget) {
        const TPoint offset = window->GetClientOffset();
        const TRect client = window->GetClientRect();
        return host->widget->grab(QRect(offset.X, offset.Y, client.Width(), client.Height())).toImage();
    }
    // The caret shows over the image, as the host paints it.
    TRect caret;
    if (!CaretSupport::Shown(window->GetHandle(), caret)) return host->image;
    QImage shown = host->image;
    QPainter painter(&shown);
    CaretSupport::Paint(painter, caret);
    return shown;
}

// The whole window as it shows: frame, non-client rows, client area and scroll bars.
QImage ShownWindow(TWinControl* window) {
    UpdateWindow(window->GetHandle());
    TWinControlAccess::FlushImage(window);
    auto* host = TWinControlAccess::HostOf(window);
    return host && host->widget ? host->widget->grab().toImage() : QImage();
}

} // namespace

TColor Pixel(TControl* control, int x, int y) {
    auto* window = dynamic_cast<TWinControl*>(control);
    if (!window) {
        window = control->GetParent();
        x += control->GetLeft();
        y += control->GetTop();
    }
    if (!window || !window->HandleAllocated()) return -1;
    // Rows above the client area are the window's non-client part (a form's menu bar); the
    // frame and the scroll bars are read from the whole window.
    QImage image;
    if (y < 0 && y >= -window->GetNonClientTop()) {
        UpdateWindow(window->GetHandle());
        image = TWinControlAccess::NonClientImage(window);
        y += window->GetNonClientTop();
    } else if (!PtInRect(window->GetClientRect(), Point(x, y))) {
        image = ShownWindow(window);
        const TPoint inWindow = TWinControlAccess::ClientToWindow(window, Point(x, y));
        x = inWindow.X;
        y = inWindow.Y;
    } else {
        image = ShownClient(window);
    }
    if (image.isNull() || !image.valid(x, y)) return -1;
    return QtSupport::FromQColor(QColor::fromRgb(image.pixel(x, y)));
}

void Snapshot(TWinControl* window, TBitmap* picture) {
    const QImage shown = window->HandleAllocated() ? ShownClient(window) : QImage();
    picture->SetSize(shown.width(), shown.height());
    if (shown.isNull()) return;
    QtSupport::FlushCanvas(*picture->GetCanvas());
    QPainter painter(&QtSupport::BitmapImage(*picture));
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(0, 0, shown);
    painter.end();
    QtSupport::BitmapChanged(*picture);
}

void PopupSnapshot(TBitmap* picture) {
    QWidget* popup = QApplication::activePopupWidget();
    const QImage shown = popup ? popup->grab().toImage().convertToFormat(QImage::Format_RGB32) : QImage();
    picture->SetSize(shown.width(), shown.height());
    if (shown.isNull()) return;
    QtSupport::FlushCanvas(*picture->GetCanvas());
    QPainter painter(&QtSupport::BitmapImage(*picture));
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(0, 0, shown);
    painter.end();
    QtSupport::BitmapChanged(*picture);
}

TCursorPicture CursorPicture(HCURSOR cursor) {
    QtSupport::EnsureApplication();
    TCursorPicture picture;
    const QCursor shown = QtCursorOf(cursor);
    if (shown.shape() != Qt::BitmapCursor) return picture;
    const QImage image = shown.pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
    picture.Width = image.width();
    picture.Height = image.height();
    picture.HotSpot = Point(shown.hotSpot().x(), shown.hotSpot().y());
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb rgb = image.pixel(x, y);
            picture.Pixels.push_back(qAlpha(rgb) == 0 ? clNone : QtSupport::FromQColor(QColor::fromRgb(rgb)));
        }
    return picture;
}

TFrameHints FrameHints(TWinControl* window) {
    TFrameHints hints;
    const auto* host = TWinControlAccess::HostOf(window);
    const QWidget* widget = host ? host->widget.data() : nullptr;
    if (!widget || !widget->isWindow()) return hints;
    const Qt::WindowFlags flags = widget->windowFlags();
    hints.Dialog = widget->windowType() == Qt::Dialog;
    hints.Tool = widget->windowType() == Qt::Tool;
    hints.Title = flags.testFlag(Qt::WindowTitleHint);
    hints.Close = flags.testFlag(Qt::WindowCloseButtonHint);
    hints.Minimize = flags.testFlag(Qt::WindowMinimizeButtonHint);
    hints.Maximize = flags.testFlag(Qt::WindowMaximizeButtonHint);
    hints.Help = flags.testFlag(Qt::WindowContextHelpButtonHint);
    hints.Sizable = widget->minimumSize() != widget->maximumSize();
    return hints;
}

} // namespace Input
