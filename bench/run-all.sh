#!/bin/sh
# Every benchmark of the program, with its floor or peer in the same run, in a
# private X server (Xvfb 1280x1024 on a free display, stopped at the end).
#   bench/run-all.sh [BUILD_DIR] [IDLE_SECONDS]
# Figures are printed; docs/PERFORMANCE.md records them.
set -eu
HERE=$(cd "$(dirname "$0")" && pwd)
BUILD=$(cd "${1:-build}" && pwd)
IDLE=${2:-10}
BENCH=$BUILD/bench
DATA=$BUILD/data
for tool in Xvfb hyperfine; do
  command -v $tool >/dev/null || { echo "$tool not found (scripts/install-deps)" >&2; exit 1; }
done

display=
for n in $(seq 90 140); do
  if [ ! -e /tmp/.X11-unix/X$n ] && [ ! -e /tmp/.X$n-lock ]; then display=$n; break; fi
done
[ -n "$display" ] || { echo "no free X display" >&2; exit 1; }
Xvfb :$display -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null; wait $xvfb 2>/dev/null || true' EXIT INT TERM
for _ in $(seq 50); do [ -e /tmp/.X11-unix/X$display ] && break; sleep 0.1; done
export DISPLAY=:$display
unset QT_QPA_PLATFORM
cd "$DATA"

echo "== machine: $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg), Xvfb :$display 1280x1024x24"

echo "== start to first painted screen (both floors and program side by side)"
hyperfine -N --warmup 5 --runs 40 "$BENCH/start_floor" "$BENCH/start_floor_text" "$BENCH/start_program"

echo "== peak resident memory at first paint (KiB)"
for p in start_floor start_floor_text start_program; do
  printf '%-14s %s\n' $p "$(/usr/bin/time -f %M "$BENCH/$p" 2>&1 >/dev/null | tail -1)"
done
printf '%-14s %s\n' "clip files" "$(du -ck ./*.avi | tail -1 | cut -f1)"

echo "== click to repaint (in-process, xcb)"
"$BENCH/run_bench" click 5 2>/dev/null

echo "== complete run (in-process, xcb, every screen drawn between clicks)"
"$BENCH/run_bench" run 2>/dev/null

echo "== CPU while idle, $IDLE s each, all 25 screens created"
for form in Form1 Form11 Form18 Form4; do
  "$BENCH/idle_cpu" $form "$IDLE" 2>/dev/null
done

if [ -x "$BENCH/avi_bench" ] && command -v ffmpeg >/dev/null; then
  echo "== clip decoding next to ffmpeg"
  "$HERE/avi_vs_ffmpeg.sh" "$BUILD"
fi
if [ -x "$BENCH/picture_bench" ]; then
  echo "== picture load and draw"
  "$BENCH/picture_bench" --benchmark_filter='ShippedPicture' --benchmark_repetitions=3 \
    --benchmark_report_aggregates_only=true 2>/dev/null
fi
