// The parts of the seam that are the same on every platform: the sockets through common/ net,
// each call checked against the lock.
#include "Platform.h"

#include <mutex>

#include "LockCheck.h"

namespace tavrin::platform {

intptr_t systemShellOpen(const std::string& file, const std::string& params, const std::string& dir);

namespace {
std::mutex shellMutex;
ShellHandler shellHandler;
}  // namespace

bool netStartup() { return net::startup(); }
void netCleanup() { net::cleanup(); }

Socket tcpSocket() {
  checkUnlocked("socket");
  return net::tcpSocket();
}

void setExclusiveAddress(Socket s) {
  checkUnlocked("setsockopt");
  net::setExclusiveAddress(s);
}

bool bindLoopbackAndListen(Socket s, int port, int backlog, int& boundPort) {
  checkUnlocked("bind");
  return net::bindLoopbackAndListen(s, port, backlog, boundPort);
}

bool waitReadable(const std::vector<Socket>& sockets, std::vector<bool>& readable, int timeoutMs) {
  checkUnlocked("select");
  return net::waitReadable(sockets, readable, timeoutMs);
}

Socket acceptClient(Socket listening) {
  checkUnlocked("accept");
  return net::acceptClient(listening);
}

void setSendTimeout(Socket s, int ms) {
  checkUnlocked("setsockopt");
  net::setSendTimeout(s, ms);
}

int receiveSome(Socket s, char* buffer, int size) {
  checkUnlocked("recv");
  return net::receiveSome(s, buffer, size);
}

int sendSome(Socket s, const char* data, int size) {
  checkUnlocked("send");
  return net::sendSome(s, data, size);
}

void closeSocket(Socket s) {
  checkUnlocked("close");
  net::closeSocket(s);
}

void sleepMs(int ms) { net::sleepMs(ms); }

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
