#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer and
# runs every test with ctest; then runs the play-thread tests under
# ThreadSanitizer; then builds the Debian package and starts the game once
# from it, unpacked into a temporary root (scripts/check_package.sh); then
# builds the fuzz targets with clang and runs each one
# briefly on its seeds (./fuzz.sh --smoke), so that they keep building and
# starting. First of all, the includes are checked against the order of the
# folder libraries and every source against the repository's .clang-format.
set -euo pipefail
cd "$(dirname "$0")"
# Each step names itself with the seconds since the start.
step() { echo "== $* (at ${SECONDS} s)"; }
step "Include order"
scripts/check_includes.sh
scripts/deps.sh
step "Formatting"
scripts/check_format.sh
jobs=$(nproc 2>/dev/null || echo 2)
# New build directories use Ninja (it starts a library's sources while the
# ones before it still compile); an existing one keeps its generator.
configure() {
  local dir=$1
  shift
  local generator=()
  if [[ ! -f $dir/CMakeCache.txt ]]; then generator=(-G Ninja); fi
  cmake -S . -B "$dir" "${generator[@]}" "$@" >/dev/null
}
built() { echo "== built (at ${SECONDS} s)"; }
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export TSAN_OPTIONS=halt_on_error=1
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
# Sanitizer builds at -O1 with line tables only: about half the compile time
# of -O2 -g, with the file:line of every report kept. The tests' and
# benchmarks' own code compiles at -O0: half its compile time, for a few
# per cent more test time (the engine they run stays at -O1). lld links the
# many test programs in a third of the time of the default linker.
san_flags=(-DQUOREL2_LINKER=lld -DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG"
  "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG" -DQUOREL2_TEST_COMPILE_OPTIONS=-O0
  -DQUOREL2_WERROR=ON -DQUOREL2_TESTS=ON)

step "AddressSanitizer and UndefinedBehaviorSanitizer: every test"
configure build/asan "${san_flags[@]}" -DQUOREL2_SANITIZE=address
cmake --build build/asan -j "$jobs"
built
status=0
(cd build/asan && ctest -j "$jobs" --output-on-failure --timeout 300) || status=$?

step "ThreadSanitizer: play threads, mixer, worker pool, list builds, scene machine, headless game runs, BGA videos"
configure build/tsan "${san_flags[@]}" -DQUOREL2_SANITIZE=thread
cmake --build build/tsan -j "$jobs" --target play_tsan_tests mixer_tsan_tests pool_tsan_tests \
  scan_tsan_tests app_tsan_tests bga_tsan_tests video_tsan_tests
built
(cd build/tsan && ctest -L tsan -j "$jobs" --output-on-failure --timeout 300) || status=$?
step "Debian package: built in build/release, unpacked into a temporary root, started headless"
# Warnings fail the release build too: it must compile without any.
configure build/release -DCMAKE_BUILD_TYPE=Release -DQUOREL2_TESTS=OFF -DQUOREL2_WERROR=ON \
  -DQ2_DIST="$PWD/build/dist"
cmake --build build/release -j "$jobs" --target package
built
scripts/check_package.sh build/release || status=1
step "Fuzz targets (clang, short runs on their seed corpora and dictionaries)"
FUZZ_JOBS=$jobs ./fuzz.sh --smoke 500 || status=1
step "Done, status $status"
exit $status
