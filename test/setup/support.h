// Small Windows helpers for the setup checks under Wine: files, registry, shortcuts,
// processes, and pressing the buttons of the setup's task dialogs.
#pragma once
#include <windows.h>
#include <shlobj.h>
#include <shobjidl.h>
#include <tlhelp32.h>

#include <string>
#include <vector>

namespace t {

// Gives an empty string when the folder is unknown. The buffer is freed in either case;
// CoTaskMemFree accepts null.
inline std::wstring known(REFKNOWNFOLDERID id) {
  PWSTR p = nullptr;
  std::wstring out;
  if (SUCCEEDED(SHGetKnownFolderPath(id, 0, nullptr, &p)) && p) out = p;
  CoTaskMemFree(p);
  return out;
}

// True for files and folders alike.
inline bool exists(const std::wstring& p) { return GetFileAttributesW(p.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Shares reading, writing and deleting, so a file that another process has open can usually still
// be compared.
inline std::string read(const std::wstring& p) {
  HANDLE f = CreateFileW(p.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, 0, nullptr);
  // A marker instead of an empty string, so that a missing file does not compare equal to an empty
  // one.
  if (f == INVALID_HANDLE_VALUE) return "<missing>";
  std::string out;
  char buf[65536];
  DWORD n = 0;
  while (ReadFile(f, buf, sizeof buf, &n, nullptr) && n) out.append(buf, n);
  CloseHandle(f);
  return out;
}

// Creates the parent folders too and replaces an existing file. Errors are not reported; they show
// up in the later checks. The path must be absolute and contain a backslash, since the part before
// the last one is taken as the folder.
inline void write(const std::wstring& p, const std::string& data) {
  SHCreateDirectoryExW(nullptr, p.substr(0, p.rfind(L'\\')).c_str(), nullptr);
  HANDLE f = CreateFileW(p.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD n = 0;
  if (f != INVALID_HANDLE_VALUE) {
    WriteFile(f, data.data(), static_cast<DWORD>(data.size()), &n, nullptr);
    CloseHandle(f);
  }
}

inline void removeTree(const std::wstring& p) {
  std::wstring list = p;
  // pFrom is a list that ends with two zeros: this one and the one c_str adds. Without it the call
  // would read on past the path.
  list.push_back(L'\0');
  SHFILEOPSTRUCTW op{};
  op.wFunc = FO_DELETE;
  op.pFrom = list.c_str();
  // Without FOF_ALLOWUNDO the files are deleted for good and do not go to the Recycle Bin.
  op.fFlags = FOF_SILENT | FOF_NOCONFIRMATION | FOF_NOERRORUI;
  SHFileOperationW(&op);
}

// Names in a folder matching a pattern.
inline std::vector<std::wstring> names(const std::wstring& folder, const std::wstring& pattern = L"*") {
  std::vector<std::wstring> out;
  WIN32_FIND_DATAW fd;
  HANDLE h = FindFirstFileW((folder + L"\\" + pattern).c_str(), &fd);
  // A missing folder gives the same empty list as a folder without matches.
  if (h == INVALID_HANDLE_VALUE) return out;
  do {
    std::wstring n = fd.cFileName;
    if (n != L"." && n != L"..") out.push_back(n);
  } while (FindNextFileW(h, &fd));
  FindClose(h);
  return out;
}

// Holds the process handle until finish or kill closes it and sets it to null. After a finish that
// timed out the handle is still open, so kill can follow. Do not use a copy once the other one has
// been closed.
struct Started {
  HANDLE process = nullptr;
  DWORD pid = 0;
};

inline Started start(const std::wstring& program, const std::wstring& args, const wchar_t* dir = nullptr) {
  // Kept in a string of its own because CreateProcessW may write into the command line it is
  // given.
  std::wstring line = L"\"" + program + L"\" " + args;
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  // The empty result has a null process, which finish reports as -2 and kill ignores.
  if (!CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, dir, &si, &pi)) return {};
  CloseHandle(pi.hThread);
  return {pi.hProcess, pi.dwProcessId};
}

// Exit code, or -1 when it did not end in time.
inline long finish(Started& s, DWORD ms = 60000) {
  if (!s.process) return -2;
  if (WaitForSingleObject(s.process, ms) != WAIT_OBJECT_0) return -1;
  DWORD code = 0;
  GetExitCodeProcess(s.process, &code);
  CloseHandle(s.process);
  s.process = nullptr;
  return static_cast<long>(code);
}

inline void kill(Started& s) {
  if (!s.process) return;
  TerminateProcess(s.process, 9);
  // TerminateProcess returns before the process is gone; the files it holds are free only after
  // this wait.
  WaitForSingleObject(s.process, 10000);
  CloseHandle(s.process);
  s.process = nullptr;
}

// Waits with the default limit of 60 seconds, so -1 means it ran longer and -2 that it did not
// start.
inline long run(const std::wstring& program, const std::wstring& args) {
  Started s = start(program, args);
  return finish(s);
}

// Every value of a key as "name=type:value" lines, sorted by the registry.
inline std::vector<std::wstring> values(const wchar_t* key) {
  std::vector<std::wstring> out;
  HKEY k;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, key, 0, KEY_READ, &k) != ERROR_SUCCESS) return out;
  for (DWORD i = 0;; ++i) {
    wchar_t name[256];
    // Lengths and size are set anew on each pass, because RegEnumValueW overwrites them with what
    // it found.
    DWORD nameLen = 256, type = 0;
    BYTE data[4096];
    DWORD size = sizeof data;
    if (RegEnumValueW(k, i, name, &nameLen, nullptr, &type, data, &size) != ERROR_SUCCESS) break;
    std::wstring v;
    // The size is in bytes and includes the closing zero: abc takes 8 bytes, and 8 / 2 - 1 leaves
    // 3 characters. Data of zero bytes gives an empty string.
    if (type == REG_SZ) v = L"sz:" + std::wstring(reinterpret_cast<wchar_t*>(data), size / 2 - (size >= 2 ? 1 : 0));
    else if (type == REG_DWORD) v = L"dword:" + std::to_wstring(*reinterpret_cast<DWORD*>(data));
    else v = L"type" + std::to_wstring(type);
    out.push_back(std::wstring(name, nameLen) + L"=" + v);
  }
  RegCloseKey(k);
  return out;
}

inline bool keyExists(const wchar_t* key) {
  HKEY k;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, key, 0, KEY_READ, &k) != ERROR_SUCCESS) return false;
  RegCloseKey(k);
  return true;
}

inline void setString(const wchar_t* key, const wchar_t* name, const std::wstring& v) {
  // The size in bytes has to include the closing zero: 2.4.0 has 5 characters and is stored as 12
  // bytes.
  RegSetKeyValueW(HKEY_CURRENT_USER, key, name, REG_SZ, v.c_str(), static_cast<DWORD>((v.size() + 1) * 2));
}

inline void setDword(const wchar_t* key, const wchar_t* name, DWORD v) {
  RegSetKeyValueW(HKEY_CURRENT_USER, key, name, REG_DWORD, &v, sizeof v);
}

// Target and working folder of a shortcut, "" when it cannot be read.
inline std::wstring linkTarget(const std::wstring& lnk, std::wstring* workDir = nullptr) {
  IShellLinkW* link = nullptr;
  std::wstring out;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                              reinterpret_cast<void**>(&link))))
    return out;
  IPersistFile* file = nullptr;
  if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
    if (SUCCEEDED(file->Load(lnk.c_str(), STGM_READ))) {
      wchar_t buf[MAX_PATH] = {};
      if (SUCCEEDED(link->GetPath(buf, MAX_PATH, nullptr, 0))) out = buf;
      // workDir keeps its earlier value when the shortcut cannot be read, so pass in an empty
      // string.
      if (workDir && SUCCEEDED(link->GetWorkingDirectory(buf, MAX_PATH))) *workDir = buf;
    }
    file->Release();
  }
  link->Release();
  return out;
}

// Processes whose image is this file (ignoring case).
inline std::vector<DWORD> processesOf(const std::wstring& image) {
  std::vector<DWORD> out;
  HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  PROCESSENTRY32W pe{};
  pe.dwSize = sizeof pe;
  for (BOOL ok = Process32FirstW(snap, &pe); ok; ok = Process32NextW(snap, &pe)) {
    HANDLE p = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pe.th32ProcessID);
    // Processes this user may not open are passed over.
    if (!p) continue;
    wchar_t buf[1024];
    DWORD n = 1024;
    // n goes in as the room in buf and comes back as the length of the path, which the comparison
    // uses.
    if (QueryFullProcessImageNameW(p, 0, buf, &n) &&
        CompareStringOrdinal(buf, static_cast<int>(n), image.c_str(), static_cast<int>(image.size()), TRUE) == CSTR_EQUAL)
      out.push_back(pe.th32ProcessID);
    CloseHandle(p);
  }
  CloseHandle(snap);
  return out;
}

inline BOOL CALLBACK collectText(HWND c, LPARAM l) {
  wchar_t buf[2048];
  int n = GetWindowTextW(c, buf, 2048);
  *reinterpret_cast<std::wstring*>(l) += std::wstring(buf, n) + L"|";
  return TRUE;
}

// The text of every control of a window, joined by "|".
inline std::wstring texts(HWND w) {
  std::wstring all;
  EnumChildWindows(w, collectText, reinterpret_cast<LPARAM>(&all));
  return all;
}

// Carries the request into the EnumWindows callback and the result back. text points at the
// caller's string, which must outlive the search.
struct DialogSearch {
  DWORD pid;
  const std::wstring* text;
  HWND found;
};

inline BOOL CALLBACK matchDialog(HWND w, LPARAM l) {
  DialogSearch* f = reinterpret_cast<DialogSearch*>(l);
  DWORD p = 0;
  GetWindowThreadProcessId(w, &p);
  wchar_t title[64] = {};
  GetWindowTextW(w, title, 64);
  // The text of the controls is gathered last, so it is read only for a visible window of the
  // right title and process. Returning FALSE below ends the enumeration at the first match.
  if ((f->pid == 0 || p == f->pid) && std::wstring(title) == L"Tavrin Setup" && IsWindowVisible(w) &&
      texts(w).find(*f->text) != std::wstring::npos) {
    f->found = w;
    return FALSE;
  }
  return TRUE;
}

// The setup's task dialog of process pid (0: any) whose controls mention text, waiting up to ms.
inline HWND waitDialog(DWORD pid, const std::wstring& text, DWORD ms = 20000) {
  // Counts the sleeps alone, so the real wait is somewhat longer than ms. The search starts afresh
  // each time, as a dialog may still be filling its controls.
  for (DWORD waited = 0; waited < ms; waited += 100) {
    DialogSearch search{pid, &text, nullptr};
    EnumWindows(matchDialog, reinterpret_cast<LPARAM>(&search));
    if (search.found) return search.found;
    Sleep(100);
  }
  return nullptr;
}

struct ButtonSearch {
  const std::wstring* label;
  HWND found;
};

inline BOOL CALLBACK matchButton(HWND c, LPARAM l) {
  ButtonSearch* f = reinterpret_cast<ButtonSearch*>(l);
  wchar_t buf[256] = {};
  GetWindowTextW(c, buf, 256);
  std::wstring s = buf;
  // Removes the marks for access keys, so a button with the text &Install matches the label
  // Install.
  for (size_t at; (at = s.find(L'&')) != std::wstring::npos;) s.erase(at, 1);
  if (s == *f->label) {
    f->found = c;
    return FALSE;
  }
  return TRUE;
}

// Presses the button of a dialog that carries this text.
inline bool press(HWND dialog, const std::wstring& label) {
  ButtonSearch search{&label, nullptr};
  EnumChildWindows(dialog, matchButton, reinterpret_cast<LPARAM>(&search));
  if (!search.found) return false;
  // Posted, not sent, so the caller does not wait while the click opens the next dialog. The
  // result true means that the button was found, not that the click has been handled.
  PostMessageW(search.found, BM_CLICK, 0, 0);
  return true;
}

}  // namespace t
