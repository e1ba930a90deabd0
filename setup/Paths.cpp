/*
 * Does the setup's path arithmetic and reads its command line, working on text alone without
 * touching the disk. The comparisons strip trailing backslashes and ignore case, and the other
 * functions build on them. parseArguments turns switches into Options, and selfDeleteCommand
 * builds the command line that clears up after an uninstall.
 */
#include "Paths.h"

#include "tavrin/text.h"

namespace setup {

bool sameText(const std::wstring& a, const std::wstring& b) { return tavrin::sameNoCase(a, b); }

std::wstring stripTrailingSlashes(std::wstring path) {
  while (path.size() >= 4 && path.back() == L'\\') path.pop_back();
  return path;
}

// A trailing backslash gives an empty result, so callers strip the path first.
std::wstring lastComponent(const std::wstring& path) {
  size_t slash = path.rfind(L'\\');
  return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

std::wstring joinPath(const std::wstring& folder, const std::wstring& name) {
  if (folder.empty() || folder.back() == L'\\') return folder + name;
  return folder + L"\\" + name;
}

std::wstring folderOf(const std::wstring& path) {
  size_t slash = path.rfind(L'\\');
  return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

bool sameFolder(const std::wstring& a, const std::wstring& b) {
  return sameText(stripTrailingSlashes(a), stripTrailingSlashes(b));
}

bool isInside(const std::wstring& path, const std::wstring& root) {
  auto backslashed = [](std::wstring s) {
    for (wchar_t& c : s)
      if (c == L'/') c = L'\\';
    return stripTrailingSlashes(std::move(s));
  };
  std::wstring r = backslashed(root), p = backslashed(path);
  if (r.empty() || p.size() < r.size()) return false;
  if (!sameText(p.substr(0, r.size()), r)) return false;
  return p.size() == r.size() || p[r.size()] == L'\\' || r.back() == L'\\';
}

std::wstring normaliseInstallFolder(std::wstring path) {
  path = stripTrailingSlashes(std::move(path));
  std::wstring last = lastComponent(path);
  if (sameText(last, L"Tavrin")) return path;
  if (sameText(last, L"Ostrel")) {
    size_t slash = path.rfind(L'\\');
    if (slash == std::wstring::npos) return L"Tavrin";
    // For C:\Ostrel the slash is at 2, so three characters are kept and the result is C:\Tavrin.
    return joinPath(path.substr(0, slash == 2 && path[1] == L':' ? 3 : slash), L"Tavrin");
  }
  return joinPath(path, L"Tavrin");
}

Options parseArguments(const std::vector<std::wstring>& args) {
  Options o;
  for (const std::wstring& a : args) {
    if (sameText(a, L"/uninstall")) o.uninstall = true;
    else if (sameText(a, L"/S")) o.silent = true;
    else if (sameText(a, L"/run")) o.run = true;
    else if (a.size() > 3 && sameText(a.substr(0, 3), L"/D=")) {
      // Only text after the equals sign gets here; a bare /D= is ignored and leaves the folder
      // unset.
      std::wstring folder = stripTrailingSlashes(a.substr(3));
      // A folder of the earlier product is kept as it is, so that its files are found there.
      o.folder = sameText(lastComponent(folder), L"Ostrel") ? folder : normaliseInstallFolder(folder);
    }
  }
  return o;
}

namespace {
bool safeInQuotes(const std::wstring& path) {
  if (path.empty()) return false;
  // A quote would end the quoting, and cmd can expand variables marked by percent or exclamation
  // signs even inside quotes.
  for (wchar_t c : path)
    if (c < 0x20 || c == L'"' || c == L'%' || c == L'!') return false;
  return true;
}
}  // namespace

std::wstring selfDeleteCommand(const std::wstring& uninstallPath, const std::wstring& folder) {
  if (!safeInQuotes(uninstallPath) || !safeInQuotes(folder)) return {};
  // Three pings take about two seconds, which gives the running uninstaller time to exit. rmdir
  // without /s removes the folder only if it is empty.
  return L"cmd.exe /c ping -n 3 127.0.0.1 >nul & del /f /q \"" + uninstallPath + L"\" & rmdir \"" + folder + L"\"";
}

}  // namespace setup
