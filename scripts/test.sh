#!/usr/bin/env bash
# Installs what is missing, builds Sparvo and runs every test.
#   scripts/test.sh          optimised build (build/release)
#   scripts/test.sh asan     AddressSanitizer + UndefinedBehaviorSanitizer build (build/asan)
#   scripts/test.sh tsan     ThreadSanitizer build (build/tsan) of the host's and the plug-in's white-box
#                            suites, running the test suites whose code runs on several threads (see
#                            threaded_suites)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"

# Test suites (GoogleTest suite names) whose code runs on several threads: the host allocator, the job system's
# parallel loop itself, the point-file import, the vertex buckets, the point requests, the CPU effects,
# the export, a scan's hand-over beside a render of a copy of its document, and every suite whose
# name starts with Splat. A new suite of threaded code joins by its name here.
threaded_suites='Allocator|ParallelFor|ScanHandOver|ScanRayGrid|LasImport|LasChunkedDecode|LoadPointFiles|TextFile|VertexBuckets|PointRequest|ObjectPointRequest|Effects|Export|LasWriter|Splat[A-Za-z0-9]*'

variant=${1:-release}
targets=()
ctest_args=()
case $variant in
    release) flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo) ;;
    asan) flags=(-DCMAKE_BUILD_TYPE=Debug -DSPARVO_SANITIZE=ON) ;;
    tsan)
        flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DSPARVO_TSAN=ON -DSPARVO_BUILD_BENCH=OFF)
        targets=(--target host_tests plugin_tests)
        ctest_args=(-R "(^|/)(${threaded_suites})Test\\.")
        # A report fails the test that caused it; reports inside uninstrumented libraries are suppressed.
        export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$root/scripts/tsan.supp ${TSAN_OPTIONS:-}"
        ;;
    *) echo "usage: scripts/test.sh [release|asan|tsan]" >&2; exit 2 ;;
esac
build="$root/build/$variant"

cmake -S "$root" -B "$build" -G Ninja "${flags[@]}"
cmake --build "$build" --parallel "$(nproc)" "${targets[@]}"
cd "$build"
ctest --output-on-failure --parallel "$(nproc)" --timeout 600 "${ctest_args[@]}"
