#!/usr/bin/env python3
"""The placement test through a screen reader's eyes: the built program in a
real X server, on a real accessibility bus (AT-SPI), read and answered only
through its accessible objects, as Orca reads and presses them.

    atspi_test.py --list
    atspi_test.py --row NAME --program BUILD/englisch-einstufung --data BUILD/data
"""

import argparse
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import atspi  # noqa: E402
import sysharness as h  # noqa: E402
from sysharness import HarnessError, log, wait_until  # noqa: E402

APP = "englisch-einstufung"
FORM4_SCORE_CAPTION = "bisher erreichte Punktzahl:"
FORM4_Q1 = ("Thank you very much .... the good biscuit", ["in", "from", "for", "at"], "for")
FORM4_Q2 = ".... is your pretty daughter? - She is in America"
# The screens before Form4: a label of each, and one of the screen after it.
OPENING = [
    ("Form1", "Englisch Einstufung", "als auch auf einem Ausdruck."),
    ("Form2", "als auch auf einem Ausdruck.", "Zuerst eine Testfrage:"),
    ("Form3", "Zuerst eine Testfrage:", FORM4_Q1[0]),
]


def form4_answered_through_atspi(bus, app):
    """From the title screen to Form4 by the "weiter" buttons' press actions;
    question 1 read and answered right through AT-SPI."""
    focused = bus.listen("focus:")
    for screen, seen, following in OPENING:
        bus.wait_for(app, "a label of %s" % screen, "label", seen)
        log("%s: pressing \"weiter\"" % screen)
        del focused[:]
        bus.press(bus.wait_for(app, "the \"weiter\" button of %s" % screen, "push button", "weiter"))
        bus.wait_for(app, "the screen after %s" % screen, "label", following)

    stem, options, right = FORM4_Q1
    bus.wait_for(app, "question 1 of Form4", "label", stem)
    answers = {}
    for text in options:
        answer = bus.find(app, "push button", text)
        if answer is None:
            raise HarnessError("answer %r is not a push button on show" % text)
        if "Press" not in bus.action_names(answer):
            raise HarnessError("answer %r has no press action: %s" % (text, bus.action_names(answer)))
        answers[text] = answer
    box = bus.find(app, "text", FORM4_SCORE_CAPTION)
    if box is None:
        raise HarnessError("no text box named %r; the text boxes on show: %s" % (
            FORM4_SCORE_CAPTION, [a.name for a in bus.find_all(app, "text")]))
    if bus.text(box) != "0":
        raise HarnessError("the score box reads %r before the first answer" % bus.text(box))
    bus.pump(1.0)
    if not any(name == FORM4_SCORE_CAPTION for _, name, _ in focused):
        raise HarnessError("Form4 coming to the top was not announced; focus events heard: %s" % focused)
    log("Form4: announced; question, four answers with their press action and the score box found")

    renamed = bus.listen("object:property-change:accessible-name")
    log("Form4: pressing %r" % right)
    bus.press(answers[right])
    bus.wait_for(app, "question 2 of Form4", "label", FORM4_Q2)
    wait_until("the score box to read 1", lambda: bus.control_text(app, FORM4_SCORE_CAPTION) == "1", 10)
    bus.pump(1.0)
    if not any(name == FORM4_Q2 for _, name, _ in renamed):
        raise HarnessError("the new question was not announced; name changes heard: %s" % renamed)
    log("Form4: question 2 on show and announced, the score box reads 1")


ROWS = [
    dict(name="form4_answered_through_atspi", run=form4_answered_through_atspi, timeout=120),
]
ROW = {r["name"]: r for r in ROWS}


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--list", action="store_true", help="print the rows: name timeout locks")
    ap.add_argument("--row")
    ap.add_argument("--program")
    ap.add_argument("--data")
    ap.add_argument("--artifacts", help="not used: these rows take no screenshots")
    ap.add_argument("--cups-state", help="not used: these rows do not print")
    args = ap.parse_args()
    if args.list:
        for r in ROWS:
            print("%s %d -" % (r["name"], r["timeout"]))
        return 0
    try:
        atspi.require_debian_python()
        row = ROW[args.row]
        with h.Display(1280, 1024) as display, atspi.Bus(display) as bus:
            with h.Program(display, os.path.abspath(args.program), os.path.abspath(args.data),
                           env=bus.program_env) as program:
                app = bus.application(APP, timeout=30)
                row["run"](bus, app)
                if not program.alive():
                    raise HarnessError("the program ended (exit code %s)" % program.proc.returncode)
    except HarnessError as e:
        log("FAILED:", e)
        return 1
    log("PASSED")
    return 0


if __name__ == "__main__":
    sys.exit(main())
