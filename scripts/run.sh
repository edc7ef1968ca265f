#!/usr/bin/env bash
# Builds the program and runs it in a window on the user's desktop.
set -euo pipefail
cd "$(dirname "$0")/.."
export QUORVELL_SCRIPT=run

usage() {
  cat <<'EOF'
usage: scripts/run.sh [--wine | --dxvk | --web]
Builds Quorvell and runs it in a window on your desktop until you close the
window. Installs the Debian packages it needs first (apt-get, as root or
through sudo).
  (no option)  the native Linux build, build/native/app/quorvell (SDL window)
  --wine       the Windows build, quorvell.exe, under Wine on Wine's own
               Direct3D 9, in a Wine prefix of its own in build/wine/prefix
               (--wine and --dxvk need an x86 machine)
  --dxvk       quorvell.exe under Wine on DXVK's Direct3D 9 (over Vulkan), in
               a prefix of its own in build/dxvk/prefix; DXVK's log goes to
               build/dxvk/log/
  --web        the program compiled to WebAssembly, as a page (build/web/app/
               quorvell.html, which also works opened from disk), served on
               127.0.0.1 at a free port until Ctrl-C; it prints the page's
               address to open in a browser; needs no display
  -h, --help   this text
EOF
}

refuse() {
  echo "run: $1" >&2
  usage >&2
  exit 2
}

mode=native
mode_given=
for arg in "$@"; do
  case "$arg" in
    -h | --help)
      usage
      exit 0
      ;;
    --wine | --dxvk | --web)
      [ -z "$mode_given" ] || refuse "unexpected argument '$arg'"
      mode=${arg#--}
      mode_given=1
      ;;
    -*) refuse "unknown option '$arg'" ;;
    *) refuse "unexpected argument '$arg'" ;;
  esac
done

# The Windows build is a 32-bit x86 program, which Wine runs on x86 alone.
machine=$(uname -m)
if [ "$mode" != native ] && [[ ! "$machine" =~ ^(x86_64|i[3-6]86)$ ]]; then
  echo "run: --$mode runs the 32-bit Windows build under Wine, which needs an x86 machine; this one is $machine (scripts/run.sh with no option runs the native build here)" >&2
  exit 1
fi

# The display is checked before anything is installed or built: a window
# nobody can see is not worth a build.
x_display_answers() {
  command -v xdpyinfo >/dev/null || scripts/install-deps.sh display >&2
  timeout 10 xdpyinfo -display "$DISPLAY" >/dev/null 2>&1
}
wayland_display_answers() {
  local socket=$WAYLAND_DISPLAY
  [[ "$socket" = /* ]] || socket="${XDG_RUNTIME_DIR:-/nonexistent}/$socket"
  [ -S "$socket" ]
}
if [ "$mode" = web ]; then
  :  # the page opens in whatever browser the person has
elif [ "$mode" = native ] && [ -n "${WAYLAND_DISPLAY:-}" ] && wayland_display_answers; then
  :
elif [ -n "${DISPLAY:-}" ]; then
  if ! x_display_answers; then
    echo "run: cannot open the X display '$DISPLAY' (no X server answers there, or it refuses this user); run this from a desktop session, or under xvfb-run" >&2
    exit 1
  fi
elif [ -n "${WAYLAND_DISPLAY:-}" ]; then
  if [ "$mode" = native ]; then
    echo "run: cannot reach the Wayland display '$WAYLAND_DISPLAY' (no socket there); run this from a desktop session, or under xvfb-run" >&2
  else
    echo "run: Wine needs an X display and DISPLAY is not set (only WAYLAND_DISPLAY is); run this from a desktop session with Xwayland, or under xvfb-run" >&2
  fi
  exit 1
else
  echo "run: no display (neither DISPLAY nor WAYLAND_DISPLAY is set); run this from a desktop session, or under xvfb-run" >&2
  exit 1
fi

. scripts/build-lock.sh
# A GPU's OpenGL driver keeps compiled shaders in ~/.cache unless told
# otherwise: here, they stay in the clone with everything else.
export MESA_SHADER_CACHE_DIR=${MESA_SHADER_CACHE_DIR:-$PWD/build/mesa-shader-cache}
# Wine paces the program only as fast as the display can wait for its retrace.
case "$mode" in
  wine | dxvk)
    . scripts/display-pacing.sh
    say_display_pacing "$mode"
    ;;
esac

# A 32-bit prefix of the script's own in the build tree, made once; Wine's
# first-run chatter (and its offers to install Mono and Gecko, which the
# program does not use) is kept out of the terminal, in build/wine/wineboot.log.
make_wine_prefix() {
  [ ! -d "$WINEPREFIX/drive_c/windows/system32" ] || return 0
  echo "run: making a Wine prefix of its own in build/wine/prefix (first run only)" >&2
  mkdir -p "$WINEPREFIX"
  wine wineboot --init >build/wine/wineboot.log 2>&1
  wineserver -w
}

# DXVK writes every line of its log to stderr as well as to its log file;
# here they stay in the file, and everything else comes through.
without_dxvk_log() {
  tr -d '\r' | grep --line-buffered -v -E '^(trace|debug|info|warn|err): ' >&2 || true
}

case "$mode" in
  native)
    scripts/install-deps.sh build native
    locked_build native
    exec build/native/app/quorvell
    ;;
  wine)
    scripts/install-deps.sh build windows
    locked_build windows
    export WINEPREFIX=$PWD/build/wine/prefix WINEARCH=win32 WINEDEBUG=-all
    export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
    with_lock wine/prefix make_wine_prefix
    exec wine build/windows/app/quorvell.exe
    ;;
  dxvk)
    scripts/install-deps.sh build windows
    locked_build windows
    . scripts/dxvk-prefix.sh
    if [ ! -d build/dxvk/prefix/drive_c/windows/system32 ]; then
      echo "run: making a Wine prefix of its own for DXVK in build/dxvk/prefix (first run only)" >&2
    fi
    with_lock dxvk/prefix dxvk_prefix build/dxvk/prefix build/dxvk/log
    status=0
    WINEDEBUG=-all wine build/windows/app/quorvell.exe 2> >(without_dxvk_log) || status=$?
    wait  # for the filter to pass on the last of it
    # A run that DXVK did not draw is a failed run, whatever its exit code.
    dxvk_drew quorvell.exe || { [ "$status" -ne 0 ] || status=1; }
    if [ "$status" -ne 0 ]; then
      echo "run: quorvell.exe ended with exit code $status; DXVK's log is in build/dxvk/log/" >&2
    fi
    exit "$status"
    ;;
  web)
    scripts/install-deps.sh build web
    locked_build web
    exec python3 scripts/serve-page.py build/web/app/quorvell.html
    ;;
esac
