// A small blocking loopback client and answer splitter for the bridge server's tests.
#pragma once
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <map>
#include <string>
#include <string_view>
#include <thread>

namespace testhttp {

// Connects to 127.0.0.1:port; -1 on failure.
inline int connectTo(int port) {
  int s = ::socket(AF_INET, SOCK_STREAM, 0);
  if (s < 0) return -1;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(s);
    return -1;
  }
  return s;
}

inline bool sendText(int s, std::string_view text) {
  while (!text.empty()) {
    ssize_t n = ::send(s, text.data(), text.size(), MSG_NOSIGNAL);
    if (n <= 0) return false;
    text.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

// Reads until the peer closes. `ended` tells whether it did so within the guard (a hang
// guard only, far above any expected wait).
inline std::string readAll(int s, bool* ended = nullptr, int guardMs = 20000) {
  std::string out;
  char buf[65536];
  for (;;) {
    pollfd p{s, POLLIN, 0};
    if (::poll(&p, 1, guardMs) <= 0) {
      if (ended) *ended = false;
      return out;
    }
    ssize_t n = ::recv(s, buf, sizeof buf, 0);
    if (n <= 0) {
      if (ended) *ended = true;
      return out;
    }
    out.append(buf, static_cast<size_t>(n));
  }
}

// True when nothing is waiting to be read and the peer has not closed.
inline bool nothingYet(int s) {
  pollfd p{s, POLLIN, 0};
  return ::poll(&p, 1, 0) == 0;
}

// One whole exchange on a fresh connection.
inline std::string exchange(int port, std::string_view request) {
  int s = connectTo(port);
  if (s < 0) return "connect failed";
  sendText(s, request);
  std::string answer = readAll(s);
  ::close(s);
  return answer;
}

// A client that sends `request` and then reads a little at a time (a small receive buffer,
// 16 KB every 50 ms) until the peer closes, so that every send to it moves a few bytes.
class TrickleReader {
 public:
  TrickleReader(int port, std::string_view request) {
    socket_ = ::socket(AF_INET, SOCK_STREAM, 0);
    int small = 16384;
    ::setsockopt(socket_, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected = ::connect(socket_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 && sendText(socket_, request);
    thread_ = std::thread([this] {
      char buf[16384];
      for (;;) {
        ssize_t n = ::recv(socket_, buf, sizeof buf, 0);
        if (n <= 0) break;
        got += static_cast<size_t>(n);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
      closed = true;
    });
  }
  ~TrickleReader() {
    if (thread_.joinable()) thread_.join();
    ::close(socket_);
  }
  // Waits until the first bytes of the answer are in (or the connection is over).
  void started() const {
    while (got.load() == 0 && !closed.load()) std::this_thread::yield();
  }
  // Waits until the peer has closed; the bytes read in all.
  size_t ended() {
    thread_.join();
    return got.load();
  }

  bool connected = false;
  std::atomic<size_t> got{0};
  std::atomic<bool> closed{false};

 private:
  int socket_ = -1;
  std::thread thread_;
};

struct Answer {
  int status = 0;
  std::string statusLine;
  std::map<std::string, std::string> headers;
  std::string body;
};

inline Answer split(const std::string& raw) {
  Answer a;
  size_t headEnd = raw.find("\r\n\r\n");
  if (headEnd == std::string::npos) return a;
  std::string head = raw.substr(0, headEnd);
  a.body = raw.substr(headEnd + 4);
  size_t lineEnd = head.find("\r\n");
  a.statusLine = head.substr(0, lineEnd);
  if (a.statusLine.size() > 12) a.status = std::stoi(a.statusLine.substr(9, 3));
  size_t pos = lineEnd == std::string::npos ? head.size() : lineEnd + 2;
  while (pos < head.size()) {
    size_t next = head.find("\r\n", pos);
    std::string line = head.substr(pos, next == std::string::npos ? std::string::npos : next - pos);
    pos = next == std::string::npos ? head.size() : next + 2;
    size_t colon = line.find(": ");
    if (colon != std::string::npos) a.headers[line.substr(0, colon)] = line.substr(colon + 2);
  }
  return a;
}

}  // namespace testhttp
