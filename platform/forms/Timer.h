// TTimer: a component that fires OnTimer every Interval milliseconds on the program's clock,
// through WM_TIMER of a hidden window, so a test that advances the clock fires it in order.
#pragma once

#include "platform/classes/Component.h"
#include "platform/forms/Messages.h"

#include <memory>

class TTimer : public TComponent {
    TL_CLASS(TTimer, TComponent)
    explicit TTimer(TComponent* owner);
    ~TTimer() override;

    bool GetEnabled() const { return enabled_; }
    void SetEnabled(bool value);
    unsigned GetInterval() const { return interval_; }
    void SetInterval(unsigned milliseconds);

    // Fired on every tick while the timer runs (Enabled and an Interval above 0).
    TNotifyEvent OnTimer;

protected:
    virtual void Timer(); // fires OnTimer; descendants override

private:
    void UpdateTimer();
    void WndProc(TMessage& message);

    bool enabled_ = true;
    unsigned interval_ = 1000;
    HWND window_ = nullptr;
};
