#!/bin/sh
# Decode time per frame of the shipped clips: AviClip (avi_bench) and ffmpeg
# (`ffmpeg -benchmark -i X.avi -f null -`, the clip looped LOOPS times so that
# start-up is spread over many frames), in the same run on the same files.
#   bench/avi_vs_ffmpeg.sh [BUILD_DIR] [LOOPS]
set -eu
BUILD=${1:-build}
LOOPS=${2:-50}
DATA=$BUILD/data
BENCH=$BUILD/bench/avi_bench
[ -x "$BENCH" ] || { echo "no $BENCH: build the avi_bench target first" >&2; exit 1; }
command -v ffmpeg >/dev/null || { echo "ffmpeg not found" >&2; exit 1; }

OURS=$(mktemp)
trap 'rm -f "$OURS"' EXIT
"$BENCH" --benchmark_filter='open_and_decode_all/' --benchmark_min_time=0.5 --benchmark_format=csv \
  2>/dev/null >"$OURS"

printf '%-16s %7s %14s %16s %16s %8s\n' clip frames "AviClip cpu ns/f" "ffmpeg cpu ns/f" "ffmpeg wall ns/f" ratio
for clip in baby4.avi Rad2.avi zwischen1n6.avi babyflug.avi fisch.avi uhr2.avi Flugb.avi neue.avi kugel.avi vogel.avi; do
  frames=$(ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames -of csv=p=0 "$DATA/$clip")
  # CSV header: name,iterations,real_time,cpu_time,time_unit,...,frames/s,ns/frame
  ours=$(awk -F, -v c="\"open_and_decode_all/$clip\"" '
    NR==1 { for (i = 1; i <= NF; i++) if ($i == "\"ns/frame\"") col = i; next }
    $1 == c { printf "%.0f", $col }' "$OURS")
  bench=$(ffmpeg -hide_banner -nostdin -benchmark -stream_loop $((LOOPS - 1)) -i "$DATA/$clip" -f null - 2>&1 |
    grep '^bench: utime' | tail -1)
  rtime=$(echo "$bench" | sed 's/.*rtime=\([0-9.]*\)s.*/\1/')
  utime=$(echo "$bench" | sed 's/.*utime=\([0-9.]*\)s.*/\1/')
  stime=$(echo "$bench" | sed 's/.*stime=\([0-9.]*\)s.*/\1/')
  ffwall=$(awk -v t="$rtime" -v n="$frames" -v l="$LOOPS" 'BEGIN { printf "%.0f", t * 1e9 / (n * l) }')
  ffcpu=$(awk -v u="$utime" -v s="$stime" -v n="$frames" -v l="$LOOPS" 'BEGIN { printf "%.0f", (u + s) * 1e9 / (n * l) }')
  ratio=$(awk -v a="$ours" -v b="$ffcpu" 'BEGIN { printf "%.2f", b / a }')
  printf '%-16s %7s %14s %16s %16s %7sx\n' "$clip" "$frames" "$ours" "$ffcpu" "$ffwall" "$ratio"
done
echo "cpu = user+system CPU time; ratio = ffmpeg cpu / AviClip cpu per frame (above 1: AviClip is faster)"
