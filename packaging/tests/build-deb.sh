#!/bin/sh
# Builds the Debian package with CPack and checks what it holds: exactly the
# installed files under /usr, owned by root with the usual modes, a stripped
# program, and the dependencies the program needs at run time.
# The maintainer and the changelog are the project's own: a name with an
# address, and the changelog's entry is this version with the date of the
# source (SOURCE_DATE_EPOCH, or the repository's last commit when it was built).
# Usage: build-deb.sh BUILD-DIR OUT-DIR [SOURCE-DIR]
. "$(dirname "$0")/lib.sh"
build=$1 out=$2 source=${3:-}
expected=$(dirname "$0")/installed-files.txt
need cpack cmake; need dpkg-deb dpkg; need dpkg-shlibdeps dpkg-dev; need readelf binutils
need dpkg-parsechangelog dpkg-dev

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
maintainer=$(field Maintainer)
echo "$maintainer" | grep -Eqx '[^<>]+ <[^<>@ ]+@[^<>@ ]+>' || fail "the maintainer '$maintainer' is no name with an address"

changelog=./usr/share/doc/englisch-einstufung/changelog.Debian.gz
dpkg-deb --fsys-tarfile "$deb" | tar -x -C "$WORK" "$changelog"
zcat "$WORK/$changelog" >"$WORK/changelog"
parsed() { dpkg-parsechangelog -l "$WORK/changelog" -S "$1"; }
[ "$(parsed Version)" = "$(field Version)" ] || fail "the changelog is of version $(parsed Version), the package $(field Version)"
[ "$(parsed Maintainer)" = "$maintainer" ] || fail "the changelog names $(parsed Maintainer), the package $maintainer"
changed=$(date -u -d "$(parsed Date)" +%s) || fail "the changelog's date '$(parsed Date)' is no date"
if [ -n "${SOURCE_DATE_EPOCH:-}" ]; then
    [ "$changed" = "$SOURCE_DATE_EPOCH" ] || fail "the changelog's date $(parsed Date) is not SOURCE_DATE_EPOCH $SOURCE_DATE_EPOCH"
elif [ -n "$source" ] && command -v git >/dev/null 2>&1 && git -C "$source" rev-parse --git-dir >/dev/null 2>&1; then
    # The commit the build saw, or one made since.
    git -C "$source" log --format=%ct | grep -qx "$changed" ||
        fail "the changelog's date $(parsed Date) is that of no commit of the repository"
fi
note "maintainer $maintainer; changelog $(parsed Version) of $(parsed Date)"
field Description | head -n 1 | grep -q . || fail "no description"
depends=$(field Depends)
note "Depends: $depends"
# The fonts, Qt plugins and libcups (loaded to print) are loaded at run time,
# the libraries found by dpkg-shlibdeps in the program itself.
for pkg in fonts-liberation2 fonts-ocr-a fonts-dejavu-core fonts-symbola fonts-wine qt6-translations-l10n qt6-qpa-plugins \
           libcups2 libqt6widgets6 libqt6gui6 libqt6core6 libc6 libstdc++6; do
    echo "$depends" | tr ',' '\n' | sed 's/^ *//; s/[ (].*//' | grep -qx "$pkg" ||
        fail "Depends lacks $pkg"
done
field Recommends | tr ',' '\n' | sed 's/^ *//; s/[ (].*//' | grep -qx qt6-wayland ||
    fail "Recommends lacks qt6-wayland (the program's Wayland platform)"
field Recommends | tr ',' '\n' | sed 's/^ *//; s/[ (].*//' | grep -qx cage ||
    fail "Recommends lacks cage (the compositor of the kiosk session)"
note "package checked"
