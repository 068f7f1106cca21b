// The program's injectable clock. Time comes from here only, so a test holding a TManualClock
// decides every tick, timer and timestamp the program sees.
#include "platform/rtl/Clock.h"

#include <chrono>
#include <ctime>

namespace {

TSystemClock systemClock;
TClock* currentClock = nullptr;

} // namespace

std::uint64_t TSystemClock::Ticks() const {
    using namespace std::chrono;
    return static_cast<std::uint64_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

TDateTime TSystemClock::Now() const {
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t seconds = system_clock::to_time_t(now);
    const auto millisecond =
        static_cast<int>(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
    std::tm local{};
    localtime_r(&seconds, &local);
    // A leap second arrives as 60, which EncodeTime would refuse, so it counts as 59. Adding the
    // time is right for dates from day 0 on; before that it would have to be subtracted.
    return EncodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday) +
           EncodeTime(local.tm_hour, local.tm_min, local.tm_sec > 59 ? 59 : local.tm_sec, millisecond);
}

TManualClock::TManualClock(TDateTime now, std::uint64_t ticks) : ticks_(ticks) {
    SetNow(now);
}

TDateTime TManualClock::Now() const {
    return TimeStampToDateTime(MSecsToTimeStamp(nowMSecs_));
}

void TManualClock::SetNow(TDateTime now) {
    nowMSecs_ = TimeStampToMSecs(DateTimeToTimeStamp(now));
}

void TManualClock::Advance(std::uint64_t milliseconds) {
    ticks_ += milliseconds;
    nowMSecs_ += static_cast<std::int64_t>(milliseconds);
    // Both counters have moved before the callback runs, so it already reads the new time.
    if (OnAdvance) OnAdvance(*this);
}

void SetClock(TClock* clock) {
    currentClock = clock;
}

TClock& GetClock() {
    return currentClock ? *currentClock : systemClock;
}

// Saves the installed pointer, null included, before replacing it, so nested scopes unwind
// correctly when they end in reverse order. The clock must outlive the scope.
TClockScope::TClockScope(TClock& clock) : previous_(currentClock) {
    SetClock(&clock);
}

TClockScope::~TClockScope() {
    SetClock(previous_);
}

unsigned int GetTickCount() {
    // Intervals survive the wrap when taken by unsigned subtraction: from 4294967290 to 5 is 11
    // ms.
    return static_cast<unsigned int>(GetClock().Ticks());
}

std::uint64_t GetTickCount64() {
    return GetClock().Ticks();
}
