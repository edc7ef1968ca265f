#!/usr/bin/env bash
# Builds quorvell.exe and runs it under Wine on the user's display.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ -z "${DISPLAY:-}" ]; then
  echo "run: no display (DISPLAY is not set); run this from a desktop session, or under xvfb-run" >&2
  exit 1
fi
scripts/install-deps.sh build windows
cmake --preset windows
cmake --build --preset windows
exec env WINEDEBUG=-all wine build/windows/app/quorvell.exe
