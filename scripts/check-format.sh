#!/usr/bin/env bash
# Checks that every C++ source and header in src, tests, fuzz and bench is formatted as the
# repository's .clang-format says; clang-format names each place that is not. Takes the files git
# tracks, or every such file when there is no git checkout.
set -euo pipefail
cd "$(dirname "$0")/.."

dirs=(src tests fuzz bench)
files=()
if [ -e .git ]; then
  patterns=()
  for d in "${dirs[@]}"; do
    patterns+=("$d/*.cpp" "$d/*.h")
  done
  while IFS= read -r f; do
    # A file deleted but not yet committed is still tracked.
    [ -f "$f" ] && files+=("$f")
  done < <(git ls-files -- "${patterns[@]}")
else
  while IFS= read -r f; do
    files+=("$f")
  done < <(find "${dirs[@]}" -type f \( -name '*.cpp' -o -name '*.h' \) | LC_ALL=C sort)
fi
if [ ${#files[@]} -eq 0 ]; then
  echo "check-format.sh: no C++ files found" >&2
  exit 1
fi
/usr/bin/clang-format --dry-run -Werror "${files[@]}"
echo "check-format.sh: ${#files[@]} files formatted"
