#!/usr/bin/python3
"""A dialog's frame under openbox: About, a form with a dialog border and the system menu alone, is a
dialog of the main window for the window manager, offers closing and moving but neither minimizing,
maximizing nor sizing, and keeps the size the program gave it. Minimized all the same (openbox draws its
buttons on every frame), it goes with the main window it blocks and comes back with it. The file
dialog belongs to the main window too."""
import re

import harness
import windows
from harness import check

# _MOTIF_WM_HINTS: functions and decorations
FUNCTION_MINIMIZE, FUNCTION_MAXIMIZE, FUNCTION_CLOSE = 0x8, 0x10, 0x20
DECORATION_MINIMIZE, DECORATION_MAXIMIZE = 0x20, 0x40


def journey(s):
    s.start()
    main = s.wait_window("^TavrolinkLite$", focus=True)
    s.menu("alt+h", "a")
    about = s.wait_window("^About$", focus=True)
    hints = windows.properties(s, about)
    check(hints["_NET_WM_WINDOW_TYPE"].startswith("_NET_WM_WINDOW_TYPE_DIALOG"),
          f"About is a dialog: {hints['_NET_WM_WINDOW_TYPE']}")
    check(int(hints["WM_TRANSIENT_FOR"].split("#")[-1], 16) == main,
          f"About belongs to the main window: {hints['WM_TRANSIENT_FOR']}")
    flags, functions, decorations = (int(v, 16) for v in hints["_MOTIF_WM_HINTS"].split(",")[:3])
    check(flags & 1 and functions & FUNCTION_CLOSE and not functions & (FUNCTION_MINIMIZE | FUNCTION_MAXIMIZE),
          f"About may be closed, not minimized or maximized: functions {functions:#x}")
    check(not decorations & (DECORATION_MINIMIZE | DECORATION_MAXIMIZE),
          f"About asks for no minimize or maximize button: decorations {decorations:#x}")
    _, _, width, height = s.geometry(about)
    sizes = re.findall(r"program specified (minimum|maximum) size: (\d+) by (\d+)", hints["WM_NORMAL_HINTS"])
    check(sorted(sizes) == [("maximum", str(width), str(height)), ("minimum", str(width), str(height))],
          f"About keeps its size {width}x{height}: {sizes}")
    actions = hints["_NET_WM_ALLOWED_ACTIONS"]
    check("_NET_WM_ACTION_CLOSE" in actions and "_NET_WM_ACTION_MOVE" in actions, f"About may be closed and moved: {actions}")
    check(not re.search(r"_NET_WM_ACTION_(RESIZE|MAXIMIZE)", actions),
          f"the window manager offers neither sizing nor maximizing: {actions}")
    s.shot("about")

    s.minimize(about)
    s.wait_until(lambda: not s.windows("^TavrolinkLite$|^About$"), "About goes with the main window")
    s.restore(main)
    s.wait_until(lambda: s.windows("^TavrolinkLite$") and s.windows("^About$"), "both come back")
    s.focus(about)
    s.keys("Return")
    s.wait_no_window("^About$")

    # A dialog of Qt's own, the file dialog, belongs to the main window as well.
    s.focus(main)
    s.menu("alt+f", "o")
    opening = s.wait_window("^Open Database$", focus=True)
    owner = windows.properties(s, opening).get("WM_TRANSIENT_FOR", "")
    check(owner.endswith(hex(main)), f"the file dialog belongs to the main window: {owner}")
    s.shot("open")
    s.keys("Escape")
    s.wait_no_window("^Open Database$")
    s.no_new_message()


harness.main(journey)
