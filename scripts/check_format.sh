#!/usr/bin/env bash
# Checks every C++ source the repository tracks against its .clang-format and
# prints the files that differ. With --fix, formats them in place instead.
set -euo pipefail
cd "$(dirname "$0")/.."

formatter=$(command -v clang-format-14 || command -v clang-format || true)
if [[ -z $formatter ]]; then
  echo "check_format: clang-format is not installed" >&2
  exit 1
fi

mapfile -t files < <(git ls-files '*.h' '*.cpp')
if [[ ${1:-} == --fix ]]; then
  "$formatter" -i "${files[@]}"
  exit 0
fi

failed=0
for file in "${files[@]}"; do
  if ! "$formatter" --dry-run --Werror "$file" >/dev/null 2>&1; then
    echo "not formatted: $file"
    failed=1
  fi
done
if ((failed)); then
  echo "check_format: run scripts/check_format.sh --fix" >&2
fi
exit $failed
