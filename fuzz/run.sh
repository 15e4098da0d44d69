#!/usr/bin/env bash
# Builds the fuzz targets (clang, libFuzzer, AddressSanitizer + UndefinedBehaviorSanitizer) in
# build/fuzz, writes the seeds and fuzzes the scene-file loader. Extra arguments go to libFuzzer, e.g.
#   bash fuzz/run.sh -max_total_time=600 -fork=2
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
command -v clang++ >/dev/null 2>&1 || { echo "fuzz/run.sh: needs clang (apt-get install clang)" >&2; exit 1; }
build="$root/build/fuzz"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
    -DCMAKE_CXX_COMPILER=clang++ -DSPARVO_FUZZ=ON -DSPARVO_BUILD_TESTS=OFF -DSPARVO_BUILD_BENCH=OFF
cmake --build "$build" --parallel 4 --target scene_file_fuzzer sparvo-host craft-scene \
    store_seed_writer
bash "$root/fuzz/make_corpus.sh" "$build" "$build/seeds"
mkdir -p "$build/corpus" "$build/findings"
# Inputs up to 2 MB: deep and wide structures need size to show.
exec "$build/bin/scene_file_fuzzer" -dict="$root/fuzz/scene_file.dict" -max_len=2000000 \
    -malloc_limit_mb=2048 -rss_limit_mb=4096 -timeout=30 -artifact_prefix="$build/findings/" \
    -print_final_stats=1 "$@" "$build/corpus" "$build/seeds"
