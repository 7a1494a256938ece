#!/bin/sh
# Runs a Windows program under wine, quietly (no wine messages on the error
# stream) and in a wine prefix of its own, made on first use: WINEPREFIX,
# else one per user in the temporary folder.
set -eu
: "${WINEPREFIX:=${TMPDIR:-/tmp}/lumo-wine-$(id -u)}"
export WINEPREFIX
export WINEDEBUG=-all
if command -v wine >/dev/null 2>&1; then
  wine=wine
else
  wine=/usr/lib/wine/wine64
  export WINELOADER=$wine
fi
if [ ! -f "$WINEPREFIX/.lumo-ready" ]; then
  mkdir -p "$WINEPREFIX"
  # One run makes the prefix; the others wait for it.
  flock "$WINEPREFIX/.lock" sh -c '
    [ -f "$WINEPREFIX/.lumo-ready" ] && exit 0
    "$1" wineboot --init >/dev/null 2>&1
    touch "$WINEPREFIX/.lumo-ready"' sh "$wine"
fi
# A server that outlives the run by five minutes, so that no run meets one
# that is just shutting down (it stays when one is running already).
/usr/lib/wine/wineserver -p300 >/dev/null 2>&1 || true
exec "$wine" "$@"
