#!/bin/sh
# The Debian package as a school PC gets it, installed by dpkg into a root of
# the test's own (`dpkg --root`), never onto the PC itself. That root starts
# with the PC's own list of installed packages, so dpkg resolves the package's
# dependencies against what this PC has, as `dpkg -i` would. Then: the
# installed files, the desktop entry as the desktop reads it, the manual page
# as `man` shows it, the program started the way the desktop starts it (the
# Exec line of the installed desktop entry) under an X server of the test's
# own, its title screen, and `dpkg -r`, which must leave none of its files.
# Runs as any user.
# Usage: dpkg-install.sh OUT-DIR SCREENSHOT [SCHOOLS-DOC]
. "$(dirname "$0")/lib.sh"
out=$1 shot=$2 schools=${3:-}
pkg=englisch-einstufung
expected=$(dirname "$0")/installed-files.txt
need dpkg dpkg; need desktop-file-validate desktop-file-utils; need man man-db

set -- "$out"/*.deb
[ -f "$1" ] || fail "no package to install (the package_build test makes it)"
deb=$1
if [ ! -r /var/lib/dpkg/status ]; then
    echo "SKIPPED: this PC has no dpkg database to resolve the package's dependencies against"
    exit 77
fi

root=$WORK/root
db=$root/var/lib/dpkg
mkdir -p "$db/info" "$db/updates" "$db/triggers"
: >"$db/available"
# The PC's installed packages without this one, which the root starts without,
# and without the triggers they wait for (an upgrade of the PC half done): their
# scripts are not in the root.
awk -v RS= -v ORS='\n\n' -v p="$pkg" '$0 !~ ("(^|\n)Package: " p "(\n|$)")' /var/lib/dpkg/status |
    grep -v '^Triggers-' >"$db/status"
# --path-include undoes a PC's path-exclude settings (minimal images leave out
# manual pages and documentation): the test is of the package, not the PC.
# --no-triggers: no other package's scripts run in the root.
rootdpkg() {
    dpkg --root="$root" --force-not-root --log=/dev/null --path-include='*' "$@"
}
rootdpkg_change() { rootdpkg --no-triggers "$@"; }
installed() { dpkg-query --admindir="$db" -W -f='${db:Status-Abbrev}' "$pkg" 2>/dev/null | grep -q '^ii'; }

if ! rootdpkg_change -i "$deb" >"$WORK/install.log" 2>&1; then
    if grep -q 'superuser privilege' "$WORK/install.log"; then
        echo "SKIPPED: this dpkg installs into a private root only as root"
        exit 77
    fi
    grep -v 'files list file for package' "$WORK/install.log" >&2
    fail "dpkg --root -i failed (a dependency this PC does not have?)"
fi
installed || fail "dpkg does not list $pkg as installed in the private root"
note "installed into $root"

# The files: exactly the listed ones, where dpkg says it put them.
grep -v '^#' "$expected" | sed 's|^|/usr/|' | LC_ALL=C sort >"$WORK/wanted"
rootdpkg -L "$pkg" >"$WORK/listed"
while read -r f; do [ -d "$root$f" ] || echo "$f"; done <"$WORK/listed" | LC_ALL=C sort >"$WORK/found"
diff -u "$WORK/wanted" "$WORK/found" || fail "dpkg installed other files than $expected (- missing, + unexpected)"
while read -r f; do
    [ -f "$root$f" ] || fail "dpkg lists $f, but it is not in the private root"
done <"$WORK/found"
# `dpkg -V` finds every installed file as packaged (the schools' guide's way
# to find a damaged installation).
verified=$(rootdpkg -V "$pkg" 2>&1 | grep -v 'files list file for package' || true)
[ -z "$verified" ] || fail "dpkg -V finds installed files that differ from the package: $verified"

# The desktop entry as the desktop reads it; the menu names the program alike
# in every language.
desktop=$root/usr/share/applications/internal.englisch_einstufung.einstufung.desktop
[ -f "$desktop" ] || fail "no desktop entry at $desktop"
desktop-file-validate "$desktop" || fail "desktop-file-validate finds faults in the installed desktop entry"
entry() { sed -n '/^\[Desktop Entry\]/,/^\[/p' "$desktop" | sed -n "s/^$1=//p"; }
[ "$(entry Name)" = "Englisch Einstufung" ] || fail "the menu name is '$(entry Name)', not 'Englisch Einstufung'"
! grep -q '^Name\[' "$desktop" || fail "the menu name is translated: $(grep '^Name\[' "$desktop" | tr '\n' ' ')"
icon=$(entry Icon)
[ -f "$root/usr/share/icons/hicolor/scalable/apps/$icon.svg" ] || fail "the icon '$icon' of the desktop entry is not installed"
tryexec=$(entry TryExec)
[ -x "$root/usr/bin/$tryexec" ] || fail "TryExec names '$tryexec', which is not installed in /usr/bin"

# The manual page as `man` shows it, without warnings from the formatter.
manpage=$root/usr/share/man/man1/$pkg.1.gz
[ -f "$manpage" ] || fail "no manual page at $manpage"
MANWIDTH=80 MANPAGER=cat LC_ALL=C.UTF-8 man --warnings -l "$manpage" >"$WORK/man.txt" 2>"$WORK/man.err" ||
    { cat "$WORK/man.err" >&2; fail "man cannot show the manual page"; }
[ ! -s "$WORK/man.err" ] || { cat "$WORK/man.err" >&2; fail "man warns about the manual page"; }
for section in NAME SYNOPSIS DESCRIPTION FILES ENVIRONMENT PRINTING "EXIT STATUS"; do
    grep -q "^$section\$" "$WORK/man.txt" || fail "the manual page has no section $section"
done
# The scale factor it advises for a 1920x1080 display is the one the schools'
# guide gives.
if [ -n "$schools" ] && [ -f "$schools" ]; then
    man_factor=$(tr -s ' \n' '  ' <"$WORK/man.txt" | sed -n 's/.*QT_SCALE_FACTOR=\([0-9.]*\) on a display of 1920×1080.*/\1/p')
    doc_factor=$(sed -n 's/^| 1920×1080 | \([0-9.]*\) |.*/\1/p' "$schools")
    [ -n "$man_factor" ] && [ "$man_factor" = "$doc_factor" ] ||
        fail "for 1920x1080 the manual page advises scale factor '$man_factor', $(basename "$schools") '$doc_factor'"
fi

# The schools' guide's own commands for a scale factor of this program alone,
# taken from the guide and run against the private root: a copy of the menu
# entry in /usr/local/share/applications/ whose every Exec line (the entry's
# and its action's) has the factor of the guide's 1920x1080 row in front of
# the packaged command and keeps the command's arguments, as the desktop
# still reads it; run again (a factor changed later), the same.
if [ -n "$schools" ] && [ -f "$schools" ]; then
    awk '/^```sh$/ { block = ""; inside = 1; next }
         /^```$/ && inside { if (block ~ /sed -i/ && block ~ /QT_SCALE_FACTOR/) printf "%s", block; inside = 0; next }
         inside { block = block $0 "\n" }' "$schools" |
        sed -e ':a' -e '/\\$/N; s/\\\n[[:space:]]*/ /; ta' >"$WORK/scale.sh"
    grep -q 'sed -i' "$WORK/scale.sh" || fail "no scale-factor command (sed -i on the desktop entry) found in $(basename "$schools")"
    note "the guide's scale-factor commands:"
    cat "$WORK/scale.sh"
    sed -i -e 's/^sudo //' -e "s| /usr/| $root/usr/|g" "$WORK/scale.sh"
    copy=$root/usr/local/share/applications/$(basename "$desktop")
    for round in first second; do
        sh -e "$WORK/scale.sh" >"$WORK/scale.log" 2>&1 ||
            { cat "$WORK/scale.log" >&2; fail "the guide's scale-factor commands failed ($round run)"; }
        [ -f "$copy" ] || fail "the guide's scale-factor commands left no copy at /usr/local/share/applications/"
        awk -v f="$doc_factor" 'NR == FNR { if (sub(/^Exec=/, "Exec=env QT_SCALE_FACTOR=" f " ")) n++; want[FNR] = $0; lines = FNR; next }
             { if ($0 != want[FNR]) { print "line " FNR ": " $0 "  (expected: " want[FNR] ")"; bad = 1 } }
             END { if (FNR != lines) { print "the copy has " FNR " lines, the entry " lines; bad = 1 }
                   if (n < 2) { print "the entry has " n " Exec lines, expected the entry'"'"'s and its action'"'"'s"; bad = 1 }
                   exit bad }' "$desktop" "$copy" >"$WORK/scale.diff" ||
            { cat "$WORK/scale.diff" >&2; fail "after the guide's scale-factor commands ($round run) the copy's Exec lines are not the packaged ones with the factor $doc_factor in front"; }
    done
    desktop-file-validate "$copy" || fail "desktop-file-validate finds faults in the entry with the scale factor"
    grep -q '^Exec=env QT_SCALE_FACTOR=[0-9.]* englisch-einstufung --accessible$' "$copy" ||
        fail "the action 'Mit Tastatur oder Bildschirmleser' lost its --accessible: $(grep '^Exec=' "$copy" | tr '\n' ' ')"
    rm -r "$root/usr/local"
fi

# The manual page names every environment variable that the schools' guide
# has an admin set.
if [ -n "$schools" ] && [ -f "$schools" ]; then
    sed -n '/^ENVIRONMENT$/,/^[A-Z]/p' "$WORK/man.txt" >"$WORK/man-environment.txt"
    for variable in $(sed '/^## For developers/,$d' "$schools" | grep -o '\b[A-Z][A-Z0-9]*_[A-Z0-9_]*=' | tr -d = | sort -u); do
        grep -q "^ *$variable\b" "$WORK/man-environment.txt" ||
            fail "$(basename "$schools") has $variable set, but the manual page's ENVIRONMENT does not name it"
    done
fi

# Started as the desktop starts it: the Exec line, with the private root's
# commands and data first on the paths.
exec_line=$(entry Exec | sed 's/%[a-zA-Z]//g')
[ -n "$exec_line" ] || fail "the desktop entry has no Exec line"
note "Exec=$exec_line"
start_xvfb
mkdir -p "$WORK/home"
cd "$WORK/home"
# shellcheck disable=SC2086 # the Exec line is split into words as a desktop does
run_program "$WORK/run.log" HOME="$WORK/home" PATH="$root/usr/bin:/usr/bin:/bin" \
    XDG_DATA_DIRS="$root/usr/share:/usr/share" $exec_line
wait_for_window "$WORK/run.log"
check_runs_in "$root/usr/share/$pkg" "$root/usr/libexec/$pkg/$pkg"
check_title_screen "$shot"
# Ended early as the schools' guide tells a teacher: pkill -f with the
# program's full path (its process name is cut to 15 characters, so pkill -x
# finds nothing). The private root's path matches only this test's program.
pkill -TERM -f "^$(readlink -f "$root")/usr/libexec/$pkg/$pkg\$" || fail "pkill -f on the program's path found no program"
i=0
while kill -0 "$PROGRAM_PID" 2>/dev/null; do
    i=$(( i + 1 ))
    [ $i -lt 100 ] || fail "the program did not end within 10 s of pkill"
    sleep 0.1
done
wait "$PROGRAM_PID" 2>/dev/null || true
PROGRAM_PID=""

rootdpkg_change -r "$pkg" >"$WORK/remove.log" 2>&1 ||
    { grep -v 'files list file for package' "$WORK/remove.log" >&2; fail "dpkg --root -r failed"; }
! installed || fail "$pkg is still installed in the private root after dpkg -r"
left=$(find "$root" -path "$root/var/lib/dpkg" -prune -o ! -type d -print)
[ -z "$left" ] || fail "dpkg -r left files behind: $left"
note "installed into a private root, started from its desktop entry and removed cleanly"
