# Shared by the CUPS scripts: how to run the CUPS admin tools (as root, or
# through passwordless sudo) and where the state of a test run is kept.
# shellcheck shell=sh

# Sets AS_ROOT to "" (we are root) or "sudo -n"; returns 1 when neither works.
cups_root() {
  if [ "$(id -u)" -eq 0 ]; then AS_ROOT=""; return 0; fi
  if command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then AS_ROOT="sudo -n"; return 0; fi
  return 1
}

cups_running() { lpstat -r 2>/dev/null | grep -q "scheduler is running"; }

# The queue the scripts add: SHEET unless CUPS_QUEUE names another.
cups_queue() { printf '%s\n' "${CUPS_QUEUE:-SHEET}"; }

cups_default() {
  lpstat -d 2>/dev/null | sed -n 's/^system default destination: //p'
}

# The running cupsd's process id (zombies left by an earlier one not counted).
cups_pid() {
  ps -e -o pid=,stat=,comm= | awk '$3 == "cupsd" && $2 !~ /^Z/ { print $1; exit }'
}

# True when the queue prints to the cups-pdf backend (and so can be removed and
# added again without losing anything).
cups_pdf_queue() { lpstat -v "$1" 2>/dev/null | grep -q 'cups-pdf:/'; }

# The state folder: the first argument, else $EINSTUFUNG_CUPS_STATE, else one
# in the temporary folder, so that start and stop called without arguments
# agree.
cups_state_dir() {
  if [ -n "${1:-}" ]; then printf '%s\n' "$1"; return; fi
  printf '%s\n' "${EINSTUFUNG_CUPS_STATE:-${TMPDIR:-/tmp}/einstufung-cups-state}"
}
