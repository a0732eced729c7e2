#!/bin/sh
# Coverage-guided fuzzing of a parser with libFuzzer, for a bounded time:
# the console font parser (font, the default) or the mouse script parser
# (script). Builds with clang (Debian packages clang and libclang-rt-14-dev)
# in its own build directory and starts from the samples: font-seeds
# writes the fonts; the script is demo/default.mouse.
#   tests/fuzz/run-libfuzzer.sh [font|script] [SECONDS] [BUILD_DIR] [libFuzzer options...]
# SECONDS defaults to 60, BUILD_DIR to build-fuzz in the source tree. New
# inputs that reach new code go to BUILD_DIR/NAME-corpus, findings to
# BUILD_DIR/NAME-finding-*; the exit status is libFuzzer's (0: none found).
set -eu
src=$(cd "$(dirname "$0")/../.." && pwd)
name=font
case ${1:-} in font|script) name=$1; shift ;; esac
seconds=${1:-60}
build=${2:-$src/build-fuzz}
[ $# -gt 0 ] && shift
[ $# -gt 0 ] && shift
cmake -S "$src" -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
mkdir -p "$build/$name-corpus" "$build/$name-seeds"
if [ "$name" = font ]; then
  make -C "$build" -j"$(nproc)" font_fuzzer font-seeds >/dev/null
  "$build/tests/fuzz/font-seeds" "$build/font-seeds" >/dev/null
  max_len=16384
else
  make -C "$build" -j"$(nproc)" script_fuzzer >/dev/null
  cp "$src/demo/default.mouse" "$build/script-seeds/"
  max_len=4096
fi
exec "$build/tests/fuzz/${name}_fuzzer" "$build/$name-corpus" "$build/$name-seeds" \
    -max_total_time="$seconds" -max_len="$max_len" -artifact_prefix="$build/$name-finding-" -print_final_stats=1 "$@"
