#!/usr/bin/env bash
# Builds the game in release and plays it: a window when there is a display, otherwise a
# headless demo run whose log is printed.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/deps.sh
arena_ensure_packages "${ARENA_PACKAGES[@]}"

jobs=$(nproc 2>/dev/null || echo 2)
cmake --preset release >/dev/null
cmake --build --preset release -j "$jobs" --target arena-sim >&2

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] &&
  grep -q '^ARENA_BUILD_WINDOW:BOOL=ON$' build/release/CMakeCache.txt; then
  cmake --build --preset release -j "$jobs" --target arena >&2
  exec ./build/release/app/arena "$@"
fi
# No display: the built-in player plays one whole match; the log and the report follow.
exec ./build/release/app/arena-sim --autoplay --matches 1 --report - "$@"
