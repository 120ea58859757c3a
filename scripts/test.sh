#!/usr/bin/env bash
# Builds and runs every test suite: native (Debug, warnings as errors) and Windows under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

status=0
cmake --workflow --preset debug || status=1
cmake --workflow --preset windows || status=1
scripts/ci-reliability.sh || status=1
scripts/check-packages.sh || status=1
if [ $status -ne 0 ]; then
  echo "test.sh: at least one suite failed" >&2
fi
exit $status
