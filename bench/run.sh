#!/usr/bin/env bash
# Times lumo on four generated workloads beside the I/O floor, checks that
# every Q8 output is the same from run to run, then runs the micro-benchmarks.
# Usage: bench/run.sh   (see bench/README.md for the knobs)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-bench
runs=${LUMO_BENCH_RUNS:-5}
mib=${LUMO_BENCH_MIB:-32}
micro=${LUMO_BENCH_MICRO:-1}

die() { echo "bench: $*" >&2; exit 1; }
note() { echo "bench: $*" >&2; }

note "building in $build (Release)"
mkdir -p "$build"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DLUMO_BENCH=ON -DLUMO_TESTS=OFF \
  > "$build/bench-build.log" 2>&1 || { cat "$build/bench-build.log" >&2; die "cmake failed"; }
cmake --build "$build" --parallel >> "$build/bench-build.log" 2>&1 \
  || { tail -50 "$build/bench-build.log" >&2; die "build failed"; }

lumo=$build/lumo
timeit=$build/lumo_bench_timeit
floor=$build/lumo_bench_floor

# The workloads are made once; a changed generator makes them anew.
work=$build/work-$mib
stamp="$(cksum < "$root/bench/gen.cc") $mib"
if [ ! -f "$work/stamp" ] || [ "$(cat "$work/stamp")" != "$stamp" ]; then
  note "generating the workloads ($mib MiB each) in $work"
  rm -rf "$work"
  mkdir -p "$work"
  "$build/lumo_bench_gen" "$work" "$mib"
  echo "$stamp" > "$work/stamp"
else
  note "reusing the workloads in $work"
fi
cd "$work"

# timeit's line "median=S best=S maxrss_kib=K runs=..." -> "S S K"
parse() { sed -E 's/^median=([^ ]+) best=([^ ]+) maxrss_kib=([^ ]+) .*/\1 \2 \3/'; }
# timed WHAT TIMEIT-ARGS...: runs timeit, dies loudly when it fails.
timed() {
  local what=$1 out st=0
  shift
  out=$("$timeit" -n "$runs" "$@") || st=$?
  case $st in
    0) echo "$out" | parse ;;
    3) die "$w: $what: the Q8 file is not byte-identical from run to run" ;;
    *) die "$w: $what: a run failed (timeit status $st)" ;;
  esac
}
mbs() { awk -v b="$1" -v t="$2" 'BEGIN { printf "%.1f", b / 1e6 / t }'; }

rows=()
for w in w1 w2 w3 w4; do
  in_bytes=$(stat -c %s "$w.txt")
  records=$(sed -n 's/^records //p' "$w.inf")

  # Check run: the definition loads, the run ends well and writes records.
  rm -f "$w.q8"
  status=0
  last=$("$lumo" -n -d="$w.lmd" "$w.txt" "$w.q8" | tail -c 400 | tr '\033' '\n' \
         | grep 'LUMO \[' | tail -1) || status=$?
  if [ "$status" -ne 0 ] || [ ! -s "$w.q8" ]; then
    "$lumo" -n -d="$w.lmd" "$w.txt" "$w.q8" | head -c 2000 >&2 || true
    die "$w: lumo refused the workload (status $status)"
  fi
  t=$(echo "$last" | sed -E 's/.*Read: *([0-9]+).*Write: *([0-9]+).*Error: *([0-9]+).*/\1 \2 \3/')
  read -r r_cnt w_cnt e_cnt <<< "$t"
  share=$(awk -v w="$w_cnt" -v n="$records" 'BEGIN { printf "%.0f", 100 * w / n }')
  note "$w: $records records; last counter Read $r_cnt, Write $w_cnt, Error $e_cnt ($share% written)"
  [ "$share" -ge 80 ] || die "$w: only $share% of the records were written"
  q8_bytes=$(stat -c %s "$w.q8")
  cp "$w.q8" "$w.ref"

  note "$w: timing the floor, cat and lumo ($runs runs each)"
  t=$(timed floor -- "$floor" "$w.txt" floor.out "$q8_bytes")
  read -r f_med f_best _ <<< "$t"
  t=$(timed cat --to cat.out -- cat "$w.txt")
  read -r c_med c_best _ <<< "$t"
  rm -f floor.out cat.out
  t=$(timed "stdout to /dev/null" --same "$w.q8" -- "$lumo" -n -d="$w.lmd" "$w.txt" "$w.q8")
  read -r n_med n_best n_rss <<< "$t"
  cmp -s "$w.q8" "$w.ref" || die "$w: Q8 output with stdout to /dev/null differs from the check run"
  t=$(timed "stdout to a pipe" --pipe --same "$w.q8" -- "$lumo" -n -d="$w.lmd" "$w.txt" "$w.q8")
  read -r p_med p_best p_rss <<< "$t"
  cmp -s "$w.q8" "$w.ref" || die "$w: Q8 output through a pipe differs from the check run"
  rm -f "$w.ref"

  floor_mbs=$(mbs "$in_bytes" "$f_med")
  rows+=("$(awk -v w="$w" -v inb="$in_bytes" -v q8="$q8_bytes" \
    -v nm="$(mbs "$in_bytes" "$n_med")" -v nb="$(mbs "$in_bytes" "$n_best")" \
    -v pm="$(mbs "$in_bytes" "$p_med")" -v pb="$(mbs "$in_bytes" "$p_best")" \
    -v fl="$floor_mbs" -v ct="$(mbs "$in_bytes" "$c_med")" \
    -v nr="$n_rss" -v pr="$p_rss" 'BEGIN {
      rss = (nr > pr ? nr : pr) / 1024
      rn = nm / fl; rp = pm / fl
      ok = (rn >= 0.5 && rp >= 0.35 && rss <= 8) ? "yes" : "no"
      printf "%-4s %8.1f %8.1f %8.1f %8.1f %8.1f %8.1f %8.1f %8.1f %6.2f %6.2f %7.2f  %s\n",
        w, inb / 1e6, q8 / 1e6, nm, nb, pm, pb, fl, ct, rn, rp, rss, ok }')")
done

echo
echo "lumo -n -d=DEF TEXT OUT, $runs runs each; MB/s = input bytes / wall time (MB = 10^6 bytes)"
echo "floor: read the input and write the Q8 size in 1 MiB blocks (median); cat: cat IN > OUT (median)"
echo "targets: /dev/null >= 0.50 x floor, pipe >= 0.35 x floor, peak resident <= 8 MiB"
printf '%-4s %8s %8s %8s %8s %8s %8s %8s %8s %6s %6s %7s  %s\n' \
  "load" "input" "Q8" "null" "null" "pipe" "pipe" "floor" "cat" "null/" "pipe/" "peak" "targets"
printf '%-4s %8s %8s %8s %8s %8s %8s %8s %8s %6s %6s %7s  %s\n' \
  "" "MB" "MB" "median" "best" "median" "best" "MB/s" "MB/s" "floor" "floor" "MiB" "met"
for r in "${rows[@]}"; do printf '%s\n' "$r"; done
echo "every Q8 output was byte-identical across all $((2 * runs + 1)) runs of its workload"

if [ "$micro" != 0 ]; then
  echo
  "$build/lumo_bench_micro" --benchmark_min_time=0.05
fi
