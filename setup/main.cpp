// Tavrin-Setup.exe: installs the suite for the current user, or removes it ("/uninstall").
#include "Win.h"
#include <objbase.h>
#include <shellapi.h>

#include "Setup.h"
#include "tavrin/release.h"

namespace {

std::vector<std::wstring> arguments() {
  std::vector<std::wstring> args;
  int count = 0;
  LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &count);
  if (!argv) return args;
  // Counting starts at 1 because the first entry is the program itself.
  for (int i = 1; i < count; ++i) args.emplace_back(argv[i]);
  LocalFree(argv);
  return args;
}

void becomeDpiAware() {
  using SetContextFn = BOOL(WINAPI*)(DPI_AWARENESS_CONTEXT);
  // Looked up at run time: on a Windows without this function a direct import would keep the setup
  // from starting at all.
  FARPROC proc = GetProcAddress(GetModuleHandleW(L"user32.dll"), "SetProcessDpiAwarenessContext");
  if (!proc) return;
  SetContextFn fn = nullptr;
  memcpy(&fn, &proc, sizeof fn);
  fn(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  // Has to come before the first window, since the DPI mode cannot be changed reliably afterwards.
  becomeDpiAware();
  HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  const setup::Options options = setup::parseArguments(arguments());
  const std::string own = tavrin::releaseNumber();
  int code;
  if (options.uninstall) {
    code = setup::uninstall(options);
  } else {
    // Widening character by character is right only for ASCII, such as digits and dots.
    setup::InstallOutcome outcome = setup::install(options, std::wstring(own.begin(), own.end()));
    if (options.run && outcome.pastFirstDialog) setup::startDesktopWindow(outcome.folder);
    code = outcome.exitCode;
  }
  // Each successful CoInitializeEx needs its counterpart; a failed one must have none.
  if (SUCCEEDED(com)) CoUninitialize();
  return code;
}
