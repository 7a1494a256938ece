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
  set +e
  ../../build-release/lumo "$@" | { if command -v iconv >/dev/null; then iconv -f CP932 -t UTF-8 -c; else cat; fi; }
  local status=${PIPESTATUS[0]}
  set -e
  echo "(exit status $status)"
}
show -n -d=orders orders
echo "--- orders.q8"; cat orders.q8 | tr -d '\r'
show -n -d=dam dam.dat
echo "--- dam.q8"; cat dam.q8 | tr -d '\r'
