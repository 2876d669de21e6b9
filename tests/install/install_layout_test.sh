#!/usr/bin/env bash
# `cmake --install` puts the program, its engine tree guard, its desktop entry and its icons in
# the usual places under the prefix, and nothing of the tests' own builds; the desktop entry is
# valid, and the installed program starts, finds its tree guard and ends with nothing left.
set -euo pipefail
build="$1"
prefix="$(mktemp -d)"
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null

expected=(
  bin/corvane-desktop
  libexec/corvane-desktop/corvane-tree-guard
  share/applications/corvane-desktop.desktop
  share/icons/hicolor/16x16/apps/corvane-desktop.png
  share/icons/hicolor/32x32/apps/corvane-desktop.png
  share/icons/hicolor/128x128/apps/corvane-desktop.png
  share/icons/hicolor/256x256/apps/corvane-desktop.png
  share/doc/corvane-desktop/copyright
  share/doc/corvane-desktop/changelog.gz
  share/man/man1/corvane-desktop.1.gz
)
installed="$(cd "$prefix" && find . -type f | sed 's|^\./||' | sort)"
wanted="$(printf '%s\n' "${expected[@]}" | sort)"
if [ "$installed" != "$wanted" ]; then
  echo "installed files differ from the expected layout:"
  diff <(echo "$wanted") <(echo "$installed") || true
  exit 1
fi
for program in bin/corvane-desktop libexec/corvane-desktop/corvane-tree-guard; do
  [ -x "$prefix/$program" ] || { echo "$program is not executable"; exit 1; }
done
# The desktop entry names the installed program and icon.
grep -qx 'Exec=corvane-desktop' "$prefix/share/applications/corvane-desktop.desktop"
grep -qx 'Icon=corvane-desktop' "$prefix/share/applications/corvane-desktop.desktop"
# Each icon has its folder's size (PNG width and height, big-endian, at bytes 16-23).
for size in 16 32 128 256; do
  header="$(od --endian=big -An -tu4 -j16 -N8 "$prefix/share/icons/hicolor/${size}x${size}/apps/corvane-desktop.png" | tr -s ' ')"
  [ "$header" = " $size $size" ] || { echo "${size}x${size} icon is${header}"; exit 1; }
done
desktop-file-validate "$prefix/share/applications/corvane-desktop.desktop"
node "$(dirname "${BASH_SOURCE[0]}")/installed-program.mjs" "$prefix"
echo "install layout ok"
