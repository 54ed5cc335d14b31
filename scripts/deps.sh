# Installs the Debian packages the build needs when some are missing. Sourced by run.sh and
# test.sh.

ARENA_PACKAGES=(
  build-essential cmake ninja-build pkg-config
  libbullet-dev libsdl2-dev libepoxy-dev libimgui-dev nlohmann-json3-dev libglm-dev libstb-dev
  libsqlite3-dev fonts-dejavu-core
  libgtest-dev libgmock-dev libbenchmark-dev
  clang-14 libc++-14-dev libc++abi-14-dev libclang-rt-14-dev
  xvfb xauth libgl1-mesa-dri
)

arena_missing_packages() {
  local missing=()
  for p in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$p")
    fi
  done
  echo "${missing[@]}"
}

arena_ensure_packages() {
  local missing
  missing=$(arena_missing_packages "$@")
  [ -z "$missing" ] && return 0
  if [ "$(id -u)" -eq 0 ]; then
    echo "Installing: $missing" >&2
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    # shellcheck disable=SC2086
    apt-get install -y -qq --no-install-recommends $missing >&2
  else
    echo "These Debian packages are missing: $missing" >&2
    echo "Install them with:  sudo apt-get install -y $missing" >&2
    return 1
  fi
}
