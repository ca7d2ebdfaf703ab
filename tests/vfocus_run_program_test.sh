#!/usr/bin/env bash
# Runs the real vfocus-run on an X server of its own under a real window manager: its command
# line, the window opening the run file it is given, a screenshot, a file dragged onto it from
# another program by X's drag-and-drop protocol, and Ctrl+Q, after which it must exit with
# status 0. A run file maps none of the frame readers; a frame, told by its content whatever its
# name, loads them with the frame measuring module. At the telescope: a watched folder whose
# frames arrive in two pieces with a pause, at full size before their data, overwritten, and in
# a folder deleted and made again, each read back by exporting the run with the keys; a
# one-sided run's title; the selection after an open; and the window at scale 2 on a small
# screen.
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

# The window at scale 2 on a screen of 1280 × 800: all of it on the screen.
QT_SCALE_FACTOR=2 "$program" "$fixtures/run-comma.csv" 2>"$work/scaled.log" &
scaled_app=$!
pids+=("$scaled_app")
wait_until 10 xdotool search --onlyvisible --pid "$scaled_app" --name '^Focus run' ||
  fail "no window at scale 2"
sleep 0.5
scaled=$(xdotool search --onlyvisible --pid "$scaled_app" --name '^Focus run' | head -n1)
eval "$(xdotool getwindowgeometry --shell "$scaled")"
[ "$X" -ge 0 ] && [ "$Y" -ge 0 ] && [ $((X + WIDTH)) -le 1280 ] && [ $((Y + HEIGHT)) -le 800 ] ||
  fail "at scale 2 the window is ${WIDTH}x${HEIGHT} at $X,$Y on a 1280x800 screen"
kill "$scaled_app" 2>/dev/null || true

# Frames of a run about 10037: 9700 to 10300, 100 apart.
/usr/bin/python3 "$(dirname "$0")/measure/make_frames.py" "$work/made" --frames 7 --size 400x300 \
  >/dev/null || fail "no frames made"
measure=$(dirname "$program")/vfocus-measure

# Exports the run (Ctrl+Shift+E) or the plot (Ctrl+E) of window $1 to $3 through the save
# dialog, typed as a person types it.
export_with_keys() { # window keys file
  local title='Export the run' dialog
  [ "$2" = ctrl+e ] && title='Export the plot'
  xdotool windowactivate --sync "$1" key --delay 50 "$2"
  wait_until 10 xdotool search --onlyvisible --name "^$title\$" || fail "no dialog '$title'"
  dialog=$(xdotool search --onlyvisible --name "^$title\$" | head -n1)
  xdotool windowactivate --sync "$dialog" key --delay 30 ctrl+a type --delay 10 "$3"
  xdotool key --delay 50 Return
  wait_until 10 test -s "$3" || fail "nothing exported to $3"
  wait_until 10 bash -c "! xdotool search --onlyvisible --name '^$title\$'"
}
# The positions of the readings exported from window $1, one line, in row order; $2 names the
# export.
exported_positions() { # window name
  export_with_keys "$1" ctrl+shift+e "$work/$2.csv"
  grep -v '^#' "$work/$2.csv" | tail -n +2 | cut -d, -f1 | paste -sd' '
}
wait_for_positions() { # window expected name
  local try
  for try in 1 2 3 4 5 6 7 8; do
    if [ "$(exported_positions "$1" "$3-$try")" = "$2" ]; then
      cp "$work/$3-$try.csv" "$work/$3.csv"
      return 0
    fi
    sleep 1
  done
  fail "$3: the run holds $(exported_positions "$1" "$3-last"), not $2"
}

mkdir "$work/watch"
"$program" "$work/watch" 2>"$work/watch.log" &
watch_app=$!
pids+=("$watch_app")
wait_until 10 xdotool search --onlyvisible --name '^Focus run — watch$' || fail "no watching window"
watch_window=$(xdotool search --onlyvisible --name '^Focus run — watch$' | head -n1)

# A writer that pauses 2.5 s halfway, longer than the settle time and across several looks.
size=$(stat -c %s "$work/made/frame_00.fits")
head -c $((size / 2)) "$work/made/frame_00.fits" >"$work/watch/frame_00.fits"
sleep 2.5
tail -c +$((size / 2 + 1)) "$work/made/frame_00.fits" >>"$work/watch/frame_00.fits"
# A copy that sets the full size first, then fills it in three pieces, a second apart.
truncate -s "$size" "$work/watch/frame_01.fits"
third=$(((size + 2) / 3))
for piece in 0 1 2; do
  sleep 1
  dd if="$work/made/frame_01.fits" of="$work/watch/frame_01.fits" bs="$third" skip=$piece \
    seek=$piece count=1 conv=notrunc status=none
done
wait_for_positions "$watch_window" "9700 9800" pieces
whole=$("$measure" "$work/made/frame_01.fits" | tail -n +2 | cut -d, -f2)
shown=$(grep '^9800,' "$work/pieces.csv" | cut -d, -f2 | xargs printf '%.4f')
[ "$whole" = "$shown" ] || fail "the frame filled late was measured at width $shown, not $whole"

# Overwritten under its name by the frame at 10300: its row holds the new reading.
cp "$work/made/frame_02.fits" "$work/watch/frame_02.fits"
wait_for_positions "$watch_window" "9700 9800 9900" new-frame
sleep 1
cp "$work/made/frame_06.fits" "$work/watch/frame_02.fits"
wait_for_positions "$watch_window" "9700 9800 10300" overwritten

# The folder deleted and made again: its new frames are measured too.
rm -r "$work/watch"
sleep 1.5
mkdir "$work/watch"
cp "$work/made/frame_04.fits" "$work/made/frame_05.fits" "$work/watch/"
wait_for_positions "$watch_window" "9700 9800 10300 10100 10200" made-again
# Each exported frame keeps its stars, its header's temperature and its file name.
grep -Eq '^10100,[^,]+,[^,]+,[0-9]+,12\.1,frame_04\.fits$' "$work/made-again.csv" ||
  fail "the exported frames: $(cat "$work/made-again.csv")"
sleep 1 # for the newest frame's picture, read in the background
import -frame -window "$watch_window" "$out_dir/vfocus_run_watching.png"
kill "$watch_app" 2>/dev/null || true

# A run all on one side: the title says which way to go, not a best focus.
"$program" "$work"/made/frame_0[0-3].fits 2>"$work/side.log" &
side_app=$!
pids+=("$side_app")
wait_until 10 xdotool search --onlyvisible --name '^Focus run — 4 frames$' || fail "no one-sided run"
side_window=$(xdotool search --onlyvisible --name '^Focus run — 4 frames$' | head -n1)
wait_for_positions "$side_window" "9700 9800 9900 10000" one-side
export_with_keys "$side_window" ctrl+e "$work/side.svg"
grep -q 'not bracketed yet: keep going towards higher positions' "$work/side.svg" ||
  fail "the one-sided run's title: $(grep -o '<text[^>]*>[^<]*' "$work/side.svg" | head -n3)"

# Row 4 selected, another run opened with the keys: Space in the plot leaves nothing out of it.
xdotool windowactivate --sync "$side_window" key --delay 50 ctrl+2 Home Down Down Down
xdotool key --delay 50 ctrl+o
wait_until 10 xdotool search --onlyvisible --name '^Open a run file or frames$' || fail "no open dialog"
xdotool windowactivate --sync "$(xdotool search --onlyvisible --name '^Open a run file or frames$' |
  head -n1)" key --delay 30 ctrl+a type --delay 10 "$fixtures/run-comma.csv"
xdotool key --delay 50 Return
wait_until 10 xdotool search --onlyvisible --name '^Focus run — run-comma.csv$' ||
  fail "the run file was not opened"
sleep 0.5
xdotool windowactivate --sync "$side_window" key --delay 50 ctrl+1 space
export_with_keys "$side_window" ctrl+shift+e "$work/after-open.csv"
! grep -q '^# left out' "$work/after-open.csv" ||
  fail "Space after an open left out $(grep '^# left out' "$work/after-open.csv")"
[ "$(grep -vc '^#' "$work/after-open.csv")" -eq 12 ] || fail "the opened run is not whole"
kill "$side_app" 2>/dev/null || true

xdotool windowactivate --sync "$window" key --delay 50 ctrl+q
wait_until 10 bash -c "! kill -0 $app" || fail "vfocus-run did not end on Ctrl+Q"
status=0
wait "$app" || status=$?
[ "$status" -eq 0 ] || fail "exit status $status"
echo "vfocus-run opened a run, took a drop, measured a frame with its module, followed a watched" \
  "folder's frames as they changed, kept to its screen at scale 2 and exited with status 0"
