# Installs the Debian packages the build needs when some are missing. Sourced by run.sh and
# test.sh.

ARENA_PACKAGES=(
  build-essential cmake ninja-build pkg-config
  libbullet-dev libsdl2-dev libepoxy-dev libimgui-dev nlohmann-json3-dev libglm-dev libstb-dev
  libsqlite3-dev fonts-dejavu-core python3
  libgtest-dev libgmock-dev libbenchmark-dev
  clang-14 libc++-14-dev libc++abi-14-dev libclang-rt-14-dev
  xvfb xauth libgl1-mesa-dri
)

# The browser build (web/build.sh) and what its browser test adds (tests/web). npm comes with
# Node.js where a Node.js of its own is installed; elsewhere Debian's npm package brings it.
ARENA_WEB_PACKAGES=(
  cmake ninja-build python3 nlohmann-json3-dev libglm-dev libstb-dev fonts-dejavu-core
  emscripten dpkg-dev fonttools brotli openssl
)
ARENA_WEB_TEST_PACKAGES=(chromium)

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

# Makes `apt-get source` work: adds deb-src entries for the archives the machine installs from
# (in a file of their own) when there are none, then refreshes the package lists. Root only.
arena_ensure_deb_src() {
  if apt-cache showsrc bullet 2>/dev/null | grep -q '^Package: bullet'; then
    return 0
  fi
  if [ "$(id -u)" -ne 0 ]; then
    echo "apt-get source needs deb-src entries; add them (as root) for the machine's archive" >&2
    return 1
  fi
  local made=0
  if [ -f /etc/apt/sources.list.d/debian.sources ]; then
    sed -e 's/^Types:.*/Types: deb-src/' /etc/apt/sources.list.d/debian.sources \
      >/etc/apt/sources.list.d/arena-deb-src.sources
    made=1
  elif grep -q '^deb ' /etc/apt/sources.list 2>/dev/null; then
    sed -n -e 's/^deb /deb-src /p' /etc/apt/sources.list >/etc/apt/sources.list.d/arena-deb-src.list
    made=1
  fi
  if [ "$made" -eq 0 ]; then
    echo "No Debian archive is configured in /etc/apt to take source packages from" >&2
    return 1
  fi
  echo "Added deb-src entries for the machine's Debian archive" >&2
  apt-get update -qq
}

# Unpacks the bullet and imgui Debian source packages into folder $1 unless they are there.
arena_fetch_web_sources() {
  local dir=$1
  if compgen -G "$dir/bullet-*/src/btBulletDynamicsCommon.h" >/dev/null &&
    compgen -G "$dir/imgui-*/imgui.h" >/dev/null; then
    return 0
  fi
  arena_ensure_deb_src || return 1
  mkdir -p "$dir"
  echo "Fetching the bullet and imgui source packages into $dir" >&2
  (cd "$dir" && apt-get source -qq bullet imgui >&2)
}
