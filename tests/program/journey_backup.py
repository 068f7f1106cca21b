#!/usr/bin/python3
"""Backup and restore of the sample: a workgroup added in the program, then File > Backup/Restore >
Backup writes a copy of the database (with the workgroup: what Save would commit goes first) into the
folder it offers; Restore puts that copy into another folder, which File > Open then opens."""
import os

import harness
import sample
from places import contents
from harness import check

TABLES = ["BusinessUnit", "Person", "Asset", "RosterResource", "ResourceConstraint", "Roster", "RosterSlot"]


def journey(s):
    database = s.path("sample", "sample.db")
    sample.make(s, database)
    main = s.start(database)
    s.menu("alt+v", "w")
    s.keys("Insert")
    s.wait_window("^Workgroup$", focus=True)
    s.type("Workshop")
    s.keys("Return")
    s.wait_no_window("^Workgroup$")

    s.focus(main)
    s.menu("alt+f", "b", "b")
    s.wait_window("^Backup$", focus=True)
    s.shot("backup")
    s.keys("alt+b")
    copy = s.path("sample", "backup", "sample.db")
    s.wait_until(lambda: os.path.exists(copy) and s.tables(copy), "the backup is written")
    s.shot("backup-ready")
    s.keys("Escape")
    s.wait_no_window("^Backup$")
    check(("Workshop",) in s.query(copy, "SELECT Name FROM BusinessUnit"), "the backup has the workgroup just added")

    s.focus(main)
    s.menu("alt+f", "b", "r")
    s.wait_window("^Restore$", focus=True)
    s.keys("alt+f")
    s.type(copy)
    s.keys("alt+t")
    restored = s.path("restored", "sample.db")
    s.type(os.path.dirname(restored))
    s.shot("restore")
    s.keys("alt+r")
    s.wait_until(lambda: os.path.exists(restored) and s.tables(restored), "the backup is restored")
    s.shot("restore-ready")
    s.keys("Escape")
    s.wait_no_window("^Restore$")

    s.focus(main)
    s.menu("alt+f", "o")
    s.wait_window("^Open Database$", focus=True)
    s.type(restored)
    s.keys("Return")
    s.wait_window(r"^TavrolinkLite \[" + harness.re.escape(restored) + r"\]$")
    s.shot("restored-open")
    s.no_new_message()
    s.quit()
    check(contents(s, restored, TABLES) == contents(s, database, TABLES), "the restored database holds what the original does")


harness.main(journey)
