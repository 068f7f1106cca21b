"""What the X server knows of windows, for the tests of windows and input: the top-level windows in
stacking order and whether the window manager manages them."""
import re
import subprocess


def x(session, *args):
    """The output of an X client; empty where it failed (a window that went meanwhile)."""
    return subprocess.run(list(args), env=session._env(), capture_output=True, text=True).stdout


def top_levels(session):
    """The root's children from the bottom of the stack to the top: (id, name, x, y, width, height), mapped
    ones only."""
    out = x(session, "xwininfo", "-root", "-children")
    result = []
    for line in out.splitlines():
        match = re.match(r'\s+(0x[0-9a-f]+) (?:"(.*)"|\(has no name\)): \(.*\)\s+(\d+)x(\d+)\+(-?\d+)\+(-?\d+)', line)
        if not match:
            continue
        window = int(match[1], 16)
        if "IsViewable" not in x(session, "xwininfo", "-id", str(window)):
            continue
        result.append((window, match[2] or "", int(match[5]), int(match[6]), int(match[3]), int(match[4])))
    return list(reversed(result))  # xwininfo lists the top of the stack first


def override_redirect(session, window):
    """True for a window the window manager leaves alone (no frame, no task entry, placed by the program)."""
    return "Override Redirect State: yes" in x(session, "xwininfo", "-id", str(window))


def popups(session):
    """The mapped override-redirect windows of the program (pop-ups, tool tips, drop-down lists)."""
    return [w for w in top_levels(session) if w[4] > 8 and w[5] > 8 and override_redirect(session, w[0])]


def properties(session, window):
    """The window's X properties as xprop prints them: {name: value}, a value's continuation lines joined."""
    result, name = {}, None
    for line in x(session, "xprop", "-id", str(window)).splitlines():
        match = re.match(r"([\w]+)(?:\(.*?\))?(?:\s*=\s*|:\s*)(.*)", line)
        if match and not line[0].isspace():
            name = match[1]
            result[name] = match[2].strip()
        elif name:
            result[name] = (result[name] + "\n" + line.strip()).strip()
    return result
