#!/usr/bin/python3
"""An idle roster editor uses no CPU while another program owns the clipboard: the action updates that
ask whether a paste is possible run once when the program goes idle, and read the other program's text
once, not again because of the traffic that reading makes."""
import os
import time

import harness
import one_roster
from harness import check
from x11clipboard import ClipboardOwner

MEASURE = 5.0  # seconds the idle editor is watched
BOUND = 0.5  # seconds of CPU it may use meanwhile: a busy loop uses nearly all of them


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def journey(s):
    database = s.path("roster.db")
    one_roster.make(s, database)
    editor = one_roster.open_editor(s, database)
    owner = ClipboardOwner(s.display, "hello")
    try:
        # The user clicks into the chart, then leaves the editor alone.
        s.click(editor, 600, 400)
        s.settle()
        before, requests = cpu_seconds(s.app.pid), owner.requests
        time.sleep(MEASURE)  # the interval measured, not a wait for an event
        used, asked = cpu_seconds(s.app.pid) - before, owner.requests - requests
    finally:
        owner.stop()
    print(f"used {used:.2f} s, asked {asked} times")
    check(used < BOUND, f"the idle editor used {used:.2f} s of CPU in {MEASURE} s (asked the clipboard {asked} times)")
    check(asked < 10, f"the idle editor asked the other program for the clipboard {asked} times")
    s.focus(editor)
    s.keys("alt+f", "c")
    s.wait_no_window("^Roster$")


harness.main(journey)
