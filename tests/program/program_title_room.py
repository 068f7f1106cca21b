#!/usr/bin/python3
"""The main window, made narrow and placed near the screen's right edge, widens to the room its title
needs when opening a database makes the title longer (it names the file), so the window manager shows
the whole title, and moves back so that the whole window, frame included, stays on the screen. A title
longer than the screen widens it to the screen's width, no wider: the window manager shortens the title;
maximised and restored, the window comes back to that width."""
import os

import harness
from harness import check

NARROW = 360


def journey(s):
    s.start()
    main = s.wait_window("^TavrolinkLite$", focus=True)
    s.resize(main, NARROW, 400)
    s.wait_until(lambda: s.geometry(main)[2] < NARROW + 40, "the main window is narrow")
    narrow = s.geometry(main)[2]
    screen_width, screen_height = s.screen_size()
    s.move(main, screen_width - narrow - 60, 40)
    s.wait_until(lambda: s.geometry(main)[0] > screen_width - narrow - 120, "the main window is near the right edge")

    def on_screen():
        x, y, width, height = s.frame(main)
        return x >= 0 and y >= 0 and x + width <= screen_width and y + height <= screen_height

    # A file name long enough that the title "TavrolinkLite [<file>]" needs far more than the narrow window
    # (the screen's width at most, wherever the work folder lies).
    s.new_database(s.path("a-database-whose-name-is-long-enough-to-need-a-wider-title.db"))
    s.wait_until(lambda: s.geometry(main)[2] > narrow + 200,
                 f"the window widens for its longer title (from {narrow} pixels)")
    s.wait_until(on_screen, f"the widened window stays on the {screen_width}x{screen_height} screen")
    s.shot("wider-title")

    # One in folders deep enough that no screen holds its title.
    folder = s.path(*["a-folder-whose-name-makes-the-title-longer-than-the-screen"] * 4)
    os.makedirs(folder)
    s.new_database(os.path.join(folder, "roster.db"))
    s.wait_until(lambda: s.frame(main)[::2] == (0, screen_width) and on_screen(),
                 "a title longer than the screen widens the window to the screen's width")
    s.shot("title-beyond-the-screen")

    # Maximised and restored, it comes back to that size, no wider.
    normal = s.geometry(main)
    s.click_frame_button(main, s.MAXIMIZE_BUTTON)
    s.wait_maximized(main, "the main window")
    s.click_frame_button(main, s.MAXIMIZE_BUTTON)
    s.wait_until(lambda: not s.maximized(main) and s.geometry(main)[2:] == normal[2:],
                 f"the restored window has its size {normal[2:]} again")
    check(s.frame(main)[2] == screen_width, f"the restored window is as wide as the screen: {s.frame(main)}")
    s.no_new_message()


harness.main(journey)
