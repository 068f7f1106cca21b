// The message queue, window procedures and timers, without any widget.
#include "platform/forms/Messages.h"

#include "platform/forms/Forms.h"
#include "platform/forms/Input.h"
#include "platform/forms/Timer.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// A hidden window that records what it receives.
struct Recorder {
    std::vector<UINT> messages;
    std::vector<WPARAM> wParams;
    // The window is declared after the vectors, so both exist before the procedure can run. The
    // lambda keeps this object's address, so a Recorder has to stay where it was built.
    HWND window = AllocateHWnd([this](TMessage& message) {
        messages.push_back(message.Msg);
        wParams.push_back(message.WParam);
        message.Result = 42;
    });
    ~Recorder() { DeallocateHWnd(window); }
};

// Null and zeros mean no filter, so due timers are dispatched along with posted messages. A
// WM_QUIT is removed but not dispatched, and the loop goes on past it, so one test's quit can't
// reach the next.
void Drain() {
    TMsg msg;
    while (PeekMessage(msg, nullptr, 0, 0, PM_REMOVE))
        if (msg.message != WM_QUIT) DispatchMessage(msg);
}

} // namespace

TEST(Messages, SendCallsTheProcedureAtOnceAndReturnsItsResult) {
    Recorder recorder;
    EXPECT_EQ(SendMessage(recorder.window, WM_USER + 1, 7, 0), 42);
    ASSERT_EQ(recorder.messages.size(), 1u);
    EXPECT_EQ(recorder.wParams[0], 7u);
}

TEST(Messages, PostedMessagesArriveInOrderAndFiltersPickByRange) {
    Input::TTestClock clock;
    Drain();
    Recorder recorder;
    PostMessage(recorder.window, WM_USER + 1, 1, 0);
    PostMessage(recorder.window, WM_CHAR, 'a', 0);
    PostMessage(recorder.window, WM_USER + 2, 2, 0);
    EXPECT_TRUE(recorder.messages.empty());

    // A handler takes the character that follows its key.
    TMsg msg;
    ASSERT_TRUE(PeekMessage(msg, recorder.window, WM_CHAR, WM_CHAR, PM_REMOVE));
    EXPECT_EQ(msg.wParam, static_cast<WPARAM>('a'));
    // Only one WM_CHAR was posted; the two WM_USER messages still queued lie outside the range.
    EXPECT_FALSE(PeekMessage(msg, recorder.window, WM_CHAR, WM_CHAR, PM_REMOVE));
    // Without PM_REMOVE the message stays.
    ASSERT_TRUE(PeekMessage(msg, recorder.window, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(msg.message, WM_USER + 1);
    Drain();
    // The character was removed without being dispatched, so the recorder never sees it, and the
    // message merely peeked at arrives once.
    EXPECT_EQ(recorder.messages, (std::vector<UINT>{WM_USER + 1, WM_USER + 2}));
}

TEST(Messages, MessageTimeComesFromTheClock) {
    Input::TTestClock clock;
    Drain();
    DWORD seen = 0;
    HWND window = AllocateHWnd([&](TMessage&) { seen = GetMessageTime(); });
    clock.Clock().Advance(250);
    // Read between the two advances: a handler given the dispatch time would see 100 more than
    // this.
    const DWORD expected = GetTickCount();
    PostMessage(window, WM_USER, 0, 0);
    clock.Clock().Advance(100); // dispatching later keeps the posting time
    Drain();
    EXPECT_EQ(seen, expected);
    DeallocateHWnd(window);
}

TEST(Messages, QuitEndsGetMessageAndMessagesToDestroyedWindowsAreDropped) {
    Drain();
    Recorder* recorder = new Recorder;
    HWND gone = recorder->window;
    // Still queued when its window goes. If it survived, GetMessage below would return it ahead of
    // the quit.
    PostMessage(gone, WM_USER, 0, 0);
    delete recorder;
    EXPECT_FALSE(PostMessage(gone, WM_USER, 0, 0));
    // 0 rather than the recorder's 42 shows that no procedure ran.
    EXPECT_EQ(SendMessage(gone, WM_USER, 0, 0), 0);
    PostQuitMessage(3);
    TMsg msg;
    EXPECT_FALSE(GetMessage(msg, nullptr, 0, 0));
    EXPECT_EQ(msg.message, WM_QUIT);
    EXPECT_EQ(msg.wParam, 3u);
}

TEST(Messages, SubclassingChainsToThePreviousProcedure) {
    Recorder recorder;
    std::vector<std::string> order;
    // Captured by reference because its value is known only once SetWindowLong has returned, after
    // the hook is made.
    WNDPROC previous = nullptr;
    WNDPROC own = MakeObjectInstance([&](TMessage& message) {
        order.push_back("hook");
        if (message.Msg == WM_USER + 5) return; // swallowed
        message.Result =
            CallWindowProc(previous, recorder.window, message.Msg, message.WParam, message.LParam);
    });
    previous = reinterpret_cast<WNDPROC>(
        SetWindowLong(recorder.window, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(own)));
    EXPECT_EQ(GetWindowLong(recorder.window, GWL_WNDPROC), reinterpret_cast<LONG_PTR>(own));
    EXPECT_EQ(SendMessage(recorder.window, WM_USER + 1, 0, 0), 42);
    SendMessage(recorder.window, WM_USER + 5, 0, 0);
    EXPECT_EQ(order.size(), 2u);
    EXPECT_EQ(recorder.messages, (std::vector<UINT>{WM_USER + 1}));
    // The old procedure goes back before the hook is freed, since the recorder's window outlives
    // the hook and would otherwise call a freed procedure.
    SetWindowLong(recorder.window, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
    FreeObjectInstance(own);
}

TEST(Timers, AdvancingTheClockFiresDueTimersInOrder) {
    Input::TTestClock clock;
    Drain();
    std::vector<std::string> ticks;
    HWND window = AllocateHWnd([&](TMessage& message) {
        if (message.Msg == WM_TIMER) ticks.push_back("w" + std::to_string(message.WParam));
    });
    SetTimer(window, 1, 200);
    SetTimer(window, 2, 300);
    // Without a window the id passed in is ignored; the returned one is needed to kill the timer.
    UINT_PTR thread =
        SetTimer(nullptr, 0, 500, [&](HWND, UINT, UINT_PTR id, DWORD) { ticks.push_back("t"); });
    clock.Advance(199);
    EXPECT_TRUE(ticks.empty());
    clock.Advance(401); // now 600: w1 at 200, 400, 600; w2 at 300, 600; t at 500
    EXPECT_EQ(ticks, (std::vector<std::string>{"w1", "w2", "w1", "t", "w1", "w2"}));
    ticks.clear();
    EXPECT_TRUE(KillTimer(window, 1));
    EXPECT_FALSE(KillTimer(window, 1));
    // Counted from 600, the new interval gives ticks at 650 and 700; the old 300 would give none
    // before 900. The thread timer is next due at 1000, so it stays silent here.
    SetTimer(window, 2, 50); // restarts with the new interval
    clock.Advance(100);
    EXPECT_EQ(ticks, (std::vector<std::string>{"w2", "w2"}));
    // The callback refers to the local ticks, so the timer must not outlive this test.
    KillTimer(nullptr, thread);
    DeallocateHWnd(window);
}

TEST(Timers, ADueTimerWaitsBehindPostedMessages) {
    Input::TTestClock clock;
    Drain();
    std::vector<UINT> seen;
    HWND window = AllocateHWnd([&](TMessage& message) { seen.push_back(message.Msg); });
    SetTimer(window, 1, 10);
    // Moves the time without dispatching, whereas clock.Advance would deliver the tick before the
    // message is posted.
    clock.Clock().Advance(20);
    PostMessage(window, WM_USER, 0, 0);
    Drain();
    // Two intervals of 10 have passed by 20, yet a single WM_TIMER arrives: missed ticks don't
    // pile up.
    EXPECT_EQ(seen, (std::vector<UINT>{WM_USER, WM_TIMER}));
    DeallocateHWnd(window);
}

TEST(Timers, TimerComponentFollowsEnabledAndInterval) {
    Input::TTestClock clock;
    Drain();
    TTimer timer(nullptr);
    int fired = 0;
    timer.OnTimer = [&](TObject*) { ++fired; };
    timer.SetInterval(200);
    clock.Advance(1000);
    EXPECT_EQ(fired, 5);
    timer.SetEnabled(false);
    clock.Advance(1000);
    EXPECT_EQ(fired, 5);
    // Enabling starts a full interval afresh, with nothing carried over from before or during the
    // pause: 199 is one short of 200, and the next 1 completes it.
    timer.SetEnabled(true);
    clock.Advance(199);
    EXPECT_EQ(fired, 5);
    clock.Advance(1);
    EXPECT_EQ(fired, 6);
}

TEST(Timers, AnExceptionInATimerReachesTheApplication) {
    Input::TTestClock clock;
    Drain();
    std::string caught;
    Application->OnException = [&](TObject*, Exception* e) { caught = e->GetMessage(); };
    TTimer timer(nullptr);
    timer.SetInterval(100);
    timer.OnTimer = [&](TObject*) { throw EConvertError("bad tick"); };
    clock.Advance(100);
    // Application outlives the test, while the handler refers to the local caught.
    Application->OnException = nullptr;
    EXPECT_EQ(caught, "bad tick");
}
