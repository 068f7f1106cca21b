#!/usr/bin/python3
"""On a new database with the sample's reference rows: the sample's workgroups typed into the Workgroup
view's dialog, a person with a leave constraint and an asset with its disposal date in the Resource view's
dialog, and a roster type with limit hours in the Roster view's; the database holds what was typed."""
import harness
import sample
from harness import check


def pick(names, name):
    """The Down presses that choose name in a lookup list of names, which starts with "(none)"."""
    return ["Down"] * (sorted(names).index(name) + 1)


def us_date(iso):
    year, month, day = iso.split("-")
    return f"{month}/{day}/{year}"


def journey(s):
    database = s.path("roster.db")
    s.start()
    s.new_database(database)
    with harness.connect(database) as db:
        sample.fill(db.execute, upto="reference")
    kinds = [name for name, _ in sample.REFERENCE["BusinessUnitType"]]
    groups = [name for name, _, _ in sample.WORKGROUPS]
    resource_types = [name for name, _ in sample.REFERENCE["ResourceType"]]

    # Workgroups.
    s.menu("alt+v", "w")
    for name, kind, description in sample.WORKGROUPS:
        s.focus(s.wait_window("^TavrolinkLite"))
        s.keys("Insert")
        s.wait_window("^Workgroup$", focus=True)
        s.type(name)
        s.keys("Tab")
        s.type(description)
        s.keys("Tab", *pick(kinds, kind))
        s.shot(f"workgroup-{name}")
        s.keys("Return")
        s.wait_no_window("^Workgroup$")
    s.wait_until(lambda: len(s.rows(s.path("roster.db"), "BusinessUnit")) == len(sample.WORKGROUPS), "workgroups stored")
    stored = s.query(database, "SELECT G.Name, T.Name, G.Description FROM BusinessUnit G JOIN BusinessUnitType T "
                               "ON T.idBusinessUnitType = G.idBusinessUnitType ORDER BY G.Name")
    check(stored == sorted(sample.WORKGROUPS), f"the workgroups typed are stored: {stored}")
    s.shot("workgroup-view")

    # A person with a constraint, typed into the Constraints page's grid as a user types it.
    family, first, identifier, begin, end, kind, group = sample.PERSONS[0]
    resource, constraint, since, until = sample.CONSTRAINTS[0]
    check(resource == f"{family} {first}", "the sample's first constraint is the first person's")
    s.focus(s.wait_window("^TavrolinkLite"))
    s.menu("alt+v", "e")
    s.keys("Insert")
    dialog = s.wait_window("^Roster Resource$", focus=True)
    # The keys start in the first field, the Workgroup (Alt+W from there goes on to the Work phone).
    s.keys(*pick(groups, group), "alt+i")
    s.type(identifier)
    s.keys("alt+t", *pick(resource_types, kind), "alt+n")
    s.type(family)
    s.keys("alt+f")
    s.type(first)
    s.keys("alt+s")
    s.type(us_date(begin))
    s.shot("person-details")
    s.click(dialog, 90, 20)  # the Constraints tab
    s.click(dialog, 200, 200)  # into its grid
    s.keys("Insert")  # a new row, its begin date's editor open
    s.type(us_date(since.split()[0]))
    s.keys("Tab", "Tab")  # past its begin time (midnight) to its end date
    s.type(us_date(until.split()[0]))
    s.keys("Tab", "Tab")  # to its type
    s.type(constraint)
    s.keys("Return")
    s.shot("person-constraint")
    s.keys("alt+o")
    s.wait_no_window("^Roster Resource$")
    person = s.query(database, "SELECT NameFamily, NameFirstGiven, Identifier, DateBeginEmployment FROM Person")
    check([tuple(map(str, row)) for row in person] == [(family, first, identifier, begin)], f"the person typed: {person}")
    stored = s.query(database, "SELECT T.Name, G.Name FROM RosterResource R JOIN ResourceType T ON "
                               "T.idResourceType = R.idResourceType JOIN BusinessUnit G ON G.idBusinessUnit = "
                               "R.idBusinessUnit WHERE R.idPerson IS NOT NULL")
    check(stored == [(kind, group)], f"the person's type and workgroup: {stored}")
    stored = s.query(database, "SELECT T.Name, C.DateBegin, C.TimeBegin, C.DateEnd, C.TimeEnd FROM ResourceConstraint C "
                               "JOIN ResourceConstraintType T ON T.idResourceConstraintType = C.idResourceConstraintType")
    check([(row[0], f"{row[1]} {row[2]:%H:%M}", f"{row[3]} {row[4]:%H:%M}") for row in stored] ==
          [(constraint, since, until)], f"the person's constraint: {stored}")

    # An asset with its disposal date.
    name, identifier, acquired, disposed, kind, group = sample.ASSETS[1]
    s.focus(s.wait_window("^TavrolinkLite"))
    s.keys("Insert")
    s.wait_window("^Roster Resource$", focus=True)
    s.keys("alt+a", "alt+w", *pick(groups, group), "alt+i")
    s.type(identifier)
    s.keys("alt+t", *pick(resource_types, kind), "alt+n")
    s.type(name)
    s.keys("alt+q")
    s.type(us_date(acquired))
    s.keys("alt+d")
    s.type(us_date(disposed))
    s.shot("asset-details")
    s.keys("alt+o")
    s.wait_no_window("^Roster Resource$")
    asset = s.query(database, "SELECT Name, Identifier, DateAcquisition, DateDisposal FROM Asset")
    check([tuple(map(str, row)) for row in asset] == [(name, identifier, acquired, disposed)], f"the asset typed: {asset}")
    s.shot("resource-view")

    # A roster type with limit hours.
    name, group, description, begin, limits, _ = sample.ROSTER_TYPES[0]
    s.focus(s.wait_window("^TavrolinkLite"))
    s.menu("alt+v", "o")
    s.keys("Insert")
    s.wait_window("^Roster Type$", focus=True)
    s.type(name)
    s.keys("alt+d")
    s.type(description)
    s.keys("alt+w", *pick(groups, group), "alt+f")
    date, time = begin.split()
    s.type(us_date(date))
    s.keys("Tab", "Home")
    s.type(time)
    s.keys("Tab", "Tab", "Tab", "space", "Tab", "Home")
    s.type(limits[0])
    s.keys("Tab", "Home")
    s.type(limits[1])
    s.shot("roster-type")
    s.keys("Return")
    s.wait_no_window("^Roster Type$")
    stored = s.query(database, "SELECT T.Name, G.Name, T.Description, T.DateBegin, T.TimeBegin, T.LimitHours, "
                               "T.LimitHoursBegin, T.LimitHoursEnd FROM RosterType T JOIN BusinessUnit G ON "
                               "G.idBusinessUnit = T.idBusinessUnit")
    check([(r[0], r[1], r[2], f"{r[3]} {r[4]:%H:%M}", r[5], f"{r[6]:%H:%M}", f"{r[7]:%H:%M}") for r in stored] ==
          [(name, group, description, begin, "Y", *limits)], f"the roster type typed: {stored}")
    s.shot("roster-view")
    s.no_new_message()


harness.main(journey)
