#!/usr/bin/env bash
# Runs the demonstration program on the virtual PC: in a window where
# there is a display, otherwise headless, writing its pictures to
# modex-out/ (or the folder given with --out). Options pass through to
# modex-demo (see build/modex-demo --help), e.g. --headless or --no-mouse.
set -euo pipefail
source "$(dirname "$0")/scripts/setup.sh"
modex_install "${MODEX_BUILD_PACKAGES[@]}"
modex_configure "$MODEX_ROOT/build" RelWithDebInfo
cmake --build "$MODEX_ROOT/build" --target modex-demo -j "$MODEX_JOBS" >/dev/null
args=("$@")
headless=0
[[ " ${args[*]} " == *" --headless "* ]] && headless=1
[[ " ${args[*]} " != *" --window "* ]] && [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && headless=1
if [ $headless -eq 1 ]; then
  [[ " ${args[*]} " == *" --headless "* ]] || args+=(--headless)
  [[ " ${args[*]} " == *" --out "* ]] || args+=(--out "$MODEX_ROOT/modex-out")
fi
exec "$MODEX_ROOT/build/modex-demo" "${args[@]}"
