// Private to platform/forms: the window table behind HWND (procedure, styles, control, update
// region) and the queue's hooks for the painting and timer code. Includes Qt.
#pragma once

#include "platform/forms/Messages.h"

#include <QRegion>
#include <cstdint>
#include <optional>
#include <vector>

class TWinControl;

namespace WindowSystem {

struct WindowRecord {
    WNDPROC procedure = nullptr; // current, possibly a subclass
    WNDPROC own = nullptr;       // made with the window, freed with it
    LONG_PTR style = 0;
    LONG_PTR exStyle = 0;
    LONG_PTR userData = 0;
    LONG_PTR id = 0;
    TWinControl* control = nullptr;
    HWND owner = nullptr; // of a parentless window: the window it was created for
    QRegion update;       // invalid client area still waiting for WM_PAINT
    bool erase = false;
    TPoint minPosition; // of the window placement
    TPoint maxPosition;
    QRegion painting;                    // the region being painted between BeginPaint and EndPaint
    std::optional<QRegion> windowRegion; // the outline given by SetWindowRgn
    int paintDepth = 0;
};

// nullptr for a handle that is not (or no longer) a window.
WindowRecord* Find(HWND window);
// The controls of every window there is.
std::vector<TWinControl*> WindowControls();

// Marks the window as waiting for WM_PAINT (its update region is not empty).
void PaintPending(HWND window);

// The earliest due time of any timer; false when there is none.
bool NextTimerDue(std::uint64_t& due);
// Dispatches the WM_TIMER of the earliest timer due at or before now; false when none is due.
bool DispatchDueTimer();

// Before a mouse message is dispatched: hit test and cursor (WM_NCHITTEST, WM_SETCURSOR) when
// nothing holds the capture, and activation of an inactive form by a press (WM_MOUSEACTIVATE).
// False when the press is to be eaten.
bool PrepareMouseMessage(const TMsg& msg);

// Translates waiting Qt events into messages (they only post; nothing is dispatched here).
void PumpQtEvents();

// The message currently dispatched, for GetMessageTime/GetMessagePos.
void SetCurrentMessage(const TMsg& msg);
// Stamps a message with the clock's time and the cursor position.
TMsg MakeMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void PostInput(const TMsg& msg);
// Whether a message is key input, which goes to the window with the focus when taken.
bool IsKeyInput(const TMsg& msg);
// Whether input that carries its key state waits in the queue.
bool KeyedInputWaiting();
// Puts a message taken from the queue back at its head, to be the next one taken.
void PostInputFirst(const TMsg& msg);
// The cursor position in screen coordinates, as the last input left it.
TPoint& CursorPos();
// Counts the user's input that the window system delivered to any window, Qt's own included.
unsigned& InputCount();
// The number of message beeps so far (tests read it through the input facade).
int& BeepCount();

} // namespace WindowSystem
