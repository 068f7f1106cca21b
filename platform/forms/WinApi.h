// The Windows user-interface calls the subsystems are written against, over the layer's windows:
// focus, capture, key state, cursor position, painting and device contexts, scrolling of the
// window's pixels, and the scroll bars of a window.
#pragma once

#include "platform/forms/Messages.h"
#include "platform/graphics/Gdi.h"

#include <functional>

HWND GetFocus();
// Moves the keyboard focus (WM_KILLFOCUS to the old window, WM_SETFOCUS to the new one, each
// carrying the other); answers the window that had it.
HWND SetFocus(HWND window);
HWND GetActiveWindow();

HWND GetCapture();
HWND SetCapture(HWND window);
bool ReleaseCapture();

// Key state as the messages left it: bit 15 (negative value) while down, bit 0 toggled.
SHORT GetKeyState(int virtualKey);
SHORT GetAsyncKeyState(int virtualKey);

bool GetCursorPos(TPoint& point);
bool SetCursorPos(int x, int y);
// The deepest window at a screen point (a visible, enabled-or-not child of a shown form).
HWND WindowFromPoint(const TPoint& point);

// The caret: one for the program, owned by a window, shown while its hide count is 0 (a new
// caret is hidden; ShowCaret counts down, HideCaret up). A solid block width by height pixels (0:
// the border's width or height) that inverts what lies under it, its top-left corner at a point
// of the owner's client area; an edit window keeps it at its text cursor and destroys the one it
// owns when it loses the focus, as the system's edit does. Only solid: a bitmap is refused. It
// goes with its owner window.
bool CreateCaret(HWND window, HBITMAP bitmap, int width, int height);
bool DestroyCaret();
bool ShowCaret(HWND window);
bool HideCaret(HWND window);
bool SetCaretPos(int x, int y);
bool GetCaretPos(TPoint& point);

UINT GetDoubleClickTime();
bool SetDoubleClickTime(UINT milliseconds);

HWND GetParent(HWND window);
bool IsWindowVisible(HWND window);
bool IsWindowEnabled(HWND window);
bool EnableWindow(HWND window, bool enable);
enum : int {
    SW_HIDE = 0,
    SW_SHOWNORMAL = 1,
    SW_SHOWMINIMIZED = 2,
    SW_SHOWMAXIMIZED = 3,
    SW_SHOWNOACTIVATE = 4,
    SW_SHOW = 5,
    SW_MINIMIZE = 6,
    SW_SHOWNA = 8,
    SW_RESTORE = 9
};
bool ShowWindow(HWND window, int command);
bool GetClientRect(HWND window, TRect& rect);
bool GetWindowRect(HWND window, TRect& rect);
bool ClientToScreen(HWND window, TPoint& point);
bool ScreenToClient(HWND window, TPoint& point);
int MapWindowPoints(HWND from, HWND to, TPoint* points, int count);
// Placement of a top-level window: its show command, minimised and maximised positions and the
// normal (restored) rectangle. Setting it applies the show command.
struct TWindowPlacement {
    UINT length = sizeof(TWindowPlacement);
    UINT flags = 0;
    UINT showCmd = 0;
    TPoint ptMinPosition;
    TPoint ptMaxPosition;
    TRect rcNormalPosition;
};
using WINDOWPLACEMENT = TWindowPlacement;
bool GetWindowPlacement(HWND window, TWindowPlacement& placement);
bool SetWindowPlacement(HWND window, const TWindowPlacement& placement);
bool IsIconic(HWND window);
bool IsZoomed(HWND window);

// System settings: SPI_GETWORKAREA fills a TRect with the work area.
enum : UINT { SPI_GETWORKAREA = 0x0030 };
bool SystemParametersInfo(UINT action, UINT parameter, void* data, UINT winIni);

// Gives the window an outline (nullptr: rectangular again); the window owns the region afterwards.
int SetWindowRgn(HWND window, HRGN region, bool redraw);
// Copies the window's outline into region; RGN_ERROR when the window has none.
int GetWindowRgn(HWND window, HRGN region);

// Painting. The update region collects invalidated parts until WM_PAINT paints them.
bool InvalidateRect(HWND window, const TRect* rect, bool erase);
bool InvalidateRgn(HWND window, HRGN region, bool erase);
bool ValidateRect(HWND window, const TRect* rect);
bool GetUpdateRect(HWND window, TRect* rect, bool erase);
// Sends WM_PAINT at once when the update region is not empty.
bool UpdateWindow(HWND window);
enum : UINT {
    RDW_INVALIDATE = 0x1,
    RDW_ERASE = 0x4,
    RDW_VALIDATE = 0x8,
    RDW_ALLCHILDREN = 0x80,
    RDW_UPDATENOW = 0x100,
    RDW_FRAME = 0x400
};
bool RedrawWindow(HWND window, const TRect* rect, HRGN region, UINT flags);

struct TPaintStruct {
    HDC hdc = nullptr;
    bool fErase = false;
    TRect rcPaint;
};
using PAINTSTRUCT = TPaintStruct;
// Between BeginPaint and EndPaint the context draws on the window's image, clipped to the
// update region, which BeginPaint validates.
HDC BeginPaint(HWND window, TPaintStruct& paint);
bool EndPaint(HWND window, const TPaintStruct& paint);
// A context on the window's image outside painting (client coordinates, no clip); what it draws
// is on screen at the next turn of the loop. Give it back with ReleaseDC.
HDC GetDC(HWND window);
HDC GetDCEx(HWND window, HRGN clip, DWORD flags);
int ReleaseDC(HWND window, HDC dc);

// Shifts the pixels of scroll (whole client area when nullptr) by (dx, dy) within clip and
// adds the uncovered strip to the update region (SW_INVALIDATE) or hands it back in update.
enum : UINT { SW_SCROLLCHILDREN = 0x1, SW_INVALIDATE = 0x2, SW_ERASE = 0x4 };
int ScrollWindowEx(HWND window, int dx, int dy, const TRect* scroll, const TRect* clip, HRGN update,
                   TRect* updateRect, UINT flags);
bool ScrollWindow(HWND window, int dx, int dy, const TRect* scroll, const TRect* clip);

// Scroll bars of a window (SB_HORZ, SB_VERT) shown at its right and bottom edges, outside the
// client area. Setting the information never sends a scroll message back.
enum : int { SB_HORZ = 0, SB_VERT = 1, SB_CTL = 2, SB_BOTH = 3 };
enum : int {
    SB_LINEUP = 0,
    SB_LINELEFT = 0,
    SB_LINEDOWN = 1,
    SB_LINERIGHT = 1,
    SB_PAGEUP = 2,
    SB_PAGELEFT = 2,
    SB_PAGEDOWN = 3,
    SB_PAGERIGHT = 3,
    SB_THUMBPOSITION = 4,
    SB_THUMBTRACK = 5,
    SB_TOP = 6,
    SB_LEFT = 6,
    SB_BOTTOM = 7,
    SB_RIGHT = 7,
    SB_ENDSCROLL = 8
};
enum : UINT {
    SIF_RANGE = 0x1,
    SIF_PAGE = 0x2,
    SIF_POS = 0x4,
    SIF_DISABLENOSCROLL = 0x8,
    SIF_TRACKPOS = 0x10,
    SIF_ALL = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS
};
struct TScrollInfo {
    UINT cbSize = sizeof(TScrollInfo);
    UINT fMask = 0;
    int nMin = 0;
    int nMax = 0;
    UINT nPage = 0;
    int nPos = 0;
    int nTrackPos = 0;
};
using SCROLLINFO = TScrollInfo;
// Answers the new position. The position is kept within [nMin, nMax - max(nPage - 1, 0)].
int SetScrollInfo(HWND window, int bar, const TScrollInfo& info, bool redraw);
bool GetScrollInfo(HWND window, int bar, TScrollInfo& info);
int SetScrollPos(HWND window, int bar, int position, bool redraw);
int GetScrollPos(HWND window, int bar);
bool SetScrollRange(HWND window, int bar, int minimum, int maximum, bool redraw);
bool GetScrollRange(HWND window, int bar, int& minimum, int& maximum);
bool ShowScrollBar(HWND window, int bar, bool show);
enum : UINT { ESB_ENABLE_BOTH = 0, ESB_DISABLE_BOTH = 3 };
bool EnableScrollBar(HWND window, int bar, UINT arrows);

// Cursors: the cursor shown over the windows (Screen->Cursors gives the handles).
HCURSOR SetCursor(HCURSOR cursor);
HCURSOR GetCursor();

void MessageBeep(UINT type);

// Hooks of the user-interface thread, newest first. A keyboard hook sees each key message as
// it is taken from the queue (code HC_ACTION, wParam the virtual key, lParam the key data) and
// swallows it by answering non-zero; it passes the message on with CallNextHookEx.
enum : int { WH_KEYBOARD = 2, HC_ACTION = 0 };
using HOOKPROC = std::function<LRESULT(int code, WPARAM wParam, LPARAM lParam)>;
struct THookRecord;
using HHOOK = THookRecord*;
HHOOK SetWindowsHookEx(int idHook, HOOKPROC procedure, HINSTANCE instance = nullptr, DWORD threadId = 0);
bool UnhookWindowsHookEx(HHOOK hook);
LRESULT CallNextHookEx(HHOOK hook, int code, WPARAM wParam, LPARAM lParam);
