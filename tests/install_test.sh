#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks what a desktop and a packager will read:
# the desktop entry, the AppStream metainfo, the manual pages, and the installed companions.
# Usage: install_test.sh BUILD_DIR
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT

cmake --install "$build" --prefix "$prefix" >/dev/null

for file in bin/vfocus bin/vfocus-calc bin/vfocus-fit share/applications/org.vfocus.vfocus.desktop \
  share/metainfo/org.vfocus.vfocus.metainfo.xml share/man/man1/vfocus.1 \
  share/man/man1/vfocus-calc.1 share/man/man1/vfocus-fit.1 share/icons/hicolor/32x32/apps/org.vfocus.vfocus.png \
  share/icons/hicolor/scalable/apps/org.vfocus.vfocus.svg; do
  [ -e "$prefix/$file" ] || { echo "not installed: $file"; exit 1; }
done

desktop-file-validate "$prefix/share/applications/org.vfocus.vfocus.desktop"
appstreamcli validate --no-net --pedantic "$prefix/share/metainfo/org.vfocus.vfocus.metainfo.xml"

for page in vfocus vfocus-calc vfocus-fit; do
  warnings=$(MANWIDTH=80 man --warnings -l "$prefix/share/man/man1/$page.1" 2>&1 >/dev/null)
  [ -z "$warnings" ] || { echo "man $page: $warnings"; exit 1; }
done

out=$("$prefix/bin/vfocus-calc" 1000 5 1100 4 1400 3)
[ "$out" = $'Best focus: 1300\nUncertainty: 400' ] || { echo "installed vfocus-calc said: $out"; exit 1; }
out=$(printf '1000,5\n1100,4\n1200,3\n1400,3\n1500,4\n' | "$prefix/bin/vfocus-fit" 2>/dev/null)
[ "$out" = $'Model: v, 5 readings\nBest focus: 1300 ± 0\nUncertainty: 400\nR²: 1.0000' ] ||
  { echo "installed vfocus-fit said: $out"; exit 1; }
echo "install: 1 passed, 0 failed"
