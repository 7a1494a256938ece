#!/usr/bin/env bash
# Checks the code's style (.clang-format); builds lumo and all tests and
# runs them, warnings as errors, variant by variant:
#   native   four builds: plainly, with AddressSanitizer and
#            UndefinedBehaviorSanitizer, with ThreadSanitizer (the tests
#            where helper threads convert: the crew's unit tests, the
#            process and fault suite, the differential tests on less text
#            and the e2e cases), and optimised as a
#            user's Release build is (-O3, where the compiler warns of other
#            things), whose Debian package is made and checked (as root in
#            CI also installed, its manual page looked up, and removed);
#            then the very-large-input checks and the fuzz targets
#            (FUZZ_SECONDS each, default 60; FUZZ_SECONDS=0 skips them);
#   windows  cross-built (Release) with MinGW-w64; the unit and e2e tests,
#            the examples and the 4.5 GB DAM file run through wine, and the
#            zip is made and checked;
#   aarch64  cross-built (Release) with Debian's cross compilers; the unit,
#   s390x    process (all but the fault suite) and e2e tests, the examples
#            and the 4.5 GB DAM file run through qemu-user (s390x is
#            big-endian).
# The cross variants skip the sanitizer builds, the fault suite and the
# fuzzing.
# LUMO_VARIANTS chooses the variants (default: all of them);
# LUMO_VARIANTS=native runs only the native builds, e.g. for an intermediate
# landing. The tools a variant needs are installed as prereqs.sh does; a
# variant whose tools cannot be installed fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/prereqs.sh
variants=${LUMO_VARIANTS:-native windows aarch64 s390x}
for v in $variants; do
  case $v in
    native | windows | aarch64 | s390x) ;;
    *) echo "lumo: unknown variant $v (LUMO_VARIANTS)" >&2; exit 2 ;;
  esac
done
# shellcheck disable=SC2086
lumo_need tests $variants
echo "lumo: code style"
# Every C++ file as .clang-format has it; clang-format -i FILE... mends them.
find src tests fuzz bench \( -name '*.cc' -o -name '*.h' \) -print0 | sort -z |
  xargs -0 clang-format --dry-run -Werror
jobs=$(nproc 2>/dev/null || echo 2)
has() { [[ " $variants " == *" $1 "* ]]; }
timings=()

# Extra ctest options for the next build_and_test (an emulated variant may
# give a test a second chance; a fault shows on every try).
ctest_extra=()

# build_and_test DIR [CMAKE ARGS...]
build_and_test() {
  local dir=$1 start=$SECONDS
  shift
  cmake -S . -B "$dir" -G Ninja -DLUMO_WERROR=ON "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir "$dir" -j "$jobs" --output-on-failure "${ctest_extra[@]}"
  timings+=("$dir: $((SECONDS - start)) s")
}

# The plain native build always: the cross variants run its e2e driver.
build_and_test build
if has native; then
  build_and_test build-asan -DLUMO_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
  # A race shows as a report and a failed test.
  ctest_extra=(-R "unit/Crew|unit/Conversion|process/|differential/|e2e/")
  TSAN_OPTIONS=halt_on_error=1 build_and_test build-tsan -DLUMO_TSAN=ON -DCMAKE_BUILD_TYPE=Debug
  ctest_extra=()
  build_and_test build-o3 -DCMAKE_BUILD_TYPE=Release
  echo "lumo: the Debian package"
  (cd build-o3 && cpack -G DEB >/dev/null)
  tests/packages/check.sh deb build-o3/lumo_*.deb
fi
if has windows; then
  echo "lumo: Windows through wine"
  # A wine prefix in the build folder; its server ends with this step.
  export WINEPREFIX=$PWD/build-windows/wine
  trap '/usr/lib/wine/wineserver -k >/dev/null 2>&1 || true' EXIT
  # Wine now and then ends a test at its start without a word: one more try.
  ctest_extra=(--repeat until-pass:2)
  build_and_test build-windows -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/x86_64-w64-mingw32.cmake \
    -DLUMO_HOST_E2E="$PWD/build/lumo_e2e"
  ctest_extra=()
  echo "lumo: the Windows zip"
  (cd build-windows && cpack -G ZIP >/dev/null)
  tests/packages/check.sh zip build-windows/lumo-*-windows-x86_64.zip \
    "$PWD/cmake/toolchains/wine-run.sh"
  /usr/lib/wine/wineserver -k >/dev/null 2>&1 || true
  trap - EXIT
  unset WINEPREFIX
fi
for arch in aarch64 s390x; do
  if has $arch; then
    echo "lumo: $arch through qemu-user"
    build_and_test build-$arch -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/$arch-linux-gnu.cmake \
      -DLUMO_HOST_E2E="$PWD/build/lumo_e2e"
  fi
done
if has native; then
  echo "lumo: very large inputs"
  start=$SECONDS
  # A deadline for the whole step: timeout ends every process it started.
  timeout 600 tests/large/run.sh build
  timings+=("very large inputs: $((SECONDS - start)) s")
  if [ "${FUZZ_SECONDS:-60}" != 0 ]; then
    echo "lumo: fuzzing"
    start=$SECONDS
    fuzz/run.sh
    timings+=("fuzzing: $((SECONDS - start)) s")
  fi
fi
printf 'lumo: %s\n' "${timings[@]}"
echo "lumo: all tests passed ($variants)"
