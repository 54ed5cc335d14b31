#!/usr/bin/env bash
# Builds the game for the browser into build/web/site: index.html, arena.js + arena.wasm (the
# program) and arena.data + arena-data.js (the content and fonts, preloaded by the page), each
# with its compressed copies (FILE.br, FILE.gz) that the server sends in its place.
# Installs Debian's emscripten when missing, unpacks the bullet and imgui source packages into
# build/web/sources once, builds incrementally with the `web` preset, and prints the time it
# took and the size of the download.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
arena_ensure_packages "${ARENA_WEB_PACKAGES[@]}"
arena_fetch_web_sources build/web/sources

# Emscripten keeps its prebuilt system libraries in a cache it may add to; someone who cannot
# write the system's copy builds with a copy of their own.
if [ ! -w /usr/share/emscripten/cache ]; then
  export EM_CACHE="$PWD/build/web/emcache"
  [ -d "$EM_CACHE" ] || cp -a /usr/share/emscripten/cache "$EM_CACHE"
fi
export NODE_PATH=/usr/share/nodejs

jobs=$(nproc 2>/dev/null || echo 2)
start=$(date +%s%N)
cmake --preset web >/dev/null
cmake --build --preset web -j "$jobs" >&2
ms=$((($(date +%s%N) - start) / 1000000))
printf 'web build: %d.%01d s\n' $((ms / 1000)) $((ms % 1000 / 100))

# The download a phone makes: each file in its smallest form (the server sends the compressed
# copies the build made).
python3 web/finish_site.py build/web/site web/index.html web/sw.js
