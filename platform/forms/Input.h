// The input facade for tests: mouse, keys and characters at a control, delivered as Qt events
// to the window under the point (or the focused window), so they take the same way as real
// input; each call then processes the messages it produced. Also the test clock that fires
// due timers, and the pixels of a control's persistent image.
#pragma once

#include "platform/forms/Controls.h"
#include "platform/forms/Forms.h"
#include "platform/rtl/Clock.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class TBitmap;

namespace Input {

// Mouse at client point (x, y) of control; shift adds the modifier keys held meanwhile. While a
// popup menu is open the menu gets the mouse wherever the point is, as it gets the keys (a press
// outside it closes it).
void Press(TControl* control, int x, int y, TMouseButton button = mbLeft, TShiftState shift = {});
void Move(TControl* control, int x, int y, TShiftState shift = {});
void Release(TControl* control, int x, int y, TMouseButton button = mbLeft, TShiftState shift = {});
void Click(TControl* control, int x, int y, TMouseButton button = mbLeft, TShiftState shift = {});
// Two clicks within the double-click time (the clock does not move in between).
void DoubleClick(TControl* control, int x, int y, TMouseButton button = mbLeft, TShiftState shift = {});
void Wheel(TControl* control, int x, int y, int delta, TShiftState shift = {});
// The sideways wheel: a positive delta is to the right (120 a notch).
void WheelSideways(TControl* control, int x, int y, int delta, TShiftState shift = {});
// Both at once, as a touchpad turns it: delta as for Wheel, sideways as for WheelSideways.
void WheelDiagonal(TControl* control, int x, int y, int delta, int sideways, TShiftState shift = {});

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

// The user drags files from a file manager and drops them at client point (x, y) of a window:
// each entry is a local path or a link ("https://host/file"), as the file manager offers it.
void DropFiles(TWinControl* window, int x, int y, const std::vector<std::string>& names);

// The user moves or sizes a form's window to rect (screen coordinates), as the window system
// reports it.
void UserResize(TCustomForm* form, const TRect& rect);

// The user switches to another program, as the window system reports it: the application
// becomes inactive and its active window is deactivated.
void SwitchToOtherProgram();
// The window system activates form's window (the user clicks it); coming from another program,
// the application becomes active first.
void ActivateWindow(TCustomForm* form);

// Runs action from inside the loop of the next popup menu (a window of its own that takes the
// keys while it shows) once it shows; the action looks around and closes the menu, with keys.
void WhenPopupShows(std::function<void()> action);

// Runs action from inside the loop of the next modal dialog of the window system's own (a
// message box) once it shows; keys then go to that dialog, as to the active window.
void WhenDialogShows(std::function<void()> action);
// The user closes the active window (a modal one first) with the close button of its frame.
void CloseActiveWindow();
// The items every combo box of the modal dialog of the window system's own that shows offers (a
// file dialog's folders and file types), from inside WhenDialogShows; empty without one.
std::vector<std::string> DialogComboItems();

// Sets a key of the key state table (GetKeyState/GetAsyncKeyState) directly, whatever input waits.
void SetKeyState(int virtualKey, bool down);

// The number of message beeps so far: a test compares it before and after.
int BeepCount();
// Dispatches every waiting message.
void ProcessMessages();

// While it lives the program is busy: the mouse and key input given meanwhile waits, each mouse
// event stamped with the clock's time when it was given, and reaches the program when the scope
// ends, all of it before any is handled, as the window system hands a busy program the input
// queued for it. Scopes do not nest.
class TBusyProgram {
public:
    TBusyProgram();
    ~TBusyProgram();
    TBusyProgram(const TBusyProgram&) = delete;
    TBusyProgram& operator=(const TBusyProgram&) = delete;
};

// While it lives, the mouse input given is stamped on another clock, offset milliseconds from the
// program's: a window system's own clock, or another device's.
class TInputStampOffset {
public:
    explicit TInputStampOffset(std::int32_t offset);
    ~TInputStampOffset();
    TInputStampOffset(const TInputStampOffset&) = delete;
    TInputStampOffset& operator=(const TInputStampOffset&) = delete;

private:
    std::int32_t previous_;
};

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
// the parent's image; standard controls: what their native widget draws), after what is
// waiting to be painted was painted. Points outside the client area read the window's own
// parts there: a form's menu bar (rows above), the frame, the scroll bars and their corner.
TColor Pixel(TControl* control, int x, int y);
// The client area of a window as it shows, in one picture (as Pixel reads it, child windows
// left out); empty while the window has no handle.
void Snapshot(TWinControl* window, TBitmap* picture);
// The popup menu showing now, in one picture (from inside WhenPopupShows); empty without one.
void PopupSnapshot(TBitmap* picture);

// What the pointer shows for a cursor handle: a picture of our own, row by row with clNone where
// it is transparent, and its hot spot; a stock shape of the window system has no picture.
struct TCursorPicture {
    int Width = 0;
    int Height = 0;
    TPoint HotSpot;
    std::vector<TColor> Pixels;
};
TCursorPicture CursorPicture(HCURSOR cursor);

// What a top-level window tells the window manager of its frame: whether it is a dialog or a tool
// window, which buttons its title bar offers, and whether the user may size it.
struct TFrameHints {
    bool Dialog = false;
    bool Tool = false;
    bool Title = false;
    bool Close = false;
    bool Minimize = false;
    bool Maximize = false;
    bool Help = false;
    bool Sizable = false;
    bool operator==(const TFrameHints&) const = default;
};
// The hints of the window's frame; all false while it has no window.
TFrameHints FrameHints(TWinControl* window);

} // namespace Input
