#!/bin/sh
# The release check of the shipped plug-in (the last step of `make dist`): dist/Tavrin.dll
# is the Tavrin.dll the build made (same SHA-256), it fits EuroScope (check-plugin-dll.sh),
# and under Wine the Windows simulator, whose host library is EuroScopePlugInDll.dll in
# the same Microsoft ABI, loads that very file and the whole bridge check passes on it.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
B=${TAVRIN_BUILD:-$root/build}
dll=$root/dist/Tavrin.dll
sh "$root/tools/check-plugin-dll.sh" "$dll"
built=$(sha256sum "$B/win32/plugin/Tavrin.dll" | cut -d' ' -f1)
shipped=$(sha256sum "$dll" | cut -d' ' -f1)
if [ "$built" != "$shipped" ]; then
  echo "check-dist: dist/Tavrin.dll ($shipped) is not the built one ($built)"
  exit 1
fi
echo "check-dist: dist/Tavrin.dll SHA-256 $shipped, as built; running the bridge check on it under Wine"
sh "$root/test/bridge/wine-bridge.sh" "$B/host/test/bridge/bridge_check" "$dll" \
  "$root/sim/scenarios/cywg.json" "$B/win32/sim/tavrin-sim.exe"
