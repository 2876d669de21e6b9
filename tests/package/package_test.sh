#!/usr/bin/env bash
# The Debian package, made from the build as it is: named for its version, its dependencies
# computed, lintian finds no error in it; installed with apt-get into this machine, the program
# starts, finds its tree guard and ends with nothing left; removed, nothing of it stays.
# Needs root (or sudo): it installs into the machine. Usage: tests/package/package_test.sh
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/lib.sh"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
if package_installed corvane-desktop; then
  echo "corvane-desktop is installed on this machine already; this test installs and removes it: remove it first." >&2
  exit 1
fi

deb="$(package_deb | sed -n 's/^Built //p')"
version="$(sed -n 's/^project(corvane_desktop VERSION \([0-9.]*\).*/\1/p' "$ROOT/CMakeLists.txt")"
[ "$(basename "$deb")" = "corvane-desktop_${version}_amd64.deb" ] || { echo "package named $(basename "$deb")"; exit 1; }

# Computed dependencies: the web engine, GTK and the tray library, each with a version.
depends="$(dpkg-deb -f "$deb" Depends)"
for library in libwebkit2gtk-4.1-0 libgtk-3-0 libayatana-appindicator3-1 libc6; do
  grep -Eq "(^|, )$library \(>= [^)]+\)" <<<"$depends" || { echo "Depends lacks $library: $depends"; exit 1; }
done
contents="$(dpkg-deb -c "$deb" | awk '{print $6}')"
for file in usr/bin/corvane-desktop usr/libexec/corvane-desktop/corvane-tree-guard \
            usr/share/applications/corvane-desktop.desktop usr/share/icons/hicolor/256x256/apps/corvane-desktop.png \
            usr/share/doc/corvane-desktop/copyright usr/share/doc/corvane-desktop/changelog.gz; do
  grep -qx "\./$file" <<<"$contents" || { echo "the package lacks /$file"; exit 1; }
done

# lintian's errors fail the test; its warnings are shown.
lintian --fail-on error --tag-display-limit 0 "$deb"

installed=false
cleanup() { if $installed; then DEBIAN_FRONTEND=noninteractive $sudo apt-get remove -y -qq corvane-desktop >/dev/null || true; fi; }
trap cleanup EXIT
DEBIAN_FRONTEND=noninteractive $sudo apt-get -o DPkg::Lock::Timeout=900 install -y -qq "$(realpath "$deb")" >/dev/null
installed=true
# Stripped: no debugging information is installed.
file -b /usr/bin/corvane-desktop | grep -q ", stripped" || { echo "not stripped: $(file -b /usr/bin/corvane-desktop)"; exit 1; }
node "$ROOT/tests/install/installed-program.mjs" /usr

DEBIAN_FRONTEND=noninteractive $sudo apt-get -o DPkg::Lock::Timeout=900 remove -y -qq corvane-desktop >/dev/null
installed=false
if package_installed corvane-desktop; then echo "still installed after apt-get remove"; exit 1; fi
left=()
for file in $contents; do
  [ -d "/$file" ] || [ ! -e "/$file" ] || left+=("/$file")
done
[ -e /usr/libexec/corvane-desktop ] && left+=(/usr/libexec/corvane-desktop)
[ -e /usr/share/doc/corvane-desktop ] && left+=(/usr/share/doc/corvane-desktop)
[ ${#left[@]} -eq 0 ] || { echo "left after removal: ${left[*]}"; exit 1; }
echo "Debian package ok: $(basename "$deb")"
