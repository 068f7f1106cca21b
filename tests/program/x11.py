"""libX11 through ctypes, for the harness's own connections to the session's display, and the event
loop probe: a window of the program is asked for _NET_WM_PING, which its toolkit answers from the
program's event loop once the loop has come to it, so an answer tells that the program has taken every
event queued for it before the ping."""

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

CLIENT_MESSAGE = 33
STRUCTURE_NOTIFY_MASK = 1 << 17
EVENT_SIZE = 192  # sizeof(XEvent)


class ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]


def open_display(name):
    display = xlib.XOpenDisplay(name.encode())
    if not display:
        raise RuntimeError(f"cannot open display {name}")
    return display


class EventLoopProbe:
    """Pings windows of a program on display and waits for the answer, which the toolkit sends to the root
    window (where this connection listens)."""

    def __init__(self, display):
        self._dpy = open_display(display)
        self._root = xlib.XDefaultRootWindow(self._dpy)
        self._protocols = xlib.XInternAtom(self._dpy, b"WM_PROTOCOLS", 0)
        self._ping = xlib.XInternAtom(self._dpy, b"_NET_WM_PING", 0)
        self._stamp = 0x40000000  # far from the stamps of the window manager's own pings
        # Qt sends the answer to the root for StructureNotify and SubstructureRedirect (the window manager's).
        xlib.XSelectInput(self._dpy, self._root, STRUCTURE_NOTIFY_MASK)
        xlib.XSync(self._dpy, 0)

    def ping(self, windows):
        """Sends a ping to each window; returns its stamp, which every answer carries."""
        self._stamp += 1
        for window in windows:
            event = ClientMessage(CLIENT_MESSAGE, 0, 1, None, window, self._protocols, 32)
            event.data[:3] = [self._ping, self._stamp, window]
            buffer = ctypes.create_string_buffer(bytes(event), EVENT_SIZE)
            xlib.XSendEvent(self._dpy, window, 0, 0, buffer)
        xlib.XSync(self._dpy, 0)
        return self._stamp

    def answered(self, stamp, seconds):
        """Waits up to seconds for an answer to the ping of that stamp or a later one; true once one came."""
        end = time.monotonic() + seconds
        event = ctypes.create_string_buffer(EVENT_SIZE)
        fd = xlib.XConnectionNumber(self._dpy)
        while True:
            while xlib.XPending(self._dpy):
                xlib.XNextEvent(self._dpy, event)
                message = ClientMessage.from_buffer_copy(event)
                if (message.type == CLIENT_MESSAGE and message.message_type == self._protocols and
                        message.data[0] == self._ping and message.data[1] >= stamp):
                    return True
            left = end - time.monotonic()
            if left <= 0:
                return False
            select.select([fd], [], [], left)

    def close(self):
        xlib.XCloseDisplay(self._dpy)
