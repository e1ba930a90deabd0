/*
 * Carries out the FileOps operations with Win32 calls, returning 0 or the system error code so
 * that callers can tell a missing file from one in use, and answers path questions for the rest of
 * the setup. The second half repairs EuroScope profiles: updateProfiles converts the paths to ANSI
 * and gathers the folders to search, and editProfile rewrites a profile found there only when a
 * path in it was replaced.
 */
#include <memory>

#include "Paths.h"
#include "Profiles.h"
#include "Win.h"

namespace setup {

unsigned long WinFileOps::write(const std::wstring& path, std::string_view data) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return GetLastError();
  unsigned long error = 0;
  size_t done = 0;
  while (done < data.size() && error == 0) {
    // WriteFile takes a 32-bit length, so the data goes out in pieces of at most 0x10000000 bytes
    // (256 MiB); 600 MiB would take pieces of 256, 256 and 88.
    DWORD chunk = static_cast<DWORD>(data.size() - done > 0x10000000 ? 0x10000000 : data.size() - done), wrote = 0;
    if (!WriteFile(file, data.data() + done, chunk, &wrote, nullptr) || wrote == 0) error = GetLastError();
    done += wrote;
  }
  // A failed close counts as a failed write, but an earlier error is kept because it is nearer the
  // cause.
  if (!CloseHandle(file) && error == 0) error = GetLastError();
  return error ? error : (done == data.size() ? 0 : ERROR_WRITE_FAULT);
}

// Without the flag that allows copying, a move of a file to another volume fails instead of
// turning into a slow copy.
unsigned long WinFileOps::moveReplacing(const std::wstring& from, const std::wstring& to) {
  return MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING) ? 0 : GetLastError();
}

// Unlike moveReplacing this fails when the target exists, so no file is overwritten by it.
unsigned long WinFileOps::move(const std::wstring& from, const std::wstring& to) {
  return MoveFileW(from.c_str(), to.c_str()) ? 0 : GetLastError();
}

unsigned long WinFileOps::remove(const std::wstring& path) { return DeleteFileW(path.c_str()) ? 0 : GetLastError(); }

void WinFileOps::removeFolder(const std::wstring& folder) { RemoveDirectoryW(folder.c_str()); }

// An unreadable folder and one without matches both give an empty list. Windows also compares the
// pattern with short 8.3 names, so a returned name need not fit it literally.
std::vector<std::wstring> WinFileOps::match(const std::wstring& folder, const std::wstring& pattern) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW fd;
  HANDLE find = FindFirstFileW(joinPath(folder, pattern).c_str(), &fd);
  if (find == INVALID_HANDLE_VALUE) return names;
  do {
    if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.emplace_back(fd.cFileName);
  } while (FindNextFileW(find, &fd));
  FindClose(find);
  return names;
}

uint64_t WinFileOps::tick() { return GetTickCount64(); }

bool pathExists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

bool fileExists(const std::wstring& path) {
  DWORD a = GetFileAttributesW(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

std::wstring ownPath() {
  wchar_t buffer[520] = {};
  DWORD n = GetModuleFileNameW(nullptr, buffer, 520);
  // A length of 520 means the path was cut off; an empty result is better than a wrong path.
  return n > 0 && n < 520 ? std::wstring(buffer, n) : std::wstring();
}

std::wstring fullPath(const std::wstring& path) {
  DWORD n = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (n == 0) return path;
  // The first call counts the terminator and the second does not: "C:\Apps" gives 8, then 7. A
  // second result that is not smaller means the path no longer fits.
  std::wstring out(n, L'\0');
  n = GetFullPathNameW(path.c_str(), n, out.data(), nullptr);
  if (n == 0 || n >= out.size()) return path;
  out.resize(n);
  return out;
}

std::wstring systemErrorText(unsigned long error) {
  wchar_t* text = nullptr;
  // Inserts are ignored because no arguments are passed for placeholders such as %1 in a system
  // message.
  DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                           nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring out = n && text ? std::wstring(text, n) : L"Error " + std::to_wstring(error) + L".";
  // The system allocated the text with LocalAlloc; a null pointer is fine here when no message was
  // found.
  LocalFree(text);
  while (!out.empty() && (out.back() == L'\r' || out.back() == L'\n' || out.back() == L' ')) out.pop_back();
  return out;
}

namespace {

// The ANSI form EuroScope writes in its profiles; empty when a character has none.
std::string ansi(const std::wstring& text) {
  if (text.empty()) return {};
  BOOL lossy = FALSE;
  int n = WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, &lossy);
  // A path with a replaced character would name a different file, so none is returned.
  if (n <= 0 || lossy) return {};
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
  return out;
}

std::vector<DirEntry> listFolder(const std::wstring& folder) {
  std::vector<DirEntry> entries;
  WIN32_FIND_DATAW fd;
  HANDLE find = FindFirstFileW(joinPath(folder, L"*").c_str(), &fd);
  if (find == INVALID_HANDLE_VALUE) return entries;
  do {
    entries.push_back({fd.cFileName, (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0,
                       (fd.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0});
  } while (FindNextFileW(find, &fd));
  FindClose(find);
  return entries;
}

void editProfile(const std::wstring& path, const std::vector<std::string>& oldPaths, const std::string& newPath) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  LARGE_INTEGER size{};
  std::string content;
  if (GetFileSizeEx(file, &size) && size.QuadPart >= 1 && static_cast<uint64_t>(size.QuadPart) <= kMaxProfileBytes) {
    content.resize(static_cast<size_t>(size.QuadPart));
    DWORD read = 0;
    if (!ReadFile(file, content.data(), static_cast<DWORD>(content.size()), &read, nullptr)) read = 0;
    content.resize(read);
  }
  CloseHandle(file);
  // Both the size on disk and the bytes read are passed, so a short read or a file skipped for its
  // size shows as a difference.
  if (!editableProfile(static_cast<uint64_t>(size.QuadPart), content)) return;
  if (rewriteProfile(content, oldPaths, newPath) == 0) return;
  // Sharing is refused, so a profile another program holds open is left as it was.
  file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  DWORD wrote = 0;
  WriteFile(file, content.data(), static_cast<DWORD>(content.size()), &wrote, nullptr);
  CloseHandle(file);
}

}  // namespace

void updateProfiles(std::vector<std::wstring> oldPaths, const std::wstring& newPath) {
  std::vector<std::string> old;
  for (const std::wstring& p : oldPaths)
    if (!p.empty() && !sameText(p, newPath)) {
      std::string a = ansi(p);
      if (!a.empty()) old.push_back(a);
    }
  const std::string fresh = ansi(newPath);
  // Without an old path to look for or a new one to write, the folder search is spared.
  if (old.empty() || fresh.empty()) return;
  std::vector<std::wstring> roots;
  std::wstring roaming = knownFolder(FOLDERID_RoamingAppData), profile = knownFolder(FOLDERID_Profile);
  if (!roaming.empty()) roots.push_back(roaming + L"\\EuroScope");
  for (const KNOWNFOLDERID* id : {&FOLDERID_Documents, &FOLDERID_Desktop}) {
    std::wstring f = knownFolder(*id);
    if (!f.empty()) roots.push_back(f);
  }
  if (!profile.empty()) roots.push_back(profile + L"\\Downloads");
  for (const std::wstring& root : roots)
    for (const std::wstring& prf : findProfiles(root, listFolder)) editProfile(prf, old, fresh);
}

}  // namespace setup
