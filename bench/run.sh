#!/bin/sh
# Builds the graphics, cursor, bitmap and GIF benchmarks (release build)
# and runs them, then times the virtual PC's scanout of one planar-mode
# frame against a memcpy of its bytes ("ratio scanout-vs-memcpy X").
#   bench/run.sh [BUILD_DIR] [benchmark options...]
# BUILD_DIR defaults to build-bench in the source tree; options go to
# graphics-bench, cursor-bench, bitmap-bench and gif-bench, e.g.
# --benchmark_filter=xbar or --benchmark_min_time=0.1.
# The exit status is 1 when an access count misses its bound.
set -eu
src=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$src/build-bench}
[ $# -gt 0 ] && shift
cmake -S "$src" -B "$build" -DCMAKE_BUILD_TYPE=Release -DMODEX_TESTS=ON >/dev/null
if grep -q '^benchmark_DIR:PATH=.*NOTFOUND' "$build/CMakeCache.txt"; then
    echo "run.sh: Google Benchmark not found (Debian package libbenchmark-dev)" >&2
    exit 2
fi
cmake --build "$build" -j "${MODEX_JOBS:-$(nproc)}" \
    --target graphics-bench cursor-bench bitmap-bench scanout-ratio gif-bench >/dev/null
status=0
"$build/bench/graphics-bench" "$@" || status=1
"$build/bench/cursor-bench" "$@" || status=1
"$build/bench/bitmap-bench" "$@" || status=1
"$build/bench/scanout-ratio" || status=1
"$build/bench/gif-bench" "$@" || status=1
exit $status
