#!/usr/bin/env bash
# Runs BENCH.COM in DOSBox with fixed cycles and prints its figures: the
# BIOS ticks of N full-page xbar fills beside N bare rep stosb runs of the
# same 19,200 bytes, of glyphs and of lines, and their ratios.
#
#   tools/dosbox/bench.sh build/dos/modex/BENCH.COM [CYCLES]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
bench=${1:?usage: bench.sh BENCH.COM [CYCLES]}
cycles=${2:-20000}
work=$(mktemp -d /tmp/dosbox-bench.XXXXXX)
trap 'rm -rf "$work"' EXIT
"$here/run.sh" --quiet --timeout 300 --cycles "$cycles" --dir "$work" --stdout BENCH.TXT "$bench"
echo "# DOSBox 0.74, core normal, cputype 386, cycles fixed $cycles"
# BENCH.COM counts a tick as Bochs's 549,254 instructions: its instructions
# an access mean nothing on this PC
tr -d '\r' < "$work/BENCH.TXT" | sed 's/ bochs-instructions\/access [0-9.]*$//'
