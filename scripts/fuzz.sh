#!/usr/bin/env bash
# Builds the fuzz targets (clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each for the seconds given (60 if
# none) from its seed corpus; fails on any finding. With --coverage, builds
# them with clang's coverage instead, runs each once over its seed corpus
# (and over what earlier runs gathered in build/fuzz, if anything) and
# prints the line coverage of the stand-in (platform/).
#   scripts/fuzz.sh [seconds]
#   scripts/fuzz.sh --coverage
set -euo pipefail
cd "$(dirname "$0")/.."

if [ "${1:-}" = "--coverage" ]; then
  scripts/install-deps.sh build native tests fuzz
  for tool in llvm-profdata-14 llvm-cov-14; do
    if ! command -v "$tool" >/dev/null; then
      echo "fuzz: --coverage needs $tool (Debian package llvm-14)" >&2
      exit 2
    fi
  done
  build=build/fuzz-coverage
  cmake --preset fuzz -B "$build" \
    -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link -fprofile-instr-generate -fcoverage-mapping" \
    -DCMAKE_EXE_LINKER_FLAGS="-fprofile-instr-generate"
  cmake --build "$build" --target fuzz_targets
  profiles=$build/profiles
  rm -rf "$profiles"
  mkdir -p "$profiles"
  objects=()
  for seeds in tests/fuzz/corpus/*/; do
    target=$(basename "$seeds")
    corpora=("$seeds")
    gathered=build/fuzz/tests/fuzz/${target}_run/corpus
    if [ -d "$gathered" ] && [ -n "$(ls -A "$gathered")" ]; then
      corpora+=("$gathered")
    fi
    echo "== $target over ${corpora[*]}"
    LLVM_PROFILE_FILE="$profiles/$target.profraw" "$build/tests/fuzz/$target" -runs=0 \
      -rss_limit_mb=3072 "${corpora[@]}" 2>&1 | tail -n 1
    objects+=(-object "$build/tests/fuzz/$target")
  done
  llvm-profdata-14 merge -o "$profiles/all.profdata" "$profiles"/*.profraw
  llvm-cov-14 report -instr-profile "$profiles/all.profdata" "${objects[@]:1}" platform
  echo "fuzz: line by line: llvm-cov-14 show -instr-profile $profiles/all.profdata ${objects[*]:1} <file>"
  exit 0
fi

seconds=${1:-60}
if ! [[ "$seconds" =~ ^[0-9]+$ ]] || [ "$seconds" -eq 0 ]; then
  echo "fuzz: seconds must be a positive whole number, not '$seconds'" >&2
  exit 2
fi

scripts/install-deps.sh build native tests fuzz
cmake --preset fuzz -DQUORVELL_FUZZ_SECONDS="$seconds"
cmake --build --preset fuzz
ctest --preset fuzz
