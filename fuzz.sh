#!/usr/bin/env bash
# Fuzzing at hand: builds the libFuzzer targets (every tools/fuzz/fuzz_*.cpp)
# with clang-14 and runs them.
#
#   ./fuzz.sh --list              the names of the targets, one a line
#   ./fuzz.sh [TARGET] [SECONDS]  runs TARGET, or every target in turn, for
#                                 SECONDS each (default 60)
#   ./fuzz.sh --smoke [RUNS]      every target on its seeds plus RUNS new
#                                 inputs (default 500), in a throw-away
#                                 corpus; what ./test.sh runs
#
# A target is named by its file without "fuzz_" (fuzz_chart_load.cpp is
# "chart_load"; "fuzz_chart_load" is accepted too). Each run reads the seeds
# in tools/fuzz/corpus/<name>/ (kept in the repository, never written) and
# uses tools/fuzz/dict/<name>.dict when there is one. New inputs it finds go
# to build/fuzz/corpus/<name>/ and are used again by the next run; a crash,
# leak or timeout leaves its input in build/fuzz/crashes/<name>/ and makes the
# script fail. Build jobs: FUZZ_JOBS (default: the cores, at most 6).
set -euo pipefail
cd "$(dirname "$0")"

build_dir=build/fuzz
fuzz_dir=tools/fuzz

usage() {
  sed -n '2,12p' "$0" | sed 's/^# \{0,1\}//'
  exit 2
}

all_names() {
  for file in "$fuzz_dir"/fuzz_*.cpp; do
    name=$(basename "$file" .cpp)
    echo "${name#fuzz_}"
  done
}

mode=run
seconds=60
runs=500
names=()
case "${1:-}" in
  --list)
    all_names
    exit 0
    ;;
  --smoke)
    mode=smoke
    runs=${2:-500}
    [[ "$runs" =~ ^[0-9]+$ ]] || usage
    ;;
  -h | --help) usage ;;
  "") ;;
  *)
    if [[ "$1" =~ ^[0-9]+$ && $# -eq 1 ]]; then
      seconds=$1
    else
      name=${1#fuzz_}
      if [[ ! -f "$fuzz_dir/fuzz_$name.cpp" ]]; then
        echo "no fuzz target '$1'; the targets are:" >&2
        all_names >&2
        exit 2
      fi
      names=("$name")
      seconds=${2:-60}
    fi
    [[ "$seconds" =~ ^[0-9]+$ && "$seconds" -gt 0 ]] || usage
    ;;
esac
if [[ ${#names[@]} -eq 0 ]]; then
  mapfile -t names < <(all_names)
fi

jobs=${FUZZ_JOBS:-$(nproc 2>/dev/null || echo 2)}
if [[ -z "${FUZZ_JOBS:-}" && "$jobs" -gt 6 ]]; then jobs=6; fi
# A new build directory is made for Ninja when it is installed (an existing
# one keeps the generator it was made with).
generator=()
if [[ ! -f $build_dir/CMakeCache.txt ]] && command -v ninja >/dev/null; then generator=(-G Ninja); fi
linker=()
if command -v ld.lld >/dev/null; then linker=(-DQUOREL2_LINKER=lld); fi
cmake -S . -B "$build_dir" "${generator[@]}" "${linker[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG" "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG" \
  -DCMAKE_C_COMPILER=clang-14 \
  -DCMAKE_CXX_COMPILER=clang++-14 -DQUOREL2_FUZZ=ON -DQUOREL2_TESTS=OFF \
  -DQUOREL2_WERROR=ON >/dev/null
targets=()
for name in "${names[@]}"; do targets+=("fuzz_$name"); done
cmake --build "$build_dir" -j "$jobs" --target "${targets[@]}"

# Runs one target; prints its block (a failure's tail on standard error) and
# fails when the target found a crash, a leak or a timeout.
fuzz_one() {
  local name=$1
  local binary=$build_dir/fuzz_$name
  local seeds=$fuzz_dir/corpus/$name
  local dict=$fuzz_dir/dict/$name.dict
  local crashes=$build_dir/crashes/$name
  local work log failed=0
  mkdir -p "$crashes"
  local args=(-timeout=10 -rss_limit_mb=2048 -artifact_prefix="$crashes/" -print_final_stats=0)
  [[ -f "$dict" ]] && args+=(-dict="$dict")
  local corpora=()
  if [[ "$mode" == smoke ]]; then
    work=$(mktemp -d)
    corpora+=("$work")
    args+=(-runs="$runs")
  else
    work=$build_dir/corpus/$name
    mkdir -p "$work"
    corpora+=("$work")
    args+=(-max_total_time="$seconds")
  fi
  [[ -d "$seeds" ]] && corpora+=("$seeds")
  log=$(mktemp)
  echo "== $name"
  if "$binary" "${args[@]}" "${corpora[@]}" >"$log" 2>&1; then
    if [[ "$mode" == run ]]; then
      grep -E '^#[0-9]+.*(DONE|pulse)' "$log" | tail -1 || true
      echo "   corpus: $(find "$work" -type f | wc -l) inputs in $work"
    fi
  else
    echo "fuzz target $name failed; input kept in $crashes/" >&2
    tail -40 "$log" >&2
    failed=1
  fi
  rm -f "$log"
  if [[ "$mode" == smoke ]]; then rm -rf "$work"; fi
  return $failed
}

status=0
if [[ "$mode" == smoke && "$jobs" -gt 1 ]]; then
  # Smoke runs are short and single-threaded: up to `jobs` at once, each
  # block printed whole, in the order of the targets.
  out=$(mktemp -d)
  trap 'rm -rf "$out"' EXIT
  running=0
  for name in "${names[@]}"; do
    if ((running >= jobs)); then
      wait -n || true
      running=$((running - 1))
    fi
    (fuzz_one "$name" >"$out/$name.log" 2>&1 || touch "$out/$name.failed") &
    running=$((running + 1))
  done
  wait
  for name in "${names[@]}"; do
    if [[ -e "$out/$name.failed" ]]; then
      cat "$out/$name.log" >&2
      status=1
    else
      cat "$out/$name.log"
    fi
  done
else
  for name in "${names[@]}"; do
    fuzz_one "$name" || status=1
  done
fi
exit $status
