#!/usr/bin/env python3
"""The placement test on real desktops: under Xfce's window manager with its
panel and dock, under openbox, on the Wayland compositor weston, under GNOME
Shell and mutter (X11 and Wayland with Xwayland), KDE's KWin (X11 and
Wayland), on two monitors, with no window manager at all, and as the kiosk
session in cage. Each row starts its desktop, the built program on it, and
stops both after.

On each desktop the student must not get the desktop over the test: the title
screen covers everything from its first paint, the warm-up's message box opens
inside the test, the window manager's keys and window menu leave the test
covering the screen (or it takes the screen back within a second), Enter
presses a focused button, and a short run ends normally.

    python3 -m tests.system.desktop_test --list
    python3 -m tests.system.desktop_test --row NAME --program BUILD/englisch-einstufung --data BUILD/data
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

from tests.system import desktops as D
from tests.system import screens as S
from tests.system import student as T
from tests.system import sysharness as h
from tests.system.sysharness import HarnessError, log, wait_until
from tests.system.xlib import ask_state, keyboard_free

# What the window managers offer a user to get a window out of the way. Each
# step is ("key", KEYS) or ("menu", KEYS, ITEM): the window menu opened with
# KEYS and its item ITEM clicked with the mouse (an item that is greyed out
# leaves the menu open; Escape closes it).
XFCE_WAYS_OUT = [
    ("key", "alt+F11"),           # full screen on and off
    ("key", "alt+F9"),            # minimise
    ("key", "ctrl+alt+d"),        # show the desktop
    ("menu", "alt+space", "Minimize"),
    ("menu", "alt+space", "Fullscreen"),  # "Leave Fullscreen"
    ("key", "ctrl+alt+End"),      # move the window to the next workspace
    ("key", "ctrl+alt+Right"),    # go to the next workspace
    ("key", "alt+F7"),            # move with the keyboard
    ("key", "alt+F8"),            # resize with the keyboard
    ("key", "alt+F4"),            # close
    ("key", "alt+Tab"),
]
OPENBOX_WAYS_OUT = [
    ("key", "super+d"),           # show the desktop
    ("menu", "alt+space", "Iconify"),
    ("menu", "alt+space", "Restore"),
    ("menu", "alt+space", "Move"),
    ("key", "shift+alt+Right"),   # send the window to the next desktop
    ("key", "ctrl+alt+Right"),    # go to the next desktop
    ("key", "alt+Escape"),        # lower the window
    ("key", "alt+F4"),            # close
    ("key", "alt+Tab"),
]
# (weston's maximise key, super+shift+m, is left out: weston 10 answers the
# window's return to full screen from maximised with states it then does not
# show, and the test can stay maximised below weston's panel; docs/SCHOOLS.md.)
WESTON_WAYS_OUT = [
    ("key", "super+shift+f"),     # full screen on and off
    ("key", "super+Tab"),         # switch windows
]

# A short run: five points on Form4 are one below Form5's gate, so the run goes
# from Form5 to the result screen and ends without printing.
SHORT_RUN = {"gates": {"Form5": 5}}

# The desktops' own keys that the test holds (an X11 keyboard grab), so that
# nothing of the desktop comes over it or takes it away.
GNOME_KEYS = ["super", "super+a", "alt+F2", "Print"]   # overview, app grid, run dialog, screenshot tool
MUTTER_WAYLAND_KEYS = ["super+h", "ctrl+alt+Right", "super+Next"]  # minimise, next workspace, move there
KWIN_KEYS = ["super+Next", "alt+Tab"]                  # minimise, switch windows

ROWS = [
    dict(name="desktop_xfce_panel_and_dock", desktop="xfce", ways_out=XFCE_WAYS_OUT, timeout=180),
    # Debian's Xfce composites (its Alt+wheel zooms the whole screen).
    dict(name="desktop_xfce_compositor", desktop="xfce-compositor", timeout=180),
    # The program started without a platform chosen in a session that names a
    # Wayland display beside its X one (not there at all): it runs on X11.
    dict(name="desktop_openbox_falls_back_to_x11", desktop="openbox", ways_out=OPENBOX_WAYS_OUT,
         env={"QT_QPA_PLATFORM": "", "WAYLAND_DISPLAY": "/nonexistent/wayland-0"}, timeout=180),
    dict(name="desktop_weston_headless_full_screen", desktop="weston-headless", timeout=90),
    dict(name="desktop_weston_short_run", desktop="weston-x11", ways_out=WESTON_WAYS_OUT, timeout=180),
    dict(name="desktop_gnome_shell_x11", desktop="gnome-shell", timeout=120),
    # With a screen reader the desktop keeps its keys; the test still leaves
    # the overview no time over it.
    dict(name="desktop_gnome_shell_x11_screen_reader", desktop="gnome-shell", screen_reader=True, timeout=120),
    dict(name="desktop_mutter_wayland_xwayland", desktop="mutter-wayland", timeout=120),
    # GNOME on Wayland as Debian installs it, without the package's settings:
    # the shell gets the keys, and the test closes its overview.
    dict(name="desktop_gnome_shell_wayland_without_override", desktop="gnome-shell-wayland", timeout=150),
    # GNOME on Wayland with the package's settings, as a school installs it.
    dict(name="desktop_gnome_shell_wayland", desktop="gnome-shell-wayland", override=True, timeout=150),
    dict(name="desktop_kwin_x11", desktop="kwin-x11", timeout=120),
    dict(name="desktop_kwin_wayland", desktop="kwin-wayland", timeout=180),
    dict(name="desktop_two_monitors", desktop="mutter-wayland-2", timeout=120),
    dict(name="desktop_no_window_manager", desktop="none", timeout=90),
    dict(name="desktop_monitors_come_and_go", desktop="monitors", timeout=90),
    dict(name="desktop_screen_reader_keeps_its_keys", desktop="screen-reader", timeout=90),
    dict(name="desktop_kiosk_session_cage", desktop="cage", timeout=150),
    dict(name="desktop_kiosk_session_cage_two_outputs", desktop="cage-2", timeout=150),
]

# Where the applications menu of Xfce's top panel lies (hidden by the test).
APPLICATIONS_MENU = (40, 12)


class WestonInput:
    """The display of weston's X11 backend: its window covers the private X
    server, which takes screenshots and the mouse. weston reads the pointer's
    motion relative to where it was, so each move starts from the corner; and
    it draws the pointer into its output, so after each click the pointer is
    parked in the bottom-left corner, where no screen has anything to see."""

    def __init__(self, weston):
        self.x = weston.x
        self.width, self.height = weston.width, weston.height
        self.env = weston.env
        self._last = None

    def shot(self):
        return self.x.shot()

    def click(self, x, y):
        if self._last and abs(self._last[0] - x) <= 8 and abs(self._last[1] - y) <= 8:
            gap = time.monotonic() - self._last[2]
            if gap < 0.7:
                time.sleep(0.7 - gap)
        h._run(["xdotool", "mousemove", "0", "0", "sleep", "0.05", "mousemove", str(x), str(y),
                "sleep", "0.05", "click", "1"], env=self.x.env)
        self._last = (x, y, time.monotonic())
        self.park_mouse()

    def type_text(self, text):
        self.x.type_text(text)

    def park_mouse(self):
        h._run(["xdotool", "mousemove", "0", "0", "sleep", "0.05", "mousemove", "3", str(self.height - 3)],
               env=self.x.env)

    def key(self, *keys):
        h._run(["xdotool", "key"] + list(keys), env=self.x.env)


class LoggedProgram(h.Program):
    """The program with its output in a file, to be read while it runs (the
    Wayland protocol log can be long)."""

    def __enter__(self):
        self.log_file = tempfile.NamedTemporaryFile(prefix="einstufung-out-", suffix=".log")
        env = dict(self.display.env, XDG_RUNTIME_DIR=self.runtime_dir)
        env.pop("QT_SCALE_FACTOR", None)
        env.update(self.extra_env)
        self.started = time.monotonic()
        self.proc = subprocess.Popen([self.binary], cwd=self.data_dir, env=env, stdout=self.log_file,
                                     stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL)
        self.proc.stdout = None
        log("started %s, its output logged (pid %d)" % (self.binary, self.proc.pid))
        return self

    def output(self):
        with open(self.log_file.name, errors="replace") as f:
            return f.read()

    def __exit__(self, *exc):
        super().__exit__(*exc)
        self.log_file.close()


# Checks ---------------------------------------------------------------------


def covered(shot, name, panels):
    """The screen `name` is on show and its colour fills the panels' rows."""
    if S.identify(shot) != [name]:
        return False
    bg = h.parse_colour(S.SCREEN[name].background)
    for y, hh in panels:
        if shot.count(0, y, shot.width, hh, bg, tolerance=2) < 0.97 * shot.width * hh:
            return False
    return True


def expect_covered(st, name, panels, what, timeout=1.0):
    """The test covers the whole screen with `name` within `timeout` seconds."""
    started = time.monotonic()
    try:
        wait_until("%s to cover the screen after %s" % (name, what),
                   lambda: covered(st.look(), name, panels), timeout, interval=0.02)
    except HarnessError as e:
        st.fail(str(e))
    log("%s: covered again after %.2f s" % (what, time.monotonic() - started))


def first_paint_covers(st, panels):
    """From the first shot that shows any of the title screen, the panels'
    rows show it too."""
    bg = h.parse_colour(S.SCREEN["Form1"].background)
    cx, cy = st.d.width // 2, st.d.height // 2

    def shown():
        shot = st.look()
        if not st.p.alive():
            raise HarnessError("the program ended (exit code %s)" % st.p.proc.returncode)
        if shot.count(cx - 100, cy - 100, 200, 200, bg, tolerance=2) == 0:
            return False  # not drawn yet
        for y, hh in panels:
            if shot.count(0, y, shot.width, hh, bg, tolerance=2) < 0.97 * shot.width * hh:
                st.fail("the title screen's first paint leaves the panel at row %d visible" % y)
        return True
    wait_until("the title screen", shown, 30, interval=0.02)
    st.expect("Form1")


def warm_up_box_inside(st, panels, close_with=None):
    """Opens a warm-up box: it lies inside the test, centred, with the
    program's title; the panels stay covered while it is open."""
    rect, message = S.WARMUP[4]
    st.click_control(rect)
    text, box = st.message_box()
    (x, y, w, hh), _ = box
    st.save("warm-up-box")
    if h.normalise(message) not in h.normalise(text):
        st.fail("the warm-up box says %r" % text)
    title = h.box_title(st.shot, box)
    if h.normalise(title) != "englischeinstufung":
        st.fail("the box's title reads %r" % title)
    if abs(x + w / 2 - st.d.width / 2) > 2 or abs(y + hh / 2 - st.d.height / 2) > 2:
        st.fail("the box is not centred: %r" % (box[0],))
    bg = h.parse_colour(S.SCREEN["Form3"].background)
    for py, ph in panels:
        if st.shot.count(0, py, st.shot.width, ph, bg, tolerance=2) < 0.97 * st.shot.width * ph:
            st.fail("with the box open the panel at row %d shows" % py)
    if close_with:
        st.d.key(close_with)
        wait_until("the box to close on %s" % close_with, lambda: h.find_box(st.look()) is None, 5)
    else:
        st.close_box(box)
    st.expect("Form3")


def menu_item(st, item):
    """Clicks the window menu's item whose text contains `item`."""
    def found():
        words = h.ocr_words(st.look(), 0, 0, 500, 400, scale=2)
        return next((wd for wd in words if item.lower() in wd[0].lower()), None)
    try:
        word, x, y, w, hh = wait_until("the window menu's item %r" % item, found, 5)
    except HarnessError as e:
        st.fail(str(e))
    st.d.click(x + w // 2, y + hh // 2)


def panels_known(st):
    """Whether the display lists its windows (an X desktop)."""
    return hasattr(st.d, "windows")


def no_menu(st, item):
    """The window menu did not open: the keys that open it go to the test."""
    time.sleep(0.3)
    words = h.ocr_words(st.look(), 0, 0, 500, 400, scale=2)
    if any(item.lower() in wd[0].lower() for wd in words):
        st.fail("the window menu opened over the test (its item %r shows)" % item)


def ways_out(st, steps, panels, keys_held=False):
    """keys_held: the test holds the keyboard, so a window menu's keys open
    no menu at all."""
    for step in steps:
        what = " ".join(step[1:])
        st.d.key(step[1])
        if step[0] == "menu":
            if keys_held:
                no_menu(st, step[2])  # and the keys press no button of the test (checked below)
            else:
                menu_item(st, step[2])
        st.d.key("Escape")  # closes a menu or ends a keyboard move; the test has no use for it
        expect_covered(st, "Form3", panels, what)
        new = [w for w in st.d.windows() if w[0] not in st.desktop_windows] if panels_known(st) else []
        if new:
            st.fail("%s left another window open: %r" % (what, new))


def pointer(d, *argv):
    """xdotool's pointer commands on the display the desktop reads its mouse
    from (weston's: moved there from the corner, as it reads relative
    motion)."""
    if isinstance(d, WestonInput):
        argv = ("mousemove", "0", "0", "sleep", "0.05") + argv
        d = d.x
    h._run(["xdotool"] + list(argv), env=d.env)


def press(d, key):
    """A key on the display the desktop reads its keyboard from (a bare X
    display, as cage's, has no keys of its own to press)."""
    if hasattr(d, "key"):
        d.key(key)
    else:
        h._run(["xdotool", "key", key], env=d.env)


def context_menu(st, outside=False):
    """The name box's own menu (a right click) opens over the test and works:
    its "Alles auswählen" selects the typed name, which the next keys
    replace. outside: first Escape closes it, and a click beside it, on
    "beenden ohne zu drucken", closes it and does nothing else. It must show by itself, not only once the screen beneath it
    changes (KWin on Wayland drew the menu window as the test's clock next
    changed its minutes): the menu seen with the minutes as they were at the
    click (asked once more where the minute turned in between)."""
    x, y, w, hh = S.FINISH_NAME
    st.type_name("Anna")
    cx, cy = x + w // 2, y + hh // 2

    def item():
        words = h.ocr_words(st.look(), cx, cy, 300, 300, scale=2)
        return next((wd for wd in words if wd[0].lower().startswith("alles")), None)

    def minutes():
        return st.shot.crop_ppm(*S.FINISH_MINUTES)
    if outside:
        pointer(st.d, "mousemove", str(cx), str(cy), "sleep", "0.15", "click", "3")
        try:
            wait_until("the name box's menu over the test", item, 5)
            press(st.d, "Escape")
            wait_until("the menu to close on Escape", lambda: item() is None, 5)
        except HarnessError as e:
            st.fail(str(e))
        pointer(st.d, "mousemove", str(cx), str(cy), "sleep", "0.15", "click", "3")
        try:
            wait_until("the name box's menu over the test", item, 5)
            bx, by, bw, bh = S.FINISH_NO_PRINT
            pointer(st.d, "mousemove", str(bx + bw // 2), str(by + bh - 5), "sleep", "0.15", "click", "1")
            wait_until("the menu to close on a click beside it", lambda: item() is None, 5)
        except HarnessError as e:
            st.fail(str(e))
        time.sleep(0.5)  # an end of the program, had the click pressed the button
        if not st.p.alive() or S.identify(st.look()) != ["Form25"]:
            st.fail("the click that closed the menu pressed \"beenden ohne zu drucken\"")
        log("a click beside the menu closed it and pressed nothing")
    for attempt in (1, 2):
        st.look()
        before = minutes()
        pointer(st.d, "mousemove", str(cx), str(cy), "sleep", "0.15", "click", "3")
        try:
            _, ix, iy, iw, ih = wait_until("the name box's menu over the test", item, 5)
        except HarnessError as e:
            st.fail(str(e))
        if minutes() == before:
            break
        if attempt == 2:
            st.save("context-menu-late")
            st.fail("the name box's menu showed only as the test's clock changed the screen beneath it")
        press(st.d, "Escape")
        try:
            wait_until("the menu to close on Escape", lambda: item() is None, 5)
        except HarnessError as e:
            st.fail(str(e))
    st.save("context-menu")
    pointer(st.d, "mousemove", str(ix + iw // 2), str(iy + ih // 2), "sleep", "0.15", "click", "1")
    try:
        wait_until("the menu to close", lambda: item() is None, 5)
    except HarnessError as e:
        st.fail(str(e))
    st.d.type_text("Berg")
    want = h.normalise("Berg")
    try:
        wait_until("the name box to read Berg",
                   lambda: h.normalise(h.ocr(st.look(), x + 2, y + 2, w - 4, hh - 4, psm=7)) == want, 10)
    except HarnessError as e:
        st.save("name-after-menu")
        st.fail(str(e))
    log("the name box's menu opened over the test and selected the name")


# The window managers' mouse bindings: a click, a drag or the wheel with Alt
# or Super held (xdotool steps at the middle of the screen).
ALT_DRAG = ["keydown", "alt", "mousedown", "1", "sleep", "0.1", "mousemove_relative", "--", "150", "100",
            "sleep", "0.1", "mousemove_relative", "--", "150", "100", "sleep", "0.1", "mouseup", "1",
            "keyup", "alt"]
ALT_SCROLL = ["keydown", "alt", "click", "--repeat", "8", "--delay", "30", "4", "keyup", "alt"]  # wheel up
SUPER_RIGHT_CLICK = ["keydown", "super", "click", "3", "sleep", "0.2", "keyup", "super"]
SUPER_DRAG = ["keydown", "super", "mousedown", "1", "sleep", "0.1", "mousemove_relative", "--", "150", "100",
              "sleep", "0.1", "mouseup", "1", "keyup", "super"]
MOUSE_WAYS_OUT = [("alt+drag", ALT_DRAG), ("alt+scroll", ALT_SCROLL), ("super+right click", SUPER_RIGHT_CLICK),
                  ("super+drag", SUPER_DRAG)]


def mouse_ways_out(st, name, steps=MOUSE_WAYS_OUT, env=None):
    """Each mouse binding leaves the screen as it was: the window manager
    moves, zooms and opens nothing (its window menu, a screenshot of the
    test)."""
    ref = settle(st)
    before = {w[0] for w in st.d.windows()}
    env = env or st.d.env
    # On a spot of the screen where no control lies (the title's left half).
    x, y = 60, st.d.height // 2
    for what, argv in steps:
        h._run(["xdotool", "mousemove", str(x), str(y), "sleep", "0.1"] + argv, env=st.d.env)
        time.sleep(0.6)  # a zoom or a menu is on show within its animation's quarter second
        shot = st.look()
        share = differing(ref, shot)
        if S.identify(shot) != [name] or share > 0.003:
            st.save("after-" + what.replace(" ", "-").replace("+", "-"))
            st.fail("after %s the screen changed (%.1f %% of it): %s" % (what, 100 * share, S.identify(shot)))
        w = stage_window(st.d, env)
        if w is None:
            st.fail("after %s the test's window is no longer full size at the corner" % what)
        new = [wd for wd in st.d.windows() if wd[0] not in before]
        if new:
            st.fail("%s opened a window: %r" % (what, new))
        log("%s: the window manager did nothing" % what)
    st.d.park_mouse()


def short_run(st, p, args, menu=True, outside=False, on_form4=False):
    """on_form4: the run is already past the warm-up."""
    steps, final = T.plan(dict(SHORT_RUN, total=0))
    if not on_form4:
        st.weiter("Form3", "Form4")
    st.take(steps, final)
    st.result()
    if menu:
        context_menu(st, outside)
        st.d.park_mouse()
    st.click_control(S.FINISH_NO_PRINT)
    code = p.wait_exit(15)
    if code != 0:
        raise HarnessError("exit code %d after ending without printing" % code)
    log("the short run ended with exit code 0")


# Rows -------------------------------------------------------------------------


def run_x_desktop(row, args, artifacts):
    env = dict(row.get("env", {}), CUPS_SERVER=h.NO_SERVER)
    if row["desktop"] == "xfce-compositor":
        return run_xfce_compositor(row, args, artifacts, env)
    with D.XDesktop(row["desktop"]) as d:
        panels = d.panel_rows()
        with h.Program(d, args.program, args.data, env) as p:
            st = T.Student(d, p, artifacts)
            first_paint_covers(st, panels)
            st.desktop_windows = {w[0] for w in d.windows()}
            # Enter and the keypad's Enter press the focused "weiter".
            d.key("Return")
            st.expect("Form2")
            d.key("KP_Enter")
            st.expect("Form3")
            warm_up_box_inside(st, panels)
            warm_up_box_inside(st, panels, close_with="Return")
            ways_out(st, row["ways_out"], panels, keys_held=True)
            if panels:
                # A click where the applications menu was lands on the test.
                d.click(*APPLICATIONS_MENU)
                expect_covered(st, "Form3", panels, "a click on the panel's place")
            d.park_mouse()
            short_run(st, p, args)


def run_xfce_compositor(row, args, artifacts, env):
    with D.XDesktop("xfce", compositor=True) as d:
        panels = d.panel_rows()
        with h.Program(d, args.program, args.data, env) as p:
            st = T.Student(d, p, artifacts)
            first_paint_covers(st, panels)
            to_warm_up(st, keys=True)
            mouse_ways_out(st, "Form3")
            warm_up_box_inside(st, panels)
            mouse_ways_out(st, "Form3", MOUSE_WAYS_OUT[:2])
            short_run(st, p, args)


def first_buffer(output):
    """The size of the first buffer attached to the program's window, from
    the client side of the Wayland protocol log, and whether the window asked
    for full screen before it."""
    toplevel_surface = None
    created = {}
    fullscreen = False
    for line in output.splitlines():
        m = re.search(r"get_xdg_surface\(new id xdg_surface@\d+, wl_surface@(\d+)\)", line)
        if m and toplevel_surface is None:
            toplevel_surface = m.group(1)
        if re.search(r"xdg_toplevel@\d+\.set_fullscreen\(", line):
            fullscreen = True
        m = re.search(r"create_buffer\(new id wl_buffer@(\d+), -?\d+, (\d+), (\d+),", line)
        if m:
            created[m.group(1)] = (int(m.group(2)), int(m.group(3)))
        m = re.search(r"-> wl_surface@(\d+)\.attach\(wl_buffer@(\d+),", line)
        if m and m.group(1) == toplevel_surface:
            return created.get(m.group(2)), fullscreen
    return None, fullscreen


def run_weston(row, args, artifacts):
    backend = "headless" if row["desktop"] == "weston-headless" else "x11"
    env = {"CUPS_SERVER": h.NO_SERVER, "WAYLAND_DEBUG": "client"}
    with D.Weston(backend) as w:
        if backend == "headless":
            display = w
            env["QT_QPA_PLATFORM"] = "wayland"
        else:
            display = WestonInput(w)
            # No platform chosen: in a Wayland session the program picks Wayland
            # itself (there is no X display to fall back to).
            env["QT_QPA_PLATFORM"] = ""
        env["WAYLAND_DISPLAY"] = os.path.join(w.env["XDG_RUNTIME_DIR"], w.socket)
        with LoggedProgram(display, args.program, args.data, env) as p:
            try:
                run_on_weston(w, display, p, row, args, artifacts, backend)
            except HarnessError:
                # what the program and the compositor said of the window
                lines = [ln for ln in p.output().splitlines() if "xdg_toplevel" in ln or "error" in ln.lower()
                         or not ln.startswith("[")]
                log("program output (window states, errors):\n" + "\n".join(lines[-40:]))
                raise


def run_on_weston(w, display, p, row, args, artifacts, backend):
    st = T.Student(display, p, artifacts)
    if backend != "headless":
        display.park_mouse()
    if backend == "headless":
        # The compositor's own picture of its output.
        st.look = lambda: setattr(st, "shot", w.shot()) or st.shot
    st.expect("Form1", timeout=30)
    size, fullscreen = first_buffer(p.output())
    log("first buffer of the window: %r, full screen asked for: %s" % (size, fullscreen))
    if size != (w.width, w.height) or not fullscreen:
        raise HarnessError("the window's first buffer is %r, not full screen at %dx%d"
                           % (size, w.width, w.height))
    bg = h.parse_colour(S.SCREEN["Form1"].background)
    shot = st.look()
    st.save("title")
    for y in (0, 1, 31, 32, w.height - 1):  # weston's panel is 32 rows high
        if not h.close_to(shot.pixel(w.width // 2, y), bg, 2):
            st.fail("row %d of the output does not show the title screen" % y)
    if backend == "headless":
        return
    st.weiter("Form1", "Form2")
    st.weiter("Form2", "Form3")
    warm_up_box_inside(st, [(0, 32)])
    ways_out(st, row["ways_out"], [(0, 32)])
    short_run(st, p, args)


# GNOME, KDE, two monitors, no window manager, kiosk ---------------------------

HERE = os.path.dirname(os.path.abspath(__file__))
PACKAGING = os.path.join(HERE, "..", "..", "packaging")
GRAB_OVERRIDE = os.path.join(PACKAGING, "50_englisch-einstufung.gschema.override")
SESSION_ENTRY = os.path.join(PACKAGING, "englisch-einstufung-session.desktop")


def sub_shot(shot, x, w):
    """The columns x..x+w of a shot, as a shot of its own (one monitor)."""
    return h.Shot(w, shot.height, shot.region(x, 0, w, shot.height))


def differing(a, b, step=7):
    """The share of (every step-th) pixels in which two shots differ."""
    n = len(a.data) // 3
    diff = sum(1 for i in range(0, n, step) if a.data[3 * i:3 * i + 3] != b.data[3 * i:3 * i + 3])
    return diff / (n / step)


def settle(st, timeout=5):
    """The display's picture once it stopped changing (a clip on show
    changes only its own box)."""
    prev = st.look()
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        time.sleep(0.1)
        cur = st.look()
        if differing(prev, cur) < 0.001:
            return cur
        prev = cur
    return prev


def current_workspace(env):
    """The window manager's current workspace (None until it first changes:
    mutter names it only then)."""
    r = h._run(["xprop", "-root", "_NET_CURRENT_DESKTOP"], env=env, check=False)
    m = re.search(rb"= (\d+)", r.stdout)
    return int(m.group(1)) if m else None


def holds(st, keys, name, check=None, env=None):
    """Each key leaves the screen as it was: the test covers it with `name`,
    the window manager stays on its workspace (the test is on every one, so
    only the desktop's own record shows a switch), and nothing the desktop
    opens shows or stays (`check` asks the desktop's own view, returning what
    is wrong or None). env: of the X display the window manager runs on."""
    ref = settle(st)
    env = env or st.d.env
    workspace = current_workspace(env)
    before = {w[0] for w in st.d.windows()}
    for key in keys:
        st.d.key(key)
        time.sleep(0.6)  # a shell's overlay is on show within its animation's quarter second
        shot = st.look()
        share = differing(ref, shot)
        if S.identify(shot) != [name] or share > 0.003:
            st.save("after-" + key.replace("+", "-"))
            st.fail("after %s the screen changed (%.1f %% of it): %s" % (key, 100 * share, S.identify(shot)))
        wrong = check() if check else None
        if current_workspace(env) != workspace:
            wrong = "the desktop went to workspace %s" % current_workspace(env)
        if wrong:
            st.fail("after %s %s" % (key, wrong))
        new = [w for w in st.d.windows() if w[0] not in before]
        if new:
            st.fail("%s opened a window: %r" % (key, new))
        log("%s: the test holds the screen" % key)


def stage_window(d, env=None):
    """The X window id of the test's stage (the full-size window of its class)."""
    r = h._run(["xdotool", "search", "--onlyvisible", "--classname", "^englisch-einstufung$"],
               env=env or d.env, check=False)
    for wid in r.stdout.split():
        g = h._run(["xdotool", "getwindowgeometry", "--shell", wid], env=env or d.env, check=False)
        fields = dict(line.split("=", 1) for line in g.stdout.decode().split() if "=" in line)
        if fields.get("WIDTH") == str(d.width // getattr(d, "monitors", 1)):
            return int(wid)
    return None


def net_wm_state(env, window):
    r = h._run(["xprop", "-id", str(window), "_NET_WM_STATE"], env=env, check=False)
    return r.stdout.decode()


def to_warm_up(st, keys=False):
    """To the warm-up screen, by its "weiter" buttons: clicked, or (keys)
    pressed with Enter, as they have the focus."""
    if not keys:
        st.weiter("Form1", "Form2")
        st.weiter("Form2", "Form3")
        return
    for successor in ("Form2", "Form3"):
        st.d.key("Return")
        st.expect(successor)


def run_gnome_shell(row, args, artifacts):
    with D.GnomeShell() as d:
        if row.get("screen_reader"):
            h._run(["gdbus", "call", "--session", "--dest", "org.a11y.Bus", "--object-path", "/org/a11y/bus",
                    "--method", "org.freedesktop.DBus.Properties.Set", "org.a11y.Status", "ScreenReaderEnabled",
                    "<true>"], env=d.env)
        # The shell opens its overview at start; an autostarted test begins
        # while it is open.
        if not d.overview_active():
            d.open_overview()
        wait_until("the overview", d.overview_active, 10)
        with h.Program(d, args.program, args.data, {"CUPS_SERVER": h.NO_SERVER, "QT_QPA_PLATFORM": ""}) as p:
            st = T.Student(d, p, artifacts)
            st.expect("Form1", timeout=30)
            try:
                wait_until("the overview to close", lambda: not d.overview_active(), 5)
                wait_until("the title screen over the whole screen, top bar included",
                           lambda: covered(st.look(), "Form1", [(0, 40)]), 5)
            except HarnessError as e:
                st.fail(str(e))
            st.save("title")
            d.key("Return")  # the keys reach the test's own controls
            st.expect("Form2")
            st.weiter("Form2", "Form3")
            if not row.get("screen_reader"):
                holds(st, GNOME_KEYS, "Form3",
                      lambda: "the shell's overview is open" if d.overview_active() else None)
                # Super with a right click (the window menu, with its
                # screenshot item), a drag or the wheel.
                mouse_ways_out(st, "Form3")
                d.park_mouse()
                short_run(st, p, args)
                return
            # Super and Super+A reach the shell, which opens its overview;
            # the test closes it again and is back on the whole screen.
            if not keyboard_free(d.env):
                st.fail("with a screen reader running the test holds the keyboard")
            for key in ("super", "super+a"):
                d.key(key)
                started = time.monotonic()
                try:
                    wait_until("the overview opened by %s to close" % key, lambda: not d.overview_active(), 1.5)
                except HarnessError as e:
                    st.fail(str(e))
                expect_covered(st, "Form3", [(0, 40)], key)
                log("%s: overview closed again after %.2f s" % (key, time.monotonic() - started))


def gnome_wayland_without_override(st, d, p):
    """The shell's keys reach it, as mutter does not honour the hold: the
    test says once which setting to install, closes the overview whenever it
    opens, and its own keys still work."""
    wait_until("the overview to close", lambda: not d.overview_active(), 5)
    to_warm_up(st, keys=True)
    for key in ("super", "super+a", "super"):
        d.key(key)
        started = time.monotonic()
        try:
            wait_until("the overview opened by %s" % key, d.overview_active, 2, interval=0.02)
        except HarnessError:
            log("%s: the overview did not open" % key)
        try:
            wait_until("the overview opened by %s to close" % key, lambda: not d.overview_active(),
                       max(0.0, 0.5 - (time.monotonic() - started)), interval=0.02)
        except HarnessError as e:
            st.save("overview-" + key.replace("+", "-"))
            st.fail(str(e))
        log("%s: the overview closed %.2f s after the key" % (key, time.monotonic() - started))
        expect_covered(st, "Form3", [(0, 40)], key)
    d.key("Return")
    st.expect("Form4")
    said = [ln for ln in p.output().splitlines() if "xwayland-allow-grabs" in ln]
    if len(said) != 1 or "50_englisch-einstufung.gschema.override" not in said[0]:
        st.fail("the program's word on the setting to install: %r" % said)
    log("the program said once: %s" % said[0][:120])


def run_nested(row, args, artifacts):
    monitors = 2 if row["desktop"].endswith("-2") else 1
    kind = row["desktop"][:-2] if monitors == 2 else row["desktop"]
    if kind == "gnome-shell-wayland" and not row.get("override"):
        with D.NestedCompositor(kind) as d:
            d.park_mouse()
            env = dict(d.program_env, CUPS_SERVER=h.NO_SERVER)
            with LoggedProgram(d, args.program, args.data, env) as p:
                st = T.Student(d, p, artifacts)
                st.expect("Form1", timeout=30)
                gnome_wayland_without_override(st, d, p)
                d.park_mouse()
                short_run(st, p, args, outside=True, on_form4=True)
        return
    d = D.NestedCompositor(kind, monitors, override=GRAB_OVERRIDE)
    try:
        d.__enter__()
    except HarnessError as e:
        if kind == "kwin-wayland" and "ended" in str(e):
            raise h.Skip("kwin_wayland does not start in this sandbox: %s" % str(e)[-300:])
        raise
    try:
        d.park_mouse()
        env = dict(d.program_env, CUPS_SERVER=h.NO_SERVER)
        with LoggedProgram(d, args.program, args.data, env) as p:
            st = T.Student(d, p, artifacts)
            if monitors == 2:
                two_monitors(st, d)
                return
            st.expect("Form1", timeout=30)
            # Through Xwayland: the window is one of the X display's.
            if stage_window(d, d.inner_env) is None:
                st.fail("the test's window is not on the session's X display (it chose Wayland)")
            to_warm_up(st, keys=True)
            d.park_mouse()
            if kind == "gnome-shell-wayland":
                holds(st, GNOME_KEYS, "Form3",
                      lambda: "the shell's overview is open" if d.overview_active() else None, env=d.inner_env)
            else:
                holds(st, MUTTER_WAYLAND_KEYS if kind == "mutter-wayland" else KWIN_KEYS + ["alt+F3"], "Form3",
                      env=d.inner_env)
            # With the package's settings (mutter) or on KDE the program has
            # no setting to ask for.
            said = [ln for ln in p.output().splitlines() if "xwayland-allow-grabs" in ln]
            if said:
                st.fail("the program asks for a setting: %r" % said)
            d.park_mouse()
            short_run(st, p, args, outside=True)
    finally:
        d.__exit__(None, None, None)


def two_monitors(st, d):
    """The stage on the primary monitor, a curtain in its colour on the other;
    a click on the curtain does nothing."""
    r = h._run(["xrandr", "--listmonitors"], env=d.inner_env)
    primary = re.search(r"\d+: \+\*\S+ (\d+)/\d+x(\d+)/\d+\+(\d+)\+(\d+)", r.stdout.decode())
    if not primary:
        raise HarnessError("no primary monitor in %r" % r.stdout.decode())
    px = int(primary.group(3))
    ox = 1280 - px

    def both():
        shot = st.look()
        if S.identify(sub_shot(shot, px, 1280)) != ["Form1"]:
            return False
        bg = h.parse_colour(S.SCREEN["Form1"].background)
        return shot.count(ox, 0, 1280, shot.height, bg, tolerance=2) > 0.995 * 1280 * shot.height
    try:
        wait_until("the title screen on the primary monitor and a curtain on the other", both, 30)
    except HarnessError as e:
        st.fail(str(e))
    st.save("two-monitors")
    h._run(["xdotool", "mousemove", str(ox + 640), "512", "sleep", "0.3", "click", "1"], env=d.env)
    d.park_mouse()
    time.sleep(0.6)
    if not both():  # (the title's clip turns: the stage is not compared pixel for pixel)
        st.fail("a click on the curtain changed the screen")
    log("both monitors covered; a click on the curtain does nothing")
    if px != 0:
        return
    # The curtain takes the colour of the screen on show.
    whole = st.look
    st.look = lambda: setattr(st, "shot", sub_shot(d.shot(), 0, 1280)) or st.shot
    to_warm_up(st, keys=True)
    d.key("Return")
    st.expect("Form4")
    bg = h.parse_colour(S.SCREEN["Form4"].background)
    try:
        wait_until("the curtain in Form4's colour",
                   lambda: whole().count(ox, 0, 1280, 1024, bg, tolerance=2) > 0.995 * 1280 * 1024, 2)
    except HarnessError as e:
        st.fail(str(e))
    log("the curtain follows the screen's colour")


def run_no_window_manager(row, args, artifacts):
    with h.Display(1280, 1024) as d:
        with h.Program(d, args.program, args.data, {"CUPS_SERVER": h.NO_SERVER}) as p:
            st = T.Student(d, p, artifacts)
            st.expect("Form1", timeout=30)
            w = stage_window(d)
            if w is None:
                st.fail("no full-size window of the test")

            def geometry():
                g = h._run(["xdotool", "getwindowgeometry", "--shell", str(w)], env=d.env, check=False)
                f = dict(line.split("=", 1) for line in g.stdout.decode().split() if "=" in line)
                return tuple(int(f.get(k, -1)) for k in ("X", "Y", "WIDTH", "HEIGHT"))
            for what, argv in (("moved", ["windowmove", str(w), "200", "150"]),
                               ("resized", ["windowsize", str(w), "640", "480"]),
                               ("moved and resized", ["windowmove", str(w), "50", "60", "windowsize", str(w),
                                                      "300", "200"])):
                h._run(["xdotool"] + argv, env=d.env)
                started = time.monotonic()
                try:
                    wait_until("the window %s to cover the screen again" % what,
                               lambda: geometry() == (0, 0, 1280, 1024), 0.5, interval=0.02)
                except HarnessError as e:
                    st.fail("%s (it is at %r)" % (e, geometry()))
                log("%s: whole screen back after %.2f s" % (what, time.monotonic() - started))
                expect_covered(st, "Form1", [], what)
            # Another client's window mapped over the test goes beneath it.
            other = subprocess.Popen(["xmessage", "-geometry", "500x300+100+100", "ein anderes Fenster"],
                                     env=d.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            try:
                time.sleep(0.3)
                expect_covered(st, "Form1", [], "a window of another program", timeout=0.5)
            finally:
                other.kill()
                other.wait()
            # The program's own menus come over the test (the name box's).
            to_warm_up(st)
            short_run(st, p, args)


def run_kwin_x11(row, args, artifacts):
    with D.KWinX11() as d:
        with h.Program(d, args.program, args.data, {"CUPS_SERVER": h.NO_SERVER}) as p:
            st = T.Student(d, p, artifacts)
            st.expect("Form1", timeout=30)
            to_warm_up(st)
            holds(st, ["alt+F3"], "Form3")  # the window menu does not open
            w = stage_window(d)
            # "Keep Below Others", as the window menu (or a pager) sets it, is
            # cleared again; a window opened then lies beneath the test.
            ask_state(d.env, w, True, "_NET_WM_STATE_BELOW")
            time.sleep(0.3)
            other = subprocess.Popen(["xmessage", "-geometry", "500x300+100+100", "ein anderes Fenster"],
                                     env=d.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            try:
                time.sleep(1.0)
                state = net_wm_state(d.env, w)
                if "BELOW" in state or "ABOVE" not in state:
                    st.fail("the test's window state is %s" % state.strip())
                expect_covered(st, "Form3", [], "keep below and a window opened over the test")
            finally:
                other.kill()
                other.wait()
            holds(st, KWIN_KEYS, "Form3")
            short_run(st, p, args)


def set_screen_reader(bus, on):
    h._run(["gdbus", "call", "--session", "--dest", "org.a11y.Bus", "--object-path", "/org/a11y/bus",
            "--method", "org.freedesktop.DBus.Properties.Set", "org.a11y.Status", "ScreenReaderEnabled",
            "<%s>" % ("true" if on else "false")], env=bus.env)


def run_screen_reader(row, args, artifacts):
    """While the accessibility bus says a screen reader runs, the test leaves
    the keyboard to the desktop (the reader's keys are among its keys); it
    holds it from when the reader ends, and lets it go when one starts."""
    from tests.system import atspi
    with h.Display(1280, 1024) as d, atspi.Bus(d) as bus:
        set_screen_reader(bus, True)
        env = dict(bus.program_env, CUPS_SERVER=h.NO_SERVER)
        env.pop("QT_LINUX_ACCESSIBILITY_ALWAYS_ON")
        with h.Program(d, args.program, args.data, env) as p:
            st = T.Student(d, p, artifacts)
            st.expect("Form1", timeout=30)
            time.sleep(0.5)  # the keeper's next look, had it taken the keyboard
            if not keyboard_free(d.env):
                st.fail("with a screen reader running the test holds the keyboard")
            for on in (False, True, False):
                set_screen_reader(bus, on)
                try:
                    wait_until("the keyboard %s" % ("given back" if on else "held"),
                               lambda: keyboard_free(d.env) == on, 2, interval=0.05)
                except HarnessError as e:
                    st.fail(str(e))
                log("screen reader %s: keyboard %s" % ("on" if on else "off", "free" if on else "held"))
            h._run(["xdotool", "key", "Return"], env=d.env)  # held, the keys reach the test's controls
            st.expect("Form2")


def run_monitors(row, args, artifacts):
    """Monitors plugged in and taken away during the test (RandR monitors of
    an X server with room for two, side by side): a curtain covers each new
    one beside the primary, and goes with it; the test stays on the primary,
    also when the primary changes places."""
    with h.Display(2560, 1024) as d:
        def monitor(argv):
            h._run(["xrandr"] + argv, env=d.env)
        monitor(["--setmonitor", "A", "1280/338x1024/270+0+0", "screen"])
        with h.Program(d, args.program, args.data, {"CUPS_SERVER": h.NO_SERVER}) as p:
            st = T.Student(d, p, artifacts)
            st.look = lambda: setattr(st, "shot", sub_shot(d.shot(), 0, 1280)) or st.shot
            st.expect("Form1", timeout=30)
            bg = h.parse_colour(S.SCREEN["Form1"].background)

            def right_covered():
                return d.shot().count(1280, 0, 1280, 1024, bg, tolerance=2) > 0.995 * 1280 * 1024

            def right_bare():
                return d.shot().count(1280, 0, 1280, 1024, (0, 0, 0), tolerance=0) == 1280 * 1024
            for step, argv, want in (("plugged in", ["--setmonitor", "B", "1280/338x1024/270+1280+0", "none"],
                                      right_covered),
                                     ("taken away", ["--delmonitor", "B"], right_bare),
                                     ("plugged in again", ["--setmonitor", "B", "1280/338x1024/270+1280+0",
                                                           "none"], right_covered)):
                monitor(argv)
                try:
                    wait_until("the second monitor %s to be %s" % (step, "covered" if want is right_covered
                                                                   else "left alone"), want, 2)
                except HarnessError as e:
                    st.fail(str(e))
                st.expect("Form1", timeout=2)
                log("second monitor %s: %s" % (step, "covered" if want is right_covered else "nothing on it"))
            # The primary monitor changes places: the questions go with it,
            # the curtain to the other one.
            for argv in (["--delmonitor", "B"], ["--delmonitor", "A"],
                         ["--setmonitor", "A", "1280/338x1024/270+1280+0", "screen"],
                         ["--setmonitor", "B", "1280/338x1024/270+0+0", "none"]):
                monitor(argv)
            st.look = lambda: setattr(st, "shot", sub_shot(d.shot(), 1280, 1280)) or st.shot
            st.expect("Form1", timeout=3)
            try:
                wait_until("the curtain on the left monitor",
                           lambda: d.shot().count(0, 0, 1280, 1024, bg, tolerance=2) > 0.995 * 1280 * 1024, 2)
            except HarnessError as e:
                st.fail(str(e))
            log("the primary monitor moved to the right: the questions with it, the curtain on the left")


class CageProgram:
    """The program as the kiosk session runs it: cage's child; the session
    is the cage process."""

    def __init__(self, cage):
        self.cage = cage
        self.proc = cage.proc
        self.extra_env = {}
        self.env = dict(cage.x.env, QT_QPA_PLATFORM="xcb")

    def alive(self):
        return self.cage.alive()

    def wait_exit(self, timeout=30):
        try:
            return self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            raise HarnessError("the session did not end within %d s" % timeout)


def run_cage(row, args, artifacts):
    """The kiosk session as a display manager starts it: the Exec line of the
    packaged session entry, with the command it names in PATH."""
    import configparser
    import shlex
    entry = configparser.ConfigParser(interpolation=None)
    entry.optionxform = str
    entry.read(SESSION_ENTRY)
    argv = shlex.split(entry["Desktop Entry"]["Exec"])
    bin_dir = tempfile.mkdtemp(prefix="einstufung-kiosk-bin-")
    os.chmod(bin_dir, 0o755)
    try:
        # The session's user (not this one, when this is root) reads copies
        # of the program and its data: the build folder may be private.
        program = os.path.join(bin_dir, "program")
        shutil.copy(args.program, program)
        data = os.path.join(bin_dir, "data")
        shutil.copytree(args.data, data)
        for dirpath, dirs, files in os.walk(bin_dir):
            os.chmod(dirpath, 0o755)
            for name in files:
                os.chmod(os.path.join(dirpath, name), 0o755)
        # The session's environment as the program gets it (its display and
        # session bus), for the desktop programs the row starts beside it.
        session_dir = tempfile.mkdtemp(prefix="einstufung-kiosk-env-", dir=bin_dir)
        os.chmod(session_dir, 0o777)
        session_env = os.path.join(session_dir, "env")
        # The package's files that the command names where the package
        # installs them (its session bus configuration): the source's copies.
        installed = "/usr/share/englisch-einstufung/"
        for i, arg in enumerate(argv):
            option, _, path = arg.rpartition("=")
            if path.startswith(installed):
                copy = os.path.join(bin_dir, os.path.basename(path))
                shutil.copy(os.path.join(PACKAGING, os.path.basename(path)), copy)
                os.chmod(copy, 0o644)
                argv[i] = option + "=" + copy if option else copy
        launcher = os.path.join(bin_dir, "englisch-einstufung")
        with open(launcher, "w") as f:
            f.write("#!/bin/sh\nenv > %s.new && mv %s.new %s\ncd %s && exec %s\n"
                    % ((shlex.quote(session_env),) * 3 + (shlex.quote(data), shlex.quote(program))))
        os.chmod(launcher, 0o755)
        outputs = 2 if row["desktop"] == "cage-2" else 1
        with D.Cage(argv, bin_dir, outputs=outputs) as c:
            display = c.x
            st = T.Student(display, CageProgram(c), artifacts)
            if outputs > 1:
                kiosk_outputs(st, display)
                return
            try:
                st.expect("Form1", timeout=30)
                shot = st.look()
                bg = h.parse_colour(S.SCREEN["Form1"].background)
                if shot.count(0, 0, shot.width, shot.height, bg, tolerance=2) < 0.75 * shot.width * shot.height:
                    st.fail("the title screen does not fill cage's output")
                for y in (0, shot.height - 1):
                    if shot.count(0, y, shot.width, 1, bg, tolerance=2) < shot.width:
                        st.fail("row %d of the output does not show the title screen" % y)
                st.save("kiosk-title")
                display.park_mouse()
                h._run(["xdotool", "key", "Return"], env=display.env)
                st.expect("Form2")
                kiosk_notification(st, c, session_env)
                h._run(["xdotool", "key", "Return"], env=display.env)  # the test still has the keys
                st.expect("Form3")
                short_run(st, st.p, args, outside=True)
            except HarnessError:
                log("cage's output:\n" + c.output()[-1500:])
                raise
    finally:
        shutil.rmtree(bin_dir, ignore_errors=True)
    log("the kiosk session ended with the test")


# A chat program's message, as a desktop program sends it (libnotify's call),
# critical so that no desktop holds it back.
NOTIFY = ["gdbus", "call", "--session", "--timeout", "10", "--dest", "org.freedesktop.Notifications",
          "--object-path", "/org/freedesktop/Notifications", "--method", "org.freedesktop.Notifications.Notify",
          "Chat", "0", "", "Neue Nachricht", "Hallo, bist du noch da?", "[]", "{'urgency': <byte 2>}", "10000"]
# Debian's Xfce notification service (the service file's program).
NOTIFY_DAEMON = "/usr/lib/x86_64-linux-gnu/xfce4/notifyd/xfce4-notifyd"


def kiosk_notification(st, cage, env_file):
    """A notification sent in the kiosk session, while a notification service
    runs there as on a desktop (Xfce's, started with the session's display
    and bus), shows nothing over the test."""
    if not os.path.exists(NOTIFY_DAEMON):
        raise h.Skip("not installed: xfce4-notifyd, the notification service the kiosk is tried with "
                     "(scripts/install-deps)")

    def session():
        if not os.path.exists(env_file):
            return None
        with open(env_file) as f:
            return dict(line.rstrip("\n").split("=", 1) for line in f if "=" in line)
    env = wait_until("the kiosk session's environment", session, 10)
    env = {k: v for k, v in env.items() if k in ("PATH", "HOME", "USER", "LANG", "XDG_RUNTIME_DIR", "DISPLAY",
                                                  "WAYLAND_DISPLAY", "XAUTHORITY", "DBUS_SESSION_BUS_ADDRESS")}
    uid, gid = os.stat(env_file).st_uid, os.stat(env_file).st_gid
    user = (uid, gid) if os.geteuid() == 0 and uid != 0 else None

    def bus(*argv):
        return h.servers.spawn(list(argv), env=env, user=user, stdout=subprocess.PIPE)

    def has_owner():
        p = bus("gdbus", "call", "--session", "--dest", "org.freedesktop.DBus", "--object-path",
                "/org/freedesktop/DBus", "--method", "org.freedesktop.DBus.NameHasOwner",
                "org.freedesktop.Notifications")
        out, _ = p.communicate(timeout=30)
        return b"true" in out
    ref = settle(st)
    daemon = h.servers.spawn([NOTIFY_DAEMON], env=env, user=user,
                             log_path=os.path.join(cage.home.root, "notifyd.log"))
    try:
        # Up once it has the service's name, or gone (it may not have it).
        wait_until("the notification service to take its name or end",
                   lambda: daemon.poll() is not None or has_owner(), 10)
        sent = bus(*NOTIFY)
        out, _ = sent.communicate(timeout=30)
        log("the notification sent: exit %d %s" % (sent.returncode, out.decode(errors="replace").strip()))
        deadline = time.monotonic() + 1.5  # a banner is on show within its fade-in
        while time.monotonic() < deadline:
            shot = st.look()
            share = differing(ref, shot)
            if S.identify(shot) != ["Form2"] or share > 0.003:
                st.save("notification")
                st.fail("a notification showed over the test (%.1f %% of the screen changed)" % (100 * share))
            time.sleep(0.1)
    finally:
        h.stop_process_group(daemon, "xfce4-notifyd", kill_after=2)
    log("a notification in the kiosk session showed nothing over the test")


def kiosk_outputs(st, display):
    """The kiosk on two outputs: the test whole on one of them, its "weiter"
    working; the other shows nothing over it."""
    half = display.width // 2

    def on_one():
        shot = display.shot()
        sides = [x for x in (0, half) if S.identify(sub_shot(shot, x, half)) == ["Form1"]]
        return sides[0] if sides else None
    try:
        x = wait_until("the title screen whole on one output", on_one, 30)
    except HarnessError as e:
        st.save("outputs")
        st.fail(str(e))
    st.look = lambda: setattr(st, "shot", sub_shot(display.shot(), x, half)) or st.shot
    st.save("kiosk-two-outputs")
    # Return presses the focused "weiter" (the X server gives the keys to the
    # output under the pointer).
    h._run(["xdotool", "mousemove", str(x + 3), str(display.height - 3), "sleep", "0.3", "key", "Return"],
           env=display.env)
    st.expect("Form2")
    log("two outputs: the test on the one at x=%d, Return presses its weiter" % x)


def run_row(row, args):
    artifacts = os.path.join(args.artifacts, row["name"]) if args.artifacts else None
    desktop = row["desktop"]
    if desktop.startswith("weston"):
        run_weston(row, args, artifacts)
    elif desktop == "gnome-shell":
        run_gnome_shell(row, args, artifacts)
    elif desktop.startswith(("mutter-wayland", "kwin-wayland", "gnome-shell-wayland")):
        run_nested(row, args, artifacts)
    elif desktop == "kwin-x11":
        run_kwin_x11(row, args, artifacts)
    elif desktop == "none":
        run_no_window_manager(row, args, artifacts)
    elif desktop == "monitors":
        run_monitors(row, args, artifacts)
    elif desktop == "screen-reader":
        run_screen_reader(row, args, artifacts)
    elif desktop.startswith("cage"):
        run_cage(row, args, artifacts)
    else:
        run_x_desktop(row, args, artifacts)


def main():
    return h.run_rows(ROWS, run_row)


if __name__ == "__main__":
    sys.exit(main())
