#!/usr/bin/env bash
# Builds the fuzz targets (clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each for the seconds given (60 if
# none) from its seed corpus; fails on any finding. While a target runs, a
# line every 10 s says which, for how long, and its latest coverage. With
# --coverage, builds them with clang's coverage instead, runs each once over
# its seed corpus (and over what earlier runs gathered in build/fuzz, if
# anything) and prints the line coverage of the stand-in (platform/).
#   scripts/fuzz.sh [seconds]
#   scripts/fuzz.sh --coverage
set -euo pipefail
cd "$(dirname "$0")/.."
export QUORVELL_SCRIPT=fuzz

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
. scripts/build-lock.sh
locked_build fuzz -DQUORVELL_FUZZ_SECONDS="$seconds"

mkdir -p build/fuzz
log=build/fuzz/fuzz.log
ctest_pid=

# Every process under ctest, children before their parents' turn comes.
descendants() {
  local child
  for child in $(ps -o pid= --ppid "$1" 2>/dev/null); do
    echo "$child"
    descendants "$child"
  done
}
interrupted() {
  trap '' INT TERM
  if [ -n "$ctest_pid" ]; then
    # shellcheck disable=SC2046
    kill -TERM "$ctest_pid" $(descendants "$ctest_pid") 2>/dev/null || true
    wait "$ctest_pid" 2>/dev/null || true
  fi
  echo "fuzz: interrupted; the fuzzers' output is in $log" >&2
  exit 130
}
trap interrupted INT TERM

# ctest -V passes each fuzzer's output through as it comes ("<test number>:
# <line>"); the whole of it is kept in the log.
ctest --preset fuzz -V >"$log" 2>&1 &
ctest_pid=$!
target=
next_report=0
while kill -0 "$ctest_pid" 2>/dev/null; do
  sleep 1 &
  wait $! || true
  now=$(sed -n 's/^ *Start *[0-9]*: \([A-Za-z0-9_]*\)$/\1/p' "$log" | tail -n 1)
  if [ -n "$now" ] && [ "$now" != "$target" ]; then
    target=$now
    target_start=$SECONDS
    next_report=$((SECONDS + 10))
    echo "fuzz: $target, for $seconds s"
  fi
  if [ -n "$target" ] && [ "$SECONDS" -ge "$next_report" ]; then
    next_report=$((next_report + 10))
    # libFuzzer's latest status line: inputs run, coverage, corpus and speed;
    # none yet while a large corpus is still being read (grep finds nothing).
    latest=$(tr -d '\r' <"$log" | { grep -E "^[0-9]+: #[0-9]+"$'\t' || true; } | tail -n 1 \
      | sed -n 's/^[0-9]*: #\([0-9]*\)\t[A-Za-z]* *\(cov: [0-9]*\).*\(corp: [^ ]*\).*\(exec\/s: [0-9]*\).*/\1 inputs, \2, \3, \4/p')
    echo "fuzz: $target $((SECONDS - target_start)) s of $seconds s${latest:+: $latest}"
  fi
done
status=0
wait "$ctest_pid" || status=$?
ctest_pid=

# ctest's own result lines and summary, without the fuzzers' output.
tr -d '\r' <"$log" | grep -E '^ *[0-9]+/[0-9]+ Test +#|tests passed|^The following tests|^[[:space:]]+[0-9]+ - |^Total Test time' || true
if [ "$status" -ne 0 ]; then
  echo "fuzz: a target failed; its output and the input that found it are in $log and build/fuzz/tests/fuzz/<target>_run/" >&2
  # The end of each failed target's output, where libFuzzer says what it found.
  for number in $(tr -d '\r' <"$log" | sed -n 's/^ *[0-9]*\/[0-9]* Test *#\([0-9]*\):.*\*\*\*.*/\1/p'); do
    tr -d '\r' <"$log" | grep "^$number: " | tail -n 40 >&2
  done
fi
exit "$status"
