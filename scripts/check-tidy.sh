#!/usr/bin/env bash
# Runs clang-tidy (checks in .clang-tidy) over every C++ source file in src that the native debug
# build compiles, with that build's compile_commands.json, and fails on any warning. Headers in src
# are checked through the sources that include them. The Windows sources of src/platform are not
# in that build and not checked here. Configures the debug preset first when it has not been.
set -euo pipefail
cd "$(dirname "$0")/.."

database=build/debug/compile_commands.json
if [ ! -f "$database" ]; then
  cmake --preset debug >/dev/null
fi

# The files the build compiles, as compile_commands.json names them (one "file" key per entry,
# an absolute path without symbolic links).
root=$(pwd -P)
files=()
while IFS= read -r f; do
  files+=("$f")
done < <(grep -o '"file": "[^"]*"' "$database" | sed 's/^"file": "\(.*\)"$/\1/' |
  grep "^$root/src/.*\.cpp\$" | LC_ALL=C sort -u)
if [ ${#files[@]} -eq 0 ]; then
  echo "check-tidy.sh: no source files of src in $database" >&2
  exit 1
fi

# One clang-tidy per file, as many at a time as there are processors; xargs fails when any does.
# The count of warnings suppressed in system headers that each run prints is left out.
if printf '%s\0' "${files[@]}" |
  xargs -0 -n 1 -P "$(nproc)" /usr/bin/clang-tidy -p build/debug --quiet --warnings-as-errors='*' \
    2> >(grep -v -E '^[0-9]+ warnings? generated\.$' >&2); then
  echo "check-tidy.sh: ${#files[@]} files without clang-tidy warnings"
else
  echo "check-tidy.sh: clang-tidy warnings (see above)" >&2
  exit 1
fi
