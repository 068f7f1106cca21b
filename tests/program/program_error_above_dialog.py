#!/usr/bin/python3
"""Without a window manager, the "Error" window comes up above the modal roster editor that raised it,
the second time as the first: a message window is raised above its owner by the program itself."""
import harness
import one_roster
import windows
from harness import check

YEAR_OF_BEGIN = (62, 173)  # the year of the begin date's field (client coordinates of the editor)
CLOSE_BUTTON = (20, 30)  # Close on the editor's tool bar


def stack_names(s):
    return [name for _, name, *_ in windows.top_levels(s) if name in ("Roster", "Error")]


def journey(s):
    database = s.path("roster.db")
    one_roster.make(s, database)
    editor = one_roster.open_editor(s, database)
    s.click(editor, *YEAR_OF_BEGIN)
    s.type("2028")  # begins after its end: Save refuses
    for attempt in ("first", "second"):
        s.focus(editor)
        s.keys("ctrl+s")
        s.wait_message(caption="^Error$")
        error = s.wait_window("^Error$")
        s.wait_until(lambda: stack_names(s)[-1:] == ["Error"], f"the {attempt} Error window lies above the editor")
        s.shot(f"{attempt}-error-above-the-editor")
        s.focus(error)
        s.keys("Return")
        s.wait_no_window("^Error$")
    check(str(s.query(database, "SELECT DateBegin FROM Roster")[0][0]) == one_roster.ROSTER_BEGIN,
          "the refused begin is not stored")
    s.focus(editor)
    s.click(editor, *CLOSE_BUTTON)
    s.wait_message("^Do you want to save changes \\?$")
    s.focus(s.wait_window("^Confirm$"))
    s.keys("alt+n")
    s.wait_no_window("^Roster$")


harness.main(journey, window_manager=False)
