#!/usr/bin/env bash
# Builds lumo and all tests three times, warnings as errors in each: plainly,
# with AddressSanitizer and UndefinedBehaviorSanitizer, and optimised as a
# user's Release build is (-O3, where the compiler warns of other things);
# runs every test in all three builds; then the very-large-input checks and
# the fuzz targets (FUZZ_SECONDS each, default 60; FUZZ_SECONDS=0 skips them).
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/prereqs.sh
lumo_need tests
jobs=$(nproc 2>/dev/null || echo 2)
for variant in build build-asan build-o3; do
  extra=()
  [ "$variant" = build-asan ] && extra=(-DLUMO_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug)
  [ "$variant" = build-o3 ] && extra=(-DCMAKE_BUILD_TYPE=Release)
  cmake -S . -B "$variant" -G Ninja -DLUMO_WERROR=ON "${extra[@]}" >/dev/null
  cmake --build "$variant" -j "$jobs"
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir "$variant" -j "$jobs" --output-on-failure
done
echo "lumo: very large inputs"
# A deadline for the whole step: timeout ends every process it started.
timeout 600 tests/large/run.sh build
if [ "${FUZZ_SECONDS:-60}" != 0 ]; then
  echo "lumo: fuzzing"
  fuzz/run.sh
fi
echo "lumo: all tests passed"
