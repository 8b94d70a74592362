#!/usr/bin/env python3
"""The whole placement test as a student takes it: the built program in a real
X server, clicked with a real mouse, read back from screenshots, printing
through real CUPS servers (private ones, started for the rows that print).

Each row of RUNS is one ctest test:

    python3 -m tests.system.system_test --list
    python3 -m tests.system.system_test --row NAME --program BUILD/englisch-einstufung --data BUILD/data

(from the source folder, as ctest runs it)
"""

import os
import shutil
import sys

from tests.support.hung_share import HungShare
from tests.system import screens as S
from tests.system import sysharness as h
from tests.system.printing import check_sheet, cups_up, private_cups
from tests.system.student import ALL_GATES, Student, plan
from tests.system.sysharness import NO_SERVER, HarnessError, log

# The table of runs. `gates` gives the score a run brings to each gate it
# reaches, chosen by answering; below the threshold the run ends there. `total`
# is the final score of a run through all gates (ALL_GATES). Gate thresholds:
# Form5 6, Form7 17, Form11 26, Form13 35, Form16 45, Form18 65, Form21 75.
RUNS = [
    dict(name="every_answer_scores_printed", gates=ALL_GATES, total=131, ending="print",
         student="Anna Schmidt", warmup=True, printer="everywhere", timeout=420),
    dict(name="form5_below_threshold_no_default_printer", gates={"Form5": 5}, ending="no_printer",
         student="Max Muster", printer="none", timeout=180),
    dict(name="form5_at_threshold_form7_below", gates={"Form5": 6, "Form7": 16}, ending="no_print",
         student="Lena", timeout=240),
    dict(name="form7_at_threshold_form11_below", gates={"Form5": 11, "Form7": 17, "Form11": 25},
         ending="no_print", student="Tim", timeout=300),
    dict(name="form11_at_threshold_form13_below",
         gates={"Form5": 8, "Form7": 20, "Form11": 26, "Form13": 34}, ending="no_print",
         student="Ole", timeout=300),
    dict(name="form13_at_threshold_form16_below",
         gates={"Form5": 11, "Form7": 24, "Form11": 30, "Form13": 35, "Form16": 44},
         ending="no_print", student="Mia", timeout=330),
    # From exactly 45 at Form16, Form17's 15 questions cannot bring 64 to
    # Form18: its row below the threshold starts higher.
    dict(name="form16_at_threshold_form18_below",
         gates={"Form5": 9, "Form7": 22, "Form11": 40, "Form13": 41, "Form16": 45, "Form18": 60},
         ending="no_print", student="Jan", timeout=330),
    dict(name="form18_one_below_threshold",
         gates={"Form5": 11, "Form7": 24, "Form11": 40, "Form13": 50, "Form16": 52, "Form18": 64},
         ending="no_print", student="Lisa", timeout=330),
    dict(name="form18_at_threshold_form21_below_on_1024x768",
         gates={"Form5": 11, "Form7": 24, "Form11": 45, "Form13": 60, "Form16": 60, "Form18": 65,
                "Form21": 74},
         ending="no_print", student="Paul", display=(1024, 768), timeout=360),
    dict(name="form21_at_threshold_ends_without_printing",
         gates={"Form5": 10, "Form7": 22, "Form11": 36, "Form13": 50, "Form16": 60, "Form18": 70,
                "Form21": 75},
         total=81, ending="no_print", student="Eva", printer="capture", check_queue=True, timeout=360),
    dict(name="missing_clip_of_the_title_screen", missing="baby4.avi", expect="start_fails", timeout=90),
    dict(name="missing_clip_of_the_result_screen", missing="vogel.avi", expect="start_fails", timeout=90),
    dict(name="missing_picture_of_form6_question2", missing="dancers2.wmf",
         gates={"Form5": 11, "Form7": 16}, lost={("Form6", 1)}, ending="no_print", student="Kim",
         timeout=240),
    # The same picture on a share whose server has gone: its read never
    # answers, the screen goes on meanwhile, the box comes at the bound.
    dict(name="picture_of_form6_question2_on_a_hung_share", hung="dancers2.wmf",
         gates={"Form5": 11, "Form7": 16}, lost={("Form6", 1)}, ending="no_print", student="Kim",
         timeout=300),
]

# Runs ---------------------------------------------------------------------------

def run_start_fails(row, args, artifacts):
    data = h.data_copy_without(args.data, row["missing"])
    with h.Display(*row.get("display", (1280, 1024))) as d, h.Program(d, args.program, data) as p:
        st = Student(d, p, artifacts)
        text, box = st.message_box(timeout=30)
        st.look()
        st.save("start-failure")
        if "AVI kann nicht geöffnet werden" not in text.replace("\n", " "):
            st.fail("the start error says %r" % text)
        if S.identify(st.shot) or [w for w in d.windows() if w[3:] == (d.width, d.height)]:
            st.fail("a screen is seen although the start failed")
        st.close_box(box)
        code = p.wait_exit(15)
        if code != 1:
            raise HarnessError("exit code %d, expected 1" % code)
        log("the program ended with exit code 1")


def run_student(row, args, artifacts):
    steps, final = plan(row)
    data = args.data
    if row.get("missing"):
        data = h.data_copy_without(args.data, row["missing"])
    if row.get("hung"):
        with HungShare(args.data, h.share_folder(args, "picture-on-form6"), row["hung"], hang="read") as share:
            run_student_with(row, args, artifacts, steps, final, share.mountpoint, {"CUPS_SERVER": NO_SERVER},
                             None, share)
        return
    server = None
    env = {"CUPS_SERVER": NO_SERVER}
    if row.get("printer"):
        server = cups_up(row, args.cups)
        env = server.env({})
    try:
        run_student_with(row, args, artifacts, steps, final, data, env, server)
    finally:
        if server:
            server.stop()


def run_student_with(row, args, artifacts, steps, final, data, env, server, share=None):
    with h.Display(*row.get("display", (1280, 1024))) as d, h.Program(d, args.program, data, env) as p:
        st = Student(d, p, artifacts)
        st.lost = set(row.get("lost", ()))
        st.share = share
        st.expect("Form1", timeout=30)
        titles = d.titles_of_class("englisch-einstufung")
        if titles != ["Englisch Einstufung"]:
            st.fail("the windows of the program's class have the titles %r" % titles)
        d.park_mouse()
        st.weiter("Form1", "Form2")
        st.weiter("Form2", "Form3")
        if row.get("warmup"):
            st.warmup()
        st.weiter("Form3", "Form4")
        st.take(steps, final)
        st.result()
        st.check_finish_screen_time()
        st.type_name(row["student"])
        st.save("finish")
        ending = row["ending"]
        if ending == "print":
            clicked = p.elapsed()
            st.click_control(S.FINISH_PRINT)
            code = p.wait_exit(60)
            if code != 0:
                raise HarnessError("exit code %d after printing" % code)
            try:
                pdf = server.page(90)
            except private_cups.CupsError as e:
                raise HarnessError("no sheet was printed: %s" % e)
            log("sheet printed:", pdf)
            try:
                check_sheet(pdf, row["student"], final, clicked)
            except HarnessError:
                if artifacts:
                    os.makedirs(artifacts, exist_ok=True)
                    shutil.copy(pdf, os.path.join(artifacts, "sheet.pdf"))
                raise
        elif ending == "no_printer":
            st.click_control(S.FINISH_PRINT)
            text, box = st.message_box()
            st.save("no-printer-box")
            if "standarddrucker" not in h.normalise(text):
                st.fail("the box after printing without a printer says %r" % text)
            st.close_box(box)
            st.expect("Form25")
            x, y, w, hh = S.FINISH_NAME
            if h.normalise(h.ocr(st.shot, x + 2, y + 2, w - 4, hh - 4, psm=7)) != h.normalise(row["student"]):
                st.fail("Form25 lost the name after the failed print")
            st.click_control(S.FINISH_NO_PRINT)
            code = p.wait_exit(15)
            if code != 0:
                raise HarnessError("exit code %d after ending without printing" % code)
        else:
            st.click_control(S.FINISH_NO_PRINT)
            code = p.wait_exit(15)
            if code != 0:
                raise HarnessError("exit code %d after ending without printing" % code)
            if row.get("check_queue"):
                # the program has ended: a job it had sent would be queued by now
                if server.jobs():
                    raise HarnessError("a print job appeared: %s" % list(server.jobs().values()))
                log("no print job")
        log("the program ended with exit code 0; final score %d" % final)


def run_row(row, args):
    artifacts = os.path.join(args.artifacts, row["name"]) if args.artifacts else None
    if row.get("expect") == "start_fails":
        run_start_fails(row, args, artifacts)
    else:
        run_student(row, args, artifacts)


def main():
    return h.run_rows(RUNS, run_row, cleanup=h.remove_data_copies)


if __name__ == "__main__":
    sys.exit(main())
