# Sourced by the tests that run a window program on an X server of their own under a real
# window manager. Before sourcing, set program_name (as its messages name it), program_log (the
# file in $work its stderr goes to) and out_dir (where a screenshot of a failure goes).
# Gives: $work (a folder removed at exit), pids (killed at exit), fail, wait_until, and
# start_desktop WIDTHxHEIGHT, which starts Xvfb and openbox and points the program at them.

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  [ -s "$work/$program_log" ] && { echo "$program_name said:" >&2; cat "$work/$program_log" >&2; }
  [ -n "${DISPLAY:-}" ] &&
    import -window root "$out_dir/${program_name//-/_}_failure.png" 2>/dev/null || true
  exit 1
}

wait_until() { # seconds, command...
  local deadline=$((SECONDS + $1))
  shift
  until "$@" >/dev/null 2>&1; do
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.1
  done
}

start_desktop() { # WIDTHxHEIGHT
  # -displayfd: the server takes the first free display number itself and reports it.
  Xvfb -displayfd 3 -screen 0 "$1x24" -dpi 96 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
  pids+=($!)
  wait_until 10 test -s "$work/display" || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
  export DISPLAY=":$(head -n1 "$work/display")"
  export XDG_RUNTIME_DIR=$work LC_ALL=C.UTF-8
  unset QT_QPA_PLATFORM

  openbox --sm-disable 2>"$work/openbox.log" &
  pids+=($!)
  wait_until 10 wmctrl -m || fail "openbox did not start"
}
