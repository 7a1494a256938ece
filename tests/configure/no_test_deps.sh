#!/usr/bin/env bash
# A machine without GoogleTest and libvterm, as CMake sees it (GoogleTest's
# search turned off, a pkg-config path that holds no package): a user's
# `cmake -B DIR` (CMake's default generator, without and with
# -DCMAKE_BUILD_TYPE=Release) configures with one message that names what
# is missing and scripts/prereqs.sh, registers no test, and builds a lumo
# that converts an example; -DLUMO_TESTS=ON refuses to configure.
# Usage: tests/configure/no_test_deps.sh SCRATCH_FOLDER
set -euo pipefail
src=$(cd "$(dirname "$0")/../.." && pwd)
scratch=${1:?a scratch folder}
rm -rf "$scratch"
mkdir -p "$scratch/pkgconfig"
scratch=$(cd "$scratch" && pwd)
fail=0
check() {  # check WHAT COMMAND...
  local what=$1
  shift
  if "$@"; then
    echo "ok   $what"
  else
    echo "FAIL $what"
    fail=1
  fi
}
# configure NAME [CMAKE ARGS...]: status in $scratch/NAME.status, output in
# $scratch/NAME.log.
configure() {
  local name=$1 status=0
  shift
  env -u CMAKE_GENERATOR PKG_CONFIG_PATH= PKG_CONFIG_LIBDIR="$scratch/pkgconfig" \
    cmake -S "$src" -B "$scratch/$name" -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON "$@" \
    > "$scratch/$name.log" 2>&1 || status=$?
  echo $status > "$scratch/$name.status"
}
# one_message LOG: the message stands once in LOG and names both libraries
# and the script.
one_message() {
  [ "$(grep -c 'The tests need what is not found here' "$1")" = 1 ] &&
    tr -s ' \n' '  ' < "$1" | grep -q 'GoogleTest (libgtest-dev), libvterm (libvterm-dev)' &&
    grep -q 'scripts/prereqs.sh' "$1"
}
no_tests() {  # no_tests DIR: CTest knows no test there
  ctest --test-dir "$1" -N | grep -qx 'Total Tests: 0'
}
converts() {  # converts LUMO: the orders example, converted, equals its Q8 file
  rm -rf "$scratch/run" && cp -r "$src/examples" "$scratch/run"
  (cd "$scratch/run" && "$1" -n -d=orders orders >/dev/null && cmp -s orders.q8 orders.expected.q8)
}

configure default
check "cmake -B: configures" test "$(cat "$scratch/default.status")" = 0
check "cmake -B: one message naming what is missing" one_message "$scratch/default.log"
check "cmake -B: no tests" no_tests "$scratch/default"
jobs=$(nproc 2>/dev/null || echo 2)
builds() { cmake --build "$1" -j "$jobs" > "$1.build.log" 2>&1; }
check "cmake --build: builds" builds "$scratch/default"
check "the built lumo converts an example" converts "$scratch/default/lumo"

configure release -DCMAKE_BUILD_TYPE=Release
check "cmake -B -DCMAKE_BUILD_TYPE=Release: configures" \
  test "$(cat "$scratch/release.status")" = 0
check "cmake -B -DCMAKE_BUILD_TYPE=Release: one message" one_message "$scratch/release.log"
check "cmake -B -DCMAKE_BUILD_TYPE=Release: no tests" no_tests "$scratch/release"

configure required -DLUMO_TESTS=ON
check "-DLUMO_TESTS=ON: refuses to configure" test "$(cat "$scratch/required.status")" != 0
check "-DLUMO_TESTS=ON: names what is missing" one_message "$scratch/required.log"

if [ $fail != 0 ]; then
  for log in "$scratch"/*.log; do
    echo "--- $log"
    cat "$log"
  done
fi
exit $fail
