// The main window: its class, messages, placement file, full screen and closing sequence.
#include <string>

#include "App.h"
#include "BoardAddress.h"
#include "Callback.h"
#include "Placement.h"

namespace desktop {
namespace {

std::wstring placementFile() { return dataFolder() + L"\\window.dat"; }

// Copies field by field into the fixed-width record, so the file does not depend on the layout of
// the Windows structure. toWindows is the reverse and adds the length that Windows demands.
Placement fromWindows(const WINDOWPLACEMENT& wp) {
  Placement p;
  p.flags = static_cast<int32_t>(wp.flags);
  p.showCmd = static_cast<int32_t>(wp.showCmd);
  p.minX = wp.ptMinPosition.x, p.minY = wp.ptMinPosition.y;
  p.maxX = wp.ptMaxPosition.x, p.maxY = wp.ptMaxPosition.y;
  p.left = wp.rcNormalPosition.left, p.top = wp.rcNormalPosition.top;
  p.right = wp.rcNormalPosition.right, p.bottom = wp.rcNormalPosition.bottom;
  return p;
}

WINDOWPLACEMENT toWindows(const Placement& p) {
  WINDOWPLACEMENT wp{};
  wp.length = sizeof wp;
  wp.flags = static_cast<UINT>(p.flags);
  wp.showCmd = static_cast<UINT>(p.showCmd);
  wp.ptMinPosition = {p.minX, p.minY};
  wp.ptMaxPosition = {p.maxX, p.maxY};
  wp.rcNormalPosition = {p.left, p.top, p.right, p.bottom};
  return wp;
}

void savePlacement() {
  WINDOWPLACEMENT wp{};
  wp.length = sizeof wp;
  // In full screen the live placement would describe the frameless window that fills the monitor,
  // so the one stored on entry is written instead. If Windows gives no placement, the old file
  // stays untouched.
  if (app().fullScreen) wp = app().beforeFullScreen;
  else if (!GetWindowPlacement(app().window, &wp)) return;
  auto bytes = writePlacement(fromWindows(wp));
  HANDLE f = CreateFileW(placementFile().c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                         nullptr);
  if (f == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  WriteFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(f);
}

void resizeView() {
  if (!app().controller) return;
  RECT r;
  GetClientRect(app().window, &r);
  app().controller->put_Bounds(r);
}

// Ends the wait begun by startClosing, whether by kCloseNow or by the timer. DestroyWindow sends
// WM_DESTROY before it returns.
void destroyNow() {
  KillTimer(app().window, kCloseTimer);
  DestroyWindow(app().window);
}

// Closing has two stages: the window is hidden at once, then destroyed when the board has finished
// or the timer runs out. The flag makes a second WM_CLOSE harmless and makes takeHandover refuse
// new addresses.
void startClosing() {
  if (app().closing) return;
  app().closing = true;
  savePlacement();
  // No view means no page to say goodbye, so there is nothing to wait for.
  if (!app().view) {
    DestroyWindow(app().window);
    return;
  }
  ShowWindow(app().window, SW_HIDE);
  // Set before the script runs, so a board that never answers cannot keep the hidden process
  // alive.
  SetTimer(app().window, kCloseTimer, kCloseTimerMs, nullptr);
  HWND window = app().window;
  // "true" means the board says goodbye and answers "exit-done"; anything else closes now.
  HRESULT hr = withCallback<ICoreWebView2ExecuteScriptCompletedHandler, HRESULT, LPCWSTR>(
      [&](ICoreWebView2ExecuteScriptCompletedHandler* h) {
        return app().view->ExecuteScript(std::wstring(kExitScript).c_str(), h);
      },
      [window](HRESULT result, LPCWSTR json) {
        // The result is JSON: a boolean arrives as true, a string "true" would arrive with its
        // quotes and not match. The message is posted so that the controller is closed outside its
        // own callback.
        if (FAILED(result) || !json || std::wstring(json) != L"true") PostMessageW(window, kCloseNow, 0, 0);
        return S_OK;
      });
  // When the call itself fails, no result will come, so closing is requested here.
  if (FAILED(hr)) PostMessageW(window, kCloseNow, 0, 0);
}

// Answers the sender of WM_COPYDATA: FALSE while closing, otherwise TRUE. The data is valid only
// during the message, so it is copied into a string. At least 2 bytes are needed, one wide
// character; other data still brings the window to the front.
LRESULT takeHandover(const COPYDATASTRUCT* cds) {
  if (app().closing) return FALSE;
  if (cds && cds->dwData == kHandoverId && cds->cbData >= 2) {
    std::wstring received = handoverAddress(static_cast<const wchar_t*>(cds->lpData), cds->cbData);
    // An address that differs from the current one only after ? or # does not navigate, so the
    // board is not reloaded.
    if (handoverNavigates(received, app().board)) navigate(received);
  }
  if (IsIconic(app().window)) ShowWindow(app().window, SW_RESTORE);
  SetForegroundWindow(app().window);
  return TRUE;
}

LRESULT CALLBACK windowProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SIZE:
      resizeView();
      return 0;
    case WM_MOVE:
    case WM_MOVING:
      // WebView2 must hear about moves to place its pop-ups, such as drop-down lists, correctly.
      // The message then goes on to the default handling.
      if (app().controller) app().controller->NotifyParentWindowPositionChanged();
      break;
    case WM_GETMINMAXINFO:
      reinterpret_cast<MINMAXINFO*>(lParam)->ptMinTrackSize = {kMinWidth, kMinHeight};
      return 0;
    case WM_DPICHANGED: {
      // Windows suggests a rectangle already scaled for the new monitor. SetWindowPos wants a
      // size, so left 100 and right 900 become a width of 800.
      const RECT* r = reinterpret_cast<const RECT*>(lParam);
      SetWindowPos(w, nullptr, r->left, r->top, r->right - r->left, r->bottom - r->top, SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    }
    case WM_CLOSE:
      startClosing();
      return 0;
    case WM_COPYDATA:
      return takeHandover(reinterpret_cast<const COPYDATASTRUCT*>(lParam));
    case WM_TIMER:
      if (wParam != kCloseTimer) break;
      destroyNow();
      return 0;
    case kShowLink:
      // Before the view exists this request is ignored, and the address chosen at start is shown.
      if (app().view) navigate(std::wstring(kLinkAddress));
      return 0;
    case kCloseNow:
      destroyNow();
      return 0;
    case kUpdateResult: {
      // The updater's text; this thread owns it from here.
      wchar_t* text = reinterpret_cast<wchar_t*>(lParam);
      // Copied and freed first, so no later path can leak it. It must have been allocated with
      // new[] to match the delete[].
      std::wstring t = text ? text : L"";
      delete[] text;
      // Once a setup runs the window only closes: no second update may start meanwhile.
      if (t != L"update-started") app().updateBusy.exchange(false);
      if (!t.empty()) {
        // The board gets the text before WM_CLOSE is handled: closing is posted, so it starts only
        // after this message is done. An empty text merely clears the busy flag.
        postToBoard(t);
        if (t == L"update-started") PostMessageW(w, WM_CLOSE, 0, 0);
      }
      return 0;
    }
    case WM_DESTROY:
      // Close comes before the releases, and the pointers are cleared so that later messages find
      // no view. All this happens before the loop ends and run() calls CoUninitialize.
      if (app().controller) app().controller->Close();
      if (app().view) app().view->Release();
      if (app().controller) app().controller->Release();
      app().view = nullptr;
      app().controller = nullptr;
      PostQuitMessage(0);
      return 0;
    default:
      break;
  }
  return DefWindowProcW(w, message, wParam, lParam);
}

}  // namespace

// Creates the window hidden; restorePlacement shows it. Messages sent during creation arrive
// before app().window is assigned, so windowProc must not need it for them.
bool createMainWindow() {
  HINSTANCE instance = app().instance;
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.style = 0;
  wc.lpfnWndProc = windowProc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));
  wc.hbrBackground = CreateSolidBrush(RGB(kBackRed, kBackGreen, kBackBlue));
  wc.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(1));
  if (!wc.hIcon) wc.hIcon = LoadIconW(nullptr, MAKEINTRESOURCEW(32512));
  wc.hIconSm = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(1), IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                                             GetSystemMetrics(SM_CYSMICON), 0));
  wc.lpszClassName = kWindowClass;
  if (!RegisterClassExW(&wc)) return false;
  app().window = CreateWindowExW(0, kWindowClass, kCaption, WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT,
                                 kNewWidth, kNewHeight, nullptr, nullptr, instance, nullptr);
  return app().window != nullptr;
}

void restorePlacement() {
  HWND w = app().window;
  int show = app().showCommand;
  HANDLE f = CreateFileW(placementFile().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f != INVALID_HANDLE_VALUE) {
    char bytes[kPlacementBytes];
    DWORD read = 0;
    BOOL ok = ReadFile(f, bytes, sizeof bytes, &read, nullptr);
    CloseHandle(f);
    // A failed or short read gives no placement, and the window keeps its default position.
    auto p = ok ? readPlacement(std::string_view(bytes, read)) : std::nullopt;
    if (p) {
      RECT normal{p->left, p->top, p->right, p->bottom};
      // A rectangle that touches no monitor is ignored, for example left -1700, right -100 after
      // the left-hand screen was unplugged. Otherwise the window would open out of sight.
      if (MonitorFromRect(&normal, MONITOR_DEFAULTTONULL)) {
        int remembered = p->showCmd;
        // Zero is SW_HIDE: the position is applied without showing the window, and ShowWindow
        // below then shows it once. Of the remembered states only maximized overrides the start
        // command.
        p->showCmd = 0;
        WINDOWPLACEMENT wp = toWindows(*p);
        SetWindowPlacement(w, &wp);
        if (remembered == SW_SHOWMAXIMIZED) show = SW_SHOWMAXIMIZED;
      }
    }
  }
  ShowWindow(w, show);
  UpdateWindow(w);
}

void navigate(const std::wstring& address) {
  if (address.empty()) return;
  // Stored before Navigate because NavigationStarting cancels whatever does not match app().board.
  // With no view yet, controllerReady picks the stored address up.
  app().board = address;
  if (app().view) app().view->Navigate(address.c_str());
}

void setTitle() { SetWindowTextW(app().window, windowTitle(app().board).c_str()); }

void setFullScreen(bool on) {
  HWND w = app().window;
  if (on == app().fullScreen) return;
  if (on) {
    WINDOWPLACEMENT wp{};
    wp.length = sizeof wp;
    // Both queries come before any change, so a failure leaves window and state as they were.
    if (!GetWindowPlacement(w, &wp)) return;
    MONITORINFO mi{};
    mi.cbSize = sizeof mi;
    if (!GetMonitorInfoW(MonitorFromWindow(w, MONITOR_DEFAULTTOPRIMARY), &mi)) return;
    app().beforeFullScreen = wp;
    LONG_PTR style = GetWindowLongPtrW(w, GWL_STYLE);
    style &= ~static_cast<LONG_PTR>(WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX);
    SetWindowLongPtrW(w, GWL_STYLE, style);
    // The whole monitor, not its work area, so the taskbar is covered too. SWP_FRAMECHANGED makes
    // Windows apply the changed style.
    const RECT& m = mi.rcMonitor;
    SetWindowPos(w, HWND_TOP, m.left, m.top, m.right - m.left, m.bottom - m.top, SWP_NOOWNERZORDER | SWP_FRAMECHANGED);
    app().fullScreen = true;
  } else {
    // The frame style returns before the placement, so the old rectangle again applies to a framed
    // window. The last call moves nothing and only refreshes the frame.
    SetWindowLongPtrW(w, GWL_STYLE, GetWindowLongPtrW(w, GWL_STYLE) | WS_OVERLAPPEDWINDOW);
    SetWindowPlacement(w, &app().beforeFullScreen);
    SetWindowPos(w, nullptr, 0, 0, 0, 0,
                 SWP_NOOWNERZORDER | SWP_FRAMECHANGED | SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE);
    app().fullScreen = false;
  }
}

}  // namespace desktop
