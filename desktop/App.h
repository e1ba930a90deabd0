// The desktop window's process-wide state: one owner, touched on the UI thread unless said.
#pragma once
#include <winsock2.h>
#include <windows.h>

#include <atomic>
#include <string>

#include "WebView2.h"

namespace desktop {

inline constexpr wchar_t kWindowClass[] = L"TavrinDesktop";
inline constexpr wchar_t kMutexName[] = L"Local\\TavrinDesktop";
inline constexpr wchar_t kCaption[] = L"Tavrin";
inline constexpr ULONG_PTR kHandoverId = 0xC2F6;
inline constexpr UINT_PTR kCloseTimer = 7;
inline constexpr UINT kCloseTimerMs = 3000;
inline constexpr UINT kShowLink = WM_APP + 1;
inline constexpr UINT kCloseNow = WM_APP + 2;
inline constexpr UINT kUpdateResult = WM_APP + 3;  // lParam: a text made with new wchar_t[]
inline constexpr int kNewWidth = 1600, kNewHeight = 950;
inline constexpr int kMinWidth = 640, kMinHeight = 420;
inline constexpr BYTE kBackRed = 16, kBackGreen = 20, kBackBlue = 26;
inline constexpr wchar_t kRuntimePage[] = L"https://developer.microsoft.com/microsoft-edge/webview2/";

struct App {
  HINSTANCE instance = nullptr;
  HWND window = nullptr;  // set once, before any other thread starts
  std::wstring programFolder, localBoard, board;
  int showCommand = SW_SHOWNORMAL;
  ICoreWebView2Controller* controller = nullptr;
  ICoreWebView2* view = nullptr;
  bool closing = false;
  bool fullScreen = false;
  WINDOWPLACEMENT beforeFullScreen{};
  std::atomic<bool> updateBusy{false};  // owned by the updater; cleared when its result arrives
};

App& app();

// Folders and files.
std::wstring programFolder();
std::wstring dataFolder();
std::wstring localBoardAddress(const std::wstring& programFolder);

// The window.
bool createMainWindow();
void restorePlacement();
void navigate(const std::wstring& address);
void setTitle();
void setFullScreen(bool on);

// The view.
void createWebView();
void postToBoard(const std::wstring& text);

// Messages from the board (the one dispatcher of what the board asks for).
void onBoardMessage(const std::wstring& source, const std::wstring& text);

// The link.
bool linkAnswers();
void startLinkWatcher();

// A second start: true when start-up goes on as the only window.
bool handOver();

// PDC keystrokes into EuroScope: empty on success, else the reason.
std::wstring typePdc();

}  // namespace desktop
