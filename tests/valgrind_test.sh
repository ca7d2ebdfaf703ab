#!/usr/bin/env bash
# Runs the companions (success, error, JSON and plot paths) and the window's test suite under
# Valgrind's memcheck: any memory error or definite leak fails.
# Usage: valgrind_test.sh VFOCUS_CALC UNTMAIN_TEST VFOCUS_FIT FIXTURES_DIR
set -uo pipefail
calc=$1
window_test=$2
fit=$3
fixtures=$4
memcheck=(valgrind -q --leak-check=full --errors-for-leak-kinds=definite --show-leak-kinds=definite
  --error-exitcode=99)
failures=0
passes=0

run() { # expected-status command...
  local want=$1
  shift
  "${memcheck[@]}" "$@" >/dev/null 2>/tmp/vfocus-valgrind.$$
  local got=$?
  if [ "$got" != "$want" ]; then
    echo "FAIL (status $got, want $want): $*"
    cat /tmp/vfocus-valgrind.$$
    failures=$((failures + 1))
  else
    passes=$((passes + 1))
  fi
  rm -f /tmp/vfocus-valgrind.$$
}

run 0 "$calc" 1000 5 1100 4 1400 3
run 1 "$calc" 1000 5 1100 abc 1400 3
run 1 "$calc" --json --check 1000 4 1100 4 1400 3
run 0 "$calc" --json --check 1400 5 1100 4 1000 3
# Drawing starts a GUI application of its own, with no display.
plots=$(mktemp -d)
trap 'rm -rf "$plots"' EXIT
unset DISPLAY WAYLAND_DISPLAY
run 0 "$calc" --plot "$plots/v.png" 1000 5 1100 4 1400 3
run 0 "$calc" --plot "$plots/v.svg" --size 1200x700 1400 5 1100 4 1000 3
run 1 "$calc" --plot "$plots/missing/v.png" 1000 5 1100 4 1400 3
run 0 "$fit" --model all --json "$fixtures/nina-nan.json"
run 0 "$fit" --model all --plot "$plots/all.svg" "$fixtures/run-comma.csv"
run 1 "$fit" "$fixtures/missing.csv"
QT_QPA_PLATFORM=offscreen run 0 "$window_test"

echo "valgrind: $passes passed, $failures failed"
[ "$failures" -eq 0 ]
