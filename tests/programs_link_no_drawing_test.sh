#!/usr/bin/env bash
# The command-line programs link none of the drawing's Qt libraries (Qt GUI, Qt SVG), directly
# or through another: they map them only when they load the drawing module for a plot.
# (vfocus-calc's decimal separator does use Qt Core's locale data.) The module itself links
# them, which shows that the check sees what it looks for.
# Usage: programs_link_no_drawing_test.sh MODULE PROGRAM...
set -uo pipefail
source "$(dirname "$0")/program_checks.sh"
module=$1
shift

# grep reads to the end (no -q): stopping at the first match would leave ldd writing into a
# closed pipe, and with pipefail its SIGPIPE would fail the check now and then.
links_drawing() { ldd "$1" | grep -E 'libQt6(Gui|Svg)\.so' >/dev/null; }
links_no_drawing() { ! links_drawing "$1"; }

check module-links-the-drawing links_drawing "$module"
for program in "$@"; do
  check "$(basename "$program")-links-no-drawing" links_no_drawing "$program"
done
finish programs_link_no_drawing
