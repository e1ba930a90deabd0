/*
 * Wraps the shell, process, window and clipboard calls of the setup. The helpers report little:
 * most failures end in an empty string, false or a silent return, so a missing shortcut or icon
 * refresh does not stop an install or removal. System tools are started through startHidden, whose
 * process handle belongs to the caller, who either waits on it briefly or closes it at once.
 */
#include "Win.h"
#include <shellapi.h>
#include <shobjidl.h>

#include "Paths.h"

namespace setup {

std::wstring knownFolder(REFKNOWNFOLDERID id) {
  PWSTR path = nullptr;
  std::wstring out;
  if (SUCCEEDED(SHGetKnownFolderPath(id, 0, nullptr, &path)) && path) out = path;
  // The buffer has to be freed whether or not the call succeeded; null is accepted.
  CoTaskMemFree(path);
  return out;
}

// COM must be initialised on the calling thread, which wWinMain does before anything else needs
// it.
bool makeShortcut(const std::wstring& link, const std::wstring& folder) {
  IShellLinkW* shellLink = nullptr;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                              reinterpret_cast<void**>(&shellLink))))
    return false;
  const std::wstring target = joinPath(folder, L"Tavrin.exe");
  shellLink->SetPath(target.c_str());
  shellLink->SetWorkingDirectory(folder.c_str());
  shellLink->SetDescription(L"Tavrin: Zentor-SIM, the TMU and the Zentor-SIM Training Environment");
  shellLink->SetIconLocation(target.c_str(), 0);
  IPersistFile* file = nullptr;
  bool saved = false;
  // The link object is saved through its file interface; the settings made above exist only in
  // memory until then.
  if (SUCCEEDED(shellLink->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
    saved = SUCCEEDED(file->Save(link.c_str(), TRUE));
    file->Release();
  }
  shellLink->Release();
  return saved;
}

void notifyShell(const std::vector<std::wstring>& paths) {
  for (const std::wstring& p : paths) SHChangeNotify(SHCNE_UPDATEITEM, SHCNF_PATHW, p.c_str(), nullptr);
  SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_IDLIST, nullptr, nullptr);
}

namespace {
std::wstring systemFolder() {
  wchar_t buffer[MAX_PATH] = {};
  UINT n = GetSystemDirectoryW(buffer, MAX_PATH);
  // When the buffer is too small the call returns the size needed, which is not below MAX_PATH, so
  // that case also ends up empty.
  return n > 0 && n < MAX_PATH ? std::wstring(buffer, n) : std::wstring();
}

// Starts a program of the system folder by its full path, without a window.
HANDLE startHidden(const std::wstring& program, const std::wstring& arguments, const wchar_t* workFolder) {
  const std::wstring folder = systemFolder();
  if (folder.empty()) return nullptr;
  const std::wstring path = folder + L"\\" + program;
  // CreateProcessW may write into the command line, so it gets a copy of its own.
  std::wstring commandLine = arguments;
  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESHOWWINDOW;
  si.wShowWindow = SW_HIDE;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(path.c_str(), commandLine.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, workFolder,
                      &si, &pi))
    return nullptr;
  CloseHandle(pi.hThread);
  return pi.hProcess;
}

bool elevated() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
  TOKEN_ELEVATION elevation{};
  DWORD size = 0;
  bool result = GetTokenInformation(token, TokenElevation, &elevation, sizeof elevation, &size) && elevation.TokenIsElevated;
  CloseHandle(token);
  return result;
}
}  // namespace

void refreshShellIcons() {
  const std::wstring folder = systemFolder();
  if (folder.empty()) return;
  HANDLE process = startHidden(L"ie4uinit.exe", L"\"" + folder + L"\\ie4uinit.exe\" -show", nullptr);
  if (!process) return;
  // The wait is limited to five seconds so that a hanging tool cannot hold up the setup.
  WaitForSingleObject(process, 5000);
  CloseHandle(process);
}

void closeDesktopWindows(const std::wstring& folder) {
  if (folder.empty()) return;
  for (const wchar_t* windowClass : {L"TavrinDesktop", L"OstrelDesktop"}) {
    HWND window = FindWindowW(windowClass, nullptr);
    if (!window) continue;
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    // These are just the rights needed to wait for the process and to read its program path.
    HANDLE process = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    if (!process) continue;
    wchar_t image[1024] = {};
    DWORD size = 1024;
    // Only a program lying directly in this folder is asked to close; a copy running from
    // elsewhere is left alone.
    if (QueryFullProcessImageNameW(process, 0, image, &size) && sameText(folderOf(std::wstring(image, size)), folder)) {
      PostMessageW(window, WM_CLOSE, 0, 0);
      // WM_CLOSE is a request the program may refuse. After eight seconds the code goes on
      // regardless, and uninstall finds a file still in use in its delete loop.
      WaitForSingleObject(process, 8000);
    }
    CloseHandle(process);
  }
}

void startDesktopWindow(const std::wstring& folder) {
  std::wstring program = joinPath(folder, L"Tavrin.exe");
  if (!fileExists(program)) {
    // A folder without Tavrin.exe may still hold this program; with neither present nothing is
    // started.
    program = joinPath(folder, L"Zentor-SIM.exe");
    if (!fileExists(program)) return;
  }
  if (elevated()) {
    // The shell's own process starts it with the user's normal rights.
    wchar_t windows[MAX_PATH] = {};
    UINT n = GetWindowsDirectoryW(windows, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return;
    const std::wstring explorer = std::wstring(windows, n) + L"\\explorer.exe";
    ShellExecuteW(nullptr, L"open", explorer.c_str(), (L"\"" + program + L"\"").c_str(), nullptr, SW_SHOWNORMAL);
    return;
  }
  ShellExecuteW(nullptr, L"open", program.c_str(), nullptr, folder.c_str(), SW_SHOWNORMAL);
}

// Does not wait, because the command can delete the uninstaller only once this process has ended.
// An empty command, which selfDeleteCommand returns for paths it refuses, starts nothing.
void startSelfDelete(const std::wstring& command, const std::wstring& workFolder) {
  if (command.empty()) return;
  HANDLE process = startHidden(L"cmd.exe", command, workFolder.empty() ? nullptr : workFolder.c_str());
  if (process) CloseHandle(process);
}

void copyToClipboard(const std::wstring& text) {
  if (!OpenClipboard(nullptr)) return;
  EmptyClipboard();
  const size_t bytes = (text.size() + 1) * sizeof(wchar_t);
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes);
  if (block) {
    void* p = GlobalLock(block);
    if (p) {
      memcpy(p, text.c_str(), bytes);
      GlobalUnlock(block);
    }
    // Once SetClipboardData succeeds the system owns the block and it must not be freed here;
    // after a failure it is still ours.
    if (!p || !SetClipboardData(CF_UNICODETEXT, block)) GlobalFree(block);
  }
  CloseClipboard();
}

void openFolder(const std::wstring& folder) {
  ShellExecuteW(nullptr, L"open", folder.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

}  // namespace setup
