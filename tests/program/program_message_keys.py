#!/usr/bin/python3
"""Escape, and the close button of the frame, answer Cancel on the question "Do you want to save changes ?"
of the roster editor: the editor stays open with its change; No closes it and stores nothing."""
import harness
import one_roster
from harness import check

BEGIN_FIELD = (30, 173)  # the begin date's field in the editor's left panel (client coordinates)
CLOSE_BUTTON = (20, 30)  # Close on the editor's tool bar


def begin_date(s, database):
    return str(s.query(database, "SELECT DateBegin FROM Roster WHERE idRoster = 1")[0][0])


def ask_to_close(s, editor):
    s.focus(editor)
    s.click(editor, *CLOSE_BUTTON)
    s.wait_message("^Do you want to save changes \\?$", caption="^Confirm$")
    return s.wait_window("^Confirm$", focus=True)


def journey(s):
    database = s.path("roster.db")
    one_roster.make(s, database)
    editor = one_roster.open_editor(s, database)
    s.click(editor, *BEGIN_FIELD)
    s.type("5")  # the day of the begin date: a change to save

    for answer, keys in (("Escape", ("Escape",)), ("the close button", ("alt+F4",))):
        question = ask_to_close(s, editor)
        s.keys(*keys)
        s.wait_until(lambda: question not in s.windows("^Confirm$"), f"{answer} puts the question away")
        check(editor in s.windows("^Roster$"), f"{answer} answers Cancel: the editor stays open")
        check(begin_date(s, database) == one_roster.ROSTER_BEGIN, f"{answer} stores nothing")

    ask_to_close(s, editor)
    s.keys("alt+n")
    s.wait_no_window("^Roster$")
    check(begin_date(s, database) == one_roster.ROSTER_BEGIN, "No closes the editor and stores nothing")
    s.no_new_message()


harness.main(journey)
