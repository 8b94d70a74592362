#!/bin/sh
# Starts the CUPS scheduler (unless one is running) and makes a cups-pdf queue
# the default destination, so that a print job lands as a PDF file in the
# cups-pdf output folder (see cups-pdf-newest.sh).
#
#   cups-start.sh [STATE_DIR]
#
# STATE_DIR (default $EINSTUFUNG_CUPS_STATE, else /tmp/einstufung-cups-state)
# records what was changed (whether this script started cupsd, the
# default destination before, whether it added the queue), for cups-stop.sh
# STATE_DIR to undo exactly that. Running it again with the same STATE_DIR
# (for instance after cups-queue.sh remove) adds the queue again and keeps the
# first record. The queue is SHEET, or $CUPS_QUEUE.
#
# Exit codes: 0 ready; 77 skipped (neither root nor passwordless sudo);
# 1 failure.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
. "$here/cups-common.sh"

state=$(cups_state_dir "${1:-}")

if ! cups_root; then
  echo "SKIPPED: printing through CUPS needs root or passwordless sudo (to start cupsd and add a queue)" >&2
  exit 77
fi
for tool in cupsd lpadmin lpstat pdftoppm tesseract; do
  command -v "$tool" >/dev/null 2>&1 || { echo "cups-start: $tool is not installed (scripts/install-deps)" >&2; exit 1; }
done
ppd=lsb/usr/cups-pdf/CUPS-PDF_opt.ppd
[ -e /usr/lib/cups/backend/cups-pdf ] || { echo "cups-start: the cups-pdf backend is missing (printer-driver-cups-pdf)" >&2; exit 1; }

mkdir -p "$state"
queue=$(cups_queue)

if [ ! -e "$state/recorded" ]; then
  rm -f "$state/cupsd-pid" "$state/queue-added" "$state/previous-default" "$state/ready"
  if ! cups_running; then
    $AS_ROOT cupsd
    # cupsd puts itself in the background; wait until it answers.
    i=0
    until cups_running; do
      i=$((i + 1))
      [ "$i" -le 100 ] || { echo "cups-start: cupsd did not come up within 20 s" >&2; exit 1; }
      sleep 0.2
    done
    pid=$(cups_pid)
    [ -n "$pid" ] && echo "$pid" >"$state/cupsd-pid"
  fi
  cups_default >"$state/previous-default" || true
  lpstat -p "$queue" >/dev/null 2>&1 || : >"$state/queue-added"
  : >"$state/recorded"
fi

"$here/cups-queue.sh" add "$state"
: >"$state/ready"
echo "cups-start: queue $queue is the default destination (cups-pdf, output in $("$here/cups-pdf-newest.sh" --dir))"
