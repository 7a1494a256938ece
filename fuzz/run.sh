#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each for FUZZ_SECONDS (default
# 60), seeded from the examples and the end-to-end cases, in FUZZ_BUILD
# (default build-fuzz). Fails on a finding.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${FUZZ_SECONDS:-60}
build=${FUZZ_BUILD:-build-fuzz}
. scripts/prereqs.sh
lumo_need fuzz
cmake -S . -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DLUMO_FUZZ=ON \
  -DLUMO_TESTS=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target fuzz_def fuzz_run fuzz_args

seeds=$build/seeds
rm -rf "$seeds" && mkdir -p "$seeds"/{def,run,args}
# Each case's definition and text file, as they stand in the case (escapes
# unexpanded: close enough for a seed).
n=0
for c in tests/e2e/cases/*.case; do
  def=$(awk '/^--- /{p=($2=="file" && $3 ~ /\.lmd$/)} p && !/^--- /' "$c")
  txt=$(awk '/^--- /{p=($2=="file" && $3 !~ /\.lmd$/)} p && !/^--- /' "$c")
  n=$((n + 1))
  printf '%s\n' "$def" > "$seeds/def/$n"
  { printf '\001'; printf '%s\n@@@@\n%s\n' "$def" "$txt"; } > "$seeds/run/$n"
  # The same with helper threads, screen off and on, two or three of them.
  { printf '\061'; printf '%s\n@@@@\n%s\n' "$def" "$txt"; } > "$seeds/run/h$n"
  { printf '\120'; printf '%s\n@@@@\n%s\n' "$def" "$txt"; } > "$seeds/run/s$n"
  # With a bad file as well, or only the check, where the case has them.
  if grep -q '^args:.* -e=' "$c"; then
    { printf '\041'; printf '%s\n@@@@\n%s\n' "$def" "$txt"; } > "$seeds/run/e$n"
  fi
  if grep -q '^args:.* -c' "$c"; then
    { printf '\101'; printf '%s\n@@@@\n%s\n' "$def" "$txt"; } > "$seeds/run/c$n"
  fi
done
for f in examples/*.lmd; do cp "$f" "$seeds/def/"; done
printf 'data' > "$seeds/args/1"
printf -- '-n\0-d=conv\0data\0out.csv' > "$seeds/args/2"
printf -- '/N\0-D=x.lmd\0a.b.c' > "$seeds/args/3"
printf -- '-q\0--\0-n\0dir.v2/x\0/n' > "$seeds/args/4"
printf -- '/n\0/d=conv\0/data/x.txt\0--help' > "$seeds/args/5"
printf -- '-n\0-e=data.bad\0data' > "$seeds/args/6"
printf -- '-c\0-d=conv' > "$seeds/args/7"

# The three targets run side by side, each for the whole time.
fuzz_one() {  # fuzz_one TARGET
  local target=$1 corpus=$build/corpus-$1 dict=()
  mkdir -p "$corpus"
  [ "$target" != args ] && dict=(-dict=fuzz/lumo.dict)
  "$build/fuzz_$target" "$corpus" "$seeds/$target" "${dict[@]}" \
    -max_total_time="$seconds" -max_len=8192 -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$build/crash-$target-" \
    > "$build/fuzz-$target.log" 2>&1
}
pids=()
for target in def run args; do
  echo "fuzz: $target for ${seconds}s"
  fuzz_one $target &
  pids+=($!)
done
status=0
i=0
for target in def run args; do
  if ! wait "${pids[$i]}"; then
    echo "fuzz: $target found a fault; see $build/fuzz-$target.log" >&2
    tail -40 "$build/fuzz-$target.log" >&2
    status=1
  fi
  i=$((i + 1))
done
exit $status
