#!/usr/bin/env bash
# Runs every benchmark program and the whole-process pairs, and writes their figures as one table.
#   bench/run_all.sh [BUILD_DIR] [TABLE]     defaults: build/release, bench-figures.md in BUILD_DIR
# Every pair runs at least five times interleaved (A B A B ...); the table gives the median ratio with
# its smallest and largest. The whole-process pairs compare the host application with the bare LASzip
# program bench_bare_las on the same files: CPU time (user + system), wall time and peak resident
# memory, from the kernel's accounting of the child (the program measure_process);
# bench/per_point_cost.sh adds the cost per point at 1, 5 and 20 million points.
# SPARVO_BENCH_ROUNDS sets more rounds; SPARVO_BENCH_ONLY=process or =programs runs one half.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build/release}" && pwd)
table=${2:-$build/bench-figures.md}
bin=$build/bin
measure=$bin/measure_process
rounds=${SPARVO_BENCH_ROUNDS:-5}
((rounds >= 5)) || rounds=5
only=${SPARVO_BENCH_ONLY:-all}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
files=${SPARVO_BENCH_DIR:-${TMPDIR:-/tmp}}/sparvo-bench-files
mkdir -p "$files"

# median min max of the numbers on standard input
spread() { sort -g | awk '{v[NR]=$1} END {m = NR % 2 ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2; printf "%.3f | %.3f | %.3f", m, v[1], v[NR]}'; }

# measure OUT COMMAND...: one run, "wall cpu peak_kB" appended to OUT
measure() {
    local out=$1; shift
    "$measure" "$work/time" "$@" || { echo "failed: $*" >&2; return 1; }
    awk '{printf "%s %.6f %s\n", $1, $2 + $3, $4}' "$work/time" >>"$out"
}

rows=()
row() { rows+=("| $1 | $2 | $3 |"); }

# process_pair NAME 'COMMAND A' 'COMMAND B': rounds of A then B; rows of the ratios A/B of CPU, wall
# and peak memory, and A's own medians.
process_pair() {
    local name=$1 a=$2 b=$3
    : >"$work/a"; : >"$work/b"
    # shellcheck disable=SC2086
    { measure "$work/warm" $a && measure "$work/warm" $b; } || return 0
    for ((r = 0; r < rounds; r++)); do
        # shellcheck disable=SC2086
        measure "$work/a" $a && measure "$work/b" $b || return 0
    done
    paste "$work/a" "$work/b" >"$work/ab"
    row "$name: CPU ratio" "$(awk '{print $2 / $5}' "$work/ab" | spread)" "$rounds interleaved pairs"
    row "$name: wall ratio" "$(awk '{print $1 / $4}' "$work/ab" | spread)" "$rounds interleaved pairs"
    row "$name: peak memory ratio" "$(awk '{print $3 / $6}' "$work/ab" | spread)" "$rounds interleaved pairs"
    row "$name: A CPU s" "$(awk '{print $2}' "$work/a" | spread)" "$a"
    row "$name: A wall s" "$(awk '{print $1}' "$work/a" | spread)" ""
    row "$name: A peak MB" "$(awk '{print $3 / 1024}' "$work/a" | spread)" ""
}

if [[ $only != programs ]]; then
    host="$bin/sparvo-host"
    bare="$bin/bench_bare_las"
    for points in 1000000 5000000 20000000; do
        [[ -s $files/survey-$points.laz ]] || "$bare" make "$files/survey-$points.laz" "$points"
    done
    out=$work/out.laz
    for points in 1000000 5000000 20000000; do
        laz=$files/survey-$points.laz
        process_pair "open ${points} LAZ vs bare decode" "$host open $laz" "$bare decode $laz"
    done
    laz=$files/survey-5000000.laz
    # The bare program writes what the export writes: the cloud placed as the import places it, in the
    # scales and offsets the export chose (six doubles from byte 131 of its header).
    "$host" open "$laz" export "$out" >/dev/null
    quantization=$(od -A n -t f8 -j 131 -N 48 "$out" | xargs)
    process_pair "open+export 5000000 LAZ to LAZ vs bare read-and-write" "$host open $laz export $out" \
        "$bare copy $laz $out $quantization"
    process_pair "open+export 5000000 LAZ to LAZ vs open alone" "$host open $laz export $out" "$host open $laz"
    # The scanner's preview in the drawn view against the same draw without the scanner: resolution 1038
    # at 1, 10, 20 and 36, with jitter 1041 = 0.5 or without, at the default density and at 1037 = 0.
    for resolution in 1 10 20 36; do
        for settings in "" "set 1041=0.5" "set 1037=0" "set 1037=0 set 1041=0.5"; do
            process_pair "draw of 1000000 points with preview 1038=$resolution ${settings:-(default)} vs plain draw" \
                "$host open $files/survey-1000000.laz set 1024=1061 set 1038=$resolution $settings draw $work/view.png" \
                "$host open $files/survey-1000000.laz draw $work/view.png"
        done
    done
    # Generated geometry on 5 million points: the draws of output modes 4, 5 and 6 and the editor renders
    # of modes 3 (hair) and 7 (instances) against the draw and the render of mode 0.
    for mode in 4 5 6; do
        process_pair "draw of output mode $mode, 5000000 points, vs mode 0" "$host open $laz set 1007=$mode draw $work/view.png" \
            "$host open $laz draw $work/view.png"
    done
    for mode in 3 7; do
        process_pair "editor render of output mode $mode, 5000000 points, vs mode 0" \
            "$host --editor open $laz set 1007=$mode render $work/render.png" "$host --editor open $laz render $work/render.png"
    done
    # The cost per point at 1, 5 and 20 million points, the empty host taken off.
    while IFS= read -r line; do rows+=("$line"); done < <("$root/bench/per_point_cost.sh" "$build" "$rounds")
fi

if [[ $only != process ]]; then
    for program in "$bin"/bench_*; do
        name=$(basename "$program")
        [[ $name == bench_bare_las ]] && continue
        SPARVO_BENCH_ROUNDS=$rounds "$program" --benchmark_format=console >"$work/$name.log" 2>&1 ||
            { row "$name" "failed" "see its output"; continue; }
        while read -r kind first _ second median mmin mmax counted _; do
            if [[ $kind == ratio ]]; then
                row "$name: $first / $second" "$(printf '%.3f | %.3f | %.3f' "$median" "$mmin" "$mmax")" \
                    "${counted#(} interleaved pairs"
            fi
        done < <(grep '^ratio ' "$work/$name.log" | sed 's/ median / /; s/ min / /; s/ max / /')
        while read -r _ bench counter _ median _ mmin _ mmax rest; do
            row "$name: $bench $counter" "$(printf '%s | %s | %s' "$median" "$mmin" "$mmax")" "${rest//[()]/}"
        done < <(grep '^figure ' "$work/$name.log" | grep -v 'per_second\|points/s\|items_per\|bytes_per_second')
    done
fi

{
    echo "# Benchmark figures ($(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) cores)"
    echo
    echo "| figure | median | min | max | runs / command |"
    echo "|---|---|---|---|---|"
    printf '%s\n' "${rows[@]}"
} >"$table"
cat "$table"
