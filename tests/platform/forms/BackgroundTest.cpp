// Work the program waits for on a thread of its own: the windows keep painting, input waits, a slow
// work is told once on the program's thread, and the work's exception comes back.
#include "platform/forms/Background.h"

#include "platform/forms/Forms.h"
#include "platform/forms/Input.h"
#include "platform/rtl/Clock.h"

#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

// A form that counts its paints.
class TPaintCounter : public TForm {
    TL_CLASS(TPaintCounter, TForm)
    using TForm::TForm;
    std::atomic<int> Paints{0};

protected:
    void Paint() override {
        ++Paints;
        TForm::Paint();
    }
};

// Waits on another thread until done holds, for at most half a minute.
template <typename Condition> bool WaitUntil(Condition done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

} // namespace

TEST(Background, AQuickWorkRunsOnAThreadOfItsOwnAndIsNotToldSlow) {
    TManualClock clock; // never moves: no work is ever a second long
    TClockScope scope(clock);
    std::thread::id worker;
    int slow = 0;
    RunInBackground([&] { worker = std::this_thread::get_id(); }, 1000, [&] { ++slow; });
    EXPECT_NE(worker, std::thread::id());
    EXPECT_NE(worker, std::this_thread::get_id());
    EXPECT_EQ(slow, 0);
}

TEST(Background, ASlowWorkIsToldOnceHereWhileWindowsPaintAndInputWaits) {
    std::unique_ptr<TPaintCounter, TObjectFree> form(new TPaintCounter(nullptr));
    form->SetBounds(10, 10, 200, 100);
    form->Show();
    Input::ProcessMessages();
    std::vector<UINT> received;
    HWND window = AllocateHWnd([&](TMessage& message) { received.push_back(message.Msg); });
    PostMessage(window, WM_USER + 1, 0, 0);
    std::atomic<bool> told{false};
    std::thread::id toldOn;
    int slow = 0;
    int paintsBefore = 0;
    bool painted = false;
    RunInBackground([&] { painted = WaitUntil([&] { return told && form->Paints > paintsBefore; }); }, 0,
                    [&] {
                        ++slow;
                        toldOn = std::this_thread::get_id();
                        paintsBefore = form->Paints;
                        form->Invalidate();
                        told = true;
                    });
    EXPECT_EQ(slow, 1);
    EXPECT_EQ(toldOn, std::this_thread::get_id());
    EXPECT_TRUE(painted);
    EXPECT_TRUE(received.empty()); // the posted message waited for the work
    Input::ProcessMessages();
    EXPECT_EQ(received, std::vector<UINT>{WM_USER + 1});
    DeallocateHWnd(window);
}

TEST(Background, TheWorksExceptionIsRaisedHere) {
    EXPECT_THROW(RunInBackground([] { throw std::runtime_error("disk full"); }, 1000, [] {}),
                 std::runtime_error);
}
