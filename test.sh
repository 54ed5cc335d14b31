#!/usr/bin/env bash
# Builds the test configuration (debug, AddressSanitizer + UndefinedBehaviorSanitizer, warnings
# as errors) and runs every test through ctest.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/deps.sh
arena_ensure_packages "${ARENA_PACKAGES[@]}"

jobs=$(nproc 2>/dev/null || echo 2)
cmake --preset test >/dev/null
cmake --build --preset test -j "$jobs"
ctest --preset test -j "$jobs" "$@"

# The engine and the game must also build with the browser toolchain's compiler and library.
cmake --preset portable >/dev/null
cmake --build --preset portable -j "$jobs"
