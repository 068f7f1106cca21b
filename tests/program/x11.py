"""libX11 through ctypes, for the harness's own connections to the session's display, and the probe that
tells when the program and the window manager have taken every event queued for them so far. A window
of the program is asked for _NET_WM_PING, which its toolkit answers from the program's event loop once
the loop has come to it. The window manager is asked for the frame extents of a window of the probe's
own, which it answers by setting them, in turn with the events before (a click it holds until it has
focused and raised the window clicked, a window to focus once another one closed)."""

import ctypes
import ctypes.util
import select
import time

xlib = ctypes.CDLL(ctypes.util.find_library("X11"))
xlib.XOpenDisplay.restype = ctypes.c_void_p
xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
xlib.XDefaultRootWindow.restype = ctypes.c_ulong
xlib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
xlib.XCreateSimpleWindow.restype = ctypes.c_ulong
xlib.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong] + [ctypes.c_int] * 2 + [ctypes.c_uint] * 2 + [
    ctypes.c_uint, ctypes.c_ulong, ctypes.c_ulong]
xlib.XInternAtom.restype = ctypes.c_ulong
xlib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
xlib.XSetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_ulong]
xlib.XGetSelectionOwner.restype = ctypes.c_ulong
xlib.XGetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
xlib.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
xlib.XPending.argtypes = [ctypes.c_void_p]
xlib.XChangeProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_int,
                                 ctypes.c_int, ctypes.c_void_p, ctypes.c_int]
xlib.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
xlib.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
xlib.XFlush.argtypes = [ctypes.c_void_p]
xlib.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]
xlib.XConnectionNumber.argtypes = [ctypes.c_void_p]

# A window that goes while it is asked about is no error of the test's: the default handler would end it.
_ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)(lambda display, error: 0)
xlib.XSetErrorHandler(_ERROR_HANDLER)

PROPERTY_NOTIFY = 28
CLIENT_MESSAGE = 33
STRUCTURE_NOTIFY_MASK = 1 << 17
SUBSTRUCTURE_NOTIFY_MASK = 1 << 19
SUBSTRUCTURE_REDIRECT_MASK = 1 << 20
PROPERTY_CHANGE_MASK = 1 << 22
EVENT_SIZE = 192  # sizeof(XEvent)


class ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]


class PropertyNotify(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("atom", ctypes.c_ulong),
                ("time", ctypes.c_ulong), ("state", ctypes.c_int)]


def open_display(name):
    display = xlib.XOpenDisplay(name.encode())
    if not display:
        raise RuntimeError(f"cannot open display {name}")
    return display


class Probe:
    """Asks windows of a program on display for pings, and the window manager for frame extents; counts the
    answers: the toolkit sends a ping back to the root window (where this connection listens), the window
    manager sets the extents on the probe's window."""

    def __init__(self, display):
        self._dpy = open_display(display)
        self._root = xlib.XDefaultRootWindow(self._dpy)
        atom = lambda name: xlib.XInternAtom(self._dpy, name, 0)
        self._protocols, self._ping = atom(b"WM_PROTOCOLS"), atom(b"_NET_WM_PING")
        self._request_extents, self._extents = atom(b"_NET_REQUEST_FRAME_EXTENTS"), atom(b"_NET_FRAME_EXTENTS")
        self._stamp = 0x40000000  # far from the stamps of the window manager's own pings
        self._answered_stamp = 0
        self._window = xlib.XCreateSimpleWindow(self._dpy, self._root, 0, 0, 1, 1, 0, 0, 0)
        self._extents_asked = self._extents_answered = 0
        # Qt sends the answer to the root for StructureNotify and SubstructureRedirect (the window manager's).
        xlib.XSelectInput(self._dpy, self._root, STRUCTURE_NOTIFY_MASK)
        xlib.XSelectInput(self._dpy, self._window, PROPERTY_CHANGE_MASK)
        xlib.XSync(self._dpy, 0)

    def _send(self, destination, window, message_type, data, mask):
        event = ClientMessage(CLIENT_MESSAGE, 0, 1, None, window, message_type, 32)
        event.data[: len(data)] = data
        xlib.XSendEvent(self._dpy, destination, 0, mask, ctypes.create_string_buffer(bytes(event), EVENT_SIZE))

    def ping(self, windows):
        """Sends a ping to each window; returns its stamp, which every answer carries."""
        self._stamp += 1
        for window in windows:
            self._send(window, window, self._protocols, [self._ping, self._stamp, window], 0)
        xlib.XSync(self._dpy, 0)
        return self._stamp

    def ask_window_manager(self):
        """Asks the window manager for the frame extents of the probe's window; returns the number to wait for."""
        self._send(self._root, self._window, self._request_extents, [],
                   SUBSTRUCTURE_NOTIFY_MASK | SUBSTRUCTURE_REDIRECT_MASK)
        xlib.XSync(self._dpy, 0)
        self._extents_asked += 1
        return self._extents_asked

    def answered(self, stamp, seconds):
        """Waits up to seconds for an answer to the ping of that stamp or a later one; true once one came."""
        return self._read(lambda: self._answered_stamp >= stamp, seconds)

    def window_manager_answered(self, asked, seconds):
        """Waits up to seconds until the window manager has answered the question of that number."""
        return self._read(lambda: self._extents_answered >= asked, seconds)

    def _read(self, done, seconds):
        end = time.monotonic() + seconds
        event = ctypes.create_string_buffer(EVENT_SIZE)
        fd = xlib.XConnectionNumber(self._dpy)
        while not done():
            while xlib.XPending(self._dpy) and not done():
                xlib.XNextEvent(self._dpy, event)
                message = ClientMessage.from_buffer_copy(event)
                if (message.type == CLIENT_MESSAGE and message.message_type == self._protocols and
                        message.data[0] == self._ping):
                    self._answered_stamp = max(self._answered_stamp, message.data[1])
                change = PropertyNotify.from_buffer_copy(event)
                if change.type == PROPERTY_NOTIFY and change.window == self._window and change.atom == self._extents:
                    self._extents_answered += 1
            left = end - time.monotonic()
            if done() or left <= 0:
                break
            select.select([fd], [], [], left)
        return done()

    def close(self):
        xlib.XCloseDisplay(self._dpy)
