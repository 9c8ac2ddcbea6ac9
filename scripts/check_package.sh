#!/usr/bin/env bash
# Checks the Debian package in BUILD_DIR (default build/release) as a new
# user meets it: unpacks it into a temporary root (dpkg -x, no install),
# starts the installed game once headless ("/A") with a temporary
# XDG_DATA_HOME and checks that the player's data was made there from the
# shipped defaults; then once more with XDG_DATA_HOME unset, where the data
# goes to $HOME/.local/share/quorel2; and draws the settings screen with the
# installed q2tool. Exits 1 with a message on the first failure.
set -euo pipefail
build=${1:-build/release}
deb=$(ls -t "$build"/quorel2_*.deb 2>/dev/null | head -n 1)
[ -n "$deb" ] || { echo "check_package: no quorel2_*.deb in $build" >&2; exit 1; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "check_package: $*" >&2; exit 1; }

dpkg-deb --info "$deb" | grep -q 'Depends:.*libsdl2' || fail "the package does not depend on SDL2"
dpkg -x "$deb" "$tmp/pkg"
for f in usr/bin/quorel2 usr/bin/q2tool usr/share/applications/quorel2.desktop \
  usr/share/icons/hicolor/256x256/apps/quorel2.png \
  "usr/share/quorel2/Paper Parade 3/package.xml" \
  usr/share/quorel2/quorel2_data/settings/input/9BUTTON.xml; do
  [ -e "$tmp/pkg/$f" ] || fail "the package lacks /$f"
done

export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
mkdir -p "$tmp/home"
HOME="$tmp/home" XDG_DATA_HOME="$tmp/xdg" "$tmp/pkg/usr/bin/quorel2" /A ||
  fail "the installed game failed to start"
data="$tmp/xdg/quorel2"
for f in quorel2_data/settings/input/9BUTTON.xml quorel2_data/skin/settings.xml \
  quorel2_data/quorel2.lock "Paper Parade 3/package.xml"; do
  [ -e "$data/$f" ] || fail "the first start did not make $data/$f"
done
[ ! -e "$tmp/home/.local/share/quorel2" ] || fail "XDG_DATA_HOME was not followed"
[ ! -e "$tmp/pkg/usr/share/quorel2/quorel2_data/quorel2.lock" ] ||
  fail "the game wrote into the shipped tree"

# A file the player changed is kept on the next start.
echo '<system><master_volume>40</master_volume></system>' >"$data/quorel2_data/settings/system.xml"
HOME="$tmp/home" XDG_DATA_HOME="$tmp/xdg" "$tmp/pkg/usr/bin/quorel2" /A
grep -q '<master_volume>40</master_volume>' "$data/quorel2_data/settings/system.xml" ||
  fail "a second start replaced the player's settings"

(unset XDG_DATA_HOME; HOME="$tmp/home" "$tmp/pkg/usr/bin/quorel2" /A) ||
  fail "the installed game failed to start without XDG_DATA_HOME"
[ -e "$tmp/home/.local/share/quorel2/quorel2_data/settings/input/9BUTTON.xml" ] ||
  fail "without XDG_DATA_HOME the data was not made under ~/.local/share/quorel2"

HOME="$tmp/home" XDG_DATA_HOME="$tmp/xdg" "$tmp/pkg/usr/bin/q2tool" render settings \
  --skin "$data/quorel2_data/skin/settings.xml" -o "$tmp/settings.png" --page sound ||
  fail "the installed q2tool could not draw the settings screen"
[ -s "$tmp/settings.png" ] || fail "q2tool render settings wrote no picture"
echo "check_package: $deb unpacks, starts and makes the player's data under XDG_DATA_HOME"
