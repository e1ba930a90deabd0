// What the native and the Windows sockets share: the call check and binding to loopback.
#if defined(_WIN32)
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#endif

#include <atomic>

#include "net_check.h"
#include "tavrin/net.h"

namespace tavrin::net {

namespace {
std::atomic<CallCheck> callCheck{nullptr};
}  // namespace

void setCallCheck(CallCheck c) { callCheck = c; }

void check(const char* what) {
  if (CallCheck c = callCheck.load(std::memory_order_relaxed)) c(what);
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

}  // namespace tavrin::net
