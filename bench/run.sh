#!/bin/sh
# Builds and runs every benchmark binary of a build folder (default: build).
set -eu
BUILD=${1:-build}
cd "$(dirname "$0")/.."
cmake --build "$BUILD" -j "${JOBS:-6}"
found=0
for b in "$BUILD"/bench/bench_*; do
  [ -x "$b" ] || continue
  found=1
  echo "== $(basename "$b")"
  "$b" --benchmark_min_time=0.5
done
[ "$found" = 1 ] || { echo "bench/run.sh: no benchmark binaries in $BUILD/bench (is libbenchmark-dev installed?)" >&2; exit 1; }
