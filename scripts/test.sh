#!/usr/bin/env bash
# Checks the code's style (.clang-format); builds lumo and all tests and
# runs them, warnings as errors, variant by variant, each build in a
# build-test* folder of its own:
#   native   four builds: plainly, with AddressSanitizer and
#            UndefinedBehaviorSanitizer, with ThreadSanitizer (the tests
#            where helper threads convert: the crew's unit tests, the
#            process and fault suite, the differential tests on less text
#            and the e2e cases), and optimised as a
#            user's Release build is (-O3, where the compiler warns of other
#            things), whose Debian package is made and checked (its files,
#            lintian, and unpacked in a scratch folder: nothing is
#            installed); a user's build on a machine without the tests'
#            libraries (tests/configure/); then the very-large-input checks
#            and the fuzz targets (FUZZ_SECONDS each, default 60;
#            FUZZ_SECONDS=0 skips them);
#   windows  cross-built (Release) with MinGW-w64; the unit and e2e tests,
#            the examples and the 4.5 GB DAM file run through wine, and the
#            zip is made and checked;
#   aarch64  cross-built (Release) with Debian's cross compilers; the unit,
#   s390x    process (all but the fault suite) and e2e tests, the examples
#            and the 4.5 GB DAM file run through qemu-user (s390x is
#            big-endian).
# The cross variants skip the sanitizer builds, the fault suite and the
# fuzzing. The end of the output lists every test that was skipped or
# needed a second try, and what did not run.
# LUMO_VARIANTS chooses the variants (default: all of them);
# LUMO_VARIANTS=native runs only the native builds, e.g. for an intermediate
# landing. What every stage needs is checked before the first build, and
# installed as prereqs.sh does; what cannot be installed stops the run.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/prereqs.sh
all_variants="native windows aarch64 s390x"
variants=${LUMO_VARIANTS:-$all_variants}
for v in $variants; do
  case $v in
    native | windows | aarch64 | s390x) ;;
    *) echo "lumo: unknown variant $v (LUMO_VARIANTS)" >&2; exit 2 ;;
  esac
done
has() { [[ " $variants " == *" $1 "* ]]; }
fuzz_seconds=${FUZZ_SECONDS:-60}
timings=()
skipped=()
retried=()
not_run=()
for v in $all_variants; do
  has "$v" || not_run+=("the $v variant (LUMO_VARIANTS)")
done
# Where a test's second try under wine is remembered from one run to the
# next.
state=${LUMO_STATE_DIR:-${XDG_STATE_HOME:-$HOME/.local/state}/lumo}

finish() {
  local status=$?
  if [ -n "${WINEPREFIX:-}" ]; then
    /usr/lib/wine/wineserver -k >/dev/null 2>&1 || true
  fi
  [ ${#timings[@]} -eq 0 ] || printf 'lumo: %s\n' "${timings[@]}"
  [ ${#retried[@]} -eq 0 ] || printf 'lumo: second try: %s\n' "${retried[@]}"
  [ ${#skipped[@]} -eq 0 ] || printf 'lumo: skipped: %s\n' "${skipped[@]}"
  [ ${#not_run[@]} -eq 0 ] || printf 'lumo: not run: %s\n' "${not_run[@]}"
  if [ $status = 0 ]; then
    echo "lumo: all tests passed ($variants)"
  else
    echo "lumo: FAILED ($variants)"
  fi
}

stages=(tests $variants)
if has native && [ "$fuzz_seconds" != 0 ]; then
  stages+=(fuzz)
fi
lumo_need "${stages[@]}"
trap finish EXIT
echo "lumo: code style"
# Every C++ file as .clang-format has it; clang-format -i FILE... mends them.
find src tests fuzz bench \( -name '*.cc' -o -name '*.h' \) -print0 | sort -z |
  xargs -0 clang-format --dry-run -Werror
jobs=$(nproc 2>/dev/null || echo 2)

# note_skips DIR: every test of DIR's last ctest run that was skipped, with
# the reason its output gave.
note_skips() {
  local line
  while IFS= read -r line; do
    skipped+=("$1: $line")
  done < <(awk '
    /^[0-9]+\/[0-9]+ Test: / { name = $0; sub(/^[0-9]+\/[0-9]+ Test: /, "", name); why = "" }
    take { if ($0 !~ /^\[/) why = $0; take = 0 }
    /: Skipped$/ { take = 1 }
    /^Skip regular expression found in output/ { print name (why == "" ? "" : " (" why ")") }
  ' "$1/Testing/Temporary/LastTest.log" 2>/dev/null)
}

# Extra ctest options for the next build_and_test.
ctest_extra=()
# With second_try=1 the next build_and_test runs the tests that failed once
# more (wine now and then ends a test at its start without a word). Each such
# test is named; one that needed it in the run before as well fails the run.
second_try=0

run_ctest() {  # run_ctest DIR [CTEST OPTIONS...]
  local dir=$1
  shift
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir "$dir" -j "$jobs" --output-on-failure "$@"
}

# build_and_test DIR [CMAKE ARGS...]
build_and_test() {
  local dir=$1 start=$SECONDS status=0 name
  shift
  # The folder is the test script's own: one made with another generator is
  # made anew.
  if [ -f "$dir/CMakeCache.txt" ] && ! grep -qx 'CMAKE_GENERATOR:INTERNAL=Ninja' "$dir/CMakeCache.txt"; then
    echo "lumo: $dir was made with another generator: made anew"
    rm -rf "$dir"
  fi
  cmake -S . -B "$dir" -G Ninja -DLUMO_WERROR=ON -DLUMO_TESTS=ON "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
  run_ctest "$dir" "${ctest_extra[@]}" || status=$?
  note_skips "$dir"
  if [ $second_try = 1 ]; then
    local failed=() before=() again=()
    if [ $status != 0 ]; then
      mapfile -t failed < <(sed 's/^[0-9]*://' "$dir/Testing/Temporary/LastTestsFailed.log")
      echo "lumo: failed at the first try, run once more: ${failed[*]}"
      status=0
      run_ctest "$dir" --rerun-failed || status=$?
    fi
    local memo="$state/second-try-$(basename "$dir")"
    [ -f "$memo" ] && mapfile -t before < "$memo"
    mkdir -p "$state"
    printf '%s\n' "${failed[@]}" | sed '/^$/d' > "$memo"
    for name in "${failed[@]}"; do
      if printf '%s\n' "${before[@]}" | grep -qxF -- "$name"; then
        again+=("$name")
        retried+=("$dir: $name (also in the run before)")
      else
        retried+=("$dir: $name")
      fi
    done
    if [ ${#again[@]} -gt 0 ]; then
      echo "lumo: a second try in two runs in a row is a fault, not wine: ${again[*]}" >&2
      status=1
    fi
  fi
  timings+=("$dir: $((SECONDS - start)) s")
  return $status
}

# The plain native build always: the cross variants run its e2e driver.
build_and_test build-test
if has native; then
  build_and_test build-test-asan -DLUMO_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
  # A race shows as a report and a failed test.
  ctest_extra=(-R "unit/Crew|unit/Conversion|process/|differential/|e2e/")
  TSAN_OPTIONS=halt_on_error=1 build_and_test build-test-tsan -DLUMO_TSAN=ON -DCMAKE_BUILD_TYPE=Debug
  ctest_extra=()
  build_and_test build-test-o3 -DCMAKE_BUILD_TYPE=Release
  echo "lumo: the Debian package"
  rm -f build-test-o3/lumo_*.deb
  (cd build-test-o3 && cpack -G DEB >/dev/null)
  tests/packages/check.sh deb build-test-o3/lumo_*.deb
  echo "lumo: a build without the tests' libraries"
  start=$SECONDS
  tests/configure/no_test_deps.sh build-test-nodeps
  timings+=("build without the tests' libraries: $((SECONDS - start)) s")
fi
if has windows; then
  echo "lumo: Windows through wine"
  # A wine prefix in the build folder; its server ends with this step.
  export WINEPREFIX=$PWD/build-test-windows/wine
  second_try=1
  build_and_test build-test-windows -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/x86_64-w64-mingw32.cmake \
    -DLUMO_HOST_E2E="$PWD/build-test/lumo_e2e"
  second_try=0
  echo "lumo: the Windows zip"
  rm -f build-test-windows/lumo-*-windows-x86_64.zip
  (cd build-test-windows && cpack -G ZIP >/dev/null)
  tests/packages/check.sh zip build-test-windows/lumo-*-windows-x86_64.zip \
    "$PWD/cmake/toolchains/wine-run.sh"
  /usr/lib/wine/wineserver -k >/dev/null 2>&1 || true
  unset WINEPREFIX
fi
for arch in aarch64 s390x; do
  if has $arch; then
    echo "lumo: $arch through qemu-user"
    build_and_test build-test-$arch -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/$arch-linux-gnu.cmake \
      -DLUMO_HOST_E2E="$PWD/build-test/lumo_e2e"
  fi
done
if has native; then
  echo "lumo: very large inputs"
  start=$SECONDS
  # A deadline for the whole step: timeout ends every process it started.
  timeout 600 tests/large/run.sh build-test
  timings+=("very large inputs: $((SECONDS - start)) s")
  if [ "$fuzz_seconds" != 0 ]; then
    echo "lumo: fuzzing"
    start=$SECONDS
    FUZZ_BUILD=build-test-fuzz fuzz/run.sh
    timings+=("fuzzing: $((SECONDS - start)) s")
  else
    not_run+=("the fuzzing (FUZZ_SECONDS=0)")
  fi
fi
