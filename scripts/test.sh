#!/usr/bin/env bash
# Builds everything and runs every test: the Windows build and its download
# under Wine, the host tests, the cross-check against Wine, the host tests
# again under AddressSanitizer and UndefinedBehaviorSanitizer, and each fuzz
# target for a minute.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh build windows native tests
cmake --preset windows
cmake --build --preset windows
cpack --preset windows  # the download, which the windows tests unpack and check
cmake --preset host
cmake --build --preset host
cmake --preset asan
cmake --build --preset asan

status=0
ctest --preset asan -j "$(nproc)" || status=$?
ctest --preset host "$@" || status=$?
scripts/fuzz.sh 60 || status=$?
exit "$status"
