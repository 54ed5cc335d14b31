#!/usr/bin/env bash
# The browser test: builds the page (web/build.sh, incremental in build/web), installs
# playwright-core into tests/web/node_modules when it is missing, and plays the page in Debian's
# chromium (browser-test.mjs). Exits 77, which ctest counts as skipped, with a line saying why
# when one of its tools cannot be had.
set -uo pipefail
cd "$(dirname "$0")/../.."
source scripts/deps.sh

skip() {
  echo "SKIPPED: the browser test needs $1"
  exit 77
}

arena_ensure_packages "${ARENA_WEB_PACKAGES[@]}" >&2 ||
  skip "Debian's emscripten and the web build's packages (${ARENA_WEB_PACKAGES[*]})"
arena_ensure_packages "${ARENA_WEB_TEST_PACKAGES[@]}" >&2 || skip "Debian's chromium"
command -v chromium >/dev/null || skip "Debian's chromium"
if ! command -v npm >/dev/null; then
  arena_ensure_packages npm >&2 && command -v npm >/dev/null || skip "npm (Debian's npm package)"
fi
# playwright-core as the lock file pins it (an install an older checkout left is replaced): a
# version that still runs on the Node.js 18 that Debian 12's emscripten brings (later ones
# refuse to start below Node.js 20).
playwright_version() {
  node -p "require('./tests/web/$1').$2" 2>/dev/null
}
wanted=$(playwright_version package-lock.json 'packages["node_modules/playwright-core"].version')
if [ "$(playwright_version node_modules/playwright-core/package.json version)" != "$wanted" ]; then
  (cd tests/web && npm ci --no-audit --no-fund --loglevel=error >&2) ||
    skip "playwright-core from npm (npm ci in tests/web failed)"
fi
echo "browser test: Node.js $(node --version), $(chromium --version 2>/dev/null | head -1)," \
  "playwright-core $wanted"
arena_fetch_web_sources build/web/sources >&2 ||
  skip "the bullet and imgui Debian source packages (apt-get source bullet imgui)"

./web/build.sh || exit 1
exec node tests/web/browser-test.mjs build/web/site
