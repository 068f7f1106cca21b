#!/usr/bin/python3
"""A restart brings back what the user left: the sample opened from the command line, the Resource
view's first column narrowed and the side bar widened by dragging; after File > Exit the program started
without arguments opens the same database again, and its side bar and the Resource view's columns are
where they were left, to the pixel."""
import harness
import sample
from harness import check

NAME_BORDER = (490, 102)  # the right edge of the Resource view's "Name" header, in the main window
SPLITTER = (112, 400)  # between the side bar and the view
LAYOUT = (0, 90, 900, 60)  # the side bar's edge, the view's header and first rows: x, y, width, height


def journey(s):
    database = s.path("sample.db")
    sample.make(s, database)
    main = s.start(database)
    s.keys("alt+v", "e")
    default = s.pixels(main, *LAYOUT)
    s.shot("resource-view-default")
    s.drag(main, NAME_BORDER, (NAME_BORDER[0] - 100, NAME_BORDER[1]))
    s.drag(main, SPLITTER, (SPLITTER[0] + 60, SPLITTER[1]))
    left = s.pixels(main, *LAYOUT)
    s.shot("resource-view-changed")
    check(left != default, "the drags changed the layout")
    s.quit()

    main = s.start()
    s.wait_window(r"^TavrolinkLite \[" + harness.re.escape(database) + r"\]$")
    s.keys("alt+v", "e")
    s.shot("resource-view-restarted")
    check(s.pixels(main, *LAYOUT) == left, "the side bar and the columns are as they were left")
    s.no_new_message()


harness.main(journey)
