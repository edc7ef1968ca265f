#!/usr/bin/env bash
# Builds the page and the native program on the headless backend and prints
# the page's figures beside the native ones, in one run (bench/web/page_bench.py).
set -euo pipefail
cd "$(dirname "$0")/.."
export QUORVELL_SCRIPT=bench
case "${1:-}" in
  -h | --help)
    echo "usage: scripts/bench-web.sh"
    echo "Prints the page's frame (headless chromium) beside the native headless frame,"
    echo "the page's load to first frame, and the download's size gzipped."
    exit 0
    ;;
  "") ;;
  *) echo "bench: unexpected argument '$1'" >&2; exit 2 ;;
esac
scripts/install-deps.sh build tests bench web browser
. scripts/build-lock.sh
with_lock bench _configure_and_build bench
locked_build web
with_lock web cpack --preset web >/dev/null
/usr/bin/python3 bench/web/page_bench.py --page build/web/app/quorvell.html \
  --native build/bench/bench/web/headless_frame_times \
  --zip build/web/quorvell-"$(sed -n 's/^project(Quorvell VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)"-web.zip
