"""The roster editor on the sample's first roster, as the program-level tests open and save it."""

# Tool buttons of the editor (client points).
TOOL_CLOSE, TOOL_SAVE, TOOL_GRID, TOOL_NEW = (10, 29), (33, 29), (84, 29), (257, 29)


def save(s, editor, shot=None):
    """Save, and the warning it gives about the sample's slots of resources out of their dates, kept as the
    screenshot named shot if one is named."""
    s.click(editor, *TOOL_SAVE)
    s.wait_message("^There are some resources allocated outside of their valid date range "
                   r"\(employment or acquisition\)\.$", "^Warning$")
    if shot:
        s.shot(shot)
    s.keys("Return")
    s.wait_no_window("^Warning$")


def close(s, editor):
    s.focus(editor)
    s.menu("alt+f", "c")
    s.wait_no_window("^Roster$")
