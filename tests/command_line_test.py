#!/usr/bin/env python3
"""The program's command line as an admin at a terminal meets it: --help and
--version answer and end at once, an unknown option or argument is refused
with exit status 2, and none of them opens a window. Every case runs with no
display at all (no DISPLAY, no WAYLAND_DISPLAY, no Qt platform chosen) and in
an empty folder without the clips: a case that started the test instead would
end in Qt's abort for want of a display or in the missing-clip box, never with
the status and words expected here.

Usage: command_line_test.py PROGRAM VERSION"""
import os
import subprocess
import sys
import tempfile

program, version = os.path.abspath(sys.argv[1]), sys.argv[2]
real_program = os.path.realpath(program)

USAGE = ["Aufruf: englisch-einstufung [--accessible]", "--accessible", "--help", "--version",
         # How to end a test early, with the command that finds this program.
         f"pkill -f {real_program}\n", "Textkonsole", "SSH", "Kiosk-Sitzung"]
VERSION = f"englisch-einstufung {version}\n"

# arguments | exit status | what standard output holds (all of it for a
# string, each part for a list) | what standard error holds (likewise)
CASES = [
    (["--help"], 0, USAGE, ""),
    (["--version"], 0, VERSION, ""),
    # The one option of the test is known; the answer ends before the test.
    (["--accessible", "--version"], 0, VERSION, ""),
    (["--accessible", "--help"], 0, USAGE, ""),
    (["--hlep"], 2, "", ["englisch-einstufung: unbekannte Option „--hlep“", "„englisch-einstufung --help“"]),
    (["-h"], 2, "", ["unbekannte Option „-h“"]),
    # Qt's own options are not the program's: it is never handed them.
    (["-platform", "offscreen"], 2, "", ["unbekannte Option „-platform“"]),
    (["--accessible", "--fullscreen"], 2, "", ["unbekannte Option „--fullscreen“"]),
    (["Anna"], 2, "", ["unerwartetes Argument „Anna“"]),
    ([""], 2, "", ["unerwartetes Argument „“"]),
]

env = {k: v for k, v in os.environ.items()
       if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "DBUS_SESSION_BUS_ADDRESS")}
env["LC_ALL"] = "C.UTF-8"


def holds(text, wanted):
    if isinstance(wanted, str):
        return text == wanted
    return all(part in text for part in wanted)


failures = []
with tempfile.TemporaryDirectory(prefix="einstufung-cli-") as empty:
    for args, status, out, err in CASES:
        try:
            run = subprocess.run([program] + args, cwd=empty, env=env, stdin=subprocess.DEVNULL,
                                 capture_output=True, timeout=60)
        except subprocess.TimeoutExpired:
            failures.append(f"{args}: still running after 60 s (it started the test?)")
            continue
        stdout, stderr = run.stdout.decode("utf-8", "replace"), run.stderr.decode("utf-8", "replace")
        problems = []
        if run.returncode != status:
            problems.append(f"exit status {run.returncode}, expected {status}")
        if not holds(stdout, out):
            problems.append(f"standard output {stdout!r}, expected {out!r}")
        if not holds(stderr, err):
            problems.append(f"standard error {stderr!r}, expected {err!r}")
        if problems:
            failures.append(f"{args}: " + "; ".join(problems))
        else:
            print(f"ok {args}: exit {status}")

for failure in failures:
    print("FAIL", failure)
sys.exit(1 if failures else 0)
