#!/usr/bin/env bash
# Installs what is missing, builds the host application and the plug-in modules, and runs the host
# application (its demo when no arguments are given; otherwise the arguments, see --help).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh" >&2
build="$root/build/release"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >&2
cmake --build "$build" --parallel "$(nproc)" --target sparvo-host >&2
exec "$build/bin/sparvo-host" "$@"
