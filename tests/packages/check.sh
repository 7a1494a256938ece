#!/usr/bin/env bash
# Checks a package made by cpack:
#   check.sh deb FILE.deb
#     its files (the binary, the gzipped manual page, the README and the
#     examples as documentation, Debian's copyright file and changelog),
#     their owners and modes, and lintian's verdict (no error, no warning);
#     then, unpacked into a scratch folder (the system's packages are never
#     touched), man finds the page, every message of its DIAGNOSTICS keeps
#     an ASCII name in the C locale, and the packaged lumo converts an
#     example.
#   check.sh zip FILE.zip [EMULATOR...]
#     its files (lumo.exe, the README, the licence, the examples); unpacked,
#     lumo.exe (through the EMULATOR command, e.g. wine) converts an example.
set -euo pipefail
kind=${1:?deb or zip}
pkg=$(cd "$(dirname "${2:?the package}")" && pwd)/$(basename "$2")
shift 2
emulator=("$@")
work=$(mktemp -d "${TMPDIR:-/tmp}/lumo-package-XXXXXX")
trap 'rm -rf "$work"' EXIT
fail=0
check() {  # check WHAT COMMAND...
  local what=$1
  shift
  if "$@" >/dev/null 2>&1; then
    echo "ok   $what"
  else
    echo "FAIL $what"
    fail=1
  fi
}
# convert LUMO DOCS: the orders example, converted in a copy of DOCS/examples,
# equals its expected Q8 file.
convert() {
  rm -rf "$work/run" && cp -r "$2/examples" "$work/run"
  (cd "$work/run" && "${emulator[@]}" "$1" -n -d=orders orders >/dev/null &&
    cmp -s orders.q8 orders.expected.q8)
}

case $kind in
  deb)
    dpkg-deb -c "$pkg" > "$work/listing"
    awk '{print $6}' "$work/listing" > "$work/files"
    doc=./usr/share/doc/lumo
    for f in ./usr/bin/lumo ./usr/share/man/man1/lumo.1.gz $doc/README.md $doc/copyright \
             $doc/changelog.Debian.gz $doc/examples/orders.lmd $doc/examples/dam.dat; do
      check "deb holds $f" grep -qx "$f" "$work/files"
    done
    # Owned by root; folders and the program rwxr-xr-x, the rest rw-r--r--.
    check "deb: owners and modes" awk '
      $2 != "root/root" { bad = 1 }
      $1 ~ /^d/ && $1 != "drwxr-xr-x" { bad = 1 }
      $1 ~ /^-/ && $1 != ($6 == "./usr/bin/lumo" ? "-rwxr-xr-x" : "-rw-r--r--") { bad = 1 }
      $1 !~ /^[d-]/ { bad = 1 }
      END { exit bad }' "$work/listing"
    check "lintian: no error, no warning" \
      sh -c 'lintian --fail-on error,warning "$1" > "$2" 2>&1' sh "$pkg" "$work/lintian"
    grep -v 'running with root privileges' "$work/lintian" | sed 's/^/     /' || true
    dpkg-deb -x "$pkg" "$work/root"
    page=$work/root/usr/share/man/man1/lumo.1.gz
    check "man finds the page" test "$(MANPATH="$work/root/usr/share/man" man -w lumo)" = "$page"
    # In the C locale every Japanese character of the page is lost: each
    # message of DIAGNOSTICS (an entry of the source's list) still begins
    # with its name in brackets.
    entries=$(zcat "$page" | sed -n '/^\.SH DIAGNOSTICS/,/^\.SH /p' | grep -c '^\.TP')
    names=$(LC_ALL=C MANWIDTH=80 man -l "$page" 2>/dev/null | sed -n '/^DIAGNOSTICS/,/^[A-Z]/p' |
      grep -cE '^ +\[[a-z]+: [ -~]+\]')
    check "the page's $entries messages have ASCII names in the C locale" \
      test "$entries" -gt 40 -a "$names" = "$entries"
    check "the packaged lumo converts an example" \
      convert "$work/root/usr/bin/lumo" "$work/root/usr/share/doc/lumo"
    ;;
  zip)
    unzip -Z1 "$pkg" > "$work/files"
    top=$(basename "$pkg" .zip)
    for f in lumo.exe README.md LICENSE examples/orders.lmd examples/dam.dat; do
      check "zip holds $top/$f" grep -qx "$top/$f" "$work/files"
    done
    (cd "$work" && unzip -q "$pkg")
    check "the zipped lumo.exe converts an example" convert "$work/$top/lumo.exe" "$work/$top"
    ;;
  *)
    echo "check.sh: deb or zip, not $kind" >&2
    exit 2
    ;;
esac
exit $fail
