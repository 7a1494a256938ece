#!/usr/bin/env bash
# DAM records beyond 2 GiB and 4 GiB in a sparse file of 4.5 GB: the records
# there and the last one come out right, and the counts reach 4500000.
# Usage: tests/large/dam_past_4gib.sh LUMO [EMULATOR...]
# LUMO is the built tool; a cross-built one runs through the EMULATOR command.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
lumo=${1:?the built lumo}
shift
lumo=$(cd "$(dirname "$lumo")" && pwd)/$(basename "$lumo")
emulator=("$@")
work=$(mktemp -d "${TMPDIR:-/tmp}/lumo-dam-XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"
. "$here/checks.sh"

lrl=1000
size=4500000000
truncate -s $size big.dat
put_record() {  # put_record N TEXT: record N (from 1) begins with TEXT
  printf '%s' "$2" | dd of=big.dat bs=1 seek=$(( (($1) - 1) * lrl )) conv=notrunc status=none
}
n1=2147485  # offset 2147484000, past 2 GiB
n2=4294969  # offset 4294968000, past 4 GiB
n3=$(( size / lrl ))
put_record $n1 "PAST-2GIB"
put_record $n2 "PAST-4GIB"
put_record $n3 "LAST-REC"
printf 'DAM: +\nLRL: 1000\nWIC: 1\nRECDEF\nRC:!\na: 0, 9\nENDREC\n' > big.lmd
out=$("${emulator[@]}" "$lumo" -n -d=big big.dat | last_counter)
check "DAM 4.5 GB: last counter" "[uLUMO [ Read:$n3 ][ Write:$((n3 - 1)) ][ Error:    0 ]" "$out"
check "DAM: record past 2 GiB" "$(printf '"PAST-2GIB"\r')" "$(sed -n "${n1}p" big.q8)"
check "DAM: record past 4 GiB" "$(printf '"PAST-4GIB"\r')" "$(sed -n "${n2}p" big.q8)"
check "DAM: last record" "$(printf '"LAST-REC"\r')" "$(tail -1 big.q8)"
check "DAM: Q8 lines" "$n3" "$(wc -l < big.q8)"
exit $fail
