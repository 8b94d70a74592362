"""Drives the built placement test in a real X server, as a student would.

Xvfb is the display, xdotool moves and clicks the mouse and types,
screen_shot (ScreenShot.cpp) takes screenshots of the root window, tesseract
reads text back from them. Everything waits on state (the picture on screen, a
window appearing, the process ending) with a time limit; nothing relies on a
fixed sleep alone.

Every tool runs in one thread: tesseract and ImageMagick otherwise start an
OpenMP thread per core, which spin and, on a busy machine, take minutes for a
small picture. The limits are in this process's environment, so every tool a
row starts inherits them.

Python 3 standard library only.
"""

import argparse
import os
import re
import shutil
import signal
import subprocess
import tempfile
import time

# The private servers (X, buses, a desktop's processes, print servers) are
# started and stopped by the tests' one server helper, whose wait, command
# runner and Skip the rows use too.
from tests.support import private_servers as servers
from tests.support.private_servers import Skip


class HarnessError(servers.ServerError):
    """A check of the system test failed. (A row fails as well on the
    helper's own ServerError, a server that could not be started.)"""


# The helper's command runner and wait, failing a row's check: a tool that
# fails, or a state not reached in time, raises HarnessError; a HarnessError
# of the state's question (a shot taken mid-change) counts as "not yet".
def _run(argv, env=None, input_bytes=None, timeout=120, check=True):
    """Runs a tool to its end, in one thread (TOOL_THREADS); the time limit is
    one that only a tool that hangs reaches."""
    if env is not None:
        env = dict(env, **TOOL_THREADS)
    return servers.run(argv, env=env, input_bytes=input_bytes, timeout=timeout, check=check, error=HarnessError)


# The least time any wait allows. A state that comes comes within it, however
# busy the machine (on a loaded PC a wait of 2 s for what a quiet one shows at
# once was too short); only a fault waits it out. A row that asks for
# promptness measures the time itself and compares.
WAIT_FLOOR = 60


def wait_until(what, predicate, timeout, interval=0.05):
    """Polls predicate() until it returns something true and returns that; a
    HarnessError inside it (a shot taken mid-change) counts as not yet. Waits
    at least WAIT_FLOOR seconds before it gives up."""
    return servers.wait_until(what, predicate, max(timeout, WAIT_FLOOR), interval, error=HarnessError,
                              passing=(HarnessError,))


def log(*args):
    print("[%7.2f]" % (time.monotonic() - _T0), *args, flush=True)


def stop_process_group(proc, name, kill_after=10):
    """Ends a process started in a process group of its own (servers.spawn),
    and everything it started in that group: SIGTERM, then SIGKILL after
    kill_after seconds (at once with 0)."""
    servers.stop_process_group(proc, name, log, kill_after)


_T0 = time.monotonic()

# OpenMP's limit (tesseract, ImageMagick) and ImageMagick's own.
TOOL_THREADS = {"OMP_THREAD_LIMIT": "1", "MAGICK_THREAD_LIMIT": "1"}
os.environ.update(TOOL_THREADS)


def hexcolour(rgb):
    return "#%02X%02X%02X" % rgb


def parse_colour(text):
    text = text.lstrip("#")
    return (int(text[0:2], 16), int(text[2:4], 16), int(text[4:6], 16))


def close_to(a, b, tolerance=6):
    return all(abs(x - y) <= tolerance for x, y in zip(a, b))


class Shot:
    """One screenshot of the whole display, as RGB bytes."""

    def __init__(self, width, height, data):
        self.width = width
        self.height = height
        self.data = data

    @staticmethod
    def from_ppm(blob):
        return Shot.from_ppm_at(blob, 0)[0]

    @staticmethod
    def from_ppm_at(blob, pos):
        """The PPM image starting at blob[pos:], and the position after it."""
        # P6 <w> <h> <max> <one whitespace> <data>; comments are not written by import.
        fields = []
        while len(fields) < 4:
            while blob[pos:pos + 1].isspace():
                pos += 1
            start = pos
            while not blob[pos:pos + 1].isspace():
                pos += 1
            fields.append(blob[start:pos])
        pos += 1
        if fields[0] != b"P6" or int(fields[3]) != 255:
            raise HarnessError("unexpected screenshot format %r" % fields[:4])
        w, h = int(fields[1]), int(fields[2])
        return Shot(w, h, blob[pos:pos + 3 * w * h]), pos + 3 * w * h

    def pixel(self, x, y):
        i = 3 * (y * self.width + x)
        return tuple(self.data[i:i + 3])

    def region(self, x, y, w, h):
        """The bytes of a rectangle, row by row (clipped to the display)."""
        x2, y2 = min(x + w, self.width), min(y + h, self.height)
        x, y = max(x, 0), max(y, 0)
        rows = []
        for yy in range(y, y2):
            i = 3 * (yy * self.width + x)
            rows.append(self.data[i:i + 3 * (x2 - x)])
        return b"".join(rows)

    def colours(self, x, y, w, h):
        """The set of distinct colours in a rectangle."""
        raw = self.region(x, y, w, h)
        return {raw[i:i + 3] for i in range(0, len(raw), 3)}

    def commonest(self, x, y, w, h):
        """The colour that most pixels of a rectangle have."""
        raw = self.region(x, y, w, h)
        counts = {}
        for i in range(0, len(raw), 3):
            counts[raw[i:i + 3]] = counts.get(raw[i:i + 3], 0) + 1
        return tuple(max(counts, key=counts.get))

    def ink(self, x, y, w, h, bg):
        """The pixels of a rectangle that differ from bg, cut to their
        bounding box: (width, height, bytes), or None when there are none."""
        x2, y2 = min(x + w, self.width), min(y + h, self.height)
        x, y = max(x, 0), max(y, 0)
        bg = bytes(bg)
        inked = [(xx, yy) for yy in range(y, y2) for xx in range(x, x2)
                 if self.data[3 * (yy * self.width + xx):3 * (yy * self.width + xx) + 3] != bg]
        if not inked:
            return None
        left, right = min(p[0] for p in inked), max(p[0] for p in inked)
        top, bottom = min(p[1] for p in inked), max(p[1] for p in inked)
        return (right - left + 1, bottom - top + 1, self.region(left, top, right - left + 1, bottom - top + 1))

    def count(self, x, y, w, h, colour, tolerance=6):
        raw = self.region(x, y, w, h)
        n = 0
        for i in range(0, len(raw), 3):
            if close_to(raw[i:i + 3], colour, tolerance):
                n += 1
        return n

    def crop_ppm(self, x, y, w, h, scale=1):
        """A rectangle as a PPM file, enlarged by an integer factor."""
        x2, y2 = min(x + w, self.width), min(y + h, self.height)
        x, y = max(x, 0), max(y, 0)
        w, h = x2 - x, y2 - y
        out = bytearray(b"P6\n%d %d\n255\n" % (w * scale, h * scale))
        for yy in range(y, y2):
            i = 3 * (yy * self.width + x)
            row = self.data[i:i + 3 * w]
            if scale > 1:
                row = b"".join(row[j:j + 3] * scale for j in range(0, len(row), 3))
            out += row * scale
        return bytes(out)

    def crop_pgm(self, x, y, w, h, scale=1):
        """A rectangle as a grey PGM file for OCR, enlarged by an integer
        factor. Selected text (light on the blue highlight) is turned into dark
        on light like the rest."""
        x2, y2 = min(x + w, self.width), min(y + h, self.height)
        x, y = max(x, 0), max(y, 0)
        w, h = x2 - x, y2 - y

        def selected(p):
            return p[0] < 110 and p[2] - p[0] > 60 and p[2] > 150

        sel = [(xx, yy) for yy in range(y, y2) for xx in range(x, x2) if selected(self.pixel(xx, yy))]
        if sel:
            sx1, sx2 = min(p[0] for p in sel), max(p[0] for p in sel)
            sy1, sy2 = min(p[1] for p in sel), max(p[1] for p in sel)
        out = bytearray(b"P5\n%d %d\n255\n" % (w * scale, h * scale))
        for yy in range(y, y2):
            row = bytearray()
            for xx in range(x, x2):
                p = self.pixel(xx, yy)
                grey = (p[0] * 30 + p[1] * 59 + p[2] * 11) // 100
                if sel and sx1 <= xx <= sx2 and sy1 <= yy <= sy2:
                    grey = 255 if selected(p) else 255 - grey
                row += bytes([grey]) * scale
            out += bytes(row) * scale
        return bytes(out)

    def save_png(self, path):
        """Writes the whole shot as PNG (through ImageMagick)."""
        ppm = b"P6\n%d %d\n255\n" % (self.width, self.height) + self.data
        _run(["/usr/bin/convert", "ppm:-", "png:" + path], input_bytes=ppm)

    def save_ppm(self, path):
        with open(path, "wb") as f:
            f.write(b"P6\n%d %d\n255\n" % (self.width, self.height) + self.data)


class Display:
    """A private Xvfb server; picks a free display number itself."""

    def __init__(self, width, height):
        self.width = width
        self.height = height
        self.proc = None
        self.x = None
        self.number = None

    def __enter__(self):
        self.x = servers.XServer(self.width, self.height, dpi=96)
        try:
            self.x.start()
            self.proc = self.x.proc
            self.name = self.x.display
            self.number = int(self.name[1:])
            self.env = self.x.env
            wait_until("the X server", lambda: _run(["xdpyinfo"], env=self.env, check=False).returncode == 0, 30)
        except BaseException:
            self.x.stop()
            raise
        log("Xvfb %s at %dx%d" % (self.name, self.width, self.height))
        self._last_click = (None, 0.0)
        return self

    def __exit__(self, *exc):
        if self.x:
            self.x.stop()
        self.proc = None

    # Looking -------------------------------------------------------------

    def shot(self):
        return Shot.from_ppm(_run([screen_shot()], env=self.env).stdout)

    def window_shot(self, window_id):
        return Shot.from_ppm(_run([screen_shot(), str(window_id)], env=self.env).stdout)

    def windows(self):
        """Visible top-level windows of the display: (id, x, y, w, h)."""
        r = _run(["xdotool", "search", "--onlyvisible", "--class", "."], env=self.env, check=False)
        out = []
        for wid in r.stdout.split():
            g = _run(["xdotool", "getwindowgeometry", "--shell", wid], env=self.env, check=False)
            if g.returncode != 0:
                continue
            d = dict(line.split("=", 1) for line in g.stdout.decode().split() if "=" in line)
            try:
                out.append((int(wid), int(d["X"]), int(d["Y"]), int(d["WIDTH"]), int(d["HEIGHT"])))
            except (KeyError, ValueError):
                continue
        return out

    def titles_of_class(self, instance):
        """Titles of the visible top-level windows whose class (its instance
        part, which the program takes from its name) is `instance`."""
        r = _run(["xdotool", "search", "--onlyvisible", "--classname", "^%s$" % re.escape(instance)],
                 env=self.env, check=False)
        titles = []
        for wid in r.stdout.split():
            n = _run(["xdotool", "getwindowname", wid], env=self.env, check=False)
            if n.returncode == 0:
                titles.append(n.stdout.decode().strip())
        return titles

    # Acting --------------------------------------------------------------

    def click(self, x, y):
        """A left click at a point of the display. Two clicks at the same spot
        are kept further apart than the double-click time, so that each counts
        as a click of its own."""
        (lx, ly), lt = self._last_click if self._last_click[0] else ((-99, -99), 0.0)
        if abs(lx - x) <= 8 and abs(ly - y) <= 8:
            gap = time.monotonic() - lt
            if gap < 0.7:
                time.sleep(0.7 - gap)
        # XTEST events are handled in order: the press comes at the new place.
        _run(["xdotool", "mousemove", str(x), str(y), "click", "1"], env=self.env)
        self._last_click = ((x, y), time.monotonic())

    def type_text(self, text):
        _run(["xdotool", "type", "--delay", "40", text], env=self.env)

    def park_mouse(self):
        """Moves the pointer to a corner where no control lies."""
        _run(["xdotool", "mousemove", "3", str(self.height - 3)], env=self.env)


# The screen_shot program (tests/system/ScreenShot.cpp), from --screen-shot.
SCREEN_SHOT = None


def screen_shot():
    if not SCREEN_SHOT:
        raise HarnessError("no screen_shot program given (--screen-shot)")
    return SCREEN_SHOT


# OCR -----------------------------------------------------------------------


def ocr(shot, x, y, w, h, scale=3, psm=6, lang="deu+eng", options=()):
    """Reads the text in a rectangle of a shot."""
    with tempfile.NamedTemporaryFile(suffix=".pgm") as f:
        f.write(shot.crop_pgm(x, y, w, h, scale))
        f.flush()
        argv = ["tesseract", f.name, "-", "--psm", str(psm), "-l", lang]
        for o in options:
            argv += ["-c", o]
        r = _run(argv, check=False)
    return r.stdout.decode(errors="replace").strip()


def ocr_words(shot, x, y, w, h, scale=3, psm=6, lang="deu+eng"):
    """Words with their boxes in display coordinates: [(text, x, y, w, h)]."""
    with tempfile.NamedTemporaryFile(suffix=".ppm") as f:
        f.write(shot.crop_ppm(x, y, w, h, scale))
        f.flush()
        r = _run(["tesseract", f.name, "-", "--psm", str(psm), "-l", lang, "tsv"], check=False)
    words = []
    for line in r.stdout.decode(errors="replace").splitlines()[1:]:
        cols = line.split("\t")
        if len(cols) == 12 and cols[11].strip():
            l, t, ww, hh = (int(c) for c in cols[6:10])
            words.append((cols[11].strip(), x + l // scale, y + t // scale, ww // scale, hh // scale))
    return words


def normalise(text):
    """Text for loose comparison: lower case, letters and digits only."""
    return re.sub(r"[^0-9a-zäöüß]+", "", text.lower())


# The glyph_render program (tests/system/GlyphRender.cpp), from --glyphs.
GLYPH_RENDER = None


class Glyphs:
    """Reads texts of a known font off a screenshot by comparing pixels: the
    candidate texts are drawn by glyph_render in the program's own font on
    the program's display, and a rectangle of the shot reads as the candidate
    whose inked pixels it holds exactly. Unlike OCR, this cannot misread a
    number; it finds nothing when the rectangle shows none of the candidates
    (a text cursor across the digits, a text still changing)."""

    def __init__(self, binary, env):
        """env: the program's environment, so that the texts are drawn on its
        display and window system."""
        self.binary = binary or GLYPH_RENDER
        self.env = dict(env)
        self.cache = {}

    def rendered(self, font, fg, bg, texts):
        """{text: inked pixels} of each text, drawn in font (family, height,
        bold, and "edit" where an edit box shows the text rather than a
        label) in colour fg on bg."""
        key = (font, fg, bg)
        have = self.cache.setdefault(key, {})
        todo = [t for t in texts if t not in have]
        if todo:
            family, height, bold = font[:3]
            edit = ["--edit"] if font[3:] == ("edit",) else []
            r = _run([self.binary] + edit + [family, str(height), "1" if bold else "0", hexcolour(fg), hexcolour(bg)]
                     + todo, env=self.env)
            blob, pos = r.stdout, 0
            for text in todo:
                shot, pos = Shot.from_ppm_at(blob, pos)
                have[text] = shot.ink(0, 0, shot.width, shot.height, bg)
        return {t: have[t] for t in texts}

    def read(self, shot, rect, font, fg, candidates):
        """The candidate text shown in rect, or None. The background is the
        rectangle's commonest colour."""
        bg = shot.commonest(*rect)
        ink = shot.ink(*rect, bg)
        if ink is None:
            return None
        found = [t for t, pixels in self.rendered(font, fg, bg, candidates).items() if pixels == ink]
        return found[0] if len(found) == 1 else None

    def read_number(self, shot, rect, font, fg, highest, selection=None):
        """A decimal number from 0 to highest shown in rect, or None. With
        selection (the selection's colour and its text's), the number is read
        where it is shown selected in an edit box."""
        candidates = [str(n) for n in range(highest + 1)]
        if selection is None:
            text = self.read(shot, rect, font, fg, candidates)
        else:
            text = self.read_selected(shot, rect, font, selection, candidates)
        return int(text) if text is not None else None

    def read_selected(self, shot, rect, font, selection, candidates):
        """The candidate text shown selected in rect: read within the
        selection's rectangle, in the selected text's colour on it."""
        colour, fg = selection
        x, y, w, h = rect
        want = bytes(colour)
        marked = [(xx, yy) for yy in range(y, y + h) for xx in range(x, x + w)
                  if shot.data[3 * (yy * shot.width + xx):3 * (yy * shot.width + xx) + 3] == want]
        if not marked:
            return None
        left, top = min(p[0] for p in marked), min(p[1] for p in marked)
        right, bottom = max(p[0] for p in marked), max(p[1] for p in marked)
        return self.read(shot, (left, top, right - left + 1, bottom - top + 1), font, fg, candidates)


# The program's message boxes are drawn on the stage (or, before the stage is
# shown, as a small frameless window): a raised panel whose caption bar is the
# classic caption colour, with the program's icon and title in white.
BOX_CAPTION = (0x00, 0x00, 0x80)
BOX_BODY = (0xF0, 0xF0, 0xF0)


def find_box(shot, min_width=100):
    """The message box on a shot as ((x, y, w, h), height of its caption
    bar), or None."""
    run = bytes(BOX_CAPTION) * min_width
    at = shot.data.find(run)
    while at >= 0 and at % 3:
        at = shot.data.find(run, at + 1)
    if at < 0:
        return None
    x, y = (at // 3) % shot.width, (at // 3) // shot.width
    while x > 0 and shot.pixel(x - 1, y) == BOX_CAPTION:
        x -= 1
    x2 = x
    while x2 + 1 < shot.width and shot.pixel(x2 + 1, y) == BOX_CAPTION:
        x2 += 1
    y2 = y
    while y2 + 1 < shot.height and shot.pixel(x, y2 + 1) == BOX_CAPTION:
        y2 += 1
    # Down the body's left margin to the frame at the bottom.
    bottom = y2 + 1
    while bottom + 1 < shot.height and close_to(shot.pixel(x + 2, bottom), BOX_BODY, 3):
        bottom += 1
    frame = 5  # the raised frame and the margin around the caption bar
    rect = (x - frame, y - frame, x2 - x + 1 + 2 * frame, bottom + 2 - (y - frame))
    return rect, y2 - y + 1


def box_text(shot, box):
    """The text of a message box, read below its caption bar."""
    (x, y, w, hh), caption = box
    top = 5 + caption
    return ocr(shot, x + 4, y + top, w - 8, hh - top - 4, scale=2)


def box_title(shot, box):
    """The title in a message box's caption bar, white on the caption colour:
    read from the red channel (none in the caption colour), inverted."""
    (x, y, w, hh), caption = box
    x, y, w, scale = x + 25, y + 5, w - 30, 3
    out = bytearray(b"P5\n%d %d\n255\n" % (w * scale, caption * scale))
    for yy in range(y, y + caption):
        row = b"".join(bytes([255 - shot.pixel(xx, yy)[0]]) * scale for xx in range(x, x + w))
        out += row * scale
    with tempfile.NamedTemporaryFile(suffix=".pgm") as f:
        f.write(bytes(out))
        f.flush()
        r = _run(["tesseract", f.name, "-", "--psm", "7", "-l", "deu+eng"], check=False)
    return r.stdout.decode(errors="replace").strip()


def box_button(shot, box):
    """The display position of the button of a message box, or None: a raised
    button's bottom edge is a dark line (shorter than the box), its top edge a
    white one above it."""
    (x, y, w, hh), caption = box
    top = y + 5 + caption

    def dark(px, py):
        return sum(shot.pixel(px, py)) < 200

    for by in range(y + hh - 4, top, -1):  # above the box's own frame
        px = x + 5
        while px < x + w - 5:
            if not dark(px, by):
                px += 1
                continue
            start = px
            while px < x + w - 5 and dark(px, by):
                px += 1
            if 40 <= px - start <= 200:
                cx = (start + px) // 2
                for ty in range(by - 3, max(by - 60, top), -1):
                    if shot.pixel(cx, ty) == (255, 255, 255):
                        return (cx, (ty + by) // 2)
    return None


# The program -----------------------------------------------------------------


# A PC without any printer: the program is pointed at a CUPS server that is not
# there, so it finds no default destination. (The printing tests cover a
# running server without a default destination.)
NO_SERVER = "/nonexistent/cups.sock"


class Program:
    """The built program, started with a data folder as current directory."""

    def __init__(self, display, binary, data_dir, env=None, args=()):
        self.display = display
        self.binary = binary
        self.args = list(args)
        self.data_dir = data_dir
        self.extra_env = env or {}
        self.proc = None
        self.started = None
        self.runtime_dir = tempfile.mkdtemp(prefix="einstufung-xdg-")

    def __enter__(self):
        env = dict(self.display.env)
        for name in ("LPDEST", "PRINTER"):  # the printer is the CUPS server's default
            env.pop(name, None)
        env.update({"QT_QPA_PLATFORM": "xcb", "XDG_RUNTIME_DIR": self.runtime_dir})
        # Where neither the display (a desktop) nor the row brings a session
        # bus, none: with none named, D-Bus would start one for the program's
        # accessibility bridge (autolaunch), which outlives the test.
        env.setdefault("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + os.path.join(self.runtime_dir, "no-bus"))
        env.pop("QT_SCALE_FACTOR", None)
        env.update(self.extra_env)
        # No program of a test asks the PC's own CUPS server: a row that
        # prints gives its private server, any other finds no printer.
        env.setdefault("CUPS_SERVER", NO_SERVER)
        self.env = env
        self.started = time.monotonic()
        self.proc = subprocess.Popen([self.binary] + self.args, cwd=self.data_dir, env=env,
                                     stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                     stdin=subprocess.DEVNULL)
        log("started %s in %s (pid %d)" % (self.binary, self.data_dir, self.proc.pid))
        return self

    def __exit__(self, *exc):
        if self.proc.poll() is None:
            self.proc.send_signal(signal.SIGTERM)
            try:
                self.proc.wait(10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        out = self.proc.stdout.read().decode(errors="replace") if self.proc.stdout else ""
        if out.strip():
            log("program output:\n" + out.rstrip())
        shutil.rmtree(self.runtime_dir, ignore_errors=True)

    def alive(self):
        return self.proc.poll() is None

    def wait_exit(self, timeout=30):
        timeout = max(timeout, WAIT_FLOOR)
        try:
            return self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            raise HarnessError("the program did not end within %d s" % timeout)

    def elapsed(self):
        return time.monotonic() - self.started


_data_copies = []


def remove_data_copies():
    while _data_copies:
        shutil.rmtree(_data_copies.pop(), ignore_errors=True)


def data_copy_without(data_dir, missing):
    """A temporary copy of the data folder with one file left out (removed by
    remove_data_copies)."""
    tmp = tempfile.mkdtemp(prefix="einstufung-data-")
    _data_copies.append(tmp)
    for name in os.listdir(data_dir):
        if name != missing:
            shutil.copy2(os.path.join(data_dir, name), tmp)
    if not os.path.exists(os.path.join(data_dir, missing)):
        raise HarnessError("%s is not in %s" % (missing, data_dir))
    return tmp


def share_folder(args, name):
    """Where a row mounts a share of its own (tests/support/hung_share.py):
    under the build tree, one folder per share, so that a mount left by a
    row that was killed is found and taken away by the next."""
    base = os.path.dirname(args.artifacts) if args.artifacts else tempfile.gettempdir()
    return os.path.join(base, "shares", name)


SKIPPED = 77  # the exit code of a row that cannot run here (ctest's SKIP_RETURN_CODE)


def run_rows(rows, run, locks=lambda row: "-", cleanup=lambda: None):
    """The whole main of a script of system rows (see row_arguments): `--list`
    prints each row's name, timeout (300 s unless the row says) and locks;
    `--row NAME` runs run(row, args) and returns the exit code ctest reads,
    with `cleanup()` after a row that passed or failed."""
    args = row_arguments()
    if args.list:
        for r in rows:
            print("%s %d %s" % (r["name"], r.get("timeout", 300), locks(r)))
        return 0
    row = {r["name"]: r for r in rows}[args.row]

    def stopped(signum, frame):
        raise HarnessError("stopped by signal %d" % signum)
    # Stopped from outside (ctest, a terminal): the row ends through its
    # `with` blocks, which stop what it started.
    signal.signal(signal.SIGTERM, stopped)
    signal.signal(signal.SIGHUP, stopped)
    try:
        run(row, args)
        cleanup()
    except Skip as e:
        log("SKIPPED:", e)
        return SKIPPED
    except servers.ServerError as e:
        log("FAILED:", e)
        cleanup()
        return 1
    log("PASSED")
    return 0


def row_arguments():
    """The command line of a script of system rows, as tests/system/CMakeLists.txt
    runs it: `--list` prints one row a line (name, timeout, locks), `--row NAME`
    runs one. Paths come back absolute."""
    ap = argparse.ArgumentParser()
    ap.add_argument("--list", action="store_true", help="print the rows: name timeout locks")
    ap.add_argument("--row")
    ap.add_argument("--program")
    ap.add_argument("--data")
    ap.add_argument("--artifacts", help="folder for screenshots of the rows that take them")
    ap.add_argument("--glyphs", help="the glyph_render program (reads numbers off the screen, see Glyphs)")
    ap.add_argument("--screen-shot", help="the screen_shot program (takes the screenshots)")
    ap.add_argument("--cups", default=tempfile.gettempdir(),
                    help="folder for the private CUPS servers of the rows that print")
    args = ap.parse_args()
    args.program = os.path.abspath(args.program) if args.program else None
    args.data = os.path.abspath(args.data) if args.data else None
    global GLYPH_RENDER, SCREEN_SHOT
    GLYPH_RENDER = args.glyphs
    SCREEN_SHOT = args.screen_shot
    return args
