"""Another program that owns the X clipboard, as a text editor does after a copy: it answers every
request for the text (as UTF8_STRING or STRING) and for its TARGETS, from a thread of its own."""

import ctypes
import threading

from x11 import open_display, xlib as _x

SELECTION_REQUEST = 30
SELECTION_NOTIFY = 31


class _SelectionRequest(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("owner", ctypes.c_ulong), ("requestor", ctypes.c_ulong),
                ("selection", ctypes.c_ulong), ("target", ctypes.c_ulong), ("property", ctypes.c_ulong),
                ("time", ctypes.c_ulong)]


class _SelectionNotify(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("requestor", ctypes.c_ulong), ("selection", ctypes.c_ulong),
                ("target", ctypes.c_ulong), ("property", ctypes.c_ulong), ("time", ctypes.c_ulong)]


class ClipboardOwner:
    """Owns the CLIPBOARD selection of display with text until stopped; counts the requests."""

    def __init__(self, display, text):
        self.requests = 0
        self._text = text.encode()
        self._stop = False
        self._dpy = open_display(display)
        atom = lambda name: _x.XInternAtom(self._dpy, name.encode(), 0)
        self._clipboard, self._targets = atom("CLIPBOARD"), atom("TARGETS")
        self._utf8, self._string, self._atom = atom("UTF8_STRING"), atom("STRING"), atom("ATOM")
        self._window = _x.XCreateSimpleWindow(self._dpy, _x.XDefaultRootWindow(self._dpy), 0, 0, 1, 1, 0, 0, 0)
        _x.XSetSelectionOwner(self._dpy, self._clipboard, self._window, 0)
        _x.XFlush(self._dpy)
        if _x.XGetSelectionOwner(self._dpy, self._clipboard) != self._window:
            raise RuntimeError("could not take the clipboard")
        self._thread = threading.Thread(target=self._serve, daemon=True)
        self._thread.start()

    def _serve(self):
        import select
        event = ctypes.create_string_buffer(192)
        fd = _x.XConnectionNumber(self._dpy)
        while not self._stop:
            if not _x.XPending(self._dpy):
                select.select([fd], [], [], 0.2)
                continue
            _x.XNextEvent(self._dpy, event)
            if ctypes.c_int.from_buffer(event).value != SELECTION_REQUEST:
                continue
            request = _SelectionRequest.from_buffer_copy(event)
            self.requests += 1
            reply = _SelectionNotify(SELECTION_NOTIFY, 0, 1, self._dpy, request.requestor, request.selection,
                                     request.target, request.property, request.time)
            if request.target == self._targets:
                atoms = (ctypes.c_ulong * 3)(self._targets, self._utf8, self._string)
                _x.XChangeProperty(self._dpy, request.requestor, request.property, self._atom, 32, 0, atoms, 3)
            elif request.target in (self._utf8, self._string):
                data = ctypes.create_string_buffer(self._text, len(self._text))
                _x.XChangeProperty(self._dpy, request.requestor, request.property, request.target, 8, 0, data,
                                   len(self._text))
            else:
                reply.property = 0  # refused
            _x.XSendEvent(self._dpy, request.requestor, 0, 0, ctypes.byref(reply))
            _x.XFlush(self._dpy)

    def stop(self):
        self._stop = True
        self._thread.join()
        _x.XCloseDisplay(self._dpy)
