#!/bin/sh
# Runs a Windows test program in a fresh copy of the test prefix whose user folders (desktop,
# documents, downloads) are real folders inside it, never links into the home folder, with
# Wine's menu and trash kept inside the copy, in a network namespace of its own (the
# simulator's plug-in listens on its fixed port).
#   wine-setup.sh program.exe [args...]
set -u
here=$(cd "$(dirname "$0")/../.." && pwd)
src=${TAVRIN_WINEPREFIX:-$here/build/wine/prefix}
mkdir -p "$here/build/wine"
work=$(mktemp -d "$here/build/wine/setup.XXXXXX")
trap 'rm -rf "$work"' EXIT
[ -f "$src/system.reg" ] || TAVRIN_WINEPREFIX="$src" "$here/tools/wine-run.sh" cmd /c exit >/dev/null 2>&1
cp -a "$src" "$work/prefix"
for user in "$work"/prefix/drive_c/users/*/; do
  for entry in "$user"*; do
    if [ -L "$entry" ]; then rm "$entry" && mkdir "$entry"; fi
  done
done
export TAVRIN_WINEPREFIX="$work/prefix" XDG_DATA_HOME="$work/xdg" WINEDLLOVERRIDES="mscoree,mshtml,winemenubuilder.exe="
mkdir -p "$XDG_DATA_HOME"
unshare -n sh -c 'ip link set lo up && "$@"; rc=$?; WINEPREFIX="$TAVRIN_WINEPREFIX" wineserver -k 2>/dev/null; exit $rc' \
  sh "$here/tools/wine-run.sh" "$@"
