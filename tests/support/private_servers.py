#!/usr/bin/env python3
"""The tests' private servers, the one place that starts and stops them: an X
server (Xvfb), a session bus (dbus-daemon), an accessibility bus (at-spi2-core's
launcher), the processes of a desktop (window managers, compositors, panels,
the screen reader), of a print server (tests/print/private_cups.py: cupsd,
ippeveprinter and its bus) and the print tests' misbehaving proxy
(tests/print/ipp_proxy.py), each leading a session and process group of its
own, stopped with everything in them and never anything else. The one wait
(wait_until), the one `Skip`, the one command runner (run) and the one stopper
(stop_process_group) of the harness are here too. Nothing of the machine's is used or changed: each
server picks a free display or address itself and says it, so that tests
running beside each other, and other X servers starting and stopping beside
them, never share one.

As a module (the Python system tests, tests/system):

    with XServer(1280, 1024) as x, SessionBus(x.env) as bus:
        env = dict(x.env, DBUS_SESSION_BUS_ADDRESS=bus.address)

As a command (`with-servers`, beside this file), for shell scripts and
programs that need a display:

    with-servers --x 1024x768 --bus -- COMMAND ARGS...

starts the servers, runs COMMAND with DISPLAY, DBUS_SESSION_BUS_ADDRESS (and
with --a11y the accessibility bus on it) set, stops everything and exits
with COMMAND's exit code. Without a COMMAND it serves: it writes one line
`NAME=VALUE` for each variable (and XVFB_PID, IPP_PROXY_PID, the processes
of the X server and the proxy), then `READY`, on its standard output, then
what the servers report (the proxy's "triggered"), and stops everything
when its standard input ends or it gets SIGTERM (the C++ tests'
tests/support/PrivateServers.* use it so). Any start that fails exits with 3 and says why on standard
error. Each server ends with the helper even when it is killed.

Python 3 standard library only.
"""

import argparse
import os
import pwd
import select
import signal
import shutil
import subprocess
import sys
import tempfile
import time

BUS_LAUNCHER = "/usr/libexec/at-spi-bus-launcher"
IPP_PROXY = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "print", "ipp_proxy.py")


class ServerError(AssertionError):
    """A private server could not be started."""


class Skip(Exception):
    """A test that cannot run on this machine, with the reason."""


def wait_until(what, predicate, timeout, interval=0.05, error=ServerError, passing=()):
    """Polls predicate() until it returns something true; returns that value.
    After `timeout` seconds raises `error`. An exception of a type in
    `passing` counts as a false answer (a screenshot taken while the screen
    changes may not parse yet) and is named in the time-out's message."""
    deadline = time.monotonic() + timeout
    last_error = None
    while True:
        try:
            value = predicate()
            if value:
                return value
        except passing as e:
            last_error = e
        if time.monotonic() > deadline:
            raise error("timed out after %.0f s waiting for %s%s" % (
                timeout, what, (" (%s)" % last_error) if last_error else ""))
        time.sleep(interval)


def run(argv, env=None, input_bytes=None, timeout=30, check=True, error=ServerError):
    """Runs a tool to its end and returns its CompletedProcess (output and
    errors as bytes); with `check`, an exit code other than 0 raises `error`
    with the end of what it said."""
    r = subprocess.run(argv, env=env, input=input_bytes, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                       timeout=timeout)
    if check and r.returncode != 0:
        said = (r.stderr or r.stdout).decode(errors="replace").strip()
        raise error("%s failed (%d): %s" % (" ".join(argv[:3]), r.returncode, said[-800:]))
    return r


# Processes in sessions of their own --------------------------------------------


# Ahead of each process's program: it gets SIGTERM when the process that
# started it ends, even by SIGKILL (a test stopped at its time limit), so that
# no server outlives its test. (util-linux's setpriv, in every Debian; a
# process that changes its user drops this, its group is still stopped by
# stop_process_group.)
_SETPRIV = shutil.which("setpriv")


def spawn(argv, env=None, log_path=None, cwd=None, pass_fds=(), stdout=None, user=None, stderr=None):
    """Starts argv in a process group of its own (so that what it starts in
    turn is stopped with it), ended with the process that started it,
    standard input on /dev/null, its output to log_path (both
    streams) or to `stdout` or nowhere; its errors with its output, or to
    `stderr` where that is given. With `user` (uid, gid) it runs as that
    user, its parent-death signal set after the change of user."""
    guard = ["--pdeathsig", "TERM"]
    if user:
        if not _SETPRIV:
            raise ServerError("setpriv is not installed (util-linux)")
        guard = ["--reuid=%d" % user[0], "--regid=%d" % user[1], "--clear-groups"] + guard
    prefix = [_SETPRIV] + guard + ["--"] if _SETPRIV else []
    out = open(log_path, "wb") if log_path else (stdout if stdout is not None else subprocess.DEVNULL)
    try:
        return subprocess.Popen(prefix + argv, env=env, cwd=cwd, stdin=subprocess.DEVNULL, stdout=out,
                                stderr=stderr if stderr is not None else
                                subprocess.STDOUT if log_path or stdout is not None else subprocess.DEVNULL,
                                pass_fds=pass_fds, start_new_session=True)
    finally:
        if log_path:
            out.close()


def running(pid, program):
    """True when `pid` is a live (not zombie) process of that program."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            stat = f.read()
    except OSError:
        return False
    comm = stat[stat.index("(") + 1:stat.rindex(")")]
    state = stat[stat.rindex(")") + 2:][:1]
    return comm.startswith(program[:15]) and state != "Z"


class Recorded:
    """A process started by spawn in another process of the tests, known by
    its id and program (the print server's record keeps them so): for
    stop_process_group, it lives while its id names a live process of that
    program."""

    def __init__(self, pid, program):
        self.pid, self.program, self.returncode = pid, program, None
        self.poll()  # an id that no longer names that program is never signalled

    def poll(self):
        if self.returncode is None and not running(self.pid, self.program):
            self.returncode = 0  # unknown: its parent reaps it
        return self.returncode

    def wait(self, timeout=None):
        deadline = None if timeout is None else time.monotonic() + timeout
        while self.poll() is None:
            if deadline is not None and time.monotonic() > deadline:
                raise subprocess.TimeoutExpired(self.program, timeout)
            time.sleep(0.05)
        return self.returncode


def _session_members(sid):
    """The live processes of the session `sid` (a process started by spawn
    leads a session of its own; what it starts stays in it, even in a
    process group of its own, as GNOME Shell's input method daemon does)."""
    members = []
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % name) as f:
                state, _ppid, _pgrp, session = f.read().rsplit(")", 1)[1].split()[:4]
        except (OSError, ValueError):
            continue
        if int(session) == sid and state != "Z":
            members.append(int(name))
    return members


def _signal(pids, sig):
    for pid in pids:
        try:
            os.kill(pid, sig)
        except ProcessLookupError:
            pass


def stop_process_group(proc, name, log=None, kill_after=10):
    """Ends a process started by spawn and everything it started: its group,
    and the rest of its session: SIGTERM, SIGKILL after kill_after seconds
    (at once with 0), each woken should it be stopped. Only those: never a
    process found by its name. (Its session is read while the process is
    not yet waited for, so that its number cannot be another's; `proc` is
    the Popen of spawn, or a Recorded process of another.)"""
    if proc is None or proc.returncode is not None:
        return
    sig = signal.SIGKILL if kill_after == 0 else signal.SIGTERM
    others = [p for p in _session_members(proc.pid) if p != proc.pid]
    if proc.poll() is None:
        try:
            os.killpg(proc.pid, sig)
            os.killpg(proc.pid, signal.SIGCONT)  # a stopped (frozen) process acts on it only once woken
        except ProcessLookupError:
            pass
    _signal(others, sig)
    _signal(others, signal.SIGCONT)
    try:
        proc.wait(kill_after or None)
    except subprocess.TimeoutExpired:
        if log:
            log("%s did not end on SIGTERM; killed" % name)
        try:
            os.killpg(proc.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        proc.wait()
    # The rest of the session: a moment to end, then SIGKILL.
    deadline = time.monotonic() + (2 if kill_after else 0)
    while True:
        members = set(_session_members(proc.pid)) if others else set()
        left = [p for p in others if p in members]
        if not left or time.monotonic() >= deadline:
            break
        time.sleep(0.05)
    _signal(left, signal.SIGKILL)


def read_line(fd, proc, what, timeout=30, close=True):
    """Reads the line a starting server writes on the pipe `fd` (its display,
    its address), up to and with its newline, and closes the pipe (unless
    `close` is false: the server reports more on it). Up to the newline:
    Xvfb writes the number and the newline apart, and a pipe closed between
    the two makes its second write fail, upon which it exits."""
    buf = b""
    deadline = time.monotonic() + timeout
    try:
        while not buf.endswith(b"\n"):
            left = deadline - time.monotonic()
            if left <= 0:
                raise ServerError("%s named nothing within %d s" % (what, timeout))
            ready, _, _ = select.select([fd], [], [], min(left, 0.5))
            if not ready:
                if proc.poll() is not None:
                    raise ServerError("%s ended (exit code %s) before it named itself" % (what, proc.returncode))
                continue
            chunk = os.read(fd, 256)
            if not chunk:
                raise ServerError("%s ended (exit code %s) before it named itself" % (what, proc.poll()))
            buf += chunk
    finally:
        if close:
            os.close(fd)
    return buf.decode().strip()


class Server:
    """A process of its own group, stopped (with its group) on leaving."""

    name = "server"
    proc = None

    def __enter__(self):
        try:
            self.start()
        except BaseException:
            self.stop()
            raise
        return self

    def __exit__(self, *exc):
        self.stop()

    def stop(self):
        stop_process_group(self.proc, self.name)
        self.proc = None

    def spawn_named(self, argv_for, env, user=None):
        """Starts argv_for(fd) as this server's process, with a pipe at `fd`
        on which it names itself (its display, its address), and returns
        that line."""
        rfd, wfd = os.pipe()
        try:
            self.proc = spawn(argv_for(wfd), env=env, pass_fds=(wfd,), user=user)
        except BaseException:
            os.close(rfd)
            raise
        finally:
            os.close(wfd)
        return read_line(rfd, self.proc, self.name)


class XServer(Server):
    """Xvfb, one screen of width x height at 24 bits, no TCP, on the first
    free display (-displayfd). `env` is the given environment (or this
    process's) with DISPLAY set to it and no Wayland display."""

    name = "Xvfb"

    def __init__(self, width=1280, height=1024, dpi=None, env=None):
        self.width, self.height, self.dpi = width, height, dpi
        self.base_env = env
        self.display = None
        self.env = None

    def start(self):
        if not shutil.which("Xvfb"):
            raise ServerError("Xvfb is not installed (xvfb)")
        number = self.spawn_named(
            lambda fd: ["Xvfb", "-displayfd", str(fd), "-screen", "0", "%dx%dx24" % (self.width, self.height),
                        "-nolisten", "tcp", "-noreset"] + (["-dpi", str(self.dpi)] if self.dpi else []),
            self.base_env)
        if not number.isdigit():
            raise ServerError("Xvfb named no display number: %r" % number)
        self.display = ":" + number
        self.env = dict(self.base_env if self.base_env is not None else os.environ, DISPLAY=self.display)
        self.env.pop("WAYLAND_DISPLAY", None)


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


class SessionBus(Server):
    """A D-Bus bus with the standard session configuration, as a desktop has
    one (it starts services such as the accessibility bus when asked). With
    `socket`, it listens on that path (a stand-in for the system bus);
    otherwise on an address it picks itself. `address` is where it listens.
    With `config`, that configuration file (which names where it listens)
    instead of the session's; with `user` (uid, gid), it runs as that user.

    The services it starts take its environment. Where `env` gives no home
    of its own (the user's real one, or none), they get a temporary home:
    the settings service (dconf), which every GSettings client on the bus
    writes through, would otherwise write the user's own desktop settings."""

    name = "dbus-daemon"

    def __init__(self, env=None, socket=None, config=None, user=None):
        self.env = env
        self.socket = socket
        self.config = config
        self.user = user
        self.address = None
        self.home = None

    def start(self):
        if not shutil.which("dbus-daemon"):
            raise ServerError("dbus-daemon is not installed (dbus)")
        argv = ["dbus-daemon", "--config-file=" + self.config if self.config else "--session", "--nofork",
                "--nopidfile"]
        if self.socket:
            argv.append("--address=unix:path=" + self.socket)
        env = dict(self.env if self.env is not None else os.environ)
        if os.path.realpath(env.get("HOME", "/")) in (os.path.realpath(pwd.getpwuid(os.getuid()).pw_dir), "/"):
            self.home = PrivateHome("einstufung-bus-home-")
            env.update(self.home.env)
        self.address = self.spawn_named(lambda fd: argv + ["--print-address=%d" % fd], env, self.user)
        if not self.address:
            raise ServerError("dbus-daemon gave no address")

    def stop(self):
        super().stop()
        if self.home:
            self.home.remove()
            self.home = None


class AccessibilityBus(Server):
    """The accessibility bus (at-spi2-core's launcher, which starts the bus
    and its registry) on a session bus whose environment `env` names; with
    screen_reader, the bus says a screen reader is switched on. The
    launcher keeps that switch in GSettings: in memory here, so that no test
    writes the user's own settings. Its socket, which it names after the
    display, lies in a runtime folder of its own, not in the user's."""

    name = "at-spi-bus-launcher"

    def __init__(self, env, screen_reader=False):
        self.env = env
        self.screen_reader = screen_reader
        self.runtime = None
        self.held = False

    def start(self):
        if not os.path.exists(BUS_LAUNCHER):
            raise ServerError("%s is missing (at-spi2-core)" % BUS_LAUNCHER)
        self.runtime = tempfile.mkdtemp(prefix="einstufung-a11y-")
        self.proc = spawn([BUS_LAUNCHER, "--launch-immediately", "--screen-reader=%d" % int(self.screen_reader)],
                          env=dict(self.env, GSETTINGS_BACKEND="memory", XDG_RUNTIME_DIR=self.runtime))

        def up():
            if self.proc.poll() is not None:
                raise ServerError("at-spi-bus-launcher ended (exit code %d)" % self.proc.returncode)
            return self.address() is not None
        wait_until("the accessibility bus", up, 20)

    def stop(self):
        self.resume()
        super().stop()
        if self.runtime:
            shutil.rmtree(self.runtime, ignore_errors=True)
            self.runtime = None

    def hold(self):
        """Stops the launcher (not the bus it started): programs that ask it
        for the bus's address get their answer only once it is resumed, as
        from a launcher starved on a busy PC."""
        os.kill(self.proc.pid, signal.SIGSTOP)
        self.held = True

    def resume(self):
        if self.held and self.proc and self.proc.poll() is None:
            os.kill(self.proc.pid, signal.SIGCONT)
        self.held = False

    def _ask(self, *args):
        return run(["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus"] + list(args),
                   env=self.env, timeout=10, check=False)

    def address(self):
        """The accessibility bus's own address, or None while it has none."""
        r = self._ask("org.a11y.Bus.GetAddress")
        if r.returncode != 0 or b"unix:" not in r.stdout:
            return None
        return r.stdout.decode().split('"')[1]

    def set_screen_reader(self, on):
        """Switches the bus's ScreenReaderEnabled, as a desktop's settings do."""
        r = self._ask("org.freedesktop.DBus.Properties.Set", "string:org.a11y.Status", "string:ScreenReaderEnabled",
                      "variant:boolean:%s" % ("true" if on else "false"))
        if r.returncode != 0:
            raise ServerError("the accessibility bus took no ScreenReaderEnabled")

    def screen_reader_enabled(self):
        r = self._ask("org.freedesktop.DBus.Properties.Get", "string:org.a11y.Status", "string:ScreenReaderEnabled")
        return r.returncode == 0 and b"boolean true" in r.stdout


class IppProxy(Server):
    """The print tests' loopback proxy (tests/print/ipp_proxy.py) in front
    of the CUPS server at `upstream`, listening on `listen` (the clients'
    CUPS_SERVER) and misbehaving at the first request of `operation` as
    `action` says. Its reports after it listens ("triggered" when it acted)
    come on `events`, a pipe; its errors go to this process's standard
    error."""

    name = "ipp_proxy"

    def __init__(self, upstream, listen, operation, action, env=None):
        self.upstream, self.listen, self.operation, self.action = upstream, listen, operation, action
        self.env = env
        self.events = None

    def start(self):
        rfd, wfd = os.pipe()
        self.events = rfd
        try:
            self.proc = spawn([sys.executable, IPP_PROXY, self.upstream, self.listen, self.operation, self.action],
                              env=self.env, stdout=wfd, stderr=sys.stderr)
        finally:
            os.close(wfd)
        said = read_line(rfd, self.proc, self.name, close=False)
        if said != "ready":
            raise ServerError("the proxy said %r instead of ready" % said)

    def stop(self):
        super().stop()
        if self.events is not None:
            os.close(self.events)
            self.events = None


class Servers:
    """What the command starts: an X server, a session bus on it, an
    accessibility bus on that, the print tests' proxy (ipp_proxy: upstream,
    listen, operation, action); `env` names them all. Stopped in reverse
    order."""

    def __init__(self, x=None, bus=False, a11y=False, dpi=None, ipp_proxy=None):
        self.x_size, self.bus, self.a11y, self.dpi = x, bus or a11y, a11y, dpi
        self.ipp_proxy = ipp_proxy
        self.started = []
        self.env = dict(os.environ)

    def __enter__(self):
        try:
            if self.x_size:
                x = XServer(*self.x_size, dpi=self.dpi, env=self.env)
                self._start(x)
                self.env = x.env
            if self.bus:
                bus = SessionBus(self.env)
                self._start(bus)
                self.env["DBUS_SESSION_BUS_ADDRESS"] = bus.address
                self.env.pop("AT_SPI_BUS_ADDRESS", None)
            if self.a11y:
                self._start(AccessibilityBus(self.env))
            if self.ipp_proxy:
                proxy = IppProxy(*self.ipp_proxy, env=self.env)
                self._start(proxy)
                self.env["CUPS_SERVER"] = proxy.listen
        except BaseException:
            self.__exit__()
            raise
        return self

    def _start(self, server):
        self.started.append(server)
        server.start()

    def __exit__(self, *exc):
        while self.started:
            self.started.pop().stop()

    def names(self):
        """What serving writes: the variables, and the processes of the X
        server (whose CPU time the benchmarks read) and of the proxy."""
        keys = ((["DISPLAY"] if self.x_size else []) + (["DBUS_SESSION_BUS_ADDRESS"] if self.bus else []) +
                (["CUPS_SERVER"] if self.ipp_proxy else []))
        pids = [("XVFB_PID", str(s.proc.pid)) for s in self.started if isinstance(s, XServer)]
        pids += [("IPP_PROXY_PID", str(s.proc.pid)) for s in self.started if isinstance(s, IppProxy)]
        return [(k, self.env[k]) for k in keys] + pids

    def events(self):
        """The pipes on which started servers report after they are up."""
        return [s.events for s in self.started if getattr(s, "events", None) is not None]


def serve_until_input_ends(servers):
    """The serving form's wait: until standard input ends, passing on what
    the servers report, line by line as they write it."""
    inputs = [sys.stdin.fileno()] + servers.events()
    while True:
        ready, _, _ = select.select(inputs, [], [])
        for fd in ready:
            data = os.read(fd, 4096)
            if fd == inputs[0]:
                if not data:
                    return
            elif not data:
                inputs.remove(fd)
            else:
                sys.stdout.buffer.write(data)
                sys.stdout.flush()


def start_serving(argv):
    """Starts a helper in its serving form (this module's, or the print
    server's) and reads what it names up to READY: (process, {NAME: VALUE}).
    The helper runs until the process's standard input is closed."""
    proc = subprocess.Popen(argv, stdin=subprocess.PIPE, stdout=subprocess.PIPE)
    names = {}
    for line in proc.stdout:
        line = line.decode().strip()
        if line == "READY":
            return proc, names
        key, _, value = line.partition("=")
        names[key] = value
    raise ServerError("the helper ended without READY (exit code %s)" % proc.wait())


def _size(text):
    try:
        w, h = text.lower().split("x")
        return int(w), int(h)
    except ValueError:
        raise argparse.ArgumentTypeError("not WIDTHxHEIGHT: %r" % text)


def main(argv):
    if "--" in argv:
        at = argv.index("--")
        argv, command = argv[:at], argv[at + 1:]
    else:
        command = []
    ap = argparse.ArgumentParser(prog="with-servers", description=__doc__.split("\n\n")[0])
    ap.add_argument("--x", nargs="?", const=(1280, 1024), type=_size, metavar="WxH",
                    help="an X server (Xvfb) of that size (1280x1024 if none is given)")
    ap.add_argument("--dpi", type=int, help="the X server's resolution")
    ap.add_argument("--bus", action="store_true", help="a session bus")
    ap.add_argument("--a11y", action="store_true", help="an accessibility bus on the session bus")
    ap.add_argument("--ipp-proxy", nargs=4, metavar=("UPSTREAM", "LISTEN", "OPERATION", "ACTION"),
                    help="the print tests' proxy (tests/print/ipp_proxy.py) in front of the CUPS server at UPSTREAM,"
                    " listening on LISTEN (named as CUPS_SERVER)")
    args = ap.parse_args(argv)
    stopping = []

    def on_term(signum, frame):
        stopping.append(signum)
        raise KeyboardInterrupt
    signal.signal(signal.SIGTERM, on_term)
    signal.signal(signal.SIGHUP, on_term)
    try:
        with Servers(args.x, args.bus, args.a11y, args.dpi, args.ipp_proxy) as servers:
            if not command:
                for k, v in servers.names():
                    print("%s=%s" % (k, v))
                print("READY", flush=True)
                serve_until_input_ends(servers)
                return 0
            child = subprocess.Popen(command, env=servers.env)
            try:
                return child.wait()
            except KeyboardInterrupt:
                child.send_signal(signal.SIGTERM)
                try:
                    child.wait(10)
                except subprocess.TimeoutExpired:
                    child.kill()
                    child.wait()
                return 128 + (stopping[0] if stopping else signal.SIGINT)
    except ServerError as e:
        print("with-servers: %s" % e, file=sys.stderr)
        return 3
    except KeyboardInterrupt:
        return 128 + (stopping[0] if stopping else signal.SIGINT)
    except FileNotFoundError as e:
        print("with-servers: %s" % e, file=sys.stderr)
        return 127


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
