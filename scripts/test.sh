#!/usr/bin/env bash
# The test command (.ci/run calls it): every check and test suite, one step after the other. A
# failing step does not stop the later ones. At the end each step is listed with its result and
# wall time, the failed ones are named, and the exit status is 1 when any step failed.
set -euo pipefail
cd "$(dirname "$0")/.."

summary=()
failed=()
# step NAME COMMAND...: runs one step, records whether it passed and how long it took.
step() {
  local name=$1 start result elapsed
  shift
  echo "=== test.sh: $name"
  start=${EPOCHREALTIME/./}
  if "$@"; then
    result=ok
  else
    result=FAILED
    failed+=("$name")
  fi
  elapsed=$((${EPOCHREALTIME/./} - start))
  summary+=("$(printf '%-6s %5d.%d s  %s' $result $((elapsed / 1000000)) \
    $((elapsed / 100000 % 10)) "$name")")
  echo "=== test.sh: $name: $result"
}

step "dependencies (scripts/install-deps.sh)" scripts/install-deps.sh
step "format (scripts/check-format.sh)" scripts/check-format.sh
step "clang-tidy (scripts/check-tidy.sh)" scripts/check-tidy.sh
step "debug workflow: native tests, warnings are errors" cmake --workflow --preset debug
step "release workflow: native tests on the build that ships (-O3, fortified)" \
  cmake --workflow --preset release
step "windows workflow: MinGW-w64, tests under Wine" cmake --workflow --preset windows
step "windows: the tests' Wine server is stopped and its directory removed" \
  scripts/wine-prefix.sh gone build/windows/wineprefix
step "asan workflow: native tests under ASan and UBSan" cmake --workflow --preset asan
step "fuzz build" cmake --workflow --preset fuzz
step "fuzz: seed replay and fixed-seed campaign (scripts/fuzz.sh --ci)" scripts/fuzz.sh --ci
step "packages (scripts/check-packages.sh)" scripts/check-packages.sh

echo "=== test.sh: summary"
printf '  %s\n' "${summary[@]}"
if [ ${#failed[@]} -ne 0 ]; then
  echo "test.sh: ${#failed[@]} step(s) failed:" >&2
  printf '  %s\n' "${failed[@]}" >&2
  exit 1
fi
echo "test.sh: all steps passed"
