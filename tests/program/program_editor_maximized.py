#!/usr/bin/python3
"""The roster editor opens maximised, as the window manager shows maximised windows, on a profile that
has stored nothing yet; closed so, it opens maximised again."""
import harness
import one_roster
from harness import check


def journey(s):
    database = s.path("roster.db")
    one_roster.make(s, database)
    for opening in ("first", "second"):
        editor = one_roster.open_editor(s, database)
        s.wait_maximized(editor, f"the editor opened the {opening} time")
        _, _, width, _ = s.geometry(editor)
        check(width == s.screen_size()[0], f"the maximised editor is as wide as the screen, not {width}")
        s.shot(f"editor-opened-{opening}")
        s.keys("alt+f", "c")
        s.wait_no_window("^Roster$")
        s.quit()


harness.main(journey)
