#!/usr/bin/env bash
# Checks every #include "..." of the project's own headers against the order
# of the folder libraries:
#
#   platform <- base <- archive <- chart <- play <- library <- skin <- modes <- app
#
# A folder includes only itself and the folders before it. tests/X includes
# what X may include, tests/X itself and tests/support (which includes only
# platform and base). tools/ and bench/ include any folder, but never tests/.
# Prints file:line for every include that breaks the order and fails when
# there is one.
set -euo pipefail
cd "$(dirname "$0")/.."

folders=(platform base archive modes chart play library skin app tests tools bench)
existing=()
for folder in "${folders[@]}"; do
  [[ -d $folder ]] && existing+=("$folder")
done

find "${existing[@]}" -type f \( -name '*.h' -o -name '*.hpp' -o -name '*.cpp' -o -name '*.cc' \) \
  -print0 | sort -z | xargs -0 awk '
  BEGIN {
    split("platform base archive chart play library skin modes app", order, " ")
    for (i in order) level[order[i]] = i
    failures = 0
  }
  # The library a project path belongs to ("" when it is none of them).
  function library_of(path,   parts, n) {
    n = split(path, parts, "/")
    if (parts[1] in level && n > 1) return parts[1]
    return ""
  }
  # What a file may include; sets `kind` to "library", "test", "support" or
  # "free" and `own` to the library whose rules apply.
  function classify(file,   parts, n) {
    n = split(file, parts, "/")
    test_folder = ""
    if (parts[1] == "tools" || parts[1] == "bench") { kind = "free"; own = ""; return }
    if (parts[1] == "tests") {
      test_folder = parts[2]
      if (parts[2] == "support") { kind = "support"; own = "base"; return }
      if (parts[2] == "tools" || !(parts[2] in level)) { kind = "free"; own = ""; return }
      kind = "test"; own = parts[2]
      return
    }
    kind = "library"; own = library_of(file)
  }
  function folder_name(library) { return library "/" }
  function fail(message) {
    printf "%s:%d: %s\n", FILENAME, FNR, message
    failures++
  }
  FNR == 1 { classify(FILENAME) }
  /^[ \t]*#[ \t]*include[ \t]*"/ {
    line = $0
    sub(/^[ \t]*#[ \t]*include[ \t]*"/, "", line)
    sub(/".*$/, "", line)
    header = line
    split(header, parts, "/")
    top = parts[1]
    if (index(header, "/") == 0) next  # same-directory or system header
    if (top == "tests") {
      if (FILENAME ~ /^tests\//) {
        if (parts[2] != "support" && parts[2] != test_folder)
          fail("includes \"" header "\": tests/" test_folder " includes only its own folder and tests/support")
      } else if (kind == "free") {
        fail("includes \"" header "\": tools and benchmarks do not include tests/")
      } else {
        fail("includes \"" header "\": the engine does not include tests/")
      }
      next
    }
    if (top == "tools" || top == "bench") {
      if (kind != "free") fail("includes \"" header "\": only tools, benchmarks and their tests include " top "/")
      next
    }
    target = library_of(header)
    if (target == "" || kind == "free") next
    if (own == "") next
    if (level[target] > level[own]) {
      fail("includes \"" header "\": " (kind == "library" ? "" : "tests of ") folder_name(own) \
           " come before " folder_name(target) " in the order " \
           "platform <- base <- archive <- chart <- play <- library <- skin <- modes <- app")
    }
  }
  END { exit failures > 0 ? 1 : 0 }
' || exit 1
