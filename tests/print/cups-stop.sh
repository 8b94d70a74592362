#!/bin/sh
# Undoes what cups-start.sh STATE_DIR did: removes the queue it added, makes
# the earlier default destination the default again, and stops cupsd if it
# started it (by its process id, and only that process).
#
#   cups-stop.sh [STATE_DIR]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
. "$here/cups-common.sh"

state=$(cups_state_dir "${1:-}")
[ -e "$state/recorded" ] || { echo "cups-stop: nothing to undo"; rm -rf "$state"; exit 0; }
cups_root || { echo "cups-stop: needs root or passwordless sudo" >&2; exit 1; }

if cups_running; then
  if [ -e "$state/queue-added" ]; then "$here/cups-queue.sh" remove "$state"; fi
  previous=$(cat "$state/previous-default" 2>/dev/null || true)
  if [ -n "$previous" ] && lpstat -p "$previous" >/dev/null 2>&1; then
    $AS_ROOT lpadmin -d "$previous"
  fi
fi

if [ -s "$state/cupsd-pid" ]; then
  pid=$(cat "$state/cupsd-pid")
  if [ "$(ps -o comm= -p "$pid" 2>/dev/null)" = cupsd ]; then
    $AS_ROOT kill "$pid"
    i=0
    # Gone, or a zombie that its parent has not reaped yet.
    while ps -o stat= -p "$pid" 2>/dev/null | grep -qv '^Z'; do
      i=$((i + 1))
      [ "$i" -le 100 ] || { echo "cups-stop: cupsd $pid did not stop within 20 s" >&2; exit 1; }
      sleep 0.2
    done
  fi
fi
rm -rf "$state"
echo "cups-stop: done"
