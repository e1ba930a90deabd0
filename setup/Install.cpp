/*
 * Carries out the installation from start to finish. It reads the registry to find an existing
 * copy, lets the user confirm the folder, writes the files from the program's own resources and
 * then updates profiles, shortcuts and the Uninstall key. Two folders are tracked throughout:
 * previous, where a copy was or was asked for, and folder, the normalised target. The exit code
 * tells where it stopped: 1 cancelled, 2 no folder, 3 missing resource, 4 failed write. Silent
 * mode takes the same path without dialogs.
 */
#include <string_view>

#include "Files.h"
#include "Paths.h"
#include "Setup.h"
#include "Texts.h"
#include "Win.h"

namespace setup {

namespace {

// Custom button ids stay clear of the small system ids such as IDCANCEL, since showDialog returns
// both kinds through one value.
constexpr int kInstall = 1001, kChangeFolder = 1002, kCopyPath = 2001, kOpenFolder = 2002;

// The view points straight into the loaded module, so nothing is copied or freed. An empty view
// means the resource was not found or could not be loaded.
std::string_view resource(int id) {
  HMODULE self = GetModuleHandleW(nullptr);
  HRSRC res = FindResourceW(self, MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(10));
  if (!res) return {};
  DWORD size = SizeofResource(self, res);
  const char* data = static_cast<const char*>(LockResource(LoadResource(self, res)));
  return data ? std::string_view(data, size) : std::string_view();
}

void showError(const std::wstring& instruction, const std::wstring& content, bool silent) {
  Dialog d{instruction, content, {}, TDCBF_OK_BUTTON, TD_ERROR_ICON};
  showDialog(d, silent);
}

std::wstring windowsFolder() {
  wchar_t buffer[MAX_PATH] = {};
  UINT n = GetWindowsDirectoryW(buffer, MAX_PATH);
  // When the buffer is too small the call returns the size it needs, so n must also be below
  // MAX_PATH.
  return n > 0 && n < MAX_PATH ? std::wstring(buffer, n) : std::wstring();
}

}  // namespace

InstallOutcome install(const Options& options, const std::wstring& release) {
  InstallOutcome out;
  WinFileOps ops;
  const std::wstring self = ownPath();

  // What is installed, and where.
  const std::wstring oldLocation = readRegString(kOstrelKey, L"InstallLocation");
  std::wstring installed = readRegString(kTavrinKey, L"DisplayVersion");
  if (installed.empty()) installed = readRegString(kOstrelKey, L"DisplayVersion");
  // The first non-empty source wins: the /D= folder, the Tavrin key, the earlier product's key,
  // then the per-user Programs folder.
  std::wstring previous = options.folder;
  if (previous.empty()) previous = readRegString(kTavrinKey, L"InstallLocation");
  if (previous.empty()) previous = oldLocation;
  if (previous.empty()) {
    const std::wstring local = knownFolder(FOLDERID_LocalAppData);
    if (!local.empty()) previous = local + L"\\Programs\\Tavrin";
  }
  // previous keeps its original spelling. With X\Ostrel the target becomes X\Tavrin, and the old
  // folder can still be cleaned further down.
  std::wstring folder = normaliseInstallFolder(previous);

  // A silent update keeps the desktop shortcut as the user had it.
  const std::wstring desktop = knownFolder(FOLDERID_Desktop);
  // This has to be read before the shortcuts are deleted below. A silent first install finds no
  // earlier copy and keeps the default of true.
  bool desktopShortcut = true;
  if (options.silent && (!installed.empty() || fileExists(joinPath(previous, L"Zentor-SIM.exe")) ||
                         fileExists(joinPath(folder, L"Tavrin.exe"))))
    desktopShortcut = !desktop.empty() && (fileExists(joinPath(desktop, L"Tavrin.lnk")) ||
                                           fileExists(joinPath(desktop, L"Ostrel.lnk")));

  // The first dialog.
  if (!options.silent) {
    // Runs again after each folder change, so the text shows the new folder and the checkbox keeps
    // its state.
    for (;;) {
      Dialog d{firstInstruction(installed, release), firstContent(folder),
               {{kInstall, L"Install"}, {kChangeFolder, L"Change folder..."}}, TDCBF_CANCEL_BUTTON};
      d.checkbox = L"Put a Tavrin shortcut on the desktop";
      d.checked = desktopShortcut;
      int pressed = showDialog(d, false);
      desktopShortcut = d.checked;
      if (pressed == kInstall) break;
      // Cancel, the close box and a dialog that could not be shown all end here, before anything
      // is written.
      if (pressed != kChangeFolder) {
        out.exitCode = 1;
        return out;
      }
      std::wstring picked = pickFolder();
      if (!picked.empty()) folder = normaliseInstallFolder(picked);
    }
  }
  out.pastFirstDialog = true;
  out.folder = folder;

  // Close what runs from there, make the folder.
  closeDesktopWindows(folder);
  closeDesktopWindows(previous);
  // The earlier product may be registered in a third place, which is handled only if it differs
  // from previous.
  if (!oldLocation.empty() && !sameFolder(oldLocation, previous)) closeDesktopWindows(oldLocation);
  // A target such as C:\Windows\Temp\Tavrin gets ERROR_ACCESS_DENIED without an attempt to create
  // it.
  const std::wstring windows = windowsFolder();
  // The system's own folders are never an install folder.
  int made = !windows.empty() && isInside(fullPath(folder), windows) ? ERROR_ACCESS_DENIED
                                                          : SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr);
  // An existing folder is the normal case for an update, so both of its codes pass.
  if (made != ERROR_SUCCESS && made != ERROR_ALREADY_EXISTS && made != ERROR_FILE_EXISTS) {
    showError(L"Tavrin could not be installed", folderErrorContent(folder, systemErrorText(static_cast<unsigned long>(made))),
              options.silent);
    out.exitCode = 2;
    return out;
  }

  // The files.
  deleteLeftovers(ops, folder);
  bool replacedInUse = false;
  uint64_t bytes = 0;
  for (size_t i = 0; i < installedFiles().size(); ++i) {
    // Index 0 is Tavrin.dll from resource 101 and index 3 is INSTALL.txt from 104; the list and
    // the resource numbers must change together.
    std::string_view data = resource(101 + static_cast<int>(i));
    if (data.empty()) {
      showError(L"This setup file is damaged", L"Download it again.", options.silent);
      out.exitCode = 3;
      return out;
    }
    WriteResult written = writeInstalledFile(ops, folder, installedFiles()[i], data);
    if (written.error) {
      showError(L"Tavrin could not be installed",
                writeErrorContent(installedFiles()[i], folder, systemErrorText(written.error)), options.silent);
      out.exitCode = 4;
      return out;
    }
    replacedInUse = replacedInUse || written.replacedInUse;
    bytes += data.size();
  }

  // The uninstaller, EuroScope's profiles, what earlier versions left.
  const std::wstring uninstaller = joinPath(folder, L"uninstall.exe");
  // The setup program doubles as the uninstaller. When it already runs as that file there is
  // nothing to copy.
  if (!self.empty() && !sameText(self, uninstaller)) CopyFileW(self.c_str(), uninstaller.c_str(), FALSE);
  const std::wstring plugin = joinPath(folder, L"Tavrin.dll");
  std::vector<std::wstring> oldPlugins{joinPath(previous, L"Ostrel.dll")};
  if (!oldLocation.empty()) oldPlugins.push_back(joinPath(oldLocation, L"Ostrel.dll"));
  updateProfiles(oldPlugins, plugin);
  // full must be false here, because INSTALL.txt and uninstall.exe in this folder are the ones
  // just installed.
  cleanOldFiles(ops, folder, false, self);
  if (!sameFolder(previous, folder)) cleanOldFiles(ops, previous, true, self);
  if (!oldLocation.empty() && !sameFolder(oldLocation, folder) && !sameFolder(oldLocation, previous))
    cleanOldFiles(ops, oldLocation, true, self);
  deleteUninstallKey(kOstrelKey);

  // Shortcuts, and the shell told.
  const std::wstring programs = knownFolder(FOLDERID_Programs);
  std::vector<std::wstring> changed{joinPath(folder, L"Tavrin.exe")};
  // The shortcut is deleted even when none is wanted, so clearing the checkbox removes an existing
  // one.
  for (const std::wstring& place : {programs, desktop})
    if (!place.empty()) DeleteFileW(joinPath(place, L"Tavrin.lnk").c_str());
  // Only shortcuts that were really made are added to the list for the shell.
  if (!programs.empty() && makeShortcut(joinPath(programs, L"Tavrin.lnk"), folder))
    changed.push_back(joinPath(programs, L"Tavrin.lnk"));
  if (desktopShortcut && !desktop.empty() && makeShortcut(joinPath(desktop, L"Tavrin.lnk"), folder))
    changed.push_back(joinPath(desktop, L"Tavrin.lnk"));
  for (const std::wstring& place : {programs, desktop})
    if (!place.empty()) DeleteFileW(joinPath(place, L"Ostrel.lnk").c_str());
  notifyShell(changed);
  refreshShellIcons();

  // The Uninstall key.
  const bool keepOld = !previous.empty() && !sameFolder(previous, folder) && pathExists(previous);
  writeUninstallKey(folder, release, bytes, keepOld ? previous : std::wstring());

  // How to load the plug-in.
  if (!options.silent) {
    Dialog d{lastInstruction(release), lastContent(plugin, replacedInUse, release),
             {{kCopyPath, L"Copy plug-in path"}, {kOpenFolder, L"Open the folder"}}, TDCBF_CLOSE_BUTTON};
    // Closing the dialog needs no action, and the exit code stays 0 whatever is pressed.
    int pressed = showDialog(d, false);
    if (pressed == kCopyPath) copyToClipboard(plugin);
    else if (pressed == kOpenFolder) openFolder(folder);
  }
  return out;
}

}  // namespace setup
