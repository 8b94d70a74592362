"""The real screen reader, Orca, on a test's private session and
accessibility bus (atspi.Bus), with what it speaks read from its own debug
log: every utterance is a line "HH:MM:SS.ffffff - SPEECH OUTPUT: '...'".

    with h.Display(1280, 1024) as d, atspi.Bus(d, screen_reader=True) as bus, orca_reader.Orca(bus) as reader:
        with h.Program(d, binary, data, env=bus.program_env) as p:
            reader.wait_spoken("the question", lambda text: "biscuit" in text, 5)

Orca runs with a silent speech server and without braille or windows of
its own (its log records what it would say all the same), with a private home, settings
folder and runtime folder, so it neither reads nor changes the user's own
settings. The bus is to say that a screen reader is switched on
(atspi.Bus(display, screen_reader=True)), as a desktop's does when its user
turns Orca on; Orca itself only reads that switch.
"""

import os
import re
import shutil
import tempfile
import time

from tests.system import sysharness as h
from tests.system.sysharness import HarnessError, Skip, log, wait_until

ORCA = "/usr/bin/orca"
DEBIAN_PYTHON = "/usr/bin/python3"
RUN = os.path.join(os.path.dirname(os.path.abspath(__file__)), "orca_run.py")
# The utterance, then its voice: "... - SPEECH OUTPUT: 'weiter push button.'{...}"
_SPEECH = re.compile(r"^\d\d:\d\d:\d\d\.\d+ - SPEECH OUTPUT: '(.*?)' ?(?:voice=\S+ ?)?(?:\[?\{.*\}\]?)?$")


class Orca:
    def __init__(self, bus, keep_log_in=None):
        """keep_log_in: a folder that receives Orca's whole debug log
        (orca.log) when the row fails, for what Orca made of each event."""
        self.bus = bus
        self.keep_log_in = keep_log_in
        self.proc = None
        self.folder = None
        self.log_file = None
        self._read = 0
        self._log_mark = 0

    def __enter__(self):
        if not os.path.exists(ORCA):
            raise Skip("Orca is not installed (orca; scripts/install-deps)")
        self.folder = tempfile.mkdtemp(prefix="einstufung-orca-")
        home = os.path.join(self.folder, "home")
        prefs = os.path.join(self.folder, "prefs")
        os.makedirs(home)
        os.makedirs(prefs)
        self.log_file = os.path.join(self.folder, "orca.log")
        env = dict(self.bus.env, HOME=home, XDG_RUNTIME_DIR=home, XDG_CONFIG_HOME=os.path.join(home, "config"),
                   XDG_DATA_HOME=os.path.join(home, "data"), XDG_CACHE_HOME=os.path.join(home, "cache"))
        # Speech to a silent server (orca_run.py), no braille display to
        # wait for. Isolated (-I): Orca's modules from the system's folders
        # alone, none of this folder's; no bytecode written (-B) beside
        # Orca's launcher in /usr/bin; its output unbuffered (-u), for a
        # start that fails.
        argv = [DEBIAN_PYTHON, "-IBu", RUN, self.log_file, "-e", "speech", "-d", "braille", "-d", "braille-monitor",
                "-u", prefs]
        self.output = os.path.join(self.folder, "output")
        self.proc = h.servers.spawn(argv, env=env, log_path=self.output)
        try:
            wait_until("Orca to listen", self._listening, 30)
        except HarnessError as e:
            with open(self.output, "r", errors="replace") as f:
                said = f.read()[-1500:]
            self.__exit__()
            raise HarnessError("%s; its output: %s" % (e, said))
        except BaseException:
            self.__exit__()
            raise
        log("Orca %d runs on the private accessibility bus" % self.proc.pid)
        return self

    def __exit__(self, *exc):
        if self.proc and self.proc.poll() is None:
            # Orca takes seconds to end on SIGTERM; nothing of it is kept.
            h.stop_process_group(self.proc, "Orca", kill_after=0)
        if self.folder:
            if exc and exc[0] is not None and self.log_file and os.path.exists(self.log_file):
                log("Orca said:\n  " + "\n  ".join(self.spoken_all()[-40:]))
                if self.keep_log_in:
                    os.makedirs(self.keep_log_in, exist_ok=True)
                    shutil.copy(self.log_file, os.path.join(self.keep_log_in, "orca.log"))
                    log("Orca's debug log: %s" % os.path.join(self.keep_log_in, "orca.log"))
            shutil.rmtree(self.folder, ignore_errors=True)

    def _listening(self):
        """Orca has registered for keys and events: its log says its start
        is complete, and the bus's registry holds its listener for windows
        becoming active. Orca sends its registrations without waiting for
        them, and a program tells only the listeners the registry has of its
        window becoming active: one started before may leave Orca unaware
        of its window."""
        if self.proc.poll() is not None:
            raise HarnessError("Orca ended at start (exit code %d)" % self.proc.returncode)
        try:
            with open(self.log_file, "r", errors="replace") as f:
                if "ORCA: Starting registry" not in f.read():
                    return False
        except FileNotFoundError:
            return False
        return "Window:Activate:" in self._registered_events()

    def _registered_events(self):
        """The event types the accessibility bus's registry has listeners
        for, as its reply lists them."""
        address = self.bus.launcher.address()
        if address is None:
            return ""
        r = h._run(["dbus-send", "--bus=" + address, "--print-reply", "--dest=org.a11y.atspi.Registry",
                    "/org/a11y/atspi/registry", "org.a11y.atspi.Registry.GetRegisteredEvents"], check=False)
        return r.stdout.decode(errors="replace") if r.returncode == 0 else ""

    # What Orca says ------------------------------------------------------

    def spoken_all(self):
        """Every utterance so far, in order."""
        try:
            with open(self.log_file, "r", errors="replace") as f:
                lines = f.read().splitlines()
        except FileNotFoundError:
            return []
        out = []
        for line in lines:
            m = _SPEECH.match(line)
            if m:
                out.append(m.group(1))
        return out

    def mark(self):
        """Forgets what was said so far: spoken() then returns only what
        follows."""
        self._read = len(self.spoken_all())
        self._log_mark = os.path.getsize(self.log_file)

    def spoken(self):
        """The utterances since the last mark()."""
        return self.spoken_all()[self._read:]

    def wait_spoken(self, what, predicate, timeout):
        """Waits until an utterance since the last mark satisfies
        predicate(text); returns that utterance."""
        def find():
            for text in self.spoken():
                if predicate(text):
                    return text
            return None
        try:
            return wait_until("Orca to say %s" % what, find, timeout)
        except HarnessError as e:
            raise HarnessError("%s; Orca said since: %s" % (e, self.spoken()))

    def wait_logged(self, what, text, timeout):
        """Waits until a line of Orca's log since the last mark() holds
        `text`."""
        start = self._log_mark

        def found():
            with open(self.log_file, "r", errors="replace") as f:
                f.seek(start)
                return text in f.read()
        return wait_until(what, found, timeout)

    def settle(self, quiet=0.6, timeout=10):
        """Waits until Orca has said nothing new for `quiet` seconds."""
        deadline = time.monotonic() + timeout
        count, since = len(self.spoken_all()), time.monotonic()
        while time.monotonic() < deadline:
            time.sleep(0.1)
            now = len(self.spoken_all())
            if now != count:
                count, since = now, time.monotonic()
            elif time.monotonic() - since >= quiet:
                return
