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
server=/usr/lib/wine/wineserver
mkdir -p "$WINEPREFIX"
# Under a lock, so that one run does it and the others wait: the prefix is
# made once; a wine server is started when none runs, one that outlives the
# last run by five minutes (no run meets a server that is shutting down),
# and wine's own processes are brought up with it, away from the output of
# the run (a test's output stays open while any process holds it) and
# from the lock. Every step has a deadline: making the prefix 300 s, the
# rest 60 s, the wait for the lock longer than both.
status=0
flock -w 420 -E 75 -o "$WINEPREFIX/.lock" sh -c '
  if [ ! -f "$WINEPREFIX/.lumo-ready" ]; then
    made=0
    timeout -k 10 300 "$1" wineboot --init || made=$?
    [ $made = 124 ] && exit 124
    [ $made = 0 ] && touch "$WINEPREFIX/.lumo-ready"
  fi
  if "$2" -p300; then timeout -k 10 60 "$1" wineboot; fi
  exit 0' sh "$wine" "$server" </dev/null >/dev/null 2>&1 || status=$?
case $status in
  124)
    echo "wine-run.sh: the wine prefix $WINEPREFIX was not made within 300 s (wineboot --init)" >&2
    exit 125
    ;;
  75)
    echo "wine-run.sh: no turn at $WINEPREFIX/.lock within 420 s" >&2
    exit 125
    ;;
esac
exec "$wine" "$@"
