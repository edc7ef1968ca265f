# Sourced by run.sh: whether the X display can pace frames to its refresh
# (vsync), and its rate. A display with no direct rendering (no DRI2 or DRI3,
# and not NVIDIA's GLX) is a virtual one, such as Xvfb or a VNC server, whose
# OpenGL is Mesa's software renderer: a swap there never waits for a
# retrace, so a program that asks to be paced by it draws flat out.
#   display_paces_frames      true when the display can wait for the retrace
#   display_refresh_rate      its refresh rate in whole hertz (xrandr), 60 if it gives none
#   say_display_pacing wine|dxvk
#                             on a display that cannot pace frames, says so once on
#                             stderr; for dxvk it caps DXVK at the display's rate
#                             (DXVK_FRAME_RATE) unless the caller set DXVK_FRAME_RATE

display_paces_frames() {
  timeout 10 xdpyinfo -display "$DISPLAY" -queryExtensions 2>/dev/null \
    | grep -qE '^ +(DRI2|DRI3|NV-GLX)( |$)'
}

display_refresh_rate() {
  local rate
  rate=$(timeout 10 xrandr -display "$DISPLAY" --current 2>/dev/null \
    | sed -n 's/^ .* \([0-9][0-9]*\)\.[0-9]*\*.*/\1/p' | head -n 1 || true)
  if [ -n "$rate" ] && [ "$rate" -gt 0 ]; then echo "$rate"; else echo 60; fi
}

say_display_pacing() {
  display_paces_frames && return 0
  local why="this display cannot wait for its refresh (no vsync: it has no direct rendering, as Xvfb or a VNC server has none)"
  if [ "$1" = dxvk ] && [ -z "${DXVK_FRAME_RATE+set}" ]; then
    DXVK_FRAME_RATE=$(display_refresh_rate)
    export DXVK_FRAME_RATE
    echo "run: $why; DXVK is capped at $DXVK_FRAME_RATE frames a second (DXVK_FRAME_RATE), so that the triangle turns as it would on Windows" >&2
  elif [ "$1" = dxvk ]; then
    echo "run: $why; DXVK_FRAME_RATE=$DXVK_FRAME_RATE is yours, and kept" >&2
  else
    echo "run: $why, so the program draws frames back to back: it uses a core or more and the triangle turns faster than on Windows; --dxvk caps it at the display's rate" >&2
  fi
}
