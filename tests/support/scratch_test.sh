#!/usr/bin/env bash
# A suite's scratch folders (tests/support/files.h) are gone when it ends
# with every test passed, and kept, named on standard error, when one
# failed.
#
#   scratch_test.sh WORK SUITE FILTER-THAT-PASSES FILTER-THAT-FAILS
set -euo pipefail
work=${1:?work}; suite=${2:?suite}; passes=${3:?filter}; fails=${4:?filter}
fail() { echo "FAIL: $*" >&2; exit 1; }
rm -rf "$work"
mkdir -p "$work/tmp"
TMPDIR="$work/tmp" "$suite" --gtest_filter="$passes" >"$work/out" 2>&1 || fail "$passes failed: $(cat "$work/out")"
[ -z "$(ls -A "$work/tmp")" ] || fail "left behind after $passes: $(ls "$work/tmp")"
status=0
TMPDIR="$work/tmp" "$suite" --gtest_also_run_disabled_tests --gtest_filter="$fails" >"$work/out" 2>&1 || status=$?
[ $status -ne 0 ] || fail "$fails passed"
kept=$(ls "$work/tmp")
[ -n "$kept" ] || fail "nothing kept after $fails failed"
grep -q "its files are kept in $work/tmp/$kept" "$work/out" || fail "the kept folder is not named: $(cat "$work/out")"
echo "removed after $passes; kept and named after $fails failed: $kept"
