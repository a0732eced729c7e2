#!/usr/bin/env bash
# The demo's page measured in headless Chromium (bench/web_measure.mjs):
# its size raw and gzipped, the time from navigation to the first frame,
# and a scripted run's time against the native headless runner's on the
# same script, in one run. Builds the page and the native runner first.
#   bench/web-run.sh [--screenshot FILE]
set -euo pipefail
source "$(dirname "$0")/../scripts/setup.sh"
modex_install "${MODEX_BUILD_PACKAGES[@]}"
modex_install_web
modex_configure "$MODEX_ROOT/build" RelWithDebInfo
cmake --build "$MODEX_ROOT/build" --target modex-demo -j "$MODEX_JOBS" >&2
modex_configure_web "$MODEX_ROOT/build-web"
cmake --build "$MODEX_ROOT/build-web" --target modex-demo -j "$MODEX_JOBS" >&2
"$MODEX_ROOT/tests/web/setup.sh" "$MODEX_ROOT/build-web/node-tools"
MODEX_NODE_TOOLS=$MODEX_ROOT/build-web/node-tools \
  node "$MODEX_ROOT/bench/web_measure.mjs" "$MODEX_ROOT/build-web" "$MODEX_ROOT/build/modex-demo" "$@"
