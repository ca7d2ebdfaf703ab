#!/usr/bin/env bash
# Runs the real vfocus on an X server of its own under a real window manager: types the worked
# example with real key events, checks that a bad width brings up the error box, which cannot be
# minimised, while the results stay, saves a screenshot, and closes the window through the window
# manager, after which the program must exit with status 0. Before that: without a display it must
# say so and exit with status 1, and Qt's own command-line options must do nothing.
# usage: vfocus_program_test.sh VFOCUS_BINARY OUTPUT_DIR
set -euo pipefail
program=$1
out_dir=$2

program_name=vfocus program_log=vfocus.log
source "$(dirname "$0")/desktop_session.sh"

# Without a display: one plain line and status 1, where Qt alone would abort.
no_display=0
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$program" 2>"$work/no_display.log" ||
  no_display=$?
[ "$no_display" -eq 1 ] || fail "with no display: exit status $no_display"
expected="vfocus: cannot open a display: no X server or Wayland compositor found (DISPLAY and \
WAYLAND_DISPLAY are not set or unreachable)"
[ "$(cat "$work/no_display.log")" = "$expected" ] ||
  fail "with no display it said: $(cat "$work/no_display.log")"
# A platform named by hand that cannot start: Qt's reason, then the plain line.
no_platform=0
QT_QPA_PLATFORM=nonesuch "$program" 2>"$work/no_platform.log" || no_platform=$?
[ "$no_platform" -eq 1 ] || fail "with QT_QPA_PLATFORM=nonesuch: exit status $no_platform"
[ "$(tail -n1 "$work/no_platform.log")" = \
  'vfocus: cannot start the display platform "nonesuch" named by QT_QPA_PLATFORM' ] ||
  fail "with QT_QPA_PLATFORM=nonesuch it said: $(cat "$work/no_platform.log")"

start_desktop 320x300

# Qt's own options are not the program's: the window keeps its caption and its size, and opens
# on this display rather than on the platform named.
"$program" -qwindowtitle X -qwindowgeometry 300x400 -platform offscreen 2>"$work/vfocus.log" &
with_options=$!
pids+=("$with_options")
wait_until 10 xdotool search --onlyvisible --name '^Focus$' ||
  fail "given Qt's options, no window captioned Focus"
geometry=$(xdotool getwindowgeometry --shell "$(xdotool search --onlyvisible --name '^Focus$')")
grep -qx 'WIDTH=152' <<<"$geometry" && grep -qx 'HEIGHT=201' <<<"$geometry" ||
  fail "given -qwindowgeometry 300x400 the window is $(tr '\n' ' ' <<<"$geometry")"
wmctrl -c Focus
wait_until 10 bash -c "! kill -0 $with_options" || fail "vfocus given Qt's options did not end"
wait "$with_options" || fail "vfocus given Qt's options: exit status $?"

"$program" 2>"$work/vfocus.log" &
app=$!
pids+=("$app")
wait_until 10 xdotool search --onlyvisible --name '^Focus$' || fail "no window captioned Focus"
window=$(xdotool search --onlyvisible --name '^Focus$' | head -n1)
xdotool windowfocus --sync "$window"

shot() { import -window "$window" "$1"; }
results_area() { convert "$1" -crop 73x47+72+112 +repage rgb:- | md5sum; }
error_box_open() { xdotool search --onlyvisible --name '^vfocus$'; }

shot "$work/empty.png"

# Row by row from edPos1, which has the focus at start; the letters and spaces in the first
# position must be dropped by the key filter, or Calculate would fail on them.
for text in '1x0 00' 5 1100 4 1400 3; do
  xdotool type --delay 30 "$text"
  xdotool key --delay 30 Tab
done
xdotool key Return # the focus is on Calculate now
results_written() {
  shot "$work/calculated.png"
  [ "$(results_area "$work/empty.png")" != "$(results_area "$work/calculated.png")" ]
}
# Polled rather than slept for, so that a slow machine only makes it wait longer.
wait_until 10 results_written || fail "Calculate wrote no result"
error_box_open && fail "the worked example brought up an error box"
import -frame -window "$window" "$out_dir/vfocus_screenshot.png"

# A width typed as 1 - . 2 . - is kept by the filter and refused by Calculate.
xdotool mousemove --window "$window" 120 67 click 1
xdotool key ctrl+a
xdotool type --delay 30 '1-.2.-'
xdotool mousemove --window "$window" 72 180 click 1
wait_until 5 error_box_open || fail "no error box captioned vfocus"
# The box asks for no minimise or maximise button or function (Motif hints: functions without
# 0x08 and 0x10, decorations without 0x20 and 0x40), and when a window manager minimises it all
# the same, as openbox does, it comes straight back: hidden, it would leave the window refusing
# input with nothing on screen.
box=$(error_box_open | head -n1)
read -r _ functions decorations _ < <(xprop -id "$box" _MOTIF_WM_HINTS | sed 's/.*= //; s/,/ /g')
(((functions & 0x18) == 0 && (decorations & 0x60) == 0)) ||
  fail "the error box asks to be minimisable: $(xprop -id "$box" _MOTIF_WM_HINTS)"
xdotool windowminimize "$box"
sleep 0.5
wait_until 5 bash -c "xprop -id $box WM_STATE | grep -q 'state: Normal'" ||
  fail "the error box stayed minimised"
xdotool key Return
wait_until 5 bash -c "! xdotool search --onlyvisible --name '^vfocus\$'" || fail "error box stayed"
kill -0 "$app" || fail "vfocus ended after the error"
shot "$work/after_error.png"
[ "$(results_area "$work/calculated.png")" = "$(results_area "$work/after_error.png")" ] ||
  fail "the results changed after the error"

wmctrl -c Focus
wait_until 10 bash -c "! kill -0 $app" || fail "vfocus did not end when its window was closed"
status=0
wait "$app" || status=$?
[ "$status" -eq 0 ] || fail "exit status $status"
echo "vfocus ran the worked example and exited with status 0"
