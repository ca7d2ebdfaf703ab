#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks what a desktop and a packager will read:
# the desktop entry, the AppStream metainfo, the manual pages, the shell completion, and the
# installed companions.
# Usage: install_test.sh BUILD_DIR
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT

cmake --install "$build" --prefix "$prefix" >/dev/null

for file in bin/vfocus bin/vfocus-calc bin/vfocus-fit bin/vfocus-measure bin/vfocus-night \
  bin/vfocus-run share/applications/org.vfocus.vfocus.desktop \
  share/applications/org.vfocus.vfocus_run.desktop share/metainfo/org.vfocus.vfocus.metainfo.xml \
  share/metainfo/org.vfocus.vfocus_run.metainfo.xml share/man/man1/vfocus.1.gz \
  share/man/man1/vfocus-calc.1.gz share/man/man1/vfocus-fit.1.gz share/man/man1/vfocus-measure.1.gz \
  share/man/man1/vfocus-night.1.gz share/man/man1/vfocus-run.1.gz \
  share/icons/hicolor/32x32/apps/org.vfocus.vfocus.png \
  share/icons/hicolor/scalable/apps/org.vfocus.vfocus.svg share/doc/vfocus/copyright \
  share/doc/vfocus/changelog.gz share/bash-completion/completions/vfocus \
  share/bash-completion/completions/vfocus-calc share/bash-completion/completions/vfocus-fit \
  share/bash-completion/completions/vfocus-measure share/bash-completion/completions/vfocus-night \
  share/bash-completion/completions/vfocus-run; do
  [ -e "$prefix/$file" ] || { echo "not installed: $file"; exit 1; }
done

for id in org.vfocus.vfocus org.vfocus.vfocus_run; do
  desktop-file-validate "$prefix/share/applications/$id.desktop"
  appstreamcli validate --no-net --pedantic "$prefix/share/metainfo/$id.metainfo.xml"
done

for page in vfocus vfocus-calc vfocus-fit vfocus-measure vfocus-night vfocus-run; do
  # In a UTF-8 locale, as lintian reads pages: the pages show the symbols the window shows (…, ␊).
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$prefix/share/man/man1/$page.1.gz" 2>&1 >/dev/null)
  [ -z "$warnings" ] || { echo "man $page: $warnings"; exit 1; }
done

# The completion as bash-completion loads it for each program: COMPREPLY for the typed words.
complete_words() { # PROGRAM WORDS... (the last one is being completed)
  PATH="$prefix/bin:$PATH" bash --norc --noprofile -c '
    source "$1/share/bash-completion/completions/$2"
    COMP_WORDS=("${@:2}") COMP_CWORD=$(($# - 2))
    $(complete -p "$2" | sed -n "s/.*-F \([^ ]*\) .*/\1/p")
    echo "${COMPREPLY[*]}"' _ "$prefix" "$@"
}
calc_options="--json --check --plot --size --help -h --version --"
for row in "vfocus-calc --j|--json" "vfocus-calc -|$calc_options" \
  "vfocus-calc 1000 5 --c|--check" "vfocus-calc 1000 -|$calc_options" "vfocus-calc --size |" \
  "vfocus-fit --m|--model" "vfocus-fit --model h|hyperbola" "vfocus-fit --model |v trend hyperbola parabola all" \
  "vfocus-fit -|--model --list-models --list-runs --run --width --positions --position-from-name --json --reject-outliers --plot --size --help -h --version --" \
  "vfocus-fit --run |" "vfocus-fit --help -|" \
  "vfocus-night --r|--reference" "vfocus-night --model |v trend hyperbola parabola" \
  "vfocus-night --reference |" \
  "vfocus-night -|--model --list-models --reference --train --json --plot --size --help -h --version --" \
  "vfocus-measure --width |hfr fwhm" "vfocus-measure --j|--json" \
  "vfocus-measure --a|--annotate" "vfocus-measure --annotate $prefix/b|$prefix/bin" \
  "vfocus-measure --annotate $prefix/share/doc/vfocus/c|" \
  "vfocus-calc -- -|" "vfocus-calc --help -|" "vfocus-calc 10|" "vfocus |" "vfocus --|" \
  "vfocus-run --h|--help" "vfocus-run -|--position-from-name --help -h --version --" "vfocus-run -- --|" \
  "vfocus-run --version -|"; do
  words=${row%|*} want=${row#*|}
  [ "${words: -1}" = " " ] && set -- $words "" || set -- $words
  got=$(complete_words "$@")
  [ "$got" = "$want" ] || { echo "completing '$words': '$got', want '$want'"; exit 1; }
done

out=$("$prefix/bin/vfocus-calc" 1000 5 1100 4 1400 3)
[ "$out" = $'Best focus: 1300\nUncertainty: 400' ] || { echo "installed vfocus-calc said: $out"; exit 1; }
# The installed programs find their drawing module from their own place ...
"$prefix/bin/vfocus-calc" --plot "$prefix/v.png" 1000 5 1100 4 1400 3 >/dev/null &&
  [ -s "$prefix/v.png" ] || { echo "installed vfocus-calc drew no plot"; exit 1; }
# ... and their locale data module, for a locale the system lacks.
out=$(LOCPATH=/nonexistent LC_ALL=de_DE.UTF-8 "$prefix/bin/vfocus-calc" 1000 2,5 1100 2 1450 1,5)
[ "$out" = $'Best focus: 1325\nUncertainty: 350' ] || { echo "installed vfocus-calc said: $out"; exit 1; }
out=$(printf '1000,5\n1100,4\n1200,3\n1400,3\n1500,4\n' | "$prefix/bin/vfocus-fit" --model v 2>/dev/null)
[ "$out" = $'Model: v, 5 readings\nBest focus: 1300 ± 0\nZero-crossing distance: 400\nR²: 1.0000' ] ||
  { echo "installed vfocus-fit said: $out"; exit 1; }
# ... and their frame measuring module: a blank FITS frame of 16x16 pixels is measured and left
# out for want of stars.
{
  for card in "SIMPLE  =                    T" "BITPIX  =                    8" \
    "NAXIS   =                    2" "NAXIS1  =                   16" \
    "NAXIS2  =                   16" "FOCUSPOS=                 1000" END; do
    printf '%-80s' "$card"
  done
  head -c $((2880 - 7 * 80)) /dev/zero | tr '\0' ' '
  head -c 2880 /dev/zero
} >"$prefix/blank.fits"
out=$("$prefix/bin/vfocus-fit" "$prefix/blank.fits" 2>&1 >/dev/null || true)
[ "$(head -n 1 <<<"$out")" = "vfocus-fit: $prefix/blank.fits: no star can be measured: nothing stands out of the sky (detection at 2 times its noise); left out" ] ||
  { echo "installed vfocus-fit measured no frame: $out"; exit 1; }
# ... and the decoder of compressed frames, beside them in the package's libexec folder.
rice="$(dirname "$0")/../fuzz/corpus/read_frame_fuzzer/rice"
out=$("$prefix/bin/vfocus-measure" "$rice" 2>&1)
[ "$(tail -n 1 <<<"$out")" = "9,1.4950,0.1495,1,,$rice" ] ||
  { echo "installed vfocus-measure decoded no compressed frame: $out"; exit 1; }
out=$(printf '1000,5\n1100,4\n1200,3\n1400,3\n1500,4\n' | "$prefix/bin/vfocus-night" --model v - 2>/dev/null)
[ "$(sed -n 3p <<<"$out")" = "1    -     -       -            1300 ± 0    1.0000  1 warning" ] ||
  { echo "installed vfocus-night said: $out"; exit 1; }
out=$("$prefix/bin/vfocus-run" --version | head -n1)
[ "$out" = "vfocus-run (vfocus) 1.0.0" ] || { echo "installed vfocus-run said: $out"; exit 1; }
echo "install: 1 passed, 0 failed"
