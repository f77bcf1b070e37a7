#!/usr/bin/env bash
# `make fuzz`: builds the fuzz targets with clang and libFuzzer (address and
# undefined-behaviour sanitizers) into the build directory given, writes the
# seed corpus, and runs each target for a bounded time. New inputs go into
# <build>/corpus/<target>; crashes into <build>/crashes/<target>.
#
#   bash tests/fuzz/run_fuzz.sh [build dir] [seconds per target] [jobs per target]
#
# RVQ_FUZZ_SECONDS and RVQ_FUZZ_JOBS give the defaults (60 seconds, 1 job);
# the exit status is 1 when any target has a finding in its crashes folder.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${1:-build/fuzz}"
seconds="${2:-${RVQ_FUZZ_SECONDS:-60}}"
jobs="${3:-${RVQ_FUZZ_JOBS:-1}}"
mkdir -p "$build"
build="$(cd "$build" && pwd)"
targets="fuzz_fido fuzz_jam fuzz_squish fuzz_config fuzz_report"

if [ ! -f "$build/CMakeCache.txt" ]; then
  CC=clang CXX=clang++ cmake -S "$root/tests/fuzz" -B "$build" -DCMAKE_BUILD_TYPE=Debug >/dev/null
fi
cmake --build "$build" -j "${JOBS:-$(nproc)}" --target $targets make_seeds

"$build/make_seeds" "$build/seeds"
status=0
for t in $targets; do
  mkdir -p "$build/corpus/$t" "$build/crashes/$t"
  echo "== $t: $seconds s x $jobs job(s)"
  # Runs in its own directory: libFuzzer writes its logs there.
  # Fork mode goes on after a finding, so that the time is spent in full and
  # every distinct finding is kept.
  (cd "$build/crashes/$t" &&
    ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}" \
    "$build/$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=16384 \
      -fork="$jobs" -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1 \
      -artifact_prefix="$build/crashes/$t/" \
      "$build/corpus/$t" "$build/seeds/$t" >"$build/crashes/$t/run.log" 2>&1) || status=1
  runs=$(sed -n 's/^#\([0-9]*\): cov.*/\1/p' "$build/crashes/$t/run.log" | tail -1)
  echo "   ${runs:-0} inputs run; corpus $(ls "$build/corpus/$t" | wc -l) files"
  if ls "$build/crashes/$t/" | grep -qE '^(crash|leak|timeout|oom)-'; then
    echo "   FOUND: $(ls "$build/crashes/$t/" | grep -E '^(crash|leak|timeout|oom)-' | tr '\n' ' ')"
    status=1
  fi
done
# Scratch directories of fuzzing processes that were stopped before they
# could remove their own (each is named after its process id).
for d in /dev/shm/rvq-fuzz-* "${TMPDIR:-/tmp}"/rvq-fuzz-*; do
  [ -d "$d" ] || continue
  kill -0 "${d##*-}" 2>/dev/null || rm -rf "$d"
done
exit $status
