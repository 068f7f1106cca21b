// The timer component over SetTimer: one hidden window per timer, restarted whenever Enabled
// or Interval changes; an exception in OnTimer goes to the application's handler.
#include "platform/forms/Timer.h"

#include "platform/classes/Properties.h"
#include "platform/forms/Forms.h"

namespace {
const TPublished<TTimer> timerProperties{
    {"Enabled", &TTimer::GetEnabled, &TTimer::SetEnabled},
    {"Interval", &TTimer::GetInterval, &TTimer::SetInterval},
};
} // namespace

TTimer::TTimer(TComponent* owner) : TComponent(owner) {
    window_ = AllocateHWnd([this](TMessage& message) { WndProc(message); });
    UpdateTimer();
}

TTimer::~TTimer() {
    KillTimer(window_, 1);
    DeallocateHWnd(window_);
}

void TTimer::SetEnabled(bool value) {
    if (value == enabled_) return;
    enabled_ = value;
    UpdateTimer();
}

void TTimer::SetInterval(unsigned milliseconds) {
    if (milliseconds == interval_) return;
    interval_ = milliseconds;
    UpdateTimer();
}

void TTimer::UpdateTimer() {
    KillTimer(window_, 1);
    if (enabled_ && interval_ > 0) SetTimer(window_, 1, interval_);
}

void TTimer::Timer() {
    if (OnTimer) OnTimer(this);
}

void TTimer::WndProc(TMessage& message) {
    if (message.Msg != WM_TIMER) return;
    try {
        Timer();
    } catch (...) {
        Application->HandleException(this);
    }
}
