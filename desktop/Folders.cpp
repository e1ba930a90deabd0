// The program folder, the per-user data folder and the local board file.
#include "App.h"

#include <shlobj.h>
#include <shlwapi.h>


namespace desktop {
namespace {

bool exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

}  // namespace

// The path is cut before its last slash, so "C:\Apps\Tavrin\a.exe" gives "C:\Apps\Tavrin" and
// callers add their own "\\". It is empty when GetModuleFileNameW fails, as n is then 0.
std::wstring programFolder() {
  wchar_t path[MAX_PATH] = {};
  DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring s(path, n);
  size_t slash = s.find_last_of(L"\\/");
  return slash == std::wstring::npos ? std::wstring() : s.substr(0, slash);
}

std::wstring dataFolder() {
  std::wstring folder;
  PWSTR local = nullptr;
  if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &local)) && local) {
    std::wstring base = local;
    folder = base + L"\\Tavrin";
    // The older name serves only while no new folder exists, so a data folder that could not be
    // moved stays in use.
    if (!exists(folder) && exists(base + L"\\Quenby")) folder = base + L"\\Quenby";
  } else {
    folder = programFolder() + L"\\data";
  }
  // The buffer is ours to free whatever the call returned; CoTaskMemFree accepts null.
  CoTaskMemFree(local);
  CreateDirectoryW(folder.c_str(), nullptr);
  return folder;
}

std::wstring localBoardAddress(const std::wstring& folder) {
  for (const wchar_t* candidate : {L"\\Tavrin.html", L"\\..\\Tavrin.html"}) {
    std::wstring path = folder + candidate;
    wchar_t full[MAX_PATH] = {};
    DWORD n = GetFullPathNameW(path.c_str(), MAX_PATH, full, nullptr);
    // A result of MAX_PATH or more is the length needed, and full then holds no usable path.
    if (n == 0 || n >= MAX_PATH || !exists(full)) continue;
    wchar_t url[2048] = {};
    DWORD size = 2048;
    if (UrlCreateFromPathW(full, url, &size, 0) != S_OK) return {};
    return url;
  }
  return {};
}

}  // namespace desktop
