#!/usr/bin/env bash
# Writes the scene-file fuzzer's seeds: scene files saved by the host application (both modules,
# defaults and changed parameters of every kind), scene files whose point store holds layers of every
# kind (store_seed_writer) and small crafted files (deep, wide, many entries).
#   fuzz/make_corpus.sh BUILD_DIR CORPUS_DIR
set -euo pipefail
build=$(realpath "$1")
corpus=$2
mkdir -p "$corpus"
host="$build/bin/sparvo-host"
craft="$build/bin/craft-scene"
seed_writer="$build/bin/store_seed_writer"

save() {
    local name=$1
    shift
    "$host" "$@" save "$corpus/$name.scn" > /dev/null
}
save defaults new
save release20 --module sparvo2 new set 1007=6
save floats new set 1006=2.5 set 1000=0.25 set 1207=1.8 set 1805=3
save ints new set 1023=10 set 1007=2 set 1100=4 set 1201=3 set 1804=1
save bools new set 1185=true set 1202=true set 1262=true
save texts new set 1601=EPSG:25832 set 1603=north
save vectors new set 1803=1,2,3 set 1501=-5,0.5,7
save two_documents new set 1006=4 new set 1006=6

# Stores with records, sets and layers of every kind, so that the store's reader is reached deep.
"$seed_writer" "$corpus" > /dev/null

"$craft" deep 3000 "$corpus/deep.scn"
"$craft" wide 3000 "$corpus/wide.scn"
"$craft" entries 3000 "$corpus/entries.scn"
ls "$corpus" | wc -l | xargs echo "seeds in $corpus:"
