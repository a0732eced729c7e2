#!/usr/bin/env bash
# The C++ files of formatted.txt as clang-format 14 formats them with the
# tree's .clang-format, apart from the one space before the comment after
# a namespace's closing brace (.clang-format says why). A file that
# differs is named with the difference; one listed but gone is an error.
#
#   tests/style/format_test.sh MODEX-SOURCE
set -euo pipefail
src=${1:?modex source}
here=$(cd "$(dirname "$0")" && pwd)
format=$(command -v clang-format-14 || command -v clang-format || true)
[ -n "$format" ] || { echo "FAIL: clang-format is not installed (Debian package clang-format-14; scripts/setup.sh)"; exit 1; }
"$format" --version | grep -q 'version 14\.' ||
  { echo "FAIL: $format is not clang-format 14: $("$format" --version)"; exit 1; }
failed=0 n=0
while read -r file; do
  [ -n "$file" ] || continue
  n=$((n + 1))
  if [ ! -f "$src/$file" ]; then
    echo "FAIL: $file is gone: take it out of tests/style/formatted.txt"; failed=1; continue
  fi
  if ! (cd "$src" && "$format" --style=file "$file") | sed 's|^}  // namespace|} // namespace|' |
       diff -u --label "$file" --label "$file (clang-format)" "$src/$file" - >"${TMPDIR:-/tmp}/format.$$"; then
    echo "FAIL: $file is not as clang-format formats it (clang-format-14 -i $file, or take it out of"
    echo "      tests/style/formatted.txt when its layout is meant to differ):"
    head -40 "${TMPDIR:-/tmp}/format.$$"; failed=1
  fi
done <"$here/formatted.txt"
rm -f "${TMPDIR:-/tmp}/format.$$"
[ $failed -eq 0 ] || exit 1
echo "PASS: $n files as clang-format 14 formats them"
