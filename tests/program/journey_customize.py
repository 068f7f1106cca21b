#!/usr/bin/python3
"""The Customize list of a grid on the roster editor, a modal form: a hidden column of "Available
Resources" dragged from the list onto the grid's headers comes back, and the layout the editor stores
for the grid when it closes shows it."""
import harness
import sample
from places import open_roster_editor
from roster_editor import TOOL_CLOSE
from harness import check

LIST_ROW = (40, 425)  # "Available Resources", third row
HEADER_Y = 379  # the grid's header row, in the editor's client area at its default size
FIRST_ENTRY = (40, 9)  # the Customize list's first entry ("Resource Type")


def shown_columns(s, database):
    """The grid's columns the stored layout shows (the sixth value of each is Visible)."""
    rows = s.query(database, "SELECT Name, Value FROM Registry WHERE Name LIKE ?",
                   "MRosterEdit\\1\\dbgRosterResource\\dbgRosterResourceColumn%")
    return sorted(name.rsplit("\\", 1)[1] for name, value in rows if value.split(",")[5] == "1")


def journey(s):
    database = s.path("sample.db")
    sample.make(s, database)
    s.start(database)
    editor = open_roster_editor(s)
    # The grid's pop-up menu: Columns is the last but one item.
    s.menu_at(editor, *LIST_ROW, "Up", "Up", "Return", button=3)
    customize = s.wait_window("^Customize$")
    s.shot("customize")
    # A press on the selected entry and a move drag it out, onto the right half of "Display".
    s.click(customize, *FIRST_ENTRY)
    s.drag(customize, FIRST_ENTRY, (100, HEADER_Y), steps=4, end_window=editor)
    s.shot("dropped")
    s.click(editor, *TOOL_CLOSE)
    s.wait_no_window("^Roster$")
    check(shown_columns(s, database) == ["dbgRosterResourceColumn1", "dbgRosterResourceColumn3"],
          f"the column dragged back from the list is shown: {shown_columns(s, database)}")


harness.main(journey)
