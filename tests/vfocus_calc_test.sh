#!/usr/bin/env bash
# Runs the real vfocus-calc and compares its exit status, stdout and stderr with what a script
# relies on. Usage: vfocus_calc_test.sh PATH-TO-vfocus-calc [PATH-TO-lowered_precision_shim.so]
set -uo pipefail
calc=$1
shim=${2:-}
source "$(dirname "$0")/program_checks.sh"

# expect NAME STATUS STDOUT STDERR -- [ENV=VALUE ...] -- ARGUMENTS...
expect() {
  local name=$1 status=$2 out=$3 err=$4
  shift 4
  [ "$1" = -- ] && shift
  local environment=()
  while [ "$1" != -- ]; do environment+=("$1"); shift; done
  shift
  local got_out got_err got_status
  got_out=$(env -u LC_ALL -u LC_NUMERIC LANG=C.UTF-8 "${environment[@]}" "$calc" "$@" 2>/tmp/vfocus-calc-err.$$)
  got_status=$?
  got_err=$(cat /tmp/vfocus-calc-err.$$)
  rm -f /tmp/vfocus-calc-err.$$
  compare_run "$name" "$status" "$out" "$err" "$got_status" "$got_out" "$got_err"
}

nl=$'\n'
# The synopsis that follows every usage error.
usage="Usage: vfocus-calc [--json] [--check] [--plot FILE [--size WxH]]
                   DISTANCE1 FWHM1 DISTANCE2 FWHM2 DISTANCE3 FWHM3
Try 'vfocus-calc --help' for more information."
expect worked-example 0 "Best focus: 1300${nl}Uncertainty: 400" "" -- -- 1000 5 1100 4 1400 3
expect negative-numbers-are-not-options 0 "Best focus: -700${nl}Uncertainty: 399" "" -- -- \
  -1001 5 -901 4 -600 3
expect separator-alone-is-a-number 0 "Best focus: 1000${nl}Uncertainty: 0" "" -- -- 1000 -.5 1000 -.4 1000 -.5
expect empty-distance 1 "" "Distance 3 is empty." -- -- 1000 5 1100 4 "" 3
expect empty-fwhm-checked-after-distances 1 "" "FWHM 1 is empty." -- -- 1000 "" 1100 4 1400 3
expect width-error-with-full-stop 1 "" "'abc' is not a valid floating point value." -- -- \
  x 5 1100 abc 1400 3
expect position-error 1 "" "'12.5' is not a valid integer value." -- -- \
  1000 5 12.5 4 1400 3
expect division-by-zero 1 "" "Floating point division by zero." -- -- 1000 4 1100 4 1400 3
expect out-of-range 1 "" "Best focus is out of range." -- -- 2147483647 2 2147483646 1 2147483647 0
expect bytes-are-named-as-given 1 "" $'\'\xff\xfe<b>\' is not a valid floating point value.' -- -- \
  1 $'\xff\xfe<b>' 2 3 4 5
expect german-comma 0 "Best focus: 1325${nl}Uncertainty: 350" "" -- LC_ALL=de_DE.UTF-8 -- \
  1000 2,5 1100 2 1450 1,5
expect german-rejects-dot 1 "" "'2.5' is not a valid floating point value." -- LC_ALL=de_DE.UTF-8 -- \
  1000 2.5 1100 2 1450 1,5
expect german-from-lang 0 "Best focus: 1325${nl}Uncertainty: 350" "" -- LANG=de_DE.UTF-8 -- \
  1000 2,5 1100 2 1450 1,5
expect german-negative-comma-width 0 "Best focus: 1000${nl}Uncertainty: 0" "" -- LC_ALL=de_DE.UTF-8 -- \
  1000 -,5 1000 -,4 1000 -,5
expect too-few 2 "" '*' -- -- 1000 5 1100 4 1400
expect too-many 2 "" '*' -- -- 1000 5 1100 4 1400 3 7
expect unknown-option 2 "" '*' -- -- --frobnicate 1000 5 1100 4 1400 3
expect json-given-twice 2 "" "vfocus-calc: option '--json' given twice${nl}$usage" -- -- \
  --json 1000 5 1100 4 1400 3 --json
expect check-given-twice 2 "" "vfocus-calc: option '--check' given twice${nl}$usage" -- -- \
  --check --check 1000 5 1100 4 1400 3
expect flag-with-value 2 "" "vfocus-calc: option '--check' doesn't allow an argument${nl}$usage" -- -- \
  --check=yes 1000 5 1100 4 1400 3
expect unknown-option-with-value 2 "" "vfocus-calc: unknown option '--frob=1'${nl}$usage" -- -- \
  --frob=1 1000 5 1100 4 1400 3
expect double-dash-ends-options 1 "" "'-x' is not a valid integer value." -- -- -- -x 5 1100 4 1400 3
expect options-after-double-dash-are-readings 1 "" "'--json' is not a valid floating point value." -- -- \
  -- 1000 5 1100 4 1400 --json

# Whatever is not an option is a reading, so the calculation names it as the window would.
expect letters-after-minus-are-readings 1 "" "'-x' is not a valid integer value." -- -- -x 5 1100 4 1400 3
expect minus-exponent-is-a-reading 1 "" "'-e5' is not a valid floating point value." -- -- \
  1000 -e5 1100 4 1400 3
expect minus-comma-in-a-point-locale 1 "" "'-,5' is not a valid floating point value." -- -- \
  1000 -,5 1100 4 1400 3
expect minus-point-in-a-comma-locale 1 "" "'-.5' is not a valid floating point value." -- \
  LC_ALL=de_DE.UTF-8 -- 1000 -.5 1100 4 1400 3
expect lone-minus-is-a-reading 1 "" "'-' is not a valid integer value." -- -- - 5 1100 4 1400 3

version_text="vfocus-calc (vfocus) ${VFOCUS_VERSION:-1.0.0}
Copyright (C) 2026 The vfocus developers
License MIT: <https://opensource.org/licenses/MIT>.
This is free software: you are free to change and redistribute it.
There is NO WARRANTY, to the extent permitted by law."
expect version 0 "$version_text" "" -- -- --version

for option in --help -h; do
  help=$("$calc" $option 1000) && [[ $help == Usage:* && $help == *$'\nFull documentation: man vfocus-calc' ]] &&
    passes=$((passes + 1)) || { echo "FAIL help $option: $help"; failures=$((failures + 1)); }
done

# A reading on stderr never reaches the terminal as a control: CR from a CRLF file, escape
# sequences, DEL, C1 controls raw or in UTF-8, a right-to-left override. Other bytes are kept.
expect carriage-return-is-shown 1 "" "'5\\r' is not a valid floating point value." -- -- \
  1000 $'5\r' 1100 4 1400 3
expect escape-sequence-is-shown 1 "" "'\\x1b[2J\\x1b]0;title\\a5' is not a valid floating point value." \
  -- -- 1000 $'\e[2J\e]0;title\a5' 1100 4 1400 3
expect del-and-c0-are-shown 1 "" "'\\x7f\\x01\\t' is not a valid integer value." -- -- \
  $'\x7f\x01\t' 5 1100 4 1400 3
expect c1-controls-are-shown 1 "" $'\'\\u009b\\x9b\\u0085\xc2\xa0\' is not a valid floating point value.' -- -- \
  1000 $'\xc2\x9b\x9b\xc2\x85\xc2\xa0' 1100 4 1400 3
expect bidi-override-is-shown 1 "" "'\\u202e5.5\\u2069' is not a valid floating point value." -- -- \
  1000 $'\xe2\x80\xae5.5\xe2\x81\xa9' 1100 4 1400 3
expect unknown-option-is-shown 2 "" "vfocus-calc: unknown option '--\\x1b[31m'${nl}$usage" \
  -- -- $'--\e[31m' 1000 5 1100 4 1400 3
expect json-keeps-its-own-escapes 1 \
  '{"error":{"kind":"EConvertError","message":"'"'"'5\r\u001b'"'"' is not a valid floating point value"}}' \
  "" -- -- --json 1000 $'5\r\e' 1100 4 1400 3

# --json: one object on stdout, whatever happens, with the plain form's exit codes.
expect json-results 0 '{"best_focus":1300,"uncertainty":400}' "" -- -- --json 1000 5 1100 4 1400 3
expect json-empty 1 '{"empty":"Distance 3"}' "" -- -- --json 1000 5 1100 4 "" 3
expect json-error-without-full-stop 1 \
  '{"error":{"kind":"EConvertError","message":"'"'"'x'"'"' is not a valid integer value"}}' "" -- -- \
  --json x 5 1100 4 1400 3
expect json-escapes-any-text 1 \
  '{"error":{"kind":"EConvertError","message":"'"'"'\"\\\u0001\t'"'"' is not a valid floating point value"}}' \
  "" -- -- --json 1 $'"\\\x01\t' 2 3 4 5
expect json-invalid-utf8-is-replaced 1 \
  '{"error":{"kind":"EConvertError","message":"'"'"'a'$'\xef\xbf\xbd''b'"'"' is not a valid floating point value"}}' \
  "" -- -- --json 1 $'a\xffb' 2 3 4 5
expect json-overflow 1 '{"error":{"kind":"EOverflow","message":"Floating point overflow"}}' "" -- -- \
  1000 1e0500 1100 4 1400 3 --json

# --check: warnings on stderr only, never another result or exit code.
expect check-good-readings 0 "Best focus: 1300${nl}Uncertainty: 400" "" -- -- --check 1000 5 1100 4 1400 3
expect check-reversed-positions 0 "Best focus: 1500${nl}Uncertainty: 2800" \
  "warning: the distances do not rise from reading 1 to 2 to 3; the model takes readings 1 and 2 below focus and reading 3 above it${nl}warning: the best focus 1500 does not lie between readings 2 and 3" \
  -- -- --check 1400 5 1100 4 1000 3
expect check-rising-widths 0 "Best focus: 1250${nl}Uncertainty: 300" \
  "warning: the FWHM does not fall from reading 1 to 2; the model takes readings 1 and 2 below focus" \
  -- -- --check 1000 4 1100 5 1400 3
expect check-json 0 \
  '{"best_focus":1250,"uncertainty":300,"warnings":["the FWHM does not fall from reading 1 to 2; the model takes readings 1 and 2 below focus"]}' \
  "" -- -- --check --json 1000 4 1100 5 1400 3
expect check-json-no-warnings 0 '{"best_focus":1300,"uncertainty":400,"warnings":[]}' "" -- -- \
  --json --check 1000 5 1100 4 1400 3
expect check-best-focus-between-falling-readings 0 "Best focus: 1300${nl}Uncertainty: 400" \
  "warning: the distances do not rise from reading 1 to 2 to 3; the model takes readings 1 and 2 below focus and reading 3 above it" \
  -- -- --check 1000 5 1400 1 1200 1
expect check-does-not-change-errors 1 "" "Floating point division by zero." -- -- --check 1000 4 1100 4 1400 3

# A library that lowers the x87 precision as the program starts changes no result: with a 53-bit
# significand this one would give an uncertainty of 407.
if [ -n "$shim" ]; then
  expect lowered-precision 0 "Best focus: 1546${nl}Uncertainty: 406" "" -- \
    LD_PRELOAD="$shim" ASAN_OPTIONS=verify_asan_link_order=0 -- \
    1000 5.000000000000001 1300 3.0 1388 0.3000000000000004
fi

# Output that cannot be written is an error, whatever was to be written: a script's
# `vfocus-calc ... > out.json || fail` must see it.
expect_write_error() { # NAME REASON REDIRECTION ARGUMENTS...
  local name=$1 reason=$2 redirection=$3 got_err got_status
  shift 3
  case $redirection in
  full) got_err=$("$calc" "$@" 2>&1 >/dev/full) ;;
  closed) got_err=$("$calc" "$@" 2>&1 >&-) ;;
  esac
  got_status=$?
  if [ "$got_status" != 1 ] || [ "$got_err" != "vfocus-calc: write error: $reason" ]; then
    echo "FAIL $name: status $got_status, stderr: $got_err"
    failures=$((failures + 1))
  else
    passes=$((passes + 1))
  fi
}
full="No space left on device"
expect_write_error full-results "$full" full 1000 5 1100 4 1400 3
expect_write_error full-json "$full" full --json 1000 5 1100 4 1400 3
expect_write_error full-json-error "$full" full --json x 5 1100 4 1400 3
expect_write_error full-help "$full" full --help
expect_write_error full-version "$full" full --version
expect_write_error closed-results "Bad file descriptor" closed 1000 5 1100 4 1400 3
expect_write_error closed-version "Bad file descriptor" closed --version
# Nothing to write on stdout, nothing lost.
"$calc" 1000 5 1100 4 "" 3 >/dev/full 2>/dev/null
[ $? = 1 ] && passes=$((passes + 1)) || { echo "FAIL full-nothing-written"; failures=$((failures + 1)); }

# --plot: the same results and messages, and a picture only when the calculation succeeded. It
# needs no display, whatever the desktop's platform setting says.
unset DISPLAY WAYLAND_DISPLAY
export QT_QPA_PLATFORM=xcb
plots=$(mktemp -d)
trap 'rm -rf "$plots"' EXIT

png_size() { file "$1" | grep -q "PNG image data, $2,"; }
svg_count() { [ "$(grep -c -- "$2" "$1")" = "$3" ]; }
only_files() { [ "$(cd "$plots" && LC_ALL=C ls -A | tr '\n' ' ')" = "$1" ]; }

expect plot-png 0 "Best focus: 1300${nl}Uncertainty: 400" "" -- -- \
  --plot "$plots/v.png" 1000 5 1100 4 1400 3
check plot-png-default-size png_size "$plots/v.png" "800 x 500"
# The crossings, 1553 and 1101, are no tick labels.
expect plot-svg-sized 0 "Best focus: 1327${nl}Uncertainty: 452" "" -- -- \
  1003 5.5 1103 4.5 --size 1000x600 1401 3 --plot "$plots/v.SVG"
check plot-svg-view-box svg_count "$plots/v.SVG" 'viewBox="0 0 1000 600"' 1
check plot-svg-three-markers svg_count "$plots/v.SVG" '<circle' 3
for label in 'Best focus 1327, uncertainty 452' 'best focus 1327' \
  'uncertainty 452' 1553 1101 Distance FWHM; do
  check "plot-svg-label-$label" svg_count "$plots/v.SVG" ">$label</text>" 1
done
expect plot-json 0 '{"best_focus":1300,"uncertainty":400}' "" -- -- \
  --json --plot "$plots/json.png" 1000 5 1100 4 1400 3
expect plot-check-warns-the-same 0 "Best focus: 1250${nl}Uncertainty: 300" \
  "warning: the FWHM does not fall from reading 1 to 2; the model takes readings 1 and 2 below focus" \
  -- -- --check --plot "$plots/check.png" 1000 4 1100 5 1400 3
expect plot-negative-positions 0 "Best focus: -700${nl}Uncertainty: 399" "" -- -- \
  --plot "$plots/negative.svg" -1001 5 -901 4 -600 3
expect plot-replaces-the-file 0 "Best focus: 1250${nl}Uncertainty: 300" "" -- -- \
  --plot "$plots/v.png" 1000 4 1100 5 1400 3
check plot-replaced-file-is-a-picture png_size "$plots/v.png" "800 x 500"
check plot-only-the-pictures only_files "check.png json.png negative.svg v.SVG v.png "

# No picture unless the calculation succeeded; a picture that cannot be written fails the run
# after the results.
expect plot-empty-field 1 "" "Distance 3 is empty." -- -- --plot "$plots/empty.png" 1000 5 1100 4 "" 3
expect plot-bad-reading 1 "" "Floating point division by zero." -- -- \
  --plot "$plots/error.png" 1000 4 1100 4 1400 3
expect plot-missing-directory 1 "Best focus: 1300${nl}Uncertainty: 400" \
  "vfocus-calc: cannot write the plot '$plots/missing/v.png': No such file or directory" -- -- \
  --plot "$plots/missing/v.png" 1000 5 1100 4 1400 3
printf 'an older picture' >"$plots/keep.png"
# Writes stop at 2 KiB with EFBIG, part way through the picture.
status=0
err=$( (trap '' XFSZ; ulimit -f 2; "$calc" --plot "$plots/keep.png" 1000 5 1100 4 1400 3) 2>&1 >/dev/null) ||
  status=$?
check plot-write-failure-exits-1 [ "$status" = 1 ]
check plot-write-failure-message [ "$err" = "vfocus-calc: cannot write the plot '$plots/keep.png': File too large" ]
check plot-write-failure-keeps-the-file [ "$(cat "$plots/keep.png")" = 'an older picture' ]
check plot-nothing-half-written only_files "check.png json.png keep.png negative.svg v.SVG v.png "

# Usage errors, before any calculation.
expect plot-bad-ending 2 "" "vfocus-calc: the plot file 'v.jpg' must end in .svg or .png${nl}$usage" \
  -- -- --plot v.jpg 1000 5 1100 4 1400 3
expect plot-bad-size 2 "" \
  "vfocus-calc: the plot size '100x100' is not WIDTHxHEIGHT with each side from 200 to 8192 pixels${nl}$usage" \
  -- -- --plot "$plots/small.png" --size 100x100 1000 5 1100 4 1400 3
expect plot-size-without-plot 2 "" "vfocus-calc: --size needs --plot${nl}$usage" -- -- \
  --size 800x500 1000 5 1100 4 1400 3
expect plot-without-file 2 "" "vfocus-calc: option '--plot' requires an argument${nl}$usage" -- -- \
  1000 5 1100 4 1400 3 --plot
expect plot-given-twice 2 "" "vfocus-calc: option '--plot' given twice${nl}$usage" -- -- \
  --plot "$plots/a.png" 1000 5 1100 4 1400 3 --plot="$plots/b.png"
expect size-given-twice 2 "" "vfocus-calc: option '--size' given twice${nl}$usage" -- -- \
  --plot "$plots/a.png" --size 640x400 --size=640x400 1000 5 1100 4 1400 3
expect plot-empty-after-equals 2 "" "vfocus-calc: the plot file '' must end in .svg or .png${nl}$usage" -- -- \
  --plot= 1000 5 1100 4 1400 3
check plot-no-file-after-refusals only_files "check.png json.png keep.png negative.svg v.SVG v.png "
expect plot-with-equals 0 "Best focus: 1300${nl}Uncertainty: 400" "" -- -- \
  --plot="$plots/equals.svg" --size=640x400 1000 5 1100 4 1400 3
check plot-with-equals-size svg_count "$plots/equals.svg" 'viewBox="0 0 640 400"' 1

# Qt's locale data is loaded only for a locale that the system lacks: a run in an installed one
# maps no Qt at all.
qt_core_opened() { # ENV=VALUE...: how often the dynamic linker opens Qt Core in one run
  env "$@" LD_DEBUG=files "$calc" 1000 5 1100 4 1400 3 2>&1 >/dev/null | grep -c 'file=libQt6Core'
}
check no-qt-for-an-installed-locale [ "$(qt_core_opened LC_ALL=C)" = 0 ]
check qt-for-a-missing-locale [ "$(qt_core_opened LOCPATH=/nonexistent LC_ALL=de_DE.UTF-8)" != 0 ]
# Away from its module, the program says so for a locale that needs it, and only then.
mkdir "$plots/alone" && cp "$calc" "$plots/alone/vfocus-calc"
calc=$plots/alone/vfocus-calc expect no-module-needed 0 "Best focus: 1300${nl}Uncertainty: 400" "" -- LC_ALL=C -- 1000 5 1100 4 1400 3
err=$(LOCPATH=/nonexistent LC_ALL=de_DE.UTF-8 "$plots/alone/vfocus-calc" 1000 5 1100 4 1400 3 2>&1 >/dev/null)
status=$?
check module-missing-exits-1 [ "$status" = 1 ]
check module-missing-message [ "${err%%: /*}" = "vfocus-calc: the locale data module cannot be loaded" ]

finish vfocus-calc
