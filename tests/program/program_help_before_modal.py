#!/usr/bin/python3
"""The help viewer opens where the program's windows open, centred on the main window (not in a corner of
the screen), and once open it takes input whatever modal window shows later: opened by F1 in the main
window before Backup, it takes the keyboard while Backup shows and closes by alt+F4, Backup staying."""
import harness
from harness import check

HELP = "^TavrolinkLite Help$"


def centre(s, window):
    x, y, width, height = s.frame(window)
    return x + width // 2, y + height // 2


def journey(s):
    s.start()
    s.new_database(s.path("roster.db"))
    main = s.focus(s.wait_window("^TavrolinkLite"))
    s.keys("F1")
    viewer = s.wait_window(HELP)
    s.settle()
    (hx, hy), (mx, my) = centre(s, viewer), centre(s, main)
    check(abs(hx - mx) <= 30 and abs(hy - my) <= 30,
          f"the viewer is centred on the main window: {s.frame(viewer)} on {s.frame(main)}")
    s.shot("viewer-on-main")

    s.focus(main)
    s.menu("alt+f", "b", "b")
    backup = s.wait_window("^Backup$", focus=True)
    s.focus(viewer)  # fails while Backup's modality holds the viewer
    s.shot("viewer-beside-backup")
    s.keys("alt+F4")
    s.wait_no_window(HELP)
    check(backup in s.windows("^Backup$"), "closing the viewer leaves Backup open")
    s.focus(backup)
    s.keys("Escape")
    s.wait_no_window("^Backup$")
    s.no_new_message()


harness.main(journey)
