#!/usr/bin/env python3
"""What the start checks before a screen is on show, and what it loads: a PC
without the screens' fonts, a clip in the data folder that is a named pipe
(nobody writes to it: opened as a file, it would never return), a data
folder on a share whose server has gone (the clip's open never answers), and
the libraries mapped while the title screen waits for the student. Each row
starts its own X server.

    python3 -m tests.system.start_checks_test --list
    python3 -m tests.system.start_checks_test --row NAME --program BUILD/englisch-einstufung --data BUILD/data
"""

import os
import re
import shutil
import sys
import tempfile

from tests.support.hung_share import MARGIN, READ_BOUND, HungShare
from tests.system import screens as S
from tests.system import sysharness as h
from tests.system.student import Student
from tests.system.sysharness import HarnessError, log

ROWS = [
    dict(name="start_without_fonts_names_them_and_ends", timeout=90),
    dict(name="start_with_a_pipe_as_clip_says_so_and_ends", timeout=90),
    dict(name="start_with_a_clip_on_a_hung_share_says_so_and_ends", timeout=120),
    dict(name="title_screen_has_no_print_library_loaded", timeout=90),
]

# A font configuration that finds no fonts at all, as on a PC whose fonts are
# missing or whose configuration is broken.
NO_FONTS_CONF = """<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "fonts.dtd">
<fontconfig><cachedir>{cache}</cachedir></fontconfig>
"""


def check_start_failed(st, p, d):
    """No screen behind the box; closing it ends the program with exit 1.
    Returns what the program wrote."""
    if S.identify(st.look()) or [w for w in d.windows() if w[3:] == (d.width, d.height)]:
        st.fail("a screen is on show although the start failed")
    box = h.find_box(st.shot)
    st.close_box(box)
    code = p.wait_exit(15)
    if code != 1:
        raise HarnessError("exit code %d, expected 1" % code)
    return p.proc.stdout.read().decode(errors="replace")


def without_fonts(args, d, folder, artifacts):
    conf = os.path.join(folder, "fonts.conf")
    with open(conf, "w") as f:
        f.write(NO_FONTS_CONF.format(cache=os.path.join(folder, "cache")))
    with h.Program(d, args.program, args.data, {"FONTCONFIG_FILE": conf}) as p:
        st = Student(d, p, artifacts)
        # Without fonts the box's words cannot be drawn: it is found by its
        # frame, and its words read from what the program wrote.
        h.wait_until("a message box", lambda: h.find_box(st.look()), 30)
        st.save("no-fonts")
        out = check_start_failed(st, p, d)
    said = h.normalise(out)
    for words in ("Die Schriften", "„Liberation Sans“ (Paket fonts-liberation2) fehlt",
                  "„OCRA“ (Paket fonts-ocr-a) fehlt", "sudo apt install"):
        if h.normalise(words) not in said:
            raise HarnessError("the program did not say %r; it wrote: %r" % (words, out))
    log("without fonts the program named them and ended with exit code 1")


def pipe_as_clip(args, d, folder, artifacts):
    data = h.data_copy_without(args.data, "baby4.avi")
    os.mkfifo(os.path.join(data, "baby4.avi"))
    with h.Program(d, args.program, data) as p:
        st = Student(d, p, artifacts)
        text, box = st.message_box(timeout=30)
        st.save("pipe-as-clip")
        said = h.normalise(text)
        for words in ("AVI kann nicht geöffnet werden", "Pipe"):
            if h.normalise(words) not in said:
                st.fail("the box does not say %r: %r" % (words, text))
        check_start_failed(st, p, d)
    log("a pipe as the title's clip was refused at start with exit code 1")


def clip_on_hung_share(args, d, folder, artifacts):
    with HungShare(args.data, h.share_folder(args, "clip-at-start"), "baby4.avi", hang="open") as share, \
            h.Program(d, args.program, share.mountpoint) as p:
        st = Student(d, p, artifacts)
        text, box = st.message_box(timeout=READ_BOUND + MARGIN)
        waited = st.box_seen - p.started
        st.save("clip-on-hung-share")
        log("the box came %.1f s after the start; the share: %s" % (waited, share.held()))
        if share.held()[:1] != ["held OPEN"]:
            st.fail("the program did not wait for the clip's open: the share says %r" % share.held())
        said = h.normalise(text)
        for words in ("AVI kann nicht geöffnet werden", "baby4.avi antwortet nicht", "Netzlaufwerk"):
            if h.normalise(words) not in said:
                st.fail("the box does not say %r: %r" % (words, text))
        # The program ends although its read of the clip is still held.
        check_start_failed(st, p, d)
    log("a clip whose open never answered was refused after %.1f s, exit code 1" % waited)


def mapped_libraries(pid):
    with open("/proc/%d/maps" % pid) as f:
        paths = {line.split()[-1] for line in f if "/" in line.split()[-1]}
    return sorted({os.path.basename(p) for p in paths if re.search(r"\.so(\.|$)", p)})


def title_without_libcups(args, d, folder, artifacts):
    with h.Program(d, args.program, args.data) as p:
        st = Student(d, p, artifacts)
        st.expect("Form1", timeout=30)
        libraries = mapped_libraries(p.proc.pid)
        log("%d libraries mapped on the title screen: %s" % (len(libraries), " ".join(libraries)))
        cups = [lib for lib in libraries if lib.startswith(("libcups", "libgnutls", "libkrb5", "libavahi"))]
        if cups:
            st.fail("the title screen has the print library and its own loaded: %s" % " ".join(cups))


RUNS = {
    "start_without_fonts_names_them_and_ends": without_fonts,
    "start_with_a_pipe_as_clip_says_so_and_ends": pipe_as_clip,
    "start_with_a_clip_on_a_hung_share_says_so_and_ends": clip_on_hung_share,
    "title_screen_has_no_print_library_loaded": title_without_libcups,
}


def run_row(row, args):
    artifacts = os.path.join(args.artifacts, row["name"]) if args.artifacts else None
    folder = tempfile.mkdtemp(prefix="einstufung-start-")
    try:
        with h.Display(1280, 1024) as d:
            RUNS[row["name"]](args, d, folder, artifacts)
    finally:
        shutil.rmtree(folder, ignore_errors=True)
        h.remove_data_copies()


def main():
    return h.run_rows(ROWS, run_row)


if __name__ == "__main__":
    sys.exit(main())
