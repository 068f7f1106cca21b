"""Drives the real tavrolink as a user does, for the program-level tests.

Each test is a script that ctest starts (tests/program/CMakeLists.txt) with the build folder in
$TAVROLINK_BUILD_DIR; started by hand it takes the build folder as its first argument
(/usr/bin/python3 tests/program/program_new.py build/dev). A test is a function of a Session, which
harness.main runs (and ends the program by File > Exit when the test leaves it running, failing on a
bad exit status):

    import harness
    from harness import check

    def journey(s):
        s.start()                                   # or s.start(path) to open a database at start
        database = s.path("roster.db")
        s.new_database(database)                    # File > New, waits until the window has it open
        s.menu("alt+v", "w")                        # View > Workgroup
        s.keys("Insert")                            # its dialog
        s.wait_window("^Workgroup$", focus=True)
        s.type("Operations")
        s.keys("Return")
        s.wait_no_window("^Workgroup$")
        check(s.rows(database, "BusinessUnit", "Name") == [("Operations",)], "the workgroup is stored")
        s.shot("workgroup-view")
        s.no_new_message()

    harness.main(journey)

The session has its own Xvfb display with openbox as window manager (or none, for what a program must do
itself where no window manager does it: harness.main(journey, window_manager=False)), its own configuration folder
($XDG_CONFIG_HOME and $HOME, with a Documents folder) and a temporary work folder (s.path(...)) for
databases and exports; all of it goes, and every process it started is ended, when the session
ends, on every path (also when the test is killed). Screenshots stay in
<build>/screenshots/program/<test>/ for people to look at; a failure adds "failure.png" there and
prints the windows, the messages and the output of the processes.

Waits poll a condition up to a generous deadline (wait_until, wait_window, wait_no_window,
wait_message, wait_maximized, settle): timing never decides a result. Input goes through xdotool as a
hand gives it: keys and typing to the focused window, clicks and drags (press, moves, release) at points
of a window's client area. Before each key, click or move the harness waits until the window manager
and the program have handled all that came before (sync: each answers a question of x11.Probe), so on
a loaded machine input never arrives in a burst that the program takes before it has acted on the first
of it (a Tab's new focus, a menu that opens); so does every wait for a window before it returns.
pixels() reads a rectangle of a window from Xvfb's frame buffer. The database
is read through the build's driver (query, rows, tables, connect); each call connects anew, so the
program's own connection is never held up. Every message the program shows is appended by the
platform to the file named by $TAVROLINK_MESSAGE_LOG (platform/forms/MessageLog.h): messages() reads
them as (caption, text) pairs, wait_message waits for the next one and checks its text.
"""

import ctypes
import os
import re
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time
import traceback

import x11

DRIVER = "Vemra ASA 6.0"
LOGIN = "UID=tavrolink;PWD=quillnest"
DEADLINE = 60.0  # seconds a wait polls before the test fails; generous for a loaded machine

_build = os.path.realpath(
    os.environ.get("TAVROLINK_BUILD_DIR") or (sys.argv[1] if len(sys.argv) > 1 else "build")
)
SOURCE = os.path.realpath(os.path.join(os.path.dirname(__file__), "..", ".."))


def _preload_sanitizer_runtime():
    """A sanitized driver needs its run-time loaded first: the script starts itself again with it."""
    if os.environ.get("TAVROLINK_HARNESS_CHILD_ENV") is not None:
        return
    driver = os.path.join(_build, "engine", "driver", "libvemra.so")
    out = subprocess.run(["ldd", driver], capture_output=True, text=True).stdout
    # The sanitizer's run-time first, then the C++ library, whose exceptions it intercepts.
    libraries = {line.split()[0]: line.split()[2] for line in out.splitlines() if "=>" in line}
    runtime = next((path for name, path in libraries.items() if name.startswith("libasan")), None)
    saved = repr({key: os.environ.get(key) for key in ("LD_PRELOAD", "ASAN_OPTIONS")})
    env = dict(os.environ, TAVROLINK_HARNESS_CHILD_ENV=saved)
    if runtime:
        env["LD_PRELOAD"] = " ".join([runtime] + [p for n, p in libraries.items() if n.startswith("libstdc++")])
        env["ASAN_OPTIONS"] = "detect_leaks=0"  # Python's own allocations are no concern here
        os.execve(sys.executable, [sys.executable] + sys.argv, env)
    os.environ["TAVROLINK_HARNESS_CHILD_ENV"] = saved


_preload_sanitizer_runtime()
os.environ["ODBCSYSINI"] = os.path.join(_build, "odbc")
os.environ["ODBCINSTINI"] = "odbcinst.ini"
import pyodbc  # noqa: E402  (after the driver list is set)


def _child_environment():
    """The environment of the processes a session starts: the one the script was started with."""
    env = dict(os.environ)
    env.pop("TAVROLINK_HARNESS_CHILD_ENV", None)
    for key, value in eval(os.environ["TAVROLINK_HARNESS_CHILD_ENV"]).items():
        if value is None:
            env.pop(key, None)
        else:
            env[key] = value
    return env


def _die_with_parent():
    # If the test itself is killed (a ctest timeout), what it started goes with it.
    ctypes.CDLL("libc.so.6", use_errno=True).prctl(1, signal.SIGKILL)  # PR_SET_PDEATHSIG
    os.setsid()


class Failure(AssertionError):
    pass


def connection_string(database):
    return f"DRIVER={{{DRIVER}}};DATABASE={database};{LOGIN}"


def connect(database):
    """A connection to the database file through the build's driver, committing each statement."""
    return pyodbc.connect(connection_string(database), autocommit=True)


class Session:
    def __init__(self, name, window_manager=True):
        self.name = name
        self.window_manager = window_manager
        self.build = _build
        self.program = os.path.join(_build, "app", "tavrolink")
        if not os.access(self.program, os.X_OK):
            raise Failure(f"build {self.program} first")
        self.shots = os.path.join(_build, "screenshots", "program", name)
        self.work = None
        self.display = None
        self.app = None
        self._xvfb = None
        self._wm = None
        self._shot_count = 0
        self._converting = []
        self._messages_seen = 0
        self._outputs = []
        self._probe = None
        self._pinged = (None, [])  # the program's process and the windows it answered a ping of

    # --- set-up and clean-up -------------------------------------------------------------

    def __enter__(self):
        try:
            shutil.rmtree(self.shots, ignore_errors=True)
            os.makedirs(self.shots)
            self.work = tempfile.mkdtemp(prefix=f"tavrolink-{self.name}-")
            for folder in ("config", "home/Documents", "runtime"):
                os.makedirs(os.path.join(self.work, folder), mode=0o700)
            self.message_log = os.path.join(self.work, "messages.log")
            self._start_display()
        except BaseException:
            self._clean_up()
            raise
        return self

    def __exit__(self, kind, error, trace):
        if kind is not None and self.display:
            self._report_failure(kind, error, trace)
        self._clean_up()
        return False

    def _popen(self, args, log_name, report=True, **kwargs):
        """Starts a process of the session, its output in the work folder's log_name (printed on a failure if report)."""
        log = open(os.path.join(self.work, log_name), "ab")
        if report and log.name not in self._outputs:
            self._outputs.append(log.name)
        env = kwargs.pop("env", self._env())
        return subprocess.Popen(
            args, stdout=log, stderr=subprocess.STDOUT, env=env, preexec_fn=_die_with_parent, **kwargs
        )

    def _env(self):
        env = _child_environment()
        env.update(
            DISPLAY=self.display or "",
            HOME=os.path.join(self.work, "home"),
            XDG_CONFIG_HOME=os.path.join(self.work, "config"),
            XDG_RUNTIME_DIR=os.path.join(self.work, "runtime"),
            LC_ALL="C.UTF-8",
            ODBCSYSINI=os.environ["ODBCSYSINI"],
            ODBCINSTINI=os.environ["ODBCINSTINI"],
            TAVROLINK_MESSAGE_LOG=self.message_log,
            LSAN_OPTIONS=f"suppressions={SOURCE}/tests/lsan.supp",
        )
        return env

    def _start_display(self):
        # Xvfb picks a free display itself and writes its number to the pipe: parallel tests never meet.
        read, write = os.pipe()
        self._xvfb = self._popen(
            ["Xvfb", "-displayfd", str(write), "-screen", "0", "1280x900x24", "-fbdir", self.work, "-nolisten", "tcp"],
            "xvfb.txt",
            pass_fds=(write,),
        )
        os.close(write)
        number = b""
        with os.fdopen(read, "rb") as pipe:
            while not number.endswith(b"\n"):
                chunk = pipe.read(1)
                if not chunk:
                    raise Failure("Xvfb did not start: " + self._tail("xvfb.txt"))
                number += chunk
        self.display = ":" + number.decode().strip()
        self._probe = x11.Probe(self.display)
        if not self.window_manager:
            return
        ready = os.path.join(self.work, "openbox-ready")
        self._wm = self._popen(["openbox", "--startup", f"touch {ready}"], "openbox.txt")
        self.wait_until(lambda: os.path.exists(ready), "openbox runs")

    def _stop(self, process, grace=10.0):
        if process is None or process.poll() is not None:
            return
        try:
            os.killpg(process.pid, signal.SIGTERM)
            process.wait(grace)
        except (ProcessLookupError, subprocess.TimeoutExpired):
            pass
        if process.poll() is None:
            try:
                os.killpg(process.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            process.wait()

    def _clean_up(self):
        for process in self._converting:
            try:
                process.wait(DEADLINE)
            except subprocess.TimeoutExpired:
                self._stop(process)
        for process in (self.app, self._wm):
            self._stop(process)
        if self._probe:
            self._probe.close()
            self._probe = None
        self._stop(self._xvfb)
        self.app = self._wm = self._xvfb = None
        if self.work:
            shutil.rmtree(self.work, ignore_errors=True)
            self.work = None

    def _tail(self, log_name, lines=40):
        try:
            with open(os.path.join(self.work, log_name), errors="replace") as f:
                return "".join(f.readlines()[-lines:])
        except OSError:
            return ""

    def _report_failure(self, kind, error, trace):
        try:
            self._capture(os.path.join(self.shots, "failure.png"))
            print(f"screenshot: {self.shots}/failure.png")
        except Exception:
            pass
        print("windows shown:", self.window_titles())
        print("messages shown:", self.messages())
        for log in self._outputs:
            print(f"--- {os.path.basename(log)}")
            print(self._tail(log))

    # --- the program ---------------------------------------------------------------------

    def path(self, *parts):
        """A path in the session's work folder."""
        return os.path.join(self.work, *parts)

    @property
    def documents(self):
        return os.path.join(self.work, "home", "Documents")

    def start(self, database=None, args=(), window="^TavrolinkLite"):
        """Starts tavrolink (with a database file as its argument) and waits for the window of that title
        (none: does not wait), which it focuses and returns."""
        if self.app is not None and self.app.poll() is None:
            raise Failure("the program runs already")
        command = [self.program] + ([database] if database else []) + list(args)
        self.app = self._popen(command, "tavrolink.txt", cwd=self.work)
        return self.wait_window(window, focus=True) if window else None

    def quit(self, keys=("alt+f", "x")):
        """Ends the program as a user does (File > Exit) and waits for it; fails on a bad exit status."""
        self.focus(self.wait_window("^TavrolinkLite"))
        self.menu(*keys)
        self.wait_until(lambda: self.app.poll() is not None, "the program ends")
        status = self.app.returncode
        self.app = None
        if status != 0:
            raise Failure(f"the program ended with status {status}:\n" + self._tail("tavrolink.txt"))

    def tool(self, *args):
        """Runs a program of the system (pdftotext, ssconvert) as the session's processes run, without the
        sanitizer's run-time the harness itself may carry; returns what it printed, failing on an error."""
        result = subprocess.run(args, env=self._env(), capture_output=True, text=True, timeout=DEADLINE)
        if result.returncode != 0:
            raise Failure(f"{' '.join(args)}: {result.stderr.strip()}")
        return result.stdout

    def running(self):
        return self.app is not None and self.app.poll() is None

    # --- waiting -------------------------------------------------------------------------

    def wait_until(self, condition, what, deadline=DEADLINE):
        """Polls condition until it gives a true value, which it returns; fails naming what after the deadline."""
        end = time.monotonic() + deadline
        while True:
            value = condition()
            if value:
                return value
            if self.app is not None and self.app.poll() is not None:
                raise Failure(f"the program ended ({self.app.returncode}) while waiting until {what}")
            if time.monotonic() > end:
                raise Failure(f"waited in vain until {what}")
            time.sleep(0.05)

    def sync(self):
        """Waits until the window manager and then the program have handled every event sent to them so far:
        the window manager answers a question (it has passed a click it holds on to the program, and given
        the keyboard to another window where one closed); the program's event loop answers a ping of one of
        its windows, then a second one, which the loop comes to only once it has dispatched the messages of
        the first turn. Without a program, or a window of it, there is nothing to wait for."""
        if self.running() and self._wm is not None:
            asked = self._probe.ask_window_manager()
            self.wait_until(lambda: self._probe.window_manager_answered(asked, 0.5), "the window manager answers")
        for turn in ("first", "second"):
            asked = []  # the stamps of this turn's pings

            def answered():
                if not self.running():
                    return True
                if asked and self._probe.answered(asked[0], 0.5):
                    return True
                # Asked anew, of the windows shown now: those asked before may have gone.
                pid, windows = self._pinged
                if asked or pid != self.app.pid or not windows:
                    windows = sorted(map(int, self._shown()))
                    self._pinged = (self.app.pid, windows)
                if not windows:
                    return True
                asked.append(self._probe.ping(windows))
                return self._probe.answered(asked[0], 0.5)

            self.wait_until(answered, f"the program answers a ping ({turn} turn)")

    # --- windows -------------------------------------------------------------------------

    def _xdotool(self, *args, check=True):
        result = subprocess.run(
            ["xdotool", *map(str, args)], env=self._env(), capture_output=True, text=True, timeout=DEADLINE
        )
        if check and result.returncode != 0:
            raise Failure(f"xdotool {' '.join(map(str, args))}: {result.stderr.strip()}")
        return result.stdout

    def windows(self, title):
        """The visible windows whose title matches the regular expression title, oldest first."""
        out = self._xdotool("search", "--onlyvisible", "--name", title, check=False)
        return [int(w) for w in out.split()]

    def title(self, window):
        return self._xdotool("getwindowname", window, check=False).rstrip("\n")

    def window_titles(self):
        return [self.title(w) for w in self.windows(".")] if self.display else []

    def wait_window(self, title, focus=False, other_than=()):
        """Waits until a window of that title shows (the newest, other than the given ones) and the program
        has handled its showing; focuses it if asked."""
        window = self.wait_until(
            lambda: next((w for w in reversed(self.windows(title)) if w not in other_than), None),
            f'a window "{title}" shows',
        )
        if focus:
            self.focus(window)
        else:
            self.sync()
        return window

    def wait_no_window(self, title):
        self.wait_until(lambda: not self.windows(title), f'no window "{title}" shows')
        self.sync()

    def maximized(self, window):
        """True when the window manager shows the window maximised and it fills the screen's width."""
        state = subprocess.run(["xprop", "-id", str(window), "_NET_WM_STATE"], env=self._env(), capture_output=True,
                               text=True, timeout=DEADLINE).stdout
        return ("_NET_WM_STATE_MAXIMIZED_VERT" in state and "_NET_WM_STATE_MAXIMIZED_HORZ" in state
                and self.frame(window)[2] == self.screen_size()[0])

    def wait_maximized(self, window, what="the window"):
        """Waits until the window is shown maximised, placed and sized by the window manager, and the
        program has laid it out for that size."""
        self.wait_until(lambda: self.maximized(window), f"{what} shows maximised")
        self.sync()

    def focus(self, window):
        """Activates the window through the window manager and waits until it has the keyboard."""

        def active():
            # Without a window manager the window takes the keyboard directly.
            self._xdotool("windowactivate" if self.window_manager else "windowfocus", window, check=False)
            query = "getactivewindow" if self.window_manager else "getwindowfocus"
            return self._xdotool(query, check=False).strip() == str(window)

        self.wait_until(active, f'window "{self.title(window)}" is active')
        self.sync()
        return window

    def geometry(self, window):
        """(x, y, width, height) of the window's client area on the screen."""
        out = subprocess.run(["xwininfo", "-id", str(window)], env=self._env(), capture_output=True, text=True,
                             timeout=DEADLINE).stdout
        value = lambda label: int(re.search(label + r":\s+(-?\d+)", out)[1])
        return value("Absolute upper-left X"), value("Absolute upper-left Y"), value("Width"), value("Height")

    def frame(self, window):
        """(x, y, width, height) of the window with the window manager's frame around it."""
        x, y, width, height = self.geometry(window)
        out = subprocess.run(["xprop", "-id", str(window), "_NET_FRAME_EXTENTS"], env=self._env(),
                             capture_output=True, text=True, timeout=DEADLINE).stdout
        found = re.search(r"=\s*(\d+),\s*(\d+),\s*(\d+),\s*(\d+)", out)
        left, right, top, bottom = map(int, found.groups()) if found else (0, 0, 0, 0)
        return x - left, y - top, width + left + right, height + top + bottom

    def screen_size(self):
        """(width, height) of the screen."""
        width, height = self._xdotool("getdisplaygeometry").split()
        return int(width), int(height)

    def resize(self, window, width, height):
        """Asks the window manager to size the window's client area, as a user dragging its border."""
        self._xdotool("windowsize", window, width, height)

    def minimize(self, window):
        """Asks the window manager to minimize the window, as a user pressing its minimize button."""
        self._xdotool("windowminimize", window)

    def restore(self, window):
        """Asks the window manager to bring a minimized window back, as a user picking it in the task bar
        (the window it lets take the keyboard may be another one, a modal window of it)."""
        self._xdotool("windowactivate", window, check=False)

    MAXIMIZE_BUTTON = 26  # the title bar's maximise (and restore) button, from the frame's right edge

    def click_frame_button(self, window, from_right):
        """Clicks a button of the window manager's title bar, given by its distance from the frame's right edge."""
        x, y, width, _ = self.frame(window)
        self.sync()
        self._xdotool("mousemove", x + width - from_right, y + 9)
        self.sync()
        self._xdotool("click", 1)

    def move(self, window, x, y):
        """Asks the window manager to move the window, as a user dragging its title bar."""
        self._xdotool("windowmove", window, x, y)

    # --- input ---------------------------------------------------------------------------

    def keys(self, *keys):
        """Presses the keys (xdotool names: "ctrl+s", "Return", "alt+f") one after the other, each once the
        program has handled the one before."""
        for key in keys:
            self.sync()
            self._xdotool("key", "--clearmodifiers", key)

    def _shown(self):
        """The program's visible windows, pop-up menus among them."""
        return set(self._xdotool("search", "--onlyvisible", "--pid", self.app.pid, check=False).split())

    def menu(self, *keys, stay=False):
        """Goes through a menu by keys ("alt+f", "b", "r"): after each key but the last (and the last too
        if the menu is to stay open) it waits until the menu that key opens shows, as keys sent sooner
        would reach the window under it."""
        for index, key in enumerate(keys):
            shown = self._shown()
            self.keys(key)
            if stay or index < len(keys) - 1:
                self.wait_until(lambda: self._shown() - shown, f'the menu of "{key}" shows')

    def popup(self, window, x, y, *keys):
        """Opens the pop-up menu at a point of the window by a right click, then goes on as menu() does."""
        shown = self._shown()
        self.click(window, x, y, button=3)
        self.wait_until(lambda: self._shown() - shown, "the pop-up menu shows")
        self.menu(*keys)

    def menu_at(self, window, x, y, *keys, button=1):
        """Opens a menu by a click at a point (a menu bar's caption; button 3 a pop-up menu), waits until it
        shows, then presses the keys (Down, Return)."""
        shown = self._shown()
        self.click(window, x, y, button=button)
        self.wait_until(lambda: self._shown() - shown, "the menu shows")
        self.keys(*keys)

    def type(self, text):
        """Types the text into the focused window, once the program has handled what came before."""
        self.sync()
        self._xdotool("type", "--delay", "15", text)

    def _move(self, window, x, y):
        self.sync()
        self._xdotool("mousemove", "--window", window, x, y)

    def click(self, window, x, y, button=1, repeat=1):
        """Clicks at a point of the window's client area (repeated within the double-click time)."""
        self._move(window, x, y)
        self.sync()
        self._xdotool("click", "--repeat", repeat, "--delay", 80, button)

    def double_click(self, window, x, y):
        self.click(window, x, y, repeat=2)

    def press(self, window, x, y, button=1):
        """Moves to a point of the window's client area and holds the button down there."""
        self._move(window, x, y)
        self.sync()
        self._xdotool("mousedown", button)

    def release(self, button=1):
        """Lets the held button go where the pointer is."""
        self.sync()
        self._xdotool("mouseup", button)

    def drag(self, window, start, end, steps=12, end_window=None, hold=False):
        """Presses at start, moves in steps to end and releases there, as a hand drags (client coordinates);
        with end_window the end is a point of that window, reached once the hand has left the first one. Each
        move waits until the program has handled the one before, as a hand is slow beside a program. With
        hold the button stays down at the end (release() lets it go)."""
        (x0, y0), (x1, y1) = start, end
        self.press(window, x0, y0)
        if end_window is not None:
            # Out of the press's window in two small steps first, then across to the other window.
            for dx in (6, 20):
                self._move(window, x0 + dx, y0)
            window, (x0, y0) = end_window, (x1 - 10, y1)
        for step in range(1, steps + 1):
            self._move(window, x0 + (x1 - x0) * step // steps, y0 + (y1 - y0) * step // steps)
        if not hold:
            self.release()

    # --- screenshots ---------------------------------------------------------------------

    def _screen(self):
        """The screen as Xvfb keeps it in its frame-buffer file (xwd format): read at once, for comparing."""
        with open(os.path.join(self.work, "Xvfb_screen0"), "rb") as f:
            return f.read()

    def _capture(self, path, dump=None):
        """Writes the screen to path as PNG; the conversion runs on while the test goes on."""
        self._shot_count += 1
        raw = os.path.join(self.work, f"shot{self._shot_count}.xwd")
        with open(raw, "wb") as f:
            f.write(dump or self._screen())
        self._converting.append(self._popen(["convert", f"xwd:{raw}", path], "convert.txt", report=False))

    def pixels(self, window, x, y, width, height, pointer_away=True):
        """The pixels of a rectangle of the window's client area, as the screen shows it once drawn: rows of
        bytes, for comparing. The pointer goes to the screen's corner first, out of the picture, unless
        pointer_away is false (a drag's picture, which follows the pointer)."""
        if pointer_away:
            self._xdotool("mousemove", 1279, 899)
        dump = self.settle()
        # The frame buffer is an xwd file: a header of big-endian words, a colour map, the rows of pixels.
        header_size = struct.unpack(">I", dump[:4])[0]
        bits_per_pixel, bytes_per_line = struct.unpack(">2I", dump[44:52])
        colours = struct.unpack(">I", dump[76:80])[0]
        start = header_size + 12 * colours
        left, top, _, _ = self.geometry(window)
        step = bits_per_pixel // 8
        return [dump[start + (top + row) * bytes_per_line + (left + x) * step:][: width * step]
                for row in range(y, y + height)]

    def settle(self):
        """Waits until the program has handled what it was sent and drawn what it shows: the screen after one
        sync stays the same after the next, a moment later; returns it."""
        previous = [None]

        def still():
            self.sync()
            dump = self._screen()
            same = dump == previous[0]
            previous[0] = dump
            if not same:
                time.sleep(0.2)
            return dump if same else None

        return self.wait_until(still, "the screen stops changing")

    def shot(self, name):
        """Saves the screen as <build>/screenshots/program/<test>/NN-name.png, once drawn."""
        dump = self.settle()
        path = os.path.join(self.shots, f"{self._shot_count + 1:02d}-{name}.png")
        self._capture(path, dump)
        return path

    # --- messages ------------------------------------------------------------------------

    def messages(self):
        """Every message the program has shown so far, as (caption, text) pairs."""
        if not self.work or not os.path.exists(self.message_log):
            return []
        result = []
        with open(self.message_log, encoding="utf-8", errors="replace") as f:
            for line in f:
                caption, _, text = line.rstrip("\n").partition("\t")
                text = re.sub(r"\\(.)", lambda m: {"n": "\n", "t": "\t"}.get(m[1], m[1]), text)
                result.append((caption, text))
        return result

    def wait_message(self, text=".", caption=None):
        """Waits for the next message not yet waited for; checks that its text (and caption) match the
        regular expressions; waits until its window (titled with the caption) shows, and focuses it, as the
        program logs a message before it shows it. Returns (caption, text)."""
        self.wait_until(lambda: len(self.messages()) > self._messages_seen, f'a message "{text}" shows')
        caption_shown, text_shown = self.messages()[self._messages_seen]
        self._messages_seen += 1
        if not re.search(text, text_shown) or (caption and not re.search(caption, caption_shown)):
            raise Failure(f'expected a message "{caption}: {text}", the program showed "{caption_shown}: {text_shown}"')
        if caption_shown:
            self.wait_window("^" + re.escape(caption_shown) + "$", focus=True)
        return caption_shown, text_shown

    def no_new_message(self):
        """Fails if a message showed since the last one waited for."""
        extra = self.messages()[self._messages_seen :]
        if extra:
            raise Failure(f"unexpected messages: {extra}")

    # --- the database --------------------------------------------------------------------

    def new_database(self, database):
        """File > New: names the file in the save dialog and waits until the main window has it open."""
        self.focus(self.wait_window("^TavrolinkLite"))
        self.menu("alt+f", "n")
        self.wait_window("^New Database", focus=True)
        self.type(database)
        self.keys("Return")
        self.wait_window(r"^TavrolinkLite \[" + re.escape(database) + r"\]$")
        self.wait_until(lambda: self.tables(database), "the new database can be read")

    def query(self, database, sql, *params):
        """Runs one statement on the database file through the build's driver; returns its rows (or None)."""
        with connect(database) as db:
            cursor = db.execute(sql, *params)
            return [tuple(row) for row in cursor.fetchall()] if cursor.description else None

    def rows(self, database, table, columns="*", where=""):
        sql = f"SELECT {columns} FROM {table}" + (f" WHERE {where}" if where else "") + " ORDER BY 1"
        return self.query(database, sql)

    def tables(self, database):
        """The names of the database's tables, or an empty list while it cannot be read."""
        if not os.path.exists(database):
            return []
        try:
            with connect(database) as db:
                return sorted(row.table_name for row in db.cursor().tables(tableType="TABLE"))
        except pyodbc.Error:
            return []


def check(condition, what):
    """Fails the test with what when condition is false."""
    if not condition:
        raise Failure(what)


def main(journey, window_manager=True):
    """Runs journey(session) in a session named after the script (with openbox, or without a window
    manager); prints the failure and exits 1 on one."""
    name = os.path.splitext(os.path.basename(sys.argv[0]))[0]
    # Ended from outside (a ctest timeout), the session still cleans up.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))
    try:
        with Session(name, window_manager) as session:
            journey(session)
            if session.running():
                session.quit()
    except Exception:
        traceback.print_exc()
        sys.exit(1)
    print(f"{name}: passed; screenshots in {os.path.join(_build, 'screenshots', 'program', name)}")
