#!/usr/bin/env bash
# Compiles every library, tool and test folder as one unity batch (in
# build/unity-check, without sanitizers or optimisation) and prints the
# errors: file-local names that two sources of one target both define, so
# that a batch holding both fails. A source named here gets
# SKIP_UNITY_BUILD_INCLUSION in CMakeLists.txt (or its name made distinct).
# Every batch of the real builds is a part of these, so they build too.
# Needs Ninja (scripts/deps.sh installs it). Build jobs: JOBS (default: the
# cores).
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/unity-check
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug "-DCMAKE_CXX_FLAGS_DEBUG=-O0 -g0" \
  -DQUOREL2_WERROR=ON -DQUOREL2_TESTS=ON -DQUOREL2_UNITY=ON -DQUOREL2_UNITY_BATCH=0 \
  -DQUOREL2_TEST_UNITY_BATCH=0 >/dev/null
log=$(mktemp)
trap 'rm -f "$log"' EXIT
# Going on after a failure (-k 0), so that every collision is named at once.
if cmake --build "$build" -j "$jobs" -- -k 0 >"$log" 2>&1; then
  echo "check_unity: every target compiles as one batch"
  exit 0
fi
grep -E '^[^ ]+:[0-9]+:[0-9]+: error: ' "$log" | sed "s|^$PWD/||" | sort -u
echo "check_unity: see the errors above (full log: $build/build.log)" >&2
cp "$log" "$build/build.log"
exit 1
