#!/usr/bin/env bash
# Runs the demonstration program on the virtual PC. Pictures go to
# modex-out/ (or the folder given with --out); other options pass through
# to modex-demo (see build/modex-demo --help).
set -euo pipefail
source "$(dirname "$0")/scripts/setup.sh"
modex_install "${MODEX_BUILD_PACKAGES[@]}"
modex_configure "$MODEX_ROOT/build" RelWithDebInfo
cmake --build "$MODEX_ROOT/build" --target modex-demo -j "$MODEX_JOBS" >/dev/null
args=("$@")
[[ " ${args[*]} " == *" --out "* ]] || args+=(--out "$MODEX_ROOT/modex-out")
exec "$MODEX_ROOT/build/modex-demo" --headless "${args[@]}"
