// The stand-in runtime's line channel to its browser helper on loopback: one line per
// event, fields separated by tabs, with backslash, tab, CR and LF escaped.
#pragma once
#include <winsock2.h>
#include <windows.h>

#include <deque>
#include <mutex>
#include <string>
#include <vector>

namespace standin {

using Fields = std::vector<std::wstring>;

class Channel {
 public:
  // `address` is "127.0.0.1:PORT".
  bool open(const std::wstring& address);
  void send(const Fields& fields);
  // A reader thread queues incoming lines and posts `message` to `notify` for each.
  void startReading(HWND notify, UINT message);
  bool pop(Fields& out);

 private:
  static DWORD WINAPI readLoop(void* self);
  SOCKET socket_ = INVALID_SOCKET;
  HWND notify_ = nullptr;
  UINT message_ = 0;
  std::mutex lock_;
  std::deque<Fields> lines_;
};

}  // namespace standin
