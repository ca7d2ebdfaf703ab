#!/usr/bin/env bash
# Runs the real vfocus-run on an X server of its own under a real window manager: its command
# line, the window opening the run file it is given, a screenshot, a file dragged onto it from
# another program by X's drag-and-drop protocol, and Ctrl+Q, after which it must exit with
# status 0. A run file maps none of the frame readers; a frame, told by its content whatever its
# name, loads them with the frame measuring module.
# usage: vfocus_run_program_test.sh VFOCUS_RUN DRAG_SOURCE FIXTURES_DIR OUTPUT_DIR
set -euo pipefail
program=$1
drag_source=$2
fixtures=$3
out_dir=$4

program_name=vfocus-run program_log=run.log
source "$(dirname "$0")/desktop_session.sh"

# The command line, before any display is needed.
"$program" --help | grep -q '^Usage: vfocus-run \[--position-from-name REGEX\] \[FILE | FOLDER | FRAME...\]$' || fail "--help"
status=0
"$program" -x 2>"$work/usage.log" || status=$?
[ "$status" -eq 2 ] && grep -qx "vfocus-run: unknown option '-x'" "$work/usage.log" ||
  fail "-x: status $status, $(cat "$work/usage.log")"

start_desktop 1280x800

"$program" "$fixtures/run-comma.csv" 2>"$work/run.log" &
app=$!
pids+=("$app")
wait_until 10 xdotool search --onlyvisible --name '^Focus run — run-comma.csv$' ||
  fail "no window captioned 'Focus run — run-comma.csv'"
window=$(xdotool search --onlyvisible --name '^Focus run — run-comma.csv$' | head -n1)
sleep 1 # for the fit, which runs in the background, to be painted
import -frame -window "$window" "$out_dir/vfocus_run_screenshot.png"
maps_frame_readers() { grep -E 'vfocus-frames\.so|libcfitsio' "/proc/$1/maps" >/dev/null; }
! maps_frame_readers "$app" || fail "a run file mapped the frame readers"

# A report dragged from another program's window and dropped onto the plot.
"$drag_source" "$fixtures/nina-report.json" 2>"$work/drag.log" &
pids+=($!)
wait_until 10 xdotool search --onlyvisible --name '^drag source$' || fail "no drag source"
source_window=$(xdotool search --onlyvisible --name '^drag source$' | head -n1)
xdotool windowmove --sync "$source_window" 1100 650
eval "$(xdotool getwindowgeometry --shell "$window")"
target_x=$((X + 250)) target_y=$((Y + 250))
xdotool mousemove --sync 1150 700 mousedown 1
for step in 1 2 3 4 5 6 7 8; do
  xdotool mousemove --sync $((1150 + (target_x - 1150) * step / 8)) $((700 + (target_y - 700) * step / 8))
  sleep 0.1
done
sleep 0.3
xdotool mouseup 1
wait_until 10 xdotool search --onlyvisible --name '^Focus run — nina-report.json$' ||
  fail "the dropped report was not opened"

# A FITS frame of 64 × 64 empty pixels under a name no frame has: measured, with the module.
card() { printf '%-80s' "$1"; }
{
  card 'SIMPLE  =                    T'
  card 'BITPIX  =                    8'
  card 'NAXIS   =                    2'
  card 'NAXIS1  =                   64'
  card 'NAXIS2  =                   64'
  card 'FOCUSPOS=                 1000'
  card 'END'
  head -c $((2880 - 7 * 80)) /dev/zero | tr '\0' ' '
  head -c 5760 /dev/zero
} >"$work/frame.dat"
"$program" "$work/frame.dat" 2>"$work/frame.log" &
frame_app=$!
pids+=("$frame_app")
wait_until 10 xdotool search --onlyvisible --name '^Focus run — frame.dat$' ||
  fail "no window captioned 'Focus run — frame.dat'"
wait_until 10 maps_frame_readers "$frame_app" || fail "the frame did not load the frame readers"
kill "$frame_app" 2>/dev/null || true

xdotool windowactivate --sync "$window" key --delay 50 ctrl+q
wait_until 10 bash -c "! kill -0 $app" || fail "vfocus-run did not end on Ctrl+Q"
status=0
wait "$app" || status=$?
[ "$status" -eq 0 ] || fail "exit status $status"
echo "vfocus-run opened a run, took a drop, measured a frame with its module and exited with status 0"
