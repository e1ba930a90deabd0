// HTTP requests and answers of the bridge server.
#pragma once
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace tavrin {

// A whole answer: status line, Content-Type, Content-Length, the fixed security headers,
// "Connection: close", the empty line and the body.
std::string makeResponse(int status, std::string_view contentType, std::string_view body);
// The same answer up to and including the empty line, for a body of `length` bytes.
std::string responseHead(int status, std::string_view contentType, size_t length);

// A whole answer ready to send. Its bytes are shared, so the stored snapshot's answer goes to
// every client without being copied.
class Answer {
 public:
  Answer() = default;
  Answer(std::string text);  // NOLINT: every route's plain answer converts
  // `bytes` lie inside what `keeper` keeps alive.
  Answer(std::shared_ptr<const void> keeper, std::string_view bytes) : owner(std::move(keeper)), view(bytes) {}
  std::string_view text() const { return view; }
  // The same bytes of the same keeper (sound while either answer keeps it alive).
  bool sameAs(const Answer& other) const {
    return owner == other.owner && view.data() == other.view.data() && view.size() == other.view.size();
  }
  operator std::string() const { return std::string(view); }  // NOLINT: tests read answers as text

 private:
  std::shared_ptr<const void> owner;
  std::string_view view;
};

// Room kept free before a JSON body written in place, for the head of its answer.
constexpr size_t kHeadRoom = 384;
// A 200 JSON answer of `body` (copies it once; tests and small answers).
Answer jsonAnswer(std::string_view body);

struct HttpRequest {
  std::string method;
  std::string path;   // the target up to its first "?"
  std::string query;  // what follows that "?"
  std::string body;
  std::map<std::string, std::string> headers;  // names lower-cased, values as received
};

enum class ParseResult { incomplete, complete, malformed };

constexpr size_t kMaxHeadBytes = 16384;
constexpr size_t kMaxBodyBytes = 8192;

// Parses one request from the start of everything received so far.
ParseResult parseRequest(std::string_view buffer, HttpRequest& request);

}  // namespace tavrin
