// libFuzzer target: any bytes through the request parser and, when complete, the router.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "BridgeListener.h"
#include "Http.h"

namespace {

// Aborts rather than using assert, so the checks also hold in builds with NDEBUG, and libFuzzer
// treats the abort as a crash.
void require(bool ok) {
  if (!ok) std::abort();
}

// One server is reused for every input; the empty token marks the first call, which fills in the
// token and the board loader.
tavrin::BridgeServer& server() {
  static tavrin::BridgeServer s;
  if (s.token.empty()) {
    s.token = "0123456789abcdef0123456789abcdef";
    s.boardLoader = [](std::string& out) {
      out = "<html><head></head><body></body></html>";
      return true;
    };
  }
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  tavrin::HttpRequest request;
  tavrin::ParseResult result = tavrin::parseRequest(input, request);
  if (result != tavrin::ParseResult::complete) return 0;
  size_t headEnd = input.find("\r\n\r\n");
  // The npos test comes first and guards the headEnd + 4 offset used next.
  require(headEnd != std::string_view::npos && headEnd <= tavrin::kMaxHeadBytes);
  require(request.body.size() <= tavrin::kMaxBodyBytes);
  // substr stops at the end of the input, so a body longer than the bytes that arrived fails this
  // comparison.
  require(input.substr(headEnd + 4, request.body.size()) == request.body);
  for (const auto& [name, value] : request.headers)
    for (char c : name) require(c < 'A' || c > 'Z');
  std::string answer = tavrin::routeRequest(server(), request);
  // rfind from position 0 is a prefix test.
  require(answer.rfind("HTTP/1.1 ", 0) == 0);
  // Nothing but the board ever carries the token.
  if (answer.find(server().token) != std::string::npos) require(answer.rfind("HTTP/1.1 200 OK", 0) == 0);
  return 0;
}
