"""The student of the system rows: the answers planned for a run (which
options to click so that each gate is reached with a chosen score), and the
driver that takes the test as a student does, in a real X server: looking at
screenshots, clicking with the mouse, typing, reading the boxes and the
numbers on the screens. The rows (tests/system/*_test.py) use it.
"""

import os
import time

from tests.support.hung_share import MARGIN, READ_BOUND
from tests.system import screens as S
from tests.system import sysharness as h
from tests.system.sysharness import HarnessError, log, wait_until

# Scores that pass every gate, each well above its threshold.
ALL_GATES = {"Form5": 11, "Form7": 24, "Form11": 45, "Form13": 60, "Form16": 80,
             "Form18": 95, "Form21": 117}
# The first screen of the level behind each gate.
NEXT_LEVEL = {"Form5": "Form6", "Form7": "Form8", "Form11": "Form12", "Form13": "Form14",
              "Form16": "Form17", "Form18": "Form19", "Form21": "Form22"}
THRESHOLD = {gate: t for _, g in S.LEVELS if g for gate, t in [g]}


# Planning the answers ----------------------------------------------------------

def spread(k, n):
    """k of n positions (0-based), spread out, the last one included when k > 0."""
    return {round((i + 1) * n / k) - 1 for i in range(k)} if k else set()


def series_choices(series, points, lost=()):
    """Options to click so that exactly `points` are scored on the series."""
    counted = [q for q in range(series.count) if (series.name, q + 1) not in lost]
    if points > len(counted):
        raise HarnessError("%s cannot give %d points" % (series.name, points))
    scoring = {counted[i] for i in spread(points, len(counted))}
    choices = ["b"] if series.opening else []  # the opening question scores nothing
    for q, key in enumerate(series.key):
        if q in scoring:
            choices.append(sorted(key)[-1])
        else:
            choices.append(next(c for c in "abcd" if c not in key))
    # the lost answers are given their scoring option all the same
    for (name, q) in lost:
        if name == series.name:
            choices[q - 1 + (1 if series.opening else 0)] = sorted(series.key[q - 1])[0]
    return choices


def statement_clicks(st, points):
    chosen = spread(points, 5)
    other = {"r": "f", "f": "r"}
    return [(st.scoring[i] if i in chosen else other[st.scoring[i]], i) for i in range(5)]


def plan(row):
    """The screens of the run in order, each with its answers; the run ends at
    the first gate reached below its threshold."""
    steps = []
    score = 0
    lost = row.get("lost", set())
    for level_screens, gate in S.LEVELS:
        target = row["gates"][gate[0]] if gate else row["total"]
        need = target - score
        for name in level_screens:
            cap = S.max_points(name) - sum(1 for (n, _) in lost if n == name)
            take = max(0, min(cap, need))
            need -= take
            if name in S.SERIES:
                steps.append(("series", name, series_choices(S.SERIES[name], take, lost)))
            elif name in S.STATEMENTS:
                steps.append(("statements", name, statement_clicks(S.STATEMENTS[name], take)))
            else:
                steps.append(("weiter", name, None))
        if need:
            raise HarnessError("level before %s cannot reach %d" % (gate, target))
        score = target
        if gate:
            steps.append(("gate", gate[0], score))
            if score < gate[1]:
                break
    return steps, score


# The student -------------------------------------------------------------------

class Student:
    def __init__(self, display, program, artifacts, glyphs=None):
        self.d = display
        self.p = program
        # the texts are drawn with the program's environment (display, platform)
        self.glyphs = h.Glyphs(glyphs, getattr(program, "env", None) or dict(display.env, **program.extra_env))
        self.artifacts = artifacts
        self.score = 0
        self.lost = set()
        self.share = None  # a hung share (tests/support/hung_share.py) whose held file is the one lost
        self.shot = None
        self.form10_done = None

    # looking

    def look(self):
        self.shot = self.d.shot()
        return self.shot

    def save(self, label):
        if not self.artifacts or not self.shot:
            return
        os.makedirs(self.artifacts, exist_ok=True)
        path = os.path.join(self.artifacts, "%s.png" % label)
        try:
            self.shot.save_png(path)
            log("screenshot", path)
        except HarnessError as e:
            log("could not save screenshot:", e)

    def fail(self, message):
        self.save("failure")
        box = h.find_box(self.look()) if self.shot else None
        if box:
            message += "\n  an open box says: %r" % h.box_text(self.shot, box)
        raise HarnessError(message)

    def on_screen(self):
        return S.identify(self.look())

    def expect(self, name, timeout=15):
        def ok():
            if not self.p.alive():
                raise HarnessError("the program ended (exit code %s) while waiting for %s"
                                   % (self.p.proc.returncode, name))
            return S.identify(self.look()) == [name]
        try:
            wait_until(name, ok, timeout)
        except HarnessError as e:
            self.fail("%s; the display shows %s" % (e, S.identify(self.shot) if self.shot else "nothing"))
        return self.shot

    def stable(self, area):
        """Waits until a rectangle of the display has stopped changing."""
        prev = self.look().region(*area)
        while True:
            time.sleep(0.03)
            cur = self.look().region(*area)
            if cur == prev:
                return self.shot
            prev = cur

    def message_box(self, timeout=15):
        """Waits for a message box; returns its text and where it lies.
        `box_seen` is the moment it was first seen, before it was read."""
        box = wait_until("a message box", lambda: h.find_box(self.look()), timeout)
        self.box_seen = time.monotonic()
        # read it once it is drawn completely
        def drawn():
            shot = self.look()
            return shot if h.find_box(shot) == box and h.box_button(shot, box) else None
        try:
            shot = wait_until("the box to be drawn", drawn, 10)
        except HarnessError as e:
            self.fail(str(e))
        text = h.box_text(shot, box)
        log("message box: %r" % text)
        return text, box

    def close_box(self, box):
        """Clicks the box's OK button."""
        at = h.box_button(self.look(), box)
        if not at:
            self.fail("the box has no button to click")
        self.d.click(*at)
        wait_until("the box to close", lambda: h.find_box(self.look()) is None, 10)

    # The score boxes of the series and statement screens use an 11-pixel
    # font, too small to read back reliably; they are checked for being filled
    # or empty, and the score itself is read on the result screen and the sheet.

    def score_box_text_pixels(self, rect):
        x, y, w, hh = rect
        return w * hh - self.shot.count(x + 3, y + 3, w - 6, hh - 6, (255, 255, 255), tolerance=40) \
            - (w * hh - (w - 6) * (hh - 6))

    def check_filled(self, where, rect):
        if self.score_box_text_pixels(rect) <= 0:
            self.fail("%s: the score box is empty" % where)

    def check_empty(self, where, rect):
        # the text cursor blinks in a box with the focus: empty once it is off
        try:
            wait_until("an empty score box", lambda: self.look() and self.score_box_text_pixels(rect) == 0, 2)
        except HarnessError:
            self.fail("%s: the score box is not empty" % where)

    # acting

    def click_control(self, rect):
        self.d.click(*S.centre(rect))

    def weiter(self, name, successor, timeout=15):
        self.expect(name)
        self.click_control(S.BUTTONS[name])
        return self.expect(successor, timeout)

    def series(self, name, choices):
        s = S.SERIES[name]
        self.expect(name)
        self.stable(s.text_area())
        if s.opening:
            self.check_empty("%s on opening" % name, s.score_box)
        else:
            self.check_filled("%s on question 1" % name, s.score_box)
        area = s.text_area()
        for i, letter in enumerate(choices):
            q = i - 1 if s.opening else i  # 0-based question answered, -1 the opening one
            last = i == len(choices) - 1
            if i == 1:
                self.check_filled("%s after the first answer" % name, s.score_box)
            before = self.shot.region(*area)
            self.d.click(*s.click_point(letter))
            clicked = time.monotonic()
            missing_next = (name, q + 1) in self.lost
            if q >= 0 and letter in s.key[q] and not missing_next:
                self.score += 1
            if last:
                return
            if missing_next and self.share:
                self.picture_held(name, q + 2, area, before, clicked)
            if missing_next:
                self.picture_missing(name, q + 2)
            wait_until("%s to show its next question" % name,
                       lambda: self.look().region(*area) != before, 10)
            self.stable(area)
            if S.identify(self.shot) != [name]:
                self.fail("%s left after %d answers" % (name, i + 1))
            if self.share and (name, q) in self.lost:
                # the next picture comes from the same share, not behind the read left hanging
                self.picture_shown(name, q + 3)

    def picture_held(self, name, question, area, before, clicked):
        """The picture of the question just put up is on a share that does
        not answer: the screen goes on painting while the program waits (the
        question's words appear, long before the box), and the box comes at
        the program's bound and no later than the margin after it.
        picture_missing then reads it."""
        def painted():
            shot = self.look()
            if h.find_box(shot):
                return "the box"
            return shot.region(*area) != before and "the question"
        if wait_until("%s to paint question %d while its picture is read" % (name, question), painted,
                      READ_BOUND / 2) == "the box":
            self.fail("the box came before %s question %d was painted" % (name, question))
        painted_at = time.monotonic()
        wait_until("the box for the picture that does not answer",
                   lambda: h.find_box(self.look()), READ_BOUND + MARGIN)
        seen = time.monotonic()
        log("%s question %d painted %.1f s after the click, the box came after %.1f s; the share: %s"
            % (name, question, painted_at - clicked, seen - clicked, self.share.held()))
        if "held READ" not in self.share.held():
            self.fail("the program did not wait for the picture's read: the share says %r" % self.share.held())
        if seen - painted_at < READ_BOUND / 3:
            self.fail("question %d was painted only %.1f s before the box" % (question, seen - painted_at))

    def picture_shown(self, name, question):
        x, y, w, hh = S.FORM6_PICTURE
        try:
            wait_until("the picture of %s question %d" % (name, question),
                       lambda: len(self.look().colours(x, y, w, hh)) > 1, 10)
        except HarnessError as e:
            self.fail(str(e))

    def picture_missing(self, name, question):
        text, box = self.message_box()
        n = h.normalise(text)
        if "dancers2wmf" not in n or "kannnichtgeöffnetwerden" not in n:
            self.fail("the box on %s question %d says %r" % (name, question, text))
        if self.share and "antwortetnicht" not in n:
            self.fail("the box on %s question %d does not name the cause: %r" % (name, question, text))
        self.save("missing-picture-box")
        self.close_box(box)
        self.look()
        x, y, w, hh = S.FORM6_PICTURE
        if len(self.shot.colours(x, y, w, hh)) != 1:
            self.fail("the picture box of %s question %d is not empty" % (name, question))

    def statements(self, name, clicks):
        st = S.STATEMENTS[name]
        self.expect(name)
        if name == "Form23":
            self.check_filled("%s on show" % name, st.score_box)
        else:
            self.check_empty("%s on show" % name, st.score_box)
        scored = set()
        shown = False
        bg = h.parse_colour(S.SCREEN[name].background)
        for n, (kind, i) in enumerate(clicks):
            last = n == len(clicks) - 1
            if n > 0:
                if shown:
                    self.check_filled("%s after %d answers" % (name, n), st.score_box)
                else:
                    self.check_empty("%s after %d answers" % (name, n), st.score_box)
            self.d.click(*st.click_point(kind, i))
            scores = kind == st.scoring[i]
            if scores and i not in scored:
                scored.add(i)
                self.score += 1
            shown = shown or scores or st.refresh_all
            if last:
                return
            probe = st.gone_probe(kind, i)
            wait_until("the %s box of statement %d on %s to go" % (kind, i + 1, name),
                       lambda: h.close_to(self.look().pixel(*probe), bg, 2), 10)

    def gate(self, name, successor):
        if name == "Form11":
            self.expect("Form11")
            self.expect("Form11 open", timeout=45)
            waited = time.monotonic() - self.form10_done
            log("Form11 opened %.1f s after the last answer of Form10" % waited)
            if waited < 19:
                self.fail("Form11 showed its button after %.1f s, not after 20" % waited)
            shot = self.shot
            for rect, words in zip(S.WAIT_LABELS, ("ungeduldig", "mithalten")):
                if words not in h.ocr(shot, *rect).lower():
                    self.fail("Form11 does not show the sentence with %r" % words)
            self.click_control(S.BUTTONS["Form11"])
            return self.expect(successor)
        return self.weiter(name, successor)

    def warmup(self):
        self.expect("Form3")
        for rect, message in S.WARMUP:
            self.click_control(rect)
            text, box = self.message_box()
            if h.normalise(message) not in h.normalise(text):
                self.fail("the warm-up answer box says %r, expected %r" % (text, message))
            self.close_box(box)
            self.expect("Form3")

    def take(self, steps, final):
        """Answers the screens of a plan from Form4 on, up to the result screen."""
        for kind, name, detail in steps:
            log("%s %s (score %d)" % (kind, name, self.score))
            if kind == "series":
                self.series(name, detail)
                if name == "Form10":
                    self.form10_done = time.monotonic()
            elif kind == "statements":
                self.statements(name, detail)
            elif kind == "weiter":
                self.weiter(name, {"Form8": "Form9"}[name])
            elif kind == "gate":
                if self.score != detail:
                    self.fail("the plan brings %d to %s, the student counted %d" % (detail, name, self.score))
                if name != "Form11":
                    self.expect(name)
                self.gate(name, NEXT_LEVEL[name] if self.score >= THRESHOLD[name] else "Form24")
        if self.score != final:
            self.fail("the answers count %d, the plan %d" % (self.score, final))

    # the end

    def read_number(self, what, rect, font, fg, highest, want=None, timeout=6, selection=None):
        """A number shown in rect, read by its pixels (see h.Glyphs) from fresh
        shots until one reads (and reads `want`, if given); a text cursor
        blinking over the digits spoils a shot, not the reading."""
        readings = []

        def read():
            readings.append(self.glyphs.read_number(self.look(), rect, font, fg, highest, selection))
            return readings[-1] is not None and (want is None or readings[-1] == want)
        try:
            wait_until(what, read, timeout)
        except HarnessError:
            self.fail("%s: read %r" % (what, sorted(set(readings), key=str)))
        return readings[-1]

    def result(self):
        shot = self.expect("Form24")
        self.stable(S.RESULT_SCORE)
        x, y, w, hh = S.RESULT_SCORE
        self.read_number("Form24 to show the score %d" % self.score, (x + 3, y + 3, w - 6, hh - 6),
                         S.RESULT_SCORE_FONT, S.RESULT_SCORE_COLOUR, 131, want=self.score,
                         selection=S.SELECTION)
        if "geschafft" not in h.ocr(shot, *S.RESULT_TEXT).lower():
            self.fail("Form24 does not congratulate")
        self.save("result")
        self.click_control(S.BUTTONS["Form24"])
        self.expect("Form25")

    def check_finish_screen_time(self):
        """The time on Form25 ("benötigte Zeit:", minutes, ":", seconds) is
        plausible. The two numbers are read by their pixels in one shot. The
        clock's tick writes the minutes label at each full minute while the
        seconds label keeps what was written at show, so just after a full
        minute the two read, say, 1 and 59: the time at show was then 0:59."""
        elapsed = self.p.elapsed()
        highest = int(elapsed // 60) + 2
        shown = []

        def read():
            shot = self.look()
            minutes = self.glyphs.read_number(shot, S.FINISH_MINUTES, S.FINISH_FONT, (0, 0, 0), highest)
            seconds = self.glyphs.read_number(shot, S.FINISH_SECONDS, S.FINISH_FONT, (0, 0, 0), 59)
            shown.append((minutes, seconds))
            return minutes is not None and seconds is not None
        try:
            wait_until("the time on Form25", read, 6)
        except HarnessError:
            self.fail("Form25 shows no time that reads (minutes, seconds): %r" % shown[-3:])
        minutes, seconds = shown[-1]
        log("Form25: %d:%d on the clock, %.1f s since start" % (minutes, seconds, elapsed))
        at_show = {minutes * 60 + seconds}
        if minutes > 0 and seconds >= 50:  # read within seconds of the show
            at_show.add((minutes - 1) * 60 + seconds)
        if not any(plausible_time(t, elapsed) for t in at_show):
            self.fail("Form25 shows %d:%d after %.1f s" % (minutes, seconds, elapsed))
        # A wait for a share that did not answer: the clock ran on meanwhile
        # (a program frozen for the bound would be that far behind).
        if self.share and not any(elapsed - t < READ_BOUND / 2 for t in at_show):
            self.fail("Form25 shows %d:%d after %.1f s: the clock stood still while the program waited for "
                      "the share" % (minutes, seconds, elapsed))

    def type_name(self, student):
        self.click_control(S.FINISH_NAME)
        self.d.type_text(student)
        x, y, w, hh = S.FINISH_NAME
        want = h.normalise(student)
        wait_until("the name on Form25",
                   lambda: h.normalise(h.ocr(self.look(), x + 2, y + 2, w - 4, hh - 4, psm=7)) == want, 15)


def plausible_time(shown, elapsed):
    # The clock counts timer ticks from start, one ahead; it may fall behind the
    # wall clock but not run ahead of it.
    return elapsed * 0.5 - 3 <= shown <= elapsed + 2


def check_time(where, shown, elapsed):
    log("%s: %d s on the clock, %.1f s since start" % (where, shown, elapsed))
    if not plausible_time(shown, elapsed):
        raise HarnessError("%s shows %d s after %.1f s" % (where, shown, elapsed))
