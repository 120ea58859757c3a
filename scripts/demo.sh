#!/usr/bin/env bash
# Builds Kestrove (native Release) and shows that it runs.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release
./build/release/src/tool/kestrove
