// Private to platform/: the host widget of a windowed control and the per-window state behind
// it (persistent image, canvases drawing on it, scroll bars, native widget). Includes Qt.
#pragma once

#include "platform/forms/Controls.h"
#include "platform/forms/WinApi.h"
#include "platform/graphics/Canvas.h"

#include <QImage>
#include <QPointer>
#include <QRegion>
#include <QWidget>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

class QPainter;
class QScrollBar;

// The caret (WinApi.h) as its owner draws it: the owner; where window shows it now, in client
// coordinates (false when it shows none there); moved by its owner without a repaint (an edit
// following its text cursor while it paints); drawn by inverting what lies under it (moved by dx,
// dy); gone with its owner window.
namespace CaretSupport {
HWND Owner();
bool Shown(HWND window, TRect& rect);
void Place(HWND window, const TPoint& position);
void Paint(QPainter& painter, const TRect& caret, int dx = 0, int dy = 0);
void Forget(HWND window);
} // namespace CaretSupport

// One QWidget per windowed control: its events become messages, its paint copies the image.
class THostWidget : public QWidget {
public:
    THostWidget(TWinControl* control, QWidget* parent, Qt::WindowFlags flags);
    TWinControl* Control() const { return control_; }
    void Detach() { control_ = nullptr; }
    // Watches the native widget and its descendants (not popup windows of its own), so their
    // input becomes messages first, wherever Qt delivers it.
    void WatchNative(QWidget* native);
    // A pop-up window belongs to the window that opens it: shown, it becomes a window of its
    // owner (or of the active form), so the owner's modality never blocks it and the window
    // manager keeps it above the owner.
    void setVisible(bool visible) override;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool focusNextPrevChild(bool) override { return false; }

private:
    TWinControl* control_;
};

struct TScrollBarState {
    TScrollInfo info{sizeof(TScrollInfo), SIF_ALL, 0, 100, 0, 0, 0};
    bool visible = false;
    bool enabled = true;
    bool tracking = false;
    QScrollBar* bar = nullptr;
};

struct TWinControl::Host {
    QPointer<THostWidget> widget;
    QPointer<QWidget> native;
    QImage image;                   // the client area's pixels
    QImage frame;                   // the frame's pixels, drawn again when the size changes
    std::vector<TCanvas*> canvases; // canvases attached to image (flushed before reads)
    TScrollBarState bars[2];
    bool updatingBars = false;
    // Qt input of the native widget waiting for DefaultHandler, known by its message.
    struct NativeEvent {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
        DWORD time;
        std::unique_ptr<QEvent> event;
        QPointer<QWidget> receiver; // where Qt delivered it; null when it came to the host
    };
    std::deque<NativeEvent> nativeEvents;
    std::unique_ptr<QEvent> currentNativeEvent;
    // The message the event came with: only its own default handling delivers the event, not a
    // message a handler sends meanwhile (a text set while a character is handled).
    const TMessage* currentMessage = nullptr;
    QPointer<QWidget> currentReceiver;
    QPointer<QWidget> mouseGrab; // the native part that took the press, until the release
    bool deliveringNative = false;
    bool nativeLeftInput = false; // the delivered input came back up to the host unused
    // A pop-up (a calendar, a drop-down, a hint): no frame, no task entry, not placed by the
    // window manager, and owned by the window that shows it.
    bool popup = false;
};

// A control's canvas: attaches itself to the window's image (or the parent's, for a windowless
// control) when drawing starts outside painting, and shows what it drew at the next turn.
class TControlCanvas : public TCanvas {
    TL_CLASS(TControlCanvas, TCanvas)
    explicit TControlCanvas(TControl* control) : control_(control) {}
    ~TControlCanvas() override;
    void Release();
    void AttachForPaint(TWinControl* window);
    // Attached for WM_PAINT: clipped to the region being painted.
    void AttachForWindowPaint(TWinControl* window);
    // Runs paint attached for WM_PAINT and lets go of the image however the paint ends.
    template <class Paint> void RunWindowPaint(TWinControl* window, Paint paint) {
        AttachForWindowPaint(window);
        try {
            paint();
        } catch (...) {
            Release();
            throw;
        }
        Release();
    }
    TWinControl* AttachedTo() const { return attachedTo_; }

protected:
    void CreateHandle() override;
    void Changed() override;

private:
    TControl* control_;
    TWinControl* attachedTo_ = nullptr;
    // Attached inside WM_PAINT: EndPaint shows the painted region, so drawing calls need not.
    bool windowPaint_ = false;
};

// Access to TWinControl internals for the layer's own modules.
struct TWinControlAccess {
    static TWinControl::Host* HostOf(TWinControl* control) { return control->host_.get(); }
    static void FlushImage(TWinControl* control);
    static void AttachToImage(TWinControl* control, TCanvas& canvas);
    static void DetachFromImage(TWinControl* control, TCanvas& canvas);
    // Every canvas on the window lets go of its image.
    static void DetachAll(TWinControl* control);
    // Lays out the scroll bars at the widget's edges after a change.
    static void LayoutScrollBars(TWinControl* control);
    static void SetBoundsFromWidget(TWinControl* control, int left, int top, int width, int height);
    // The window's non-client rows as they show (a null image when it has none).
    static QImage NonClientImage(TWinControl* control);
    static const QImage& NonClientFrameImage(TWinControl* control);
    static QImage NonClientPart(TWinControl* control, int height,
                                void (TWinControl::*paint)(TCanvas&, const TRect&));
    // A point of the client area in the window's own coordinates (its host widget's), and back.
    static TPoint ClientToWindow(const TWinControl* control, const TPoint& point);
    static TPoint WindowToClient(const TWinControl* control, const TPoint& point);
    // The windows left when the program ends go while Qt is whole; their controls live on without.
    static void DestroyWindowsAtProgramEnd();
};

namespace InputRouting {
// Translates a Qt input event at a host widget, or at a part of its native widget (receiver),
// into a posted message; mouse points become client coordinates.
void PostMouse(TWinControl* source, QEvent* event, QWidget* receiver = nullptr);
void PostWheel(TWinControl* source, QEvent* event, QWidget* receiver = nullptr);
void PostKey(TWinControl* source, QEvent* event, QWidget* receiver = nullptr);
// Hands the Qt event of a native control's message to the part of the native widget that
// takes it (the receiver, the part holding the mouse, or the part under the point); false when
// the native widget left it unused. An exception a handler of the delivered event raised (see
// RunHandler) is raised again here, once Qt's own handling of the event is done.
bool DeliverNative(TWinControl* control, QEvent* event);
// Runs the layer's handler of a native widget's signal (a button's click, an edit's change). Qt's
// frames keep no clean-ups, so an exception must not cross them: during a delivery the handler's
// exception is kept and raised again when the delivery returns (a pressed button then ends its press
// and the delivery its state, whatever the handler did); outside one it passes on at once.
void RunHandler(const std::function<void()>& handler);
// Sets or clears a key as the keyboard holds it now (GetAsyncKeyState). GetKeyState follows at once
// when no input waits in the queue, else as the waiting input is taken (TakeKeys).
void SetKeyDown(int virtualKey, bool down);
// The keys as the keyboard holds them now, for the input message posted for what just arrived.
std::shared_ptr<const std::array<BYTE, 256>> KeysNow();
// Taking input from the queue makes the key state of its arrival what GetKeyState reads; once no
// such input waits, GetKeyState reads the keyboard as it is now.
void TakeKeys(const TMsg& msg);
// A key message taken from the queue goes to the window with the focus then, not at its arrival.
void RetargetKey(TMsg& msg);
// A user action on a window's scroll bar becomes WM_HSCROLL/WM_VSCROLL.
void ScrollBarAction(TWinControl* control, int bar, int action);
void ScrollBarReleased(TWinControl* control, int bar);
// A drag or drop of files over a window registered with DragAcceptFiles (at the host widget, or
// at a part of its native widget): local files are accepted and, dropped, posted as
// WM_DROPFILES. False when the event is not the window's file drop.
bool TakeFileDrop(TWinControl* control, QEvent* event, QWidget* receiver = nullptr);
// The virtual key of a Qt key (0 when there is none), and a Qt key for a virtual key.
int VirtualKeyOf(int qtKey, bool keypad);
int QtKeyOf(int virtualKey, bool& keypad);
} // namespace InputRouting

// Capture, drag and the control under the pointer, kept in one place for the layer's modules.
namespace ControlTracking {
// The control goes away: no drag, capture or pointer tracking refers to it any more.
void Forget(TControl* control);
// The control given to SetCaptureControl (a windowless one included), null when none.
TControl* CapturedControl();
// The control being dragged (or waiting for the threshold), null when none.
TControl* DraggedControl();
TDragObject* DraggedObject();
void BeginDrag(TControl* control, bool immediate, int threshold);
void EndDrag(TControl* control, bool drop);
// A mouse message at the dragged control moves or ends the drag; false when it is not dragged.
bool DragMouseMessage(TControl* control, UINT message);
// The pointer is over another control: leave and enter notices, and the hint follows.
void TrackMouseControl(TControl* over);
// The control's hint changed: when the pointer is over it or inside it, the application's hint follows.
void HintChanged(TControl* control);
void ApplyCursor(TCursor cursor);
// The cursor a control shows: its own, or its parent's when it has none.
TCursor EffectiveCursor(const TControl* control);
} // namespace ControlTracking

// The offscreen platform of the tests: no window manager, so no stacking, states or frames of one
// (its pretended frame margins are none).
bool OffscreenPlatform();
// Raises a window above the others (the offscreen platform has no stacking to change).
void RaiseWindow(QWidget* window);
// Tells an X11 window manager the owner a window of the plain type was given (its transient parent),
// which Qt tells only for dialogs and tool windows; call it once the window is shown, as Qt clears
// it at every show.
void ShowOwnerToWindowManager(QWidget* window);
// Tells the window manager that a form is maximised, or no longer (the offscreen platform has
// none, and the layer places maximised forms itself).
void ShowMaximizedState(QWidget* window, bool maximized);
// Qt's application modality, as the window system applies it to input and as a modal form disables
// the other windows: while a modal window shows, a window that is neither it nor one it owns is blocked.
bool BlockedByModal(QWidget* widget);

// The Qt cursor behind a cursor handle (the arrow for nullptr).
class QCursor;
QCursor QtCursorOf(HCURSOR cursor);
// A cursor handle for a picture with its hot spot (Screen->SetCursors adopts it).
HCURSOR CreateCursorHandle(const QImage& image, int hotX, int hotY);
