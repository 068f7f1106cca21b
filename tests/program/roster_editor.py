"""The roster editor on the sample's first roster, as the program-level tests open and save it."""

TOOL_SAVE, TOOL_GRID = (33, 29), (84, 29)  # tool buttons of the editor (client points)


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
