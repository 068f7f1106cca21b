#!/usr/bin/python3
"""The windows the other journeys pass by, each opened as a user opens it and kept as a screenshot: a file
that is no database refused at start with the error dialog and its details, the main window without a
database, About, Preferences, the help viewer, the File menu with Recent, Import/Export after a run with
an "Error" row, and in the roster editor Replace, its preferences and the slot grid with a cell's editor
opened by F2."""
import re

import harness
import sample
from places import open_roster_editor

EDITOR_VIEW_MENU = (81, 9)  # the roster editor's "View" menu


def opened(s, keys, title, name, close=("Escape",)):
    """Opens a window by keys from the focused one, keeps its picture and closes it."""
    s.menu(*keys)
    s.wait_window(title, focus=True)
    s.shot(name)
    s.keys(*close)
    s.wait_no_window(title)


def journey(s):
    database = s.path("sample.db")
    sample.make(s, database)
    broken = s.path("broken.db")
    with open(broken, "w") as f:
        f.write("not a database\n")
    s.start(broken, window="^Error$")
    # The dataset layer keeps 255 characters of the driver's message: a long path cuts its end.
    refusal = f"[Vemra][ODBC Driver][Engine]Unable to start specified database: '{broken}' is not a valid database file"
    s.wait_message("^" + re.escape(refusal[:255]) + "$", "^Error$")
    s.shot("error")
    s.keys("Tab", "space")  # Show Details
    s.shot("error-details")
    s.keys("alt+o")
    main = s.wait_window("^TavrolinkLite$", focus=True)
    s.shot("no-database")
    opened(s, ["alt+h", "a"], "^About$", "about")
    opened(s, ["F1"], "^TavrolinkLite Help$", "help-viewer", close=("alt+F4",))

    s.focus(main)
    s.menu("alt+f", "o")
    s.wait_window("^Open Database$", focus=True)
    s.type(database)
    s.keys("Return")
    s.wait_window(r"^TavrolinkLite \[.*sample\.db\]$", focus=True)
    opened(s, ["alt+f", "p"], "^Preferences$", "preferences")
    s.menu("alt+f", stay=True)
    s.shot("file-menu-with-recent")
    s.keys("Escape", "Escape")

    # Import/Export: the first table's file, typed in place in the grid, goes to a folder that cannot be made.
    s.focus(main)
    s.menu("alt+f", "i")
    s.wait_window("^Import/Export$", focus=True)
    s.keys("Right", "Right")
    s.type("/proc/no/such/folder/x.txt")
    s.keys("alt+x")
    s.shot("import-export-error-row")
    s.keys("Escape")
    s.wait_no_window("^Import/Export$")

    editor = open_roster_editor(s)
    opened(s, ["alt+e", "r"], "^Replace$", "roster-replace")
    opened(s, ["alt+f", "p"], "^Roster Edit Preferences$", "roster-editor-preferences")
    s.focus(editor)
    s.menu_at(editor, *EDITOR_VIEW_MENU, "Down", "Down", "Return")  # Grid
    # F2 opens the focused cell's editor; the main window behind the modal editor takes no shortcut.
    s.keys("F2")
    s.shot("roster-editor-grid")
    s.keys("Escape")
    s.menu("alt+f", "c")
    s.wait_no_window("^Roster$")
    s.no_new_message()


harness.main(journey)
