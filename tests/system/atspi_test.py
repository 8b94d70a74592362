#!/usr/bin/env python3
"""The placement test through a screen reader's eyes: the built program in a
real X server, on a real accessibility bus (AT-SPI), read and answered only
through its accessible objects, as Orca reads and presses them.

    python3 -m tests.system.atspi_test --list
    python3 -m tests.system.atspi_test --row NAME --program BUILD/englisch-einstufung --data BUILD/data
"""

import sys

from tests.system import atspi
from tests.system import sysharness as h
from tests.system.student import plausible_time
from tests.system.sysharness import HarnessError, log, wait_until

APP = "englisch-einstufung"
FORM4_SCORE_CAPTION = "bisher erreichte Punktzahl:"
FORM4_Q1 = ("Thank you very much .... the good biscuit", ["in", "from", "for", "at"], "for")
FORM4_Q2 = ".... is your pretty daughter? - She is in America"
# Form4's scoring option per question (a to d).
FORM4_KEY = "ccbcabcdcca"
# Form5 shows its clip and "weiter"; clips are decoration, not offered to a
# screen reader.
FORM5_SEEN = ("push button", "weiter")
FORM24_CAPTION = "Du hast es geschafft! Deine Punktzahl beträgt:"
FORM25_TIME = "benötigte Zeit:"
FORM25_NAME_CAPTION = "Schreibe hier bitte deinen Namen, wenn du einen Ausdruck möchtest"
# The screens before Form4: an object on each, and one on the screen after it.
OPENING = [
    ("Form1", ("label", "Englisch Einstufung"), ("label", "als auch auf einem Ausdruck.")),
    ("Form2", ("label", "als auch auf einem Ausdruck."), ("label", "Zuerst eine Testfrage:")),
    ("Form3", ("label", "Zuerst eine Testfrage:"), ("label", FORM4_Q1[0])),
]


def weiter(bus, app, screen, seen, following):
    """Presses the "weiter" button of the screen that shows `seen` (role and
    name of an object on it), and waits for `following` on the next screen."""
    bus.wait_for(app, "%s %r of %s" % (seen + (screen,)), *seen)
    log("%s: pressing \"weiter\"" % screen)
    bus.press(bus.wait_for(app, "the \"weiter\" button of %s" % screen, "push button", "weiter"))
    bus.wait_for(app, "%s %r after %s" % (following + (screen,)), *following)


def form4_answered_through_atspi(bus, app, program):
    """From the title screen to Form4 by the "weiter" buttons' press actions;
    question 1 read and answered right through AT-SPI."""
    focused = bus.listen("focus:")
    for step in OPENING:
        weiter(bus, app, *step)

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


def first_gate_failed_to_the_end_through_atspi(bus, app, program):
    """Every answer of Form4 wrong, by the answers' press actions; the result
    and finish screens read exactly: the score boxes, the time taken, the name
    entry; the end by "beenden ohne zu drucken"."""
    for step in OPENING:
        weiter(bus, app, *step)
    for k, key in enumerate(FORM4_KEY):
        labels = [a.name for a in bus.find_all(app, "label")]
        options = sorted(bus.find_all(app, "push button"), key=lambda a: bus.extents(a)[1])
        if len(options) != 4:
            raise HarnessError("question %d of Form4 shows %d answers: %s" % (
                k + 1, len(options), [a.name for a in options]))
        bus.press(options["abcd".index("a" if key == "d" else "d")])
        if k + 1 < len(FORM4_KEY):
            wait_until("question %d of Form4" % (k + 2),
                       lambda: [a.name for a in bus.find_all(app, "label")] != labels, 10)
            if bus.control_text(app, FORM4_SCORE_CAPTION) != "0":
                raise HarnessError("a wrong answer scored on question %d" % (k + 1))
    weiter(bus, app, "Form5", FORM5_SEEN, ("label", FORM24_CAPTION))
    if bus.control_text(app, FORM24_CAPTION) != "0":
        raise HarnessError("the result screen reads %r" % bus.control_text(app, FORM24_CAPTION))
    weiter(bus, app, "Form24", ("label", FORM24_CAPTION), ("label", FORM25_TIME))

    elapsed = program.elapsed()
    time_row = bus.labels_right_of(app, FORM25_TIME)
    if len(time_row) != 3 or time_row[1] != ":" or not (time_row[0] + time_row[2]).isdigit():
        raise HarnessError("Form25's time reads %r" % time_row)
    shown = int(time_row[0]) * 60 + int(time_row[2])
    log("Form25: %s:%s on the clock, %.1f s since start" % (time_row[0], time_row[2], elapsed))
    if not plausible_time(shown, elapsed):
        raise HarnessError("Form25 shows %d s after %.1f s" % (shown, elapsed))
    if bus.control_text(app, FORM25_NAME_CAPTION) != "":
        raise HarnessError("the name entry is not empty")
    bus.press(bus.wait_for(app, "the button that ends", "push button", "beenden ohne zu drucken"))
    code = program.wait_exit(15)
    if code != 0:
        raise HarnessError("exit code %d after ending without printing" % code)


ROWS = [
    dict(name="form4_answered_through_atspi", run=form4_answered_through_atspi, timeout=120),
    dict(name="first_gate_failed_to_the_end_through_atspi", run=first_gate_failed_to_the_end_through_atspi,
         timeout=120),
]


def run_row(row, args):
    atspi.require_debian_python()
    with h.Display(1280, 1024) as display, atspi.Bus(display) as bus:
        with h.Program(display, args.program, args.data, env=bus.program_env) as program:
            app = bus.application(APP, timeout=30)
            row["run"](bus, app, program)
            code = program.proc.poll()
            if code not in (None, 0):
                raise HarnessError("the program ended (exit code %s)" % code)


def main():
    return h.run_rows(ROWS, run_row)


if __name__ == "__main__":
    sys.exit(main())
