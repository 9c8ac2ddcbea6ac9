#!/usr/bin/env bash
# Writes the expected chart-dump output of every chart in tests/golden/charts
# to tests/golden/<chart file name>.json. Run it after a deliberate change to
# a chart rule, and review the diff before committing it.
#
# Usage: scripts/update_golden.sh [Q2TOOL]
# Without Q2TOOL, the q2tool of build/asan (the ./test.sh build) is built and
# used.
set -euo pipefail
cd "$(dirname "$0")/.."
tool=${1:-}
if [[ -z $tool ]]; then
  if [[ ! -d build/asan ]]; then
    cmake -S . -B build/asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUOREL2_SANITIZE=address \
      -DQUOREL2_WERROR=ON -DQUOREL2_TESTS=ON
  fi
  cmake --build build/asan -j "${JOBS:-6}" --target q2tool
  tool=build/asan/q2tool
fi
shopt -s nullglob
charts=(tests/golden/charts/*)
if ((${#charts[@]} == 0)); then
  echo "no charts in tests/golden/charts" >&2
  exit 1
fi
for chart in "${charts[@]}"; do
  out="tests/golden/$(basename "$chart").json"
  "$tool" chart-dump "$chart" >"$out.tmp"
  mv "$out.tmp" "$out"
  echo "$out"
done
