#!/usr/bin/env bash
# What an open of a LAZ file costs per point at 1, 5 and 20 million points, as whole processes.
#   bench/per_point_cost.sh [BUILD_DIR] [ROUNDS]     defaults: build/release, 5 (at least 5)
# Each round runs, one after the other, the host application with nothing to do (`objects`: process
# start, library and module loading), and for each size `open FILE.laz` and the bare LASzip program
# decoding the same file on one thread (`bench_bare_las decode`: what the library itself costs per
# point of that file). Per round and size:
#   CPU ns/point   = (user + system seconds of the open - the empty host's median) * 1e9 / points,
#                    and its user and system parts apart (the system part is mostly the kernel
#                    clearing fresh pages, whose cost on a virtual machine varies with the host)
#   wall ns/point  = (wall seconds of the open - the empty host's median) * 1e9 / points
#   bytes/point    = (peak resident bytes of the open - the empty host's median) / points
#   bare CPU ns/point = user + system seconds of the bare decode * 1e9 / points
# and each size's figure over the 20 M figure of the same round, and the open's CPU over the bare
# decode's. Printed as table rows: the median of the rounds with the smallest and largest. The files
# are written once by bench_bare_las (one survey, 50,000 points a chunk, the same compressed bytes per
# point at every size) into $SPARVO_BENCH_DIR/sparvo-bench-files (default /tmp).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build/release}" && pwd)
rounds=${2:-5}
((rounds >= 5)) || rounds=5
host=$build/bin/sparvo-host
bare=$build/bin/bench_bare_las
measure=$build/bin/measure_process
files=${SPARVO_BENCH_DIR:-${TMPDIR:-/tmp}}/sparvo-bench-files
sizes=(1000000 5000000 20000000)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$files"
for points in "${sizes[@]}"; do
    [[ -s $files/survey-$points.laz ]] || "$bare" make "$files/survey-$points.laz" "$points" >/dev/null
done

# run NAME COMMAND...: one run, "wall cpu peak_kB user system" appended to $work/NAME
run() {
    local name=$1; shift
    "$measure" "$work/time" "$@" || { echo "failed: $*" >&2; exit 1; }
    awk '{printf "%s %.6f %s %s %s\n", $1, $2 + $3, $4, $2, $3}' "$work/time" >>"$work/$name"
}

# median min max of the numbers on standard input
spread() { sort -g | awk '{v[NR]=$1} END {m = NR % 2 ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2; printf "%.3f | %.3f | %.3f", m, v[1], v[NR]}'; }

# One warm-up round (file pages cached, libraries loaded), not counted.
run warm "$host" objects
for points in "${sizes[@]}"; do run warm "$host" open "$files/survey-$points.laz"; done
for ((r = 0; r < rounds; r++)); do
    run empty "$host" objects
    for points in "${sizes[@]}"; do
        run "$points" "$host" open "$files/survey-$points.laz"
        run "bare-$points" "$bare" decode "$files/survey-$points.laz"
    done
done

# The empty host's medians: its own run-to-run noise is as large as its cost, and taking off each
# round's figure would add that noise to the small sizes' figures.
empty=""
for column in 1 2 3 4 5; do empty+="$(awk -v c=$column '{print $c}' "$work/empty" | spread | cut -d' ' -f1) "; done

# per_point POINTS: "cpu_ns wall_ns bytes user_ns system_ns" per round, the empty host's medians taken
# off
per_point() {
    awk -v n="$1" -v empty="$empty" 'BEGIN {split(empty, e, " ")} {printf "%.3f %.3f %.3f %.3f %.3f\n",
        ($2 - e[2]) * 1e9 / n, ($1 - e[1]) * 1e9 / n, ($3 - e[3]) * 1024 / n, ($4 - e[4]) * 1e9 / n,
        ($5 - e[5]) * 1e9 / n}' "$work/$1"
}
largest=${sizes[-1]}
per_point "$largest" >"$work/per-$largest"
for points in "${sizes[@]}"; do
    [[ $points == "$largest" ]] || per_point "$points" >"$work/per-$points"
    per="$work/per-$points"
    echo "| open $points LAZ: CPU ns/point | $(awk '{print $1}' "$per" | spread) | $rounds rounds, empty host's median taken off |"
    echo "| open $points LAZ: user ns/point | $(awk '{print $4}' "$per" | spread) | $rounds rounds, empty host's median taken off |"
    echo "| open $points LAZ: system ns/point | $(awk '{print $5}' "$per" | spread) | $rounds rounds, empty host's median taken off |"
    echo "| open $points LAZ: wall ns/point | $(awk '{print $2}' "$per" | spread) | $rounds rounds, empty host's median taken off |"
    echo "| open $points LAZ: peak bytes/point | $(awk '{print $3}' "$per" | spread) | $rounds rounds, empty host's median taken off |"
    echo "| bare decode $points: CPU ns/point | $(awk -v n="$points" '{print $2 * 1e9 / n}' "$work/bare-$points" | spread) | $rounds rounds, one thread |"
    paste -d' ' "$per" "$work/bare-$points" >"$work/pair"
    echo "| open $points / bare decode: CPU per point | $(awk -v n="$points" '{print $1 / ($7 * 1e9 / n)}' "$work/pair" | spread) | per round |"
    [[ $points == "$largest" ]] && continue
    paste -d' ' "$per" "$work/per-$largest" >"$work/pair"
    echo "| open $points / $largest: CPU per point | $(awk '{print $1 / $6}' "$work/pair" | spread) | per round |"
    echo "| open $points / $largest: user per point | $(awk '{print $4 / $9}' "$work/pair" | spread) | per round |"
    echo "| open $points / $largest: peak bytes per point | $(awk '{print $3 / $8}' "$work/pair" | spread) | per round |"
done
echo "| empty host: CPU s | $(awk '{print $2}' "$work/empty" | spread) | $host objects |"
echo "| empty host: wall s | $(awk '{print $1}' "$work/empty" | spread) | |"
echo "| empty host: peak MB | $(awk '{print $3 / 1024}' "$work/empty" | spread) | |"
