// POSIX stand-ins for the native build and its tests.
#include <dlfcn.h>
#include <spawn.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "LockCheck.h"
#include "Platform.h"

extern char** environ;

namespace tavrin::platform {

std::string moduleFilePath() {
  checkUnlocked("module");
  Dl_info info{};
  if (::dladdr(reinterpret_cast<void*>(&moduleFilePath), &info) == 0 || !info.dli_fname) return {};
  std::string path = info.dli_fname;
  char resolved[4096];
  if (::realpath(path.c_str(), resolved)) path = resolved;
  return path;
}

bool pathExists(const std::string& path) {
  checkUnlocked("stat");
  struct stat st{};
  return ::stat(path.c_str(), &st) == 0;
}

bool readWholeFile(const std::string& path, std::string& out) {
  checkUnlocked("file");
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

// The native shell: TAVRIN_SHELL_LOG names a file that records each call as one line
// "file<TAB>params<TAB>dir"; otherwise xdg-open shows the address or file.
intptr_t systemShellOpen(const std::string& file, const std::string& params, const std::string& dir) {
  if (const char* log = std::getenv("TAVRIN_SHELL_LOG"); log && *log) {
    std::ofstream out(log, std::ios::app | std::ios::binary);
    out << file << '\t' << params << '\t' << dir << '\n';
    return out ? 42 : 2;
  }
  const char* argv[] = {"xdg-open", file.c_str(), nullptr};
  pid_t pid = 0;
  if (::posix_spawnp(&pid, "xdg-open", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) return 2;
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 42 : 2;
}

bool secureRandom(uint32_t* out, size_t count) {
  auto* bytes = reinterpret_cast<unsigned char*>(out);
  size_t need = count * sizeof(uint32_t), got = 0;
  while (got < need) {
    ssize_t n = ::getrandom(bytes + got, need - got, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    got += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace tavrin::platform
