#!/bin/sh
# What of the PC's own state the tests must leave as they found it: the
# program's installed Debian package, the print server's printers and default
# destination, and the desktop settings of the user who runs the tests. `save`
# writes it down before the tests, `check` compares after them and fails,
# showing the difference, when anything changed.
#
# Usage: machine-state.sh save FILE
#        machine-state.sh check FILE
#
# Only reads: the PC's print server is asked with the PC's own client settings
# (whatever CUPS_SERVER a test environment sets is dropped), and is left alone
# when it does not run.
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
    if command -v lpstat >/dev/null 2>&1; then
        for args in "-r" "-e" "-d" "-v"; do
            echo "lpstat $args:"
            # shellcheck disable=SC2086 # one option per run
            env -u CUPS_SERVER -u CUPS_SERVERROOT -u CUPS_USER -u IPP_PORT LC_ALL=C \
                timeout 20 lpstat $args 2>&1 | LC_ALL=C sort || true
        done
    else
        echo "lpstat not installed"
    fi
    checksum /etc/cups/client.conf /etc/cups/lpoptions "$HOME/.cups/client.conf" "$HOME/.cups/lpoptions"

    echo "## desktop settings of $(id -un)"
    config=${XDG_CONFIG_HOME:-$HOME/.config}
    data=${XDG_DATA_HOME:-$HOME/.local/share}
    if command -v dconf >/dev/null 2>&1; then
        echo "dconf dump /:"
        env -u DBUS_SESSION_BUS_ADDRESS timeout 20 dconf dump / 2>&1 || true
    fi
    checksum "$config/dconf" /etc/dconf \
        "$config/xfce4/xfconf" "$config/openbox" "$config/weston.ini" \
        "$config/kwinrc" "$config/kglobalshortcutsrc" "$config/kdeglobals" \
        "$config/monitors.xml" "$config/autostart" "$data/orca" "$data/applications"
}

case ${1:-} in
    save)
        [ $# -eq 2 ] || { echo "usage: $0 save FILE" >&2; exit 2; }
        mkdir -p "$(dirname "$2")"
        state >"$2"
        echo "-- the PC's installed package, printers and desktop settings written down in $2"
        ;;
    check)
        [ $# -eq 2 ] || { echo "usage: $0 check FILE" >&2; exit 2; }
        [ -f "$2" ] || { echo "FAIL: nothing was written down before the tests ($2 is missing)" >&2; exit 1; }
        now=$(mktemp "${TMPDIR:-/tmp}/machine-state.XXXXXX")
        trap 'rm -f "$now"' EXIT
        state >"$now"
        if ! diff -u --label before --label after "$2" "$now"; then
            echo "FAIL: the tests changed the PC's installed package, printers or desktop settings (- before, + after)" >&2
            exit 1
        fi
        echo "-- the PC's installed package, printers and desktop settings are as before the tests"
        ;;
    *)
        echo "usage: $0 save|check FILE" >&2; exit 2 ;;
esac
