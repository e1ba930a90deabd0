// Loopback TCP for the plug-in's bridge server and the simulator's control interface:
// Winsock 2 on Windows, BSD sockets natively.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace tavrin::net {

#if defined(_WIN32)
using Socket = uintptr_t;
#else
using Socket = int;
#endif
inline constexpr Socket kInvalidSocket = static_cast<Socket>(-1);  // INVALID_SOCKET on Windows

// Called with the call's name ("recv", "send", ...) before every socket call below; the
// plug-in's lock check hangs here. Set once, before any socket is made.
using CallCheck = void (*)(const char* what);
void setCallCheck(CallCheck check);

// Network stack (WSAStartup 2.2 / WSACleanup; nothing to do natively).
bool startup();
void cleanup();

// An IPv4 stream socket, or kInvalidSocket.
Socket tcpSocket();
// SO_EXCLUSIVEADDRUSE on Windows; natively, where a bound port is exclusive, SO_REUSEADDR.
void setExclusiveAddress(Socket s);
// Binds to 127.0.0.1:port and listens. Port 0 takes a free port; `boundPort` gets the port.
bool bindLoopbackAndListen(Socket s, int port, int backlog, int& boundPort);
// Waits up to timeoutMs for any of `sockets` to become readable; `readable[i]` tells which.
// Returns false when the wait itself failed.
bool waitReadable(const std::vector<Socket>& sockets, std::vector<bool>& readable, int timeoutMs);
Socket acceptClient(Socket listening);
void setSendTimeout(Socket s, int ms);
// recv / send: bytes moved, 0 on an orderly close, negative on error (never SIGPIPE).
int receiveSome(Socket s, char* buffer, int size);
int sendSome(Socket s, const char* data, int size);
void closeSocket(Socket s);
void sleepMs(int ms);

// Bytes sent to many sockets without being copied out of this process for each: natively
// a memory file the kernel sends from (sendfile); on Windows nothing is held.
class KeptBytes {
 public:
  KeptBytes() = default;
  ~KeptBytes();
  KeptBytes(const KeptBytes&) = delete;
  KeptBytes& operator=(const KeptBytes&) = delete;

  // Holds `bytes`, which must stay alive and unchanged until the next hold or the end; false
  // when they cannot be held (nothing is then held: send them with sendSome).
  bool hold(std::string_view bytes);
  // Sends up to `size` held bytes from `offset`, waiting for the reader no longer than
  // `timeoutMs` in all. Bytes moved, 0 or negative as sendSome.
  int send(Socket s, size_t offset, int size, int timeoutMs);

 private:
#if !defined(_WIN32)
  void release();
  const char* data = nullptr;
  size_t length = 0;
  int file = -1;  // the memory file
#endif
};

}  // namespace tavrin::net
