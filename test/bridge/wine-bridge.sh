#!/bin/sh
# Runs bridge_check against the Windows simulator under Wine, in a network namespace of its
# own. Wine's sockets live in its wineserver, so the run gets a copy of the test prefix and
# thereby a wineserver started inside the namespace.
#   wine-bridge.sh bridge_check Tavrin.dll scenario.json tavrin-sim.exe
set -u
here=$(cd "$(dirname "$0")/../.." && pwd)
src=${TAVRIN_WINEPREFIX:-$here/build/wine/prefix}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The prefix is made outside the namespace (booting it inside one beside other Wine runs
# has broken both), then copied.
[ -f "$src/system.reg" ] || TAVRIN_WINEPREFIX="$src" "$here/tools/wine-run.sh" cmd /c exit >/dev/null 2>&1
cp -a "$src" "$work/prefix"
export TAVRIN_WINEPREFIX="$work/prefix"
check=$1 dll=$2 scenario=$3 sim=$4
unshare -n sh -c 'ip link set lo up && "$@"; rc=$?; WINEPREFIX="$TAVRIN_WINEPREFIX" wineserver -k 2>/dev/null; exit $rc' \
  sh "$check" "$dll" "$scenario" "$here/tools/wine-run.sh" "$sim"
