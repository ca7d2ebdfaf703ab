#!/usr/bin/env bash
# Start-up of the companions as whole processes, against the least a program does for their task:
# vfocus-calc on the worked example against plain C that reads six numbers and prints two, in an
# installed locale, in an installed comma locale and in one the system lacks (where Qt's locale
# data is loaded); vfocus-fit on a run of 15 readings against plain C++ that reads the same file;
# and what --plot adds, with the drawing module and Qt behind it.
# Usage: run_companion_bench.sh BENCH_DIR PROGRAMS_DIR [RUNS]
set -euo pipefail
bench=$1
programs=$2
runs=${3:-200}
driver=$bench/vfocus-startup-driver
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

readings=(1000 5 1100 4 1400 3)
calc=("vfocus-calc=$programs/vfocus-calc" "${readings[@]}")
plain_c=("plain C=$bench/vfocus-startup-six-readings" "${readings[@]}")
# A hyperbola sampled every 100 steps across focus at 37750.
awk 'BEGIN { for (i = 0; i < 15; i++) { x = 37050 + 100 * i
  printf "%d,%.4f\n", x, 2.1 * sqrt(1 + ((x - 37750) / 210) ^ 2) } }' >"$work/run.csv"
plain_cpp=("plain C++ reader=$bench/vfocus-startup-run-reader" "$work/run.csv")
# de_DE compiled for the run into a folder that LOCPATH makes the system's only source of
# locales; localedef warns about what the definition leaves out and exits with 1 all the same.
localedef -c -i de_DE -f UTF-8 "$work/de_DE.UTF-8" >/dev/null 2>&1 || true
[ -e "$work/de_DE.UTF-8/LC_NUMERIC" ] || { echo "localedef could not compile de_DE" >&2; exit 1; }

echo "== vfocus-calc, in an installed locale (C.UTF-8)"
LC_ALL=C.UTF-8 "$driver" "$runs" "${calc[@]}" -- "${plain_c[@]}" -- "${plain_cpp[@]}"
echo "== vfocus-calc, in an installed comma locale (de_DE.UTF-8)"
LOCPATH=$work LC_ALL=de_DE.UTF-8 "$driver" "$runs" "${calc[@]}" -- "${plain_c[@]}"
echo "== vfocus-calc, in a locale the system lacks (de_DE.UTF-8 from Qt's data)"
LOCPATH=/nonexistent LC_ALL=de_DE.UTF-8 "$driver" "$runs" "${calc[@]}" -- "${plain_c[@]}"
echo "== vfocus-fit --model hyperbola, 15 readings"
fit=("vfocus-fit=$programs/vfocus-fit" --model hyperbola "$work/run.csv")
"$driver" "$runs" "${fit[@]}" -- "${plain_cpp[@]}" -- "${plain_c[@]}"
echo "== what --plot adds: the drawing module, Qt behind it, and an SVG picture of 800x500"
"$driver" $((runs / 8)) "vfocus-calc --plot=$programs/vfocus-calc" --plot "$work/v.svg" \
  "${readings[@]}" -- "${calc[@]}"
"$driver" $((runs / 8)) "vfocus-fit --plot=$programs/vfocus-fit" --plot "$work/f.svg" \
  --model hyperbola "$work/run.csv" -- "${fit[@]}"
