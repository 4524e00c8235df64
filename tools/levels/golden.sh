#!/bin/sh
# Regenerates the golden replays of the shipped levels (make golden): each level's most
# forgiving solution from the solver, and the state hash the game reaches with it ten seconds
# after its last shot. Run it when a change moves a level's physics on purpose. The par it finds
# is written into content/build.json's "par" too (the stars of a win are judged by it).
# The solver runs SOLVE_JOBS (default 4) simulations at once.
set -eu
BUILD=${1:-build}
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
cd "$ROOT"
OUT=tests/levels/golden
mkdir -p "$OUT"
scratch=$(mktemp -d "${TMPDIR:-/tmp}/piecefall-golden-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
count=$(grep -o '"scenes/[^"]*"' content/build.json | wc -l)
pars=""
{
  echo "["
  n=0
  while [ "$n" -lt "$count" ]; do
    name=$(printf 'level%02d' $((n + 1)))
    "$BUILD/piecefall-solve" --scene "$n" --jobs "${SOLVE_JOBS:-4}" --replay "$OUT/$name.jsonl" --json "$scratch/result.json" >&2
    par=$(sed -n 's/^ *"par": \([0-9]*\).*/\1/p' "$scratch/result.json")
    last=$(tail -n 1 "$OUT/$name.jsonl" | sed 's/.*"frame":\([0-9]*\).*/\1/')
    frames=$((last + 600))
    rm -rf "$scratch/data" && mkdir "$scratch/data"
    printf '{"T1": " ", "T2": " "}' >"$scratch/data/settings.json"
    "$BUILD/piecefall" --headless --language English --scene "$n" --data-dir "$scratch/data" \
      --input "$OUT/$name.jsonl" --frames "$frames" --dump "$scratch/dump.json"
    hash=$(sed -n 's/^ *"stateHash": "\([0-9a-f]*\)".*/\1/p' "$scratch/dump.json")
    [ "$n" -gt 0 ] && echo ","
    printf ' {"scene": %d, "replay": "%s.jsonl", "par": %s, "frames": %d, "stateHash": "%s"}' \
      "$n" "$name" "$par" "$frames" "$hash"
    pars="$pars${pars:+, }$par"
    n=$((n + 1))
  done
  echo
  echo "]"
} >"$scratch/golden.json"
mv "$scratch/golden.json" "$OUT/golden.json"
# The build list on one line, its old par taken out and the new one put at the end.
tr '\n' ' ' <content/build.json |
  sed -e 's/, *"par": *\[[^]]*\]//' -e 's/"par": *\[[^]]*\] *, *//' -e 's/} *$/, "par": ['"$pars"']}/' \
    >"$scratch/build.json"
echo >>"$scratch/build.json"
mv "$scratch/build.json" content/build.json
echo "golden: $count levels written to $OUT" >&2
