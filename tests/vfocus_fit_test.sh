#!/usr/bin/env bash
# Runs the real vfocus-fit and compares its exit status, stdout and stderr with what a script
# relies on. Usage: vfocus_fit_test.sh PATH-TO-vfocus-fit FIXTURES-DIR
set -uo pipefail
program=$(realpath "$1")
manual=$(realpath "$(dirname "$0")/../packaging/vfocus-fit.1")
source "$(dirname "$0")/program_checks.sh"
# Every run happens in a scratch folder holding the fixtures, so that messages name files as
# they were given.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$2"/* "$work"/
cd "$work" || exit 1


nl=$'\n'
expect default-model-is-hyperbola 0 "Model: hyperbola, 11 readings, weighted by 1/error²${nl}Best focus: 37762.2 ± 1.7${nl}R²: 0.9998" "" -- run-comma.csv
expect v 0 "Model: v, 11 readings, weighted by 1/error²${nl}Best focus: 37764.3 ± 3.0${nl}Zero-crossing distance: 302.3${nl}R²: 0.9913" "" -- --model v run-comma.csv
expect hyperbola 0 "Model: hyperbola, 11 readings${nl}Best focus: 37761.9 ± 3.7${nl}R²: 0.9998" "" -- \
  --model hyperbola run-semicolon.csv
expect model-with-equals 0 "Model: hyperbola, 11 readings${nl}Best focus: 37761.9 ± 3.7${nl}R²: 0.9998" "" -- \
  --model=hyperbola run-tab.tsv
expect standard-input 0 "Model: hyperbola, 11 readings${nl}Best focus: 37761.9 ± 3.7${nl}R²: 0.9998" "" \
  run-spaces.txt -- --model hyperbola
expect dash-is-standard-input 0 "Model: parabola, 11 readings${nl}Best focus: 37760.4 ± 3.1${nl}R²: 0.9754" "" \
  run-spaces.txt -- --model parabola -
nina_run="Run: 2026-12-18T22:41:07.1234567+01:00, filter OIII, 3.4 °C"
expect report-beside-ours 0 "$nina_run${nl}Model: hyperbola, 13 readings, weighted by 1/error²${nl}Best focus: 4136.86 ± 0.61${nl}R²: 0.9985${nl}Report: 4138 (TRENDHYPERBOLIC)" "" -- \
  --model hyperbola nina-envelope.json
expect nan-warnings 0 "$nina_run${nl}Model: hyperbola, 12 readings${nl}Best focus: 4136.63 ± 0.60${nl}R²: 0.9985${nl}Report: 4138 (TRENDHYPERBOLIC)" \
  "warning: nina-nan.json:38: MeasurePoints[2].Value is NaN; the reading is skipped${nl}warning: nina-nan.json:74: MeasurePoints[9].Error is NaN; the reading is kept without a width error${nl}warning: nina-nan.json: only 11 of 12 readings have a positive width error; the fit is unweighted" -- \
  --model hyperbola nina-nan.json

# A measuring program's lines: position, width and error first, then its own columns.
{
  echo position,width,error,stars,temperature,file
  tail -n +3 run-comma.csv | awk -F, '{ printf "%s,%s,%s,%d,3.4,frames/L_%04d.fits\n", $1, $2, $3, 30 + NR, NR }'
} >measured.csv
expect measuring-program-columns 0 "Model: v, 11 readings, weighted by 1/error²${nl}Best focus: 37764.3 ± 3.0${nl}Zero-crossing distance: 302.3${nl}R²: 0.9913" "" -- --model v measured.csv
# Bytes that are no text end the reading at the first NUL, however many follow.
expect endless-nul-bytes 1 "" "/dev/zero:1: binary data (a NUL byte); a run file is text" -- /dev/zero

printf '1000,5\n1100,4\n1400,3\n' >three.csv
expect all-models-some-cannot-fit 1 "Model: hyperbola, 3 readings${nl}Best focus: 1320 (sigma unknown)${nl}R²: 1.0000${nl}${nl}Model: parabola, 3 readings${nl}Best focus: 1350 (sigma unknown)${nl}R²: 1.0000" \
  "three.csv: no V of a falling and a rising line of equal slope, each side with readings at two or more positions, fits these readings, so the v model does not fit: are the readings taken on both sides of focus?${nl}three.csv: the trend model needs at least 4 readings for its 4 parameters; this run has 3${nl}warning: three.csv:3: the lowest width is at the highest position, 1400: focus is not bracketed and may lie above the run${nl}warning: three.csv: best focus 1320 has readings at only 1 position above it, up to 1400: the hyperbola fit extrapolates; take readings past it${nl}warning: three.csv: 3 readings for the 3 parameters of the hyperbola model leave no residual: its sigma is unknown${nl}warning: three.csv: best focus 1350 has readings at only 1 position above it, up to 1400: the parabola fit extrapolates; take readings past it${nl}warning: three.csv: 3 readings for the 3 parameters of the parabola model leave no residual: its sigma is unknown" \
  -- --model all three.csv

# With every model: the one the readings support best, by AICc.
got=$("$program" --model all run-comma.csv 2>/dev/null | tail -1)
[ "$got" = "Best supported: hyperbola (Akaike weight 1.00)" ] && passes=$((passes + 1)) ||
  { echo "FAIL best-supported: $got"; failures=$((failures + 1)); }

# A reading a whole width off a run of nine: named by its line, and left out on request.
printf '4800,5.5521\n4890,4.0715\n4980,3.0997\n5070,2.2940\n5160,1.8954\n5250,2.8377\n5340,1.9922\n5430,2.6434\n5520,3.4375\n' >outlier.csv
expect outlier-named 0 "Model: parabola, 9 readings${nl}Best focus: 5235 ± 11${nl}R²: 0.9206" \
  "warning: outlier.csv:6: the width 2.8377 at position 5250 lies off the fitted parabola: its deleted residual is 18.9 standard errors, beyond the 1 % outlier threshold of 6.71 for 9 readings; check that reading" -- \
  --model parabola outlier.csv
expect outlier-rejected 0 "Model: parabola, 8 readings${nl}Best focus: 5231.1 ± 3.1${nl}R²: 0.9989${nl}Rejected as outliers: line 6" "" -- \
  --model parabola --reject-outliers outlier.csv
got=$("$program" --json --model parabola --reject-outliers outlier.csv)
case $got in
  *'"readings":8,'*'"rejected":[6],"warnings":[]}') passes=$((passes + 1)) ;;
  *) echo "FAIL json-rejected: $got"; failures=$((failures + 1)) ;;
esac

# The logs of a night: every run listed; a log's last completed run fitted, or the run asked for,
# counted over the files in order; the report names it.
expect list-runs 0 "Run  File                 Time                         Train    Filter  Temperature  Readings  State      Writer's result
1    night.analyze        2026-12-18T21:31:00.000 CET  Focuser  L       4.1 °C       7         completed  36850, width 1.901
2    night.analyze        2026-12-18T22:00:00.000 CET  Focuser  Ha      3.6 °C       2         aborted    -
3    night.analyze        2026-12-18T22:03:30.000 CET  Focuser  Ha      3.3 °C       8         completed  30010, width 1.901
4    night.analyze        2026-12-18T23:00:00.000 CET  -        L       2.9 °C       6         completed  36690, width 1.901
5    ccdciel-session.log  2026-12-18T22:10:00.020      -        -       4.5 °C       6         completed  31740, width 2.4
6    ccdciel-session.log  2026-12-19T00:30:00.010      -        -       -            1         aborted    -
7    focus.log            2026-12-18T21:36:50.000      -        L       4.1 °C       0         completed  36850, width 1.901
8    focus.log            2026-12-18T22:10:00.000      -        Ha      3.3 °C       0         completed  30010, width 1.901
9    focus.log            2026-12-18T23:05:00.000      -        L       2.9 °C       0         completed  36690, width 1.901
10   focus.log            2026-12-19T01:40:12.000      -        L       1.8 °C       0         completed  36610, width 1.955
11   run-comma.csv        -                            -        -       -            11        completed  -" \
  "warning: night.analyze:16: the autofocus run that starts here has no end in the log; it is left out" -- \
  --list-runs night.analyze ccdciel-session.log focus.log run-comma.csv
# Ekos' settle point is its check of its result, shown beside it, not fitted as a reading.
{
  echo 'AnalyzeStartTime,2026-08-13 21:30:00.000,CEST'
  echo 'AutofocusStarting,60.000,L,23.8,1,,Primary'
  echo 'AutofocusComplete,410.000,23.8,1,,L,49218|2.3|68.868|0|49318|2.1|68.868|0|49418|1.9|68.868|0|49518|1.7|68.868|0|49618|1.5|68.868|0|49718|1.3|68.868|0|49818|1.5|68.868|0|49918|1.7|68.868|0|50018|1.9|68.868|0|50118|2.1|68.868|0|50218|2.3|68.868|0|49718|1.267|68.868|0,1,,R²=0.99,Primary'
} >settle.analyze
got=$("$program" --model parabola settle.analyze 2>/dev/null | sed -n '2p;$p')
check settle-point-beside-result test "$got" = "Model: parabola, 11 readings, weighted by 1/error²
Report: 49718, Ekos measured 1.267 at 49718"
got=$("$program" --json --model parabola settle.analyze 2>/dev/null | /usr/bin/python3 -c 'import json, sys; d = json.load(sys.stdin); print(d["readings"], d["report"])')
check settle-point-json test "$got" = "11 {'best_focus': 49718.0, 'fitting': None, 'width': 1.267}"

# A run whose start the log does not give is timed by its end, and says so.
printf 'AnalyzeStartTime,2026-12-18 21:30:00.000,CET\nAutofocusComplete,410.000,4.1,1,,L,100|3.5|4|0|200|2.5|4|0|300|3.1|4|0|210|2.4|4|0,1,,,Focuser\n' >ended.analyze
got=$("$program" --list-runs ended.analyze | sed -n 2p | cut -c1-53)
check list-runs-time-at-end test "$got" = "1    ended.analyze  2026-12-18T21:36:50.000 CET (end)"
got=$("$program" --list-runs --json ended.analyze | /usr/bin/python3 -c 'import json, sys; r = json.load(sys.stdin)["runs"][0]; print(r["time"], r["time_is"])')
check list-runs-json-time-at-end test "$got" = "2026-12-18T21:36:50.000 CET end"
got=$("$program" --model parabola ended.analyze 2>/dev/null | head -n 1)
check title-time-at-end test "$got" = "Run: 2026-12-18T21:36:50.000 CET (end), filter L, 4.1 °C"

# A file taken for a log in which no run is found is an error, not an empty table.
expect list-runs-no-run 1 "" "ccdciel-no-run.log: the file is a CCDciel log in which no autofocus run is found" -- \
  --list-runs ccdciel-no-run.log
# One point that is not a number spoils its run alone: listed as unusable with the reason,
# refused by --run, passed over when the last completed run is fitted.
expect list-runs-unusable 0 "Run  File               Time                          Train    Filter  Temperature  Readings  State      Writer's result
1    nan-point.analyze  2026-08-13T21:31:00.000 CEST  Primary  L       23.8 °C      7         completed  49767, width 1.151
2    nan-point.analyze  2026-08-13T22:01:00.000 CEST  Primary  L       23.1 °C      0         unusable   -
3    nan-point.analyze  2026-08-13T22:31:00.000 CEST  Primary  L       22.4 °C      7         completed  49716, width 1.19" \
  "warning: nan-point.analyze:7: point 3 '49600|2.191|nan|0' of the AutofocusComplete line holds a value that is not a number; the run cannot be used" -- \
  --list-runs nan-point.analyze
expect run-unusable 1 "" "nan-point.analyze:7: point 3 '49600|2.191|nan|0' of the AutofocusComplete line holds a value that is not a number; the run cannot be used" -- \
  --model hyperbola --run 2 nan-point.analyze
got=$("$program" --model hyperbola nan-point.analyze 2>/dev/null | head -n 1)
check last-completed-passes-over-unusable test "$got" = "Run 3 of 3, the last completed: 2026-08-13T22:31:00.000 CEST, filter L, train Primary, 22.4 °C"
got=$("$program" --list-runs --json nan-point.analyze | /usr/bin/python3 -c 'import json, sys; print(json.load(sys.stdin)["runs"][1]["unusable"])')
check list-runs-json-unusable test "$got" = "nan-point.analyze:7: point 3 '49600|2.191|nan|0' of the AutofocusComplete line holds a value that is not a number; the run cannot be used"
# CCDciel's readings and moves that are not numbers spoil their runs alike.
expect list-runs-ccdciel-nan 0 "Run  File             Time                     Filter  Temperature  Readings  State      Writer's result
1    ccdciel-nan.log  2026-07-20T22:10:00.020  -       12.3 °C      5         completed  31740, width 2.4
2    ccdciel-nan.log  2026-07-20T23:10:00.020  -       11.8 °C      0         unusable   -
3    ccdciel-nan.log  2026-07-21T00:10:00.020  -       11.2 °C      0         unusable   -
4    ccdciel-nan.log  2026-07-21T01:10:00.020  -       10.6 °C      5         completed  31690, width 2.6" \
  "warning: ccdciel-nan.log:19: the reading '31200, hfd=nan' holds a value that is not a number; the run cannot be used
warning: ccdciel-nan.log:27: the reading 'nan, hfd=7.1' holds a value that is not a number; the run cannot be used" -- \
  --list-runs ccdciel-nan.log
# A filter's name goes to stdout with its control characters escaped, as messages are.
printf 'date, time, position, temperature, filter, HFR, altitude\n2026-12-18, 21:02:10, 36800, 3.1, L\033[2J\a, 1.92, 31.0\n' >control-filter.log
got=$("$program" --list-runs control-filter.log)
check list-runs-filter-escaped grep -qF 'L\x1b[2J\a  3.1' <<<"$got"
check list-runs-has-no-controls test -z "$(tr -d '\n' <<<"$got" | tr -d '[:print:]' | tr -d '\200-\377')"
# What a file says as a whole comes with its runs: on stderr beside the table, in the JSON.
check list-runs-file-warning test "$("$program" --list-runs night.analyze 2>&1 >/dev/null)" = "warning: night.analyze:16: the autofocus run that starts here has no end in the log; it is left out"
got=$("$program" --list-runs --json night.analyze | /usr/bin/python3 -c 'import json, sys; print(json.load(sys.stdin)["warnings"])')
check list-runs-json-file-warning test "$got" = "['night.analyze:16: the autofocus run that starts here has no end in the log; it is left out']"
got=$(head -n 2 focus.log | "$program" --list-runs --json | /usr/bin/python3 -c '
import json, sys
run = json.load(sys.stdin)["runs"][0]
print(list(run), run["writer_result"])')
check list-runs-json test "$got" = "['number', 'source', 'time', 'filter', 'temperature', 'completed', 'run_in_source', 'readings', 'writer_result', 'warnings'] {'best_focus': 36850.0, 'fitting': None, 'width': 1.901}"
expect last-completed-run 0 "Run 4 of 4, the last completed: 2026-12-18T23:00:00.000 CET, filter L, 2.9 °C
Model: hyperbola, 6 readings
Best focus: 36700.02 ± 0.13
95 % interval: 36699.65 to 36700.19 (the sigma rests on 3 degrees of freedom)
R²: 1.0000
Report: 36690, Ekos measured 1.901 at 36690" "warning: night.analyze:16: the autofocus run that starts here has no end in the log; it is left out
warning: night.analyze:15: the width 4.779 at position 36100 lies off the fitted hyperbola: its deleted residual is 35.8 standard errors, beyond the 1 % outlier threshold of 24.46 for 6 readings; check that reading" -- \
  --model hyperbola night.analyze
expect run-over-files 0 "Run 5 of 6: ccdciel-session.log, 2026-12-18T22:10:00.020, 4.5 °C
Model: v, 6 readings
Best focus: 31728 ± 77
95 % interval: 31483 to 31972 (the sigma rests on 3 degrees of freedom)
Zero-crossing distance: 755
R²: 0.9863
Report: 31740, CCDciel measured 2.4 at 31740" '*' -- --model v --run 5 night.analyze ccdciel-session.log
expect aborted-run 1 "" "night.analyze: only 2 usable readings; a fit needs at least 3, taken across focus" -- \
  --run 2 night.analyze
expect no-such-run 1 "" "vfocus-fit: there is no run 9: the files hold 6 runs" -- --run 9 night.analyze ccdciel-session.log
expect results-only-run 1 "" "focus.log: the file is a KStars focus log: the position each autofocus run found, without the readings to fit" -- \
  --run 2 focus.log
got=$("$program" --json --run 3 night.analyze 2>/dev/null | /usr/bin/python3 -c '
import json, sys
print(json.load(sys.stdin)["run"])')
check run-json test "$got" = "{'number': 3, 'of': 4, 'source': 'night.analyze', 'time': '2026-12-18T22:03:30.000 CET', 'filter': 'Ha', 'train': 'Focuser', 'temperature': 3.3, 'completed': True}"
# A run of a log of two optical trains is named with its train; a file without one names none.
got=$("$program" --model hyperbola --run 2 two-trains.analyze 2>/dev/null | head -n 1)
check run-names-train test "$got" = "Run 2 of 10: 2026-08-13T22:01:00.000 CEST, filter L, train Secondary, 23.7 °C"
got=$("$program" --list-runs --json two-trains.analyze focus.log | /usr/bin/python3 -c '
import json, sys
print([r.get("train") for r in json.load(sys.stdin)["runs"]][8:12])')
check list-runs-json-train test "$got" = "['Primary', 'Secondary', None, None]"

# --json: one object on stdout, with the plain form's exit codes.
# The object's keys in their order, for one model and for all four.
json_shape() {
  /usr/bin/python3 -c '
import json, sys
d = json.loads(sys.stdin.read())
if "fits" in d:
    print(list(d), [f["model"] for f in d["fits"]], d["report"], d["best_supported"]["model"])
else:
    print(list(d), list(d["parameters"]), round(d["best_focus"], 9), round(d["zero_crossing_distance"], 9),
          d["falling_readings"])'
}
printf '1000,5\n1100,4\n1200,3\n1400,3\n1500,4\n' >v.csv
shape=$("$program" --json --model v <v.csv | json_shape)
want="['model', 'readings', 'weighted', 'best_focus', 'sigma', 'interval_95', 'extrapolated', 'zero_crossing_distance', 'r_squared', 'parameters', 'falling_readings', 'rejected', 'warnings'] ['A', 'B', 'm'] 1300.0 400.0 3"
if [ "$shape" = "$want" ]; then passes=$((passes + 1)); else
  echo "FAIL json-fit-shape: $shape"; failures=$((failures + 1)); fi
shape=$("$program" --json --model all nina-report.json | json_shape)
want="['fits', 'report', 'best_supported', 'run'] ['v', 'trend', 'hyperbola', 'parabola'] {'best_focus': 4138.0, 'fitting': 'TRENDHYPERBOLIC'} hyperbola"
if [ "$shape" = "$want" ]; then passes=$((passes + 1)); else
  echo "FAIL json-all-in-order: $shape"; failures=$((failures + 1)); fi
got=$("$program" --json --model all three.csv)
status=$?
case $status$got in
  '1{"fits":[{"model":"v","error":{"message":"three.csv: no V of a falling and a rising line of equal slope, each side with readings at two or more positions, fits these readings, so the v model does not fit: are the readings taken on both sides of focus?"}},{"model":"trend","error":'*) passes=$((passes + 1)) ;;
  *) echo "FAIL json-failed-model-in-place: $got"; failures=$((failures + 1)) ;;
esac
# The 95 % interval beside sigma, and null with it where no residual is left; a short run's
# held from one side only is extrapolated.
interval() {
  /usr/bin/python3 -c '
import json, sys
d = json.load(sys.stdin)
print(d["sigma"] is None, d["interval_95"], d["extrapolated"])'
}
check json-interval-unknown test "$("$program" --json --model hyperbola three.csv 2>/dev/null | interval)" = "True None True"
printf '1000,5\n1100,4\n1200,3.1\n1400,3\n1500,4\n' >noisy-v.csv
got=$("$program" --json --model v noisy-v.csv 2>/dev/null | /usr/bin/python3 -c '
import json, sys
from math import isclose
d = json.load(sys.stdin)
low, high = d["interval_95"]
print(isclose(high - d["best_focus"], d["best_focus"] - low),
      isclose((high - low) / 2 / d["sigma"], 4.302652729911275, rel_tol=1e-9))')
check json-interval-from-t test "$got" = "True True"

printf 'position,width\n1000,5\n1100,4\n1200,abc\n' >run.csv
expect not-a-number 1 "" "run.csv:4: 'abc' is not a number" -- run.csv
expect json-error-with-line 1 '{"error":{"message":"run.csv:4: '"'"'abc'"'"' is not a number","line":4}}' "" -- \
  --json run.csv
expect stdin-is-named 1 "" "<stdin>:4: 'abc' is not a number" run.csv --
expect json-error-without-line 1 '{"error":{"message":"<stdin>: the file is empty: give one reading a line, its position and width (and optionally the width'"'"'s error), or a N.I.N.A. autofocus report"}}' "" -- \
  --json
expect missing-file 1 "" "no-such.csv: cannot open the file: No such file or directory" -- no-such.csv
mkdir runs
expect directory 1 "" "runs: is a directory; give the file of readings inside it" -- runs
expect invalid-utf8-in-json 1 '{"error":{"message":"<stdin>:1: '"'"'a'$'\xef\xbf\xbd''b'"'"' is not a number","line":1}}' "" \
  <(printf '1,a\xffb\n') -- --json

# Usage errors: exit 2, the problem and the synopsis on stderr.
usage="Usage: vfocus-fit [--model v|trend|hyperbola|parabola|all] [--json] [--reject-outliers]
                  [--plot FILE [--size WxH]]
                  [FILE | [--width hfr|fwhm] [--positions P1,P2,... |
                          --position-from-name REGEX] FRAME...]
       vfocus-fit --run N [options] FILE...
       vfocus-fit --list-runs [--json] [FILE...]${nl}Try 'vfocus-fit --help' for more information."
expect unknown-option 2 "" "vfocus-fit: unknown option '--draw'${nl}$usage" -- --draw out.svg run-comma.csv
expect unknown-model 2 "" "vfocus-fit: unknown model 'cubic': choose v, trend, hyperbola, parabola or all${nl}$usage" -- \
  --model cubic run-comma.csv
expect model-without-name 2 "" "vfocus-fit: option '--model' requires an argument${nl}$usage" -- --model
expect model-given-twice 2 "" "vfocus-fit: option '--model' given twice${nl}$usage" -- \
  --model v --model=hyperbola run-comma.csv
expect json-given-twice 2 "" "vfocus-fit: option '--json' given twice${nl}$usage" -- --json run-comma.csv --json
expect flag-with-value 2 "" "vfocus-fit: option '--json' doesn't allow an argument${nl}$usage" -- --json=yes
expect unknown-short-option 2 "" "vfocus-fit: unknown option '-x'${nl}$usage" -- -x run-comma.csv
expect two-files 2 "" "vfocus-fit: expected at most one FILE, got 2 (several FILEs take --run N or --list-runs)${nl}$usage" -- run-comma.csv run-tab.tsv
expect run-not-a-number 2 "" "vfocus-fit: the run number '0' is not a whole number from 1 up${nl}$usage" -- --run 0 night.analyze
# A number beyond what the count of runs could reach is beyond the files' runs, not "not a number".
expect run-beyond-32-bits 1 "" "vfocus-fit: there is no run 4294967297: the files hold 4 runs" -- --run 4294967297 night.analyze
expect run-and-list 2 "" "vfocus-fit: --list-runs lists the runs and --run fits one: give one of them${nl}$usage" -- \
  --list-runs --run 1 night.analyze
expect double-dash-ends-options 1 "" "--json: cannot open the file: No such file or directory" -- -- --json
version=$("$program" --version)
[[ $version == "vfocus-fit (vfocus) "*"${nl}Copyright (C) "*"License MIT"* ]] && passes=$((passes + 1)) ||
  { echo "FAIL version: $version"; failures=$((failures + 1)); }
help=$("$program" -h) && [[ $help == Usage:* ]] && passes=$((passes + 1)) ||
  { echo "FAIL help: $help"; failures=$((failures + 1)); }
expect list-models 0 "v${nl}trend${nl}hyperbola${nl}parabola${nl}all" "" -- --list-models
# The manual describes each model --list-models names in the words of --help.
manual_says_what_help_says() {
  /usr/bin/python3 - "$("$program" --help)" "$("$program" --list-models)" \
    "$(LC_ALL=C MANWIDTH=2000 man -l "$manual" 2>/dev/null)" <<'EOF'
import re, sys
help_text, names, manual = sys.argv[1:]
listed = re.search(r"--model M.*?\n(.*?)\n  --", help_text, re.S).group(1)
entries = dict(re.findall(r"^ {17}(\S+) +(.*?)(?=\n {17}\S|\Z)", listed, re.S | re.M))
manual = " ".join(manual.split())
missing = [name for name in names.split()
           if " ".join(entries[name].split()) + "." not in manual]
print("not in the manual as --help says:", missing) if missing else None
sys.exit(1 if missing else 0)
EOF
}
check manual-describes-each-model manual_says_what_help_says

# A report that cannot be written is an error, not a silent success.
if [ -w /dev/full ]; then
  err=$("$program" run-comma.csv 2>&1 >/dev/full)
  status=$?
  if [ "$status" = 1 ] && [ "$err" = "vfocus-fit: write error: No space left on device" ]; then
    passes=$((passes + 1))
  else
    echo "FAIL full-disk: status $status, stderr: $err"
    failures=$((failures + 1))
  fi
fi

# --plot: the same report, and the picture of the readings and the fits; it needs no display.
count() { [ "$(grep -o -- "$2" "$1" | wc -l)" = "$3" ]; }
expect plot-svg-all 0 "$(DISPLAY= WAYLAND_DISPLAY= "$program" --model all run-comma.csv 2>/dev/null)" '*' -- \
  --model all --plot all.svg run-comma.csv
check plot-svg-eleven-markers count all.svg '<circle' 11
# A curve is the one polyline of a thousand points and more.
check plot-svg-four-curves count all.svg 'points="[^"]\{5000,\}"' 4
check plot-svg-title count all.svg '>4 models, 11 readings</text>' 1
check plot-svg-legend count all.svg '>hyperbola: best focus 37762.2 ± 1.7, R² 0.9998</text>' 1
expect plot-png-sized 0 "Model: hyperbola, 11 readings${nl}Best focus: 37761.9 ± 3.7${nl}R²: 0.9998" "" -- \
  --model hyperbola --plot h.png --size 640x400 run-semicolon.csv
check plot-png-size sh -c 'file h.png | grep -q "PNG image data, 640 x 400,"'
expect plot-with-equals 0 "Model: hyperbola, 11 readings${nl}Best focus: 37761.9 ± 3.7${nl}R²: 0.9998" "" -- \
  --model=hyperbola --plot=e.svg --size=640x400 run-semicolon.csv
check plot-with-equals-size count e.svg 'viewBox="0 0 640 400"' 1
expect plot-given-twice 2 "" "vfocus-fit: option '--plot' given twice${nl}$usage" -- \
  --plot a.svg --plot=b.svg run-comma.csv
check plot-given-twice-draws-nothing test ! -e a.svg -a ! -e b.svg
expect plot-bad-ending 2 "" "vfocus-fit: the plot file 'h.jpg' must end in .svg or .png${nl}$usage" -- \
  --plot h.jpg run-comma.csv
expect plot-size-alone 2 "" "vfocus-fit: --size needs --plot${nl}$usage" -- --size 640x400 run-comma.csv
expect plot-without-file 2 "" "vfocus-fit: option '--plot' requires an argument${nl}$usage" -- --plot
# A run that cannot be fitted draws nothing; a picture that cannot be written leaves no file.
printf '1000,5\n1100,4\n' >two.csv
expect plot-not-for-unusable-run 1 "" \
  "two.csv: only 2 usable readings; a fit needs at least 3, taken across focus${nl}vfocus-fit: no plot written" -- \
  --plot none.png two.csv
expect plot-not-for-unfitted-model 1 "" \
  "three.csv: no V of a falling and a rising line of equal slope, each side with readings at two or more positions, fits these readings, so the v model does not fit: are the readings taken on both sides of focus?${nl}vfocus-fit: no plot written" -- \
  --model v --plot none.png three.csv
check plot-no-file-for-unusable-run test ! -e none.png
# A model that cannot be fitted is named beside those that can; with none fitted, no picture.
expect plot-some-models-fitted 1 "$("$program" --model all three.csv 2>/dev/null)" '*' -- \
  --model all --plot three.svg three.csv
check plot-names-the-unfitted count three.svg '>v: could not be fitted</text>' 1
check plot-draws-the-fitted count three.svg 'points="[^"]\{5000,\}"' 2
expect plot-no-model-fitted 1 "" '*' -- --model v --plot none-v.svg three.csv
check plot-no-file-without-a-fit test ! -e none-v.svg
# The hyperbola's colour alone is its colour among all four.
"$program" --model hyperbola --plot h.svg run-comma.csv >/dev/null 2>&1
curve_stroke() { # SVG N: the stroke of the N-th curve, from the group around it
  awk '/<g / && match($0, /stroke="#[0-9a-f]+"/) { stroke = substr($0, RSTART, RLENGTH) }
       /<polyline/ && length($0) > 5000 { print stroke }' "$1" | sed -n "${2}p"
}
check plot-colour-per-model [ "$(curve_stroke h.svg 1)" = "$(curve_stroke all.svg 3)" ]
unwritable="cannot write the plot 'no-such-folder/v.png': No such file or directory"
expect plot-unwritable 1 "Model: v, 11 readings, weighted by 1/error²${nl}Best focus: 37764.3 ± 3.0${nl}Zero-crossing distance: 302.3${nl}R²: 0.9913" \
  "vfocus-fit: $unwritable" -- --model v --plot no-such-folder/v.png run-comma.csv
check plot-unwritable-leaves-nothing test ! -e no-such-folder

# With --json, the object says what became of the picture, in line with the exit status.
plot_json() { /usr/bin/python3 -c 'import json, sys; d = json.load(sys.stdin); print(sorted(d), d["plot"])'; }
expect_plot_json() { # NAME STATUS WANT ARGUMENTS...
  local name=$1 status=$2 want=$3 got got_status
  shift 3
  got=$("$program" --json "$@" 2>"$work/stderr")
  got_status=$?
  got=$(plot_json <<<"$got")
  compare_run "$name" "$status" "$want" "" "$got_status" "$got" "$(cat "$work/stderr")"
}
expect_plot_json json-plot-written 0 "['best_focus', 'extrapolated', 'falling_readings', 'interval_95', 'model', 'parameters', 'plot', 'r_squared', 'readings', 'rejected', 'sigma', 'warnings', 'weighted', 'zero_crossing_distance'] {'file': 'j.svg'}" \
  --model v --plot j.svg run-comma.csv
check json-plot-written-file test -s j.svg
expect_plot_json json-plot-unwritable 1 "['best_focus', 'extrapolated', 'falling_readings', 'interval_95', 'model', 'parameters', 'plot', 'r_squared', 'readings', 'rejected', 'sigma', 'warnings', 'weighted', 'zero_crossing_distance'] {'file': 'no-such-folder/v.png', 'error': {'message': \"$unwritable\"}}" \
  --model v --plot no-such-folder/v.png run-comma.csv
expect_plot_json json-plot-all-models-unwritable 1 "['best_supported', 'fits', 'plot'] {'file': 'no-such-folder/v.png', 'error': {'message': \"$unwritable\"}}" \
  --model all --plot no-such-folder/v.png run-comma.csv
expect_plot_json json-plot-unusable-run 1 "['error', 'plot'] {'file': 'none.png', 'error': {'message': 'no plot written'}}" \
  --plot none.png two.csv

finish vfocus-fit
