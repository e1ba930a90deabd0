// Reads and drives the desktop window for tests, and stands in for the system browser.
//   window-probe info            one line: title|left,top,right,bottom|visible iconic zoomed|style
//   window-probe close | minimize | maximize | restore
//   window-probe key VK KIND     a key for the view's window (KIND down, up, sysdown)
//   window-probe copydata ID TEXT   a WM_COPYDATA to the window; prints the answer
//   window-probe open URL        appends URL to the file named by TAVRIN_OPENED
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

void out(const std::wstring& s) {
  int n = WideCharToMultiByte(CP_UTF8, 0, s.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string u(static_cast<size_t>(n > 0 ? n - 1 : 0), '\0');
  WideCharToMultiByte(CP_UTF8, 0, s.c_str(), -1, u.data(), n, nullptr, nullptr);
  DWORD written = 0;
  u += "\n";
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), u.data(), static_cast<DWORD>(u.size()), &written, nullptr);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  if (__argc < 2) return 2;
  std::wstring verb = __wargv[1];
  if (verb == L"open") {
    wchar_t file[1024] = {};
    if (!GetEnvironmentVariableW(L"TAVRIN_OPENED", file, 1024) || __argc < 3) return 2;
    HANDLE f = CreateFileW(file, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS, 0, nullptr);
    std::wstring line = std::wstring(__wargv[2]) + L"\n";
    int n = WideCharToMultiByte(CP_UTF8, 0, line.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string u(static_cast<size_t>(n - 1), '\0');
    WideCharToMultiByte(CP_UTF8, 0, line.c_str(), -1, u.data(), n, nullptr, nullptr);
    DWORD written = 0;
    WriteFile(f, u.data(), static_cast<DWORD>(u.size()), &written, nullptr);
    CloseHandle(f);
    return 0;
  }
  HWND w = FindWindowW(L"TavrinDesktop", nullptr);
  if (!w) {
    out(L"none");
    return 1;
  }
  if (verb == L"info") {
    wchar_t title[256] = {};
    GetWindowTextW(w, title, 256);
    RECT r{};
    GetWindowRect(w, &r);
    LONG_PTR style = GetWindowLongPtrW(w, GWL_STYLE);
    out(std::wstring(title) + L"|" + std::to_wstring(r.left) + L"," + std::to_wstring(r.top) + L"," +
        std::to_wstring(r.right) + L"," + std::to_wstring(r.bottom) + L"|" + std::to_wstring(IsWindowVisible(w)) + L" " +
        std::to_wstring(IsIconic(w)) + L" " + std::to_wstring(IsZoomed(w)) + L"|" +
        std::to_wstring(static_cast<unsigned long long>(style)));
    return 0;
  }
  if (verb == L"close") return PostMessageW(w, WM_CLOSE, 0, 0) ? 0 : 1;
  if (verb == L"minimize") return ShowWindow(w, SW_MINIMIZE), 0;
  if (verb == L"maximize") return ShowWindow(w, SW_MAXIMIZE), 0;
  if (verb == L"restore") return ShowWindow(w, SW_RESTORE), 0;
  if (verb == L"key" && __argc >= 4) {
    HWND view = FindWindowExW(w, nullptr, L"TavrinStandInView", nullptr);
    if (!view) return 1;
    std::wstring kind = __wargv[3];
    UINT message = kind == L"down" ? WM_KEYDOWN : kind == L"up" ? WM_KEYUP : WM_SYSKEYDOWN;
    SendMessageW(view, message, static_cast<WPARAM>(_wtoi(__wargv[2])), kind == L"up" ? 0xC0000001 : 1);
    return 0;
  }
  if (verb == L"copydata" && __argc >= 4) {
    std::wstring text = __wargv[3];
    COPYDATASTRUCT cds{};
    cds.dwData = static_cast<ULONG_PTR>(wcstoul(__wargv[2], nullptr, 0));
    cds.cbData = static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t));
    cds.lpData = text.data();
    out(std::to_wstring(SendMessageW(w, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds))));
    return 0;
  }
  return 2;
}
