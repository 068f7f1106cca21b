#!/usr/bin/python3
"""The Reference Data view after a delete that does not happen: declined (Ctrl+Del, then No) or refused by
the database (a constraint type still in use). Either way the view is as it was before Ctrl+Del (the same
pixels: no editor on the row, nothing selected in it) and Insert opens the dialog at once."""
import harness
import sample
from harness import check

EXPAND_FIRST, EXPAND_LAST = (121, 93), (121, 195)  # the expand buttons of the first and the last table
VIEW = (0, 0, 900, 400)  # the tool bar with the view's actions and the tree, in the main window's client area


def journey(s):
    database = s.path("sample.db")
    sample.make(s, database, upto="resources")
    main = s.start(database)
    s.menu("alt+v", "r")
    s.click(main, *EXPAND_LAST)
    s.click(main, *EXPAND_FIRST)
    refused = "^Cannot delete this '.*' record because it is still referenced elsewhere\\."
    cases = [
        # (what, keys to the row, the answer to the question, the refusal that follows it, Insert's dialog)
        ("declined", ["ctrl+Home", "Down"], "alt+n", None, "^Workgroup Type$"),
        ("refused", ["ctrl+End"], "alt+y", refused, "^Resource Constraint Type$"),  # a type in use
    ]
    for what, keys, answer, refusal, dialog in cases:
        s.focus(main)
        s.keys(*keys)
        before = s.pixels(main, *VIEW)
        s.shot(f"{what}-before")
        s.keys("ctrl+Delete")
        s.wait_message("^Are you sure you want to permanently delete this record \\?$", "^Confirm$")
        s.focus(s.wait_window("^Confirm$"))
        s.keys(answer)
        s.wait_no_window("^Confirm$")
        if refusal:
            s.wait_message(refusal, "^Error$")
            s.focus(s.wait_window("^Error$"))
            s.keys("Return")
            s.wait_no_window("^Error$")
        s.focus(main)
        s.shot(f"{what}-after")
        check(s.pixels(main, *VIEW) == before, f"{what}: the view is as it was before the delete")
        s.keys("Insert")
        s.wait_window(dialog, focus=True)
        s.keys("Escape")
        s.wait_no_window(dialog)
    for table in ("BusinessUnitType", "ResourceConstraintType"):
        check(s.rows(database, table, "Name, Description") == sample.REFERENCE[table], f"no {table} row is deleted")
    s.no_new_message()


harness.main(journey)
