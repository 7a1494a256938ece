#!/usr/bin/env bash
# Very large inputs, a pipe that closes and a closed standard output: the
# counts never wrap, memory stays flat, and the Q8 file is complete whatever
# happens to the console. (Records past 2 GiB and 4 GiB: dam_past_4gib.sh, a
# CTest entry on every build.)
# Usage: tests/large/run.sh BUILD_DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:?build folder}" && pwd)
lumo=$build/lumo
maxrss=$build/lumo_maxrss
work=$(mktemp -d "${TMPDIR:-/tmp}/lumo-large-XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"
. "$here/checks.sh"

# 1. Line input, 150000 records; every 7th line too short.
printf 'WIC: 2\nRECDEF\nRC:!\na: 0, 7\nb: 1, 5, zzzzn\nENDREC\n' > lines.lmd
awk 'BEGIN { for (i = 1; i <= 150000; i++) {
  if (i % 7 == 0) printf "short\r\n"; else printf "L%06d %05d\r\n", i, i % 100000 } }' > lines.txt
out=$("$lumo" -n -d=lines lines.txt | last_counter)
check "150000 lines: last counter" "[uLUMO [ Read:150000 ][ Write:128571 ][ Error:21428 ]" "$out"
check "150000 lines: Q8 lines" 128572 "$(wc -l < lines.q8)"
check "150000 lines: last Q8 line" "$(printf '"L150000","50000"\r')" "$(tail -1 lines.q8)"
check "150000 lines: line past 65535" "$(printf '"L076486","76486"\r')" "$(sed -n 65560p lines.q8)"

# 2. Memory stays flat: 10000 lines against 1000000 lines, converted by the
# main thread alone; and with helper threads, whose buffers are all in use
# after the first few parts, 100000 lines against 1000000 lines.
printf 'WIC: 3\nSPL: +\nRECDEF\nRC:!\na: 0, 8\nb: 0, 6, zzzzzn\nc: 0,"/"\nENDREC\n' > mem.lmd
awk 'BEGIN { for (i = 1; i <= 10000; i++) printf "N%07d%06d a/b/c\r\n", i, i }' > small.txt
awk 'BEGIN { for (i = 1; i <= 100000; i++) printf "N%07d%06d a/b/c\r\n", i, i }' > medium.txt
awk 'BEGIN { for (i = 1; i <= 1000000; i++) printf "N%07d%06d a/b/c\r\n", i, i % 1000000 }' > large.txt
# flat WHAT SMALL_NAME SMALL_FILE SCREEN [ENV...]: peak resident size of the
# two runs (SCREEN: -n, or "" for the screen on).
flat() {
  local what=$1 name=$2 file=$3 screen=$4 small_kb small_status large_kb large_status
  shift 4
  read -r small_kb small_status < <(env "$@" "$maxrss" "$lumo" ${screen:+"$screen"} -d=mem "$file")
  read -r large_kb large_status < <(env "$@" "$maxrss" "$lumo" ${screen:+"$screen"} -d=mem large.txt)
  echo "peak resident size, $what: ${small_kb} KiB for $name lines, ${large_kb} KiB for 1000000 lines"
  check "memory, $what: exit statuses" "0 0" "$small_status $large_status"
  if [ $(( large_kb - small_kb )) -gt 1024 ]; then
    echo "FAIL memory grows with the input, $what: ${small_kb} KiB -> ${large_kb} KiB"
    fail=1
  elif [ "$large_kb" -gt 8192 ]; then
    echo "FAIL memory, $what: ${large_kb} KiB, more than 8 MiB"
    fail=1
  else
    echo "ok   memory flat, $what"
  fi
}
flat "main thread" 10000 small.txt -n LUMO_THREADS=0
flat "helper threads" 100000 medium.txt -n LUMO_THREADS=6
# The most helpers LUMO_THREADS gets, with -n and with the screen on (whose
# pages fill with console bytes).
flat "16 helper threads asked for" 100000 medium.txt -n LUMO_THREADS=16
flat "16 helper threads asked for, the screen on" 100000 medium.txt "" LUMO_THREADS=16
check "1000000 lines: Q8 lines" 1000000 "$(wc -l < large.q8)"

# 3. The console is only a display: a pipe closed early or a closed standard
# output cuts nothing short.
cp large.q8 expected.q8
set +e
"$lumo" -n -d=mem large.txt | head -c 10 > /dev/null
status=${PIPESTATUS[0]}
set -e
check "broken pipe: status" 0 "$status"
check "broken pipe: Q8 complete" "" "$(cmp large.q8 expected.q8 2>&1)"
rm -f large.q8
set +e
"$lumo" -n -d=mem large.txt >&-
status=$?
set -e
check "closed stdout: status" 0 "$status"
check "closed stdout: Q8 complete" "" "$(cmp large.q8 expected.q8 2>&1)"

exit $fail
