# Sourced by the very-large-input scripts: check WHAT EXPECTED ACTUAL prints
# "ok" or "FAIL" and sets fail=1 on a mismatch; last_counter picks the last
# counter line out of the tool's output.
fail=0
check() {  # check WHAT EXPECTED ACTUAL
  if [ "$2" = "$3" ]; then
    echo "ok   $1"
  else
    echo "FAIL $1: expected [$2], got [$3]"
    fail=1
  fi
}
last_counter() { tr '\033' '\n' | grep 'LUMO \[' | tail -1; }
