#!/usr/bin/env python3
"""The server helper as its users meet it: a command run with its servers,
the serving form the C++ tests read, and what is left of the servers after
the helper ends, however it ends. Exit code 77: no Xvfb here."""

import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

from tests.support import private_servers as servers

HERE = os.path.dirname(os.path.abspath(__file__))
WITH_SERVERS = os.path.join(HERE, "with-servers")


def serve(*options):
    """The helper in its serving form: (process, names it wrote)."""
    return servers.start_serving([WITH_SERVERS] + list(options))


def gone(pid, timeout=10):
    """The process has ended (gone, or a zombie nobody has reaped yet)."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        try:
            with open("/proc/%d/stat" % pid) as f:
                if f.read().rsplit(")", 1)[1].split()[0] == "Z":
                    return True
        except FileNotFoundError:
            return True
        time.sleep(0.05)
    return False


def children(pid):
    """The processes the helper started (its servers)."""
    out = subprocess.run(["ps", "-o", "pid=", "--ppid", str(pid)], stdout=subprocess.PIPE).stdout
    return [int(p) for p in out.split()]


def descendants(pid):
    found = []
    for child in children(pid):
        found += [child] + descendants(child)
    return found


def check_command():
    """The command sees its own X server and bus; the exit code is its own."""
    script = ("xdpyinfo | grep -q 'dimensions: *640x480' || exit 1; "
              "dbus-send --session --print-reply --dest=org.freedesktop.DBus / org.freedesktop.DBus.GetId "
              ">/dev/null || exit 2; exit 7")
    rc = subprocess.run([WITH_SERVERS, "--x", "640x480", "--bus", "--", "sh", "-c", script]).returncode
    assert rc == 7, "exit code %d, not the command's 7 (1: no X server of that size, 2: no bus)" % rc


def check_missing_server():
    """A server that cannot be started: exit code 3 and the reason."""
    with tempfile.TemporaryDirectory() as bare:  # a PATH with the script's own tools and no Xvfb
        os.symlink(shutil.which("dirname"), os.path.join(bare, "dirname"))
        r = subprocess.run([WITH_SERVERS, "--x", "--", "true"], env=dict(os.environ, PATH=bare),
                           stderr=subprocess.PIPE)
    assert r.returncode == 3 and b"Xvfb is not installed" in r.stderr, (r.returncode, r.stderr)


def check_ends(how):
    """Every server of the helper has ended after it ends: by its input
    closing (the C++ client), by SIGTERM, or killed outright."""
    proc, names = serve("--x", "--a11y")
    display = names["DISPLAY"]
    started = descendants(proc.pid)
    assert int(names["XVFB_PID"]) in started, (names, started)
    if how == "input closed":
        proc.stdin.close()
    else:
        os.kill(proc.pid, signal.SIGTERM if how == "SIGTERM" else signal.SIGKILL)
    proc.wait(30)
    left = [p for p in started if not gone(p)]
    assert not left, "after %s, still running: %s" % (how, left)
    # Even with the helper killed, Xvfb ends by SIGTERM (its parent-death
    # signal) and takes its lock with it (the display may be another
    # server's again at once: the lock then holds that one's process).
    try:
        with open("/tmp/.X%s-lock" % display[1:]) as f:
            holder = int(f.read().strip() or 0)
    except (FileNotFoundError, ValueError):
        holder = None
    assert holder != int(names["XVFB_PID"]), "after %s, the lock of %s is left" % (how, display)


CASES = [
    ("a command runs with its servers", check_command),
    ("a server that cannot start", check_missing_server),
    ("servers end when the input closes", lambda: check_ends("input closed")),
    ("servers end on SIGTERM", lambda: check_ends("SIGTERM")),
    ("servers end when the helper is killed", lambda: check_ends("SIGKILL")),
]


def main():
    if not shutil.which("Xvfb"):
        print("skipped: Xvfb is not installed (scripts/install-deps)")
        return 77
    failed = 0
    for name, check in CASES:
        try:
            check()
            print("ok    %s" % name)
        except AssertionError as e:
            failed += 1
            print("FAIL  %s: %s" % (name, e))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
