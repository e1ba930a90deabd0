#include <winsock2.h>
#include <ws2tcpip.h>
#include <mswsock.h>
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

KeptBytes::~KeptBytes() { release(); }

void KeptBytes::release() {
  data = nullptr;
  length = 0;
}

// TransmitFile sends the bytes where they are; nothing to set up.
bool KeptBytes::hold(std::string_view bytes) {
  data = bytes.data();
  length = bytes.size();
  return true;
}

// Overlapped, so a reader that stops is given up on after timeoutMs as a timed send would be.
int KeptBytes::send(Socket s, size_t offset, int size, int timeoutMs) {
  check("send");
  if (!data || offset > length || static_cast<size_t>(size) > length - offset) return -1;
  if (!transmit) {
    GUID id = WSAID_TRANSMITFILE;
    LPFN_TRANSMITFILE found = nullptr;
    DWORD got = 0;
    if (::WSAIoctl(s, SIO_GET_EXTENSION_FUNCTION_POINTER, &id, sizeof id, &found, sizeof found, &got, nullptr,
                   nullptr) != 0)
      found = nullptr;
    transmit = reinterpret_cast<void*>(found);
  }
  if (!transmit) return ::send(s, data + offset, size, 0);
  WSAOVERLAPPED pending{};
  pending.hEvent = ::WSACreateEvent();
  if (pending.hEvent == WSA_INVALID_EVENT) return ::send(s, data + offset, size, 0);
  TRANSMIT_FILE_BUFFERS head{const_cast<char*>(data + offset), static_cast<DWORD>(size), nullptr, 0};
  auto transmitFile = reinterpret_cast<LPFN_TRANSMITFILE>(transmit);
  DWORD moved = 0, flags = 0;
  BOOL ok = transmitFile(s, nullptr, 0, 0, &pending, &head, 0);
  if (ok || ::WSAGetLastError() == WSA_IO_PENDING) {
    if (::WaitForSingleObject(pending.hEvent, static_cast<DWORD>(timeoutMs)) != WAIT_OBJECT_0)
      ::CancelIoEx(reinterpret_cast<HANDLE>(s), &pending);
    // Waits for the cancel too: the system must be done with `pending` and the bytes.
    ok = ::WSAGetOverlappedResult(s, &pending, &moved, TRUE, &flags);
  }
  ::WSACloseEvent(pending.hEvent);
  if (moved > 0) return static_cast<int>(moved);
  return ok ? 0 : -1;
}

void sleepMs(int ms) { ::Sleep(static_cast<DWORD>(ms)); }

}  // namespace tavrin::net
