// Our WebView2 loader: finds the installed Evergreen runtime the way Microsoft's loader
// does (a fixed folder, the WEBVIEW2_BROWSER_EXECUTABLE_FOLDER variable, then the runtime's
// EdgeUpdate client keys, machine first, then user) and starts it through the runtime
// client's entry point.
#include "WebView2.h"

#include <string>

namespace {

// Has no hive and no leading SOFTWARE part, because installedFolder puts a different prefix before
// it for each place it searches.
constexpr wchar_t kClientKey[] = L"Microsoft\\EdgeUpdate\\Clients\\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";
#if defined(_WIN64)
// The DLL is loaded into this process, so its architecture must match the build. The leading
// backslash lets it be appended straight to a folder.
constexpr wchar_t kClientDll[] = L"\\EBWebView\\x64\\EmbeddedBrowserWebView.dll";
#else
constexpr wchar_t kClientDll[] = L"\\EBWebView\\x86\\EmbeddedBrowserWebView.dll";
#endif

using Entry = HRESULT(STDMETHODCALLTYPE*)(bool checkRunningInstance, int runtimeType, PCWSTR userDataFolder,
                                          IUnknown* environmentOptions,
                                          ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler);

// Returns an empty string for a missing key, a value of another type or one too long for the
// buffer. The size offered is 2046 of the 2048 bytes, so the last character stays zero.
std::wstring readValue(HKEY root, const std::wstring& key, const wchar_t* name) {
  wchar_t buffer[1024] = {};
  DWORD size = sizeof buffer - sizeof(wchar_t);
  if (RegGetValueW(root, key.c_str(), name, RRF_RT_REG_SZ, nullptr, buffer, &size) != ERROR_SUCCESS) return {};
  return buffer;
}

// On success n is the length without the terminator. When the buffer is too small it is the size
// needed, so 1024 or more is treated like an unset variable.
std::wstring environment(const wchar_t* name) {
  wchar_t buffer[1024] = {};
  DWORD n = GetEnvironmentVariableW(name, buffer, 1024);
  return n > 0 && n < 1024 ? std::wstring(buffer, n) : std::wstring();
}

bool exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// The installed runtime's version folder, or empty.
std::wstring installedFolder() {
  struct Place {
    HKEY root;
    const wchar_t* prefix;
    const wchar_t* programs;  // where the runtime installs when the key gives no location
  } places[] = {
      {HKEY_LOCAL_MACHINE, L"SOFTWARE\\WOW6432Node\\", L"ProgramFiles(x86)"},
      {HKEY_LOCAL_MACHINE, L"SOFTWARE\\", L"ProgramFiles"},
      {HKEY_CURRENT_USER, L"Software\\", L"LOCALAPPDATA"},
  };
  for (const Place& p : places) {
    std::wstring key = std::wstring(p.prefix) + kClientKey;
    std::wstring version = readValue(p.root, key, L"pv");
    if (version.empty() || version == L"0.0.0.0") continue;
    std::wstring location = readValue(p.root, key, L"location");
    if (location.empty()) location = environment(p.programs) + L"\\Microsoft\\EdgeWebView\\Application";
    std::wstring folder = location + L"\\" + version;
    // Checks for the DLL itself, so a registry entry left over from a removed runtime falls
    // through to the next place.
    if (exists(folder + kClientDll)) return folder;
  }
  return {};
}

}  // namespace

extern "C" HRESULT STDAPICALLTYPE CreateCoreWebView2EnvironmentWithOptions(
    PCWSTR browserExecutableFolder, PCWSTR userDataFolder, ICoreWebView2EnvironmentOptions* environmentOptions,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* environmentCreatedHandler) {
  if (!environmentCreatedHandler) return E_POINTER;
  std::wstring folder = browserExecutableFolder ? browserExecutableFolder : L"";
  if (folder.empty()) folder = environment(L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER");
  // Has to be worked out before installedFolder fills the folder, or a found runtime would be
  // reported as a fixed version.
  int runtimeType = folder.empty() ? 0 : 1;  // 0 the installed runtime, 1 a fixed version
  if (folder.empty()) folder = installedFolder();
  if (folder.empty()) return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
  // The altered search path makes Windows look for the DLL's own dependencies beside it and not
  // beside our program.
  HMODULE client = LoadLibraryExW((folder + kClientDll).c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (!client) return HRESULT_FROM_WIN32(GetLastError());
  auto entry = reinterpret_cast<Entry>(
      reinterpret_cast<void*>(GetProcAddress(client, "CreateWebViewEnvironmentWithOptionsInternal")));
  if (!entry) return HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND);
  // The module stays loaded on purpose: the environment's code lives in it and calls the handler
  // after this function has returned.
  return entry(true, runtimeType, userDataFolder, reinterpret_cast<IUnknown*>(environmentOptions),
               environmentCreatedHandler);
}
