#!/bin/sh
# Builds the Debian package with CPack and checks what it holds: exactly the
# installed files under /usr, owned by root with the usual modes, a stripped
# program, and the dependencies the program needs at run time.
# Usage: build-deb.sh BUILD-DIR OUT-DIR
. "$(dirname "$0")/lib.sh"
build=$1 out=$2
expected=$(dirname "$0")/installed-files.txt
need cpack cmake; need dpkg-deb dpkg; need dpkg-shlibdeps dpkg-dev; need readelf binutils

rm -rf "$out"; mkdir -p "$out"
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$out" >"$out/cpack.log" 2>&1 ||
    { cat "$out/cpack.log" >&2; fail "cpack failed"; }
set -- "$out"/*.deb
[ $# -eq 1 ] && [ -f "$1" ] || fail "cpack made no single .deb in $out: $*"
deb=$1
note "built $(basename "$deb")"

# Contents: mode owner/group size date time path
dpkg-deb --contents "$deb" >"$WORK/contents"
awk '$1 !~ /^d/ { sub(/^\.\/usr\//, "", $6); print $6 }' "$WORK/contents" | LC_ALL=C sort >"$WORK/found"
grep -v '^#' "$expected" | LC_ALL=C sort >"$WORK/wanted"
diff -u "$WORK/wanted" "$WORK/found" || fail "the package's files differ from $expected (- missing, + unexpected)"
awk '$2 != "root/root" { print "not owned by root: " $0; bad = 1 }
     $1 ~ /^d/ && $1 != "drwxr-xr-x" { print "directory mode: " $0; bad = 1 }
     $1 ~ /^-/ && $6 ~ /\/(bin|libexec\/englisch-einstufung)\/englisch-einstufung$/ && $1 != "-rwxr-xr-x" { print "program mode: " $0; bad = 1 }
     $1 ~ /^-/ && $6 !~ /\/(bin|libexec\/englisch-einstufung)\/englisch-einstufung$/ && $1 != "-rw-r--r--" { print "file mode: " $0; bad = 1 }
     END { exit bad }' "$WORK/contents" || fail "wrong owners or modes in the package"

dpkg-deb --fsys-tarfile "$deb" | tar -x -C "$WORK" ./usr/libexec/englisch-einstufung/englisch-einstufung
! readelf -S "$WORK/usr/libexec/englisch-einstufung/englisch-einstufung" | grep -q '\.debug_' ||
    fail "the packaged program still carries debugging information"

field() { dpkg-deb --field "$deb" "$1"; }
[ "$(field Package)" = englisch-einstufung ] || fail "package name $(field Package)"
[ "$(field Version)" = 1.0.0-1 ] || fail "version $(field Version), not 1.0.0-1"
[ "$(field Section)" = education ] || fail "section $(field Section)"
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] || fail "architecture $(field Architecture)"
[ -n "$(field Maintainer)" ] || fail "no maintainer"
field Description | head -n 1 | grep -q . || fail "no description"
depends=$(field Depends)
note "Depends: $depends"
# The fonts and Qt plugins are loaded at run time, the libraries found by
# dpkg-shlibdeps in the program itself.
for pkg in fonts-liberation2 fonts-ocr-a fonts-dejavu-core fonts-symbola qt6-translations-l10n qt6-qpa-plugins \
           libqt6widgets6 libqt6gui6 libqt6core6 libc6 libstdc++6; do
    echo "$depends" | tr ',' '\n' | sed 's/^ *//; s/[ (].*//' | grep -qx "$pkg" ||
        fail "Depends lacks $pkg"
done
field Recommends | tr ',' '\n' | sed 's/^ *//; s/[ (].*//' | grep -qx qt6-wayland ||
    fail "Recommends lacks qt6-wayland (the program's Wayland platform)"
field Recommends | tr ',' '\n' | sed 's/^ *//; s/[ (].*//' | grep -qx cage ||
    fail "Recommends lacks cage (the compositor of the kiosk session)"
note "package checked"
