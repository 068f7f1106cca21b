"""What the journeys share about the program on the sample: points of its windows at their default sizes
(client coordinates), opening the roster editor, and the contents of tables to compare."""

DRAFT_ROW = (150, 110)  # the Roster view's first roster (the first roster type opens expanded)


def open_roster_editor(s):
    """Opens the roster editor on the Roster view's first roster, from the main window; returns it."""
    main = s.focus(s.wait_window("^TavrolinkLite"))
    s.click(main, *DRAFT_ROW)
    s.keys("F2")
    editor = s.wait_window("^Roster$", focus=True)
    s.wait_maximized(editor, "the roster editor")  # the points of its windows are those of its maximised size
    return editor


def close_validation(s, preview, editor):
    """Closes the validation report's preview, the Validation window and the roster editor, by keys."""
    s.focus(preview)
    s.keys("Escape")
    s.wait_no_window("^Print Preview")
    s.focus(s.wait_window("^Validation$"))
    s.keys("Escape")
    s.wait_no_window("^Validation$")
    s.focus(editor)
    s.menu("alt+f", "c")
    s.wait_no_window("^Roster$")


def contents(s, database, tables):
    """Every row of each table, in a fixed order."""
    return {table: s.query(database, f"SELECT * FROM {table} ORDER BY 1, 2") for table in tables}
