/*
 * Connects to a TCP port on loopback and carries events over it as lines of escaped, tab-separated
 * UTF-8 fields. The calling thread escapes and writes outgoing fields. A reader thread cuts
 * incoming bytes into lines, decodes and queues them, then posts a window message so that the
 * receiving thread can call pop. The lock guards the queue that both threads touch. A successful
 * open must come before startReading, because the reader goes straight to the socket.
 */
#include "Channel.h"

#include <ws2tcpip.h>

namespace standin {
namespace {

std::string utf8(const std::wstring& s) {
  if (s.empty()) return {};
  int n = WideCharToMultiByte(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), out.data(), n, nullptr, nullptr);
  return out;
}

std::wstring wide(const std::string& s) {
  if (s.empty()) return {};
  int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
  std::wstring out(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), out.data(), n);
  return out;
}

// Splits and unescapes in one pass, so an escaped tab is not taken for a separator. An empty line
// gives one empty field.
Fields decode(const std::string& line) {
  Fields out(1);
  std::string field;
  for (size_t i = 0; i < line.size(); ++i) {
    char c = line[i];
    if (c == '\t') {
      out.back() = wide(field);
      field.clear();
      out.emplace_back();
    } else if (c == '\\' && i + 1 < line.size()) {
      // Other escaped characters stand for themselves, which covers the doubled backslash.
      char e = line[++i];
      field += e == 't' ? '\t' : e == 'n' ? '\n' : e == 'r' ? '\r' : e;
    } else {
      field += c;
    }
  }
  out.back() = wide(field);
  return out;
}

}  // namespace

bool Channel::open(const std::wstring& address) {
  WSADATA wsa;
  if (WSAStartup(MAKEWORD(2, 2), &wsa) != 0) return false;
  size_t colon = address.rfind(L':');
  if (colon == std::wstring::npos) return false;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<u_short>(_wtoi(address.c_str() + colon + 1)));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socket_ = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (socket_ == INVALID_SOCKET) return false;
  if (connect(socket_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    closesocket(socket_);
    socket_ = INVALID_SOCKET;
    return false;
  }
  return true;
}

void Channel::send(const Fields& fields) {
  std::string line;
  for (size_t i = 0; i < fields.size(); ++i) {
    if (i) line += '\t';
    for (char c : utf8(fields[i])) {
      if (c == '\\') line += "\\\\";
      else if (c == '\t') line += "\\t";
      else if (c == '\n') line += "\\n";
      else if (c == '\r') line += "\\r";
      else line += c;
    }
  }
  line += '\n';
  size_t sent = 0;
  // One call may accept only part of the line, so the rest is offered again.
  while (socket_ != INVALID_SOCKET && sent < line.size()) {
    int n = ::send(socket_, line.data() + sent, static_cast<int>(line.size() - sent), 0);
    if (n <= 0) break;
    sent += static_cast<size_t>(n);
  }
}

void Channel::startReading(HWND notify, UINT message) {
  notify_ = notify;
  message_ = message;
  // The thread keeps a bare pointer to this object, which must outlive it.
  HANDLE t = CreateThread(nullptr, 0, readLoop, this, 0, nullptr);
  if (t) CloseHandle(t);
}

DWORD WINAPI Channel::readLoop(void* param) {
  auto* self = static_cast<Channel*>(param);
  std::string buffer;
  char chunk[4096];
  for (;;) {
    int n = recv(self->socket_, chunk, sizeof chunk, 0);
    if (n <= 0) break;
    buffer.append(chunk, static_cast<size_t>(n));
    size_t end;
    // A chunk can hold several lines or end inside one; the unfinished tail waits in the buffer.
    while ((end = buffer.find('\n')) != std::string::npos) {
      Fields f = decode(buffer.substr(0, end));
      buffer.erase(0, end + 1);
      {
        std::lock_guard<std::mutex> hold(self->lock_);
        self->lines_.push_back(std::move(f));
      }
      PostMessageW(self->notify_, self->message_, 0, 0);
    }
  }
  {
    std::lock_guard<std::mutex> hold(self->lock_);
    // Queued last, so it is popped after the lines already received.
    self->lines_.push_back({L"gone"});
  }
  PostMessageW(self->notify_, self->message_, 0, 0);
  return 0;
}

bool Channel::pop(Fields& out) {
  std::lock_guard<std::mutex> hold(lock_);
  if (lines_.empty()) return false;
  out = std::move(lines_.front());
  lines_.pop_front();
  return true;
}

}  // namespace standin
