#!/usr/bin/python3
"""Exports of the sample, read back: the Resource view's grid as text, Excel and HTML (from its pop-up
menu) name every resource; Import/Export writes every table beside the database, and imported into a
new database they give it the same rows."""
import csv
import html
import io
import os
import re

import harness
import sample
from places import contents
from harness import check

FIRST_ROW = (145, 118)  # the Resource view's first row, in the main window
RESOURCES = [f"{family}, {first}" for family, first, *_ in sample.PERSONS] + [name for name, *_ in sample.ASSETS]
TABLES = list(sample.REFERENCE) + ["BusinessUnit", "Person", "Asset", "RosterResource", "ResourceConstraint",
                                   "RosterType", "Roster", "RosterSlot", "TableId"]


def export_grid(s, main, key, path):
    s.focus(main)
    s.click(main, *FIRST_ROW)
    s.popup(main, *FIRST_ROW, "x", key)
    s.wait_window("^Save As$", focus=True)
    s.type(path)
    s.keys("Return")
    s.wait_until(lambda: os.path.exists(path) and not s.windows("^Save As$"), f"{path} is written")
    return path


def journey(s):
    database = s.path("sample", "sample.db")
    sample.make(s, database)
    main = s.start(database)
    s.menu("alt+v", "e")
    s.shot("resource-view")

    with open(export_grid(s, main, "t", s.path("resources.txt")), encoding="utf-8") as f:
        rows = [line.rstrip("\r\n").split(";") for line in f if line.strip()]
    check(rows[0][:3] == ["Name", "Identifier", "Workgroup"], f"the text export's header: {rows[0]}")
    check(sorted(row[0] for row in rows[1:]) == sorted(RESOURCES), f"the text export's names: {rows}")
    workbook = export_grid(s, main, "e", s.path("resources.xls"))
    text = s.tool("ssconvert", "--export-type=Gnumeric_stf:stf_csv", workbook, "fd://1")
    names = [row[0] for row in csv.reader(io.StringIO(text))]
    check(names[0] == "Name" and sorted(names[1:]) == sorted(RESOURCES), f"the Excel export's names: {names}")
    with open(export_grid(s, main, "h", s.path("resources.htm")), encoding="utf-8", errors="replace") as f:
        page = html.unescape(f.read())
    cells = re.findall(r"<td[^>]*>(?:<[^>]+>)*([^<]*)", page, re.IGNORECASE)
    for name in RESOURCES:
        check(name in cells, f'the HTML export has a cell "{name}"')
    s.no_new_message()

    # Every table exported beside the database, then imported into a new one.
    s.focus(main)
    s.menu("alt+f", "i")
    s.wait_window("^Import/Export$", focus=True)
    s.keys("alt+x")
    files = [os.path.join(os.path.dirname(database), f"{table}.txt") for table in TABLES]
    s.wait_until(lambda: all(os.path.exists(f) for f in files), "every table is exported")
    s.shot("exported")
    s.keys("Escape")
    s.wait_no_window("^Import/Export$")
    fresh = s.path("fresh", "fresh.db")
    os.makedirs(os.path.dirname(fresh))
    s.new_database(fresh)
    s.menu("alt+f", "i")
    s.wait_window("^Import/Export$", focus=True)
    s.keys("alt+i")  # from the folder the export used, which the window keeps
    s.shot("imported")
    s.keys("Escape")
    s.wait_no_window("^Import/Export$")
    s.quit()
    expected, imported = contents(s, database, TABLES), contents(s, fresh, TABLES)
    for table in TABLES:
        check(imported[table] == expected[table], f"{table} imported: {imported[table]}, exported: {expected[table]}")


harness.main(journey)
