#!/bin/bash
# Benchmark: a silent install of the whole suite under Wine, first into an empty prefix and
# then as updates over it, each timed from start to exit of the setup process (the
# wineserver is already running, as it is on a Wine desktop).
#   test/setup/bench-install.sh [build/win32/setup/Tavrin-Setup.exe] [runs]
set -u
root=$(cd "$(dirname "$0")/../.." && pwd)
setup=${1:-$root/build/win32/setup/Tavrin-Setup.exe}
runs=${2:-5}
src=${TAVRIN_WINEPREFIX:-$root/build/wine/prefix}
[ -f "$src/system.reg" ] || TAVRIN_WINEPREFIX="$src" "$root/tools/wine-run.sh" cmd /c exit >/dev/null 2>&1
work=$(mktemp -d "$root/build/wine/bench.XXXXXX")
cp -a "$src" "$work/prefix"
for user in "$work"/prefix/drive_c/users/*/; do
  for entry in "$user"*; do if [ -L "$entry" ]; then rm "$entry" && mkdir "$entry"; fi; done
done
export WINEPREFIX=$work/prefix WINEDEBUG=-all XDG_DATA_HOME=$work/xdg WINEDLLOVERRIDES="mscoree,mshtml,winemenubuilder.exe="
trap 'wineserver -k 2>/dev/null; rm -rf "$work"' EXIT
wine cmd /c exit >/dev/null 2>&1
times=()
for i in $(seq 1 "$runs"); do
  start=$(date +%s.%N)
  wine "$setup" /S
  rc=$?
  end=$(date +%s.%N)
  t=$(awk -v a="$start" -v b="$end" 'BEGIN {print b - a}')
  kind=$([ "$i" -eq 1 ] && echo "first install" || echo "update")
  printf 'run %d (%s): %.3f s, exit code %d\n' "$i" "$kind" "$t" "$rc"
  times+=("$t")
done
printf '%s\n' "${times[@]}" | sort -n | awk '{a[NR]=$1} END {printf "median %.3f s, slowest %.3f s over %d runs\n", a[int((NR+1)/2)], a[NR], NR}'
