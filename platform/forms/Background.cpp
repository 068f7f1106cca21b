/*
 * Runs a piece of work on a second thread while the calling thread stays in a small loop that
 * paints windows. The worker stores any exception in failure, sets done, then posts an empty call
 * so that the loop wakes. The loop ends on done, and failure is read only after the join, so it
 * needs no lock. The worker uses variables of the caller's frame, so the thread is joined before
 * that frame is left.
 */
#include "platform/forms/Background.h"

#include "platform/forms/Messages.h"
#include "platform/graphics/QtSupport.h"
#include "platform/rtl/Clock.h"

#include <QCoreApplication>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <exception>
#include <thread>

namespace {

// The wait between looks at the clock once the work is slow, or when the clock is not the system's.
constexpr std::uint64_t lookAgain = 100;

void DispatchPaints() {
    TMsg paint;
    while (PeekMessage(paint, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE))
        DispatchMessage(paint);
}

} // namespace

void RunInBackground(const std::function<void()>& work, unsigned delay, const std::function<void()>& onSlow) {
    QtSupport::EnsureApplication();
    std::atomic<bool> done{false};
    std::exception_ptr failure;
    std::thread worker([&] {
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
        done = true;
        // Wakes this thread's wait below.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [] {}, Qt::QueuedConnection);
    });
    const std::uint64_t start = GetTickCount64();
    bool slow = false;
    try {
        while (!done) {
            DispatchPaints();
            const std::uint64_t elapsed = GetTickCount64() - start;
            if (!slow && elapsed >= delay) {
                slow = true;
                onSlow();
                // Looks at done again before waiting, since the work may have ended during onSlow.
                continue;
            }
            QTimer wake;
            wake.setSingleShot(true);
            // With delay 250 and elapsed 200 this waits min(100, 51) = 51 ms.
            wake.start(
                static_cast<int>(slow ? lookAgain : std::min<std::uint64_t>(lookAgain, delay - elapsed + 1)));
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents |
                                            QEventLoop::ExcludeUserInputEvents);
        }
    } catch (...) {
        worker.join(); // onSlow raised: the work still uses what this frame holds
        throw;
    }
    worker.join();
    DispatchPaints();
    if (failure) std::rethrow_exception(failure);
}
