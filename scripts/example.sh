#!/usr/bin/env bash
# Builds lumo and converts the shipped examples in out/example, showing what
# the tool printed and the Q8 files it wrote.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/prereqs.sh
lumo_need
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DLUMO_TESTS=OFF >/dev/null
cmake --build build-release -j "$(nproc 2>/dev/null || echo 2)" >/dev/null
rm -rf out/example && mkdir -p out/example && cp examples/* out/example/
cd out/example
show() {
  echo "\$ lumo $*"
  local status
  set +e
  if [ -t 1 ]; then
    # On a terminal the tool shows its counter in place (in UTF-8 when the
    # terminal's locale uses it).
    ../../build-release/lumo "$@"
    status=$?
  else
    ../../build-release/lumo "$@" | { if command -v iconv >/dev/null; then iconv -f CP932 -t UTF-8 -c; else cat; fi; }
    status=${PIPESTATUS[0]}
  fi
  set -e
  echo "(exit status $status)"
}
# Q8 files hold the text file's Shift JIS bytes: shown in UTF-8 when iconv is there.
q8() {
  echo "--- $1"
  if command -v iconv >/dev/null; then iconv -f CP932 -t UTF-8 "$1"; else cat "$1"; fi | tr -d '\r'
  if cmp -s "$1" "${1%.q8}.expected.q8"; then echo "(same as ${1%.q8}.expected.q8)"; else echo "(differs from ${1%.q8}.expected.q8)"; fi
}
show -n -d=orders orders
q8 orders.q8
show -n -d=dam dam.dat
q8 dam.q8
show -n -d=deliveries deliveries
q8 deliveries.q8
show -n -d=names names
q8 names.q8
