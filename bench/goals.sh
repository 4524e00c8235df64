#!/bin/bash
# The footprint goals, each printed with its figure, its goal and the ratio of the two:
# peak resident memory windowed (every shipped level at 1280x720) and headless, heap allocations
# per frame in steady play (every malloc, counted by the malloc_count shim), with 40, 200 and
# 1000 pieces too, and headless level start-up against `piecefall --version` in the same rounds.
# Usage: bench/goals.sh BUILD. Windowed figures need a display: run.sh wraps this in xvfb-run.
set -eu
BUILD=$(cd "${1:-build}" && pwd)
cd "$(dirname "$0")/.."
SRC=$(pwd)
GAME="$BUILD/piecefall"
SHIM=${PF_MALLOC_SHIM:-$BUILD/bench/libpf_malloc_count.so}
ROUNDS=${PF_GOAL_ROUNDS:-11}
[ -x "$GAME" ] && [ -f "$SHIM" ] || { echo "bench/goals.sh: build $GAME and $SHIM first" >&2; exit 1; }
WORK=$(mktemp -d "${TMPDIR:-/tmp}/pf-goals.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
mkdir -p "$WORK/data"
echo '{"T1": " ", "T2": " "}' >"$WORK/data/settings.json"
LEVELS=$(grep -o 'scenes/level[0-9]*\.json' content/build.json | wc -l)

# Fixed 1/60 s frames for windowed runs too, so they run unpaced and every run sees the same frames.
for ((f = 0; f < 800; ++f)); do echo "{\"frame\": $f, \"dt\": 0.016666668}"; done >"$WORK/dt.jsonl"

# A content folder whose one scene is the shared level furniture, a board and N pieces on it.
pieces_content() {
    local n=$1 dir="$WORK/pieces$1" side
    mkdir -p "$dir/scenes"
    for e in "$SRC"/content/*; do [ "$(basename "$e")" = scenes ] || [ "$(basename "$e")" = build.json ] || ln -s "$e" "$dir/"; done
    echo '{"scenes": ["scenes/pieces.json"]}' >"$dir/build.json"
    side=$(awk -v n="$n" 'BEGIN { s = int(sqrt(n)); if (s * s < n) s++; print s }')
    {
        echo '{"include": [{"template": "templates/level_base.json"}], "objects": ['
        echo "{\"name\": \"board\", \"position\": [0, -0.2, 0], \"scale\": [$((side + 2)), 0.4, $((side + 2))],"
        echo ' "collider": {"shape": "box"}, "mesh": {"shape": "box", "material": "materials/board.json"}}'
        for ((i = 0; i < n; ++i)); do
            local t=black
            ((i % 2)) && t=white
            echo ", {\"name\": \"p$i\", \"template\": \"templates/piece_$t.json\", \"position\": [$((i % side - side / 2)), 0.6, $((i / side - side / 2))]}"
        done
        echo ']}'
    } >"$dir/scenes/pieces.json"
    echo "$dir"
}

# run MODE FRAMES ARGS...: prints "allocations peak_kib" of one run.
run() {
    local mode=$1 frames=$2 out="$WORK/count"
    shift 2
    rm -f "$out"
    if [ "$mode" = headless ]; then
        PF_ALLOC_OUT="$out" LD_PRELOAD="$SHIM" "$GAME" --headless --data-dir "$WORK/data" --frames "$frames" "$@" >/dev/null 2>&1
    else
        PF_ALLOC_OUT="$out" LD_PRELOAD="$SHIM" "$GAME" --size 1280x720 --input "$WORK/dt.jsonl" --data-dir "$WORK/data" \
            --frames "$frames" "$@" >/dev/null 2>&1
    fi
    tail -n 1 "$out"
}

# Allocations per steady frame (the difference of a 120- and a 600-frame run over 480 frames) and
# the longer run's peak memory in MiB.
steady_of() {
    local mode=$1
    shift
    local a b
    a=$(run "$mode" 120 "$@")
    b=$(run "$mode" 600 "$@")
    awk -v a="${a%% *}" -v b="${b%% *}" -v kib="${b##* }" 'BEGIN { printf "%.1f %.1f\n", (b - a) / 480.0, kib / 1024.0 }'
}

row() { awk -v name="$1" -v v="$2" -v goal="$3" -v unit="$4" 'BEGIN {
    printf "%-34s %9.1f %-6s goal <= %-7s ratio %5.2f %s\n", name, v, unit, goal, v / goal, (v <= goal ? "ok" : "OVER") }'; }

echo "goal                               figure        goal            ratio"
windowed=0
if [ -n "${DISPLAY:-}" ]; then windowed=1; fi
worst_w_mem=0 worst_w_alloc=0 worst_h_mem=0 worst_h_alloc=0
for ((l = 0; l < LEVELS; ++l)); do
    read -r ha hm < <(steady_of headless --scene "$l")
    row "headless level $((l + 1)) peak MiB" "$hm" 24 MiB
    row "headless level $((l + 1)) allocs/frame" "$ha" 10 ""
    if [ "$windowed" = 1 ]; then
        read -r wa wm < <(steady_of windowed --scene "$l")
        row "windowed level $((l + 1)) peak MiB" "$wm" 120 MiB
        row "windowed level $((l + 1)) allocs/frame" "$wa" 50 ""
    fi
done
for n in 40 200 1000; do
    dir=$(pieces_content "$n")
    read -r ha hm < <(steady_of headless --content "$dir")
    row "headless $n pieces allocs/frame" "$ha" 10 ""
    if [ "$windowed" = 1 ]; then
        read -r wa wm < <(steady_of windowed --content "$dir")
        row "windowed $n pieces allocs/frame" "$wa" 50 ""
    fi
done
[ "$windowed" = 1 ] || echo "(no DISPLAY: windowed figures skipped; run under xvfb-run)"

# The driver's floor: a bare GL program with the game's window and context drawing T triangles
# in one draw a frame. What any program pays here; the game's rows above read against it.
FLOOR="$BUILD/bench/pf_gl_floor"
if [ "$windowed" = 1 ] && [ -x "$FLOOR" ]; then
    floor_run() {
        rm -f "$WORK/count"
        PF_ALLOC_OUT="$WORK/count" LD_PRELOAD="$SHIM" "$FLOOR" "$1" "$2" "$3" >/dev/null 2>&1
        tail -n 1 "$WORK/count"
    }
    # TRIANGLES:VARYINGS; the game's lit pieces pass a normal, a world position and a colour.
    for tv in 0:0 5000:0 20000:0 50000:0 50000:4; do
        t=${tv%%:*} v=${tv##*:}
        # Start-up varies by some hundred allocations run to run: a long difference.
        a=$(floor_run "$t" 200 "$v")
        b=$(floor_run "$t" 2200 "$v")
        read -r fa fm < <(awk -v a="${a%% *}" -v b="${b%% *}" -v kib="${b##* }" 'BEGIN { printf "%.1f %.1f\n", (b - a) / 2000.0, kib / 1024.0 }')
        [ "$t" = 5000 ] && printf "%-34s %9.1f MiB    (driver floor)\n" "bare GL window drawing, peak" "$fm"
        printf "%-34s %9.1f        (driver floor)\n" "bare GL allocs/frame, $t tris $v var" "$fa"
    done
fi

# Start-up: --version and every level's first frame, interleaved round by round.
ms() {
    local t0 t1
    t0=$(date +%s%N)
    "$@" >/dev/null 2>&1
    t1=$(date +%s%N)
    echo $(((t1 - t0) / 1000))
}
: >"$WORK/version" && : >"$WORK/start"
for ((r = 0; r < ROUNDS; ++r)); do
    ms "$GAME" --version >>"$WORK/version"
    for ((l = 0; l < LEVELS; ++l)); do ms "$GAME" --headless --data-dir "$WORK/data" --scene "$l" --frames 1 >>"$WORK/start"; done
done
median() { sort -n "$1" | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] / 1000.0 }'; }
v=$(median "$WORK/version")
s=$(median "$WORK/start")
row "headless level start-up ms" "$s" 35 ms
row "start-up / --version" "$(awk -v s="$s" -v v="$v" 'BEGIN { print s / v }')" 2.5 x
echo "(--version median $v ms; $ROUNDS rounds)"
echo "shared objects linked: $(ldd "$GAME" | wc -l)"
