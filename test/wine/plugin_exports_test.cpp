// Tavrin.dll loads in a 32-bit Windows process (beside a EuroScopePlugInDll.dll) and
// exports the host's entry points under their Microsoft-decorated names.
#include <windows.h>

#include "check.h"

int wmain(int argc, wchar_t** argv) {
  CHECK(argc == 2, "usage: plugin_exports_test Tavrin.dll");
  if (argc != 2) return 2;
  HMODULE dll = LoadLibraryW(argv[1]);
  CHECK(dll != nullptr, "LoadLibrary failed with error %lu", GetLastError());
  if (!dll) return CHECK_DONE();
  const char* names[] = {
      "?EuroScopePlugInInit@@YAXPAPAVCPlugIn@EuroScopePlugIn@@@Z",
      "?EuroScopePlugInExit@@YAXXZ",
  };
  for (const char* name : names) CHECK(GetProcAddress(dll, name) != nullptr, "no export %s", name);
  CHECK(FreeLibrary(dll), "FreeLibrary failed");
  return CHECK_DONE();
}
