// A second start hands its board address to the first window and ends.
#include "App.h"

namespace desktop {
namespace {

constexpr int kLooks = 20;
constexpr DWORD kLookMs = 150;
constexpr DWORD kClosingWaitMs = 6000;

HWND findFirst() {
  for (int i = 0; i < kLooks; ++i) {
    if (HWND w = FindWindowW(kWindowClass, nullptr)) return w;
    if (i + 1 < kLooks) Sleep(kLookMs);
  }
  return nullptr;
}

}  // namespace

bool handOver() {
  HWND first = findFirst();
  if (!first) return false;
  DWORD pid = 0;
  GetWindowThreadProcessId(first, &pid);
  AllowSetForegroundWindow(pid);
  const std::wstring& address = app().board;
  COPYDATASTRUCT cds{};
  cds.dwData = kHandoverId;
  cds.cbData = static_cast<DWORD>((address.size() + 1) * sizeof(wchar_t));
  cds.lpData = const_cast<wchar_t*>(address.c_str());
  if (SendMessageW(first, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds)) != 0) return false;
  // The first window is closing: wait for it to end, then take its place.
  if (HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, pid)) {
    WaitForSingleObject(process, kClosingWaitMs);
    CloseHandle(process);
  }
  return FindWindowW(kWindowClass, nullptr) == nullptr;
}

}  // namespace desktop
