#!/usr/bin/python3
"""Validation and generation on the sample: the roster editor's Roster > Validate checks the sample's first
roster, whose printed report (saved as PDF from its preview and read back) names a finding of every kind;
then Generate Roster from the Roster view's pop-up menu makes the next roster of the type, with the
slots of the first moved on by the roster's length."""
import datetime
import re

import harness
import sample
from places import DRAFT_ROW, close_validation, open_roster_editor
from harness import check

ROSTER_MENU = (123, 9)  # the roster editor's "Roster" menu
SAVE_PDF = (512, 22)  # the print preview's "Save PDF" button


def report_findings(text):
    """Each finding of the report as one line: its resource name, which may wrap onto the finding's second
    line, then the rest of its first ("From") line, whitespace normalised."""
    body, slot_column = [], None
    for line in text.splitlines():
        if "Roster Validation Results" in line:  # a page's title: its header lines follow, then its columns
            slot_column = None
        elif "Slot Details" in line:
            slot_column = line.index("Slot Details")
        # A finding's two lines (From, To) each begin its slot column with a date and time.
        elif slot_column is not None and re.match(r"\d+/\d+/\d{4} \d\d:\d\d", line[slot_column:]):
            body.append((line[:slot_column], line[slot_column:]))
    check(len(body) % 2 == 0, f"every finding has a From and a To line: {body}")
    return [" ".join(f"{name} {name_end} {details}".split())
            for (name, details), (name_end, _) in zip(body[::2], body[1::2])]


def journey(s):
    database = s.path("sample.db")
    sample.make(s, database)
    s.start(database)
    editor = open_roster_editor(s)
    s.menu_at(editor, *ROSTER_MENU, "Down", "Return")
    s.wait_window("^Validation$", focus=True)
    s.keys("Return")  # Check, with every check ticked
    s.shot("validation")
    s.keys("alt+p")
    preview = s.wait_window("^Print Preview - Roster Validation Results$", focus=True)
    s.shot("validation-report")
    s.click(preview, *SAVE_PDF)
    s.wait_window("^Save as PDF$", focus=True)
    report = s.path("validation.pdf")
    s.type(report)
    s.keys("Return")
    s.wait_until(lambda: s.wait_no_window("^Save as PDF$") is None and harness.os.path.exists(report),
                 "the report is saved")
    text = s.tool("pdftotext", "-layout", report, "-")
    findings = report_findings(text)
    for finding in [
        "Jones, Bob 1/5/2027 05:00 1/4/2027 08:00",  # before the limit hours: the roster's bounds beside it
        "Smith, Anna 1/6/2027 08:00 Leave 1/6/2027 00:00",  # during her leave
        "Brown, Cleo 1/5/2027 08:00 1/7/2019",  # after her employment
        "Truck 2 1/7/2027 08:00 4/1/2018",  # after its disposal
        "Jones, Bob 1/7/2027 12:00 Night loading 1/7/2027 18:00",  # also rostered at night
    ]:
        check(finding in findings, f'the report has "{finding}": {findings}')
    close_validation(s, preview, editor)

    # Generate Roster from the first roster: the next one begins where it ends.
    before = s.query(database, "SELECT idResource_Rostered, DateBegin, TimeBegin FROM RosterSlot WHERE idRoster = 1 "
                               "ORDER BY 1, 2, 3")
    main = s.focus(s.wait_window("^TavrolinkLite"))
    s.click(main, *DRAFT_ROW)
    s.popup(main, *DRAFT_ROW, "g")
    s.wait_window("^Generate Roster$", focus=True)
    s.shot("generate")
    s.keys("Return")
    s.wait_no_window("^Generate Roster$")
    s.shot("generated")
    s.no_new_message()
    rosters = s.query(database, "SELECT idRoster, DateBegin, DateEnd FROM Roster WHERE idRosterType = 1 ORDER BY 1")
    check([(r[1].isoformat(), r[2].isoformat()) for r in rosters] ==
          [("2027-01-04", "2027-01-09"), ("2027-01-09", "2027-01-14")], f"the next roster is generated: {rosters}")
    after = s.query(database, "SELECT idResource_Rostered, DateBegin, TimeBegin FROM RosterSlot WHERE idRoster = ? "
                              "ORDER BY 1, 2, 3", rosters[1][0])
    moved = [(r, d + datetime.timedelta(days=5), t) for r, d, t in before]
    check(after == moved, f"the slots are copied five days on: {after}")


harness.main(journey)
