// POSIX stand-ins for the native build and its tests.
#include <arpa/inet.h>
#include <dlfcn.h>
#include <netinet/in.h>
#include <poll.h>
#include <spawn.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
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

const Socket kInvalidSocket = -1;

bool netStartup() { return true; }
void netCleanup() {}

Socket tcpSocket() {
  checkUnlocked("socket");
  return ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
}

// A listening port is exclusive on Linux anyway; SO_REUSEADDR only lets a new load bind while
// connections of the previous one linger in TIME_WAIT.
void setExclusiveAddress(Socket s) {
  checkUnlocked("setsockopt");
  int on = 1;
  ::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
}

bool bindLoopbackAndListen(Socket s, int port, int backlog, int& boundPort) {
  checkUnlocked("bind");
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return false;
  if (::listen(s, backlog) != 0) return false;
  socklen_t len = sizeof addr;
  if (::getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len) != 0) return false;
  boundPort = ntohs(addr.sin_port);
  return true;
}

// poll rather than select: descriptor numbers in a big process may pass FD_SETSIZE.
bool waitReadable(const std::vector<Socket>& sockets, std::vector<bool>& readable, int timeoutMs) {
  checkUnlocked("select");
  std::vector<pollfd> fds(sockets.size());
  for (size_t i = 0; i < sockets.size(); ++i) fds[i] = pollfd{sockets[i], POLLIN, 0};
  readable.assign(sockets.size(), false);
  int n = ::poll(fds.data(), static_cast<nfds_t>(fds.size()), timeoutMs);
  if (n < 0) return false;
  for (size_t i = 0; i < sockets.size(); ++i) readable[i] = (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) != 0;
  return true;
}

Socket acceptClient(Socket listening) {
  checkUnlocked("accept");
  return ::accept4(listening, nullptr, nullptr, SOCK_CLOEXEC);
}

void setSendTimeout(Socket s, int ms) {
  checkUnlocked("setsockopt");
  timeval tv{};
  tv.tv_sec = ms / 1000;
  tv.tv_usec = (ms % 1000) * 1000;
  ::setsockopt(s, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

int receiveSome(Socket s, char* buffer, int size) {
  checkUnlocked("recv");
  return static_cast<int>(::recv(s, buffer, static_cast<size_t>(size), 0));
}

int sendSome(Socket s, const char* data, int size) {
  checkUnlocked("send");
  // No SIGPIPE when the peer has gone: the call fails instead.
  return static_cast<int>(::send(s, data, static_cast<size_t>(size), MSG_NOSIGNAL));
}

void closeSocket(Socket s) {
  checkUnlocked("close");
  if (s >= 0) ::close(s);
}

void sleepMs(int ms) { ::usleep(static_cast<useconds_t>(ms) * 1000); }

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
