// A stand-in for EuroScope's main window: it records every character it receives to a file
// and hands each line ended by Enter to the simulator's console, as EuroScope's command line
// would.  EuroScope.exe --record FILE [--console PORT] [--text PREFILL] [--elsewhere 1]
// With --elsewhere the main window hands the foreground to its tool window whenever it gets it.
#include <winsock2.h>
#include <windows.h>
#include <ws2tcpip.h>

#include <string>

namespace {

std::wstring record, line;
int consolePort = 0;
bool elsewhere = false;
HWND tool = nullptr;

std::string utf8(const std::wstring& s) {
  int n = WideCharToMultiByte(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), out.data(), n, nullptr, nullptr);
  return out;
}

void note(const std::string& text) {
  HANDLE f = CreateFileW(record.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) return;
  DWORD n = 0;
  WriteFile(f, text.data(), static_cast<DWORD>(text.size()), &n, nullptr);
  CloseHandle(f);
}

void toConsole(const std::wstring& typed) {
  if (!consolePort) return;
  std::string json = "{\"line\":\"";
  for (char c : utf8(typed)) {
    if (c == '"' || c == '\\') json += '\\';
    json += c;
  }
  json += "\"}";
  std::string request = "POST /console HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(consolePort) +
                        "\r\nContent-Type: application/json\r\nContent-Length: " +
                        std::to_string(json.size()) + "\r\nConnection: close\r\n\r\n" + json;
  SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<u_short>(consolePort));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
    send(s, request.data(), static_cast<int>(request.size()), 0);
    char reply[512];
    int n = recv(s, reply, sizeof reply - 1, 0);
    std::string answer = n > 0 ? std::string(reply, static_cast<size_t>(n)) : "";
    note("console: " + answer.substr(answer.find("\r\n\r\n") == std::string::npos ? 0 : answer.find("\r\n\r\n") + 4) +
         "\n");
  }
  closesocket(s);
}

LRESULT CALLBACK proc(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CHAR: {
      wchar_t c = static_cast<wchar_t>(wParam);
      if (c == L'\b') {
        if (!line.empty()) line.pop_back();
      } else if (c == L'\r') {
        note("line: " + utf8(line) + "\n");
        toConsole(line);
        line.clear();
      } else if (c >= 32) {
        line += c;
      }
      note("char: " + std::to_string(static_cast<unsigned>(c)) + "\n");
      return 0;
    }
    case WM_ACTIVATE:
      if (elsewhere && LOWORD(wParam) != WA_INACTIVE && tool) SetForegroundWindow(tool);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcW(w, message, wParam, lParam);
  }
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  for (int i = 1; i + 1 < __argc; i += 2) {
    std::wstring key = __wargv[i], value = __wargv[i + 1];
    if (key == L"--record") record = value;
    if (key == L"--console") consolePort = _wtoi(value.c_str());
    if (key == L"--text") line = value;
    if (key == L"--elsewhere") elsewhere = value == L"1";
  }
  WSADATA wsa;
  WSAStartup(MAKEWORD(2, 2), &wsa);
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = proc;
  wc.hInstance = instance;
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  wc.lpszClassName = L"EuroScopeStandIn";
  RegisterClassExW(&wc);
  HWND w = CreateWindowExW(0, wc.lpszClassName, L"EuroScope", WS_OVERLAPPEDWINDOW, 0, 0, 900, 600, nullptr, nullptr,
                           instance, nullptr);
  // A tool window EuroScope owns: never the target.
  tool = CreateWindowExW(WS_EX_TOOLWINDOW, wc.lpszClassName, L"EuroScope tool", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 1400,
                  1000, w, nullptr, instance, nullptr);
  ShowWindow(w, SW_SHOWNORMAL);
  note("ready\n");
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return 0;
}
