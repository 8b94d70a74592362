#!/usr/bin/env python3
"""A private CUPS server for one printing test.

The test's own cupsd, with its own configuration, spool, cache, log and
output folders in a folder of the test's (under the build tree), listening on
its own socket; the program is pointed at it by CUPS_SERVER. The machine's own
CUPS server, its queues and its default destination are never asked or
changed. Each server has at most one queue, which is its default destination:

    pdf         a cups-pdf queue: the page lands as a PDF in cups-pdf's output
                folder (its machine-wide "Out" setting, $HOME/PDF on Debian),
                named after the job's id. The cups-pdf backend runs only as
                root, so this needs a scheduler started as root.
    everywhere  a driverless queue (`lpadmin -m everywhere`) for an emulated
                IPP Everywhere printer (ippeveprinter) of the test's own; the
                document lands in the printer's spool folder. ippeveprinter
                needs an Avahi daemon on the system D-Bus: started for the test
                when it is not running (as root), and stopped when the last
                test that needed it is done.
    discard     a raw queue whose device is /dev/null: takes jobs and keeps
                nothing but the job's record; for tests that check that no job
                is sent, as any user.
    none        no queue, so no default destination.

Job ids start at a random number, so that no two servers' pages carry the
same job id, and each test finds its own page by its own job.

Command line (ctest and the C++ tests use it; exit code 77 means skipped, the
reason on standard error):

    private_cups.py start FOLDER [--queue pdf|everywhere|discard|none]
                                                prints the client's environment
                                                (NAME=VALUE lines)
    private_cups.py page FOLDER [--timeout S]   path of the one printed page
    private_cups.py jobs FOLDER                 every job of the server
    private_cups.py stop FOLDER                 stops what start started
    private_cups.py stop-all FOLDER             stop of every server below FOLDER
    private_cups.py dnssd-hold NAME | dnssd-release NAME

Python 3 standard library only.
"""

import argparse
import fcntl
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
import subprocess
import sys
import tempfile
import time

SKIPPED = 77
QUEUE = "SHEET"
KINDS = ("pdf", "everywhere", "discard", "none")
BACKENDS = "/usr/lib/cups"
CUPS_PDF_CONF = "/etc/cups/cups-pdf.conf"
CUPS_PDF_PPD = "lsb/usr/cups-pdf/CUPS-PDF_opt.ppd"
# Where the Avahi and system D-Bus daemons that tests started are recorded,
# shared by all test runs on the machine (they are machine-wide services).
DNSSD_STATE = os.path.join(tempfile.gettempdir(), "einstufung-dnssd")
SYSTEM_BUS = "/run/dbus/system_bus_socket"
SYSTEM_BUS_PID = "/run/dbus/pid"
AVAHI_PID = "/run/avahi-daemon/pid"


class Skip(Exception):
    """The test cannot run here; the message says why."""


class CupsError(Exception):
    pass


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


def _run(argv, env=None, timeout=60, check=True):
    argv = [tool(argv[0])] + list(argv[1:])
    r = subprocess.run(argv, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=timeout)
    if check and r.returncode != 0:
        raise CupsError("%s failed (%d): %s" % (" ".join(argv), r.returncode,
                                                (r.stderr or r.stdout).decode(errors="replace").strip()[-800:]))
    return r.stdout.decode(errors="replace")


def _alive(pid, name):
    """True when pid is a running (not zombie) process of that command name."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            stat = f.read()
    except OSError:
        return False
    comm = stat[stat.index("(") + 1:stat.rindex(")")]
    state = stat[stat.rindex(")") + 2:][:1]
    return comm.startswith(name[:15]) and state != "Z"


def _stop_pid(pid, name, timeout=20):
    """Ends one process of ours by its id, if it is still that program."""
    if not pid or not _alive(pid, name):
        return
    try:
        os.kill(pid, signal.SIGTERM)
    except ProcessLookupError:
        return
    deadline = time.monotonic() + timeout
    while _alive(pid, name):
        if time.monotonic() > deadline:
            os.kill(pid, signal.SIGKILL)
            break
        time.sleep(0.05)
    try:  # our own child: reap it
        os.waitpid(pid, os.WNOHANG)
    except ChildProcessError:
        pass


def _wait(what, predicate, timeout, interval=0.1):
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > deadline:
            raise CupsError("timed out after %d s waiting for %s" % (timeout, what))
        time.sleep(interval)


def _free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def _reachable_by_others(path):
    """True when every folder down to path may be passed by other users (the
    scheduler's filters run as user lp and read the spool and PPD files)."""
    path = os.path.abspath(path)
    while True:
        if not os.stat(path).st_mode & 0o001:
            return False
        parent = os.path.dirname(path)
        if parent == path:
            return True
        path = parent


# DNS-SD (Avahi on the system D-Bus) -----------------------------------------

def dnssd_running():
    return subprocess.run([tool("avahi-daemon"), "-c"], stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL).returncode == 0


def _bus_up():
    with socket.socket(socket.AF_UNIX) as s:
        try:
            s.connect(SYSTEM_BUS)
            return True
        except OSError:
            return False


class _DnssdLock:
    def __enter__(self):
        os.makedirs(os.path.join(DNSSD_STATE, "users"), exist_ok=True)
        self.f = open(os.path.join(DNSSD_STATE, "lock"), "w")
        fcntl.flock(self.f, fcntl.LOCK_EX)
        return self

    def __exit__(self, *exc):
        fcntl.flock(self.f, fcntl.LOCK_UN)
        self.f.close()


def _user_file(name):
    return os.path.join(DNSSD_STATE, "users", re.sub(r"[^A-Za-z0-9_.-]", "_", name))


def dnssd_hold(name):
    """Makes sure an Avahi daemon runs, for the holder `name`: starts the
    system D-Bus and Avahi when they are not running (root only), recording
    what was started. Raises Skip when there is none and we may not start one."""
    tool("ippeveprinter")
    if not is_root() and not dnssd_running():
        raise Skip("the emulated IPP Everywhere printer needs an Avahi daemon; none runs, and starting one "
                   "(and the system D-Bus) needs root")
    if not is_root():
        return
    with _DnssdLock():
        started_file = os.path.join(DNSSD_STATE, "started.json")
        if not dnssd_running():
            started = {"created": []}
            if not _bus_up():
                for stale in (SYSTEM_BUS_PID, SYSTEM_BUS):  # left by a bus that is gone
                    if os.path.exists(stale):
                        os.unlink(stale)
                out = _run(["dbus-daemon", "--system", "--fork", "--print-pid"])
                started["dbus"] = int(out.split()[0])
                started["created"] += [SYSTEM_BUS_PID, SYSTEM_BUS]
                _wait("the system D-Bus", _bus_up, 20)
            if not os.path.isdir(os.path.dirname(AVAHI_PID)):
                started["created"].append(os.path.dirname(AVAHI_PID))
            _run(["avahi-daemon", "-D", "--no-drop-root"])
            _wait("the Avahi daemon", dnssd_running, 20)
            with open(AVAHI_PID) as f:
                started["avahi"] = int(f.read().split()[0])
            if os.path.exists(started_file):  # an earlier record whose daemons were stopped by others
                with open(started_file) as f:
                    started["created"] += json.load(f).get("created", [])
            with open(started_file, "w") as f:
                json.dump(started, f)
        open(_user_file(name), "w").close()


def dnssd_release(name):
    """Drops the hold of `name`; the last holder stops what was started."""
    if not is_root():
        return
    with _DnssdLock():
        if os.path.exists(_user_file(name)):
            os.unlink(_user_file(name))
        started_file = os.path.join(DNSSD_STATE, "started.json")
        if os.listdir(os.path.join(DNSSD_STATE, "users")) or not os.path.exists(started_file):
            return
        with open(started_file) as f:
            started = json.load(f)
        _stop_pid(started.get("avahi"), "avahi-daemon")
        _stop_pid(started.get("dbus"), "dbus-daemon")
        for path in started.get("created", []):
            if os.path.isdir(path):
                try:
                    os.rmdir(path)
                except OSError:
                    pass
            elif os.path.lexists(path):
                os.unlink(path)
        os.unlink(started_file)


# The server ----------------------------------------------------------------

CUPSD_CONF = """\
Listen {socket}
Browsing No
BrowseLocalProtocols none
WebInterface No
LogLevel info
MaxLogSize 0
DefaultAuthType None
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
"""

CUPS_FILES_CONF = """\
ServerRoot {base}
ServerBin {serverbin}
RequestRoot {base}/spool
TempDir {base}/spool/tmp
CacheDir {base}/cache
StateDir {base}/state
AccessLog {base}/log/access_log
ErrorLog {base}/log/error_log
PageLog {base}/log/page_log
Printcap {base}/printcap
FileDevice {file_device}
{users}"""


class PrivateCups:
    """The private server of one test, kept in `folder` (see the module's
    description). Its record lives in folder/server.json, so that start and
    stop may be called from different processes."""

    def __init__(self, folder):
        self.folder = os.path.abspath(folder)
        self.record_file = os.path.join(self.folder, "server.json")
        self.record = {}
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
        return _run(argv, env=self.env(), check=check)

    def start(self, queue="pdf"):
        if queue not in KINDS:
            raise CupsError("unknown queue kind %r" % queue)
        if self.record.get("cupsd") and _alive(self.record["cupsd"], "cupsd"):
            raise CupsError("a server of %s is running already" % self.folder)
        for name in ("cupsd", "lpadmin", "lpstat"):
            tool(name)
        if queue == "pdf":
            if not is_root():
                raise Skip("the cups-pdf backend runs only under a scheduler started as root, and this test "
                           "runs as %s" % pwd.getpwuid(os.geteuid()).pw_name)
            if not os.path.exists(os.path.join(BACKENDS, "backend", "cups-pdf")):
                raise CupsError("the cups-pdf backend is missing (printer-driver-cups-pdf, scripts/install-deps)")
        shutil.rmtree(self.folder, ignore_errors=True)
        os.makedirs(self.folder)
        self.record = {"queue": queue}
        self._save()
        try:
            if queue == "everywhere":
                dnssd_hold(self.folder)
                self.record["dnssd"] = True
            self._start(queue)
        except BaseException:
            self.stop()
            raise

    def _start(self, queue):
        # The server's files under the test's folder, unless the socket's path
        # would be too long for a socket or the filters (user lp) could not
        # reach them there: then in a temporary folder, named in the record.
        base = self.folder
        if len(os.path.join(base, "cups.sock")) > 100 or (is_root() and not _reachable_by_others(base)):
            base = tempfile.mkdtemp(prefix="einstufung-cups-")
            os.chmod(base, 0o755)
            self.record["temporary"] = base
        self.record["base"] = base
        self.record["socket"] = os.path.join(base, "cups.sock")
        for sub in ("spool/tmp", "cache", "state", "log", "ppd", "ipp-spool"):
            os.makedirs(os.path.join(base, sub), exist_ok=True)
        if is_root():
            users = "User lp\nGroup lp\nSystemGroup root\n"
        else:
            me = pwd.getpwuid(os.geteuid())
            users = "User %s\nGroup %s\nSystemGroup %s\n" % (me.pw_name, grp.getgrgid(os.getegid()).gr_name,
                                                              grp.getgrgid(os.getegid()).gr_name)
        with open(os.path.join(base, "cupsd.conf"), "w") as f:
            f.write(CUPSD_CONF.format(socket=self.record["socket"]))
        with open(os.path.join(base, "cups-files.conf"), "w") as f:
            f.write(CUPS_FILES_CONF.format(base=base, serverbin=BACKENDS, users=users,
                                           file_device="Yes" if queue == "discard" else "No"))
        self.record["first_job"] = random.randrange(100000, 2000000000)
        with open(os.path.join(base, "cache", "job.cache"), "w") as f:
            f.write("# Job cache file for CUPS\nNextJobId %d\n" % self.record["first_job"])
        proc = self._spawn("cupsd", ["-f", "-c", os.path.join(base, "cupsd.conf"),
                                     "-s", os.path.join(base, "cups-files.conf")])
        self._save()

        def up():
            if proc.poll() is not None:
                raise CupsError("cupsd ended at start (%d): %s" % (proc.returncode, self.log_tail()))
            return "scheduler is running" in self._client(["lpstat", "-r"], check=False)
        _wait("the private cupsd", up, 30)

        if queue == "pdf":
            # cups-pdf makes its output folder at the first page: removed by
            # stop if it was not there before and is empty again.
            if not os.path.isdir(self._cups_pdf_folder()):
                self.record["pdf_folder_made"] = self._cups_pdf_folder()
            # lpadmin warns that PPD drivers are deprecated; the queue works.
            self._client(["lpadmin", "-p", QUEUE, "-E", "-v", "cups-pdf:/", "-m", CUPS_PDF_PPD])
        elif queue == "everywhere":
            self._start_ippeveprinter()
            self._client(["lpadmin", "-p", QUEUE, "-E", "-v", self.record["printer_uri"], "-m", "everywhere"])
        elif queue == "discard":
            # lpadmin warns that raw queues are deprecated; the queue works.
            self._client(["lpadmin", "-p", QUEUE, "-E", "-v", "file:///dev/null"])
        if queue != "none":
            self._client(["lpadmin", "-d", QUEUE])
            default = self._client(["lpstat", "-d"])
            if ("destination: %s" % QUEUE) not in default:
                raise CupsError("%s did not become the default destination: %s" % (QUEUE, default.strip()))
        self._save()

    def _spawn(self, program, args):
        """Starts a server program of ours in the background, its output in
        log/PROGRAM.out; it outlives this process (until stop) and is recorded
        by its id."""
        with open(os.path.join(self.record["base"], "log", program + ".out"), "ab") as log:
            proc = subprocess.Popen([tool(program)] + args, stdout=log, stderr=subprocess.STDOUT,
                                    stdin=subprocess.DEVNULL, start_new_session=True)
        self.record[program] = proc.pid
        self._save()
        return proc

    def _start_ippeveprinter(self):
        spool = os.path.join(self.record["base"], "ipp-spool")
        name = "einstufung-%d" % os.getpid()
        for attempt in range(5):
            port = _free_port()
            # -r off: not announced by DNS-SD, so no other computer or
            # browsing daemon takes it up; -k keeps the documents; -c: the
            # "printing" is a command that ends at once (it writes a .prn).
            proc = self._spawn("ippeveprinter", ["-r", "off", "-p", str(port), "-n", "localhost", "-d", spool,
                                                 "-k", "-c", "/bin/true",
                                                 "-f", "application/pdf,image/pwg-raster,image/urf", name])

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
        """Every job the server has had: {id: line of lpstat}."""
        out = self._client(["lpstat", "-W", "all", "-o"])
        jobs = {}
        for line in out.splitlines():
            m = re.match(r"^\S+-(\d+)\s", line)
            if m:
                jobs[int(m.group(1))] = line
        return jobs

    def _cups_pdf_folder(self):
        out = "${HOME}/PDF"
        try:
            with open(CUPS_PDF_CONF) as f:
                for line in f:
                    m = re.match(r"^\s*Out\s+(\S.*?)\s*$", line)
                    if m:
                        out = m.group(1)
        except OSError:
            pass
        me = pwd.getpwuid(os.geteuid())
        return out.replace("${HOME}", me.pw_dir).replace("${USER}", me.pw_name)

    def page(self, timeout=60):
        """The document of the server's one job, once the job is complete."""
        def done():
            jobs = self.jobs()
            if len(jobs) > 1:
                raise CupsError("more than one job: %s" % list(jobs.values()))
            pending = self._client(["lpstat", "-o"]).strip()
            return jobs and not pending and list(jobs)[0]
        job = _wait("the print job to complete", done, timeout)
        if self.record["queue"] == "pdf":
            folder = self._cups_pdf_folder()
            pattern = re.compile(r"(^|[^0-9])job_%d([^0-9]|$)" % job)

            def found():
                names = [n for n in os.listdir(folder) if pattern.search(n)] if os.path.isdir(folder) else []
                return names and os.path.join(folder, names[0])
            try:
                path = _wait("a PDF of job %d in %s" % (job, folder), found, 15)
            except CupsError as e:
                raise CupsError("%s; %s" % (e, self.log_tail()))
            self.record.setdefault("pages", []).append(path)  # not in our folder: removed by stop
            self._save()
            return path
        if self.record["queue"] == "everywhere":
            spool = self.record["printer_spool"]
            docs = _wait("the document in %s" % spool,
                         lambda: [p for p in glob.glob(os.path.join(spool, "*"))
                                  if os.path.isfile(p) and not p.endswith(".prn")], 15)
            if len(docs) != 1:
                raise CupsError("the printer has %d documents: %s" % (len(docs), docs))
            return docs[0]
        raise CupsError("a server without a queue prints nothing")

    def stop(self):
        _stop_pid(self.record.get("ippeveprinter"), "ippeveprinter")
        _stop_pid(self.record.get("cupsd"), "cupsd")
        for page in self.record.get("pages", []):
            if os.path.exists(page):
                os.unlink(page)
        made = self.record.get("pdf_folder_made")
        if made and os.path.isdir(made) and not os.listdir(made):
            os.rmdir(made)
        if self.record.get("temporary"):
            # keep the logs beside the record
            logs = os.path.join(self.record["temporary"], "log")
            if os.path.isdir(logs) and os.path.isdir(self.folder):
                shutil.copytree(logs, os.path.join(self.folder, "log"), dirs_exist_ok=True)
            shutil.rmtree(self.record["temporary"], ignore_errors=True)
        if self.record.get("dnssd"):
            dnssd_release(self.folder)
        for key in ("cupsd", "ippeveprinter", "temporary", "pages", "pdf_folder_made", "dnssd"):
            self.record.pop(key, None)
        if os.path.isdir(self.folder):
            self._save()


def stop_all(folder):
    for record in glob.glob(os.path.join(folder, "**", "server.json"), recursive=True):
        PrivateCups(os.path.dirname(record)).stop()


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("action", choices=("start", "page", "jobs", "stop", "stop-all", "dnssd-hold", "dnssd-release"))
    ap.add_argument("folder")
    ap.add_argument("--queue", default="pdf", choices=KINDS)
    ap.add_argument("--timeout", type=float, default=60)
    args = ap.parse_args()
    try:
        if args.action == "start":
            server = PrivateCups(args.folder)
            server.start(args.queue)
            for name, value in server.env({}).items():
                print("%s=%s" % (name, value))
        elif args.action == "page":
            print(PrivateCups(args.folder).page(args.timeout))
        elif args.action == "jobs":
            for line in PrivateCups(args.folder).jobs().values():
                print(line)
        elif args.action == "stop":
            PrivateCups(args.folder).stop()
        elif args.action == "stop-all":
            stop_all(args.folder)
        elif args.action == "dnssd-hold":
            dnssd_hold(args.folder)
        elif args.action == "dnssd-release":
            dnssd_release(args.folder)
    except Skip as e:
        if args.action == "dnssd-hold":  # the tests that need it skip, each saying why
            print("no DNS-SD daemon held: %s" % e)
            return 0
        print("SKIPPED: %s" % e, file=sys.stderr)
        return SKIPPED
    except CupsError as e:
        print("private_cups %s: %s" % (args.action, e), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
