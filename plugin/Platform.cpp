// The parts of the seam that are the same on every platform.
#include "Platform.h"

#include <mutex>

#include "LockCheck.h"

namespace tavrin::platform {

intptr_t systemShellOpen(const std::string& file, const std::string& params, const std::string& dir);

namespace {
std::mutex shellMutex;
ShellHandler shellHandler;
}  // namespace

void setShellHandler(ShellHandler handler) {
  std::lock_guard<std::mutex> hold(shellMutex);
  shellHandler = std::move(handler);
}

intptr_t shellOpen(const std::string& file, const std::string& params, const std::string& dir) {
  checkUnlocked("shell");
  ShellHandler handler;
  {
    std::lock_guard<std::mutex> hold(shellMutex);
    handler = shellHandler;
  }
  if (handler) return handler(file, params, dir);
  return systemShellOpen(file, params, dir);
}

}  // namespace tavrin::platform
