/*
 * Carries out the simulator's system work, with one branch for Windows and one for other systems.
 * It loads the plug-in and looks up its entry points, opens loopback listeners, sends whole
 * buffers and sets up stop signals. The native branch can also take a port away from a listener in
 * this process and give it back, keeping the closed ports in a map between the calls.
 */
#include "Platform.h"

#include <csignal>

#if defined(_WIN32)
#include <windows.h>
#include <io.h>
#include <cstdio>
#else
#include <arpa/inet.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <map>
#endif

namespace simapp {

#if defined(_WIN32)
// EuroScope finds the entry points by their Microsoft-decorated names.
static const char* kInitName = "?EuroScopePlugInInit@@YAXPAPAVCPlugIn@EuroScopePlugIn@@@Z";
static const char* kExitName = "?EuroScopePlugInExit@@YAXXZ";

bool loadModule(const std::string& path, Module& out, std::string& error) {
  HMODULE h = LoadLibraryA(path.c_str());
  if (!h) {
    error = "cannot load " + path + " (error " + std::to_string(GetLastError()) + ")";
    return false;
  }
  // Stored before the lookups so that freeModule can unload the library if an entry point is
  // missing.
  out.handle = h;
  out.init = reinterpret_cast<InitFn>(reinterpret_cast<void*>(GetProcAddress(h, kInitName)));
  out.exit = reinterpret_cast<ExitFn>(reinterpret_cast<void*>(GetProcAddress(h, kExitName)));
  if (!out.init || !out.exit) {
    error = path + " does not export EuroScopePlugInInit and EuroScopePlugInExit";
    freeModule(out);
    return false;
  }
  return true;
}

// Resetting the struct makes a second call harmless and drops entry points that would lead into
// unloaded code.
void freeModule(Module& m) {
  if (m.handle) FreeLibrary(static_cast<HMODULE>(m.handle));
  m = Module();
}
#else
// Natively the entry points carry the compiler's own names.
static const char* kInitName = "_Z19EuroScopePlugInInitPPN15EuroScopePlugIn7CPlugInE";
static const char* kExitName = "_Z19EuroScopePlugInExitv";

bool loadModule(const std::string& path, Module& out, std::string& error) {
  // RTLD_NOW makes missing symbols fail here, not at some later call, and RTLD_LOCAL keeps the
  // plug-in's symbols from serving libraries loaded afterwards.
  void* h = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!h) {
    // Reading the message also clears it, so it is fetched once and kept.
    const char* why = dlerror();
    error = "cannot load " + path + (why ? std::string(": ") + why : std::string());
    return false;
  }
  out.handle = h;
  out.init = reinterpret_cast<InitFn>(dlsym(h, kInitName));
  out.exit = reinterpret_cast<ExitFn>(dlsym(h, kExitName));
  if (!out.init || !out.exit) {
    error = path + " does not export EuroScopePlugInInit and EuroScopePlugInExit";
    freeModule(out);
    return false;
  }
  return true;
}

void freeModule(Module& m) {
  if (m.handle) dlclose(m.handle);
  m = Module();
}
#endif

Socket listenLoopback(int port, int& chosen, std::string& error) {
  Socket s = tavrin::net::tcpSocket();
  if (s == kNoSocket) {
    error = "could not create a socket";
    return kNoSocket;
  }
  // Has to come before the bind, which is when address options are taken into account.
  tavrin::net::setExclusiveAddress(s);
  if (!tavrin::net::bindLoopbackAndListen(s, port, 16, chosen)) {
    error = "port " + std::to_string(port) + " is already in use";
    closeSocket(s);
    return kNoSocket;
  }
  return s;
}

// One send may take only part of the data, so it goes on from where the last one stopped. Empty
// data succeeds without a send.
bool sendAll(Socket s, const std::string& data) {
  size_t done = 0;
  while (done < data.size()) {
    int n = tavrin::net::sendSome(s, data.data() + done, static_cast<int>(data.size() - done));
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

#if defined(_WIN32)
bool setPortOpen(int, bool, std::string& error) {
  error = "closing a port is only available in the native simulator";
  return false;
}
#else
namespace {
std::map<int, int> closedPorts;  // port -> the descriptor its listener waits on

// A fresh listener on 127.0.0.1:port (0: any free port, never connected to).
int listener(int port) {
  Socket s = tavrin::net::tcpSocket();
  if (s == kNoSocket) return -1;
  tavrin::net::setExclusiveAddress(s);
  int chosen = 0;
  if (!tavrin::net::bindLoopbackAndListen(s, port, 64, chosen)) {
    closeSocket(s);
    return -1;
  }
  return s;
}

// Tries the descriptor numbers 0 to 4095 in turn; getsockopt fails for those that are unused or
// not sockets, and they are passed over.
int listeningOn(int port) {
  for (int fd = 0; fd < 4096; ++fd) {
    int accepting = 0;
    socklen_t len = sizeof accepting;
    if (::getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &accepting, &len) != 0 || !accepting) continue;
    sockaddr_in a{};
    // getsockopt has written its own result size here, so the length is set again for the address.
    len = sizeof a;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0 && a.sin_family == AF_INET &&
        ntohs(a.sin_port) == port)
      return fd;
  }
  return -1;
}
}  // namespace

// To close, a listener on another free port takes over the owner's descriptor number; to open, a
// new listener on the old port does. If port 9000 is on descriptor 7 and the fresh socket is 12,
// 12 is copied onto 7, 12 is closed and the map notes 9000 -> 7. Asking for the state a port
// already has succeeds and changes nothing.
bool setPortOpen(int port, bool open, std::string& error) {
  auto closed = closedPorts.find(port);
  // The swap is one dup3, so the owner's descriptor is never missing.
  int fresh = -1, fd = -1;
  if (open) {
    if (closed == closedPorts.end()) return true;
    fd = closed->second;
    fresh = listener(port);
    if (fresh < 0) error = "port " + std::to_string(port) + " cannot be opened again";
  } else {
    if (closed != closedPorts.end()) return true;
    fd = listeningOn(port);
    if (fd < 0) {
      error = "nothing in the simulator listens on port " + std::to_string(port);
      return false;
    }
    fresh = listener(0);
    if (fresh < 0) error = "no socket to put in its place";
  }
  if (fresh < 0) return false;
  // The old socket on fd is closed by the same call. The close-on-exec flag is given anew because
  // a copied descriptor does not inherit it.
  bool swapped = ::dup3(fresh, fd, O_CLOEXEC) == fd;
  ::close(fresh);
  if (!swapped) {
    error = "the descriptor could not be replaced";
    return false;
  }
  // The map changes only after the swap worked, so a failed call can be repeated.
  if (open) closedPorts.erase(port);
  else closedPorts[port] = fd;
  return true;
}
#endif

bool stdinIsTerminal() {
#if defined(_WIN32)
  // _isatty is true for any character device, /dev/null under Wine among them; only a
  // console answers GetConsoleMode.
  DWORD mode = 0;
  HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  return in != nullptr && in != INVALID_HANDLE_VALUE && GetConsoleMode(in, &mode) != 0;
#else
  return isatty(0) != 0;
#endif
}

void onStopSignal(void (*handler)(int)) {
  std::signal(SIGINT, handler);
  std::signal(SIGTERM, handler);
#if !defined(_WIN32)
  // Otherwise writing to a connection the other side has closed would end the process; now the
  // send fails instead.
  std::signal(SIGPIPE, SIG_IGN);
#endif
}

}  // namespace simapp
