#!/usr/bin/python3
"""A new database (File > New), then the sample's rows of every reference table typed into the Reference
Data view's dialog; a second row of a name already in its table is refused with the message that says
so, the dialog stays open with what was typed, and the name corrected there is stored."""
import harness
import sample
from harness import check

CAPTIONS = {
    "BusinessUnitType": "Workgroup Type",
    "ResourceType": "Resource Type",
    "ResourceAllocationType": "Resource Allocation Type",
    "StandInReasonType": "Alternate Resource Reason Type",
    "RosterStatus": "Roster Status",
    "ResourceAllocationStatus": "Resource Allocation Status",
    "ResourceConstraintType": "Resource Constraint Type",
}


def journey(s):
    database = s.path("roster.db")
    s.start()
    s.new_database(database)
    s.keys("alt+v", "r")
    s.keys("ctrl+Home")
    first = True
    for table, rows in sample.REFERENCE.items():
        caption = f"^{CAPTIONS[table]}$"
        for name, description in rows:
            s.keys("Insert")
            s.wait_window(caption, focus=True)
            if first and name != rows[0][0]:
                # The first table's first name again: refused, and the dialog keeps what was typed.
                s.type(rows[0][0])
                s.keys("Tab")
                s.type(description)
                s.keys("Return")
                s.wait_message("^There is already a record with the same 'Name'. You need to choose another value.$",
                               "^Error$")
                s.shot("duplicate-refused")
                s.keys("Return")
                s.wait_no_window("^Error$")
                s.focus(s.wait_window(caption))
                check(s.rows(database, table, "Name") == [(rows[0][0],)], "the refused row is not stored")
                s.keys("alt+n", "ctrl+a")
                s.type(name)
                s.shot("duplicate-corrected")
                first = False
            else:
                s.type(name)
                s.keys("Tab")
                s.type(description)
            s.keys("Return")
            s.wait_no_window(caption)
            s.wait_until(lambda: (name, description) in s.rows(database, table, "Name, Description"),
                         f"{table} holds {name}")
        s.focus(s.wait_window("^TavrolinkLite"))
        # The new row is the last of its table (the sample's names are in order): Down reaches the next table.
        s.keys("Down")
    s.shot("reference-data")
    for table, rows in sample.REFERENCE.items():
        check(s.rows(database, table, "Name, Description") == rows, f"{table} holds the rows typed: "
              f"{s.rows(database, table, 'Name, Description')}")
    s.no_new_message()


harness.main(journey)
