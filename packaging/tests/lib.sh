# shellcheck shell=sh
# Shared by the installation tests: a private X server, starting the program
# and reading its title screen back from the screen. Source it; it sets
# `set -eu` and cleans up what it started when the test script exits.
set -eu

TITLE_COLOUR=FFD2FF
WORK=$(mktemp -d "${TMPDIR:-/tmp}/einstufung-test.XXXXXX")
SERVERS_PID=""
PROGRAM_PID=""
# The tests' one server helper (tests/support/private_servers.py).
WITH_SERVERS=$(cd "$(dirname "$0")/../../tests/support" && pwd)/with-servers
CLEANUP_HOOKS=""

fail() { echo "FAIL: $*" >&2; exit 1; }
note() { echo "-- $*"; }

need() {  # need COMMAND DEBIAN-PACKAGE
    command -v "$1" >/dev/null 2>&1 || fail "$1 is missing (Debian package $2)"
}

on_exit() {  # on_exit 'command' runs it at exit, before the X server is stopped
    CLEANUP_HOOKS="$1; $CLEANUP_HOOKS"
}

cleanup() {
    status=$?
    trap - EXIT
    stop_program
    eval "$CLEANUP_HOOKS" || true
    if [ -n "$SERVERS_PID" ]; then exec 9>&-; wait "$SERVERS_PID" 2>/dev/null || true; fi
    rm -rf "$WORK"
    exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# start_xvfb: a 1024x768 X server of the test's own, from the tests' server
# helper, which picks a free display itself; sets DISPLAY. The helper serves
# while its input (descriptor 9 here) is open, and stops the X server when it
# is closed, at exit. Tests running beside each other never meet on one
# display.
start_xvfb() {
    need Xvfb xvfb
    mkfifo "$WORK/servers.in"
    "$WITH_SERVERS" --x 1024x768 <"$WORK/servers.in" >"$WORK/servers.out" 2>"$WORK/servers.log" &
    SERVERS_PID=$!
    exec 9>"$WORK/servers.in"
    i=0
    while ! grep -qx READY "$WORK/servers.out"; do
        if ! kill -0 "$SERVERS_PID" 2>/dev/null; then
            SERVERS_PID=""
            cat "$WORK/servers.log" >&2
            fail "the X server could not be started"
        fi
        i=$(( i + 1 ))
        [ $i -lt 300 ] || { cat "$WORK/servers.log" >&2; fail "the X server named no display within 30 s"; }
        sleep 0.1
    done
    DISPLAY=$(sed -n 's/^DISPLAY=//p' "$WORK/servers.out")
    export DISPLAY
    note "X server on $DISPLAY"
}

# run_program LOG COMMAND...: starts COMMAND in the background as a user would
# (the real X11 platform, not a test one); sets PROGRAM_PID. It gets no session
# bus, and none it could start: where dbus-launch is installed, the program
# would otherwise start a bus on the test's display and write its address
# into the user's ~/.dbus.
run_program() {
    log=$1; shift
    env -u QT_QPA_PLATFORM DBUS_SESSION_BUS_ADDRESS=disabled: "$@" >"$log" 2>&1 &
    PROGRAM_PID=$!
}

stop_program() {
    if [ -n "$PROGRAM_PID" ]; then
        kill "$PROGRAM_PID" 2>/dev/null || true
        wait "$PROGRAM_PID" 2>/dev/null || true
        PROGRAM_PID=""
    fi
}

# wait_for_window LOG: waits until the program's window is mapped.
wait_for_window() {
    need xdotool xdotool
    i=0
    while [ $i -lt 300 ]; do
        if ! kill -0 "$PROGRAM_PID" 2>/dev/null; then
            wait "$PROGRAM_PID" && rc=0 || rc=$?
            PROGRAM_PID=""
            cat "$1" >&2
            fail "the program ended with exit code $rc before it showed a window"
        fi
        if xdotool search --onlyvisible --classname '^englisch-einstufung$' >/dev/null 2>&1; then
            return 0
        fi
        sleep 0.1; i=$(( i + 1 ))
    done
    cat "$1" >&2
    xwininfo -root -tree >&2 || true
    fail "no window of the program appeared within 30 s"
}

# check_title_screen SHOT: the title screen fills the whole screen: its colour
# in all four corners and on most of the screen. Waits up to 20 s for it to be
# painted; keeps the last screenshot in SHOT.
check_title_screen() {
    need import imagemagick; need convert imagemagick
    i=0
    while :; do
        import -display "$DISPLAY" -window root "png:$1"
        corners=$(convert "$1" -format '%[hex:p{2,2}] %[hex:p{1021,2}] %[hex:p{2,765}] %[hex:p{1021,765}]' info:)
        share=$(convert "$1" -alpha off -fill black +opaque "#$TITLE_COLOUR" \
                -fill white -opaque "#$TITLE_COLOUR" -colorspace Gray -format '%[fx:mean]' info:)
        if [ "$corners" = "$TITLE_COLOUR $TITLE_COLOUR $TITLE_COLOUR $TITLE_COLOUR" ] &&
           awk -v s="$share" 'BEGIN { exit !(s >= 0.6) }'; then
            note "title screen: corners #$TITLE_COLOUR, $share of the screen in its colour"
            return 0
        fi
        i=$(( i + 1 ))
        [ $i -lt 40 ] || fail "the title screen is not on the screen: corners $corners, share of #$TITLE_COLOUR $share (screenshot $1)"
        sleep 0.5
    done
}

# check_runs_in DIR EXE: the running program's current directory and binary.
check_runs_in() {
    cwd=$(readlink "/proc/$PROGRAM_PID/cwd")
    exe=$(readlink "/proc/$PROGRAM_PID/exe")
    [ "$cwd" = "$(readlink -f "$1")" ] || fail "the program runs in $cwd, not in $1"
    [ "$exe" = "$(readlink -f "$2")" ] || fail "the running program is $exe, not $2"
}
