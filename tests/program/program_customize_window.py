#!/usr/bin/python3
"""The Customize list of a grid on the maximized roster editor opens at the editor's bottom-right corner
with its whole window, the window manager's title bar and border included, on the screen; as a tool
window it has a fixed size, which the window manager does not offer to change."""
import subprocess

import harness
import sample
from places import open_roster_editor
from harness import check

LIST_ROW = (40, 425)  # "Available Resources", third row
SCREEN = (1280, 900)


def window_property(s, window, name):
    return subprocess.run(["xprop", "-id", str(window), name], env=s._env(), capture_output=True, text=True,
                          timeout=harness.DEADLINE).stdout


def journey(s):
    database = s.path("sample.db")
    sample.make(s, database)
    s.start(database)
    editor = open_roster_editor(s)
    s.menu_at(editor, *LIST_ROW, "Up", "Up", "Return", button=3)  # the grid's pop-up menu: Columns
    customize = s.wait_window("^Customize$")
    extents = s.wait_until(lambda: window_property(s, customize, "_NET_FRAME_EXTENTS").partition("=")[2],
                           "the window manager frames the Customize window")
    left, right, top, bottom = (int(value) for value in extents.split(","))
    x, y, width, height = s.geometry(customize)
    s.shot("customize")
    frame = (x - left, y - top, x + width + right, y + height + bottom)
    check(frame[0] >= 0 and frame[1] >= 0 and frame[2] <= SCREEN[0] and frame[3] <= SCREEN[1],
          f"the whole Customize window is on the screen: frame {frame}")
    check(frame[2] > SCREEN[0] - 40 and frame[3] > SCREEN[1] - 40, f"it opens at the bottom-right corner: {frame}")
    actions = window_property(s, customize, "_NET_WM_ALLOWED_ACTIONS")
    check("_NET_WM_ACTION_RESIZE" not in actions, f"its size is fixed: {actions}")
    s.focus(customize)
    s.keys("alt+F4")
    s.wait_no_window("^Customize$")
    s.focus(editor)
    s.menu("alt+f", "c")
    s.wait_no_window("^Roster$")


harness.main(journey)
