#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>

#include "tavrin/net.h"
#include "net_check.h"

namespace tavrin::net {

static_assert(kInvalidSocket == INVALID_SOCKET);

bool startup() {
  WSADATA data;
  return WSAStartup(0x0202, &data) == 0;
}

void cleanup() { WSACleanup(); }

Socket tcpSocket() {
  check("socket");
  return ::socket(AF_INET, SOCK_STREAM, 0);
}

void setExclusiveAddress(Socket s) {
  check("setsockopt");
  BOOL on = TRUE;
  ::setsockopt(s, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&on), sizeof on);
}

bool waitReadable(const std::vector<Socket>& sockets, std::vector<bool>& readable, int timeoutMs) {
  check("select");
  fd_set set;
  FD_ZERO(&set);
  for (Socket s : sockets) FD_SET(s, &set);
  timeval tv{};
  tv.tv_sec = timeoutMs / 1000;
  tv.tv_usec = (timeoutMs % 1000) * 1000;
  readable.assign(sockets.size(), false);
  // select with no socket at all fails on Windows.
  if (sockets.empty()) {
    ::Sleep(static_cast<DWORD>(timeoutMs));
    return true;
  }
  if (::select(0, &set, nullptr, nullptr, &tv) == SOCKET_ERROR) return false;
  for (size_t i = 0; i < sockets.size(); ++i) readable[i] = FD_ISSET(sockets[i], &set) != 0;
  return true;
}

Socket acceptClient(Socket listening) {
  check("accept");
  return ::accept(listening, nullptr, nullptr);
}

void setSendTimeout(Socket s, int ms) {
  check("setsockopt");
  DWORD value = static_cast<DWORD>(ms);
  ::setsockopt(s, SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char*>(&value), sizeof value);
}

int receiveSome(Socket s, char* buffer, int size) {
  check("recv");
  return ::recv(s, buffer, size, 0);
}

int sendSome(Socket s, const char* data, int size) {
  check("send");
  return ::send(s, data, size, 0);
}

void closeSocket(Socket s) {
  check("close");
  if (s != INVALID_SOCKET) ::closesocket(s);
}

KeptBytes::~KeptBytes() = default;

// Nothing is held: TransmitFile, the one way to send without the copy, runs at most two
// transfers at once on the whole machine on client editions of Windows and makes every
// further one wait, so another program's transfers could starve the bridge. Plain sends.
bool KeptBytes::hold(std::string_view) { return false; }

int KeptBytes::send(Socket, size_t, int, int) { return -1; }

void sleepMs(int ms) { ::Sleep(static_cast<DWORD>(ms)); }

}  // namespace tavrin::net
