#!/usr/bin/python3
"""Under a window manager a tool tip is a pop-up window: no frame, no title bar, not placed by the window
manager; it shows below the pointer at the button it explains."""
import harness
import windows
from harness import check

NEW_BUTTON = (42, 29)  # File > New's button on the main window's tool bar (client coordinates)


def journey(s):
    main = s.start()
    s._xdotool("mousemove", "--window", main, NEW_BUTTON[0] - 3, NEW_BUTTON[1])
    s._xdotool("mousemove", "--window", main, *NEW_BUTTON)
    tip = s.wait_until(lambda: [w for w in windows.popups(s) if w[5] < 40], "a tool tip shows as a pop-up")[-1]
    _, _, left, top, width, height = tip
    pointer = dict(pair.split(":") for pair in s._xdotool("getmouselocation").split())
    check(top > int(pointer["y"]), f"the tool tip {tip} shows below the pointer at {pointer['y']}")


harness.main(journey)
