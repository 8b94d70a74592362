#!/usr/bin/env python3
"""A private CUPS server for one printing test, run as an ordinary user.

The test's own cupsd, with its own configuration, spool, cache, log and
output folders in a folder of the test's (under the build tree), listening on
its own socket; the program is pointed at it by CUPS_SERVER. The machine's own
CUPS server, its queues and its default destination are never asked or
changed. The server runs as the user who runs the test; when that is root, as
an unprivileged user (nobody) that owns the server's folder, as CUPS's own
test suite does, from a copy of the system's cupsd (which no security profile
of the system confines to the system's own folders). Its ServerBin is private
too: links to the system's filters, daemons and ipp backend, and the
project's capture backend (capture_backend.py), which writes each job's
document into the server's folder. Each server has at most one queue, which is its default destination:

    capture     a raw queue to the capture backend: the program's document
                lands, byte for byte, in FOLDER/captured/job-ID.doc.
    everywhere  a driverless queue (`lpadmin -m everywhere`) for an emulated
                IPP Everywhere printer (ippeveprinter) of the test's own, on a
                port of its own; the document lands in the printer's spool
                folder. ippeveprinter wants a D-Bus system bus to reach a
                DNS-SD daemon: it is given a private bus of its own, with no
                daemon on it (it announces nothing).
    pdf         a cups-pdf queue. The cups-pdf backend refuses to run unless the
                scheduler runs as root, and writes into one machine-wide
                folder: never started, the test skips.
    none        no queue, so no default destination.

Job ids start at a random number, so that no two servers' jobs carry the same
id.

Its processes are started and stopped by the tests' server helper
(tests/support/private_servers.py): each in a session and process group of
its own, ended with the process that started the server even when that one is
killed. A Python test starts the server itself (PrivateCups.start, stop); the
C++ tests and ctest use the command line, from the source folder (exit code 77
means skipped, the reason on standard error):

    python3 -m tests.print.private_cups serve FOLDER
            [--queue capture|everywhere|pdf|none] [--max-request-size SIZE]
            [--policy login]
                                    starts the server, writes the client's
                                    environment (NAME=VALUE lines), then READY,
                                    and stops the server when its standard input
                                    ends (or on SIGTERM)
    ... page FOLDER [--timeout S]   path of the one printed page
    ... jobs FOLDER                 every job of the server
    ... admin FOLDER reject|disable|delete|freeze|thaw|end|allow-other
                                    changes the server or its queue
    ... stop FOLDER                 stops the server's processes
    ... stop-all FOLDER             stop of every server below FOLDER

Python 3 standard library only.
"""

import argparse
import glob
import grp
import json
import os
import pwd
import random
import re
import shutil
import signal
import socket
import sys
import tempfile

from tests.support import private_servers as servers
from tests.support.private_servers import Skip

SKIPPED = 77
QUEUE = "SHEET"
KINDS = ("capture", "everywhere", "pdf", "none")
SYSTEM_SERVERBIN = "/usr/lib/cups"
HERE = os.path.dirname(os.path.abspath(__file__))
CAPTURE_BACKEND = os.path.join(HERE, "capture_backend.py")
# The unprivileged user a server runs as when the tests run as root.
UNPRIVILEGED = "nobody"


class CupsError(servers.ServerError):
    """The print server did not start, or did not do what was asked."""


def tool(name):
    """The path of a program; the administration tools live in /usr/sbin,
    which an ordinary user's PATH may lack."""
    path = os.environ.get("PATH", os.defpath) + ":/usr/sbin:/sbin:/usr/bin"
    found = shutil.which(name, path=path)
    if not found:
        raise CupsError("%s is not installed (scripts/install-deps)" % name)
    return found


def is_root():
    return os.geteuid() == 0


def server_user():
    """(uid, gid, user name, group name) the server runs as: the caller, or
    the unprivileged user when the caller is root."""
    if is_root():
        try:
            pw = pwd.getpwnam(UNPRIVILEGED)
        except KeyError:
            raise Skip("the tests run as root, and there is no user %r to run the print server as" % UNPRIVILEGED)
    else:
        pw = pwd.getpwuid(os.geteuid())
    return pw.pw_uid, pw.pw_gid, pw.pw_name, grp.getgrgid(pw.pw_gid).gr_name


def server_ids():
    """The (uid, gid) the server's processes run as when they change user
    (the tests run as root), or None."""
    if not is_root():
        return None
    uid, gid, _, _ = server_user()
    return uid, gid


def _wait(what, predicate, timeout, interval=0.1):
    return servers.wait_until(what, predicate, timeout, interval, error=CupsError)


def _free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def _reachable_by(path, uid, gid):
    """True when every folder above path may be passed by that user."""
    path = os.path.dirname(os.path.abspath(path))
    while True:
        st = os.stat(path)
        if st.st_uid == uid:
            ok = st.st_mode & 0o100
        elif st.st_gid == gid:
            ok = st.st_mode & 0o010
        else:
            ok = st.st_mode & 0o001
        if not ok:
            return False
        parent = os.path.dirname(path)
        if parent == path:
            return True
        path = parent


# The server ----------------------------------------------------------------

CUPSD_CONF = """\
Listen {socket}
Browsing No
BrowseLocalProtocols none
WebInterface No
LogLevel info
MaxLogSize 0
DefaultAuthType None
PreserveJobHistory Yes
<Policy default>
{job_limits}  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
"""

# --policy login: printing needs a user name and password (Basic), as a
# school's server that counts pages may ask; the server knows no password
# for the test's user.
LOGIN_LIMITS = """\
  <Limit Create-Job Print-Job Print-URI Validate-Job Send-Document>
    AuthType Basic
    Require valid-user
    Order deny,allow
  </Limit>
"""
POLICIES = {None: "", "login": LOGIN_LIMITS}
# admin allow-other: the queue lets this user alone print.
OTHER_USER = "einstufung-other"

CUPS_FILES_CONF = """\
ServerRoot {base}
ServerBin {base}/bin
RequestRoot {base}/spool
TempDir {base}/spool/tmp
CacheDir {base}/cache
StateDir {base}/state
AccessLog {base}/log/access_log
ErrorLog {base}/log/error_log
PageLog {base}/log/page_log
Printcap {base}/printcap
FileDevice No
User {user}
Group {group}
SystemGroup {group}
"""

# The private system bus of ippeveprinter: anyone on it may do anything.
BUS_CONF = """\
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:path={socket}</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow own="*"/>
    <allow send_destination="*"/>
    <allow receive_sender="*"/>
  </policy>
</busconfig>
"""


class PrivateCups:
    """The private server of one test, kept in `folder` (see the module's
    description). Its record lives in folder/server.json, so that the
    commands that read or change the server may run in other processes than
    the one that started it."""

    # The server's processes, in the order they are stopped.
    PROGRAMS = ("ippeveprinter", "dbus-daemon", "cupsd")

    def __init__(self, folder):
        self.folder = os.path.abspath(folder)
        self.record_file = os.path.join(self.folder, "server.json")
        self.record = {}
        self.procs = {}  # program: Popen, of the processes this object started
        self.bus = None
        if os.path.exists(self.record_file):
            with open(self.record_file) as f:
                self.record = json.load(f)

    def _save(self):
        with open(self.record_file, "w") as f:
            json.dump(self.record, f, indent=1)

    def env(self, base=None):
        """The environment that points a CUPS client (the program, lpadmin,
        lpstat) at this server and away from the machine's settings."""
        env = dict(base if base is not None else os.environ)
        for name in ("LPDEST", "PRINTER"):
            env.pop(name, None)
        env["CUPS_SERVER"] = self.record["socket"]
        env["CUPS_SERVERROOT"] = self.record["base"]
        return env

    def _client(self, argv, check=True):
        argv = [tool(argv[0])] + list(argv[1:])
        return servers.run(argv, env=self.env(), timeout=60, check=check, error=CupsError).stdout.decode(
            errors="replace")

    def _process(self, program):
        """The server's process of that program: the Popen where this object
        started it, else the one its record names; None when there is none."""
        if program in self.procs:
            return self.procs[program]
        pid = self.record.get(program)
        return servers.Recorded(pid, program) if pid else None

    def _end(self, program):
        servers.stop_process_group(self._process(program), program, kill_after=20)
        self.procs.pop(program, None)
        self.record.pop(program, None)

    def start(self, queue="capture", max_request_size=None, policy=None):
        """max_request_size: the largest request the server takes (cupsd's
        MaxRequestSize, such as 4k); a larger document is refused."""
        if queue not in KINDS:
            raise CupsError("unknown queue kind %r" % queue)
        if self.record.get("cupsd") and servers.running(self.record["cupsd"], "cupsd"):
            raise CupsError("a server of %s is running already" % self.folder)
        for name in ("cupsd", "lpadmin", "lpstat"):
            tool(name)
        if queue == "pdf":
            raise Skip("the cups-pdf backend runs only under a scheduler started as root, and writes into one "
                       "machine-wide folder; the private print servers run as an ordinary user")
        if queue == "everywhere":
            tool("ippeveprinter")
            tool("dbus-daemon")
        server_user()
        shutil.rmtree(self.folder, ignore_errors=True)
        os.makedirs(self.folder)
        self.record = {"queue": queue}
        if max_request_size:
            self.record["max_request_size"] = max_request_size
        if policy:
            self.record["policy"] = policy
        self._save()
        try:
            self._start(queue)
        except BaseException:
            self.stop()
            raise

    def _serverbin(self, base):
        """The private ServerBin: the system's filters, daemons and ipp
        backend by link, and the capture backend, a copy the server's user
        may run."""
        bin_dir = os.path.join(base, "bin")
        for sub in ("filter", "daemon"):
            os.makedirs(os.path.join(bin_dir, sub))
            system = os.path.join(SYSTEM_SERVERBIN, sub)
            for name in sorted(os.listdir(system)) if os.path.isdir(system) else []:
                os.symlink(os.path.join(system, name), os.path.join(bin_dir, sub, name))
        os.makedirs(os.path.join(bin_dir, "backend"))
        for name in ("ipp", "ipps", "http"):
            os.symlink(os.path.join(SYSTEM_SERVERBIN, "backend", "ipp"), os.path.join(bin_dir, "backend", name))
        capture = os.path.join(bin_dir, "backend", "capture")
        shutil.copyfile(CAPTURE_BACKEND, capture)
        os.chmod(capture, 0o755)

    def _start(self, queue):
        uid, gid, user, group = server_user()
        # The server's files under the test's folder, unless the socket's path
        # would be too long for a socket or the server's user could not reach
        # them there: then in a temporary folder, named in the record.
        base = self.folder
        if len(os.path.join(base, "cups.sock")) > 100 or not _reachable_by(base, uid, gid):
            base = tempfile.mkdtemp(prefix="einstufung-cups-")
            self.record["temporary"] = base
        self.record["base"] = base
        self.record["socket"] = os.path.join(base, "cups.sock")
        self.record["captured"] = os.path.join(base, "captured")
        for sub in ("spool/tmp", "cache", "state", "log", "ppd", "ipp-spool", "captured", "home"):
            os.makedirs(os.path.join(base, sub), exist_ok=True)
        self._serverbin(base)
        with open(os.path.join(base, "cupsd.conf"), "w") as f:
            f.write(CUPSD_CONF.format(socket=self.record["socket"], job_limits=POLICIES[self.record.get("policy")]))
            if self.record.get("max_request_size"):
                f.write("MaxRequestSize %s\n" % self.record["max_request_size"])
        with open(os.path.join(base, "cups-files.conf"), "w") as f:
            f.write(CUPS_FILES_CONF.format(base=base, user=user, group=group))
        self.record["first_job"] = random.randrange(100000, 2000000000)
        with open(os.path.join(base, "cache", "job.cache"), "w") as f:
            f.write("# Job cache file for CUPS\nNextJobId %d\n" % self.record["first_job"])
        if is_root():
            for path, dirs, files in os.walk(base):
                for name in [path] + [os.path.join(path, n) for n in dirs + files]:
                    os.lchown(name, uid, gid)
        self._save()
        # A copy of the system's scheduler: a security profile that confines
        # /usr/sbin/cupsd to the system's own folders (AppArmor on Debian)
        # would keep it from this server's files.
        cupsd = os.path.join(base, "bin", "cupsd")
        shutil.copyfile(tool("cupsd"), cupsd)
        os.chmod(cupsd, 0o755)
        if is_root():
            os.lchown(cupsd, uid, gid)
        proc = self._spawn("cupsd", ["-f", "-c", os.path.join(base, "cupsd.conf"),
                                     "-s", os.path.join(base, "cups-files.conf")], path=cupsd)

        def up():
            if proc.poll() is not None:
                raise CupsError("cupsd ended at start (%d): %s" % (proc.returncode, self.log_tail()))
            return "scheduler is running" in self._client(["lpstat", "-r"], check=False)
        _wait("the private cupsd", up, 30)

        if queue == "capture":
            # lpadmin warns that raw queues are deprecated; the queue works.
            self._client(["lpadmin", "-p", QUEUE, "-E", "-v", "capture:" + self.record["captured"]])
        elif queue == "everywhere":
            self._start_ippeveprinter()
            self._client(["lpadmin", "-p", QUEUE, "-E", "-v", self.record["printer_uri"], "-m", "everywhere"])
        if queue != "none":
            self._client(["lpadmin", "-d", QUEUE])
            default = self._client(["lpstat", "-d"])
            if ("destination: %s" % QUEUE) not in default:
                raise CupsError("%s did not become the default destination: %s" % (QUEUE, default.strip()))
        self._save()

    def _env(self, env=None):
        """The environment of the server's programs: a home and temporary
        folder of the server's own."""
        base = self.record["base"]
        return dict(env or os.environ, HOME=os.path.join(base, "home"), TMPDIR=os.path.join(base, "spool", "tmp"))

    def _spawn(self, program, args, env=None, path=None):
        """Starts a server program as the server's user, its output in
        log/PROGRAM.out, recorded by its id."""
        base = self.record["base"]
        proc = servers.spawn([path or tool(program)] + args, env=self._env(env),
                             log_path=os.path.join(base, "log", program + ".out"), cwd=base, user=server_ids())
        self.procs[program] = proc
        self.record[program] = proc.pid
        self._save()
        return proc

    def _start_ippeveprinter(self):
        base = self.record["base"]
        spool = os.path.join(base, "ipp-spool")
        bus = os.path.join(base, "bus.sock")
        with open(os.path.join(base, "bus.conf"), "w") as f:
            f.write(BUS_CONF.format(socket=bus))
        self.bus = servers.SessionBus(self._env(), config=os.path.join(base, "bus.conf"), user=server_ids())
        self.bus.start()
        self.procs["dbus-daemon"] = self.bus.proc
        self.record["dbus-daemon"] = self.bus.proc.pid
        self._save()
        env = dict(os.environ, DBUS_SYSTEM_BUS_ADDRESS=self.bus.address)
        name = "einstufung-%d" % os.getpid()
        for attempt in range(5):
            port = _free_port()
            # -r off: not announced by DNS-SD; -k keeps the documents; -c: the
            # "printing" is a command that ends at once (it writes a .prn).
            proc = self._spawn("ippeveprinter", ["-r", "off", "-p", str(port), "-n", "localhost", "-d", spool,
                                                 "-k", "-c", "/bin/true",
                                                 "-f", "application/pdf,image/pwg-raster,image/urf", name], env)

            def listening():
                if proc.poll() is not None:
                    return "ended"
                with socket.socket() as s:
                    return "up" if s.connect_ex(("127.0.0.1", port)) == 0 else None
            state = _wait("ippeveprinter on port %d" % port, listening, 20)
            if state == "up":
                self.record["printer_uri"] = "ipp://localhost:%d/ipp/print" % port
                self.record["printer_spool"] = spool
                return
            # the port was taken in between, or the printer failed: try again
        raise CupsError("ippeveprinter did not start: %s" % self._tail("ippeveprinter.out"))

    def _tail(self, name, lines=15):
        try:
            with open(os.path.join(self.record["base"], "log", name), errors="replace") as f:
                return "".join(f.readlines()[-lines:])
        except (OSError, KeyError):
            return ""

    def log_tail(self):
        return self._tail("error_log") + self._tail("cupsd.out")

    def jobs(self):
        """Every job the server has had, in its own records: {id: line of
        lpstat}."""
        out = self._client(["lpstat", "-W", "all", "-o"])
        jobs = {}
        for line in out.splitlines():
            m = re.match(r"^\S+-(\d+)\s", line)
            if m:
                jobs[int(m.group(1))] = line
        return jobs

    def pending(self):
        """The ids of the jobs not yet completed (waiting in a queue, held)."""
        out = self._client(["lpstat", "-W", "not-completed", "-o"])
        return [int(m.group(1)) for m in re.finditer(r"^\S+-(\d+)\s", out, re.M)]

    def error_log(self):
        try:
            with open(os.path.join(self.record["base"], "log", "error_log"), errors="replace") as f:
                return f.read()
        except OSError:
            return ""

    def page(self, timeout=60):
        """The document of the server's one job, once the job is complete."""
        def done():
            jobs = self.jobs()
            if len(jobs) > 1:
                raise CupsError("more than one job: %s" % list(jobs.values()))
            return jobs and not self.pending() and list(jobs)[0]
        job = _wait("the print job to complete", done, timeout)
        if self.record["queue"] == "capture":
            doc = os.path.join(self.record["captured"], "job-%d.doc" % job)
            try:
                return _wait("the captured document of job %d" % job, lambda: os.path.exists(doc) and doc, 15)
            except CupsError as e:
                raise CupsError("%s; %s" % (e, self.log_tail()))
        if self.record["queue"] == "everywhere":
            spool = self.record["printer_spool"]
            docs = _wait("the document in %s" % spool,
                         lambda: [p for p in glob.glob(os.path.join(spool, "*"))
                                  if os.path.isfile(p) and not p.endswith(".prn")], 15)
            if len(docs) != 1:
                raise CupsError("the printer has %d documents: %s" % (len(docs), docs))
            return docs[0]
        raise CupsError("a server without a queue prints nothing")

    def captured(self, job):
        """What the capture backend recorded of a job (title, user, ...)."""
        with open(os.path.join(self.record["captured"], "job-%d.json" % job)) as f:
            return json.load(f)

    def admin(self, what):
        """Changes the server under a running program: the queue rejects jobs,
        is paused or deleted; the scheduler is frozen (SIGSTOP), woken again,
        or ended."""
        if what == "reject":
            self._client(["cupsreject", QUEUE])
        elif what == "allow-other":
            self._client(["lpadmin", "-p", QUEUE, "-u", "allow:" + OTHER_USER])
        elif what == "disable":
            self._client(["cupsdisable", QUEUE])
        elif what == "delete":
            self._client(["lpadmin", "-x", QUEUE])
        elif what == "freeze":
            os.kill(self.record["cupsd"], signal.SIGSTOP)
        elif what == "thaw":
            os.kill(self.record["cupsd"], signal.SIGCONT)
        elif what == "end":
            self._end("cupsd")
            self._save()
        else:
            raise CupsError("unknown change %r" % what)

    def stop(self):
        for program in self.PROGRAMS:
            self._end(program)
        if self.bus:
            self.bus.proc = None  # stopped above
            self.bus.stop()  # its temporary home
            self.bus = None
        base = self.record.get("base")
        if base and is_root() and os.path.isdir(base):
            # the server's folder back to the caller, so that a build tree
            # stays removable by whoever made it
            for path, dirs, files in os.walk(base):
                for name in [path] + [os.path.join(path, n) for n in dirs + files]:
                    try:
                        os.lchown(name, os.geteuid(), os.getegid())
                    except OSError:
                        pass
        if self.record.get("temporary"):
            # keep the logs and documents beside the record
            for sub in ("log", "captured"):
                src = os.path.join(self.record["temporary"], sub)
                if os.path.isdir(src) and os.path.isdir(self.folder):
                    shutil.copytree(src, os.path.join(self.folder, sub), dirs_exist_ok=True)
            shutil.rmtree(self.record["temporary"], ignore_errors=True)
        self.record.pop("temporary", None)
        if os.path.isdir(self.folder):
            self._save()


def stop_all(folder):
    for record in glob.glob(os.path.join(folder, "**", "server.json"), recursive=True):
        PrivateCups(os.path.dirname(record)).stop()


def serve(folder, queue, max_request_size, policy=None):
    """Starts the server, names it on standard output, and stops it when
    standard input ends or on SIGTERM or SIGHUP."""
    def on_signal(signum, frame):
        raise KeyboardInterrupt
    signal.signal(signal.SIGTERM, on_signal)
    signal.signal(signal.SIGHUP, on_signal)
    server = PrivateCups(folder)
    try:
        server.start(queue, max_request_size, policy)
        for name, value in server.env({}).items():
            print("%s=%s" % (name, value))
        print("READY", flush=True)
        while sys.stdin.buffer.read(4096):
            pass
    except KeyboardInterrupt:
        pass
    finally:
        server.stop()


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("action", choices=("serve", "page", "jobs", "admin", "stop", "stop-all"))
    ap.add_argument("folder")
    ap.add_argument("change", nargs="?")
    ap.add_argument("--queue", default="capture", choices=KINDS)
    ap.add_argument("--max-request-size")
    ap.add_argument("--policy", choices=[k for k in POLICIES if k])
    ap.add_argument("--timeout", type=float, default=60)
    args = ap.parse_args()
    try:
        if args.action == "serve":
            serve(args.folder, args.queue, args.max_request_size, args.policy)
        elif args.action == "page":
            print(PrivateCups(args.folder).page(args.timeout))
        elif args.action == "jobs":
            for line in PrivateCups(args.folder).jobs().values():
                print(line)
        elif args.action == "admin":
            PrivateCups(args.folder).admin(args.change)
        elif args.action == "stop":
            PrivateCups(args.folder).stop()
        elif args.action == "stop-all":
            stop_all(args.folder)
    except Skip as e:
        print("SKIPPED: %s" % e, file=sys.stderr)
        return SKIPPED
    except servers.ServerError as e:
        print("private_cups %s: %s" % (args.action, e), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
