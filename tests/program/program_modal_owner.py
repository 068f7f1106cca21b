#!/usr/bin/python3
"""A modal window whose frame is not a dialog's belongs to the window it blocks, as a dialog does: the
window manager is told (WM_TRANSIENT_FOR), and the main window taken to the front leaves it above. Tried
on Backup and Restore, and on the Roster Type dialog, which has a sizing frame."""
import re

import harness
import windows


def above(s, upper, lower):
    """True when the window upper's frame lies above the window lower's in the stack."""
    places = {}
    for index, (_, _, *place) in enumerate(windows.top_levels(s)):
        places[tuple(place)] = index
    upper_place, lower_place = places.get(s.frame(upper)), places.get(s.frame(lower))
    return None not in (upper_place, lower_place) and upper_place > lower_place


def owner(s, window):
    """The window named by the window's WM_TRANSIENT_FOR, or None."""
    found = re.search(r"window id # (0x[0-9a-f]+)", windows.properties(s, window).get("WM_TRANSIENT_FOR", ""))
    return int(found[1], 16) if found else None


def journey(s):
    s.start()
    database = s.path("roster.db")
    s.new_database(database)
    main = s.wait_window("^TavrolinkLite")
    cases = [("Backup", ("alt+f", "b", "b")), ("Restore", ("alt+f", "b", "r")), ("Roster Type", ("alt+v", "o"))]
    for title, keys in cases:
        s.focus(main)
        s.menu(*keys)
        if title == "Roster Type":
            s.keys("Insert")
        window = s.wait_window(f"^{title}$")
        s.wait_until(lambda: owner(s, window) == main, f"{title} is told to the window manager as the main window's")
        s.restore(main)  # the user takes the main window to the front
        s.wait_until(lambda: above(s, window, main), f"{title} stays above the main window")
        s.shot(title.replace(" ", "-"))
        s.focus(window)
        s.keys("Escape")
        s.wait_no_window(f"^{title}$")
    s.no_new_message()


harness.main(journey)
