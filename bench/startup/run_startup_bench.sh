#!/usr/bin/env bash
# Start-up of vfocus against two floors, as whole processes, under the offscreen platform and
# under Xvfb with a window manager: a bare Qt window, and the same window's controls built in
# plain code. Then vfocus-run's, to its empty window and to a run's fit on show, against vfocus
# and the bare window. Usage: run_startup_bench.sh BENCH_DIR [RUNS]
set -euo pipefail
dir=$1
runs=${2:-25}
# Qt asks for a private runtime folder; a fresh one keeps its warnings out of the figures.
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  XDG_RUNTIME_DIR=$(mktemp -d)
  export XDG_RUNTIME_DIR
fi
driver=$dir/vfocus-startup-driver
run_file=$(dirname "$0")/../../tests/fixtures/run-comma.csv
programs=("vfocus=$dir/vfocus-startup-first-paint" -- "same controls in code=$dir/vfocus-startup-code-window"
  -- "bare Qt window=$dir/vfocus-startup-bare-window")
run_programs=("vfocus-run=$dir/vfocus-startup-run-window"
  -- "vfocus-run, a run fitted=$dir/vfocus-startup-run-window" "$run_file"
  -- "vfocus=$dir/vfocus-startup-first-paint" -- "bare Qt window=$dir/vfocus-startup-bare-window")

echo "== offscreen platform"
QT_QPA_PLATFORM=offscreen "$driver" "$runs" "${programs[@]}"
QT_QPA_PLATFORM=offscreen "$driver" "$runs" "${run_programs[@]}"

echo "== Xvfb with openbox"
pids=()
trap 'kill "${pids[@]}" 2>/dev/null || true' EXIT
exec {displayfd}<> <(:)
Xvfb -displayfd "$displayfd" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
read -r -u "$displayfd" display
export DISPLAY=:$display
openbox >/dev/null 2>&1 &
pids+=($!)
sleep 1
QT_QPA_PLATFORM=xcb "$driver" "$runs" "${programs[@]}"
QT_QPA_PLATFORM=xcb "$driver" "$runs" "${run_programs[@]}"
