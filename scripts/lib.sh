# Shared by the scripts: installs what the build and the tests need, then builds.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${CORVANE_BUILD_DIR:-$ROOT/build}"

DEBIAN_PACKAGES=(
  build-essential cmake ninja-build pkg-config
  libgtk-3-dev libwebkit2gtk-4.1-dev webkit2gtk-driver libayatana-appindicator3-dev
  nlohmann-json3-dev libsimdjson-dev libasio-dev libbrotli-dev libgtest-dev libgmock-dev libsecret-1-dev
  xvfb xauth dbus dbus-x11 xdg-utils xdotool x11-utils python3-gi gir1.2-glib-2.0 gir1.2-gtk-3.0 imagemagick
  gnome-keyring
  nodejs npm
)

# The Windows build of the host core (scripts/test-windows): the cross compiler and Wine.
WINDOWS_PACKAGES=(g++-mingw-w64-x86-64-posix wine wine64 googletest)

# Installs the packages named, or DEBIAN_PACKAGES when none are.
install_system_packages() {
  local wanted=("$@")
  [ ${#wanted[@]} -gt 0 ] || wanted=("${DEBIAN_PACKAGES[@]}")
  local missing=()
  for package in "${wanted[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
  done
  # A newer Node.js installed outside the package manager serves as well as Debian's.
  if command -v node >/dev/null && command -v npm >/dev/null; then
    local kept=()
    for package in "${missing[@]}"; do [[ $package == nodejs || $package == npm ]] || kept+=("$package"); done
    missing=("${kept[@]+"${kept[@]}"}")
  fi
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  # Another install (a second build on the same machine) may hold the package lock: wait for it.
  local wait_for_lock=(-o DPkg::Lock::Timeout=900)
  $sudo apt-get "${wait_for_lock[@]}" update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get "${wait_for_lock[@]}" install -y -qq "${missing[@]}"
}

install_node_packages() {
  local folder
  for folder in "$ROOT/web" "$ROOT/tests/fake-engine" "$ROOT/tests/window"; do
    [ -f "$folder/package-lock.json" ] || continue
    # npm ci only when the lock file changed since the last install.
    if [ ! -f "$folder/node_modules/.package-lock.json" ] || [ "$folder/package-lock.json" -nt "$folder/node_modules/.package-lock.json" ]; then
      (cd "$folder" && npm ci --no-audit --no-fund --loglevel=error)
    fi
  done
}

build_all() {
  # In CI a compiler warning fails the build, so none comes back unnoticed.
  local warnings_as_errors=OFF
  [ "${CI:-}" = true ] && warnings_as_errors=ON
  cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE="${CMAKE_BUILD_TYPE:-RelWithDebInfo}" \
    -DCORVANE_WARNINGS_AS_ERRORS="$warnings_as_errors" >/dev/null
  cmake --build "$BUILD" -- "$@"
}

prepare() {
  install_system_packages
  install_node_packages
}
