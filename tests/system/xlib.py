"""The few X requests no command-line tool makes, through libX11 (ctypes):
whether another client could take the keyboard, and a window manager asked
to change a window's state as a pager asks it."""

import ctypes
import ctypes.util

from tests.system.sysharness import HarnessError


def xlib():
    """libX11 through ctypes."""
    x = ctypes.cdll.LoadLibrary(ctypes.util.find_library("X11"))
    x.XOpenDisplay.restype = ctypes.c_void_p
    x.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x.XInternAtom.restype = ctypes.c_ulong
    x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x.XDefaultRootWindow.restype = ctypes.c_ulong
    x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x.XFlush.argtypes = [ctypes.c_void_p]
    x.XCloseDisplay.argtypes = [ctypes.c_void_p]
    x.XGrabKeyboard.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_int,
                                ctypes.c_ulong]
    x.XUngrabKeyboard.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    return x


def keyboard_free(env):
    """Whether another client could take the keyboard now (no other client
    holds it): tries to grab it, and lets it go at once."""
    x = xlib()
    dpy = x.XOpenDisplay(env["DISPLAY"].encode())
    if not dpy:
        raise HarnessError("cannot open %s" % env["DISPLAY"])
    try:
        status = x.XGrabKeyboard(dpy, x.XDefaultRootWindow(dpy), 0, 1, 1, 0)  # async, async, now
        if status == 0:
            x.XUngrabKeyboard(dpy, 0)
        x.XFlush(dpy)
        return status == 0
    finally:
        x.XCloseDisplay(dpy)


def ask_state(env, window, add, state):
    """Asks the window manager to add or remove a state of a window, as a
    pager or the window manager's own menu does (_NET_WM_STATE message)."""
    x = xlib()

    class ClientMessage(ctypes.Structure):
        _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                    ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                    ("format", ctypes.c_int), ("l", ctypes.c_long * 5), ("pad", ctypes.c_long * 12)]
    x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                             ctypes.POINTER(ClientMessage)]
    dpy = x.XOpenDisplay(env["DISPLAY"].encode())
    if not dpy:
        raise HarnessError("cannot open %s" % env["DISPLAY"])
    try:
        ev = ClientMessage()
        ev.type = 33  # ClientMessage
        ev.window = window
        ev.message_type = x.XInternAtom(dpy, b"_NET_WM_STATE", 0)
        ev.format = 32
        ev.l[0] = 1 if add else 0
        ev.l[1] = x.XInternAtom(dpy, state.encode(), 0)
        ev.l[3] = 2
        x.XSendEvent(dpy, x.XDefaultRootWindow(dpy), 0, (1 << 19) | (1 << 20), ctypes.byref(ev))
        x.XFlush(dpy)
    finally:
        x.XCloseDisplay(dpy)
