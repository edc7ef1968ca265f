#!/usr/bin/env bash
# Builds the benchmarks and prints their figures: the stand-in's frame cost
# against the memory floor (Google Benchmark, on one core), and frames per
# second of the same renderer on Wine's Direct3D 9 (llvmpipe, all its
# threads) and on DXVK's (lavapipe, all its threads) beside the stand-in's
# on one core.
#   scripts/bench.sh [frames]     frames for the frame-rate comparison (default 2000)
set -euo pipefail
cd "$(dirname "$0")/.."
frames=${1:-2000}
core=${QUORVELL_BENCH_CORE:-0}

scripts/install-deps.sh build windows native tests bench
cmake --preset bench >/dev/null
cmake --build --preset bench --target frame_bench frame_rate
cmake --preset windows >/dev/null
cmake --build --preset windows --target frame_rate

echo
echo "== Frame cost on one core (core $core), medians of 5 runs"
taskset -c "$core" build/bench/bench/frame_bench --benchmark_repetitions=5 \
  --benchmark_report_aggregates_only=true --benchmark_min_time=0.5

session=$(mktemp -d /tmp/quorvell-bench-XXXXXX)
cleanup() {
  WINEPREFIX="$session/prefix" wineserver -k 2>/dev/null || true
  WINEPREFIX="$session/dxvk-prefix" wineserver -k 2>/dev/null || true
  [ -n "${xvfb:-}" ] && kill "$xvfb" 2>/dev/null || true
  rm -rf "$session"
}
trap cleanup EXIT
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$session/display" >"$session/xvfb.log" 2>&1 &
xvfb=$!
for _ in $(seq 100); do [ -s "$session/display" ] && break; sleep 0.1; done
if [ ! -s "$session/display" ]; then
  echo "bench: Xvfb gave no display within 10 s; its log:" >&2
  cat "$session/xvfb.log" >&2
  exit 1
fi
export DISPLAY=":$(cat "$session/display")" WINEPREFIX="$session/prefix" WINEARCH=win32 \
  WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
mkdir -p "$WINEPREFIX"
wineserver -p
wine wineboot --init >/dev/null 2>&1

wine_line=$(wine build/windows/bench/frame_rate/frame_rate.exe "$frames" </dev/null 2>/dev/null | tr -d '\r') || true
# The same program in a prefix of its own whose d3d9 is DXVK's; the run
# counts only if DXVK's log shows that DXVK drew it.
. scripts/dxvk-prefix.sh
dxvk_line=$(
  dxvk_prefix "$session/dxvk-prefix" "$session/dxvk-log" >&2 \
    && wine build/windows/bench/frame_rate/frame_rate.exe "$frames" </dev/null 2>/dev/null | tr -d '\r'
) || true
dxvk_drew=$(DXVK_LOG_PATH="$session/dxvk-log" dxvk_drew frame_rate.exe)
host_line=$(taskset -c "$core" build/bench/bench/frame_rate/frame_rate "$frames") || true
fps() { sed -n 's/.*fps=\([0-9.]*\).*/\1/p' <<<"$1"; }
wine_fps=$(fps "$wine_line")
dxvk_fps=$(fps "$dxvk_line")
host_fps=$(fps "$host_line")
if [ -z "$wine_fps" ] || [ -z "$dxvk_fps" ] || [ -z "$host_fps" ]; then
  echo "bench: a frame-rate run printed no figure (Wine: '$wine_line', DXVK: '$dxvk_line', stand-in: '$host_line')" >&2
  exit 1
fi

echo
echo "== Frames per second, $frames frames drawn back to back ($dxvk_drew)"
printf '%-46s %12s\n' "renderer" "fps"
printf '%-46s %12s\n' "Wine d3d9 on llvmpipe, all $(nproc) cores" "$wine_fps"
printf '%-46s %12s\n' "DXVK d3d9 on lavapipe, all $(nproc) cores" "$dxvk_fps"
printf '%-46s %12s\n' "stand-in, one core" "$host_fps"
printf '%-46s %12s\n' "stand-in / Wine" "$(awk -v a="$host_fps" -v b="$wine_fps" 'BEGIN { printf "%.1f", a / b }')"
