#!/usr/bin/env python3
"""Renders every screen of the placement test, as a student first sees it, to
PNG files: a run through all eight levels in a real X server, every answer
scoring, photographed on the way. Also: the warm-up's message box, Form6 with
its first picture, Form11 after its wait and Form25 with a name typed.

    python3 -m tests.system.screenshots --program BUILD/englisch-einstufung --data BUILD/data \
                   --out BUILD/screenshots [--size 1024x768]
"""

import argparse
import os
import sys

from tests.system import screens as S
from tests.system import student as T
from tests.system import sysharness as h


class Photographer(T.Student):
    def __init__(self, display, program, out):
        super().__init__(display, program, None)
        self.out = out
        self.taken = set()

    def photo(self, label):
        path = os.path.join(self.out, label + ".png")
        self.shot.save_png(path)
        h.log("wrote", path)

    def expect(self, name, timeout=15):
        shot = super().expect(name, timeout)
        if name not in self.taken:
            self.taken.add(name)
            if name in S.SERIES:
                self.stable(S.SERIES[name].text_area())
            label = "form%02d" % int(name[4:6].strip()) if name != "Form11 open" else "form11-after-wait"
            self.photo(label)
        return shot

    def series(self, name, choices):
        if name != "Form6":
            return super().series(name, choices)
        # Form6 first shows an empty picture box: also take question 3 (schule.emf)
        s = S.SERIES[name]
        self.expect(name)
        area = s.text_area()
        for i, letter in enumerate(choices):
            before = self.shot.region(*area)
            self.d.click(*s.click_point(letter))
            if letter in s.key[i]:
                self.score += 1
            if i == len(choices) - 1:
                return
            h.wait_until("the next question", lambda: self.look().region(*area) != before, 10)
            self.stable(area)
            if i == 1:
                self.stable(S.FORM6_PICTURE)
                self.photo("form06-question03")

    def warmup(self):
        self.expect("Form3")
        rect, _ = S.WARMUP[0]
        self.click_control(rect)
        text, box = self.message_box()
        self.look()
        self.photo("form03-warmup-message")
        self.close_box(box)
        self.expect("Form3")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--program", required=True)
    ap.add_argument("--data", required=True)
    ap.add_argument("--out", required=True)
    ap.add_argument("--size", default="1024x768")
    ap.add_argument("--glyphs", help="the glyph_render program (default: beside the program in the build)")
    args = ap.parse_args()
    h.GLYPH_RENDER = args.glyphs or os.path.join(os.path.dirname(os.path.abspath(args.program)),
                                                 "tests", "system", "glyph_render")
    width, height = (int(v) for v in args.size.split("x"))
    os.makedirs(args.out, exist_ok=True)
    row = dict(name="screenshots", gates=T.ALL_GATES, total=131)
    steps, final = T.plan(row)
    with h.Display(width, height) as d, h.Program(d, os.path.abspath(args.program),
                                                   os.path.abspath(args.data)) as p:
        st = Photographer(d, p, args.out)
        st.expect("Form1", timeout=30)
        d.park_mouse()
        st.weiter("Form1", "Form2")
        st.weiter("Form2", "Form3")
        st.warmup()
        st.weiter("Form3", "Form4")
        st.take(steps, final)
        st.result()
        st.type_name("Anna Schmidt")
        st.look()
        st.photo("form25-name-typed")
        st.click_control(S.FINISH_NO_PRINT)
        code = p.wait_exit(15)
    h.log("screenshots in %s; the program ended with exit code %d" % (args.out, code))
    return 0 if code == 0 else 1


if __name__ == "__main__":
    try:
        sys.exit(main())
    except h.HarnessError as e:
        h.log("FAILED:", e)
        sys.exit(1)
