#!/usr/bin/python3
"""The calendar of a date field in a modal window (the roster editor) takes the mouse: a day picked by
mouse, then "Today", become the roster's begin date in the database; "Cancel" closes it. The
calendar is a pop-up of the editor, no window the window manager frames, shown below its field."""
import datetime

import harness
import one_roster
import windows
from harness import check

BEGIN_FIELD = (30, 173)  # the begin date's field in the editor's left panel (client coordinates)
CALENDAR_BUTTON = (185, 173)  # the calendar button at the field's right end
TUESDAY_5 = (78, 68)  # 5 January 2027 in the calendar of January 2027 (pop-up coordinates)


def begin_date(s, database):
    return str(s.query(database, "SELECT DateBegin FROM Roster WHERE idRoster = 1")[0][0])


def calendars(s):
    """The shown calendar pop-ups (a 220 x 170 calendar in a thin frame)."""
    return [w for w in windows.popups(s) if 220 <= w[4] <= 240 and 170 <= w[5] <= 190]


def open_calendar(s, editor):
    s.click(editor, *CALENDAR_BUTTON)
    popup = s.wait_until(lambda: calendars(s), "the calendar shows as a pop-up")[-1]
    window, _, left, top, width, height = popup
    pointer = dict(pair.split(":") for pair in s._xdotool("getmouselocation").split())
    check(top > int(pointer["y"]), f"the calendar {popup} lies below its field (the pointer at {pointer['y']})")
    return window, left, top, width, height


def click_screen(s, x, y):
    s._xdotool("mousemove", x, y)
    s._xdotool("click", 1)


def journey(s):
    database = s.path("roster.db")
    one_roster.make(s, database)
    editor = one_roster.open_editor(s, database)
    check(begin_date(s, database) == one_roster.ROSTER_BEGIN, "the roster begins on 4 January 2027")

    # Tuesday of the grid's second row: 5 January 2027.
    _, left, top, width, height = open_calendar(s, editor)
    s.shot("calendar-over-the-modal-editor")
    click_screen(s, left + TUESDAY_5[0], top + TUESDAY_5[1])
    s.wait_until(lambda: not calendars(s), "the picked day closes the calendar")
    _, left, top, width, height = open_calendar(s, editor)
    s.shot("calendar-showing-the-picked-day")
    click_screen(s, left + width - 30, top + height - 12)  # Cancel: the picked day stays
    s.wait_until(lambda: not calendars(s), "Cancel closes the calendar")
    s.keys("ctrl+s")
    s.wait_until(lambda: begin_date(s, database) == "2027-01-05", "Save stores the picked day, 5 January")

    # Today takes today's date.
    _, left, top, width, height = open_calendar(s, editor)
    click_screen(s, left + 30, top + height - 12)
    s.wait_until(lambda: not calendars(s), "Today closes the calendar")
    s.keys("ctrl+s")
    today = datetime.date.today().isoformat()
    s.wait_until(lambda: begin_date(s, database) == today, f"Save stores today, {today}")
    s.keys("alt+f", "c")
    s.wait_no_window("^Roster$")


harness.main(journey)
