#!/usr/bin/env bash
# Builds the benchmarks and prints their figures: the stand-in's frame cost
# against the floor of the same work (Google Benchmark, on one core), for
# the program's own window first; then frames per second of the same
# renderer on Wine's Direct3D 9 (llvmpipe, all its threads) and on DXVK's
# (Mesa's Vulkan driver, whose device is llvmpipe, all its threads) beside the stand-in's on one core, for the
# program's window and the unstretched one, and the stand-in's native SDL
# window both ways it shows a frame, back to back and paced (and its own
# pixels written whole at every frame, for comparison), with the CPU time
# the program and the X server spend per frame.
#   scripts/bench.sh [frames]     frames for the frame-rate comparison (default 2000)
set -euo pipefail
export QUORVELL_SCRIPT=bench
cd "$(dirname "$0")/.."
frames=${1:-2000}
core=${QUORVELL_BENCH_CORE:-0}

scripts/install-deps.sh build windows native tests bench
# Each tree built holding its lock, as every script builds it.
. scripts/build-lock.sh
build_targets() {
  local preset=$1
  shift
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" --target "$@"
}
with_lock bench build_targets bench frame_bench pipeline_bench frame_rate frame_rate_native
with_lock windows build_targets windows frame_rate

echo
echo "== Frame cost on one core (core $core), medians of 5 runs"
taskset -c "$core" build/bench/bench/frame_bench --benchmark_repetitions=5 \
  --benchmark_report_aggregates_only=true --benchmark_min_time=0.5

echo
echo "== Hostile triangles beside an ordinary one and a fill of the target (core $core), medians of 5 runs"
taskset -c "$core" build/bench/bench/pipeline_bench --benchmark_repetitions=5 \
  --benchmark_report_aggregates_only=true --benchmark_min_time=0.2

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

# Frames per second of `frame_rate` with the arguments given, or nothing.
fps() { sed -n 's/.*fps=\([0-9.]*\).*/\1/p' <<<"$1"; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.1f", a / b }'; }
wine_rate() {
  fps "$(wine build/windows/bench/frame_rate/frame_rate.exe "$@" </dev/null 2>/dev/null | tr -d '\r')"
}

# The program's own window (800 x 600 outer, so every frame is stretched)
# and the window whose client area is the back buffer (nothing stretched).
windows=("800 600" "808 627")
declare -A wine_fps dxvk_fps host_fps
for size in "${windows[@]}"; do
  wine_fps[$size]=$(wine_rate "$frames" $size) || true
  host_fps[$size]=$(fps "$(taskset -c "$core" build/bench/bench/frame_rate/frame_rate "$frames" $size)") || true
done
# The same program in a prefix of its own whose d3d9 is DXVK's; the runs
# count only if DXVK's log shows that DXVK drew them.
. scripts/dxvk-prefix.sh
if dxvk_prefix "$session/dxvk-prefix" "$session/dxvk-log" >&2; then
  for size in "${windows[@]}"; do
    dxvk_fps[$size]=$(wine_rate "$frames" $size) || true
  done
fi
dxvk_drew=$(DXVK_LOG_PATH="$session/dxvk-log" dxvk_drew frame_rate.exe)
# The native SDL window of the program's size on this display, both ways it
# shows a frame (its own pixels, and the GL texture it can fall back to),
# presenting back to back and paced to the display. Beside each: the CPU
# time the program and the X server spent per frame.
ticks=$(getconf CLK_TCK)
server_ticks() { awk '{ print $14 + $15 }' "/proc/$xvfb/stat"; }
# Prints "fps program_ms server_ms" for one run of frame_rate_native.
native_run() {
  local present=$1 frames=$2; shift 2
  local before after out
  before=$(server_ticks)
  out=$( (QUORVELL_SDL_PRESENT=$present build/bench/bench/frame_rate/frame_rate_native "$frames" 800 600 "$@"; times) 2>&1)
  after=$(server_ticks)
  local rate cpu
  rate=$(fps "$out")
  # times: the shell's own line, then its children's user and system time.
  cpu=$(tail -1 <<<"$out" | awk '{ gsub(/[ms]/, " "); print ($1 * 60 + $2) + ($3 * 60 + $4) }')
  [ -n "$rate" ] || return 1
  awk -v r="$rate" -v c="$cpu" -v n="$frames" -v s=$((after - before)) -v t="$ticks" \
    'BEGIN { printf "%s %.3f %.3f\n", r, c * 1000 / (n + 20), s * 1000 / t / n }'
}
# The median of three runs, by frames per second: a shared machine's
# runs of a second or two vary by half.
native_median() {
  local runs=() run
  for _ in 1 2 3; do
    run=$(native_run "$@") || return 1
    runs+=("$run")
  done
  printf '%s\n' "${runs[@]}" | sort -n | sed -n 2p
}
# The first window on a new X server pays for the server's first use of
# its shared memory; a short run takes that before anything is measured.
native_run surface 200 immediate >/dev/null || true
declare -A native
for present in surface texture; do
  native[$present immediate]=$(native_median "$present" "$frames" immediate) || true
  native[$present paced]=$(native_run "$present" 300) || true
done
# The window's own pixels with every frame written and shown whole, for
# what writing only what changes saves the program and the X server.
native[surface-whole immediate]=$(native_median surface-whole "$frames" immediate) || true

for size in "${windows[@]}"; do
  if [ -z "${wine_fps[$size]}" ] || [ -z "${dxvk_fps[$size]:-}" ] || [ -z "${host_fps[$size]}" ]; then
    echo "bench: a frame-rate run for the $size window printed no figure" >&2
    exit 1
  fi
done
for key in "surface immediate" "surface-whole immediate" "surface paced" "texture immediate" "texture paced"; do
  if [ -z "${native[$key]:-}" ]; then
    echo "bench: the native window's run ($key) printed no figure" >&2
    exit 1
  fi
done

echo
echo "== Frames per second, $frames frames drawn back to back ($dxvk_drew)"
printf '%-26s %-44s %10s\n' "window (outer size)" "renderer" "fps"
for size in "${windows[@]}"; do
  name="${size/ / x }"
  [ "$size" = "800 600" ] && name="$name, the program's" || name="$name, unstretched"
  printf '%-26s %-44s %10s\n' "$name" "Wine d3d9 on llvmpipe, all $(nproc) cores" "${wine_fps[$size]}"
  printf '%-26s %-44s %10s\n' "" "DXVK d3d9 on llvmpipe (Vulkan), all $(nproc) cores" "${dxvk_fps[$size]}"
  printf '%-26s %-44s %10s\n' "" "stand-in, headless, one core" "${host_fps[$size]}"
  printf '%-26s %-44s %10s\n' "" "stand-in / Wine" "$(ratio "${host_fps[$size]}" "${wine_fps[$size]}")"
done

echo
echo "== The native SDL window on Xvfb, 800 x 600 (the program's), CPU time per frame"
echo "   (immediate: the median of three runs; the GL texture is what QUORVELL_SDL_PRESENT=texture asks for;"
echo "   program / headless: the program's CPU per frame over the headless frame of the same renderer above)"
headless_ms=$(awk -v f="${host_fps[800 600]}" 'BEGIN { printf "%.4f", 1000 / f }')
printf '%-50s %10s %12s %12s %18s\n' "presentation" "fps" "program ms" "X server ms" "program / headless"
for key in "surface immediate" "surface-whole immediate" "surface paced" "texture immediate" "texture paced"; do
  read -r rate program server <<<"${native[$key]}"
  case $key in
    surface-whole*) name="window's own pixels, each frame whole" ;;
    surface*) name="window's own pixels" ;;
    texture*) name="GL texture" ;;
  esac
  [ "${key#* }" = immediate ] && name="$name, immediate" || name="$name, paced"
  printf '%-50s %10s %12s %12s %18s\n' "$name" "$rate" "$program" "$server" \
    "$(awk -v p="$program" -v h="$headless_ms" 'BEGIN { printf "%.2f", p / h }')"
done
read -r _ _ changes_server <<<"${native[surface immediate]}"
read -r _ _ whole_server <<<"${native[surface-whole immediate]}"
echo "X server CPU per frame, writing what changes / writing whole: $(awk -v a="$changes_server" -v b="$whole_server" 'BEGIN { printf "%.2f", a / b }')"
