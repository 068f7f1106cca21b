// The window table, the message queue and the timers. Input arrives from Qt as posted messages,
// so a loop sees mouse and key messages in order and a handler can remove what follows its own;
// timers and paints are produced only when no posted message is waiting, as on Windows.
#include "platform/forms/Messages.h"

#include "platform/forms/Controls.h"
#include "platform/forms/ControlsPrivate.h"
#include "platform/forms/WinApi.h"
#include "platform/forms/WindowSystem.h"
#include "platform/graphics/QtSupport.h"
#include "platform/rtl/Clock.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <deque>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

// A WNDPROC is the address of one of these, so a procedure can be stored as a LONG_PTR by
// SetWindowLong, cast back, and called through CallWindowProc.
struct TWindowProcedure {
    TWndMethod method;
};

// The address of a record serves as its HHOOK. State keeps each record behind a unique_ptr, so the
// handle stays valid when inserting or removing other hooks shifts the vector.
struct THookRecord {
    int kind;
    HOOKPROC procedure;
};

namespace {

// A null window marks a thread timer. due is an absolute GetTickCount64 time in milliseconds, and
// elapse is at least 1 once SetTimer has filled it in.
struct Timer {
    HWND window = nullptr;
    UINT_PTR id = 0;
    UINT elapse = 0;
    std::uint64_t due = 0;
    TIMERPROC procedure;
};

struct State {
    std::unordered_map<HWND, WindowSystem::WindowRecord> windows;
    std::uintptr_t nextHandle = 0x10000;
    std::deque<TMsg> queue;
    // Entries may be out of date: a window can be validated while it is still listed. PendingPaint
    // drops such entries when it looks.
    std::vector<HWND> paintPending;
    std::vector<Timer> timers;
    UINT_PTR nextThreadTimer = 0x7FFF0000;
    // The message being dispatched; GetMessageTime and GetMessagePos read it. DispatchMessage
    // saves and restores it around each handler.
    TMsg current;
    TPoint cursor;
    std::vector<std::unique_ptr<THookRecord>> hooks; // newest first

    // Only own is deleted. procedure may by then point to an instance that a subclassing caller
    // installed and still owns.
    ~State() {
        for (auto& [handle, record] : windows)
            delete record.own;
    }
};

State& state() {
    static State instance;
    return instance;
}

// A null window accepts messages for every window. With a window given, thread messages fail the
// test, because their hwnd is null. The range is inclusive at both ends: 0x0100 to 0x0108 lets
// WM_KEYDOWN (0x0100) through and stops WM_COMMAND (0x0111).
bool Matches(const TMsg& msg, HWND window, UINT filterMin, UINT filterMax) {
    if (window && msg.hwnd != window) return false;
    if (filterMin == 0 && filterMax == 0) return true;
    return msg.message >= filterMin && msg.message <= filterMax;
}

// The result points into the timers vector, so it must not be used after a timer is added or
// removed, which any handler may do.
Timer* FindTimer(HWND window, UINT_PTR id) {
    for (Timer& timer : state().timers)
        if (timer.window == window && timer.id == id) return &timer;
    return nullptr;
}

// The earliest timer due by now that the filter lets through.
Timer* DueTimer(HWND window, UINT filterMin, UINT filterMax) {
    const std::uint64_t now = GetTickCount64();
    Timer* best = nullptr;
    for (Timer& timer : state().timers) {
        if (timer.due > now) continue;
        TMsg probe;
        probe.hwnd = timer.window;
        probe.message = WM_TIMER;
        if (!Matches(probe, window, filterMin, filterMax)) continue;
        // The strict comparison lets the timer nearer the front of the list win when two are due
        // at the same tick.
        if (!best || timer.due < best->due) best = &timer;
    }
    return best;
}

// A window waiting for WM_PAINT that the filter lets through.
bool PendingPaint(HWND window, UINT filterMin, UINT filterMax, TMsg& msg) {
    auto& pending = state().paintPending;
    // Pruning first also guarantees that Find returns a record for every handle in the loop below.
    std::erase_if(pending, [](HWND handle) {
        auto* record = WindowSystem::Find(handle);
        return !record || record->update.isEmpty();
    });
    for (HWND handle : pending) {
        // Hidden windows keep their update region until they show.
        auto* record = WindowSystem::Find(handle);
        if (record->control && !record->control->IsShowing()) continue;
        TMsg probe = WindowSystem::MakeMessage(handle, WM_PAINT, 0, 0);
        if (Matches(probe, window, filterMin, filterMax)) {
            msg = probe;
            return true;
        }
    }
    return false;
}

// WM_CHAR and its relatives are left out, so keyboard hooks see key presses and releases but not
// the characters made from them.
bool IsKeyMessage(UINT message) {
    return message == WM_KEYDOWN || message == WM_KEYUP || message == WM_SYSKEYDOWN || message == WM_SYSKEYUP;
}

// Runs the keyboard hooks on a key message taken from the queue; true when one swallowed it.
bool KeyboardHooksSwallow(const TMsg& msg) {
    // Only the newest keyboard hook is called here. Older ones run if it passes the key on through
    // CallNextHookEx.
    for (const auto& hook : state().hooks)
        if (hook->kind == WH_KEYBOARD) {
            const HOOKPROC procedure = hook->procedure; // the hook may remove itself
            return procedure(HC_ACTION, msg.wParam, msg.lParam) != 0;
        }
    return false;
}

// Looks in a fixed order: posted messages, then a due timer, then a pending paint. Without
// PM_REMOVE it only reports what it found: the key state is not taken, no hook runs and a timer
// stays due.
bool TakeMessage(TMsg& msg, HWND window, UINT filterMin, UINT filterMax, UINT removeFlags) {
    auto& queue = state().queue;
    for (auto it = queue.begin(); it != queue.end();) {
        // This must come before Matches, which compares the window: a waiting key belongs to the
        // window that has the focus now, not the one it arrived for.
        InputRouting::RetargetKey(*it);
        if (!Matches(*it, window, filterMin, filterMax)) {
            ++it;
            continue;
        }
        msg = *it;
        if (!(removeFlags & PM_REMOVE)) return true;
        // The message leaves the queue before the hooks run. A hook may post or remove messages,
        // which would invalidate the iterator; msg is already a copy.
        queue.erase(it);
        InputRouting::TakeKeys(msg);
        if (IsKeyMessage(msg.message) && KeyboardHooksSwallow(msg)) {
            it = queue.begin(); // the hook may have posted; look again from the start
            continue;
        }
        return true;
    }
    if (Timer* timer = DueTimer(window, filterMin, filterMax)) {
        // An lParam of 1 tells DispatchMessage to call the timer's procedure instead of sending to
        // the window.
        msg = WindowSystem::MakeMessage(timer->window, WM_TIMER, timer->id, timer->procedure ? 1 : 0);
        // The next interval counts from now, so missed ticks do not pile up. A timer of 100 ms due
        // at 1000 but taken at 1350 yields one message and is next due at 1450.
        if (removeFlags & PM_REMOVE) timer->due = GetTickCount64() + timer->elapse;
        return true;
    }
    // Paint messages stay until the window validates its update region.
    return PendingPaint(window, filterMin, filterMax, msg);
}

} // namespace

namespace WindowSystem {

// The pointer stays good while other windows are created, since the map does not move its
// elements, but not once this window is deallocated. Look it up again after running a handler.
WindowRecord* Find(HWND window) {
    if (!window) return nullptr;
    auto it = state().windows.find(window);
    return it == state().windows.end() ? nullptr : &it->second;
}

// Returns a copy, so creating or destroying windows does not disturb a loop over it. The pointers
// may still go stale if a control is destroyed meanwhile. The order is that of the hash table, not
// of creation.
std::vector<TWinControl*> WindowControls() {
    std::vector<TWinControl*> controls;
    for (const auto& [handle, record] : state().windows)
        if (record.control) controls.push_back(record.control);
    return controls;
}

void PaintPending(HWND window) {
    auto& pending = state().paintPending;
    if (std::find(pending.begin(), pending.end(), window) == pending.end()) pending.push_back(window);
}

// Without timers it answers false and sets due to 0. Timers already overdue count too, so due may
// lie in the past.
bool NextTimerDue(std::uint64_t& due) {
    bool any = false;
    std::uint64_t earliest = 0;
    for (const Timer& timer : state().timers)
        if (!any || timer.due < earliest) {
            earliest = timer.due;
            any = true;
        }
    due = earliest;
    return any;
}

// Runs one due timer ahead of any posted messages. due is moved on before the dispatch, so a
// nested loop in the handler does not find the same tick again, and timer is not touched
// afterwards, as the handler may kill it.
bool DispatchDueTimer() {
    Timer* timer = DueTimer(nullptr, 0, 0);
    if (!timer) return false;
    timer->due = GetTickCount64() + timer->elapse;
    DispatchMessage(MakeMessage(timer->window, WM_TIMER, timer->id, timer->procedure ? 1 : 0));
    return true;
}

void PumpQtEvents() {
    if (QCoreApplication::instance()) QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void SetCurrentMessage(const TMsg& msg) {
    state().current = msg;
}

// Time and cursor position are stamped here, so a message that waits in the queue still reports
// the moment it was made.
TMsg MakeMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    TMsg msg;
    msg.hwnd = window;
    msg.message = message;
    msg.wParam = wParam;
    msg.lParam = lParam;
    msg.time = GetTickCount();
    msg.pt = state().cursor;
    return msg;
}

void PostInput(const TMsg& msg) {
    state().queue.push_back(msg);
}

// The range alone is not enough: a key message made by PostMessage carries no key state and does
// not count as input.
bool IsKeyInput(const TMsg& msg) {
    return msg.keys && msg.message >= WM_KEYFIRST && msg.message <= WM_KEYLAST;
}

bool KeyedInputWaiting() {
    return std::any_of(state().queue.begin(), state().queue.end(), [](const TMsg& msg) { return msg.keys; });
}

void PostInputFirst(const TMsg& msg) {
    state().queue.push_front(msg);
}

TPoint& CursorPos() {
    return state().cursor;
}

// WaitMessage compares this count before and after waiting, and returns when it has changed even
// if nothing was queued.
unsigned& InputCount() {
    static unsigned count = 0;
    return count;
}

int& BeepCount() {
    static int count = 0;
    return count;
}

} // namespace WindowSystem

// The caller owns the result and releases it with FreeObjectInstance, after no window uses it any
// more.
WNDPROC MakeObjectInstance(TWndMethod method) {
    return new TWindowProcedure{std::move(method)};
}

void FreeObjectInstance(WNDPROC procedure) {
    delete procedure;
}

// Result starts at 0, which is the answer when the method leaves it alone. A missing procedure or
// an empty method also gives 0.
LRESULT CallWindowProc(WNDPROC procedure, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!procedure || !procedure->method) return 0;
    TMessage msg{message, wParam, lParam, 0};
    procedure->method(msg);
    return msg.Result;
}

// A stored 0, an unknown index and a window that does not exist all answer 0, so the result alone
// cannot tell them apart.
LONG_PTR GetWindowLong(HWND window, int index) {
    auto* record = WindowSystem::Find(window);
    if (!record) return 0;
    switch (index) {
    case GWL_WNDPROC:
        return reinterpret_cast<LONG_PTR>(record->procedure);
    case GWL_STYLE:
        return record->style;
    case GWL_EXSTYLE:
        return record->exStyle;
    case GWL_ID:
        return record->id;
    case GWL_USERDATA:
        return record->userData;
    default:
        return 0;
    }
}

LONG_PTR SetWindowLong(HWND window, int index, LONG_PTR value) {
    auto* record = WindowSystem::Find(window);
    if (!record) return 0;
    LONG_PTR* field = nullptr;
    switch (index) {
    // Handled apart because the procedure is a pointer, not a LONG_PTR field. own is left as it
    // was, so the old value returned here stays callable by the procedure that replaces it.
    case GWL_WNDPROC: {
        const LONG_PTR old = reinterpret_cast<LONG_PTR>(record->procedure);
        record->procedure = reinterpret_cast<WNDPROC>(value);
        return old;
    }
    case GWL_STYLE:
        field = &record->style;
        break;
    case GWL_EXSTYLE:
        field = &record->exStyle;
        break;
    case GWL_ID:
        field = &record->id;
        break;
    case GWL_USERDATA:
        field = &record->userData;
        break;
    default:
        return 0;
    }
    return std::exchange(*field, value);
}

HWND AllocateHWnd(TWndMethod method) {
    auto& s = state();
    // Handles are never reused, so a message posted to a destroyed window is simply dropped.
    HWND handle = reinterpret_cast<HWND>(s.nextHandle);
    s.nextHandle += 4;
    WindowSystem::WindowRecord record;
    record.own = MakeObjectInstance(std::move(method));
    record.procedure = record.own;
    s.windows.emplace(handle, std::move(record));
    return handle;
}

// Frees only the window's own instance; a procedure installed over it remains its installer's to
// free. An unknown handle is ignored, so a second call does nothing.
void DeallocateHWnd(HWND window) {
    auto& s = state();
    auto it = s.windows.find(window);
    if (it == s.windows.end()) return;
    FreeObjectInstance(it->second.own);
    s.windows.erase(it);
    CaretSupport::Forget(window);
    // Keys waiting go to the window with the focus when taken, wherever they arrived.
    std::erase_if(s.queue,
                  [window](const TMsg& msg) { return msg.hwnd == window && !WindowSystem::IsKeyInput(msg); });
    std::erase_if(s.timers, [window](const Timer& timer) { return timer.window == window; });
    std::erase(s.paintPending, window);
}

bool IsWindow(HWND window) {
    return WindowSystem::Find(window) != nullptr;
}

// Goes round the queue and leaves the current message alone, so during the call GetMessageTime
// still reports the message being dispatched.
LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* record = WindowSystem::Find(window);
    if (!record) return 0;
    return CallWindowProc(record->procedure, window, message, wParam, lParam);
}

bool PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (window && !IsWindow(window)) return false;
    state().queue.push_back(WindowSystem::MakeMessage(window, message, wParam, lParam));
    return true;
}

bool PostThreadMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    return PostMessage(nullptr, message, wParam, lParam);
}

// Joins the back of the queue, so messages posted earlier are still found first. The exit code
// travels in wParam.
void PostQuitMessage(int exitCode) {
    PostThreadMessage(WM_QUIT, static_cast<WPARAM>(exitCode), 0);
}

bool PeekMessage(TMsg& msg, HWND window, UINT filterMin, UINT filterMax, UINT removeFlags) {
    if (TakeMessage(msg, window, filterMin, filterMax, removeFlags)) return true;
    WindowSystem::PumpQtEvents();
    return TakeMessage(msg, window, filterMin, filterMax, removeFlags);
}

// WM_QUIT is removed like any other message, and msg then holds the exit code in wParam.
bool GetMessage(TMsg& msg, HWND window, UINT filterMin, UINT filterMax) {
    while (!PeekMessage(msg, window, filterMin, filterMax, PM_REMOVE))
        WaitMessage();
    return msg.message != WM_QUIT;
}

LRESULT DispatchMessage(const TMsg& msg) {
    // Kept because a handler may run a loop of its own, which dispatches other messages before
    // this one is finished.
    const TMsg previous = state().current;
    WindowSystem::SetCurrentMessage(msg);
    LRESULT result = 0;
    if (msg.message == WM_TIMER && msg.lParam != 0) {
        // The timer is looked up again by window and id, since it may have been killed after the
        // message was taken; then nothing is called.
        if (Timer* timer = FindTimer(msg.hwnd, msg.wParam)) {
            const TIMERPROC procedure = timer->procedure; // the procedure may kill its own timer
            procedure(msg.hwnd, WM_TIMER, msg.wParam, msg.time);
        }
    } else if (msg.message == WM_PAINT) {
        result = SendMessage(msg.hwnd, msg.message, msg.wParam, msg.lParam);
        // A handler that painted nothing and validated nothing would get WM_PAINT forever and
        // keep the loop from ever running dry; what it left is taken as painted.
        if (auto* record = WindowSystem::Find(msg.hwnd); record && record->paintDepth == 0)
            record->update = QRegion();
    } else if (msg.hwnd) {
        // WM_MOUSELAST equals WM_MOUSEWHEEL, so this covers 0x0200 to 0x0209. Wheel messages go
        // straight to their window.
        const bool mouse =
            msg.message >= WM_MOUSEFIRST && msg.message <= WM_MOUSELAST && msg.message != WM_MOUSEWHEEL;
        // When PrepareMouseMessage answers false the window does not get the message, and the
        // result stays 0.
        if (!mouse || WindowSystem::PrepareMouseMessage(msg))
            result = SendMessage(msg.hwnd, msg.message, msg.wParam, msg.lParam);
    }
    WindowSystem::SetCurrentMessage(previous);
    return result;
}

void WaitMessage() {
    QtSupport::EnsureApplication();
    // Only what the loop acts on ends the wait: a message, a paint, a due timer, or input that a
    // window of Qt's own (a drop-down list, a message box) took. Qt's own traffic (the
    // clipboard's conversation with its owner) does not, so idle work that causes such traffic
    // runs once, not again and again.
    const unsigned input = WindowSystem::InputCount();
    while (true) {
        TMsg paint;
        if (!state().queue.empty() || PendingPaint(nullptr, 0, 0, paint) || DueTimer(nullptr, 0, 0) ||
            WindowSystem::InputCount() != input)
            return;
        // Wake for the next timer as well; a wake a little early waits again for the rest.
        std::uint64_t due = 0;
        QTimer wake;
        wake.setSingleShot(true);
        wake.setTimerType(Qt::PreciseTimer);
        // With no timers set, wake is not started and only Qt events end the wait.
        if (WindowSystem::NextTimerDue(due)) {
            const std::uint64_t now = GetTickCount64();
            // A timer due at 1050 when now is 1000 gives 51 ms, and an overdue one gives 1. The
            // cap of 1 << 30 ms keeps the value within int; a longer wait just goes round the loop
            // again.
            wake.start(static_cast<int>(std::min<std::uint64_t>(due > now ? due - now + 1 : 1, 1u << 30)));
        }
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}

DWORD GetMessageTime() {
    return state().current.time;
}

TPoint GetMessagePos() {
    return state().current.pt;
}

UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT elapse, TIMERPROC procedure) {
    auto& s = state();
    if (window && !IsWindow(window)) return 0;
    Timer* timer = FindTimer(window, id);
    if (!timer) {
        // Reached only when no thread timer has this id, so passing an id returned earlier
        // restarts that timer instead of making another.
        if (!window) id = s.nextThreadTimer++;
        s.timers.push_back(Timer{window, id, 0, 0, {}});
        timer = &s.timers.back();
    }
    // An interval of 0 becomes 1; otherwise the timer would be due again the moment it was taken.
    timer->elapse = std::max<UINT>(elapse, 1);
    timer->due = GetTickCount64() + timer->elapse;
    timer->procedure = std::move(procedure);
    // A window timer with id 0 is stored under 0 but answers 1, because 0 means failure. KillTimer
    // needs the id that was passed in.
    return window ? std::max<UINT_PTR>(id, 1) : id;
}

// Also removes WM_TIMER messages already posted for this timer, so none arrives after the kill.
// The answer tells only whether the timer itself existed.
bool KillTimer(HWND window, UINT_PTR id) {
    auto& timers = state().timers;
    const auto before = timers.size();
    std::erase_if(timers, [&](const Timer& timer) { return timer.window == window && timer.id == id; });
    std::erase_if(state().queue, [&](const TMsg& msg) {
        return msg.message == WM_TIMER && msg.hwnd == window && msg.wParam == id;
    });
    return timers.size() != before;
}

// Inserting at the front keeps the list newest first, which both the choice of the first hook and
// CallNextHookEx rely on. The module and thread arguments are ignored.
HHOOK SetWindowsHookEx(int idHook, HOOKPROC procedure, HINSTANCE, DWORD) {
    auto& hooks = state().hooks;
    hooks.insert(hooks.begin(), std::make_unique<THookRecord>(THookRecord{idHook, std::move(procedure)}));
    return hooks.front().get();
}

bool UnhookWindowsHookEx(HHOOK hook) {
    auto& hooks = state().hooks;
    const auto before = hooks.size();
    std::erase_if(hooks, [hook](const auto& record) { return record.get() == hook; });
    return hooks.size() != before;
}

// Continues from the caller's own place in the list to the next older hook of the same kind. With
// keyboard hook B, a hook of another kind and keyboard hook A in that order, a call from B skips
// the middle one and runs A, and a call from A gives 0. So does a hook that has already been
// removed.
LRESULT CallNextHookEx(HHOOK hook, int code, WPARAM wParam, LPARAM lParam) {
    auto& hooks = state().hooks;
    auto it =
        std::find_if(hooks.begin(), hooks.end(), [hook](const auto& record) { return record.get() == hook; });
    if (it == hooks.end()) return 0;
    const int kind = (*it)->kind;
    for (++it; it != hooks.end(); ++it)
        if ((*it)->kind == kind) {
            const HOOKPROC next = (*it)->procedure; // the hook may remove itself
            return next(code, wParam, lParam);
        }
    return 0;
}
