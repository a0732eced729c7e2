#!/usr/bin/env bash
# The README's walkthrough of a game of one's own, as it is written there:
# its files (the blocks after "<!-- walkthrough: NAME -->") made in a
# folder catch, the SDK installed by its "sdk" lines (with build naming
# this tree's build) into $HOME/modex-sdk, HOME a folder of the test's,
# and each line of its "commands" run in catch, in order, but for those
# that need a display (marked "on your display") and, without emscripten,
# the page's. Then what the README says of them: the two headless runs'
# scores and pictures, the high-score file, DOSBox's sound and output,
# QEMU's output, the page's files.
#
#   walkthrough_test.sh MODEX-SOURCE MODEX-BUILD WORK
set -euo pipefail
src=${1:?modex source}; build=${2:?modex build}; work=${3:?work folder}
fail() { echo "FAIL: $*"; exit 1; }
rm -rf "$work"; mkdir -p "$work/home" "$work/tree" "$work/catch"
ln -s "$build" "$work/tree/build"

# block NAME: the lines of the README's block after "<!-- walkthrough: NAME -->"
block() {
  awk -v name="$1" '
    $0 == "<!-- walkthrough: " name " -->" { armed = 1; next }
    armed && /^```/ { if (inside) exit; inside = 1; next }
    inside { print }' "$src/README.md"
}
for f in CMakeLists.txt catch.cpp play.keys; do
  block "$f" >"$work/catch/$f"
  [ -s "$work/catch/$f" ] || fail "README.md has no walkthrough block $f"
done

export HOME=$work/home
# the commands' builds in parallel, as the other tests build
export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-${MODEX_JOBS:-2}}
run_block() {  # NAME DIR: each line of the block run in DIR; its output in $work/NAME-N.out
  local name=$1 dir=$2 n=0 line
  while IFS= read -r line; do
    [ -n "$line" ] || continue
    n=$((n + 1))
    case $line in
      *"on your display"*) echo "  (not run here: $line)"; continue ;;
      emcmake*|"cmake --build build-web"*)
        if ! command -v emcmake >/dev/null; then echo "  (no emscripten: $line)"; continue; fi ;;
      modex-dosbox*) if ! command -v dosbox >/dev/null; then echo "  (no DOSBox: $line)"; continue; fi ;;
      modex-qemu*)
        if ! command -v qemu-system-i386 >/dev/null; then echo "  (no QEMU: $line)"; continue; fi ;;
    esac
    echo "  \$ $line"
    (cd "$dir" && bash -euo pipefail -c "$line") >"$work/$name-$n.out" 2>&1 ||
      { tail -30 "$work/$name-$n.out"; fail "'$line' failed"; }
  done < <(block "$name")
  [ $n -gt 0 ] || fail "README.md has no walkthrough block $name"
}
sdk=$(block sdk)
# the PATH line is taken as it is written, in this shell
run_block sdk "$work/tree"
path_line=$(grep '^export PATH=' <<<"$sdk") || fail "the sdk block sets no PATH"
eval "$path_line"
command -v modex-dosbox >/dev/null || fail "modex-dosbox is not on the PATH after the sdk block"
run_block commands "$work/catch"

out() { tr -d '\r' <"$work/commands-$1.out" | grep '^score' || true; }
first=$(out 3) second=$(out 4)
[[ $first =~ ^score\ ([0-9]{4}),\ best\ before\ 0000$ ]] || fail "the first headless run said '$first'"
score=${BASH_REMATCH[1]}
[ "$second" = "score $score, best before $score" ] || fail "the second run said '$second' after '$first'"
for f in catch.gif catch.wav first.png third.png final.png HISCORE.DAT; do
  [ -s "$work/catch/shots/$f" ] || fail "no shots/$f"
done
if command -v dosbox >/dev/null; then
  [ -s "$work/catch/catch.wav" ] || fail "DOSBox's run left no catch.wav"
  [ "$(out 7)" = "score 0000, best before 0000" ] || fail "DOSBox printed '$(out 7)'"
fi
if command -v qemu-system-i386 >/dev/null; then
  [ "$(out 8)" = "score 0000, best before 0000" ] || fail "QEMU printed '$(out 8)'"
fi
if command -v emcmake >/dev/null; then
  for f in catch.html catch.js catch.wasm; do [ -s "$work/catch/build-web/$f" ] || fail "no build-web/$f"; done
fi
echo "PASS: the walkthrough's commands as the README writes them (score $score headless, kept in HISCORE.DAT)"
