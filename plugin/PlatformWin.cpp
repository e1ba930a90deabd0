// The Windows side of the seam: the module path, the shell, files and rand_s.
#define _CRT_RAND_S
#include <stdlib.h>

#include <windows.h>
#include <shellapi.h>

#include <cstdio>

#include "LockCheck.h"
#include "Platform.h"

namespace tavrin::platform {

std::string moduleFilePath() {
  checkUnlocked("module");
  HMODULE module = nullptr;
  if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                          reinterpret_cast<LPCSTR>(&moduleFilePath), &module))
    return {};
  char path[MAX_PATH] = {};
  DWORD n = GetModuleFileNameA(module, path, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return {};
  return std::string(path, n);
}

bool pathExists(const std::string& path) {
  checkUnlocked("attributes");
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool readWholeFile(const std::string& path, std::string& out) {
  checkUnlocked("file");
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  out.clear();
  char chunk[65536];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) out.append(chunk, n);
  std::fclose(f);
  return true;
}

intptr_t systemShellOpen(const std::string& file, const std::string& params, const std::string& dir) {
  HINSTANCE r = ShellExecuteA(nullptr, "open", file.c_str(), params.empty() ? nullptr : params.c_str(),
                              dir.empty() ? nullptr : dir.c_str(), SW_SHOWNORMAL);
  return reinterpret_cast<intptr_t>(r);
}

bool secureRandom(uint32_t* out, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    unsigned int value = 0;
    if (rand_s(&value) != 0) return false;
    out[i] = value;
  }
  return true;
}

}  // namespace tavrin::platform
