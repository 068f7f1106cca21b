#!/usr/bin/python3
"""The drop-down list of a cell of the roster editor's slot grid (a modal window) takes the mouse: the
first slot's "Resource Allocation Status" is opened by its button, "Tentative" is pressed and released
in the list, and Save stores it."""
import time

import harness
import roster_editor
from places import open_roster_editor
import sample
from harness import check

# Client points of the roster editor's slot grid.
STATUS_CELL, STATUS_BUTTON = (860, 96), (959, 96)  # the first slot's status, and its cell's button
NAVY = (0, 0, 128)  # the list's selected item


def selected_rows(s, x):
    """The screen rows whose pixel at screen column x is the selection's colour (Xvfb's xwd frame buffer)."""
    dump = s.settle()
    header, width, line = (int.from_bytes(dump[i:i + 4], "big") for i in (0, 16, 48))
    start = header + int.from_bytes(dump[76:80], "big") * 12
    height = (len(dump) - start) // line
    return [y for y in range(height) if tuple(dump[start + y * line + x * 4 + i] for i in (2, 1, 0)) == NAVY]


def status(s, database):
    return s.query(database, "SELECT A.Name FROM RosterSlot S JOIN ResourceAllocationStatus A ON "
                             "A.idResourceAllocationStatus = S.idResourceAllocationStatus WHERE S.idRosterSlot = 1")


def journey(s):
    database = s.path("sample.db")
    sample.make(s, database)
    check(status(s, database) == [("Confirmed",)], "the first slot starts confirmed")
    s.start(database)
    editor = open_roster_editor(s)
    s.click(editor, *roster_editor.TOOL_GRID)
    # A second click on the focused cell, slower than a double click, opens its editor (it shows
    # its button). Double clicks are timed between the presses: a second's pause after the program
    # has drawn the first is slower than any.
    button = lambda: s.pixels(editor, STATUS_BUTTON[0] - 6, STATUS_BUTTON[1] - 6, 12, 12)
    closed = button()
    s.click(editor, *STATUS_CELL)
    s.settle()
    time.sleep(1.0)
    s.click(editor, *STATUS_CELL)
    s.wait_until(lambda: button() != closed, "the cell's editor shows its button")
    s.click(editor, *STATUS_BUTTON)
    s.shot("status-dropped")
    # "Confirmed" is selected; "Tentative" is the item below it, wherever the list lies.
    left, top, _, _ = s.geometry(editor)
    confirmed = selected_rows(s, left + STATUS_CELL[0])
    check(confirmed, "the list shows its selected item")
    s.press(editor, STATUS_CELL[0], confirmed[-1] + 1 + len(confirmed) // 2 - top)
    s.shot("tentative-pressed")
    s.release()
    s.shot("tentative-picked")

    roster_editor.save(s, editor)
    check(status(s, database) == [("Tentative",)], f"the status picked by mouse is stored: {status(s, database)}")
    roster_editor.close(s, editor)
    s.no_new_message()


harness.main(journey)
