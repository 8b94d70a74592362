#!/usr/bin/env bash
# Long fuzz runs of the clip reader and the two metafile loaders, beyond the
# 30-second runs of ctest.
#
#   fuzz/run-long.sh [BUILD_DIR]        (default build-asan; built with
#                                        -DEINSTUFUNG_FUZZ=ON by `make test-asan`)
#   FUZZ_SECONDS=600                    seconds per target (default 600)
#   FUZZ_TARGETS="avi emf wmf"          which targets
#   FUZZ_JOBS=1                         parallel libFuzzer workers per target
#
# Each target starts from its seeds and its working corpus in the build
# directory (which keeps what earlier runs found); new inputs go to the working
# corpus only, never to the seeds. Crashes, leaks, time-outs and out-of-memory
# inputs are written to BUILD_DIR/fuzz/findings/<target>/. A summary line per
# target (executions, corpus size, coverage, findings) is printed and appended
# to BUILD_DIR/fuzz/long-runs.txt. Exits 1 if any target found something.
set -uo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/.." && pwd)"
build="$(cd "${1:-$root/build-asan}" && pwd)" || { echo "no build directory ${1:-build-asan}" >&2; exit 2; }
seconds="${FUZZ_SECONDS:-600}"
targets="${FUZZ_TARGETS:-avi emf wmf}"
jobs="${FUZZ_JOBS:-1}"
# The corpus of real-world metafiles: $EINSTUFUNG_CORPUS_DIR, else the one the
# build was configured with (the build files name its default); seeds_of
# leaves out folders that are not there.
shared="${EINSTUFUNG_CORPUS_DIR:-$(sed -n 's/^EINSTUFUNG_CORPUS_DIR:PATH=//p' "$build/CMakeCache.txt" 2>/dev/null)}"
data="$build/data"
summary="$build/fuzz/long-runs.txt"

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$root/tests/support/lsan.supp}"

# The seed folders of a target, those that exist.
seeds_of() {
  local dirs=()
  case "$1" in
    avi) dirs=("$build/fuzz/avi_seed_corpus") ;;
    emf) dirs=("$shared/emf" "$shared/emf-bad") ;;
    wmf) dirs=("$shared/wmf" "$shared/wmf-nonplaceable") ;;
  esac
  for d in "${dirs[@]}"; do [ -d "$d" ] && echo "$d"; done
}

# The working corpus: written by the fuzzer, kept between runs.
work_of() {
  case "$1" in
    avi) echo "$build/fuzz/avi_corpus" ;;
    *) echo "$build/fuzz/$1_fuzz_corpus" ;;
  esac
}

status=0
for target in $targets; do
  binary="$build/fuzz/${target}_fuzz"
  if [ ! -x "$binary" ]; then
    echo "$target: $binary is not built (configure with -DEINSTUFUNG_FUZZ=ON)" >&2
    status=1
    continue
  fi
  work="$(work_of "$target")"
  findings="$build/fuzz/findings/$target"
  log="$build/fuzz/long-$target.log"
  mkdir -p "$work" "$findings"
  # The shipped pictures join the metafile seeds.
  case "$target" in
    emf) cp -f "$data"/*.emf "$work"/ 2>/dev/null ;;
    wmf) cp -f "$data"/*.wmf "$work"/ 2>/dev/null ;;
  esac
  before=$(find "$findings" -type f | wc -l)
  mapfile -t seeds < <(seeds_of "$target")
  echo "$target: fuzzing for ${seconds}s ($jobs worker(s)), log in $log"
  if [ "$jobs" -gt 1 ]; then
    extra=(-fork="$jobs" -ignore_crashes=1 -ignore_ooms=1 -ignore_timeouts=1)
  else
    extra=()
  fi
  "$binary" -max_total_time="$seconds" -rss_limit_mb=1024 -timeout=10 -print_final_stats=1 \
    -artifact_prefix="$findings/" "${extra[@]}" "$work" "${seeds[@]}" >"$log" 2>&1
  rc=$?
  execs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | tail -1 | grep -o '[0-9]*$')
  if [ -z "$execs" ]; then  # fork mode prints no final stats: the last status line
    execs=$(grep -o '#[0-9]*' "$log" | tail -1 | tr -d '#')
  fi
  cov=$(grep -o 'cov: [0-9]*' "$log" | tail -1 | grep -o '[0-9]*')
  corpus=$(find "$work" -type f | wc -l)
  after=$(find "$findings" -type f | wc -l)
  found=$((after - before))
  line="$(date -u +%Y-%m-%dT%H:%MZ) $target: ${seconds}s, ${execs:-?} executions, coverage ${cov:-?}, corpus $corpus files, new findings $found, exit $rc"
  echo "$line" | tee -a "$summary"
  if [ "$found" -gt 0 ] || [ "$rc" -ne 0 ]; then
    status=1
    find "$findings" -type f -newer "$binary" -printf '  %p\n'
    grep -m3 -E 'ERROR: (AddressSanitizer|LeakSanitizer|libFuzzer)|runtime error' "$log" | sed 's/^/  /'
  fi
done
exit $status
