// libFuzzer over the POST /sync body checks: any bytes give a request or a refusal with a
// reason, never a crash, and what is taken passes the checks it claims to have passed.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "SyncRequest.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::string_view body(reinterpret_cast<const char *>(data), size);
  auto r = relay::parseSync(body, relay::ParseLimits{});
  if (!r.request) {
    if (r.reason.empty() || (r.status != 400 && r.status != 413)) std::abort();
    return 0;
  }
  if (r.request->ops.size() > 200 || r.request->room.size() != 4) std::abort();
  for (const auto &op : r.request->ops) {
    if (!relay::isValueName(op.k) || op.age < 0) std::abort();
    if (!op.v.empty() && (op.v.size() > 30008 || op.v.rfind("{\"x\":\"", 0) != 0)) std::abort();
  }
  return 0;
}
