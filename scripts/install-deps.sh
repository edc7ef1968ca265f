#!/usr/bin/env bash
# Installs the Debian packages a task needs, only those that are missing.
#   scripts/install-deps.sh build|display|windows|download|native|tests|bench|fuzz|arm64|web|browser ...
set -euo pipefail

packages=()
for group in "$@"; do
  case "$group" in
    build) packages+=(cmake ninja-build g++ pkg-config util-linux) ;;
    # xdpyinfo, with which run.sh checks the display before building.
    display) packages+=(x11-utils) ;;
    # The 32-bit Vulkan loader and lavapipe are what DXVK draws on; lld links
    # the Windows executables (it fills their load configuration directory);
    # libpng is for the icon maker, built with the host's compiler.
    windows) packages+=(g++-mingw-w64-i686 binutils-mingw-w64-i686 mingw-w64-tools lld libpng-dev wine wine32:i386
                        libgl1-mesa-dri:i386 libvulkan1:i386 mesa-vulkan-drivers:i386 xvfb) ;;
    # The cross build alone, for the Windows download.
    download) packages+=(g++-mingw-w64-i686 binutils-mingw-w64-i686 mingw-w64-tools lld libpng-dev) ;;
    # libpng for the icon maker, which draws the icon at build time; libx11
    # for the handlers of SDL's X connection.
    native) packages+=(libsdl2-dev libx11-dev libpng-dev) ;;
    # openbox and xdotool: a window manager, and another client, for the
    # native window; dpkg-dev, lintian and desktop-file-utils make and check
    # the Debian package; clang-format checks the sources' layout.
    tests) packages+=(libgtest-dev libpng-dev libzip-dev libx11-dev libxtst-dev libxdamage-dev xvfb valgrind
                      openbox xdotool dpkg-dev lintian desktop-file-utils clang-format) ;;
    bench) packages+=(libbenchmark-dev util-linux) ;;
    fuzz) packages+=(clang libfuzzer-14-dev libclang-rt-14-dev llvm-14) ;;
    # The ARM64 cross build and its tests under qemu: the cross compiler, the
    # emulator, and the arm64 builds of the libraries, installed beside the
    # host's (multiarch).
    arm64) packages+=(g++-aarch64-linux-gnu qemu-user-static libsdl2-dev:arm64 libx11-dev:arm64 libgtest-dev:arm64
                      libpng-dev:arm64) ;;
    # The page: emscripten (with its system libraries prebuilt) and the
    # python3 that serves it; the browser its tests run it in.
    web) packages+=(emscripten python3) ;;
    browser) packages+=(chromium chromium-driver python3-selenium) ;;
    *) echo "install-deps: unknown group '$group'" >&2; exit 2 ;;
  esac
done

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then sudo=(); elif command -v sudo >/dev/null; then sudo=(sudo); else
  echo "install-deps: these packages are missing and neither root nor sudo is available: ${missing[*]}" >&2
  command=""
  if printf '%s\n' "${missing[@]}" | grep -q ':i386$' && ! dpkg --print-foreign-architectures | grep -qx i386; then
    command="dpkg --add-architecture i386 && apt-get update && "
  fi
  echo "install-deps: as root, this installs them: ${command}apt-get install ${missing[*]}" >&2
  if [[ " $* " == *" windows "* || " $* " == *" download "* ]]; then
    echo "install-deps: the native program (scripts/run.sh with no option) needs none of Wine's or MinGW-w64's" >&2
  fi
  exit 1
fi
echo "install-deps: installing ${missing[*]}"
if printf '%s\n' "${missing[@]}" | grep -q ':i386$' && ! dpkg --print-foreign-architectures | grep -qx i386; then
  echo "install-deps: adding the i386 architecture for 32-bit Wine"
  "${sudo[@]}" dpkg --add-architecture i386
fi
# A library installed for two architectures must be the same version in both:
# each missing arm64 one is asked for with the host's own, so that apt takes
# the host's up to the same version if it is older.
for p in "${missing[@]}"; do
  [[ "$p" != *:arm64 ]] || [ "$(dpkg --print-architecture)" = arm64 ] || missing+=("${p%:arm64}")
done
if printf '%s\n' "${missing[@]}" | grep -q ':arm64$' && [ "$(dpkg --print-architecture)" != arm64 ] \
  && ! dpkg --print-foreign-architectures | grep -qx arm64; then
  echo "install-deps: adding the arm64 architecture for the ARM64 cross build"
  "${sudo[@]}" dpkg --add-architecture arm64
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -q
"${sudo[@]}" apt-get install -y -q "${missing[@]}"
