#!/usr/bin/python3
"""The maximise button of a window's frame, clicked by the user: the main window stays maximised, fills
the screen with its frame and nothing of it lies below the screen's edge (its status bar shows); the
restore button brings back the place and size it had. The same for the print preview of the validation report, a
window of its own over the modal roster editor."""
import harness
import sample
from places import close_validation, open_roster_editor
from harness import check

ROSTER_MENU = (123, 9)  # the roster editor's "Roster" menu


def maximise_and_restore(s, window, name):
    screen_width, screen_height = s.screen_size()
    normal = s.geometry(window)
    s.click_frame_button(window, s.MAXIMIZE_BUTTON)
    s.wait_maximized(window, f"the {name}")
    s.settle()
    x, y, width, height = s.frame(window)
    s.shot(f"{name}-maximised")
    check(s.maximized(window), f"the {name} stays maximised")
    check(x >= 0 and y >= 0 and y + height <= screen_height,
          f"the maximised {name} lies within the {screen_width}x{screen_height} screen: {(x, y, width, height)}")
    s.click_frame_button(window, s.MAXIMIZE_BUTTON)
    s.wait_until(lambda: not s.maximized(window) and s.geometry(window) == normal,
                 f"the restore button gives the {name} its place and size {normal} again")


def journey(s):
    database = s.path("sample.db")
    sample.make(s, database)
    main = s.start(database)
    s.wait_until(lambda: s.title(main).startswith("TavrolinkLite ["), "the database is open")
    maximise_and_restore(s, main, "main window")
    editor = open_roster_editor(s)
    s.menu_at(editor, *ROSTER_MENU, "Down", "Return")  # Validate
    s.wait_window("^Validation$", focus=True)
    s.keys("Return")  # Check
    s.keys("alt+p")
    preview = s.wait_window("^Print Preview", focus=True)
    maximise_and_restore(s, preview, "print preview")
    close_validation(s, preview, editor)
    s.no_new_message()


harness.main(journey)
