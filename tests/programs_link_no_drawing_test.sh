#!/usr/bin/env bash
# The command-line programs link none of the drawing's Qt libraries (Qt GUI, Qt SVG), directly
# or through another: they map them only when they load the drawing module for a plot.
# (vfocus-calc's decimal separator does use Qt Core's locale data.) vfocus-fit and vfocus-run
# link none of the frame readers' libraries (CFITSIO, LibRaw, SEP) either: they map them only
# with the module they load to measure frames. Each module links what it is checked for, which
# shows that the check sees what it looks for.
# Usage: programs_link_no_drawing_test.sh DRAWING_MODULE FRAMES_MODULE VFOCUS_FIT VFOCUS_RUN
#        PROGRAM...
set -uo pipefail
source "$(dirname "$0")/program_checks.sh"
module=$1
frames_module=$2
fit=$3
run=$4
shift 4

# grep reads to the end (no -q): stopping at the first match would leave ldd writing into a
# closed pipe, and with pipefail its SIGPIPE would fail the check now and then.
links_drawing() { ldd "$1" | grep -E 'libQt6(Gui|Svg)\.so' >/dev/null; }
links_no_drawing() { ! links_drawing "$1"; }
links_frame_readers() { ldd "$1" | grep -E 'lib(cfitsio|raw|raw_r|sep)\.so' >/dev/null; }
links_no_frame_readers() { ! links_frame_readers "$1"; }

check module-links-the-drawing links_drawing "$module"
for program in "$fit" "$@"; do
  check "$(basename "$program")-links-no-drawing" links_no_drawing "$program"
done
check frames-module-links-the-frame-readers links_frame_readers "$frames_module"
for program in "$fit" "$run"; do
  check "$(basename "$program")-links-no-frame-readers" links_no_frame_readers "$program"
done
finish programs_link_no_drawing
