# Sourced by the run, test, fuzz and benchmark scripts: a build tree is
# configured and built by one script at a time, so that two runs at once
# never write the same tree together (a second waits, then builds).
#   locked_build <preset> [cmake configure arguments...]
#   with_lock <name> <command...>   runs the command holding the lock on build/<name>
#                                   (the file build/.<name, / as ->.lock)
# A failing command ends the script (set -e), which lets the lock go.

with_lock() {
  local name=$1
  shift
  mkdir -p build
  exec 9>"build/.${name//\//-}.lock"
  if ! flock -n 9; then
    echo "${QUORVELL_SCRIPT:-build}: another run is using build/$name; waiting for it" >&2
    flock 9
  fi
  "$@"
  exec 9>&-
}

locked_build() {
  local preset=$1
  shift
  with_lock "$preset" _configure_and_build "$preset" "$@"
}

_configure_and_build() {
  local preset=$1
  shift
  cmake --preset "$preset" "$@" >/dev/null
  # A tree with nothing to do says nothing.
  cmake --build --preset "$preset" | { grep --line-buffered -vx 'ninja: no work to do\.' || true; }
}
