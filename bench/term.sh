#!/usr/bin/env bash
# The terminal row of the benchmark: lumo drawing into a real terminal
# (tmux, 80 columns by 25 rows, UTF-8) beside the same run with standard
# output to /dev/null. Two runs: 100,000 lines of the w1 workload with the
# screen on, and 2,000,000 lines with -n.
# Usage: bench/term.sh LUMO WORKDIR [LABEL]   (bench/run.sh calls it)
set -euo pipefail

lumo=$1
work=$2
label=${3:-}
runs=${LUMO_BENCH_TERM_RUNS:-3}
deadline=${LUMO_BENCH_TERM_DEADLINE:-300}  # seconds for one run in tmux

die() { echo "bench: $*" >&2; exit 1; }
note() { echo "bench: $*" >&2; }

command -v tmux >/dev/null 2>&1 || die "tmux is needed for the terminal row"
cd "$work"
[ -f w1.txt ] && [ -f w1.lmd ] || die "no w1 workload in $work"

# The inputs: the first 100,000 lines of w1, and w1 repeated to 2,000,000.
if [ ! -f term-100k.txt ]; then
  head -n 100000 w1.txt > term-100k.txt
fi
if [ ! -f term-2m.txt ]; then
  : > term-2m.tmp
  while [ "$(wc -l < term-2m.tmp)" -lt 2000000 ]; do
    cat w1.txt >> term-2m.tmp
  done
  head -n 2000000 term-2m.tmp > term-2m.txt
  rm -f term-2m.tmp
fi

sock=lumo-bench-$$
conf=$work/term-tmux.conf
printf 'set -g status off\nset -g default-size 80x25\n' > "$conf"
tmux -L "$sock" -f "$conf" new-session -d -s bench -x 80 -y 25 -e LANG=C.UTF-8 \
  "sleep 100000" || die "tmux would not start"
trap 'tmux -L "$sock" kill-server >/dev/null 2>&1 || true' EXIT

# The clock of the shell itself: no process is started to read it.
now() { echo "$EPOCHREALTIME"; }
# median of the numbers on standard input
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# in_tmux ARGS...: one run of lumo in the tmux pane; prints its wall time.
cat > term-run.sh <<EOF
s=\$EPOCHREALTIME
"$lumo" "\$@"
e=\$EPOCHREALTIME
echo "\$s \$e" > term.time.part && mv term.time.part term.time
exec sleep 100000
EOF
in_tmux() {
  rm -f term.time
  tmux -L "$sock" respawn-pane -k -t bench -c "$work" bash term-run.sh "$@" ||
    die "tmux would not run lumo"
  local waited=0
  while [ ! -f term.time ]; do
    sleep 0.2
    waited=$((waited + 1))
    [ "$waited" -lt $((deadline * 5)) ] || die "lumo did not end in tmux within ${deadline}s"
  done
  awk '{ printf "%.3f\n", $2 - $1 }' term.time
}

# Before every run, as for the other rows: the Q8 file of the run before
# removed and the dirty pages written back, and the input read once, so
# that no run waits for the disk more than another.
fresh() {
  rm -f term.q8
  sync
  cat "$1" > /dev/null
}

# at_null ARGS...: one run with standard output to /dev/null.
at_null() {
  local s e
  s=$(now)
  "$lumo" "$@" > /dev/null || true
  e=$(now)
  awk -v s="$s" -v e="$e" 'BEGIN { printf "%.3f\n", e - s }'
}

# A row: what it is | lumo's arguments in tmux | at /dev/null | the target
# ratio. The last row sets the screen on in tmux beside -n at /dev/null: what
# watching the whole screen costs.
term_rows=()
for row in "100,000 lines, screen on|-d=w1.lmd term-100k.txt term.q8|-d=w1.lmd term-100k.txt term.q8|1.3" \
            "2,000,000 lines, -n|-n -d=w1.lmd term-2m.txt term.q8|-n -d=w1.lmd term-2m.txt term.q8|1.3" \
            "2,000,000, screen / -n|-d=w1.lmd term-2m.txt term.q8|-n -d=w1.lmd term-2m.txt term.q8|1.2"; do
  IFS='|' read -r what tmux_args null_args target <<< "$row"
  note "terminal row: $what ($runs runs in tmux, $runs to /dev/null)"
  # The runs in tmux and at /dev/null take turns, so that both share the
  # same minutes.
  input=$(awk "{ print \$(NF - 1) }" <<< "$tmux_args")
  times_term=()
  times_null=()
  for _ in $(seq "$runs"); do
    fresh "$input"
    # shellcheck disable=SC2086
    times_term+=("$(in_tmux $tmux_args)")
    fresh "$input"
    # shellcheck disable=SC2086
    times_null+=("$(at_null $null_args)")
  done
  t_term=$(printf '%s\n' "${times_term[@]}" | median)
  t_null=$(printf '%s\n' "${times_null[@]}" | median)
  term_rows+=("$(awk -v w="$what" -v t="$t_term" -v n="$t_null" -v g="$target" 'BEGIN {
    r = t / n; printf "%-26s %9.3f %9.3f %7.2f %6.1f  %s\n", w, t, n, r, g, (r <= g ? "yes" : "no") }')")
done
rm -f term.q8 term.time term-run.sh

echo
echo "${label:+$label: }in tmux (80x25, UTF-8) and to /dev/null, median of $runs runs, seconds; target: ratio <= target"
printf '%-26s %9s %9s %7s %6s  %s\n' "run" "tmux" "/dev/null" "ratio" "target" "met"
for r in "${term_rows[@]}"; do printf '%s\n' "$r"; done
