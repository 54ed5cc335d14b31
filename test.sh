#!/usr/bin/env bash
# Builds the test configuration (debug, AddressSanitizer + UndefinedBehaviorSanitizer, warnings
# as errors) and the browser version, and runs every test through ctest.
#   ./test.sh                 everything
#   ./test.sh -R Name | -L label ...
#                             only the tests ctest selects (arguments go to ctest); the browser
#                             version is then built only if the browser test is among them
set -euo pipefail
cd "$(dirname "$0")"
source scripts/deps.sh
arena_ensure_packages "${ARENA_PACKAGES[@]}"

# The browser test (ctest label web) brings its own tools where it can install them; where it
# cannot, ctest skips it and its log says why.
web_tools=yes
if ! arena_ensure_packages "${ARENA_WEB_PACKAGES[@]}" "${ARENA_WEB_TEST_PACKAGES[@]}"; then
  echo "The browser test will be skipped: the packages above are missing." >&2
  web_tools=no
fi

jobs=$(nproc 2>/dev/null || echo 2)
cmake --preset test >/dev/null
cmake --build --preset test -j "$jobs"

# The engine and the game must also build with the browser toolchain's compiler and library
# (clang 14 with libc++, warnings as errors). The browser version is that build, and its test
# plays what it built; only where it cannot be built does the portable preset check natively.
if [ $# -eq 0 ]; then
  if [ "$web_tools" = yes ] && arena_fetch_web_sources build/web/sources; then
    ./web/build.sh
  else
    cmake --preset portable >/dev/null
    cmake --build --preset portable -j "$jobs"
  fi
fi

status=0
ctest --preset test -j "$jobs" "$@" || status=$?
# ctest does not show a skipped test's output; the browser test's reason is worth a line.
grep -h '^SKIPPED: the browser test' build/test/Testing/Temporary/LastTest.log 2>/dev/null >&2 ||
  true
exit "$status"
