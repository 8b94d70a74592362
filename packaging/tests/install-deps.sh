#!/bin/sh
# scripts/install-deps: every package of its groups (run, package, test) is
# one apt knows here, so that a fresh machine's `make run`, `make package` and
# `make test` do not stop at a misspelt or vanished name. Reads apt's package
# lists only.
# Usage: install-deps.sh SOURCE-DIR
# shellcheck source=lib.sh
. "$(dirname "$0")/lib.sh"
script=$1/scripts/install-deps
need apt-cache apt
sh -n "$script" || fail "install-deps is no valid POSIX shell script"
for g in run package test; do
    sh "$script" --list $g | LC_ALL=C sort -u >"$WORK/$g" || fail "install-deps --list $g failed"
    [ -s "$WORK/$g" ] || fail "the group $g names no package"
done
if ! apt-cache policy qt6-base-dev 2>/dev/null | grep -q 'Candidate: [^(]'; then
    echo "SKIPPED: apt knows no packages here (its lists were never fetched: apt-get update)"
    exit 77
fi
# One apt-cache call for all: each known package is a line "name:" followed by
# its "Candidate:" line.
# shellcheck disable=SC2046 # one package name a word
apt-cache policy $(cat "$WORK/test") 2>/dev/null |
    awk '/^[^ ].*:$/ { name = substr($0, 1, length($0) - 1) }
         /^  Candidate: / && $2 != "(none)" { print name }' | LC_ALL=C sort -u >"$WORK/known"
unknown=$(LC_ALL=C comm -23 "$WORK/test" "$WORK/known" | tr '\n' ' ')
[ -z "$unknown" ] || fail "apt knows no such package: $unknown"
note "$(wc -l <"$WORK/test") packages, all known to apt"
