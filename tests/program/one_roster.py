"""A database with one roster, made as a user makes it (File > New in the real program), its rows
written through the driver: the roster type "Deliveries" of the workgroup "Operations" and a roster
of it from 4 to 9 January 2027, 08:00, with limit hours 06:00 to 20:00. The roster editor of the tests
of windows and input opens on it."""

ROSTER_BEGIN = "2027-01-04"


def make(session, database):
    """Creates database through the program's File > New, fills it, and leaves the program closed."""
    session.start()
    session.new_database(database)
    session.quit()
    rows = [
        ("BusinessUnitType", (1, "Department", "A part of the company")),
        ("RosterStatus", (1, "Draft", "Being planned")),
        ("BusinessUnit", (1, 1, "Operations", "Deliveries and vehicles")),
        ("RosterType", (1, 1, "Deliveries", "Vans by day", "2020-01-06", "08:00:00", None, None, None, None,
                        "Y", "06:00:00", "20:00:00", "N")),
        ("Roster", (1, 1, 1, ROSTER_BEGIN, "08:00:00", "2027-01-09", "08:00:00", "Y", "06:00:00", "20:00:00")),
    ]
    for table, values in rows:
        session.query(database, f"INSERT INTO {table} VALUES ({', '.join('?' * len(values))})", *values)
    for table in sorted({table for table, _ in rows}):
        session.query(database, "INSERT INTO TableId VALUES (?, ?)", table, 2)


def open_editor(session, database):
    """Starts the program on database and opens the roster's editor (a modal window); returns it."""
    main = session.start(database)
    # The roster view lists the roster type with its roster below it, the roster row current.
    session.wait_until(lambda: session.title(main).startswith("TavrolinkLite ["), "the database is open")
    session.keys("F2")
    return session.wait_window("^Roster$", focus=True)
