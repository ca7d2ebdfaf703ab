#!/usr/bin/env bash
# Builds the fuzz targets with Clang into BUILD_DIR and runs each of them; fails when a target
# crashes or breaks a property.
#
#   fuzz/run.sh BUILD_DIR fixed         each target for its count of inputs below from a fixed
#                                       seed, over the committed corpus only: every machine tries
#                                       the same inputs, so a failure names a fault that replays
#   fuzz/run.sh BUILD_DIR seconds S     each target for S seconds from the committed corpus and
#                                       what earlier explorations kept in BUILD_DIR/corpus/
#
# Crashes go to BUILD_DIR/artifacts/<target>/; a find belongs in fuzz/corpus/<target>/ as a seed,
# and in a unit test that names the message it must give.
set -euo pipefail
cd "$(dirname "$0")/.."
usage="usage: fuzz/run.sh BUILD_DIR fixed | seconds S"
build=${1:?$usage}
mode=${2:?$usage}
# Each target and the inputs it tries in a fixed run.
declare -A fixed_runs=(
  [read_width_fuzzer]=400000
  [read_position_fuzzer]=500000
  [calculate_focus_fuzzer]=400000
  [read_run_fuzzer]=100000
  [read_frame_fuzzer]=2000
)
targets=(read_width_fuzzer read_position_fuzzer calculate_focus_fuzzer read_run_fuzzer read_frame_fuzzer)
case "$mode" in
fixed) ;;
seconds) seconds=${3:?$usage} ;;
*) echo "$usage" >&2; exit 2 ;;
esac

cmake --preset fuzz -B "$build" >/dev/null
cmake --build "$build" --target "${targets[@]}"

# The targets set the process locale to one with a comma separator, to show that the readers
# never consult it; a minimal Debian has none installed, so one is made here.
locales="$build/locale"
if [ ! -d "$locales/de_DE.UTF-8" ]; then
  mkdir -p "$locales"
  localedef -i de_DE -f UTF-8 "$locales/de_DE.UTF-8"
fi
# The leaks that libraries keep (SEP, glibc's locales) are those the tests also set aside. Paths
# are relative to the repository, so that the environment is the same wherever it is cloned.
environment=(LOCPATH="$locales" VFOCUS_FUZZ_REQUIRE_COMMA_LOCALE=1 PATH=/usr/bin:/bin
  LSAN_OPTIONS=suppressions=tests/sanitizers.supp:print_suppressions=0)

# A fixed run is the same on every machine only where nothing that guides it depends on where
# things lie in memory. libFuzzer learns from the values the code compares, and some are
# pointers, which move with the folder the binary was built in: a fixed run learns from coverage
# alone (-use_cmp=0 -use_memmem=0). Coverage still follows addresses here and there, so they are
# not randomized, and the environment, whose size moves the stack, is only the one above. Where
# the kernel refuses setarch, the run is bounded still, but not the same each time.
same_addresses=()
if [ "$mode" = fixed ]; then
  if setarch --addr-no-randomize true 2>/dev/null; then
    same_addresses=(setarch --addr-no-randomize)
  else
    echo "fuzz: addresses cannot be fixed here (setarch refused); the runs may differ"
  fi
fi

passed=0
failed=0
for target in "${targets[@]}"; do
  artifacts="$build/artifacts/$target"
  mkdir -p "$artifacts"
  # The inputs a run adds: thrown away after a fixed run, so that the next one starts from the
  # same corpus; kept for the next exploration.
  if [ "$mode" = fixed ]; then
    bound=(-seed=1 -runs="${fixed_runs[$target]}" -reload=0 -use_cmp=0 -use_memmem=0)
    added="$build/added/$target"
    rm -rf "$added"
  else
    bound=(-max_total_time="$seconds")
    added="$build/corpus/$target"
  fi
  mkdir -p "$added"
  log="$build/$target.log"
  # A FITS file is made of 2880-byte blocks: the smallest with pixels takes two.
  max_len=4096
  [ "$target" = read_frame_fuzzer ] && max_len=16384
  # CFITSIO sizes its tables from the header and checks what calloc gives back; a header that
  # claims an impossible table must get the NULL a real allocator returns, which CFITSIO turns
  # into an error, not AddressSanitizer's abort.
  allocator=
  [ "$target" = read_frame_fuzzer ] && allocator=allocator_may_return_null=1
  echo "== $target: ${bound[*]}"
  if env -i "${environment[@]}" ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}$allocator" \
    "${same_addresses[@]}" "$build/fuzz/$target" "${bound[@]}" \
    -timeout=10 -rss_limit_mb=4096 -max_len="$max_len" -print_final_stats=1 \
    -dict="fuzz/$target.dict" -artifact_prefix="$artifacts/" "$added" "fuzz/corpus/$target" \
    >"$log" 2>&1; then
    passed=$((passed + 1))
    grep -E 'process locale|stat::number_of_executed_units|stat::new_units_added' "$log" || true
  else
    failed=$((failed + 1))
    echo "!! $target failed; the input is in $artifacts/, the log in $log:"
    grep -E -A6 'property broken|ERROR: |runtime error' "$log" | head -30 || tail -30 "$log"
    echo "   replay it with: $build/fuzz/$target $artifacts/<input>"
  fi
done
echo "fuzz: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
