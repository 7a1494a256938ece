#!/usr/bin/env bash
# Times lumo on four generated workloads beside the I/O floor, in three
# modes (-n to /dev/null, -n through a pipe, the screen on to /dev/null),
# checks that every Q8 output is the same from run to run, counts the
# instructions per record on a slice, times the terminal row (bench/term.sh:
# lumo drawing into tmux), then runs the micro-benchmarks.
# Usage: bench/run.sh   (see bench/README.md for the knobs)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-bench
runs=${LUMO_BENCH_RUNS:-5}
mib=${LUMO_BENCH_MIB:-32}
micro=${LUMO_BENCH_MICRO:-1}
before=${LUMO_BENCH_BEFORE:-}
count=${LUMO_BENCH_CALLGRIND:-1}
term=${LUMO_BENCH_TERM:-1}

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
if [ -n "$before" ]; then
  before=$(cd "$(dirname "$before")" && pwd)/$(basename "$before")
  [ -x "$before" ] || die "LUMO_BENCH_BEFORE: $before is not a program"
fi

# The workloads are made once; a changed generator makes them anew.
# make_work DIR MIB
make_work() {
  local dir=$1 size=$2 stamp
  stamp="$(cksum < "$root/bench/gen.cc") $size"
  if [ ! -f "$dir/stamp" ] || [ "$(cat "$dir/stamp")" != "$stamp" ]; then
    note "generating the workloads ($size MiB each) in $dir"
    rm -rf "$dir"
    mkdir -p "$dir"
    "$build/lumo_bench_gen" "$dir" "$size"
    echo "$stamp" > "$dir/stamp"
  else
    note "reusing the workloads in $dir"
  fi
}
work=$build/work-$mib
make_work "$work" "$mib"
cd "$work"

# term_rows: the terminal row, for the new build and the one before.
term_rows() {
  # shellcheck source=../scripts/prereqs.sh
  . "$root/scripts/prereqs.sh"
  lumo_need bench
  "$root/bench/term.sh" "$lumo" "$work"
  if [ -n "$before" ]; then "$root/bench/term.sh" "$before" "$work" before; fi
}
if [ "$term" = only ]; then
  term_rows
  exit 0
fi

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

# The modes: name, timeit options, lumo options.
modes=(null pipe screen)
mode_sink() { case $1 in pipe) printf '%s' --pipe ;; esac; }
mode_flag() { case $1 in screen) ;; *) printf '%s' -n ;; esac; }  # not echo: echo -n prints nothing

rows=()
cmp_rows=()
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

  # The program compared with must give the same bytes, on the console too.
  if [ -n "$before" ]; then
    for flag in -n ""; do
      a=$("$lumo" $flag -d="$w.lmd" "$w.txt" "$w.q8" | cksum)
      cmp -s "$w.q8" "$w.ref" || die "$w: Q8 output differs between runs"
      b=$("$before" $flag -d="$w.lmd" "$w.txt" "$w.q8" | cksum)
      cmp -s "$w.q8" "$w.ref" || die "$w: the Q8 output of $before differs"
      [ "$a" = "$b" ] || die "$w: the console output ${flag:-with the screen on} of $before differs"
    done
    note "$w: $before gives the same Q8 file and console bytes"
  fi

  note "$w: timing the floor, cat and lumo ($runs runs each)"
  t=$(timed floor -- "$floor" "$w.txt" floor.out "$q8_bytes")
  read -r f_med _ _ <<< "$t"
  t=$(timed cat --to cat.out -- cat "$w.txt")
  read -r c_med _ _ <<< "$t"
  rm -f floor.out cat.out
  declare -A med=() rss=()
  for m in "${modes[@]}"; do
    for who in new old; do
      prog=$lumo
      if [ "$who" = old ]; then
        [ -n "$before" ] || continue
        prog=$before
      fi
      sink=$(mode_sink "$m")
      flag=$(mode_flag "$m")
      t=$(timed "$who, $m" $sink --same "$w.q8" -- "$prog" $flag -d="$w.lmd" "$w.txt" "$w.q8")
      read -r med[$who.$m] _ rss[$who.$m] <<< "$t"
      cmp -s "$w.q8" "$w.ref" || die "$w: $who, $m: the Q8 output differs from the check run"
    done
  done
  rm -f "$w.ref"

  fl=$(mbs "$in_bytes" "$f_med")
  rows+=("$(awk -v w="$w" -v inb="$in_bytes" -v q8="$q8_bytes" -v fl="$fl" \
    -v ct="$(mbs "$in_bytes" "$c_med")" \
    -v nm="$(mbs "$in_bytes" "${med[new.null]}")" -v pm="$(mbs "$in_bytes" "${med[new.pipe]}")" \
    -v sm="$(mbs "$in_bytes" "${med[new.screen]}")" \
    -v sn="$(awk -v s="${med[new.screen]}" -v n="${med[new.null]}" 'BEGIN { print s / n }')" \
    -v r1="${rss[new.null]}" -v r2="${rss[new.pipe]}" -v r3="${rss[new.screen]}" 'BEGIN {
      rss = r1; if (r2 > rss) rss = r2; if (r3 > rss) rss = r3; rss /= 1024
      rn = nm / fl; rp = pm / fl; rs = sm / fl
      ok = (rn >= 0.5 && rp >= 0.35 && sn <= 2 && rss <= 8) ? "yes" : "no"
      printf "%-4s %7.1f %7.1f %7.1f %7.1f %7.1f %7.1f %7.1f %6.2f %6.2f %6.2f %6.2f %6.2f  %s\n",
        w, inb / 1e6, q8 / 1e6, nm, pm, sm, fl, ct, rn, rp, rs, sn, rss, ok }')")
  if [ -n "$before" ]; then
    for m in "${modes[@]}"; do
      cmp_rows+=("$(awk -v w="$w" -v m="$m" -v inb="$in_bytes" -v fl="$fl" \
        -v o="${med[old.$m]}" -v n="${med[new.$m]}" 'BEGIN {
          om = inb / 1e6 / o; nm = inb / 1e6 / n
          printf "%-4s %-7s %8.1f %8.1f %7.2f %7.2f %8.2f\n", w, m, om, nm, om / fl, nm / fl, o / n }')")
    done
  fi
  unset med rss
done

echo
echo "lumo -d=DEF TEXT OUT, $runs runs each (median); MB/s = input bytes / wall time (MB = 10^6 bytes)"
echo "modes: null = -n, stdout to /dev/null; pipe = -n, stdout through a pipe; screen = the screen on, stdout to /dev/null"
echo "floor: read the input and write the Q8 size in 1 MiB blocks; cat: cat IN > OUT"
echo "targets: null >= 0.50 x floor, pipe >= 0.35 x floor, screen time <= 2 x null time, peak resident <= 8 MiB"
printf '%-4s %7s %7s %7s %7s %7s %7s %7s %6s %6s %6s %6s %6s  %s\n' \
  "load" "input" "Q8" "null" "pipe" "screen" "floor" "cat" "null/" "pipe/" "scrn/" "scrn/" "peak" "targets"
printf '%-4s %7s %7s %7s %7s %7s %7s %7s %6s %6s %6s %6s %6s  %s\n' \
  "" "MB" "MB" "MB/s" "MB/s" "MB/s" "MB/s" "MB/s" "floor" "floor" "floor" "null" "MiB" "met"
for r in "${rows[@]}"; do printf '%s\n' "$r"; done
echo "every Q8 output was byte-identical across all runs of its workload"

if [ -n "$before" ]; then
  echo
  echo "beside $before, in the same run (median MB/s, ratio to the floor, speed-up = before time / after time)"
  printf '%-4s %-7s %8s %8s %7s %7s %8s\n' "load" "mode" "before" "after" "before/" "after/" "speed-up"
  printf '%-4s %-7s %8s %8s %7s %7s %8s\n' "" "" "MB/s" "MB/s" "floor" "floor" ""
  for r in "${cmp_rows[@]}"; do printf '%s\n' "$r"; done
  echo "both gave the same Q8 files and the same console bytes, with the screen on and with -n"
fi

# Instructions per record, counted by callgrind on a slice of each workload:
# the run on the slice less a run on its first unit alone (the start-up).
if [ "$count" != 0 ]; then
  if ! command -v valgrind >/dev/null 2>&1; then
    note "valgrind is not installed: no instruction counts (apt-get install valgrind)"
  else
    slice=$build/work-slice
    make_work "$slice" 1
    cd "$slice"
    # instructions WHAT LUMO-ARGS...: the total that callgrind counted.
    instructions() {
      local what=$1
      shift
      # Without helper threads: the conversion's own work, not their waits.
      LUMO_THREADS=0 valgrind --tool=callgrind --callgrind-out-file="$slice/$what.cg" "$lumo" "$@" \
        > /dev/null 2> "$slice/$what.log" || die "callgrind: $what failed"
      sed -n 's/^summary: *//p' "$slice/$what.cg"
    }
    echo
    echo "instructions per record (callgrind, 1 MiB slice, start-up subtracted, without helper threads), and where the -n run spends them"
    printf '%-4s %8s %10s %10s  %s\n' "load" "records" "-n" "screen" "largest shares with -n (self)"
    for w in w1 w2 w3 w4; do
      records=$(sed -n 's/^records //p' "$w.inf")
      lrl=$(sed -n 's/^LRL: *\([0-9]*\).*/\1/p' "$w.lmd")
      if grep -q '^DAM: *+' "$w.lmd"; then head -c "$lrl" "$w.txt"; else head -n 1 "$w.txt"; fi > one.txt
      rm -f "$w.q8" one.q8
      e_n=$(instructions "$w-one-n" -n -d="$w.lmd" one.txt one.q8)
      rm -f one.q8
      e_s=$(instructions "$w-one-s" -d="$w.lmd" one.txt one.q8)
      i_n=$(instructions "$w-n" -n -d="$w.lmd" "$w.txt" "$w.q8")
      rm -f "$w.q8"
      i_s=$(instructions "$w-s" -d="$w.lmd" "$w.txt" "$w.q8")
      top=$(callgrind_annotate "$slice/$w-n.cg" 2> /dev/null | awk '
        /file:function/ { on = 1; next }
        on && /%\)/ {
          p = $0; sub(/^[^(]*\( */, "", p); sub(/%\).*/, "", p)
          f = $0; sub(/^[^)]*\) +/, "", f); sub(/^[^:]*:/, "", f)
          gsub(/\(anonymous namespace\)::/, "", f); gsub(/lumo::/, "", f)
          sub(/\(.*/, "", f); sub(/ .*/, "", f)
          printf "%s %s%%, ", f, p; if (++k == 5) exit }' | sed 's/, $//')
      awk -v w="$w" -v r="$records" -v a="$i_n" -v ea="$e_n" -v b="$i_s" -v eb="$e_s" -v t="$top" \
        'BEGIN { printf "%-4s %8d %10.0f %10.0f  %s\n", w, r, (a - ea) / (r - 1), (b - eb) / (r - 1), t }'
    done
    cd "$work"
  fi
fi

[ "$term" = 0 ] || term_rows

if [ "$micro" != 0 ]; then
  echo
  "$build/lumo_bench_micro" --benchmark_min_time=0.05
fi
