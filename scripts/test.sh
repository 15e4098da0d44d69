#!/usr/bin/env bash
# Installs what is missing, builds Sparvo and runs every test.
#   scripts/test.sh          optimised build (build/release)
#   scripts/test.sh asan     AddressSanitizer + UndefinedBehaviorSanitizer build (build/asan)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"

variant=${1:-release}
case $variant in
    release) flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo) ;;
    asan) flags=(-DCMAKE_BUILD_TYPE=Debug -DSPARVO_SANITIZE=ON) ;;
    *) echo "usage: scripts/test.sh [release|asan]" >&2; exit 2 ;;
esac
build="$root/build/$variant"

cmake -S "$root" -B "$build" -G Ninja "${flags[@]}"
cmake --build "$build" --parallel "$(nproc)"
cd "$build"
ctest --output-on-failure --parallel "$(nproc)" --timeout 600
