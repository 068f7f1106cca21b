#!/usr/bin/python3
"""The main window, made narrow, widens to the room its title needs when opening a database makes the
title longer (it names the file), so the window manager shows the whole title."""
import harness
from harness import check

NARROW = 360


def journey(s):
    s.start()
    main = s.wait_window("^TavrolinkLite$", focus=True)
    s.resize(main, NARROW, 400)
    s.wait_until(lambda: s.geometry(main)[2] < NARROW + 40, "the main window is narrow")
    narrow = s.geometry(main)[2]
    # A file name long enough that the title "TavrolinkLite [<file>]" needs far more than the narrow window.
    database = s.path("a-database-whose-name-is-long-enough-to-need-a-wider-title.db")
    s.new_database(database)
    s.wait_until(lambda: s.geometry(main)[2] > narrow + 200,
                 f"the window widens for its longer title (from {narrow} pixels)")
    s.shot("wider-title")
    s.no_new_message()


harness.main(journey)
