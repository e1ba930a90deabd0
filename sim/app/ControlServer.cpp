/*
 * Serves small HTTP requests on a loopback port without a thread of its own. Each poll waits on
 * the listener and the open clients, adds what arrived to the client's buffer and tries to parse
 * it from the start. A complete or hopeless request is answered and its connection closed; an
 * unfinished one stays for a later poll.
 */
#include "ControlServer.h"

#include <cctype>
#include <cstdlib>

namespace simapp {

namespace {
const char* reason(int status) {
  switch (status) {
    case 200: return "OK";
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    default: return "Error";
  }
}
}  // namespace

// While more bytes are needed it returns false with bad unset, and out may already be partly
// filled, so use out only after true.
bool parseHttp(const std::string& buffer, HttpRequest& out, bool& bad) {
  bad = false;
  size_t head = buffer.find("\r\n\r\n");
  if (head == std::string::npos) {
    bad = buffer.size() > 65536;
    return false;
  }
  size_t lineEnd = buffer.find("\r\n");
  std::string line = buffer.substr(0, lineEnd);
  // The target lies between the first and last space: in "GET /state HTTP/1.1" these are at 3 and
  // 10, giving "/state". With a single space both searches meet and the line is refused.
  size_t a = line.find(' '), b = line.rfind(' ');
  if (a == std::string::npos || b == a) {
    bad = true;
    return false;
  }
  out.method = line.substr(0, a);
  out.target = line.substr(a + 1, b - a - 1);
  size_t length = 0;
  size_t pos = lineEnd + 2;
  while (pos < head) {
    // This search cannot fail, since the blank line found at head starts with the line end of the
    // last header.
    size_t end = buffer.find("\r\n", pos);
    std::string h = buffer.substr(pos, end - pos);
    pos = end + 2;
    size_t colon = h.find(':');
    if (colon == std::string::npos) continue;
    std::string name = h.substr(0, colon);
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::string value = h.substr(colon + 1);
    while (!value.empty() && value.front() == ' ') value.erase(0, 1);
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.pop_back();
    if (name == "host") out.host = value;
    // Presence is noted apart from the value, so an empty Origin header still counts.
    if (name == "origin") {
      out.origin = value;
      out.hasOrigin = true;
    }
    if (name == "content-length") {
      length = std::strtoul(h.c_str() + colon + 1, nullptr, 10);
      if (length > 4 * 1024 * 1024) {
        bad = true;
        return false;
      }
    }
  }
  // Bytes beyond the stated length are ignored, as a connection carries one request.
  if (buffer.size() < head + 4 + length) return false;
  out.body = buffer.substr(head + 4, length);
  return true;
}

ControlServer::~ControlServer() {
  for (Client& c : clients_) closeSocket(c.socket);
  closeSocket(listener_);
}

bool ControlServer::start(int port, std::string& error) {
  listener_ = listenLoopback(port, port_, error);
  return listener_ != kNoSocket;
}

// The handler runs while clients_ is partly moved out, so it must not call poll again.
void ControlServer::poll(int ms, const Handler& handler) {
  std::vector<Socket> sockets{listener_};
  for (const Client& c : clients_) sockets.push_back(c.socket);
  // At most 64 sockets are waited on, the listener and 63 clients. Client i - 1 belongs to flag i.
  int count = static_cast<int>(std::min<size_t>(sockets.size(), 64));
  sockets.resize(static_cast<size_t>(count));
  std::vector<bool> flags;
  if (!waitReadable(sockets, flags, ms)) return;
  std::vector<Client> keep;
  for (int i = 1; i < count; ++i) {
    Client& c = clients_[static_cast<size_t>(i - 1)];
    if (!flags[i]) {
      keep.push_back(std::move(c));
      continue;
    }
    char buf[8192];
    // One read per client and poll, as only the first is known to have data; longer requests take
    // several polls.
    int n = receiveSome(c.socket, buf, sizeof buf);
    if (n <= 0) {
      closeSocket(c.socket);
      continue;
    }
    c.buffer.append(buf, static_cast<size_t>(n));
    HttpRequest req;
    bool bad = false;
    if (!parseHttp(c.buffer, req, bad) && !bad) {
      keep.push_back(std::move(c));
      continue;
    }
    // Only local programs may drive the host: no web page (a browser sends Origin) and no
    // other host name (DNS rebinding).
    std::string port = std::to_string(port_);
    std::pair<int, std::string> answer;
    if (bad) answer = {400, "{\"error\":\"bad request\"}"};
    else if (req.host != "127.0.0.1:" + port && req.host != "localhost:" + port) answer = {403, "{\"error\":\"bad host\"}"};
    else if (req.hasOrigin) answer = {403, "{\"error\":\"no browser requests\"}"};
    else answer = handler(req.method, req.target, req.body);
    std::string response = "HTTP/1.1 " + std::to_string(answer.first) + " " + reason(answer.first) +
                           "\r\nContent-Type: application/json\r\nContent-Length: " +
                           std::to_string(answer.second.size()) + "\r\nConnection: close\r\n\r\n" + answer.second;
    sendAll(c.socket, response);
    closeSocket(c.socket);
  }
  // Clients past the limit were not looked at and carry over in order: with 70 of them, indexes 63
  // to 69.
  for (size_t i = static_cast<size_t>(count) - 1; i < clients_.size(); ++i) keep.push_back(std::move(clients_[i]));
  clients_ = std::move(keep);
  // Accepting comes last because a new client has no flag in this round.
  if (flags[0]) {
    Socket c = acceptClient(listener_);
    if (c != kNoSocket) clients_.push_back({c, {}});
  }
}

}  // namespace simapp
