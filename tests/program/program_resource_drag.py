#!/usr/bin/python3
"""A press on the roster editor's "Available Resources" reaches the list, though it drags resources: a
click makes its row current and gives the list the keys (Down then moves the list, not the roster's
header fields), and a resource dragged onto the chart is the one pressed, whatever row was current.
While it is dragged its picture shows the chart around dark text (a window system without compositing
draws a translucent window black, the text hollow on it). The saved slot holds Smith, and the roster
keeps its type and status."""
import harness
import roster_editor
from places import open_roster_editor
import sample
from harness import check

# Client points of the roster editor.
LIST_SMITH, LIST_TRUCK_1 = (40, 447), (40, 464)  # "Available Resources", fourth and fifth rows
CHART_MONDAY_14 = (509, 390)  # an empty part of the chart, on Monday at 14:00


def journey(s):
    database = s.path("sample.db")
    sample.make(s, database)
    roster = s.query(database, "SELECT idRosterType, idRosterStatus FROM Roster WHERE idRoster = 1")
    s.start(database)
    editor = open_roster_editor(s)

    s.click(editor, *LIST_TRUCK_1)
    s.keys("Down")
    s.drag(editor, LIST_SMITH, CHART_MONDAY_14, hold=True)
    # The picture's text runs from its frame, 20 pixels right of the pointer, over one row.
    x, y = CHART_MONDAY_14
    rows = s.pixels(editor, x + 24, y + 4, 80, 12, pointer_away=False)
    s.shot("smith-dragged")
    dark = sum(1 for row in rows for i in range(0, len(row), 4) if max(row[i:i + 3]) < 48)
    check(dark < len(rows) * 80 // 2, f"the drag picture shows the chart behind its text ({dark} of {len(rows) * 80} "
                                      "pixels dark)")
    s.release()
    s.shot("smith-dropped")

    roster_editor.save(s, editor)
    dropped = s.query(database, "SELECT R.Name FROM RosterSlot S JOIN vwResource R ON R.idRosterResource = "
                                "S.idResource_Rostered WHERE S.idRoster = 1 AND S.DateBegin = '2027-01-04' AND "
                                "S.TimeBegin = '14:00:00'")
    check([name.strip() for name, in dropped] == ["Smith Anna"], f"the slot dropped holds the pressed resource: {dropped}")
    check(s.query(database, "SELECT idRosterType, idRosterStatus FROM Roster WHERE idRoster = 1") == roster,
          "the keys after the click went to the list, not to the roster's type or status")
    roster_editor.close(s, editor)
    s.no_new_message()


harness.main(journey)
