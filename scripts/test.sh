#!/usr/bin/env bash
# Builds everything and runs every test: the Windows build under Wine, and
# the host tests.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh build windows native tests
cmake --preset windows
cmake --build --preset windows
cmake --preset host
cmake --build --preset host
ctest --preset host "$@"
