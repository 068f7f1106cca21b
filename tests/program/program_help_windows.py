#!/usr/bin/python3
"""The help viewer where a user asks for it: F1 in the roster editor, a modal window that fills the screen,
shows the editor's page above the editor and takes the keyboard (alt+F4 closes it, the editor stays open);
F1 in the editor's slot dialog likewise; and Help > Index asked for while the viewer lies under the main
window brings it to the front with the index."""
import harness
import one_roster
import windows

HELP = "^TavrolinkLite Help$"


def stack_place(s, window):
    """The place of the window's frame in the stack, from the bottom (None while it is not found)."""
    frame = s.frame(window)
    return next((i for i, (_, _, *place) in enumerate(windows.top_levels(s)) if tuple(place) == frame), None)


def above(s, upper, lower):
    """True when the window upper lies above the window lower."""
    places = stack_place(s, upper), stack_place(s, lower)
    return None not in places and places[0] > places[1]


def help_shows_over(s, window, what):
    """Presses F1 in window; waits until the viewer lies above it and takes the keyboard; returns the viewer."""
    s.focus(window)
    s.keys("F1")
    viewer = s.wait_window(HELP)
    s.wait_until(lambda: above(s, viewer, window), f"the help viewer shows above {what}")
    s.focus(viewer)  # fails while the window's modality holds the viewer
    return viewer


def journey(s):
    database = s.path("roster.db")
    one_roster.make(s, database)
    editor = one_roster.open_editor(s, database)
    s.settle()

    viewer = help_shows_over(s, editor, "the roster editor")
    s.shot("help-over-editor")
    s.keys("alt+F4")
    s.wait_no_window(HELP)
    harness.check(editor in s.windows("^Roster$"), "closing the viewer leaves the editor open")

    s.focus(editor)
    s.menu("alt+f", "p")  # the editor's preferences, a dialog with a help page of its own
    dialog = s.wait_window("^Roster Edit Preferences$", focus=True)
    viewer = help_shows_over(s, dialog, "the editor's preferences")
    s.shot("help-over-preferences")
    s.keys("alt+F4")
    s.wait_no_window(HELP)
    s.focus(dialog)
    s.keys("Escape")
    s.wait_no_window("^Roster Edit Preferences$")
    s.focus(editor)
    s.menu("alt+f", "c")
    s.wait_no_window("^Roster$")

    # The main window's F1 opens the viewer; the main window taken back to the front hides it; Help > Index
    # brings it back.
    main = s.wait_window("^TavrolinkLite")
    viewer = help_shows_over(s, main, "the main window")
    s.focus(main)
    s.wait_until(lambda: above(s, main, viewer), "the main window lies above the viewer")
    s.menu("alt+h", "i")
    s.wait_until(lambda: above(s, viewer, main), "Help > Index brings the viewer to the front")
    s.shot("help-index-in-front")
    s.focus(viewer)
    s.keys("alt+F4")
    s.wait_no_window(HELP)
    s.no_new_message()


harness.main(journey)
