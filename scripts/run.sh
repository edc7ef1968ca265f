#!/usr/bin/env bash
# Builds the program and runs it in a window on the user's desktop:
#   scripts/run.sh          the native Linux build (SDL window)
#   scripts/run.sh --wine   the Windows build, quorvell.exe, under Wine
set -euo pipefail
cd "$(dirname "$0")/.."

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "run: no display (neither DISPLAY nor WAYLAND_DISPLAY is set); run this from a desktop session, or under xvfb-run" >&2
  exit 1
fi

case "${1:-}" in
  --wine)
    scripts/install-deps.sh build windows
    cmake --preset windows
    cmake --build --preset windows
    exec env WINEDEBUG=-all wine build/windows/app/quorvell.exe
    ;;
  "")
    scripts/install-deps.sh build native
    cmake --preset native
    cmake --build --preset native
    exec build/native/app/quorvell
    ;;
  *)
    echo "usage: scripts/run.sh [--wine]" >&2
    exit 2
    ;;
esac
