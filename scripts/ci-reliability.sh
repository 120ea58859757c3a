#!/usr/bin/env bash
# Reliability suite: the whole native test suite under AddressSanitizer and UndefinedBehavior-
# Sanitizer (asan workflow), then the fuzz build and every fuzz target for FUZZ_SECONDS seconds
# (default 45). Fails when any step fails.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh clang libclang-rt-14-dev

status=0
cmake --workflow --preset asan || status=1
if cmake --workflow --preset fuzz; then
  FUZZ_BUILD_DIR=build/fuzz scripts/fuzz.sh "${FUZZ_SECONDS:-45}" || status=1
else
  status=1
fi
if [ $status -ne 0 ]; then
  echo "ci-reliability.sh: at least one step failed" >&2
fi
exit $status
