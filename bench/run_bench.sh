#!/usr/bin/env bash
# make bench: builds the release flavour if needed, runs every benchmark and
# prints one table on standard output (progress goes to standard error).
# Usage: bench/run_bench.sh [BUILD_DIR] [--brief] [benchmark options, e.g.
# --benchmark_filter=/JAM/]. The raw figures are also written as JSON to
# BUILD_DIR/bench.json. Exits 1 when a target is missed or a benchmark
# failed; with --brief (one operation per benchmark, as CI runs it) only
# when a benchmark failed or gave no figure for a target. JOBS limits the
# build's jobs (all CPUs).
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build/release}"
shift || true

# The benchmarks are an option of the release build, switched on here; the
# configure runs every time, so one that failed is no obstacle.
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DRVQ_SANITIZE=OFF -DRVQ_TESTS=OFF \
  -DRVQ_WERROR=ON -DRVQ_BENCH=ON >&2
cmake --build "$build" -j "${JOBS:-$(nproc)}" --target rvq_benchmarks rvqbench >&2

out="$(cd "$build" && pwd)/bench.json"
# Whatever earlier runs and the build left to write back would otherwise be
# written while the first benchmarks measure.
sync
"$build/bin/rvq_benchmarks" --benchmark_out="$out" --benchmark_out_format=json "$@"
