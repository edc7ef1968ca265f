# Sourced by the run and bench scripts: a Wine prefix whose Direct3D 9 is
# DXVK's, and the check, after a run, that DXVK drew.
#   dxvk_prefix <prefix> <log folder>   fetches DXVK (scripts/fetch-dxvk.sh), makes
#                                       the 32-bit prefix if it is new, puts DXVK's
#                                       d3d9.dll in its system32 and exports
#                                       WINEPREFIX, WINEARCH, WINEDLLOVERRIDES and
#                                       DXVK's log settings
#   dxvk_drew <program.exe>             prints the DXVK version and Vulkan device of
#                                       the program's last run, or fails saying why
#                                       (the log must name the fetched package's release)

dxvk_prefix() {
  scripts/fetch-dxvk.sh
  mkdir -p "$1" "$2"
  local prefix logs
  prefix=$(realpath "$1") logs=$(realpath "$2")
  rm -f "$logs"/*_d3d9.log  # an earlier run's log must not vouch for the next
  export WINEPREFIX=$prefix WINEARCH=win32 DXVK_LOG_LEVEL=info DXVK_LOG_PATH=$logs
  # Without d3d9=n Wine quietly loads its builtin d3d9 instead.
  export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d;d3d9=n"
  if [ ! -d "$prefix/drive_c/windows/system32" ]; then
    WINEDEBUG=-all wine wineboot --init >/dev/null 2>&1
  fi
  cp build/dxvk/d3d9.dll "$prefix/drive_c/windows/system32/d3d9.dll"
}

dxvk_drew() {
  local log="$DXVK_LOG_PATH/$(basename "$1" .exe)_d3d9.log" version device
  if [ ! -s "$log" ]; then
    echo "DXVK did not draw: no $log (Wine's builtin d3d9 ran instead)" >&2
    return 1
  fi
  version=$(tr -d '\r' <"$log" | sed -n 's/^info: *DXVK: \([0-9][^ ]*\)$/\1/p' | head -n 1)
  device=$(tr -d '\r' <"$log" | sed -n 's/^info: *Device : //p' | head -n 1)
  if [ -z "$version" ]; then
    echo "DXVK did not draw: $log names no DXVK version" >&2
    return 1
  fi
  local fetched
  fetched=$(cat build/dxvk/version 2>/dev/null || true)
  if [ "$(_dxvk_release "$version")" != "$(_dxvk_release "$fetched")" ]; then
    echo "DXVK did not draw: $log names DXVK $version, not the fetched package's ${fetched:-(none in build/dxvk/version)}" >&2
    return 1
  fi
  if [ -z "$device" ]; then
    echo "DXVK did not draw: $log names no Vulkan device (it found no adapter)" >&2
    return 1
  fi
  echo "DXVK $version on $device"
}

# "2.6+ds-1" (a package's version) and "2.6.0" (DXVK's log) are both "2.6":
# the numbers that name the release, without an epoch or trailing zero parts.
_dxvk_release() {
  sed -E 's/^[0-9]+://; s/^([0-9]+(\.[0-9]+)*).*/\1/; :a; s/^([0-9]+(\.[0-9]+)*)\.0$/\1/; ta' <<<"$1"
}
