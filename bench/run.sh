#!/usr/bin/env bash
# Times lumo on four generated workloads of 256 MB beside the I/O floor (the
# fastest of three block sizes): -n to /dev/null, -n through a pipe, the
# screen on, each also single-threaded, and -n on one CPU; wall and CPU
# time, medians of rounds in which floor and lumo runs alternate, each run
# after sync with the output before it removed, and every Q8 output
# compared with the single-threaded one. Then it counts the instructions
# per record on a slice, times the terminal row (bench/term.sh: lumo
# drawing into tmux), and runs the micro-benchmarks.
# Usage: bench/run.sh   (see bench/README.md for the knobs)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-bench
runs=${LUMO_BENCH_RUNS:-5}
mb=${LUMO_BENCH_MB:-256}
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
# make_work DIR SIZE (as lumo_bench_gen takes it)
make_work() {
  local dir=$1 size=$2 stamp
  stamp="$(cksum < "$root/bench/gen.cc") $size"
  if [ ! -f "$dir/stamp" ] || [ "$(cat "$dir/stamp")" != "$stamp" ]; then
    note "generating the workloads ($size each) in $dir"
    rm -rf "$dir"
    mkdir -p "$dir"
    "$build/lumo_bench_gen" "$dir" "$size"
    echo "$stamp" > "$dir/stamp"
  else
    note "reusing the workloads in $dir"
  fi
}
work=$build/work-${mb}MB
make_work "$work" "${mb}MB"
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

# One series: a command timed once, standard output to /dev/null or a pipe.
# A round runs every series once, floor and tool in turn, so that they share
# the same minutes and cores; the figures are medians over the rounds.
# series NAME SINK OUT CMD...: one run, its wall and CPU time and peak
# resident size appended to the series' lists (SINK: null or pipe; OUT is
# removed and sync run before it, then the text file read once).
declare -A walls=() cpus=() peaks=()
series() {
  local name=$1 sink=$2 out=$3 line st=0 wall cpu kib
  shift 3
  local opts=(-n 1 --fresh "$out" --warm "$w.txt")
  [ "$sink" = pipe ] && opts+=(--pipe)
  line=$("$timeit" "${opts[@]}" -- "$@") || st=$?
  [ "$st" = 0 ] || die "$w: $name: a run failed (timeit status $st)"
  read -r wall kib cpu <<< "$(sed -E 's/^median=([^ ]+) best=[^ ]+ maxrss_kib=([^ ]+) cpu=([^ ]+) .*/\1 \2 \3/' <<< "$line")"
  walls[$name]+=" $wall"
  cpus[$name]+=" $cpu"
  [ "${peaks[$name]:-0}" -ge "$kib" ] || peaks[$name]=$kib
}
# median LIST: the median of the numbers in LIST.
median() {
  tr ' ' '\n' <<< "$1" | grep -v '^$' | sort -g |
    awk '{ a[NR] = $1 } END { if (NR % 2) print a[(NR + 1) / 2]; else print (a[NR / 2] + a[NR / 2 + 1]) / 2 }'
}
mbs() { awk -v b="$1" -v t="$2" 'BEGIN { printf "%.1f", b / 1e6 / t }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

# The one CPU of the one-CPU row: the last of the process's CPU set.
one_cpu=${LUMO_BENCH_CPU:-$(taskset -pc $$ | sed -E 's/.*: *//; s/.*[,-]//')}
floors=(1048576 262144 65536)

rows=()
cpu_rows=()
cmp_rows=()
for w in w1 w2 w3 w4; do
  in_bytes=$(stat -c %s "$w.txt")
  records=$(sed -n 's/^records //p' "$w.inf")

  # Check run, single-threaded: the definition loads, the run ends well and
  # writes records; its Q8 file is what every timed run must write.
  rm -f "$w.q8"
  status=0
  last=$(LUMO_THREADS=0 "$lumo" -n -d="$w.lmd" "$w.txt" "$w.q8" | tail -c 400 | tr '\033' '\n' \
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
  mv "$w.q8" "$w.ref"

  # The program compared with must give the same bytes, on the console too.
  if [ -n "$before" ]; then
    for flag in -n ""; do
      a=$("$lumo" $flag -d="$w.lmd" "$w.txt" "$w.q8" | cksum)
      cmp -s "$w.q8" "$w.ref" || die "$w: Q8 output differs from the single-threaded run"
      b=$("$before" $flag -d="$w.lmd" "$w.txt" "$w.q8" | cksum)
      cmp -s "$w.q8" "$w.ref" || die "$w: the Q8 output of $before differs"
      [ "$a" = "$b" ] || die "$w: the console output ${flag:-with the screen on} of $before differs"
    done
    note "$w: $before gives the same Q8 file and console bytes"
  fi

  note "$w: $runs rounds of the floors and lumo's series"
  walls=() cpus=() peaks=()
  # tool NAME SINK PREFIX... -- LUMO-ARGS...: a timed lumo run whose Q8 file
  # is then compared with the single-threaded one.
  tool() {
    local name=$1 sink=$2 pre=()
    shift 2
    while [ "$1" != -- ]; do pre+=("$1"); shift; done
    shift
    series "$name" "$sink" "$w.q8" "${pre[@]}" "$@" -d="$w.lmd" "$w.txt" "$w.q8"
    cmp -s "$w.q8" "$w.ref" || die "$w: $name: the Q8 output differs from the single-threaded run"
  }
  for ((r = 1; r <= runs; r++)); do
    for b in "${floors[@]}"; do
      series "floor$b" null floor.out "$floor" "$w.txt" floor.out "$q8_bytes" "$b"
    done
    tool null null -- "$lumo" -n
    tool pipe pipe -- "$lumo" -n
    tool screen null -- "$lumo"
    tool alone null env LUMO_THREADS=0 -- "$lumo" -n
    tool alone_screen null env LUMO_THREADS=0 -- "$lumo"
    tool one null taskset -c "$one_cpu" -- "$lumo" -n
    tool alone_one null taskset -c "$one_cpu" env LUMO_THREADS=0 -- "$lumo" -n
    if [ -n "$before" ]; then
      tool old.null null -- "$before" -n
      tool old.pipe pipe -- "$before" -n
      tool old.screen null -- "$before"
    fi
  done
  rm -f floor.out "$w.ref"

  declare -A med=() cpu=()
  for s in "${!walls[@]}"; do
    med[$s]=$(median "${walls[$s]}")
    cpu[$s]=$(median "${cpus[$s]}")
  done
  f_med=$(for b in "${floors[@]}"; do echo "${med[floor$b]} $b"; done | sort -g | head -1)
  read -r f_med f_block <<< "$f_med"
  peak=0
  for s in null pipe screen alone alone_screen one alone_one; do
    [ "$peak" -ge "${peaks[$s]}" ] || peak=${peaks[$s]}
  done
  fl=$(mbs "$in_bytes" "$f_med")
  rn=$(ratio "$f_med" "${med[null]}")
  rp=$(ratio "$f_med" "${med[pipe]}")
  ra=$(ratio "$f_med" "${med[alone]}")
  ns=$(ratio "${med[null]}" "${med[screen]}")
  c_n=$(ratio "${cpu[null]}" "${cpu[alone]}")
  c_s=$(ratio "${cpu[screen]}" "${cpu[alone_screen]}")
  # On the same CPU as the run without helpers there: CPUs differ here.
  one=$(ratio "${med[one]}" "${med[alone_one]}")
  rows+=("$(awk -v w="$w" -v inb="$in_bytes" -v q8="$q8_bytes" -v fl="$fl" -v fb="$((f_block >> 10))" \
    -v nm="$(mbs "$in_bytes" "${med[null]}")" -v pm="$(mbs "$in_bytes" "${med[pipe]}")" \
    -v sm="$(mbs "$in_bytes" "${med[screen]}")" -v am="$(mbs "$in_bytes" "${med[alone]}")" \
    -v rn="$rn" -v rp="$rp" -v ra="$ra" -v ns="$ns" -v one="$one" -v cn="$c_n" -v cs="$c_s" \
    -v rss="$peak" 'BEGIN {
      rss /= 1024
      ok = (rn >= 0.5 && rp >= 0.4 && ns >= 0.7 && ra >= 0.2 && cn <= 1.4 && cs <= 2 && one <= 1.05 && rss < 8) ? "yes" : "no"
      printf "%-4s %6.0f %6.0f %7.1f %5s %7.1f %7.1f %7.1f %7.1f %5.2f %5.2f %5.2f %5.2f %5.2f %5.2f %5.2f %5.2f  %s\n",
        w, inb / 1e6, q8 / 1e6, fl, fb "K", nm, pm, sm, am, rn, rp, ra, ns, cn, cs, one, rss, ok }')")
  cpu_rows+=("$(awk -v w="$w" -v a="${med[null]}" -v b="${cpu[null]}" -v c="${med[alone]}" \
    -v d="${cpu[alone]}" -v e="${med[screen]}" -v f="${cpu[screen]}" -v g="${med[alone_screen]}" \
    -v h="${cpu[alone_screen]}" -v i="${med[one]}" -v j="${cpu[one]}" -v k="${med[alone_one]}" \
    -v l="${cpu[alone_one]}" 'BEGIN {
      printf "%-4s %7.3f %7.3f %7.3f %7.3f %7.3f %7.3f %7.3f %7.3f %7.3f %7.3f %7.3f %7.3f\n", w, a, b, c, d, e, f, g, h, i, j, k, l }')")
  if [ -n "$before" ]; then
    for m in null pipe screen; do
      cmp_rows+=("$(awk -v w="$w" -v m="$m" -v inb="$in_bytes" -v fl="$fl" \
        -v o="${med[old.$m]}" -v n="${med[$m]}" -v oc="${cpu[old.$m]}" -v nc="${cpu[$m]}" 'BEGIN {
          om = inb / 1e6 / o; nm = inb / 1e6 / n
          printf "%-4s %-7s %8.1f %8.1f %7.2f %7.2f %8.2f %7.3f %7.3f\n", w, m, om, nm, om / fl, nm / fl, o / n, oc, nc }')")
    done
  fi
  unset med cpu
done

echo
echo "lumo -d=DEF TEXT OUT, $runs rounds (medians); MB/s = input bytes / wall time (MB = 10^6 bytes)"
echo "before every run the output of the one before is removed and sync run; floor and lumo runs alternate"
echo "floor: read the input and write the Q8 size, the fastest of blocks of 1 MiB, 256 KiB and 64 KiB (block: which)"
echo "null: -n, stdout to /dev/null; pipe: -n through a pipe; screen: the screen on, stdout to /dev/null;"
echo "  alone: -n with LUMO_THREADS=0; one: -n under taskset -c $one_cpu (one CPU); alone 1: alone on that CPU"
echo "every Q8 output was compared (cmp) with the single-threaded run's before its figure counted"
echo "ratios: null/, pipe/, alone/ = floor time / lumo time; n/scr = -n time / screen time;"
echo "  cpu n, cpu s = CPU time over LUMO_THREADS=0's CPU time (-n, screen on); one = one-CPU time / alone 1 time"
echo "targets: null/ >= 0.5, pipe/ >= 0.4, n/scr >= 0.7, alone/ >= 0.2, cpu n <= 1.4, cpu s <= 2, one <= 1.05, peak < 8 MiB"
printf '%-4s %6s %6s %7s %5s %7s %7s %7s %7s %5s %5s %5s %5s %5s %5s %5s %5s  %s\n' \
  load input Q8 floor block null pipe screen alone null/ pipe/ alone/ n/scr "cpu n" "cpu s" one peak targets
printf '%-4s %6s %6s %7s %5s %7s %7s %7s %7s %5s %5s %5s %5s %5s %5s %5s %5s  %s\n' \
  "" MB MB MB/s "" MB/s MB/s MB/s MB/s floor floor floor "" "" "" "" MiB met
for r in "${rows[@]}"; do printf '%s\n' "$r"; done
echo
echo "wall and CPU time (user + system) of lumo, seconds (medians)"
printf '%-4s %7s %7s %7s %7s %7s %7s %7s %7s %7s %7s %7s %7s\n' load "null" cpu alone cpu screen cpu \
  "alone s" cpu one cpu "alone 1" cpu
for r in "${cpu_rows[@]}"; do printf '%s\n' "$r"; done

if [ -n "$before" ]; then
  echo
  echo "beside $before, in the same rounds (median MB/s, ratio to the floor, speed-up = before time / after time, CPU s)"
  printf '%-4s %-7s %8s %8s %7s %7s %8s %7s %7s\n' "load" "mode" "before" "after" "before/" "after/" "speed-up" "cpu b" "cpu a"
  printf '%-4s %-7s %8s %8s %7s %7s %8s %7s %7s\n' "" "" "MB/s" "MB/s" "floor" "floor" "" "s" "s"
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
