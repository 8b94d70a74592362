"""The program as a screen reader sees it: a private accessibility bus (AT-SPI)
and the accessible objects the program puts on it, read and pressed exactly,
without screenshots.

    with h.Display(1280, 1024) as d, atspi.Bus(d) as bus:
        with h.Program(d, binary, data, env=bus.program_env) as p:
            app = bus.application("englisch-einstufung", timeout=30)
            box = bus.wait_for(app, "the score box", role="text", name="bisher erreichte Punktzahl:")
            bus.text(box)                               # "0"
            bus.press(bus.find(app, role="push button", name="for"))

The bus is the desktop's own machinery: a session bus (dbus-daemon), the
accessibility bus launcher and its registry (at-spi2-core), read through
pyatspi (python3-pyatspi). The program is told to speak on it
(QT_LINUX_ACCESSIBILITY_ALWAYS_ON) as if a screen reader had asked.

pyatspi is a Debian package, importable by Debian's own Python: run under
another interpreter, `require_debian_python()` starts the script again under
/usr/bin/python3.
"""

import importlib.util
import os
import sys
import time

from tests.system.sysharness import HarnessError, log, servers, wait_until

BUS_LAUNCHER = servers.BUS_LAUNCHER
DEBIAN_PYTHON = "/usr/bin/python3"


def require_debian_python():
    """Re-runs this script (a module run with -m) under Debian's Python
    when pyatspi is not importable by the running one."""
    if importlib.util.find_spec("pyatspi") is not None:
        return
    if os.path.exists(DEBIAN_PYTHON) and os.path.realpath(sys.executable) != os.path.realpath(DEBIAN_PYTHON):
        # the same module of the tests' package, from the same folder
        main = sys.modules["__main__"].__spec__
        os.execv(DEBIAN_PYTHON, [DEBIAN_PYTHON] + (["-m", main.name] if main else sys.argv[:1]) + sys.argv[1:])
    raise HarnessError("pyatspi is not installed (python3-pyatspi; scripts/install-deps)")


class Bus:
    """A private session bus with an accessibility bus on it, for one
    display; stops both, and the registry they started, on leaving."""

    def __init__(self, display, screen_reader=False):
        """screen_reader: the bus says a screen reader is switched on
        (ScreenReaderEnabled), as a desktop's does once its user turns one
        on."""
        self.display = display
        self.screen_reader = screen_reader
        self.session = None
        self.launcher = None
        self.env = None
        self._pyatspi = None

    def __enter__(self):
        if not os.path.exists(BUS_LAUNCHER):
            raise HarnessError("%s is missing (at-spi2-core; scripts/install-deps)" % BUS_LAUNCHER)
        try:
            self.session = servers.SessionBus(self.display.env)
            self.session.start()
            self.env = dict(self.display.env, DBUS_SESSION_BUS_ADDRESS=self.session.address)
            self.env.pop("AT_SPI_BUS_ADDRESS", None)
            self.launcher = servers.AccessibilityBus(self.env, self.screen_reader)
            self.launcher.start()
            if self.screen_reader:
                # The launcher takes its option to its settings a moment
                # after it answers: the switch is set, and read back, before
                # anything asks.
                self.set_screen_reader(True)
                wait_until("the bus to say a screen reader is on", self.screen_reader_enabled, 10)
        except BaseException:
            self.__exit__()
            raise
        log("accessibility bus on session bus %s" % self.env["DBUS_SESSION_BUS_ADDRESS"])
        return self

    def __exit__(self, *exc):
        for server in (self.launcher, self.session):
            if server:
                server.stop()

    def set_screen_reader(self, on):
        """Switches the bus's ScreenReaderEnabled, as a desktop's settings
        do."""
        self.launcher.set_screen_reader(on)

    def screen_reader_enabled(self):
        return self.launcher.screen_reader_enabled()

    @property
    def program_env(self):
        """What the program needs to speak on this bus."""
        return {"DBUS_SESSION_BUS_ADDRESS": self.env["DBUS_SESSION_BUS_ADDRESS"],
                "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1"}

    # Reading -------------------------------------------------------------

    @property
    def pyatspi(self):
        """The pyatspi module, connected to this bus (one bus per process)."""
        if self._pyatspi is None:
            os.environ["DBUS_SESSION_BUS_ADDRESS"] = self.env["DBUS_SESSION_BUS_ADDRESS"]
            os.environ["DISPLAY"] = self.env["DISPLAY"]
            os.environ.pop("AT_SPI_BUS_ADDRESS", None)
            import pyatspi
            self._pyatspi = pyatspi
        return self._pyatspi

    def application(self, name, timeout=30):
        """The application of that name on the desktop, once it is there."""
        def find():
            desktop = self.pyatspi.Registry.getDesktop(0)
            for i in range(desktop.childCount):
                app = desktop.getChildAtIndex(i)
                if app is not None and app.name == name:
                    return app
            return None
        return wait_until("application %r on the accessibility bus" % name, find, timeout)

    def showing(self, acc):
        """acc and every object below it that is on show, depth first."""
        try:
            if not acc.getState().contains(self.pyatspi.STATE_SHOWING):
                return
        except Exception:  # an object that went away while walking
            return
        yield acc
        for i in range(acc.childCount):
            child = acc.getChildAtIndex(i)
            if child is not None:
                yield from self.showing(child)

    def find_all(self, root, role=None, name=None):
        """Objects on show below root, by role name ("label", "push button",
        "text", "image") and accessible name."""
        return [a for a in self.showing(root)
                if (role is None or a.getRoleName() == role) and (name is None or a.name == name)]

    def find(self, root, role=None, name=None):
        found = self.find_all(root, role, name)
        return found[0] if len(found) == 1 else None

    def wait_for(self, root, what, role=None, name=None, timeout=15):
        return wait_until(what, lambda: self.find(root, role, name), timeout)

    def text(self, acc):
        """What a control shows: its text where it has text, else its name."""
        try:
            t = acc.queryText()
        except NotImplementedError:
            return acc.name
        return t.getText(0, t.characterCount)

    def control_text(self, root, name, role="text"):
        """The text of the control of that name on show (an edit box named by
        its caption: the score boxes, the name entry)."""
        acc = self.find(root, role, name)
        if acc is None:
            raise HarnessError("no %s named %r on show" % (role, name))
        return self.text(acc)

    def extents(self, acc):
        """x, y, width, height on the display."""
        e = acc.queryComponent().getExtents(self.pyatspi.DESKTOP_COORDS)
        return (e.x, e.y, e.width, e.height)

    def labels_right_of(self, root, name):
        """The labels on show on the line of the label of that name, to its
        right, left to right: on Form25 "benötigte Zeit:" is followed by the
        minutes, ":" and the seconds."""
        anchor = self.find(root, "label", name)
        if anchor is None:
            raise HarnessError("no label %r on show" % name)
        ax, ay, aw, ah = self.extents(anchor)
        row = []
        for label in self.find_all(root, "label"):
            x, y, w, hh = self.extents(label)
            if x > ax and y < ay + ah and ay < y + hh:
                row.append((x, self.text(label)))
        return [t for _, t in sorted(row)]

    def action_names(self, acc):
        try:
            action = acc.queryAction()
        except NotImplementedError:
            return []
        return [action.getName(i) for i in range(action.nActions)]

    def press(self, acc):
        """Runs the control's "Press" action, as a screen reader's user does."""
        names = self.action_names(acc)
        if "Press" not in names:
            raise HarnessError("%r offers no press action (only %s)" % (acc.name, names))
        if not acc.queryAction().doAction(names.index("Press")):
            raise HarnessError("the press of %r was refused" % acc.name)

    # Listening -----------------------------------------------------------

    def listen(self, *event_types):
        """Starts recording events of the given types ("focus:",
        "object:property-change:accessible-name"); returns the list that
        receives (type, source name, source role) as they come while
        pump() runs."""
        received = []

        def on_event(event):
            try:
                received.append((event.type, event.source.name, event.source.getRoleName()))
            except Exception:  # the source went away meanwhile
                received.append((event.type, None, None))

        self._listener = on_event
        for t in event_types:
            self.pyatspi.Registry.registerEventListener(on_event, t)
        return received

    def pump(self, seconds):
        """Delivers the events that arrive during the next seconds."""
        from gi.repository import GLib
        context = GLib.MainContext.default()
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            if not context.iteration(False):
                time.sleep(0.01)
