// Capture, drag and the control under the pointer: the state behind SetCaptureControl, BeginDrag
// and the mouse enter/leave notices, and the lookups from windows and points to controls.
#include "platform/forms/Controls.h"
#include "platform/forms/ControlsPrivate.h"
#include "platform/forms/Forms.h"
#include "platform/forms/WindowSystem.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/GraphicsObjects.h"
#include "platform/graphics/ImgList.h"
#include "platform/graphics/QtSupport.h"
#include "platform/rtl/Clock.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>
#include <cmath>

// Keeps a single record of which control holds the capture, which lies under the pointer and which
// is being dragged, and turns mouse messages into drag callbacks. A drag runs from BeginDrag,
// which takes the capture, through DragMouseMessage, which starts it past the threshold and moves
// its target along, to DragDone, which clears the record before it calls the drop and end
// handlers. The record holds raw pointers in globals without a lock, so Forget has to run before a
// control goes away. PrepareMouseMessage handles the cursor and activation ahead of a mouse
// message, and TWheelSteps turns wheel movement into whole steps.
struct TDragObjectAccess {
    static void SetTarget(TDragObject* object, TWinControl* target, TPoint pos, TPoint targetPos) {
        object->dragTarget_ = target;
        object->dragPos_ = pos;
        object->dragTargetPos_ = targetPos;
    }
    static void SetCancelling(TDragObject* object, bool value) { object->cancelling_ = value; }
};

namespace {

TMouse mouseInstance;

// May be a windowless control, whose parent's window then holds the system capture.
// GetCaptureControl compares the two and drops this pointer when they disagree.
TControl* captureControl = nullptr;
TControl* mouseControl = nullptr; // the control the pointer is over, for CM_MOUSEENTER/LEAVE

} // namespace

namespace ControlTracking {

namespace {

// The application's hint is the part after "|" of the first hint up the parent chain of the control under
// the pointer.
void UpdateApplicationHint() {
    if (!Application) return;
    std::string hint;
    // With no control under the pointer, or no hint along the chain, the text stays empty and the
    // application's hint is set to that.
    for (TControl* control = mouseControl; control && hint.empty(); control = control->GetParent())
        hint = control->GetHint();
    // Without a bar the whole hint is used: "Open|Opens a file" gives "Opens a file", while "Open"
    // stays "Open".
    const auto bar = hint.find('|');
    Application->SetHint(bar == std::string::npos ? hint : hint.substr(bar + 1));
}

} // namespace

void TrackMouseControl(TControl* over) {
    if (over == mouseControl) return;
    TControl* old = mouseControl;
    // Stored before the notices go out, so a handler that reports the same control again returns
    // at the first check instead of sending them twice.
    mouseControl = over;
    if (old) old->Perform(CM_MOUSELEAVE);
    if (over) over->Perform(CM_MOUSEENTER);
    UpdateApplicationHint();
    if (Application) Application->HintMouseMessage(over);
}

void HintChanged(TControl* control) {
    for (TControl* under = mouseControl; under; under = under->GetParent())
        if (under == control) return UpdateApplicationHint();
}

namespace {

// There is one drag at a time. A set control with a null object means the drag still waits for the
// threshold; StartDrag fills in the object, and a null control means no drag at all.
struct DragState {
    TControl* control = nullptr;
    TDragObject* object = nullptr;
    // True when StartDrag made the object itself; only then does DragDone free it.
    bool ownObject = false;
    bool started = false;
    int threshold = 5;
    TPoint start;
    TControl* target = nullptr;
    bool accepted = false;
};
DragState drag;

// Handlers see the dragged control itself as the source of a plain control drag, and the drag
// object as the source of any other kind.
TObject* DragSource() {
    if (auto* controlObject = dynamic_cast<TDragControlObject*>(drag.object))
        return controlObject->GetControl();
    return drag.object;
}

} // namespace

void ApplyCursor(TCursor cursor) {
    // A screen-wide cursor other than crDefault wins over the one asked for, drag cursors
    // included.
    if (Screen && Screen->GetCursor() != crDefault) cursor = Screen->GetCursor();
    ::SetCursor(Screen ? Screen->GetCursors(cursor) : nullptr);
}

TCursor EffectiveCursor(const TControl* control) {
    for (; control; control = control->GetParent())
        if (control->GetCursor() != crDefault) return control->GetCursor();
    return crDefault;
}

namespace {

void DragTo(const TPoint& screen) {
    TControl* target = FindDragTarget(screen, false);
    auto over = [&](TControl* control, TDragState state) {
        const TPoint client = control->ScreenToClient(screen);
        // Starts as false for each call, so a target counts as accepting only when its DragOver
        // sets it.
        bool accept = false;
        control->DragOver(DragSource(), client.X, client.Y, state, accept);
        return accept;
    };
    if (target != drag.target) {
        // The old target hears of the leave before the new one hears of the enter; its answer to
        // the leave is not used.
        if (drag.target) over(drag.target, dsDragLeave);
        drag.target = target;
        drag.accepted = target ? over(target, dsDragEnter) : false;
    } else if (target) {
        drag.accepted = over(target, dsDragMove);
    }
    if (TDragImageList* images = drag.object->GetDragImages()) {
        // The image shows only over controls that want it.
        if (target && target->GetControlStyle().Contains(csDisplayDragImage))
            images->ShowDragImage();
        else
            images->HideDragImage();
        images->DragMove(screen.X, screen.Y);
    }
    // The drag object records a window, so a windowless target is represented by its parent, while
    // the target position stays relative to the target itself.
    TWinControl* window = dynamic_cast<TWinControl*>(target);
    if (!window && target) window = target->GetParent();
    TDragObjectAccess::SetTarget(drag.object, window, screen,
                                 target ? target->ScreenToClient(screen) : TPoint{});
    ApplyCursor(drag.object->GetDragCursor(drag.accepted, screen.X, screen.Y));
}

void StartDrag() {
    // Set before the handler runs, so a mouse move handled meanwhile cannot start the same drag
    // again.
    drag.started = true;
    TDragObject* object = nullptr;
    drag.control->DoStartDrag(object);
    if (!drag.control) return; // the handler cancelled
    drag.ownObject = object == nullptr;
    drag.object = object ? object : new TDragControlObject(drag.control);
    drag.target = nullptr;
    drag.accepted = false;
    if (TDragImageList* images = drag.object->GetDragImages()) {
        TPoint screen;
        GetCursorPos(screen);
        auto* window = dynamic_cast<TWinControl*>(drag.control);
        if (!window) window = drag.control->GetParent();
        images->BeginDrag(window ? window->GetHandle() : nullptr, screen.X, screen.Y);
    }
}

void DragDone(bool drop) {
    if (!drag.control) return;
    // Copied and cleared first, so the handlers called below find no drag under way: an EndDrag
    // from them has no effect, and a BeginDrag is not turned away. From here on only the copy may
    // be used.
    DragState finished = drag;
    drag = DragState{};
    SetCaptureControl(nullptr);
    if (!finished.object) { // ended before the threshold: no drag took place
        finished.control->DoEndDrag(nullptr, 0, 0);
        ApplyCursor(EffectiveCursor(finished.control));
        return;
    }
    TPoint screen;
    GetCursorPos(screen);
    // The answer to the last DragOver decides. A release over a refusing target, or over none,
    // ends the drag as not accepted.
    const bool accepted = drop && finished.target && finished.accepted;
    TPoint client = finished.target ? finished.target->ScreenToClient(screen) : TPoint{};
    TDragObjectAccess::SetCancelling(finished.object, !drop);
    if (TDragImageList* images = finished.object->GetDragImages()) images->EndDrag();
    // Worked out from the copy, because DragSource reads the record that was just cleared.
    TObject* source = finished.object;
    if (auto* controlObject = dynamic_cast<TDragControlObject*>(finished.object))
        source = controlObject->GetControl();
    // A target that was entered but gets no drop is told that the drag left it.
    if (finished.target && !accepted) {
        bool ignored = false;
        finished.target->DragOver(source, client.X, client.Y, dsDragLeave, ignored);
    }
    if (accepted) finished.target->DragDrop(source, client.X, client.Y);
    finished.object->Finished(accepted ? finished.target : nullptr, client.X, client.Y, accepted);
    // Freed last, since Finished above is a call on this object.
    if (finished.ownObject) finished.object->Free();
    ApplyCursor(crDefault);
}

} // namespace

void Forget(TControl* control) {
    // Cleared without CM_MOUSELEAVE, so the departing control gets no notice from the next
    // TrackMouseControl.
    if (mouseControl == control) mouseControl = nullptr;
    if (drag.control == control) DragDone(false);
    // The accepted flag may stay true here, but DragDone also checks the target, so nothing is
    // dropped on a control that is gone.
    if (drag.target == control) drag.target = nullptr;
    if (captureControl == control) SetCaptureControl(nullptr);
}

TControl* CapturedControl() {
    return captureControl;
}

TControl* DraggedControl() {
    return drag.control;
}

TDragObject* DraggedObject() {
    return drag.object;
}

void BeginDrag(TControl* control, bool immediate, int threshold) {
    // A drag that is waiting or running keeps its place; a second BeginDrag does nothing.
    if (drag.control) return;
    drag = DragState{};
    drag.control = control;
    // A negative threshold stands for the mouse's own setting; zero is a real value and starts the
    // drag at the first pixel moved.
    drag.threshold = threshold < 0 ? Mouse->GetDragThreshold() : threshold;
    GetCursorPos(drag.start);
    SetCaptureControl(control);
    if (immediate) {
        StartDrag();
        // The start handler may have cancelled, which leaves no control to move.
        if (drag.control) DragTo(drag.start);
    }
}

void EndDrag(TControl* control, bool drop) {
    if (drag.control == control) DragDone(drop);
}

bool DragMouseMessage(TControl* control, UINT message) {
    if (drag.control != control) return false;
    TPoint screen;
    GetCursorPos(screen);
    switch (message) {
    case WM_MOUSEMOVE:
        // Either axis is enough, and the distance must exceed the threshold: with 5 and a start at
        // X 100, 105 still waits and 106 starts the drag.
        if (!drag.started && (std::abs(screen.X - drag.start.X) > drag.threshold ||
                              std::abs(screen.Y - drag.start.Y) > drag.threshold))
            StartDrag();
        // The object is missing while the threshold is not passed, and the control is missing when
        // the start handler cancelled.
        if (drag.control && drag.object) DragTo(screen);
        break;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
        // Also reached by a release before the threshold; DragDone then finds no object and only
        // reports the end.
        DragDone(true);
        break;
    default:
        break;
    }
    return true;
}

} // namespace ControlTracking

TMouse* Mouse = &mouseInstance;

// Returns false only when the window's answer to WM_MOUSEACTIVATE asks for the press to be eaten.
// A message for a window without a control passes unchanged.
bool WindowSystem::PrepareMouseMessage(const TMsg& msg) {
    TWinControl* window = FindControl(msg.hwnd);
    if (!window) return true;
    const bool press = msg.message == WM_LBUTTONDOWN || msg.message == WM_RBUTTONDOWN ||
                       msg.message == WM_MBUTTONDOWN || msg.message == WM_LBUTTONDBLCLK ||
                       msg.message == WM_RBUTTONDBLCLK || msg.message == WM_MBUTTONDBLCLK;
    // Each coordinate is cut to its low 16 bits, which keeps the pattern of a negative one: -5
    // becomes 0xFFFB.
    const LPARAM screen = MAKELPARAM(static_cast<WORD>(msg.pt.X), static_cast<WORD>(msg.pt.Y));
    int hit = HTCLIENT;
    // During capture or a drag the cursor is left as it is, and the hit stays HTCLIENT.
    if (!GetCapture() && !ControlTracking::DraggedControl()) {
        hit = static_cast<int>(SendMessage(msg.hwnd, WM_NCHITTEST, 0, screen));
        SendMessage(msg.hwnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(msg.hwnd),
                    MAKELPARAM(static_cast<WORD>(hit), static_cast<WORD>(msg.message)));
    }
    TCustomForm* form = GetParentForm(window);
    if (press && form && !form->GetActive() && form->IsShowing()) {
        HWND top = form->GetHandle();
        const LRESULT answer =
            SendMessage(msg.hwnd, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(top),
                        MAKELPARAM(static_cast<WORD>(hit), static_cast<WORD>(msg.message)));
        // MA_ACTIVATEANDEAT passes both tests: the form is activated and the press dropped.
        // MA_NOACTIVATE passes neither, so the press goes on to a form that stays inactive.
        if (answer == MA_ACTIVATE || answer == MA_ACTIVATEANDEAT) form->Activate(true);
        if (answer == MA_ACTIVATEANDEAT || answer == MA_NOACTIVATEANDEAT) return false;
    }
    return true;
}

TWinControl* FindControl(HWND handle) {
    auto* record = WindowSystem::Find(handle);
    return record ? record->control : nullptr;
}

TControl* FindDragTarget(const TPoint& screenPoint, bool allowDisabled) {
    TWinControl* window = FindControl(WindowFromPoint(screenPoint));
    if (!window) return nullptr;
    // Asking the window for a child at the point also finds windowless controls, which
    // WindowFromPoint cannot return.
    if (TControl* child = window->ControlAtPos(window->ScreenToClient(screenPoint), allowDisabled))
        return child;
    return window;
}

// Only the top of the parent chain counts: a form placed inside another form yields the outer one,
// and a chain that ends in something else yields null.
TCustomForm* GetParentForm(const TControl* control) {
    const TControl* top = control;
    while (top && top->GetParent())
        top = top->GetParent();
    return dynamic_cast<TCustomForm*>(const_cast<TControl*>(top));
}

TControl* GetCaptureControl() {
    if (captureControl) {
        HWND capture = GetCapture();
        auto* window = dynamic_cast<TWinControl*>(captureControl);
        HWND expected =
            window ? window->GetHandle()
                   : (captureControl->GetParent() ? captureControl->GetParent()->GetHandle() : nullptr);
        // The capture was moved or released by a direct window call, so the record is stale; the
        // lines below then answer with the control of the window that holds it now.
        if (capture != expected) captureControl = nullptr;
    }
    if (!captureControl) return FindControl(GetCapture());
    return captureControl;
}

void SetCaptureControl(TControl* control) {
    captureControl = nullptr;
    if (!control) {
        ReleaseCapture();
        return;
    }
    if (auto* window = dynamic_cast<TWinControl*>(control)) {
        SetCapture(window->GetHandle());
    } else if (control->GetParent()) {
        SetCapture(control->GetParent()->GetHandle());
    }
    captureControl = control;
}

void CancelDrag() {
    if (TControl* control = ControlTracking::DraggedControl()) ControlTracking::EndDrag(control, false);
}

TDragObject* GetDragObject() {
    return ControlTracking::DraggedObject();
}

TControl* TMouse::GetCapture() const {
    return GetCaptureControl();
}

void TMouse::SetCapture(TControl* control) {
    SetCaptureControl(control);
}

TPoint TMouse::GetCursorPos() const {
    TPoint point;
    ::GetCursorPos(point);
    return point;
}

void TMouse::SetCursorPos(const TPoint& point) {
    ::SetCursorPos(point.X, point.Y);
}

int TMouse::GetWheelScrollLines() const {
    return QApplication::instance() ? QApplication::wheelScrollLines() : 3;
}

// Turns wheel movement into whole steps and keeps the remainder for the next call. At 3 steps per
// notch, a delta of 30 adds 90 and gives no step; a second one makes 180, which gives one step and
// leaves 60.
int TWheelSteps::Take(int delta, int stepsPerNotch) {
    constexpr int notch = 120;
    // A change of direction drops the remainder, so turning back is not held up by it: with 60
    // left, a delta of -40 at 3 steps per notch gives -1 at once.
    if ((rest_ < 0) != (delta < 0)) rest_ = 0;
    rest_ += delta * stepsPerNotch;
    const int steps = rest_ / notch;
    // Division rounds toward zero, so the remainder keeps its sign: -90 gives no step and stays
    // -90.
    rest_ -= steps * notch;
    return steps;
}
