/*
 * Replaces program files that may be running and clears away what updates and the earlier product
 * left. A new file is first written beside its target and then renamed, with the old one moved
 * aside if it cannot be replaced. Copies moved aside stay until a later cleanup finds them by
 * their name pattern. Everything goes through FileOps, and cleanup errors are not reported.
 */
#include "Files.h"

#include "Paths.h"

namespace setup {

const std::vector<std::wstring>& installedFiles() {
  static const std::vector<std::wstring> names{L"Tavrin.dll", L"Tavrin.html", L"Tavrin.exe", L"INSTALL.txt"};
  return names;
}

const std::vector<std::wstring>& oldProductFiles() {
  static const std::vector<std::wstring> names{L"Ostrel.dll", L"Ostrel.html", L"Zentor-SIM.exe"};
  return names;
}

WriteResult writeInstalledFile(FileOps& ops, const std::wstring& folder, const std::wstring& name,
                               std::string_view data) {
  // For Tavrin.dll this is Tavrin.dll.new in the same folder, so a failed write leaves the old
  // file untouched.
  const std::wstring target = joinPath(folder, name), fresh = target + L".new";
  WriteResult result;
  if ((result.error = ops.write(fresh, data)) != 0) {
    ops.remove(fresh);
    return result;
  }
  if (ops.moveReplacing(fresh, target) == 0) return result;
  // In use: a running program keeps the moved file, the new one takes the name.
  const std::wstring aside = target + L".old" + std::to_wstring(ops.tick());
  // The tick in the name keeps this copy apart from ones set aside earlier.
  if ((result.error = ops.move(target, aside)) == 0) {
    if ((result.error = ops.move(fresh, target)) == 0) {
      result.replacedInUse = true;
      return result;
    }
    // The result is ignored so that the caller still gets the error of the failed move.
    ops.move(aside, target);  // never leave the folder without the file
  }
  ops.remove(fresh);
  return result;
}

void deleteOrMove(FileOps& ops, const std::wstring& path) {
  unsigned long error = ops.remove(path);
  // A file that is already gone counts as deleted.
  if (error != 0 && error != kFileNotFound && error != kPathNotFound)
    ops.move(path, path + L".old" + std::to_wstring(ops.tick()));
}

namespace {
void deleteMatches(FileOps& ops, const std::wstring& folder, const std::wstring& pattern) {
  for (const std::wstring& name : ops.match(folder, pattern)) ops.remove(joinPath(folder, name));
}
void deleteUpdateLeftovers(FileOps& ops, const std::wstring& folder, const std::vector<std::wstring>& names) {
  for (const std::wstring& name : names) {
    deleteMatches(ops, folder, name + L".old*");
    deleteMatches(ops, folder, name + L".new");
  }
}
}  // namespace

void deleteLeftovers(FileOps& ops, const std::wstring& folder) { deleteUpdateLeftovers(ops, folder, installedFiles()); }

void cleanOldFiles(FileOps& ops, const std::wstring& folder, bool full, const std::wstring& runningSelf) {
  // joinPath with an empty folder gives bare names, which would hit files in the current
  // directory.
  if (folder.empty()) return;
  for (const std::wstring& name : oldProductFiles()) {
    // Older leftovers go first; a copy that the next line moves aside stays for a later run.
    deleteUpdateLeftovers(ops, folder, {name});
    deleteOrMove(ops, joinPath(folder, name));
  }
  if (!full) return;
  deleteOrMove(ops, joinPath(folder, L"INSTALL.txt"));
  deleteMatches(ops, folder, L"INSTALL.txt.*");
  const std::wstring uninstaller = joinPath(folder, L"uninstall.exe");
  // A running program cannot delete its own file, so that one is left alone.
  if (!sameText(uninstaller, runningSelf)) deleteOrMove(ops, uninstaller);
  ops.removeFolder(folder);
}

}  // namespace setup
