#!/usr/bin/env bash
# Every shell script of the tree (*.sh, and the files whose first line
# names a shell) clean under shellcheck at its warning level, with the
# scripts each one sources followed (-x).
#
#   tests/style/shellcheck_test.sh MODEX-SOURCE
set -euo pipefail
src=${1:?modex source}
command -v shellcheck >/dev/null ||
  { echo "FAIL: shellcheck is not installed (Debian package shellcheck; scripts/setup.sh)"; exit 1; }
cd "$src"
if [ -d .git ] || [ -f .git ]; then
  mapfile -t files < <(git ls-files)
else
  mapfile -t files < <(find . -path './build*' -prune -o -type f -print | sed 's|^\./||')
fi
scripts=()
for f in "${files[@]}"; do
  [ -f "$f" ] || continue
  case ${f##*/} in
    *.sh) scripts+=("$f") ;;
    *.*) ;;
    *) head -c 64 "$f" | head -1 | grep -Eq '^#!.*(/|env )(ba)?sh( |$)' && scripts+=("$f") ;;
  esac
done
shellcheck -x -S warning "${scripts[@]}"
echo "PASS: ${#scripts[@]} shell scripts clean under shellcheck"
