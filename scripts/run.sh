#!/usr/bin/env bash
# Builds the program and runs it in a window on the user's desktop:
#   scripts/run.sh          the native Linux build (SDL window)
#   scripts/run.sh --wine   the Windows build, quorvell.exe, under Wine
#   scripts/run.sh --dxvk   quorvell.exe under Wine on DXVK's Direct3D 9 (over
#                           Vulkan), in a prefix of its own in build/dxvk/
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
  --dxvk)
    scripts/install-deps.sh build windows
    cmake --preset windows
    cmake --build --preset windows
    . scripts/dxvk-prefix.sh
    dxvk_prefix build/dxvk/prefix build/dxvk/log
    status=0
    WINEDEBUG=-all wine build/windows/app/quorvell.exe || status=$?
    dxvk_drew quorvell.exe
    exit "$status"
    ;;
  "")
    scripts/install-deps.sh build native
    cmake --preset native
    cmake --build --preset native
    exec build/native/app/quorvell
    ;;
  *)
    echo "usage: scripts/run.sh [--wine | --dxvk]" >&2
    exit 2
    ;;
esac
