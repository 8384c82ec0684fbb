#!/usr/bin/env bash
# The playground's browser test: web/test/run.sh [BUILD_DIR]. Installs
# Debian's chromium when it is missing and we may, and playwright-core from
# npm (it downloads no browser); exits 77 (skipped) where there is no
# Chromium to drive.
set -euo pipefail
cd "$(dirname "$0")"
build="$(cd ../.. && realpath "${1:-build-web}")"
if ! ../install-tools.sh chromium; then
  echo "SKIPPED: the browser test needs Chromium, which could not be installed"
  exit 77
fi
if [ ! -d node_modules/playwright-core ] && ! npm ci --ignore-scripts --no-audit --no-fund >/dev/null; then
  echo "SKIPPED: the browser test needs playwright-core, which npm could not install"
  exit 77
fi
node browser.mjs "$build/site" "$build"
