#!/usr/bin/env bash
# Builds the Windows download, quorvell-<version>-win32.zip, and says where it is.
set -euo pipefail
cd "$(dirname "$0")/.."
export QUORVELL_SCRIPT=download

usage() {
  cat <<'EOF_USAGE'
usage: scripts/download.sh
Cross-builds quorvell.exe for 32-bit Windows with MinGW-w64 and packs the
download, build/windows/quorvell-<version>-win32.zip: quorvell.exe, LICENSE and
a README.txt for Windows users. Installs the Debian packages it needs first
(apt-get, as root or through sudo). scripts/test.sh builds the same zip and
tests it under Wine.
  -h, --help   this text
EOF_USAGE
}

for arg in "$@"; do
  case "$arg" in
    -h | --help)
      usage
      exit 0
      ;;
    -*) echo "download: unknown option '$arg'" >&2; usage >&2; exit 2 ;;
    *) echo "download: unexpected argument '$arg'" >&2; usage >&2; exit 2 ;;
  esac
done

. scripts/build-lock.sh
scripts/install-deps.sh build download
locked_build windows
with_lock windows cpack --preset windows >/dev/null
zip=$(ls -t build/windows/quorvell-*-win32.zip 2>/dev/null | head -n 1)
if [ -z "$zip" ]; then
  echo "download: cpack made no build/windows/quorvell-<version>-win32.zip" >&2
  exit 1
fi
echo "download: $zip ($(( ($(stat -c %s "$zip") + 1023) / 1024 )) KiB): quorvell.exe, LICENSE and README.txt"
