// HTTP/1.1 requests read a piece at a time, as bytes arrive on a non-blocking socket, and
// answers written out whole. No sockets here: the server feeds what it reads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace relay {

struct HttpRequest {
  std::string method, target;
  int minor = 1;                                             // HTTP/1.minor
  std::vector<std::pair<std::string, std::string>> headers;  // names in lower case
  std::string body;

  // The first header of that (lower-case) name, or null.
  const std::string *header(std::string_view name) const;
  // Whether the client lets the connection stay open after the answer.
  bool keepAlive() const;
};

struct HttpLimits {
  size_t maxHead = 16384;     // request line and headers
  size_t maxHeaders = 100;
  size_t maxBody = 2 << 20;   // a longer body is read to its end and thrown away, then refused
  size_t drainLimit = 16 << 20;  // past this much body the connection ends at once
};

class HttpParser {
 public:
  enum class State { Head, Body, Done, Failed };
  explicit HttpParser(const HttpLimits &limits) : limits_(limits) {}

  // Takes bytes from `data`; returns how many belong to this request (the rest is the next
  // one's). Stops at Done or Failed.
  size_t feed(const char *data, size_t n);
  // Back to the start, for the next request on the connection.
  void reset();

  State state() const { return state_; }
  // True once the head is read, when the client waits for a go-ahead before its body.
  bool wantsContinue() const { return continue_; }
  // True once the head is read, when the body is already known to be over the limit.
  bool bodyTooLarge() const { return over_; }
  // When Failed, or Done with a body over the limit: the status and the reason.
  int status() const { return status_; }
  const std::string &reason() const { return reason_; }
  HttpRequest &request() { return req_; }

 private:
  enum class Chunk { Size, Data, DataEnd, Trailer };
  size_t feedHead(const char *data, size_t n);
  size_t feedBody(const char *data, size_t n);
  size_t feedChunked(const char *data, size_t n);
  bool parseHead();
  void fail(int status, std::string reason);
  void take(const char *data, size_t n);
  void finish();

  const HttpLimits &limits_;
  State state_ = State::Head;
  HttpRequest req_;
  std::string head_, line_;
  bool chunked_ = false, continue_ = false, over_ = false;
  uint64_t left_ = 0, seen_ = 0;
  size_t trailer_ = 0;  // bytes of trailer lines so far
  Chunk chunk_ = Chunk::Size;
  int status_ = 0;
  std::string reason_;
};

// An answer: status line, the given headers, Content-Length (not for 1xx and 204), and the
// body.
std::string httpResponse(int status, const std::vector<std::pair<std::string, std::string>> &headers,
                         std::string_view body, bool keepAlive);

}  // namespace relay
