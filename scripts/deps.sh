#!/usr/bin/env bash
# Installs the Debian packages the build needs, when any is missing.
# Used by run.sh and test.sh; quick when everything is present.
set -euo pipefail

PACKAGES=(
  cmake g++ make ninja-build lld pkg-config
  libsdl2-dev libsdl2-image-dev libsdl2-ttf-dev fonts-ipafont-gothic fonts-nanum
  libvorbis-dev libtinyxml2-dev libsqlite3-dev zlib1g-dev libssl-dev
  nlohmann-json3-dev libavformat-dev libavcodec-dev libswscale-dev libavutil-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  clang-14 libclang-rt-14-dev clang-format
)
# dpkg-shlibdeps, for the Debian package's dependencies.
PACKAGES+=(dpkg-dev)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing missing packages: ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then
  SUDO=()
elif command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
  SUDO=(sudo -n)
elif command -v sudo >/dev/null 2>&1; then
  SUDO=(sudo)
else
  echo "error: these packages are missing and neither root nor sudo is available:" >&2
  echo "  ${missing[*]}" >&2
  echo "Install them with: apt-get install ${missing[*]}" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
if ! "${SUDO[@]}" apt-get install -y -q "${missing[@]}"; then
  "${SUDO[@]}" apt-get update -q
  "${SUDO[@]}" apt-get install -y -q "${missing[@]}" || {
    echo "error: could not install: ${missing[*]}" >&2
    exit 1
  }
fi
