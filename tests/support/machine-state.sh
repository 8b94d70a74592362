#!/bin/sh
# What of the PC's own state the tests must leave as they found it: the
# program's installed Debian package, the print server's printers and default
# destination, the display manager, the desktop settings of the user who runs
# the tests, and no process of the tests left running. `save` writes it down
# before the tests (and before their tools are installed), `check` compares
# after them and fails, naming what changed, when anything did.
#
# Usage: machine-state.sh save FILE
#        machine-state.sh check FILE [MARK]
#
# MARK: the value of EINSTUFUNG_TEST_RUN that `make test` puts into the
# environment of everything it starts; a process that still carries it after
# the tests (other than the check and the commands that run it) was left
# behind by them, and is named. The packages installed between save and check
# (the test tools) are listed, for the record.
#
# Only reads: the PC's print server is asked with the PC's own client settings
# (whatever CUPS_SERVER a test environment sets is dropped), and is left alone
# when it does not run. A print server that is absent or not running reads as
# one without printers, so that installing it for the tests is no change.
set -eu

PACKAGE=englisch-einstufung

checksum() {  # checksum PATH...: one line per file, absent and unreadable ones too
    for path in "$@"; do
        if [ -d "$path" ]; then
            find "$path" -type f 2>/dev/null | LC_ALL=C sort | while read -r f; do checksum "$f"; done
        elif [ ! -e "$path" ]; then
            echo "absent       $path"
        elif [ -r "$path" ]; then
            echo "$(sha256sum <"$path" | cut -c1-12) $path"
        else
            echo "unreadable   $path"
        fi
    done
}

pc_lpstat() {
    env -u CUPS_SERVER -u CUPS_SERVERROOT -u CUPS_USER -u IPP_PORT LC_ALL=C timeout 20 lpstat "$@" 2>/dev/null || true
}

packages() {
    dpkg-query -W -f='${db:Status-Abbrev} ${Package}:${Architecture} ${Version}\n' 2>/dev/null |
        sed -n 's/^ii  *//p' | LC_ALL=C sort
}

# The processes other than this script, its callers and their children whose
# environment holds EINSTUFUNG_TEST_RUN=MARK: "PID COMMAND LINE" a line.
marked() {
    callers=" $$ "
    starters=" $$ "  # the callers that carry the mark: started by the run
    pid=$$
    while [ "$pid" -gt 1 ]; do
        pid=$(sed -n 's/^PPid:[[:space:]]*//p' "/proc/$pid/status" 2>/dev/null || echo 1)
        callers="$callers$pid "
        if grep -qzx "EINSTUFUNG_TEST_RUN=$1" "/proc/$pid/environ" 2>/dev/null; then starters="$starters$pid "; fi
    done
    for dir in /proc/[0-9]*; do
        pid=${dir#/proc/}
        case $callers in *" $pid "*) continue ;; esac
        # nor what this script or the run's commands that run it start beside
        # it (its subshells, grep; a pipe's other commands): a process left
        # by the tests has outlived what started it, and belongs to init or
        # a process older than the run
        parent=$(sed -n 's/^PPid:[[:space:]]*//p' "$dir/status" 2>/dev/null || echo 0)
        case $starters in *" $parent "*) continue ;; esac
        if grep -qzx "EINSTUFUNG_TEST_RUN=$1" "$dir/environ" 2>/dev/null; then
            echo "$pid $(tr '\0' ' ' <"$dir/cmdline" 2>/dev/null)"
        fi
    done
}

state() {
    echo "## installed package $PACKAGE"
    # A package removed before is still known to dpkg, as not installed.
    status=$(dpkg-query -W -f='${db:Status-Abbrev} ${Version} ${Architecture}' "$PACKAGE" 2>/dev/null || true)
    case $status in
        ?n*|"") echo "not installed" ;;
        *)  echo "$status"
            dpkg-query -L "$PACKAGE" 2>/dev/null | LC_ALL=C sort | while read -r f; do
                if [ -f "$f" ]; then checksum "$f"; fi
            done ;;
    esac

    echo "## printers of the PC's print server"
    default=none
    if command -v lpstat >/dev/null 2>&1; then
        # "device for NAME: URI" and "system default destination: NAME"
        pc_lpstat -v | sed -n 's/^device for \([^:]*\): /printer: \1 /p' | LC_ALL=C sort
        default=$(pc_lpstat -d | sed -n 's/^system default destination: //p')
    fi
    echo "default destination: ${default:-none}"
    checksum /etc/cups/client.conf /etc/cups/lpoptions "$HOME/.cups/client.conf" "$HOME/.cups/lpoptions"

    echo "## display manager"
    dm=none
    if [ -r /etc/X11/default-display-manager ]; then dm=$(cat /etc/X11/default-display-manager); fi
    echo "display manager: $dm"
    echo "display manager service: $(readlink /etc/systemd/system/display-manager.service || echo none)"

    echo "## desktop settings of $(id -un)"
    config=${XDG_CONFIG_HOME:-$HOME/.config}
    data=${XDG_DATA_HOME:-$HOME/.local/share}
    # The settings database itself: dconf (the reader) may be installed only
    # with the test tools. The system's databases under /etc/dconf belong to
    # packages, which the test tools may bring.
    checksum "$config/dconf" \
        "$config/xfce4/xfconf" "$config/openbox" "$config/weston.ini" \
        "$config/kwinrc" "$config/kglobalshortcutsrc" "$config/kdeglobals" \
        "$config/monitors.xml" "$config/autostart" "$data/orca" "$data/applications"
}

case ${1:-} in
    save)
        [ $# -eq 2 ] || { echo "usage: $0 save FILE" >&2; exit 2; }
        mkdir -p "$(dirname "$2")"
        state >"$2"
        packages >"$2.packages"
        echo "-- the PC's installed package, printers, display manager and desktop settings written down in $2"
        ;;
    check)
        [ $# -eq 2 ] || [ $# -eq 3 ] || { echo "usage: $0 check FILE [MARK]" >&2; exit 2; }
        [ -f "$2" ] || { echo "FAIL: nothing was written down before the tests ($2 is missing)" >&2; exit 1; }
        now=$(mktemp "${TMPDIR:-/tmp}/machine-state.XXXXXX")
        trap 'rm -f "$now"' EXIT
        result=0
        if [ -f "$2.packages" ]; then
            packages >"$now"
            added=$(LC_ALL=C comm -13 "$2.packages" "$now" | cut -d' ' -f1 | tr '\n' ' ')
            [ -z "$added" ] || echo "-- installed since the state was written down: $added"
        fi
        state >"$now"
        if ! diff -u --label before --label after "$2" "$now"; then
            changed=$(diff "$2" "$now" | sed -n -e 's/^\([<>]\) \(printer: [^ ]*\).*/\1 \2/p' \
                -e 's/^\([<>]\) \(default destination: .*\|display manager.*\)$/\1 \2/p' |
                sed -e 's/^</  before: /' -e 's/^>/  after:  /')
            [ -z "$changed" ] || printf 'FAIL: changed:\n%s\n' "$changed" >&2
            echo "FAIL: the tests changed the PC's installed package, printers, display manager or desktop settings (- before, + after)" >&2
            result=1
        fi
        if [ $# -eq 3 ]; then
            # Servers being stopped as the last test ends are given a moment.
            waited=0
            while left=$(marked "$3") && [ -n "$left" ] && [ $waited -lt 20 ]; do
                sleep 1
                waited=$((waited + 1))
            done
            if [ -n "$left" ]; then
                echo "FAIL: processes the tests left running:" >&2
                echo "$left" >&2
                result=1
            fi
        fi
        [ "$result" -ne 0 ] || echo "-- the PC's installed package, printers, display manager and desktop settings are as before the tests, and no test process is left"
        exit "$result"
        ;;
    *)
        echo "usage: $0 save|check FILE" >&2; exit 2 ;;
esac
