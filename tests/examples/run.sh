#!/usr/bin/env bash
# Converts every example in examples/ and compares the result with the Q8
# file shipped beside it, byte for byte. Each example NAME is NAME.lmd (the
# definition), one text file NAME.txt or NAME.dat, and NAME.expected.q8.
# Each is run in a scratch folder: with -n, and with the screen on, whose end
# message must report the written and rejected records below; with -c, whose
# lines must be those of checks/NAME.check; and with a bad file (-e=), which
# must hold the rejected records, and which read back with the same
# definition must give no record and a bad file of the same bytes.
# Usage: tests/examples/run.sh LUMO [EMULATOR...]
# LUMO is the built tool (or the build folder that holds it); a cross-built
# tool runs through the EMULATOR command given after it.
set -euo pipefail
lumo=${1:?the built lumo}
shift
[ -d "$lumo" ] && lumo=$lumo/lumo
lumo=$(cd "$(dirname "$lumo")" && pwd)/$(basename "$lumo")
emulator=("$@")
examples=$(cd "$(dirname "$0")/../../examples" && pwd)
checks=$(cd "$(dirname "$0")/checks" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/lumo-examples-XXXXXX")
trap 'rm -rf "$work"' EXIT
# The console bytes are the plain Shift JIS ones whatever the caller's setting.
unset LUMO_CONSOLE

# Records written and records rejected, as the end message reports them.
counts() {
  case "$1" in
    orders) echo "2 2" ;;      # a record too short at its remark, one dropped by PS
    dam) echo "3 0" ;;         # the 2 bytes after the third record are no record
    deliveries) echo "4 2" ;;  # one cancelled (PS), one line too short
    names) echo "4 0" ;;
    *) return 1 ;;
  esac
}

passed=0
failed=0
# Prints what went wrong; the example counts once as failed.
fail() {
  echo "FAIL $name: $*"
  ok=0
}

for def in "$examples"/*.lmd; do
  name=$(basename "$def" .lmd)
  ok=1
  texts=()
  for f in "$examples/$name".txt "$examples/$name".dat; do
    [ -f "$f" ] && texts+=("$(basename "$f")")
  done
  if [ ${#texts[@]} -ne 1 ]; then
    fail "needs exactly one text file $name.txt or $name.dat"
    failed=$((failed + 1))
    continue
  fi
  if [ ! -f "$examples/$name.expected.q8" ]; then
    fail "no $name.expected.q8"
    failed=$((failed + 1))
    continue
  fi
  if ! expect=$(counts "$name"); then
    fail "no expected counts in $0"
    failed=$((failed + 1))
    continue
  fi
  rm -rf "$work/run" && mkdir "$work/run" && cp "$examples"/* "$work/run/"
  cd "$work/run"

  set +e
  "${emulator[@]}" "$lumo" -n -d="$name" "${texts[0]}" > plain.out
  status=$?
  set -e
  [ "$status" = 0 ] || fail "lumo -n: exit status $status"
  if ! cmp "$name.q8" "$name.expected.q8"; then
    fail "lumo -n: $name.q8 differs from $name.expected.q8"
  fi

  set +e
  "${emulator[@]}" "$lumo" -d="$name" "${texts[0]}" screen.q8 > screen.out
  status=$?
  set -e
  [ "$status" = 0 ] || fail "screen on: exit status $status"
  if ! cmp screen.q8 "$name.expected.q8"; then
    fail "screen on: Q8 file differs from $name.expected.q8"
  fi
  read -r written rejected <<< "$expect"
  end="変換したんは $written 件、でけへんかったんは $rejected 件や。"
  # Matched as Shift JIS bytes: the frame bytes are no CP932 text.
  if ! LC_ALL=C grep -qF "$(printf '%s' "$end" | iconv -f UTF-8 -t CP932)" screen.out; then
    fail "screen on: no end message \"$end\""
  fi

  set +e
  "${emulator[@]}" "$lumo" -c -d="$name" > check.out
  status=$?
  set -e
  [ "$status" = 0 ] || fail "-c: exit status $status"
  cmp check.out "$checks/$name.check" || fail "-c: the lines differ from checks/$name.check"

  set +e
  "${emulator[@]}" "$lumo" -n -d="$name" "${texts[0]}" kept.q8 -e=bad.txt > bad.out
  status=$?
  set -e
  [ "$status" = 0 ] || fail "-e=: exit status $status"
  cmp kept.q8 "$name.expected.q8" || fail "-e=: Q8 file differs from $name.expected.q8"
  told="でけへんかったんは不良ファイル'bad.txt' に $rejected 件入れときましたで。"
  if ! LC_ALL=C grep -qF "$(printf '%s' "$told" | iconv -f UTF-8 -t CP932)" bad.out; then
    fail "-e=: no line \"$told\""
  fi
  if [ "$rejected" = 0 ]; then
    [ ! -s bad.txt ] || fail "-e=: the bad file holds bytes, but no record was rejected"
  else
    set +e
    "${emulator[@]}" "$lumo" -n -d="$name" bad.txt again.q8 -e=again.txt > again.out
    status=$?
    set -e
    [ "$status" = 0 ] || fail "-e= read back: exit status $status"
    [ ! -s again.q8 ] || fail "-e= read back: a record of the bad file was written"
    cmp again.txt bad.txt || fail "-e= read back: the bad file of the bad file differs"
  fi

  cd "$work"
  if [ "$ok" = 1 ]; then
    echo "ok   $name"
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
  fi
done

echo "examples: $passed passed, $failed failed"
[ "$failed" = 0 ] && [ "$passed" -gt 0 ]
