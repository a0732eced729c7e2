#!/usr/bin/env bash
# Runs the demonstration program on the virtual PC: in a window where
# there is a display, otherwise headless, writing its pictures to
# modex-out/ (or the folder given with --out). Options pass through to
# modex-demo as it takes them (build/modex-demo --help), e.g. --headless,
# --no-mouse, --out DIR or --out=DIR; one that only a headless run takes
# (--mouse, --out, --timeout) means --headless. The build's progress goes
# to standard error, so that standard output is the program's alone.
set -euo pipefail
source "$(dirname "$0")/scripts/setup.sh"
modex_install "${MODEX_BUILD_PACKAGES[@]}"
if [ ! -f "$MODEX_ROOT/build/CMakeCache.txt" ]; then
  echo "demo.sh: configuring $MODEX_ROOT/build" >&2
  modex_configure "$MODEX_ROOT/build" RelWithDebInfo
fi
echo "demo.sh: building modex-demo in $MODEX_ROOT/build" >&2
cmake --build "$MODEX_ROOT/build" --target modex-demo -j "$MODEX_JOBS" >&2

mode= out=0
for arg in "$@"; do
  case $arg in
  --window | --headless) mode=$arg ;;
  --out | --out=*) out=1; mode=${mode:---headless} ;;
  --mouse | --mouse=* | --timeout | --timeout=*) mode=${mode:---headless} ;;
  --) break ;;
  esac
done
if [ -z "$mode" ] && [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  mode=--headless
fi
args=()
[ "$mode" = --headless ] && args+=(--headless)
[ "$mode" = --headless ] && [ $out -eq 0 ] && args+=(--out "$MODEX_ROOT/modex-out")
exec "$MODEX_ROOT/build/modex-demo" "${args[@]}" "$@"
