// The relay's HTTP side: one thread serves every connection from an event loop (epoll,
// non-blocking sockets, keep-alive). Routes, CORS, the checks every request passes before
// the rooms see it, and the limits on what a request may be. A request that stores changes
// is answered when the store's writer says they are committed, without a thread waiting.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Access.h"
#include "Config.h"
#include "Http.h"
#include "RateLimit.h"
#include "Relay.h"

namespace relay {

class Server {
 public:
  Server(const Config &config, Relay &relay);
  ~Server();
  Server(const Server &) = delete;
  Server &operator=(const Server &) = delete;
  // Binds; port 0 takes any free port. Returns the port, or -1.
  int bind(const std::string &host, int port);
  // Serves until the process ends.
  void serve();

 private:
  using Clock = std::chrono::steady_clock;
  using Headers = std::vector<std::pair<std::string, std::string>>;
  struct Response {
    int status = 200;
    std::string body, type = "text/plain; charset=utf-8";
    bool close = false;  // the rest of the request was not read
  };
  struct Conn;
  // A reason as plain text, a line of its own.
  static Response text(int status, std::string reason, bool close = false) {
    return {status, std::move(reason) + "\n", "text/plain; charset=utf-8", close};
  }
  static Response fromAnswer(Answer a) {
    return a.status == 200 ? Response{200, std::move(a.body), "application/json"} : text(a.status, std::move(a.body));
  }

  void accept(Clock::time_point now);
  // Reads until the socket has no more; `shortReadDrains` when no hang-up was reported, so
  // that a read short of the buffer ends it without one more call.
  void readable(Conn &c, Clock::time_point now, bool shortReadDrains = false);
  void writable(Conn &c, Clock::time_point now);
  // Reads what has arrived and answers each whole request in turn.
  void advance(Conn &c, Clock::time_point now);
  // The same once the connection may take input again, reading what was left unread.
  void resume(Conn &c, Clock::time_point now);
  void handle(Conn &c, Clock::time_point now);
  void respond(Conn &c, Response res, Clock::time_point now);
  void flush(Conn &c, Clock::time_point now);
  void close(Conn &c);
  void saved();
  void sweep(Clock::time_point now);

  // The answer, or nothing while the store saves the request's changes.
  std::optional<Response> route(Conn &c, const HttpRequest &req);
  std::optional<Response> sync(Conn &c, const HttpRequest &req);
  std::string clientAddress(const Conn &c, const HttpRequest &req) const;
  // The checks both update endpoints share; a refusal, or nothing.
  std::optional<Response> updateRefusal(const Conn &c, const HttpRequest &req);
  Response updateInfo(const Conn &c, const HttpRequest &req);
  Response updateFile(const Conn &c, const HttpRequest &req);

  const Config &config_;
  Relay &relay_;
  RoomKey key_;
  Origins origins_;
  RateLimit rate_;
  HttpLimits limits_;
  size_t slots_;
  int listen_ = -1, epoll_ = -1, wake_ = -1;
  bool accepting_ = true;
  size_t pausedAt_ = 0;  // connections open when the descriptors ran out
  Clock::time_point pausedSince_{};  // when they did
  uint64_t nextId_ = 1;
  std::unordered_map<uint64_t, std::unique_ptr<Conn>> conns_;
  std::vector<uint64_t> dead_;   // closed this turn of the loop, freed at its end
  size_t serving_ = 0;         // connections holding a slot
  std::deque<uint64_t> queued_;  // connections waiting for one, oldest first
  Clock::time_point swept_{};
  // Requests whose changes the store's writer has settled: connection and outcome.
  std::mutex savedMutex_;
  std::vector<std::pair<uint64_t, bool>> saved_;
};

}  // namespace relay
