#!/usr/bin/env bash
# Checks that the includes of src/ point down: shell above engine, engine
# above screen and definition, those above floor, floor above platform; and
# that only the system folders of src/platform/ (posix/, windows/) include
# the operating system's headers or use its open flags. Prints every include
# that breaks the order and fails when there is one.
set -euo pipefail
cd "${1:-$(dirname "$0")/..}"

rank() {
  case $1 in
    platform) echo 0 ;;
    floor) echo 1 ;;
    definition | screen) echo 2 ;;
    engine) echo 3 ;;
    shell) echo 4 ;;
    *) echo 9 ;;
  esac
}

bad=0
while IFS= read -r file; do
  rel=${file#src/}
  folder=${rel%%/*}
  [ "$folder" = "$rel" ] && continue  # main.cc, the top
  own=$(rank "$folder")
  system=no
  case $rel in platform/*/*) system=yes ;; esac
  while IFS= read -r line; do
    target=$(sed -E 's/^#include "([^"/]+)\/.*/\1/' <<<"$line")
    if [ "$target" != "$folder" ] && [ "$(rank "$target")" -ge "$own" ]; then
      echo "$file: $line runs up or sideways"
      bad=1
    fi
    if [ "$system" = no ] && grep -Eq '^#include "platform/[^"/]+/' <<<"$line"; then
      echo "$file: $line reaches into a system folder of the platform"
      bad=1
    fi
  done < <(grep -E '^#include "[^"/]+/' "$file" || true)
  if [ "$system" = no ]; then
    # Standard C and C++ headers only; SSE2 intrinsics and the processor's
    # features (cpuid.h) are the compiler's.
    while IFS= read -r line; do
      echo "$file: $line is an operating system header"
      bad=1
    done < <(grep -E '^#include <[^>]*(\.h|/)[^>]*>' "$file" | grep -vE '<(emmintrin|cpuid)\.h>' || true)
  fi
  if [ "$folder" != platform ] && grep -nE '\bO_(RDONLY|WRONLY|RDWR|CREAT|TRUNC|APPEND|EXCL|CLOEXEC)\b' "$file"; then
    echo "$file: open flags belong to the platform"
    bad=1
  fi
done < <(find src -name '*.h' -o -name '*.cc' | sort)
[ "$bad" = 0 ] && echo "includes point down"
exit "$bad"
