"""Real desktops for the system tests: Xfce's window manager with its panel,
openbox, and the Wayland compositor weston, each started here in a private
session (its own X server or Wayland socket, session bus, settings folder)
and stopped after. Nothing of the machine's own desktop settings is read or
changed: HOME and the XDG folders point into a temporary folder.

Python 3 standard library only.
"""

import os
import shutil
import subprocess
import tempfile
import time

import sysharness as h
from sysharness import HarnessError, log, stop_process_group, wait_until

# Xfce's default layout on Debian: a panel along the top, a dock at the bottom.
# The dock here always shows (Debian's hides it when a window covers it),
# which makes it the harder case for the test to cover.
TOP_PANEL_HEIGHT = 26
DOCK_HEIGHT = 48

XFCE_PANEL_CHANNEL = """<?xml version="1.0" encoding="UTF-8"?>
<channel name="xfce4-panel" version="1.0">
  <property name="configver" type="int" value="2"/>
  <property name="panels" type="array">
    <value type="int" value="1"/>
    <value type="int" value="2"/>
    <property name="panel-1" type="empty">
      <property name="position" type="string" value="p=6;x=0;y=0"/>
      <property name="length" type="uint" value="100"/>
      <property name="position-locked" type="bool" value="true"/>
      <property name="size" type="uint" value="%(top)d"/>
      <property name="plugin-ids" type="array">
        <value type="int" value="1"/>
        <value type="int" value="2"/>
        <value type="int" value="3"/>
        <value type="int" value="4"/>
        <value type="int" value="5"/>
      </property>
    </property>
    <property name="panel-2" type="empty">
      <property name="position" type="string" value="p=10;x=0;y=0"/>
      <property name="length" type="uint" value="100"/>
      <property name="position-locked" type="bool" value="true"/>
      <property name="size" type="uint" value="%(dock)d"/>
      <property name="plugin-ids" type="array">
        <value type="int" value="6"/>
        <value type="int" value="7"/>
        <value type="int" value="8"/>
      </property>
    </property>
  </property>
  <property name="plugins" type="empty">
    <property name="plugin-1" type="string" value="applicationsmenu"/>
    <property name="plugin-2" type="string" value="tasklist"/>
    <property name="plugin-3" type="string" value="separator">
      <property name="expand" type="bool" value="true"/>
    </property>
    <property name="plugin-4" type="string" value="pager"/>
    <property name="plugin-5" type="string" value="clock"/>
    <property name="plugin-6" type="string" value="showdesktop"/>
    <property name="plugin-7" type="string" value="directorymenu"/>
    <property name="plugin-8" type="string" value="windowmenu"/>
  </property>
</channel>
""" % {"top": TOP_PANEL_HEIGHT, "dock": DOCK_HEIGHT}


class PrivateHome:
    """A temporary HOME with its own XDG folders."""

    def __init__(self, prefix):
        self.root = tempfile.mkdtemp(prefix=prefix)
        self.env = {"HOME": self.root}
        for var, sub in (("XDG_CONFIG_HOME", "config"), ("XDG_CACHE_HOME", "cache"),
                         ("XDG_DATA_HOME", "data"), ("XDG_STATE_HOME", "state"),
                         ("XDG_RUNTIME_DIR", "run")):
            path = os.path.join(self.root, sub)
            os.makedirs(path, mode=0o700)
            self.env[var] = path

    def remove(self):
        shutil.rmtree(self.root, ignore_errors=True)


class SessionBus:
    """A private D-Bus session bus (the Xfce settings daemon is started on it
    on demand, and ends with it)."""

    def __init__(self, env):
        self.proc = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                                     env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                     start_new_session=True)
        line = self.proc.stdout.readline().decode().strip()
        if not line:
            raise HarnessError("dbus-daemon did not start")
        self.address = line

    def stop(self):
        stop_process_group(self.proc, "dbus-daemon")


class XDesktop(h.Display):
    """An Xvfb display with a window manager (and panels) of a real desktop.
    `kind` is "xfce" (xfwm4 with xfce4-panel) or "openbox"."""

    def __init__(self, kind, width=1280, height=1024):
        super().__init__(width, height)
        self.kind = kind
        self.procs = []
        self.home = None
        self.bus = None
        self.panels = []

    def __enter__(self):
        super().__enter__()
        try:
            self._start()
        except BaseException:
            self.__exit__(None, None, None)
            raise
        return self

    def _start(self):
        self.home = PrivateHome("einstufung-%s-" % self.kind)
        env = dict(self.env, **self.home.env)
        env.pop("SESSION_MANAGER", None)
        self.bus = SessionBus(env)
        env["DBUS_SESSION_BUS_ADDRESS"] = self.bus.address
        self.env = env
        if self.kind == "xfce":
            channel = os.path.join(self.home.env["XDG_CONFIG_HOME"], "xfce4", "xfconf", "xfce-perchannel-xml")
            os.makedirs(channel)
            with open(os.path.join(channel, "xfce4-panel.xml"), "w") as f:
                f.write(XFCE_PANEL_CHANNEL)
            self._spawn(["xfwm4", "--compositor=off"], "xfwm4")
            self._wait_for_wm()
            self._spawn(["xfce4-panel"], "xfce4-panel")
            wait_until("the panel and the dock", lambda: self.panels_drawn(), 30)
        elif self.kind == "openbox":
            self._spawn(["openbox"], "openbox")
            self._wait_for_wm()
        else:
            raise HarnessError("unknown desktop %r" % self.kind)
        log("%s is running on %s" % (self.kind, self.name))

    def _spawn(self, argv, name):
        proc = subprocess.Popen(argv, env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                stdin=subprocess.DEVNULL, start_new_session=True)
        self.procs.append((proc, name))
        return proc

    def _wait_for_wm(self):
        def up():
            for proc, name in self.procs:
                if proc.poll() is not None:
                    raise HarnessError("%s ended: %s" % (name, proc.stderr.read().decode(errors="replace")[-500:]))
            r = h._run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=self.env, check=False)
            return b"window id" in r.stdout
        wait_until("the window manager", up, 30)

    def panels_drawn(self):
        """Both of Xfce's panels are mapped at their places."""
        self.panels = sorted((y, hh) for _, x, y, w, hh in self.windows() if w == self.width and
                             ((y == 0 and hh <= TOP_PANEL_HEIGHT + 2) or
                              (y + hh == self.height and hh <= DOCK_HEIGHT + 2)))
        return len(self.panels) == 2

    def panel_rows(self):
        """The rows of the display where a panel lies: (y, height)."""
        return self.panels if self.kind == "xfce" else []

    def key(self, *keys):
        """Presses keys as the student would (the window manager sees them)."""
        h._run(["xdotool", "key", "--clearmodifiers"] + list(keys), env=self.env)

    def __exit__(self, *exc):
        for proc, name in reversed(self.procs):
            stop_process_group(proc, name)
        self.procs = []
        if self.bus:
            self.bus.stop()
        super().__exit__(*exc)
        if self.home:
            self.home.remove()


class Weston:
    """The Wayland compositor weston on a private socket: on the headless
    backend (no input devices; screenshots through its screenshooter), or on
    its X11 backend inside a private Xvfb, which passes the X server's mouse
    and keyboard (xdotool) on to its Wayland clients."""

    def __init__(self, backend, width=1280, height=1024):
        self.backend = backend
        self.width = width
        self.height = height
        self.proc = None
        self.x = None
        self.home = None

    def __enter__(self):
        try:
            self._start()
        except BaseException:
            self.__exit__(None, None, None)
            raise
        return self

    def _start(self):
        self.home = PrivateHome("einstufung-weston-")
        env = dict(os.environ, **self.home.env)
        for var in ("WAYLAND_DISPLAY", "DISPLAY", "QT_QPA_PLATFORM", "QT_SCALE_FACTOR"):
            env.pop(var, None)
        self.socket = "einstufung-%d" % os.getpid()
        argv = ["weston", "--socket=" + self.socket, "--idle-time=0", "--use-pixman", "--debug",
                "--width=%d" % self.width, "--height=%d" % self.height]
        if self.backend == "headless":
            argv.append("--backend=headless-backend.so")
        else:
            self.x = h.Display(self.width, self.height).__enter__()
            env["DISPLAY"] = self.x.name
            # no window manager here: its window lies at the X screen's corner
            argv += ["--backend=x11-backend.so"]
        # weston reads weston.ini from the XDG config folder: none is there.
        self.log_path = os.path.join(self.home.root, "weston.log")
        self.proc = subprocess.Popen(argv + ["--log=" + self.log_path], env=env, stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL, stdin=subprocess.DEVNULL,
                                     start_new_session=True)
        sock = os.path.join(self.home.env["XDG_RUNTIME_DIR"], self.socket)

        def up():
            if self.proc.poll() is not None:
                raise HarnessError("weston ended: %s" % self.weston_log()[-800:])
            return os.path.exists(sock) and "desktop-shell" in self.weston_log()
        wait_until("weston", up, 30)
        self.env = dict(env, WAYLAND_DISPLAY=self.socket)
        self.env.pop("DISPLAY", None)
        log("weston (%s backend) on %s" % (self.backend, self.socket))

    def weston_log(self):
        try:
            with open(self.log_path, errors="replace") as f:
                return f.read()
        except FileNotFoundError:
            return ""

    def shot(self):
        """The compositor's output, through weston's screenshooter."""
        folder = tempfile.mkdtemp(dir=self.home.root)
        try:
            r = subprocess.run(["weston-screenshooter"], env=self.env, cwd=folder, stdout=subprocess.PIPE,
                               stderr=subprocess.STDOUT, timeout=30)
            if r.returncode != 0:
                raise HarnessError("weston-screenshooter failed: %s" % r.stdout.decode(errors="replace")[-300:])
            names = [n for n in os.listdir(folder) if n.endswith(".png")]
            if not names:
                raise HarnessError("weston-screenshooter wrote no picture")
            r = h._run(["/usr/bin/convert", os.path.join(folder, names[0]), "-depth", "8", "ppm:-"])
            return h.Shot.from_ppm(r.stdout)
        finally:
            shutil.rmtree(folder, ignore_errors=True)

    def __exit__(self, *exc):
        stop_process_group(self.proc, "weston")
        if self.x:
            self.x.__exit__(*exc)
        if self.home:
            self.home.remove()
