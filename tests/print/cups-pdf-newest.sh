#!/bin/sh
# Prints the path of the newest PDF that cups-pdf has written for this user,
# once it is complete: newer than a given file, and no job left in the queue.
#
#   cups-pdf-newest.sh [--newer FILE] [--timeout SECONDS]
#   cups-pdf-newest.sh --dir        prints the output folder only
#
# The folder is cups-pdf's "Out" setting with ${HOME} as the caller's home
# (so $HOME/PDF as Debian sets it up), or $CUPS_PDF_DIR. Exits 1 when no such
# PDF has come within the timeout (default 60 s).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
. "$here/cups-common.sh"

newer=""
timeout=60
dir_only=false
while [ $# -gt 0 ]; do
  case "$1" in
    --newer) newer=$2; shift 2 ;;
    --timeout) timeout=$2; shift 2 ;;
    --dir) dir_only=true; shift ;;
    *) echo "usage: cups-pdf-newest.sh [--newer FILE] [--timeout SECONDS] | --dir" >&2; exit 2 ;;
  esac
done

if [ -n "${CUPS_PDF_DIR:-}" ]; then
  dir=$CUPS_PDF_DIR
else
  out=$(sed -n 's/^[[:space:]]*Out[[:space:]]\{1,\}//p' /etc/cups/cups-pdf.conf 2>/dev/null | tail -n 1)
  [ -n "$out" ] || out='${HOME}/PDF'
  dir=$(printf '%s\n' "$out" | sed "s|\${HOME}|$HOME|g; s|\${USER}|$(id -un)|g")
fi
if $dir_only; then printf '%s\n' "$dir"; exit 0; fi

deadline=$(( $(date +%s) + timeout ))
while :; do
  if [ -d "$dir" ]; then
    if [ -n "$newer" ]; then
      newest=$(find "$dir" -maxdepth 1 -name '*.pdf' -newer "$newer" -printf '%T@ %p\n' 2>/dev/null | sort -n | tail -n 1 | cut -d' ' -f2-)
    else
      newest=$(find "$dir" -maxdepth 1 -name '*.pdf' -printf '%T@ %p\n' 2>/dev/null | sort -n | tail -n 1 | cut -d' ' -f2-)
    fi
    # cups-pdf writes the file before the job ends; the job's end means done.
    if [ -n "$newest" ] && [ -z "$(lpstat -o "$(cups_queue)" 2>/dev/null)" ]; then
      printf '%s\n' "$newest"
      exit 0
    fi
  fi
  [ "$(date +%s)" -lt "$deadline" ] || { echo "cups-pdf-newest: no new PDF in $dir within ${timeout} s" >&2; exit 1; }
  sleep 0.2
done
