#!/bin/sh
# The release check of Tavrin.dll as EuroScope will load it: it imports only from
# EuroScopePlugInDll.dll and Windows' own DLLs (no libstdc++, libgcc or winpthread DLL);
# every import from EuroScopePlugInDll.dll is a Microsoft-decorated name from the checked
# list (platform/euroscope/EuroScopePlugInDll.def); it exports exactly the two decorated
# entry points. Prints what is wrong and fails, or prints one line and succeeds.
#   check-plugin-dll.sh Tavrin.dll [EuroScopePlugInDll.def]
set -eu
dll=$1
here=$(cd "$(dirname "$0")/.." && pwd)
def=${2:-$here/platform/euroscope/EuroScopePlugInDll.def}
dump=$(llvm-objdump -p "$dll") || { echo "check-plugin-dll: cannot read $dll"; exit 1; }
printf '%s\n' "$dump" | awk -v def="$def" '
  BEGIN {
    while ((getline line < def) > 0) {
      gsub(/^[ \t]+|[ \t]+$/, "", line)
      if (line ~ /^\?/) allowed[line] = 1
    }
    system_dll["kernel32.dll"] = system_dll["msvcrt.dll"] = system_dll["shell32.dll"] = 1
    system_dll["ws2_32.dll"] = system_dll["advapi32.dll"] = system_dll["user32.dll"] = 1
    bad = 0
  }
  /^The Import Tables:/ { section = "imports"; next }
  /^Export Table:/ { section = "exports"; next }
  section == "imports" && /DLL Name:/ {
    dll = $3; lower = tolower(dll); es = (lower == "euroscopeplugindll.dll")
    if (!es && !(lower in system_dll)) { print "imports from " dll; bad = 1 }
    if (es) seen_es = 1
    next
  }
  section == "imports" && es && /^ +[0-9]+ +[^ ]/ {
    name = $2
    if (!(name in allowed)) { print "imports " name " from " dll " (not a checked decorated name)"; bad = 1 }
    imported[name] = 1
    next
  }
  section == "exports" && /^ +[0-9]+ +0x[0-9a-f]+ +[^ ]/ { exports[$3] = 1; nexports++; next }
  END {
    if (!seen_es) { print "imports nothing from EuroScopePlugInDll.dll"; bad = 1 }
    if (!("??0CPlugIn@EuroScopePlugIn@@QAE@HPBD000@Z" in imported)) { print "does not import the CPlugIn constructor"; bad = 1 }
    split("?EuroScopePlugInInit@@YAXPAPAVCPlugIn@EuroScopePlugIn@@@Z ?EuroScopePlugInExit@@YAXXZ", want, " ")
    for (i in want) if (!(want[i] in exports)) { print "does not export " want[i]; bad = 1 }
    if (nexports != 2) { print "exports " nexports " names, not the two entry points"; bad = 1 }
    exit bad
  }' || { echo "check-plugin-dll: $dll is not fit for EuroScope"; exit 1; }
echo "check-plugin-dll: $dll imports EuroScope by decorated names and exports its two entry points"
