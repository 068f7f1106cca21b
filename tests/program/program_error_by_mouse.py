#!/usr/bin/python3
"""An Error box closed by a click on its OK leaves the modal window that raised it as it was, the second
time as the first, everything done by mouse as a user does: in Import/Export (a modal form) Export with no
escape character, and in the resource dialog OK with no name. Each window stays open with what was typed,
and works on with it. Escape closes the Error box as well."""
import os

import harness
import sample
from harness import check


def close_error_by_mouse(s):
    error = s.wait_window("^Error$")
    _, _, width, height = s.geometry(error)
    s.click(error, width // 2, height - 7 - 12)  # OK, centred at its bottom
    s.wait_no_window("^Error$")


def twice_refused(s, window, title, button, message):
    """Clicks the button twice, each time closing the Error box by mouse; the window stays."""
    for attempt in ("first", "second"):
        s.click(window, *button)
        s.wait_message(message, caption="^Error$")
        s.shot(f"{title.replace('/', '-')}-{attempt}-error")
        close_error_by_mouse(s)
        check(window in s.windows(f"^{title}$"), f"{title} stays open after the {attempt} Error box")


def import_export(s, database):
    s.focus(s.wait_window("^TavrolinkLite"))
    s.menu("alt+f", "i")
    window = s.wait_window("^Import/Export$", focus=True)
    _, _, width, height = s.geometry(window)
    delimiter, escape = (140, height - 118 + 10), (375, height - 118 + 10)
    export = (311 + 37, height - 33 + 12)
    s.click(window, *delimiter)
    s.keys("End", "BackSpace", "BackSpace", "BackSpace")
    s.type(";")
    s.click(window, *escape)
    s.keys("End", "BackSpace")
    twice_refused(s, window, "Import/Export", export, "^You must specify an Escape character$")
    s.click(window, *escape)
    s.type("\\")
    s.click(window, *export)
    exported = os.path.join(os.path.dirname(database), "BusinessUnitType.txt")
    s.wait_until(lambda: os.path.exists(exported) and os.path.getsize(exported), "the export runs")
    with open(exported) as f:
        check(";" in f.read(), "the export uses the delimiter typed before the errors")
    s.shot("Import-Export-exported")
    s.click(window, 477 + 37, height - 33 + 12)  # Close
    s.wait_no_window("^Import/Export$")


def resource_dialog(s, database):
    s.focus(s.wait_window("^TavrolinkLite"))
    s.menu("alt+v", "e")
    s.keys("Insert")
    dialog = s.wait_window("^Roster Resource$", focus=True)
    s.keys("alt+i")
    s.type("ID-7")
    _, _, width, height = s.geometry(dialog)
    ok = (width - 164 + 37, height - 31 + 12)
    refused = "^You must provide a family name or a first given name\\.$"
    twice_refused(s, dialog, "Roster Resource", ok, refused)
    # Escape closes the Error box too, as it closes every message box.
    s.click(dialog, *ok)
    s.wait_message(refused, caption="^Error$")
    s.focus(s.wait_window("^Error$"))
    s.keys("Escape")
    s.wait_no_window("^Error$")
    s.focus(dialog)
    s.keys("alt+n")
    s.type("Smith")
    s.click(dialog, *ok)
    s.wait_no_window("^Roster Resource$")
    stored = s.query(database, "SELECT NameFamily, Identifier FROM Person")
    check(stored == [("Smith", "ID-7")], f"the person typed before the errors is stored: {stored}")


def journey(s):
    s.start()
    database = s.path("roster.db")
    s.new_database(database)
    with harness.connect(database) as db:
        sample.fill(db.execute, upto="reference")
    import_export(s, database)
    resource_dialog(s, database)
    s.no_new_message()


harness.main(journey)
