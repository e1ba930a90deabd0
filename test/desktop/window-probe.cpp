// Reads and drives the desktop window and its message boxes for tests.
//   window-probe info            one line: title|left,top,right,bottom|visible iconic zoomed|style
//   window-probe close | minimize | maximize | restore
//   window-probe key VK KIND     a key for the view's window (KIND down, up, sysdown)
//   window-probe copydata ID TEXT   a WM_COPYDATA to the window; prints the answer
//   window-probe dismiss BUTTON  prints the text of the open "Tavrin" message box, presses ok/yes/no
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
  if (verb == L"dismiss" && __argc >= 3) {
    HWND box = FindWindowW(L"#32770", L"Tavrin");
    if (!box) {
      out(L"none");
      return 1;
    }
    wchar_t text[1024] = {};
    GetDlgItemTextW(box, 0xFFFF, text, 1024);
    std::wstring shown = text;
    for (auto& c : shown)
      if (c == L'\n') c = L'~';
    out(shown);
    std::wstring button = __wargv[2];
    WPARAM id = button == L"yes" ? IDYES : button == L"no" ? IDNO : IDOK;
    PostMessageW(box, WM_COMMAND, id, 0);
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
