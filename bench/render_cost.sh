#!/usr/bin/env bash
# What a final render of a LAZ cloud at 1920 x 1080 costs as whole processes of the host application.
#   bench/render_cost.sh [BUILD_DIR] [ROUNDS] [BASE_BIN_DIR]    defaults: build/release, 5 (at least 5)
# Memory, at 5 and 20 million points: per round `--editor open FILE` and `--editor open FILE render`
# one after the other; the render's peak above the open's, per point (bytes a splat).
# Time, at 10 million points: per round `--editor open FILE render` and `--editor open FILE draw`, the
# same camera (the default framing), each with its own preparation; the ratio render / draw of wall
# and CPU time per round.
# With BASE_BIN_DIR (the bin folder of another build) the memory and time rounds run its host
# application too, interleaved, and its figures are printed beside, with the render's time against
# the other build's. SPARVO_RENDER_COST=memory or =time runs one half. Printed as table rows: median | min | max. The
# sizes run one after the other: 20 million points take several gigabytes. The files are written once
# by bench_bare_las into $SPARVO_BENCH_DIR/sparvo-bench-files (default /tmp).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build/release}" && pwd)
rounds=${2:-5}
((rounds >= 5)) || rounds=5
base=${3:-}
host=$build/bin/sparvo-host
bare=$build/bin/bench_bare_las
measure=$build/bin/measure_process
files=${SPARVO_BENCH_DIR:-${TMPDIR:-/tmp}}/sparvo-bench-files
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$files"
size=(--size 1920x1080 --editor)
for points in 5000000 10000000 20000000; do
    [[ -s $files/survey-$points.laz ]] || "$bare" make "$files/survey-$points.laz" "$points" >/dev/null
done

# run NAME COMMAND...: one run, "wall cpu peak_kB" appended to $work/NAME
run() {
    local name=$1; shift
    "$measure" "$work/time" "$@" >/dev/null || { echo "failed: $*" >&2; exit 1; }
    awk '{printf "%s %.6f %s\n", $1, $2 + $3, $4}' "$work/time" >>"$work/$name"
}

# median min max of the numbers on standard input
spread() { sort -g | awk '{v[NR]=$1} END {m = NR % 2 ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2; printf "%.3f | %.3f | %.3f", m, v[1], v[NR]}'; }

# memory POINTS HOST LABEL: the rounds of open and open+render, then the bytes a splat
memory_rounds() {
    local points=$1 laz=$files/survey-$1.laz
    shift
    local hosts=("$@")
    for h in "${hosts[@]}"; do run "warm" "$h" "${size[@]}" open "$laz" render "$work/out.png"; done
    for ((r = 0; r < rounds; r++)); do
        local k=0
        for h in "${hosts[@]}"; do
            run "open-$points-$k" "$h" "${size[@]}" open "$laz"
            run "render-$points-$k" "$h" "${size[@]}" open "$laz" render "$work/out.png"
            k=$((k + 1))
        done
    done
}

memory_row() {
    local points=$1 k=$2 label=$3
    paste "$work/render-$points-$k" "$work/open-$points-$k" >"$work/pair"
    echo "| render $points LAZ at 1920x1080 ($label): peak above the open, bytes a splat | $(awk -v n="$points" '{print ($3 - $6) * 1024 / n}' "$work/pair" | spread) | $rounds interleaved pairs |"
    echo "| render $points LAZ at 1920x1080 ($label): peak MB | $(awk '{print $3 / 1024}' "$work/pair" | spread) | open alone: $(awk '{print $6 / 1024}' "$work/pair" | spread | cut -d' ' -f1) MB |"
    echo "| render $points LAZ at 1920x1080 ($label): wall s of open and render | $(awk '{print $1}' "$work/pair" | spread) | $rounds runs, interleaved with the other build's |"
}

parts=${SPARVO_RENDER_COST:-all}
hosts=("$host")
[[ -n $base ]] && hosts+=("$base/sparvo-host")
[[ $parts == time ]] || for points in 5000000 20000000; do
    memory_rounds "$points" "${hosts[@]}"
    memory_row "$points" 0 "this build"
    [[ -n $base ]] && memory_row "$points" 1 "base build"
done

[[ $parts == memory ]] && exit 0
# The render against the first draw of the same scene, each a process of its own.
laz=$files/survey-10000000.laz
for h in "${hosts[@]}"; do run warm "$h" "${size[@]}" open "$laz" draw "$work/out.png"; done
for ((r = 0; r < rounds; r++)); do
    k=0
    for h in "${hosts[@]}"; do
        run "render10-$k" "$h" "${size[@]}" open "$laz" render "$work/out.png"
        run "draw10-$k" "$h" "${size[@]}" open "$laz" draw "$work/out.png"
        k=$((k + 1))
    done
done

time_rows() {
    local k=$1 label=$2
    paste "$work/render10-$k" "$work/draw10-$k" >"$work/pair"
    echo "| render / first draw, 10000000 LAZ at 1920x1080 ($label): wall ratio | $(awk '{print $1 / $4}' "$work/pair" | spread) | $rounds interleaved pairs |"
    echo "| render / first draw, 10000000 LAZ at 1920x1080 ($label): CPU ratio | $(awk '{print $2 / $5}' "$work/pair" | spread) | $rounds interleaved pairs |"
    echo "| render 10000000 LAZ at 1920x1080 ($label): wall s | $(awk '{print $1}' "$work/render10-$k" | spread) | draw: $(awk '{print $1}' "$work/draw10-$k" | spread | cut -d' ' -f1) s |"
}
time_rows 0 "this build"
[[ -n $base ]] || exit 0
time_rows 1 "base build"
paste "$work/render10-0" "$work/render10-1" >"$work/pair"
echo "| render 10000000 LAZ at 1920x1080, this build / base build: wall ratio | $(awk '{print $1 / $4}' "$work/pair" | spread) | $rounds interleaved pairs |"
echo "| render 10000000 LAZ at 1920x1080, this build / base build: CPU ratio | $(awk '{print $2 / $5}' "$work/pair" | spread) | $rounds interleaved pairs |"
