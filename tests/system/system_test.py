#!/usr/bin/env python3
"""The whole placement test as a student takes it: the built program in a real
X server, clicked with a real mouse, read back from screenshots, printing
through real CUPS servers (private ones, started for the rows that print).

Each row of RUNS is one ctest test:

    system_test.py --list
    system_test.py --row NAME --program BUILD/englisch-einstufung --data BUILD/data
"""

import datetime
import os
import re
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import screens as S  # noqa: E402
import sysharness as h  # noqa: E402
from sysharness import HarnessError, log, wait_until  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(os.path.dirname(HERE))
# A PC without any printer: the program is pointed at a CUPS server that is not
# there, so it finds no default destination. (The printing tests cover a
# running server without a default destination.)
NO_SERVER = "/nonexistent/cups.sock"

# The table of runs. `gates` gives the score a run brings to each gate it
# reaches, chosen by answering; below the threshold the run ends there. `total`
# is the final score of a run through all gates. Gate thresholds: Form5 6,
# Form7 17, Form11 26, Form13 35, Form16 45, Form18 65, Form21 75.
ALL_GATES = {"Form5": 11, "Form7": 24, "Form11": 45, "Form13": 60, "Form16": 80,
             "Form18": 95, "Form21": 117}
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
]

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
            missing_next = (name, q + 1) in self.lost
            if q >= 0 and letter in s.key[q] and not missing_next:
                self.score += 1
            if last:
                return
            if missing_next:
                self.picture_missing(name, q + 2)
            wait_until("%s to show its next question" % name,
                       lambda: self.look().region(*area) != before, 10)
            self.stable(area)
            if S.identify(self.shot) != [name]:
                self.fail("%s left after %d answers" % (name, i + 1))

    def picture_missing(self, name, question):
        text, box = self.message_box()
        n = h.normalise(text)
        if "dancers2wmf" not in n or "kannnichtgeöffnetwerden" not in n:
            self.fail("the box on %s question %d says %r" % (name, question, text))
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

    def read_number(self, what, rect, font, fg, highest, want=None, timeout=6):
        """A number shown in rect, read by its pixels (see h.Glyphs) from fresh
        shots until one reads (and reads `want`, if given); a text cursor
        blinking over the digits spoils a shot, not the reading."""
        readings = []

        def read():
            readings.append(self.glyphs.read_number(self.look(), rect, font, fg, highest))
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
                         S.RESULT_SCORE_FONT, S.RESULT_SCORE_COLOUR, 131, want=self.score)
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


# Printing ---------------------------------------------------------------------
# A row that prints has a private CUPS server of its own (tests/print/
# private_cups.py) whose one queue, of the row's kind, is the default
# destination; every other row points the program at a server that is not
# there. No row asks the machine's own CUPS server.

sys.path.insert(0, os.path.join(SOURCE, "tests", "print"))
import private_cups  # noqa: E402

def cups_up(row, folder):
    server = private_cups.PrivateCups(os.path.join(folder, row["name"]))
    try:
        server.start(row["printer"])
    except private_cups.Skip as e:
        raise h.Skip(str(e))
    except private_cups.CupsError as e:
        raise HarnessError("the private CUPS server did not start: %s" % e)
    log("private CUPS server at %s, queue of kind %s" % (server.record["socket"], row["printer"]))
    return server


def date_texts(day):
    d, m, y = day.day, day.month, day.year
    yy = y % 100
    forms = ["%d.%d.%d" % (d, m, y), "%02d.%02d.%d" % (d, m, y), "%d.%d.%02d" % (d, m, yy),
             "%02d.%02d.%02d" % (d, m, yy), "%d/%d/%02d" % (m, d, yy), "%02d/%02d/%02d" % (m, d, yy),
             "%d/%d/%d" % (m, d, y), "%02d/%02d/%d" % (m, d, y), "%d-%02d-%02d" % (y, m, d),
             "%02d/%02d/%d" % (d, m, y), "%d/%d/%d" % (d, m, y)]
    return forms


def check_sheet(pdf, student, score, elapsed):
    """The printed sheet shows the student, the texts, the score, the date and
    a plausible time, each on a line of its own, read from the page's text
    (the printers keep the program's text)."""
    text = subprocess.run(["pdftotext", "-layout", pdf, "-"], stdout=subprocess.PIPE,
                          stderr=subprocess.DEVNULL).stdout.decode(
        errors="replace")
    log("result sheet:\n%s" % text)
    pages = subprocess.run(["pdfinfo", pdf], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL).stdout.decode()
    if not re.search(r"^Pages:\s+1$", pages, re.M):
        raise HarnessError("the sheet is not one page: %s" % pages)
    lines = [ln.strip() for ln in text.splitlines() if ln.strip()]
    for want in (student, "hat beim Einstufungsprogramm", "ENGLISCH", "folgende Punktzahl erreicht:"):
        if want not in lines:
            raise HarnessError("the sheet has no line %r" % want)
    if str(score) not in lines:
        raise HarnessError("the sheet does not show the score %d" % score)
    days = {datetime.date.today(), datetime.date.today() - datetime.timedelta(days=1)}
    if not any(form in lines for day in days for form in date_texts(day)):
        raise HarnessError("the sheet does not show today's date")
    m = re.search(r"benötigte Zeit:\s*(\d+)\s*:\s*(\d+)", text)
    if not m:
        raise HarnessError("the sheet shows no time taken")
    check_time("the sheet", int(m.group(1)) * 60 + int(m.group(2)), elapsed)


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


def run_student_with(row, args, artifacts, steps, final, data, env, server):
    with h.Display(*row.get("display", (1280, 1024))) as d, h.Program(d, args.program, data, env) as p:
        st = Student(d, p, artifacts)
        st.lost = set(row.get("lost", ()))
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
