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

# One formatter run over every file (a process per file costs more than the
# formatting); each file that differs is named once.
status=0
report=$(printf '%s\0' "${files[@]}" | xargs -0 "$formatter" --dry-run --Werror 2>&1) || status=$?
mapfile -t unformatted < <(sed -n 's/^\(.*\):[0-9]*:[0-9]*: error: code should be clang-formatted.*/\1/p' \
  <<<"$report" | sort -u)
for file in "${unformatted[@]}"; do
  echo "not formatted: $file"
done
if ((${#unformatted[@]})); then
  echo "check_format: run scripts/check_format.sh --fix" >&2
  exit 1
fi
if ((status)); then
  # The formatter failed for another reason (a file it cannot read or parse,
  # a broken .clang-format): its own message tells.
  echo "$report" >&2
  echo "check_format: $formatter failed" >&2
  exit 1
fi
