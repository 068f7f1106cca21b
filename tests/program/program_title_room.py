#!/usr/bin/python3
"""The main window, made narrow and placed near the screen's right edge, widens to the room its title
needs when opening a database makes the title longer (it names the file), so the window manager shows
the whole title, and moves back so that the whole window, frame included, stays on the screen. A title
longer than the screen widens it to the screen's width, no wider: the window manager shortens the title."""
import os

import harness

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
    s.no_new_message()


harness.main(journey)
