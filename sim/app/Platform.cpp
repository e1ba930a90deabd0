#include "Platform.h"

#include <csignal>

#if defined(_WIN32)
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
#include <io.h>
#include <cstdio>
#else
#include <arpa/inet.h>
#include <dlfcn.h>
#include <netinet/in.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <unistd.h>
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

void freeModule(Module& m) {
  if (m.handle) FreeLibrary(static_cast<HMODULE>(m.handle));
  m = Module();
}
#else
// Natively the entry points carry the compiler's own names.
static const char* kInitName = "_Z19EuroScopePlugInInitPPN15EuroScopePlugIn7CPlugInE";
static const char* kExitName = "_Z19EuroScopePlugInExitv";

bool loadModule(const std::string& path, Module& out, std::string& error) {
  void* h = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!h) {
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

bool netStart() {
#if defined(_WIN32)
  WSADATA data;
  return WSAStartup(MAKEWORD(2, 2), &data) == 0;
#else
  return true;
#endif
}

Socket listenLoopback(int port, int& chosen, std::string& error) {
  auto s = socket(AF_INET, SOCK_STREAM, 0);
#if defined(_WIN32)
  if (s == INVALID_SOCKET) {
#else
  if (s < 0) {
#endif
    error = "could not create a socket";
    return kNoSocket;
  }
  int one = 1;
#if !defined(_WIN32)
  setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
#else
  (void)one;
#endif
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<unsigned short>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(s, 16) != 0) {
    error = "port " + std::to_string(port) + " is already in use";
    closeSocket(static_cast<Socket>(s));
    return kNoSocket;
  }
  socklen_t len = sizeof addr;
  getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len);
  chosen = ntohs(addr.sin_port);
  return static_cast<Socket>(s);
}

Socket acceptClient(Socket listener) {
  auto c = accept(static_cast<decltype(socket(0, 0, 0))>(listener), nullptr, nullptr);
#if defined(_WIN32)
  return c == INVALID_SOCKET ? kNoSocket : static_cast<Socket>(c);
#else
  return c < 0 ? kNoSocket : static_cast<Socket>(c);
#endif
}

void closeSocket(Socket s) {
  if (s == kNoSocket) return;
#if defined(_WIN32)
  closesocket(static_cast<SOCKET>(s));
#else
  close(static_cast<int>(s));
#endif
}

int waitReadable(const Socket* sockets, int count, bool* ready, int ms) {
  fd_set set;
  FD_ZERO(&set);
  int maxFd = 0;
  for (int i = 0; i < count; ++i) {
    ready[i] = false;
#if defined(_WIN32)
    FD_SET(static_cast<SOCKET>(sockets[i]), &set);
#else
    FD_SET(static_cast<int>(sockets[i]), &set);
    if (static_cast<int>(sockets[i]) > maxFd) maxFd = static_cast<int>(sockets[i]);
#endif
  }
  timeval tv{ms / 1000, (ms % 1000) * 1000};
  int n = select(maxFd + 1, &set, nullptr, nullptr, &tv);
  if (n <= 0) return n;
  for (int i = 0; i < count; ++i)
#if defined(_WIN32)
    ready[i] = FD_ISSET(static_cast<SOCKET>(sockets[i]), &set) != 0;
#else
    ready[i] = FD_ISSET(static_cast<int>(sockets[i]), &set) != 0;
#endif
  return n;
}

int receive(Socket s, char* buffer, int size) {
#if defined(_WIN32)
  return recv(static_cast<SOCKET>(s), buffer, size, 0);
#else
  return static_cast<int>(recv(static_cast<int>(s), buffer, static_cast<size_t>(size), 0));
#endif
}

bool sendAll(Socket s, const std::string& data) {
  size_t done = 0;
  while (done < data.size()) {
#if defined(_WIN32)
    int n = send(static_cast<SOCKET>(s), data.data() + done, static_cast<int>(data.size() - done), 0);
#else
    auto n = send(static_cast<int>(s), data.data() + done, data.size() - done, MSG_NOSIGNAL);
#endif
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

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
  std::signal(SIGPIPE, SIG_IGN);
#endif
}

}  // namespace simapp
