# What the whole-program tests share, sourced by each: the tally, the comparison of one run with
# what it should have given, and the closing line that CTest's log shows.
failures=0
passes=0

# compare_run NAME WANT_STATUS WANT_STDOUT WANT_STDERR GOT_STATUS GOT_STDOUT GOT_STDERR
# ('*' as WANT_STDERR takes any stderr)
compare_run() {
  local name=$1 status=$2 out=$3 err=$4 got_status=$5 got_out=$6 got_err=$7
  if [ "$got_status" != "$status" ] || [ "$got_out" != "$out" ] ||
     { [ "$err" != '*' ] && [ "$got_err" != "$err" ]; }; then
    echo "FAIL $name: status $got_status (want $status)"
    echo "  stdout: $got_out"
    echo "  want:   $out"
    echo "  stderr: $got_err"
    echo "  want:   $err"
    failures=$((failures + 1))
  else
    passes=$((passes + 1))
  fi
}

# expect NAME STATUS STDOUT STDERR [STDIN-FILE] -- ARGUMENTS...: runs $program with ARGUMENTS
# ('*' as STDERR takes any stderr; $work holds its stderr meanwhile). vfocus-calc's test has one
# of its own, which also sets the locale.
expect() {
  local name=$1 status=$2 out=$3 err=$4 input=/dev/null
  shift 4
  if [ "$1" != -- ]; then input=$1; shift; fi
  shift
  local got_out got_err got_status
  got_out=$("$program" "$@" <"$input" 2>"$work/stderr")
  got_status=$?
  got_err=$(cat "$work/stderr")
  compare_run "$name" "$status" "$out" "$err" "$got_status" "$got_out" "$got_err"
}

check() { # NAME COMMAND...: passes when COMMAND succeeds
  local name=$1
  shift
  if "$@"; then passes=$((passes + 1)); else echo "FAIL $name"; failures=$((failures + 1)); fi
}

finish() { # PROGRAM: the tally, and the status that says whether everything passed
  echo "$1: $passes passed, $failures failed"
  [ "$failures" -eq 0 ]
}
