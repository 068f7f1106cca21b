// The one clock of the program: GetTickCount (milliseconds, monotonic), and the wall clock
// behind Now, Date and Time and the windowing layer's timers and message times.
// A test installs a TManualClock and moves time by hand; nothing else ever reads the system time.
#pragma once

#include "platform/rtl/DateTime.h"

#include <cstdint>
#include <functional>

class TClock {
public:
    virtual ~TClock() = default;
    // Milliseconds since an arbitrary start; never goes back.
    virtual std::uint64_t Ticks() const = 0;
    // Local date and time.
    virtual TDateTime Now() const = 0;
};

// The machine's clocks.
class TSystemClock : public TClock {
public:
    std::uint64_t Ticks() const override;
    TDateTime Now() const override;
};

// A clock that moves only when told to.
class TManualClock : public TClock {
public:
    explicit TManualClock(TDateTime now = 0, std::uint64_t ticks = 0);
    std::uint64_t Ticks() const override { return ticks_; }
    TDateTime Now() const override;

    // Moves both the ticks and the wall clock on, then fires OnAdvance.
    void Advance(std::uint64_t milliseconds);
    // Sets the wall clock alone (to the nearest millisecond); the ticks stay monotonic.
    void SetNow(TDateTime now);

    // Fired after every Advance; the windowing layer runs its due timers from here.
    std::function<void(TManualClock& clock)> OnAdvance;

private:
    // Milliseconds since 1 Jan 0001, so that many small steps add up exactly.
    std::int64_t nowMSecs_ = 0;
    std::uint64_t ticks_;
};

// Installs the program's clock (not owned); nullptr goes back to the system clock.
void SetClock(TClock* clock);
TClock& GetClock();

// Installs a clock for the lifetime of a scope (a test fixture), then puts the previous one back.
class TClockScope {
public:
    explicit TClockScope(TClock& clock);
    ~TClockScope();
    TClockScope(const TClockScope&) = delete;
    TClockScope& operator=(const TClockScope&) = delete;

private:
    TClock* previous_;
};

// The clock's ticks cut to 32 bits, wrapping after 49.7 days as the system call they stand for.
unsigned int GetTickCount();
std::uint64_t GetTickCount64();
