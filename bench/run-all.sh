#!/bin/sh
# Every figure of the program the way a user waits for it, against its floor,
# measured in turn (bench/xbench starts its own X servers and stops them), as
# one table. docs/PERFORMANCE.md records the latest run.
#   bench/run-all.sh [BUILD_DIR] [PAIRS]
set -eu
BUILD=$(cd "${1:-build}" && pwd)
PAIRS=${2:-20}
BENCH=$BUILD/bench
command -v Xvfb >/dev/null || { echo "Xvfb not found (scripts/install-deps)" >&2; exit 1; }
cd "$BUILD/data"
echo "$(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) cores, load at the start $(cut -d' ' -f1-3 /proc/loadavg)"
echo
echo "| what | program | floor | ratio (median of pairs) | spread of the ratios (p25–p75) | pairs | target | load (1, 5, 15 min) |"
echo "|---|---:|---:|---:|---:|---:|---|---|"
"$BENCH/xbench" start "$PAIRS" "$BENCH" "$BUILD/englisch-einstufung"
"$BENCH/xbench" click "$PAIRS" "$BENCH" "$BUILD/englisch-einstufung"
"$BENCH/xbench" clip "$PAIRS" 400 "$BENCH"
"$BENCH/xbench" idle 30 "$BENCH"
