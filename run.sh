#!/usr/bin/env bash
# Builds a release build, stages the runtime tree under build/dist and starts
# the game from there. Arguments are passed to the game.
set -euo pipefail
cd "$(dirname "$0")"
scripts/deps.sh
jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DQUOREL2_TESTS=OFF \
  -DQ2_DIST="$PWD/build/dist" >/dev/null
cmake --build build/release -j "$jobs" --target dist
cd build/dist
exec ./quorel2 "$@"
