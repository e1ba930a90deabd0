/*
 * Removes an installation: the folder comes from the registry or, failing that, from the program's
 * own location. After the question and the closing of desktop windows, the installed files are
 * deleted in a loop that repeats while one is in use. Shortcuts and Uninstall keys go only after
 * that loop, so cancelling there keeps the entry for another attempt.
 */
#include "Files.h"
#include "Paths.h"
#include "Setup.h"
#include "Texts.h"
#include "Win.h"

namespace setup {

namespace {
// The ids may be equal because no dialog offers both.
constexpr int kRemove = 1001, kTryAgain = 1001;

// One pass over the installed files; true when one of them is in use.
bool deleteInstalledFiles(FileOps& ops, const std::wstring& folder) {
  bool inUse = false;
  for (const std::wstring& name : installedFiles()) {
    unsigned long error = ops.remove(joinPath(folder, name));
    // A missing file counts as removed; otherwise a second pass would stumble over what the first
    // one deleted.
    if (error != 0 && error != kFileNotFound && error != kPathNotFound) inUse = true;
  }
  return inUse;
}
}  // namespace

int uninstall(const Options& options) {
  WinFileOps ops;
  const std::wstring self = ownPath();
  std::wstring folder = readRegString(kTavrinKey, L"InstallLocation");
  if (folder.empty()) folder = folderOf(self);
  const std::wstring oldFolder = readRegString(kTavrinKey, L"OldFolder");

  if (!options.silent) {
    Dialog d{L"Remove Tavrin?", confirmRemoveContent(folder), {{kRemove, L"Remove"}}, TDCBF_CANCEL_BUTTON};
    if (showDialog(d, false) != kRemove) return 1;
  }
  closeDesktopWindows(folder);
  while (deleteInstalledFiles(ops, folder)) {
    Dialog d{L"Tavrin is in use",
             L"EuroScope has the plug-in loaded, or Tavrin is open.\n"
             L"Unload the plug-in (OTHER SET > Plug-ins) or close EuroScope, then try again.",
             {{kTryAgain, L"Try again"}},
             TDCBF_CANCEL_BUTTON,
             TD_WARNING_ICON};
    // Silent mode answers Cancel, so a file in use ends the run with 2 instead of looping.
    if (showDialog(d, options.silent) != kTryAgain) return 2;
  }
  deleteLeftovers(ops, folder);
  cleanOldFiles(ops, folder, false, self);
  if (!oldFolder.empty()) cleanOldFiles(ops, oldFolder, true, self);
  for (const KNOWNFOLDERID* id : {&FOLDERID_Programs, &FOLDERID_Desktop}) {
    const std::wstring place = knownFolder(*id);
    if (place.empty()) continue;
    DeleteFileW(joinPath(place, L"Tavrin.lnk").c_str());
    DeleteFileW(joinPath(place, L"Ostrel.lnk").c_str());
  }
  deleteUninstallKey(kTavrinKey);
  deleteUninstallKey(kOstrelKey);
  const std::wstring uninstaller = joinPath(folder, L"uninstall.exe");
  const bool fromFolder = sameText(self, uninstaller);
  if (!fromFolder) {
    DeleteFileW(uninstaller.c_str());
    RemoveDirectoryW(folder.c_str());
  }
  if (!options.silent) {
    Dialog d{L"Tavrin has been removed", L"Thank you for using Tavrin.", {}, TDCBF_OK_BUTTON};
    showDialog(d, false);
  }
  // Windows does not delete a running program's file, so a separate command does it after this
  // process ends.
  if (fromFolder) startSelfDelete(selfDeleteCommand(uninstaller, folder), knownFolder(FOLDERID_LocalAppData));
  return 0;
}

}  // namespace setup
