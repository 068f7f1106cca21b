#!/usr/bin/python3
"""The roster editor on the sample's first roster: a slot made by dragging a resource onto the chart and
one made in the slot dialog, saved (the warnings Save gives about the sample's resources out of their
dates shown), found in the database and on the chart after the editor is opened again; a change left
unsaved is asked about on Close and, declined, never reaches the database."""
import harness
import sample
from roster_editor import TOOL_CLOSE, TOOL_NEW, save
from places import open_roster_editor
from harness import check

# Client points of the roster editor at its default size.
LIST_THIRD_ROW = (40, 430)  # "Available Resources", third row
CHART_MONDAY_14 = (509, 390)  # an empty part of the chart, on Monday at 14:00


def slots(s, database):
    return s.query(database, "SELECT R.Name, S.DateBegin, S.TimeBegin, S.DateEnd, S.TimeEnd FROM RosterSlot S "
                             "JOIN vwResource R ON R.idRosterResource = S.idResource_Rostered WHERE S.idRoster = 1 "
                             "ORDER BY S.DateBegin, S.TimeBegin, R.Name")


def journey(s):
    database = s.path("sample.db")
    sample.make(s, database)
    before = slots(s, database)
    s.start(database)
    editor = open_roster_editor(s)
    s.shot("editor")

    # Dragged: the row pressed is the resource dropped.
    s.drag(editor, LIST_THIRD_ROW, CHART_MONDAY_14)
    s.shot("slot-dragged")

    # The slot dialog: a new slot at the roster's begin, given its times, resource, type and status.
    s.click(editor, *TOOL_NEW)
    s.wait_window("^Roster Slot$", focus=True)
    s.type("01/08/2027")
    s.keys("Tab", "Home")
    s.type("09:00")
    s.keys("alt+t")
    s.type("01/08/2027")
    s.keys("Tab", "Home")
    s.type("17:00")
    s.keys("alt+r", *["Down"] * 4, "alt+y", "Down", "alt+s", "Down")
    s.shot("slot-dialog")
    s.keys("Return")
    s.wait_no_window("^Roster Slot$")
    s.focus(editor)
    s.shot("slot-made")
    save(s, editor, shot="save-warning")
    after = slots(s, database)
    added = [(name.strip(), f"{b} {tb:%H:%M}", f"{e} {te:%H:%M}") for name, b, tb, e, te in after if
             (name, b, tb, e, te) not in before]
    check(len(after) == len(before) + 2, f"two slots more after Save: {after}")
    # The dropped slot begins where it was dropped and lasts the default third of a day.
    check(added == [("Novak Dana", "2027-01-04 14:00", "2027-01-04 22:00"), ("Truck 1", "2027-01-08 09:00", "2027-01-08 17:00")],
          f"the slots made are stored: {added}")
    kinds = s.query(database, "SELECT T.Name, A.Name FROM RosterSlot S JOIN ResourceAllocationType T ON "
                              "T.idResourceAllocationType = S.idResourceAllocationType JOIN ResourceAllocationStatus A "
                              "ON A.idResourceAllocationStatus = S.idResourceAllocationStatus WHERE S.DateBegin = '2027-01-08'")
    check(kinds == [("Normal", "Confirmed")], f"the dialog's slot has the type and status chosen: {kinds}")

    # Opened again, the editor shows them.
    s.click(editor, *TOOL_CLOSE)
    s.wait_no_window("^Roster$")
    editor = open_roster_editor(s)
    s.shot("editor-reopened")

    # A change left unsaved: Close asks, No leaves the database as it was.
    s.keys("alt+v", "Down")
    s.drag(editor, LIST_THIRD_ROW, CHART_MONDAY_14)
    s.click(editor, *TOOL_CLOSE)
    s.wait_message("^Do you want to save changes \\?$", "^Confirm$")
    s.shot("save-changes-question")
    s.keys("alt+n")
    s.wait_no_window("^Roster$")
    check(slots(s, database) == after, "a change declined on Close is not stored")
    s.no_new_message()


harness.main(journey)
