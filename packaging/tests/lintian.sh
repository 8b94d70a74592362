#!/bin/sh
# Debian's package checker: no errors. Warnings and notes are printed.
# Usage: lintian.sh OUT-DIR
# shellcheck source=lib.sh
. "$(dirname "$0")/lib.sh"
need lintian lintian
set -- "$1"/*.deb
[ -f "$1" ] || fail "no package to check (the package_build test makes it)"
lintian --fail-on error --info --display-info --tag-display-limit 0 "$1" || fail "lintian reports errors"
note "lintian: no errors"
