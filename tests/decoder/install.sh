#!/usr/bin/env bash
# Installs the independent LAS/LAZ decoders (npm packages copc and laz-perf) into a folder of the build
# tree for the tests. When npm cannot reach its registry, the reason is left in unavailable.txt and
# the tests that need the decoders skip with it; any other failure fails this set-up.
set -uo pipefail
dir=${1:?usage: install.sh FOLDER}
mkdir -p "$dir"
rm -f "$dir/unavailable.txt"
if [[ -f $dir/node_modules/copc/package.json && -f $dir/node_modules/laz-perf/package.json ]]; then
    echo "independent decoders present in $dir"
    exit 0
fi
if ! command -v node >/dev/null 2>&1 || ! command -v npm >/dev/null 2>&1; then
    echo "node or npm is missing (scripts/setup.sh installs them)" >&2
    exit 1
fi
if ! timeout 60 npm ping >/dev/null 2>&1; then
    echo "npm cannot reach its registry: the checks with the independent LAS/LAZ decoders are skipped" \
        | tee "$dir/unavailable.txt"
    exit 0
fi
timeout 300 npm install --prefix "$dir" --no-audit --no-fund --no-save copc@0.0.8 laz-perf@0.0.7
