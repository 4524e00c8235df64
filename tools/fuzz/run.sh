#!/bin/sh
# Runs one libFuzzer target of build-fuzz (make fuzz) over a corpus seeded from the shipped files.
# Corpus, findings, log and the loaders' scratch files stay in build-fuzz/runs/NAME.
#
#   tools/fuzz/run.sh NAME [SECONDS]      e.g. tools/fuzz/run.sh scene 600
#
# The last lines of build-fuzz/runs/NAME/log hold the run's totals (stat::number_of_executed_units
# and the final "cov:" figure).
set -eu
name=$1
seconds=${2:-600}
root=$(cd "$(dirname "$0")/../.." && pwd)
bin=$root/build-fuzz/tests/fuzz/fuzz_$name
run=$root/build-fuzz/runs/$name
[ -x "$bin" ] || { echo "run.sh: no $bin (make fuzz first)" >&2; exit 2; }
mkdir -p "$run/corpus" "$run/artifacts" "$run/tmp"

seed() { for f in "$@"; do [ -f "$f" ] && cp "$f" "$run/corpus/$(basename "$(dirname "$f")")_$(basename "$f")"; done; return 0; }
corpus=$name
[ "$name" = image ] && corpus=png
seed "$root"/tests/fuzz/corpus/"$corpus"/*
case $name in
  build) seed "$root"/content/build.json "$root"/tests/fixtures/driver/build.json "$root"/tests/fixtures/driver_bad/build.json ;;
  dictionary) seed "$root"/content/text/*.txt ;;
  image) seed "$root"/build-fuzz/assets/fonts/*.png ;;
  imagefont) seed "$root"/build-fuzz/assets/fonts/*.json ;;
  json) seed $(find "$root/content" -name '*.json') ;;
  material) seed "$root"/content/materials/*.json ;;
  scene) seed "$root"/content/scenes/*.json $(find "$root/content/templates" -name '*.json') ;;
  script) seed "$root"/tests/levels/*.jsonl ;;
  script_apply) seed "$root"/tests/levels/level01*.jsonl ;;
  skin) seed "$root"/content/skins/*.json ;;
  ttf) seed /usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf "$root"/build-fuzz/assets/fonts/*.ttf ;;
  # The music tracks are megabytes; the effects cover the same reader.
  wav) seed $(find "$root/build-fuzz/assets/sounds" -name '*.wav' -size -200k) ;;
esac

cd "$run"
TMPDIR=$run/tmp "$bin" corpus -max_total_time="$seconds" -print_final_stats=1 -timeout=30 \
  -rss_limit_mb=2048 -artifact_prefix="$run/artifacts/" >log 2>&1 || true
grep -E 'DONE|stat::number_of_executed_units|stat::average_exec_per_sec|ERROR|SUMMARY|Test unit written' log | tail -8
