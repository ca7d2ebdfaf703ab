#!/usr/bin/env bash
# Runs the real vfocus-night and compares its exit status, stdout and stderr with what a script
# relies on. Usage: vfocus_night_test.sh PATH-TO-vfocus-night FIXTURES-DIR
set -uo pipefail
program=$(realpath "$1")
source "$(dirname "$0")/program_checks.sh"
# Every run happens in a scratch folder holding the fixtures, so that messages name files as
# they were given.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$2"/* "$work"/
cd "$work" || exit 1

nl=$'\n'

# A night's focus log: each run's result, its filter and temperature. Without sigmas every run
# weighs the same; the last run lies far off the line and is left out.
night="Model: hyperbola, 10 runs
Run  Time                     Filter  Temperature  Best focus        R²  Notes
1    2026-12-18T21:02:10.000  L       8 °C         36800 (writer's)  -
2    2026-12-18T21:30:45.000  R       7.5 °C       36850 (writer's)  -
3    2026-12-18T21:58:03.000  L       7 °C         36821 (writer's)  -
4    2026-12-18T22:31:12.000  L       6.1 °C       36838 (writer's)  -
5    2026-12-18T23:00:40.000  R       5.5 °C       36889 (writer's)  -
6    2026-12-18T23:29:58.000  L       5 °C         36859 (writer's)  -
7    2026-12-19T00:02:31.000  L       4.2 °C       36877 (writer's)  -
8    2026-12-19T00:35:09.000  R       3.6 °C       36929 (writer's)  -
9    2026-12-19T01:04:44.000  L       3.1 °C       36897 (writer's)  -
10   2026-12-19T01:40:12.000  L       2 °C         36990 (writer's)  -   outlying, left out
Temperature coefficient: -19.95 ± 0.20 steps/°C, R² 0.9994, about 5.6 °C"
unweighted="warning: no run has a sigma for its best focus: every run weighs the same, and the scatter about the line gives the sigmas"
expect night-log 0 "$night
Filter offsets from L:
  L  0              6 runs
  R  +40.00 ± 0.70  3 runs
Outlying runs, left out of the fit:
  run 10 (L): 70.2 ± 1.3 steps off the line, 54.2 sigma" "$unweighted" -- night-focus.log
expect reference-filter 0 "$night
Filter offsets from R:
  L  -40.00 ± 0.70  6 runs
  R  0              3 runs
Outlying runs, left out of the fit:
  run 10 (L): 70.2 ± 1.3 steps off the line, 54.2 sigma" "$unweighted" -- --reference=R night-focus.log
night_json() {
  /usr/bin/python3 -c '
import json, sys
d = json.loads(sys.stdin.read())
c = d["temperature_coefficient"]
print(round(c["value"], 2), round(c["sigma"], 2), d["reference_filter"],
      {f: round(o["value"], 2) for f, o in d["filter_offsets"].items()},
      [(o["run"], round(o["deviation"], 1)) for o in d["outlying_runs"]],
      [r["in_fit"] for r in d["runs"]].count(True), d["runs"][0]["best_focus_from"])'
}
got=$("$program" --json night-focus.log 2>/dev/null | night_json)
check night-json test "$got" = "-19.95 0.2 L {'L': 0.0, 'R': 40.0} [(10, 70.2)] 9 writer"

# Two optical trains, their focusers thousands of steps apart: each train is fitted on its own,
# in a section of its own; --train takes one, in the shape of a night of one train.
got=$("$program" --model hyperbola two-trains.analyze 2>&1 | grep -E '^(Model|Train|Temperature)' | sed 's/: [-0-9].*/: .../')
check trains-sections test "$got" = "Model: hyperbola, 10 runs on 2 trains
Train Primary, 5 runs:
Temperature coefficient: ...
Train Secondary, 5 runs:
Temperature coefficient: ..."
trains_json() {
  /usr/bin/python3 -c '
import json, sys
d = json.load(sys.stdin)
print(list(d), [r["run"] for r in d["runs"]] == list(range(1, 11)), d["runs"][1]["train"])
for t in d["trains"]:
    print(list(t), t["name"], t["runs"], round(t["temperature_coefficient"]["value"]),
          t["reference_filter"], sorted(t["filter_offsets"]), t["outlying_runs"])'
}
got=$("$program" --json --model hyperbola two-trains.analyze | trains_json)
check trains-json test "$got" = "['model', 'runs', 'trains'] True Secondary
['name', 'runs', 'temperature_coefficient', 'filter_offsets', 'reference_filter', 'outlying_runs', 'warnings'] Primary [1, 3, 5, 7, 9] 37 L ['L', 'R'] []
['name', 'runs', 'temperature_coefficient', 'filter_offsets', 'reference_filter', 'outlying_runs', 'warnings'] Secondary [2, 4, 6, 8, 10] 47 L ['L'] []"
got=$("$program" --json --model hyperbola --train Secondary two-trains.analyze | /usr/bin/python3 -c '
import json, sys
d = json.load(sys.stdin)
print(list(d), [r["run"] for r in d["runs"]], "train" in d["runs"][0], round(d["temperature_coefficient"]["value"]))')
check train-option-json test "$got" = "['model', 'runs', 'temperature_coefficient', 'filter_offsets', 'reference_filter', 'outlying_runs', 'warnings'] [2, 4, 6, 8, 10] False 47"
got=$("$program" --model hyperbola --train=Primary two-trains.analyze 2>&1 | head -n 1)
check train-option-text test "$got" = "Model: hyperbola, 5 runs"
expect train-unknown 1 "" "vfocus-night: no run of the night is on the train 'Guide': its trains are 'Primary' and 'Secondary'" -- \
  --model hyperbola --train Guide two-trains.analyze
expect train-unknown-json 1 '{"error":{"message":"no run of the night is on the train '"'"'Guide'"'"': its trains are '"'"'Primary'"'"' and '"'"'Secondary'"'"'"}}' "" -- \
  --json --model hyperbola --train Guide two-trains.analyze
# KStars' focus log of two focusers: the bracketed names split it the same way.
got=$("$program" two-focusers-focus.log 2>/dev/null | grep '^Train')
check focusers-are-trains test "$got" = "Train DeepSkyDad AF3 A, 3 runs:
Train ZWO EAF, 3 runs:"

# N.I.N.A. reports name no train: AutoFocuserName is the routine that ran, N.I.N.A.'s own or a
# plugin's, and a night that changes routine is still one train.
got=$("$program" --model hyperbola nina-night 2>/dev/null | head -n 1)
check reports-of-one-routine test "$got" = "Model: hyperbola, 3 runs"
mkdir two-routines
cp nina-night/*.json two-routines/
sed -i 's/"AutoFocuserName": "NINA"/"AutoFocuserName": "Hocus Focus"/' two-routines/R-1.json
got=$("$program" --model hyperbola two-routines 2>/dev/null | grep -cE '^(Model: hyperbola, 3 runs$|Train)')
check reports-of-two-routines-one-train test "$got" = 1
got=$("$program" --json --model hyperbola two-routines 2>/dev/null | /usr/bin/python3 -c 'import json, sys; d = json.load(sys.stdin); print("trains" in d, ["train" in r for r in d["runs"]])')
check reports-name-no-train-json test "$got" = "False [False, False, False]"

# A run with a point that is not a number is left out, and the night says how many and why.
got=$("$program" --model hyperbola nan-point.analyze 2>&1 >/dev/null)
check unusable-run-warned test "$got" = "warning: nan-point.analyze:7: run 2: point 3 '49600|2.191|nan|0' of the AutofocusComplete line holds a value that is not a number; the run cannot be used
warning: 1 run is left out of the night, since a point of its log is not a number (run 2)
warning: the temperature coefficient is fitted from as many runs as its line has parameters: nothing is left to judge it by, and it has no R²"
got=$("$program" --model hyperbola nan-point.analyze 2>/dev/null | sed -n 4p)
check unusable-run-row test "$got" = "2    2026-08-13T22:01:00.000 CEST  L       23.1 °C      unusable               1 warning"
got=$("$program" --json --model hyperbola nan-point.analyze | /usr/bin/python3 -c '
import json, sys
d = json.load(sys.stdin)
print([r["in_fit"] for r in d["runs"]], "unusable" in d["runs"][1], d["warnings"][0])')
check unusable-run-json test "$got" = "[True, False, True] True 1 run is left out of the night, since a point of its log is not a number (run 2)"

# Every log's point that is not a number is handled alike: a focus log's position, CCDciel's
# readings and moves.
sed '4s/36821/nan/' night-focus.log >nan-focus.log
got=$("$program" nan-focus.log 2>&1 >/dev/null | head -n 2)
check focus-log-nan-warned test "$got" = "warning: nan-focus.log:4: run 3: the result 'nan, 1.90' holds a value that is not a number; the run cannot be used
warning: 1 run is left out of the night, since a point of its log is not a number (run 3)"
got=$("$program" nan-focus.log 2>/dev/null | grep -E '^(3 |Temperature)')
check focus-log-nan-night test "$got" = "3    2026-12-18T21:58:03.000  L       7 °C         unusable              1 warning
Temperature coefficient: -20.02 ± 0.21 steps/°C, R² 0.9994, about 5.4 °C"
got=$("$program" --model hyperbola ccdciel-nan.log 2>&1 >/dev/null | sed -n 3p)
check ccdciel-nan-night test "$got" = "warning: 2 runs are left out of the night, since a point of their log is not a number (runs 2 and 3)"

# A line through as many runs as it has parameters passes through each: no R² of 1, but the
# reason.
got=$("$program" --model hyperbola nina-night 2>/dev/null | grep '^Temperature' | sed 's/^.* steps\/°C, about [0-9.]* °C//')
check nothing-to-judge test "$got" = ", no R² (nothing is left to judge it by)"
got=$("$program" --json --model hyperbola nina-night | /usr/bin/python3 -c 'import json, sys; print(json.load(sys.stdin)["temperature_coefficient"]["r_squared"])')
check nothing-to-judge-json test "$got" = "None"
# The messages about what is read name vfocus-night; a run timed by its end says so.
printf '{"Filter": "L"}\n' >no-points.json
expect names-itself 1 "" "<stdin>: the report has no MeasurePoints: vfocus-night reads N.I.N.A. autofocus reports (or their {\"Response\": ...} envelope) and lines of position, width and error" \
  no-points.json -- -
printf 'AnalyzeStartTime,2026-12-18 21:30:00.000,CET\nAutofocusComplete,410.000,4.1,1,,L,100|3.5|4|0|200|2.5|4|0|300|3.1|4|0|210|2.4|4|0,1,,,Focuser\n' >ended.analyze
got=$("$program" --model parabola ended.analyze 2>/dev/null | sed -n 3p | cut -c1-41)
check time-at-end test "$got" = "1    2026-12-18T21:36:50.000 CET (end)  L"
got=$("$program" --json --model parabola ended.analyze 2>/dev/null | /usr/bin/python3 -c 'import json, sys; r = json.load(sys.stdin)["runs"][0]; print(r["time"], r["time_is"])')
check time-at-end-json test "$got" = "2026-12-18T21:36:50.000 CET end"

# A temperature a log writes as "nan" is none, said so.
printf 'date, time, position, temperature, filter, HFR, altitude\n2026-12-18, 21:02:10, 36800, nan, L, 1.92, 31.0\n' >nan-temperature.log
got=$("$program" nan-temperature.log 2>&1 >/dev/null | head -n 1)
check nan-temperature test "$got" = "warning: nan-temperature.log: run 1: its temperature is nan, not a number; it is taken as giving none"

# The same log given twice, by another path: named, its runs counted once.
got=$("$program" night-focus.log ./night-focus.log 2>&1 >/dev/null | head -n 1)
check same-file-twice-named test "$got" = "warning: ./night-focus.log: is the same file as night-focus.log; its runs are counted once"
check same-file-twice-counted-once test "$("$program" night-focus.log 2>/dev/null)" = "$("$program" night-focus.log ./night-focus.log 2>/dev/null)"

# A filter's name goes to stdout with its control characters escaped, as messages are.
printf 'date, time, position, temperature, filter, HFR, altitude\n2026-12-18, 21:02:10, 36800, 3.1, L\033[2J\a, 1.92, 31.0\n' >control-filter.log
got=$("$program" control-filter.log 2>/dev/null)
check night-filter-escaped grep -qF '1    2026-12-18T21:02:10.000  L\x1b[2J\a  3.1' <<<"$got"
check night-text-has-no-controls test -z "$(tr -d '\n' <<<"$got" | tr -d '[:print:]' | tr -d '\200-\377')"

# Logs with readings: each completed run fitted, an aborted run listed, a run without an end
# named; runs of several files numbered over the night.
got=$("$program" --model hyperbola night.analyze nina-report.json 2>&1)
check analyze-aborted test "$(sed -n 4p <<<"$got")" = "2    2026-12-18T22:00:00.000 CET        Ha      3.6 °C       aborted"
check analyze-numbered-over-files test "$(sed -n 7p <<<"$got" | cut -c1-44)" = "5    2026-12-18T22:41:07.1234567+01:00  OIII"
check analyze-run-without-end grep -qx "warning: night.analyze:16: the autofocus run that starts here has no end in the log; it is left out" <<<"$got"
check analyze-run-warning grep -qx "warning: night.analyze:7: run 1: the reading at position 37400 is one Ekos marked as an outlier; it is left out" <<<"$got"

# Runs without a temperature: no coefficient, and the offsets from the filters' means.
printf '1000,5\n1100,4\n1200,3.1\n1300,2.9\n1400,4\n1500,5\n' >v.csv
printf '1000,5.1\n1100,4\n1200,2.9\n1300,3.1\n1400,4\n1500,5\n' >w.csv
expect no-temperature 0 "Model: v, 2 runs
Run  Time  Filter  Temperature  Best focus  R²      Notes
1    -     -       -            1253 ± 10   0.9967
2    -     -       -            1248 ± 14   0.9943
Temperature coefficient: none
Filter offsets from (none), from the filters' weighted means:
  (none)  0  2 runs" \
  "warning: no run has a temperature: the temperature coefficient needs runs at two temperatures or more" -- \
  --model v v.csv w.csv

# A run that cannot be fitted is listed and named; the night goes on without it.
printf '1000,5\n1100,4\n' >two.csv
expect run-cannot-be-fitted 0 "Model: v, 2 runs
Run  Time  Filter  Temperature  Best focus        R²      Notes
1    -     -       -            cannot be fitted
2    -     -       -            1253 ± 10         0.9967
Temperature coefficient: none
Filter offsets from (none), from the filters' weighted means:
  (none)  0  1 run" \
  "warning: two.csv: run 1: only 2 usable readings; a fit needs at least 3, taken across focus${nl}warning: no run has a temperature: the temperature coefficient needs runs at two temperatures or more" -- \
  --model v two.csv v.csv
expect no-run-fitted 1 "Model: v, 1 run
Run  Time  Filter  Temperature  Best focus        R²  Notes
1    -     -       -            cannot be fitted" \
  "warning: two.csv: run 1: only 2 usable readings; a fit needs at least 3, taken across focus${nl}vfocus-night: there is no run to fit: the night needs at least one run with a best focus" -- \
  --model v two.csv
got=$("$program" --reference Ha v.csv 2>&1 >/dev/null)
check unknown-reference test "$got" = "vfocus-night: no run of the filter 'Ha' is in the fit: choose the reference filter from ''"

# A file that cannot be read stops the night, named with its line.
printf 'position,width\n1000,5\n1100,abc\n' >bad.csv
expect unreadable-file 1 "" "bad.csv:3: 'abc' is not a number" -- v.csv bad.csv
expect json-unreadable-file 1 '{"error":{"message":"bad.csv:3: '"'"'abc'"'"' is not a number","line":3}}' "" -- \
  --json v.csv bad.csv
expect missing-file 1 "" "no-such.csv: cannot open the file: No such file or directory" -- no-such.csv

# A folder of N.I.N.A. reports is the night of its reports, in time order; its other files are
# passed over. One that cannot be read is named by its file and line; a folder without reports
# is named.
expect report-folder 0 "$("$program" nina-night/L-1.json nina-night/R-1.json nina-night/L-2.json)" "warning: the temperature coefficient is fitted from as many runs as its line has parameters: nothing is left to judge it by, and it has no R²" -- nina-night
mkdir empty-folder bad-folder
expect empty-folder 1 "" "empty-folder: the folder holds no N.I.N.A. autofocus report (a file ending in .json)" -- empty-folder
cp nina-night/L-1.json bad-folder/
# A report cut short, as one being written is.
head -n 14 nina-night/R-1.json >bad-folder/R-1.json
expect bad-report-in-folder 1 "" "bad-folder/R-1.json:14: the report is not valid JSON: syntax error while parsing object key - unexpected end of input; expected string literal" -- bad-folder

# --json: one object, its keys in order.
json_shape() {
  /usr/bin/python3 -c '
import json, sys
d = json.loads(sys.stdin.read())
print(list(d), list(d["runs"][0]), d["temperature_coefficient"]["value"], d["reference_filter"])'
}
shape=$("$program" --json v.csv | json_shape)
want="['model', 'runs', 'temperature_coefficient', 'filter_offsets', 'reference_filter', 'outlying_runs', 'warnings'] ['run', 'source', 'time', 'filter', 'temperature', 'completed', 'readings', 'best_focus', 'sigma', 'r_squared', 'best_focus_from', 'writer_best_focus', 'in_fit', 'outlying', 'warnings'] None "
check json-shape test "$shape" = "$want"
expect json-no-run-fitted 1 '{"model":"v","runs":[{"run":1,"source":"two.csv","time":null,"filter":null,"temperature":null,"completed":true,"error":{"message":"two.csv: run 1: only 2 usable readings; a fit needs at least 3, taken across focus"},"writer_best_focus":null,"in_fit":false,"outlying":false,"warnings":[]}],"error":{"message":"there is no run to fit: the night needs at least one run with a best focus"}}' "" -- \
  --json --model v two.csv

# Usage errors: exit 2, the problem and the synopsis on stderr.
usage="Usage: vfocus-night [--model v|trend|hyperbola|parabola] [--reference FILTER]
                    [--train NAME] [--json] [--plot FILE [--size WxH]] FILE...
       vfocus-night --list-models${nl}Try 'vfocus-night --help' for more information."
expect no-file 2 "" "vfocus-night: no FILE given: name the files of the night's focus runs${nl}$usage" -- --json
expect unknown-option 2 "" "vfocus-night: unknown option '--draw'${nl}$usage" -- --draw v.csv
expect unknown-model 2 "" "vfocus-night: unknown model 'all': choose v, trend, hyperbola or parabola${nl}$usage" -- \
  --model all v.csv
expect model-without-name 2 "" "vfocus-night: option '--model' requires an argument${nl}$usage" -- --model
expect reference-without-filter 2 "" "vfocus-night: option '--reference' requires an argument${nl}$usage" -- \
  v.csv --reference
expect reference-given-twice 2 "" "vfocus-night: option '--reference' given twice${nl}$usage" -- \
  --reference L --reference=R v.csv
expect plot-bad-ending 2 "" "vfocus-night: the plot file 'n.jpg' must end in .svg or .png${nl}$usage" -- \
  --plot n.jpg v.csv
expect size-alone 2 "" "vfocus-night: --size needs --plot${nl}$usage" -- --size 640x400 v.csv
expect list-models 0 "v${nl}trend${nl}hyperbola${nl}parabola" "" -- --list-models
expect double-dash-ends-options 1 "" "--json: cannot open the file: No such file or directory" -- -- --json
version=$("$program" --version)
check version test "${version%%$nl*}" = "vfocus-night (vfocus) $("$program" --version | sed -n '1s/.* //p')"
help=$("$program" -h)
check help test "${help:0:26}" = "Usage: vfocus-night [--mod"

# --plot: best focus against temperature, each filter's line named with its offset, and below
# it best focus against the time, on the log's local clock; each run in both.
count() { [ "$(grep -o -- "$2" "$1" | wc -l)" = "$3" ]; }
expect plot-svg 0 "$("$program" night-focus.log 2>/dev/null)" "$unweighted" -- --plot night.svg night-focus.log
check plot-svg-runs count night.svg '<circle' 20
check plot-svg-time-panel count night.svg '>Best focus against time</text>' 1
check plot-svg-time-axis count night.svg '>Local time</text>' 1
check plot-svg-time-dates count night.svg '>2026-12-18 – 2026-12-19</text>' 1
check plot-svg-title count night.svg '>Temperature coefficient -19.95 ± 0.20 steps/°C</text>' 1
check plot-svg-axes count night.svg '>Temperature (°C)</text>' 1
check plot-svg-legend count night.svg '>R: +40.00 ± 0.70</text>' 1
check plot-svg-outlier count night.svg '>L (run 10, outlying)</text>' 1
expect plot-png 0 "$("$program" night-focus.log 2>/dev/null)" '*' -- --plot night.png --size 640x400 night-focus.log
check plot-png-size sh -c 'file night.png | grep -q "PNG image data, 640 x 400,"'

# --plot of two trains: four panels, each as tall as a night of one train's two, unless --size
# says otherwise.
"$program" --plot trains.png two-trains.analyze >/dev/null 2>&1
check plot-trains-size sh -c 'file trains.png | grep -q "PNG image data, 800 x 1000,"'
"$program" --plot trains-sized.png --size 800x500 two-trains.analyze >/dev/null 2>&1
check plot-trains-size-given sh -c 'file trains-sized.png | grep -q "PNG image data, 800 x 500,"'

# --plot: without temperatures, the time panel alone, saying why.
cut -d, -f1-3,5- night-focus.log >untempered.log
"$program" --plot untempered.svg untempered.log >/dev/null 2>&1
check plot-without-temperature-runs count untempered.svg '<circle' 10
check plot-without-temperature-title count untempered.svg \
  '>Best focus against time; no run has a temperature</text>' 1
check plot-without-temperature-no-panel count untempered.svg '>Temperature (°C)</text>' 0

# --plot: nothing to draw without a temperature or a time, after the report.
got=$("$program" --plot n.svg v.csv 2>&1 >/dev/null)
check plot-without-temperature-or-time test "${got##*$nl}" = "vfocus-night: nothing to draw into 'n.svg': no run has a temperature or a time"
check plot-without-temperature-or-time-no-file test ! -e n.svg

# Output that cannot be written is an error, not a silent success.
if [ -w /dev/full ]; then
  "$program" v.csv >/dev/full 2>"$work/stderr"
  status=$?
  check full-disk test "$status" = 1 -a "$(tail -n 1 "$work/stderr" | cut -c1-26)" = "vfocus-night: write error:"
fi

finish vfocus-night
