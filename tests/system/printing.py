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
