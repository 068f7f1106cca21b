#!/usr/bin/python3
"""The typical data of a small delivery business: reference rows, two workgroups, people and trucks
with constraints, two roster types and a week's roster of each, whose slots show on the chart and
give a validation a finding of every kind (outside the roster's limit hours, during a constraint, a
double commitment, a person outside employment, an asset after its disposal).

The program-level journeys type some of it through the program and compare what the database holds
with it; scripts/make-sample makes a database with all of it: File > New in the real program
(harness.Session), then fill() through the driver.

    /usr/bin/python3 tests/program/sample.py <build-folder> <database-file>
"""

# Seven reference tables: (Name, Description) rows, in the order the Reference Data view lists them.
REFERENCE = {
    "BusinessUnitType": [("Department", "A part of the company"), ("Team", "A group within a department")],
    "ResourceType": [("Driver", "Drives the delivery vans"), ("Vehicle", "A van or a truck")],
    "ResourceAllocationType": [("Normal", "Ordinary hours"), ("Overtime", "Paid at the overtime rate")],
    "StandInReasonType": [("Sick", "Off sick"), ("Swap", "Swapped shifts")],
    "RosterStatus": [("Draft", "Being planned"), ("Published", "Sent to the staff")],
    "ResourceAllocationStatus": [("Confirmed", "Agreed with the resource"), ("Tentative", "Not yet agreed")],
    "ResourceConstraintType": [("Leave", "Annual leave"), ("Training", "On a course")],
}

# (Name, workgroup type, Description)
WORKGROUPS = [
    ("Operations", "Department", "Deliveries and vehicles"),
    ("Warehouse", "Department", "Stock, picking and night loading"),
]

# People: family name, first given name, identifier, employment begin and end, resource type, workgroup.
PERSONS = [
    ("Smith", "Anna", "P001", "2020-03-01", None, "Driver", "Operations"),
    ("Jones", "Bob", "P002", "2021-09-15", None, "Driver", "Operations"),
    ("Brown", "Cleo", "P003", "2019-01-07", "2026-12-31", "Driver", "Operations"),
    ("Novak", "Dana", "P004", "2022-02-01", None, "Driver", "Warehouse"),
]
# Assets: name, identifier, acquisition, disposal, resource type, workgroup.
ASSETS = [
    ("Truck 1", "T001", "2022-05-01", None, "Vehicle", "Operations"),
    ("Truck 2", "T002", "2018-04-01", "2027-01-06", "Vehicle", "Operations"),
]
# Constraints: resource name (as the program shows it), type, begin, end ("YYYY-MM-DD HH:MM").
CONSTRAINTS = [
    ("Smith Anna", "Leave", "2027-01-06 00:00", "2027-01-07 00:00"),
    ("Jones Bob", "Training", "2027-01-12 08:00", "2027-01-12 17:00"),
]

# Roster types: name, workgroup, description, begin, limit hours (begin, end) or None, constrain resources.
ROSTER_TYPES = [
    ("Day deliveries", "Operations", "Vans on the road by day", "2027-01-04 08:00", ("06:00", "20:00"), "N"),
    ("Night loading", "Warehouse", "Loading the vans overnight", "2027-01-04 20:00", None, "N"),
]
# Rosters: roster type, status, begin, end, limit hours (begin, end) or None.
ROSTERS = [
    ("Day deliveries", "Draft", "2027-01-04 08:00", "2027-01-09 08:00", ("06:00", "20:00")),
    ("Night loading", "Published", "2027-01-04 20:00", "2027-01-09 08:00", None),
]
# Slots: roster (index into ROSTERS), row, rostered resource, begin, end, allocation type and status.
# The comment says what a validation of the roster finds.
SLOTS = [
    (0, 0, "Smith Anna", "2027-01-04 08:00", "2027-01-04 16:00", "Normal", "Confirmed"),
    (0, 1, "Jones Bob", "2027-01-04 10:00", "2027-01-04 18:00", "Normal", "Confirmed"),
    (0, 2, "Truck 1", "2027-01-04 08:00", "2027-01-04 18:00", "Normal", "Confirmed"),
    (0, 1, "Jones Bob", "2027-01-05 05:00", "2027-01-05 13:00", "Normal", "Tentative"),  # before 06:00
    (0, 0, "Smith Anna", "2027-01-06 08:00", "2027-01-06 16:00", "Normal", "Confirmed"),  # on leave
    (0, 3, "Brown Cleo", "2027-01-05 08:00", "2027-01-05 16:00", "Normal", "Confirmed"),  # left in 2026
    (0, 2, "Truck 2", "2027-01-07 08:00", "2027-01-07 16:00", "Normal", "Confirmed"),  # disposed of
    (0, 1, "Jones Bob", "2027-01-07 12:00", "2027-01-07 19:00", "Overtime", "Tentative"),  # also at night
    (1, 0, "Jones Bob", "2027-01-07 18:00", "2027-01-08 02:00", "Normal", "Confirmed"),
    (1, 1, "Novak Dana", "2027-01-04 20:00", "2027-01-05 04:00", "Normal", "Confirmed"),
]
# The kinds of finding a validation of the first roster gives (ErrorTypeName as the window shows it).
FINDINGS = ["Boundary Error", "Constraint Error", "Commitment Error", "Availability Error"]


def limit_times(limits):
    return (limits[0] + ":00", limits[1] + ":00") if limits else (None, None)


def split(moment):
    date, _, time = moment.partition(" ")
    return date, (time + ":00" if time else None)


STAGES = ("reference", "workgroups", "resources", "rosters")


def fill(run, upto="rosters"):
    """Writes the sample, up to and including the stage upto, into a new, empty database; run(sql, *params)
    executes one statement."""
    ids = {}
    stages = STAGES[: STAGES.index(upto) + 1]

    def add(table, key, values):
        number = len([k for k in ids if k[0] == table]) + 1
        ids[(table, key)] = number
        run(f"INSERT INTO {table} VALUES ({', '.join('?' * (len(values) + 1))})", number, *values)

    for table, rows in REFERENCE.items():
        for name, description in rows:
            add(table, name, (name, description))
    if "workgroups" in stages:
        for name, kind, description in WORKGROUPS:
            add("BusinessUnit", name, (ids["BusinessUnitType", kind], name, description))
    if "resources" in stages:
        for family, first, identifier, begin, end, kind, group in PERSONS:
            add("Person", identifier, (family, first, None, identifier, begin, end, None, None, None, None))
            add("RosterResource", f"{family} {first}",
                (ids["ResourceType", kind], ids["BusinessUnit", group], None, ids["Person", identifier], 30.0, 1))
        for name, identifier, begin, end, kind, group in ASSETS:
            add("Asset", identifier, (name, identifier, begin, end))
            add("RosterResource", name,
                (ids["ResourceType", kind], ids["BusinessUnit", group], ids["Asset", identifier], None, 90.0, 2))
        for index, (resource, kind, begin, end) in enumerate(CONSTRAINTS):
            add("ResourceConstraint", index,
                (ids["RosterResource", resource], ids["ResourceConstraintType", kind], *split(begin), *split(end)))
    if "rosters" in stages:
        for name, group, description, begin, limits, constrain in ROSTER_TYPES:
            add("RosterType", name,
                (ids["BusinessUnit", group], name, description, *split(begin), None, None, None, None,
                 "Y" if limits else "N", *limit_times(limits), constrain))
        for index, (kind, status, begin, end, limits) in enumerate(ROSTERS):
            add("Roster", index,
                (ids["RosterType", kind], ids["RosterStatus", status], *split(begin), *split(end),
                 "Y" if limits else "N", *limit_times(limits)))
        for index, (roster, row, resource, begin, end, kind, status) in enumerate(SLOTS):
            add("RosterSlot", index,
                (ids["Roster", roster], ids["ResourceAllocationType", kind], ids["ResourceAllocationStatus", status],
                 None, ids["RosterResource", resource], None, *split(begin), *split(end), None, row))
    # The program's id generator goes on after the rows written here.
    for table in sorted({table for table, _ in ids}):
        run("INSERT INTO TableId VALUES (?, ?)", table, len([k for k in ids if k[0] == table]) + 1)


def make(session, database, upto="rosters"):
    """Makes database in a session as File > New does in the real program, and fills it with the sample
    through the driver, in a folder made for it if need be; the program ends meanwhile."""
    import os

    import harness

    os.makedirs(os.path.dirname(database), exist_ok=True)
    session.start()
    session.new_database(database)
    session.quit()
    with harness.connect(database) as db:
        fill(db.execute, upto)


if __name__ == "__main__":
    import os
    import sys

    os.environ["TAVROLINK_BUILD_DIR"] = sys.argv[1]
    sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
    import harness

    with harness.Session("sample") as session:
        make(session, os.path.abspath(sys.argv[2]))
