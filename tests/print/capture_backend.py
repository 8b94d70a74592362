#!/usr/bin/python3
"""A CUPS backend that keeps each job's document in a folder.

Device URI: capture:/FOLDER. The scheduler runs it with the job's id, user,
title, copies and options, and the document on standard input (or in a file
named as the sixth argument). It writes the document as FOLDER/job-ID.doc,
beside it FOLDER/job-ID.json with what the scheduler said of the job, and ends
with CUPS_BACKEND_OK. Run without arguments (device discovery) it names itself.

Python 3 standard library only.
"""

import json
import os
import shutil
import sys

CUPS_BACKEND_OK = 0
CUPS_BACKEND_FAILED = 1


def main(argv):
    if len(argv) == 1:
        print('file capture "Unknown" "Capture into a folder"')
        return CUPS_BACKEND_OK
    if len(argv) not in (6, 7):
        print("ERROR: usage: capture job-id user title copies options [file]", file=sys.stderr)
        return CUPS_BACKEND_FAILED
    job, user, title, copies, options = argv[1:6]
    uri = os.environ.get("DEVICE_URI", "")
    folder = uri.split(":", 1)[1] if ":" in uri else ""
    if not folder.startswith("/") or not os.path.isdir(folder):
        print("ERROR: capture: no folder in the device URI %r" % uri, file=sys.stderr)
        return CUPS_BACKEND_FAILED
    part = os.path.join(folder, ".job-%s.part" % job)
    source = open(argv[6], "rb") if len(argv) == 7 else sys.stdin.buffer
    with source, open(part, "wb") as out:
        shutil.copyfileobj(source, out)
    with open(os.path.join(folder, "job-%s.json" % job), "w") as f:
        json.dump({"job": int(job), "user": user, "title": title, "copies": copies, "options": options,
                   "content_type": os.environ.get("CONTENT_TYPE", ""), "printer": os.environ.get("PRINTER", "")},
                  f)
    # The document appears whole, under its final name, or not at all.
    os.rename(part, os.path.join(folder, "job-%s.doc" % job))
    print("INFO: captured job %s" % job, file=sys.stderr)
    return CUPS_BACKEND_OK


if __name__ == "__main__":
    sys.exit(main(sys.argv))
