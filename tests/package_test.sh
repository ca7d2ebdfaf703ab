#!/usr/bin/env bash
# Checks the Debian package with lintian, installs it with apt-get, as a user would, runs the
# programs from it, and removes it again, checking that nothing of it is left behind. Needs root
# or sudo.
# Usage: package_test.sh vfocus_VERSION_ARCH.deb
set -euo pipefail
deb=$(realpath "$1")
sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)

# Debian's own checker must find neither an error nor a warning.
report=$(lintian --fail-on error,warning "$deb" 2>&1) || { echo "lintian: $report"; exit 1; }
# The extended description is one text, not a CMake list joined with ";".
if dpkg-deb -f "$deb" Description | grep -q '^ *;'; then
  echo "description has list separators:"; dpkg-deb -f "$deb" Description; exit 1
fi

# The error box's symbols for control characters need a font that has them.
dpkg-deb -f "$deb" Depends | grep -qw fonts-symbola ||
  { echo "Depends lacks fonts-symbola: $(dpkg-deb -f "$deb" Depends)"; exit 1; }

files=$(dpkg-deb --fsys-tarfile "$deb" | tar -t | sed -n 's|^\./|/|p' | grep -v '/$')
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -q "$deb" >/dev/null
out=$(/usr/bin/vfocus-calc 1000 5 1100 4 1400 3)
[ "$out" = $'Best focus: 1300\nUncertainty: 400' ] || { echo "packaged vfocus-calc said: $out"; exit 1; }
picture=$(mktemp -d)
/usr/bin/vfocus-calc --plot "$picture/v.svg" 1000 5 1100 4 1400 3 >/dev/null &&
  [ -s "$picture/v.svg" ] || { echo "packaged vfocus-calc drew no plot"; exit 1; }
rm -rf "$picture"
out=$(LOCPATH=/nonexistent LC_ALL=de_DE.UTF-8 /usr/bin/vfocus-calc 1000 2,5 1100 2 1450 1,5)
[ "$out" = $'Best focus: 1325\nUncertainty: 350' ] || { echo "packaged vfocus-calc said: $out"; exit 1; }
out=$(printf '1000,5\n1100,4\n1200,3\n1400,3\n1500,4\n' | /usr/bin/vfocus-fit --model v 2>/dev/null)
[ "$out" = $'Model: v, 5 readings\nBest focus: 1300 ± 0\nZero-crossing distance: 400\nR²: 1.0000' ] ||
  { echo "packaged vfocus-fit said: $out"; exit 1; }
out=$(printf '1000,5\n1100,4\n1200,3\n1400,3\n1500,4\n' | /usr/bin/vfocus-night --model v - 2>/dev/null)
[ "$(sed -n 3p <<<"$out")" = "1    -     -       -            1300 ± 0    1.0000  1 warning" ] ||
  { echo "packaged vfocus-night said: $out"; exit 1; }
ldd /usr/bin/vfocus | grep -q 'not found' && { echo "vfocus misses libraries"; exit 1; }
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get remove --purge -y -q vfocus >/dev/null
for file in $files; do
  [ ! -e "$file" ] || { echo "left behind after removal: $file"; exit 1; }
done
echo "package: 1 passed, 0 failed"
