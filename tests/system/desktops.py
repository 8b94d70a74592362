"""Real desktops for the system tests: Xfce's window manager with its panel,
openbox, the Wayland compositor weston, GNOME Shell and mutter, KDE's KWin on
X11 and Wayland, and the kiosk compositor cage, each started here in a private
session (its own X server or Wayland socket, session bus, settings folder)
and stopped after. Nothing of the machine's own desktop settings is read or
changed: HOME and the XDG folders point into a temporary folder.

Python 3 standard library only.
"""

import os
import re
import shutil
import subprocess
import tempfile

from tests.system import sysharness as h
from tests.system.sysharness import HarnessError, log, stop_process_group, wait_until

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


XFWM4_COMPOSITED_CHANNEL = """<?xml version="1.0" encoding="UTF-8"?>
<channel name="xfwm4" version="1.0">
  <property name="general" type="empty">
    <property name="use_compositing" type="bool" value="true"/>
    <property name="unredirect_overlays" type="bool" value="false"/>
  </property>
</channel>
"""


class Started:
    """Entered by its `_start`; a start that fails half-way stops what it
    started (through `__exit__`) before the error goes on."""

    def __enter__(self):
        try:
            self._start()
        except BaseException:
            self.__exit__(None, None, None)
            raise
        return self


PrivateHome = h.servers.PrivateHome


class SessionBus(h.servers.SessionBus):
    """A private D-Bus session bus (the Xfce settings daemon is started on it
    on demand, and ends with it), started at once."""

    def __init__(self, env, socket=None):
        super().__init__(env, socket)
        self.start()


class DesktopDisplay(h.Display):
    """An Xvfb display with a desktop's processes on it, a private HOME and
    buses of its own (anything with a stop()); on leaving, the processes are
    stopped in reverse order, then the buses, the X server and the HOME."""

    def __init__(self, width, height):
        super().__init__(width, height)
        self.procs = []
        self.home = None
        self.buses = None

    def key(self, *keys):
        """Presses keys as the student would (the desktop sees them)."""
        h._run(["xdotool", "key", "--clearmodifiers"] + list(keys), env=self.env)

    def __exit__(self, *exc):
        for proc, name in reversed(self.procs):
            stop_process_group(proc, name)
        self.procs = []
        if self.buses:
            self.buses.stop()
        super().__exit__(*exc)
        if self.home:
            self.home.remove()


class XDesktop(Started, DesktopDisplay):
    """An Xvfb display with a window manager (and panels) of a real desktop.
    `kind` is "xfce" (xfwm4 with xfce4-panel, compositing or not) or
    "openbox"."""

    def __init__(self, kind, width=1280, height=1024, compositor=False):
        super().__init__(width, height)
        self.kind = kind
        self.compositor = compositor
        self.panels = []
        self.logs = {}

    def _start(self):
        DesktopDisplay.__enter__(self)
        self.home = PrivateHome("einstufung-%s-" % self.kind)
        env = dict(self.env, **self.home.env)
        env.pop("SESSION_MANAGER", None)
        self.buses = SessionBus(env)
        env["DBUS_SESSION_BUS_ADDRESS"] = self.buses.address
        self.env = env
        if self.kind == "xfce":
            channel = os.path.join(self.home.env["XDG_CONFIG_HOME"], "xfce4", "xfconf", "xfce-perchannel-xml")
            os.makedirs(channel)
            with open(os.path.join(channel, "xfce4-panel.xml"), "w") as f:
                f.write(XFCE_PANEL_CHANNEL)
            if self.compositor:
                # xfwm4 leaves a full-screen window out of its composited
                # picture (its default, which in Xvfb hides what its zoom
                # does to the test); composited, its Alt+wheel zoom shows.
                with open(os.path.join(channel, "xfwm4.xml"), "w") as f:
                    f.write(XFWM4_COMPOSITED_CHANNEL)
            self._spawn(["xfwm4", "--compositor=%s" % ("on" if self.compositor else "off")], "xfwm4")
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
        log_path = os.path.join(self.home.root, name + ".log")
        proc = h.servers.spawn(argv, env=self.env, log_path=log_path)
        self.procs.append((proc, name))
        self.logs[name] = log_path
        return proc

    def _wait_for_wm(self):
        def up():
            for proc, name in self.procs:
                if proc.poll() is not None:
                    with open(self.logs[name], errors="replace") as f:
                        raise HarnessError("%s ended: %s" % (name, f.read()[-500:]))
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



class Weston(Started):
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
        self.proc = h.servers.spawn(argv + ["--log=" + self.log_path], env=env)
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


# GNOME, KDE, cage --------------------------------------------------------------


class PrivateBuses:
    """A private session bus, and a second private bus that stands in for the
    system bus (GNOME Shell will not start without one; nothing answers on
    it, as on a PC without the services it asks for)."""

    def __init__(self, env, root):
        self.session = SessionBus(env)
        try:
            self.system = SessionBus(env, socket=os.path.join(root, "system_bus_socket"))
        except BaseException:
            self.session.stop()
            raise
        self.env = {"DBUS_SESSION_BUS_ADDRESS": self.session.address,
                    "DBUS_SYSTEM_BUS_ADDRESS": self.system.address}

    def stop(self):
        self.system.stop()
        self.session.stop()


def schemas_with_override(folder, *overrides):
    """A GSettings schema folder: the machine's schemas with `overrides`
    (.gschema.override files; None for none) added, compiled. Returns the
    folder."""
    os.makedirs(folder)
    for name in os.listdir("/usr/share/glib-2.0/schemas"):
        if name.endswith((".xml", ".override")):
            shutil.copy(os.path.join("/usr/share/glib-2.0/schemas", name), folder)
    for override in overrides:
        if override:
            shutil.copy(override, folder)
    h._run(["glib-compile-schemas", "--strict", folder])
    return folder


def need_root(what):
    if os.geteuid() != 0:
        raise h.Skip("%s needs root here (a private /run/systemd of its own)" % what)


def need_programs(*names):
    missing = [n for n in names if not shutil.which(n)]
    if missing:
        raise h.Skip("not installed: %s (scripts/install-deps)" % " ".join(missing))


class Desktop(DesktopDisplay):
    """An Xvfb display with a private HOME, session and system bus, and one or
    more processes of a desktop on it, stopped in reverse order."""

    def __init__(self, kind, width=1280, height=1024):
        super().__init__(width, height)
        self.kind = kind
        self.logs = {}

    def __enter__(self):
        super().__enter__()
        try:
            self.home = PrivateHome("einstufung-%s-" % self.kind)
            env = dict(self.env, **self.home.env)
            for var in ("SESSION_MANAGER", "XDG_SESSION_TYPE", "XDG_CURRENT_DESKTOP", "QT_QPA_PLATFORM"):
                env.pop(var, None)
            self.buses = PrivateBuses(env, self.home.root)
            env.update(self.buses.env)
            env["GSETTINGS_BACKEND"] = "memory"  # nothing written, nothing of the machine's read
            self.env = env
            self._start()
        except BaseException:
            self.__exit__(None, None, None)
            raise
        return self

    def spawn(self, argv, name, env=None):
        path = os.path.join(self.home.root, name + ".log")
        proc = h.servers.spawn(argv, env=env or self.env, log_path=path)
        self.procs.append((proc, name))
        self.logs[name] = path
        return proc

    def log_of(self, name):
        try:
            with open(self.logs[name], errors="replace") as f:
                return f.read()
        except (KeyError, FileNotFoundError):
            return ""

    def wait_log(self, name, text, timeout):
        proc = next(p for p, n in self.procs if n == name)

        def up():
            if proc.poll() is not None:
                raise HarnessError("%s ended: %s" % (name, self.log_of(name)[-1500:]))
            return text in self.log_of(name)
        try:
            wait_until("%s to say %r" % (name, text), up, timeout)
        except HarnessError as e:
            # What it said instead, to tell a hang from a slow start.
            raise HarnessError("%s; it said: %s" % (e, self.log_of(name)[-3000:])) from e



class GnomeShell(Desktop):
    """GNOME Shell 43 on X11. On a machine with /run/systemd/seats but no login
    service the shell ends at start, so it runs with a private, empty
    /run/systemd of its own (a mount namespace; needs root)."""

    def __init__(self):
        super().__init__("gnome-shell")

    # Run as root here, the shell greets the session with a lasting notice
    # ("Logged in as a privileged user") over every window; a student's
    # account never sees it. Banners are off in this session.
    QUIET = "[org.gnome.desktop.notifications]\nshow-banners=false\n"

    def _start(self):
        need_programs("gnome-shell", "gdbus", "unshare", "glib-compile-schemas")
        need_root("GNOME Shell")
        quiet = os.path.join(self.home.root, "90_quiet.gschema.override")
        with open(quiet, "w") as f:
            f.write(self.QUIET)
        self.env["GSETTINGS_SCHEMA_DIR"] = schemas_with_override(os.path.join(self.home.root, "schemas"), quiet)
        self.spawn(["unshare", "-m", "--propagation", "private", "sh", "-c",
                    'mount -t tmpfs none /run/systemd && exec "$@"', "sh",
                    "gnome-shell", "--x11", "--replace", "--sm-disable"], "gnome-shell")
        self.wait_log("gnome-shell", "GNOME Shell started", 60)
        log("GNOME Shell is running on %s" % self.name)

    def shell_property(self, name):
        r = h._run(["gdbus", "call", "--session", "--dest", "org.gnome.Shell", "--object-path", "/org/gnome/Shell",
                    "--method", "org.freedesktop.DBus.Properties.Get", "org.gnome.Shell", name], env=self.env)
        return r.stdout.decode().strip()

    def overview_active(self):
        return "true" in self.shell_property("OverviewActive")

    def open_overview(self):
        h._run(["gdbus", "call", "--session", "--dest", "org.gnome.Shell", "--object-path", "/org/gnome/Shell",
                "--method", "org.freedesktop.DBus.Properties.Set", "org.gnome.Shell", "OverviewActive", "<true>"],
               env=self.env)


class KWinX11(Desktop):
    """KDE's window manager KWin 5.27 on X11."""

    def __init__(self):
        super().__init__("kwin-x11")

    def _start(self):
        need_programs("kwin_x11")
        self.spawn(["kwin_x11", "--replace"], "kwin_x11")

        def up():
            if self.procs[0][0].poll() is not None:
                raise HarnessError("kwin_x11 ended: %s" % self.log_of("kwin_x11")[-800:])
            r = h._run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=self.env, check=False)
            return b"window id" in r.stdout
        wait_until("KWin", up, 60)
        log("KWin is running on %s" % self.name)


class NestedCompositor(Desktop):
    """A Wayland compositor of a desktop with its Xwayland, nested in a private
    Xvfb whose picture it fills and whose mouse and keyboard it reads: mutter
    (GNOME on Wayland, `monitors` dummy monitors side by side), GNOME Shell on
    Wayland (gnome-shell-wayland, the shell's overview with it) or kwin_wayland
    (KDE on Wayland). `program_env` is what a program in that session gets:
    both its Wayland socket and its X display."""

    def __init__(self, kind, monitors=1, override=None):
        self.monitors = monitors
        self.override = override
        super().__init__(kind, 1280 * monitors, 1024)

    def _start(self):
        need_programs("Xwayland", "glib-compile-schemas",
                      {"mutter-wayland": "mutter", "gnome-shell-wayland": "gnome-shell"}.get(self.kind,
                                                                                         "kwin_wayland"))
        run = self.env["XDG_RUNTIME_DIR"]
        self.socket = "einstufung-%s-%d" % (self.kind, os.getpid())
        if self.kind in ("mutter-wayland", "gnome-shell-wayland"):
            quiet = None
            argv = ["mutter"]
            if self.kind == "gnome-shell-wayland":
                # As GnomeShell: a private /run/systemd, no banners.
                need_root("GNOME Shell")
                quiet = os.path.join(self.home.root, "90_quiet.gschema.override")
                with open(quiet, "w") as f:
                    f.write(GnomeShell.QUIET)
                argv = ["unshare", "-m", "--propagation", "private", "sh", "-c",
                        'mount -t tmpfs none /run/systemd && exec "$@"', "sh", "gnome-shell"]
            # The session's settings: the program reads them too.
            self.env["GSETTINGS_SCHEMA_DIR"] = schemas_with_override(os.path.join(self.home.root, "schemas"),
                                                                     self.override, quiet)
            env = dict(self.env, MUTTER_DEBUG_DUMMY_MODE_SPECS="1280x1024",
                       MUTTER_DEBUG_NUM_DUMMY_MONITORS=str(self.monitors))
            self.spawn(argv + ["--nested", "--wayland", "--wayland-display", self.socket, "--sm-disable"],
                       "mutter", env)
            self.wait_log("mutter", "Using public X11 display", 60)
            display = re.search(r"Using public X11 display (:\d+)", self.log_of("mutter")).group(1)
            # mutter's nested window drops the pointer's motion from the
            # X server's test device until that device first presses a
            # button (then it follows every move): without one, a click lands
            # where the pointer was when the window appeared. A middle click
            # in the corner, before any window of the session is there,
            # presses nothing.
            h._run(["xdotool", "mousemove", str(self.width - 3), str(self.height - 3), "click", "2"], env=self.env)
            if self.kind == "gnome-shell-wayland":
                self.wait_log("mutter", "GNOME Shell started", 60)
            auth = [n for n in os.listdir(run) if n.startswith(".mutter-Xwaylandauth")]
            extra = {"XAUTHORITY": os.path.join(run, auth[0])} if auth else {}
        elif self.kind == "kwin-wayland":
            # kwin_wayland carries a file capability, which a process of this
            # kind may not take up ("Operation not permitted"): a plain copy runs.
            binary = os.path.join(self.home.root, "kwin_wayland")
            shutil.copy("/usr/bin/kwin_wayland", binary)
            env_file = os.path.join(self.home.root, "session.env")
            self.spawn([binary, "--x11-display", self.name, "--width", "1280", "--height", "1024",
                        "--socket", self.socket, "--no-lockscreen", "--xwayland",
                        "--exit-with-session", "sh -c 'env > %s.new && mv %s.new %s && exec sleep 3600'"
                        % (env_file, env_file, env_file)], "kwin_wayland")

            def env_written():
                if self.procs[-1][0].poll() is not None:
                    raise HarnessError("kwin_wayland ended: %s" % self.log_of("kwin_wayland")[-1500:])
                return os.path.exists(env_file)
            wait_until("KWin's session to start", env_written, 60)
            with open(env_file) as f:
                session = dict(line.rstrip("\n").split("=", 1) for line in f if "=" in line)
            display = session.get("DISPLAY")
            if not display:
                raise HarnessError("KWin gave its session no X display")
            extra = {"XAUTHORITY": session["XAUTHORITY"]} if session.get("XAUTHORITY") else {}
        else:
            raise HarnessError("unknown compositor %r" % self.kind)
        self.program_env = dict(extra, DISPLAY=display, WAYLAND_DISPLAY=self.socket, QT_QPA_PLATFORM="")
        self.inner_env = dict(self.env, **self.program_env)
        wait_until("Xwayland", lambda: h._run(["xdpyinfo"], env=self.inner_env, check=False).returncode == 0, 30)
        log("%s is running on %s, its Xwayland is %s" % (self.kind, self.name, display))

    overview_active = GnomeShell.overview_active
    shell_property = GnomeShell.shell_property
    open_overview = GnomeShell.open_overview

    def windows(self):
        """Top-level windows of the session's Xwayland."""
        saved, self.env = self.env, self.inner_env
        try:
            return h.Display.windows(self)
        finally:
            self.env = saved

    def park_mouse(self):
        h._run(["xdotool", "mousemove", str(self.width - 3), str(self.height - 3)], env=self.env)

    def click(self, x, y):
        # The compositor takes a press where it last saw the pointer, which
        # lags behind the X server's: the pointer goes there first.
        h._run(["xdotool", "mousemove", str(x), str(y), "sleep", "0.15"], env=self.env)
        super().click(x, y)


class Cage(Started):
    """The kiosk compositor cage on its X11 backend in a private Xvfb, running
    one command as another user (cage refuses root): the session as a
    display manager starts it. Its output (the X11 backend's window, 1024x768)
    fills the Xvfb's picture."""

    def __init__(self, argv, path_dir, width=1024, height=768, outputs=1):
        self.argv = argv
        self.path_dir = path_dir
        self.outputs = outputs
        self.width, self.height = width * outputs, height
        self.x = None
        self.proc = None
        self.home = None

    def _start(self):
        need_programs("cage", "setpriv")
        import pwd
        # cage refuses to run as root: there it runs as nobody, as a
        # student's account would run it.
        user = pwd.getpwnam("nobody") if os.geteuid() == 0 else pwd.getpwuid(os.geteuid())
        self.x = h.Display(self.width, self.height).__enter__()
        self.home = PrivateHome("einstufung-cage-")
        os.chmod(self.home.root, 0o755)
        if os.geteuid() == 0:
            for dirpath, dirs, files in os.walk(self.home.root):
                os.chown(dirpath, user.pw_uid, user.pw_gid)
        env = dict(os.environ, **self.home.env)
        for var in ("WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "QT_SCALE_FACTOR", "DBUS_SESSION_BUS_ADDRESS",
                    "XAUTHORITY"):
            env.pop(var, None)
        env.update(DISPLAY=self.x.name, WLR_BACKENDS="x11", WLR_RENDERER="pixman",
                   PATH=self.path_dir + ":" + env.get("PATH", "/usr/bin:/bin"),
                   CUPS_SERVER="/nonexistent/cups.sock", WLR_X11_OUTPUTS=str(self.outputs))
        self.env = env
        self.log_path = os.path.join(self.home.root, "cage.log")
        as_user = (["setpriv", "--reuid=%d" % user.pw_uid, "--regid=%d" % user.pw_gid, "--clear-groups", "--"]
                   if os.geteuid() == 0 else [])
        self.proc = h.servers.spawn(as_user + self.argv, env=env, cwd=self.home.root, log_path=self.log_path)
        log("cage started as %s on %s: %s" % (user.pw_name, self.x.name, " ".join(self.argv)))
        if self.outputs > 1:
            self._side_by_side()

    def _side_by_side(self):
        """Each output is a window of the X server, all at its corner: they
        are put side by side, as monitors stand."""
        def windows():
            if self.proc.poll() is not None:
                raise HarnessError("cage ended: %s" % self.output()[-800:])
            r = h._run(["xwininfo", "-root", "-children"], env=self.x.env)
            return re.findall(r"^\s+(0x[0-9a-f]+) .*\s(\d+)x(\d+)\+", r.stdout.decode(), re.M)
        found = wait_until("cage's %d outputs" % self.outputs,
                           lambda: len(windows()) >= self.outputs and windows(), 30)
        for i, (wid, w, hh) in enumerate(found[:self.outputs]):
            h._run(["xdotool", "windowmove", wid, str(i * (self.width // self.outputs)), "0"], env=self.x.env)

    def output(self):
        with open(self.log_path, errors="replace") as f:
            return f.read()

    def alive(self):
        return self.proc.poll() is None

    def __exit__(self, *exc):
        stop_process_group(self.proc, "cage")
        if self.x:
            self.x.__exit__(*exc)
        if self.home:
            self.home.remove()
