#!/bin/sh
# Builds and runs every benchmark binary of a build folder (default: build), then the footprint
# goals (bench/goals.sh; windowed figures under xvfb-run when there is no display).
set -eu
BUILD=${1:-build}
cd "$(dirname "$0")/.."
cmake --build "$BUILD" -j "${JOBS:-6}"
found=0
for b in "$BUILD"/bench/bench_*; do
  [ -x "$b" ] || continue
  found=1
  echo "== $(basename "$b")"
  if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null; then
    xvfb-run -a -s "-screen 0 1920x1080x24" "$b" --benchmark_min_time=0.5
  else
    "$b" --benchmark_min_time=0.5
  fi
done
[ "$found" = 1 ] || { echo "bench/run.sh: no benchmark binaries in $BUILD/bench (is libbenchmark-dev installed?)" >&2; exit 1; }
echo "== goals"
if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null; then
  xvfb-run -a -s "-screen 0 1920x1080x24" ./bench/goals.sh "$BUILD"
else
  ./bench/goals.sh "$BUILD"
fi
