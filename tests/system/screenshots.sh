#!/bin/sh
# Renders every screen to PNG files in BUILD/screenshots (see screenshots.py).
#
#   tests/system/screenshots.sh [BUILD] [SIZE]     SIZE default 1024x768
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-build}" && pwd)
size=${2:-1024x768}
# a module of the tests' package, run from the source folder
cd "$here/../.."
exec python3 -m tests.system.screenshots --program "$build/englisch-einstufung" \
  --data "$build/data" --out "$build/screenshots" --size "$size"
