// HTTP requests and answers of the bridge server.
#pragma once
#include <map>
#include <string>
#include <string_view>

namespace tavrin {

// A whole answer: status line, Content-Type, Content-Length, the fixed security headers,
// "Connection: close", the empty line and the body.
std::string makeResponse(int status, std::string_view contentType, std::string_view body);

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
