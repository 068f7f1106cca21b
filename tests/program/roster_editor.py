"""The roster editor on the sample's first roster, as the program-level tests open and save it."""

DRAFT_ROW = (150, 110)  # the Roster view's first roster of the first type, expanded as the view opens
TOOL_SAVE, TOOL_GRID = (33, 29), (84, 29)  # tool buttons of the editor (client points)


def open_editor(s):
    """Opens the editor on the first roster from the main window; returns its window, once in place
    (it opens maximized)."""
    main = s.focus(s.wait_window("^TavrolinkLite"))
    s.click(main, *DRAFT_ROW)
    s.keys("F2")
    editor = s.wait_window("^Roster$", focus=True)
    s.settle()
    return editor


def save(s, editor):
    """Save, and the warning it gives about the sample's slots of resources out of their dates."""
    s.click(editor, *TOOL_SAVE)
    s.wait_message("^There are some resources allocated outside of their valid date range", "^Warning$")
    s.keys("Return")
    s.wait_no_window("^Warning$")


def close(s, editor):
    s.focus(editor)
    s.menu("alt+f", "c")
    s.wait_no_window("^Roster$")
