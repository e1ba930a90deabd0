/*
 * Brings an installation left by earlier releases up to the present names. The data folder comes
 * first: a lone old one is renamed, and of two the one with the older writes goes to the recycle
 * bin. After that the old program files go from the program folder and from the previous install
 * folder named in the registry. Nothing is reported to the caller; a step that fails ends its
 * part, and the next run finds what is left on disk or in the registry and tries again.
 */
#include "Migration.h"

#include "tavrin/text.h"

#ifdef _WIN32
#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>
#endif

namespace migration {


// On a tie, also when neither folder has a dated file (0 and 0), the old folder gives way.
Loser pickLoser(uint64_t oldNewest, uint64_t newNewest) {
  return oldNewest > newNewest ? Loser::newFolder : Loser::oldFolder;
}

bool isOtherFolder(const std::wstring& oldFolder, const std::wstring& programFolder) {
  // Trailing backslashes do not count, so "D:\Tavrin\" and "D:\Tavrin" are the same folder; the
  // limit of 3 keeps the slash of a root such as "D:\".
  auto bare = [](std::wstring f) {
    while (f.size() > 3 && f.back() == L'\\') f.pop_back();
    return f;
  };
  return !oldFolder.empty() && !tavrin::sameNoCase(bare(oldFolder), bare(programFolder));
}

const std::vector<std::wstring>& oldFilePatterns() {
  static const std::vector<std::wstring> patterns{L"Ostrel.dll*", L"Ostrel.html*", L"Zentor-SIM.exe*"};
  return patterns;
}

#ifdef _WIN32
namespace {

const wchar_t kUninstallKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Tavrin";

bool exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

bool isFile(const std::wstring& path) {
  DWORD a = GetFileAttributesW(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

// Calls fn with the name of every file (not folder) matching folder\pattern.
template <typename Fn>
void forEachFile(const std::wstring& folder, const std::wstring& pattern, Fn fn) {
  WIN32_FIND_DATAW fd;
  HANDLE find = FindFirstFileW((folder + L"\\" + pattern).c_str(), &fd);
  if (find == INVALID_HANDLE_VALUE) return;
  do {
    if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) fn(fd);
  } while (FindNextFileW(find, &fd));
  FindClose(find);
}

// Dates a data folder by use: the newest write among the WebView2 local storage files and
// window.dat, or 0 when none is found.
uint64_t newestWrite(const std::wstring& dataFolder) {
  uint64_t newest = 0;
  auto take = [&newest](const WIN32_FIND_DATAW& fd) {
    // The two halves of a FILETIME are joined into one 64-bit number so that times compare
    // directly.
    uint64_t t = (static_cast<uint64_t>(fd.ftLastWriteTime.dwHighDateTime) << 32) | fd.ftLastWriteTime.dwLowDateTime;
    if (t > newest) newest = t;
  };
  forEachFile(dataFolder + L"\\WebView2\\EBWebView\\Default\\Local Storage\\leveldb", L"*", take);
  forEachFile(dataFolder, L"window.dat", take);
  return newest;
}

bool sendToRecycleBin(const std::wstring& folder) {
  std::wstring list = folder;
  // pFrom is a list of paths ended by an empty one; with a single zero the shell would read on
  // past the folder name.
  list.push_back(L'\0');  // the second zero comes from c_str()
  SHFILEOPSTRUCTW op{};
  op.wFunc = FO_DELETE;
  op.pFrom = list.c_str();
  op.fFlags = FOF_SILENT | FOF_NOCONFIRMATION | FOF_ALLOWUNDO | FOF_NOERRORUI;
  // The shell can return 0 although part of the operation was aborted, so the flag is checked as
  // well.
  return SHFileOperationW(&op) == 0 && !op.fAnyOperationsAborted;
}

// The move is tried 24 times with 250 ms between tries, about 5.75 s in all, as another process
// may still hold files in the folder. Giving up is silent and leaves the source where it was.
void moveIntoPlace(const std::wstring& from, const std::wstring& to) {
  for (int attempt = 1; attempt <= 24; ++attempt) {
    if (MoveFileW(from.c_str(), to.c_str())) return;
    if (attempt < 24) Sleep(250);
  }
}

void deleteOldFiles(const std::wstring& folder) {
  for (const std::wstring& pattern : oldFilePatterns())
    forEachFile(folder, pattern,
                [&folder](const WIN32_FIND_DATAW& fd) { DeleteFileW((folder + L"\\" + fd.cFileName).c_str()); });
}

std::wstring readOldFolder() {
  wchar_t buffer[1024] = {};
  DWORD bytes = sizeof buffer;
  if (RegGetValueW(HKEY_CURRENT_USER, kUninstallKey, L"OldFolder", RRF_RT_REG_SZ, nullptr, buffer, &bytes) !=
      ERROR_SUCCESS)
    return {};
  return buffer;
}

std::wstring knownFolder(REFKNOWNFOLDERID id) {
  PWSTR path = nullptr;
  std::wstring out;
  if (SUCCEEDED(SHGetKnownFolderPath(id, 0, nullptr, &path)) && path) out = path;
  CoTaskMemFree(path);
  return out;
}

}  // namespace

// The old folder's existence is what triggers the work, so once it is gone later starts return
// early.
void migrateDataFolder(const std::wstring& localAppData) {
  if (localAppData.empty()) return;
  const std::wstring fresh = localAppData + L"\\Tavrin", old = localAppData + L"\\Quenby";
  if (!exists(old)) return;
  if (!exists(fresh)) {
    moveIntoPlace(old, fresh);
    return;
  }
  const Loser loser = pickLoser(newestWrite(old), newestWrite(fresh));
  // If the loser cannot be recycled, both folders stay as they are; moving on would need a name
  // that is still taken.
  if (!sendToRecycleBin(loser == Loser::newFolder ? fresh : old)) return;
  if (loser == Loser::newFolder && !exists(fresh)) moveIntoPlace(old, fresh);
}

void cleanOldFiles(const std::wstring& programFolder) {
  // The setup's uninstaller marks an installed copy; a folder without it is left alone, whatever
  // it contains.
  if (!isFile(programFolder + L"\\uninstall.exe")) return;
  deleteOldFiles(programFolder);
  const std::wstring oldFolder = readOldFolder();
  // The present folder must not pass this test, since its uninstall.exe would be deleted below.
  if (!isOtherFolder(oldFolder, programFolder)) return;
  deleteOldFiles(oldFolder);
  DeleteFileW((oldFolder + L"\\INSTALL.txt").c_str());
  DeleteFileW((oldFolder + L"\\uninstall.exe").c_str());
  // Removes the folder only when it is empty, so files of the user keep it in place.
  RemoveDirectoryW(oldFolder.c_str());
  // While the folder remains, its registry value remains too, and the next start cleans it again.
  if (exists(oldFolder)) return;
  HKEY key;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kUninstallKey, 0, KEY_SET_VALUE, &key) == ERROR_SUCCESS) {
    RegDeleteValueW(key, L"OldFolder");
    RegCloseKey(key);
  }
}

void runLegacyCleanUp() {
  migrateDataFolder(knownFolder(FOLDERID_LocalAppData));
  wchar_t self[MAX_PATH * 2] = {};
  DWORD n = GetModuleFileNameW(nullptr, self, MAX_PATH * 2);
  // A result that fills the buffer is a cut path, whose parent could be a wrong folder to delete
  // from.
  if (n == 0 || n >= MAX_PATH * 2) return;
  std::wstring folder(self, n);
  size_t slash = folder.rfind(L'\\');
  if (slash != std::wstring::npos) cleanOldFiles(folder.substr(0, slash));
}
#endif

}  // namespace migration
