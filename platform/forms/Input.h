// The input facade for tests: mouse, keys and characters at a control, delivered as Qt events
// to the window under the point (or the focused window), so they take the same way as real
// input; each call then processes the messages it produced. Also the test clock that fires
// due timers, and the pixels of a control's persistent image.
#pragma once

#include "platform/forms/Controls.h"
#include "platform/forms/Forms.h"
#include "platform/rtl/Clock.h"

#include <cstdint>
#include <string>

namespace Input {

// Mouse at client point (x, y) of control; shift adds the modifier keys held meanwhile.
void Press(TControl* control, int x, int y, TMouseButton button = mbLeft, TShiftState shift = {});
void Move(TControl* control, int x, int y, TShiftState shift = {});
void Release(TControl* control, int x, int y, TMouseButton button = mbLeft, TShiftState shift = {});
void Click(TControl* control, int x, int y, TMouseButton button = mbLeft, TShiftState shift = {});
// Two clicks within the double-click time (the clock does not move in between).
void DoubleClick(TControl* control, int x, int y, TMouseButton button = mbLeft, TShiftState shift = {});
void Wheel(TControl* control, int x, int y, int delta, TShiftState shift = {});

// Keys at the focused window: down (with the characters it types), up, or both.
void KeyDown(WORD key, TShiftState shift = {});
void KeyUp(WORD key, TShiftState shift = {});
void Key(WORD key, TShiftState shift = {});
// Types text, one key press per character.
void Type(const std::string& text);

// A user action on a window's scroll bar (SB_LINEUP ... SB_BOTTOM), or a thumb drag to a
// position and its release.
void ScrollBar(TWinControl* control, int bar, int code);
void TrackThumb(TWinControl* control, int bar, int position);
void ReleaseThumb(TWinControl* control, int bar);

// The user moves or sizes a form's window to rect (screen coordinates), as the window system
// reports it.
void UserResize(TCustomForm* form, const TRect& rect);

// Sets a key of the key state table (GetKeyState/GetAsyncKeyState) directly.
void SetKeyState(int virtualKey, bool down);

// Dispatches every waiting message.
void ProcessMessages();

// A manual clock for a test's lifetime: Advance fires the due timers on the way, in time order
// (a timer of 200 ms fires five times in Advance(1000)).
class TTestClock {
public:
    explicit TTestClock(TDateTime now = 46000.0);
    ~TTestClock();
    TTestClock(const TTestClock&) = delete;
    TTestClock& operator=(const TTestClock&) = delete;
    void Advance(std::uint64_t milliseconds);
    TManualClock& Clock() { return clock_; }

private:
    TManualClock clock_;
    TClockScope scope_;
};

// The colour of a pixel of the control's screen image (windowless controls: their part of
// the parent's image), after what is waiting to be painted was painted. Rows above the client
// area (y < 0) are the window's non-client part, a form's menu bar.
TColor Pixel(TControl* control, int x, int y);

} // namespace Input
