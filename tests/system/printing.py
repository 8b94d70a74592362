"""Printing in the system rows: a row that prints has a private CUPS server
of its own (tests/print/private_cups.py) whose one queue, of the row's kind,
is the default destination; every other row points the program at a server
that is not there. No row asks the machine's own CUPS server. The printed
sheet is read back from the document the server's printer received.
"""

import datetime
import os
import re
import subprocess
import tempfile

from tests.print import private_cups
from tests.system.student import check_time
from tests.system.sysharness import HarnessError, log

def cups_up(row, folder):
    server = private_cups.PrivateCups(os.path.join(folder, row["name"]))
    try:
        server.start(row["printer"])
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


def ocr_sheet_lines(pdf):
    """The lines of the sheet's first page as OCR reads them: rendered at 300
    dpi, cut into its lines (bands of rows with ink), each line read on its
    own. Words read well; lone digits do not (a 4 of the score read as "/",
    a 0 of the time as "O"), so callers do not rely on the numbers."""
    with tempfile.TemporaryDirectory() as tmp:
        subprocess.run(["pdftoppm", "-r", "300", "-gray", "-singlefile", "-f", "1", "-l", "1", pdf,
                        os.path.join(tmp, "page")], check=True, stderr=subprocess.DEVNULL)
        with open(os.path.join(tmp, "page.pgm"), "rb") as f:
            blob = f.read()
        fields = blob.split(maxsplit=4)
        if fields[0] != b"P5" or fields[3] != b"255":
            raise HarnessError("pdftoppm wrote no 8-bit grey page")
        w, hh = int(fields[1]), int(fields[2])
        pixels = blob[len(blob) - w * hh:]
        inked = [min(pixels[y * w:(y + 1) * w]) < 128 for y in range(hh)]
        bands, start, gap = [], None, 0
        for y, ink in enumerate(inked + [False] * 20):
            if ink:
                start = y if start is None else start
                gap = 0
            elif start is not None:
                gap += 1
                if gap > 15:  # more than a line's inner gap (the dots of ä, ö)
                    bands.append((start, y - gap))
                    start = None
        lines = []
        for n, (top, bottom) in enumerate(bands):
            top, bottom = max(top - 10, 0), min(bottom + 10, hh - 1)
            crop = os.path.join(tmp, "line%d.pgm" % n)
            with open(crop, "wb") as f:
                f.write(b"P5\n%d %d\n255\n" % (w, bottom - top + 1) + pixels[top * w:(bottom + 1) * w])
            r = subprocess.run(["tesseract", crop, "-", "-l", "deu", "--psm", "7"], stdout=subprocess.PIPE,
                               stderr=subprocess.DEVNULL)
            lines.append(r.stdout.decode(errors="replace").strip())
        return lines


def check_sheet(pdf, student, score, elapsed):
    """The printed sheet shows the student, the texts, the score, the date and
    a plausible time, each on a line of its own. A page whose text layer
    cannot be read (the PDF printer draws the text anew, as shapes) is read
    by OCR: its words and its seven lines are checked, its numbers are not,
    since OCR misreads lone digits; they are read exactly on the pages of
    the driverless printer, which keep the program's text."""
    text = subprocess.run(["pdftotext", "-layout", pdf, "-"], stdout=subprocess.PIPE,
                          stderr=subprocess.DEVNULL).stdout.decode(
        errors="replace")
    exact = "ENGLISCH" in text
    if not exact:
        text = "\n".join(ocr_sheet_lines(pdf))
    log("result sheet (%s):\n%s" % ("its text" if exact else "OCR", text))
    pages = subprocess.run(["pdfinfo", pdf], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL).stdout.decode()
    if not re.search(r"^Pages:\s+1$", pages, re.M):
        raise HarnessError("the sheet is not one page: %s" % pages)
    lines = [ln.strip() for ln in text.splitlines() if ln.strip()]
    for want in (student, "hat beim Einstufungsprogramm", "ENGLISCH", "folgende Punktzahl erreicht:"):
        if want not in lines:
            raise HarnessError("the sheet has no line %r" % want)
    if not exact:
        if len(lines) != 7:
            raise HarnessError("the sheet has %d lines, not 7 (name, three texts, score, date, time)" % len(lines))
        return
    if str(score) not in lines:
        raise HarnessError("the sheet does not show the score %d" % score)
    days = {datetime.date.today(), datetime.date.today() - datetime.timedelta(days=1)}
    if not any(form in lines for day in days for form in date_texts(day)):
        raise HarnessError("the sheet does not show today's date")
    m = re.search(r"benötigte Zeit:\s*(\d+)\s*:\s*(\d+)", text)
    if not m:
        raise HarnessError("the sheet shows no time taken")
    check_time("the sheet", int(m.group(1)) * 60 + int(m.group(2)), elapsed)
