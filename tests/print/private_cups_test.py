"""The print server's serving form as the C++ print tests meet it: it names
the server, the server answers, and every process of the server has ended
after the helper ends, however it ends, even with the scheduler frozen. The
same for the proxy the upload rows put in front of the server, which the
server helper (with-servers --ipp-proxy) serves: the server answers through
it, and the proxy and its socket are gone after the helper ends.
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
    return servers.start_serving([sys.executable, "-m", "tests.print.private_cups", "serve", folder, "--queue", queue])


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


WITH_SERVERS = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "support", "with-servers")


def check_proxy_ends(folder, how):
    """The proxy in front of a running server, served by the server helper,
    ended by its input closing, SIGTERM, or SIGKILL of the helper (a test
    killed at its time limit)."""
    cups, names = serve(folder, "capture")
    try:
        listen = os.path.join(folder, "proxy.sock")
        proc, proxied = servers.start_serving([WITH_SERVERS, "--ipp-proxy", names["CUPS_SERVER"], listen,
                                               "send-document", "cut"])
        pid = int(proxied["IPP_PROXY_PID"])
        assert proxied["CUPS_SERVER"] == listen, proxied
        answer = subprocess.run(["lpstat", "-r"], env=dict(os.environ, **dict(names, CUPS_SERVER=listen)),
                                stdout=subprocess.PIPE, timeout=60)
        assert b"scheduler is running" in answer.stdout, "through the proxy: %r" % answer.stdout
        if how == "closed":
            proc.stdin.close()
        else:
            proc.send_signal(signal.SIGTERM if how == "SIGTERM" else signal.SIGKILL)
        rc = proc.wait(60)
        assert how == "SIGKILL" or rc in (0, 128 + signal.SIGTERM), "the helper ended with %d" % rc
        try:
            servers.wait_until("the proxy to end", lambda: not servers.running(pid, "python3")
                               and not os.path.exists(listen), 30)
        except servers.ServerError:
            raise AssertionError("after the helper's %s, left: %s" % (
                how, [what for what, left in (("the proxy", servers.running(pid, "python3")),
                                              ("its socket", os.path.exists(listen))) if left]))
    finally:
        cups.stdin.close()
        cups.wait(90)


CASES = [
    ("the server ends when the input closes", lambda f: check_ends(f, "capture", "closed")),
    ("a frozen scheduler ends when the input closes", lambda f: check_ends(f, "capture", "frozen")),
    ("the scheduler, the printer and its bus end when the helper is killed",
     lambda f: check_ends(f, "everywhere", "killed")),
    ("the proxy ends when the input closes", lambda f: check_proxy_ends(f, "closed")),
    ("the proxy ends on SIGTERM", lambda f: check_proxy_ends(f, "SIGTERM")),
    ("the proxy ends when the helper is killed", lambda f: check_proxy_ends(f, "SIGKILL")),
]


def main():
    if not shutil.which("cupsd", path=os.environ.get("PATH", os.defpath) + ":/usr/sbin"):
        print("SKIPPED: cupsd is not installed (scripts/install-deps)")
        return 77
    base = sys.argv[1] if len(sys.argv) > 1 else tempfile.mkdtemp(prefix="einstufung-cups-test-")
    failed = 0
    for n, (name, check) in enumerate(CASES):
        folder = os.path.join(base, "case%d" % n)
        try:
            check(folder)
            print("ok    %s" % name)
        except AssertionError as e:
            failed += 1
            print("FAIL  %s: %s" % (name, e))
        finally:
            private_cups.PrivateCups(folder).stop()
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
