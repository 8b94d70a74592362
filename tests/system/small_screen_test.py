#!/usr/bin/env python3
"""Screens smaller than the 1024 x 768 the screens are laid out for (a
netbook's 1024 x 600, an old 800 x 600 projector): the program says at start,
in German, that the screen is too small and what it needs, shows no screen,
and ends when the box is closed. Each row starts its own X server at its size.

    python3 -m tests.system.small_screen_test --list
    python3 -m tests.system.small_screen_test --row NAME --program BUILD/englisch-einstufung --data BUILD/data
"""

import os
import sys

from tests.system import screens as S
from tests.system import sysharness as h
from tests.system.student import Student
from tests.system.sysharness import HarnessError, log

ROWS = [
    dict(name="small_screen_800x600_says_what_it_needs", display=(800, 600), timeout=90),
    dict(name="small_screen_1024x600_says_what_it_needs", display=(1024, 600), timeout=90),
]


def run_row(row, args):
    artifacts = os.path.join(args.artifacts, row["name"]) if args.artifacts else None
    width, height = row["display"]
    with h.Display(width, height) as d, h.Program(d, args.program, args.data) as p:
        st = Student(d, p, artifacts)
        text, box = st.message_box(timeout=30)
        st.save("screen-too-small")
        said = h.normalise(text)
        for words in ("Der Bildschirm ist zu klein", "%d" % width, "%d" % height, "1024", "768",
                      "Bildschirmauflösung"):
            if h.normalise(words) not in said:
                st.fail("the box does not say %r: %r" % (words, text))
        (x, y, w, hh), _ = box
        if x < 0 or y < 0 or x + w > width or y + hh > height:
            st.fail("the box %r lies partly off the %dx%d screen" % (box[0], width, height))
        if S.identify(st.look()) or [wd for wd in d.windows() if wd[3:] == (width, height)]:
            st.fail("a screen is on show behind the box")
        st.close_box(box)
        code = p.wait_exit(15)
        if code != 1:
            raise HarnessError("exit code %d, expected 1" % code)
        log("at %dx%d the program said what it needs and ended with exit code 1" % (width, height))


def main():
    return h.run_rows(ROWS, run_row)


if __name__ == "__main__":
    sys.exit(main())
