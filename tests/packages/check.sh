#!/usr/bin/env bash
# Checks a package made by cpack:
#   check.sh deb FILE.deb
#     its files (the binary, the manual page, the README and the examples as
#     documentation); then, as root in CI (or with LUMO_INSTALL=1), dpkg -i
#     installs it, `man lumo` finds the page and the installed lumo converts
#     an example; dpkg -r removes it again. Elsewhere the package's files are
#     unpacked into a scratch folder and checked there.
#   check.sh zip FILE.zip [EMULATOR...]
#     its files (lumo.exe, the README, the examples); unpacked, lumo.exe
#     (through the EMULATOR command, e.g. wine) converts an example.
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
    dpkg-deb -c "$pkg" | awk '{print $6}' > "$work/files"
    for f in ./usr/bin/lumo ./usr/share/man/man1/lumo.1 ./usr/share/doc/lumo/README.md \
             ./usr/share/doc/lumo/examples/orders.lmd ./usr/share/doc/lumo/examples/dam.dat; do
      check "deb holds $f" grep -qx "$f" "$work/files"
    done
    if [ "$(id -u)" = 0 ] && { [ "${CI:-}" = true ] || [ "${LUMO_INSTALL:-}" = 1 ]; }; then
      check "dpkg -i" dpkg -i "$pkg"
      check "man lumo finds the page" test "$(man -w lumo)" = /usr/share/man/man1/lumo.1
      check "man lumo shows it" sh -c 'MANPAGER=cat MANWIDTH=80 man lumo | grep -q "Q8 file"'
      check "the installed lumo converts an example" convert /usr/bin/lumo /usr/share/doc/lumo
      check "dpkg -r" dpkg -r lumo
    else
      dpkg-deb -x "$pkg" "$work/root"
      check "man finds the page" test "$(MANPATH="$work/root/usr/share/man" man -w lumo)" = \
        "$work/root/usr/share/man/man1/lumo.1"
      check "the packaged lumo converts an example" \
        convert "$work/root/usr/bin/lumo" "$work/root/usr/share/doc/lumo"
    fi
    ;;
  zip)
    unzip -Z1 "$pkg" > "$work/files"
    top=$(basename "$pkg" .zip)
    for f in lumo.exe README.md examples/orders.lmd examples/dam.dat; do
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
