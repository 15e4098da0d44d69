#!/usr/bin/env bash
# Runs the point-file reader fuzz targets, seeded with the external corpus's files (copied into a
# temporary folder outside the repository) and with their dictionaries; the LAS target also with small
# files of every kind the reader takes, LAS 1.4 files compressed in layers among them (las_seed_writer).
#   fuzz/import_readers_fuzz.sh las|text SECONDS [WORK_DIR]
# The build: cmake -S . -B build/fuzz -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
#              -DSPARVO_FUZZ=ON && cmake --build build/fuzz --target las_reader_fuzz text_line_fuzz las_seed_writer
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
corpus_root=$(cd "$root/../shared/testdata/external" && pwd)
kind=${1:?las or text}
seconds=${2:-600}
work=${3:-$(mktemp -d /tmp/sparvo-fuzz-$kind-XXXXXX)}
mkdir -p "$work/corpus" "$work/artifacts"
case $kind in
    las) target=las_reader_fuzz; dict=las_reader.dict
         find "$corpus_root" -type f \( -name '*.las' -o -name '*.laz' \) -exec cp {} "$work/corpus/" \;
         "$root/build/fuzz/bin/las_seed_writer" "$work/corpus" ;;
    text) target=text_line_fuzz; dict=text_line.dict
          find "$corpus_root" -type f \( -name '*.xyz' -o -name '*.pts' -o -name '*.txt' \) -exec cp {} "$work/corpus/" \; ;;
    *) echo "usage: $0 las|text SECONDS [WORK_DIR]" >&2; exit 2 ;;
esac
echo "work folder: $work"
cd "$work"
export LSAN_OPTIONS=suppressions=$root/fuzz/import_readers.lsan.supp
# Findings are collected and the run goes on (one worker process), so that a fault of the LAS library's
# own decoder does not end the run; each finding is in the artifacts folder.
exec "$root/build/fuzz/bin/$target" -max_total_time="$seconds" -max_len=1200000 -malloc_limit_mb=1024 \
    -rss_limit_mb=3072 -timeout=30 -print_final_stats=1 -dict="$root/fuzz/$dict" -fork=1 -ignore_crashes=1 \
    -artifact_prefix="$work/artifacts/" "$work/corpus"
