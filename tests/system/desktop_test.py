#!/usr/bin/env python3
"""The placement test on real desktops: under Xfce's window manager with its
panel and dock, under openbox, and on the Wayland compositor weston. Each row
starts its desktop, the built program on it, and stops both after.

On each desktop the student must not get the desktop over the test: the title
screen covers everything from its first paint, the warm-up's message box opens
inside the test, the window manager's keys and window menu leave the test
covering the screen (or it takes the screen back within a second), Enter
presses a focused button, and a short run ends normally.

    desktop_test.py --list
    desktop_test.py --row NAME --program BUILD/englisch-einstufung --data BUILD/data
"""

import os
import re
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import desktops as D  # noqa: E402
import screens as S  # noqa: E402
import sysharness as h  # noqa: E402
import system_test as T  # noqa: E402
from sysharness import HarnessError, log, wait_until  # noqa: E402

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

ROWS = [
    dict(name="desktop_xfce_panel_and_dock", desktop="xfce", ways_out=XFCE_WAYS_OUT, timeout=180),
    # The program started without a platform chosen and a Wayland display
    # that is not there: it falls back to X11.
    dict(name="desktop_openbox_falls_back_to_x11", desktop="openbox", ways_out=OPENBOX_WAYS_OUT,
         env={"QT_QPA_PLATFORM": "", "WAYLAND_DISPLAY": "/nonexistent/wayland-0"}, timeout=180),
    dict(name="desktop_weston_headless_full_screen", desktop="weston-headless", timeout=90),
    dict(name="desktop_weston_short_run", desktop="weston-x11", ways_out=WESTON_WAYS_OUT, timeout=180),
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
    """The program with its output in a file (the Wayland protocol log can be
    long)."""

    def __enter__(self):
        self.log_file = tempfile.NamedTemporaryFile(prefix="einstufung-out-", suffix=".log")
        env = dict(self.display.env, XDG_RUNTIME_DIR=self.runtime_dir)
        env.pop("QT_SCALE_FACTOR", None)
        env.update(self.extra_env)
        self.started = time.monotonic()
        self.proc = subprocess.Popen([self.binary], cwd=self.data_dir, env=env, stdout=self.log_file,
                                     stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL)
        self.proc.stdout = None
        log("started %s on Wayland (pid %d)" % (self.binary, self.proc.pid))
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


def ways_out(st, steps, panels):
    for step in steps:
        what = " ".join(step[1:])
        st.d.key(step[1])
        if step[0] == "menu":
            menu_item(st, step[2])
        st.d.key("Escape")  # closes a menu or ends a keyboard move; the test has no use for it
        expect_covered(st, "Form3", panels, what)
        new = [w for w in st.d.windows() if w[0] not in st.desktop_windows] if panels_known(st) else []
        if new:
            st.fail("%s left another window open: %r" % (what, new))


def short_run(st, p, args):
    steps, final = T.plan(dict(SHORT_RUN, total=0))
    st.weiter("Form3", "Form4")
    st.take(steps, final)
    st.result()
    st.click_control(S.FINISH_NO_PRINT)
    code = p.wait_exit(15)
    if code != 0:
        raise HarnessError("exit code %d after ending without printing" % code)
    log("the short run ended with exit code 0")


# Rows -------------------------------------------------------------------------


def run_x_desktop(row, args, artifacts):
    env = dict(row.get("env", {}), CUPS_SERVER=T.NO_SERVER)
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
            ways_out(st, row["ways_out"], panels)
            if panels:
                # A click where the applications menu was lands on the test.
                d.click(*APPLICATIONS_MENU)
                expect_covered(st, "Form3", panels, "a click on the panel's place")
            d.park_mouse()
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
    env = {"CUPS_SERVER": T.NO_SERVER, "WAYLAND_DEBUG": "client"}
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


def run_row(row, args):
    artifacts = os.path.join(args.artifacts, row["name"]) if args.artifacts else None
    if row["desktop"].startswith("weston"):
        run_weston(row, args, artifacts)
    else:
        run_x_desktop(row, args, artifacts)


def main():
    return h.run_rows(ROWS, run_row)


if __name__ == "__main__":
    sys.exit(main())
