// libFuzzer over HTTP requests as the event loop reads them: any bytes, handed over in any
// pieces, end in the same request or the same refusal as when handed over whole, and a
// body never grows past its limit.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Http.h"

namespace {

struct Seen {
  relay::HttpParser::State state;
  int status;
  std::string method, target, body;
  size_t used;
};

Seen run(const char *data, size_t size, size_t piece, const relay::HttpLimits &limits) {
  relay::HttpParser p(limits);
  size_t used = 0;
  while (used < size && (p.state() == relay::HttpParser::State::Head || p.state() == relay::HttpParser::State::Body)) {
    size_t n = std::min(piece, size - used);
    size_t k = p.feed(data + used, n);
    if (k > n) std::abort();
    used += k;
    if (k < n) break;
  }
  if (p.request().body.size() > limits.maxBody) std::abort();
  return {p.state(), p.status(), p.request().method, p.request().target, p.request().body, used};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1) return 0;
  relay::HttpLimits limits;
  limits.maxBody = 64;
  limits.drainLimit = 256;
  limits.maxHead = 512;
  limits.maxHeaders = 8;
  size_t piece = data[0] % 16 + 1;
  auto text = reinterpret_cast<const char *>(data + 1);
  auto whole = run(text, size - 1, size, limits);
  auto pieces = run(text, size - 1, piece, limits);
  if (whole.state != pieces.state || whole.method != pieces.method || whole.target != pieces.target ||
      whole.body != pieces.body)
    std::abort();
  if (whole.state == relay::HttpParser::State::Failed) {
    if (whole.status != pieces.status) std::abort();
    int s = whole.status;
    if (s != 400 && s != 413 && s != 431 && s != 505) std::abort();
  } else if (whole.used != pieces.used) {
    std::abort();
  }
  return 0;
}
