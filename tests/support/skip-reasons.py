#!/usr/bin/env python3
"""Lists the tests of the last ctest run in a build folder that were skipped,
each with the reason it gave, so that `make test` ends by saying what it did
not test and why (ctest itself only counts them).

    skip-reasons.py BUILD_DIR

A reason is the message of a skipped Google Test case (the line after
"...: Skipped"), or a line of the test's output that says "SKIPPED: ...".
Python 3 standard library only; prints nothing when nothing was skipped.
"""

import os
import re
import sys


def reasons(log):
    found = {}
    for block in re.split(r"^\d+/\d+ Test: ", log, flags=re.M)[1:]:
        name = re.sub(r"\s+# GetParam\(\).*$", "", block.split("\n", 1)[0].strip())
        output = block.split("<end of output>", 1)[0].splitlines()
        for i, line in enumerate(output):
            reason = None
            if line.endswith(": Skipped") and i + 1 < len(output):
                reason = output[i + 1]
            elif "SKIPPED: " in line and "[  SKIPPED ]" not in line:
                reason = line[line.index("SKIPPED: ") + len("SKIPPED: "):]
            if reason:
                found.setdefault(name, re.sub(r"^SKIPPED: ", "", reason.strip()))
    return found


def main():
    path = os.path.join(sys.argv[1], "Testing", "Temporary", "LastTest.log")
    try:
        with open(path, errors="replace") as f:
            found = reasons(f.read())
    except OSError:
        return 0
    if found:
        print("Skipped, with the reason each test gave:")
        for name, reason in sorted(found.items()):
            print("  %s: %s" % (name, reason))
    return 0


if __name__ == "__main__":
    sys.exit(main())
