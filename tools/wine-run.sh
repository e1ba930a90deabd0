#!/usr/bin/env bash
# Runs a Windows program under Wine in the build's throw-away prefix, with a time limit.
#   tools/wine-run.sh program.exe [args...]
# TAVRIN_WINEPREFIX names the prefix (default: build/wine/prefix); TAVRIN_WINE_TIMEOUT the
# limit in seconds (default 120).
set -u
here=$(cd "$(dirname "$0")/.." && pwd)
export WINEPREFIX=${TAVRIN_WINEPREFIX:-$here/build/wine/prefix}
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
limit=${TAVRIN_WINE_TIMEOUT:-120}
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  mkdir -p "$WINEPREFIX"
  timeout 300 wineboot -i >/dev/null 2>&1
  timeout 60 wineserver -w
fi
exec timeout --kill-after=5 "$limit" wine "$@"
