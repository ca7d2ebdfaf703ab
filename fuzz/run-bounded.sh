#!/usr/bin/env bash
# Builds the fuzz targets with Clang into BUILD_DIR and runs each for SECONDS, starting from the
# committed corpus; fails when a target crashes or breaks a property.
#
#   fuzz/run-bounded.sh [BUILD_DIR] [SECONDS]      (defaults: build-fuzz, 30)
#
# New inputs go to BUILD_DIR/corpus/<target>, crashes to BUILD_DIR/artifacts/<target>/.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-fuzz}
seconds=${2:-30}
targets=(read_width_fuzzer read_position_fuzzer calculate_focus_fuzzer read_run_fuzzer read_frame_fuzzer)

cmake --preset fuzz -B "$build" >/dev/null
cmake --build "$build" --target "${targets[@]}"

# The targets set the process locale to one with a comma separator, to show that the readers
# never consult it; a minimal Debian has none installed, so one is made here.
locales="$build/locale"
if [ ! -d "$locales/de_DE.UTF-8" ]; then
  mkdir -p "$locales"
  localedef -i de_DE -f UTF-8 "$locales/de_DE.UTF-8"
fi
export LOCPATH="$PWD/$locales" VFOCUS_FUZZ_REQUIRE_COMMA_LOCALE=1
# The leaks that libraries keep (SEP, glibc's locales) are those the tests also set aside.
export LSAN_OPTIONS="suppressions=$PWD/tests/sanitizers.supp:print_suppressions=0"

passed=0
failed=0
for target in "${targets[@]}"; do
  corpus="$build/corpus/$target"
  artifacts="$build/artifacts/$target"
  mkdir -p "$corpus" "$artifacts"
  log="$build/$target.log"
  # A FITS file is made of 2880-byte blocks: the smallest with pixels takes two.
  max_len=4096
  [ "$target" = read_frame_fuzzer ] && max_len=16384
  echo "== $target for ${seconds}s"
  if "$build/fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 \
    -max_len="$max_len" -print_final_stats=1 -dict="fuzz/$target.dict" \
    -artifact_prefix="$artifacts/" "$corpus" "fuzz/corpus/$target" >"$log" 2>&1; then
    passed=$((passed + 1))
    grep -E 'process locale|stat::number_of_executed_units|stat::new_units_added' "$log" || true
  else
    failed=$((failed + 1))
    echo "!! $target failed; the input is in $artifacts/, the log in $log:"
    grep -E -A6 'property broken|ERROR: |runtime error' "$log" | head -30 || tail -30 "$log"
  fi
done
echo "fuzz: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
