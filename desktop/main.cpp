// Tavrin.exe: start-up of the desktop window that hosts the board.
#include "App.h"

#include <shellapi.h>

#include "BoardAddress.h"

#include "Migration.h"

namespace desktop {

// Created on first use and shared by the window, the view and the start-up code.
App& app() {
  static App one;
  return one;
}

namespace {

// Earlier versions' data and program files are tidied before the window starts.
void tidyEarlierVersions() { migration::runLegacyCleanUp(); }

std::wstring firstArgument() {
  int count = 0;
  LPWSTR* args = CommandLineToArgvW(GetCommandLineW(), &count);
  // args[0] is the program itself. The text is copied because LocalFree releases the whole
  // argument block.
  std::wstring first = args && count > 1 ? args[1] : L"";
  LocalFree(args);
  return first;
}

int run(HINSTANCE instance, int show) {
  // Must precede the first window, message boxes included.
  SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
  std::wstring arg = firstArgument();
  App& a = app();
  a.instance = instance;
  a.showCommand = show;
  a.programFolder = programFolder();
  a.localBoard = localBoardAddress(a.programFolder);
  // With a link argument the link is not probed at all, as the argument decides.
  bool link = !isLinkArgument(arg) && linkAnswers();
  a.board = chooseBoardAddress(arg, link, a.localBoard);

  HANDLE mutex = CreateMutexW(nullptr, TRUE, kMutexName);
  // GetLastError has to be read directly after CreateMutexW. When the mutex already exists, a
  // false handOver() ends this process before any clean-up; true lets it start.
  if (mutex && GetLastError() == ERROR_ALREADY_EXISTS && !handOver()) {
    CloseHandle(mutex);
    return 0;
  }
  tidyEarlierVersions();
  if (a.board.empty()) {
    MessageBoxW(nullptr, L"\"Tavrin.html\" was not found next to this program. Keep them in the same folder.", kCaption,
                MB_OK | MB_ICONERROR);
    return 1;
  }
  // WebView2 needs a single-threaded apartment and the message loop below.
  if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return 1;
  if (!createMainWindow()) return 1;
  restorePlacement();
  createWebView();
  startLinkWatcher();
  MSG msg;
  // Ends on WM_QUIT (0) and also on an error (-1).
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  CoUninitialize();
  if (mutex) CloseHandle(mutex);
  return 0;
}

}  // namespace
}  // namespace desktop

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show) { return desktop::run(instance, show); }
