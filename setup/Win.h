// The setup's Windows calls, gathered in a few small files (WinFiles, WinRegistry,
// WinShell, Dialogs). Everything else calls these.
#pragma once
#include <windows.h>
#include <shlobj.h>

#include <string>
#include <vector>

#include "Files.h"

namespace setup {

extern const wchar_t kTavrinKey[];
extern const wchar_t kOstrelKey[];

// WinFiles.cpp
class WinFileOps : public FileOps {
 public:
  unsigned long write(const std::wstring& path, std::string_view data) override;
  unsigned long moveReplacing(const std::wstring& from, const std::wstring& to) override;
  unsigned long move(const std::wstring& from, const std::wstring& to) override;
  unsigned long remove(const std::wstring& path) override;
  void removeFolder(const std::wstring& folder) override;
  std::vector<std::wstring> match(const std::wstring& folder, const std::wstring& pattern) override;
  uint64_t tick() override;
};
bool pathExists(const std::wstring& path);
bool fileExists(const std::wstring& path);
std::wstring ownPath();
// The absolute form of a path, with "." and ".." resolved (the path itself when that fails).
std::wstring fullPath(const std::wstring& path);
std::wstring systemErrorText(unsigned long error);
// Points EuroScope profiles that name an old plug-in path at the new one.
void updateProfiles(std::vector<std::wstring> oldPaths, const std::wstring& newPath);

// WinRegistry.cpp
std::wstring readRegString(const wchar_t* key, const wchar_t* name);  // missing or wrong type: empty
void writeUninstallKey(const std::wstring& folder, const std::wstring& release, uint64_t payloadBytes,
                       const std::wstring& oldFolder);
void deleteUninstallKey(const wchar_t* key);

// WinShell.cpp
std::wstring knownFolder(REFKNOWNFOLDERID id);
bool makeShortcut(const std::wstring& link, const std::wstring& folder);
void notifyShell(const std::vector<std::wstring>& paths);
void refreshShellIcons();
void closeDesktopWindows(const std::wstring& folder);
void startDesktopWindow(const std::wstring& folder);
void startSelfDelete(const std::wstring& command, const std::wstring& workFolder);
void copyToClipboard(const std::wstring& text);
void openFolder(const std::wstring& folder);

// Dialogs.cpp
struct Dialog {
  std::wstring instruction;
  std::wstring content;
  std::vector<std::pair<int, std::wstring>> buttons;  // custom buttons: id, text
  TASKDIALOG_COMMON_BUTTON_FLAGS common = 0;
  PCWSTR icon = nullptr;  // TD_ERROR_ICON, TD_WARNING_ICON or the program's icon
  const wchar_t* checkbox = nullptr;
  bool checked = false;  // in and out
};
// The button pressed; in silent mode nothing is shown and the answer is Cancel.
int showDialog(Dialog& dialog, bool silent);
// The folder picker; empty when nothing was picked.
std::wstring pickFolder();

}  // namespace setup
