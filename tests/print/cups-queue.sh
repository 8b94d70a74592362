#!/bin/sh
# Adds the cups-pdf queue as the default destination, or removes it (so that,
# on a server with no other default, there is no default destination).
#
#   cups-queue.sh add|remove [STATE_DIR]
#
# Only a cups-pdf queue is removed: adding it again restores it as it was.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
. "$here/cups-common.sh"

action=${1:?usage: cups-queue.sh add|remove STATE_DIR}
state=$(cups_state_dir "${2:-}")
cups_root || { echo "cups-queue: needs root or passwordless sudo" >&2; exit 77; }
queue=$(cups_queue)

case "$action" in
  add)
    # lpadmin warns that PPD drivers are deprecated; the queue works.
    $AS_ROOT lpadmin -p "$queue" -E -v cups-pdf:/ -m lsb/usr/cups-pdf/CUPS-PDF_opt.ppd 2>/dev/null
    $AS_ROOT lpadmin -d "$queue"
    [ "$(cups_default)" = "$queue" ] || { echo "cups-queue: $queue did not become the default" >&2; exit 1; }
    ;;
  remove)
    if cups_pdf_queue "$queue"; then
      $AS_ROOT lpadmin -x "$queue"
    fi
    ;;
  *) echo "usage: cups-queue.sh add|remove STATE_DIR" >&2; exit 2 ;;
esac
