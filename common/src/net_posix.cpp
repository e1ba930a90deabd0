#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>

#include "tavrin/net.h"

namespace tavrin::net {

namespace {
std::atomic<CallCheck> callCheck{nullptr};
void check(const char* what) {
  if (CallCheck c = callCheck.load(std::memory_order_relaxed)) c(what);
}
}  // namespace

void setCallCheck(CallCheck c) { callCheck = c; }

bool startup() { return true; }
void cleanup() {}

Socket tcpSocket() {
  check("socket");
  return ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
}

// A listening port is exclusive on Linux anyway; SO_REUSEADDR only lets a new run bind while
// connections of the previous one linger in TIME_WAIT.
void setExclusiveAddress(Socket s) {
  check("setsockopt");
  int on = 1;
  ::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
}

bool bindLoopbackAndListen(Socket s, int port, int backlog, int& boundPort) {
  check("bind");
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
  check("select");
  std::vector<pollfd> fds(sockets.size());
  for (size_t i = 0; i < sockets.size(); ++i) fds[i] = pollfd{sockets[i], POLLIN, 0};
  readable.assign(sockets.size(), false);
  int n = ::poll(fds.data(), static_cast<nfds_t>(fds.size()), timeoutMs);
  if (n < 0) return false;
  for (size_t i = 0; i < sockets.size(); ++i) readable[i] = (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) != 0;
  return true;
}

Socket acceptClient(Socket listening) {
  check("accept");
  return ::accept4(listening, nullptr, nullptr, SOCK_CLOEXEC);
}

void setSendTimeout(Socket s, int ms) {
  check("setsockopt");
  timeval tv{};
  tv.tv_sec = ms / 1000;
  tv.tv_usec = (ms % 1000) * 1000;
  ::setsockopt(s, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

int receiveSome(Socket s, char* buffer, int size) {
  check("recv");
  return static_cast<int>(::recv(s, buffer, static_cast<size_t>(size), 0));
}

int sendSome(Socket s, const char* data, int size) {
  check("send");
  return static_cast<int>(::send(s, data, static_cast<size_t>(size), MSG_NOSIGNAL));
}

void closeSocket(Socket s) {
  check("close");
  if (s >= 0) ::close(s);
}

void sleepMs(int ms) { ::usleep(static_cast<useconds_t>(ms) * 1000); }

}  // namespace tavrin::net
