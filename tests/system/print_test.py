#!/usr/bin/env python3
"""Printing the result sheet as a student meets it: the built program in a
real X server, a short run to the finish screen, then "beenden und drucken"
with a private CUPS server of the row's own (tests/print/private_cups.py,
run as an ordinary user) in the state the row gives it. What the student
sees is read from screenshots; what became of the job, from that server's own
records and from the document its capture backend kept.

    python3 -m tests.system.print_test --list
    python3 -m tests.system.print_test --row NAME --program BUILD/englisch-einstufung --data BUILD/data
"""

import os
import sys
import time

from tests.system import screens as S
from tests.system import sysharness as h
from tests.system import system_test as T
from tests.system.sysharness import HarnessError, log, wait_until

private_cups = T.private_cups

# The hint on the stage while the sheet is handed over: a pale yellow panel
# near the top, its text in Arial.
HINT_AREA = (0, 40, 1280, 100)
HINT_COLOUR = (0xFF, 0xFF, 0xE1)
HINT_WORDS = "ergebnisbogenwirdandendruckerübergeben"
# The longest a hand-over may take before the program gives up, and the time
# it may take beyond that to show the box.
BOUND = 20
SLACK = 5

# Each row: the change made to the server (private_cups.py admin) after the
# finish screen is shown, or at the click ("at_click"), and what follows.
ROWS = [
    dict(name="print_good_queue", expect="printed", timeout=120),
    dict(name="print_queue_rejects_jobs", change="reject", expect="box",
         box=["druckersheet", "nimmtzurzeitkeinedruckaufträgean"], timeout=120),
    dict(name="print_queue_paused", change="disable", expect="queued", timeout=120),
    dict(name="print_server_stopped_at_the_click", at_click="freeze", expect="box",
         box=["druckserver", "antwortetnicht"], timeout=240),
    dict(name="print_server_gone", change="end", expect="box",
         box=["druckserver", "nichterreichbar"], timeout=120),
    dict(name="print_queue_deleted", change="delete", expect="box",
         box=["keinstandarddruckereingerichtet"], timeout=120),
    dict(name="print_clicked_twice", at_click="freeze", expect="twice", timeout=120),
]

# Plain letters: xdotool types a letter that the keyboard map lacks by mapping
# it to a spare key for a moment, which a busy machine can see too late. (The
# sheet's umlauts are read back by the in-process printing tests.)
STUDENT = "Lea Bauer"


def to_finish_screen(st):
    """The shortest run: the title, the instructions, the warm-up screen and
    Form4 without a point, the gate, the result screen, the name."""
    steps, final = T.plan(dict(gates={"Form5": 0}))
    st.expect("Form1", timeout=30)
    st.d.park_mouse()
    st.weiter("Form1", "Form2")
    st.weiter("Form2", "Form3")
    st.weiter("Form3", "Form4")
    st.take(steps, final)
    st.result()
    clock = read_clock(st)
    st.type_name(STUDENT)
    return final, clock


def name_shown(st, want):
    x, y, w, hh = S.FINISH_NAME
    return h.normalise(h.ocr(st.look(), x + 2, y + 2, w - 4, hh - 4, psm=7)) == h.normalise(want)


def hint_shown(shot):
    return shot.count(*HINT_AREA, HINT_COLOUR, tolerance=2) > 2000


def hint_text(shot):
    return h.normalise(h.ocr(shot, *HINT_AREA, scale=2))


def minutes_shown(st, shot, highest=99):
    return st.glyphs.read_number(shot, S.FINISH_MINUTES, S.FINISH_FONT, (0, 0, 0), highest)


def read_clock(st):
    """The program's clock as Form25 showed it at its show, and when that was
    read: (seconds, monotonic time). The seconds label keeps the show's value,
    and the minutes have not turned since if they still match."""
    def read():
        shot = st.look()
        minutes = minutes_shown(st, shot)
        seconds = st.glyphs.read_number(shot, S.FINISH_SECONDS, S.FINISH_FONT, (0, 0, 0), 59)
        return minutes is not None and seconds is not None and (minutes * 60 + seconds, time.monotonic())
    return wait_until("the time on Form25", read, 6)


def wait_for_second(st, clock, second):
    """Waits until the program's clock is at `second` of a minute, so that its
    next full minute falls within the hand-over."""
    at_show, read_at = clock
    now = at_show + time.monotonic() - read_at
    wait = (second - now % 60) % 60
    log("the clock at about %.0f s; waiting %.0f s for second %d" % (now, wait, second))
    time.sleep(wait)


def expect_box(st, row, want):
    text, box = st.message_box(timeout=BOUND + SLACK)
    st.save("box")
    n = h.normalise(text)
    if not all(words in n for words in row["box"]):
        st.fail("the box says %r" % text)
    st.close_box(box)
    st.expect("Form25")
    if not name_shown(st, want):
        st.fail("Form25 lost the name after the failed print")
    return text


def run_row(row, args):
    artifacts = os.path.join(args.artifacts, row["name"]) if args.artifacts else None
    server = T.cups_up(dict(row, printer="capture"), args.cups)
    try:
        with h.Display(1280, 1024) as d, h.Program(d, args.program, args.data, server.env({})) as p:
            st = T.Student(d, p, artifacts)
            final, clock = to_finish_screen(st)
            try:
                run_ending(st, p, server, row, final, clock)
            except HarnessError:
                # what the server made of it (woken first, if the row froze it)
                try:
                    server.admin("thaw")
                except (OSError, private_cups.CupsError):
                    pass
                try:
                    log("the server's jobs: %r" % list(server.jobs().values()))
                except private_cups.CupsError as e:
                    log("the server's jobs cannot be listed: %s" % e)
                log("the server's log:\n" + server.error_log()[-3000:])
                raise
    finally:
        server.stop()


def run_ending(st, p, server, row, final, clock):
    if row.get("change"):
        server.admin(row["change"])
        log("server changed:", row["change"])
    expect = row["expect"]
    if row.get("at_click") == "freeze" and expect == "box":
        # The minutes label turns while the program waits on the server.
        wait_for_second(st, clock, 45)
        before = minutes_shown(st, st.look())
        server.admin("freeze")
        clicked = time.monotonic()
        st.click_control(S.FINISH_PRINT)
        shot = wait_until("the hint that the sheet is handed over", lambda: hint_shown(st.look()) and st.shot, 5)
        st.save("hint")
        if time.monotonic() - clicked < 0.4:
            st.fail("the hint came at once")
        if HINT_WORDS not in hint_text(shot):
            st.fail("the hint says %r" % hint_text(shot))
        # Clicks and keys go on meanwhile: into the name entry, at its end.
        st.click_control(S.FINISH_NAME)
        st.d.type_text("x")
        wait_until("the typed key in the name entry", lambda: name_shown(st, STUDENT + "x"), 10)
        turned = wait_until("the minutes to turn on Form25",
                            lambda: (minutes_shown(st, st.look()) or before) > before and st.shot, BOUND)
        log("the minutes turned from %d to %d while the server was stopped" % (before, minutes_shown(st, turned)))
        st.save("minute-turned")
        if h.find_box(turned):
            st.fail("the box came before the minute turned")
        expect_box(st, row, STUDENT + "x")
        # From the click to the box first seen (reading, closing and checking
        # the box take their own time after that).
        waited = st.box_seen - clicked
        log("the box came %.1f s after the click" % waited)
        if waited < BOUND - 1 or waited > BOUND + SLACK:
            st.fail("the box came %.1f s after the click, not after about %d s" % (waited, BOUND))
        server.admin("thaw")
        expect_no_job(server)
        end_without_printing(st, p)
        return
    if expect == "twice":
        server.admin("freeze")
        clicked = p.elapsed()
        st.click_control(S.FINISH_PRINT)
        wait_until("the hint that the sheet is handed over", lambda: hint_shown(st.look()), 5)
        st.click_control(S.FINISH_PRINT)
        text, box = st.message_box()
        st.save("second-click")
        if "eswirdgeradegedruckt" not in h.normalise(text):
            st.fail("the second click's box says %r" % text)
        server.admin("thaw")
        at = h.box_button(st.look(), box)
        if not at:
            st.fail("the box has no button to click")
        st.d.click(*at)
        code = p.wait_exit(BOUND + SLACK)
        if code != 0:
            raise HarnessError("exit code %d after printing" % code)
        check_printed(server, final, clicked)
        return
    st.click_control(S.FINISH_PRINT)
    if expect == "box":
        expect_box(st, row, STUDENT)
        if row.get("change") != "end":
            expect_no_job(server)
        else:
            if os.listdir(server.record["captured"]):
                raise HarnessError("the gone server printed: %s" % os.listdir(server.record["captured"]))
        end_without_printing(st, p)
    elif expect == "queued":
        code = p.wait_exit(BOUND + SLACK)
        if code != 0:
            raise HarnessError("exit code %d after printing" % code)
        pending = server.pending()
        if len(pending) != 1 or len(server.jobs()) != 1:
            raise HarnessError("the paused queue holds %r of jobs %r" % (pending, list(server.jobs().values())))
        log("the job waits in the paused queue:", server.jobs()[pending[0]])
    elif expect == "printed":
        clicked = p.elapsed()
        code = p.wait_exit(BOUND + SLACK)
        if code != 0:
            raise HarnessError("exit code %d after printing" % code)
        check_printed(server, final, clicked)


def check_printed(server, final, clicked):
    try:
        doc = server.page(60)
    except private_cups.CupsError as e:
        raise HarnessError("no sheet was printed: %s" % e)
    jobs = server.jobs()
    if len(jobs) != 1:
        raise HarnessError("the server has %d jobs: %r" % (len(jobs), list(jobs.values())))
    job = list(jobs)[0]
    record = server.captured(job)
    log("job %d: %r" % (job, record))
    if record["title"] != "Englisch Einstufung" or record["content_type"] != "application/pdf":
        raise HarnessError("the job is %r" % record)
    T.check_sheet(doc, STUDENT, final, clicked)


def expect_no_job(server):
    jobs = server.jobs()
    pending = server.pending()
    if pending or os.listdir(server.record["captured"]):
        raise HarnessError("a job was taken: %r, printed %r" % (list(jobs.values()), os.listdir(server.record["captured"])))
    log("no job taken; the server's jobs: %r" % list(jobs.values()))


def end_without_printing(st, p):
    st.click_control(S.FINISH_NO_PRINT)
    code = p.wait_exit(15)
    if code != 0:
        raise HarnessError("exit code %d after ending without printing" % code)
    log("the program ended with exit code 0")


def main():
    return h.run_rows(ROWS, run_row, cleanup=h.remove_data_copies)


if __name__ == "__main__":
    sys.exit(main())
