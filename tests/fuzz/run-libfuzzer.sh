#!/bin/sh
# Coverage-guided fuzzing of the console font parser with libFuzzer, for a
# bounded time. Builds with clang (Debian packages clang and
# libclang-rt-14-dev) in its own build directory and starts from the
# samples that font-seeds writes.
#   tests/fuzz/run-libfuzzer.sh [SECONDS] [BUILD_DIR] [libFuzzer options...]
# SECONDS defaults to 60, BUILD_DIR to build-fuzz in the source tree. New
# inputs that reach new code go to BUILD_DIR/font-corpus, findings to
# BUILD_DIR/font-finding-*; the exit status is libFuzzer's (0: none found).
set -eu
src=$(cd "$(dirname "$0")/../.." && pwd)
seconds=${1:-60}
build=${2:-$src/build-fuzz}
[ $# -gt 0 ] && shift
[ $# -gt 0 ] && shift
cmake -S "$src" -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
make -C "$build" -j"$(nproc)" font_fuzzer font-seeds >/dev/null
mkdir -p "$build/font-corpus" "$build/font-seeds"
"$build/tests/fuzz/font-seeds" "$build/font-seeds" >/dev/null
exec "$build/tests/fuzz/font_fuzzer" "$build/font-corpus" "$build/font-seeds" \
    -max_total_time="$seconds" -max_len=16384 -artifact_prefix="$build/font-finding-" -print_final_stats=1 "$@"
