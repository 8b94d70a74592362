"""The print server's serving form as the C++ print tests meet it: it names
the server, the server answers, and every process of the server has ended
after the helper ends, however it ends, even with the scheduler frozen.
Exit code 77: no CUPS scheduler here.

    python3 -m tests.print.private_cups_test FOLDER   (from the source folder)
"""

import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile

from tests.print import private_cups
from tests.support import private_servers as servers


def serve(folder, queue):
    """The helper serving a server of that queue: (process, environment it named)."""
    proc = subprocess.Popen([sys.executable, "-m", "tests.print.private_cups", "serve", folder, "--queue", queue],
                            stdin=subprocess.PIPE, stdout=subprocess.PIPE)
    names = {}
    for line in proc.stdout:
        line = line.decode().strip()
        if line == "READY":
            return proc, names
        key, _, value = line.partition("=")
        names[key] = value
    raise AssertionError("the helper ended without READY (exit code %s)" % proc.wait())


def server_pids(folder):
    with open(os.path.join(folder, "server.json")) as f:
        record = json.load(f)
    return {p: record[p] for p in private_cups.PrivateCups.PROGRAMS if record.get(p)}


def check_ends(folder, queue, how):
    proc, names = serve(folder, queue)
    pids = server_pids(folder)
    expected = {"capture": {"cupsd"}, "everywhere": set(private_cups.PrivateCups.PROGRAMS)}[queue]
    assert set(pids) == expected, "the server runs %s, not %s" % (sorted(pids), sorted(expected))
    answer = subprocess.run(["lpstat", "-r"], env=dict(os.environ, **names), stdout=subprocess.PIPE, timeout=60)
    assert b"scheduler is running" in answer.stdout, answer.stdout
    if how == "frozen":
        os.kill(pids["cupsd"], signal.SIGSTOP)
    if how == "killed":
        proc.kill()
    else:
        proc.stdin.close()
    rc = proc.wait(90)
    assert how == "killed" or rc == 0, "the helper ended with %d" % rc
    try:
        servers.wait_until("the server's processes to end",
                           lambda: not [p for name, p in pids.items() if servers.running(p, name)], 30)
    except servers.ServerError:
        left = [name for name, p in pids.items() if servers.running(p, name)]
        raise AssertionError("after the helper was %s, still running: %s" % (how, left))


CASES = [
    ("the server ends when the input closes", "capture", "closed"),
    ("a frozen scheduler ends when the input closes", "capture", "frozen"),
    ("the scheduler, the printer and its bus end when the helper is killed", "everywhere", "killed"),
]


def main():
    if not shutil.which("cupsd", path=os.environ.get("PATH", os.defpath) + ":/usr/sbin"):
        print("SKIPPED: cupsd is not installed (scripts/install-deps)")
        return 77
    base = sys.argv[1] if len(sys.argv) > 1 else tempfile.mkdtemp(prefix="einstufung-cups-test-")
    failed = 0
    for n, (name, queue, how) in enumerate(CASES):
        folder = os.path.join(base, "case%d" % n)
        try:
            check_ends(folder, queue, how)
            print("ok    %s" % name)
        except AssertionError as e:
            failed += 1
            print("FAIL  %s: %s" % (name, e))
        finally:
            private_cups.PrivateCups(folder).stop()
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
