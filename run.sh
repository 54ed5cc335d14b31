#!/usr/bin/env bash
# Builds the game in release and plays it: a window when there is a display, otherwise a
# headless demo run whose log is printed.
#   ./run.sh --web [--https] [--port N] [--bind ADDRESS]
# builds the browser version instead and serves it over HTTP (port 8080 and the loopback
# address 127.0.0.1 unless told otherwise; --bind 0.0.0.0 lets a phone on the same network in),
# or with --https over HTTPS (port 8443) with a certificate of this machine's own, made on first
# use in build/web/tls.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/deps.sh

if [ "${1:-}" = "--web" ]; then
  shift
  port=
  bind=127.0.0.1
  https=0
  while [ $# -gt 0 ]; do
    case "$1" in
      --https) https=1; shift ;;
      --port) port=${2:?--port needs a number}; shift 2 ;;
      --port=*) port=${1#--port=}; shift ;;
      --bind) bind=${2:?--bind needs an address}; shift 2 ;;
      --bind=*) bind=${1#--bind=}; shift ;;
      *) echo "run.sh --web: unknown option $1 (use --https, --port N, --bind ADDRESS)" >&2
         exit 2 ;;
    esac
  done
  ./web/build.sh
  if [ "$https" -eq 0 ]; then
    exec python3 web/serve.py build/web/site --bind "$bind" --port "${port:-8080}"
  fi
  ./web/certificate.sh build/web/tls
  exec python3 web/serve.py build/web/site --bind "$bind" --port "${port:-8443}" \
    --cert build/web/tls/server.crt --key build/web/tls/server.key \
    --ca-cert build/web/tls/arena-ca.crt
fi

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
