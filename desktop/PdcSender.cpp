// Types ".pdc", Space and Enter into EuroScope's main window with synthetic key strokes.
#include "App.h"

#include <shlwapi.h>

#include <vector>

#include "PdcKeys.h"

namespace desktop {
namespace {

constexpr DWORD kPressMs = 25, kReleaseMs = 35, kFrontCheckMs = 20, kSettleMs = 150;
constexpr DWORD kAfterClearMs = 250, kBeforeEnterMs = 300, kAfterEnterMs = 200;
constexpr int kFrontChecks = 25, kBackspaces = 120;

struct Search {
  HWND best = nullptr;
  LONGLONG area = 0;
};

// Goes by the file name of the window's process, in any case, not by its title. A process that
// cannot be opened counts as no match.
bool isEuroScope(HWND w) {
  DWORD pid = 0;
  GetWindowThreadProcessId(w, &pid);
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
  if (!process) return false;
  wchar_t path[MAX_PATH] = {};
  DWORD size = MAX_PATH;
  bool match = QueryFullProcessImageNameW(process, 0, path, &size) && lstrcmpiW(PathFindFileNameW(path), L"EuroScope.exe") == 0;
  CloseHandle(process);
  return match;
}

// Returns TRUE on each path so that the enumeration reaches all top-level windows; the largest
// match wins, which favours the main window over small ones. Owned windows, such as dialogs, are
// passed over.
BOOL CALLBACK consider(HWND w, LPARAM param) {
  auto* search = reinterpret_cast<Search*>(param);
  if (!IsWindowVisible(w) || GetWindow(w, GW_OWNER) || !isEuroScope(w)) return TRUE;
  RECT r;
  if (!GetWindowRect(w, &r)) return TRUE;
  LONGLONG area = static_cast<LONGLONG>(r.right - r.left) * (r.bottom - r.top);
  if (area > search->area) search->best = w, search->area = area;  // a tie keeps the earlier one
  return TRUE;
}

INPUT stroke(WORD key, DWORD flags) {
  INPUT in{};
  in.type = INPUT_KEYBOARD;
  in.ki.wVk = key;
  in.ki.wScan = static_cast<WORD>(MapVirtualKeyW(key, MAPVK_VK_TO_VSC));
  in.ki.dwFlags = flags;
  return in;
}

// The key is held for 25 ms and followed by 35 ms of rest, so that down and up arrive as separate
// events.
void press(WORD key) {
  INPUT down = stroke(key, 0), up = stroke(key, KEYEVENTF_KEYUP);
  SendInput(1, &down, sizeof down);
  Sleep(kPressMs);
  SendInput(1, &up, sizeof up);
  Sleep(kReleaseMs);
}

}  // namespace

// Blocks the caller for the whole typing, sleeps included. An empty result means typed; otherwise
// it is the reason that pdcAnswer passes to the board.
std::wstring typePdc() {
  Search search;
  EnumWindows(consider, reinterpret_cast<LPARAM>(&search));
  HWND target = search.best;
  if (!target) return L"EuroScope window not found";
  if (IsIconic(target)) ShowWindow(target, SW_RESTORE);
  SetForegroundWindow(target);
  // Waits at most 25 * 20 = 500 ms, because the switch to the front is not immediate and Windows
  // may refuse it.
  for (int i = 0; i < kFrontChecks && GetForegroundWindow() != target; ++i) Sleep(kFrontCheckMs);
  if (GetForegroundWindow() != target) return L"Windows would not bring EuroScope to the front";
  Sleep(kSettleMs);
  // Another window may have taken the front while it settled: never type into that one.
  if (GetForegroundWindow() != target) return L"Windows would not bring EuroScope to the front";
  // Backspace deletes to the left, so the cursor first goes to the end of whatever the input line
  // holds.
  press(VK_END);
  std::vector<INPUT> clear;
  for (int i = 0; i < kBackspaces; ++i) {
    clear.push_back(stroke(VK_BACK, 0));
    clear.push_back(stroke(VK_BACK, KEYEVENTF_KEYUP));
  }
  // All 240 events go in one call, which keeps other input from falling between them; up to 120
  // characters are cleared.
  SendInput(static_cast<UINT>(clear.size()), clear.data(), sizeof(INPUT));
  Sleep(kAfterClearMs);
  PdcKeys keys = pdcKeys([](wchar_t c) { return VkKeyScanW(c); });
  for (uint8_t key : keys.keys) press(key);
  // The keys before the missing one have been typed by now, but without Enter the command is not
  // submitted.
  if (!keys.complete) return std::wstring(kNoPlainKey);
  press(VK_SPACE);
  Sleep(kBeforeEnterMs);
  press(VK_RETURN);
  Sleep(kAfterEnterMs);
  SetForegroundWindow(app().window);
  return {};
}

}  // namespace desktop
