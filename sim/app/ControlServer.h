// The control interface's HTTP side: one request per connection, answered with JSON. The
// server is polled from the host's thread, so every request is handled there.
#pragma once
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "Platform.h"

namespace simapp {

class ControlServer {
 public:
  using Handler = std::function<std::pair<int, std::string>(const std::string& method, const std::string& target,
                                                           const std::string& body)>;
  ~ControlServer();
  bool start(int port, std::string& error);
  int port() const { return port_; }
  // Waits up to `ms` for traffic and answers every complete request.
  void poll(int ms, const Handler& handler);

 private:
  struct Client {
    Socket socket;
    std::string buffer;
  };
  Socket listener_ = kNoSocket;
  int port_ = 0;
  std::vector<Client> clients_;
};

struct HttpRequest {
  std::string method, target, body, host, origin;
  bool hasOrigin = false;
};
// Splits a request; false while it is incomplete; `bad` when it can never be complete.
bool parseHttp(const std::string& buffer, HttpRequest& out, bool& bad);

}  // namespace simapp
