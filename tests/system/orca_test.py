#!/usr/bin/env python3
"""The placement test taken without a mouse: with the real screen reader
(Orca) listening on a private accessibility bus, and with the keyboard alone
(xdotool key, never a mouse event), in a real X server.

    python3 -m tests.system.orca_test --list
    python3 -m tests.system.orca_test --row NAME --program BUILD/englisch-einstufung --data BUILD/data
"""

import os
import re
import sys
import time

from tests.system import atspi
from tests.system import orca_reader
from tests.system import screens as S
from tests.system import student as T
from tests.system import sysharness as h
from tests.system.sysharness import HarnessError, log, wait_until

APP = "englisch-einstufung"
FORM3_QUESTION = "Wo residiert die englische Queen?"
FORM4_Q1 = "Thank you very much .... the good biscuit"
FORM4_Q2 = ".... is your pretty daughter? - She is in America"
FORM4_NEXT = ("Welcome ... San Francisco", "Has Elizabeth got a bike? - Yes, she ...")
FORM24_CAPTION = "Du hast es geschafft! Deine Punktzahl beträgt:"
FORM4_SCORE_CAPTION = "bisher erreichte Punktzahl:"
# Design places (left, top, width, height) of Form4's score box and Form8's
# instructions, and how those begin.
FORM4_SCORE_BOX = (128, 48, 41, 21)
FORM8_MEMO = (287, 230, 601, 305)
FORM8_START = "Lies den folgenden Text:"
# A run through every kind of screen up to the last gate, as the mouse row
# "form21_at_threshold_ends_without_printing" of system_test.py takes it.
KEYBOARD_RUN = dict(gates={"Form5": 10, "Form7": 22, "Form11": 36, "Form13": 50, "Form16": 60, "Form18": 70,
                           "Form21": 75}, total=81)


def key(display, *keys):
    h._run(["xdotool", "key", "--delay", "60"] + list(keys), env=display.env)


def panel_then_button(spoken, question, place=None):
    """The question spoken as the answers' group ("... panel."), then with
    `place` its place in the series ("Frage 2 von 11."), then an answer
    ("... push button."), in that order."""
    try:
        q = spoken.index(question + " panel.")
    except ValueError:
        return False
    if place is not None:
        if spoken[q + 1:q + 2] != [place + "."]:
            return False
        q += 1
    return any(t.endswith("push button.") for t in spoken[q + 1:])


# Orca ------------------------------------------------------------------------

def orca_reads_each_question(display, bus, program, reader):
    """With Orca switched on, the screens are read as they come, the keyboard
    alone goes on; Form4's first question is read within 5 s of the key that
    brings it, the second after an answer; flat review finds the question."""
    reader.wait_spoken('"weiter" on the title screen', lambda t: t == "weiter push button.", 30)
    reader.settle()
    reader.mark()
    key(display, "Return")
    reader.wait_spoken('"weiter" on Form2', lambda t: t == "weiter push button.", 10)
    reader.settle()
    reader.mark()
    key(display, "Return")
    wait_until("Orca to read the warm-up question, then its first answer",
               lambda: panel_then_button(reader.spoken(), FORM3_QUESTION), 10)
    log("Form3: Orca said %s" % reader.spoken())
    reader.settle()
    # The warm-up answer by key, as by a click: its box, read by Orca.
    reader.mark()
    key(display, "Return")
    reader.wait_spoken("the warm-up's comment", lambda t: t == "very good", 10)
    reader.settle()
    reader.mark()
    key(display, "Return")  # the box's OK
    wait_until("the warm-up question again once the box is closed",
               lambda: panel_then_button(reader.spoken(), FORM3_QUESTION), 10)
    reader.settle()
    reader.mark()
    key(display, "shift+Tab")  # from the first answer back round to "weiter"
    reader.wait_spoken('"weiter" on Form3', lambda t: t == "weiter push button.", 10)
    reader.settle()

    reader.mark()
    pressed = time.monotonic()
    key(display, "Return")
    wait_until("Orca to read Form4's first question and its place, then an answer",
               lambda: panel_then_button(reader.spoken(), FORM4_Q1, "Frage 1 von 11"), 5)
    log("Form4: question 1 read %.1f s after the key: %s" % (time.monotonic() - pressed, reader.spoken()))
    # The answer, then where it stands among the four.
    if reader.spoken()[-2:] != ["in push button.", "1 von 4."]:
        raise HarnessError("the focus is not on the first answer: Orca said %s" % reader.spoken())
    reader.settle()

    reader.mark()
    key(display, "space")
    wait_until("Orca to read question 2 and its place after the answer",
               lambda: panel_then_button(reader.spoken(), FORM4_Q2, "Frage 2 von 11"), 5)
    log("Form4: question 2 read: %s" % reader.spoken())
    if reader.spoken()[-2:] != ["What push button.", "1 von 4."]:
        raise HarnessError("the focus is not on question 2's first answer: Orca said %s" % reader.spoken())
    reader.settle()
    # Where Am I (the keypad's Enter) says the answer and its place again.
    reader.mark()
    key(display, "KP_Enter")
    reader.wait_spoken("Where Am I on the first answer", lambda t: t == "What push button 1 von 4.", 5)
    reader.settle()

    # Flat review, one line up from the first answer: the question.
    reader.mark()
    key(display, "KP_Home")
    reader.wait_spoken("flat review to find the question", lambda t: t == FORM4_Q2, 5)
    log("Form4: flat review reads %s" % reader.spoken())
    # The line below is the first answer; Orca's click on it answers.
    reader.mark()
    key(display, "KP_Prior")
    reader.wait_spoken("flat review to reach the first answer", lambda t: t == "What", 5)
    # The key is let go only once Orca has clicked: Orca clicks while it
    # handles the key's press, through the accessibility registry, which
    # meanwhile would wait on Orca to hear of a release that came too soon
    # (a hand lets go later than xdotool does). The display repeats no key
    # held down.
    h._run(["xset", "r", "off"], env=display.env)
    reader.mark()
    h._run(["xdotool", "keydown", "KP_Divide"], env=display.env)
    try:
        reader.wait_logged("Orca to click", "Generating b1c mouse event", 10)
        # Orca may click twice where its first click seems to it not to
        # have moved the pointer (on a busy machine): then question 4 comes.
        app = bus.application(APP, timeout=10)
        wait_until("Orca's click on the reviewed answer to bring the next question",
                   lambda: any(bus.find(app, "label", q) for q in FORM4_NEXT), 10)
    finally:
        h._run(["xdotool", "keyup", "KP_Divide"], env=display.env)
    log("Form4: Orca's click answered: %s" % reader.spoken())


TITLE_BUTTON = "weiter push button."


def on_display(display, name):
    return S.identify(display.shot()) == [name]


def orca_reads_the_title_when_the_bus_answers_late(display, bus, program, reader):
    """The accessibility bus's launcher answers the program only once the
    title screen is up and its window active (it is held stopped until
    then, as a launcher starved on a busy PC answers late): Orca reads the
    title screen all the same, without a key."""
    wait_until("the title screen on the display", lambda: on_display(display, "Form1"), 30)
    bus.launcher.resume()
    reader.wait_spoken('"weiter" on the title screen', lambda t: t == TITLE_BUTTON, 20)
    read_once(reader)
    log("the bus answered late: Orca said %s" % reader.spoken_all())


def read_once(reader):
    """The title screen's button was read once, not again as the program
    tells what the screen reader may have missed."""
    reader.settle()
    if reader.spoken().count(TITLE_BUTTON) != 1:
        raise HarnessError("the title screen was not read once: Orca said %s" % reader.spoken())


TITLE_STARTS = 10


def orca_reads_the_title_at_every_start_under_load(display, bus, start_program, reader):
    """The test started ten times in a row while every core is busy, with
    Orca listening: Orca reads the title screen at each start, without a
    key."""
    with BusyMachine(600):
        for i in range(TITLE_STARTS):
            reader.settle()
            reader.mark()
            with start_program() as program:
                began = time.monotonic()
                reader.wait_spoken('"weiter" on the title screen at start %d of %d' % (i + 1, TITLE_STARTS),
                                   lambda t: t == TITLE_BUTTON, 30)
                read_once(reader)
                if not program.alive():
                    raise HarnessError("the program ended at start %d" % (i + 1))
                log("start %d: the title read %.1f s after the start" % (i + 1, time.monotonic() - began))


# The keyboard alone ------------------------------------------------------------

class KeyboardStudent:
    """Takes the test by keys; looks at the screen (screenshots) and asks
    the accessibility bus only to know where the focus is."""

    def __init__(self, display, bus, app, program):
        self.d = display
        self.bus = bus
        self.app = app
        self.p = program

    def expect(self, name, timeout=15):
        """Waits for the screen on the display, as the mouse rows recognise
        it; a probe point that lies under the focus (its frame is drawn over
        an answer's colour) is not looked at."""
        screen = S.SCREEN[name]

        def shown():
            if not self.p.alive():
                raise HarnessError("the program ended (exit code %s)" % self.p.proc.returncode)
            shot = self.d.shot()
            if S.identify(shot) == [name]:
                return True
            acc = self.focused()
            if acc is None:
                return False
            fx, fy, fw, fh = self.bus.extents(acc)
            probes = [p for p in screen.probes if not (fx <= p[0] < fx + fw and fy <= p[1] < fy + fh)]
            others = [s for s in S.SCREENS if s.name != name and S.matches(shot, s)]
            return not others and S.matches(shot, S.Screen(name, screen.background, probes))
        try:
            wait_until(name, shown, timeout)
        except HarnessError as e:
            raise HarnessError("%s; the display shows %s" % (e, S.identify(self.d.shot())))

    def focused(self):
        self.app.clear_cache()
        for acc in self.bus.showing(self.app):
            try:
                if acc.getState().contains(self.bus.pyatspi.STATE_FOCUSED) and acc.getRoleName() != "frame":
                    return acc
            except Exception:
                continue
        return None

    def wait_focus(self, what, predicate, timeout=10):
        def ok():
            acc = self.focused()
            return acc if acc is not None and predicate(acc) else None
        try:
            return wait_until(what, ok, timeout)
        except HarnessError as e:
            acc = self.focused()
            raise HarnessError("%s; the focus is on %s" % (e, (acc.getRoleName(), acc.name) if acc else None))

    def weiter(self, screen, timeout=10):
        """Tab to the "weiter" button if the focus is elsewhere, Return."""
        self.expect(screen, timeout=30)
        for _ in range(4):
            acc = self.wait_focus("the focus on %s" % screen, lambda a: True, timeout)
            if acc.name == "weiter" and acc.getRoleName() == "push button":
                break
            key(self.d, "Tab")
            time.sleep(0.1)
        self.wait_focus('"weiter" of %s' % screen, lambda a: a.name == "weiter", timeout)
        key(self.d, "Return")

    def answers(self):
        found = [a for a in self.bus.find_all(self.app, "push button") if a.name != "weiter"]
        return sorted(found, key=lambda a: self.bus.extents(a)[1])

    def labels(self):
        return [a.name for a in self.bus.find_all(self.app, "label")]

    def series(self, name, choices):
        self.expect(name, timeout=15)
        for i, letter in enumerate(choices):
            first = self.answers()[0]
            self.wait_focus("question %d of %s to take the focus at its first answer" % (i + 1, name),
                            lambda a: a.name == first.name and a.getRoleName() == "push button")
            before = self.labels()
            key(self.d, *(["Down"] * "abcd".index(letter) + ["space"]))
            if i + 1 < len(choices):
                wait_until("question %d of %s" % (i + 2, name), lambda: self.labels() != before, 10)

    def statements(self, name, clicks):
        st = S.STATEMENTS[name]
        self.expect(name, timeout=15)
        false_name = "wrong" if name == "Form9" else "false"
        for kind, i in clicks:
            line = st.box(kind, i)[1]
            acc = self.wait_focus("statement %d of %s to take the focus" % (i + 1, name),
                                  lambda a: abs(self.bus.extents(a)[1] - line) <= 3)
            want = "right" if kind == "r" else false_name
            if acc.name != want:
                key(self.d, "Right")
                self.wait_focus("the other box of statement %d" % (i + 1), lambda a: a.name == want)
            key(self.d, "space")

    def take(self, steps, final):
        for kind, name, detail in steps:
            log("%s %s" % (kind, name))
            if kind == "series":
                self.series(name, detail)
            elif kind == "statements":
                self.statements(name, detail)
            elif kind == "weiter":
                self.weiter(name)
            elif kind == "gate":
                # Form11's "weiter" appears after a while and takes the focus.
                self.weiter(name, timeout=40 if name == "Form11" else 10)


def keyboard_alone_scores_as_by_mouse(display, bus, program, reader):
    """The accessible mode chosen at start; every answer and every "weiter"
    by keys; the result is the mouse run's."""
    student = to_form4_by_keys(display, bus, program)
    steps, final = T.plan(KEYBOARD_RUN)
    student.take(steps, final)
    student.expect("Form24", timeout=15)
    student.wait_focus('"weiter" of Form24', lambda a: a.name == "weiter")
    shown = bus.control_text(student.app, FORM24_CAPTION)
    if shown != str(final):
        raise HarnessError("Form24 shows %r; the same answers by mouse score %d" % (shown, final))
    log("Form24: %s points, as by mouse" % shown)
    key(display, "Return")
    student.expect("Form25")
    student.wait_focus("the name entry", lambda a: a.getRoleName() == "text")
    end_without_printing(student, display, program)


def end_without_printing(student, display, program):
    """From Form25's name entry, Tab to "beenden ohne zu drucken" and press
    it: the program ends with exit code 0."""
    for _ in range(4):
        key(display, "Tab")
        acc = student.wait_focus("a button of Form25", lambda a: a.getRoleName() == "push button")
        if acc.name == "beenden ohne zu drucken":
            break
    key(display, "Return")
    code = program.wait_exit(15)
    if code != 0:
        raise HarnessError("exit code %d after ending without printing" % code)


# A short run through every kind of screen: Form4 and Form6 passed at their
# gates, Form9's statements all answered, then ending at Form11's gate.
EVERY_KIND_RUN = dict(gates={"Form5": 6, "Form7": 17, "Form11": 17}, total=17)
FORM25_NAME_CAPTION = "Schreibe hier bitte deinen Namen, wenn du einen Ausdruck möchtest"


def orca_reads_every_screen_kind(display, bus, program, reader):
    """With Orca switched on and the keyboard alone, Orca reads each kind of
    screen as it appears, without a key: the warm-up question, a picture
    series' question, a reading screen's statement (each as the answers'
    group, then an answer), the result screen's text with the score, the
    finish screen."""
    app = bus.application(APP, timeout=30)
    student = KeyboardStudent(display, bus, app, program)
    reader.wait_spoken('"weiter" on the title screen', lambda t: t == "weiter push button.", 30)
    student.weiter("Form1")
    reader.settle()
    reader.mark()
    student.weiter("Form2")
    wait_until("Orca to read the warm-up question, then an answer",
               lambda: panel_then_button(reader.spoken(), FORM3_QUESTION), 10)
    log("Form3: Orca said %s" % reader.spoken())
    reader.settle()
    key(display, "shift+Tab")
    student.weiter("Form3")

    def question_read(name):
        student.expect(name, timeout=15)
        answer = student.wait_focus("the first answer of %s" % name,
                                    lambda a: a.getRoleName() == "push button" and a.name != "weiter")
        group = answer.parent.name
        if not group:
            raise HarnessError("the focused answer %r of %s stands in no named group" % (answer.name, name))
        wait_until("Orca to read %r of %s, then an answer" % (group, name),
                   lambda: panel_then_button(reader.spoken(), group), 10)
        log("%s: Orca said %s" % (name, reader.spoken()))

    def result_read(name):
        student.expect(name, timeout=15)
        reader.wait_spoken("the result screen's text with the score %d" % final,
                           lambda t: FORM24_CAPTION in t and str(final) in t.split(FORM24_CAPTION, 1)[1].split(),
                           10)
        log("%s: Orca said %s" % (name, reader.spoken()))

    watch = {"Form6": question_read, "Form9": question_read, "Form24": result_read}
    steps, final = T.plan(EVERY_KIND_RUN)
    if steps[-1][1] != "Form11":
        raise HarnessError("the run does not end at Form11's gate: %s" % steps)
    for i, step in enumerate(steps):
        following = steps[i + 1][1] if i + 1 < len(steps) else "Form24"
        if following in watch:
            reader.settle()
            reader.mark()
        student.take([step], final)
        if following in watch:
            watch[following](following)

    student.wait_focus('"weiter" of Form24', lambda a: a.name == "weiter")
    reader.settle()
    reader.mark()
    key(display, "Return")
    student.expect("Form25")
    reader.wait_spoken("the finish screen's name entry", lambda t: FORM25_NAME_CAPTION in t, 10)
    log("Form25: Orca said %s" % reader.spoken())
    end_without_printing(student, display, program)


def screen_reader_followed_while_running(display, bus, program, reader):
    """A screen reader switched on while the test runs turns the accessible
    mode on (the answers take the focus), switched off turns it off."""
    app = bus.application(APP, timeout=30)
    for name, seen in (("Form1", "Englisch Einstufung"), ("Form2", "als auch auf einem Ausdruck.")):
        bus.wait_for(app, "the label %r of %s" % (seen, name), "label", seen)
        bus.press(bus.wait_for(app, '"weiter" of %s' % name, "push button", "weiter"))
    answer = bus.wait_for(app, "the warm-up's first answer", "push button", "a)Buckingham Palace")
    student = KeyboardStudent(display, bus, app, program)
    pyatspi = bus.pyatspi

    def focusable(acc):
        app.clear_cache()
        return acc.getState().contains(pyatspi.STATE_FOCUSABLE)

    if focusable(answer):
        raise HarnessError("an answer takes the focus before a screen reader runs")
    bus.set_screen_reader(True)
    student.wait_focus("the first answer to take the focus once a screen reader runs",
                       lambda a: a.name == "a)Buckingham Palace")
    key(display, "Down")
    student.wait_focus("the arrow key to move to the next answer", lambda a: a.name == "b)Downing Street")
    log("screen reader on: the answers take the focus, the arrow keys move it")
    bus.set_screen_reader(False)
    wait_until("the answers to stop taking the focus", lambda: not focusable(answer), 10)
    log("screen reader off: the answers take no focus")


def orca_started_by_hand_turns_the_mode_on(display, bus, program, reader):
    """Orca started by hand, with the desktop's switch off (it sets none of
    its own): the program finds it all the same; the warm-up's first answer
    takes the focus and Orca reads the question."""
    if bus.screen_reader_enabled():
        raise HarnessError("the bus says a screen reader is switched on; this row is about one that does not")
    app = bus.application(APP, timeout=30)
    for name, seen in (("Form1", "Englisch Einstufung"), ("Form2", "als auch auf einem Ausdruck.")):
        bus.wait_for(app, "the label %r of %s" % (seen, name), "label", seen)
        reader.mark()
        bus.press(bus.wait_for(app, '"weiter" of %s' % name, "push button", "weiter"))
    student = KeyboardStudent(display, bus, app, program)
    student.wait_focus("the warm-up's first answer to take the focus", lambda a: a.name == "a)Buckingham Palace")
    wait_until("Orca to read the warm-up question, then its first answer",
               lambda: panel_then_button(reader.spoken(), FORM3_QUESTION), 10)
    log("Orca started by hand: the answers take the focus; Orca said %s" % reader.spoken())
    # Orca ended: the mode goes off with it.
    h.stop_process_group(reader.proc, "Orca", kill_after=0)
    answer = bus.find(app, "push button", "a)Buckingham Palace")

    def focusable():
        app.clear_cache()
        return answer.getState().contains(bus.pyatspi.STATE_FOCUSABLE)
    wait_until("the answers to stop taking the focus once Orca has ended", lambda: not focusable(), 15)
    log("Orca ended: the answers take no focus")


def mouse_answer_moves_the_focus(display, bus, program, reader):
    """With Orca on, an answer clicked with the mouse moves the focus on as
    a key does: Orca reads the next question, then its first answer."""
    student = to_form4_by_keys(display, bus, program)
    reader.settle()
    second = next(a for a in student.answers() if a.name != "in")
    x, y, w, hh = bus.extents(second)
    reader.mark()
    display.click(x + w // 2, y + hh // 2)
    wait_until("Orca to read question 2 after the click, then an answer",
               lambda: panel_then_button(reader.spoken(), FORM4_Q2), 10)
    student.wait_focus("question 2's first answer", lambda a: a.name == "What")
    display.park_mouse()
    log("a click on %r: Orca said %s" % (second.name, reader.spoken()))


LETTER_START = "Dear Tim,"


def says_line(line):
    """Whether what Orca said is the line: the line itself, "blank" for an
    empty one, "7 dot characters" for a row of seven dots."""
    want = line.strip()

    def said(text):
        text = text.strip()
        if not want:
            return text == "blank"
        if len(want) > 3 and len(set(want)) == 1:
            return text.startswith("%d " % len(want)) and text.endswith(" characters")
        return text == want
    return said


def to_the_letter(display, bus, program, reader):
    """To Form9 by press actions; Shift+Tab from the first statement's
    answers to the letter, which Orca begins to read. Returns the keyboard
    student and the letter's lines as the program shows them."""
    student = to_form4_by_keys(display, bus, program)
    steps, final = T.plan(KEYBOARD_RUN)
    student.take(steps[:[s[1] for s in steps].index("Form9")], final)
    student.expect("Form9", timeout=15)
    student.wait_focus("Form9's first answer", lambda a: a.getRoleName() == "push button")
    reader.settle()
    reader.mark()
    key(display, "shift+Tab")
    letter = student.wait_focus("the letter", lambda a: a.getRoleName() == "text")
    reader.wait_spoken("the letter's first line", lambda t: LETTER_START in t, 10)
    text = letter.queryText()
    lines, offset = [], 0
    while offset < text.characterCount:
        line, start, end = text.getTextAtOffset(offset, bus.pyatspi.TEXT_BOUNDARY_LINE_START)
        if end <= offset:
            raise HarnessError("the letter's line at %d ends at %d" % (offset, end))
        lines.append(line)
        offset = end
    if lines[0] != LETTER_START + "\n" or not lines[2].startswith("Thank you for your letter."):
        raise HarnessError("the letter's lines are not as shown: %s" % lines[:4])
    return student, lines


def orca_reads_the_letter_line_by_line(display, bus, program, reader):
    """On Form9 the letter is read line by line with Down, fast, Orca saying
    each line as the caret comes to it (none skipped, none late); word by
    word with Ctrl+Right; Up goes back to a line read before, to check a
    statement; Tab goes on to the statement's answers."""
    student, lines = to_the_letter(display, bus, program, reader)
    reader.settle()
    last = max(i for i, line in enumerate(lines) if line.strip())
    started = time.monotonic()
    for i in range(1, last + 1):
        reader.mark()
        key(display, "Down")
        reader.wait_spoken("line %d of the letter, %r" % (i + 1, lines[i]), says_line(lines[i]), 5)
    log("the letter read line by line, %d lines in %.1f s" % (last, time.monotonic() - started))
    # Back up to the line about the holiday (the first statement's), as a
    # student checks a statement.
    target = next(i for i, line in enumerate(lines) if "Wales" in line)
    for i in range(last - 1, target - 1, -1):
        reader.mark()
        key(display, "Up")
        reader.wait_spoken("line %d again, going back, %r" % (i + 1, lines[i]), says_line(lines[i]), 5)
    # Word by word from the line's start.
    key(display, "Home")
    reader.settle()
    words = lines[target].split()
    for word in words[:3]:
        reader.mark()
        key(display, "ctrl+Right")
        reader.wait_spoken("the word %r" % word, lambda t: t.strip(" ,.!") == word.strip(",.!"), 5)
    log("back to %r and read word by word" % lines[target].strip())
    # Flat review reads the line where the caret is, then the next one; the
    # text's reported place of that line lies within the letter.
    # (Flat review speaks a line with its line break: the utterance spans two
    # lines of Orca's log, which is searched as it stands.)
    reader.mark()
    key(display, "KP_Up")
    reader.wait_logged("flat review of the caret's line", "SPEECH OUTPUT: '%s" % lines[target].strip(), 5)
    reader.mark()
    key(display, "KP_Prior")
    reader.wait_logged("flat review of the next line", "SPEECH OUTPUT: '%s" % lines[target + 1].strip(), 5)
    letter = student.focused()
    text = letter.queryText()
    start = sum(len(line) for line in lines[:target])
    lx, ly, lw, lh = bus.extents(letter)
    rx, ry, rw, rh = text.getRangeExtents(start, start + len(lines[target].rstrip("\n")), bus.pyatspi.DESKTOP_COORDS)
    if rw <= 0 or rh <= 0 or not (lx <= rx and rx + rw <= lx + lw and ly <= ry and ry + rh <= ly + lh):
        raise HarnessError("the line's range %s lies outside the letter %s" % ((rx, ry, rw, rh), (lx, ly, lw, lh)))
    reader.mark()
    key(display, "Tab")
    student.wait_focus("the first statement's answer after Tab", lambda a: a.getRoleName() == "push button")
    reader.wait_spoken("the answer after Tab", lambda t: t.endswith("push button."), 5)


FORM8_END = "oder das grüne Kästchen (Satz stimmt überein) an!"


def voices_requested(reader, since):
    """The languages Orca asked voices for since that many lines of its log,
    in order."""
    with open(reader.log_file, "r", errors="replace") as f:
        f.seek(since)
        return re.findall(r"voice requested with language='([^']*)'", f.read())


def arrive_by_keys(student, reader, run, screen):
    """Takes the planned run by keys up to the step that hands over to
    `screen`, marks Orca's log there and takes that step, so that what Orca
    says from the mark on is what it says as the screen comes. Returns the
    run's steps, their screens' names and its final score."""
    steps, final = T.plan(run)
    names = [s[1] for s in steps]
    student.take(steps[:names.index(screen) - 1], final)
    reader.settle()
    reader.mark()
    student.take([steps[names.index(screen) - 1]], final)
    student.expect(screen, timeout=15)
    return steps, names, final


def orca_reads_instructions_whole_and_items_in_english(display, bus, program, reader):
    """Form8's instructions are read whole as the screen comes, with a
    German voice asked for; the letter on Form9 is read with an English one."""
    student = to_form4_by_keys(display, bus, program)
    steps, names, final = arrive_by_keys(student, reader, KEYBOARD_RUN, "Form8")
    said = reader.wait_spoken("Form8's instructions to their end", lambda t: FORM8_END in " ".join(t.split()), 10)
    if FORM8_START not in said:
        raise HarnessError("Form8's instructions were not read whole: %r" % said)
    key(display, "Down")
    reader.wait_spoken("the instructions' second line", lambda t: t == "blank", 5)
    key(display, "Down")
    reader.wait_spoken("the instructions' third line", lambda t: t.startswith("Danach werden"), 5)
    german = voices_requested(reader, reader._log_mark)
    if "de" not in german or "en" in german:
        raise HarnessError("Form8's lines were read asking for voices %s, not a German one" % german)
    log("Form8 read whole; its lines with a German voice asked for (%s)" % german)
    # To the letter, read with an English voice.
    student.take([steps[names.index("Form8")]], final)
    student.expect("Form9", timeout=15)
    student.wait_focus("Form9's first answer", lambda a: a.getRoleName() == "push button")
    reader.settle()
    reader.mark()
    key(display, "shift+Tab")
    reader.wait_spoken("the letter's first line", lambda t: LETTER_START in t, 10)
    key(display, "Down")
    key(display, "Down")
    reader.wait_spoken("the letter's third line", lambda t: t.startswith("Thank you for your letter."), 5)
    english = voices_requested(reader, reader._log_mark)
    if "en" not in english or "de" in english:
        raise HarnessError("the letter's lines were read asking for voices %s, not an English one" % english)
    log("the letter's lines with an English voice asked for (%s)" % english)


FORM11_WAIT = "Bitte warte einen Moment. Gleich erscheint der Knopf „weiter“."
FORM11_SENTENCES = ("Werde jetzt nicht ungeduldig. Wenn du immer noch dabei bist, so spricht es nur für dich.",
                    "Du kannst gut mithalten und bekommst noch etwas schwerere Fragen!")


def orca_says_what_form11_waits_for(display, bus, program, reader):
    """Form11 says while it waits that its button comes in a moment; when
    the button comes, Orca reads the two sentences that appear with it."""
    student = to_form4_by_keys(display, bus, program)
    arrive_by_keys(student, reader, EVERY_KIND_RUN, "Form11")
    reader.wait_spoken("the wait on Form11", lambda t: FORM11_WAIT in t, 10)
    if any(FORM11_SENTENCES[0] in t for t in reader.spoken()):
        raise HarnessError("the sentences were spoken before they appeared: %s" % reader.spoken())
    log("Form11 waits: Orca said %s" % reader.spoken())
    reader.mark()
    reader.wait_spoken("the sentences with the button", lambda t: all(x in t for x in FORM11_SENTENCES), 40)
    student.wait_focus('"weiter" of Form11', lambda a: a.name == "weiter")
    log("Form11's button: Orca said %s" % reader.spoken())


def screen_changes_tell_what_is_showing(display, bus, program, reader):
    """What a screen reader keeps of each object's states follows the screen
    changes: the screen that goes is told not showing and not visible before
    the next is told both, and the title screen beneath is never told shown
    in a hand-over between two others (Form2 to Form3)."""
    app = bus.application(APP, timeout=30)
    bus.wait_for(app, "the title", "label", "Englisch Einstufung")
    events = []

    def on_event(event):
        try:
            events.append((event.type, event.detail1, event.source.name))
        except Exception:
            pass

    for t in ("object:state-changed:visible", "object:state-changed:showing"):
        bus.pyatspi.Registry.registerEventListener(on_event, t)
    bus.pump(0.3)
    bus.press(bus.find(app, "push button", "weiter"))
    bus.wait_for(app, "Form2", "label", "als auch auf einem Ausdruck.")
    bus.pump(0.5)
    for state in ("showing", "visible"):
        told = [(i, e[1]) for i, e in enumerate(events) if e[0].endswith(":" + state)]
        hidden = [i for i, d in told if d == 0 and events[i][2] == "Englisch Einstufung"]
        shown = [i for i, d in told if d == 1 and events[i][2] == "als auch auf einem Ausdruck."]
        if not hidden or not shown:
            raise HarnessError("Form1 to Form2 was not told %s: %s" % (state, events))
        if min(hidden) > min(shown):
            raise HarnessError("Form2 was told %s before Form1 was told not: %s" % (state, events))
        last = {}
        for i, d in told:
            last[events[i][2]] = d
        if last["Englisch Einstufung"] != 0 or last["als auch auf einem Ausdruck."] != 1:
            raise HarnessError("the last %s told is not what is on show: %s" % (state, events))
    events.clear()
    bus.press(bus.find(app, "push button", "weiter"))
    bus.wait_for(app, "Form3", "label", "Zuerst eine Testfrage:")
    bus.pump(0.5)
    flash = [e for e in events if e[2] == "Englisch Einstufung" and e[1] == 1]
    if flash:
        raise HarnessError("the title screen was told shown in the hand-over from Form2 to Form3: %s" % events)
    if not any(e[2] == "Zuerst eine Testfrage:" and e[0].endswith(":visible") and e[1] == 1 for e in events):
        raise HarnessError("Form3 was not told visible: %s" % events)
    log("screen changes: hidden, then shown; no flash of the title screen")


def scaled_extents_lie_over_what_is_drawn(display, bus, program, reader):
    """At QT_SCALE_FACTOR=1.5 the places reported to assistive technology are
    the display's: the warm-up's answer boxes lie where their colour is
    drawn."""
    app = bus.application(APP, timeout=30)
    for name, seen in (("Form1", "Englisch Einstufung"), ("Form2", "als auch auf einem Ausdruck.")):
        bus.wait_for(app, "the label %r of %s" % (seen, name), "label", seen)
        bus.press(bus.wait_for(app, '"weiter" of %s' % name, "push button", "weiter"))
    bus.wait_for(app, "the warm-up's first answer", "push button", "a)Buckingham Palace")
    time.sleep(0.5)
    shot = display.shot()
    background = h.parse_colour(S.SCREEN["Form3"].background)
    answers = sorted((a for a in bus.find_all(app, "push button") if a.name != "weiter"),
                     key=lambda a: bus.extents(a)[1])
    if len(answers) != len(S.WARMUP):
        raise HarnessError("the warm-up shows %d answers: %s" % (len(answers), [a.name for a in answers]))
    for (design, _), answer in zip(S.WARMUP, answers):
        x, y, w, hh = bus.extents(answer)
        expected = tuple(round(v * 1.5) for v in design)
        if abs(x - expected[0]) > 2 or abs(y - expected[1]) > 2 or abs(hh - expected[3]) > 2:
            raise HarnessError("%r is reported at %s, drawn at about %s" % (answer.name, (x, y, w, hh), expected))
        inside = shot.pixel(x + 3, y + 3)
        outside = shot.pixel(x - 3, y + hh // 2)
        if h.close_to(inside, background, 8) or not h.close_to(outside, background, 8):
            raise HarnessError("%r's reported box %s does not lie over its drawn box (inside %s, outside %s)"
                               % (answer.name, (x, y, w, hh), inside, outside))
    log("the answers' extents lie over their boxes at scale 1.5")

    # An edit box (Form4's score box) and a memo (Form8's instructions): the
    # box where it is drawn, its first character over dark (drawn) pixels.
    bus.press(bus.wait_for(app, '"weiter" of Form3', "push button", "weiter"))
    bus.wait_for(app, "Form4's score box", "text", FORM4_SCORE_CAPTION)
    time.sleep(0.5)
    text_box_lies_over_its_text(display, bus, app, "Form4's score box", FORM4_SCORE_BOX,
                                bus.find(app, "text", FORM4_SCORE_CAPTION), "#FFE8FF")
    steps, _ = T.plan(KEYBOARD_RUN)
    press_through(bus, app, steps, "Form8")
    memo = wait_until("Form8's instructions", lambda: next(
        (a for a in bus.find_all(app, "text") if bus.text(a).startswith(FORM8_START)), None), 15)
    time.sleep(0.5)
    text_box_lies_over_its_text(display, bus, app, "Form8's instructions", FORM8_MEMO, memo, None)
    log("an edit box's and a memo's extents and characters lie over what is drawn at scale 1.5")


def text_box_lies_over_its_text(display, bus, app, what, design, acc, background, scale=1.5):
    """The box's reported extents are its design place scaled; its first
    character's reported box holds drawn text (or selected text); where the
    box has a colour of its own, its inside is not the screen's background."""
    x, y, w, hh = bus.extents(acc)
    expected = tuple(round(v * scale) for v in design)
    if max(abs(a - b) for a, b in zip((x, y, w, hh), expected)) > 2:
        raise HarnessError("%s is reported at %s, drawn at about %s" % (what, (x, y, w, hh), expected))
    shot = display.shot()
    if background and h.close_to(shot.pixel(x + w - 8, y + hh // 2), h.parse_colour(background), 8):
        raise HarnessError("%s's reported box %s does not lie over the box drawn" % (what, (x, y, w, hh)))
    c = acc.queryText().getCharacterExtents(0, bus.pyatspi.DESKTOP_COORDS)
    cx, cy, cw, ch = c[0], c[1], c[2], c[3]
    if cw <= 0 or ch <= 0 or not (x <= cx and cx + cw <= x + w and y <= cy and cy + ch <= y + hh):
        raise HarnessError("%s's first character is reported at %s, outside the box %s"
                           % (what, (cx, cy, cw, ch), (x, y, w, hh)))
    # Text is dark, or (an edit box that opens with its text selected) the
    # selected text's colour on the selection's.
    pixels = [shot.pixel(px, py) for px in range(cx, cx + cw) for py in range(cy, cy + ch)]
    selection, selected_text = S.SELECTION
    selected = selection in pixels and selected_text in pixels
    dark = [p for p in pixels if sum(p) < 200]
    if not dark and not selected:
        raise HarnessError("%s's first character's reported box %s holds no drawn text"
                           % (what, (cx, cy, cw, ch)))


def press_through(bus, app, steps, until):
    """Takes the run by the press actions of the answers and of "weiter", as
    the steps of T.plan say, until the screen `until` is reached."""
    for kind, name, detail in steps:
        if name == until:
            return
        if kind == "series":
            for i, letter in enumerate(detail):
                labels = [a.name for a in bus.find_all(app, "label")]
                options = sorted((a for a in bus.find_all(app, "push button") if a.name != "weiter"),
                                 key=lambda a: bus.extents(a)[1])
                bus.press(options["abcd".index(letter)])
                if i + 1 < len(detail):
                    wait_until("question %d of %s" % (i + 2, name),
                               lambda: [a.name for a in bus.find_all(app, "label")] != labels, 10)
        elif kind in ("gate", "weiter"):
            bus.press(bus.wait_for(app, '"weiter" of %s' % name, "push button", "weiter"))
        else:
            raise HarnessError("no press plan for %s %s" % (kind, name))
        app.clear_cache()
    raise HarnessError("the run never reaches %s" % until)


class BusyMachine:
    """Every core kept busy by loops of its own, each of which stops by
    itself after `seconds` (and is stopped on leaving)."""

    def __init__(self, seconds):
        self.seconds = seconds
        self.procs = []

    def __enter__(self):
        import subprocess
        loop = "import time\nend = time.monotonic() + %f\nwhile time.monotonic() < end: pass" % self.seconds
        for _ in range(os.cpu_count() or 2):
            self.procs.append(subprocess.Popen([sys.executable, "-c", loop], stdin=subprocess.DEVNULL))
        return self

    def __exit__(self, *exc):
        for p in self.procs:
            if p.poll() is None:
                p.kill()
            p.wait()


def hold_key(display, name, seconds):
    """The key held down for `seconds` with the display's key repeat on, as
    a finger resting on it, while the machine is busy."""
    h._run(["xset", "r", "on"], env=display.env)
    with BusyMachine(seconds + 1.0):
        h._run(["xdotool", "keydown", name], env=display.env)
        try:
            time.sleep(seconds)
        finally:
            h._run(["xdotool", "keyup", name], env=display.env)


def to_form4_by_keys(display, bus, program):
    """From the title to Form4's first question by keys; returns the
    keyboard student there."""
    app = bus.application(APP, timeout=30)
    student = KeyboardStudent(display, bus, app, program)
    student.weiter("Form1")
    student.weiter("Form2")
    student.expect("Form3")
    key(display, "shift+Tab")
    student.weiter("Form3")
    student.expect("Form4")
    student.wait_focus("Form4's first answer", lambda a: a.name == "in" and a.getRoleName() == "push button")
    return student


def held_space_answers_once(display, bus, program, reader):
    """Space held for 2 s on Form4's first question, key repeat on and every
    core busy, gives one answer: the second question is on show, and stays
    so once the key is let go; held again there, the third."""
    student = to_form4_by_keys(display, bus, program)
    for question, later in ((FORM4_Q2, FORM4_NEXT), (FORM4_NEXT[0], FORM4_NEXT[1:])):
        if reader:
            reader.settle()
        hold_key(display, "space", 2.0)
        time.sleep(1.0)
        student.app.clear_cache()
        if any(bus.find(student.app, "label", q) for q in later) or bus.find(student.app, "label", question) is None:
            raise HarnessError("the held key answered more than once: the screen shows %s"
                               % [a.name for a in bus.find_all(student.app, "label")])
    score = bus.control_text(student.app, FORM4_SCORE_CAPTION)
    if score != "0":
        raise HarnessError("the score box shows %r after two wrong answers" % score)
    log("Space held 2 s twice: one answer each time")


ROWS = [
    dict(name="orca_reads_each_question", run=orca_reads_each_question, reader=True, timeout=120),
    dict(name="orca_reads_every_screen_kind", run=orca_reads_every_screen_kind, reader=True, timeout=300),
    dict(name="orca_reads_the_title_when_the_bus_answers_late", run=orca_reads_the_title_when_the_bus_answers_late,
         reader=True, bus_held=True, timeout=90),
    dict(name="orca_reads_the_title_at_every_start_under_load", run=orca_reads_the_title_at_every_start_under_load,
         reader=True, starts_program=True, timeout=420),
    dict(name="keyboard_alone_scores_as_by_mouse", run=keyboard_alone_scores_as_by_mouse,
         args=["--accessible"], timeout=420),
    dict(name="held_space_answers_once_by_keys", run=held_space_answers_once, args=["--accessible"], timeout=120),
    dict(name="held_space_answers_once_with_orca", run=held_space_answers_once, reader=True, timeout=150),
    dict(name="orca_started_by_hand_turns_the_mode_on", run=orca_started_by_hand_turns_the_mode_on, reader=True,
         switch=False, timeout=90),
    dict(name="orca_reads_the_letter_line_by_line", run=orca_reads_the_letter_line_by_line, reader=True,
         timeout=240),
    dict(name="mouse_answer_moves_the_focus", run=mouse_answer_moves_the_focus, reader=True, timeout=120),
    dict(name="orca_reads_instructions_whole_and_items_in_english",
         run=orca_reads_instructions_whole_and_items_in_english, reader=True, timeout=240),
    dict(name="orca_says_what_form11_waits_for", run=orca_says_what_form11_waits_for, reader=True, timeout=240),
    dict(name="screen_reader_followed_while_running", run=screen_reader_followed_while_running, timeout=90),
    dict(name="screen_changes_tell_what_is_showing", run=screen_changes_tell_what_is_showing, timeout=60),
    dict(name="scaled_extents_lie_over_what_is_drawn", run=scaled_extents_lie_over_what_is_drawn,
         display=(1920, 1440), env={"QT_SCALE_FACTOR": "1.5"}, timeout=150),
]


def run_row(row, args):
    atspi.require_debian_python()
    with h.Display(*row.get("display", (1280, 1024))) as display, \
            atspi.Bus(display, screen_reader=row.get("switch", row.get("reader", False))) as bus:
        kept = os.path.join(args.artifacts, row["name"]) if args.artifacts else None
        reader = orca_reader.Orca(bus, keep_log_in=kept) if row.get("reader") else None
        try:
            if reader:
                reader.__enter__()
            env = dict(bus.program_env, **row.get("env", {}))

            def start_program():
                return h.Program(display, args.program, args.data, env=env, args=row.get("args", ()))
            if row.get("starts_program"):
                row["run"](display, bus, start_program, reader)
                return
            if row.get("bus_held"):
                bus.launcher.hold()
            with start_program() as program:
                row["run"](display, bus, program, reader)
                code = program.proc.poll()
                if code not in (None, 0):
                    raise HarnessError("the program ended (exit code %s)" % code)
        except BaseException as e:
            if reader:
                reader.__exit__(type(e), e, None)
                reader = None
            raise
        finally:
            if reader:
                reader.__exit__(None, None, None)


def main():
    return h.run_rows(ROWS, run_row)


if __name__ == "__main__":
    sys.exit(main())
