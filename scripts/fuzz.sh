#!/usr/bin/env bash
# Builds the fuzz targets (clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each for the seconds given (60 if
# none) from its seed corpus; fails on any finding.
#   scripts/fuzz.sh [seconds]
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
if ! [[ "$seconds" =~ ^[0-9]+$ ]] || [ "$seconds" -eq 0 ]; then
  echo "fuzz: seconds must be a positive whole number, not '$seconds'" >&2
  exit 2
fi

scripts/install-deps.sh build native tests fuzz
cmake --preset fuzz -DQUORVELL_FUZZ_SECONDS="$seconds"
cmake --build --preset fuzz
ctest --preset fuzz
