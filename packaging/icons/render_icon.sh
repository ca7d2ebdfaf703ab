#!/usr/bin/env bash
# Renders the program's 32 x 32, 16-colour icon from its drawing; run after editing vfocus.svg.
set -euo pipefail
cd "$(dirname "$0")"
# +dither: flat colours, so the quantising to 16 leaves no speckles in the dark field.
convert -background none vfocus.svg -resize 32x32 +dither -colors 16 PNG8:vfocus.png
