#!/usr/bin/env bash
# Builds the test configuration (debug, AddressSanitizer + UndefinedBehaviorSanitizer, warnings
# as errors) and runs every test through ctest.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/deps.sh
arena_ensure_packages "${ARENA_PACKAGES[@]}"

# The browser test (ctest label web) brings its own tools where it can install them; where it
# cannot, ctest skips it and its log says why.
if ! arena_ensure_packages "${ARENA_WEB_PACKAGES[@]}" "${ARENA_WEB_TEST_PACKAGES[@]}"; then
  echo "The browser test will be skipped: the packages above are missing." >&2
fi

jobs=$(nproc 2>/dev/null || echo 2)
cmake --preset test >/dev/null
cmake --build --preset test -j "$jobs"
status=0
ctest --preset test -j "$jobs" "$@" || status=$?
# ctest does not show a skipped test's output; the browser test's reason is worth a line.
grep -h '^SKIPPED: the browser test' build/test/Testing/Temporary/LastTest.log 2>/dev/null >&2 ||
  true
[ "$status" -eq 0 ] || exit "$status"

# The engine and the game must also build with the browser toolchain's compiler and library.
cmake --preset portable >/dev/null
cmake --build --preset portable -j "$jobs"
