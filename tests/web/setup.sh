#!/usr/bin/env bash
# Installs puppeteer-core, which the browser tests drive Chromium with,
# into FOLDER (in the build folder, not in the tree), unless that version
# is there already. Its own download of a browser is skipped: the tests
# use the system's Chromium.
#
#   setup.sh FOLDER
set -euo pipefail
folder=${1:?folder}
version=24.43.1
installed=$(node -p "require('$folder/node_modules/puppeteer-core/package.json').version" 2>/dev/null || true)
[ "$installed" = "$version" ] && exit 0
command -v npm >/dev/null || { echo "setup.sh: npm is missing (Debian package npm)" >&2; exit 1; }
mkdir -p "$folder"
[ -f "$folder/package.json" ] || echo '{"private": true}' > "$folder/package.json"
echo "setup.sh: installing puppeteer-core $version into $folder" >&2
PUPPETEER_SKIP_DOWNLOAD=1 timeout 300 npm install --prefix "$folder" --no-audit --no-fund --ignore-scripts \
  --loglevel=error "puppeteer-core@$version" >&2
