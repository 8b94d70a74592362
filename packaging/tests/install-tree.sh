#!/bin/sh
# `cmake --install` into a folder, then the installed tree moved elsewhere, as a
# school's administrator might: the launcher must still find the program and
# its files, start it there under a real X server, and show the title screen.
# Usage: install-tree.sh BUILD-DIR SCREENSHOT
. "$(dirname "$0")/lib.sh"
build=$1 shot=$2
expected=$(dirname "$0")/installed-files.txt
need appstreamcli appstream

DESTDIR="$WORK/stage" cmake --install "$build" --component program --prefix /usr >"$WORK/install.log" 2>&1 ||
    { cat "$WORK/install.log" >&2; fail "cmake --install failed"; }

(cd "$WORK/stage/usr" && find . ! -type d | sed 's|^\./||' | LC_ALL=C sort) >"$WORK/found"
grep -v '^#' "$expected" | LC_ALL=C sort >"$WORK/wanted"
diff -u "$WORK/wanted" "$WORK/found" || fail "the installed files differ from $expected (- missing, + unexpected)"

# Every clip and picture the build writes for the program must be installed.
for f in "$build"/data/*.avi "$build"/data/*.bmp "$build"/data/*.emf "$build"/data/*.wmf; do
    [ -e "$f" ] || continue
    [ -f "$WORK/stage/usr/share/englisch-einstufung/$(basename "$f")" ] ||
        fail "$(basename "$f") is in the build's data folder but not installed"
done

appstreamcli validate-tree --no-net "$WORK/stage" || fail "appstreamcli validate-tree found faults in the installed tree"

# Move the tree; nothing may still point into the old place.
mkdir -p "$WORK/moved"
mv "$WORK/stage/usr" "$WORK/moved/schule"
prefix=$WORK/moved/schule
launcher=$prefix/bin/englisch-einstufung
data=$prefix/share/englisch-einstufung
program=$prefix/libexec/englisch-einstufung/englisch-einstufung
[ -x "$launcher" ] || fail "the launcher is not executable"
[ -x "$program" ] || fail "the program is not executable"
sh -n "$launcher" || fail "the launcher is no valid POSIX shell script"
! grep -q "$build" "$launcher" || fail "the launcher names the build folder"

start_xvfb

# How the launcher is reached | working folder | arguments (passed on).
mkdir -p "$WORK/links" "$WORK/elsewhere"
ln -s "$launcher" "$WORK/links/englisch-einstufung"
n=0
while IFS='|' read -r how from args; do
    n=$(( n + 1 ))
    case $how in
        absolute) cmd=$launcher ;;
        symlink)  cmd=$WORK/links/englisch-einstufung ;;
        relative) cmd=./englisch-einstufung ;;
    esac
    case $from in
        root)  dir=/ ;;
        bin)   dir=$prefix/bin ;;
        other) dir=$WORK/elsewhere ;;
    esac
    note "start $n: $how launcher from $from, arguments '$args'"
    cd "$dir"
    # shellcheck disable=SC2086 # the arguments are split on purpose
    run_program "$WORK/run-$n.log" "$cmd" $args
    wait_for_window "$WORK/run-$n.log"
    check_runs_in "$data" "$program"
    [ $n -gt 1 ] || check_title_screen "$shot"
    stop_program
done <<CASES
absolute|root|
symlink|other|
relative|bin|--accessible
CASES

# The launcher hands its arguments to the program, which answers --version
# without a display, from any folder, as the built program does.
cd /
version=$(env -u DISPLAY "$launcher" --version) || fail "the launcher's --version failed"
case $version in "englisch-einstufung "[0-9]*) ;; *) fail "the launcher's --version printed '$version'" ;; esac
[ "$version" = "$(env -u DISPLAY "$build/englisch-einstufung" --version)" ] ||
    fail "the launcher's --version printed '$version', the program's own another"

# Without its files the launcher says so and fails, rather than starting the
# program in the wrong folder.
mv "$data" "$data.away"
cd /
if "$launcher" >"$WORK/missing.log" 2>&1; then fail "the launcher succeeded without its data folder"; fi
grep -q "folder with the clips and pictures is missing: .*/share/englisch-einstufung\$" "$WORK/missing.log" ||
    { cat "$WORK/missing.log" >&2; fail "the launcher gave no clear message for the missing data folder"; }
mv "$data.away" "$data"

note "installed tree works from $prefix"
