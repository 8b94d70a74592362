#!/bin/sh
# The Debian package as a school PC gets it: `dpkg -i`, the program started the
# way the desktop starts it (the Exec line of the installed desktop entry)
# under a real X server, its title screen on the screen, then `dpkg -r`, which
# must leave none of its files behind. A copy of the package that was
# installed before the test is installed again afterwards.
# Usage: dpkg-install.sh OUT-DIR SCREENSHOT
. "$(dirname "$0")/lib.sh"
out=$1 shot=$2
pkg=englisch-einstufung
desktop=/usr/share/applications/internal.englisch_einstufung.einstufung.desktop

if [ "$(id -u)" -eq 0 ]; then
    SUDO=""
elif command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
    SUDO="sudo -n"
else
    echo "SKIPPED: installing a package needs root or passwordless sudo"
    exit 77
fi
set -- "$out"/*.deb
[ -f "$1" ] || fail "no package to install (the package_build test makes it)"
deb=$1

installed() { dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q ' installed$'; }
was_installed=no
if installed; then
    was_installed=yes
    note "$pkg is installed already: it is replaced for the test and installed again afterwards"
fi

remove() { $SUDO dpkg -r "$pkg" >"$WORK/remove.log" 2>&1; }
on_exit 'if installed; then remove || cat "$WORK/remove.log" >&2; fi;
         if [ $was_installed = yes ]; then $SUDO dpkg -i "$deb" >/dev/null 2>&1 || echo "could not install $pkg again" >&2; fi'

$SUDO dpkg -i "$deb" >"$WORK/install.log" 2>&1 || { cat "$WORK/install.log" >&2; fail "dpkg -i failed"; }
installed || fail "dpkg does not list $pkg as installed"
dpkg-query -L "$pkg" >"$WORK/files"

[ -f "$desktop" ] || fail "no desktop entry at $desktop"
exec_line=$(sed -n 's/^Exec=//p' "$desktop" | head -n 1)
# Field codes (%f, %U, ...) stand for files a desktop would pass: none here.
exec_line=$(echo "$exec_line" | sed 's/%[a-zA-Z]//g')
[ -n "$exec_line" ] || fail "the desktop entry has no Exec line"
note "Exec=$exec_line"

start_xvfb 72
mkdir -p "$WORK/home"
cd "$WORK/home"
# shellcheck disable=SC2086 # the Exec line is split into words as a desktop does
run_program "$WORK/run.log" PATH=/usr/local/bin:/usr/bin:/bin $exec_line
wait_for_window "$WORK/run.log"
check_runs_in /usr/share/$pkg /usr/libexec/$pkg/$pkg
check_title_screen "$shot"
stop_program

remove || { cat "$WORK/remove.log" >&2; fail "dpkg -r failed"; }
! installed || fail "$pkg is still installed after dpkg -r"
left=""
while read -r f; do
    if [ -e "$f" ] && [ ! -d "$f" ]; then left="$left $f"; fi
done <"$WORK/files"
[ -z "$left" ] || fail "dpkg -r left files behind:$left"
[ ! -d /usr/share/$pkg ] || fail "dpkg -r left /usr/share/$pkg behind"
note "installed, started from the desktop entry and removed cleanly"
