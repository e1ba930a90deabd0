#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include "tavrin/net.h"
#include "net_check.h"

namespace tavrin::net {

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
