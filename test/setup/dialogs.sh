#!/bin/bash
# Screenshots of the setup's task dialogs, for looking at them: a first install, an update
# over 2.4.0 with a file in use, a refused folder, and a removal with a file in use and
# "Try again". Runs on $DISPLAY in a throw-away copy of the prefix; the pictures go to
# build/screens (one per dialog, trimmed, and all.png with all of them).
#   DISPLAY=:N test/setup/dialogs.sh
set -u
root=$(cd "$(dirname "$0")/../.." && pwd)
out=$root/build/screens
mkdir -p "$out"
src=${TAVRIN_WINEPREFIX:-$root/build/wine/prefix}
[ -f "$src/system.reg" ] || TAVRIN_WINEPREFIX="$src" "$root/tools/wine-run.sh" cmd /c exit >/dev/null 2>&1
work=$(mktemp -d $root/build/wine/shots.XXXXXX)
cp -a "$src" "$work/prefix"
for user in "$work"/prefix/drive_c/users/*/; do for e in "$user"*; do [ -L "$e" ] && rm "$e" && mkdir "$e"; done; done
export WINEPREFIX=$work/prefix WINEDEBUG=-all XDG_DATA_HOME=$work/xdg WINEDLLOVERRIDES="mscoree,mshtml,winemenubuilder.exe="
S=$root/build/win32/setup/Tavrin-Setup.exe
T=$root/build/win32/test/setup/setup_install_test.exe
F="C:\\users\\$(whoami)\\AppData\\Local\\Programs\\Tavrin"
# press waits for a dialog showing a text and presses a button; "__none__" only waits.
press() { wine "$T" --press "$1" "$2"; }
shot() { sleep 1.5; import -window root "$out/$1.png" && convert "$out/$1.png" -trim +repage "$out/$1.png"; }
wine "$S" & p=$!
press "Install folder" "__none__" ; shot 1-first-install
press "Install folder" "Install"; press "is installed" "__none__"; shot 2-last
press "is installed" "Close"; wait $p; echo "first install rc=$?"
wine reg add 'HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Tavrin' /v DisplayVersion /d 2.4.0 /f >/dev/null
cp "$T" "$work/prefix/drive_c/users/$(whoami)/AppData/Local/Programs/Tavrin/Tavrin.exe"
wine "$F\\Tavrin.exe" --hold & h=$!
sleep 2
wine "$S" & p=$!
press "Update Tavrin 1.4" "__none__"; shot 3-update-240
press "Update Tavrin 1.4" "Install"; press "still has the old plug-in" "__none__"; shot 4-last-in-use
press "is installed" "Close"; wait $p; echo "update rc=$?"
wine "$S" '/D=C:\windows' & p=$!
press "Install folder" "Install"; press "could not be made" "__none__"; shot 5-folder-refused
press "could not be made" "OK"; wait $p; echo "refused rc=$?"
kill $h 2>/dev/null; sleep 2
cp "$T" "$work/prefix/drive_c/users/$(whoami)/AppData/Local/Programs/Tavrin/Tavrin.exe"
wine "$F\\Tavrin.exe" --hold & h=$!
sleep 2
wine "$F\\uninstall.exe" /uninstall & p=$!
press "Remove Tavrin?" "__none__"; shot 6-confirm-remove
press "Remove Tavrin?" "Remove"; press "Tavrin is in use" "__none__"; shot 7-in-use
wine taskkill /f /im Tavrin.exe >/dev/null 2>&1; sleep 2
press "Tavrin is in use" "Try again"; press "has been removed" "__none__"; shot 8-removed
press "has been removed" "OK"; wait $p; echo "uninstall rc=$?"
wineserver -k
rm -rf "$work"
convert "$out"/[0-9]-*.png -background white -splice 0x8 -append "$out/all.png"
