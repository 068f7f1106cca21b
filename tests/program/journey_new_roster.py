#!/usr/bin/python3
"""A roster built from nothing with the keyboard: Insert Roster on the sample's first roster type opens the
editor on a new roster, Ins on the chart makes a slot in the slot dialog, and in the slot grid a row begun
with Ins and dropped with Escape is gone again. Save stores the roster with its one slot, and Close asks
nothing more."""
import harness
import sample
from harness import check
from roster_editor import TOOL_GRID

INSERT_ROSTER = (344, 29)  # the Roster view's "Insert Roster" button (main window's client area)
TYPE_ROW = (150, 94)  # the Roster view's first roster type
CHART = (700, 500)  # an empty part of the editor's chart


def journey(s):
    database = s.path("sample.db")
    sample.make(s, database, upto="resources")
    s.query(database, "INSERT INTO RosterType VALUES (1, 1, 'Day deliveries', 'Vans', '2027-01-04', '08:00:00', "
                      "NULL, NULL, NULL, NULL, 'N', NULL, NULL, 'N')")
    s.query(database, "INSERT INTO TableId VALUES ('RosterType', 2)")
    main = s.start(database)
    s.click(main, *TYPE_ROW)
    s.click(main, *INSERT_ROSTER)
    editor = s.wait_window("^Roster$", focus=True)
    s.wait_maximized(editor, "the roster editor")

    # Ins on the chart: a slot at the roster's begin, given Novak (the third entry, after "(none)").
    s.click(editor, *CHART)
    s.keys("Insert")
    s.wait_window("^Roster Slot$", focus=True)
    s.keys("alt+r", "Down", "Down")
    s.shot("slot-dialog")
    s.keys("Return")
    s.wait_no_window("^Roster Slot$")

    # The slot grid: a row begun and dropped again.
    s.focus(editor)
    s.click(editor, *TOOL_GRID)
    s.settle()
    s.keys("Insert")
    s.shot("grid-row-begun")
    s.keys("Escape")
    s.shot("grid-row-dropped")

    s.keys("ctrl+s")
    s.wait_until(lambda: s.rows(database, "Roster"), "the roster is saved")
    s.menu("alt+f", "c")
    s.wait_no_window("^Roster$")
    s.no_new_message()  # nothing was left unsaved to ask about

    rosters = s.rows(database, "Roster", "idRoster, idRosterType, DateBegin, TimeBegin")
    check(len(rosters) == 1 and rosters[0][1] == 1 and str(rosters[0][2]) == "2027-01-04",
          f"the new roster of the type is stored: {rosters}")
    slots = s.query(database, "SELECT R.Name, S.DateBegin, S.TimeBegin, S.DateEnd, S.TimeEnd FROM RosterSlot S "
                              "JOIN vwResource R ON R.idRosterResource = S.idResource_Rostered")
    slots = [(name.strip(), f"{b} {tb:%H:%M}", f"{e} {te:%H:%M}") for name, b, tb, e, te in slots]
    check(slots == [("Novak Dana", "2027-01-04 08:00", "2027-01-04 16:00")],
          f"the slot made in the dialog is the roster's only slot: {slots}")
    check(s.query(database, "SELECT COUNT(*) FROM RosterSlot")[0][0] == 1, "the dropped grid row is not stored")


harness.main(journey)
