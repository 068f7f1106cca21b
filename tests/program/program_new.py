#!/usr/bin/python3
"""File > New: the file named in the save dialog becomes a database with the whole schema of the
current version, and the main window opens it (its title names the file) without a message."""
import harness
from harness import check


def journey(s):
    s.start()
    s.shot("no-database")
    database = s.path("roster.db")
    s.new_database(database)
    tables = s.tables(database)
    for table in ("Asset", "Person", "RosterResource", "Roster", "RosterSlot", "RosterType", "SysVar", "TableId"):
        check(table in tables, f"the new database has table {table}: {tables}")
    check(s.query(database, "SELECT SchemaVersion FROM SysVar") == [("1.3",)], "the new database is of version 1.3")
    s.shot("roster-view")
    s.no_new_message()


harness.main(journey)
