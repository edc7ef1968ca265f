#!/usr/bin/env bash
# Builds everything and runs every test in five stages, then sums them up.
set -euo pipefail
cd "$(dirname "$0")/.."
export QUORVELL_SCRIPT=test

usage() {
  cat <<'EOF'
usage: scripts/test.sh [ctest selection...]
Builds everything and runs every test, in five stages:
  [1/5] build  the Windows build and its download (quorvell-<version>-win32.zip),
               the host tree, the sanitizer tree, the ARM64 tree and the page
               (build/web)
  [2/5] asan   the host tests under AddressSanitizer and UndefinedBehaviorSanitizer
  [3/5] host   every label: host, windows (the Windows build under Wine, on Wine's
               own Direct3D 9 and on DXVK's), crosscheck, scripts and web (the
               page in headless chromium)
  [4/5] arm64  the host tests that need no display, cross-built for ARM64 and run
               under qemu, but the long ones
  [5/5] fuzz   each fuzz target for 60 s from its seed corpus (scripts/fuzz.sh)
then one summary. From a fresh clone it took 11.5 minutes on 15 loaded cores
with the packages already installed (builds 2.5, asan 1, host 5, arm64 0.3,
fuzzing 2.3), and a rerun with nothing changed takes about 9; fewer cores
take longer, and the packages it installs first take what the network takes.

A ctest selection narrows stages 2 to 4 and skips the fuzz stage:
  -R, --tests-regex <regex>      tests whose names match
  -E, --exclude-regex <regex>    leave out tests whose names match
  -L, --label-regex <regex>      tests with a label that matches (host, windows,
                                 crosscheck, scripts, web, packaging, format, long)
  -LE, --label-exclude <regex>   leave out tests with a label that matches
  -U, --union                    tests that -I or -R selects, not only both
  -I, --tests-information <range> tests by number: start,end,stride,list
  -FA, -FS, -FC <regex>          leave out fixtures' set-up and clean-up
for example: scripts/test.sh -LE long   (a quick loop, about a minute of tests)
             scripts/test.sh -R Picture
  -h, --help                     this text; runs nothing
EOF
}

refuse() {
  echo "test: $1" >&2
  usage >&2
  exit 2
}

selection=()
while [ $# -gt 0 ]; do
  case "$1" in
    -h | --help)
      usage
      exit 0
      ;;
    -R | --tests-regex | -E | --exclude-regex | -L | --label-regex | -LE | --label-exclude | \
      -I | --tests-information | -FA | --fixture-exclude-any | -FS | --fixture-exclude-setup | \
      -FC | --fixture-exclude-cleanup)
      [ $# -ge 2 ] || refuse "option '$1' needs a value"
      selection+=("$1" "$2")
      shift 2
      ;;
    -U | --union)
      selection+=("$1")
      shift
      ;;
    -*) refuse "unknown option '$1'" ;;
    *) refuse "unexpected argument '$1'" ;;
  esac
done

# The Windows build runs under 32-bit Wine, and the ARM64 tree is built with
# the x86-64 cross compiler.
machine=$(uname -m)
if [ "$machine" != x86_64 ]; then
  echo "test: the tests need an x86-64 machine (they run the Windows build under 32-bit Wine and cross-build for ARM64); this one is $machine" >&2
  exit 1
fi

logs=build/test-logs
mkdir -p "$logs"
stages=(build asan host arm64 fuzz)
declare -A result tests seconds
stage_pid=

# Each stage runs in a session of its own: a Ctrl-C reaches this script
# alone, which then ends every process of the stage, however it was started
# (the tests' X servers and Wine programs have process groups of their own).
end_stage() {
  [ -n "$stage_pid" ] || return 0
  local pids tries
  stage_processes() { ps -eo pid=,sid= | awk -v sid="$stage_pid" '$2 == sid { print $1 }'; }
  pids=$(stage_processes)
  # shellcheck disable=SC2086
  [ -z "$pids" ] || kill -TERM $pids 2>/dev/null || true
  for tries in $(seq 30); do
    pids=$(stage_processes)
    [ -n "$pids" ] || return 0
    sleep 0.1
  done
  # shellcheck disable=SC2086
  kill -KILL $pids 2>/dev/null || true
}

interrupted() {
  trap '' INT TERM
  echo >&2
  echo "test: interrupted; ending the ${running:-} stage" >&2
  end_stage
  # A Wine program and its wineserver have sessions of their own; the tests'
  # scratch folders name the prefixes whose servers are still there.
  local tree
  for tree in build/host build/asan; do
    [ -d "$tree/scratch" ] || continue
    cmake -DSCRATCH="$PWD/$tree/scratch" -P tests/clear_scratch.cmake >/dev/null 2>&1 || true
  done
  exit 130
}
trap interrupted INT TERM

# run_stage <k> <name> <what> <command...>: the command's output is shown and
# kept in build/test-logs/<name>.log.
run_stage() {
  local k=$1 name=$2 what=$3 start=$SECONDS status=0
  shift 3
  echo
  echo "[$k/${#stages[@]}] $name: $what"
  running=$name
  setsid -w bash -c '"$@" 2>&1 | tee "$0"; exit "${PIPESTATUS[0]}"' "$logs/$name.log" "$@" &
  stage_pid=$!
  wait "$stage_pid" || status=$?
  stage_pid=
  seconds[$name]=$((SECONDS - start))
  # ctest's own summary line, where the stage has one.
  tests[$name]=$(tr -d '\r' <"$logs/$name.log" \
    | sed -n 's/^[0-9]*% tests passed, \([0-9]*\) tests\{0,1\} failed out of \([0-9]*\)$/\2 tests, \1 failed/p' | tail -n 1)
  if [ -z "${tests[$name]}" ] && grep -q '^No tests were found' "$logs/$name.log"; then
    tests[$name]="no tests selected"
  fi
  if [ "$status" -eq 0 ]; then result[$name]=passed; else result[$name]=failed; fi
  echo "[$k/${#stages[@]}] $name ${result[$name]} in $(duration "${seconds[$name]}")"
}

duration() {
  if [ "$1" -ge 60 ]; then printf '%dm %02ds' $(($1 / 60)) $(($1 % 60)); else printf '%ds' "$1"; fi
}

# The build stage's commands: a fixed script, nothing from the command line.
build_commands='
set -euo pipefail
. scripts/build-lock.sh
scripts/install-deps.sh build windows native tests arm64 web browser
locked_build windows
# The download, which the windows tests unpack and check.
with_lock windows cpack --preset windows
locked_build host
locked_build asan
locked_build arm64
# The page and its download, which the web tests open in chromium.
locked_build web
with_lock web cpack --preset web
'

run_stage 1 build "the Windows build and its download, the host, asan and arm64 trees, the page" \
  bash -c "$build_commands"

if [ "${result[build]}" = passed ]; then
  # With a selection a stage may select nothing; the run fails only if no
  # stage selects anything.
  no_tests=()
  [ ${#selection[@]} -eq 0 ] || no_tests=(--no-tests=ignore)
  run_stage 2 asan "the host tests under AddressSanitizer and UndefinedBehaviorSanitizer" \
    ctest --preset asan -j "$(nproc)" "${no_tests[@]}" "${selection[@]}"
  run_stage 3 host "every label: host, windows (under Wine), crosscheck, scripts, web" \
    ctest --preset host "${no_tests[@]}" "${selection[@]}"
  run_stage 4 arm64 "the headless host tests for ARM64, under qemu" \
    ctest --preset arm64 -j "$(nproc)" "${no_tests[@]}" "${selection[@]}"
  if [ ${#selection[@]} -eq 0 ]; then
    run_stage 5 fuzz "each fuzz target for 60 s" scripts/fuzz.sh 60
  else
    echo
    echo "[5/5] fuzz: skipped, since a test selection was given (${selection[*]})"
    result[fuzz]=skipped
  fi
else
  for name in asan host arm64 fuzz; do result[$name]="not run"; done
fi

echo
echo "== Summary"
failed=()
for name in "${stages[@]}"; do
  line=$(printf '%-6s %-8s' "$name" "${result[$name]}")
  [ -z "${tests[$name]:-}" ] || line="$line ${tests[$name]},"
  [ -z "${seconds[$name]:-}" ] || line="$line $(duration "${seconds[$name]}")"
  echo "$line"
  [ "${result[$name]}" != failed ] || failed+=("$name")
done
if [ ${#selection[@]} -gt 0 ] && [ ${#failed[@]} -eq 0 ] \
  && [ "${tests[asan]:-}" = "no tests selected" ] && [ "${tests[host]:-}" = "no tests selected" ] \
  && [ "${tests[arm64]:-}" = "no tests selected" ]; then
  echo "FAILED: no test matches the selection ${selection[*]}"
  exit 1
fi
if [ ${#failed[@]} -gt 0 ]; then
  (IFS=,; echo "FAILED: ${failed[*]}" | sed 's/,/, /g')
  exit 1
fi
if [ "${result[fuzz]}" = skipped ]; then
  echo "all 4 stages run passed (fuzz skipped)"
else
  echo "all ${#stages[@]} stages passed"
fi
