#!/bin/sh
# Every figure of the program the way a user waits for it, each beside its
# goal, measured in turn with its floor (bench/xbench starts its own X
# servers and stops them), as one table. docs/PERFORMANCE.md records the
# latest run and how each row is taken.
#   bench/run-all.sh [BUILD_DIR] [PAIRS]
# PREVIOUS_BUILD (in the environment, e.g. `make bench PREVIOUS_BUILD=../old/build`)
# names the build of the previous version: the in-process click is then
# measured against it, in turn.
set -eu
BUILD=$(cd "${1:-build}" && pwd)
PAIRS=${2:-20}
BENCH=$BUILD/bench
command -v Xvfb >/dev/null || { echo "Xvfb not found (scripts/install-deps)" >&2; exit 1; }
PREVIOUS_RUN_BENCH=
if [ -n "${PREVIOUS_BUILD:-}" ]; then
  PREVIOUS_RUN_BENCH=$(cd "$PREVIOUS_BUILD" && pwd)/bench/run_bench
  [ -x "$PREVIOUS_RUN_BENCH" ] || { echo "no $PREVIOUS_RUN_BENCH (build the previous version there)" >&2; exit 1; }
fi
cd "$BUILD/data"
echo "$(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) cores, at the start: $(uptime)"
echo
echo "| what | program | floor | ratio (median of pairs) | spread of the ratios (p25–p75) | pairs | goal | load (1, 5, 15 min) |"
echo "|---|---:|---:|---:|---:|---:|---|---|"
"$BENCH/xbench" start "$PAIRS" "$BENCH" "$BUILD/englisch-einstufung"
"$BENCH/xbench" click "$PAIRS" "$BENCH" "$BUILD/englisch-einstufung"
"$BENCH/xbench" inproc "$PAIRS" "$BENCH/run_bench" ${PREVIOUS_RUN_BENCH:+"$PREVIOUS_RUN_BENCH"}
"$BENCH/xbench" clip "$PAIRS" 400 "$BENCH"
"$BENCH/xbench" idle 30 "$BENCH" "$BUILD/englisch-einstufung"
echo
echo "At the end: $(uptime)"
